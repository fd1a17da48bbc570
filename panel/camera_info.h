// The texts of the "Camera info" group: software version and camera type.
#pragma once

#include <QString>
#include <cstdint>

namespace brelin {

// "V%x.%x" of the version byte's two nibbles: 0x14 is V1.4.
QString VersionText(std::uint8_t version);
// The type code composed from the camera's identity bits.
QString CameraTypeText(std::uint8_t ident);

}  // namespace brelin

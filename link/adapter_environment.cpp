// Chooses the adapter backend named by --device or BRELIN_I2C_DEVICE.
#include <cstdlib>
#include <string>

#include "link/adapter.h"
#include "link/i2c_dev_adapter.h"
#include "link/sim_camera.h"

namespace brelin {

std::unique_ptr<Adapter> OpenAdapter(const std::string& device) {
  if (device == kSimulatedDevice) {
    return std::make_unique<SimulatedCamera>(SimConfigFromEnvironment());
  }
  // Without a named device the backend gets nullopt instead of a path; any other text is passed on
  // as given.
  if (device.empty() || device == kAutoDevice) return MakeI2cDevAdapter(std::nullopt);
  return MakeI2cDevAdapter(device);
}

std::string DeviceFromEnvironment() {
  // std::getenv gives null for an unset variable, which std::string must not be built from; unset
  // and empty therefore both select the automatic choice.
  const char* device = std::getenv("BRELIN_I2C_DEVICE");
  return device == nullptr ? std::string() : std::string(device);
}

std::unique_ptr<Adapter> OpenAdapterFromEnvironment() {
  return OpenAdapter(DeviceFromEnvironment());
}

}  // namespace brelin

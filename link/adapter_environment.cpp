// Chooses the adapter backend named by BRELIN_I2C_DEVICE.
#include <cstdlib>
#include <string>

#include "link/adapter.h"
#include "link/i2c_dev_adapter.h"
#include "link/sim_camera.h"

namespace brelin {

std::unique_ptr<Adapter> OpenAdapterFromEnvironment() {
  const char* device = std::getenv("BRELIN_I2C_DEVICE");
  if (device != nullptr && std::string(device) == "sim") {
    return std::make_unique<SimulatedCamera>(SimConfigFromEnvironment());
  }
  if (device == nullptr || *device == '\0') return MakeI2cDevAdapter(std::nullopt);
  return MakeI2cDevAdapter(std::string(device));
}

}  // namespace brelin

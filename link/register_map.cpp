// The register map's rows and the slot operations that keep the cache in line with the camera.
#include "link/register_map.h"

namespace brelin {

namespace {
constexpr bool RowsInSlotOrder() {
  for (int i = 0; i < kMapRows; ++i) {
    if (kRegisterMap[i].slot != i) return false;
  }
  return true;
}
// Guards the array indexing below; slot 33, CameraBusAddress, fails it because it has no row.
bool InMap(int slot) { return slot >= 0 && slot < kMapRows; }
}  // namespace

// The slot operations index kRegisterMap by slot number, so a row out of place would send a value
// to another slot's register.
static_assert(RowsInSlotOrder(), "each map row describes the slot of its own number");

// Keeps references only, so the link and the cache must outlive this object.
RegisterSlots::RegisterSlots(CameraLink& link, RegisterCache& cache) : link_(link), cache_(cache) {}

void RegisterSlots::LoadDefaultSlots() {
  for (const RegisterDescriptor& row : kRegisterMap) cache_[row.slot] = row.default_value;
  link_.SetBusAddress(kDefaultBusAddress);
}

std::uint8_t RegisterSlots::WriteSlot(int slot, std::uint8_t value) {
  // Such a slot is refused before any transfer, pause or cache change.
  if (!InMap(slot)) return 1;
  const RegisterDescriptor& row = kRegisterMap[slot];
  std::uint8_t result = 0;
  if (row.writable != 0) {
    result = link_.WriteCameraRegister(kTargetByte, row.register_address, value);
    if (result == 0) link_.Pause(kAfterSlotMs);
  } else {
    // A read-only row such as CameraIdent sends nothing, yet the call returns 0 and the cache
    // takes the value.
    link_.Pause(kAfterSlotMs);
  }
  cache_[slot] = value;
  return result;
}

std::uint8_t RegisterSlots::ReadSlot(int slot, std::uint8_t& out) {
  if (!InMap(slot)) return 1;
  const RegisterDescriptor& row = kRegisterMap[slot];
  if (row.readable != 0) {
    if (link_.ReadCameraRegister(kTargetByte, row.register_address, out) != 0) return 1;
  }
  // For a row that cannot be read, `out` is still the caller's own value, and that is what gets
  // cached; set it before the call.
  link_.Pause(kAfterSlotMs);
  cache_[slot] = out;
  return 0;
}

std::uint8_t RegisterSlots::GetSlot(int slot) const {
  // Must precede the range check, which would answer 0xFF for 33.
  if (slot == CameraBusAddress) return link_.bus_address();
  if (!InMap(slot)) return 0xFF;
  return cache_[slot];
}

int RegisterSlots::ReadMappedRows(const std::function<void()>& after_read) {
  for (const RegisterDescriptor& row : kRegisterMap) {
    std::uint8_t value = 0;
    std::uint8_t failed = 0;
    if (row.readable != 0) {
      failed = link_.ReadCameraRegister(kTargetByte, row.register_address, value);
    }
    link_.Pause(kReadAllRowMs);
    // Rows before the failed one keep their fresh values; this row and the later ones keep their
    // old ones.
    if (failed != 0) return row.slot;
    // Rows that cannot be read (slots 18 to 20) are set to 0 here.
    cache_[row.slot] = value;
    if (row.readable != 0 && after_read) after_read();
  }
  return kNoFailedRow;
}

std::uint8_t RegisterSlots::ReadAllSlots() {
  if (ReadMappedRows() == kNoFailedRow) return 0;
  link_.ShowMessage(kReadAllFailedMessage);
  return 1;
}

void RegisterSlots::SetBusAddress(std::uint8_t address) { link_.SetBusAddress(address); }

}  // namespace brelin

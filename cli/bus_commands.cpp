// The register-level verbs: scan, dump, read and write, which need the link alone.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "cli/command_set.h"
#include "cli/readback.h"
#include "cli/session.h"
#include "link/camera_link.h"
#include "link/register_map.h"

namespace brelin::ctl {
namespace {

// The first bytes the panel's console starts with: the read bit set for a read.
constexpr std::uint8_t kReadFirstByte = kConsoleFirstByte;
constexpr std::uint8_t kWriteFirstByte = kConsoleFirstByte & ~kReadBit;

// A bus on which these fail has no device to answer at all: the scan stops there.
bool NoBusAtAll(AdapterStatus status) {
  return status == kStatusDeviceNotFound || status == kStatusInitError;
}

std::uint8_t ByteArgument(const std::string& what, const std::string& text) {
  std::optional<std::uint8_t> value = ParseHexByte(text);
  if (!value) {
    throw UsageError(what + ": '" + text + "' is not a byte in hex (00 to ff, 0x optional)");
  }
  return *value;
}

// One even address after the other, each asked for one byte at its read address. A receive
// writes nothing, so unlike the panel's search (a register request first) the scan is safe for
// an EEPROM or a sensor that shares the bus.
int Scan(Session& session) {
  CameraLink& link = session.link();
  std::vector<std::uint8_t> found;
  for (unsigned candidate = 0; candidate <= kLastProbeAddress; candidate += 2) {
    // Held like a register access: a probe between a panel's request and its receive would take
    // the byte meant for the panel.
    const ReadProbe probe = link.ProbeReadAddress(static_cast<std::uint8_t>(candidate));
    if (probe.hold != 0) {
      link.ShowBusError(probe.hold);
      session.Error("scan: stopped at " + Hex2(candidate) + ", another program holds the bus");
      return kExitFailure;
    }
    if (probe.answered()) {
      found.push_back(static_cast<std::uint8_t>(candidate));
    } else if (NoBusAtAll(probe.receive)) {
      link.ShowBusError(probe.receive);
      session.Error("scan: stopped at " + Hex2(candidate) + ", the bus cannot be used");
      return kExitFailure;
    }
  }
  if (session.json()) {
    nlohmann::ordered_json addresses = nlohmann::ordered_json::array();
    for (std::uint8_t address : found) addresses.push_back(address);
    session.PrintJson({{"bus", session.adapter().Describe()}, {"addresses", addresses}});
  } else {
    for (std::uint8_t address : found) session.out() << Hex2(address) << '\n';
    if (found.empty() && !session.quiet()) {
      session.Error("scan: nothing answers on " + session.adapter().Describe());
    }
  }
  return kExitOk;
}

// Every row of the register map, read as the panel's Connect reads them; a row that fails shows
// XX and the others are still read.
int Dump(Session& session) {
  const std::vector<int> failed = ReadEveryRegister(session, "dump");
  auto unread = [&failed](int slot) {
    return std::find(failed.begin(), failed.end(), slot) != failed.end();
  };
  const RegisterSlots& slots = session.slots();
  if (session.json()) {
    nlohmann::ordered_json registers = nlohmann::ordered_json::array();
    for (const RegisterDescriptor& row : kRegisterMap) {
      const bool shown = row.readable != 0 && !unread(row.slot);
      registers.push_back({{"register", row.register_address},
                           {"name", SlotName(row.slot)},
                           {"readable", row.readable != 0},
                           {"writable", row.writable != 0},
                           {"read", row.readable != 0 && !unread(row.slot)},
                           {"value", shown ? nlohmann::ordered_json(slots.GetSlot(row.slot))
                                           : nlohmann::ordered_json(nullptr)}});
    }
    session.PrintJson({{"registers", registers}});
    return failed.empty() ? kExitOk : kExitFailure;
  }
  std::vector<std::vector<std::string>> table = {{"REG", "NAME", "VALUE"}};
  for (const RegisterDescriptor& row : kRegisterMap) {
    table.push_back({Hex2(row.register_address), SlotName(row.slot),
                     row.readable == 0  ? "-- (write-only)"
                     : unread(row.slot) ? kUnreadByte
                                        : Hex2(slots.GetSlot(row.slot))});
  }
  PrintTable(session.out(), table);
  return failed.empty() ? kExitOk : kExitFailure;
}

struct RawOptions {
  std::string reg;
  std::string value;
  std::string first_byte;
};

int Read(Session& session, const RawOptions& options) {
  const std::uint8_t reg = ByteArgument("register", options.reg);
  const std::uint8_t first = options.first_byte.empty()
                                 ? kReadFirstByte
                                 : ByteArgument("--first-byte", options.first_byte);
  CameraLink& link = session.link();
  std::uint8_t value = 0;
  if (link.ReadCameraRegister(first, reg, value) != 0) {
    session.Error("read: register " + Hex2(reg) + " was not read");
    return kExitFailure;
  }
  link.Pause(kConsoleTransferMs);
  if (session.json()) {
    session.PrintJson({{"register", reg}, {"first-byte", first}, {"value", value}});
  } else {
    session.out() << Hex2(value) << '\n';
  }
  return kExitOk;
}

int Write(Session& session, const RawOptions& options) {
  const std::uint8_t reg = ByteArgument("register", options.reg);
  const std::uint8_t value = ByteArgument("value", options.value);
  const std::uint8_t first = options.first_byte.empty()
                                 ? kWriteFirstByte
                                 : ByteArgument("--first-byte", options.first_byte);
  CameraLink& link = session.link();
  if (link.WriteCameraRegister(first, reg, value) != 0) {
    session.Error("write: register " + Hex2(reg) + " was not written");
    return kExitFailure;
  }
  link.Pause(kConsoleTransferMs);
  if (session.json()) {
    session.PrintJson({{"register", reg}, {"first-byte", first}, {"value", value}});
  }
  return kExitOk;
}

}  // namespace

void RegisterBusCommands(CommandSet& commands) {
  CLI::App& root = commands.root();

  commands.Add(root, "scan",
               "List the even 8-bit addresses 00 to fc where a device answers (reads only, "
               "writes nothing)",
               Scan);

  commands.Add(root, "dump", "Read every register of the register map", Dump);

  auto read = std::make_shared<RawOptions>();
  CLI::App* read_command =
      commands.Add(root, "read", "Read one register, as the panel's console does",
                   [read](Session& session) { return Read(session, *read); });
  read_command->add_option("REG", read->reg, "register number in hex")->required();
  read_command->add_option("--first-byte", read->first_byte,
                           "first byte of the request in hex (default 31)");

  auto write = std::make_shared<RawOptions>();
  CLI::App* write_command =
      commands.Add(root, "write", "Write one register, as the panel's console does",
                   [write](Session& session) { return Write(session, *write); });
  write_command->add_option("REG", write->reg, "register number in hex")->required();
  write_command->add_option("VALUE", write->value, "byte to write in hex")->required();
  write_command->add_option("--first-byte", write->first_byte,
                            "first byte of the request in hex (default 30)");
}

}  // namespace brelin::ctl

// The emulated USB-I2C boards of the test machine: gadgetfs USB devices with the simulated camera
// on their I2C bus.
//
// Runs inside the test machine, where dummy_hcd joins a virtual USB host and device controller in
// one kernel. The board's kernel driver binds to this device and turns every I2C message into the
// board's own USB requests; we answer them as the board would. Behind the board sits the same
// camera model as BRELIN_I2C_DEVICE=sim, shaped by the same BRELIN_SIM_* variables.
//
//   board_gadget BOARD UDC_FILE WIRE_LOG
//
// BOARD is one of the names in kBoards below. UDC_FILE is the controller's file in a mounted
// gadgetfs (/dev/gadget/dummy_udc). WIRE_LOG gets one line per I2C message the camera received,
// as the bus saw it:
//   write 21 30 1c -> ack        read 21 -> ack 5a        write 38 55 -> nak
// SIGUSR1 unbinds the board from the controller (the board is unplugged), SIGUSR2 binds it again,
// SIGTERM ends the program. The camera keeps its registers across an unplug: it has its own supply.
//
// The board runs at a real-time priority: on the test machine's one CPU it then reads each request
// before the driver's caller can go on (see tiny_usb_board.cpp for why that board needs it).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "boards.h"
#include "gadget_core.h"

namespace brelin::gadget {
namespace {

struct BoardKind {
  const char* name;
  std::unique_ptr<Board> (*make)(CameraBus& bus);
};
constexpr BoardKind kBoards[] = {
    {"tiny-usb", MakeTinyUsbBoard}, {"cp2112", MakeCp2112Board}, {"mcp2221", MakeMcp2221Board},
    {"ft260", MakeFt260Board},      {"ch341", MakeCh341Board},
};

int Run(const std::string& kind, const char* udc_path, const char* log_path) {
  for (const BoardKind& board_kind : kBoards) {
    if (kind != board_kind.name) continue;
    std::FILE* log = std::fopen(log_path, "a");
    if (log == nullptr) {
      std::fprintf(stderr, "board_gadget: cannot open %s: %s\n", log_path, std::strerror(errno));
      return 1;
    }
    CameraBus bus(SimConfigFromEnvironment(), log);
    std::unique_ptr<Board> board = board_kind.make(bus);
    return RunGadget(*board, udc_path);
  }
  std::fprintf(stderr, "board_gadget: no board named '%s'; the boards are:", kind.c_str());
  for (const BoardKind& board_kind : kBoards) std::fprintf(stderr, " %s", board_kind.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace
}  // namespace brelin::gadget

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s BOARD UDC_FILE WIRE_LOG\n", argv[0]);
    return 2;
  }
  return brelin::gadget::Run(argv[1], argv[2], argv[3]);
}

// The emulated boards the gadget program can present, each on the shared gadgetfs core.
#pragma once

#include <memory>

#include "gadget_core.h"

namespace brelin::gadget {

std::unique_ptr<Board> MakeTinyUsbBoard(CameraBus& bus);
std::unique_ptr<Board> MakeCh341Board(CameraBus& bus);
std::unique_ptr<Board> MakeCp2112Board(CameraBus& bus);
std::unique_ptr<Board> MakeMcp2221Board(CameraBus& bus);
std::unique_ptr<Board> MakeFt260Board(CameraBus& bus);

}  // namespace brelin::gadget

// The CH341A's I2C stream commands: one I2C message as the bytes the chip takes on its bulk OUT
// endpoint, and what its answer on bulk IN means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brelin::ch341 {

// The chip in I2C mode and its one interface with two bulk endpoints of 32 bytes.
inline constexpr std::uint16_t kVendor = 0x1a86;
inline constexpr std::uint16_t kProductI2c = 0x5512;
// The same chip strapped for serial mode: a USB serial port, no I2C.
inline constexpr std::uint16_t kProductSerial = 0x5523;
inline constexpr int kInterface = 0;
inline constexpr std::uint8_t kBulkOut = 0x02;
inline constexpr std::uint8_t kBulkIn = 0x82;
inline constexpr std::size_t kPacketSize = 32;

// Every command segment starts with the stream code and holds sub-commands until it ends with
// kEnd or reaches kPacketSize bytes.
inline constexpr std::uint8_t kStream = 0xAA;
inline constexpr std::uint8_t kStart = 0x74;
inline constexpr std::uint8_t kStop = 0x75;
// kOut | n: the n bytes that follow go out on the bus. kOut alone (n = 0): the one byte that
// follows goes out and the chip answers with its acknowledge status byte on bulk IN.
inline constexpr std::uint8_t kOut = 0x80;
// kIn | n: n bytes are read and each acknowledged; kIn alone: one byte read and not acknowledged,
// as the last byte of a read must be. The bytes come back on bulk IN in command order.
inline constexpr std::uint8_t kIn = 0xC0;
// kSet | rate (low two bits): the I2C clock.
inline constexpr std::uint8_t kSet = 0x60;
inline constexpr std::uint8_t kEnd = 0x00;
// Bit 7 of a status byte: nobody acknowledged the byte.
inline constexpr std::uint8_t kNackBit = 0x80;

// The four clocks the chip offers, in the low bits of kSet.
enum class Rate : std::uint8_t { k20kHz = 0, k100kHz = 1, k400kHz = 2, k750kHz = 3 };
// The fastest rate not above the asked speed in Hz; 20 kHz for anything slower (0 included).
Rate RateFor(std::uint32_t speed_hz);
std::uint32_t RateHz(Rate rate);

// The longest message one command carries: its status bytes (and data) answer in one packet.
inline constexpr int kMaxMessage = static_cast<int>(kPacketSize) - 1;

// One I2C message as a stream: the segments to send and the length of the answer.
struct Command {
  std::vector<std::uint8_t> out;  // whole segments, each kPacketSize bytes but maybe the last
  std::size_t answer = 0;         // bytes the chip sends back on bulk IN
};

// START, the address byte and every data byte in the acknowledge form, STOP: the answer is one
// status byte per byte sent, address first. address8 is the 8-bit address with bit 0 clear.
std::optional<Command> WriteCommand(Rate rate, std::uint8_t address8, const std::uint8_t* bytes,
                                    int length);
// START, the address byte (read bit set) in the acknowledge form, length bytes read with the last
// one not acknowledged, STOP: the answer is the address's status byte, then the data.
std::optional<Command> ReadCommand(Rate rate, std::uint8_t address8, int length);

// Whether any status byte of a write's answer, or the first byte of a read's, reports a NACK.
bool AnyNack(const std::uint8_t* status, std::size_t count);

}  // namespace brelin::ch341

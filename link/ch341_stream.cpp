// Building the CH341A's I2C stream segments.
#include "link/ch341_stream.h"

#include <initializer_list>

namespace brelin::ch341 {
namespace {

// Sub-commands go into 32-byte segments; a sub-command with its bytes never spans two. A segment
// that cannot take the next one is closed with kEnd and filled up to its full length, so that
// every segment starts on a packet boundary.
class SegmentWriter {
 public:
  void Add(std::initializer_list<std::uint8_t> piece) {
    if (open_ == 0 || open_ + piece.size() + 1 > kPacketSize) Begin();
    out_.insert(out_.end(), piece);
    open_ += piece.size();
  }

  std::vector<std::uint8_t> Finish() {
    out_.push_back(kEnd);
    return std::move(out_);
  }

 private:
  void Begin() {
    if (open_ != 0) {
      out_.push_back(kEnd);
      out_.resize(out_.size() + (kPacketSize - open_ - 1), kEnd);
    }
    out_.push_back(kStream);
    open_ = 1;
  }

  std::vector<std::uint8_t> out_;
  std::size_t open_ = 0;  // bytes in the segment being filled; 0 before the first
};

std::uint8_t SetCommand(Rate rate) { return kSet | static_cast<std::uint8_t>(rate); }

}  // namespace

Rate RateFor(std::uint32_t speed_hz) {
  if (speed_hz >= 750000) return Rate::k750kHz;
  if (speed_hz >= 400000) return Rate::k400kHz;
  if (speed_hz >= 100000) return Rate::k100kHz;
  return Rate::k20kHz;
}

std::uint32_t RateHz(Rate rate) {
  switch (rate) {
    case Rate::k20kHz:
      return 20000;
    case Rate::k100kHz:
      return 100000;
    case Rate::k400kHz:
      return 400000;
    case Rate::k750kHz:
      return 750000;
  }
  return 0;
}

std::optional<Command> WriteCommand(Rate rate, std::uint8_t address8, const std::uint8_t* bytes,
                                    int length) {
  if (length < 0 || length > kMaxMessage || (length > 0 && bytes == nullptr)) return std::nullopt;
  SegmentWriter writer;
  writer.Add({SetCommand(rate)});
  writer.Add({kStart});
  writer.Add({kOut, static_cast<std::uint8_t>(address8 & 0xFE)});
  for (int i = 0; i < length; ++i) writer.Add({kOut, bytes[i]});
  writer.Add({kStop});
  return Command{.out = writer.Finish(), .answer = static_cast<std::size_t>(length) + 1};
}

std::optional<Command> ReadCommand(Rate rate, std::uint8_t address8, int length) {
  if (length < 1 || length > kMaxMessage) return std::nullopt;
  SegmentWriter writer;
  writer.Add({SetCommand(rate)});
  writer.Add({kStart});
  writer.Add({kOut, static_cast<std::uint8_t>(address8 | 0x01)});
  if (length > 1) writer.Add({static_cast<std::uint8_t>(kIn | (length - 1))});
  writer.Add({kIn});
  writer.Add({kStop});
  return Command{.out = writer.Finish(), .answer = static_cast<std::size_t>(length) + 1};
}

bool AnyNack(const std::uint8_t* status, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if ((status[i] & kNackBit) != 0) return true;
  }
  return false;
}

}  // namespace brelin::ch341

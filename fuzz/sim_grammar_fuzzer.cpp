// Fuzzes the parsers of the simulated camera's variables: malformed text leaves the output as it
// was, and whatever is accepted says the same thing again when written back in canonical form.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/hex_byte.h"
#include "link/sim_grammar.h"

namespace {

using brelin::Hex2;
using brelin::SimFault;

// Aborts instead of returning a result, so the first broken rule ends the run as a crash on the
// current input, and it still works where NDEBUG turns assert off.
void Require(bool condition) {
  if (!condition) std::abort();
}

// One or two hex digits in either case, with no prefix: "7" and "7f" pass, while "", "0x7" and
// "07f" do not.
bool IsHexToken(const std::string& text) {
  if (text.empty() || text.size() > 2) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Empty pieces are kept: "1,,2" gives three and "" gives one empty piece, so callers must handle
// an empty text themselves before they count or check pieces.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == ',') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

bool SameFault(const SimFault& a, const SimFault& b) {
  return a.call == b.call && a.reg == b.reg && a.status == b.status && a.remaining == b.remaining;
}

// The name is picked by the call's numeric value, so kCalls must stay in the order of
// SimFault::Call. Call send, register 0x42, status 9 and 3 remaining give "send:42=9x3"; an absent
// register or count drops its part.
std::string Canonical(const SimFault& fault) {
  static const char* const kCalls[] = {"sendsub", "send", "receive", "lock"};
  std::string text = kCalls[static_cast<int>(fault.call)];
  if (fault.reg) text += ":" + Hex2(*fault.reg);
  text += "=" + std::to_string(fault.status);
  if (fault.remaining) text += "x" + std::to_string(*fault.remaining);
  return text;
}

void CheckHexByte(const std::string& text) {
  // A starting value other than zero shows whether a refused text wrote to the output.
  std::uint8_t out = 0xA5;
  std::string error;
  const bool ok = brelin::ParseSimHexByte(text, out, error);
  Require(ok == IsHexToken(text));
  if (!ok) {
    Require(out == 0xA5 && !error.empty());
    return;
  }
  // std::stoul cannot throw here, because the text has just been shown to be one or two hex
  // digits.
  Require(out == std::stoul(text, nullptr, 16));
}

void CheckAddresses(const std::string& text) {
  const std::vector<std::uint8_t> before{0x11, 0x22};
  std::vector<std::uint8_t> out = before;
  std::string error;
  const bool ok = brelin::ParseSimAddresses(text, out, error);
  bool expected = true;
  // An empty text is a valid, empty list, yet "," must be refused because its pieces are empty.
  if (!text.empty()) {
    for (const std::string& piece : Pieces(text)) expected = expected && IsHexToken(piece);
  }
  Require(ok == expected);
  if (!ok) {
    Require(out == before && !error.empty());
    return;
  }
  Require(out.size() == (text.empty() ? 0 : Pieces(text).size()));
  std::string canonical;
  for (std::uint8_t address : out) canonical += (canonical.empty() ? "" : ",") + Hex2(address);
  std::vector<std::uint8_t> again;
  Require(brelin::ParseSimAddresses(canonical, again, error) && again == out);
}

void CheckRegisters(const std::string& text) {
  std::array<std::uint8_t, 256> before{};
  // Since 7 is odd, the 256 bytes are all different (register 37 gets 262 mod 256 = 6), so a value
  // landing in the wrong register shows.
  for (int r = 0; r < 256; ++r) before[r] = static_cast<std::uint8_t>(r * 7 + 3);
  std::array<std::uint8_t, 256> out = before;
  std::string error;
  const bool ok = brelin::ParseSimRegisters(text, out, error);
  if (!ok) {
    Require(out == before && !error.empty());
    return;
  }
  // Every accepted piece names one register and its value; no other register may change.
  std::array<bool, 256> named{};
  if (!text.empty()) {
    for (const std::string& piece : Pieces(text)) {
      const auto equals = piece.find('=');
      // The split is at the first '=', so in "10=20=30" the second one stays in the value and
      // fails the hex check.
      Require(equals != std::string::npos && IsHexToken(piece.substr(0, equals)) &&
              IsHexToken(piece.substr(equals + 1)));
      named[std::stoul(piece.substr(0, equals), nullptr, 16)] = true;
    }
  }
  std::string canonical;
  for (int r = 0; r < 256; ++r) {
    if (!named[r]) Require(out[r] == before[r]);
    // A register set to the byte it already had is left out; parsing over the same starting bytes
    // still gives an equal result.
    if (out[r] != before[r])
      canonical += (canonical.empty() ? "" : ",") + Hex2(r) + "=" + Hex2(out[r]);
  }
  std::array<std::uint8_t, 256> again = before;
  Require(brelin::ParseSimRegisters(canonical, again, error) && again == out);
}

void CheckFaults(const std::string& text) {
  // Every field is filled in, so a change to any of them by a refused text is seen.
  const std::vector<SimFault> before{SimFault{SimFault::Call::kSend, 0x42, 9, 3}};
  std::vector<SimFault> out = before;
  std::string error;
  const bool ok = brelin::ParseSimFaults(text, out, error);
  if (!ok) {
    Require(out.size() == 1 && SameFault(out[0], before[0]) && !error.empty());
    return;
  }
  Require(out.size() == (text.empty() ? 0 : Pieces(text).size()));
  std::string canonical;
  for (const SimFault& fault : out) {
    if (fault.remaining) Require(*fault.remaining >= 0);
    canonical += (canonical.empty() ? "" : ",") + Canonical(fault);
  }
  std::vector<SimFault> again;
  // The sizes are compared first, which keeps again[i] in range below.
  Require(brelin::ParseSimFaults(canonical, again, error) && again.size() == out.size());
  for (std::size_t i = 0; i < out.size(); ++i) Require(SameFault(again[i], out[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built with an explicit size, so zero bytes inside the input reach the parsers too.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckHexByte(text);
  CheckAddresses(text);
  CheckRegisters(text);
  CheckFaults(text);
  return 0;
}

// What the camera received, read from the bus trace's records: the register writes it took, the
// registers the link asked to read, and the two in order.
//
// Every register access is two transactions, each opened and closed on its own: the request
// {target, register} at the camera's write address (direction 0 before a write, 1 before a read),
// then the data byte at the same address or the receive at the read address. The link holds the
// bus between them, so nothing comes between the two data calls but the opening and closing of
// handles, a lock that could not be had, and pauses.
//
// A completed write is an accepted write request whose very next data call (request, data byte
// or receive) is an accepted one-byte data byte at the same address. Nothing else is:
//   - a request the camera refused: the link sends no data byte after it; a data byte that did
//     follow would land in whatever register an earlier request named;
//   - a request followed by another request, or by a receive, before any data byte: the request
//     was not followed by its data byte, and the write failed;
//   - a data byte that failed, or went to another address (another device's).
// A data byte the camera accepted that is no completed write's (after a refused request, a read
// request, a receive, or nothing) landed in a register that no request of its own named: the
// link never sends one, and reading the writes of a trace that has one fails the test.
// A read request is every request with direction 1, accepted or not: what the link asked for,
// a refresh that stops at a failed request included.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/trace.h"

namespace brelin::testing {

// A register write the camera took: the request's target byte, its register, the data byte.
struct RegisterWrite {
  // No aggregate: a {register, byte} pair must not compile into {target, register, 0}.
  constexpr RegisterWrite(std::uint8_t target_byte, std::uint8_t register_address,
                          std::uint8_t byte)
      : target(target_byte), reg(register_address), value(byte) {}
  std::uint8_t target;
  std::uint8_t reg;
  std::uint8_t value;
  bool operator==(const RegisterWrite&) const = default;
};
// "30 1c=40"
void PrintTo(const RegisterWrite& write, std::ostream* os);

// A write of `value` to camera register `reg` (target byte 0x30), as tests expect them.
constexpr RegisterWrite W(std::uint8_t reg, std::uint8_t value) { return {0x30, reg, value}; }

// The adapter calls of a trace, in order.
std::vector<BusRecord> BusRecords(const std::vector<TraceEvent>& events);
// The adapter calls of trace lines another process wrote; other lines are passed over.
std::vector<BusRecord> BusRecords(const std::vector<std::string>& lines);

// The completed writes, in order.
std::vector<RegisterWrite> CompletedWrites(const std::vector<BusRecord>& bus);
// The register of every read request, in order.
std::vector<std::uint8_t> ReadRequests(const std::vector<BusRecord>& bus);
// The register accesses that went through: the completed writes and the receives the camera
// answered.
int CompletedAccesses(const std::vector<BusRecord>& bus);

// The camera traffic as short steps in order, for tests where the order matters: "write RR=VV"
// for a completed write, "read RR" for an accepted read request, "pause 1000" for the long pauses;
// failed transactions and the short pauses of the link are left out.
std::vector<std::string> BusSteps(const std::vector<TraceEvent>& events);

}  // namespace brelin::testing

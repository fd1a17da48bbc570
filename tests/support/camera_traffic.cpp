// The one reading of a completed write, and the views built on it.
#include "tests/support/camera_traffic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>

namespace brelin::testing {
namespace {

using Call = BusRecord::Call;

bool IsDataCall(const BusRecord& record) {
  return record.call == Call::kSendSub || record.call == Call::kSend ||
         record.call == Call::kReceive;
}

// A register request: {target, register}, in either direction.
bool IsRequest(const BusRecord& record) {
  return record.call == Call::kSendSub && record.bytes.size() == 2;
}

bool IsAcceptedReadRequest(const BusRecord& record) {
  return IsRequest(record) && record.direction == 1 && record.status == 0;
}

// The record of the data byte of the write request at bus[at], if the write completed.
std::optional<std::size_t> DataByteOf(const std::vector<BusRecord>& bus, std::size_t at) {
  const BusRecord& request = bus[at];
  if (!IsRequest(request) || request.direction != 0 || request.status != 0) return std::nullopt;
  for (std::size_t next = at + 1; next < bus.size(); ++next) {
    const BusRecord& data = bus[next];
    if (!IsDataCall(data)) continue;
    // The first data call after the request is its data byte, or the write has none.
    if (data.call == Call::kSend && data.address == request.address && data.status == 0 &&
        data.bytes.size() == 1) {
      return next;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Each completed write's data byte by the record of its request. An accepted data byte that is
// no completed write's fails the test: it landed in a register that no request of its own named.
std::map<std::size_t, std::uint8_t> WritesByRequest(const std::vector<BusRecord>& bus) {
  std::map<std::size_t, std::uint8_t> writes;
  std::optional<std::size_t> last_data_byte;
  for (std::size_t at = 0; at < bus.size(); ++at) {
    if (std::optional<std::size_t> data = DataByteOf(bus, at)) {
      writes[at] = bus[*data].bytes[0];
      last_data_byte = data;
    } else if (bus[at].call == Call::kSend && bus[at].status == 0 && last_data_byte != at) {
      ADD_FAILURE() << "bus call " << at << ", \"" << TraceLine(bus[at])
                    << "\": the camera took a data byte with no write request right before it";
    }
  }
  return writes;
}

}  // namespace

void PrintTo(const RegisterWrite& write, std::ostream* os) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x %02x=%02x", write.target, write.reg, write.value);
  *os << text;
}

std::vector<BusRecord> BusRecords(const std::vector<TraceEvent>& events) {
  std::vector<BusRecord> records;
  for (const TraceEvent& event : events) {
    if (event.bus) records.push_back(*event.bus);
  }
  return records;
}

std::vector<BusRecord> BusRecords(const std::vector<std::string>& lines) {
  std::vector<BusRecord> records;
  for (const std::string& line : lines) {
    if (std::optional<BusRecord> record = ParseTraceLine(line)) records.push_back(*record);
  }
  return records;
}

std::vector<RegisterWrite> CompletedWrites(const std::vector<BusRecord>& bus) {
  std::vector<RegisterWrite> writes;
  for (const auto& [at, value] : WritesByRequest(bus)) {
    writes.emplace_back(bus[at].bytes[0], bus[at].bytes[1], value);
  }
  return writes;
}

std::vector<std::uint8_t> ReadRequests(const std::vector<BusRecord>& bus) {
  std::vector<std::uint8_t> reads;
  for (const BusRecord& record : bus) {
    if (IsRequest(record) && record.direction == 1) reads.push_back(record.bytes[1]);
  }
  return reads;
}

int CompletedAccesses(const std::vector<BusRecord>& bus) {
  int accesses = static_cast<int>(WritesByRequest(bus).size());
  for (const BusRecord& record : bus) {
    if (record.call == Call::kReceive && record.status == 0) ++accesses;
  }
  return accesses;
}

std::vector<std::string> BusSteps(const std::vector<TraceEvent>& events) {
  const std::vector<BusRecord> bus = BusRecords(events);
  const std::map<std::size_t, std::uint8_t> writes = WritesByRequest(bus);
  std::vector<std::string> steps;
  char step[32];
  std::size_t at = 0;  // the index in `bus` of the next adapter call among the events
  for (const TraceEvent& event : events) {
    if (!event.bus) {
      if (event.line == "pause 1000") steps.push_back(event.line);
      continue;
    }
    const BusRecord& record = bus[at];
    if (IsAcceptedReadRequest(record)) {
      std::snprintf(step, sizeof step, "read %02x", record.bytes[1]);
      steps.push_back(step);
    } else if (auto write = writes.find(at); write != writes.end()) {
      std::snprintf(step, sizeof step, "write %02x=%02x", record.bytes[1], write->second);
      steps.push_back(step);
    }
    ++at;
  }
  return steps;
}

}  // namespace brelin::testing

// What the USB HID boards (CP2112, MCP2221A, FT260) share: one HID interface with an interrupt IN
// and an interrupt OUT endpoint, the HID class requests on ep0 (the report descriptor, SET_IDLE,
// GET_REPORT and SET_REPORT of feature reports), and a worker that reads each output report and
// sends the input reports the chip answers with.
//
// The kernel's usbhid needs both interrupt endpoints (without the OUT one every output report
// fails), takes an input report only when its report id is declared in the report descriptor, and
// waits 5 s for a control request nobody answers, so every request gets an answer at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gadget_core.h"

namespace brelin::gadget {

// A vendor-defined report descriptor of 8-bit fields.
class ReportDescriptor {
 public:
  ReportDescriptor();
  // A report of count bytes after its id (id 0: the device uses no report ids).
  ReportDescriptor& Input(std::uint8_t id, std::uint8_t count);
  ReportDescriptor& Output(std::uint8_t id, std::uint8_t count);
  ReportDescriptor& Feature(std::uint8_t id, std::uint8_t count);
  std::vector<std::uint8_t> Bytes() const;

 private:
  ReportDescriptor& Main(std::uint8_t id, std::uint8_t count, std::uint8_t tag);
  std::vector<std::uint8_t> items_;
};

struct HidIdentity {
  std::uint16_t vendor;
  std::uint16_t product;
  std::uint16_t release;
  std::string manufacturer;
  std::string product_name;
  std::string serial;
};

class HidBoard : public Board {
 public:
  HidBoard(CameraBus& bus, HidIdentity identity, std::vector<std::uint8_t> report_descriptor);
  ~HidBoard() override;

  std::vector<std::uint8_t> Descriptors() const override;
  std::vector<std::string> Strings() const override;
  void Setup(Ep0& ep0, const usb_ctrlrequest& request) override;
  void Bound() override;
  bool Configured(const std::string& gadget_dir) override;
  void Unbinding() override;

 protected:
  using Reports = std::vector<std::vector<std::uint8_t>>;
  // The chip's answer to a GET_REPORT of a feature report, exactly length bytes with the id
  // first; nothing stalls the request. Called with the board's lock held.
  virtual std::optional<std::vector<std::uint8_t>> GetFeature(std::uint8_t id,
                                                              std::size_t length) = 0;
  // A SET_REPORT of a feature report (data starts with the id). Lock held.
  virtual void SetFeature(const std::vector<std::uint8_t>& data) = 0;
  // An output report as it came from the interrupt OUT endpoint; returns the input reports to
  // send, in order. Lock held; the reports are sent after it is released.
  virtual Reports Output(const std::vector<std::uint8_t>& report) = 0;
  // Back to the chip's power-on state (the board was plugged in). Lock held.
  virtual void Reset() = 0;

  CameraBus& bus() { return bus_; }

 private:
  void Serve(const std::atomic<bool>& stop);

  CameraBus& bus_;
  const HidIdentity identity_;
  const std::vector<std::uint8_t> report_descriptor_;
  std::mutex mutex_;  // the chip's state, between ep0 and the worker
  Endpoint in_;
  Endpoint out_;
  Worker worker_;
};

// A report of the given length, zero-filled, with these first bytes.
std::vector<std::uint8_t> Report(std::size_t length, std::initializer_list<std::uint8_t> head);

}  // namespace brelin::gadget

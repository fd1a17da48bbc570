// The real dialog on the simulated camera, with the bus, pauses and message boxes recorded.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/camera_link.h"
#include "link/register_map.h"
#include "link/sim_camera.h"
#include "link/trace.h"
#include "panel/dialog.h"
#include "tests/support/camera_traffic.h"
#include "tests/support/recording_sink.h"
#include "tests/support/sim_camera_rig.h"

class QSlider;

namespace brelin::testing {

// Where a slider's thumb is, laid out by the slider's own style option (as its mouse handling
// sees it, a narrowed groove included).
QRect SliderHandle(const QSlider* slider);

class PanelHarness {
 public:
  // Puts an adapter of the test's own between the camera and the trace (to inject faults), so
  // the trace shows what the link received.
  using CameraWrapper = SimCameraRig::CameraWrapper;

  // The camera's power-on registers are the register map's defaults unless `registers` says
  // otherwise ("RR=VV,..." as BRELIN_SIM_REGISTERS); faults as BRELIN_SIM_FAULTS; `blemish` is
  // what the camera leaves in its blemish register after a start (BRELIN_SIM_BLEMISH).
  explicit PanelHarness(const std::string& registers = "", const std::string& faults = "",
                        std::vector<std::uint8_t> addresses = {0x70},
                        std::optional<std::uint8_t> blemish = std::nullopt,
                        CameraWrapper wrap_camera = {});
  ~PanelHarness();

  // Initialises the dialog (pause, defaults, refresh) and shows it, as the program does.
  void Start();

  CMyBrelin_ControllerDlg& dialog() { return *dialog_; }
  SimulatedCamera& camera() { return rig_.sim; }
  RegisterSlots& registers() { return rig_.slots; }
  RecordingSink& sink() { return rig_.sink; }
  std::uint8_t Cached(int slot) const { return rig_.slots.GetSlot(slot); }

  // Every trace line since the last Clear(): adapter calls, pauses, messages, confirmations.
  const std::vector<std::string>& lines() const { return rig_.lines(); }
  // The same, with the record of each adapter call.
  const std::vector<TraceEvent>& events() const { return rig_.events(); }
  // The adapter calls alone, in order.
  std::vector<BusRecord> Bus() const { return rig_.Bus(); }
  void Clear() { rig_.Clear(); }
  // The completed register writes since Clear() (tests/support/camera_traffic.h).
  std::vector<RegisterWrite> Writes() const { return rig_.Writes(); }
  // The registers of the read requests since Clear(), accepted or not.
  std::vector<std::uint8_t> Reads() const { return rig_.Reads(); }
  std::vector<int> Pauses() const { return rig_.Pauses(); }
  std::vector<std::string> Messages() const { return rig_.Messages(); }
  // Runs at every recorded pause, before it returns (to act while a handler is blocked).
  std::function<void(int milliseconds)> on_pause;

  // The user's actions, through real input events.
  void Type(int field, const QString& keys);
  void ClearField(int field);
  // Replaces a field's text by typing, as the user would; a disabled field fails the test.
  void Retype(int field, const QString& keys);
  void Click(int id);
  void DragSlider(int slider, int position);
  // Opens the list and clicks item `index`; -1 closes it without choosing (Escape).
  void CloseList(int combo, int index);
  void KeyOnClosedList(int combo, int key);

  QString Text(int field) const;
  int Position(int slider) const;
  bool Enabled(int id) const;
  bool Shown(int id) const;
  bool Checked(int box) const;
  int Selected(int combo) const;

 private:
  SimCameraRig rig_;
  std::unique_ptr<CMyBrelin_ControllerDlg> dialog_;
};

}  // namespace brelin::testing

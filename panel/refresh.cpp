// The dialog's start and its refresh: the camera read into the cache, then every group's display.
#include <QCheckBox>
#include <QPushButton>
#include <QString>

#include "panel/camera_info.h"
#include "panel/console_group.h"
#include "panel/dialog.h"
#include "panel/gain_group.h"
#include "panel/hex_field.h"
#include "panel/maintenance_group.h"
#include "panel/sharpness_day_night_group.h"
#include "panel/shutter_group.h"
#include "panel/white_balance_group.h"

namespace {

// The pause the dialog takes before its first word to the camera.
constexpr int kStartPauseMs = 50;

}  // namespace

// This scope is still held when RefreshFromCamera() takes its own on the same gate, so the gate
// has to allow nesting.
void CMyBrelin_ControllerDlg::InitDialog() {
  brelin::BusyScope busy(gate());
  link().Pause(kStartPauseMs);
  slots_.LoadDefaultSlots();
  // A given start address goes in after the defaults and before the refresh, whose read is the
  // first to need it.
  if (start_address_) slots_.SetBusAddress(*start_address_);
  RefreshFromCamera();
  Button(brelin::kExitButton)->setFocus();
}

void CMyBrelin_ControllerDlg::RefreshFromCamera() {
  brelin::BusyScope busy(gate());
  const std::uint8_t failed = slots_.ReadAllSlots();
  // Nonzero means the read failed. The address field then shows XX, but the refresh still runs on
  // and displays what the slots hold.
  if (failed != 0) {
    SetTextDirect(brelin::kBusAddressField, QStringLiteral("XX"));
    SetBoundText(brelin::kBusAddressField, QStringLiteral("XX"));
  } else {
    // The address field must be known to FindHexField(), whose result is dereferenced here for the
    // digit count.
    SetBoundText(brelin::kBusAddressField,
                 brelin::FormatHex(slots_.GetSlot(brelin::CameraBusAddress),
                                   brelin::FindHexField(brelin::kBusAddressField)->digits));
  }
  ShowSettings();
  gain_->Display();
  shutter_->DisplaySelection();
  white_balance_->DisplayMode();
  shutter_->DisplayLimits();
  white_balance_->DisplayGains();
  picture_->Display();
  // Copies each box's state as it stands after the display calls into its bound value, before
  // Push().
  for (int box : {brelin::kMirrorBox, brelin::kAgcFixedBox, brelin::kSharpnessDisableBox})
    SetBoundCheck(box, CheckBox(box)->isChecked() ? 1 : 0);
  console_->Defaults();
  SetBoundText(brelin::kVersionField, brelin::VersionText(slots_.GetSlot(brelin::SoftwareVersion)));
  SetBoundText(brelin::kCameraTypeField,
               brelin::CameraTypeText(slots_.GetSlot(brelin::CameraIdent)));
  Push();
}

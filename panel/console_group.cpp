// The "I2C Control" group: a raw register console.
#include "panel/console_group.h"

#include <QCheckBox>
#include <QLineEdit>

#include "link/camera_link.h"
#include "panel/dialog.h"
#include "panel/hex_field.h"

namespace brelin {
namespace {

constexpr int kDeviceField = 1038;
constexpr int kRegisterField = 1039;
constexpr int kDataField = 1040;
constexpr int kRegisterPlus = 1041;
constexpr int kRegisterMinus = 1042;
constexpr int kDataPlus = 1043;
constexpr int kDataMinus = 1044;
constexpr int kReadBox = 1045;
constexpr int kSendButton = 1046;

constexpr int kConsoleDigits = 2;
constexpr int kAfterTransferMs = 100;

}  // namespace

ConsoleGroup::ConsoleGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {
  for (int field : {kDeviceField, kRegisterField, kDataField}) {
    dialog_.SetChangeRule(field, [this, field] { FieldChanged(field); });
  }
  dialog_.SetClickRule(kRegisterPlus, [this] { StepRegister(+1); });
  dialog_.SetClickRule(kRegisterMinus, [this] { StepRegister(-1); });
  dialog_.SetClickRule(kDataPlus, [this] { Step(kDataField, +1); });
  dialog_.SetClickRule(kDataMinus, [this] { Step(kDataField, -1); });
  dialog_.SetClickRule(kReadBox, [this] { ReadSwitch(); });
  dialog_.SetClickRule(kSendButton, [this] { Send(); });
}

void ConsoleGroup::Defaults() {
  dialog_.SetBoundText(kDeviceField, QStringLiteral("31"));
  dialog_.SetBoundText(kRegisterField, QStringLiteral("04"));
  dialog_.SetBoundText(kDataField, QStringLiteral("xx"));
  dialog_.SetBoundCheck(kReadBox, 1);
}

void ConsoleGroup::FieldChanged(int field) {
  dialog_.LimitTyping(field, kConsoleDigits);
  const QString text = dialog_.Edit(field)->text();
  // Half-typed: the console keeps working with the last complete byte.
  if (text.size() != kConsoleDigits) return;
  if (ParseHexText(text, kConsoleDigits)) {
    dialog_.SetBoundText(field, text);
  } else {
    dialog_.SetBoundText(field, QString());
    dialog_.Push();
  }
}

bool ConsoleGroup::Step(int field, int step) {
  const unsigned value = ConsoleByte(dialog_.BoundText(field));
  if ((step > 0 && value >= 0xFF) || (step < 0 && value == 0)) return false;
  dialog_.SetBoundText(
      field, FormatHex(static_cast<unsigned>(static_cast<int>(value) + step), kConsoleDigits));
  dialog_.Push();
  return true;
}

void ConsoleGroup::StepRegister(int step) {
  if (Step(kRegisterField, step) && dialog_.BoundCheck(kReadBox) != 0) Send();
}

void ConsoleGroup::ReadSwitch() {
  const bool read = dialog_.CheckBox(kReadBox)->isChecked();
  dialog_.SetBoundCheck(kReadBox, read ? 1 : 0);
  std::uint8_t device = ConsoleByte(dialog_.BoundText(kDeviceField));
  device = read ? (device | 0x01) : (device & 0xFE);
  dialog_.SetBoundText(kDeviceField, FormatHex(device, kConsoleDigits));
  dialog_.Push();
}

void ConsoleGroup::Send() {
  if (dialog_.BoundText(kDeviceField).isEmpty() || dialog_.BoundText(kRegisterField).isEmpty()) {
    return;
  }
  // Taken now: the read path's pull may change the texts before the transaction.
  const std::uint8_t device = ConsoleByte(dialog_.BoundText(kDeviceField));
  const std::uint8_t reg = ConsoleByte(dialog_.BoundText(kRegisterField));
  CameraLink& link = dialog_.link();

  if (dialog_.BoundCheck(kReadBox) == 0 && (device & 0x01) == 0) {
    if (dialog_.BoundText(kDataField).isEmpty()) return;
    const std::uint8_t data = ConsoleByte(dialog_.BoundText(kDataField));
    if (link.WriteCameraRegister(device, reg, data) == 0) link.Pause(kAfterTransferMs);
    return;
  }

  dialog_.Pull();
  if (dialog_.BoundCheck(kReadBox) == 0) {
    // An odd device byte asked for a read: the console stays in read mode from now on.
    dialog_.CheckBox(kReadBox)->setChecked(true);
    ReadSwitch();
  }
  // The console's own byte: what it reads never reaches the register cache.
  std::uint8_t value = 0;
  if (link.ReadCameraRegister(device, reg, value) != 0) {
    dialog_.SetBoundText(kDataField, QString());
  } else {
    link.Pause(kAfterTransferMs);
    dialog_.SetBoundText(kDataField, FormatHex(value, kConsoleDigits));
  }
  dialog_.Push();
}

}  // namespace brelin

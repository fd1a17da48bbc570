// The "I2C Control" group: a raw register console.
#include "panel/console_group.h"

#include <QCheckBox>
#include <QLineEdit>

#include "link/camera_link.h"
#include "panel/data_exchange.h"
#include "panel/hex_field.h"

namespace brelin {
namespace {

constexpr int kConsoleDigits = 2;
constexpr int kAfterTransferMs = kConsoleTransferMs;

}  // namespace

ConsoleGroup::ConsoleGroup(DataExchange& panel) : panel_(panel) {
  for (int field : {kConsoleDeviceField, kConsoleRegisterField, kConsoleDataField}) {
    panel_.SetChangeRule(field, [this, field] { FieldChanged(field); });
  }
  panel_.SetClickRule(kConsoleRegisterPlusButton, [this] { StepRegister(+1); });
  panel_.SetClickRule(kConsoleRegisterMinusButton, [this] { StepRegister(-1); });
  panel_.SetClickRule(kConsoleDataPlusButton, [this] { Step(kConsoleDataField, +1); });
  panel_.SetClickRule(kConsoleDataMinusButton, [this] { Step(kConsoleDataField, -1); });
  panel_.SetClickRule(kConsoleReadBox, [this] { ReadSwitch(); });
  panel_.SetClickRule(kConsoleSendButton, [this] { Send(); });
}

void ConsoleGroup::Defaults() {
  panel_.SetBoundText(kConsoleDeviceField, FormatHex(kConsoleFirstByte, kConsoleDigits));
  panel_.SetBoundText(kConsoleRegisterField, QStringLiteral("04"));
  panel_.SetBoundText(kConsoleDataField, QStringLiteral("xx"));
  panel_.SetBoundCheck(kConsoleReadBox, 1);
}

void ConsoleGroup::FieldChanged(int field) {
  panel_.LimitTyping(field, kConsoleDigits);
  const QString text = panel_.Edit(field)->text();
  // Half-typed: the console keeps working with the last complete byte.
  if (text.size() != kConsoleDigits) return;
  if (ParseHexText(text, kConsoleDigits)) {
    panel_.SetBoundText(field, text);
  } else {
    panel_.SetBoundText(field, QString());
    panel_.Push();
  }
}

bool ConsoleGroup::Step(int field, int step) {
  const unsigned value = ConsoleByte(panel_.BoundText(field));
  if ((step > 0 && value >= 0xFF) || (step < 0 && value == 0)) return false;
  panel_.SetBoundText(
      field, FormatHex(static_cast<unsigned>(static_cast<int>(value) + step), kConsoleDigits));
  panel_.Push();
  return true;
}

void ConsoleGroup::StepRegister(int step) {
  if (Step(kConsoleRegisterField, step) && panel_.BoundCheck(kConsoleReadBox) != 0) Send();
}

void ConsoleGroup::ReadSwitch() {
  const bool read = panel_.CheckBox(kConsoleReadBox)->isChecked();
  panel_.SetBoundCheck(kConsoleReadBox, read ? 1 : 0);
  std::uint8_t device = ConsoleByte(panel_.BoundText(kConsoleDeviceField));
  device = read ? (device | kReadBit) : (device & ~kReadBit);
  panel_.SetBoundText(kConsoleDeviceField, FormatHex(device, kConsoleDigits));
  panel_.Push();
}

void ConsoleGroup::Send() {
  if (panel_.BoundText(kConsoleDeviceField).isEmpty() ||
      panel_.BoundText(kConsoleRegisterField).isEmpty()) {
    return;
  }
  // Taken now: the read path's pull may change the texts before the transaction.
  const std::uint8_t device = ConsoleByte(panel_.BoundText(kConsoleDeviceField));
  const std::uint8_t reg = ConsoleByte(panel_.BoundText(kConsoleRegisterField));
  CameraLink& link = panel_.link();

  if (panel_.BoundCheck(kConsoleReadBox) == 0 && (device & kReadBit) == 0) {
    if (panel_.BoundText(kConsoleDataField).isEmpty()) return;
    const std::uint8_t data = ConsoleByte(panel_.BoundText(kConsoleDataField));
    if (link.WriteCameraRegister(device, reg, data) == 0) link.Pause(kAfterTransferMs);
    return;
  }

  panel_.Pull();
  if (panel_.BoundCheck(kConsoleReadBox) == 0) {
    // An odd device byte asked for a read: the console stays in read mode from now on.
    panel_.CheckBox(kConsoleReadBox)->setChecked(true);
    ReadSwitch();
  }
  // The console's own byte: what it reads never reaches the register cache.
  std::uint8_t value = 0;
  if (link.ReadCameraRegister(device, reg, value) != 0) {
    panel_.SetBoundText(kConsoleDataField, QString());
  } else {
    link.Pause(kAfterTransferMs);
    panel_.SetBoundText(kConsoleDataField, FormatHex(value, kConsoleDigits));
  }
  panel_.Push();
}

}  // namespace brelin

// The "I2C Control" group: a raw register console.
#pragma once

namespace brelin {

class DataExchange;

class ConsoleGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit ConsoleGroup(DataExchange& panel);

  // Device byte 31, register 04, data xx, Read checked: set at every refresh.
  void Defaults();

 private:
  void FieldChanged(int field);
  // Adds `step` (+1 or -1) to the field's byte unless that would leave 00..ff; true if it did.
  bool Step(int field, int step);
  void StepRegister(int step);
  void ReadSwitch();
  void Send();

  DataExchange& panel_;
};

}  // namespace brelin

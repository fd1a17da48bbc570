// The names a screen reader says for the dialog's controls, and the sliders' values in hex.
#pragma once

class QWidget;

namespace brelin {

class DataExchange;

// Names every control of the dialog once: by its label, on one line and trimmed, with its group
// where the label alone is ambiguous; a hex field adds "(hex)" to the name its slider has. Each
// slider's description then follows its position, in the digits of its field.
// `client` is the widget the controls and their labels sit on.
void NameControls(DataExchange& controls, const QWidget& client);

}  // namespace brelin

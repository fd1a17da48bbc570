// Accessible names from the labels of the layout, and slider descriptions in the fields' hex.
#include "panel/accessible_names.h"

#include <QLabel>
#include <QSlider>
#include <QString>
#include <algorithm>
#include <map>
#include <vector>

#include "panel/data_exchange.h"
#include "panel/hex_field.h"
#include "panel/layout.h"

namespace brelin {
namespace {

struct NameRow {
  int id;
  const char* name;
};

// Controls whose label is shared with another control, or that have none (the button texts are
// their names unless listed).
constexpr NameRow kNames[] = {
    {.id = kWbModeCombo, .name = "White balance mode"},
    {.id = kDayNightCombo, .name = "Day/night mode"},
    {.id = kBlcCombo, .name = "Backlight compensation (BLC)"},
    {.id = kConsoleRegisterPlusButton, .name = "Register +"},
    {.id = kConsoleRegisterMinusButton, .name = "Register -"},
    {.id = kConsoleDataPlusButton, .name = "Data +"},
    {.id = kConsoleDataMinusButton, .name = "Data -"},
    {.id = kBlemishStartButton, .name = "Start blemish correction"},
    {.id = kBlemishClearButton, .name = "Clear all blemishes"},
    {.id = kBlemishResultField, .name = "Blemish correction result"},
    {.id = kPushToWhiteStatusField, .name = "Push-to-white status"},
    {.id = kSharpnessDisableBox, .name = "Disable sharpness"},
    {.id = kConsoleReadBox, .name = "Read register"},
};

QString OneLine(const QString& text) { return text.simplified(); }

// Every slider with the field that shows its value: the hex fields' and the AWB window's.
struct SliderField {
  int slider;
  int field;
  int digits;
};
std::vector<SliderField> SliderFields() {
  std::vector<SliderField> pairs;
  for (const HexFieldRow& row : HexFields()) {
    if (row.slider != kNoId) pairs.push_back({row.slider, row.field, row.digits});
  }
  for (const WindowSliderRow& row : WindowSliders()) {
    pairs.push_back({row.slider, row.field, row.setting->digits});
  }
  return pairs;
}

}  // namespace

void NameControls(DataExchange& dialog, const QWidget& client) {
  std::map<int, QString> names;
  // The labels lie on the client or in its group frames; each says its text on one line too.
  for (QLabel* label : client.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) label->setAccessibleName(OneLine(label->text()));
    if (label->buddy() == nullptr) continue;
    names[label->buddy()->objectName().toInt()] = OneLine(label->text());
  }
  // A slider and its field share the field's label; the field is the one that speaks hex.
  const std::vector<SliderField> pairs = SliderFields();
  for (const SliderField& pair : pairs) {
    if (auto it = names.find(pair.field); it != names.end()) names[pair.slider] = it->second;
  }
  for (auto& [id, name] : names) {
    const bool slider_field = std::any_of(
        pairs.begin(), pairs.end(), [id = id](const SliderField& p) { return p.field == id; });
    if (FindHexField(id) != nullptr || slider_field) name += QStringLiteral(" (hex)");
  }
  for (const NameRow& row : kNames) names[row.id] = QString::fromUtf8(row.name);

  for (const auto& [id, name] : names) {
    if (QWidget* control = dialog.Control(id)) control->setAccessibleName(name);
  }
  // The picture is the maker's name as a logo.
  if (auto* logo = client.findChild<QLabel*>(QStringLiteral("logo"))) {
    logo->setAccessibleName(QStringLiteral("Brelin camera logo"));
  }
  for (const SliderField& row : pairs) {
    QSlider* slider = dialog.Slider(row.slider);
    if (slider == nullptr) continue;
    // A screen reader says the slider's value in decimal; the field beside it shows hex.
    const auto describe = [slider, digits = row.digits](int position) {
      slider->setAccessibleDescription(FormatHex(static_cast<unsigned>(position), digits));
    };
    QObject::connect(slider, &QSlider::valueChanged, slider, describe);
    QObject::connect(slider, &QSlider::sliderMoved, slider, describe);
    describe(slider->value());
  }
}

}  // namespace brelin

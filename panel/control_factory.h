// The control factory: builds the dialog's controls from the layout table.
#pragma once

#include <optional>

#include "panel/data_exchange.h"
#include "panel/dialog_units.h"

class QFont;
class QWidget;

namespace brelin {

// Builds the layout's group frames, labels, logo and controls on a client widget of the layout's
// size inside `window`, in tab order, fits their texts to this desktop's font, and hands each
// control with its binding to `exchange`. Returns the client.
QWidget* BuildControls(QWidget* window, const DialogUnits& units, DataExchange& exchange);

// The width one of those group frames, drop-down lists, push buttons or plain labels needs to
// show its whole text in `font`, as its own size hint would measure it with that font, but without
// giving it the font; none for other controls.
std::optional<int> NeededTextWidth(const QWidget& widget, const QFont& font);

}  // namespace brelin

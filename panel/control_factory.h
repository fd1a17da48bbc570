// The control factory: builds the dialog's controls from the layout table.
#pragma once

#include "panel/data_exchange.h"
#include "panel/dialog_units.h"

class QWidget;

namespace brelin {

// Builds the layout's group frames, labels, logo and controls on a client widget of the layout's
// size inside `window`, in tab order, fits their texts to this desktop's font, and hands each
// control with its binding to `exchange`. Returns the client.
QWidget* BuildControls(QWidget* window, const DialogUnits& units, DataExchange& exchange);

}  // namespace brelin

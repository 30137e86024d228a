// The area's small dialogs for objects, links and data, each a host form
// run through the option dialogs' protocol (ChartDialogProtocol.h).
#pragma once

#include "platform/MacTypes.h"

struct ChartArea;

// The answers of the save-changes question.
inline constexpr SInt16 kChartSaveChangesNone = 0;
inline constexpr SInt16 kChartSaveChangesSave = 1;
inline constexpr SInt16 kChartSaveChangesCancel = 2;
inline constexpr SInt16 kChartSaveChangesDiscard = 3;

// Asks whether to save the area's modified document ("ct_SaveChanges",
// untitled): 1 save ("vOk", the form's default button), 2 cancel
// ("vCancel", disabled when `cancelAllowed` is false), 3 discard
// ("vDiscard"); 0 when the form could not be shown, nobody answered or
// another object ended it. The message names the document between the
// module's quote characters.
SInt16 ChartSaveChangesDialog(ChartArea* area, bool cancelAllowed);

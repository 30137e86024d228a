#include "forms/entry/ui/FormDialogLoop.h"

namespace forms {

bool RunFormDialogLoop(ConstStr255Param) { return false; }

}  // namespace forms

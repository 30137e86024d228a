#include "forms/entry/ui/TableFormDialogLoop.h"

namespace forms {

WindowRef GetProcessFormWindow() { return nullptr; }

bool RunTableFormDialogLoop(TableStructure*, ConstStr255Param) { return false; }

}  // namespace forms

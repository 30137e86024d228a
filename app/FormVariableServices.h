// The variables of the program's small form dialogs (the framework's
// helpers of framework/system/FormDialogHelpers.h, which the backup
// settings pages and other dialogs of the lower layers use) served by the
// form dialog toolkit: the `void* dialog` they pass is the toolkit's
// FormDialogRecord, whose variable table and objects answer by name.
#pragma once

namespace app {

void InstallFormVariableServices();
void RemoveFormVariableServices();

}  // namespace app

// Wires the language's quick report commands (language/commands/
// QuickReportHooks.h) to the quick report package of
// reports/quickreport/package/ui, and gives plug-in 14900 its entry in the
// table of built-in entries before the plug-ins load.
#pragma once

namespace app {

void InstallQuickReportServices();
void RemoveQuickReportServices();

}  // namespace app

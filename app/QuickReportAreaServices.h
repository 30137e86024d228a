// Wires the quick report areas of reports/quickreport/package/ui into the
// server's process life: a process's offscreen report areas are freed when
// the process ends, and every area goes at quit.
#pragma once

namespace app {

void InstallQuickReportAreaServices();
void RemoveQuickReportAreaServices();

}  // namespace app

#include "app/QuickReportAreaServices.h"

#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "shell/ApplicationSteps.h"

namespace app {

void InstallQuickReportAreaServices() {
  // An area number names an area of its process only, so the areas go with
  // the process that made them.
  shell::SetProcessEndStep(shell::ProcessEndStep::kReleaseQuickReportAreas,
                           [](shell::taskuser* process, SInt16) {
                             quickreport::ReleaseProcessQuickReportAreas(process);
                           });
}

void RemoveQuickReportAreaServices() {
  shell::SetProcessEndStep(shell::ProcessEndStep::kReleaseQuickReportAreas, nullptr);
  quickreport::ResetQuickReportAreas();
}

}  // namespace app

/*
 * The model reaches the UI's output factory through a shared hook record.
 */
#include "app/QuickReportOutputServices.h"

#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/QROutput.h"

namespace app {

void InstallQuickReportOutputServices() {
  quickreport::CurrentQROutputHooks().makeOutput = quickreport::MakeQuickReportOutput;
}

void RemoveQuickReportOutputServices() {
  // Resets the whole record, so makeOutput returns to its default.
  quickreport::CurrentQROutputHooks() = quickreport::QROutputHooks{};
}

}  // namespace app

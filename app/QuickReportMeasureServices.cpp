/*
 * Model and screen painter meet in one shared hook record, which installing fills and removing
 * clears.
 */
#include "app/QuickReportMeasureServices.h"

#include "reports/quickreport/QRMeasureHooks.h"
#include "reports/quickreport/ui/QRReportText.h"
#include "reports/quickreport/ui/QRUiState.h"

namespace app {

void InstallQuickReportMeasureServices() {
  quickreport::CurrentQRMeasureHooks().reportMeasure = quickreport::ReportPainterMeasure;
}

void RemoveQuickReportMeasureServices() {
  // Assigning a fresh record clears every hook, not just reportMeasure.
  quickreport::CurrentQRMeasureHooks() = quickreport::QRMeasureHooks{};
  quickreport::ResetQuickReportUiState();
}

}  // namespace app

/*
 * Holds one hook table for the whole process; the default measure is looked up through it on each
 * call.
 */
#include "reports/quickreport/QRMeasureHooks.h"

namespace quickreport {

QRMeasureHooks& CurrentQRMeasureHooks() {
  static QRMeasureHooks hooks;
  return hooks;
}

const QRTextMeasure* DefaultReportMeasure() {
  const QRMeasureHooks& hooks = CurrentQRMeasureHooks();
  return hooks.reportMeasure != nullptr ? hooks.reportMeasure() : nullptr;
}

}  // namespace quickreport

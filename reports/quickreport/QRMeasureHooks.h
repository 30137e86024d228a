// What measures text for the documents made without a measure of their own
// (the model draws nothing, so the measure comes from the screen models).
#pragma once

namespace quickreport {

class QRTextMeasure;

// Installed by app/QuickReportMeasureServices.cpp with the measure of
// reports/quickreport/ui (its measuring painter, set to each style). Empty
// (null member), a new document measures nothing: widths stay to be
// computed and a line counts 0 points.
struct QRMeasureHooks {
  const QRTextMeasure* (*reportMeasure)() = nullptr;
};
QRMeasureHooks& CurrentQRMeasureHooks();

// The installed measure, or null.
const QRTextMeasure* DefaultReportMeasure();

}  // namespace quickreport

// Wires the quick report's model (reports/quickreport/QROutput.h) to the
// outputs of reports/quickreport/ui: the document file's 'Outp' chunk, a new
// document's output and the destination items make them through it.
#pragma once

namespace app {

void InstallQuickReportOutputServices();
void RemoveQuickReportOutputServices();

}  // namespace app

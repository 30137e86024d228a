#include "reports/printing/PrintJob.h"

namespace reports {

namespace {
PrintJobState gJob;
PrintJobDisplayHooks gDisplayHooks;
}  // namespace

PrintJobState& PrintJob() { return gJob; }
void ResetPrintJob() { gJob = PrintJobState{}; }
PrintJobDisplayHooks& CurrentPrintJobDisplayHooks() { return gDisplayHooks; }

PrintRecord JobPrintRecord() { return PrintingSession().defaultRecord; }

void ReplaceJobPrintRecord(PrintRecord record) {
  if (!record) return;
  PrintRecord old = PrintingSession().defaultRecord;
  PrintingSession().defaultRecord = record;
  if (old && old != record) DisposePrintHandle(&old);
}

bool InBuiltInPreview() { return false; }
bool InSystemPreview() { return false; }
bool PrintProgressShown() { return true; }
void GetPrintPageOffsets(SInt16* horizontal, SInt16* vertical) {
  if (horizontal) *horizontal = 0;
  if (vertical) *vertical = 0;
}

SInt16 BeginPrintJob() { return 0; }
void WaitForPrinter(SInt16*) {}
void CheckPrintingProcess() {}
void StartPrintPage() {}
void FinishPrintPage() {}
void EndPrintDocument() {}
void EndPrintJob() {}
void ClosePrintPicture() {}
void CancelPrintJob() { SetPrintSessionError(kPrintJobCancelled); }
SInt16 GetPrintError() { return GetPrintSessionError(); }
bool IsPrintingInBlackAndWhite() { return false; }
void GetPrintablePageRectAtOrigin(PrintRecord, Rect* rect) {
  if (rect) *rect = Rect{0, 0, 0, 0};
}
CGrafPtr NewPrintPreviewPort(PrintPortRecord**) { return nullptr; }
void DisposePrintPreviewPort(PrintPortRecord** holder) { DisposePrintPort(holder); }
OSStatus SetPrintRecordOption(PrintRecord record, SInt32 value) {
  return SetPrintDestinationKind(record, value);
}

}  // namespace reports

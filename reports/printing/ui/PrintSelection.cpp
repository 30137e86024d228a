#include "reports/printing/ui/PrintSelection.h"

namespace reports {

void PrintSelectionWithForm(SInt16, bool, bool, bool) {}
void PrintPageBreak(PrintNestingStack*) {}
void PrintBreakAreas(VPrintingFormContext*, SInt16, PrintNestingStack*) {}
void PrintHeaderLevels(VPrintingFormContext*, SInt16, PrintNestingStack*) {}
void CountRelatedSubformRecords(VPrintingFormContext*, RecordBuffer*) {}
void ShowTableInWindowTitle(SInt16) {}

}  // namespace reports

// Printing a table's selection (or its current record) through its output
// form: the run claims the printer, shows the page setup and print dialogs
// unless told not to, and lays the form's areas down the pages: the header
// at the top of each page, header levels and break areas where the sorted
// records change groups, each record's detail (PrintRecordDetail.h), the
// break areas once more at the end and the footer at the bottom of each
// page. A page breaks whenever the next area does not fit above the room
// kept for the footer, and when a break level asks for it.
//
// Everything runs in the calling process. A print error, a language error
// of a band's methods, the process's abort or the end of the page range
// sets the process's cancelRequested; every loop tests it before its next
// step, so a cancelled run still ends its document and its job and
// releases the printer. OK is 1 unless the run was cancelled.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/ui/PrintRecordDetail.h"
#include "reports/printing/ui/VPrintingFormContext.h"

class RecordBuffer;
class TableStructure;

namespace reports {

// Loads the table's current output form (its TableOutputForm reference)
// into `context`; false without one or when it cannot be loaded.
bool LoadOutputFormForPrinting(VPrintingFormContext* context, SInt16 table);

// Makes record `number` the table's current record with the keep-record
// flag set around the call (the form printing and the label loops make
// records current this way); whether it is loaded.
bool MakePrintedRecordCurrent(SInt16 table, SInt32 number);

// The output form's stored print settings become the job's record; a form
// that never stored any (the block's first word 0) keeps the current ones.
void LoadOutputFormPrintSettings(const TableStructure* structure, SInt16 table);

// The deepest nesting of subforms a run follows.
inline constexpr SInt16 kPrintNestingLevels = 30;

// One nesting level: level 1 the printed form, each further level a
// subform printed inside the one above.
struct PrintNestingLevel {
  VPrintingFormContext* context = nullptr;
  // The level's table (negative: a related table, as the detail keeps it).
  SInt16 table = 0;
  // The level's area, page-relative.
  Rect area = {0, 0, 0, 0};
  // The height the headers of this level and the levels above take at the
  // top of a page.
  SInt16 headerHeight = 0;
  // The height kept free at the bottom of a page for this level and the
  // levels above.
  SInt16 bottomReserve = 0;
};

// What the run hands to every printing step.
struct PrintNestingStack {
  // The printable page's height less the preferences' vertical page offset.
  SInt32 pageHeight = 0;
  // The step in which an expanding object advances.
  SInt16 lineStep = 0;
  // levels[0] stays zero so that sums over the levels above start at 0;
  // levels[1] is the printed form.
  PrintNestingLevel levels[kPrintNestingLevels + 1] = {};
  SInt16 levelCount = 0;
  // The footer height of level 1.
  SInt16 footerReserve = 0;
  // The port's clip saved by the first band drawn; disposed at the run's end.
  RgnHandle clip = nullptr;
  // The related record at which a subform in a frame stopped.
  SInt32 continueIndex = 0;
  // A break formula's result.
  LangValue value;
  // The output form reference's counter when level 1's form was loaded:
  // the methods chose another form when it moves.
  SInt32 formCounter = 0;
  // The printable page (page coordinates, margins applied), the page
  // every band of the run prints on.
  Rect page = {0, 0, 0, 0};

  // The innermost level in use (levels[levelCount], levels[0] when none).
  PrintNestingLevel& Innermost() {
    return levels[levelCount >= 0 && levelCount <= kPrintNestingLevels ? levelCount : 0];
  }
};

// The run's steps that need a whole form and its methods: the defaults
// here are the real ones (the output form loaded, PrintFormBand,
// PrintRecordDetail); tests only replace them with recorders so that the
// run's order of bands can be read without drawing.
struct PrintSelectionSteps {
  // Loads the table's current output form into `context`; false when it
  // has none or it cannot be loaded.
  bool (*loadOutputForm)(VPrintingFormContext* context, SInt16 table) = &LoadOutputFormForPrinting;
  void (*printBand)(VPrintingFormContext* context, SInt16 top, SInt16 bottom, SInt32 event,
                    const Rect& page, SInt16 levelLeft, SInt16 levelRight, bool outerLevel,
                    RgnHandle* clipHolder) = &PrintFormBand;
  bool (*printDetail)(VPrintingFormContext* context, RecordBuffer* record, const Rect& area,
                      bool insideFrame, bool estimateFirst, bool usePageOffsets, bool* printAgain,
                      SInt16 table, SInt16 levelsToPush, PrintNestingStack* stack,
                      bool relatedTable) = &PrintRecordDetail;
};
PrintSelectionSteps& CurrentPrintSelectionSteps();

// The run. noDialogs: the page setup and print dialogs are skipped;
// keepCurrentSettings: the program's print record stays as it is instead
// of taking the form's stored settings; currentRecordOnly: the table's
// current record prints once. Leaves OK (1 unless cancelled).
void PrintSelectionWithForm(SInt16 table, bool noDialogs, bool keepCurrentSettings,
                            bool currentRecordOnly);

// Ends the current page inside a run and starts the next one: the
// top-most break band of each level and the footer at the bottom, then
// the headers of each level on the new page. At the last page of the page
// range the run is cancelled instead, once the page is finished.
void PrintPageBreak(PrintNestingStack* stack);

// Prints the break areas from the innermost break level down to
// `lowestLevel` (a page break first where one does not fit).
void PrintBreakAreas(VPrintingFormContext* context, SInt16 lowestLevel, PrintNestingStack* stack);

// Prints the header-level areas from `firstLevel` up to the last break
// level (levels the form has no header-level marker for are skipped).
void PrintHeaderLevels(VPrintingFormContext* context, SInt16 firstLevel, PrintNestingStack* stack);

// Makes the first related record current for each subform of the context
// that shows related records: a related table's position 0, or the
// subrecords of `record`'s subtable field.
void CountRelatedSubformRecords(VPrintingFormContext* context, RecordBuffer* record);

// The process window's title while table `table` prints: the prefix text
// followed by the table's name; only in process 1, when the option is on,
// and only when the title differs.
void ShowTableInWindowTitle(SInt16 table);

}  // namespace reports

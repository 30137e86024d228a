// One record's detail on paper. The detail band of a printed form has no
// fixed height: text and picture fields and variables whose frame is not
// fixed grow to show their whole content, variable-height plug-in areas
// say how tall they are, and variable-frame subforms print the records
// related to the record. PrintRecordDetail lays such a detail down the
// page, breaking pages inside it when it runs off the page: the fixed
// parts between expanding objects print in pieces, each expanding object
// in chunks of whole lines.
//
// The selection run (PrintSelection.h) calls it for every record; the
// subform printing (PrintSubforms.h) for every record of a subform, one
// nesting level deeper. Everything runs in the printing process, on the
// job's open page; a cancel (the job's error, a language error, the last
// page of the range) is left in the process's cancelRequested and every
// loop here ends at its next test.
#pragma once

#include <vector>

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class RecordBuffer;

namespace reports {

class VPrintingFormContext;
struct PrintNestingStack;

// The expanding objects of a detail (CollectExpandingObjects), in the
// order of the form's object list: their tops (object top - T), bottoms
// (object bottom - T) and records. The band goes on below an object from
// its bottom edge, so an object whose content is exactly as high as its
// frame moves nothing below it. The last entry has no object: its top is
// the lowest bottom of the form's objects, which PrintRecordDetail replaces
// by the detail's height.
struct ExpandingObjectList {
  std::vector<SInt16> tops;
  std::vector<SInt16> bottoms;
  std::vector<Handle> objects;  // null for the closing entry
  SInt32 Count() const { return SInt32(objects.size()); }
};

// What one PrintRecordDetail call hands to its helpers.
struct DetailLevelInfo {
  // The level's area: page-relative at the outer level, port coordinates
  // inside a subform's frame.
  Rect area = {0, 0, 0, 0};
  // The expanding object being printed.
  Handle expandingObject = nullptr;
  ExpandingObjectList expanding;
  // A subform being printed: its header's and closing band's heights.
  SInt16 subformHeaderHeight = 0;
  SInt16 subformClosingHeight = 0;
  // The record being printed.
  RecordBuffer* record = nullptr;
  // True at the outer level: coordinates are relative to the printable
  // page, whose left and top are added.
  bool usePageOffsets = false;
  // The caller's print-again flag (a subform in a frame has records left).
  bool* printAgain = nullptr;
  SInt16 table = 0;
  PrintNestingStack* stack = nullptr;
  // A variable's value read by name for measuring.
  LangValue value;
};

// Prints the detail of `record` (table `table`) in `context` at the
// stack's running position, inside `area`. insideFrame: a subform in its
// frame (no estimate, no page break for the whole detail); estimateFirst:
// measure first and break the page when the detail does not fit below
// what is printed; usePageOffsets: the outer level. levelsToPush (0 or 1)
// levels are put on the stack for the call. relatedTable: the detail
// belongs to a related-table subform (variables print without page
// offsets). *printAgain is cleared, then set when a subform in a frame
// has records left. True when the detail did not fit on an empty page:
// the caller breaks the page after it.
bool PrintRecordDetail(VPrintingFormContext* context, RecordBuffer* record, const Rect& area,
                       bool insideFrame, bool estimateFirst, bool usePageOffsets, bool* printAgain,
                       SInt16 table, SInt16 levelsToPush, PrintNestingStack* stack,
                       bool relatedTable);

// The height the detail of `record` will take once printed: the fixed
// segments plus each expanding object's content. Runs event 1 through the
// objects and the form method first. A form without objects measures 0
// and cancels the run.
SInt32 EstimateDetailHeight(VPrintingFormContext* context, RecordBuffer* record, SInt16 table,
                            DetailLevelInfo* info);

// The expanding objects of the current page from form position `top` down
// (see ExpandingObjectList): text and picture fields and any variables
// whose frame is not fixed, growing plug-in areas, variable-frame subforms
// with a source. Hidden objects, and objects above `top` (they belong to bands
// printed before the detail), are left out.
void CollectExpandingObjects(VPrintingFormContext* context, SInt16 top, ExpandingObjectList* out);

// The height of the content of a field or variable object `object` of
// the form of `table`: a picture's frame height (*isPicture set, the
// stack's lineStep 16), a text's height laid out as wide as the object
// (lineStep the height of one line); 0 for anything else.
SInt32 MeasureObjectContent(Handle object, SInt16 table, RecordBuffer* record, bool* isPicture,
                            DetailLevelInfo* info);

// Prints info->expandingObject, a field or variable, in chunks of whole
// lines down the pages, the objects beside it repeated line by line.
// noPageOffsets: the object's frame is in port coordinates already.
void PrintExpandingObject(VPrintingFormContext* context, DetailLevelInfo* info, bool noPageOffsets);

// Prints info->expandingObject, a variable-height plug-in area: asks it
// its height (event 28) and lets it draw each page's part (event 29)
// until it answers 0.
void PrintExpandingPluginArea(VPrintingFormContext* context, DetailLevelInfo* info);

}  // namespace reports

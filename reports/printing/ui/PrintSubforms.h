// Subforms on paper. A subform object of a printed form shows the records
// related to the record being printed: the related table's current
// selection (a negative source) or the subrecords of a subtable field (a
// positive source). A variable-frame subform grows with its records: its
// list form's header, each record's detail one nesting level deeper, its
// closing band, the page breaking between records. Any other subform
// prints inside its object's frame: the records that fit, blank rows down
// to its closing band, and with the related-selection bit the parent's
// detail prints again for the records that did not fit.
//
// Each subform print makes its own VPrintingFormContext on the subform
// table's output form and deletes it before returning; records that fail
// to load are skipped.
#pragma once

#include "platform/MacTypes.h"

class RecordBuffer;

namespace reports {

class VPrintingFormContext;
struct DetailLevelInfo;

// Makes the list and detail forms that the subform objects of the list
// from `objects` name the current forms (output and input) of their
// tables in the current process; an object naming no form, or a form its
// table does not have, changes nothing.
void ApplySubformForms(SInt16 table, Handle objects);

// What a variable-frame subform `subform` of the parent's detail adds to
// the estimate of `record`'s detail: the parent's header and top-most break
// band, then the estimates of the subform's rows while the detail's height
// so far plus this stays below `pageHeight`.
SInt32 EstimateSubformHeight(VPrintingFormContext* parent, Handle subform, RecordBuffer* record,
                             DetailLevelInfo* info, SInt32 heightSoFar, SInt32 pageHeight);

// The variable-frame subform `subform` of the parent's detail (`parent`,
// its level `info`), printed at the stack's running position: the
// subform's header, one detail per related record or subrecord, the
// closing band, each beside the parent's band.
void PrintVariableFrameSubform(VPrintingFormContext* parent, Handle subform, DetailLevelInfo* info);

// The subform `subform` without the variable-frame bit, printed inside
// its frame (DrawPrintAreaObjects calls it with the detail's level). The
// running position and the printArea are put back afterwards. With the
// related-selection bit the records left set the level's print-again flag
// and the stack's continueIndex keeps where it stopped.
void PrintSubformInFrame(VPrintingFormContext* parent, Handle subform, DetailLevelInfo* level);

}  // namespace reports

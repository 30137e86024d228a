// Printing a table's selection as labels, several across and down each
// sheet, in one of two modes:
//
// - form labels (no label document named): every label is the detail band
//   of the table's output form, printed side by side as many times across
//   as the form's label width allows, down the page;
// - document labels (a label document named, or the table's own label
//   settings): the program-wide LabelDocument (reports/printing/
//   LabelDocuments.h) gives the sheet (label size, rows and columns,
//   margins, gaps, the first slot, the fill order, copies) and each label
//   is drawn from its elements, or from one of the table's forms.
//
// Records are made current one by one, so form objects, field blocks and
// the label method see each record in turn. Everything runs in the calling
// process on the print job of reports/printing/PrintJob.h; a print error is
// reported once (runtime message 45) and stops the loop. The outcome is the
// process's OK value (1 when printing ran without an error or a cancel)
// and LastFileError (-108 when the label document could not be made; then
// nothing prints and OK is 0).
#pragma once

#include "platform/MacTypes.h"

namespace reports {

// The label settings in effect: the program-wide copies of a table's
// LabelSettingsRecord that every print in document mode takes; form mode
// places its labels at their left margin. All 0 until a first print.
struct LabelSettingsInEffect {
  SInt16 leftMargin = 0;
  SInt16 rightMargin = 0;
  SInt16 bottomMargin = 0;
  SInt16 topMargin = 0;
  SInt16 rows = 0;
  SInt16 columns = 0;
  SInt16 fontNumber = 0;
  SInt16 fontSize = 0;
  UInt8 fontStyle = 0;
  SInt16 copies = 0;
};
LabelSettingsInEffect& CurrentLabelSettingsInEffect();

// A label's place on a sheet: its column (1 .. columns) and row (1 .. rows).
struct LabelSlot {
  SInt16 column = 1;
  SInt16 row = 1;
};

// The slot of the sheet's `firstLabel`-th label, counted down the columns
// (columnsFirst) or along the rows. 1 or less, and a number beyond the
// sheet, start at the first slot. Rows and columns below 1 count as 1.
LabelSlot FirstLabelSlot(SInt16 firstLabel, SInt16 rows, SInt16 columns, bool columnsFirst);

// Moves to the next slot in the fill order; true when the sheet was full
// (the slot is the first one again).
bool AdvanceLabelSlot(LabelSlot* slot, SInt16 rows, SInt16 columns, bool columnsFirst);

// The run. `table` names the table by its magnitude; a negative number keeps
// the prepared print settings. noDialogs skips the page setup and print
// dialogs; documentGiven tells that a label document was named (possibly
// with an empty name, which loads nothing); documentName is length-prefixed.
// Leaves OK (also in the OK variable) and LastFileError.
void PrintLabels(SInt16 table, bool noDialogs, bool documentGiven, ConstStr255Param documentName);

// Draws element `element` (1 .. elementCount) of the label document on the
// current port for a label whose top-left corner is (labelLeft, labelTop).
// Nothing for an element outside the document.
void DrawLabelElement(SInt16 element, SInt16 labelTop, SInt16 labelLeft);

// What GetFieldBlockText answers.
enum : UInt8 {
  kFieldBlockText = 0,
  kFieldBlockPicture = 1,
  kFieldBlockNothing = 255,
};

// The contents of field block `element` for the current record: the values
// of its references joined line by line (a picture field's data when the
// first reference is one). *text is a new handle the caller disposes of
// (null with kFieldBlockNothing). References to tables or fields the
// structure lacks give nothing, never a read outside the structure.
UInt8 GetFieldBlockText(SInt16 element, Handle* text);

// Appends the value of (table, field) with its separator to *text (length
// *length, both updated): a return before a reference whose field number is
// negative or after a reference that passed its line break on (previous),
// else the application's field separator. An empty value of a new-line
// reference appends nothing and answers true (its break passes on); any
// other reference answers false.
bool AppendFieldValueText(SInt16 element, SInt16 table, SInt16 field, SInt32* length, Handle* text,
                          bool previous);

// One field's value of the current record as text in the element's display
// format (pictures, BLOBs and other kinds: the data as it is). *text is a
// new handle (null when there is no value or memory is short), *fieldType
// the field's type; answers the length in bytes.
SInt32 GetFieldValueText(SInt16 element, SInt16 table, SInt16 field, SInt16* fieldType,
                         Handle* text);

// Runs the project method `name` with no parameters in the calling process;
// nothing when it does not exist or the current user may not run it.
void RunLabelMethod(ConstStr255Param name);

// The label method's call: the default here is the real one; tests only
// replace it with a recorder so that the calls can be counted.
struct PrintLabelsSteps {
  void (*runLabelMethod)(ConstStr255Param name) = &RunLabelMethod;
};
PrintLabelsSteps& CurrentPrintLabelsSteps();

}  // namespace reports

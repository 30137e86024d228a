/*
 * Prints labels for the records of a table's selection, from a label document or with the table's
 * output form. PrintLabels prepares the process, the print job, the settings and the document,
 * hands over to PrintDocumentLabels or PrintFormLabels, then restores the process. Both loops make
 * a record current, select the page's port, draw and test the job's error, and a cancel stops them
 * at their next test. Document labels walk a grid with FirstLabelSlot and AdvanceLabelSlot; form
 * labels keep a column number and PrintRunPosition. The settings in gInEffect, the job and the
 * current label document are shared, so they must be ready before the first page starts.
 */
#include "reports/printing/ui/PrintLabels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/ProcessDebugger.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/ui/StaticObjectDrawing.h"
#include "framework/core/DateRecord.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/Int64Words.h"
#include "framework/system/NumberText.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/TextBoxes.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/DisplayFormats.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "platform/TransferModes.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Printing.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/LabelDocuments.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintDialogs.h"
#include "reports/printing/ui/PrintProgress.h"
#include "reports/printing/ui/PrintRunState.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace reports {

namespace {

// Keeps its values between runs. TakeLabelSettingsInEffect fills it in document mode; PrintLabels
// then reads its rows and vertical margins, and form mode reads its left margin.
LabelSettingsInEffect gInEffect;
// A step left null is skipped: without runLabelMethod, CallLabelMethod returns and the labels
// print with no method run.
PrintLabelsSteps gLabelSteps;

// The separator between two fields of one line of a field block.
constexpr SInt16 kLabelStrings = 1301;
constexpr SInt16 kFieldSeparatorItem = 5;
// Where a form's entry in the table's form list keeps its label layout: two
// label margins and the label width (0 or less: not laid out in columns).
constexpr SInt32 kEntryFirstLabelMargin = 36;
constexpr SInt32 kEntrySecondLabelMargin = 38;
constexpr SInt32 kEntryLabelWidth = 48;
// The form event each record sends a printed label's form.
constexpr SInt32 kLabelRecordEvent = 1;
// The round rectangles' corners.
constexpr SInt16 kCornerSize = 16;
constexpr SInt16 kSmallestTextSize = 6;
constexpr UInt8 kReturn = 13;
// The longest alpha value a field block shows.
constexpr SInt32 kAlphaShown = 80;

shell::taskuser* LabelsProcess() { return shell::CurrentProcessRecord(); }

// Row and column counts serve as divisors and as grid limits, so a count of 0 or less has to
// become 1 before it is used.
SInt16 AtLeastOne(SInt16 v) { return v < 1 ? SInt16(1) : v; }

// A record of the selection made current as printing wants it.
bool MakeLabelRecordCurrent(SInt16 table, SInt32 position) {
  // A negative record number means there is no record at that position. The loops then skip the
  // position without using up a label slot or a column.
  const SInt32 number = GetSelectedRecordNumber(position, table);
  if (number < 0) return false;
  return MakePrintedRecordCurrent(table, number);
}

// Called again before each drawing, because a method or form event run in between may leave
// another port current and the label would then be drawn there.
void MakePrintPortCurrent() {
  if (PrintJob().document == nullptr) return;
  if (CGrafPtr port = GetPrintGraphicsContext(PrintJob().document)) SetGWorld(port, nullptr);
}

// The paper's top-left corner in the coordinates of the page's port (the
// port's bounds begin at the paper's edge); the origin without a page.
Point PaperCornerOnPort() {
  Point corner{0, 0};
  if (PrintJob().document == nullptr) return corner;
  if (CGrafPtr port = GetPrintGraphicsContext(PrintJob().document)) {
    Rect bounds{0, 0, 0, 0};
    GetPortBounds(port, &bounds);
    corner.h = bounds.left;
    corner.v = bounds.top;
  }
  return corner;
}

// The label layout of the output form: its markers (from the loaded
// context, which took them from its entry) and the entry's label width and
// margins.
struct FormLabelLayout {
  SInt16 header = 0;  // C
  SInt16 detail = 0;  // B
  SInt16 footer = 0;  // M
  SInt16 labelWidth = 0;
  SInt16 firstMargin = 0;
  SInt16 secondMargin = 0;
};

// A null context leaves the three markers at 0. PrintLabels passes null in document mode, where
// just the label width and margins are wanted.
FormLabelLayout OutputFormLayout(SInt16 table, const VPrintingFormContext* context) {
  FormLabelLayout layout;
  if (context) {
    layout.header = context->Marker(kPrintHeaderSlot);
    layout.detail = context->Marker(kPrintDetailSlot);
    layout.footer = context->Marker(kPrintFooterSlot);
  }
  TableState* state = GetTableState(table);
  // Without an output form, or when its entry is not found, the width and margins stay 0, which
  // callers read as one label across.
  const language::TableFormRef* ref = state ? language::TableOutputForm(*state) : nullptr;
  const UInt8* entry = nullptr;
  if (ref && ref->formId != 0 &&
      language::FindFormById(OpenTableStructures().Structure(table), ref->formId, &entry) >= 0 &&
      entry) {
    layout.firstMargin = SInt16(platform::ReadBE16(entry + kEntryFirstLabelMargin));
    layout.secondMargin = SInt16(platform::ReadBE16(entry + kEntrySecondLabelMargin));
    layout.labelWidth = SInt16(platform::ReadBE16(entry + kEntryLabelWidth));
  }
  return layout;
}

// The table's label settings become the ones in effect.
void TakeLabelSettingsInEffect(SInt16 table) {
  TableState* state = GetTableState(table);
  if (!state || !state->labelSettings ||
      GetHandleSize(state->labelSettings) < Size(kLabelSettingsSize))
    return;
  // The pointer goes into an unlocked handle. It holds because the reads below allocate no memory;
  // a call that could move memory must not be put between them.
  const UInt8* b = reinterpret_cast<const UInt8*>(*state->labelSettings);
  auto word = [b](Size at) { return SInt16(platform::ReadBE16(b + at)); };
  gInEffect.leftMargin = word(kLsLeftMargin);
  gInEffect.rightMargin = word(kLsRightMargin);
  gInEffect.bottomMargin = word(kLsBottomMargin);
  gInEffect.topMargin = word(kLsTopMargin);
  gInEffect.rows = word(kLsRows);
  gInEffect.columns = word(kLsColumns);
  gInEffect.fontNumber = word(kLsFontNumber);
  gInEffect.fontSize = word(kLsFontSize);
  // The style is one byte, unlike the big-endian words around it, so it is read without the word
  // helper.
  gInEffect.fontStyle = b[kLsFontStyle];
  gInEffect.copies = word(kLsCopies);
}

// Settings already attached to the table are left alone. When memory runs out the table stays
// without settings, and TakeLabelSettingsInEffect then keeps the values already in effect.
void EnsureTableLabelSettings(SInt16 table) {
  TableState* state = GetTableState(table);
  if (!state || state->labelSettings) return;
  Handle h = NewHandle(kLabelSettingsSize);
  if (!h) return;
  LabelSettingsRecord record;
  InitLabelSettingsRecord(&record);
  std::memcpy(*h, record.bytes, kLabelSettingsSize);
  state->labelSettings = h;
}

void CallLabelMethod(ConstStr255Param name) {
  if (!name || name[0] == 0) return;
  if (gLabelSteps.runLabelMethod) gLabelSteps.runLabelMethod(name);
}

// The page steps of the loop, each followed by the error test.
void NextPage(bool startAnother) {
  // The error of finishing is tested before another page starts, so an error that cancels the run
  // opens no further page.
  FinishPrintPage();
  (void)CheckPrintBandError();
  if (startAnother && !PrintRunCancelled()) {
    StartPrintPage();
    (void)CheckPrintBandError();
  }
}

// Draws the objects of a form label that meet the process's printArea,
// clipped to it, as the form printing draws a band's objects.
void DrawLabelFormObjects(VPrintingFormContext* context) {
  // DrawPrintArea returns a region through clip. It is set as the port's clip and then disposed of
  // here; null means there is nothing to set.
  RgnHandle clip = nullptr;
  DrawPrintArea(context, &clip);
  if (clip) SetClip(clip);
  DisposePrintClip(&clip);
}

// Draws the table's form `formNumber` (its position in the form list) on
// the label `label`, the record at selection position `position` current.
void PrintFormOnLabel(SInt16 table, SInt16 formNumber, SInt32 position, const Rect& label) {
  // A form that can't be found or loaded draws nothing, but the caller still moves on to the next
  // slot, so the label stays blank. The context is made for this one label and deleted on the way
  // out.
  TableState* state = GetTableState(table);
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (!state || !structure) return;
  language::TableFormRef ref;
  language::InitTableFormRef(&ref, language::TableFormDescriptorOf(table));
  language::SelectTableFormByIndex(&ref, formNumber, nullptr);
  auto* context = new VPrintingFormContext(structure);
  if (ref.formId != 0 && context->LoadPrintForm(&ref)) {
    // The position is set before the event, so that code run by the event finds the table at the
    // record being printed.
    state->position = position;
    context->DispatchFormEvent(kLabelRecordEvent, false);
    // The port is selected after the event rather than before it, since the event can run code
    // that leaves another port current.
    MakePrintPortCurrent();
    // The offset puts the form's origin on the label's top-left corner, and printArea limits the
    // drawing to the label. Both must be set before DrawLabelFormObjects.
    context->SetPrintOffset(label.left, label.top);
    if (shell::taskuser* self = LabelsProcess()) self->printArea = label;
    DrawLabelFormObjects(context);
    (void)CheckPrintBandError();
  }
  delete context;
}

// Whether an element sticks out of one label: then every label is clipped.
bool ElementsStickOut(const LabelDocument& doc) {
  // Elements are numbered from 1. Their bounds are taken relative to the label frame, and touching
  // an edge already counts as sticking out: on a label 100 wide, an element whose right edge is at
  // 100 gives true, one at 99 does not.
  for (SInt16 i = 1; i <= doc.elementCount; ++i) {
    const LabelElement* e = LabelDocumentElement(i);
    if (!e) continue;
    const SInt32 left = SInt32(e->bounds.left) - doc.labelFrame.left;
    const SInt32 top = SInt32(e->bounds.top) - doc.labelFrame.top;
    const SInt32 right = SInt32(e->bounds.right) - doc.labelFrame.left;
    const SInt32 bottom = SInt32(e->bounds.bottom) - doc.labelFrame.top;
    if (!(left > 0 && top > 0 && right < doc.labelWidth && bottom < doc.labelHeight)) return true;
  }
  return false;
}

// Document mode's loop. *documentEnded: the last full sheet ended the
// document inside the loop.
void PrintDocumentLabels(SInt16 table, SInt16 across, SInt16 progressStep, bool* documentEnded) {
  LabelDocument* doc = CurrentLabelDocument();
  TableState* state = GetTableState(table);
  if (!doc || !state) return;
  const SInt16 rows = AtLeastOne(doc->rows);
  const SInt16 columns = AtLeastOne(doc->columns);
  const bool columnsFirst = doc->columnsFirst != 0;
  // 1. The label area and the first label, the document's paper laid on
  // the paper of the page's port (a file written with its paper at the
  // origin and a printer's paper at negative coordinates describe the same
  // sheet).
  const Point corner = PaperCornerOnPort();
  // Shift from the document's paper to the port's paper. With the document's paper at left 0, the
  // port's corner at -18 and a left margin of 36, dh is -18 and the label area starts at 18.
  const SInt32 dh = SInt32(corner.h) - doc->paperRect.left;
  const SInt32 dv = SInt32(corner.v) - doc->paperRect.top;
  const Rect area{PinToShort(dv + doc->paperRect.top + doc->topMargin),
                  PinToShort(dh + doc->paperRect.left + doc->leftMargin),
                  PinToShort(dv + doc->paperRect.bottom - doc->bottomMargin),
                  PinToShort(dh + doc->paperRect.right - doc->rightMargin)};
  const SInt16 width = doc->labelWidth;
  const SInt16 height = doc->labelHeight;
  // The distance from one label to the next includes the gap: a width of 180 with a gap of 10 puts
  // the second column 190 to the right of the first.
  const SInt32 stepH = SInt32(width) + doc->horizontalGap;
  const SInt32 stepV = SInt32(height) + doc->verticalGap;
  // 2. Clipping.
  const bool clip = ElementsStickOut(*doc);
  // Null when no element sticks out or the region can't be made. The port's clip is put back only
  // when this copy of it exists.
  RgnHandle savedClip = clip ? NewRgn() : nullptr;
  if (savedClip) GetClip(savedClip);
  // 3. The first slot.
  LabelSlot slot = FirstLabelSlot(doc->firstLabel, rows, columns, columnsFirst);
  // The copies, form and method are read once, before any label method runs. The loop below does
  // not use doc again; the element count is asked of the current document for each label.
  const SInt16 copies = doc->copies;
  const SInt16 labelForm = doc->labelForm;
  Str255 method;
  std::memcpy(method, doc->labelMethod, size_t(std::min<UInt8>(doc->labelMethod[0], 41)) + 1);
  const bool perLabel = doc->methodPerLabel != 0;
  // 4.
  ProcessOKValue() = 1;
  // The count is fixed here, so a label method that changes the selection does not change how many
  // positions the loop visits.
  const SInt32 count = state->selectionCount;
  // Counts printed records, not labels, towards the next step of the progress position.
  SInt16 column = 0;
  for (SInt32 j = 0; j < count && !PrintRunCancelled(); ++j) {
    if (MakeLabelRecordCurrent(table, j)) {
      state->position = j;
      // a.
      if (!perLabel) CallLabelMethod(method);
      // b.
      for (SInt16 k = 1; k <= copies && !PrintRunCancelled(); ++k) {
        PrintIdleProc();
        // With a label form chosen, the per-label method is not run; the form's own event does the
        // work in PrintFormOnLabel.
        if (perLabel && labelForm < 1) CallLabelMethod(method);
        // Slots count from 1, hence the minus 1. With the area's top at 20 and a step of 100, row
        // 3 starts at 220. The sums are made in 32 bits and pinned, so a far slot can't wrap
        // round.
        const Rect label{
            PinToShort(SInt32(area.top) + stepV * (slot.row - 1)),
            PinToShort(SInt32(area.left) + stepH * (slot.column - 1)),
            PinToShort(SInt32(area.top) + stepV * (slot.row - 1) + height),
            PinToShort(SInt32(area.left) + stepH * (slot.column - 1) + width),
        };
        MakePrintPortCurrent();
        if (labelForm < 1) {
          // c.
          if (clip) ClipRect(&label);
          // The document is asked for again because a label method may have dropped it; without
          // one, no element is drawn.
          const SInt16 elements = CurrentLabelDocument() ? CurrentLabelDocument()->elementCount : 0;
          for (SInt16 e = 1; e <= elements; ++e) DrawLabelElement(e, label.top, label.left);
          if (savedClip) SetClip(savedClip);
        } else {
          // d.
          PrintFormOnLabel(table, labelForm, j, label);
        }
        // e.
        if (AdvanceLabelSlot(&slot, rows, columns, columnsFirst)) {
          // A sheet filled by the last copy of the last record ends the document here instead of
          // opening an empty page. On sheets of 6, 12 labels start one new page, after the sixth,
          // and the twelfth ends the document.
          const bool last = k == copies && j + 1 == count;
          FinishPrintPage();
          (void)CheckPrintBandError();
          if (last) {
            // PrintLabels learns of this through documentEnded and must then not finish the page
            // or the document a second time.
            EndPrintDocument();
            (void)CheckPrintBandError();
            *documentEnded = true;
          } else if (!PrintRunCancelled()) {
            StartPrintPage();
            (void)CheckPrintBandError();
          }
        }
      }
      // f.
      if (++column >= across) {
        // One step covers a whole row of the output form's labels: with 3 across, the progress
        // moves after records 3, 6 and 9.
        column = 0;
        PrintRunPosition() = PinToShort(SInt32(PrintRunPosition()) + progressStep);
      }
    }
    PrintIdleProc();
  }
  if (savedClip) {
    // Later drawing would stay cut to the last label if the clip were not put back before its copy
    // is disposed of.
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
}

// Form mode's loop.
void PrintFormLabels(SInt16 table, bool noDialogs, const Rect& page) {
  // Without a process record, table state or structure nothing is drawn, and PrintLabels still
  // closes the page it opened.
  shell::taskuser* self = LabelsProcess();
  TableState* state = GetTableState(table);
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (!self || !state || !structure) return;
  // 1.
  if (noDialogs && self->printSettingsChosen == 0) LoadOutputFormPrintSettings(structure, table);
  // 2.
  auto* context = new VPrintingFormContext(structure);
  // The context belongs to this function, so it has to be deleted on this early return as well as
  // at the end.
  if (!CurrentPrintSelectionSteps().loadOutputForm(context, table)) {
    delete context;
    return;
  }
  const FormLabelLayout layout = OutputFormLayout(table, context);
  const SInt16 pageHeight = SInt16(page.bottom - page.top);
  const SInt16 pageWidth = SInt16(page.right - page.left);
  // One label is the band between the header and detail markers. The space from detail to footer
  // is not drawn for each label but is kept free at the foot of the page, as 0 when the footer
  // marker lies above.
  const SInt32 bandHeight = SInt32(layout.detail) - layout.header;
  const SInt32 below = std::max<SInt32>(SInt32(layout.footer) - layout.detail, 0);
  // A form not laid out in columns prints one label a row, the page wide.
  const SInt32 width = layout.labelWidth > 0 ? layout.labelWidth : pageWidth;
  // A page 500 wide with margins of 20 and 20 and labels 150 wide gives 460 / 150, so 3 across. A
  // label wider than the page still counts as 1, which keeps the column test working.
  const SInt32 across =
      layout.labelWidth > 0
          ? std::max<SInt32>(
                (SInt32(pageWidth) - layout.firstMargin - layout.secondMargin) / layout.labelWidth,
                1)
          : 1;
  // 3.
  PrintRunPosition() = layout.header;
  // Column of the next label, from 0. It moves on just for records that were printed, so an
  // unreadable record leaves no hole in the row.
  SInt32 i = 0;
  UnloadCurrentRecord(table);
  ProcessOKValue() = 1;
  // 4.
  const SInt32 count = state->selectionCount;
  for (SInt32 j = 0; j < count && !PrintRunCancelled(); ++j) {
    if (MakeLabelRecordCurrent(table, j)) {
      state->position = j;
      context->DispatchFormEvent(kLabelRecordEvent, false);
      MakePrintPortCurrent();
      // The position is measured from the paper's top and changes once a row is complete, so the
      // labels of one row share the same y.
      const SInt32 y = PrintRunPosition();
      const Point corner = PaperCornerOnPort();
      // The column shifts the label by whole widths: with the corner at 0, a left margin of 10 and
      // a width of 150, the third label (i = 2) starts at 310.
      const SInt32 x = SInt32(corner.h) + gInEffect.leftMargin + width * i;
      // The header marker is subtracted because the band begins there within the form. With the
      // header at 20 and y at 120, the form moves down by 100 and its band starts exactly at 120.
      context->SetPrintOffset(PinToShort(x), PinToShort(SInt32(corner.v) + y - layout.header));
      const Rect area{PinToShort(SInt32(corner.v) + y), PinToShort(x),
                      PinToShort(SInt32(corner.v) + y + bandHeight), PinToShort(x + width)};
      // DrawPrintArea reads this area from the process, so it must describe the current label
      // before the drawing starts.
      self->printArea = area;
      DrawLabelFormObjects(context);
      (void)CheckPrintBandError();
      // 5.
      if (++i >= across) {
        // The row is full: the next label goes back to the first column, one band lower.
        i = 0;
        PrintRunPosition() = PinToShort(y + bandHeight);
        // Tests whether the next row and the footer space still fit; reaching the page height
        // exactly counts as full. With the markers at 20, 120 and 140 and a page of 360, rows
        // print at 20, 120 and 220. The position is then 320, and 320 + 100 + 20 starts a new
        // page.
        if (SInt32(PrintRunPosition()) + bandHeight + below >= pageHeight && !PrintRunCancelled()) {
          NextPage(true);
          PrintRunPosition() = layout.header;
        }
      }
    }
    PrintIdleProc();
  }
  // 6.
  delete context;
}

// The port's colours from two colour codes, a negative background as 0.
void SetLabelColors(SInt16 fore, SInt16 back) { forms::SetColorsByCode(fore, back < 0 ? 0 : back); }

// A font number that has no name on this system is replaced by font 1, and sizes under 6 are
// raised to 6, so a document made with other fonts still prints readable text.
void SetLabelTextFont(const LabelElement& e) {
  TextFace(Style(e.textStyle));
  Str255 name = {0};
  GetFontName(e.fontNumber, name);
  TextFont(name[0] != 0 ? e.fontNumber : SInt16(1));
  TextSize(std::max<SInt16>(e.textSize, kSmallestTextSize));
}

void DrawTextHandleInRect(Handle text, SInt32 length, const Rect& r, SInt16 justification) {
  if (!text || length <= 0) return;
  // The length stored in the document may exceed what the handle holds; the smaller of the two
  // keeps the drawing inside the block. The handle stays locked because drawing may move memory.
  const SInt32 held = SInt32(GetHandleSize(text));
  HLock(text);
  DrawTextInBox(reinterpret_cast<const UInt8*>(*text), std::min(length, held), r, justification);
  HUnlock(text);
}

// Grows the text, creating it on first use. If the memory can't be had, the text and its length
// stay as they were and the bytes are dropped without an error.
void AppendBytes(Handle* text, SInt32* length, const void* bytes, SInt32 count) {
  if (count <= 0) return;
  if (!*text) {
    *text = NewHandle(0);
    if (!*text) return;
  }
  // The end is taken from the handle's size, not from *length, and the handle is dereferenced only
  // after the resize, which may move the block.
  const SInt32 at = SInt32(GetHandleSize(*text));
  SetHandleSize(*text, Size(at) + Size(count));
  if (MemError() != noErr) return;
  std::memcpy(**text + at, bytes, size_t(count));
  *length = at + count;
}

// A negative field number is valid here, since its sign marks a new line in a field block. The
// magnitude is taken in 32 bits, so that -32768 can't overflow.
bool ReferenceInRange(SInt16 table, SInt16 field) {
  const TableStructure* s = OpenTableStructures().Structure(table);
  const SInt32 magnitude = std::abs(SInt32(field));
  return table >= 1 && s != nullptr && magnitude >= 1 && magnitude <= s->FieldCount();
}

}  // namespace

// Hands out the shared settings themselves, so a caller's changes reach the next label run.
LabelSettingsInEffect& CurrentLabelSettingsInEffect() { return gInEffect; }

PrintLabelsSteps& CurrentPrintLabelsSteps() { return gLabelSteps; }

// Turns a label number into its row and column. With 3 rows and 2 columns, label 5 is column 2,
// row 2 when columns fill first (4 / 3 + 1 = 2, then 5 - 3 = 2). When rows fill first it is row 3,
// column 1.
LabelSlot FirstLabelSlot(SInt16 firstLabel, SInt16 rows, SInt16 columns, bool columnsFirst) {
  rows = AtLeastOne(rows);
  columns = AtLeastOne(columns);
  LabelSlot slot;
  // A number up to 1 or beyond the sheet gives the default slot. The product is made in 32 bits,
  // so large grids don't overflow.
  if (firstLabel <= 1 || SInt32(firstLabel) > SInt32(rows) * columns) return slot;
  if (columnsFirst) {
    slot.column = SInt16((firstLabel - 1) / rows + 1);
    slot.row = SInt16(firstLabel - rows * (slot.column - 1));
  } else {
    slot.row = SInt16((firstLabel - 1) / columns + 1);
    slot.column = SInt16(firstLabel - columns * (slot.row - 1));
  }
  return slot;
}

// Moves to the next label and returns true when the sheet is full. On 3 rows by 2 columns with
// columns first, row 3 of column 1 leads to row 1 of column 2, while row 3 of column 2 fills the
// sheet.
bool AdvanceLabelSlot(LabelSlot* slot, SInt16 rows, SInt16 columns, bool columnsFirst) {
  rows = AtLeastOne(rows);
  columns = AtLeastOne(columns);
  bool full = false;
  if (columnsFirst) {
    if (++slot->row > rows) {
      slot->row = 1;
      full = ++slot->column > columns;
    }
  } else if (++slot->column > columns) {
    slot->column = 1;
    full = ++slot->row > rows;
  }
  // The next sheet starts at the default slot, not at the document's first label, which counts for
  // the first sheet alone.
  if (full) *slot = LabelSlot{};
  return full;
}

// Runs a project method by name. An unknown name, a method without code, or one the user's group
// may not run returns quietly, and the label prints without it.
void RunLabelMethod(ConstStr255Param name) {
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const SInt16 index =
      list.table ? language::FindMethodByName(list.table, list.count, name, false) : SInt16(0);
  SInt16 codeId = 0;
  Str31 found;
  if (index <= 0 || !language::ProjectMethodAt(index, &codeId, found) || codeId == 0) return;
  if (!CurrentUserBelongsToGroup(language::ProjectMethodAccessGroup(index))) return;
  SInt16 lineCount = 0;
  Handle code = language::LoadMethodResource(codeId, &lineCount, nullptr);
  // The debugger entry must enclose the call: it is pushed before the method runs and popped
  // straight after, so the two stay paired.
  debugger::PushProcDesc(index, false);
  language::CallMethodWithParams(code, lineCount, nullptr, nullptr, 0, 0, nullptr, 0, nullptr,
                                 codeId);
  debugger::PopCodeDesc();
  if (code) language::DisposeMethodLines(code);
  // The method may have left another port current, and the label's elements are drawn after it.
  MakePrintPortCurrent();
}

SInt32 GetFieldValueText(SInt16 element, SInt16 table, SInt16 field, SInt16* fieldType,
                         Handle* text) {
  *text = nullptr;
  *fieldType = -1;
  // The sign carries only the line break, which AppendFieldValueText handles; the value is read by
  // the plain field number.
  field = SInt16(std::abs(SInt32(field)));
  const TableStructure* s = OpenTableStructures().Structure(table);
  TableState* state = GetTableState(table);
  const LabelElement* e = LabelDocumentElement(element);
  if (!s || !state || !state->record || !ReferenceInRange(table, field)) return 0;
  const FieldDescriptor d = s->Field(field);
  *fieldType = SInt16(d.Type());
  FieldValue v;
  // From here on a failure returns 0 with *text null, but *fieldType already holds the field's
  // type.
  if (GetRecordFieldValue(*s, *state->record, field, &v) != noErr) return 0;
  Str255 format = {0};
  // The format comes from the element; without an element it stays empty and the defaults below
  // apply.
  if (e)
    std::memcpy(format, e->displayFormat, size_t(std::min<UInt8>(e->displayFormat[0], 41)) + 1);
  SInt32 formatNumber = 0;
  // For dates and times the format text is read as a number that picks one of the built-in
  // formats; the numeric fields use it as a display format instead.
  StringToNum(format, &formatNumber);
  Str255 out = {0};
  // The cases below share a convention: a length of -1 means the result is the Pascal string in
  // out, and null bytes mean the data is in v.handle.
  const void* bytes = out + 1;
  SInt32 length = -1;
  switch (d.Type()) {
    case kFieldAlpha:
      bytes = v.alpha + 1;
      // The value is cut at 80 bytes: an alpha of 100 shows its first 80.
      length = std::min<SInt32>(v.alpha[0], kAlphaShown);
      break;
    case kFieldReal:
      language::RealToText(&v.real, out, false);
      if (format[0] != 0) language::ApplyDisplayFormat(out, format);
      break;
    case kFieldText:
      if (!v.handle) return 0;
      bytes = nullptr;
      length = SInt32(GetHandleSize(v.handle));
      break;
    case kFieldDate: {
      DateRecord date{};
      date.day = v.day;
      date.month = v.month;
      date.year = v.year;
      // Formats 1 to 6 are taken as given and others become 4: "2" gives format 2, while "9" or an
      // empty format gives 4.
      DateToText(date, out, SInt16(formatNumber >= 1 && formatNumber <= 6 ? formatNumber : 4));
      break;
    }
    case kFieldBoolean: BooleanToText(v.word != 0, out); break;
    case kFieldInteger:
    case kFieldLongint: {
      const std::string digits =
          std::to_string(d.Type() == kFieldInteger ? SInt32(v.word) : v.longValue);
      out[0] = UInt8(digits.size());
      std::memcpy(out + 1, digits.data(), digits.size());
      if (format[0] != 0) language::ApplyDisplayFormat(out, format);
      break;
    }
    case kFieldTime:
      // The same rule with its own range: 1 to 5 are kept, others become 1.
      TimeToText(v.longValue, out,
                 SInt16(formatNumber >= 1 && formatNumber <= 5 ? formatNumber : 1));
      break;
    case kFieldInteger64: {
      Int64Words words = Int64FromValue(v.wide);
      Int64ToText(&words, out);
      if (format[0] != 0) language::ApplyDisplayFormat(out, format);
      break;
    }
    default:
      // Pictures, BLOBs: the data as it is.
      if (!v.handle) return 0;
      bytes = nullptr;
      length = SInt32(GetHandleSize(v.handle));
      break;
  }
  if (length < 0) length = out[0];
  *text = NewHandle(length);
  if (!*text) return 0;
  // The field's handle is dereferenced only now, after NewHandle, which may have moved it. The
  // text is a copy that the caller has to dispose of.
  if (length > 0) std::memcpy(**text, bytes ? bytes : *v.handle, size_t(length));
  return length;
}

// Adds one field to a block's text. The result is true when a field that starts a new line was
// empty: its line break is then still owed, and the caller passes it back as previous for the next
// field.
bool AppendFieldValueText(SInt16 element, SInt16 table, SInt16 field, SInt32* length, Handle* text,
                          bool previous) {
  const bool newLine = field < 0;
  Str255 separator = {0};
  if (newLine || previous) {
    separator[0] = 1;
    separator[1] = kReturn;
  } else {
    GetIndString(separator, kLabelStrings, kFieldSeparatorItem);
  }
  SInt16 type = 0;
  Handle value = nullptr;
  const SInt32 valueLength = GetFieldValueText(element, table, field, &type, &value);
  if (valueLength <= 0) {
    if (value) DisposeHandle(value);
    // An empty field on a new line adds nothing yet, so it leaves no blank line. For "A", an empty
    // new-line field and then "B", the text becomes A, a return, B.
    if (newLine) return true;
    if (*length > 0) AppendBytes(text, length, separator + 1, separator[0]);
    return false;
  }
  // No separator goes in front of the first text, so leading empty fields don't indent the block
  // or push it down.
  if (*length > 0) AppendBytes(text, length, separator + 1, separator[0]);
  // Growing the text can move other blocks; the lock keeps the pointer passed to AppendBytes valid
  // until the bytes are copied.
  HLock(value);
  AppendBytes(text, length, *value, valueLength);
  HUnlock(value);
  DisposeHandle(value);
  return false;
}

// Joins the values of the element's field references. The caller must dispose of the text, which
// stays null when the result is kFieldBlockNothing.
UInt8 GetFieldBlockText(SInt16 element, Handle* text) {
  *text = nullptr;
  const LabelElement* e = LabelDocumentElement(element);
  if (!e || e->referenceCount <= 0 || !e->references) return kFieldBlockNothing;
  // Each reference is a pair of 16-bit numbers, table then field. The count is limited to what the
  // handle holds: 12 bytes give 3 pairs even if the element claims 5.
  const SInt32 count = std::min<SInt32>(
      e->referenceCount, SInt32(GetHandleSize(e->references) / Size(2 * sizeof(SInt16))));
  if (count <= 0) return kFieldBlockNothing;
  auto reference = [element](SInt32 i, SInt16* table, SInt16* field) {
    // The element and its handle are looked up afresh for each pair, because reading field values
    // allocates memory and may move them.
    const LabelElement* el = LabelDocumentElement(element);
    const SInt16* pairs = reinterpret_cast<const SInt16*>(*el->references);
    *table = pairs[2 * i];
    *field = pairs[2 * i + 1];
  };
  SInt16 table = 0, field = 0;
  reference(0, &table, &field);
  // The first reference decides the whole block: if it is out of range there is no text at all,
  // while a later bad reference is skipped.
  if (!ReferenceInRange(table, field)) return kFieldBlockNothing;
  SInt16 type = 0;
  SInt32 length = GetFieldValueText(element, table, field, &type, text);
  // A first field without a value still gets an empty text, so the fields after it can be
  // appended.
  if (!*text) {
    *text = NewHandle(0);
    length = 0;
    if (!*text) return kFieldBlockNothing;
  }
  bool previous = false;
  for (SInt32 i = 1; i < count; ++i) {
    reference(i, &table, &field);
    if (!ReferenceInRange(table, field)) continue;
    previous = AppendFieldValueText(element, table, field, &length, text, previous);
  }
  // The type comes from the first field; the types of later fields do not change how the block is
  // drawn.
  return type == kFieldPicture ? kFieldBlockPicture : kFieldBlockText;
}

// Draws one element at the label whose top-left corner is given. The pen state saved at the start
// must be restored on each way out after it, or the next element would inherit this one's pen.
void DrawLabelElement(SInt16 element, SInt16 labelTop, SInt16 labelLeft) {
  const LabelDocument* doc = CurrentLabelDocument();
  const LabelElement* e = LabelDocumentElement(element);
  if (!doc || !e || element < 1) return;
  // 1.
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  SetLabelColors(e->fillColor, e->fillBackColor);
  // A negative background colour means no background: patterns and text are then drawn over what
  // is already there instead of replacing it.
  const bool transparent = e->fillBackColor < 0;
  PenMode(transparent ? patOr : patCopy);
  PenPat(&e->fillPattern);
  // 2.
  Rect r = e->bounds;
  // Moves the element from the document's label frame to this label. With the frame at left 20,
  // the element at 30 and the label at 200, the shift is 180 and the element lands at 210.
  OffsetRect(&r, PinToShort(SInt32(labelLeft) - doc->labelFrame.left),
             PinToShort(SInt32(labelTop) - doc->labelFrame.top));
  const SInt16 kind = e->kind;
  // 3.
  if (kind == kLabelText || kind == kLabelFieldBlock) TextMode(transparent ? srcOr : srcCopy);
  // 4. - 5.
  switch (kind) {
    case kLabelText:
      SetLabelTextFont(*e);
      // The background is painted only when there is text, and before it, since painting
      // afterwards would cover the letters.
      if (e->textLength > 0 && e->text) {
        PaintRect(&r);
        DrawTextHandleInRect(e->text, e->textLength, r, e->justification);
      }
      SetPenState(&pen);
      return;
    case kLabelRectangle: PaintRect(&r); break;
    case kLabelRoundRect: PaintRoundRect(&r, kCornerSize, kCornerSize); break;
    case kLabelOval: PaintOval(&r); break;
    case kLabelPicture:
      if (e->pictureData) {
        DrawPicture(reinterpret_cast<PicHandle>(e->pictureData), &r);
      } else {
        // Without picture data a crossed box in plain black marks the place, whatever the
        // element's own fill pattern is.
        Pattern black;
        PenPat(GetQDGlobalsBlack(&black));
        PaintRect(&r);
        FrameRect(&r);
        MoveTo(r.left, r.top);
        LineTo(r.right, r.bottom);
        MoveTo(r.left, r.bottom);
        LineTo(r.right, r.top);
      }
      SetPenState(&pen);
      return;
    default: break;
  }
  // 6. The frame.
  if ((kind >= kLabelRectangle && kind <= kLabelLine && e->frameThickness > 0) ||
      kind == kLabelFieldBlock) {
    SetLabelColors(e->frameColor, e->frameBackColor);
    if (kind != kLabelFieldBlock) {
      PenPat(&e->framePattern);
      PenSize(e->frameThickness, e->frameThickness);
      switch (kind) {
        case kLabelRectangle: FrameRect(&r); break;
        case kLabelRoundRect: FrameRoundRect(&r, kCornerSize, kCornerSize); break;
        case kLabelOval: FrameOval(&r); break;
        case kLabelLine:
          // A line has no text to align, so justification holds its direction: 0 falls from the
          // top left, 1 rises from the bottom left, 2 is vertical and 3 horizontal.
          switch (e->justification) {
            case 0:
              MoveTo(r.left, r.top);
              LineTo(r.right, r.bottom);
              break;
            case 1:
              MoveTo(r.left, r.bottom);
              LineTo(r.right, r.top);
              break;
            case 2:
              MoveTo(PinToShort(SInt32(r.left) + 1), r.top);
              LineTo(PinToShort(SInt32(r.left) + 1), r.bottom);
              break;
            case 3:
              MoveTo(r.left, PinToShort(SInt32(r.top) + 1));
              LineTo(r.right, PinToShort(SInt32(r.top) + 1));
              break;
            default: break;
          }
          break;
        default: break;
      }
    } else {
      // A field block's background reaches past its bounds by the frame thickness, at least 1.
      // With a thickness of 2, bounds from 10 to 30 are filled from 8 to 32.
      const SInt16 grow = e->frameThickness > 0 ? e->frameThickness : SInt16(1);
      Rect back = r;
      back.top = PinToShort(SInt32(back.top) - grow);
      back.left = PinToShort(SInt32(back.left) - grow);
      back.bottom = PinToShort(SInt32(back.bottom) + grow);
      back.right = PinToShort(SInt32(back.right) + grow);
      // The area is filled in the frame's colours, set above; the fill colours are set next, so
      // that the text or picture is drawn with those.
      FillRect(&back, &e->fillPattern);
      PenSize(1, 1);
      SetLabelColors(e->fillColor, e->fillBackColor);
      SetLabelTextFont(*e);
      Handle text = nullptr;
      const UInt8 result = GetFieldBlockText(element, &text);
      if (result == kFieldBlockPicture && text) {
        PicHandle picture = reinterpret_cast<PicHandle>(text);
        Rect frame{0, 0, 0, 0};
        // The size is checked before the header is read; a shorter block leaves the frame empty.
        // The picture keeps its own size at the element's top-left corner and is not scaled to the
        // element.
        if (GetHandleSize(text) >= Size(sizeof(Picture))) frame = (**picture).picFrame;
        Rect at{r.top, r.left, PinToShort(SInt32(r.top) + frame.bottom - frame.top),
                PinToShort(SInt32(r.left) + frame.right - frame.left)};
        DrawPicture(picture, &at);
      } else if (result == kFieldBlockText && text) {
        DrawTextHandleInRect(text, SInt32(GetHandleSize(text)), r, e->justification);
      }
      // The text was made for this drawing alone; without this, a block of memory would be lost
      // for each field block on each label.
      if (text) DisposeHandle(text);
    }
  }
  // 7.
  SetPenState(&pen);
}

// A negative table number means the settings are already prepared: they are neither loaded from
// the form nor marked as unchosen afterwards. A document name with documentGiven false selects
// document mode using the current document, without loading a file.
void PrintLabels(SInt16 tableArgument, bool noDialogs, bool documentGiven,
                 ConstStr255Param documentName) {
  shell::taskuser* self = LabelsProcess();
  if (!self) return;
  // 1.
  LastFileError() = noErr;
  // A document is made if none exists, even for form mode. A failure is remembered rather than
  // returned at once, so that the error can be set at the end, after other steps have used
  // LastFileError.
  const bool haveDocument = CurrentLabelDocument() != nullptr || NewLabelDocument();
  // 2.
  const bool keepPrepared = tableArgument < 0;
  const SInt16 table = SInt16(std::abs(SInt32(tableArgument)));
  TableStructure* structure = OpenTableStructures().Structure(table);
  TableState* state = GetTableState(table);
  // The default table and the current port are saved here and put back at the end. Past this point
  // there is no early return, so the restoring always runs.
  const SInt16 savedTable = self->defaultTable;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  bool started = false;
  bool outputForm = false;
  self->printingLabels = 1;
  self->cancelRequested = 0;
  if (structure && state) {
    self->defaultTable = table;
    ShowTableInWindowTitle(table);
    {
      const std::string name = OpenTableStructures().Name(table);
      // The length byte of a Pascal string holds at most 255, so a longer table name is cut.
      Str255 pname = {UInt8(std::min<size_t>(name.size(), 255))};
      std::copy_n(name.begin(), pname[0], pname + 1);
      SetPrintJobNameBuffer(pname);
    }
    // 3.
    const language::TableFormRef* ref = language::TableOutputForm(*state);
    // A table without an output form prints nothing in either mode, and OK becomes 0.
    outputForm = ref != nullptr && ref->formId != 0;
  }
  if (outputForm) {
    // 4. A page an earlier job left open ends first.
    if (!PrintJob().pageClosed && std::abs(SInt32(PrintJob().printingProcess)) != 0 &&
        self->printDocumentOpen) {
      // Closed from the inside out, page, document, then job, before this run begins a job of its
      // own.
      FinishPrintPage();
      EndPrintDocument();
      EndPrintJob();
    }
    // A failed start cancels the run instead of returning, so control still reaches the steps that
    // restore the process.
    if (BeginPrintJob() != noErr) CancelPrintRun();
    // 5.
    const bool documentMode = documentGiven || documentName[0] != 0;
    const bool chosen = self->printSettingsChosen != 0;
    if (!documentMode) {
      self->printing = 1;
      // Settings the user or a method chose earlier take precedence over those stored with the
      // output form.
      if (!chosen && !keepPrepared) {
        LoadOutputFormPrintSettings(structure, table);
        (void)ValidatePrintRecord(JobPrintRecord());
      }
    }
    // 6.
    EnsureTableLabelSettings(table);
    // 7.
    bool loadedOk = true;
    // Stays false unless the loader sets the byte after the name. For a 4-letter name that is
    // index 5, and the array has room for it after the longest name of 255.
    bool loaded = false;
    // The document's name and, after it, the loader's loaded byte.
    unsigned char name[258] = {0};
    if (documentGiven && haveDocument && !PrintRunCancelled()) {
      // A file without print settings of its own prints with the current
      // ones (a destination the method just chose), not with those an
      // earlier file or the document's making left in the document.
      if (PrintRecord fresh = JobPrintRecord() ? ClonePrintRecord(JobPrintRecord()) : nullptr) {
        LabelDocument* doc = CurrentLabelDocument();
        // The old settings are disposed of before the copy takes their place; the document owns
        // the copy from then on.
        if (doc->printSettings) DisposePrintHandle(&doc->printSettings);
        CurrentLabelDocument()->printSettings = fresh;
      }
      std::memcpy(name, documentName, size_t(documentName[0]) + 1);
      // An empty name asks for the file (the daemon's policy cancels:
      // nothing prints).
      if (name[0] == 0) {
        language::commands::DocumentReply reply;
        OSErr error = noErr;
        (void)language::commands::CreateDocumentDialog(name, nullptr, false, kLabelFileType, false,
                                                       &reply, false, false, &error);
      }
      // Must follow the copying of the settings above, so that settings read from the file replace
      // the copy and not the other way round.
      loadedOk = name[0] != 0 && LoadLabelFile(name, table);
      loaded = name[1 + name[0]] != 0;
    }
    // Taken after the file is loaded, so that the values in effect are those the table holds once
    // loading is done.
    if (documentMode) TakeLabelSettingsInEffect(table);
    if (noDialogs && !keepPrepared) (void)ValidatePrintRecord(JobPrintRecord());
    // 8.
    bool print = GetTableState(table)->selectionCount > 0 && !PrintRunCancelled();
    if (documentMode) {
      // A document that could not be made prints nothing, and says so
      // (LastFileError -108) instead of leaving OK 1.
      if (!haveDocument || CurrentLabelDocument() == nullptr) print = false;
      // Covers a cancelled file dialog too: the name is then empty and loadedOk is false.
      if (documentGiven && (!loadedOk || (!loaded && name[0] != 0))) print = false;
    }
    if (print && !noDialogs)
      print = RunPageSetupDialog(JobPrintRecord()) && RunPrintDialog(JobPrintRecord(), true);
    if (print) {
      // Form mode set this flag earlier; document mode sets it only once printing is certain.
      if (documentMode) self->printing = 1;
      // 9.
      StartPrintPage();
      (void)CheckPrintBandError();
      Rect atOrigin{0, 0, 0, 0};
      GetPrintablePageRectAtOrigin(JobPrintRecord(), &atOrigin);
      // Read after the page has started, and passed to form mode for its width and height.
      const Rect page = PrintRunPage();
      // Set even if the page failed to open, because the page and document then still have to be
      // finished below. OK depends on the cancel flag as well.
      started = true;
      bool documentEnded = false;
      if (!PrintRunCancelled()) {
        if (documentMode) {
          const SInt16 rows = AtLeastOne(gInEffect.rows);
          // Height of one row in the progress display: a page 760 high with margins of 30 and 10
          // and 6 rows gives 720 / 6 = 120.
          const SInt16 step = PinToShort(
              (SInt32(atOrigin.bottom) - gInEffect.topMargin - gInEffect.bottomMargin) / rows);
          // The progress grows a step each time the output form's labels
          // across are done.
          const FormLabelLayout layout = OutputFormLayout(table, nullptr);
          // Uses the output form's layout, not the document's columns, and affects only how often
          // the progress moves, not where labels are placed.
          const SInt32 across = layout.labelWidth > 0
                                    ? std::max<SInt32>((SInt32(atOrigin.right) -
                                                        layout.firstMargin - layout.secondMargin) /
                                                           layout.labelWidth,
                                                       1)
                                    : 1;
          PrintDocumentLabels(table, PinToShort(across), step, &documentEnded);
        } else {
          PrintFormLabels(table, noDialogs, page);
        }
      }
      // 10.
      UnloadCurrentRecord(table);
      // Skipped when the last label filled its sheet, since PrintDocumentLabels has then finished
      // the page and ended the document.
      if (!documentEnded) {
        FinishPrintPage();
        (void)CheckPrintBandError();
        // A document that could not be written is a failure too, not OK 1.
        EndPrintDocument();
        (void)CheckPrintBandError();
      }
      ClosePrintJobDisplay();
    }
    // 11.
    if (PrintRunCancelled()) ClosePrintPicture();
    // Reached whenever there was an output form, even if nothing printed or the run was cancelled,
    // so that the job begun above does not stay claimed.
    EndPrintJob();
  }
  SetGWorld(savedPort, savedDevice);
  self->printing = 0;
  self->printingLabels = 0;
  // Read before cancelRequested is cleared below; clearing it first would report a cancelled run
  // as successful.
  const bool ok = started && self->cancelRequested == 0;
  ProcessOKValue() = ok ? 1 : 0;
  SetOKVariable();
  self->cancelRequested = 0;
  self->defaultTable = savedTable;
  // Chosen settings serve one run. A prepared run leaves the flag set, so its settings stay in
  // force for the next one.
  if (!keepPrepared) self->printSettingsChosen = 0;
  // Nothing printed because the label document could not be made: said.
  if (!haveDocument) LastFileError() = memFullErr;
}

}  // namespace reports

// Subforms on paper. Both kinds take their rows from the subform context's
// table context (forms/runtime/VDBTableContext.h): for a related table the
// rows are its current selection, as the relations left it; for a subtable
// field the subrecords of the parent's current record. Loading a row makes
// it current, so the subform's objects draw its values; a row that does not
// load is skipped.
//
// Positions are the job's running position S (points from the printable
// page's top), as everywhere in form printing; a subform's frame, which the
// print offset places on the port, is taken back into that measure.
#include "reports/printing/ui/PrintSubforms.h"

#include <algorithm>
#include <memory>

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintRecordDetail.h"
#include "reports/printing/ui/PrintRunState.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace reports {

namespace {

namespace FormObjectRecord = forms::FormObjectRecord;
namespace SubformObjectRecord = forms::SubformObjectRecord;

// The structure a subform's rows come from: the related table of a negative
// source, the subtable of a positive one; null for none.
TableStructure* SubformRows(VPrintingFormContext* parent, Handle subform) {
  const SInt16 source = SubformObjectRecord::source::Get(subform);
  if (source < 0) return OpenTableStructures().Structure(SInt16(-source));
  if (source > 0) return forms::SubtableShownBy(parent->table, subform);
  return nullptr;
}

// The table number a level of the subform keeps: the related table's, or
// the parent's for a subtable.
SInt16 SubformTable(VPrintingFormContext* parent, Handle subform) {
  const SInt16 source = SubformObjectRecord::source::Get(subform);
  if (source < 0) return SInt16(-source);
  return parent->table != nullptr ? parent->table->TableNumber() : 0;
}

// A context for the subform's rows with the form it prints them with; null
// when the form cannot be loaded.
std::unique_ptr<VPrintingFormContext> LoadSubformContext(VPrintingFormContext* parent,
                                                         Handle subform) {
  TableStructure* rows = SubformRows(parent, subform);
  if (rows == nullptr) return nullptr;
  language::TableFormRef ref;
  if (!forms::FindSubformForm(*rows, subform, &ref)) return nullptr;
  auto context = std::make_unique<VPrintingFormContext>(rows);
  if (context->tableContext == nullptr || !context->LoadPrintForm(&ref) || !context->HasForm())
    return nullptr;
  return context;
}

// The printArea for `height` points at S between `left` and `right` (port
// coordinates), clamped to the page.
void SetSubformArea(SInt16 left, SInt16 right, SInt32 s, SInt32 height) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return;
  const Rect page = PrintRunPage();
  process->printArea = Rect{PinToShort(page.top + s), left,
                            PinToShort(std::min<SInt32>(page.top + s + height, page.bottom)),
                            std::min(right, page.right)};
}

// Draws the band [formTop, formTop + height) of `context` at S, its form
// x = 0 at `left`, inside [left, right).
void DrawSubformBand(VPrintingFormContext* context, DetailLevelInfo* level, SInt32 formTop,
                     SInt32 height, SInt16 left, SInt16 right, bool fieldsAndVariables) {
  if (height <= 0 || PrintRunCancelled()) return;
  const Rect page = PrintRunPage();
  SetSubformArea(left, right, PrintRunPosition(), height);
  context->SetPrintOffset(left, PinToShort(page.top + PrintRunPosition() - formTop));
  DrawPrintAreaObjects(context, false, fieldsAndVariables, level);
}

// The parent's objects beside a variable-frame subform: a strip of the
// parent's band that runs down from the subform's top as the subform's
// parts print, and stops at its bottom (below it the parent's detail goes
// on by itself).
struct ParentBandStrip {
  VPrintingFormContext* parent;
  DetailLevelInfo* level;
  SInt32 formY;
  SInt32 formBottom;
  SInt16 left;
  SInt16 right;

  void Draw(SInt32 height) {
    const SInt32 h = std::min(height, formBottom - formY);
    if (h > 0) DrawSubformBand(parent, level, formY, h, left, right, true);
    formY += std::max<SInt32>(height, 0);
  }
};

}  // namespace

// ---------------------------------------------------------------------------

void ApplySubformForms(SInt16 table, Handle objects) {
  (void)table;
  for (Handle r = objects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (FormObjectRecord::kind::Get(r) != forms::kSubformObject) continue;
    const SInt16 source = SubformObjectRecord::source::Get(r);
    // A subtable keeps no forms of its own in the process.
    if (source >= 0) continue;
    TableStructure* rows = OpenTableStructures().Structure(SInt16(-source));
    TableState* state = GetTableState(SInt16(-source));
    if (rows == nullptr || state == nullptr) continue;
    auto select = [&](language::TableFormRef* ref, ConstStr255Param name) {
      const SInt16 position = name[0] != 0 ? language::FindFormByName(rows, name) : SInt16(0);
      if (ref == nullptr || position <= 0) return;
      if (ref->descriptor == nullptr)
        language::SetTableFormStructure(ref, language::TableFormDescriptorOf(SInt16(-source)));
      language::SelectTableFormByIndex(ref, position, name);
    };
    Str255 name;
    SubformObjectRecord::listFormName::Get(r, name);
    select(language::TableOutputForm(*state), name);
    SubformObjectRecord::secondFormName::Get(r, name);
    select(language::TableInputForm(*state), name);
  }
}

SInt32 EstimateSubformHeight(VPrintingFormContext* parent, Handle subform, RecordBuffer* record,
                             DetailLevelInfo* info, SInt32 heightSoFar, SInt32 pageHeight) {
  (void)record;
  // The parent's header and its top-most break band come with the subform
  // when it starts a page.
  SInt64 height = SInt32(parent->Marker(kPrintHeaderSlot)) +
                  std::max<SInt32>(parent->BreakBand(parent->BreakCount()).Height(), 0);
  std::unique_ptr<VPrintingFormContext> context = LoadSubformContext(parent, subform);
  if (context == nullptr) return SInt32(height);
  VDBTableContext* rows = context->tableContext;
  const SInt16 table = SubformTable(parent, subform);
  DetailLevelInfo level;
  level.stack = info != nullptr ? info->stack : nullptr;
  level.table = table;
  const SInt32 count = rows->GetRowCount();
  for (SInt32 row = 0; row < count && heightSoFar + height < pageHeight; ++row) {
    if (!rows->LoadRow(row, false, false)) continue;
    height += EstimateDetailHeight(context.get(), rows->GetCurrentRecord(), table, &level);
  }
  return SInt32(std::min<SInt64>(height, 0x7FFFFFFF));
}

void PrintVariableFrameSubform(VPrintingFormContext* parent, Handle subform,
                               DetailLevelInfo* info) {
  PrintNestingStack* stack = info->stack;
  if (stack->levelCount >= kPrintNestingLevels) return;
  std::unique_ptr<VPrintingFormContext> context = LoadSubformContext(parent, subform);
  if (context == nullptr) return;
  const SInt16 table = SubformTable(parent, subform);
  const bool related = SubformObjectRecord::source::Get(subform) < 0;
  const PrintBand header = context->HeaderBand();
  const PrintBand closing = context->BreakBand(context->BreakCount());
  const Rect frame = FormObjectRecord::GetRect(subform);
  const Rect page = PrintRunPage();
  // The subform's edges on the port.
  const SInt16 dh = PinToShort((info->usePageOffsets ? page.left : 0) + info->area.left);
  const SInt16 left = PinToShort(dh + frame.left);
  const SInt16 right = PinToShort(dh + frame.right);

  const SInt16 above = stack->levelCount;
  stack->levelCount = SInt16(above + 1);
  PrintNestingLevel& level = stack->levels[stack->levelCount];
  const PrintNestingLevel& up = stack->levels[above];
  level.bottomReserve = PinToShort(SInt32(closing.Height()) + up.bottomReserve);
  level.headerHeight = PinToShort(SInt32(header.bottom) + up.headerHeight);
  level.context = context.get();
  level.table = table;
  level.area = Rect{0, left, 30000, right};

  DetailLevelInfo sub;
  sub.area = level.area;
  sub.table = table;
  sub.stack = stack;
  sub.subformHeaderHeight = header.bottom;
  sub.subformClosingHeight = closing.Height();
  ParentBandStrip strip{parent,       info, frame.top,
                        frame.bottom, dh,   PinToShort(dh + info->area.right)};

  // The header, beside the parent's band from the subform's top.
  strip.Draw(header.bottom);
  DrawSubformBand(context.get(), &sub, 0, header.bottom, left, right, true);
  PrintRunPosition() = PinToShort(PrintRunPosition() + header.bottom);

  VDBTableContext* rows = context->tableContext;
  for (SInt32 row = 0; row < rows->GetRowCount() && !PrintRunCancelled(); ++row) {
    if (!rows->LoadRow(row, false, false)) continue;
    RecordBuffer* record = rows->GetCurrentRecord();
    CountRelatedSubformRecords(context.get(), record);
    bool again = false;
    do {
      const SInt32 estimate = EstimateDetailHeight(context.get(), record, table, &sub);
      if (stack->pageHeight - PrintRunPosition() - level.bottomReserve < estimate &&
          PrintRunPosition() > level.headerHeight)
        PrintPageBreak(stack);
      if (PrintRunCancelled()) break;
      const SInt16 before = PrintRunPosition();
      (void)PrintRecordDetail(context.get(), record, sub.area, false, false, false, &again, table,
                              0, stack, related);
      strip.Draw(std::max<SInt32>(PrintRunPosition() - before, 0));
    } while (again && !PrintRunCancelled());
  }
  (void)rows->ReleaseRow(true);

  // The closing band.
  if (!PrintRunCancelled()) {
    strip.Draw(closing.Height());
    DrawSubformBand(context.get(), &sub, closing.top, closing.Height(), left, right, true);
    PrintRunPosition() = PinToShort(PrintRunPosition() + closing.Height());
  }
  stack->levelCount = above;
}

void PrintSubformInFrame(VPrintingFormContext* parent, Handle subform, DetailLevelInfo* level) {
  if (subform == nullptr || IsVariableFrameSubform(subform) ||
      SubformObjectRecord::source::Get(subform) == 0 || level == nullptr || level->stack == nullptr)
    return;
  PrintNestingStack* stack = level->stack;
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return;
  const SInt16 savedPosition = PrintRunPosition();
  const Rect savedArea = process->printArea;
  const Rect page = PrintRunPage();
  Rect frame;
  parent->FormRectToPort(&frame, FormObjectRecord::GetRect(subform));
  EraseRect(&frame);
  // The frame in the running position's measure.
  const SInt32 frameTop = SInt32(frame.top) - page.top;
  const SInt32 frameBottom = SInt32(frame.bottom) - page.top;
  PrintRunPosition() = PinToShort(frameTop);

  std::unique_ptr<VPrintingFormContext> context = LoadSubformContext(parent, subform);
  if (context != nullptr) {
    const SInt16 table = SubformTable(parent, subform);
    const bool related = SubformObjectRecord::source::Get(subform) < 0;
    const bool continues = ShowsRelatedSelection(subform);
    const PrintBand header = context->HeaderBand();
    const PrintBand detail = context->DetailBand();
    const PrintBand closing = context->BreakBand(context->BreakCount());
    const SInt32 rowsBottom = frameBottom - closing.Height();
    DetailLevelInfo sub;
    sub.area = Rect{frame.top, frame.left, frame.bottom, frame.right};
    sub.table = table;
    sub.stack = stack;
    sub.subformHeaderHeight = header.bottom;
    sub.subformClosingHeight = closing.Height();

    DrawSubformBand(context.get(), &sub, 0,
                    std::min<SInt32>(header.bottom, frameBottom - PrintRunPosition()), frame.left,
                    frame.right, true);
    PrintRunPosition() = PinToShort(PrintRunPosition() + header.bottom);

    VDBTableContext* rows = context->tableContext;
    // With the related-selection bit the rows go on from where the last
    // print of the parent's detail stopped.
    SInt32 row = continues ? std::max<SInt32>(rows->GetCurrentRow(), 0) : 0;
    const SInt32 count = rows->GetRowCount();
    while (!PrintRunCancelled() && row < count && PrintRunPosition() < rowsBottom) {
      if (!rows->LoadRow(row, false, false)) {
        ++row;
        continue;
      }
      RecordBuffer* record = rows->GetCurrentRecord();
      const SInt32 estimate = EstimateDetailHeight(context.get(), record, table, &sub);
      if (PrintRunPosition() + estimate < frameBottom) {
        CountRelatedSubformRecords(context.get(), record);
        bool again = false;
        (void)PrintRecordDetail(context.get(), record, sub.area, true, false, false, &again, table,
                                1, stack, related);
        ++row;
        continue;
      }
      if (!continues) {
        row = count;  // the rest is dropped
        break;
      }
      if (stack->continueIndex == row) {
        // It did not fit the last time either: a row taller than the frame
        // is passed over rather than stopping the parent for ever.
        ++row;
        continue;
      }
      stack->continueIndex = row;
      break;
    }
    if (continues) {
      if (row < count) {
        (void)rows->SetCurrentRow(row);
        if (level->printAgain != nullptr) *level->printAgain = true;
      } else {
        (void)rows->ReleaseRow(false);
      }
    } else {
      (void)rows->ReleaseRow(false);
    }

    // Blank rows down to the closing band.
    const SInt32 rowHeight = detail.Height();
    while (rowHeight > 0 && PrintRunPosition() < rowsBottom && !PrintRunCancelled()) {
      const SInt32 h = std::min<SInt32>(rowHeight, rowsBottom - PrintRunPosition());
      DrawSubformBand(context.get(), &sub, detail.top, h, frame.left, frame.right, false);
      PrintRunPosition() = PinToShort(PrintRunPosition() + rowHeight);
    }
    if (!PrintRunCancelled()) {
      PrintRunPosition() = PinToShort(rowsBottom);
      DrawSubformBand(context.get(), &sub, closing.top, closing.Height(), frame.left, frame.right,
                      true);
    }
    (void)CheckPrintBandError();
  }
  PrintRunPosition() = savedPosition;
  process->printArea = savedArea;
}

}  // namespace reports

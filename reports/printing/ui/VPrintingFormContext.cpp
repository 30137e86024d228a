#include "reports/printing/ui/VPrintingFormContext.h"

#include <algorithm>

#include "debugger/LineBreaks.h"
#include "forms/layout/ui/ValueDrawing.h"
#include "forms/runtime/FormObjectHelpers.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PrintRecords.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/TableFormRefs.h"
#include "platform/Endian.h"
#include "platform/TransferModes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintProgress.h"
#include "reports/printing/ui/PrintRecordDetail.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/PrintSubforms.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace reports {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
namespace SubformObjectRecord = forms::SubformObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;

namespace {

SInt16 BandClamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// The list form markers of a form entry (footer, header, detail, break),
// as VFormContext reads them.
constexpr SInt32 kEntryMarkersOffset = 222;
constexpr SInt32 kEntryBytes = 270;

// The variable display kind that its run-time object draws on paper.
constexpr UInt8 kObjectDrawnVariableKind = 6;

// The application font of the port after each band.
constexpr SInt16 kApplicationFont = 1;
constexpr SInt16 kBandEndFontSize = 12;

bool IsRecordOfKind(Handle record, UInt8 kind) {
  return FormObjectRecord::kind::Get(record) == kind;
}

// Kinds whose run-time object draws them on paper: the static shapes,
// texts, lines and pictures, groups, matrices, group boxes and library
// pictures.
bool DrawnByRunTimeObject(UInt8 kind) {
  switch (kind) {
    case forms::kRectObject:
    case forms::kRoundRectObject:
    case forms::kOvalObject:
    case forms::kTextObject:
    case forms::kLineObject:
    case forms::kPictureObject:
    case forms::kGroupObject:
    case forms::kMatrixObject:
    case forms::kGroupBoxObject:
    case forms::kLibraryPictureObject: return true;
    default: return false;
  }
}

// Draws one object through its run-time object, with a painter for the
// objects that edit text (kept across neighbours, as the form drawing does).
void DrawThroughObject(Handle record, GrafPtr port, VPainter** painter) {
  forms::VFormObject* object = forms::VFormObject::OfRecord(record);
  if (object == nullptr) return;
  if (object->HasTextEditor()) {
    if (*painter == nullptr) *painter = new VPainter(port, false);
  } else if (*painter != nullptr) {
    delete *painter;
    *painter = nullptr;
  }
  object->Draw(*painter, false);
}

// The band in form coordinates that the clip covers on the port.
Rect ClipBandInForm(const VPrintingFormContext* context, RgnHandle clip) {
  Rect bounds;
  GetRegionBounds(clip, &bounds);
  return Rect{BandClamp16(SInt32(bounds.top) - context->printOffsetV),
              BandClamp16(SInt32(bounds.left) - context->printOffsetH),
              BandClamp16(SInt32(bounds.bottom) - context->printOffsetV),
              BandClamp16(SInt32(bounds.right) - context->printOffsetH)};
}

// Makes the job's page port current (the methods of a band may have drawn
// elsewhere or shown the debugger).
void MakeBandPrintPortCurrent() {
  if (PrintJob().document == nullptr) return;
  if (CGrafPtr port = GetPrintGraphicsContext(PrintJob().document)) SetGWorld(port, nullptr);
}

// Makes the context the active printing context of the process for the
// length of a band's events, and puts the one before back.
class ActiveContextScope {
 public:
  ActiveContextScope(shell::taskuser* process, VPrintingFormContext* context) : process_(process) {
    if (process_ == nullptr) return;
    saved_ = process_->printingFormContext;
    process_->printingFormContext = context;
  }
  ~ActiveContextScope() {
    if (process_ != nullptr) process_->printingFormContext = saved_;
  }
  ActiveContextScope(const ActiveContextScope&) = delete;
  ActiveContextScope& operator=(const ActiveContextScope&) = delete;

 private:
  shell::taskuser* process_;
  void* saved_ = nullptr;
};

bool BandCancelPending() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->cancelRequested != 0;
}

}  // namespace

// ---- object print options

bool IsHiddenOnPaper(Handle record) {
  return (FormObjectRecord::flags::Get(record) & FormObjectRecord::kHiddenFlag) != 0;
}

UInt8 ObjectShiftOptions(Handle record) { return FormObjectRecord::resizeOptions::Get(record); }

bool HasFixedPrintFrame(Handle record) {
  if (IsRecordOfKind(record, forms::kFieldObject))
    return FieldObjectRecord::fieldOption74::Get(record) != 0;
  if (IsRecordOfKind(record, forms::kVariableObject))
    return VariableObjectRecord::varOption92::Get(record) != 0;
  return false;
}

bool IsVariableHeightPluginArea(Handle record) {
  return IsRecordOfKind(record, forms::kVariableObject) && forms::IsExternalAreaObject(record) &&
         VariableObjectRecord::varOption121::Get(record) != 0;
}

bool IsVariableFrameSubform(Handle record) {
  return IsRecordOfKind(record, forms::kSubformObject) &&
         (SubformObjectRecord::subformFlags::Get(record) & kSubformVariableFrame) != 0;
}

bool ShowsRelatedSelection(Handle record) {
  return IsRecordOfKind(record, forms::kSubformObject) &&
         (SubformObjectRecord::subformFlags::Get(record) & kSubformRelatedSelection) != 0;
}

SInt16 SubformSource(Handle record) {
  return IsRecordOfKind(record, forms::kSubformObject) ? SubformObjectRecord::source::Get(record)
                                                       : SInt16(0);
}

// ---- the context

VPrintingFormContext::VPrintingFormContext(TableStructure* table)
    : forms::VFormContext(table, false) {}

VPrintingFormContext::~VPrintingFormContext() {
  if (shiftList != nullptr) DisposeHandle(shiftList);
  shiftList = nullptr;
}

bool VPrintingFormContext::LoadPrintForm(const language::TableFormRef* ref) {
  (void)LoadForm(ref, true);
  if (!HasForm()) return false;
  TakeMarkersFromEntry();
  return true;
}

void VPrintingFormContext::TakeMarkersFromEntry() {
  UInt8 entry[kEntryBytes];
  std::fill(std::begin(markers_), std::end(markers_), SInt16(0));
  breakCount_ = 0;
  headerLevelCount_ = 0;
  if (!GetFormEntry(entry)) return;
  auto read = [&](SInt32 i) {
    return SInt16(platform::ReadBE16(entry + kEntryMarkersOffset + 2 * i));
  };
  // The stored list markers: footer, header, detail and one break marker.
  // A break marker below the detail makes one break level; one on it none.
  markers_[kPrintFooterSlot] = read(forms::kFooterMarker);
  markers_[kPrintHeaderSlot] = read(forms::kHeaderMarker);
  markers_[kPrintDetailSlot] = read(forms::kDetailMarker);
  const SInt16 breakMarker = read(forms::kBreakMarker);
  if (breakMarker > markers_[kPrintDetailSlot]) {
    breakCount_ = 1;
    markers_[kPrintFirstBreakSlot] = breakMarker;
  }
}

void VPrintingFormContext::SetPrintOffset(SInt16 h, SInt16 v) {
  printOffsetH = h;
  printOffsetV = v;
}

void VPrintingFormContext::ShiftObjectsBelow(SInt16 position, SInt16 delta, bool remember) {
  if (remember) {
    const Size used = shiftList != nullptr ? GetHandleSize(shiftList) : 0;
    Handle grown = shiftList;
    OSErr err = noErr;
    if (grown == nullptr) {
      grown = AllocHandleQuiet(4);
      err = grown != nullptr ? noErr : memFullErr;
    } else {
      err = ResizeHandleQuiet(grown, used + 4);
    }
    // A list that cannot grow loses the shift at the next reload; the
    // objects still move now.
    if (err == noErr && grown != nullptr) {
      shiftList = grown;
      UInt8* p = reinterpret_cast<UInt8*>(*shiftList) + used;
      platform::WriteBE16(p, UInt16(position));
      platform::WriteBE16(p + 2, UInt16(delta));
    }
  }
  for (forms::VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
    Handle record = it.Current();
    Rect r = FormObjectRecord::GetRect(record);
    if (r.top >= position) {
      r.top = BandClamp16(SInt32(r.top) + delta);
      r.bottom = BandClamp16(SInt32(r.bottom) + delta);
    } else if (r.bottom >= position) {
      const UInt8 options = ObjectShiftOptions(record);
      if (options & kShiftMovesWithBelow) {
        r.top = BandClamp16(SInt32(r.top) + delta);
        r.bottom = BandClamp16(SInt32(r.bottom) + delta);
      } else if (options & kShiftGrows) {
        r.bottom = BandClamp16(SInt32(r.bottom) + delta);
      } else {
        continue;
      }
    } else {
      continue;
    }
    FormObjectRecord::SetRect(record, r);
  }
}

SInt32 VPrintingFormContext::ShiftCount() const {
  return shiftList != nullptr ? SInt32(GetHandleSize(shiftList) / 4) : 0;
}

void VPrintingFormContext::GetShift(SInt32 index, SInt16* position, SInt16* delta) const {
  *position = 0;
  *delta = 0;
  if (index < 0 || index >= ShiftCount()) return;
  const UInt8* p = reinterpret_cast<const UInt8*>(*shiftList) + 4 * index;
  *position = SInt16(platform::ReadBE16(p));
  *delta = SInt16(platform::ReadBE16(p + 2));
}

void VPrintingFormContext::ReapplyShifts() {
  const SInt32 count = ShiftCount();
  for (SInt32 i = 0; i < count; ++i) {
    SInt16 position = 0, delta = 0;
    GetShift(i, &position, &delta);
    ShiftObjectsBelow(position, delta, false);
  }
}

void VPrintingFormContext::FormRectToPort(Rect* out, const Rect& rect) const {
  out->top = BandClamp16(SInt32(rect.top) + printOffsetV);
  out->left = BandClamp16(SInt32(rect.left) + printOffsetH);
  out->bottom = BandClamp16(SInt32(rect.bottom) + printOffsetV);
  out->right = BandClamp16(SInt32(rect.right) + printOffsetH);
}

void VPrintingFormContext::MapFormRect(Rect* out, const Rect& rect, SInt32) {
  FormRectToPort(out, rect);
}

void VPrintingFormContext::ClampBounds(SInt16*) {
  // Called after every load: a new form record (a reload) gets the shifts
  // made so far; the same record again (a second load, a page taken) keeps
  // them as they are.
  const SInt32 id = form != nullptr ? forms::FormSlotId(form) : 0;
  if (id == 0 || id == shiftedFormId_) return;
  shiftedFormId_ = id;
  ReapplyShifts();
}

SInt16 VPrintingFormContext::Marker(SInt16 slot) const {
  return slot >= 0 && slot < kPrintMarkerSlots ? markers_[slot] : SInt16(0);
}

void VPrintingFormContext::SetMarker(SInt16 slot, SInt16 position) {
  if (slot >= 0 && slot < kPrintMarkerSlots) markers_[slot] = position;
}

void VPrintingFormContext::SetMarkerCounts(SInt16 breaks, SInt16 headerLevels) {
  breakCount_ = std::clamp<SInt16>(breaks, 0, kMaxPrintMarkerLevels);
  headerLevelCount_ = std::clamp<SInt16>(headerLevels, 0, kMaxPrintMarkerLevels);
}

PrintBand VPrintingFormContext::HeaderBand() const { return {0, Marker(kPrintHeaderSlot)}; }

PrintBand VPrintingFormContext::HeaderLevelBand(SInt16 level) const {
  if (level < 1 || level > headerLevelCount_) return {};
  const SInt16 top = level == 1 ? Marker(kPrintHeaderSlot)
                                : Marker(SInt16(kPrintFirstHeaderLevelSlot + level - 2));
  return {top, Marker(SInt16(kPrintFirstHeaderLevelSlot + level - 1))};
}

SInt16 VPrintingFormContext::DetailTop() const {
  return headerLevelCount_ > 0 ? Marker(SInt16(kPrintFirstHeaderLevelSlot + headerLevelCount_ - 1))
                               : Marker(kPrintHeaderSlot);
}

PrintBand VPrintingFormContext::DetailBand() const {
  return {DetailTop(), Marker(kPrintDetailSlot)};
}

PrintBand VPrintingFormContext::BreakBand(SInt16 level) const {
  // Level k of b lies between slots b-k+1 and b-k+2; a level the form has
  // no marker for prints the top-most break band.
  if (level < 0 || level >= breakCount_)
    return {Marker(kPrintDetailSlot), Marker(kPrintFirstBreakSlot)};
  return {Marker(SInt16(breakCount_ - level + 1)), Marker(SInt16(breakCount_ - level + 2))};
}

PrintBand VPrintingFormContext::FooterBand() const {
  return {Marker(SInt16(breakCount_ + 2)), Marker(kPrintFooterSlot)};
}

// ---- bands

VPrintingFormContext* ActivePrintingFormContext() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr ? static_cast<VPrintingFormContext*>(process->printingFormContext)
                            : nullptr;
}

bool CheckPrintBandError() {
  const SInt16 err = InBuiltInPreview() ? SInt16(0) : GetPrintError();
  if (err == 0) return false;
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr && process->cancelRequested == 0) {
    process->cancelRequested = 1;
    shell::ShowErrorMessage(kPrintErrorMessage, err);
  }
  return true;
}

void PrintFormBand(VPrintingFormContext* context, SInt16 top, SInt16 bottom, SInt32 event,
                   const Rect& page, SInt16 levelLeft, SInt16 levelRight, bool outerLevel,
                   RgnHandle* clipHolder) {
  if (context == nullptr) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  PrintJobState& job = PrintJob();
  const SInt32 position = std::max<SInt32>(job.progressState, 0);
  const SInt32 height = std::max<SInt32>(SInt32(bottom) - top, 0);

  // 1. The band's place on the page.
  Rect area;
  area.left = BandClamp16(SInt32(page.left) + levelLeft);
  area.top = BandClamp16(SInt32(page.top) + position);
  const SInt32 right = outerLevel ? SInt32(page.left) + 30000 : SInt32(page.left) + levelRight;
  area.right = BandClamp16(std::min<SInt32>(right, page.right));
  area.bottom = BandClamp16(std::min<SInt32>(SInt32(page.top) + position + height, page.bottom));
  if (process != nullptr) process->printArea = area;

  // 2. The form's origin on the page.
  context->SetPrintOffset(area.left, BandClamp16(SInt32(page.top) + position - top));

  // 3. The band's events.
  {
    ActiveContextScope active(process, context);
    context->DispatchEventToBand(event, top, bottom);
    if (forms::IsFormEventEnabled(context->form, event))
      (void)context->RunFormMethod(event, -1, nullptr);
  }

  // 4. Back to the page after the methods.
  debugger::DismissDebugWindow();
  MakeBandPrintPortCurrent();
  if (process != nullptr) process->printArea = area;

  // 5. The drawing, in the run's clip.
  {
    const bool footer = event == kPrintFooterEvent && process != nullptr;
    const UInt8 wasFooter = footer ? process->printingFooter : UInt8(0);
    if (footer) process->printingFooter = 1;
    RgnHandle local = nullptr;
    DrawPrintArea(context, clipHolder != nullptr ? clipHolder : &local);
    DisposePrintClip(&local);
    if (footer) process->printingFooter = wasFooter;
  }

  // 6. The error test.
  if (!BandCancelPending()) (void)CheckPrintBandError();

  // 7. The running position below the band, from the printable page's top.
  const Rect& drawn = process != nullptr ? process->printArea : area;
  job.progressState = BandClamp16(SInt32(drawn.bottom) - page.top);
  PrintIdleProc();
}

void DisposePrintClip(RgnHandle* clipHolder) {
  if (clipHolder == nullptr || *clipHolder == nullptr) return;
  DisposeRgn(*clipHolder);
  *clipHolder = nullptr;
}

namespace {

// What DrawPrintArea and DrawPrintAreaObjects share: the clip of the band,
// the walk over the current page's objects meeting it, the end of the band.
struct BandDrawing {
  bool detail = false;                 // DrawPrintAreaObjects
  bool drawSubforms = false;           // detail only
  bool drawFieldsAndVariables = true;  // detail: only with the fixed frame
  DetailLevelInfo* level = nullptr;
};

void DrawBandObjects(VPrintingFormContext* context, RgnHandle* clipHolder, const BandDrawing& how) {
  GrafPtr port = nullptr;
  GetPort(&port);
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (port == nullptr || process == nullptr) return;
  if (*clipHolder == nullptr) {
    *clipHolder = NewRgn();
    if (*clipHolder == nullptr) return;
    GetClip(*clipHolder);
  }
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return;
  RectRgn(clip, &process->printArea);
  SectRgn(clip, *clipHolder, clip);
  SetClip(clip);
  const Rect band = ClipBandInForm(context, clip);
  PenMode(patCopy);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  if (how.detail) TextMode(srcOr);

  VPainter* painter = nullptr;
  for (Handle r = context->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (IsHiddenOnPaper(r)) continue;
    const UInt8 kind = FormObjectRecord::kind::Get(r);
    if (!forms::ObjectMeetsRect(band, FormObjectRecord::GetRect(r), kind)) continue;
    if (kind == forms::kSubformObject) {
      if (how.detail && how.drawSubforms && !IsVariableFrameSubform(r)) {
        delete painter;
        painter = nullptr;
        PrintSubformInFrame(context, r, how.level);
        SetClip(clip);
      }
      continue;
    }
    const bool valueObject = kind == forms::kFieldObject || kind == forms::kVariableObject;
    if (valueObject && how.detail && (!how.drawFieldsAndVariables || !HasFixedPrintFrame(r)))
      continue;
    if (kind == forms::kFieldObject) {
      forms::DrawFormObjectText(r, true);
    } else if (kind == forms::kVariableObject &&
               VariableObjectRecord::displayKind::Get(r) != kObjectDrawnVariableKind) {
      forms::DrawRunTimeObjectValue(r);
    } else if (kind == forms::kVariableObject || DrawnByRunTimeObject(kind)) {
      DrawThroughObject(r, port, &painter);
    }
  }
  delete painter;

  SetClip(*clipHolder);
  DisposeRgn(clip);
  TextFont(kApplicationFont);
  TextSize(kBandEndFontSize);
  TextFace(normal);
  if (how.detail) PrintIdleProc();
  if (!BandCancelPending()) (void)CheckPrintBandError();
}

}  // namespace

void DrawPrintArea(VPrintingFormContext* context, RgnHandle* clipHolder) {
  if (context == nullptr || clipHolder == nullptr) return;
  DrawBandObjects(context, clipHolder, BandDrawing{});
}

void DrawPrintAreaObjects(VPrintingFormContext* context, bool drawSubforms,
                          bool drawFieldsAndVariables, DetailLevelInfo* level) {
  if (context == nullptr) return;
  BandDrawing how;
  how.detail = true;
  how.drawSubforms = drawSubforms;
  how.drawFieldsAndVariables = drawFieldsAndVariables;
  how.level = level;
  // The level's stack keeps the run's clip; without one the band keeps its
  // own for the call.
  RgnHandle local = nullptr;
  RgnHandle* holder = level != nullptr && level->stack != nullptr ? &level->stack->clip : &local;
  DrawBandObjects(context, holder, how);
  DisposePrintClip(&local);
}

}  // namespace reports

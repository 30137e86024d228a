/*
 * Supplies the shared behaviour of objects laid out on a form, with many methods left as empty or
 * neutral defaults. Persistent properties live in a record reached through a handle, while the C++
 * object keeps run-time state such as the redraw flag, the typed text with its references and the
 * last known window rectangle. UpdateIfNeeded takes the redraw flag, refreshes resolved text and
 * invalidates the window area; Draw then hands the record to a drawer chosen by kind. Geometry
 * starts as the record's rectangle, is mapped by the context into window coordinates and is
 * clipped by list band. The band tests compare the record's rectangle with the context's markers,
 * and they also steer visibility, redraw suppression and attachment.
 */
#include "forms/runtime/ui/VFormObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/index/relations/TextReferences.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VPanesArray.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/system/PictureResources.h"
#include "framework/system/StructureHelpers.h"
#include "framework/system/VIntlMgr.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/MethodResources.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindowHelpers.h"

namespace forms {

namespace {

// Rectangle edges are 16-bit, so sums made in 32 bits are clamped before they go back. An edge of
// 40000 becomes 32767, where a plain cast would wrap it to -25536 and turn the rectangle inside
// out.
SInt16 Saturate(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// Both kinds are read and written through TextObjectRecord, so a true answer is what permits those
// accessors.
bool IsTextKind(UInt8 kind) { return kind == kTextObject || kind == kGroupBoxObject; }

// These kinds keep their colours in ShapeObjectRecord. The matrix belongs here too, although its
// look number and look handler sit in fields of their own.
bool IsShapeKind(UInt8 kind) {
  return kind == kRectObject || kind == kRoundRectObject || kind == kOvalObject ||
         kind == kLineObject || kind == kMatrixObject;
}

// The text handle's bytes equal the other's.
bool SameBytes(Handle a, Handle b) {
  const Size n = GetHandleSize(a);
  if (n != GetHandleSize(b)) return false;
  // Two empty handles are equal without a memcmp, so their data pointers are not used.
  return n == 0 || std::memcmp(*a, *b, size_t(n)) == 0;
}

// The caller owns the returned handle, and gets null if the allocation fails. The source is
// dereferenced only after NewHandle, because an allocation may move unlocked blocks on a
// relocating heap.
Handle CopyHandle(Handle h) {
  const Size n = GetHandleSize(h);
  Handle copy = NewHandle(n);
  if (copy == nullptr) return nullptr;
  if (n > 0) std::memcpy(*copy, *h, size_t(n));
  return copy;
}

}  // namespace

// The record must be a valid handle with its kind already set, since the kind decides which record
// layout is read here. The record is not owned: the destructor neither disposes of it nor reads
// it.
VFormObject::VFormObject(VFormContext* ctx, Handle record, SInt32 page)
    : objectRecord(record), context(ctx), pageNumber(page) {
  const UInt8 kind = GetKind();
  // Kinds without a dialect field keep 0, and the lookup is still made with that 0. The destructor
  // hands the manager back with Release.
  SInt32 dialect = 0;
  if (kind == kFieldObject) dialect = FieldObjectRecord::dialect::Get(objectRecord);
  if (kind == kVariableObject) dialect = VariableObjectRecord::dialect::Get(objectRecord);
  if (kind == kListBoxObject) dialect = ListBoxObjectRecord::dialect::Get(objectRecord);
  intlMgr = VIntlMgr::GetForDialect(dialect);

  // A text with a reference keeps what was typed aside; the record shows the
  // resolved text from the first refresh on.
  if (IsTextKind(kind)) {
    Handle typed = TextObjectRecord::text::GetHandle(objectRecord);
    if (typed != nullptr && TextHasReference(*typed, SInt32(GetHandleSize(typed)))) {
      // The replacement is allocated before anything is changed, so if memory runs out the record
      // keeps its typed text and originalText stays unset.
      Handle empty = NewHandle(0);
      if (empty != nullptr) {
        ForgetFormSlotObject(typed);
        // Ownership of the typed handle moves from the record to this object, which disposes of it
        // in the destructor. The record must get a different handle at once, or two owners would
        // share one block.
        originalText = typed;
        TextObjectRecord::text::Set(objectRecord, empty);
      }
    }
  }
  // This back pointer is what OfRecord reads, so an object can be found from its record once
  // construction ends.
  FormObjectRecord::runtimeObject::Set(objectRecord, this);
}

// Touches nothing of the record: the form may have disposed of it first.
VFormObject::~VFormObject() {
  ForgetFormSlotObject(this);
  if (methodCode != nullptr) language::DisposeMethodLines(methodCode);
  if (scratchValue != nullptr) {
    // The value's contents are disposed of first, then the block that holds it. That block is
    // released with free, so whoever fills scratchValue has to allocate it with the malloc family.
    DisposeValue(scratchValue);
    std::free(scratchValue);
  }
  if (originalText != nullptr) DisposeHandle(originalText);
  delete lookInfo;
  if (entryFilter != nullptr) DisposeHandle(entryFilter);
  if (intlMgr != nullptr) intlMgr->Release();
  rowCache.Clear();
}

// Works for a record whose object has been constructed and is still alive; the pointer is the one
// the constructor stored.
VFormObject* VFormObject::OfRecord(Handle record) {
  return static_cast<VFormObject*>(FormObjectRecord::runtimeObject::Get(record));
}

SInt16 VFormObject::GetMinWidth() { return 0; }
SInt16 VFormObject::GetMinHeight() { return 0; }
SInt16 VFormObject::GetVScrollBarWidth() { return 0; }
SInt16 VFormObject::GetHScrollBarHeight() { return 0; }
// The line is thickened before the frame is added, so the frame's outset surrounds the full pen
// width and not just the bare line. Invalidate uses this rectangle to cover what is painted
// outside the record's own rectangle.
Rect VFormObject::GetOuterBounds(bool) {
  Rect r = GetRectInWindow(-1);
  if (GetKind() == kLineObject) ThickenLine(r);
  OutsetByFrame(r);
  return r;
}
// A vertical or horizontal line is as thick as its pen, growing away from
// the end it is drawn from; a diagonal one keeps its rectangle.
void VFormObject::ThickenLine(Rect& r) const {
  const SInt32 height = SInt32(r.bottom) - r.top;
  const SInt32 width = SInt32(r.right) - r.left;
  const bool rising = ShapeObjectRecord::lineDirection::Get(objectRecord) != 0;
  // A vertical line from left 10 to right 11 with a pen width of 4 ends up as 10 to 14, or as 7 to
  // 11 when it is rising. A pen width of 0 counts as 1, so the line keeps some extent.
  if (height > 1 && width <= 1) {
    const SInt32 thickness = std::max<SInt32>(ShapeObjectRecord::penWidth::Get(objectRecord), 1);
    if (rising)
      r.left = Saturate(r.right - thickness);
    else
      r.right = Saturate(r.left + thickness);
  } else if (height <= 1) {
    // Reached for lines at most one unit high. A single point lands here too, because the vertical
    // case needs a height above 1, and so it grows by the pen height.
    const SInt32 thickness = std::max<SInt32>(ShapeObjectRecord::penHeight::Get(objectRecord), 1);
    if (rising)
      r.top = Saturate(r.bottom - thickness);
    else
      r.bottom = Saturate(r.top + thickness);
  }
}
void VFormObject::SetHidden(bool hidden, bool noRedraw,
                            const language::commands::VFormObjectRef* via) {
  // Setting the state the object already has does nothing at all: no redraw mark and no call of
  // HiddenChanged.
  if (IsHidden() == hidden) return;
  const UInt8 flags = FormObjectRecord::flags::Get(objectRecord);
  FormObjectRecord::flags::Set(objectRecord, hidden
                                                 ? UInt8(flags | FormObjectRecord::kHiddenFlag)
                                                 : UInt8(flags & ~FormObjectRecord::kHiddenFlag));
  // With noRedraw the record's flag is still changed, but HiddenChanged is skipped along with the
  // redraw mark, so an override that reacts there is not told.
  if (noRedraw) return;
  // The flag is set without asking whether the object is hidden, as MarkDirty(false) would. An
  // object that has just been hidden also needs its area repainted, to make it disappear.
  if (!SuppressedByRowDisplay()) needsRedraw = true;
  HiddenChanged(hidden, via);
}
void VFormObject::GetText(VString&) {}
void VFormObject::SetText(const VString&) {}
bool VFormObject::IsButtonLike() { return false; }
// The caller passes the object's own region in objectRegion; some kinds rebuild it here to match
// what they really paint. The chosen action then adds it to the coverage, cuts it out, or leaves
// the coverage alone.
void VFormObject::AddToCoverRegion(RgnHandle objectRegion, RgnHandle coverage) {
  enum { kLeave, kAdd, kRemove } action = kLeave;
  const Rect r = GetRecordRect();
  const UInt8 kind = GetKind();
  switch (kind) {
    case kRectObject:
      if (ShapeObjectRecord::filled::Get(objectRecord) == 0) {
        // An empty rectangle covers only its frame.
        const SInt32 look = ShapeObjectRecord::lookNumber::Get(objectRecord);
        // Looks 3 and 4 raise the least strip width to 2. With such a look and a pen of 1, a
        // rectangle with top 10, left 10, bottom 50, right 90 yields strips at 10 to 12 and 48 to
        // 50 vertically, and at 10 to 12 and 88 to 90 horizontally.
        const SInt32 least = look == 3 || look == 4 ? 2 : 1;
        const SInt32 v = std::max<SInt32>(ShapeObjectRecord::penHeight::Get(objectRecord), least);
        const SInt32 h = std::max<SInt32>(ShapeObjectRecord::penWidth::Get(objectRecord), least);
        const Rect strips[4] = {
            {r.top, r.left, Saturate(r.top + v), r.right},
            {Saturate(r.bottom - v), r.left, r.bottom, r.right},
            {r.top, r.left, r.bottom, Saturate(r.left + h)},
            {r.top, Saturate(r.right - h), r.bottom, r.right},
        };
        // The region passed in is replaced by the union of the four strips, so the inside of the
        // frame does not count as covered.
        SetEmptyRgn(objectRegion);
        RgnHandle strip = NewRgn();
        if (strip == nullptr) return;
        for (const Rect& s : strips) {
          RectRgn(strip, &s);
          UnionRgn(objectRegion, strip, objectRegion);
        }
        DisposeRgn(strip);
      }
      action = kAdd;
      break;
    case kRoundRectObject:
      action = ShapeObjectRecord::filled::Get(objectRecord) != 0 ? kAdd : kLeave;
      break;
    case kTextObject:
      action = TextObjectRecord::opaque::Get(objectRecord) != 0 ? kAdd : kLeave;
      break;
    case kLineObject: {
      // A diagonal line leaves the coverage as it is, because its rectangle is mostly area the
      // line does not paint.
      if (SInt32(r.bottom) - r.top > 1 && SInt32(r.right) - r.left > 1) break;
      Rect thick = r;
      ThickenLine(thick);
      RectRgn(objectRegion, &thick);
      action = kAdd;
      break;
    }
    case kVariableObject: {
      const UInt8 display = VariableObjectRecord::displayKind::Get(objectRecord);
      if (display == 29) {
        // A bar at most one unit high or wide is widened to two: top 20 and bottom 21 become 20
        // and 22. Larger rectangles are used as they stand.
        Rect bar = r;
        if (SInt32(r.bottom) - r.top <= 1)
          bar.bottom = Saturate(bar.top + 2);
        else if (SInt32(r.right) - r.left <= 1)
          bar.right = Saturate(bar.left + 2);
        RectRgn(objectRegion, &bar);
        action = kAdd;
      } else if (display == 0 || display == 1) {
        // Outside the detail band the object is cut out of the coverage. Since IsInDetailBand
        // answers false without a list context, that is also the result on ordinary forms; the
        // transparentPlain flag matters just for objects inside the row template.
        action = !IsInDetailBand(false)                                           ? kRemove
                 : VariableObjectRecord::transparentPlain::Get(objectRecord) != 0 ? kAdd
                                                                                  : kLeave;
      }
      break;
    }
    case kFieldObject:
      action = !IsInDetailBand(false)                                        ? kRemove
               : FieldObjectRecord::transparentPlain::Get(objectRecord) != 0 ? kAdd
                                                                             : kLeave;
      break;
    case kPictureObject:
    case kLibraryPictureObject:
      action = !IsInDetailBand(false)                                     ? kRemove
               : PictureObjectRecord::transparent::Get(objectRecord) != 0 ? kAdd
                                                                          : kLeave;
      break;
    default: break;
  }
  // The two regions have to be distinct handles in meaning: objectRegion may have been overwritten
  // above, while coverage accumulates across calls.
  if (action == kAdd) UnionRgn(coverage, objectRegion, coverage);
  if (action == kRemove) DiffRgn(coverage, objectRegion, coverage);
}
bool VFormObject::HitTestIfVisible(Point point, SInt32 row) {
  return !IsHidden() && HitTest(point, row);
}
void VFormObject::SetAlignment(SInt16 justification) {
  if (!IsTextKind(GetKind())) return;
  // An equal value marks the object too: a command setting the alignment
  // always redraws it.
  StoreWithChangeRule(false,
                      [&] { TextObjectRecord::justification::Set(objectRecord, justification); });
}
SInt16 VFormObject::GetAlignment() {
  return GetKind() == kTextObject ? TextObjectRecord::justification::Get(objectRecord) : SInt16(0);
}
void VFormObject::GetFormat(Str255 out, bool) { out[0] = 0; }
void VFormObject::SetFormat(ConstStr255Param) {}
void VFormObject::GetFormatForCommand(Str255 out) { GetFormat(out, false); }
void VFormObject::SetFormatForCommand(ConstStr255Param format) { SetFormat(format); }
void VFormObject::SetFont(SInt16 fontNumber) {
  if (!IsTextKind(GetKind())) return;
  // The comparison is evaluated before the store runs, so the rule can tell a real change from a
  // repeated value. The store itself is passed as a closure.
  StoreWithChangeRule(TextObjectRecord::fontNumber::Get(objectRecord) == fontNumber,
                      [&] { TextObjectRecord::fontNumber::Set(objectRecord, fontNumber); });
}
void VFormObject::SetFontSize(SInt16 fontSize) {
  if (!IsTextKind(GetKind())) return;
  StoreWithChangeRule(TextObjectRecord::fontSize::Get(objectRecord) == fontSize,
                      [&] { TextObjectRecord::fontSize::Set(objectRecord, fontSize); });
}
void VFormObject::SetFontStyle(UInt8 fontStyle) {
  if (!IsTextKind(GetKind())) return;
  StoreWithChangeRule(TextObjectRecord::fontStyle::Get(objectRecord) == fontStyle,
                      [&] { TextObjectRecord::fontStyle::Set(objectRecord, fontStyle); });
}
// The middle colour is ignored. The value counts as unchanged only when both fore and back match,
// and kinds that are neither text nor shape are left untouched.
void VFormObject::SetColors(SInt32 fore, SInt32, SInt32 back) {
  const UInt8 kind = GetKind();
  if (IsTextKind(kind)) {
    StoreWithChangeRule(TextObjectRecord::foreColor::Get(objectRecord) == fore &&
                            TextObjectRecord::backColor::Get(objectRecord) == back,
                        [&] {
                          TextObjectRecord::foreColor::Set(objectRecord, fore);
                          TextObjectRecord::backColor::Set(objectRecord, back);
                        });
  } else if (IsShapeKind(kind)) {
    StoreWithChangeRule(ShapeObjectRecord::foreColor::Get(objectRecord) == fore &&
                            ShapeObjectRecord::backColor::Get(objectRecord) == back,
                        [&] {
                          ShapeObjectRecord::foreColor::Set(objectRecord, fore);
                          ShapeObjectRecord::backColor::Set(objectRecord, back);
                        });
  }
}
bool VFormObject::IsEnterable() { return false; }
void VFormObject::SetEnterable(bool) {}
void VFormObject::SetEntryFilter(ConstStr255Param) {}

// Takes ownership of the filter; the destructor disposes of it. Null clears the filter, and
// handing in the handle already held keeps it alive instead of disposing of it and storing a dead
// handle.
void VFormObject::SetCompiledEntryFilter(Handle filter) {
  if (entryFilter != nullptr && entryFilter != filter) DisposeHandle(entryFilter);
  entryFilter = filter;
}
void VFormObject::SetEntryCode(SInt16) {}
void VFormObject::SetScrollBars(bool, bool) {}
void VFormObject::GoToRow(SInt32) {}
void VFormObject::RequestScroll(SInt32, bool) {}
bool VFormObject::MatchesReference(const language::commands::VFormObjectRef* reference) {
  if (reference == nullptr) return false;
  Str255 name;
  FormObjectRecord::name::Get(objectRecord, name);
  PointerRecord source;
  GetDataSource(source);
  const PointerRecord none{};
  // A data source of nothing but zero bytes means the object has none. It is passed on as null, so
  // it cannot be mistaken for a source to compare with.
  const bool hasSource = std::memcmp(source.bytes, none.bytes, sizeof source.bytes) != 0;
  return language::commands::FormObjectMatchesRef(name, hasSource ? &source : nullptr, *reference);
}
void VFormObject::SetDrawingColors(SInt32 fore, SInt32 back, VLookHandler*) {
  // Negative colours leave the choice to the look, which has no drawing
  // service to answer through yet: the port keeps its colours.
  if (fore < 0 || back < 0) return;
  // Each 8-bit channel is doubled into 16 bits so that full intensity stays full: 0xFF becomes
  // 0xFFFF and 0x80 becomes 0x8080. For a packed 0xFF8000 this gives red 0xFFFF, green 0x8080 and
  // blue 0. A plain shift would stop at 0xFF00.
  const auto expand = [](SInt32 packed, int shift) {
    const UInt16 byte = UInt16((packed >> shift) & 0xFF);
    return UInt16(byte << 8 | byte);
  };
  const RGBColor foreColor = {expand(fore, 16), expand(fore, 8), expand(fore, 0)};
  const RGBColor backColor = {expand(back, 16), expand(back, 8), expand(back, 0)};
  RGBForeColor(&foreColor);
  RGBBackColor(&backColor);
}
// Assigns the whole set, so keys the caller had collected before are lost.
void VFormObject::GetFormKeys(std::set<SInt16>& out) { out = {3, 9, 13}; }
void VFormObject::GetEditMenuState(FormEditMenuState&) {}
void VFormObject::UpdateIfNeeded() {
  if (IsOnShownPage()) {
    // The flag is taken and cleared before the refresh, so a mark raised while RefreshContent runs
    // survives until the next update. On a page that is not shown the flag is left standing.
    const bool taken = needsRedraw;
    needsRedraw = false;
    // The row template shows nothing of its own while no row is open.
    const bool rowTemplateOnly =
        IsInDetailBand(false) && context != nullptr && context->GetListEntryRow() == -1;
    // A true answer means the refresh has already dealt with the redraw, and the general
    // invalidation below is not needed.
    if (!rowTemplateOnly && RefreshContent(taken)) return;
    // Forced, because an object that has just been hidden still needs its old area repainted.
    if (taken) Invalidate(true);
  } else if (!IsInDetailBand(false)) {
    UpdateOffPage();
  }
}
void VFormObject::GetDataSource(PointerRecord& out) { out = PointerRecord{}; }
void VFormObject::ShowHelpTip(Point, SInt32) {}
bool VFormObject::IsInSameGroup(VFormObject*) { return false; }
void VFormObject::Undo() {}
void VFormObject::Redo() {}
// Copy has to come first, as Clear removes what is to be copied. An override of those two is
// enough to make cutting work.
void VFormObject::Cut() {
  Copy();
  Clear();
}
void VFormObject::Copy() {}
void VFormObject::Paste() {}
void VFormObject::Clear() {}
void VFormObject::SelectAll() {}
void VFormObject::SetSelection(SInt32, SInt32) {}
bool VFormObject::HasTextEditor() { return false; }
// Picks a drawer from the layout services by kind; a null entry, or a kind without a case, simply
// draws nothing. Both parameters are ignored here.
void VFormObject::Draw(VPainter*, bool) {
  const FormLayoutServicesTable& layout = FormLayoutServices();
  FormLayoutServicesTable::Drawer drawer = nullptr;
  switch (GetKind()) {
    case kRectObject: drawer = layout.drawRectObject; break;
    case kRoundRectObject: drawer = layout.drawRoundRectObject; break;
    case kOvalObject: drawer = layout.drawOvalObject; break;
    case kTextObject:
      // The drawer gets nothing but the record, so the references have to be resolved into the
      // record's text first. The same holds for the group box below.
      ResolveTextReferences(nullptr);
      drawer = layout.drawTextObject;
      break;
    case kLineObject: drawer = layout.drawLineObject; break;
    case kPictureObject:
    case kLibraryPictureObject: drawer = layout.drawPictureObject; break;
    case kGroupObject: drawer = layout.drawGroupObject; break;
    case kMatrixObject: drawer = layout.drawMatrixObject; break;
    case kGroupBoxObject:
      ResolveTextReferences(nullptr);
      drawer = layout.drawGroupBoxObject;
      break;
    case kFieldObject:
    case kVariableObject:
      // In the list row that is open for entry the stored value is not painted.
      if (!DrawsInOpenListRow()) drawer = layout.drawObjectValue;
      break;
    default: break;
  }
  if (drawer != nullptr) drawer(objectRecord);
}
void VFormObject::Redraw(VPainter* painter) { Draw(painter, true); }
VObject* VFormObject::GetTextEditor() { return nullptr; }
bool VFormObject::IsTextDragSource() { return false; }
void VFormObject::SetDialect(SInt32) {}
void VFormObject::PressByKeyboard(const VKeySwitch&) {}
void VFormObject::SetFocusActive(bool, bool) {}
bool VFormObject::ValidateEntry(bool) { return true; }
void VFormObject::Idle() {}
void VFormObject::Click(const VClic&) {}
void VFormObject::MouseWheel(const EventRecord&) {}
bool VFormObject::HandleKey(const VKeySwitch&) { return false; }
void VFormObject::ResetForRecord(bool) {}
void VFormObject::Attach(SInt32) {}
void VFormObject::Detach(SInt32) {}
void VFormObject::HiddenChanged(bool, const language::commands::VFormObjectRef*) {}
void VFormObject::MoveResize(const Rect&, const Rect&) {}
// The test uses the plain rectangle, without pen thickness or frame. PtInRect counts the top and
// left edges as inside and the bottom and right edges as outside.
bool VFormObject::HitTest(Point point, SInt32 row) {
  const Rect r = GetRectInWindow(row);
  return PtInRect(point, &r);
}
bool VFormObject::CanHaveFocusInRow(SInt32) { return false; }
bool VFormObject::AcceptsFocus(SInt32) { return true; }
bool VFormObject::AcceptsFocusInRow(SInt32, SInt32) { return false; }
void VFormObject::AdjustCursor(Point) {
  VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr;
  shell::SetCursorOverWindow(nullptr, owner != nullptr ? owner->GetWindowRef() : nullptr);
}
// Returns true only when the resolved text differs and the area has been invalidated here, which
// lets UpdateIfNeeded skip its own invalidation.
bool VFormObject::RefreshContent(bool) {
  if (!IsTextKind(GetKind())) return false;
  bool changed = false;
  ResolveTextReferences(&changed);
  if (changed) Invalidate(false);
  return changed;
}
void VFormObject::UpdateOffPage() {}
void VFormObject::OwnerWindowGoing(VFormWindow*) {}

Rect VFormObject::GetRecordRect() const { return FormObjectRecord::GetRect(objectRecord); }
// The row selects the list row to map to; callers here pass -1 when they have no particular row in
// mind. Without a context the record's form coordinates come back unmapped.
Rect VFormObject::GetRectInWindow(SInt32 row) const {
  const Rect r = GetRecordRect();
  if (context == nullptr) return r;
  Rect out;
  context->MapFormRect(&out, r, row);
  return out;
}
// The band tests read the markers of a list context; outside one they
// answer false.
namespace {
// The object's vertical extent beside the header, detail, break and footer markers, in the
// record's coordinates. The examples below assume h 40, d 60, b 80 and f 100.
struct BandEdges {
  SInt32 top, bottom, h, d, b, f;
};
// On false, out is left unset, so callers must not read it. A true answer also guarantees that the
// context is not null.
bool ListBandEdges(const VFormContext* context, Handle objectRecord, BandEdges* out) {
  if (context == nullptr || context->listMode == 0 ||
      !const_cast<VFormContext*>(context)->IsListContext())
    return false;
  const Rect r = FormObjectRecord::GetRect(objectRecord);
  *out = BandEdges{r.top,
                   r.bottom,
                   context->markers[kHeaderMarker],
                   context->markers[kDetailMarker],
                   context->markers[kBreakMarker],
                   context->markers[kFooterMarker]};
  return true;
}
}  // namespace
// List forms narrow the extent by band; without a list context the form
// area is the object's whole clip.
Rect VFormObject::GetClipRect() const {
  if (context == nullptr) return GetRecordRect();
  Rect bounds;
  context->GetFormBounds(&bounds, true);
  BandEdges e;
  if (ListBandEdges(context, objectRecord, &e)) {
    VFormContext* list = context;
    const SInt16 rowsTop = list->GetListMarkerInWindow(kHeaderMarker);
    const SInt16 rowsBottom = list->GetListMarkerInWindow(kDetailMarker);
    // An object at 45 to 55 is clipped to the rows, one at 10 to 30 to the area above them, and
    // one at 85 to 95 to the area below. One that straddles a marker, such as 30 to 50, fits no
    // case and keeps the whole form bounds.
    if (e.top >= e.h && e.bottom <= e.d) {
      bounds.top = rowsTop;
      bounds.bottom = rowsBottom;
    } else if (e.bottom < e.h) {
      bounds.bottom = rowsTop;
    } else if (e.top > e.b) {
      bounds.top = rowsBottom;
    }
  }
  return bounds;
}
// Must be paired with RestoreClip on the same saver, which owns the saved region in between. With
// intersect the clip can only shrink within the current port; without it the owner window's port
// is made current and its clip is replaced.
void VFormObject::SaveClip(ClipSaver& saver, bool intersect) const {
  if (!intersect && context != nullptr) {
    if (VFormWindow* owner = context->GetOwnerFrame())
      SetPort(GrafPtr(GetWindowPort(owner->GetWindowRef())));
  }
  // The port is recorded after the switch above, because the clip saved next belongs to that port
  // and has to go back to it.
  GetPort(&saver.port);
  saver.savedClip = NewRgn();
  // Without a saved region the clip is left as it was, and the null tells RestoreClip that there
  // is nothing to undo.
  if (saver.savedClip == nullptr) return;
  GetClip(saver.savedClip);
  const Rect clip = GetClipRect();
  if (intersect) {
    RgnHandle narrowed = NewRgn();
    // The clip stays unnarrowed in this case, but the saved region is kept and RestoreClip still
    // releases it.
    if (narrowed == nullptr) return;
    RectRgn(narrowed, &clip);
    SectRgn(narrowed, saver.savedClip, narrowed);
    SetClip(narrowed);
    DisposeRgn(narrowed);
  } else {
    ClipRect(&clip);
  }
}
void VFormObject::RestoreClip(ClipSaver& saver) const {
  if (saver.savedClip == nullptr) return;
  GrafPtr current = nullptr;
  GetPort(&current);
  // A clip belongs to its port. If drawing switched ports in the meantime, the saved one is made
  // current for the SetClip and the caller's port is put back afterwards.
  if (current != saver.port) SetPort(saver.port);
  SetClip(saver.savedClip);
  if (current != saver.port) SetPort(current);
  DisposeRgn(saver.savedClip);
  // Clearing the handle makes a second call harmless and prevents a double disposal.
  saver.savedClip = nullptr;
}
bool VFormObject::IsInHeaderBand(bool byTop) const {
  BandEdges e;
  if (!ListBandEdges(context, objectRecord, &e)) return false;
  // With h 40, an object at 30 to 50 is in the header by its top but not by its bottom. An object
  // ending exactly at 40 does not count by its bottom.
  return (byTop ? e.top : e.bottom) < e.h;
}
bool VFormObject::IsInDetailBand(bool overlapOnly) const {
  BandEdges e;
  if (!ListBandEdges(context, objectRecord, &e)) return false;
  // With h 40 and d 60, an object at 30 to 50 overlaps the band but is not contained in it. The
  // overlap test is strict, so 20 to 40 merely touches and fails, while containment accepts 40 to
  // 60 exactly.
  return overlapOnly ? e.top < e.d && e.bottom > e.h : e.top >= e.h && e.bottom <= e.d;
}
bool VFormObject::IsInBreakBand(bool byBottom, bool ignoreFooter) const {
  BandEdges e;
  if (!ListBandEdges(context, objectRecord, &e)) return false;
  // With b 80 and f 100, 85 to 95 matches, 75 to 90 matches only by its bottom, and 85 to 110
  // matches only when the footer is ignored.
  return (byBottom ? e.bottom : e.top) > e.b && (e.bottom <= e.f || ignoreFooter);
}
// The low four bits choose bands and the higher bits modify the outcome. The steps are applied in
// a fixed order, so moving one changes what the later ones see.
bool VFormObject::MatchesBandFilter(UInt32 filter) const {
  if (filter == 0xFFFFFFFFu) return true;
  // With all four band bits set the object matches without looking at the markers, so this also
  // works outside a list context, where a narrower choice finds no band.
  bool matches = (filter & 0xF) == 0xF;
  BandEdges e;
  if (!matches && ListBandEdges(context, objectRecord, &e)) {
    // Bit 0x20 relaxes the band tests from lying wholly inside a band to reaching into it. With h
    // 40 and d 60, an object at 30 to 50 passes for bit 0x2 only with this relaxation.
    const bool touching = (filter & 0x20) != 0;
    if (filter & 0x2)
      matches = touching ? e.top < e.d && e.bottom > e.h : e.top >= e.h && e.bottom <= e.d;
    if (!matches && (filter & 0x1)) matches = touching ? e.top < e.h : e.bottom < e.h;
    if (!matches && (filter & 0x8)) matches = touching ? e.bottom > e.b : e.top > e.b;
    if (!matches && (filter & 0x4))
      matches = touching ? (e.d < e.bottom && e.bottom <= e.b) || (e.d <= e.top && e.top < e.b)
                         : e.top >= e.d && e.bottom <= e.b;
  }
  // Inverts the band result alone; the conditions below are applied afterwards and are not
  // inverted.
  if (filter & 0x10) matches = !matches;
  if (matches && (filter & 0x100) != 0) {
    // The upper 16 bits name passes, and the object needs each of them in rowPassMask. With filter
    // 0x0003010F the mask 3 passes, while 1 fails because 1 & 3 is not 3.
    const UInt32 passes = filter >> 16;
    matches = (rowPassMask & passes) == passes;
  }
  if (matches && (filter & 0x40) != 0 && IsExternalAreaObject(objectRecord)) matches = false;
  // Comes last and can only add: an opaque object matches even if the band, pass or external area
  // test turned it down.
  if (!matches && (filter & 0x80) != 0 && IsOpaqueKind()) matches = true;
  return matches;
}
bool VFormObject::IsOpaqueKind() const {
  switch (GetKind()) {
    case kRectObject:
    case kRoundRectObject:
    case kOvalObject: return ShapeObjectRecord::filled::Get(objectRecord) != 0;
    case kTextObject: return TextObjectRecord::opaque::Get(objectRecord) != 0;
    case kLineObject:
    case kPictureObject:
    case kSubformObject:
    case kGroupObject:
    case kMatrixObject:
    case kGroupBoxObject:
    case kLibraryPictureObject: return false;
    // Kinds not listed count as opaque, which includes fields, variables and list boxes. A new
    // kind that lets its background show through needs a case above.
    default: return true;
  }
}
bool VFormObject::IsShownInCurrentRow() const {
  if (IsHidden() || !IsOnShownPage()) return false;
  // Past this line the context is known to exist, since the band test answers false without one.
  // That is why it is dereferenced below unchecked.
  if (!IsInDetailBand(false)) return true;
  if (context->GetListEntryRow() == -1) return false;
  // Condition 1 shows the object only in selected rows and condition 2 only in unselected ones;
  // other values show it in each row.
  switch (FormObjectRecord::rowCondition::Get(objectRecord)) {
    case 1: return context->IsListRowSelected(context->GetListDrawRow());
    case 2: return !context->IsListRowSelected(context->GetListDrawRow());
    default: return true;
  }
}
// Only sets the flag; the window area is invalidated later by UpdateIfNeeded. Force marks a hidden
// object as well.
void VFormObject::MarkDirty(bool force) {
  if (SuppressedByRowDisplay()) return;
  if (force || !IsHidden()) needsRedraw = true;
}
void VFormObject::Invalidate(bool force) {
  if (SuppressedByRowDisplay()) return;
  if (IsHidden() && !force) return;
  if (!IsOnShownPage() || context == nullptr) return;
  const Rect outer = GetOuterBounds(true);
  const Rect clip = GetClipRect();
  Rect area;
  // SectRect answers false for an empty intersection, so an object lying wholly outside its clip
  // causes no repaint.
  if (SectRect(&outer, &clip, &area)) context->InvalidateOwnerRect(area);
}
bool VFormObject::SetRect(const Rect& newRect, bool invalidate) {
  const Rect oldRect = GetRecordRect();
  if (EqualRect(&oldRect, &newRect)) return false;
  const bool detailBefore = IsInDetailBand(false);
  // The band test reads the record, so the new rectangle is stored briefly to ask where the object
  // would land. The old one is then put back, because the invalidation and Detach that follow must
  // still act on the old place.
  FormObjectRecord::SetRect(objectRecord, newRect);
  const bool detailAfter = IsInDetailBand(false);
  FormObjectRecord::SetRect(objectRecord, oldRect);
  if (detailBefore == detailAfter) {
    // This first call covers the area being left and the one at the end covers the new area.
    // Without the first, the old image would stay on screen.
    if (invalidate) Invalidate(false);
    FormObjectRecord::SetRect(objectRecord, newRect);
    SyncWindowRect();
  } else {
    // Entering or leaving the row template changes which window the object
    // lives in: it is taken out and put back.
    Detach(0);
    if (invalidate) Invalidate(false);
    FormObjectRecord::SetRect(objectRecord, newRect);
    Attach(0);
  }
  if (invalidate) Invalidate(false);
  // Reached only when the rectangle really changed; an equal rectangle has already returned false
  // without calling a hook.
  if (context != nullptr) context->MarkSizeChanged();
  return true;
}
// Compares the mapped rectangle with the one last seen and reports a difference through
// MoveResize. As the mapping goes through the context, this can catch a shift in the window even
// when the record's rectangle is unchanged.
void VFormObject::SyncWindowRect() {
  const Rect now = GetRectInWindow(-1);
  if (EqualRect(&now, &windowRect)) return;
  const Rect old = windowRect;
  MoveResize(old, now);
  windowRect = now;
}
void VFormObject::AttachInWindow(SInt32 page) {
  // Recorded before Attach, so that the next SyncWindowRect measures from the place of attachment
  // and not from an older rectangle.
  windowRect = GetRectInWindow(-1);
  Attach(page);
}
void VFormObject::DetachInWindow(SInt32 page) { Detach(page); }
// Adds the window rectangle, without its frame, for objects that draw themselves. If no region can
// be allocated, the caller's region stays unchanged.
void VFormObject::AddToExcludedRegion(RgnHandle region) const {
  if (!drawsItself || region == nullptr) return;
  const Rect r = GetRectInWindow(-1);
  RgnHandle own = NewRgn();
  if (own == nullptr) return;
  RectRgn(own, &r);
  UnionRgn(region, own, region);
  DisposeRgn(own);
}
void VFormObject::ScrollToShowObject() {
  if (context != nullptr) context->ScrollToShow(GetRecordRect(), -1);
}
void VFormObject::ResolveTextReferences(bool* changed) {
  bool differs = false;
  if (IsTextKind(GetKind()) && originalText != nullptr) {
    // Each pass starts from the typed text, since the shown text no longer contains the
    // references. Working on a copy keeps the original intact for the next record.
    Handle copy = CopyHandle(originalText);
    // Without a table context the references are resolved with table 0 and no record.
    SInt16 table = 0;
    const RecordBuffer* record = nullptr;
    if (context != nullptr && context->tableContext != nullptr) {
      table = context->tableContext->GetTableNumber();
      record = context->tableContext->GetCurrentRecord();
    }
    // If resolving fails, the text shown so far stays in the record and the change is reported as
    // false.
    if (copy != nullptr && ResolveFieldReferencesInText(copy, table, record) == noErr) {
      Handle shown = TextObjectRecord::text::GetHandle(objectRecord);
      differs = shown == nullptr || !SameBytes(shown, copy);
      if (differs) {
        if (shown != nullptr) {
          // The slot registry has to drop the handle before it is disposed of, or it would keep an
          // entry for a dead block.
          ForgetFormSlotObject(shown);
          DisposeHandle(shown);
        }
        TextObjectRecord::text::Set(objectRecord, copy);
        // The record owns the copy now; clearing the local handle keeps the disposal below from
        // freeing it. An unchanged or failed copy is still disposed of there.
        copy = nullptr;
      }
    }
    if (copy != nullptr) DisposeHandle(copy);
  }
  if (changed != nullptr) *changed = differs;
}
// A frame of look number 5 is 4 units thick, so top 10, left 10, bottom 50, right 90 become 6, 6,
// 54 and 94.
void VFormObject::OutsetByFrame(Rect& r) const {
  const SInt32 t = FrameThickness(GetFrameKind());
  r.top = Saturate(r.top - t);
  r.left = Saturate(r.left - t);
  r.bottom = Saturate(r.bottom + t);
  r.right = Saturate(r.right + t);
}
SInt32 VFormObject::GetFrameKind() const {
  switch (GetKind()) {
    case kFieldObject: return FieldObjectRecord::lookNumber::Get(objectRecord);
    case kRectObject:
    case kRoundRectObject:
    case kOvalObject:
    case kLineObject: return ShapeObjectRecord::lookNumber::Get(objectRecord);
    case kTextObject: return TextObjectRecord::lookNumber::Get(objectRecord);
    case kVariableObject: return VariableObjectRecord::lookNumber::Get(objectRecord);
    case kSubformObject: return SubformObjectRecord::lookNumber::Get(objectRecord);
    case kGroupObject: return GroupObjectRecord::lookNumber::Get(objectRecord);
    case kMatrixObject: return ShapeObjectRecord::matrixLookNumber::Get(objectRecord);
    case kListBoxObject: return ListBoxObjectRecord::lookNumber::Get(objectRecord);
    // Kinds without a look number, such as pictures and group boxes, yield 0 and thus a frame
    // thickness of 0.
    default: return 0;
  }
}
// A handler stored in the record takes precedence; without one, or for a kind that stores none,
// the current handler is used. The kinds covered match those in GetFrameKind.
VLookHandler* VFormObject::GetLookHandler() const {
  void* own = nullptr;
  switch (GetKind()) {
    case kFieldObject: own = FieldObjectRecord::lookHandler::Get(objectRecord); break;
    case kRectObject:
    case kRoundRectObject:
    case kOvalObject:
    case kLineObject: own = ShapeObjectRecord::lookHandler::Get(objectRecord); break;
    case kTextObject: own = TextObjectRecord::lookHandler::Get(objectRecord); break;
    case kVariableObject: own = VariableObjectRecord::lookHandler::Get(objectRecord); break;
    case kSubformObject: own = SubformObjectRecord::lookHandler::Get(objectRecord); break;
    case kGroupObject: own = GroupObjectRecord::lookHandler::Get(objectRecord); break;
    case kMatrixObject: own = ShapeObjectRecord::matrixLookHandler::Get(objectRecord); break;
    case kListBoxObject: own = ListBoxObjectRecord::lookHandler::Get(objectRecord); break;
    default: break;
  }
  return own != nullptr ? static_cast<VLookHandler*>(own) : GetCurrentLookHandler();
}
void VFormObject::ApplyColors(bool) {
  SInt32 fore = 0;
  SInt32 back = 0;
  switch (GetKind()) {
    case kFieldObject:
      fore = FieldObjectRecord::foreColor::Get(objectRecord);
      back = FieldObjectRecord::backColor::Get(objectRecord);
      break;
    case kRectObject:
    case kRoundRectObject:
    case kOvalObject:
    case kLineObject:
    case kMatrixObject:
      fore = ShapeObjectRecord::foreColor::Get(objectRecord);
      back = ShapeObjectRecord::backColor::Get(objectRecord);
      break;
    case kTextObject:
    case kGroupBoxObject:
      fore = TextObjectRecord::foreColor::Get(objectRecord);
      back = TextObjectRecord::backColor::Get(objectRecord);
      break;
    case kVariableObject:
      fore = VariableObjectRecord::foreColor::Get(objectRecord);
      back = VariableObjectRecord::backColor::Get(objectRecord);
      break;
    // Other kinds return before any colour is set, so the port keeps the colours it had.
    default: return;
  }
  SetDrawingColors(fore, back, GetLookHandler());
}
bool VFormObject::GetRowHighlightColors(RGBColor*, RGBColor*, RGBColor*) const { return false; }
void VFormObject::GetFillColors(RGBColor* fore, RGBColor* back) const {
  GetForeColor(fore);
  GetBackColor(back);
  RGBColor highlight, other, text;
  // The highlight replaces the background only on a true answer; on false the three locals stay
  // unset and must not be read. The other two colours are asked for but not used.
  if (GetRowHighlightColors(&highlight, &other, &text)) *back = highlight;
}
// The record keeps the returned handle, so callers must not dispose of it. Null comes back when
// there is none and create is false, when allocation fails, or for kinds other than field and
// variable.
Handle VFormObject::GetEntryInfo(bool create) {
  const UInt8 kind = GetKind();
  if (kind == kFieldObject) {
    Handle extra = FieldObjectRecord::extraRecord::GetHandle(objectRecord);
    if (extra == nullptr && create) {
      extra = NewObjectExtraRecord();
      if (extra != nullptr) FieldObjectRecord::extraRecord::Set(objectRecord, extra);
    }
    return extra;
  }
  if (kind == kVariableObject) {
    Handle extra = VariableObjectRecord::extraRecord::GetHandle(objectRecord);
    if (extra == nullptr && create) {
      extra = NewObjectExtraRecord();
      if (extra != nullptr) VariableObjectRecord::extraRecord::Set(objectRecord, extra);
    }
    return extra;
  }
  return nullptr;
}
void* VFormObject::GetDragSettings() const {
  if (GetKind() == kFieldObject) return FieldObjectRecord::dragProperties::Get(objectRecord);
  if (GetKind() == kVariableObject) return VariableObjectRecord::dragProperties::Get(objectRecord);
  if (GetKind() == kListBoxObject) return ListBoxObjectRecord::dragProperties::Get(objectRecord);
  return nullptr;
}
bool VFormObject::IsPaneSplitter(bool* horizontal) const {
  return forms::IsPaneSplitter(objectRecord, horizontal);
}
// The caller gets a reference of its own and has to Release it, unless the result is null.
VIntlMgr* VFormObject::RetainIntlMgr() const {
  if (intlMgr != nullptr) intlMgr->Retain();
  return intlMgr;
}
SInt32 VFormObject::GetScriptCode() const { return intlMgr != nullptr ? intlMgr->GetScript() : 0; }
void VFormObject::ReleaseLookInfo() {
  if (lookInfo != nullptr) lookInfo->Release();
  lookInfo = nullptr;
}
void VFormObject::DrawPictureInRect(Handle picture, const Rect& r, bool transparent) {
  if (picture != nullptr) DrawPictureTransparent(PicHandle(picture), &r, transparent);
}

bool VFormObject::IsHidden() const {
  return (FormObjectRecord::flags::Get(objectRecord) & FormObjectRecord::kHiddenFlag) != 0;
}
UInt8 VFormObject::GetKind() const { return FormObjectRecord::kind::Get(objectRecord); }
SInt16 VFormObject::FrameThickness(SInt32 borderStyle) {
  static constexpr SInt16 kThickness[8] = {0, 2, 2, 3, 3, 4, 3, 2};
  // The range check matches the table's eight entries, so an unknown style gives 0 and not a read
  // past the end. Style 5, for example, gives 4.
  return borderStyle >= 0 && borderStyle <= 7 ? kThickness[borderStyle] : SInt16(0);
}
bool VFormObject::DrawsInOpenListRow() const {
  if (context == nullptr || !context->IsListContext()) return false;
  const SInt32 open = context->GetListEntryRow();
  // An answer of -1 means that no row is open. Without the first test, a draw row of -1 would
  // compare equal and count as open.
  return open != -1 && open == context->GetListDrawRow();
}
bool VFormObject::SuppressedByRowDisplay() const {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  // Uses the overlap test, so an object that merely reaches into the detail band is held back too
  // while rows are being displayed. MarkDirty and Invalidate both drop their request in that time.
  return process != nullptr && process->rowDisplayInProgress != 0 && IsInDetailBand(true);
}
bool VFormObject::IsOnShownPage() const {
  // Page 0 counts as shown whichever page is current, even without a context. An object on another
  // page needs a context whose current page equals its own.
  return pageNumber == 0 || (context != nullptr && pageNumber == context->currentPage);
}

}  // namespace forms

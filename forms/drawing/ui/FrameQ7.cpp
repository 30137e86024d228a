#include "FrameQ7.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/TableStructure.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/ui/CallExternalArea.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Array.h"
#include "forms/entry/ui/VFormObject_List.h"
#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Drag.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// The framework's exclusive-or frame of the drop feedback: colour 10 with
// line pattern 3, two pixels wide, drawn twice to erase.
constexpr SInt32 kFeedbackLineColor = 10;
constexpr SInt32 kFeedbackLinePattern = 3;
constexpr SInt16 kFeedbackXorMode = 2;  // the painter's exclusive-or mode
constexpr SInt32 kFeedbackOutset = 3;

bool IsDropKind(UInt8 kind) {
  return kind == kFieldObject || kind == kVariableObject || kind == kListBoxObject;
}

// The object's properties take drops: an accepted drop flavour or action.
bool TakesDrops(const VDragDropProperties* properties) {
  return properties != nullptr &&
         (properties->CountFlavors(false, true) > 0 || properties->GetActions() != 0);
}

// The running process's own drop record; null on the main fiber.
shell::DropRecord* CurrentDropRecord() {
  shell::taskuser* running = shell::CurrentProcessRecord();
  return running != nullptr ? &running->dropRecord : nullptr;
}

// Starts a drag's source side in the running process's drop record: no
// target yet, and the source's object, row, process, properties, drag and
// area. Returns the record (null on the main fiber, where nothing is written)
// for the caller to add the source's identity and reference.
shell::DropRecord* BeginDragSource(VDragger* drag, SInt32 sourceObject, SInt32 row,
                                   SInt32 properties, SInt32 areaRef) {
  using R = shell::DropRecord;
  shell::DropRecord* record = CurrentDropRecord();
  if (record == nullptr) return nullptr;
  record->SetLong(R::kTargetObject, 0);
  record->SetLong(R::kTargetReserved, 0);
  record->SetLong(R::kSourceReserved, 0);
  record->SetLong(R::kTargetElement, -1);
  record->SetLong(R::kTargetProperties, 0);
  record->SetLong(R::kTargetProcess, 0);
  record->SetLong(R::kTargetAreaRef, 0);
  std::memset(record->At(R::kTargetReference), 0, 8);
  record->SetLong(R::kSourceObject, sourceObject);
  record->SetLong(R::kSourceElement, row);
  record->SetWord(R::kSourceProcess, shell::GetCurrentProcessNumber());
  record->SetLong(R::kSourceContextValue, 0);
  record->SetLong(R::kSourceProperties, properties);
  record->SetLong(R::kDragReference, drag != nullptr ? SInt32(drag->GetRegistryId()) : 0);
  record->SetLong(R::kSourceAreaRef, areaRef);
  return record;
}

// The id under which the record of the frame's object names its drag-and-drop
// properties; 0 for a frame without an object. Only properties a record
// owns are named: they leave the registry with the record, so an id in a
// drop record never outlives them.
SInt32 PropertiesIdOf(const FrameQ7* frame) {
  VFormObject* object = frame != nullptr ? frame->GetObject() : nullptr;
  Handle record = object != nullptr ? object->GetObjectRecord() : nullptr;
  if (record == nullptr) return 0;
  switch (FormObjectRecord::kind::Get(record)) {
    case kFieldObject: return FieldObjectRecord::dragProperties::Id(record);
    case kVariableObject: return VariableObjectRecord::dragProperties::Id(record);
    case kListBoxObject: return ListBoxObjectRecord::dragProperties::Id(record);
    default: return 0;
  }
}

SInt16 PinToWord(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

// Runs f with the form's dialog context current when the form runs as a
// program dialog.
template <class F>
auto WithDialogContext(VFormObject* object, F&& f) {
  FormDialogRecord* dialog =
      object->GetContext() != nullptr ? object->GetContext()->GetFormDialog() : nullptr;
  FormDialogContextFrame frame;
  if (dialog != nullptr) PushFormDialogContext(dialog, &frame);
  auto answer = f();
  if (dialog != nullptr) PopFormDialogContext(dialog, &frame);
  return answer;
}

// The method id of a field, variable or list box record; 0 for others.
SInt16 MethodIdOf(Handle record) {
  switch (FormObjectRecord::kind::Get(record)) {
    case kFieldObject: return FieldObjectRecord::methodId::Get(record);
    case kVariableObject: return VariableObjectRecord::methodId::Get(record);
    case kListBoxObject: return ListBoxObjectRecord::methodId::Get(record);
    default: return 0;
  }
}

Rect Grown(const Rect& r, SInt16 by) {
  return Rect{SInt16(r.top - by), SInt16(r.left - by), SInt16(r.bottom + by), SInt16(r.right + by)};
}

Rect Intersection(const Rect& a, const Rect& b) {
  Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
         std::min(a.right, b.right)};
  if (r.bottom <= r.top || r.right <= r.left) r = Rect{0, 0, 0, 0};
  return r;
}

}  // namespace

// ---- helpers

bool PointInDropRect(const VDragDropProperties* properties, const Rect& rect, Point point) {
  if (!TakesDrops(properties)) return false;
  SInt32 left = 0, top = 0, right = 0, bottom = 0;
  properties->GetMargins(&left, &top, &right, &bottom);
  const SInt64 h = point.h, v = point.v;
  return h >= SInt64(rect.left) - left && h < SInt64(rect.right) + right &&
         v >= SInt64(rect.top) - top && v < SInt64(rect.bottom) + bottom;
}

VWindow* GetOwnerFrame(VFormObject* object) {
  return object != nullptr && object->GetContext() != nullptr
             ? object->GetContext()->GetOwnerFrame()
             : nullptr;
}

Rect GetFormObjectVisibleRect(VFormObject* object) {
  if (object == nullptr) return Rect{0, 0, 0, 0};
  return Intersection(object->GetRectInWindow(-1), object->GetClipRect());
}

saisierec* DataEntryContextOf(VFormObject* object) {
  if (object == nullptr || object->GetContext() == nullptr) return nullptr;
  return object->GetContext()->GetEnclosingInputContext();
}

saisierec* DataEntryContextOfWindow(WindowRef window) {
  auto* formWindow = dynamic_cast<VFormWindow*>(VWindow::FindByWindowRef(window));
  VFormContext* context = formWindow != nullptr ? formWindow->GetFormContext() : nullptr;
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

namespace {

// The element of rows `height` high shown from element first + 1 at the top
// of `r`, counted against `count`, at the window's vertical coordinate v:
// the row's rectangle inset by 1; past the last element -1 and the space
// below the last row (from its bottom + 1).
SInt32 RowElementAt(const Rect& r, SInt64 height, SInt64 first, SInt64 count, SInt64 v,
                    Rect* rect) {
  height = std::max<SInt64>(height, 1);
  first = std::max<SInt64>(first, 0);
  count = std::max<SInt64>(count, 0);
  if (v < r.top) return -1;
  const SInt64 row = (v - r.top) / height + first + 1;
  if (row > count) {
    const SInt64 below = r.top + (count - first) * height;
    if (rect != nullptr)
      *rect = Rect{PinToWord(std::max<SInt64>(below, r.top) + 1), SInt16(r.left + 1),
                   SInt16(r.bottom - 1), SInt16(r.right - 1)};
    return -1;
  }
  const SInt64 top = r.top + (row - first - 1) * height;
  if (rect != nullptr)
    *rect = Rect{PinToWord(top + 1), SInt16(r.left + 1), PinToWord(top + height - 1),
                 SInt16(r.right - 1)};
  return SInt32(row);
}

}  // namespace

SInt32 HListDropElementAt(HListRecord* list, SInt16 v, Rect* rect) {
  if (list == nullptr) return -1;
  return RowElementAt(list->listRect, HListEffectiveRowHeight(list), list->firstVisible,
                      list->rowCount, v, rect);
}

bool ScrollHListNearEdge(HListRecord* list, SInt16 v) {
  if (list == nullptr || !HListHasScrollBar(list)) return false;
  const SInt32 half = std::max<SInt16>(HListEffectiveRowHeight(list), 1) / 2;
  const Rect& r = list->listRect;
  const SInt32 before = list->firstVisible;
  if (SInt32(v) - r.top < half && list->firstVisible > 0) {
    ScrollHListUpOneRow(list);
  } else if (r.bottom - SInt32(v) < half &&
             list->firstVisible < GetControlMaximum(list->scrollBar)) {
    ScrollHListDownOneRow(list);
  }
  return list->firstVisible != before;
}

namespace {

// The window's point of a global one, through its content's origin.
SInt64 LocalV(VFormObject* object, Point global) {
  VWindow* host = GetOwnerFrame(object);
  Rect content{0, 0, 0, 0};
  if (host != nullptr) GetWindowBounds(host->GetWindowRef(), kWindowContentRgn, &content);
  return SInt64(global.v) - content.top;
}

// A hierarchical list's row under the point; dragging, the row's image
// becomes the drag's (under the mouse, where the row shows).
SInt32 HListElementAt(VDragger* drag, VFormObject* object, bool dragging, Point global,
                      Rect* rect) {
  HListRecord* list = GetFormObjectHList(object);
  if (list == nullptr) return -1;
  if (list->dirty != 0) (void)UpdateHListRows(list);
  const SInt16 v = PinToWord(LocalV(object, global));
  // Over the edges the list shows the next row first, so a drop can reach
  // rows scrolled out of sight.
  if (!dragging) (void)ScrollHListNearEdge(list, v);
  const SInt32 row = HListDropElementAt(list, v, rect);
  if (dragging && row > 0 && drag != nullptr && drag->GetDragRef() != nullptr) {
    SInt16 offset = 0;
    if (CGImageRef image = MakeHListDragImage(list, row, &offset)) {
      const HIPoint at{0, -double(offset)};
      (void)SetDragImageWithCGImage(drag->GetDragRef(), image, &at, 0);
      CGImageRelease(image);
    }
  }
  return row;
}

// A list box's row under the point, through its grid view's drop tracking
// (the row a drop lands on, the view's dropRow), with the row's rectangle in
// window coordinates; no row there: -1 and the rectangle as it was.
// Dragging, the hit test's row, whose image becomes the drag's.
SInt32 ListBoxElementAt(VDragger* drag, VFormObject* object, bool dragging, Point global,
                        Rect* rect) {
  auto* grid = dynamic_cast<VFormGrid*>(object);
  VFormGridView* view = grid != nullptr ? grid->GetView() : nullptr;
  VWindow* host = GetOwnerFrame(object);
  if (view == nullptr || host == nullptr) return -1;
  SInt32 viewH = 0, viewV = 0, windowH = 0, windowV = 0;
  view->GetScreenOrigin(&viewH, &viewV);
  host->GetScreenOrigin(&windowH, &windowV);
  const VPoint local(SInt32(global.h) - viewH, SInt32(global.v) - viewV);
  SInt32 row = -1, column = -1;
  VRect feedback(0, 0, 0, 0);
  // A drag starting asks the hit test alone; over a target the view tracks
  // the drop (its dropRow and its own feedback, scrolling at its edges).
  if (!view->TrackDropPosition(local, dragging, kGridDropOntoRow, &row, &column, feedback))
    return -1;
  if (!dragging) row = view->GetDropRow();
  if (row <= 0) return -1;
  if (rect != nullptr) {
    const SInt64 left = SInt64(feedback.GetLeft()) + viewH - windowH;
    const SInt64 top = SInt64(feedback.GetTop()) + viewV - windowV;
    *rect = Rect{PinToWord(top), PinToWord(left), PinToWord(top + feedback.GetHeight()),
                 PinToWord(left + feedback.GetWidth())};
  }
  if (dragging && drag != nullptr && drag->GetDragRef() != nullptr) {
    if (GWorldPtr world = view->MakeRowImage(local)) {
      PixMapHandle pixels = GetGWorldPixMap(world);
      if (CGImageRef image = CreateCGImageFromPixMaps(pixels, pixels)) {
        const HIPoint at{0, 0};
        (void)SetDragImageWithCGImage(drag->GetDragRef(), image, &at, 0);
        CGImageRelease(image);
      }
      DisposeGWorld(world);
    }
  }
  return row;
}

}  // namespace

SInt32 GetDropElementAt(VDragger* drag, Handle record, bool dragging, Point global, Rect* rect) {
  VFormObject* object = record != nullptr ? VFormObject::OfRecord(record) : nullptr;
  if (object == nullptr) return -1;
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  if (kind == kListBoxObject) return ListBoxElementAt(drag, object, dragging, global, rect);
  if (kind != kVariableObject || IsExternalAreaObject(record)) return -1;
  const UInt8 display = VariableObjectRecord::displayKind::Get(record);
  if (display == kHierarchicalListDisplayKind)
    return HListElementAt(drag, object, dragging, global, rect);
  if (display != VariableObjectRecord::kScrollableAreaKind) return -1;
  auto* area = dynamic_cast<VFormObject_Array*>(object);
  VWindow* host = GetOwnerFrame(object);
  if (area == nullptr || host == nullptr) return -1;
  const SInt64 v = LocalV(object, global);
  return RowElementAt(area->GetContentRect(), area->GetRowHeight(), area->GetFirstVisibleRow(),
                      area->GetElementCount(), v, rect);
}

namespace {

// The table a field record's table number 0 stands for: the form's.
SInt16 FieldTableNumber(Handle record, saisierec* context) {
  const SInt16 table = FieldObjectRecord::tableNumber::Get(record);
  if (table != 0) return table;
  if (context != nullptr && context->table != nullptr && context->table->TableNumber() > 0)
    return context->table->TableNumber();
  return 1;
}

// The name and scope of a variable or list box record.
void NameAndScope(Handle record, Str255 name, UInt8* scope) {
  if (FormObjectRecord::kind::Get(record) == kListBoxObject) {
    ListBoxObjectRecord::variableName::Get(record, name);
    *scope = ListBoxObjectRecord::scope::Get(record);
  } else {
    VariableObjectRecord::variableName::Get(record, name);
    *scope = VariableObjectScope(record) == 2 ? 2 : 1;
  }
  if (name[0] > 31) name[0] = 31;
}

}  // namespace

void WriteObjectReference(UInt8* out, Handle record, saisierec* context) {
  std::memset(out, 0, shell::DropRecord::kObjectReferenceSize);
  if (record == nullptr) return;
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  if (kind == kVariableObject || kind == kListBoxObject) {
    Str255 name;
    UInt8 scope = 1;
    NameAndScope(record, name, &scope);
    out[0] = 1;
    out[1] = scope;
    std::memcpy(out + 2, name, size_t(name[0]) + 1);
    platform::WriteBE32(out + 34, UInt32(-1));
    return;
  }
  if (kind == kFieldObject) {
    platform::WriteBE16(out + 2, UInt16(FieldObjectRecord::fieldNumber::Get(record)));
    platform::WriteBE16(out + 4, UInt16(FieldTableNumber(record, context)));
  }
}

void RefreshSourceIdentity(shell::DropRecord& record, Handle source) {
  using R = shell::DropRecord;
  std::memset(record.At(R::kSourceName), 0, R::kSourceProperties - R::kSourceName);
  if (source == nullptr) return;
  const UInt8 kind = FormObjectRecord::kind::Get(source);
  if (kind == kVariableObject || kind == kListBoxObject) {
    Str255 name;
    UInt8 scope = 1;
    NameAndScope(source, name, &scope);
    std::memcpy(record.At(R::kSourceName), name, size_t(name[0]) + 1);
    record.SetByte(R::kSourceInterprocess, scope == 2 ? 1 : 0);
  } else if (kind == kFieldObject) {
    record.SetWord(R::kSourceField, FieldObjectRecord::fieldNumber::Get(source));
    // As the record holds it: 0 names the form's table.
    record.SetWord(R::kSourceTable, FieldObjectRecord::tableNumber::Get(source));
  }
}

// ---- FrameQ7

FrameQ7::FrameQ7(VWindow* host, const VRect& rect, bool ownsHost)
    : VFrame(host, &rect), hostView(host), ownsHostView(ownsHost) {}

FrameQ7::~FrameQ7() = default;

void FrameQ7::Dispose(FrameQ7* frame) {
  if (frame == nullptr) return;
  VWindow* host = frame->hostView;
  const bool owned = frame->ownsHostView;
  delete frame;
  if (host != nullptr && owned && host->CountChildren() == 0) delete host;
}

void FrameQ7Disposer::operator()(FrameQ7* frame) const { FrameQ7::Dispose(frame); }

OSType FrameQ7::GetFrameType() const { return kFrameQ7Type; }
VFrame* FrameQ7::FindDropTargetAt(VDragger*, const VPoint&) { return nullptr; }
VWindow* FrameQ7::GetWindow() { return hostView; }
SInt32 FrameQ7::GetAreaRef() { return 0; }

void FrameQ7::ReceiveDrop(VDragger* dragger, const VPoint&, void*) {
  Drop(dragger, dynamic_cast<FrameQ7*>(dragger != nullptr ? dragger->GetSource() : nullptr));
}

const shell::DropRecord* FrameQ7::SourceProcessRecord(FrameQ7* source, VDragger* drag) {
  if (source == nullptr) return nullptr;
  const SInt16 process = shell::GetWindowProcess(source->GetWindowRef());
  if (process > 0) return shell::GetProcessDropRecord(process);
  // The window list names no live owner. A drag runs to its end inside the
  // process it started in, so the running process's record is the source's
  // when it recorded this very drag; otherwise the process that recorded it
  // has ended, and its record went with it: the drop names no source.
  const shell::DropRecord* running = CurrentDropRecord();
  const SInt32 reference = drag != nullptr ? SInt32(drag->GetRegistryId()) : 0;
  if (running != nullptr && reference != 0 &&
      running->Long(shell::DropRecord::kDragReference) == reference)
    return running;
  return nullptr;
}

void FrameQ7::WriteTargetSide(shell::DropRecord& record, VDragger* drag, FrameQ7* source,
                              WindowRef window) {
  using R = shell::DropRecord;
  record.SetByte(R::kPending, 1);
  record.SetLong(R::kTargetReserved, 0);
  record.SetLong(R::kTargetElement, targetRow);
  SInt16 outlineV = 0, outlineH = 0;
  if (VRegion* shape = drag != nullptr ? drag->GetDragShape() : nullptr; shape && source) {
    SInt32 h = 0, v = 0;
    source->GetScreenOrigin(&h, &v);
    outlineH = PinToWord(SInt64(shape->GetLeft()) + h);
    outlineV = PinToWord(SInt64(shape->GetTop()) + v);
  }
  record.SetWord(R::kOutlineV, outlineV);
  record.SetWord(R::kOutlineH, outlineH);
  VPoint at;
  if (drag != nullptr) drag->MoveFrameToDragPosition(at, kDragPositionGlobal);
  record.SetWord(R::kDropV, PinToWord(at.GetY()));
  record.SetWord(R::kDropH, PinToWord(at.GetX()));
  record.SetLong(R::kTargetProperties, PropertiesIdOf(this));
  record.SetLong(R::kTargetProcess, shell::GetWindowProcess(window));
  record.SetLong(R::kTargetAreaRef, GetAreaRef());
}

// ---- FrameQ7Object

namespace {
VRect ObjectFrameRect(VFormObject* object) {
  const Rect r = object->GetRectInWindow(-1);
  return VRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
}  // namespace

FrameQ7Object::FrameQ7Object(VFormObject* object, VWindow* host)
    : FrameQ7(host, ObjectFrameRect(object), false), object(object) {}

VDragDropProperties* FrameQ7Object::GetDragDropProperties() {
  return object != nullptr ? static_cast<VDragDropProperties*>(object->GetDragSettings()) : nullptr;
}

bool FrameQ7Object::ObjectAccepts(VDragger* drag, void* data) {
  if (!VFrame::CanAcceptDrag(drag, data)) return false;
  if (shell::CurrentProcessRecord() == nullptr) return false;
  if (object == nullptr || object->GetContext() == nullptr) return false;
  return WithDialogContext(object, [&] {
    const SInt16 method = MethodIdOf(object->GetObjectRecord());
    if (method == 0 || method == -1) return true;
    if (!TestObjectEventMask(object->GetObjectRecord(), kDragOverEvent, nullptr)) return true;
    return object->RunObjectMethod(kDragOverEvent) == 0;
  });
}

bool FrameQ7Object::CanAcceptDrag(VDragger* drag, void* data) { return ObjectAccepts(drag, data); }

namespace {

// Frames a window rectangle through the painter (whose origin is the
// frame's at `origin` in the window) with the exclusive-or pen, within
// `clip` (window coordinates): drawn twice, it leaves nothing. The object's
// feedback pen is the painter's feedback colour and pattern; a plug-in
// area's or external window's is a 2 x 2 grey (`grey`).
void FrameXor(VPainter* painter, const Rect& origin, const Rect& frame, const Rect& clip,
              bool grey = false) {
  const Rect shown = Intersection(Grown(frame, 1), clip);
  if (shown.right <= shown.left) return;
  painter->SaveClip(false);
  painter->ClipToRect(VRect(shown.left - origin.left, shown.top - origin.top,
                            shown.right - shown.left, shown.bottom - shown.top),
                      true);
  const SInt16 mode = painter->SetDrawingMode(kFeedbackXorMode);
  if (grey) {
    painter->SetLinePatternData(Pattern{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}});
  } else {
    painter->SetLineColor(kFeedbackLineColor);
    painter->SetLinePattern(kFeedbackLinePattern);
  }
  painter->SetLineWidth(2);
  painter->FrameRectCoords(frame.left - origin.left, frame.top - origin.top,
                           frame.right - frame.left, frame.bottom - frame.top);
  painter->SetLineWidth(1);
  if (grey) painter->SetLinePattern(0);
  painter->SetDrawingMode(mode);
  painter->RestoreClip();
}

// The bar pattern: item 28 of the application's 'PAT#' 256, else a 50%
// grey.
Pattern BarPattern() {
  Pattern pattern{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  constexpr SInt32 kItem = 28;
  Handle list = GetResource('PAT#', 256);
  if (list != nullptr && *list != nullptr && GetHandleSize(list) >= 2 + kItem * 8) {
    const auto* bytes = reinterpret_cast<const UInt8*>(*list);
    if (platform::ReadBE16(bytes) >= kItem)
      std::memcpy(pattern.pat, bytes + 2 + (kItem - 1) * 8, 8);
  }
  return pattern;
}

// Paints a window rectangle with the bar pattern, red on white, in the
// exclusive-or mode within `clip`: painted twice, it leaves nothing.
void BarXor(VPainter* painter, const Rect& origin, const Rect& bar, const Rect& clip) {
  const Rect shown = Intersection(bar, clip);
  if (shown.right <= shown.left) return;
  painter->SaveClip(false);
  painter->ClipToRect(VRect(shown.left - origin.left, shown.top - origin.top,
                            shown.right - shown.left, shown.bottom - shown.top),
                      true);
  const SInt16 mode = painter->SetDrawingMode(kFeedbackXorMode);
  painter->SetFillPatternData(BarPattern());
  painter->SetFillColorBytes(0xFF, 0, 0);
  painter->SetBackColorRGB(0xFFFFFF);
  painter->FillRectCoords(bar.left - origin.left, bar.top - origin.top, bar.right - bar.left,
                          bar.bottom - bar.top);
  painter->SetFillPattern(0);
  painter->SetDrawingMode(mode);
  painter->RestoreClip();
}

// Objects whose drops land on elements: list boxes, hierarchical lists and
// scrollable areas.
bool HasDropElements(Handle record) {
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  if (kind == kListBoxObject) return true;
  if (kind != kVariableObject || IsExternalAreaObject(record)) return false;
  const UInt8 display = VariableObjectRecord::displayKind::Get(record);
  return display == kHierarchicalListDisplayKind ||
         display == VariableObjectRecord::kScrollableAreaKind;
}

}  // namespace

void AreaFeedbackBlock::Fill(SInt32 properties, SInt32 reference, const Rect& rect, Point global,
                             SInt16 mode) {
  platform::WriteBE32(bytes + kProperties, UInt32(properties));
  platform::WriteBE32(bytes + kDragReference, UInt32(reference));
  platform::WriteBE16(bytes + kRect, UInt16(rect.top));
  platform::WriteBE16(bytes + kRect + 2, UInt16(rect.left));
  platform::WriteBE16(bytes + kRect + 4, UInt16(rect.bottom));
  platform::WriteBE16(bytes + kRect + 6, UInt16(rect.right));
  platform::WriteBE16(bytes + kPoint, UInt16(global.v));
  platform::WriteBE16(bytes + kPoint + 2, UInt16(global.h));
  platform::WriteBE16(bytes + kMode, UInt16(mode));
}

Rect AreaFeedbackBlock::GetRect() const {
  return Rect{
      SInt16(platform::ReadBE16(bytes + kRect)), SInt16(platform::ReadBE16(bytes + kRect + 2)),
      SInt16(platform::ReadBE16(bytes + kRect + 4)), SInt16(platform::ReadBE16(bytes + kRect + 6))};
}

UInt8 DropFeedbackSetting() { return kDropFeedbackFrame; }

void FrameQ7Object::DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase,
                                     VPainter* painter, void*) {
  if (object == nullptr) return;
  const Rect inWindow = object->GetRectInWindow(-1);
  SInt32 originH = 0, originV = 0;
  GetScreenOrigin(&originH, &originV);
  const Point global{PinToWord(SInt64(point.GetY()) + originV),
                     PinToWord(SInt64(point.GetX()) + originH)};
  Rect element = inWindow;
  const SInt32 row = GetDropElementAt(dragger, object->GetObjectRecord(), false, global, &element);
  const bool shows =
      phase == VDragDropDragger::kFeedbackEnter || phase == VDragDropDragger::kFeedbackLeave;
  const bool frameIt = (feedbackBits & kDropFeedbackFrame) != 0;
  const bool bar = (feedbackBits & kDropFeedbackBar) != 0;
  const bool listBox = FormObjectRecord::kind::Get(object->GetObjectRecord()) == kListBoxObject;
  if (shows && listBox && row > 0 && frameIt) {
    // A list box shows its own row feedback (its view tracked the drop row
    // above); leaving, the view forgets it. Either way it draws again.
    auto* grid = dynamic_cast<VFormGrid*>(object);
    if (VFormGridView* view = grid != nullptr ? grid->GetView() : nullptr) {
      if (phase == VDragDropDragger::kFeedbackLeave) view->ClearDropFeedback();
      view->Invalidate(1);
    }
  }
  if (shows && painter != nullptr) {
    // The object grown by 3 within what shows of it (grown alike), and the
    // element under the mouse, framed alike; the bar over the element, or
    // under the last one of an object with elements.
    const Rect clip = Grown(GetFormObjectVisibleRect(object), kFeedbackOutset);
    if (frameIt) FrameXor(painter, inWindow, Grown(inWindow, kFeedbackOutset), clip);
    if (row > 0 && frameIt && !listBox) FrameXor(painter, inWindow, element, clip);
    if (bar && row > 0) BarXor(painter, inWindow, Grown(element, 1), clip);
    if (bar && row <= 0 && HasDropElements(object->GetObjectRecord()))
      BarXor(painter, inWindow, element, clip);
  }
  if (phase != VDragDropDragger::kFeedbackLeave) {
    targetRow = row;
    if (dragger != nullptr) {
      // Moves within this rectangle stay with the element; leaving it, the
      // feedback moves to the next.
      const Rect at = row > 0 ? element : inWindow;
      dragger->SetTargetRect(VRect(originH + (at.left - inWindow.left),
                                   originV + (at.top - inWindow.top), at.right - at.left,
                                   at.bottom - at.top));
    }
  }
}

void FrameQ7Object::PrepareDrag(VDragger* drag, const VClic& click) {
  const Rect inWindow = object != nullptr ? object->GetRectInWindow(-1) : Rect{0, 0, 0, 0};
  SInt32 originH = 0, originV = 0;
  GetScreenOrigin(&originH, &originV);
  Rect outline = inWindow;
  const Point global{PinToWord(SInt64(click.clickV) + originV),
                     PinToWord(SInt64(click.clickH) + originH)};
  dragRow = object != nullptr
                ? GetDropElementAt(drag, object->GetObjectRecord(), true, global, &outline)
                : -1;
  if (dragRow <= 0) outline = inWindow;
  if (drag != nullptr) {
    // The outline in the frame's coordinates; the feedback rectangle global.
    const VRect local(outline.left - inWindow.left, outline.top - inWindow.top,
                      outline.right - outline.left, outline.bottom - outline.top);
    drag->SetDragShape(new VRegion(local));
    drag->SetTargetRect(VRect(originH + local.GetLeft(), originV + local.GetTop(), local.GetWidth(),
                              local.GetHeight()));
  }
  RecordDragSource(drag);
}

void FrameQ7Object::RecordDragSource(VDragger* drag) {
  using R = shell::DropRecord;
  Handle source = object != nullptr ? object->GetObjectRecord() : nullptr;
  shell::DropRecord* record =
      BeginDragSource(drag, FormSlotId(source), dragRow, PropertiesIdOf(this), GetAreaRef());
  if (record == nullptr) return;
  RefreshSourceIdentity(*record, source);
  WriteObjectReference(record->At(R::kSourceReference), source, DataEntryContextOf(object));
}

void FrameQ7Object::Drop(VDragger* drag, FrameQ7* source) {
  using R = shell::DropRecord;
  if (object == nullptr) return;
  // Dropped back where it came from: the source frame and the frame the
  // locator made are two frames of one object.
  if (source != nullptr && source->GetObject() == object && targetRow == source->dragRow) return;
  saisierec* context = DataEntryContextOf(object);
  if (context == nullptr) return;
  shell::DropRecord& target = context->dropRecord;
  if (const shell::DropRecord* from = SourceProcessRecord(source, drag))
    target.CopyFrom(*from);
  else
    target.Clear();
  WriteTargetSide(target, drag, source, GetWindowRef());
  target.SetLong(R::kTargetObject, FormSlotId(object->GetObjectRecord()));
  WriteObjectReference(target.At(R::kTargetReference), object->GetObjectRecord(), context);
}

// ---- FrameQ7PlugIn

FrameQ7PlugIn::FrameQ7PlugIn(VFormObject* object, VWindow* host) : FrameQ7Object(object, host) {}

namespace {

// Asks the area: the event with the drop record's id as its message and the
// drag's global position; the area's answer is left in the modifiers.
UInt16 AskArea(VFormObject* area, UInt16 what, UInt32 message, VDragger* drag) {
  SInt32 h = 0, v = 0;
  if (drag != nullptr) drag->GetMousePosition(&h, &v);
  ExternalAreaEvent = EventRecord{what, message, 0, Point{PinToWord(v), PinToWord(h)}, 0};
  CallExternalArea(area->GetContext(), area, kAreaSendAsIs);
  return ExternalAreaEvent.modifiers;
}

}  // namespace

bool FrameQ7PlugIn::CanAcceptDrag(VDragger* drag, void* data) {
  if (shell::CurrentProcessRecord() == nullptr) return false;
  if (object == nullptr || object->GetContext() == nullptr) return ObjectAccepts(drag, data);
  return WithDialogContext(object, [&] {
    using R = shell::DropRecord;
    shell::DropRecord* record = CurrentDropRecord();
    // What the area reads of the drag: the source's identity, both sides'
    // properties and the drag.
    auto* source = dynamic_cast<FrameQ7*>(drag != nullptr ? drag->GetSource() : nullptr);
    VFormObject* sourceObject = source != nullptr ? source->GetObject() : nullptr;
    RefreshSourceIdentity(*record, sourceObject ? sourceObject->GetObjectRecord() : nullptr);
    record->SetLong(R::kSourceProperties, PropertiesIdOf(source));
    record->SetLong(R::kTargetProperties, PropertiesIdOf(this));
    record->SetLong(R::kDragReference, drag != nullptr ? SInt32(drag->GetRegistryId()) : 0);
    // The area finds the record by the message's id while the call runs.
    ScopedAreaHostRecord named(record->Data(), R::kSize);
    if (AskArea(object, kAreaDragEnterEvent, named.id(), drag) == kAreaAnswerOK) {
      areaAnswered = 1;
      return ObjectAccepts(drag, data);
    }
    if (!ObjectAccepts(drag, data)) return false;
    const UInt16 answer = AskArea(object, kAreaDragAcceptEvent, named.id(), drag);
    if (answer == kAreaAnswerOK || answer == kAreaAnswerNO) {
      areaAnswered = 1;
      return answer == kAreaAnswerOK;
    }
    // Anything else: accepted only by an area that left the word alone.
    areaAnswered = 0;
    return answer == 0;
  });
}

void FrameQ7PlugIn::DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase,
                                     VPainter* painter, void* data) {
  if (areaAnswered == 0 || object == nullptr || object->GetContext() == nullptr) {
    FrameQ7Object::DrawDragFeedback(dragger, point, phase, painter, data);
    return;
  }
  const Rect inWindow = object->GetRectInWindow(-1);
  SInt32 originH = 0, originV = 0;
  GetScreenOrigin(&originH, &originV);
  const Point global{PinToWord(SInt64(point.GetY()) + originV),
                     PinToWord(SInt64(point.GetX()) + originH)};
  auto* source = dynamic_cast<FrameQ7*>(dragger != nullptr ? dragger->GetSource() : nullptr);
  AreaFeedbackBlock block;
  block.Fill(PropertiesIdOf(source), dragger != nullptr ? SInt32(dragger->GetRegistryId()) : 0,
             inWindow, global, SInt16(phase));
  // The area is asked in the running process: a drag runs to its end in
  // the process it started in, and only the scheduler changes processes.
  const UInt16 answer = WithDialogContext(object, [&] {
    ScopedAreaHostRecord named(block.bytes, AreaFeedbackBlock::kSize);
    ExternalAreaEvent = EventRecord{kAreaDragFeedbackEvent, named.id(), 0, global, 0};
    CallExternalArea(object->GetContext(), object, kAreaSendAsIs);
    return ExternalAreaEvent.modifiers;
  });
  if (answer != kAreaAnswerOK) return;
  if (phase != VDragDropDragger::kFeedbackMove && painter != nullptr) {
    const Rect clip = Grown(GetFormObjectVisibleRect(object), kFeedbackOutset);
    FrameXor(painter, inWindow, Grown(inWindow, kFeedbackOutset), clip, true);
  }
  if (phase != VDragDropDragger::kFeedbackLeave) {
    targetRow = -1;
    if (dragger != nullptr) {
      const Rect at = block.GetRect();
      dragger->SetTargetRect(VRect(originH + (at.left - inWindow.left),
                                   originV + (at.top - inWindow.top), at.right - at.left,
                                   at.bottom - at.top));
    }
  }
}

SInt32 FrameQ7PlugIn::GetAreaRef() {
  return object != nullptr ? VariableObjectRecord::areaReference::Get(object->GetObjectRecord())
                           : 0;
}

// ---- FrameQ7External

namespace {

VRect PortBounds(WindowRef window) {
  if (window == nullptr) return VRect(0, 0, 0, 0);
  Rect r;
  GetWindowBounds(window, kWindowContentRgn, &r);
  return VRect(0, 0, r.right - r.left, r.bottom - r.top);
}

}  // namespace

FrameQ7External::HostChoice FrameQ7External::ChooseHost(WindowRef window) {
  HostChoice choice;
  if (window == nullptr) return choice;
  choice.host = VWindow::FindByWindowRef(window);
  if (choice.host == nullptr) {
    // The frame owns the framework window made for it (its destructor).
    choice.host = new VWindow(nullptr, window);
    choice.made = true;
  }
  return choice;
}

FrameQ7External::FrameQ7External(WindowRef window, SInt32 areaRef, VDragDropProperties* properties)
    : FrameQ7External(ChooseHost(window), window, areaRef, properties) {}

FrameQ7External::FrameQ7External(HostChoice host, WindowRef window, SInt32 areaRef,
                                 VDragDropProperties* properties)
    : FrameQ7(host.host, PortBounds(window), host.made),
      dropProperties(properties),
      window(window),
      areaRef(areaRef) {}

namespace {

// Sends the window's area an event with the drag's global position; the
// area's answer is left in the modifiers (0 when the window has no entry).
UInt16 AskWindowArea(WindowRef window, UInt16 what, UInt32 message, UInt32 when, Point where) {
  const SInt16 index = shell::FindExternalWindowIndex(window);
  if (index == 0) return 0;
  ExternalAreaEvent = EventRecord{what, message, when, where, 0};
  shell::SendExternalWindowEvent(index, 1);
  return ExternalAreaEvent.modifiers;
}

Point DragGlobal(VDragger* drag) {
  SInt32 h = 0, v = 0;
  if (drag != nullptr) drag->GetMousePosition(&h, &v);
  return Point{PinToWord(v), PinToWord(h)};
}

}  // namespace

bool FrameQ7External::CanAcceptDrag(VDragger* drag, void*) {
  using R = shell::DropRecord;
  if (shell::CurrentProcessRecord() == nullptr) return false;
  shell::DropRecord* record = CurrentDropRecord();
  auto* source = dynamic_cast<FrameQ7*>(drag != nullptr ? drag->GetSource() : nullptr);
  VFormObject* sourceObject = source != nullptr ? source->GetObject() : nullptr;
  RefreshSourceIdentity(*record, sourceObject ? sourceObject->GetObjectRecord() : nullptr);
  record->SetLong(R::kSourceProperties, PropertiesIdOf(source));
  // The window table's properties are no record's: nothing names them.
  record->SetLong(R::kTargetProperties, 0);
  record->SetLong(R::kDragReference, drag != nullptr ? SInt32(drag->GetRegistryId()) : 0);
  ScopedAreaHostRecord named(record->Data(), R::kSize);
  const UInt16 answer =
      AskWindowArea(window, kAreaDragAcceptEvent, named.id(), 0, DragGlobal(drag));
  areaAnswered = answer == kAreaAnswerOK || answer == kAreaAnswerNO ? 1 : 0;
  return answer == kAreaAnswerOK;
}

void FrameQ7External::DrawDragFeedback(VDragger* dragger, const VPoint&, SInt32 phase,
                                       VPainter* painter, void*) {
  if (areaAnswered == 0 || window == nullptr) return;
  Rect bounds{0, 0, 0, 0};
  GetWindowPortBounds(window, &bounds);
  const Point global = DragGlobal(dragger);
  auto* source = dynamic_cast<FrameQ7*>(dragger != nullptr ? dragger->GetSource() : nullptr);
  AreaFeedbackBlock block;
  block.Fill(PropertiesIdOf(source), dragger != nullptr ? SInt32(dragger->GetRegistryId()) : 0,
             bounds, global, SInt16(phase));
  Rect answered = bounds;
  {
    ScopedAreaHostRecord named(block.bytes, AreaFeedbackBlock::kSize);
    if (AskWindowArea(window, kAreaDragFeedbackEvent, named.id(), 0, global) == kAreaAnswerOK) {
      answered = block.GetRect();
    } else {
      // The area's own rectangle, framed here unless it says otherwise.
      UInt8 copy[8];
      platform::WriteBE16(copy, UInt16(bounds.top));
      platform::WriteBE16(copy + 2, UInt16(bounds.left));
      platform::WriteBE16(copy + 4, UInt16(bounds.bottom));
      platform::WriteBE16(copy + 6, UInt16(bounds.right));
      ScopedAreaHostRecord rect(copy, sizeof copy);
      const UInt16 drawn =
          AskWindowArea(window, kAreaDragFeedbackRectEvent, rect.id(), UInt32(phase), global);
      answered = Rect{SInt16(platform::ReadBE16(copy)), SInt16(platform::ReadBE16(copy + 2)),
                      SInt16(platform::ReadBE16(copy + 4)), SInt16(platform::ReadBE16(copy + 6))};
      if (drawn == 0 && phase != VDragDropDragger::kFeedbackMove && painter != nullptr)
        FrameXor(painter, bounds, Grown(answered, kFeedbackOutset), bounds, true);
    }
  }
  if (phase != VDragDropDragger::kFeedbackLeave) {
    targetRow = -1;
    if (dragger != nullptr) {
      SInt32 h = 0, v = 0;
      GetScreenOrigin(&h, &v);
      dragger->SetTargetRect(VRect(h + answered.left, v + answered.top,
                                   answered.right - answered.left, answered.bottom - answered.top));
    }
  }
}

void FrameQ7External::PrepareDrag(VDragger*, const VClic&) {}

void FrameQ7External::RecordDragSource(VDragger* drag) {
  using R = shell::DropRecord;
  // The window table's properties are no record's: nothing names them.
  shell::DropRecord* record = BeginDragSource(drag, 0, dragRow, 0, areaRef);
  if (record == nullptr) return;
  RefreshSourceIdentity(*record, nullptr);
  std::memset(record->At(R::kSourceReference), 0, 8);
}

void FrameQ7External::Drop(VDragger* drag, FrameQ7* source) {
  using R = shell::DropRecord;
  auto* from = dynamic_cast<FrameQ7External*>(source);
  if (from != nullptr && from->window == window && targetRow == from->dragRow) return;
  // The current data-entry context of the process that owns the window.
  const SInt16 process = shell::GetWindowProcess(window);
  shell::taskuser* owner = process > 0 ? shell::GetProcessContext(process) : nullptr;
  auto* context =
      owner != nullptr ? static_cast<saisierec*>(owner->currentInputFormContext) : nullptr;
  if (context == nullptr) return;
  shell::DropRecord& target = context->dropRecord;
  target.CopyFrom(owner->dropRecord);
  WriteTargetSide(target, drag, source, window);
  target.SetLong(R::kTargetObject, 0);
  std::memset(target.At(R::kTargetReference), 0, 8);
}

// ---- the locator

DropFrameLocatorQ7::DropFrameLocatorQ7() = default;

DropFrameLocatorQ7::~DropFrameLocatorQ7() {
  // Newest first, so a host made for the first frame outlives the others.
  while (!frames_.empty()) frames_.pop_back();
}

FrameQ7Object* FindOrMakeObjectFrame(Handle record, std::vector<FrameQ7Ptr>& frames) {
  VFormObject* object = record != nullptr ? VFormObject::OfRecord(record) : nullptr;
  if (object == nullptr) return nullptr;
  for (auto& frame : frames)
    if (frame->GetObject() == object) return static_cast<FrameQ7Object*>(frame.get());
  VWindow* host = GetOwnerFrame(object);
  if (host == nullptr) return nullptr;
  FrameQ7Object* made = IsExternalAreaObject(record) ? new FrameQ7PlugIn(object, host)
                                                     : new FrameQ7Object(object, host);
  frames.emplace_back(made);
  return made;
}

VFrame* DropFrameLocatorQ7::FindDropFrame(VDragger* drag, WindowRef window, const VPoint& point) {
  VFrame* found = VDropFrameLocator::FindDropFrame(drag, window, point);
  // The frames of this layer are asked below, object by object.
  if (found != nullptr && found->GetFrameType() == kFrameQ7Type) found = nullptr;
  const auto isTextEdit = VDropFrameLocatorVFrameTextEdit::GetTextEditTest();
  if (found != nullptr && !(isTextEdit != nullptr && isTextEdit(found))) return found;
  // A text entry frame stands only while no process runs.
  VFrame* answer = shell::CurrentProcessRecord() == nullptr ? found : nullptr;
  if (window == nullptr) return answer;

  auto* formWindow = dynamic_cast<VFormWindow*>(VWindow::FindByWindowRef(window));
  VFormContext* context = formWindow != nullptr ? formWindow->GetFormContext() : nullptr;
  if (context == nullptr || context->form == nullptr) return answer;

  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  SetPortWindowPort(window);
  const Point moved = {PinToWord(SInt64(point.GetY()) + context->scrollV),
                       PinToWord(SInt64(point.GetX()) + context->scrollH)};
  for (Handle record = FormRecord::PageFirst(context->form, context->currentPage);
       record != nullptr; record = FormObjectRecord::next::GetHandle(record)) {
    if (!IsDropKind(FormObjectRecord::kind::Get(record))) continue;
    VFormObject* object = VFormObject::OfRecord(record);
    if (object == nullptr) continue;
    const auto* properties = static_cast<const VDragDropProperties*>(object->GetDragSettings());
    if (!PointInDropRect(properties, FormObjectRecord::GetRect(record), moved)) continue;
    FrameQ7Object* candidate = FindOrMakeObjectFrame(record, frames_);
    if (candidate == nullptr) continue;
    // The last record of the list (drawn on top) decides, even by refusing.
    answer = candidate->CanAcceptDrag(drag, nullptr) ? candidate : nullptr;
  }
  SetPort(savedPort);
  return answer;
}

}  // namespace forms

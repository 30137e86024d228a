/*
 * Starts drags from form objects, selected text and external windows, and hands drags begun
 * elsewhere to the frame under the mouse. Each start function turns the click into its source
 * frame's coordinates, builds a dragger on the stack, fills it and runs TrackDrag. The target's
 * window then leads to a data-entry context, whose drop record is the answer. That record stays
 * inside the context, so callers get a borrowed pointer, or null when there was no drag or no such
 * context.
 */
#include "FormDrags.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "FrameQ7.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VDragScrap.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Events.h"
#include "platform/ui/Drag.h"

namespace forms {

namespace {

// The display kind a drag never starts from (hierarchical lists only
// without excludeHList).
constexpr UInt8 kPlugInAreaDisplayKind = 11;
// Pixels the mouse must move, in either direction, before a drag starts.
constexpr SInt32 kDragThreshold = 2;

// Each of the three kinds keeps its drag properties in its own record layout, so the kind must be
// checked before the field is read. Other kinds give null.
const VDragDropProperties* PropertiesOf(Handle record) {
  switch (FormObjectRecord::kind::Get(record)) {
    case kFieldObject:
      return static_cast<const VDragDropProperties*>(
          FieldObjectRecord::dragProperties::Get(record));
    case kVariableObject:
      return static_cast<const VDragDropProperties*>(
          VariableObjectRecord::dragProperties::Get(record));
    case kListBoxObject:
      return static_cast<const VDragDropProperties*>(
          ListBoxObjectRecord::dragProperties::Get(record));
    default: return nullptr;
  }
}

// Adds the content area's screen origin: with content at left 50, top 100, the window position h
// 10, v 20 becomes h 60, v 120. A null window leaves the origin at zero, so the position comes
// back unchanged.
Point WindowToGlobal(WindowRef window, SInt32 h, SInt32 v) {
  Rect content{0, 0, 0, 0};
  if (window != nullptr) GetWindowBounds(window, kWindowContentRgn, &content);
  return Point{SInt16(v + content.top), SInt16(h + content.left)};
}

// The target window's copy that the drop filled, read before the dragger
// deletes the target frames.
shell::DropRecord* FilledCopyOf(VFrame* target) {
  // The cast also turns a null target, a drag that landed nowhere, into a null answer.
  auto* frame = dynamic_cast<FrameQ7*>(target);
  if (frame == nullptr) return nullptr;
  saisierec* context = DataEntryContextOfWindow(frame->GetWindowRef());
  return context != nullptr ? &context->dropRecord : nullptr;
}

}  // namespace

bool IsDraggableObject(Handle record, bool excludeHList) {
  if (record == nullptr) return false;
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  if (kind == kVariableObject) {
    // The display kind is a field of variable records, so it is read only once the kind is known.
    const UInt8 display = VariableObjectRecord::displayKind::Get(record);
    if (display == kPlugInAreaDisplayKind) return false;
    if (excludeHList && display == kHierarchicalListDisplayKind) return false;
  } else if (kind != kFieldObject && kind != kListBoxObject) {
    return false;
  }
  // Passing the kind tests is not enough: an object without properties, or whose properties count
  // no flavors, cannot start a drag.
  const VDragDropProperties* properties = PropertiesOf(record);
  return properties != nullptr && properties->CountFlavors(true, false) > 0;
}

OSErr ReceiveDragFromElsewhere(WindowRef window, void*, DragRef drag) {
  // A drag that already has a dragger is left to it; a second one here would deliver the same drop
  // again.
  if (drag == nullptr || VDragger::GetDraggerFromDrag(drag) != nullptr) return noErr;
  VDragDropDragger receiving(drag);
  receiving.SetLocator(new DropFrameLocatorQ7);
  Point mouse{0, 0};
  GetDragMouse(drag, &mouse, nullptr);
  Rect content{0, 0, 0, 0};
  GetWindowBounds(window, kWindowContentRgn, &content);
  // Locating takes window coordinates, while the drop below takes the target's own: with content
  // left at 100 and the target's screen left at 130, a mouse at 150 is 50 for the search and 20
  // for the drop.
  VFrame* target =
      receiving.LocateFrame(window, VPoint(mouse.h - content.left, mouse.v - content.top));
  if (target == nullptr) return dragNotAcceptedErr;
  SInt32 h = 0, v = 0;
  target->GetScreenOrigin(&h, &v);
  target->ReceiveDrop(&receiving, VPoint(mouse.h - h, mouse.v - v), nullptr);
  return noErr;
}

// Blocks, polling the mouse until it leaves the threshold or the button is released. Moving from
// 100 to 102 keeps waiting; 103 starts the drag. False means the press was a plain click.
bool WaitMouseMovedFrom(Point from) {
  while (Button()) {
    Point now;
    GetGlobalMouse(&now);
    if (std::abs(SInt32(now.h) - from.h) > kDragThreshold ||
        std::abs(SInt32(now.v) - from.v) > kDragThreshold)
      return true;
  }
  return false;
}

shell::DropRecord* StartObjectDrag(VFormObject* object, const VClic& click, UInt32 actions,
                                   const std::vector<DragFlavor>* flavors, bool textDrag,
                                   bool* started) {
  if (textDrag) return StartTextDrag(object, click, actions, flavors, started);
  if (started != nullptr) *started = false;
  VWindow* host = GetOwnerFrame(object);
  if (object == nullptr || host == nullptr) return nullptr;
  // The click is in window coordinates, the mouse is polled in global ones.
  if (!WaitMouseMovedFrom(WindowToGlobal(host->GetWindowRef(), click.clickH, click.clickV)))
    return nullptr;

  // Declared outside the dragger's block, so the source frame outlives the dragger that refers to
  // it.
  FrameQ7Ptr frame(IsExternalAreaObject(object->GetObjectRecord())
                       ? static_cast<FrameQ7*>(new FrameQ7PlugIn(object, host))
                       : new FrameQ7Object(object, host));
  FrameQ7* source = frame.get();
  // Set before tracking, so a caller can tell a drag that ended without an answer from a click
  // that never became one.
  if (started != nullptr) *started = true;
  VClic local = click;
  local.clickH = click.clickH - source->GetLeft();
  local.clickV = click.clickV - source->GetTop();

  shell::DropRecord* answer = nullptr;
  {
    VDragDropDragger dragger(source, &local, actions);
    dragger.SetLocator(new DropFrameLocatorQ7);
    source->PrepareDrag(&dragger, local);
    // Flavors from the caller are added after PrepareDrag, and then the pending entry is not
    // accepted.
    if (flavors != nullptr) {
      for (const DragFlavor& f : *flavors)
        (void)dragger.GetScrap()->PutFlavor(f.type, f.data, f.size);
    } else if (object->HasTextEditor()) {
      // The drag carries the entry as it stands.
      (void)object->AcceptEntry(false);
    }
    dragger.TrackDrag();
    answer = FilledCopyOf(dragger.GetTarget());
  }
  return answer;
}

shell::DropRecord* StartTextDrag(VFormObject* object, const VClic& click, UInt32 actions,
                                 const std::vector<DragFlavor>* flavors, bool* started) {
  if (started != nullptr) *started = false;
  auto* editor =
      object != nullptr ? dynamic_cast<VFrameTextEdit*>(object->GetTextEditor()) : nullptr;
  if (editor == nullptr) return nullptr;
  // The click in the editor's own coordinates, and the text offset under it.
  SInt32 h = 0, v = 0;
  editor->GetOrigin(&h, &v);
  VClic local = click;
  local.clickH = click.clickH - h;
  local.clickV = click.clickV - v;
  SInt32 start = 0, end = 0;
  editor->GetSelection(&start, &end);
  // Only a selection can be dragged; an insertion point has nothing to carry.
  if (start >= end) return nullptr;
  const SInt32 offset = editor->PointToOffset(local.clickH, local.clickV);
  // The end is exclusive: with characters 3 to 7 selected, offsets 3 to 6 start a drag and 7 does
  // not.
  if (offset < start || offset >= end) return nullptr;
  if (!WaitMouseMovedFrom(WindowToGlobal(editor->GetWindowRef(), click.clickH, click.clickV)))
    return nullptr;
  if (started != nullptr) *started = true;

  shell::DropRecord* answer = nullptr;
  {
    VDragDropDragger dragger(editor, &local, actions);
    dragger.SetLocator(new VDropFrameLocatorVFrameTextEdit);
    if (flavors != nullptr) {
      for (const DragFlavor& f : *flavors)
        (void)dragger.GetScrap()->PutFlavor(f.type, f.data, f.size);
    } else {
      VText selected;
      (void)editor->GetTextRange(selected, start, end);
      // Room for two bytes a character plus one, then cut to the length ToBlock reports: five
      // characters get 11 bytes, and the flavor carries only those written.
      std::string bytes(size_t(selected.GetLength()) * 2 + 1, '\0');
      bytes.resize(size_t(selected.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman)));
      (void)dragger.GetScrap()->PutFlavor('TEXT', bytes.data(), SInt32(bytes.size()));
    }
    dragger.TrackDrag();
    // Any frame type will do as target here, as the context is found from its window alone,
    // without FilledCopyOf's cast.
    VFrame* target = dragger.GetTarget();
    saisierec* context =
        target != nullptr ? DataEntryContextOfWindow(target->GetWindowRef()) : nullptr;
    answer = context != nullptr ? &context->dropRecord : nullptr;
  }
  return answer;
}

shell::DropRecord* StartExternalWindowDrag(WindowRef window, SInt32 areaRef,
                                           VDragDropProperties* properties, const VClic& click,
                                           UInt32 actions) {
  if (window == nullptr) return nullptr;
  FrameQ7Ptr frame(new FrameQ7External(window, areaRef, properties));
  FrameQ7& source = *frame;
  // Here the click is in screen coordinates, unlike in the two functions above, so the frame's
  // screen origin is subtracted. There is no wait for movement either: tracking starts at once.
  VClic local = click;
  SInt32 h = 0, v = 0;
  source.GetScreenOrigin(&h, &v);
  local.clickH = click.clickH - h;
  local.clickV = click.clickV - v;
  shell::DropRecord* answer = nullptr;
  {
    VDragDropDragger dragger(&source, &local, actions);
    dragger.SetLocator(new DropFrameLocatorQ7);
    source.RecordDragSource(&dragger);
    dragger.TrackDrag();
    // No fall-back to the window's process here: only an attached context.
    answer = FilledCopyOf(dragger.GetTarget());
  }
  return answer;
}

}  // namespace forms

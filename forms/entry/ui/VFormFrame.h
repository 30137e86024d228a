// VFormFrame: a form object that hosts a framework frame (a VFrame tree) in
// its rectangle. Everything that happens to the object is passed to the
// hosted frame in the frame's own coordinates: clicks, the wheel, mouse
// moves, keys, the focus, idle time, moves and resizes, and drawing, with
// the painter's origin at the object's top-left. The list box object is the
// subclass that builds a real tree (its list view, columns and headers);
// the base hosts whatever frame its subclass hands it.
//
// Frame events (14, 15, 35, 36, 37 and the flush) run through one operation
// that claims the pending script context (FrameScriptRefs.h), so that the
// sub-object the context names runs its method before the frame's own.
// Each frame event takes the next stamp; a frame event raised from inside
// another's method gets its own, finds the context claimed by the outer one,
// and leaves it alone.
//
// The object reads its record as a list box record (ListBoxObjectRecord of
// forms/runtime/FormRecords.h): the variable name and scope, the method id
// and mask, the look number and the current sub-object field.
#pragma once

#include <vector>

#include "forms/entry/ui/FrameScriptRefs.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/MacTypes.h"

class VFrame;

namespace forms {

// The owner side of a hosted frame: its sub-object references and the
// pending script context, both owned.
class IFrameOwner {
 public:
  IFrameOwner() = default;
  // Deletes the script context and every sub-object reference.
  virtual ~IFrameOwner();
  IFrameOwner(const IFrameOwner&) = delete;
  IFrameOwner& operator=(const IFrameOwner&) = delete;

  // The owner's flags for its frame: none (0) in the base.
  virtual SInt32 GetOwnerFlags();
  // The hosted frame tells that its layout changed; nothing in the base.
  virtual void FrameLayoutChanged();

  // Appends a reference; the owner deletes it.
  void AddSubObjectRef(VSubObjectScriptRef* reference);
  // Stores the context for the next frame event, deleting the one pending
  // (null: none pending).
  void SetScriptContext(VFrameScriptContext* context);
  VFrameScriptContext* GetScriptContext() const { return scriptContext; }
  // The last result of the reference with that id; false when none has it.
  bool GetSubObjectResult(SInt16 id, SInt32* result) const;
  const std::vector<VSubObjectScriptRef*>& GetSubObjectRefs() const { return subObjects; }

 protected:
  std::vector<VSubObjectScriptRef*> subObjects;
  VFrameScriptContext* scriptContext = nullptr;
};

class VFormFrame : public VFormObject, public IFrameOwner {
 public:
  // The object takes idle time from the start.
  VFormFrame(VFormContext* context, Handle objectRecord, SInt32 page);
  // Deletes the hosted frame, the context and the references.
  ~VFormFrame() override;

  SInt32 RunObjectMethod(SInt32 event) override;
  bool IsEventEnabled(SInt32 event, UInt8* reportedAs) override;
  void GetDataSource(PointerRecord& out) override;
  SInt16 GetObjectMethodId() override;
  bool GetObjectEventMask(UInt32 out[2]) override;
  bool HasTextEditor() override;
  void Draw(VPainter* painter, bool drawValueOnly) override;
  void Idle() override;
  void Click(const VClic& click) override;
  void MouseWheel(const EventRecord& wheel) override;
  void MouseEnter(Point point, SInt32 row) override;
  void MouseLeave(Point point) override;
  void MouseMoved(Point point) override;
  bool HandleKey(const VKeySwitch& key) override;
  void GotFocus(SInt32 reason) override;
  bool LostFocus(bool raise) override;
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  bool HitTest(Point point, SInt32 row) override;
  bool CanHaveFocus() override;
  bool AcceptsFocus(SInt32 reason) override;
  void AdjustCursor(Point point) override;
  // The hosted frame leaves the window that goes (the object keeps it).
  void OwnerWindowGoing(VFormWindow* window) override;

  // -- own virtual operations --
  // Moves and sizes the frame to the object's drawing rectangle within its
  // visible area (window coordinates), without redrawing.
  virtual void PlaceFrame(VFrame* frame);
  // Raises the pending script context's event, when events are raised.
  virtual void FlushFrameEvents();
  // The object's border through its look, when the record names a look.
  virtual void DrawBorder();

  // The frame event: claims the pending context when no outer frame event
  // holds it, raises its event (kFrameOwnEvent: `event`; nothing when both
  // stand for the frame's own), then clears every last result. Answers the
  // raise's answer, 0 when nothing was raised.
  SInt32 RunFrameEvent(SInt32 event);

  VFrame* GetHostedFrame() const { return hostedFrame; }
  // The object takes over the frame (deleting the one it hosted).
  void AdoptHostedFrame(VFrame* frame);
  SInt32 GetEventStamp() const { return eventStamp; }
  bool RaisesEvents() const { return raiseEvents != 0; }

 protected:
  // The point of the form window in the hosted frame's coordinates.
  Point ToFrame(Point windowPoint) const;

  VFrame* hostedFrame = nullptr;
  SInt32 eventStamp = 0;
  UInt8 raiseEvents = 1;

 private:
  // Runs one reference's method for the event (already tested).
  void RunSubObjectMethod(VSubObjectScriptRef& reference, SInt32 toRun);
};

}  // namespace forms

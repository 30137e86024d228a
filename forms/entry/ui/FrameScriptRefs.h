// The sub-objects of a form frame and the context of one frame event.
//
// A form frame (VFormFrame.h) hosts a framework frame whose parts the user
// sees as objects of their own, the columns and headers of a list box. Each
// such part that carries a method and an event set is registered with the
// frame as a VSubObjectScriptRef. Before the frame raises an event that one
// part caused, its owner stores a VFrameScriptContext naming that part (or
// every part, or none); the next frame event claims the context, runs the
// methods it names, and deletes it.
#pragma once

#include <memory>

#include "framework/core/VObject.h"
#include "framework/system/VPointer.h"
#include "platform/MacTypes.h"

namespace forms {

class VSubObjectScriptRef : public VObject {
 public:
  // A part named `name` (at most 31 characters) whose method has the code
  // id `id` (0: no method) and the two event mask words.
  VSubObjectScriptRef(ConstStr255Param name, SInt16 id, UInt32 mask1, UInt32 mask2);
  // Frees the loaded method.
  ~VSubObjectScriptRef() override;
  VSubObjectScriptRef(const VSubObjectScriptRef&) = delete;
  VSubObjectScriptRef& operator=(const VSubObjectScriptRef&) = delete;

  // The part's pointer record (its variable): a copy of the one it owns;
  // without one, a pointer to nothing (kind 0, no name).
  virtual void GetPointerRecord(PointerRecord& out) const;
  // The Self of the part's method for an event: the part's pointer record
  // here; a part whose Self depends on the event (a list box column's
  // header events) answers its own.
  virtual void GetDataPointer(SInt32 event, PointerRecord& out) const;

  // Whether the event set takes the event, and the event the method then
  // gets: a double click the set lacks runs as the click when the set has
  // that. Codes outside 0..63 are never taken.
  bool TakesEvent(SInt32 event, SInt32* toRun) const;

  // The owned pointer record; null gives none.
  void SetPointerRecord(const PointerRecord* record);
  void GetName(Str255 out) const;
  SInt16 GetId() const { return fId; }
  SInt32 GetLastResult() const { return fLastResult; }
  SInt16 GetBusy() const { return fBusy; }

 private:
  friend class VFormFrame;

  Str31 fName = {0};
  SInt16 fId = 0;
  UInt32 fMask[2] = {0, 0};
  // The method's lines and their count, loaded at its first run.
  Handle fMethodCode = nullptr;
  SInt16 fMethodLines = 0;
  SInt16 fBusy = 0;
  SInt32 fLastResult = 0;
  std::unique_ptr<PointerRecord> fPointer;
};

// The kinds of a script context.
enum : UInt8 {
  kScriptEverySubObject = 0,  // every sub-object's method runs
  kScriptOneSubObject = 1,    // only the sub-object of the context's id
  kScriptFrameOnly = 2,       // none: only the form frame's own method
};
// The context's event that stands for the event the frame raises itself.
constexpr UInt8 kFrameOwnEvent = 255;

class VFrameScriptContext : public VObject {
 public:
  // A context of `kind` for `event` (kFrameOwnEvent: the frame's own);
  // `id` names the sub-object of a kind-1 context; `record`, when given,
  // is the sub-object's pointer record, copied.
  VFrameScriptContext(UInt8 event, UInt8 kind, SInt16 id, const PointerRecord* record);

  UInt8 event = kFrameOwnEvent;
  UInt8 kind = kScriptFrameOnly;
  SInt16 id = 0;
  std::unique_ptr<PointerRecord> pointer;
  // The stamp of the frame event that claimed the context, while claimed.
  SInt32 stamp = 0;
  bool claimed = false;
};

}  // namespace forms

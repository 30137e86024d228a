// Text dropped into a control object's text frame. The drop arrives while
// the drag is tracked, inside whatever process tracks it; the text goes in
// later, in the process that owns the form, through an event queued for it
// that inserts the text itself when that process reads it.
#pragma once

#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"
#include "shell/Q7Event.h"

class VFrameTextEdit;
class VFrameTextEditDropInfo;

namespace forms {

class VFormObject;
class saisierec;

class FrameTextEditDropEvent : public shell::VQ7Event {
 public:
  FrameTextEditDropEvent(saisierec* context, VFormObject* target,
                         const VFrameTextEditDropInfo& info);
  // Moves the focus to the object and, when it took it, inserts the text at
  // the offset and raises event 45 on it. False when the form or the
  // object is gone or the focus stayed elsewhere.
  bool HandleInProcess(SInt16 n) override;

  saisierec* context = nullptr;
  Handle targetRecord = nullptr;  // the object, found again by its record
  VText text;
  SInt32 offset = 0;
  UInt8 options[4] = {0, 0, 0, 0};  // Shift, Option, Command, and one spare
};

// The drop handler of every control object's text frame (refCon: the
// object): queues the event for the process that owns the form's window;
// 1 when it was queued, else 0.
SInt32 QueueTextFrameDrop(VFrameTextEdit* frame, VFrameTextEditDropInfo* info, void* refCon);

}  // namespace forms

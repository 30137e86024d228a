// VTip: the one help-tip object. Its value is a flag the views read: 1 when
// the next tip waits for the tip delay (the user is acting: mouse-downs,
// keys, commands, focus changes set it), 0 when it shows at once (a tip was
// just showing). InitFramework makes it, TermFramework deletes it.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VPoint;
class VRect;
class VString;

class VTip : public VObject {
 public:
  VTip() = default;
  ~VTip() override;

  void SetTag(SInt32 value) { fTag = value; }
  SInt32 GetTag() const { return fTag; }

  // Asks the host to show a tip with the text (its first 255 characters)
  // over a frame: windowRect is the frame's rectangle in its window's
  // coordinates, point (when given) a point of the frame already offset by
  // the frame's origin. The host draws it; nothing without the engine.
  void Show(const VString& text, const VRect& windowRect, const VPoint* point);

 private:
  SInt32 fTag = 0;
};

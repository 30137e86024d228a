// VTip: the one help-tip object. Its value is a flag the views read: 1 when
// the next tip waits for the tip delay, 0 when it shows at once (a tip was
// just showing). InitFramework makes it, TermFramework deletes it.
#pragma once

#include "framework/core/VObject.h"

class VTip : public VObject {
 public:
  VTip() = default;
  ~VTip() override;

  void SetTag(SInt32 value) { fTag = value; }
  SInt32 GetTag() const { return fTag; }

 private:
  SInt32 fTag = 0;
};

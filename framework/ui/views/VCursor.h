// VCursor: the program's mouse cursor object, made at framework start-up.
#pragma once

#include "platform/MacTypes.h"

class VCursor {
 public:
  // Shows the cursor of the id; nothing when it is shown already.
  void Set(SInt32 id) { fCursorId = id; }
  SInt32 GetCurrent() const { return fCursorId; }

 private:
  SInt32 fCursorId = -2;
};

// The cursor object; null before framework start-up.
VCursor* TheCursor();

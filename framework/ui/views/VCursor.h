// VCursor: the program's mouse cursor, one object (TheCursor) made when the
// framework starts. Frames name the cursor they want by a number; the
// object remembers the number it shows and touches the screen only when the
// number changes.
//
// Ids: 0 the arrow; 1 to 4 the system cursors (I-beam, cross, plus, watch);
// -2 the watch (kept as 4); -1 shows nothing new but forgets the id, so the
// next id asked for is shown whatever it is; any other id the 'CURS'
// resource of that 16-bit id, the arrow when there is none.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class VCursor : public VObject {
 public:
  // Shows the watch.
  VCursor();
  ~VCursor() override = default;

  // Shows the cursor of the id; nothing when it is the one shown.
  void Set(SInt32 id);
  SInt32 GetCurrent() const { return fCursorId; }
  // Shows the cursor of the stored id.
  void Apply();

 private:
  SInt32 fCursorId = -2;
  CursHandle fCursorHandle = nullptr;
};

// The cursor object; null while the framework is not started.
VCursor* TheCursor();

// Lets the framework make TheCursor when it starts and delete it when it
// ends (members of HostHooks()); the program runs it before InitFramework.
void InstallFrameworkViewsHooks();

#include "framework/ui/views/VCursor.h"

#include "framework/system/FrameworkGlobals.h"
#include "platform/Resources.h"

namespace {
VCursor* gTheCursor = nullptr;
}  // namespace

VCursor::VCursor() { Apply(); }

void VCursor::Set(SInt32 id) {
  if (id == fCursorId) return;
  fCursorId = id;
  if (id != -1) Apply();
}

void VCursor::Apply() {
  if (fCursorHandle) {
    // The system's own cursors are not resources: the release refuses them.
    ReleaseResource(reinterpret_cast<Handle>(fCursorHandle));
    fCursorHandle = nullptr;
  }
  if (fCursorId == -2) fCursorId = 4;
  if (fCursorId != 0) {
    // Negative ids other than -2 are taken as their low 16 bits, as the
    // resource ids they name.
    fCursorHandle = GetCursor(SInt16(fCursorId));
  }
  // A resource too short to be a cursor shows the arrow, as a missing one.
  Cursor image;
  if (fCursorHandle && CursorFromHandle(fCursorHandle, &image))
    SetCursor(&image);
  else
    InitCursor();
}

VCursor* TheCursor() { return gTheCursor; }

void InstallFrameworkViewsHooks() {
  HostHooks().startViews = [] {
    if (!gTheCursor) gTheCursor = new VCursor;
  };
  HostHooks().endViews = [] {
    delete gTheCursor;
    gTheCursor = nullptr;
  };
}

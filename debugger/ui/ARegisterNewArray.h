// The kit's registries of four-character kinds and the functions that make
// them: the view-kind registry (standard views, lists, scrollers) that
// AWindowDesc::NewViewOfKind serves, and the window-kind registry ('stdw',
// a plain AWindowDesc). Both live from RegisterViewKinds at start-up to
// UnregisterViewKinds in the quit sequence.
#pragma once

#include "framework/core/VLongArray.h"
#include "framework/core/VObject.h"
#include "framework/core/VPtrArray.h"
#include "platform/MacTypes.h"
#include "shell/ShellHelpers.h"

namespace debugger {

// Makes a new view (in the window-kind registry, a new window description);
// null when memory is short.
using ACreatorProc = shell::VMsgHandler* (*)();

// Codes and creators in two parallel arrays: entry i of one belongs to entry
// i of the other. Duplicates are kept; the first pair of a code wins.
class ARegisterNewArray : public VObject {
 public:
  ARegisterNewArray();
  ~ARegisterNewArray() override;

  // Appends the pair; false when memory is short (nothing added).
  bool Register(OSType code, ACreatorProc creator);
  // The creator of the first pair of code, or null when absent (also in
  // *creator when given).
  ACreatorProc Lookup(OSType code, ACreatorProc* creator = nullptr) const;
  SInt32 Count() const;
  OSType CodeAt(SInt32 index) const;

 private:
  VLongArray codes_;
  VPtrArray creators_;
};

// The window kind of a plain description.
inline constexpr OSType kStandardWindowKind = 'stdw';

// Makes both registries and registers every kind; a second call replaces
// them. False when memory is short (no registry left).
bool RegisterViewKinds();
// Deletes both registries; nothing when none exists.
void UnregisterViewKinds();
// The registries, null outside RegisterViewKinds .. UnregisterViewKinds.
ARegisterNewArray* GetViewKindRegistry();
ARegisterNewArray* GetWindowKindRegistry();

}  // namespace debugger

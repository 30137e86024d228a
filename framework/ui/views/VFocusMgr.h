// VFocusMgr: which frame of a window has the keyboard focus.
#pragma once

#include <cstdint>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VFrame;
class VKeySwitch;

class VFocusMgr : public VObject {
 public:
  explicit VFocusMgr(VFrame* owner) : fOwner(owner) {}
  ~VFocusMgr() override = default;

  void Activate() {}
  void Deactivate() {}
  void EnsureFocus() {}
  bool CanResignFocus() { return true; }
  SInt32 HandleKey(const VKeySwitch& key, bool tabMoves) {
    (void)key;
    (void)tabMoves;
    return 1;
  }
  VFrame* GetFocus() const { return nullptr; }
  // True when the message is one of the manager's.
  bool HandleMessage(VFrame* sender, SInt32 message, intptr_t param);

 private:
  VFrame* fOwner;
  SInt32 fRefCount = 1;
};

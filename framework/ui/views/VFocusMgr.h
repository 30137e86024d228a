// VFocusMgr: which frame of a window (or of a component) has the keyboard
// focus. Frames never call it: their frame messages (-2000 to -1989, -999)
// climb the parent chain to the owner, which passes them to HandleMessage.
// The manager drives the frames back through their target operations, moves
// the focus along the Tab chain (frames in order of registration), hands
// keys to the focused frame and tells listening frames of each change.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VFrame;
class VKeySwitch;

// HandleKey's answers besides a frame's own: handled, not handled (the
// caller goes on with its shortcuts), Tab leaving the component forward or
// (with Shift) backward.
enum : SInt32 {
  kFocusKeyHandled = 0,
  kFocusKeyNotHandled = 1,
  kFocusKeyTabOutForward = 2,
  kFocusKeyTabOutBackward = 3,
};

class VFocusMgr : public VObject {
 public:
  // The owner counts as the one holder.
  explicit VFocusMgr(VFrame* owner);
  // Forgets every frame without touching them.
  ~VFocusMgr() override;
  VFocusMgr(const VFocusMgr&) = delete;
  VFocusMgr& operator=(const VFocusMgr&) = delete;

  // The component is entered: with no focus, the default frame takes it.
  void Activate();
  // The component is left: the focused frame resigns and nobody has the
  // focus (activation gives it to the default frame).
  void Deactivate();
  // Gives the focus to the default frame, else to the chain's first frame
  // that takes it, when nobody has it.
  void EnsureFocus();
  // Moves the focus to the next frame of the chain that can take it (round
  // to the start). A focus inside a nested component's manager moves there;
  // the Shift flag matters only to such a nested manager.
  void FocusNext(bool shift);
  bool CanResignFocus();
  // Hands a key-up to the focused frame (VFrame::KeyUp); nothing without a
  // focus.
  void KeyUp();
  // Tells the focused frame that input was committed into it
  // (VFrame::MarkModified with param); nothing without a focus.
  void SignalInput(SInt32 param);
  // Offers the key to the focused frame's key chain; an unhandled Tab moves
  // the focus (tabMoves) or leaves the component (answers 2 or 3).
  SInt32 HandleKey(const VKeySwitch& key, bool tabMoves);
  // True when the message is one of the manager's (see VFrame.h's codes);
  // param is a value or a pointer to an intptr_t answer cell.
  bool HandleMessage(VFrame* sender, SInt32 message, intptr_t param);

  VFrame* GetFocus() const { return fFocus; }
  VFrame* GetDefaultFocus() const { return fDefaultFocus; }
  SInt32 GetRefCount() const { return fRefCount; }
  const std::vector<VFrame*>& GetChain() const { return fChain; }
  const std::vector<VFrame*>& GetListeners() const { return fListeners; }

 private:
  // Tells every listener not leaving, in order, of the change; removals
  // asked meanwhile happen when the outermost notification ends.
  void NotifyFocusChange(VFrame* oldFocus, VFrame* newFocus);
  void MoveFocusTo(VFrame* frame);
  // The target operations of a frame the manager drives itself announce
  // -1990 and -1989 back: those echoes change nothing.
  void DriveResign(VFrame* frame, VFrame* newTarget);
  void DriveBecome(VFrame* frame);
  void RemoveListener(VFrame* frame);

  [[maybe_unused]] VFrame* fOwner;
  SInt32 fRefCount = 1;
  SInt32 fNotifyDepth = 0;
  VFrame* fFocus = nullptr;
  VFrame* fDefaultFocus = nullptr;
  std::vector<VFrame*> fChain;
  std::vector<VFrame*> fListeners;
  std::vector<VFrame*> fPendingRemovals;
  VFrame* fDriven = nullptr;
};

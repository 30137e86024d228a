/*
 * Keeps one focused frame for its owner and moves that focus by driving the frames' own target
 * operations. Requests and announcements from frames arrive through HandleMessage, while the
 * owner's calls and Tab keys come in through the public methods; both work on the same focus,
 * default frame, chain and listener list. While the manager drives a frame, it remembers which
 * one, so that the frame's answering message is not taken for a new change. Listeners are told of
 * a change before the frames resign or become target.
 */
#include "framework/ui/views/VFocusMgr.h"

#include <algorithm>

#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace {

bool Contains(const std::vector<VFrame*>& list, VFrame* frame) {
  return std::find(list.begin(), list.end(), frame) != list.end();
}

// Null and duplicates are dropped, so a frame registered twice keeps its first place in the Tab
// order.
void AppendUnique(std::vector<VFrame*>& list, VFrame* frame) {
  if (frame && !Contains(list, frame)) list.push_back(frame);
}

void Erase(std::vector<VFrame*>& list, VFrame* frame) {
  list.erase(std::remove(list.begin(), list.end(), frame), list.end());
}

void Answer(intptr_t param, intptr_t value) {
  if (param) *reinterpret_cast<intptr_t*>(param) = value;
}

// The focused frame's window port is current (clipped to its bounds when it
// had to be changed) for the scope.
class StFocusPort {
 public:
  explicit StFocusPort(VFrame* frame) {
    GetPort(&fSaved);
    WindowRef window = frame ? frame->GetWindowRef() : nullptr;
    if (!window) return;
    CGrafPtr port = GetWindowPort(window);
    // When the window's port is already current, its clip is left as it is and fChanged stays
    // false.
    if (reinterpret_cast<GrafPtr>(port) == fSaved) return;
    SetPort(reinterpret_cast<GrafPtr>(port));
    fClip = NewRgn();
    GetClip(fClip);
    Rect bounds;
    GetPortBounds(port, &bounds);
    ClipRect(&bounds);
    fChanged = true;
  }
  ~StFocusPort() {
    if (fChanged) {
      // SetClip acts on the current port, so the clip must go back before fSaved becomes current
      // again.
      SetClip(fClip);
      DisposeRgn(fClip);
    }
    SetPort(fSaved);
  }
  StFocusPort(const StFocusPort&) = delete;
  StFocusPort& operator=(const StFocusPort&) = delete;

 private:
  GrafPtr fSaved = nullptr;
  RgnHandle fClip = nullptr;
  bool fChanged = false;
};

}  // namespace

VFocusMgr::VFocusMgr(VFrame* owner) : fOwner(owner) {}

VFocusMgr::~VFocusMgr() {
  fChain.clear();
  fListeners.clear();
  fPendingRemovals.clear();
}

void VFocusMgr::NotifyFocusChange(VFrame* oldFocus, VFrame* newFocus) {
  if (!fListeners.empty()) {
    ++fNotifyDepth;
    // By index: a listener joining meanwhile is appended and told too; one
    // leaving is only marked.
    for (size_t i = 0; i < fListeners.size(); ++i) {
      VFrame* listener = fListeners[i];
      if (!Contains(fPendingRemovals, listener)) listener->TargetChanged(oldFocus, newFocus);
    }
    --fNotifyDepth;
  }
  // Nested notifications share fListeners, so entries are erased only at depth 0; erasing earlier
  // would shift the indexes an outer loop is still using.
  if (fNotifyDepth == 0) {
    for (VFrame* frame : fPendingRemovals) Erase(fListeners, frame);
    fPendingRemovals.clear();
  }
}

// The previous fDriven is put back rather than cleared, because a frame's resignation may itself
// lead to another driven change inside this one.
void VFocusMgr::DriveResign(VFrame* frame, VFrame* newTarget) {
  VFrame* const saved = fDriven;
  fDriven = frame;
  frame->ResignTarget(newTarget);
  fDriven = saved;
}

void VFocusMgr::DriveBecome(VFrame* frame) {
  VFrame* const saved = fDriven;
  fDriven = frame;
  frame->BecomeTarget();
  fDriven = saved;
}

// During the notification and the old frame's resignation GetFocus still returns the old frame; it
// returns the new one by the time that frame's BecomeTarget runs.
void VFocusMgr::MoveFocusTo(VFrame* frame) {
  VFrame* const old = fFocus;
  NotifyFocusChange(old, frame);
  if (old) DriveResign(old, frame);
  fFocus = frame;
  DriveBecome(frame);
}

void VFocusMgr::RemoveListener(VFrame* frame) {
  // A frame destroyed in the middle of a round stays in fListeners as a bare pointer until the
  // round ends. The pending mark keeps it from being called; its pointer is only compared.
  if (fNotifyDepth > 0) {
    if (Contains(fListeners, frame)) AppendUnique(fPendingRemovals, frame);
  } else {
    Erase(fListeners, frame);
  }
}

void VFocusMgr::Activate() {
  if (fFocus || !fDefaultFocus) return;
  // Announced here because the -1990 handler notifies only when another frame had the focus.
  NotifyFocusChange(nullptr, fDefaultFocus);
  // Comes back as -1990, which sets the focus.
  fDefaultFocus->BecomeTarget();
  fFocus = fDefaultFocus;
}

void VFocusMgr::Deactivate() {
  if (!fFocus) return;
  VFrame* const old = fFocus;
  NotifyFocusChange(old, nullptr);
  DriveResign(old, nullptr);
  // The frame's own resignation gives the focus up, so a window activated
  // again starts from its default frame (or the chain at the next idle).
  // Only Tab leaving a component keeps the frame to come back to.
  fFocus = nullptr;
}

void VFocusMgr::EnsureFocus() {
  if (fFocus) return;
  if (fDefaultFocus)
    Activate();
  else
    FocusNext(false);
}

void VFocusMgr::FocusNext(bool shift) {
  if (fFocus) {
    if (!fFocus->CanResignTarget()) return;
    // The focused frame may answer with the manager of a component inside it; that manager then
    // moves its own focus and this one stays put.
    auto* nested = reinterpret_cast<VFocusMgr*>(fFocus->QueryMessage2000());
    if (nested && nested != this) {
      nested->FocusNext(shift);
      return;
    }
  }
  VFrame* found = nullptr;
  const auto at = fFocus ? std::find(fChain.begin(), fChain.end(), fFocus) : fChain.end();
  if (at != fChain.end()) {
    for (auto it = at + 1; it != fChain.end() && !found; ++it)
      if ((*it)->CanBecomeTarget()) found = *it;
  } else if (!fFocus) {
    for (VFrame* frame : fChain)
      if (frame->CanBecomeTarget()) {
        found = frame;
        break;
      }
  }
  // Second pass, from the start of the chain. With A, B, C, the focus on B and C refusing, the
  // first pass finds nothing and this one finds A. If only B accepts, it finds B itself and
  // nothing moves. A focus that is not in the chain also starts here.
  if (!found) {
    for (VFrame* frame : fChain)
      if (frame->CanBecomeTarget()) {
        found = frame;
        break;
      }
  }
  if (found && found != fFocus) MoveFocusTo(found);
}

bool VFocusMgr::CanResignFocus() { return !fFocus || fFocus->CanResignTarget(); }

void VFocusMgr::KeyUp() {
  if (!fFocus) return;
  StFocusPort port(fFocus);
  fFocus->KeyUp();
}

void VFocusMgr::SignalInput(SInt32 param) {
  if (fFocus) fFocus->MarkModified(param);
}

SInt32 VFocusMgr::HandleKey(const VKeySwitch& key, bool tabMoves) {
  SInt32 result = kFocusKeyNotHandled;
  if (fFocus) {
    StFocusPort port(fFocus);
    result = VFrame::DispatchKeyChain(fFocus, key);
  }
  // Only an unhandled Tab (9) goes further; a frame that answers 0 or a value of its own, such as
  // 7, keeps the Tab.
  if (result != kFocusKeyNotHandled || key.key != 9) return result;
  if (tabMoves) {
    VFrame* const before = fFocus;
    FocusNext(key.shiftKey);
    return fFocus != before ? kFocusKeyHandled : kFocusKeyNotHandled;
  }
  if (!fFocus) return key.shiftKey ? kFocusKeyTabOutBackward : kFocusKeyTabOutForward;
  if (!fFocus->CanResignTarget()) return kFocusKeyNotHandled;
  NotifyFocusChange(fFocus, nullptr);
  // Driven, so the -1989 echo is ignored and fFocus keeps the frame.
  DriveResign(fFocus, nullptr);
  return key.shiftKey ? kFocusKeyTabOutBackward : kFocusKeyTabOutForward;
}

bool VFocusMgr::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  switch (message) {
    case kFrameMsgQueryFocusMgr: Answer(param, reinterpret_cast<intptr_t>(this)); return true;
    case kFrameMsgMergeFocusMgr: {
      // For this message the sender is really the other manager, cast to a frame pointer. Its
      // chain and listeners move over behind the ones already here; its focus, default frame and
      // holder count stay with it.
      auto* other = reinterpret_cast<VFocusMgr*>(sender);
      if (!other || other == this) return true;
      for (VFrame* frame : other->fChain) AppendUnique(fChain, frame);
      for (VFrame* frame : other->fListeners) AppendUnique(fListeners, frame);
      other->fChain.clear();
      other->fListeners.clear();
      return true;
    }
    // Any nonzero param adds a holder and zero takes one away. Reaching 0 deletes nothing here.
    case kFrameMsgFocusMgrUser: fRefCount += param ? 1 : -1; return true;
    case kFrameMsgQueryFocusMgrUsers: Answer(param, fRefCount); return true;
    case kFrameMsgTabChain:
      if (param)
        AppendUnique(fChain, sender);
      else
        Erase(fChain, sender);
      return true;
    case kFrameMsgListenTargetChanges:
      if (param)
        AppendUnique(fListeners, sender);
      else
        RemoveListener(sender);
      return true;
    case kFrameMsgBecomeDefaultTarget: fDefaultFocus = sender; return true;
    case kFrameMsgQueryDefaultTarget:
      Answer(param, reinterpret_cast<intptr_t>(fDefaultFocus));
      return true;
    case kFrameMsgRequestTarget:
      if (!sender || sender == fFocus || !CanResignFocus()) return false;
      MoveFocusTo(sender);
      return true;
    case kFrameMsgQueryTarget: Answer(param, reinterpret_cast<intptr_t>(fFocus)); return true;
    case kFrameMsgBecameTarget:
      // A frame that became target without being driven gets past this check, and the previous
      // focus is then made to resign in its favor.
      if (sender == fDriven) return true;
      if (fFocus && fFocus != sender) {
        VFrame* const old = fFocus;
        NotifyFocusChange(old, sender);
        DriveResign(old, sender);
      }
      fFocus = sender;
      return true;
    case kFrameMsgResignedTarget:
      // Without this check a driven resignation would be announced twice and would clear fFocus.
      if (sender == fDriven) return true;
      if (sender && sender == fFocus) {
        NotifyFocusChange(sender, nullptr);
        fFocus = nullptr;
      }
      return true;
    case kFrameMsgLeaving:
      // A frame going away hears nothing more, not even of its own leaving.
      RemoveListener(sender);
      if (sender && sender == fFocus) {
        NotifyFocusChange(sender, nullptr);
        fFocus = nullptr;
      }
      if (sender == fDefaultFocus) fDefaultFocus = nullptr;
      Erase(fChain, sender);
      return true;
    default: return false;
  }
}

// VKeyListener: a key-state indicator for status bars, a labelled box that
// lights up while a lock key is down: Caps Lock (-900) or the keypad Clear
// key that serves as Num Lock (-899). Built from an 'XKLI' record.
//
// 'XKLI' record (big-endian):
//    0  4  watched key (-900 or -899), also the command number when no
//          override is given
//    4  4  left, 8 4 top, 12 4 minimum width, 16 4 minimum height
//   20  2  not read
//   22 32  label: a length-prefixed string reference
// A record shorter than that counts as missing.
#pragma once

#include "framework/ui/controls/controls/VControl.h"

constexpr SInt32 kKeyListenerRecordSize = 54;
// The keys an indicator watches.
constexpr SInt32 kWatchCapsLock = -900;
constexpr SInt32 kWatchKeypadClear = -899;

class VKeyListener : public VControl {
 public:
  // Frame id := the resource id. Without a file or an id the indicator
  // keeps its view's geometry; without a record it is 60 x 20 at (0, 0).
  // The painter measures the label (a private one does without it).
  VKeyListener(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
               SInt32 commandNumber);
  ~VKeyListener() override;

  // -- VFrame slots replaced --
  // The box in state 0 while the key is down, -96 while it is up, titled
  // with the label; nothing at all for a key it does not know.
  void Draw(VPainter* painter) override;
  // Watches the key instead of the control's idle work: a state other than
  // the one drawn last invalidates the indicator.
  void IdleTree(bool mouseDown) override;

  // Whether the watched key is down now (false for a key it does not know).
  bool IsWatchedKeyDown() const;
  SInt32 GetWatchedKey() const { return watchedKey; }
  bool GetShownState() const { return shownState; }

 private:
  SInt32 watchedKey = 0;
  bool shownState = false;
};

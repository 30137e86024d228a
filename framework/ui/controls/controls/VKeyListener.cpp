/*
 * Polls a key rather than waiting for an event. The constructor takes the watched key, label and
 * minimum size from a resource record. Each idle pass compares the key's state with shownState and
 * invalidates the view when they differ. Draw then reads the key again and stores what it shows,
 * which ends the difference until the key changes.
 */
#include "framework/ui/controls/controls/VKeyListener.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/system/SystemServices.h"
#include "framework/ui/controls/controls/SmallControlRecords.h"
#include "framework/ui/controls/controls/VTextBox.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

// The look's indicator box and the system font kind of its label.
constexpr SInt32 kBoxIndicator = 2;
constexpr SInt32 kKeyListenerFont = 5;

}  // namespace

VKeyListener::VKeyListener(VView* parent, VPainter* painter, VResourceFile* file,
                           SInt16 resourceId, SInt32 commandNumber)
    : VControl(parent, 0) {
  SetSpare(resourceId);
  if (resourceId == 0 || !file) return;
  std::vector<UInt8> record;
  if (!ReadSmallControlRecord(file, 'XKLI', resourceId, kKeyListenerRecordSize, record)) {
    MoveTo(0, 0, true);
    ResizeTo(kSmallControlDefaultWidth, kSmallControlDefaultHeight, true);
    return;
  }
  const UInt8* bytes = record.data();
  watchedKey = SInt32(platform::ReadBE32(bytes));
  // With no override, a record holding -900 also binds the indicator to command -900.
  SetCommand(commandNumber != 0 ? commandNumber : watchedKey);
  VStr<255> label;
  ResolveSmallControlLabel(file, bytes + kSmallControlLabelOffset, label);
  SetTitle(label);

  std::optional<VComputingPainter> measurer;
  VPainter* measuring = painter;
  // The private painter is built only when none was passed, and lives until the constructor
  // returns.
  if (!measuring) measuring = &measurer.emplace();
  measuring->SetSystemFont(kKeyListenerFont);
  const SInt32 labelWidth = label.GetLength() > 0 ? SInt32(measuring->GetStringWidth(label)) : 0;
  const SInt32 lineHeight = measuring->GetLineHeight();
  MoveTo(SInt32(platform::ReadBE32(bytes + 4)), SInt32(platform::ReadBE32(bytes + 8)), true);
  // The record's sizes are lower bounds: a width of 40 with a label 52 wide gives 52.
  ResizeTo(SInt16(std::max(SInt32(platform::ReadBE32(bytes + 12)), labelWidth)),
           SInt16(std::max(SInt32(platform::ReadBE32(bytes + 16)), lineHeight)), true);
}

VKeyListener::~VKeyListener() = default;

bool VKeyListener::IsWatchedKeyDown() const {
  switch (watchedKey) {
    case kWatchCapsLock: return SysIsCapsLockDown();
    case kWatchKeypadClear: return SysIsClearKeyDown();
    default: return false;
  }
}

void VKeyListener::Draw(VPainter* painter) {
  if (watchedKey != kWatchCapsLock && watchedKey != kWatchKeypadClear) return;
  // Without this store, IdleTree would invalidate on every pass while the key is down.
  shownState = IsWatchedKeyDown();
  DrawBox(painter, kBoxIndicator, shownState ? kBoxStateOff : kBoxStateDisabled, GetTitle(),
          nullptr);
}

void VKeyListener::IdleTree(bool mouseDown) {
  (void)mouseDown;
  // For an unknown key both sides stay false, so nothing is invalidated.
  if (IsWatchedKeyDown() != shownState) Invalidate(kInvalPending);
}

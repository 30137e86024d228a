/*
 * Builds a button from its record, draws it by its command's value and runs the mouse loops that
 * change that value. Click picks one of three loops, for a group, a toggle or a plain press, and
 * each brings the value to a long, takes the painter through a Tracking object, alters the value
 * in place and redraws at once. The message goes out after the loop, except for auto-repeat, which
 * sends from inside it. Buttons of a group are linked in a chain and share a group command.
 * Copying rebuilds that chain through a pointer in the shared controls state, so its buttons have
 * to be cloned in order.
 */
#include "framework/ui/controls/controls/VPushButton.h"

#include <algorithm>
#include <optional>

#include "framework/core/VLong.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VIcon.h"
#include "framework/system/VRegion.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

// The system font kinds of the button's title.
constexpr SInt32 kButtonTitleFont = 2;
constexpr SInt32 kButtonSmallTitleFont = 3;
// Room around a plain icon, and between an icon and the title.
constexpr SInt32 kButtonIconMargin = 4;
constexpr SInt32 kButtonTitleMargin = 16;
// The size a dimension takes when neither content nor record gives one.
constexpr SInt32 kButtonSmallestSide = 16;

// Half, rounded toward minus infinity (not toward zero): an icon wider than
// a button resized under it is centred by the same rule as a narrower one.
SInt32 ButtonFloorHalf(SInt32 n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

// A missing value counts as not long, so callers can pass a command's value without a null check.
bool IsLongValue(const VValue* value) { return value && value->GetValueKind() == kValueKindLong; }

}  // namespace

VPushButton* LastClonedGroupButton() { return Controls().lastClonedGroupButton; }

// The ids are written only after the size check and a successful lock, so on failure the caller's
// values stay as they were. Once the record is found, every path releases it, and unlocks it first
// if it was locked.
bool ReadIconFamily(VResourceFile* file, SInt16 id, IconFamilyIds& ids) {
  if (!file) return false;
  Handle record = file->GetResource('XIC#', id, nullptr);
  if (!record) return false;
  bool found = false;
  if (file->GetResourceSize(record) >= kIconFamilyRecordSize) {
    if (const auto* bytes = static_cast<const UInt8*>(file->LockResource(record))) {
      ids.normal = SInt16(platform::ReadBE16(bytes));
      ids.pressed = SInt16(platform::ReadBE16(bytes + 2));
      ids.mixed = SInt16(platform::ReadBE16(bytes + 4));
      ids.disabled = SInt16(platform::ReadBE16(bytes + 6));
      found = true;
      file->UnlockResource(record);
    }
  }
  file->ReleaseResource(record);
  return found;
}

// One tracking session: the button's painter clipped to its visible region.
// The painter is given back before a command goes out (its handler may draw)
// and taken again for the next redraw.
class VPushButton::Tracking {
 public:
  explicit Tracking(VPushButton& button) : fButton(button) {}
  ~Tracking() { End(); }
  Tracking(const Tracking&) = delete;
  Tracking& operator=(const Tracking&) = delete;

  // Does nothing when the painter is already held, so a loop can call it before each redraw
  // whether or not a command went out in between. It returns false when no painter can be had.
  bool Begin() {
    if (fPainter) return true;
    fPainter = fButton.GetPainter();
    if (!fPainter) return false;
    fPainter->SaveClip(false);
    VRegion visible;
    fButton.GetVisibleRegion(visible);
    fPainter->ClipToRegion(&visible, false);
    return true;
  }
  // Can be called repeatedly, and the destructor relies on that when a loop returns early. The
  // clip is restored before the painter is released, because it was saved on that same painter.
  void End() {
    if (!fPainter) return;
    fPainter->RestoreClip();
    fPainter = nullptr;
    fButton.ReleasePainter();
  }
  bool HasPainter() const { return fPainter != nullptr; }

  // Draws a button of the chain (the tracked one included) at once through
  // an offscreen, clipped to its own visible region; without a painter it
  // is left for the next update.
  void Redraw(VPushButton* button) {
    if (!button) return;
    if (!fPainter) {
      button->Invalidate(kInvalPending);
      return;
    }
    // The painter's origin belongs to the tracked button, so another button needs it moved by the
    // distance between the two. With the tracked button at 100 across the window and the other at
    // 130, dh is 30.
    const SInt32 dh = button->fWindowH - fButton.fWindowH;
    const SInt32 dv = button->fWindowV - fButton.fWindowV;
    fPainter->PushOrigin(dh, dv);
    fPainter->SaveClip(false);
    VRegion visible;
    button->GetVisibleRegion(visible);
    fPainter->ClipToRegion(&visible, false);
    fPainter->BeginOffscreen(button);
    button->Draw(fPainter);
    fPainter->CopyOffscreen(false);
    // Undone in the reverse order of the calls above, which leaves the tracked button's own clip
    // and origin ready for the next redraw.
    fPainter->RestoreClip();
    fPainter->PopOrigin();
  }

 private:
  VPushButton& fButton;
  VPainter* fPainter = nullptr;
};

// ---- construction ----

VPushButton::VPushButton(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                         SInt32 commandNumber)
    : VControl(parent, commandNumber) {
  if (resourceId == 0 || !file) return;
  ControlRecordHead head;
  // Holds what follows the head: with the head ending at 52, the icon id is at 0, the reserved
  // word at 2 and the flags byte at 4.
  UInt8 rest[kPushButtonRecordSize - kControlRecordHeadSize] = {};
  if (!ReadRecordHead(file, 'XBUT', resourceId, kPushButtonRecordSize, head, rest)) {
    MoveTo(0, 0, true);
    ResizeTo(kPushButtonDefaultWidth, kPushButtonDefaultHeight, true);
    return;
  }
  // The caller's number wins; the record's is used only when the caller passed 0.
  SetCommand(commandNumber != 0 ? commandNumber : head.commandNumber);
  const SInt16 iconId = SInt16(platform::ReadBE16(rest));
  const UInt8 flags = rest[4];
  autoRepeat = (flags & kPushButtonAutoRepeat) != 0;
  toggle = (flags & kPushButtonToggle) != 0;
  smallFont = (flags & kPushButtonSmallFont) != 0;
  iconOnly = (flags & kPushButtonIconOnly) != 0;

  SInt32 w = 0, h = 0;
  if (iconId != 0 && (flags & kPushButtonIconFamily) != 0) {
    IconFamilyIds ids;
    // A family without a normal icon counts as having no icons: the other three are not loaded,
    // and w and h stay 0 for the title or the record to fill.
    if (ReadIconFamily(file, iconId, ids) && ids.normal != 0) {
      icon = new VIcon(painter, file, ids.normal);
      ownsIcons = true;
      w = icon->GetWidth();
      h = icon->GetHeight();
      if (ids.pressed != 0) pressedIcon = new VIcon(painter, file, ids.pressed);
      if (ids.mixed != 0) mixedIcon = new VIcon(painter, file, ids.mixed);
      if (ids.disabled != 0) disabledIcon = new VIcon(painter, file, ids.disabled);
    }
  } else if (iconId != 0) {
    icon = new VIcon(painter, file, iconId);
    ownsIcons = true;
    // A plain icon gets room around it, while a family's icon sets the size exactly: 32 wide gives
    // 36 here and 32 above.
    w = icon->GetWidth() + kButtonIconMargin;
    h = icon->GetHeight() + kButtonIconMargin;
  }

  if (head.title.GetLength() > 0) {
    // Measured in the font the title is drawn in by default; a private
    // painter measures when the caller has none.
    std::optional<VComputingPainter> measurer;
    // The private painter is built only when needed. It is declared outside the if so that it
    // still exists while measuring points at it.
    VPainter* measuring = painter;
    if (!measuring) measuring = &measurer.emplace();
    measuring->SetSystemFont(kButtonTitleFont);
    // Title and icon stand side by side, so widths add up while heights take the larger. A plain
    // icon 16 wide and a title of 50 give 20 + 16 + 50 = 86.
    w += kButtonTitleMargin + SInt32(measuring->GetStringWidth(head.title));
    h = std::max<SInt32>(h, measuring->GetLineHeight() + 4);
  }
  // The record's size is a minimum: content of 86 beats a recorded 70, and a recorded 100 beats
  // both. A dimension still 0 after this gets the smallest side, 16.
  w = std::max(w, head.width);
  h = std::max(h, head.height);
  PlaceFromRecord(head, w == 0 ? kButtonSmallestSide : w, h == 0 ? kButtonSmallestSide : h);
}

// Every pointer to this button that the code here hands out is withdrawn: from its neighbours,
// from the last-cloned pointer and from the group command's clients. If the last-cloned pointer
// stayed, the next clone would link itself to a deleted button.
VPushButton::~VPushButton() {
  Unlink();
  if (Controls().lastClonedGroupButton == this) Controls().lastClonedGroupButton = nullptr;
  if (groupCommand) groupCommand->RemoveClient(this);
  groupCommand = nullptr;
  DeleteIcons();
}

void VPushButton::Unlink() {
  // A neighbour is changed only if it points back here. Links are set one side at a time by the
  // setters, so a neighbour may already belong elsewhere. In a chain A, B, C, removing B leaves A
  // and C pointing at each other.
  if (previousInGroup && previousInGroup->nextInGroup == this)
    previousInGroup->nextInGroup = nextInGroup;
  if (nextInGroup && nextInGroup->previousInGroup == this)
    nextInGroup->previousInGroup = previousInGroup;
  previousInGroup = nullptr;
  nextInGroup = nullptr;
}

// Icons shared with the source of a copy are only forgotten, not deleted. Clearing the pointers
// and the flag makes a second call do nothing.
void VPushButton::DeleteIcons() {
  if (ownsIcons) {
    delete icon;
    delete pressedIcon;
    delete mixedIcon;
    delete disabledIcon;
  }
  icon = pressedIcon = mixedIcon = disabledIcon = nullptr;
  ownsIcons = false;
}

// ---- values ----

void VPushButton::GetValueObject() { MakeValueLong(); }

SInt32 VPushButton::GetLongValue() const {
  const VValue* value = command ? command->GetValue() : nullptr;
  return value ? value->GetLong() : 0;
}

void VPushButton::SetValueInPlace(SInt32 value) {
  if (VValue* held = command ? command->GetValue() : nullptr) held->FromLong(value);
}

void VPushButton::SetCommandEnabled(bool enabled, SInt32 mode) {
  // The flag passed in counts only for a button without a command of its own.
  VControl::SetCommandEnabled(command ? command->IsEnabled() : enabled, mode);
}

void VPushButton::CommandGone(VCommand* gone) {
  // The pointer is simply dropped, with no RemoveClient on a command that is going. The base class
  // then gets the same notice, as the command may also be the button's own.
  if (gone && gone == groupCommand) groupCommand = nullptr;
  VControl::CommandGone(gone);
}

// ---- groups ----

void VPushButton::SetGroupCommand(SInt32 number) {
  // The old group is left before the new one is looked up, so a number that isn't found leaves the
  // button in no group.
  if (groupCommand) groupCommand->RemoveClient(this);
  groupCommand = FindCommand(number);
  if (!groupCommand) return;
  groupCommand->AddClient(this);
  // A long already there means the group has its choice, and a button joining later must not
  // change it.
  if (IsLongValue(groupCommand->GetValue())) return;
  groupCommand->SetValue(nullptr, new VLong(GetCommandNumber()), true, kInvalPending);
  if (!command) return;
  VValue* own = command->GetValue();
  // The button that claimed the group also shows as down. A long it already holds is reused;
  // anything else is replaced by a new one.
  if (IsLongValue(own))
    own->FromLong(1);
  else
    own = new VLong(1);
  command->SetValue(nullptr, own, true, kInvalPending);
}

// ---- drawing ----

SInt32 VPushButton::GetDrawState() const {
  // The command's values double as box states, so the value passes straight through. A missing or
  // disabled command overrides it.
  SInt32 state = command && commandEnabled ? GetLongValue() : kBoxStateDisabled;
  // Set while a toggle that was on is being tracked: with the mouse inside the value is -100 and
  // the look is pressed while on, outside it is 0 and the look is hilited while on.
  if (wasOn) state = state != kBoxStateOff ? kBoxStatePressedOn : kBoxStateHilitedOn;
  if (hilited && state >= kBoxStateOff && state <= kBoxStateMixed) state += kBoxStateHilitedOff;
  return state;
}

void VPushButton::Draw(VPainter* painter) {
  if (!painter) return;
  const VString* title = fTitle && fTitle->GetLength() > 0 ? fTitle : nullptr;
  if (title) painter->SetSystemFont(smallFont ? kButtonSmallTitleFont : kButtonTitleFont);
  const SInt32 state = GetDrawState();
  if (!icon) {
    DrawBox(painter, kBoxPushButton, state, title, nullptr);
    return;
  }

  // A state without an icon of its own falls back to the normal icon, drawn dimmed or selected
  // instead.
  VIcon* image = icon;
  SInt16 mode = VPainter::kIconNormal;
  switch (state) {
    case kBoxStateDisabled:
      if (disabledIcon)
        image = disabledIcon;
      else
        mode = VPainter::kIconDimmed;
      break;
    case kBoxStateMixed:
    case kBoxStateHilitedMixed:
      if (mixedIcon)
        image = mixedIcon;
      else
        mode = VPainter::kIconSelected;
      break;
    case kBoxStatePressed:
    case kBoxStateOn:
      if (pressedIcon)
        image = pressedIcon;
      else
        mode = VPainter::kIconSelected;
      break;
    default: break;
  }
  if (!iconOnly) {
    // The title is left out of this box because it is drawn beside the icon further down.
    DrawBox(painter, rollover ? kBoxRolloverButton : kBoxPushButton, state, nullptr, nullptr);
    // A pressed or down button shows its icon pushed in by a pixel, one
    // pressed while on by two.
    SInt32 shift = 0;
    if (state == kBoxStatePressed || state == kBoxStateOn || state == kBoxStateHilitedOn)
      shift = 1;
    else if (state == kBoxStatePressedOn)
      shift = 2;
    // Set again on each draw, since copies share the icon objects and may differ in size. In a
    // button 30 wide an icon of 35 gives half of -5 rounded down, -3, and a shift of 1 makes it
    // -2.
    image->SetPosition(ButtonFloorHalf(fWidth - image->GetWidth()) + shift,
                       ButtonFloorHalf(fHeight - image->GetHeight()) + shift);
  }
  painter->DrawColorIcon(image, mode);
  if (title) {
    // Measured from the normal icon and not from the one just drawn, so the title keeps its place
    // when the state changes. An icon 16 wide in a button of 100 leaves the title 80, starting at
    // 20.
    const SInt32 left = icon->GetWidth() + kButtonIconMargin;
    const VRect beside(left, 0, fWidth - left, fHeight);
    DrawBox(painter, kBoxButtonTitle, state, title, &beside);
  }
}

// ---- the mouse ----

void VPushButton::MouseEnter() {
  VControl::MouseEnter();
  if (!rollover) return;
  hilited = true;
  Invalidate(kInvalPending);
}

void VPushButton::MouseLeave() {
  VControl::MouseLeave();
  if (!rollover) return;
  hilited = false;
  Invalidate(kInvalPending);
}

SInt32 VPushButton::GetCursorId() { return 0; }

bool VPushButton::Click(VClic* clic) {
  if (!commandEnabled) return true;
  // The group comes first, then toggle, so a toggle button that has joined a group acts as a
  // member of the group.
  if (HasGroup()) {
    // Looked up again after tracking, which sets the group command's value and can so run other
    // code that lets the command go.
    if (TrackGroup(clic) && groupCommand && groupCommand->GetValue())
      HandleMessage(this, groupCommand->GetNumber(), groupCommand->GetLongValue());
  } else if (toggle) {
    if (TrackToggle(clic) && command) HandleMessage(this, command->GetNumber(), 0);
  } else if (TrackPress(clic) && command) {
    HandleMessage(this, command->GetNumber(), 0);
  }
  tipState = kTipFinished;
  return true;
}

bool VPushButton::TrackPress(VClic*) {
  // Makes the value a long before the loop, because the in-place changes below do nothing without
  // a value object.
  GetValueObject();
  if (!command) return false;
  Tracking tracking(*this);
  if (!tracking.Begin()) return false;
  hilited = true;
  const SInt32 start = GetLongValue();
  const UInt32 pressTick = SysTickCount();
  // Starting as outside makes the first pass under the mouse count as a change, and that draws the
  // pressed look.
  bool inside = false, firstPass = true;
  do {
    SInt32 h, v;
    GetMouse(&h, &v);
    const bool nowInside = ContainsLocalPoint(VPoint(h, v));
    if (nowInside != inside) {
      inside = nowInside;
      SetValueInPlace(inside ? kPushButtonPressedValue : 0);
      // A repeat may have given the painter back, so it is taken again here; if that fails, Redraw
      // leaves the drawing to the next update.
      tracking.Begin();
      tracking.Redraw(this);
    }
    // Unsigned: a tick count that wrapped since the press still measures.
    const bool repeatDue = firstPass || UInt32(SysTickCount() - pressTick) > SysDoubleClickTime();
    if (autoRepeat && inside && repeatDue && fParent && command) {
      tracking.End();
      HandleMessage(this, command->GetNumber(), 0);
      // The handler may have let the command go.
      if (!command) break;
    }
    firstPass = false;
  } while (SysStillDown(true));
  // The value from before the press comes back on any release, so a plain button keeps no trace of
  // the click. If a handler took the command away, this does nothing.
  SetValueInPlace(start);
  tracking.Begin();
  tracking.Redraw(this);
  tracking.End();
  hilited = false;
  // An auto-repeat button has already sent its command while held; false keeps Click from sending
  // it once more.
  return autoRepeat ? false : inside;
}

bool VPushButton::TrackToggle(VClic*) {
  GetValueObject();
  if (!command) return false;
  Tracking tracking(*this);
  if (!tracking.Begin()) return false;
  hilited = true;
  const SInt32 start = GetLongValue();
  // Remembered because tracking overwrites the value with -100 or 0, after which GetDrawState
  // couldn't tell that the button had been on.
  wasOn = start == 1;
  bool inside = false;
  do {
    SInt32 h, v;
    GetMouse(&h, &v);
    const bool nowInside = ContainsLocalPoint(VPoint(h, v));
    if (nowInside != inside) {
      inside = nowInside;
      SetValueInPlace(inside ? kPushButtonPressedValue : 0);
      tracking.Redraw(this);
    }
  } while (SysStillDown(true));
  // Cleared before the last redraw, so the button is drawn from its new value and not as one still
  // being tracked.
  wasOn = false;
  // A release outside puts the old value back. Inside, 1 becomes 0 and everything else becomes 1,
  // so a mixed 2 turns on.
  SetValueInPlace(!inside ? start : start == 1 ? 0 : 1);
  tracking.Redraw(this);
  tracking.End();
  hilited = false;
  return inside;
}

bool VPushButton::TrackGroup(VClic*) {
  if (!groupCommand || !fParent) return false;
  // The chain from its first button; a link that leads back here ends it.
  VPushButton* first = this;
  while (first->previousInGroup && first->previousInGroup != this) first = first->previousInGroup;
  // With no valid choice yet, the first button of the chain is taken as the one that is down.
  if (!IsLongValue(groupCommand->GetValue()))
    groupCommand->SetValue(this, new VLong(first->GetCommandNumber()), true, kInvalPending);
  // Ends a closed ring after one round. With A, B and C in a ring and B clicked, the walk back
  // stops at C, and the walk forward then goes C, A, B and ends.
  auto next = [first](VPushButton* b) {
    return b->nextInGroup == first ? nullptr : b->nextInGroup;
  };
  for (VPushButton* b = first; b; b = next(b)) b->GetValueObject();
  if (!groupCommand) return false;

  // The button that is down: the one whose command the group value names.
  const SInt32 groupValue = groupCommand->GetLongValue();
  VPushButton* current = nullptr;
  // Buttons without a command are skipped, and current stays null when no button's number matches.
  for (VPushButton* b = first; b && !current; b = next(b))
    if (b->command && b->command->GetNumber() == groupValue) current = b;

  Tracking tracking(*this);
  if (!tracking.Begin()) return false;
  hilited = true;
  VPushButton* shown = nullptr;
  VPushButton* target = nullptr;
  bool firstPass = true;
  SInt32 lastH = 0, lastV = 0;
  do {
    SInt32 h, v;
    GetMouse(&h, &v);
    // In window coordinates: the buttons of a chain may have other parents.
    h += fWindowH;
    v += fWindowV;
    // The search through the chain is repeated only when the mouse has moved.
    if (firstPass || h != lastH || v != lastV) {
      target = nullptr;
      for (VPushButton* b = first; b && !target; b = next(b)) {
        // A disabled button can't become the target, so sliding over it or releasing there picks
        // nothing.
        if (!b->command || !b->command->IsEnabled()) continue;
        SInt32 parentH = 0, parentV = 0, scrollH = 0, scrollV = 0;
        if (VView* parent = b->GetParent()) {
          parent->GetOrigin(&parentH, &parentV);
          if (parent->IsScrollingView()) parent->GetScrollOffsets(&scrollH, &scrollV);
        }
        // ContainsPoint gets the point in the parent's coordinates: window position less the
        // parent's origin plus its scroll offset. At 150 in the window, with the parent at 100 and
        // scrolled by 20, that is 70.
        if (b->ContainsPoint(VPoint(h - parentH + scrollH, v - parentV + scrollV))) target = b;
      }
      if (target != shown) {
        if (shown) {
          // The mouse has left this button, so it goes back to its look from before: down if it is
          // the group's current one, otherwise up.
          shown->SetValueInPlace(shown == current ? 1 : 0);
          tracking.Redraw(shown);
        }
        if (target) {
          target->SetValueInPlace(kPushButtonPressedValue);
          tracking.Redraw(target);
        }
        shown = target;
      }
      lastH = h;
      lastV = v;
    }
    firstPass = false;
  } while (SysStillDown(true));

  if (target) {
    VLong chosen(target->GetCommandNumber());
    // The long lives on the stack, so it is passed with false, unlike the new objects handed over
    // with true elsewhere.
    groupCommand->SetValue(this, &chosen, false, kInvalPending);
    target->SetValueInPlace(1);
    tracking.Redraw(target);
    // The old button is let up only after a release on another one, so during tracking it stays
    // down unless the mouse is over it.
    if (current && current != target) {
      current->SetValueInPlace(0);
      tracking.Redraw(current);
    }
  }
  tracking.End();
  hilited = false;
  // Releasing on the button that was already down gives false, and Click sends no message.
  return target != current;
}

// ---- copies ----

VFrame* VPushButton::Clone(VView* newParent, SInt32 options) {
  // With no file and no id the constructor returns early, leaving everything for CopyFrom to fill
  // in.
  auto* copy = new VPushButton(newParent, nullptr, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

void VPushButton::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VControl::CopyFrom(newParent, source, options);
  const auto* button = dynamic_cast<const VPushButton*>(&source);
  // A source of another frame type supplies only what the base class copies.
  if (!button) return;
  smallFont = button->smallFont;
  toggle = button->toggle;
  autoRepeat = button->autoRepeat;
  iconOnly = button->iconOnly;

  // A button copied over leaves the chain it was in.
  Unlink();
  VPushButton*& last = Controls().lastClonedGroupButton;
  if (button->groupCommand) {
    // Found again by number from this button's place in the frame tree, rather than by sharing the
    // source's pointer.
    SetGroupCommand(button->groupCommand->GetNumber());
    if (last && last != this) {
      last->nextInGroup = this;
      previousInGroup = last;
    }
    nextInGroup = nullptr;
    // Cloning a chain A, B, C in order, A's copy is remembered, B's copy is linked behind it and
    // remembered in turn, and C's copy is linked but ends the run, since C has no next button.
    last = button->nextInGroup ? this : nullptr;
  } else {
    if (groupCommand) groupCommand->RemoveClient(this);
    groupCommand = nullptr;
    // A source outside any group ends the run too, so a later clone isn't linked to an unrelated
    // chain.
    last = nullptr;
  }

  // Has to come before the pointers are taken over: it frees the icons this button made and clears
  // ownsIcons, so the shared ones are never deleted from here.
  DeleteIcons();
  icon = button->icon;
  pressedIcon = button->pressedIcon;
  mixedIcon = button->mixedIcon;
  disabledIcon = button->disabledIcon;
  rollover = button->rollover;
}

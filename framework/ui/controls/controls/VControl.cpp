/*
 * Ties a view to a numbered command: the control registers as a client, mirrors the command's
 * enabled flag and lets go when told that the command is gone. Mouse and idle calls drive a small
 * tip state machine that shows the command's name after a delay. The tip's flag and its owner are
 * global, so one control's tip affects how soon the next one appears. Subclasses read their
 * resource in two steps, first the record head and then the placement, so that they can adjust the
 * size in between.
 */
#include "framework/ui/controls/controls/VControl.h"

#include <cstring>

#include "framework/core/VLong.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VTip.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/Endian.h"

namespace {

// The tip object's flag: set while the user acts, so that the next tip waits
// the whole delay; clear, a tip is due as soon as the mouse rests.
bool TipFlagSet() { return Framework().tip && Framework().tip->GetTag() != 0; }
// With the flag clear, the next MouseEnter sets its start time back by the whole delay.
void ClearTipFlag() {
  if (Framework().tip) Framework().tip->SetTag(0);
}

}  // namespace

VControl::VControl(VView* parent, SInt32 commandNumber) : VView(parent) {
  if (commandNumber != 0) SetCommand(commandNumber);
}

// The command and the global tip owner both hold a pointer to this control, so both must drop it
// here.
VControl::~VControl() {
  Unbind();
  if (Controls().tipOwner == this) Controls().tipOwner = nullptr;
}

// ---- VFrame slots ----

void VControl::SetVisible(bool visible) {
  if (visible == fVisible) return;
  VView::SetVisible(visible);
  SetChanged(kInvalPending);
}

// Sends the command's number without tracking the mouse or touching the value. The finished state
// keeps Idle from showing a tip until MouseEnter arms it again.
bool VControl::Click(VClic*) {
  if (command && fParent) HandleMessage(this, command->GetNumber(), 0);
  tipState = kTipFinished;
  return true;
}

bool VControl::CanBecomeTarget() {
  return fVisible && commandEnabled && fActive && !fHiddenByParent;
}

// Moves the tip on by one step: waiting becomes shown, and shown becomes idle when the mouse is
// outside or finished when its time is up. In other states nothing happens.
void VControl::Idle(bool mouseDown) {
  const UInt32 delay = SysTipDelayTicks();
  switch (tipState) {
    case kTipWaiting: {
      if (mouseDown || !command) return;
      // An answer of 0 leaves the state waiting, so a later idle call asks again.
      if (HandleMessage(this, kFrameMsgQueryWindowActive, 0) == 0) return;
      // Unsigned: a tick count that wrapped since the start still measures.
      if (UInt32(SysTickCount() - tipStartTick) < delay) return;
      VStr<255> text;
      GetTipText(text);
      if (text.GetLength() == 0) return;
      if (Framework().tip) Framework().tip->Show(text, GetWindowRect(), nullptr);
      Controls().tipOwner = this;
      tipState = kTipShown;
      return;
    }
    case kTipShown: {
      SInt32 h, v;
      GetMouse(&h, &v);
      // Both far edges count as inside.
      if (h < 0 || h > fWidth || v < 0 || v > fHeight) {
        ClearTipFlag();
        tipState = kTipIdle;
      } else if (UInt32(SysTickCount() - tipStartTick) > kTipShownDelays * delay) {
        // The time runs from tipStartTick, which showing the tip does not reset, so the wait
        // before it counts too.
        ClearTipFlag();
        tipState = kTipFinished;
      }
      return;
    }
    default: return;
  }
}

void VControl::MouseEnter() {
  VView::MouseEnter();
  // With a delay of 60, entering at tick 1000 with the flag clear gives a start of 940, so the
  // delay has already passed.
  tipStartTick = SysTickCount();
  // A tip just given up (flag clear) lets the next one show without delay.
  if (!TipFlagSet()) tipStartTick -= SysTipDelayTicks();
  if (tipState != kTipShown) tipState = kTipWaiting;
}

void VControl::MouseWithin() {
  // The base calls MouseEnter, which arms the tip again.
  VView::MouseWithin();
  if (tipState == kTipWaiting) tipStartTick = SysTickCount();
}

void VControl::MouseLeave() {
  VView::MouseLeave();
  if (tipState == kTipShown) ClearTipFlag();
  tipState = kTipIdle;
}

void VControl::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VView::CopyFrom(newParent, source, options);
  const auto* control = dynamic_cast<const VControl*>(&source);
  // A source that is not a control gives null, which leaves the copy unbound.
  BindTo(control ? control->command : nullptr, kInvalPending);
}

bool VControl::IsControl() const { return true; }

// ---- the control's slots ----

void VControl::GetValueObject() {
  // Fills in a missing value but leaves one of another kind alone; MakeValueLong also converts.
  if (command && !command->GetValue()) command->SetLongValue(nullptr, 0, kInvalPending);
}

void VControl::MakeValueLong() {
  if (!command) return;
  VValue* old = command->GetValue();
  // Returning here avoids setting the command, and so telling its clients, when nothing would
  // change.
  if (old && old->GetValueKind() == kValueKindLong) return;
  auto* converted = new VLong(0);
  if (old) converted->FromValue(*old);
  command->SetValue(this, converted, true, kInvalPending);
}

void VControl::GetValue(VString& out) {
  if (!command) {
    out.SetEmpty(false);
    return;
  }
  GetValueObject();
  command->GetValueText(out);
}

void VControl::SetChanged(SInt32 mode) {
  // Set even for a hidden control, which is marked but not redrawn.
  changed = true;
  if (fVisible && fEnabled && !fHiddenByParent) Invalidate(mode);
}

void VControl::SetCommandEnabled(bool enabled, SInt32 mode) {
  if (enabled == commandEnabled) return;
  commandEnabled = enabled;
  if (fVisible && !fHiddenByParent) Invalidate(mode);
}

void VControl::CommandGone(VCommand* gone) {
  if (gone != command) return;
  // RemoveClient is not called, as the command itself is reporting its end.
  command = nullptr;
  // An unbound control draws disabled and shows no tip; a tree being torn
  // down is not redrawn.
  if (fDestroying)
    commandEnabled = false;
  else
    SetCommandEnabled(false, kInvalPending);
}

// ---- binding ----

SInt32 VControl::GetCommandNumber() const { return command ? command->GetNumber() : 0; }

void VControl::SetCommand(SInt32 number) {
  // The old binding goes first, so an unknown number leaves the control unbound and not on its
  // former command.
  Unbind();
  if (number == 0) return;
  if (VCommand* found = FindCommand(number)) BindTo(found, kInvalPending);
}

void VControl::BindTo(VCommand* target, SInt32 mode) {
  Unbind();
  if (!target) return;
  command = target;
  command->AddClient(this);
  SetCommandEnabled(command->IsEnabled(), mode);
}

void VControl::Unbind() {
  if (command) command->RemoveClient(this);
  command = nullptr;
}

// A command "Bold" whose shortcut displays as "B" gives "Bold (B)". Without a command the text is
// empty, which Idle takes as no tip.
void VControl::GetTipText(VString& out) {
  out.SetEmpty(false);
  if (!command) return;
  command->GetName(out);
  if (VShortcut* shortcut = FindShortcut(command->GetNumber())) {
    VStr<255> keys;
    shortcut->GetDisplayText(keys);
    out.AppendCString(" (", kCharSetMacRoman);
    out.AppendString(keys);
    out.AppendCString(")", kCharSetMacRoman);
  }
}

// ---- records ----

bool VControl::ReadRecordHead(VResourceFile* file, ResType type, SInt16 id, SInt32 minimumSize,
                              ControlRecordHead& head, UInt8* rest) {
  if (!file || id == 0) return false;
  Handle resource = file->GetResource(type, id, nullptr);
  if (!resource) return false;
  const auto* bytes = static_cast<const UInt8*>(file->LockResource(resource));
  // A smaller minimum is raised to the head's size, since the fields below are read without
  // further checks.
  const SInt32 need = minimumSize < kControlRecordHeadSize ? kControlRecordHeadSize : minimumSize;
  const bool whole = bytes && file->GetResourceSize(resource) >= need;
  if (whole) {
    head.commandNumber = SInt32(platform::ReadBE32(bytes));
    head.left = SInt32(platform::ReadBE32(bytes + 4));
    head.top = SInt32(platform::ReadBE32(bytes + 8));
    head.width = SInt32(platform::ReadBE32(bytes + 12));
    head.height = SInt32(platform::ReadBE32(bytes + 16));
    // The title field holds at most 31 characters after its length byte.
    Str255 raw;
    // A length byte of 40 is cut to 31, which keeps the copy inside the title field.
    raw[0] = bytes[20] < 32 ? bytes[20] : 31;
    std::memcpy(raw + 1, bytes + 21, raw[0]);
    file->ResolveStringRef(head.title, raw);
    // The caller's buffer must hold all bytes after the head up to the minimum: 3 for the 55-byte
    // check box record.
    if (rest)
      std::memcpy(rest, bytes + kControlRecordHeadSize, size_t(need - kControlRecordHeadSize));
  }
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
  return whole;
}

// The size comes separately because a caller may have changed it, as the check box does for a long
// title. An empty title leaves the present one in place.
void VControl::PlaceFromRecord(const ControlRecordHead& head, SInt32 width, SInt32 height) {
  if (head.title.GetLength() != 0) SetTitle(head.title);
  MoveTo(head.left, head.top, true);
  ResizeTo(width, height, true);
}

/*
 * Edits a command's string value through a native edit frame that exists only between gaining and
 * losing the focus. BecomeTarget makes the frame and ResignTarget deletes it, which is why most
 * methods test editFrame first. Text goes from the value into the frame in CreateEditFrame, or in
 * Draw when changed is set, and comes back only in ValidateEntry. CanResignTarget runs that
 * validation, so it has to be asked before ResignTarget, which drops the frame with whatever text
 * was not taken over.
 */
#include "framework/ui/controls/controls/VEditBox.h"

#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/controls/VNatifEditFrame.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VInputFilter.h"
#include "platform/Endian.h"

namespace {

constexpr SInt32 kEditBoxFontKind = 5;
// The edit commands of the framework's edit menu go to the edit frame.
constexpr SInt32 kFirstEditCommand = 1;
constexpr SInt32 kLastEditCommand = 7;

}  // namespace

VEditBox::VEditBox(VView* parent, VPainter*, VResourceFile* file, SInt16 resourceId,
                   SInt32 commandNumber)
    : VControl(parent, commandNumber) {
  fCursorId = 1;
  SetActive(true);
  changed = true;  // the first drawing with an edit frame loads the value
  if (resourceId == 0 || !file) return;
  ControlRecordHead head;
  // Holds what follows the head: with 56 bytes in all and a head of 52, four remain and the filter
  // code lies at rest + 2. It is signed, so 0xFFFF reads as -1.
  UInt8 rest[kEditBoxRecordSize - kControlRecordHeadSize] = {};
  if (!ReadRecordHead(file, 'XEDT', resourceId, kEditBoxRecordSize, head, rest)) return;
  if (commandNumber == 0) SetCommand(head.commandNumber);
  PlaceFromRecord(head, head.width, head.height);
  inputFilter = NewInputFilterForCode(
      SInt16(platform::ReadBE16(rest + (kEditBoxFilterOffset - kControlRecordHeadSize))));
}

VEditBox::~VEditBox() {
  // The frame goes before the filter, since it was handed the filter without owning it. After
  // BeginDestroy there is no frame left and this call does nothing.
  DeleteEditFrame();
  delete inputFilter;
  inputFilter = nullptr;
}

void VEditBox::DeleteEditFrame() {
  if (!editFrame) return;
  VNatifEditFrame* const going = editFrame;
  // The member is cleared before the frame resigns, so a call that comes back to the box meanwhile
  // finds no edit frame instead of one half gone.
  editFrame = nullptr;
  going->ResignTarget(nullptr);
  delete going;
}

void VEditBox::SetInputFilter(VInputFilter* filter) {
  // Without this test, setting the same filter again would delete it and then keep the dead
  // pointer.
  if (filter == inputFilter) return;
  // The frame takes the new filter before the old one is deleted, so it never holds a deleted one.
  if (editFrame) editFrame->SetInputFilter(filter, false);
  delete inputFilter;
  inputFilter = filter;
}

// ---- value and drawing ----

void VEditBox::GetValueObject() {
  if (!command) return;
  VValue* old = command->GetValue();
  if (old && old->GetValueKind() == kValueKindString) return;
  auto* text = new VStr<255>;
  if (old) text->FromValue(*old);
  command->SetValue(this, text, true, kInvalPending);
}

void VEditBox::Draw(VPainter* painter) {
  if (!painter) return;
  painter->SetSystemFont(kEditBoxFontKind);
  if (!command || !commandEnabled) {
    DrawBox(painter, kBoxEditFrame, kBoxStateDisabled, nullptr, nullptr);
  } else if (editFrame) {
    // The value is loaded only after a change; loading it at each redraw would overwrite what the
    // user is typing.
    if (changed) {
      GetValueObject();
      if (const VValue* value = command->GetValue();
          value && value->GetValueKind() == kValueKindString)
        editFrame->SetText(*static_cast<const VString*>(value));
    }
    DrawBox(painter, kBoxEditFrame, kBoxStateOff, nullptr, nullptr);
  } else {
    GetValueObject();
    // Read after GetValueObject, which may just have put a new string value in place of the old
    // one.
    const VValue* value = command->GetValue();
    if (value && value->GetValueKind() == kValueKindString)
      DrawBox(painter, kBoxEditFrame, kBoxStateOff, static_cast<const VString*>(value), nullptr);
    else
      DrawBox(painter, kBoxEditFrame, kBoxStateDisabled, nullptr, nullptr);
  }
  changed = false;
}

VNatifEditFrame* VEditBox::CreateEditFrame() {
  // A box of 100 x 20 gives a frame at (2, 2) of 96 x 16.
  const VRect inside(kEditBoxInset, kEditBoxInset, fWidth - 2 * kEditBoxInset,
                     fHeight - 2 * kEditBoxInset);
  auto* frame = new VNatifEditFrame(this, &inside);
  frame->SetModified(false);
  frame->SetInputFilter(inputFilter, false);
  if (command) {
    VStr<255> text;
    command->GetValueText(text);
    frame->SetText(text);
  }
  frame->Invalidate(kInvalNow);
  return frame;
}

// ---- focus ----

bool VEditBox::Click(VClic* clic) {
  if (!fActive || !commandEnabled) return true;
  // The request may be refused, so fTarget is read again below. When it is granted, BecomeTarget
  // has made the edit frame that takes the click.
  if (!fTarget) (void)RequestTarget();
  if (editFrame && fTarget && clic) {
    // The click is moved into the frame's coordinates: (10, 8) in the box is (8, 6) in a frame at
    // (2, 2).
    clic->Offset(-editFrame->GetLeft(), -editFrame->GetTop());
    const bool answer = editFrame->Click(clic);
    clic->Offset(editFrame ? editFrame->GetLeft() : 0, editFrame ? editFrame->GetTop() : 0);
    return answer;
  }
  return true;
}

void VEditBox::BecomeTarget() {
  VControl::BecomeTarget();
  if (!editFrame) {
    editFrame = CreateEditFrame();
    // CreateEditFrame has just loaded the value, so the next Draw need not do it again.
    changed = false;
  }
  editFrame->BecomeTarget();
  editFrame->SelectAll();
}

bool VEditBox::CanResignTarget() { return ValidateEntry(); }

void VEditBox::ResignTarget(VFrame* newTarget) {
  VControl::ResignTarget(newTarget);
  // With the frame gone, the redraw asked for next takes Draw's resting branch and shows the
  // command's value.
  DeleteEditFrame();
  SetChanged(kInvalPending);
}

void VEditBox::SetVisible(bool visible) {
  if (visible == fVisible) return;
  VControl::SetVisible(visible);
  SetChanged(kInvalPending);
  if (fTarget) {
    // The flag is cleared before the message goes up, so whoever receives it already finds the box
    // without the focus.
    fTarget = false;
    (void)HandleMessage(this, kFrameMsgResignedTarget, 0);
  }
}

void VEditBox::SetActive(bool active) {
  VControl::SetActive(active);
  fCursorId = active ? 1 : 0;
}

void VEditBox::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VControl::ResizeTo(width, height, redraw);
  if (!editFrame) return;
  editFrame->MoveTo(kEditBoxInset, kEditBoxInset, redraw);
  editFrame->ResizeTo(width - 2 * kEditBoxInset, height - 2 * kEditBoxInset, redraw);
}

void VEditBox::BeginDestroy() { DeleteEditFrame(); }

// ---- keys and validation ----

SInt32 VEditBox::HandleKey(const VKeySwitch& key) {
  if (fHiddenByParent || !fTarget || !fVisible || !editFrame) return 1;
  tipState = kTipFinished;
  if (editFrame->HandleKey(key) != 1) return 0;
  // Passed on: the entry is validated when the focus leaves, not now.
  editFrame->SetModified(true);
  return 1;
}

bool VEditBox::ValidateEntry() {
  tipState = kTipFinished;
  if (!command || !editFrame || !editFrame->IsModified()) return true;
  GetValueObject();
  VValue* value = command->GetValue();
  if (!value) return true;
  VStr<255> old;
  value->GetFormattedString(old, nullptr);
  VText typed;
  editFrame->GetText(typed);
  // The value changes before the owner is asked, so the owner can judge the new text by reading
  // the command.
  value->FromString(typed);
  // The owner's answer can take the focus away and the frame with it, hence the fresh tests of
  // editFrame below. Without a parent the answer is 0, a refusal.
  const SInt32 answer = HandleMessage(this, GetCommandNumber(), 0);
  if (answer == 0) {
    // If "12" was edited to "abc" and refused, the value is "12" again while the frame keeps "abc"
    // for the user to correct.
    value->FromString(old);
    if (editFrame) {
      editFrame->SetText(typed);
      editFrame->BecomeTarget();
    }
    return false;
  }
  if (editFrame) {
    VText shown;
    value->GetFormattedString(shown, nullptr);
    editFrame->SetText(shown);
    // Once accepted, the entry counts as unmodified, so leaving the box does not ask the owner a
    // second time.
    editFrame->SetModified(false);
  }
  return answer != 0;
}

// ---- forwarding to the edit frame ----

void VEditBox::MarkModified(SInt32 value) {
  if (editFrame) editFrame->MarkModified(value);
}

void VEditBox::ShowActivation(bool active) {
  if (editFrame) editFrame->ShowActivation(active);
}

SInt32 VEditBox::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // The sender test matters for a box whose own command number is 1 to 7: its validation message
  // must reach the parent, not its edit frame.
  if (message >= kFirstEditCommand && message <= kLastEditCommand && sender != this)
    return editFrame ? editFrame->HandleMessage(sender, message, param) : 0;
  return fParent ? fParent->HandleMessage(sender, message, param) : 0;
}

bool VEditBox::AcceptsScrapFlavor(OSType flavor) {
  return editFrame && editFrame->AcceptsScrapFlavor(flavor);
}

UInt32 VEditBox::GetEditCommandFlags() { return editFrame ? editFrame->GetEditCommandFlags() : 0; }

bool VEditBox::HandlesEditCommands() { return editFrame && editFrame->IsModified(); }

VFrame* VEditBox::Clone(VView* newParent, SInt32 options) {
  // The copy starts without a filter because each box deletes its own; a shared one would be
  // deleted twice.
  auto* copy = new VEditBox(newParent, nullptr, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

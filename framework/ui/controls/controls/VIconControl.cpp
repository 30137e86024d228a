/*
 * Shows the icon that a command's value picks from a table read out of an 'XICO' record. The
 * constructor binds the command and fills the tables first, since finding the first icon needs
 * both, then sizes the control from icon, label and the record's minimums. Draw looks the icon up
 * again after a change, takes the box state from GetDrawState and places icon and label. Clones
 * share tables and icon; loading an icon replaces one control's pointer only, so the others keep
 * theirs.
 */
#include "framework/ui/controls/controls/VIconControl.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/core/VScalarArrays.h"
#include "framework/system/VIcon.h"
#include "framework/ui/controls/controls/SmallControlRecords.h"
#include "framework/ui/controls/controls/VTextBox.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

// The system font kind of the label.
constexpr SInt32 kIconControlFont = 2;
// Room around the icon, between the icon and the label, and the size a
// dimension takes when nothing gives one.
constexpr SInt32 kIconControlMargin = 4;
// Counts towards the width only; Draw starts the label's box kIconControlMargin after the icon.
constexpr SInt32 kIconControlLabelGap = 16;
constexpr SInt32 kIconControlSmallestSide = 16;

}  // namespace

VIconControl::VIconControl(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                           SInt32 commandNumber)
    : VControl(parent, 0) {
  if (resourceId == 0 || !file) return;
  std::vector<UInt8> record;
  if (!ReadSmallControlRecord(file, 'XICO', resourceId, kIconControlRecordHeadSize, record)) {
    MoveTo(0, 0, true);
    ResizeTo(kSmallControlDefaultWidth, kSmallControlDefaultHeight, true);
    return;
  }
  const UInt8* bytes = record.data();
  const SInt32 recordCommand = SInt32(platform::ReadBE32(bytes));
  SetCommand(commandNumber != 0 ? commandNumber : recordCommand);

  // Only the whole entries the record holds are read, whatever its count.
  const SInt32 counted = SInt16(platform::ReadBE16(bytes + 54));
  const SInt32 held = (SInt32(record.size()) - kIconControlRecordHeadSize) / kIconControlEntrySize;
  // A negative count becomes 0, and a cut entry is lost in the division: 10 bytes after the head
  // hold 10 / 4 = 2 entries. The record has at least its head here, so held is not negative, as
  // clamp requires.
  const SInt32 n = std::clamp(counted, SInt32(0), held);
  iconValues = std::make_shared<VArrayWord>(n);
  iconIds = std::make_shared<VArrayWord>(n);
  // A value and its id are paired by index alone, so neither table may reorder itself.
  iconValues->SetSorted(false);
  iconIds->SetSorted(false);
  // The arrays count from 1, the record's entries from 0.
  for (SInt32 i = 1; i <= n; ++i) {
    const UInt8* entry = bytes + kIconControlRecordHeadSize + (i - 1) * kIconControlEntrySize;
    iconValues->FromWord(SInt16(platform::ReadBE16(entry)), i);
    iconIds->FromWord(SInt16(platform::ReadBE16(entry + 2)), i);
  }

  SInt32 w = 0, h = 0;
  if (const SInt16 id = LookUpIconId(); id != 0) {
    LoadIcon(file, id);
    w = icon->GetWidth() + kIconControlMargin;
    h = icon->GetHeight() + kIconControlMargin;
  }
  // A painter is built only when the caller gave none; it is declared out here because measuring
  // points to it until the sizes are done.
  std::optional<VComputingPainter> measurer;
  VPainter* measuring = painter;
  if (!measuring) measuring = &measurer.emplace();
  measuring->SetSystemFont(kIconControlFont);
  if (bytes[kSmallControlLabelOffset] != 0) {
    VStr<255> label;
    ResolveSmallControlLabel(file, bytes + kSmallControlLabelOffset, label);
    SetTitle(label);
    w += kIconControlLabelGap + SInt32(measuring->GetStringWidth(label));
  }
  // The line height counts even without a label, so a small icon does not make the control lower
  // than a line of text.
  h = std::max<SInt32>(h, measuring->GetLineHeight() + kIconControlMargin);
  w = std::max(w, SInt32(platform::ReadBE32(bytes + 12)));
  h = std::max(h, SInt32(platform::ReadBE32(bytes + 16)));
  MoveTo(SInt32(platform::ReadBE32(bytes + 4)), SInt32(platform::ReadBE32(bytes + 8)), true);
  ResizeTo(w == 0 ? kIconControlSmallestSide : w, h == 0 ? kIconControlSmallestSide : h, true);
}

VIconControl::~VIconControl() = default;

void VIconControl::LoadIcon(VResourceFile* file, SInt16 id) {
  icon = std::make_shared<VIcon>(nullptr, file, id);
  ownsIcon = true;
}

SInt16 VIconControl::LookUpIconId() const {
  const VValue* value = command ? command->GetValue() : nullptr;
  if (!value || !iconValues || !iconIds) return 0;
  const SInt32 i = iconValues->FindWord(value->GetWord(), 1, true, 0);
  return i >= 1 ? iconIds->GetWord(i) : SInt16(0);
}

SInt32 VIconControl::GetDrawState() const {
  if (!command || !commandEnabled) return kBoxStateDisabled;
  // The value picks an icon and may be any number (12, -100...); only 1 and 2
  // are box states of their own, so that a value never asks the look for a
  // pressed, hilited or unknown box.
  const VValue* value = command->GetValue();
  const SInt32 v = value ? value->GetLong() : 0;
  return v == kBoxStateOn || v == kBoxStateMixed ? v : SInt32(kBoxStateOff);
}

void VIconControl::Draw(VPainter* painter) {
  // The changed flag stays on once a value changed: each drawing after that
  // looks the icon up again.
  if (changed) {
    // A value without an entry keeps the icon already shown.
    if (const SInt16 id = LookUpIconId(); id != 0) LoadIcon(nullptr, id);
  }
  const SInt32 state = GetDrawState();
  VString* title = GetTitle();
  if (painter)
    painter->DrawBox(kBoxDisplayBackground, state, 0, 0, fWidth, fHeight, title, nullptr);
  DrawBox(painter, kBoxDisplayFrame, kBoxStateOff, nullptr, nullptr);
  // The title box below is skipped too when there is no icon.
  if (!icon || !painter) return;
  const SInt32 iconWidth = icon->GetWidth(), iconHeight = icon->GetHeight();
  // Without a title the icon is centred: 8 wide in a control of 30 starts at (30 - 8) / 2 = 11.
  // With one it moves to the left edge.
  icon->SetPosition(title ? 0 : (fWidth - iconWidth) / 2, (fHeight - iconHeight) / 2);
  if (state == kBoxStateMixed)
    painter->DrawColorIconSelected(icon.get());
  else if (state == kBoxStateDisabled)
    painter->DrawColorIconDisabled(icon.get());
  else
    painter->DrawColorIcon(icon.get(), VPainter::kIconNormal);
  if (title) {
    const SInt32 left = iconWidth + kIconControlMargin;
    painter->DrawBox(kBoxButtonTitle, state, left, 0, fWidth - left, fHeight, title, nullptr);
  }
}

VFrame* VIconControl::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VIconControl(newParent, nullptr, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

void VIconControl::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VControl::CopyFrom(newParent, source, options);
  // A source of another class hands over only what VControl copies.
  const auto* control = dynamic_cast<const VIconControl*>(&source);
  if (!control) return;
  icon = control->icon;
  iconIds = control->iconIds;
  iconValues = control->iconValues;
  ownsIcon = false;
}

#include "forms/listbox/ui/VGridControls.h"

#include <algorithm>

#include "forms/listbox/ui/GridDefaults.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/system/VPoint.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"

namespace {

constexpr SInt32 kControlFrameColor = 10;
constexpr SInt32 kControlDisabledColor = 21;
constexpr SInt32 kCheckBoxKind = 13;
constexpr SInt32 kDisabledStateBase = 160;
constexpr SInt32 kVisibleRows = 7;

// Where a box of the size lies along one side of the inset bounds.
SInt32 Place(SInt32 start, SInt32 length, SInt32 size, SInt32 alignment) {
  if (alignment == 1) return start + (length - size) / 2;
  if (alignment == 2) return start + length - size;
  return start;
}

}  // namespace

// ---- VGridControl

VGridControl::VGridControl(SInt32 commandNumber, SInt16 boxWidth, SInt16 boxHeight,
                           SInt32 horizontal, SInt32 vertical)
    : fCommand(std::make_unique<VCommand>(commandNumber)),
      fHorizontalAlignment(horizontal),
      fVerticalAlignment(vertical),
      fBoxWidth(boxWidth),
      fBoxHeight(boxHeight) {
  fFont.CopyFrom(DefaultCellFont(), kGridFontAll);
}

VGridControl::~VGridControl() = default;

void VGridControl::GetBoxRect(const VRect& bounds, VRect& out) const {
  VRect inset(bounds);
  inset.Inset(2, 2);
  out = VRect(Place(inset.GetLeft(), inset.GetWidth(), fBoxWidth, fHorizontalAlignment),
              Place(inset.GetTop(), inset.GetHeight(), fBoxHeight, fVerticalAlignment), fBoxWidth,
              fBoxHeight);
}

bool VGridControl::HandleClick(const VRect& bounds, const VPoint& point) {
  VRect box;
  GetBoxRect(bounds, box);
  if (!box.ContainsPoint(point)) return false;
  Activate();
  return true;
}

void VGridControl::Draw(VPainter* painter, const VRect& bounds) {
  if (!painter) return;
  VRect box;
  GetBoxRect(bounds, box);
  const PainterColor saved = painter->GetLineColor();
  painter->SetLineColorValue(painter->GetLookColor(kControlFrameColor));
  painter->FrameRect(box);
  painter->SetLineColorValue(saved);
}

bool VGridControl::Activate() { return false; }

void VGridControl::SendMessage(SInt32 message) {
  if (fMessageView) fMessageView->HandleMessage(nullptr, message, intptr_t(this));
}

// ---- VGridCheckBox

VGridCheckBox::VGridCheckBox(bool threeState)
    : VGridControl(kGridCheckBoxCommand, 14, 16, 0, 2), fThreeState(threeState) {
  if (threeState)
    GetCommand()->SetValue(nullptr, new VLong(0), true, 0);
  else
    GetCommand()->SetValue(nullptr, new VBoolean(false), true, 0);
}

SInt32 VGridCheckBox::GetDrawState() const {
  const VValue* value = GetCommand()->GetValue();
  SInt32 state = 0;
  if (value) {
    const SInt32 read = fThreeState ? value->GetLong() : (value->GetBoolean() ? 1 : 0);
    state = read == 0 || read == 1 ? read : 2;
  }
  return GetCommand()->IsEnabled() ? state : kDisabledStateBase + state;
}

void VGridCheckBox::Draw(VPainter* painter, const VRect& bounds) {
  if (!painter) return;
  VRect box;
  GetBoxRect(bounds, box);
  VStr<255> title;
  GetTitle(title);
  painter->DrawBox(kCheckBoxKind, GetDrawState(), box.GetLeft(), box.GetTop(), box.GetWidth(),
                   box.GetHeight(), &title, SInt32(0));
}

bool VGridCheckBox::Activate() {
  VCommand* command = GetCommand();
  const VValue* value = command->GetValue();
  if (!value) return false;
  if (fThreeState) {
    const SInt32 now = value->GetLong();
    command->SetValue(nullptr, new VLong(now == 0 ? 1 : now == 1 ? 2 : 0), true, 1);
  } else {
    command->SetValue(nullptr, new VBoolean(!value->GetBoolean()), true, 1);
  }
  SendMessage(kGridCheckBoxCommand);
  return true;
}

// ---- VGridDropDown

VGridDropDown::VGridDropDown(const VArrayString* choices)
    : VGridControl(kGridDropDownCommand, 7, 7, 2, 2) {
  GetCommand()->SetTarget(choices ? new VArrayString(*choices) : new VArrayString, false);
}

VArrayString* VGridDropDown::Choices() const {
  return static_cast<VArrayString*>(GetCommand()->GetTarget());
}

SInt32 VGridDropDown::CountChoices() const {
  const VArrayString* choices = Choices();
  return choices ? choices->GetCount() : 0;
}

bool VGridDropDown::CanOpen() const { return CountChoices() >= 1; }

SInt32 VGridDropDown::GetOpenListHeight() const {
  const SInt32 rows = std::min(CountChoices(), kVisibleRows);
  const SInt32 height = rows * fRowHeight;
  if (fMaxListHeight != -1 && fMaxListHeight < CountChoices() * fRowHeight)
    return fMaxListHeight - 3;
  return height;
}

void VGridDropDown::Draw(VPainter* painter, const VRect& bounds) {
  if (!painter) return;
  VRect box;
  GetBoxRect(bounds, box);
  box.Inset(1, 1);
  const PainterColor saved = painter->GetLineColor();
  const SInt32 x = box.GetLeft(), y = box.GetTop();
  painter->SetLineColorValue(painter->GetLookColor(
      GetCommand()->IsEnabled() ? kControlFrameColor : kControlDisabledColor));
  painter->DrawLine(x, y, x + 4, y);
  painter->DrawLine(x + 1, y + 1, x + 3, y + 1);
  painter->DrawLine(x + 2, y + 2, x + 2, y + 2);
  painter->SetLineColorValue(saved);
}

bool VGridDropDown::Activate() {
  if (!CanOpen()) return false;
  fOpen = true;
  return true;
}

bool VGridDropDown::EndTracking(SInt32 chosenItem, bool cancelled) {
  const bool wasOpen = fOpen;
  fOpen = false;
  if (!wasOpen || cancelled || chosenItem < 1 || chosenItem > CountChoices()) return false;
  VText text;
  Choices()->GetString(text, chosenItem);
  GetCommand()->SetStringValue(nullptr, text, 1);
  SendMessage(kGridDropDownCommand);
  return true;
}

VGridDropDown* NewGridDropDownOver(const VArrayValue* list) {
  VArrayString texts;
  const SInt32 count = list ? list->GetCount() : 0;
  for (SInt32 i = 1; i <= count; ++i) {
    auto* text = new VStr<255>;
    list->GetString(*text, i);
    texts.AppendStringObject(text, false);
  }
  return new VGridDropDown(&texts);
}

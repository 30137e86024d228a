/*
 * Offers line kinds as cells, drawing a sample for the two solid kinds and a word for the others.
 * Each cell holds a number one above its kind, and both drawing and reading the selection subtract
 * one and keep the low byte. The item list belongs to this object while the base chooser works on
 * it, so it is attached after filling and detached before emptying.
 */
#include "reports/quickreport/ui/CQRBorderChooser.h"

#include "framework/core/VLong.h"
#include "framework/core/VUniString.h"
#include "framework/system/StringLists.h"
#include "framework/ui/views/VPainter.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {

namespace {

// The system font kind and the text colour index of the chooser's words.
constexpr SInt32 kWordsFontKind = 5;
constexpr SInt32 kWordsColor = 10;
// The inset of a sample at each side of its cell.
constexpr SInt32 kSampleInset = 5;

}  // namespace

CQRBorderChooser::CQRBorderChooser(VView* parent)
    : VChooser(parent, kQRBorderChooserCellWidth, kQRBorderChooserCellHeight, nullptr, 0, 0) {
  for (const SInt32 value : kQRBorderChooserValues) fItemList.AddTail(new VLong(value));
  SetItems(&fItemList);
}

CQRBorderChooser::~CQRBorderChooser() {
  if (ownerSlot != nullptr && *ownerSlot == this) *ownerSlot = nullptr;
  SetItems(nullptr);
  fItemList.RemoveAll(false);
}

SInt32 CQRBorderChooser::ItemValue(const VObject* item) {
  const auto* value = dynamic_cast<const VLong*>(item);
  return value != nullptr ? value->GetLong() : 0;
}

UInt8 CQRBorderChooser::GetSelectedKind() const {
  const VObject* item = GetSelectedItem();
  // Without this test the value 0 would wrap to 255 and read as mixed.
  if (item == nullptr) return kQRBorderNone;
  return UInt8(ItemValue(item) - 1);
}

void CQRBorderChooser::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  // Rounds up for an odd count: six items give 3 rows, so 100 by 60 makes cells of 50 by 20.
  const SInt32 rows = (CountItems() + 1) / 2;
  SetItemSize(SInt16(width / 2), SInt16(rows > 0 ? height / rows : height));
  VChooser::ResizeTo(width, height, redraw);
}

void CQRBorderChooser::DrawItem(VPainter* painter, VObject* item, bool selected, bool erase) {
  if (painter == nullptr) return;
  const SInt32 w = fItemWidth, h = fItemHeight;
  if (erase) {
    painter->SetBackColor(0);
    painter->EraseRectCoords(0, 0, w, h);
  }
  const UInt8 kind = UInt8(ItemValue(item) - 1);
  const SInt32 left = kSampleInset, width = w - 2 * kSampleInset;
  switch (kind) {
    case kQRBorderOne:
    case kQRBorderTwo: {
      QRBorder sample{kind, 0, 0, 0};
      SetBorderColor(sample, currentColor);
      (void)ApplyBorderPen(*painter, sample);
      painter->DrawLine(left, h / 2, left + width, h / 2);
      // Keeps the sample's pattern from carrying over into later drawing.
      painter->SetLinePattern(kPainterPatternSolid);
      break;
    }
    case kQRBorderMixed:
    case kQRBorderNone:
    case kQRBorderDotted:
    case kQRBorderGrey: {
      // Mixed is 255, so it can't follow the 4 + kind rule that gives none (0) item 4.
      const SInt16 index = kind == kQRBorderMixed ? 3 : SInt16(4 + kind);
      Str255 word;
      GetIndStringText(word, kQRBorderWordsList, index);
      VStr<255> text;
      text.FromPString(word);
      painter->SetSystemFont(kWordsFontKind);
      painter->SetTextColor(kWordsColor);
      painter->DrawThemeTextInBox(text, 1, 1, left, 0, width, h, true);
      break;
    }
    default: break;
  }
  // Comes last, to cover the finished sample.
  if (selected) painter->HiliteRectCoords(0, 0, w, h);
}

}  // namespace quickreport

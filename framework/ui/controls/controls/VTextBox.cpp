/*
 * Binds a view to a command and paints that command's value as a single line of text. The
 * constructor takes the command number, geometry and column spacing from a resource record. Draw
 * keeps nothing between calls: it asks the command for its value each time, reads a string value
 * in place and turns another kind into text first.
 */
#include "framework/ui/controls/controls/VTextBox.h"

#include <vector>

#include "framework/ui/controls/controls/SmallControlRecords.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

// The text colours enabled and disabled, and the system font kind of the
// text.
constexpr SInt32 kTextBoxTextColor = 25;
constexpr SInt32 kTextBoxDisabledTextColor = 29;
constexpr SInt32 kTextBoxFont = 1;
// Where the first column starts, and the baseline above the bottom edge.
constexpr SInt32 kTextBoxLeftMargin = 5;
constexpr SInt32 kTextBoxBaselineAboveBottom = 3;
constexpr UniChar kTextBoxColumnBreak = 9;

}  // namespace

VTextBox::VTextBox(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                   SInt32 commandNumber)
    : VControl(parent, 0) {
  (void)painter;
  SetSpare(resourceId);
  if (resourceId == 0 || !file) return;
  std::vector<UInt8> record;
  if (!ReadSmallControlRecord(file, 'XTXT', resourceId, kTextBoxRecordSize, record)) {
    MoveTo(0, 0, true);
    ResizeTo(kSmallControlDefaultWidth, kSmallControlDefaultHeight, true);
    return;
  }
  const UInt8* bytes = record.data();
  const SInt32 recordCommand = SInt32(platform::ReadBE32(bytes));
  SetCommand(commandNumber != 0 ? commandNumber : recordCommand);
  MoveTo(SInt32(platform::ReadBE32(bytes + 4)), SInt32(platform::ReadBE32(bytes + 8)), true);
  ResizeTo(SInt32(platform::ReadBE32(bytes + 12)), SInt32(platform::ReadBE32(bytes + 16)), true);
  columnWidth = SInt16(platform::ReadBE16(bytes + 22));
}

VTextBox::~VTextBox() = default;

void VTextBox::Draw(VPainter* painter) {
  DrawBox(painter, kBoxDisplayBackground, kBoxStateOff, nullptr, nullptr);
  DrawBox(painter, kBoxDisplayFrame, kBoxStateOff, nullptr, nullptr);
  const VValue* value = command ? command->GetValue() : nullptr;
  // Checked after the boxes are drawn, so an unbound control still shows its background and frame.
  if (!value || !painter) return;
  VText converted;
  const VString* text = nullptr;
  if (value->GetValueKind() == kValueKindString) {
    text = static_cast<const VString*>(value);
  } else {
    VStr<255> shortText;
    shortText.FromValue(*value);
    converted.FromString(shortText);
    text = &converted;
  }
  const SInt32 length = text->GetLength();
  if (length == 0) return;
  painter->SetTextColor(commandEnabled ? kTextBoxTextColor : kTextBoxDisabledTextColor);
  painter->SetSystemFont(kTextBoxFont);
  SInt32 start = 1;
  for (SInt32 column = 0;; ++column) {
    const SInt32 tab = text->FindUniChar(kTextBoxColumnBreak, start, false);
    VText piece;
    piece.FromString(*text);
    // Positions count from 1. For "a\tb" the tab is at 2, giving start 1, length 1; then start 3
    // finds no tab, and length + 1 - 3 gives 1 again.
    piece.KeepSubString(start, (tab > 0 ? tab : length + 1) - start);
    painter->SetTextPosition(kTextBoxLeftMargin + column * SInt32(columnWidth),
                             fHeight - kTextBoxBaselineAboveBottom);
    painter->DrawString(piece);
    // A tab in last place ends the loop here, so start never passes the end of the text.
    if (tab <= 0 || tab == length) break;
    start = tab + 1;
  }
}

/*
 * A label that owns its string in a handle and keeps its rectangle fitted to it. Create makes the
 * handle and has to come first, since SetText without one does nothing. SetText copies and
 * measures the string, and DrawContent paints from the same handle.
 */
#include "debugger/ui/AStaticTextView.h"

#include <cstring>

#include "debugger/ui/GetThemeBackgroundColor.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/system/TextBoxes.h"
#include "platform/draw/TextMetrics.h"

namespace debugger {

namespace {
// The length byte plus the 255 characters it can count, so the longest Pascal string fits.
constexpr Size kTextBytes = 256;
}

AStaticTextView::AStaticTextView() {
  kind = 'sTxt';
  GetThemeBackgroundColor(&backColour);
}

AStaticTextView::~AStaticTextView() {
  if (text) DisposeHandle(text);
}

bool AStaticTextView::Create(ConstStr255Param title, const AItemStyle*) {
  if (!text) text = NewHandleClear(kTextBytes);
  if (!text) return false;
  static const UInt8 kEmpty[1] = {0};
  SetText(title ? title : kEmpty);
  return true;
}

void AStaticTextView::SetText(ConstStr255Param source) {
  if (!text || !source) return;
  std::memcpy(*text, source, size_t(source[0]) + 1);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*text);
  FontInfo info;
  platform::FontMetricsFor(font, size, face, &info);
  const SInt32 width = platform::TextWidthFor(font, size, face, bytes + 1, bytes[0]);
  Rect sized = bounds;
  // Leading is left out: at top 10 and left 20, ascent 9, descent 3 and a text width of 40 give
  // bottom 22 and right 65.
  sized.bottom = SInt16(sized.top + info.ascent + info.descent);
  sized.right = SInt16(sized.left + width + 5);
  if (EqualRect(&sized, &bounds)) return;
  // The old rectangle and the new one both show something else now.
  Invalidate();
  bounds = sized;
  Invalidate();
}

void AStaticTextView::GetText(StringPtr out) {
  if (!out) return;
  out[0] = 0;
  // A plain char may be signed: without the UInt8 cast a length of 200 would turn negative and
  // become a huge copy size.
  if (text) std::memcpy(out, *text, size_t(UInt8((*text)[0])) + 1);
}

void AStaticTextView::DrawContent() {
  if (!text) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  RGBColor back;
  GetForeColor(&fore);
  GetBackColor(&back);
  // The port outlives this call, so the text settings changed below are saved here and put back at
  // the end.
  const SInt16 savedFont = GetPortTextFont(port);
  const SInt16 savedSize = GetPortTextSize(port);
  const Style savedFace = GetPortTextFace(port);
  const SInt16 savedMode = GetPortTextMode(port);

  PenNormal();
  RGBBackColor(&backColour);
  RGBForeColor(&textColour);
  FillLookRect(bounds);
  TextFont(font);
  TextSize(size);
  TextFace(face);
  TextMode(srcOr);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*text);
  DrawTextInBox(bytes + 1, bytes[0], bounds, justification);

  TextFont(savedFont);
  TextSize(savedSize);
  TextFace(savedFace);
  TextMode(savedMode);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  SetPenState(&pen);
}

}  // namespace debugger

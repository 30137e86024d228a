#include "framework/ui/controls/text/StyledTextBoxes.h"

#include "framework/core/VUniString.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace {

struct SharedTextFrames {
  VFrameTextEdit* singleLine = nullptr;
  VFrameTextEdit* multiLine = nullptr;
  VFrameTextEdit* current = nullptr;
};

SharedTextFrames& Shared() {
  static SharedTextFrames frames;
  return frames;
}

constexpr SInt16 kDefaultBoxTextSize = 12;
constexpr UInt32 kRightToLeftOption = 0x100;

// The frame's justification (1 left, 3 centre, 2 right, 0 default) of a
// box operation's.
SInt32 FrameJustificationOf(SInt32 justification) {
  switch (justification) {
    case kBoxJustifyLeft: return 1;
    case kBoxJustifyCentre: return 3;
    case kBoxJustifyRight: return 2;
    default: return 0;
  }
}

// The style on the whole text of the frame; the font switches password
// echo on for 102 and off for any other.
void ApplyStyle(VFrameTextEdit* frame, const StyledTextBoxStyle& style) {
  frame->SetTextColor(style.color, 0);
  frame->SetFont(style.font, 0);
  frame->SetFontSize(style.size == 0 ? kDefaultBoxTextSize : style.size, 0);
  frame->SetBold(style.bold, 0);
  frame->SetItalic(style.italic, 0);
  frame->SetUnderline(style.underline, 0);
  frame->SetOutline(style.outline, 0);
}

constexpr UniChar kPasswordBullet = 0x2022;

// What the frame shows of a text: with password echo on (font 102), as
// many bullets; the program draws and measures the boxes itself, past the
// engine's echo.
const VString& ShownText(VFrameTextEdit* frame, const VString& text, VText& bullets) {
  if (frame->TestOption(kFrameTextPassword) == 0) return text;
  bullets.FromString(text);
  for (SInt32 i = 1; i <= bullets.GetLength(); ++i) bullets.SetUniChar(i, kPasswordBullet);
  return bullets;
}

void Measure(VFrameTextEdit* frame, const VString& text, SInt32* width, SInt32* height) {
  SInt32 w = 0, h = 0;
  VText bullets;
  frame->MeasureText(&w, &h, &ShownText(frame, text, bullets));
  *width = w;
  *height = h;
}

// Loads the text and the style into the frame the request wants and places
// it on the box; answers the frame (null while the frames do not exist).
VFrameTextEdit* LoadSharedFrame(VPainter* painter, const VString& text, SInt32 justification,
                                const VRect& box, VIntlMgr* intlMgr, bool singleLine,
                                StyledTextBoxStyle& style) {
  SharedTextFrames& shared = Shared();
  if (!GetTextStyle(painter, box.GetHeight(), style, singleLine)) return nullptr;
  VFrameTextEdit* frame = style.multiLine ? shared.multiLine : shared.singleLine;
  shared.current = frame;

  bool rightToLeft = false;
  if (intlMgr) {
    frame->SetTextEncoding(intlMgr->GetDialect());
    rightToLeft = intlMgr->IsComplexScript() && intlMgr->IsRightToLeft();
  } else {
    frame->SetTextEncoding(0);
    if (VIntlMgr* dialectZero = VIntlMgr::GetForDialect(0)) {
      rightToLeft = dialectZero->IsComplexScript() && dialectZero->IsRightToLeft();
      dialectZero->Release();
    }
  }
  (void)frame->SetOption(kRightToLeftOption, rightToLeft);
  (void)frame->SetOption(kFrameTextMultiLine, style.multiLine);
  (void)frame->SetOption(kFrameTextWordWrap, style.wordWrap);

  frame->ReplaceSelection(text, false);
  frame->MoveTo(box.GetLeft(), box.GetTop(), false);
  frame->ResizeTo(box.GetWidth(), box.GetHeight(), false);
  ApplyStyle(frame, style);
  frame->SetJustification(FrameJustificationOf(justification), false);
  return frame;
}

// Measures the text, shortened first when truncate is set and it is wider
// than the box; the frame then holds the text measured.
void MeasureFitting(VFrameTextEdit* frame, const VString& text, const VRect& box, bool truncate,
                    const StyledTextBoxStyle& style, VText& measured, SInt32* width,
                    SInt32* height) {
  measured.FromString(text);
  Measure(frame, measured, width, height);
  if (!truncate || *width <= box.GetWidth()) return;
  TruncateWithEllipsis(measured, box.GetWidth(), style.font);
  frame->ReplaceSelection(measured, false);
  ApplyStyle(frame, style);
  Measure(frame, measured, width, height);
}

}  // namespace

void CreateSharedTextFrames() {
  SharedTextFrames& shared = Shared();
  if (shared.singleLine) return;
  const VRect zero(0, 0, 0, 0);
  shared.singleLine = new VFrameTextEdit(nullptr, kSharedSingleLineFrameOptions, &zero);
  shared.multiLine = new VFrameTextEdit(nullptr, kSharedMultiLineFrameOptions, &zero);
  shared.current = shared.multiLine;
}

void DisposeSharedTextFrames() {
  SharedTextFrames& shared = Shared();
  if (!shared.singleLine) return;
  delete shared.singleLine;
  delete shared.multiLine;
  shared = SharedTextFrames{};
}

bool HasSharedTextFrames() { return Shared().singleLine != nullptr; }
VFrameTextEdit* GetCurrentSharedFrame() { return Shared().current; }
VFrameTextEdit* GetSharedSingleLineFrame() { return Shared().singleLine; }
VFrameTextEdit* GetSharedMultiLineFrame() { return Shared().multiLine; }

bool GetTextStyle(VPainter* painter, SInt32 boxHeight, StyledTextBoxStyle& out, bool singleLine) {
  if (!HasSharedTextFrames()) return false;
  SInt32 lineHeight = 0;
  if (painter) {
    out.font = painter->GetFontNumber();
    out.size = SInt16(painter->GetFontSize());
    out.color = PackedRGB(UInt32(painter->GetTextColor()));
    out.bold = painter->IsBold();
    out.italic = painter->IsItalic();
    out.underline = painter->IsUnderline();
    out.outline = painter->IsOutline();
    lineHeight = painter->GetLineHeight();
  } else {
    GrafPtr port = nullptr;
    GetPort(&port);
    CGrafPtr current = reinterpret_cast<CGrafPtr>(port);
    out.font = current ? GetPortTextFont(current) : 0;
    out.size = current ? GetPortTextSize(current) : 0;
    const Style face = current ? GetPortTextFace(current) : Style(0);
    out.bold = (face & bold) != 0;
    out.italic = (face & italic) != 0;
    out.underline = (face & underline) != 0;
    out.outline = (face & outline) != 0;
    RGBColor fore{};
    GetForeColor(&fore);
    out.color = PackedRGB(UInt32(fore.red / 257) | (UInt32(fore.green / 257) << 8) |
                          (UInt32(fore.blue / 257) << 16));
    FontInfo info{};
    GetFontInfo(&info);
    lineHeight = info.ascent + info.descent + info.leading;
  }
  // More than one and a half lines of room make a multi-line box.
  out.multiLine = out.wordWrap = !singleLine && lineHeight * 3 < boxHeight * 2;
  return true;
}

void MeasureStyledTextBox(VPainter* painter, const VString& text, SInt32 justification,
                          const VRect& box, bool truncate, SInt32* width, SInt32* height,
                          bool centreVertically, bool singleLine) {
  StyledTextBoxStyle style;
  VFrameTextEdit* frame =
      LoadSharedFrame(painter, text, justification, box, nullptr, singleLine, style);
  if (!frame) return;
  SInt32 w = 0, h = 0;
  VText measured;
  MeasureFitting(frame, text, box, truncate, style, measured, &w, &h);
  if (centreVertically) {
    const SInt32 top = box.GetTop() + box.GetHeight() / 2 - h / 2;
    frame->MoveTo(box.GetLeft(), top, false);
    frame->ResizeTo(box.GetWidth(), h, false);
    ApplyStyle(frame, style);
    Measure(frame, measured, &w, &h);
  }
  *width = w;
  *height = h;
}

void DrawStyledTextBox(VPainter* painter, const VString& text, SInt32 justification,
                       SInt32 verticalAlignment, const VRect& box, bool truncate, bool printing,
                       bool centreVertically, VIntlMgr* intlMgr, bool singleLine) {
  StyledTextBoxStyle style;
  VFrameTextEdit* frame =
      LoadSharedFrame(painter, text, justification, box, intlMgr, singleLine, style);
  if (!frame) return;
  SInt32 w = 0, h = 0;
  VText measured;
  MeasureFitting(frame, text, box, truncate, style, measured, &w, &h);
  VRect drawing(box);
  if (centreVertically) {
    drawing =
        VRect(box.GetLeft(), box.GetTop() + box.GetHeight() / 2 - h / 2 - 1, box.GetWidth(), h);
    frame->MoveTo(drawing.GetLeft(), drawing.GetTop(), false);
    frame->ResizeTo(drawing.GetWidth(), drawing.GetHeight(), false);
  } else if (verticalAlignment == kBoxAlignCentre) {
    drawing.SetPosition(box.GetLeft(), box.GetTop() + (box.GetHeight() - h) / 2 + 1);
  } else if (verticalAlignment == kBoxAlignBottom) {
    drawing.SetPosition(box.GetLeft(), box.GetTop() + (box.GetHeight() - h));
  }
  VText bullets;
  frame->DrawStyledText(painter, drawing, printing, &ShownText(frame, measured, bullets));
}

void TruncateWithEllipsis(VString& text, SInt32 width, SInt16 fontNumber) {
  VFrameTextEdit* frame = GetCurrentSharedFrame();
  if (!frame) return;
  VStr<3> ellipsis;
  ellipsis.FromCString("...", kCharSetMacRoman);
  frame->ReplaceSelection(ellipsis, false);
  frame->SetFont(fontNumber, 0);
  SInt32 ellipsisWidth = 0, h = 0;
  Measure(frame, ellipsis, &ellipsisWidth, &h);
  const SInt32 available = width - ellipsisWidth;

  // The most characters whose width fits: widths grow with the count, so a
  // binary search finds it in about log2(length) measures.
  const SInt32 length = text.GetLength();
  SInt32 fits = 0, tooWide = length + 1;  // fits is known to fit (0 always)
  VText cut;
  while (tooWide - fits > 1) {
    const SInt32 middle = (fits + tooWide) / 2;
    cut.FromString(text);
    cut.KeepSubString(1, middle);
    SInt32 w = 0;
    Measure(frame, cut, &w, &h);
    if (w > available)
      tooWide = middle;
    else
      fits = middle;
  }
  // Even a box narrower than the ellipsis keeps one character before it.
  const SInt32 kept = fits > 0 || length == 0 ? fits : 1;
  text.KeepSubString(1, kept);
  text.AppendString(ellipsis);
}

#include "framework/ui/controls/text/StyledTextBoxes.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Log.h"
#include "platform/draw/LineBreak.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace {

using BoxUnits = std::vector<UniChar>;

// What a shared frame was last set to. A text that replaces the whole one
// keeps the style, so a request sets only what differs from the last one;
// and a request that measures what the last one measured (a box measured,
// then drawn) takes its result.
struct AppliedStyle {
  bool known = false;
  StyledTextBoxStyle style;
  SInt32 justification = -1;
  bool rightToLeft = false;
  // Counts the changes of the above: measures are valid for one count.
  UInt64 serial = 0;
  BoxUnits text;              // the frame's whole text
  SInt32 ellipsisWidth = -1;  // of "..." at serial ellipsisSerial
  UInt64 ellipsisSerial = 0;
  struct Fit {
    bool valid = false;
    UInt64 serial = 0;
    SInt32 boxWidth = 0, boxHeight = 0;
    bool truncate = false;
    std::vector<UniChar> source, result;
    SInt32 width = 0, height = 0;
  } lastFit;
};

struct SharedTextFrames {
  VFrameTextEdit* singleLine = nullptr;
  VFrameTextEdit* multiLine = nullptr;
  VFrameTextEdit* current = nullptr;
  AppliedStyle singleLineStyle, multiLineStyle;
};

SharedTextFrames& Shared() {
  static SharedTextFrames frames;
  return frames;
}

AppliedStyle& AppliedStyleOf(VFrameTextEdit* frame) {
  SharedTextFrames& shared = Shared();
  return frame == shared.singleLine ? shared.singleLineStyle : shared.multiLineStyle;
}

void FromUnits(VString& out, const BoxUnits& units) {
  out.FromUniText(units.data(), 0, SInt32(units.size()), nullptr);
}

// Makes the units the frame's whole text, unless it holds them already.
void SetFrameText(VFrameTextEdit* frame, const BoxUnits& units) {
  AppliedStyle& applied = AppliedStyleOf(frame);
  if (applied.known && applied.text == units) return;
  MLTESetText(frame->GetTextObject(), UInt64(units.size()) * 2, units.data(), false);
  applied.text = units;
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

// The font on the whole text of the frame, switching password echo on for
// 102 and off for any other.
void ApplyFont(VFrameTextEdit* frame, SInt16 font) {
  AppliedStyle& applied = AppliedStyleOf(frame);
  if (applied.known && applied.style.font == font) return;
  frame->SetFont(font, 0);
  applied.style.font = font;
  ++applied.serial;
}

// The style on the whole text of the frame.
void ApplyStyle(VFrameTextEdit* frame, const StyledTextBoxStyle& style) {
  AppliedStyle& applied = AppliedStyleOf(frame);
  const StyledTextBoxStyle& was = applied.style;
  const bool all = !applied.known;
  const SInt16 size = style.size == 0 ? kDefaultBoxTextSize : style.size;
  if (all || UInt32(was.color) != UInt32(style.color) || was.font != style.font ||
      was.size != size || was.bold != style.bold || was.italic != style.italic ||
      was.underline != style.underline || was.outline != style.outline)
    ++applied.serial;
  if (all || UInt32(was.color) != UInt32(style.color)) frame->SetTextColor(style.color, 0);
  if (all || was.font != style.font) frame->SetFont(style.font, 0);
  if (all || was.size != size) frame->SetFontSize(size, 0);
  if (all || was.bold != style.bold) frame->SetBold(style.bold, 0);
  if (all || was.italic != style.italic) frame->SetItalic(style.italic, 0);
  if (all || was.underline != style.underline) frame->SetUnderline(style.underline, 0);
  if (all || was.outline != style.outline) frame->SetOutline(style.outline, 0);
  applied.style = style;
  applied.style.size = size;
  applied.known = true;
}

// The size of the first count units laid out in the frame's box and style.
void Measure(VFrameTextEdit* frame, const UniChar* units, size_t count, SInt32* width,
             SInt32* height) {
  SInt32 w = 0, h = 0;
  MLTEMeasure(frame->GetTextObject(), &w, &h, units, UInt32(count));
  *width = w;
  *height = h;
}

// The size of the frame's own text as the text object laid it out in the
// frame's box: a text just set is measured without a second layout.
void MeasureFrameText(VFrameTextEdit* frame, SInt32* width, SInt32* height) {
  SInt32 w = 0, h = 0;
  MLTEMeasure(frame->GetTextObject(), &w, &h, nullptr, 0);
  *width = w;
  *height = h;
}

const UniChar kEllipsis[] = {'.', '.', '.'};

// Whether the widths of the units' prefixes can be read from the caret
// positions of the frame's own layout of them: one line (the single-line
// frame, no hard break) of characters shown as they are (no bullets), left
// to right. A prefix ending in a blank that hangs is still measured, as
// such blanks do not count in a measured width.
bool PrefixesReadFromCarets(VFrameTextEdit* frame, const BoxUnits& units) {
  if (frame != Shared().singleLine || frame->TestOption(kFrameTextPassword) != 0 ||
      AppliedStyleOf(frame).rightToLeft || !(AppliedStyleOf(frame).text == units))
    return false;
  return std::none_of(units.begin(), units.end(), platform::IsHardLineBreak);
}

// Shortens the units to the most of them that, followed by "...", fit the
// width in the frame's style; at least one stays. wholeWidth, when known
// (0 otherwise), is the width of all the units: the search starts where
// the average advance puts the cut.
void TruncateUnits(VFrameTextEdit* frame, BoxUnits& units, SInt32 width, SInt32 wholeWidth) {
  AppliedStyle& applied = AppliedStyleOf(frame);
  SInt32 h = 0;
  if (applied.ellipsisWidth < 0 || applied.ellipsisSerial != applied.serial) {
    Measure(frame, kEllipsis, 3, &applied.ellipsisWidth, &h);
    applied.ellipsisSerial = applied.serial;
  }
  const SInt32 available = width - applied.ellipsisWidth;
  // Widths grow with the count: the answer lies between a count known to
  // fit (none at all counts as fitting) and one known to be too wide.
  const SInt32 length = SInt32(units.size());
  SInt32 fits = 0, tooWide = length + 1;
  const bool fromCarets = PrefixesReadFromCarets(frame, units);
  SInt32 startH = 0, v = 0;
  if (fromCarets) MLTEOffsetToPoint(frame->GetTextObject(), 0, &startH, &v);
  auto fitsWith = [&](SInt32 count) {
    SInt32 w = 0;
    if (fromCarets && count > 0 && !platform::IsHangingBlank(units[size_t(count - 1)])) {
      MLTEOffsetToPoint(frame->GetTextObject(), count, &w, &v);
      w -= startH;
    } else {
      Measure(frame, units.data(), size_t(count), &w, &h);
    }
    return w <= available;
  };
  if (wholeWidth > 0 && wholeWidth > available && length > 1) {
    tooWide = length;
    // The guess and its neighbour close the bracket when the text's
    // advances are even; a binary search finishes otherwise.
    const SInt32 guess =
        std::clamp(SInt32(SInt64(length) * std::max(available, SInt32(0)) / wholeWidth), SInt32(1),
                   length - 1);
    if (fitsWith(guess)) {
      fits = guess;
      if (guess + 1 < tooWide) {
        if (fitsWith(guess + 1))
          fits = guess + 1;
        else
          tooWide = guess + 1;
      }
    } else {
      tooWide = guess;
      if (guess - 1 > fits) {
        if (fitsWith(guess - 1))
          fits = guess - 1;
        else
          tooWide = guess - 1;
      }
    }
  }
  while (tooWide - fits > 1) {
    const SInt32 middle = (fits + tooWide) / 2;
    if (fitsWith(middle))
      fits = middle;
    else
      tooWide = middle;
  }
  // Even a box narrower than the ellipsis keeps one character before it.
  const SInt32 kept = fits > 0 || length == 0 ? fits : 1;
  units.resize(size_t(kept));
  units.insert(units.end(), std::begin(kEllipsis), std::end(kEllipsis));
}

// Chooses the frame the request wants, gives it the request's dialect,
// style and justification and places it on the box (the text follows with
// its measure); answers the frame (null while the frames do not exist).
VFrameTextEdit* LoadSharedFrame(VPainter* painter, SInt32 justification, const VRect& box,
                                VIntlMgr* intlMgr, bool singleLine, StyledTextBoxStyle& style) {
  SharedTextFrames& shared = Shared();
  if (!GetTextStyle(painter, box.GetHeight(), style, singleLine)) return nullptr;
  VFrameTextEdit* frame = style.multiLine ? shared.multiLine : shared.singleLine;
  shared.current = frame;

  VIntlMgr* dialectZero = intlMgr ? nullptr : VIntlMgr::GetForDialect(0);
  VIntlMgr* manager = intlMgr ? intlMgr : dialectZero;
  bool rightToLeft = false;
  if (manager) {
    if (frame->GetIntlMgr() != manager) frame->SetTextEncoding(intlMgr ? intlMgr->GetDialect() : 0);
    rightToLeft = manager->IsComplexScript() && manager->IsRightToLeft();
  }
  if (dialectZero) dialectZero->Release();
  AppliedStyle& applied = AppliedStyleOf(frame);
  if (rightToLeft != applied.rightToLeft || !applied.known) {
    (void)frame->SetOption(kRightToLeftOption, rightToLeft);
    applied.rightToLeft = rightToLeft;
    ++applied.serial;
  }
  // Each frame keeps its lines and wrap: set once.
  if (!applied.known) {
    (void)frame->SetOption(kFrameTextMultiLine, style.multiLine);
    (void)frame->SetOption(kFrameTextWordWrap, style.wordWrap);
  }

  frame->MoveTo(box.GetLeft(), box.GetTop(), false);
  frame->ResizeTo(box.GetWidth(), box.GetHeight(), false);
  ApplyStyle(frame, style);
  const SInt32 frameJustification = FrameJustificationOf(justification);
  if (frameJustification != applied.justification) {
    frame->SetJustification(frameJustification, false);
    applied.justification = frameJustification;
    ++applied.serial;
  }
  return frame;
}

// Measures the text, shortened first when truncate is set and it is wider
// than the box; the frame then holds the text measured. The measures are
// of the text given, in the frame's style: the frame's own text is set
// once, to the text shown.
void MeasureFitting(VFrameTextEdit* frame, const VString& text, const VRect& box, bool truncate,
                    const StyledTextBoxStyle& style, BoxUnits& measured, SInt32* width,
                    SInt32* height) {
  AppliedStyle& applied = AppliedStyleOf(frame);
  AppliedStyle::Fit& fit = applied.lastFit;
  BoxUnits units = TextFrameUnits(text);
  if (fit.valid && fit.serial == applied.serial && fit.boxWidth == box.GetWidth() &&
      fit.boxHeight == box.GetHeight() && fit.truncate == truncate && fit.source == units) {
    measured = fit.result;
    SetFrameText(frame, measured);
    *width = fit.width;
    *height = fit.height;
    return;
  }
  measured = units;
  SetFrameText(frame, measured);
  MeasureFrameText(frame, width, height);
  if (truncate && *width > box.GetWidth()) {
    ApplyFont(frame, style.font);
    TruncateUnits(frame, measured, box.GetWidth(), *width);
    ApplyStyle(frame, style);
    SetFrameText(frame, measured);
    MeasureFrameText(frame, width, height);
  }
  fit.valid = true;
  fit.serial = applied.serial;
  fit.boxWidth = box.GetWidth();
  fit.boxHeight = box.GetHeight();
  fit.truncate = truncate;
  fit.source = std::move(units);
  fit.result = measured;
  fit.width = *width;
  fit.height = *height;
}

}  // namespace

void CreateSharedTextFrames() {
  SharedTextFrames& shared = Shared();
  if (shared.singleLine) return;
  const VRect zero(0, 0, 0, 0);
  shared.singleLine = new VFrameTextEdit(nullptr, kSharedSingleLineFrameOptions, &zero);
  shared.multiLine = new VFrameTextEdit(nullptr, kSharedMultiLineFrameOptions, &zero);
  shared.current = shared.multiLine;
  platform::Log(platform::LogLevel::kInfo, "shared text frames made");
}

void DisposeSharedTextFrames() {
  SharedTextFrames& shared = Shared();
  if (!shared.singleLine) return;
  delete shared.singleLine;
  delete shared.multiLine;
  shared = SharedTextFrames{};
  platform::Log(platform::LogLevel::kInfo, "shared text frames released");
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
  VFrameTextEdit* frame = LoadSharedFrame(painter, justification, box, nullptr, singleLine, style);
  if (!frame) return;
  SInt32 w = 0, h = 0;
  BoxUnits measured;
  MeasureFitting(frame, text, box, truncate, style, measured, &w, &h);
  if (centreVertically) {
    const SInt32 top = box.GetTop() + box.GetHeight() / 2 - h / 2;
    frame->MoveTo(box.GetLeft(), top, false);
    frame->ResizeTo(box.GetWidth(), h, false);
    ApplyStyle(frame, style);
    MeasureFrameText(frame, &w, &h);
  }
  *width = w;
  *height = h;
}

void DrawStyledTextBox(VPainter* painter, const VString& text, SInt32 justification,
                       SInt32 verticalAlignment, const VRect& box, bool truncate, bool printing,
                       bool centreVertically, VIntlMgr* intlMgr, bool singleLine) {
  StyledTextBoxStyle style;
  VFrameTextEdit* frame = LoadSharedFrame(painter, justification, box, intlMgr, singleLine, style);
  if (!frame) return;
  SInt32 w = 0, h = 0;
  BoxUnits measured;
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
  (void)printing;  // printing draws the same way
  frame->DrawStyledUnits(painter, drawing, measured.data(), UInt32(measured.size()));
}

void TruncateWithEllipsis(VString& text, SInt32 width, SInt16 fontNumber) {
  VFrameTextEdit* frame = GetCurrentSharedFrame();
  if (!frame) return;
  ApplyFont(frame, fontNumber);
  BoxUnits units = TextFrameUnits(text);
  TruncateUnits(frame, units, width, 0);
  FromUnits(text, units);
}

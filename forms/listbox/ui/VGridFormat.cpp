/*
 * Turns a cell's value into what a list box shows: a check box, a picture or a text, chosen by the
 * value's kind and the settings of format and column. DrawValue tries the check box first, then
 * the picture, and otherwise has the column's text renderer draw what GetValueText gives. A value
 * without a text form yields an empty text, and then nothing is drawn. DrawValue ignores the font
 * it is handed: the renderer draws with the settings it already holds, which ApplyGridFont can put
 * there.
 */
#include "forms/listbox/ui/VGridFormat.h"

#include <algorithm>
#include <memory>

#include "forms/listbox/ui/GridStreamFields.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/DateRecord.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VLong.h"
#include "framework/core/VValue.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/system/VShape.h"
#include "framework/system/VStream.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/DisplayFormats.h"

namespace {

// Runs a text through an alphanumeric display format of the language,
// which works on Mac Roman Pascal texts.
void FormatText(VString& text, const VString& format) {
  // Without a format the text stays untouched; with one it passes through Mac Roman and is held to
  // 255 bytes.
  if (format.GetLength() == 0) return;
  Str255 bytes;
  Str255 pattern;
  text.ToPString(bytes, 255, kCharSetMacRoman);
  format.ToPString(pattern, 255, kCharSetMacRoman);
  language::ApplyTextDisplayFormat(bytes, pattern);
  text.FromPStringInCharSet(bytes, kCharSetMacRoman);
}

// A number's text as the language writes it, through a number format when
// there is one (the number travels behind its text for the formats that
// read it rather than the text).
void FormatNumber(double number, const VString& format, VString& out) {
  Str255 bytes;
  language::RealToText(&number, bytes, false);
  if (format.GetLength() != 0) {
    Str255 pattern;
    format.ToPString(pattern, 255, kCharSetMacRoman);
    language::ApplyDisplayFormat(bytes, pattern);
  }
  out.FromPStringInCharSet(bytes, kCharSetMacRoman);
}

}  // namespace

// An empty or overlong string does not count as a failure: it becomes an empty text with error 0,
// so the caller goes on to the next field. Other errors are passed on.
SInt32 ReadGridString(VStream* stream, VString& out) {
  const SInt32 error = out.ReadFromStream(stream, 0);
  if (error == kStringReadEmpty || error == kStringTooLong) {
    out.SetEmpty(false);
    return 0;
  }
  return error;
}

VGridFormat::VGridFormat() = default;
VGridFormat::~VGridFormat() = default;

SInt32 VGridFormat::ReadFromStream(VStream* stream, OSType) {
  // The order must match WriteToStream: two formats, four code bytes, three texts. The first error
  // stops the reading, and the fields after it keep what they held.
  SInt32 error = ReadGridString(stream, fTextFormat);
  if (error == 0) error = ReadGridString(stream, fNumberFormat);
  for (UInt8* code : {&fDateFormat, &fTimeFormat, &fPictureFormat, &fBooleanDisplay})
    if (error == 0) error = ReadGridByte(stream, code);
  // The casts bring the strings to the one pointer type that the braced list needs.
  for (VString* text : {static_cast<VString*>(&fTrueText), static_cast<VString*>(&fFalseText),
                        static_cast<VString*>(&fCheckBoxTitle)})
    if (error == 0) error = ReadGridString(stream, *text);
  return error;
}

SInt32 VGridFormat::WriteToStream(VStream* stream, OSType) const {
  // The single writes are not checked one by one; a failure shows in the stream's error at the
  // end.
  fTextFormat.WriteToStream(stream, 0);
  fNumberFormat.WriteToStream(stream, 0);
  stream->PutByte(fDateFormat);
  stream->PutByte(fTimeFormat);
  stream->PutByte(fPictureFormat);
  stream->PutByte(fBooleanDisplay);
  fTrueText.WriteToStream(stream, 0);
  fFalseText.WriteToStream(stream, 0);
  fCheckBoxTitle.WriteToStream(stream, 0);
  return stream->GetError();
}

VGridFormat& VGridFormat::CopyFrom(const VGridFormat& source, UInt32 mask) {
  if (mask & kGridFormatText) fTextFormat.FromString(source.fTextFormat);
  if (mask & kGridFormatNumber) fNumberFormat.FromString(source.fNumberFormat);
  if (mask & kGridFormatDate) fDateFormat = source.fDateFormat;
  if (mask & kGridFormatTime) fTimeFormat = source.fTimeFormat;
  if (mask & kGridFormatPicture) fPictureFormat = source.fPictureFormat;
  if (mask & kGridFormatBooleanDisplay) fBooleanDisplay = source.fBooleanDisplay;
  if (mask & kGridFormatTrueText) fTrueText.FromString(source.fTrueText);
  if (mask & kGridFormatFalseText) fFalseText.FromString(source.fFalseText);
  if (mask & kGridFormatCheckBoxTitle) fCheckBoxTitle.FromString(source.fCheckBoxTitle);
  return *this;
}

void VGridFormat::GetValueText(VGridColumn* column, const VValue* value, VString& out) const {
  // Emptied first, so that every early return below leaves an empty text and not the caller's old
  // one.
  out.SetEmpty(false);
  if (!value) return;
  switch (value->GetValueKind()) {
    case kValueKindBoolean:
      // A boolean has a text only when it is displayed as texts; DrawValue handles the check box
      // before it asks for one.
      if (fBooleanDisplay != kGridBooleanAsTexts) return;
      out.FromString(value->GetBoolean() ? fTrueText : fFalseText);
      // Resolved in the caller's copy, so the format keeps its text as it was stored.
      VGridView::ResolveIndirectText(out);
      return;
    case kValueKindWord:
    case kValueKindLong:
    case 4:
    case kValueKindReal:
      // Number display 1 is the one that gives a text; 2 is the check box in DrawValue. Without a
      // column a number has no text.
      if (!column || column->GetNumberDisplay() != 1) return;
      FormatNumber(value->GetReal(), fNumberFormat, out);
      return;
    case kValueKindHour: out.FromTimeFormatted(*value, fTimeFormat); return;
    case kValueKindDate: {
      DateRecord date;
      value->GetDate(date);
      // A date with any part zero counts as no date and shows nothing: day 0 of month 5 gives an
      // empty text.
      if (date.day == 0 || date.month == 0 || date.year == 0) return;
      out.SetDateText(date, fDateFormat);
      return;
    }
    case kValueKindString:
      value->GetString(out);
      FormatText(out, fTextFormat);
      return;
    default: return;
  }
}

void VGridFormat::DrawValue(VGridView*, VGridColumn* column, VPainter* painter, const VValue* value,
                            SInt32, const VGridFont&, const VRect& box) const {
  if (!value || !painter) return;
  const VValueKind kind = value->GetValueKind();
  // The number kinds are tested as a range, so a kind numbered between kValueKindWord and
  // kValueKindReal is treated as a number here.
  const bool checkBox = (kind == kValueKindBoolean && fBooleanDisplay == kGridBooleanAsCheckBox) ||
                        (kind >= kValueKindWord && kind <= kValueKindReal && column &&
                         column->GetNumberDisplay() == 2);
  if (checkBox) {
    // The column's own control view draws the cell when it has one
    // (run-time views), laid over the box with the cell's value.
    VGridControlView* controlView = column ? column->GetControl() : nullptr;
    // IsCheckBox must be asked before the cast, because static_cast checks nothing itself.
    if (controlView && controlView->IsCheckBox()) {
      const auto* control = static_cast<const VGridCheckBox*>(controlView->GetControl());
      // The control gets a new value of the type it shows: a long for three states, so that 2
      // stays 2, and a boolean for two. It is freed on return, after the drawing.
      std::unique_ptr<VValue> shown;
      if (control->IsThreeState())
        shown = std::make_unique<VLong>(SInt32(value->GetReal()));
      else
        shown = std::make_unique<VBoolean>(value->GetBoolean());
      controlView->DrawInCell(painter, box, shown.get());
      return;
    }
    // Otherwise the check box of the look, in the cell's box: state 0 off,
    // 1 on, 2 mixed (numbers 2 and above of a three-state column).
    SInt32 state = 0;
    // The fraction is cut before the clamp: 1.7 gives state 1, 5 gives 2 and -3 gives 0.
    if (kind == kValueKindBoolean)
      state = value->GetBoolean() ? 1 : 0;
    else
      state = std::clamp<SInt32>(SInt32(value->GetReal()), 0, 2);
    painter->DrawBox(13, state, box.GetLeft(), box.GetTop(), box.GetWidth(), box.GetHeight(),
                     &fCheckBoxTitle, SInt32(0));
    return;
  }
  if (kind == kValueKindPicture) {
    const auto* data = static_cast<const VImageData*>(value);
    // Position, size and modes are set on a picture made for this one draw, not on the cell's
    // value.
    VPicture picture(new VPictData(*data));
    picture.SetPosition(box.GetLeft(), box.GetTop());
    picture.SetSize(box.GetWidth(), box.GetHeight());
    picture.SetDisplayMode(fPictureFormat);
    picture.SetTransferMode(8);
    // The clip is saved and restored around the drawing, so that the limit to this box does not
    // affect what is painted next.
    painter->SaveClip(false);
    painter->ClipToRect(box, true);
    painter->DrawPicture(&picture, 1.0);
    painter->RestoreClip();
    return;
  }
  VStr<255> text;
  GetValueText(column, value, text);
  VFrameTextEdit* renderer = column ? column->GetTextRenderer() : nullptr;
  if (text.GetLength() == 0 || !renderer) return;
  VRect inner(box);
  // In a box of 100 by 20 at the origin, the inset leaves the rows from 2 to 18; mode 2 then sets
  // a text 12 high at the bottom, with its top at 18 - 12 = 6.
  inner.Inset(2, 2);
  SInt32 width = 0, height = 0;
  renderer->MeasureText(&width, &height, &text);
  VRect placed;
  AlignTextRect(inner, height, 2, &placed);
  renderer->DrawStyledText(painter, placed, false, &text);
}

// Touches only the settings the mask names, so a mask answered by SyncWithStyleSheet passes on
// just what the sheet changed. A null renderer is ignored.
void ApplyGridFont(VFrameTextEdit* renderer, const VGridFont& font, UInt32 mask) {
  if (!renderer) return;
  if (mask & kGridFontNumber) renderer->SetFont(font.GetFontNumber(), 0);
  if (mask & kGridFontSize) renderer->SetFontSize(font.GetFontSize(), 0);
  // The literals 1, 2 and 4 are the face bits kGridFaceBold, kGridFaceItalic and
  // kGridFaceUnderline.
  if (mask & kGridFontBold) renderer->SetBold((font.GetFace() & 1) != 0, 0);
  if (mask & kGridFontItalic) renderer->SetItalic((font.GetFace() & 2) != 0, 0);
  if (mask & kGridFontUnderline) renderer->SetUnderline((font.GetFace() & 4) != 0, 0);
  // The default colour of -1 is raised to 0, the same black that VGridFont::DrawText uses for it.
  if (mask & kGridFontTextColor)
    renderer->SetTextColor(PackedRGB(std::max<SInt32>(font.GetTextColor(), 0)), 0);
  if (mask & kGridFontAlignment) renderer->SetJustification(font.GetAlignment(), true);
}

// Mode 0 places the text at the top, 1 in the middle and any other at the bottom. For a box at top
// 10 with height 20 and a text 8 high, the tops are 10, 16 and 22.
void AlignTextRect(const VRect& box, SInt32 textHeight, SInt32 mode, VRect* out) {
  SInt32 top = box.GetTop();
  // A text taller than the box is held to the box's height, so the result cannot start above it:
  // 30 in a box of 20 gives the whole box in every mode.
  const SInt32 height = std::min(textHeight, box.GetHeight());
  if (mode == 1)
    top = box.GetTop() + (box.GetHeight() - height) / 2;
  else if (mode != 0)
    top = box.GetBottom() - height;
  *out = VRect(box.GetLeft(), top, box.GetWidth(), height);
}

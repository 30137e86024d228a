/*
 * Works out the width and height at which a form object just fits its content, optionally within a
 * maximum width. GetBestObjectSize puts the object's font into the current port, picks a way of
 * measuring by object kind and display kind, and then cuts the width to the maximum. Fields and
 * plain variables are measured as styled text boxes, text objects and titled controls line by
 * line, and kinds that are not measured by their text keep their present size or give 0 by 0. The
 * text measures read the port's font, so they must run while the PortFontScope lives.
 */
#include "forms/runtime/ui/FormObjectBestSize.h"

#include <algorithm>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/TextBoxes.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

constexpr UInt8 kReturn = 13;
// The limit of a line's length when no maximum width is given.
constexpr SInt32 kNoMaximumLine = 32000;
// Pop-up menus and their kin are at least this high.
constexpr SInt32 kLeastPopUpTextHeight = 15;

// The port's font, size and style, replaced by an object's for one measure.
class PortFontScope {
 public:
  // The text calls here and in the destructor act on the current port, so the same port must be
  // current again when the scope ends. Without a port nothing is set and nothing is restored.
  PortFontScope(SInt16 font, SInt16 size, Style face) {
    GetPort(&port_);
    if (port_ == nullptr) return;
    font_ = GetPortTextFont(port_);
    size_ = GetPortTextSize(port_);
    face_ = GetPortTextFace(port_);
    TextFont(font);
    TextSize(size);
    TextFace(face);
  }
  ~PortFontScope() {
    if (port_ == nullptr) return;
    TextFont(font_);
    TextSize(size_);
    TextFace(face_);
  }
  PortFontScope(const PortFontScope&) = delete;
  PortFontScope& operator=(const PortFontScope&) = delete;

 private:
  GrafPtr port_ = nullptr;
  SInt16 font_ = 0, size_ = 0;
  Style face_ = 0;
};

struct ObjectFont {
  SInt16 number = 0, size = 0;
  Style face = 0;
};

// Fields, variables and texts keep their font under different record accessors, so `kind` must be
// the kind of this very record.
ObjectFont FontOf(Handle record, UInt8 kind) {
  switch (kind) {
    case kFieldObject:
      return {FieldObjectRecord::fontNumber::Get(record), FieldObjectRecord::fontSize::Get(record),
              Style(FieldObjectRecord::fontStyle::Get(record))};
    case kVariableObject:
      return {VariableObjectRecord::fontNumber::Get(record),
              VariableObjectRecord::fontSize::Get(record),
              Style(VariableObjectRecord::fontStyle::Get(record))};
    default:
      return {TextObjectRecord::fontNumber::Get(record), TextObjectRecord::fontSize::Get(record),
              Style(TextObjectRecord::fontStyle::Get(record))};
  }
}

SInt32 PortLineHeight() {
  FontInfo info{};
  GetFontInfo(&info);
  return SInt32(info.ascent) + info.descent + info.leading;
}

// TextWidth takes a 16-bit count, so a longer run is measured only up to its first 32767 bytes.
SInt32 LineWidth(const UInt8* text, SInt32 length) {
  return TextWidth(text, 0, SInt16(std::min<SInt32>(length, 32767)));
}

// The spare byte keeps the buffer non-empty even for an empty text, and a negative count from the
// conversion gives an empty result.
std::vector<UInt8> MacRomanBytes(const VString& text) {
  std::vector<UInt8> bytes(size_t(std::max<SInt32>(text.GetLength(), 0)) * 2 + 1);
  const SInt32 n = text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  bytes.resize(size_t(std::max<SInt32>(n, 0)));
  return bytes;
}

void PresentSize(Handle record, SInt32* width, SInt32* height) {
  const Rect r = FormObjectRecord::GetRect(record);
  *width = SInt32(r.right) - r.left;
  *height = SInt32(r.bottom) - r.top;
}

// A text field: its field's type is text (not alpha).
bool ShowsTextField(VFormObject* object) {
  TableStructure* table = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  if (!object->GetFieldRef(&table, &field, &record) || table == nullptr) return false;
  // Field numbers start at 1, so 0 and numbers past the table's last field are turned away before
  // the lookup.
  if (field < 1 || field > table->FieldCount()) return false;
  return table->Field(field).Type() == kFieldText;
}

// The display text measured as the object's styled text box: as wide as
// the maximum and two lines high, or, without a maximum, 10 pixels wide and
// one line high, where the text stays on its one line.
bool MeasureDisplayTextBox(VFormObject* object, SInt32 maxWidth, SInt32* width, SInt32* height) {
  VText text;
  // On false the outputs are left untouched, so the caller keeps its zeros or goes on to another
  // way of measuring.
  if (!object->GetDisplayText(text, nullptr, false) || text.GetLength() == 0) return false;
  const SInt32 line = PortLineHeight();
  const bool oneLine = maxWidth <= 0;
  const VRect box(0, 0, oneLine ? 10 : maxWidth, oneLine ? line : 2 * line);
  SInt32 w = 0, h = 0;
  MeasureStyledTextBox(nullptr, text, kBoxJustifyLeft, box, false, &w, &h, false, oneLine);
  *width = w;
  *height = h;
  return true;
}

}  // namespace

// A result of -1 means the display kind is not measured as a title plus margins; GetBestObjectSize
// tests for this.
SInt32 BestSizeAppearanceCategory(UInt8 displayKind) {
  switch (displayKind) {
    case 2:
    case 28: return 4;
    case 3: return 5;
    case 4: return 6;
    case 21:
    case 24:
    case 25:
    case 26: return 14;
    default: return -1;
  }
}

LookMargins BestSizeLookMargins(SInt32 category, SInt32 look) {
  // A look outside 1 to 5 counts as look 1, so look 7 in category 5 gets no margins.
  if (look < 1 || look > 5) look = 1;
  switch (category) {
    case 4: return look == 1 ? LookMargins{0, 0} : LookMargins{3, 3};
    case 5:
    case 6:
      if (look == 1) return {0, 0};
      return look == 5 ? LookMargins{20, 15} : LookMargins{23, 15};
    case 14: return {35, 4};
    default: return {0, 0};
  }
}

// Adds up line heights and keeps the widest line. Without a maximum, "AB", return, "C" gives two
// lines; a return at the very end adds no line, while one at the start counts as an empty line.
void MeasureBestSizeTextLines(const UInt8* text, SInt32 length, SInt32 maxWidth, SInt32* width,
                              SInt32* height) {
  *width = 0;
  *height = 0;
  const SInt32 limit = maxWidth > 0 ? maxWidth : kNoMaximumLine;
  const SInt32 lineHeight = PortLineHeight();
  bool failed = false;
  SInt32 at = 0;
  while (at < length) {
    // The pixel limit also caps the bytes looked at for one line: with a maximum of 100, at most
    // 100 bytes are scanned and measured at a time.
    const SInt32 window = std::min(length - at, limit);
    SInt32 n = 0;
    while (n < window && text[at + n] != kReturn) ++n;
    SInt32 w = LineWidth(text + at, n);
    if (maxWidth > 0 && w > maxWidth && n > 0) {
      // At least one byte is taken, since a break at 0 would leave `at` where it is and the loop
      // would not end.
      n = std::max<SInt32>(FindLineBreak(text + at, n, SInt16(std::min<SInt32>(maxWidth, 32767))),
                           1);
      w = LineWidth(text + at, n);
      // Even the shortened line is too wide, for instance a single character wider than the
      // maximum. The whole measure then gives 0 by 0, whatever the other lines need.
      if (w > maxWidth) failed = true;
    }
    *width = std::max(*width, w);
    *height += lineHeight;
    at += n;
    // The return that ended the line, or the space where it broke, is not
    // on the next line.
    if (at < length && (text[at] == kReturn || text[at] == ' ')) ++at;
  }
  if (failed) *width = *height = 0;
}

void GetBestObjectSize(VFormObject* object, SInt32 maxWidth, SInt32* width, SInt32* height) {
  *width = 0;
  *height = 0;
  if (object == nullptr || object->GetObjectRecord() == nullptr) return;
  Handle record = object->GetObjectRecord();
  const UInt8 kind = object->GetKind();
  const ObjectFont font = FontOf(record, kind);
  PortFontScope scope(font.number, font.size, font.face);
  SInt32 w = 0, h = 0;
  if (kind == kFieldObject) {
    if (MeasureDisplayTextBox(object, maxWidth, &w, &h)) {
      // The extra pixels go on after measuring: a text field measured at 40 becomes 43 and then
      // 44. A width of 0 without the 3 stays 0.
      if (ShowsTextField(object)) w += 3;
      if (w != 0) ++w;
    }
  } else if (kind == kTextObject) {
    Handle text = TextObjectRecord::text::GetHandle(record);
    if (text != nullptr && *text != nullptr) {
      MeasureBestSizeTextLines(reinterpret_cast<const UInt8*>(*text), SInt32(GetHandleSize(text)),
                               maxWidth, &w, &h);
      if (w != 0) ++w;
    }
  } else if (kind == kVariableObject) {
    const UInt8 display = VariableObjectRecord::displayKind::Get(record);
    const SInt32 category = BestSizeAppearanceCategory(display);
    if ((display == 0 || display == 1) && MeasureDisplayTextBox(object, maxWidth, &w, &h)) {
      if (w != 0) ++w;
    } else if (category >= 0) {
      const LookMargins margins =
          BestSizeLookMargins(category, VariableObjectRecord::lookNumber::Get(record));
      VText title;
      (void)object->GetDisplayText(title, nullptr, false);
      const std::vector<UInt8> bytes = MacRomanBytes(title);
      // Kept at 1 or more because 0 or less means no maximum to the line measure: a maximum of 30
      // less a margin width of 35 would be -5 and let the title run on unbroken.
      const SInt32 textMax = maxWidth > 0 ? std::max<SInt32>(maxWidth - margins.width, 1) : 0;
      MeasureBestSizeTextLines(bytes.data(), SInt32(bytes.size()), textMax, &w, &h);
      // The least height applies to the text alone, so the margin height still comes on top of it,
      // and an empty title gets it too.
      if (category == 14) h = std::max(h, kLeastPopUpTextHeight);
      w += margins.width;
      h += margins.height;
    } else if (display == 0 || display == 5 || display == 15 || display == 29 || display > 31) {
      // Display kind 0 gets here only when it had no text to measure; kind 1 without text goes on
      // to its present size instead.
      w = h = 0;
    } else {
      PresentSize(record, &w, &h);
    }
  } else if ((kind >= kSubformObject && kind <= kGroupObject) || kind == kLibraryPictureObject ||
             kind > kListBoxObject) {
    w = h = 0;
  } else {
    // Shapes, pictures, matrices and group boxes; list boxes too until they
    // measure themselves.
    PresentSize(record, &w, &h);
  }
  // The pixels and margins added above can pass the maximum: a text field measured at 99 grows to
  // 103 and is cut back to 100 when that is the maximum. The height stays as measured.
  if (maxWidth > 0 && maxWidth < w) w = maxWidth;
  *width = w;
  *height = h;
}

}  // namespace forms

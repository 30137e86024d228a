// Form objects as HTML. Each renderer writes one object's HTML piece by
// piece into the page buffer; a buffer error is sticky, so the pieces are
// written without testing each result and the page writer reads the error
// once at the end.
//
// Styles open in the order the browsers of the time nested them best:
// static texts open underline, bold, italic, then the colour; fields and
// variables open the colour first. Both close in the reverse order of
// their own kind, which is what the posted pages have always looked like
// and what the golden pages hold.
#include "server/web/forms/ui/FormObjectHtml.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "forms/runtime/FormRecords.h"
#include "language/core/LangArrays.h"
#include "server/web/forms/ui/EntryChecks.h"
#include "server/web/forms/ui/WebFormLayout.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/TemplateTags.h"
#include "server/web/pages/WebPictureTags.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
namespace PictureObjectRecord = forms::PictureObjectRecord;
namespace TextObjectRecord = forms::TextObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;

// HTML lines end in CR LF on every platform; the break is only white space to the browser, except
// at the start of a text area (see WriteTextInput).
constexpr const char* kCrLf = "\r\n";
// Stands in the page where an included page could not be rendered, so the gap can be seen by
// whoever opens the page.
constexpr const char* kMissingPage = "------------------------";

enum : UInt8 {
  // These are the Mac text style bits. Outline, shadow and the other higher bits have no tag here
  // and are dropped.
  kStyleBold = 0x01,
  kStyleItalic = 0x02,
  kStyleUnderline = 0x04,
};

// Display kinds of variable objects the renderers tell apart.
enum : UInt8 {
  // The values come from the form's object record, so they are fixed. RenderVariableHtml has no
  // case for kinds 7, 8, 18 and 22: these buttons reach the browser only through
  // FindPictureOverlay, as a picture that can be clicked.
  kEnterableVariable = 0,
  kNonEnterableVariable = 1,
  kButton = 2,
  kRadioButton = 3,
  kCheckBox = 4,
  kPopUpMenu = 5,
  kScrollableArea = 6,
  kInvisibleButton = 7,
  kHighlightButton = 8,
  kChartArea = 10,
  kPluginArea = 11,
  kTabControl = 16,
  kPictureButton = 18,
  kDropDownList = 21,
  kButtonGrid = 22,
  kComboBox = 25,
  kHierarchicalPopUp = 26,
  kBevelButton = 28,
};

void Emit(HandleBuffer* buffer, const char* text) { (void)PutBufferCString(buffer, text); }
// Passes the length along, so a zero byte inside the string does not cut the output as it would in
// the C string form.
void Emit(HandleBuffer* buffer, const std::string& text) {
  (void)PutBufferBytes(buffer, text.data(), SInt32(text.size()));
}
void PutNumber(HandleBuffer* buffer, SInt64 number) { Emit(buffer, std::to_string(number)); }
void PutPString(HandleBuffer* buffer, ConstStr255Param text, SInt16 mode) {
  (void)PutBufferPStringAs(buffer, text, mode);
}
// A null handle writes nothing, which lets callers pass on the result of a failed or empty
// conversion untested. The handle stays the caller's to dispose.
void PutText(HandleBuffer* buffer, Handle text, SInt16 mode) {
  if (text != nullptr) (void)PutBufferTextAs(buffer, text, mode);
}
// Writes the value as it stands, without any conversion, so it is only fit for numbers and URLs
// built here. Names and titles go through PutQuotedName.
void PutQuoted(HandleBuffer* buffer, const char* attribute, const std::string& value) {
  Emit(buffer, attribute);
  Emit(buffer, "\"");
  Emit(buffer, value);
  Emit(buffer, "\"");
}
// Names take conversion mode 3, in attributes as in URLs, while shown texts take mode 1 or 4. The
// name a browser posts back depends on this mode, so keep it the same in each renderer.
void PutQuotedName(HandleBuffer* buffer, const char* attribute, ConstStr255Param name) {
  Emit(buffer, attribute);
  Emit(buffer, "\"");
  PutPString(buffer, name, 3);
  Emit(buffer, "\"");
}

// Cuts at 255 bytes, the most a length byte can hold; a longer text loses its end without notice.
void SetPString(Str255 out, const std::string& text) {
  const size_t n = text.size() > 255 ? 255 : text.size();
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Builds the string from the length byte, since a Pascal string has no closing zero.
std::string PStringText(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The "/Q7img/" or "Q7img/" start of an image URL.
const char* ImagePrefix(const WebFormRendering& form) {
  // The relative form has no leading slash, so the browser resolves it against the address of the
  // page it stands in.
  return form.relativeUrls ? "Q7img/" : "/Q7img/";
}

// "/%23%23" key "." counter, the session part of absolute URLs.
std::string SessionPart(const WebFormRendering& form) {
  // With key 1234 and counter 5 this gives "/%23%231234.5". The "#" signs are percent-encoded
  // because a bare "#" starts a fragment, which browsers do not send to the server.
  return "/%23%23" + std::to_string(form.sessionKey) + "." + std::to_string(form.pageCounter);
}

// "/%23%23" key ".", the session part that a number follows.
std::string KeyPart(const WebFormRendering& form) {
  // With key 1234 this gives "/%23%231234."; the caller must write a number right after it.
  return "/%23%23" + std::to_string(form.sessionKey) + ".";
}

// The styles an object opens, and the tags it must close.
struct OpenedStyles {
  // True only when WriteColorTag wrote a FONT tag, so that exactly one closing tag follows.
  bool color = false;
  // Holds only the three style bits that have a tag.
  UInt8 style = 0;
  bool monospace = false;
};

// Same widths of "M" and "i" in the object's font, with the Latin set.
bool IsMonospace(const WebFormRendering& form, SInt16 font, SInt16 size) {
  // Any other character set than 0 skips the measuring and never gets the TT tag.
  if (form.webCharSet != 0) return false;
  const WebFontMeasure measure = form.source->MeasureFont(font, size);
  return measure.widthM == measure.widthI;
}

// Field and variable text: colour, bold, italic, underline, monospace.
OpenedStyles OpenValueStyles(HandleBuffer* buffer, const WebFormRendering& form, SInt32 color,
                             UInt8 style, SInt16 font, SInt16 size) {
  // The result must go to CloseValueStyles after the text: it records what was really written, and
  // the closing tags are derived from that record alone, not from the object again.
  OpenedStyles opened;
  opened.color = WriteColorTag(buffer, color);
  opened.style = style & (kStyleBold | kStyleItalic | kStyleUnderline);
  if (opened.style & kStyleBold) Emit(buffer, "<B>");
  if (opened.style & kStyleItalic) Emit(buffer, "<I>");
  if (opened.style & kStyleUnderline) Emit(buffer, "<U>");
  opened.monospace = IsMonospace(form, font, size);
  if (opened.monospace) Emit(buffer, "<TT>");
  return opened;
}

// Walks the opening order of OpenValueStyles backwards. A new tag must be added to both at
// mirrored places, or the elements overlap.
void CloseValueStyles(HandleBuffer* buffer, const OpenedStyles& opened) {
  if (opened.monospace) Emit(buffer, "</TT>");
  if (opened.style & kStyleUnderline) Emit(buffer, "</U>");
  if (opened.style & kStyleItalic) Emit(buffer, "</I>");
  if (opened.style & kStyleBold) Emit(buffer, "</B>");
  if (opened.color) Emit(buffer, "</FONT>");
}

// Characters across a width: the average of "M" and "i" of the web font at
// 12 points (7 when that is 0), at least one character.
SInt32 CharactersInWidth(WebFormRendering& form, SInt32 width) {
  const WebFontMeasure measure = form.source->MeasureWebFont();
  // With "M" 10 and "i" 3 wide the average is 13 / 2 = 6, so a width of 100 gives 16 characters.
  // The fallback of 7 also keeps the division below from dividing by 0.
  SInt32 average = (SInt32(measure.widthM) + SInt32(measure.widthI)) / 2;
  if (average <= 0) average = 7;
  const SInt32 characters = width / average;
  return characters < 1 ? 1 : characters;
}

// Widened because the edges are 16-bit and their difference may not fit: from -10000 to 30000 is
// 40000.
SInt32 RectWidth(const Rect& r) { return SInt32(r.right) - SInt32(r.left); }
SInt32 RectHeight(const Rect& r) { return SInt32(r.bottom) - SInt32(r.top); }

// Size and maximum length of a text input by value type.
struct InputLimits {
  // The visible width in characters. It is used only for browser kind 1; other browsers get a
  // width worked out from the object's rectangle.
  SInt32 size = 0;
  // Goes into Maxlength for every browser kind. A text area has no such attribute, so there it is
  // not used.
  SInt32 maximum = 0;
};
// The length counts only for alpha values: an alpha field of 25 gets size 25 and maximum 25.
// Variables have no declared length here, so RenderVariableHtml sets its own limits for alpha and
// passes 0 for the rest.
InputLimits LimitsByType(UInt8 type, SInt32 alphaLength) {
  switch (type) {
    case kAlphaType: return {alphaLength, alphaLength};
    case kRealType:
    case kIntegerType:
    case kLongintType: return {15, 80};
    case kTextType:
    case kUndefinedType:
    case kFixedStringType: return {30, 32700};
    case kDateType:
    case kTimeType: return {10, 80};
    default: return {0, 0};
  }
}

// One text input or text area: what fields and variables share.
struct TextInput {
  Str255 name{};
  // Borrowed: the renderer that fills the struct disposes it after WriteTextInput returns.
  Handle value = nullptr;      // shown as it is (mode 4); may be null
  bool valueAttribute = true;  // an undefined variable leaves " Value=" out
  bool textArea = false;
  // Written only for a text area; the callers set it to the number of whole text lines that fit
  // the rectangle.
  SInt32 rows = 0;
  InputLimits limits;
};

// Leaves the choice between text area and one-line input to the caller and only works out the
// width. Both branches write the entry checks as the last attribute, before the tag closes,
// because WriteEntryCheckAttributes appends to an open tag.
void WriteTextInput(HandleBuffer* buffer, WebFormRendering& form, Handle object, SInt32 color,
                    const TextInput& input) {
  const Rect r = FormObjectRecord::GetRect(object);
  // Browser kind 1 gets widths that need no font measuring: 7 pixels a column for a text area (140
  // wide gives 20) and the size by value type for an input.
  const bool kindOne = form.browserKind == 1;
  const bool colorOpened = WriteColorTag(buffer, color);
  if (input.textArea) {
    const SInt32 columns = kindOne ? RectWidth(r) / 7 : CharactersInWidth(form, RectWidth(r));
    PutQuotedName(buffer, "<TEXTAREA Name=", input.name);
    Emit(buffer, " rows=");
    PutNumber(buffer, input.rows);
    Emit(buffer, " cols=");
    PutNumber(buffer, columns);
    if (form.entryChecks) WriteEntryCheckAttributes(buffer, object, form);
    Emit(buffer, ">");
    // HTML drops one line break directly after the opening tag, so this one does not become part
    // of the value, and a value that itself starts with a line break keeps it.
    Emit(buffer, kCrLf);
    PutText(buffer, input.value, 4);
    Emit(buffer, "</TEXTAREA>");
    Emit(buffer, kCrLf);
  } else {
    const SInt32 size = kindOne ? input.limits.size : CharactersInWidth(form, RectWidth(r));
    Emit(buffer, "<INPUT Type=\"text\"");
    PutQuotedName(buffer, " Name=", input.name);
    if (input.valueAttribute) {
      Emit(buffer, " Value=\"");
      PutText(buffer, input.value, 4);
      Emit(buffer, "\"");
    }
    PutQuoted(buffer, " Size=", std::to_string(size));
    PutQuoted(buffer, " Maxlength=", std::to_string(input.limits.maximum));
    if (form.entryChecks) WriteEntryCheckAttributes(buffer, object, form);
    Emit(buffer, ">");
    Emit(buffer, kCrLf);
  }
  if (colorOpened) Emit(buffer, "</FONT>");
}

// Uses the picture naming for fields of every type, so an input's Name and an image's URL are
// formed in the same way.
void FieldWebName(SInt16 table, SInt16 field, Str255 out) { PictureFieldName(table, field, out); }

// An interprocess variable: a variable record's scope byte is not 0.
bool IsInterprocess(Handle object) { return VariableObjectRecord::scope::Get(object) != 0; }

// The object's variable name and its web name.
void VariableNames(Handle object, Str255 name, Str255 webName) {
  VariableObjectRecord::variableName::Get(object, name);
  // The middle argument tells the naming which scope it has: 2 for an interprocess variable, 0 for
  // all others.
  GetVariableWebName(name, IsInterprocess(object) ? 2 : 0, webName);
}

// A value holder that disposes what it owns.
struct OwnedValue {
  LangValue value;
  // Runs on each return path, so the renderers can leave early. Do not copy the struct: both
  // copies would dispose the same handle.
  ~OwnedValue() { DisposeValue(&value); }
};

// The image tag of a picture variable or a chart area.
void WriteVariableImage(HandleBuffer* buffer, WebFormRendering& form, Handle object,
                        const Rect& lineRect, ConstStr255Param webName, SInt32 number) {
  Emit(buffer, "<IMG Src=\"");
  Emit(buffer, ImagePrefix(form));
  PutPString(buffer, webName, 3);
  // For the name vPic, number 12, page counter 5 and key 1234 the relative URL is "Q7img/vPic/125"
  // and the absolute one "/Q7img/vPic/%23%231234.125". The number and the counter run together
  // without a separator.
  Emit(buffer, form.relativeUrls ? std::string("/") : KeyPart(form));
  PutNumber(buffer, number);
  PutNumber(buffer, form.pageCounter);
  Emit(buffer, "\"");
  (void)form.source->WriteImageAlign(buffer, object, lineRect);
  Emit(buffer, " alt=\"Image Field\">");
  Emit(buffer, kCrLf);
}

// The array kinds selection lists and tabs take.
bool IsListArray(UInt8 type) {
  switch (type) {
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kDateArrayType:
    case kTextArrayType:
    case kStringArrayType: return true;
    default: return false;
  }
}

// Element i of a list array as its web text, with the title as format.
Handle ElementWebText(const LangValue& array, SInt32 index, ConstStr255Param title) {
  // The element is first copied into a value of the matching simple type, so it goes through the
  // same conversion as a plain variable. The result is a new handle that the caller disposes, or
  // null for another array kind or when memory runs out.
  OwnedValue element;
  switch (array.type) {
    case kRealArrayType:
      element.value.type = kRealType;
      element.value.real = GetArrayElementAsReal(&array, index);
      break;
    case kIntegerArrayType:
      element.value.type = kIntegerType;
      element.value.integer = GetIntegerArrayElement(&array, index);
      break;
    case kLongintArrayType:
      element.value.type = kLongintType;
      element.value.longint = GetLongintArrayElement(&array, index);
      break;
    case kDateArrayType:
      element.value.type = kDateType;
      GetDateArrayElement(&array, index, &element.value.date);
      break;
    case kTextArrayType:
      // Text elements may be longer than a string holds.
      element.value.type = kTextType;
      // The handle must exist before the call below fills it. OwnedValue disposes it afterwards,
      // also on the early return.
      element.value.handle = NewHandle(0);
      if (element.value.handle == nullptr) return nullptr;
      GetTextArrayElementHandle(&array, index, element.value.handle);
      element.value.size = SInt32(GetHandleSize(element.value.handle));
      break;
    case kStringArrayType:
      element.value.type = kAlphaType;
      GetStringArrayElement(&array, index, element.value.string, 255);
      break;
    default: return nullptr;
  }
  // An empty title means no format; the flag tells the conversion so.
  return ValueToWebText(&element.value, title[0] != 0, std::string_view(PStringText(title)));
}

// Only a scrollable area gets a Size and shows as an open list. The pop-up, drop-down, combo box
// and hierarchical kinds all become the same closed SELECT, so a combo box offers its elements but
// no typing.
void WriteSelectionList(HandleBuffer* buffer, WebFormRendering& form, Handle object,
                        const LangValue& value, ConstStr255Param webName, ConstStr255Param title) {
  const bool colorOpened = WriteColorTag(buffer, VariableObjectRecord::foreColor::Get(object));
  PutQuotedName(buffer, "<SELECT Name=", webName);
  if (VariableObjectRecord::displayKind::Get(object) == kScrollableArea) {
    const WebFontMeasure measure = form.source->MeasureFont(
        VariableObjectRecord::fontNumber::Get(object), VariableObjectRecord::fontSize::Get(object));
    const SInt32 height = RectHeight(FormObjectRecord::GetRect(object));
    // The 2 extra pixels let a list that is slightly too short keep its last line: at a line
    // height of 16, a height of 46 gives 48 / 16 = 3 rows instead of 2. A line height of 0 ends at
    // the minimum below.
    SInt32 rows = measure.lineHeight > 0 ? (height + 2) / measure.lineHeight : 0;
    // Browsers draw a SELECT of size 1 as a closed pop-up, so a scrollable area needs at least 2.
    if (rows < 2) rows = 2;
    PutQuoted(buffer, " Size=", std::to_string(rows));
  }
  Emit(buffer, ">");
  Emit(buffer, kCrLf);
  // Starts at 1, so element 0 is not offered. When the current element is outside 1 to count, no
  // option is marked as selected.
  for (SInt32 i = 1; i <= value.array.count; ++i) {
    Emit(buffer, i == value.array.current ? "<OPTION Selected Value=" : "<OPTION Value=");
    // The browser posts the element's number, not its text, so elements with equal texts stay
    // distinct. The attribute name is empty because the line above already wrote "Value=".
    PutQuoted(buffer, "", std::to_string(i));
    Emit(buffer, ">");
    Handle text = ElementWebText(value, i, title);
    PutText(buffer, text, 4);
    if (text != nullptr) DisposeHandle(text);
    Emit(buffer, kCrLf);
  }
  Emit(buffer, "</SELECT>");
  Emit(buffer, kCrLf);
  if (colorOpened) Emit(buffer, "</FONT>");
}

void WriteTabLink(HandleBuffer* buffer, WebFormRendering& form, ConstStr255Param webName,
                  SInt32 index, Handle label) {
  // A tab's index is compared with the form's page number: tab 2 is current when page 2 is shown.
  // The current tab is plain text, and the same flag decides at the end whether an anchor must be
  // closed.
  const bool current = index == form.source->CurrentPage();
  if (!current) {
    Emit(buffer, form.relativeUrls ? "<A HREF=\"Q7TAB/" : "<A HREF=\"/Q7TAB/");
    PutPString(buffer, webName, 3);
    Emit(buffer, "=");
    // For a variable tabMain, index 3, key 1234 and counter 5 the absolute link is
    // "/Q7TAB/tabMain=3/%23%231234.5"; the relative one ends after the index.
    PutNumber(buffer, index);
    if (!form.relativeUrls) Emit(buffer, SessionPart(form));
    Emit(buffer, "\">");
  }
  // A tab with a null or empty label shows its number, so there is still something to click.
  if (label != nullptr && GetHandleSize(label) > 0)
    PutText(buffer, label, 4);
  else
    PutNumber(buffer, index);
  Emit(buffer, current ? "  " : "</A>  ");
}

void WriteTabLinks(HandleBuffer* buffer, WebFormRendering& form, Handle object,
                   const LangValue* value, ConstStr255Param webName, ConstStr255Param title) {
  // A list array in the variable takes precedence over the object's own label list, which is read
  // only when the value is missing or of another type.
  if (value != nullptr && IsListArray(value->type)) {
    for (SInt32 i = 1; i <= value->array.count; ++i) {
      Handle label = ElementWebText(*value, i, title);
      WriteTabLink(buffer, form, webName, i, label);
      if (label != nullptr) DisposeHandle(label);
    }
  } else {
    const SInt16 count = form.source->LabelCount(object);
    // Without labels nothing is written, not even the rule. An empty array, by contrast, still
    // reaches the rule at the end.
    if (count <= 0) return;
    for (SInt16 i = 1; i <= count; ++i) {
      Str255 text;
      // A label that cannot be read becomes an empty one, which WriteTabLink shows as its number,
      // so the later tabs keep their positions.
      if (!form.source->GetLabelList(object, i, text)) text[0] = 0;
      Handle label = PStringToHandle(text);
      WriteTabLink(buffer, form, webName, i, label);
      if (label != nullptr) DisposeHandle(label);
    }
  }
  Emit(buffer, "<BR><HR><BR>");
}

// The comparisons are strict: a rectangle ending at 100 and one starting at 100 only touch and do
// not intersect.
bool Intersects(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// The picture's frame when its data has one: a PICT's frame rectangle
// (bytes 2 to 9, top, left, bottom, right) that is not empty.
bool PictureFrameSize(Handle picture, SInt32* width, SInt32* height) {
  // The last coordinate sits in bytes 8 and 9, hence the minimum of 10. On this return the outputs
  // are left untouched; on a false result further down they have been written.
  if (picture == nullptr || *picture == nullptr || GetHandleSize(picture) < 10) return false;
  const UInt8* p = reinterpret_cast<const UInt8*>(*picture);
  // PICT data is big-endian whatever the processor. The step through SInt16 keeps the sign: bytes
  // FF F6 are -10, so a left edge of -10 and a right edge of 90 give a width of 100.
  auto word = [p](int at) { return SInt32(SInt16(UInt16((p[at] << 8) | p[at + 1]))); };
  *width = word(8) - word(4);
  *height = word(6) - word(2);
  return *width > 0 && *height > 0;
}

// Writes the opening tag only; the caller must write the closing FONT tag when the answer is true,
// and must not when it is false.
bool WriteColorTag(HandleBuffer* buffer, SInt32 color) {
  // Black (0) and the two negative values leave the text in the page's own colour.
  if (color == 0 || color == -1 || color == -2) return false;
  char text[32];
  // The colour is packed as red, green, blue from the high byte down: 0x00FF8000 gives "#FF8000".
  // The whole tag takes 22 characters, so it fits the array.
  std::snprintf(text, sizeof text, "<FONT color=\"#%02X%02X%02X\">", unsigned(color >> 16) & 0xFF,
                unsigned(color >> 8) & 0xFF, unsigned(color) & 0xFF);
  Emit(buffer, text);
  return true;
}

void RenderStaticTextHtml(const Rect& /*lineRect*/, HandleBuffer* buffer, Handle object,
                          WebFormRendering& form) {
  Handle text = TextObjectRecord::text::GetHandle(object);
  const Size length = text != nullptr && *text != nullptr ? GetHandleSize(text) : 0;
  // A text that starts with "{" is not shown but names a page to include: "{menu.htm} note"
  // includes "menu.htm", and the rest of the text is dropped. The length test comes first, so an
  // empty or null text is never read.
  if (length > 0 && (*text)[0] == '{') {
    // An included page: the name runs to the first "}" or to the end.
    const char* bytes = reinterpret_cast<const char*>(*text);
    std::string name(bytes + 1, size_t(length - 1));
    const size_t close = name.find('}');
    if (close != std::string::npos) name.resize(close);
    Str255 fileName;
    SetPString(fileName, name);
    if (form.source->RenderIncludedPage(buffer, fileName) != noErr) Emit(buffer, kMissingPage);
    return;
  }
  const UInt8 style = TextObjectRecord::fontStyle::Get(object);
  if (style & kStyleUnderline) Emit(buffer, "<U>");
  if (style & kStyleBold) Emit(buffer, "<B>");
  if (style & kStyleItalic) Emit(buffer, "<I>");
  const bool monospace = IsMonospace(form, TextObjectRecord::fontNumber::Get(object),
                                     TextObjectRecord::fontSize::Get(object));
  if (monospace) Emit(buffer, "<TT>");
  const bool colorOpened = WriteColorTag(buffer, TextObjectRecord::foreColor::Get(object));
  // Mode 1, as for field and variable values that are only shown; the inputs use mode 4.
  PutText(buffer, text, 1);
  if (monospace) Emit(buffer, "</TT>");
  if (style & kStyleItalic) Emit(buffer, "</I>");
  if (style & kStyleBold) Emit(buffer, "</B>");
  if (style & kStyleUnderline) Emit(buffer, "</U>");
  if (colorOpened) Emit(buffer, "</FONT>");
}

void RenderFieldHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object,
                     WebFormRendering& form) {
  WebFormObjectSource& source = *form.source;
  SInt16 table = FieldObjectRecord::tableNumber::Get(object);
  // A table number of 0 in the record stands for the form's own table, and must be replaced before
  // the rights are checked and the field is looked up.
  if (table == 0) table = source.FormTable();
  const SInt16 field = FieldObjectRecord::fieldNumber::Get(object);
  // Without the right to read, the field leaves no trace in the page, not even its name.
  if (!source.UserMayRead(table)) return;
  WebFieldInfo info;
  if (!source.GetFieldInfo(table, field, &info)) return;
  Str255 webName;
  FieldWebName(table, field, webName);
  Str255 format;
  FieldObjectRecord::format::Get(object, format);

  switch (info.type) {
    case kPictureFieldType: {
      // Tested before any output, so an empty picture field gives no image tag that would show as
      // broken.
      if (!source.FieldHasPicture(table, field)) return;
      Emit(buffer, "<IMG Src=\"");
      Emit(buffer, ImagePrefix(form));
      PutPString(buffer, webName, 3);
      if (source.ListMode()) {
        // In a list each line has the same field, so the record number is added to tell the images
        // apart: record 17 gives the field's web name followed by "*17".
        Emit(buffer, "*");
        PutNumber(buffer, source.CurrentRecordNumber(table));
      }
      if (!form.relativeUrls) Emit(buffer, SessionPart(form));
      Emit(buffer, "/");
      // The number becomes part of the URL, so a browser that caches by URL fetches the picture
      // again when the number has changed.
      PutNumber(buffer, NextUniqueNumber());
      PutNumber(buffer, form.pageCounter);
      Emit(buffer, "\"");
      (void)source.WriteImageAlign(buffer, object, lineRect);
      Emit(buffer, " alt=\"Image Field\">");
      Emit(buffer, kCrLf);
      return;
    }
    // The order matters: the field's value goes into the input first and is cleared after. The
    // other way round the page would never show a ticked box.
    case kBooleanType:
      (void)WriteBooleanFieldInput(buffer, webName, source.GetBooleanField(table, field), format);
      // An unticked check box posts nothing: the posted values set it true
      // again when "on" comes back.
      source.SetBooleanField(table, field, false);
      return;
    case 7: return;  // subtable
    default: break;
  }

  const SInt32 color = FieldObjectRecord::foreColor::Get(object);
  const SInt16 font = FieldObjectRecord::fontNumber::Get(object);
  const SInt16 size = FieldObjectRecord::fontSize::Get(object);
  // An input needs all three: a form that is not a list, an object that can take the focus, and
  // the right to change the table. Otherwise the value is written as styled text.
  const bool input =
      !source.ListMode() && source.CanObjectTakeFocus(object) && source.UserMayChange(table);
  if (!input) {
    const OpenedStyles opened =
        OpenValueStyles(buffer, form, color, FieldObjectRecord::fontStyle::Get(object), font, size);
    Handle value = source.GetFieldValueText(table, field, format, false);
    PutText(buffer, value, 1);
    if (value != nullptr) DisposeHandle(value);
    CloseValueStyles(buffer, opened);
    return;
  }

  TextInput text;
  // One byte more than the length, because the length byte is copied too.
  std::memcpy(text.name, webName, size_t(webName[0]) + 1);
  text.value = source.GetFieldValueText(table, field, format, true);
  const WebFontMeasure measure = source.MeasureFont(font, size);
  const SInt32 rows = measure.lineHeight > 0
                          ? RectHeight(FormObjectRecord::GetRect(object)) / measure.lineHeight
                          : 0;
  // Only text values become text areas, and only when two whole lines fit: at a line height of 16,
  // a height of 40 gives 2 rows and a text area, a height of 30 gives 1 and a one-line input.
  text.textArea = info.type == kTextType && rows > 1;
  text.rows = rows;
  text.limits = LimitsByType(info.type, info.length);
  WriteTextInput(buffer, form, object, color, text);
  if (text.value != nullptr) DisposeHandle(text.value);
}

// Answers 1 when the display kind is handled here and 0 when it is not. A 1 does not mean that
// something was written: a list without an array or an area without its plug-in also answers 1.
SInt16 RenderVariableHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object,
                          WebFormRendering& form) {
  WebFormObjectSource& source = *form.source;
  const UInt8 displayKind = VariableObjectRecord::displayKind::Get(object);
  Str255 name, webName, title;
  VariableNames(object, name, webName);
  VariableObjectRecord::format::Get(object, title);
  // Owned for the whole call; the pointer taken from it below is null when the variable could not
  // be read, and each case must allow for that.
  OwnedValue variable;
  const bool haveValue = source.ReadVariable(object, &variable.value);
  const LangValue* value = haveValue ? &variable.value : nullptr;
  const SInt32 color = VariableObjectRecord::foreColor::Get(object);
  const SInt16 font = VariableObjectRecord::fontNumber::Get(object);
  const SInt16 size = VariableObjectRecord::fontSize::Get(object);
  // Turns the value into a number for check marks and chart areas. A missing value, a text or any
  // other type counts as 0, and a real loses its fraction: 2.9 becomes 2 and 0.5 becomes 0, which
  // is not checked.
  auto asLongint = [value]() -> SInt32 {
    if (value == nullptr) return 0;
    switch (value->type) {
      case kLongintType: return value->longint;
      case kIntegerType: return value->integer;
      case kRealType: return SInt32(value->real);
      case kBooleanType: return value->boolean;
      default: return 0;
    }
  };

  switch (displayKind) {
    case kEnterableVariable:
    case kNonEnterableVariable: {
      // Comes before the focus test, so a picture is an image even when the variable is enterable.
      if (value != nullptr && value->type == kPictureType) {
        WriteVariableImage(buffer, form, object, lineRect, webName, NextUniqueNumber());
        return 1;
      }
      const bool input = !source.ListMode() && source.CanObjectTakeFocus(object);
      if (!input) {
        const OpenedStyles opened = OpenValueStyles(
            buffer, form, color, VariableObjectRecord::fontStyle::Get(object), font, size);
        if (value != nullptr) {
          Handle text = ValueToWebText(value, title[0] != 0, PStringText(title));
          PutText(buffer, text, 1);
          if (text != nullptr) DisposeHandle(text);
        }
        CloseValueStyles(buffer, opened);
        return 1;
      }
      const UInt8 type = value != nullptr ? value->type : UInt8(kUndefinedType);
      TextInput text;
      std::memcpy(text.name, webName, size_t(webName[0]) + 1);
      const WebFontMeasure measure = source.MeasureFont(font, size);
      const SInt32 rows = measure.lineHeight > 0
                              ? RectHeight(FormObjectRecord::GetRect(object)) / measure.lineHeight
                              : 0;
      text.textArea = (type == kTextType || type == kUndefinedType) && rows > 1;
      text.rows = rows;
      // Alpha is handled apart because LimitsByType would take the length 0 passed here as its
      // limit, and nothing could be typed.
      text.limits = type == kAlphaType ? InputLimits{20, 20} : LimitsByType(type, 0);
      // An undefined variable also gets no converted text, so the value handle stays null.
      text.valueAttribute = type != kUndefinedType;
      if (type != kUndefinedType)
        text.value = ValueToWebText(value, title[0] != 0, PStringText(title));
      WriteTextInput(buffer, form, object, color, text);
      if (text.value != nullptr) DisposeHandle(text.value);
      return 1;
    }
    case kChartArea: {
      // The variable's own value, as a number, tells the source which chart area is meant; the
      // image number that comes back takes the place of the unique number used for pictures.
      const SInt32 number = source.ChartAreaImageNumber(asLongint());
      WriteVariableImage(buffer, form, object, lineRect, webName, number);
      return 1;
    }
    case kButton:
    case kBevelButton: {
      const bool colorOpened = WriteColorTag(buffer, color);
      Emit(buffer, "<INPUT Type=\"submit\"");
      PutQuotedName(buffer, " Name=", webName);
      PutQuotedName(buffer, " Value=", title);
      Emit(buffer, ">");
      Emit(buffer, kCrLf);
      if (colorOpened) Emit(buffer, "</FONT>");
      return 1;
    }
    case kRadioButton:
    case kCheckBox: {
      const bool colorOpened = WriteColorTag(buffer, color);
      if (displayKind == kRadioButton) {
        Str255 radioName;
        // Radio buttons whose variables share the first letter form one group: bSmall and bLarge
        // both get the name "q7radio.b", so the browser lets only one be on. The Value then
        // carries the full variable name to tell which. The "-" keeps interprocess variables in
        // groups of their own.
        const std::string group = std::string(IsInterprocess(object) ? "q7radio-" : "q7radio.") +
                                  (name[0] > 0 ? std::string(1, char(name[1])) : std::string());
        SetPString(radioName, group);
        Emit(buffer, "<INPUT Type=\"radio\"");
        PutQuotedName(buffer, " Name=", radioName);
        PutQuotedName(buffer, " Value=", name);
      } else {
        Emit(buffer, "<INPUT Type=\"checkbox\"");
        PutQuotedName(buffer, " Name=", webName);
        Emit(buffer, " Value=\"on\"");
      }
      if (asLongint() != 0) Emit(buffer, " checked");
      Emit(buffer, ">");
      PutPString(buffer, title, 1);
      if (colorOpened) Emit(buffer, "</FONT>");
      Emit(buffer, kCrLf);
      return 1;
    }
    case kPopUpMenu:
    case kScrollableArea:
    case kDropDownList:
    case kComboBox:
    case kHierarchicalPopUp:
      // A variable that is missing or holds no list array writes nothing, not even an empty
      // SELECT.
      if (value != nullptr && IsListArray(value->type))
        WriteSelectionList(buffer, form, object, *value, webName, title);
      return 1;
    case kPluginArea:
      if (source.IsPluginArea(object)) RenderPluginAreaHtml(buffer, object, lineRect, form);
      return 1;
    case kTabControl: WriteTabLinks(buffer, form, object, value, webName, title); return 1;
    default: return 0;
  }
}

void RenderPluginAreaHtml(HandleBuffer* buffer, Handle object, const Rect& lineRect,
                          WebFormRendering& form) {
  // The plug-in answers the event by filling the reply, and its kind decides what is written:
  // ready HTML, an image, or an image inside a link that passes on the click position. Any other
  // kind writes nothing.
  WebAreaReply reply;
  form.source->SendAreaEvent(object, kAreaEventWebRepresentation, &reply);
  Str255 name, webName;
  VariableNames(object, name, webName);
  // Shared by the plain image and the image map, which differ only in the ISMAP attribute. The
  // tick count in the URL makes it change from one rendering to the next.
  auto writeImage = [&](bool imageMap) {
    Emit(buffer, imageMap ? "<IMG ISMAP Src=" : "<IMG Src=");
    Emit(buffer, "\"");
    Emit(buffer, ImagePrefix(form));
    PutPString(buffer, webName, 3);
    Emit(buffer, "/");
    PutNumber(buffer, form.source->Ticks());
    if (!form.relativeUrls) Emit(buffer, KeyPart(form));
    PutNumber(buffer, form.pageCounter);
    Emit(buffer, "\" ");
    (void)form.source->WriteImageAlign(buffer, object, lineRect);
    Emit(buffer, " alt=\"Image Field\">");
  };
  switch (reply.replyKind) {
    case 1:
      // The bytes must be copied into the page before the release event below. That event is sent
      // for this kind even when there were no bytes to write.
      if (reply.bytes != nullptr && reply.length > 0)
        (void)PutBufferBytes(buffer, reply.bytes, reply.length);
      // The plug-in releases what it handed over.
      form.source->SendAreaEvent(object, kAreaEventReleaseWebRepresentation, &reply);
      return;
    case 2: writeImage(false); return;
    case 3:
      // With ISMAP the browser adds the click position to the link as "?x,y", so the address
      // around the image must be complete by itself.
      Emit(buffer, form.relativeUrls ? "<A HREF=\"Q7map/" : "<A HREF=\"/Q7map/");
      PutPString(buffer, webName, 3);
      Emit(buffer, "/");
      PutNumber(buffer, form.source->Ticks());
      Emit(buffer, form.relativeUrls ? std::string("/") : KeyPart(form));
      PutNumber(buffer, form.pageCounter);
      Emit(buffer, "/\">");
      writeImage(true);
      Emit(buffer, "</A>");
      Emit(buffer, kCrLf);
      return;
    default: return;
  }
}

// Finds the button that makes a picture clickable. With several candidates the first in list order
// wins, whatever their size or overlap; a null list answers null.
Handle FindPictureOverlay(Handle picture, Handle pageObjects) {
  const Rect pictureRect = FormObjectRecord::GetRect(picture);
  for (Handle record = pageObjects; record != nullptr;
       record = FormObjectRecord::next::GetHandle(record)) {
    // The kind must be tested first: the display kind below is read through the layout of a
    // variable record, which other objects do not have.
    if (FormObjectRecord::kind::Get(record) != forms::kVariableObject) continue;
    switch (VariableObjectRecord::displayKind::Get(record)) {
      case kInvisibleButton:
      case kHighlightButton:
      case kPictureButton:
      case kButtonGrid:
        if (Intersects(FormObjectRecord::GetRect(record), pictureRect)) return record;
        break;
      default: break;
    }
  }
  return nullptr;
}

void GetOverlayTipText(WebFormRendering& form, Handle overlay, Str255 out) {
  // Cleared first, so a null overlay leaves an empty string, which the caller takes as no tip.
  out[0] = 0;
  if (overlay != nullptr) form.source->GetHelpTip(overlay, out);
}

// A picture with a button over it becomes an image input, so a click on it posts the form; one
// without stays a plain image. Both share the URL, size, alignment and alternative text written
// afterwards.
void RenderPictureHtml(WebFormRendering& form, const Rect& lineRect, HandleBuffer* buffer,
                       Handle object, Handle pageObjects) {
  const SInt32 pictureNumber = PictureObjectRecord::uniqueNumber::Get(object);
  std::string url;
  if (FormObjectRecord::kind::Get(object) == forms::kLibraryPictureObject) {
    // Library pictures keep the leading slash even when relative URLs are asked for, and carry no
    // session part: library id 5 and picture number 12 give "/Q7img/Q7static/5.12".
    url = "/Q7img/Q7static/" + std::to_string(PictureObjectRecord::libraryId::Get(object)) + "." +
          std::to_string(pictureNumber);
  } else if (form.relativeUrls) {
    url = "Q7img/Q7layout/" + std::to_string(pictureNumber);
  } else {
    // The picture number stands twice and the page counter not at all: number 12 and key 1234 give
    // "/Q7img/Q7layout/12/%23%231234.12". The URL thus stays the same from page to page within a
    // session.
    url = "/Q7img/Q7layout/" + std::to_string(pictureNumber) + KeyPart(form) +
          std::to_string(pictureNumber);
  }
  Handle overlay = FindPictureOverlay(object, pageObjects);
  if (overlay != nullptr) {
    Emit(buffer, "<INPUT Type=\"image\" Src=\"");
    Emit(buffer, url);
    Emit(buffer, "\"");
    // Browsers post an image input as its name with ".x" and ".y" added, so number 12 comes back
    // as "12.x" and "12.y", and the number tells which picture was clicked.
    PutQuoted(buffer, " Name=", std::to_string(pictureNumber));
    Emit(buffer, " Border=\"0\"");
  } else {
    PutQuoted(buffer, "<IMG Src=", url);
  }
  SInt32 width = 0, height = 0;
  // Without a readable frame both attributes are left out, and the browser takes the size from the
  // image itself.
  if (PictureFrameSize(PictureObjectRecord::picture::GetHandle(object), &width, &height)) {
    PutQuoted(buffer, " Width=", std::to_string(width));
    PutQuoted(buffer, " Height=", std::to_string(height));
  }
  (void)form.source->WriteImageAlign(buffer, object, lineRect);
  Str255 tip;
  GetOverlayTipText(form, overlay, tip);
  // The button's help tip serves as alternative text; without an overlay or a tip a fixed word is
  // written, so the attribute is present either way.
  if (overlay != nullptr && tip[0] > 0) {
    Emit(buffer, " alt=\"");
    PutPString(buffer, tip, 1);
    Emit(buffer, "\"");
  } else {
    Emit(buffer, " alt=\"Image\"");
  }
  Emit(buffer, ">");
  Emit(buffer, kCrLf);
}

}  // namespace server

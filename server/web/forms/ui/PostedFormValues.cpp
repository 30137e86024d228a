/*
 * Turns the pairs of a posted form body into changes on the shown page and its record.
 * BeginPostedValues clears the state of the previous post and resets the buttons, the apply
 * methods then handle one pair each, and EndPostedValues settles accept or cancel before it runs
 * the clicked object. In between, the pairs leave their traces in answer_, doneRequested_ and
 * validated_, so the begin and end steps must enclose them. Page objects, variables, fields and
 * methods are reached through source_, while the outcome for the form loop collects in answer_.
 */
#include "server/web/forms/ui/PostedFormValues.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/PictureButtonFormat.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/PStrings.h"
#include "language/core/DisplayFormats.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
namespace PictureObjectRecord = forms::PictureObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;

constexpr size_t kPostedNameLimit = 31;
constexpr size_t kPostedNumberLimit = 80;
constexpr UInt8 kPostedInterprocessScope = 2;

// A Pascal string of at most 255 bytes of the text.
void ToPString(const std::string& text, size_t limit, Str255 out) {
  // The length byte of a Pascal string holds at most 255, so that cap applies whatever limit is
  // passed; a 100-character text with limit 80 gives length 80.
  const size_t n = std::min<size_t>({text.size(), limit, 255});
  out[0] = UInt8(n);
  if (n > 0) std::memcpy(out + 1, text.data(), n);
}

std::string FromPString(ConstStr255Param text) {
  // Built from the length byte and not up to a terminator, so zero bytes inside a name survive.
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

SInt32 PostedNumber(const std::string& text) {
  Str255 p;
  ToPString(text, kPostedNumberLimit, p);
  return PStringToLong(p);
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
  // Names of different length cannot match, and the check keeps the index within b in the loop
  // below. The UInt8 casts matter because tolower is undefined for negative char values.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(UInt8(a[i])) != std::tolower(UInt8(b[i]))) return false;
  return true;
}

// The name as a variable object holds it: its first 31 characters, and in
// compiled mode "0x" pairs read as the bytes of a compiled reference.
std::string VariableNameOf(const std::string& posted) {
  Str255 p;
  // The limit counts characters as posted, before "0x" pairs are turned into bytes, so a name in
  // hex form uses up its 31 characters faster.
  ToPString(posted, kPostedNameLimit, p);
  Str255 out;
  HexPStringToBytes(p, out);
  return FromPString(out);
}

std::string ObjectVariableName(Handle object) {
  Str255 name;
  VariableObjectRecord::variableName::Get(object, name);
  return FromPString(name);
}

bool ObjectIsInterprocess(Handle object) {
  return VariableObjectRecord::scope::Get(object) == kPostedInterprocessScope;
}

bool IsVariableObject(Handle object) {
  return FormObjectRecord::kind::Get(object) == forms::kVariableObject;
}

// These groups decide what a pair does: a button is set to 1, a list takes the posted number as
// its selected element, and a picture click kind gets its value later, in RunPictureClick.
bool IsButtonKind(UInt8 kind) { return kind == 2 || kind == 3 || kind == 4 || kind == 28; }
bool IsArrayListKind(UInt8 kind) { return kind == 5 || kind == 6 || kind == 21 || kind == 26; }
bool IsPictureClickKind(UInt8 kind) { return kind == 7 || kind == 8 || kind == 18 || kind == 22; }
constexpr UInt8 kPostedTabControlKind = 16;
constexpr UInt8 kPostedButtonGridKind = 22;

bool RectHolds(const Rect& r, Point p) {
  // Right and bottom edges are outside, so a point on the border of two adjoining objects belongs
  // to one of them. An empty rectangle holds no point, which ButtonGridCell relies on for its
  // divisions.
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

SInt16 PinToInteger(SInt64 value) {
  // Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
  // number.
  return SInt16(std::clamp<SInt64>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

bool PostedFieldValue(const WebFieldInfo& field, const std::string& text, LangValue* out) {
  *out = LangValue{};
  Str255 p;
  // The numeric, date and time cases read this shortened copy; alpha, text and boolean work on the
  // full text.
  ToPString(text, kPostedNumberLimit, p);
  switch (field.type) {
    case kAlphaType: {
      // Cut to the declared length without splitting a double-byte
      // character: a first byte at the cut goes with its second.
      const SInt16 declared = std::clamp<SInt16>(field.length, 0, 255);
      // With a declared length of 5 and a text of four single-byte characters followed by a
      // double-byte one, n starts at 5, the byte at index 4 is a first byte, and n drops to 4. A
      // text that fits whole skips the test.
      size_t n = std::min<size_t>(text.size(), size_t(declared));
      if (n > 0 && n < text.size() &&
          CharacterByteType(text.data(), SInt16(n - 1), smSystemScript) == smFirstByte)
        --n;
      out->type = kAlphaType;
      out->string[0] = UInt8(n);
      if (n > 0) std::memcpy(out->string + 1, text.data(), n);
      return true;
    }
    case kRealType:
      out->type = kRealType;
      (void)TextToReal(p, &out->real, false);
      return true;
    case kTextType: {
      const size_t n = std::min<size_t>(text.size(), size_t(kTextMaxLength));
      // The result of MakeTextValue is passed on, so a text value that could not be made reports
      // false and the caller stores nothing.
      return MakeTextValue(out, text.data(), SInt32(n));
    }
    case kDateType:
      out->type = kDateType;
      TextToDate(p, &out->date);
      return true;
    case kBooleanType:
      out->type = kBooleanType;
      // The comparison is exact: "On", "1" or an empty text all give false.
      out->boolean = text == "on" ? 1 : 0;
      return true;
    case kIntegerType:
      out->type = kIntegerType;
      out->integer = PinToInteger(PStringToLong(p));
      return true;
    case kLongintType:
      out->type = kLongintType;
      out->longint = PStringToLong(p);
      return true;
    case kTimeType:
      out->type = kTimeType;
      // A time value travels in the longint member, under its own type code.
      TextToTime(p, &out->longint);
      return true;
    default: return false;
  }
}

SInt32 ButtonGridCell(const Rect& rect, SInt32 columns, SInt32 rows, Point point) {
  // Besides answering 0 for a miss, this guards the divisions below: a point inside the rectangle
  // proves that width and height are above zero.
  if (columns <= 0 || rows <= 0 || !RectHolds(rect, point)) return 0;
  const SInt64 width = SInt64(rect.right) - rect.left;
  const SInt64 height = SInt64(rect.bottom) - rect.top;
  // Scaling before dividing spreads the cells evenly without rounding a cell size. In a 100 by 60
  // rectangle with 4 columns and 3 rows, a point 55 across and 25 down gives column 55*4/100 = 2,
  // row 25*3/60 = 1 and cell 1*4+2+1 = 7. The 64-bit type keeps the products from overflowing.
  const SInt64 column = (SInt64(point.h) - rect.left) * columns / width;
  const SInt64 row = (SInt64(point.v) - rect.top) * rows / height;
  const SInt64 cell = row * columns + column + 1;
  return cell > INT32_MAX ? 0 : SInt32(cell);
}

void PostedFormValues::Apply(const HandleBuffer* body) { ApplyPostedFormValues(this, body); }

void PostedFormValues::BeginPostedValues() {
  validated_ = -1;
  inPost_ = true;
  doneRequested_ = false;
  loggedFields_.clear();
  answer_.refused = false;
  // Must come before the first pair is applied, or it would wipe out the buttons and selections
  // this post sets.
  ResetButtonVariables();
  answer_.clicked = nullptr;
}

void PostedFormValues::ResetButtonVariables() {
  // A pair can set a button to 1 but none sets it back to 0, so without this pass a button pressed
  // in an earlier post would still read as pressed.
  for (Handle object : source_.PageObjects()) {
    if (!IsVariableObject(object)) continue;
    const UInt8 kind = VariableObjectRecord::displayKind::Get(object);
    const std::string name = ObjectVariableName(object);
    const bool interprocess = ObjectIsInterprocess(object);
    if (IsButtonKind(kind) || kind == 29)
      source_.SetVariableNumber(name, interprocess, 0);
    else if (IsArrayListKind(kind) || kind == kPostedTabControlKind)
      (void)source_.SetArraySelection(name, interprocess, 0);
  }
}

Handle PostedFormValues::FindVariableObject(const std::string& name, bool interprocess) {
  for (Handle object : source_.PageObjects()) {
    // Scope is part of the identity: a process and an interprocess variable of the same name are
    // different variables.
    if (!IsVariableObject(object) || ObjectIsInterprocess(object) != interprocess) continue;
    if (SameNameNoCase(ObjectVariableName(object), name)) return object;
  }
  return nullptr;
}

Handle PostedFormValues::FindPictureObject(SInt32 pictureNumber) {
  for (Handle object : source_.PageObjects()) {
    const UInt8 kind = FormObjectRecord::kind::Get(object);
    if ((kind == forms::kPictureObject || kind == forms::kLibraryPictureObject) &&
        PictureObjectRecord::uniqueNumber::Get(object) == pictureNumber)
      return object;
  }
  return nullptr;
}

void PostedFormValues::ApplyPostedVariable(const std::string& posted, bool interprocess,
                                           const std::string& value) {
  const std::string name = VariableNameOf(posted);
  // Inside a post the accept waits for the pairs after this one: the entry
  // validation must see every value of the body.
  if (SameNameNoCase(name, "zzzdone")) {
    if (inPost_)
      doneRequested_ = true;
    else
      EndAccepted(kPostedActionAccept);
  }
  // Also reached for "zzzdone", so a page object with a variable of that name still gets its
  // value. A name without an object on the page changes no variable.
  Handle object = FindVariableObject(name, interprocess);
  if (object == nullptr) return;
  const UInt8 kind = VariableObjectRecord::displayKind::Get(object);
  if (kind == 0) {
    source_.AssignVariableText(name, interprocess, value);
  } else if (IsButtonKind(kind)) {
    // The posted text is ignored for a button; the presence of the pair is what counts as the
    // press. If several buttons are posted, the last one stays in clicked.
    source_.SetVariableNumber(name, interprocess, 1);
    answer_.clicked = object;
  } else if (IsArrayListKind(kind) || kind == kPostedTabControlKind) {
    (void)source_.SetArraySelection(name, interprocess, PostedNumber(value));
    if (kind == kPostedTabControlKind) answer_.clicked = object;
  }
}

bool PostedFormValues::FieldShownOnPage(SInt16 table, SInt16 field) {
  const SInt16 formTable = source_.FormTable();
  for (Handle object : source_.PageObjects()) {
    if (FormObjectRecord::kind::Get(object) != forms::kFieldObject) continue;
    SInt16 objectTable = FieldObjectRecord::tableNumber::Get(object);
    // Table number 0 in a field object stands for the form's own table, the same convention
    // ApplyPostedField applies to the posted table number.
    if (objectTable == 0) objectTable = formTable;
    if (objectTable == table && FieldObjectRecord::fieldNumber::Get(object) == field) return true;
  }
  return false;
}

void PostedFormValues::LogIgnoredField(SInt16 table, SInt16 field, const char* why) {
  // Table and field share one key, the table in the high 16 bits: table 2, field 5 gives 2*65536+5
  // = 131077. insert reports false for a key already present, which limits the log to one line per
  // field and post.
  if (!loggedFields_.insert(SInt32(table) * 65536 + UInt16(field)).second) return;
  platform::Logf(platform::LogLevel::kWarning,
                 "a posted value for field %d of table %d is ignored: %s", int(field), int(table),
                 why);
}

void PostedFormValues::ApplyPostedField(const std::string& spec, const std::string& value) {
  // The spec reads table, dash, field: "3-7" is field 7 of table 3, and "0-7" is field 7 of the
  // form's table.
  const size_t dash = spec.find('-');
  if (dash == spec.npos) return;
  Str255 p;
  ToPString(spec.substr(0, dash), kPostedNumberLimit, p);
  const SInt32 tableRead = PStringToLong(p);
  ToPString(spec.substr(dash + 1), kPostedNumberLimit, p);
  const SInt32 fieldRead = PStringToLong(p);
  const SInt16 formTable = source_.FormTable();
  // Checked while the numbers are still 32 bits wide; after narrowing, a posted 65537 would pass
  // as 1. The log call clamps them for the same reason.
  if (tableRead < 0 || tableRead > INT16_MAX || fieldRead <= 0 || fieldRead > INT16_MAX) {
    LogIgnoredField(SInt16(std::clamp<SInt32>(tableRead, INT16_MIN, INT16_MAX)),
                    SInt16(std::clamp<SInt32>(fieldRead, INT16_MIN, INT16_MAX)), "no such field");
    return;
  }
  const SInt16 table = tableRead == 0 ? formTable : SInt16(tableRead);
  const SInt16 field = SInt16(fieldRead);
  // Query texts branch off before the page, form and user checks, since they are kept as search
  // text and do not reach a record.
  if (source_.QueryMode()) {
    if (table != formTable) return;
    source_.KeepQueryText(field, value);
    return;
  }
  if (!FieldShownOnPage(table, field)) {
    LogIgnoredField(table, field, "the posted page shows no such field");
    return;
  }
  if (!source_.FormModifies()) {
    LogIgnoredField(table, field, "the form does not modify records");
    return;
  }
  if (!source_.UserMaySave(table)) {
    LogIgnoredField(table, field, "the user may not save records of the table");
    return;
  }
  WebFieldInfo info;
  // Type and length come from the table's definition and not from the post, so they decide how the
  // text is converted.
  if (!source_.GetFieldInfo(table, field, &info)) return;
  LangValue stored;
  if (!PostedFieldValue(info, value, &stored)) return;
  (void)source_.StoreFieldValue(table, field, stored);
  // A text value may own memory made by MakeTextValue, so it is released here once the store call
  // is over, whatever that call returned.
  DisposeValue(&stored);
}

bool PostedFormValues::ApplyImageClick(const std::string& name, const std::string& value) {
  // The name is a picture number, a dot and an axis: "12.x" with value 34 sets clickH to 34 for
  // picture 12. A name of another shape, or a number no picture on the page has, returns false and
  // leaves answer_ untouched.
  const size_t dot = name.find('.');
  if (dot == name.npos || dot == 0) return false;
  for (size_t i = 0; i < dot; ++i)
    if (!std::isdigit(UInt8(name[i]))) return false;
  Handle picture = FindPictureObject(PostedNumber(name.substr(0, dot)));
  if (picture == nullptr) return false;
  // The two coordinates arrive as separate pairs, so each one records the picture; the click
  // itself runs in EndPostedValues, when both are in.
  answer_.clicked = picture;
  const SInt16 coordinate = PinToInteger(PostedNumber(value));
  const char axis = dot + 1 < name.size() ? name[dot + 1] : '\0';
  if (axis == 'x' || axis == 'X')
    answer_.clickH = coordinate;
  else
    answer_.clickV = coordinate;
  return true;
}

void PostedFormValues::EndAccepted(UInt8 action) {
  // Within a post the first answer is reused, so a "zzzdone", an "accept" and an accept button in
  // one body ask the validation once.
  if (validated_ < 0 || !inPost_) validated_ = source_.ValidateEntry() ? 1 : 0;
  // A refusal sets refused and leaves done, cancelled and action as they were.
  if (validated_ == 0) {
    answer_.refused = true;
    return;
  }
  answer_.done = true;
  answer_.cancelled = false;
  answer_.action = action;
}

void PostedFormValues::EndPostedValues(bool sawCancel, bool sawAccept) {
  // The order sets precedence: cancel overwrites an accept requested by "zzzdone", and a posted
  // "accept" that passes validation overwrites the cancel.
  if (doneRequested_) EndAccepted(kPostedActionAccept);
  doneRequested_ = false;
  if (sawCancel) {
    answer_.done = true;
    answer_.cancelled = true;
    answer_.action = kPostedActionCancel;
  }
  if (sawAccept) EndAccepted(kPostedActionAccept);
  Handle clicked = answer_.clicked;
  // Taken out of the answer before it runs, so the object handle does not stay behind in answer_
  // after the post.
  answer_.clicked = nullptr;
  // inPost_ is still true here, so a clicked accept button goes by the validation answer already
  // given in this post.
  if (clicked != nullptr) {
    const UInt8 kind = FormObjectRecord::kind::Get(clicked);
    if (kind == forms::kPictureObject || kind == forms::kLibraryPictureObject)
      RunPictureClick(clicked);
    else
      RunClickedObject(clicked);
  }
  // The next post asks the validation again.
  validated_ = -1;
  inPost_ = false;
}

void PostedFormValues::RunPictureClick(Handle picture) {
  const Rect frame = FormObjectRecord::GetRect(picture);
  // Point lists the vertical coordinate first. The click is relative to the picture, so a picture
  // at top 40, left 100 clicked at 12 across and 5 down gives the page point v 45, h 112.
  const Point point = {PinToInteger(SInt64(frame.top) + answer_.clickV),
                       PinToInteger(SInt64(frame.left) + answer_.clickH)};
  Handle button = nullptr;
  for (Handle object : source_.PageObjects()) {
    if (!IsVariableObject(object)) continue;
    if (!IsPictureClickKind(VariableObjectRecord::displayKind::Get(object))) continue;
    // The first object in page order that holds the point wins; where two overlap, the later one
    // gets nothing.
    if (RectHolds(FormObjectRecord::GetRect(object), point)) {
      button = object;
      break;
    }
  }
  // A picture with no clickable object under the point ends here, without running an action or
  // method.
  if (button == nullptr) return;
  SInt32 value = 1;
  if (VariableObjectRecord::displayKind::Get(button) == kPostedButtonGridKind) {
    Str255 format;
    VariableObjectRecord::format::Get(button, format);
    forms::PictureButtonSpec grid;
    forms::ParsePictureButtonSpec(format, &grid);
    // Number 0 of the parsed format serves as the column count and number 1 as the row count. The
    // point is known to be inside the button, so a zero or negative count gives 0, and that is
    // stored too.
    value =
        ButtonGridCell(FormObjectRecord::GetRect(button), grid.Number(0), grid.Number(1), point);
  }
  source_.SetVariableNumber(ObjectVariableName(button), ObjectIsInterprocess(button), value);
  RunClickedObject(button);
}

void PostedFormValues::RunClickedObject(Handle object) {
  const bool variable = IsVariableObject(object);
  answer_.clickedVariable = variable ? ObjectVariableName(object) : std::string();
  // Only variable objects carry a standard action and a method here; other objects get 0 for both
  // and go straight to the form's click handling.
  const UInt8 action = variable ? VariableObjectRecord::standardAction::Get(object) : 0;
  // The range covers codes 2 to 6, which all have to pass validation; cancel and delete skip it.
  if (action >= kPostedActionAccept && action <= kPostedActionLastRecord) {
    EndAccepted(action);
  } else if (action == kPostedActionCancel) {
    answer_.done = true;
    answer_.cancelled = true;
    answer_.action = kPostedActionCancel;
  } else if (action == kPostedActionDelete) {
    if (source_.AskAreYouSure()) {
      answer_.done = true;
      answer_.cancelled = true;
      // cancelled is true for a delete as well, so the action code is what tells it from a plain
      // cancel.
      answer_.action = kPostedActionDelete;
    }
  } else if (action >= kPostedActionNextPage && action <= kPostedActionLastPage) {
    const SInt32 count = source_.PageCount();
    const SInt32 current = source_.CurrentPage();
    SInt32 page = current;
    if (action == kPostedActionNextPage) page = current + 1;
    if (action == kPostedActionPreviousPage) page = current - 1;
    if (action == kPostedActionFirstPage) page = 1;
    if (action == kPostedActionLastPage) page = count;
    // Next on the last page or previous on page 1 lands outside the range and is dropped, and the
    // page already shown is not shown again.
    if (page >= 1 && page <= count && page != current) source_.ShowPage(page);
  } else if (action == kPostedActionGotoPage) {
    const SInt32 page =
        source_.VariableNumber(answer_.clickedVariable, ObjectIsInterprocess(object));
    if (page >= 1 && page <= source_.PageCount()) source_.ShowPage(page);
  }
  // Runs after the standard action whatever its outcome, so the method is also called after a
  // refused accept or a declined delete.
  const SInt16 methodId = variable ? VariableObjectRecord::methodId::Get(object) : 0;
  RunObjectClickMethod(object, methodId);
}

void PostedFormValues::RunObjectClickMethod(Handle object, SInt16 methodId) {
  if (methodId != 0) source_.RunObjectMethod(object, methodId);
  if (!source_.ListMode()) source_.RunFormClickHandling(object);
  source_.RunFormMethod(kPostedClickEvent);
}

void PostedFormValues::HandleFormRefreshRequest(const std::string& requestText) {
  auto holds = [&](const char* word) {
    const size_t n = std::strlen(word);
    // Written as i + n <= size because size - n would wrap around to a huge number for a text
    // shorter than the word.
    for (size_t i = 0; i + n <= requestText.size(); ++i)
      if (SameNameNoCase(requestText.substr(i, n), word)) return true;
    return false;
  };
  if (holds("Q7Var")) {
    HandleBuffer body{};
    // Failing here ends the whole request, including a refresh in the same text; a failed copy
    // below skips just the apply.
    if (InitHandleBuffer(&body, 0, 0) != noErr) return;
    if (PutBufferBytes(&body, requestText.data(), SInt32(requestText.size())) == noErr)
      Apply(&body);
    DisposeHandleBuffer(&body);
  }
  // A text holding both words has its values applied first, so the timer event sees the new ones.
  if (!holds("Q7Refresh") || source_.DialogMode()) return;
  if (source_.HasPendingOutsideCall()) source_.RunPendingOutsideCall();
  source_.RunObjectAndFormEvent(kPostedTimerEvent);
}

}  // namespace server

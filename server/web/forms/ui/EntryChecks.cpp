// Entry checks in the browser. The script's text is fixed: browsers and
// the pages' own scripts call the three functions by these names, and the
// golden pages hold it byte for byte.
#include "server/web/forms/ui/EntryChecks.h"

#include <string>

#include "forms/entry/EnteredValues.h"
#include "forms/runtime/FormRecords.h"
#include "framework/system/StringLists.h"
#include "language/core/DisplayFormats.h"

namespace server {

namespace {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;

// The application's alert texts of the checks.
constexpr SInt16 kLimitMessagesList = 122;
constexpr SInt16 kMaximumItem = 2;
// The maximum comes before the minimum in the list, the reverse of the order in which the script
// defines its functions.
constexpr SInt16 kMinimumItem = 3;
constexpr SInt16 kMandatoryMessagesList = 146;
constexpr SInt16 kMandatoryFirstItem = 1;
// The mandatory message is made of the first and last items joined. The items between them are not
// used.
constexpr SInt16 kMandatoryLastItem = 5;

// The limit kind for which a numeric check is written. With another kind the number is ignored.
constexpr UInt8 kLimitIsNumber = 1;

// The item's text up to its first "^" (the whole text without one).
std::string AlertText(SInt16 list, SInt16 item) {
  Str255 text;
  GetIndStringText(text, list, item);
  // The text is a Pascal string: byte 0 holds the length and the characters start at byte 1.
  std::string result(reinterpret_cast<const char*>(text + 1), text[0]);
  const size_t caret = result.find('^');
  // A text such as "at least ^1" is cut to "at least ", ready for a number to follow.
  if (caret != std::string::npos) result.resize(caret);
  return result;
}

std::string NumberText(double value) {
  Str255 text;
  language::RealToText(&value, text, false);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The types that get minimum and maximum checks. Other types can get only the check for an empty
// value.
bool IsNumberType(UInt8 type) {
  return type == kRealType || type == kIntegerType || type == kLongintType;
}

}  // namespace

// Answers the default control for an object that is neither a field nor a variable, or that has no
// extra record, so callers need no separate test for these.
WebEntryControl ReadWebEntryControl(Handle object) {
  WebEntryControl control;
  Handle extra = nullptr;
  // Fields and variables keep the extra record's handle in different places, so the kind must be
  // known before it is read.
  switch (FormObjectRecord::kind::Get(object)) {
    case forms::kFieldObject: extra = FieldObjectRecord::extraRecord::GetHandle(object); break;
    case forms::kVariableObject:
      extra = VariableObjectRecord::extraRecord::GetHandle(object);
      break;
    default: break;
  }
  if (extra == nullptr) return control;
  control.mandatory = forms::ObjectExtraRecord::option6::Get(extra) != 0;
  // The flag picks the limit: false reads the minimum, true the maximum.
  const forms::EntryLimit minimum = forms::ReadEntryLimit(extra, false);
  const forms::EntryLimit maximum = forms::ReadEntryLimit(extra, true);
  control.minimumKind = minimum.type;
  control.minimum = minimum.number;
  control.maximumKind = maximum.type;
  control.maximum = maximum.number;
  return control;
}

OSErr WriteEntryCheckScript(HandleBuffer* buffer) {
  // The limit texts are cut at the caret because the script appends the limit itself with
  // String(min) or String(max).
  const std::string minimum = AlertText(kLimitMessagesList, kMinimumItem);
  const std::string maximum = AlertText(kLimitMessagesList, kMaximumItem);
  Str255 first, last;
  GetIndStringText(first, kMandatoryMessagesList, kMandatoryFirstItem);
  GetIndStringText(last, kMandatoryMessagesList, kMandatoryLastItem);
  // Joined whole, without the cut at a caret, since check_null adds no value to its message.
  const std::string mandatory = std::string(reinterpret_cast<const char*>(first + 1), first[0]) +
                                std::string(reinterpret_cast<const char*>(last + 1), last[0]);
  const std::string script =
      "<SCRIPT LANGUAGE=\"JAVASCRIPT\">\r\n"
      "function check_min_num(obj,min)\r\n"
      "{\r\n"
      "\tif (parseFloat(obj.value) < min)\r\n"
      "\t{\r\n"
      "\t\talert(\"" +
      minimum +
      "\" + String(min));\r\n"
      "\t}\r\n"
      "}\r\n"
      "function check_max_num(obj,max)\r\n"
      "{\r\n"
      "\tif (parseFloat(obj.value) > max)\r\n"
      "\t{\r\n"
      "\t\talert(\"" +
      maximum +
      "\" + String(max));\r\n"
      "\t}\r\n"
      "}\r\n"
      "function check_null(obj)\r\n"
      "{\r\n"
      "\tif (obj.value == \"\")\r\n"
      "\t{\r\n"
      "\t\talert(\"" +
      mandatory +
      "\");\r\n"
      "\t}\r\n"
      "}\r\n"
      "</SCRIPT>\r\n";
  return PutBufferBytes(buffer, script.data(), SInt32(script.size()));
}

// Appends an onBlur attribute to the tag being written, hence its leading space. The attribute
// calls the functions that WriteEntryCheckScript defines, so names and argument order must agree
// in both. Nothing is written for other object kinds, an unknown type, or an object with no
// numeric limit that is not mandatory.
void WriteEntryCheckAttributes(HandleBuffer* buffer, Handle object, WebFormRendering& form) {
  if (object == nullptr || buffer == nullptr || buffer->data == nullptr) return;
  WebFormObjectSource& source = *form.source;
  const WebEntryControl control = ReadWebEntryControl(object);
  UInt8 type = kUndefinedType;
  bool mandatory = control.mandatory;

  switch (FormObjectRecord::kind::Get(object)) {
    case forms::kFieldObject: {
      SInt16 table = FieldObjectRecord::tableNumber::Get(object);
      // Table 0 in a field object stands for the form's own table.
      if (table == 0) table = source.FormTable();
      WebFieldInfo info;
      if (!source.GetFieldInfo(table, FieldObjectRecord::fieldNumber::Get(object), &info)) return;
      type = info.type;
      // The field's own mandatory attribute counts where the entry control
      // leaves the flag unset.
      if (!mandatory && (type == kAlphaType || IsNumberType(type))) mandatory = info.mandatory;
      break;
    }
    case forms::kVariableObject: {
      // Only variables with display kind 0 get checks. Others leave before their value is read.
      if (VariableObjectRecord::displayKind::Get(object) != 0) return;
      LangValue value;
      if (source.ReadVariable(object, &value)) {
        // Only the type is needed, so the value is disposed of at once. An unreadable variable
        // keeps the undefined type and gets no attribute.
        type = value.type;
        DisposeValue(&value);
      }
      break;
    }
    default: return;
  }
  if (type == kUndefinedType) return;

  const bool hasMinimum = control.minimumKind == kLimitIsNumber;
  const bool hasMaximum = control.maximumKind == kLimitIsNumber;
  if (!hasMinimum && !hasMaximum && !mandatory) return;
  std::string attribute = " onBlur=\"";
  // A mandatory number with limits 1 and 10 gets check_min_num(this,1); check_max_num(this,10);
  // check_null(this); in that order, so the range is tested before emptiness.
  if (IsNumberType(type)) {
    if (hasMinimum) attribute += "check_min_num(this," + NumberText(control.minimum) + ");";
    if (hasMaximum) attribute += " check_max_num(this," + NumberText(control.maximum) + ");";
  }
  if (mandatory) attribute += " check_null(this);";
  attribute += "\"";
  (void)PutBufferBytes(buffer, attribute.data(), SInt32(attribute.size()));
}

}  // namespace server

/*
 * Moves text between the language's arguments and the XML library, and checks the names, paths and
 * dates found in it. Reading and writing an argument both settle its form first (evaluated value,
 * operator, field, method parameter or variable) and its type second, since each form has its own
 * accessors. Variables read as text, and real, date and time variables being written, go through
 * the shared PreviousValue(), so a caller must not count on its content across these calls. The
 * path and syntax helpers depend on no argument.
 */
#include "server/services/xml/XmlArguments.h"

#include <algorithm>
#include <cstdlib>
#include <xercesc/util/XMLChar.hpp>

#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/DisplayFormats.h"
#include "language/core/VariableRef.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/AppFolders.h"

namespace server::xml {
namespace {

using language::CommandArgs;
using language::CommandParam;

// Dates in the framework's short format.
constexpr SInt16 kShortDateFormat = 1;
constexpr SInt16 kPlainTimeFormat = 1;
// The text a text variable takes as a short string, like an alpha.
constexpr size_t kShortTextLimit = 254;

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::u16string HandleText(Handle h, Size size) {
  if (h == nullptr) return {};
  // The smaller of the recorded size and the handle's real size counts, and never less than 0: a
  // size of 10 on a handle of 6 bytes reads 6.
  const Size length = std::min<Size>(size, GetHandleSize(h));
  return MacRomanToUtf16(*h, size_t(std::max<Size>(length, 0)));
}

std::u16string PString(ConstStr255Param s) { return PStringToUtf16(s); }

// The new handle belongs to the caller and is null when memory runs out.
Handle NewTextHandle(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h != nullptr && !bytes.empty()) std::copy(bytes.begin(), bytes.end(), *h);
  return h;
}

SInt32 TextToLong(const std::u16string& text) {
  const std::string s = Utf16ToMacRoman(text);
  // Reads the leading number and ignores what follows: "12 pt" gives 12, and text without a number
  // gives 0.
  return SInt32(std::strtol(s.c_str(), nullptr, 10));
}

}  // namespace

// For a URL or POSIX path that is accepted, exists keeps the caller's value, so it has to be set
// before the call.
void XmlPathToSystemId(const std::string& path, std::u16string* systemId, bool posix,
                       bool* exists) {
  if (Contains(path, "http:/") || Contains(path, "file:/") || (!path.empty() && path[0] == '/')) {
    // The library opens it itself: what names no document is refused as a
    // file that is not there, as every command's path is.
    if (language::commands::PathNamesNoDocument(path)) {
      systemId->clear();
      if (exists != nullptr) *exists = false;
      return;
    }
    *systemId = MacRomanToUtf16(path.data(), path.size());
    return;
  }
  Str255 p;
  // The first byte of a Pascal string is its length, so at most 255 bytes of the path fit after
  // it.
  p[0] = UInt8(std::min<size_t>(path.size(), 255));
  std::copy_n(path.begin(), p[0], p + 1);
  SInt16 volume = 0;
  SInt32 folder = 0;
  shell::DefaultFolderForFileName(path, &volume, &folder);
  FSSpec spec;
  FSRef ref;
  const OSErr err = language::commands::PathToFSSpec(volume, folder, p, &spec, &ref);
  // A file that is not found still gets its system id, because the path may name a file yet to be
  // written; exists then says false.
  if (err != noErr && err != fnfErr) {
    if (exists != nullptr) *exists = false;
    return;
  }
  bool isFolder = false;
  const bool present = err == noErr && FSRefExists(ref, &isFolder) == noErr && !isFolder;
  if (exists != nullptr) *exists = present;
  const std::string name = posix ? ref.posixPath : FSRefGetColonPath(ref);
  *systemId = MacRomanToUtf16(name.data(), name.size());
}

std::u16string ValueToVString(const LangValue& value) {
  Str255 text = {0};
  switch (value.type) {
    case kAlphaType:
    case kFixedStringType: return PString(value.string);
    case kRealType: language::RealToText(&value.real, text, false); return PString(text);
    case kTextType: return HandleText(value.handle, value.size);
    case kDateType: DateToText(value.date, text, kShortDateFormat); return PString(text);
    case kBooleanType: BooleanToText(value.boolean != 0, text); return PString(text);
    case kIntegerType: return Utf8ToUtf16(std::to_string(value.integer));
    case kLongintType: return Utf8ToUtf16(std::to_string(value.longint));
    case kTimeType: TimeToText(value.longint, text, kPlainTimeFormat); return PString(text);
    case kBlobType: return HandleText(value.handle, value.size);
    default: return {};
  }
}

std::u16string GetArgumentAsString(CommandArgs* args, SInt16 i) {
  // An evaluated expression brings its value along; a reference to a field, parameter or variable
  // has to be looked up below.
  if (const LangValue* value = language::ArgumentValue(*args, i)) return ValueToVString(*value);
  CommandParam* param = language::ArgumentParam(*args, i);
  if (param == nullptr || param->kind == language::kParamOperator) return {};
  if (param->kind == language::kParamField || param->kind == language::kParamMethodParameter) {
    const UInt8 type = language::GetArgumentType(*args, i);
    if (type != kTextType && type != kBlobType) return {};
    LangValue buffer;
    Handle h = language::GetArgumentHandle(*args, i, type, &buffer);
    std::u16string text = h != nullptr ? MacRomanToUtf16(*h, size_t(GetHandleSize(h))) : u"";
    if (param->kind == language::kParamMethodParameter) buffer = LangValue{};  // shared
    return text;
  }
  if (language::GetArgumentVariable(*args, i) == nullptr) return {};
  VariableRef ref = language::MakeVariableRef(*param);
  // The text is copied out before the shared value is reset, because a text value's characters
  // live in its handle.
  std::u16string text = ValueToVString(language::PreviousValue());
  ResetValueForRef(&ref, &language::PreviousValue());
  return text;
}

void SetArgumentFromString(const std::u16string& text, CommandArgs* args, SInt16 i) {
  CommandParam* param = language::ArgumentParam(*args, i);
  if (param == nullptr || param->kind == language::kParamOperator) return;
  const UInt8 type = language::GetArgumentType(*args, i);
  // Two forms are prepared: the full bytes for values held in handles, and a Pascal string for
  // short texts and for the boolean and time parsers.
  const std::string bytes = Utf16ToMacRoman(text);
  Str255 short255;
  Utf16ToPString(text, short255);
  // A text field is cut at kTextMaxLength bytes, while a BLOB field takes them all.
  if (param->kind == language::kParamField) {
    // Only the handle kinds take a whole text; other field types are left.
    if (type == kTextType || type == kBlobType)
      language::SetArgumentHandle(
          *args, i,
          NewTextHandle(bytes.substr(0, type == kTextType ? kTextMaxLength : bytes.size())), type);
    return;
  }
  if (param->kind == language::kParamMethodParameter) {
    switch (type) {
      case kLongintType:
      case kIntegerType:
      case kRealType: language::SetArgumentLong(*args, i, TextToLong(text)); return;
      case kBooleanType: {
        SInt16 flag = 0;
        TextToBoolean(short255, &flag);
        language::SetArgumentBoolean(*args, i, flag != 0);
        return;
      }
      default: {
        Handle h = NewTextHandle(bytes);
        language::SetArgumentTextHandle(*args, i, h);
        // SetArgumentTextHandle leaves the handle with this function, which frees it; the handles
        // given to the field and BLOB setters are not freed here.
        DisposeHandle(h);
        return;
      }
    }
  }
  switch (type) {
    case kAlphaType:
    case kFixedStringType: language::SetArgumentText(*args, i, short255); return;
    case kTextType:
    case kUndefinedType:
    case 12:
      // The limit counts UTF-16 units: 254 go in as a short string, while 255 take the handle
      // route, cut at kTextMaxLength.
      if (text.size() <= kShortTextLimit) {
        language::SetArgumentText(*args, i, short255);
      } else {
        Handle h = NewTextHandle(bytes.substr(0, kTextMaxLength));
        language::SetArgumentTextHandle(*args, i, h);
        DisposeHandle(h);
      }
      return;
    case kIntegerType:
    case kLongintType: language::SetArgumentLong(*args, i, TextToLong(text)); return;
    case kBooleanType: {
      SInt16 flag = 0;
      TextToBoolean(short255, &flag);
      language::SetArgumentBoolean(*args, i, flag != 0);
      return;
    }
    case kBlobType: language::SetArgumentBlob(*args, i, NewTextHandle(bytes)); return;
    default: break;
  }
  // Real, date and time values are stored through a variable reference instead of an argument
  // setter; a type without a case below stores nothing.
  if (language::GetArgumentVariable(*args, i) == nullptr) return;
  VariableRef ref = language::MakeVariableRef(*param);
  ResetValueForRef(&ref, &language::PreviousValue());
  switch (type) {
    case kRealType: {
      // The conversion's answer is ignored, so the 0 set here is what gets stored if the
      // conversion leaves it untouched.
      double real = 0;
      Str255 number;
      Utf16ToPString(text, number);
      (void)TextToReal(number, &real, true);
      SetVariableRefReal(&ref, real);
      return;
    }
    case kDateType: {
      DateRecord date;
      ParseXmlDate(text, &date);
      SetVariableRefDate(&ref, date.day, date.month, date.year);
      return;
    }
    case kTimeType: {
      SInt32 seconds = 0;
      TextToTime(short255, &seconds);
      SetVariableRefTime(&ref, seconds);
      return;
    }
    default: return;
  }
}

bool IsValidXmlName(const std::u16string& name) {
  // A colon is allowed in an XML 1.0 name, so a prefixed name such as xs:element passes.
  return !name.empty() && xercesc::XMLChar1_0::isValidName(name.c_str(), name.size());
}

bool IsValidElementPath(const std::u16string& path) {
  // Skipping the leading slash makes "/" alone valid, as no step is left to check. In "//a" the
  // first step is empty, and the path fails.
  size_t at = !path.empty() && path[0] == u'/' ? 1 : 0;
  while (at < path.size()) {
    size_t end = path.find(u'/', at);
    if (end == std::u16string::npos) end = path.size();
    std::u16string step = path.substr(at, end - at);
    if (const size_t open = step.find(u'['); open != std::u16string::npos) {
      const size_t close = step.find(u']', open);
      if (close == std::u16string::npos) return false;
      // For "b[2]" the brackets stand at 1 and 3, which gives the digits "2"; the step is then cut
      // back to "b" for the name check.
      const std::u16string digits = step.substr(open + 1, close - open - 1);
      // The number alone is not enough: "+2" and "2x" both read as 2, and the digit test turns
      // them away.
      if (digits.empty() || TextToLong(digits) < 1 ||
          !std::all_of(digits.begin(), digits.end(),
                       [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return false;
      step.resize(open);
    }
    if (!IsValidXmlName(step)) return false;
    // Moving past the slash lets "/a/" end the loop at 3, its length, so one trailing slash is
    // accepted.
    at = end + 1;
  }
  return true;
}

void ParseXmlDate(const std::u16string& text, DateRecord* date) {
  *date = DateRecord{};
  SInt32 parts[3] = {0, 0, 0};
  int part = 0;
  for (char16_t c : text) {
    // Without this stop the hour would run on into the day: in "2004-03-15T10:00:00" the 15 would
    // grow to 1510 and beyond.
    if (c == u'T') break;
    if (c == u'-') {
      // A third hyphen ends the date before the index leaves the array, so the offset in
      // "2004-03-15-05:00" is ignored.
      if (++part == 3) break;
    } else if (c >= u'0' && c <= u'9') {
      parts[part] = parts[part] * 10 + SInt32(c - u'0');
    }
  }
  // The numbers are passed on as read, with no calendar check: "2004-13-40" gives month 13 and day
  // 40.
  date->year = SInt16(parts[0]);
  date->month = SInt16(parts[1]);
  date->day = SInt16(parts[2]);
}

}  // namespace server::xml

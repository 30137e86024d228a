/*
 * Converts between the language's value types and XML Schema type names, and supplies the small
 * text tools that go with it: array bounds, tag name checks, wildcards, joined string lists and
 * raw header lookup. The overloads taking a LangValue first turn it into a view of its characters
 * and then call the string_view versions, so both give the same answer. The functions share no
 * state and can be called in any order. Those that allocate hand the new block to the caller.
 */
#include "server/services/soap/SoapHelpers.h"

#include <algorithm>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

// Folds only A to Z, so bytes above 127 must match exactly. An empty part is found in every text.
bool SoapHasTextIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < part.size() && lower(text[at + i]) == lower(part[i])) ++i;
    if (i == part.size()) return true;
  }
  return false;
}

// The characters of a text-like value; empty for any other type.
std::string_view SoapTextOfValue(const LangValue* value) {
  // The view borrows the value's storage: it must not outlive the value, nor be used once the
  // handle's block has been moved or freed.
  if (value == nullptr) return {};
  switch (value->type) {
    case kAlphaType:
    case kFixedStringType:
      return {reinterpret_cast<const char*>(value->string + 1), value->string[0]};
    case kTextType: {
      if (value->handle == nullptr) return {};
      // The smaller of the recorded size and the real block size is used, so a size larger than
      // the block cannot read past it; a negative size becomes an empty view.
      const auto size = std::min<SInt32>(value->size, SInt32(GetHandleSize(value->handle)));
      return {*value->handle, size_t(std::max<SInt32>(size, 0))};
    }
    default: return {};
  }
}

}  // namespace

bool IsSoapArrayType(UInt8 type) {
  switch (type) {
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kDateArrayType:
    case kTextArrayType:
    case kStringArrayType:
    case kBooleanArrayType: return true;
    default: return false;
  }
}

// Integer and longint arrays both give longint elements. Text arrays have no case of their own:
// they share the default with types that are not arrays, so check with IsSoapArrayType first where
// that matters.
UInt8 ElementTypeOfArrayType(UInt8 type) {
  switch (type) {
    case kRealArrayType: return kRealType;
    case kIntegerArrayType:
    case kLongintArrayType: return kLongintType;
    case kDateArrayType: return kDateType;
    case kStringArrayType: return kAlphaType;
    case kBooleanArrayType: return kBooleanType;
    default: return kTextType;
  }
}

// The result can be null: an unlisted type gives "string" only when declaredType is 0, so callers
// that pass a declared type must test it. A blob is sent as "string" when it was declared as text.
const char* XsdNameOfLangType(UInt8 type, UInt8 declaredType) {
  switch (type) {
    case kRealType:
    case kRealArrayType: return "float";
    case kDateType:
    case kDateArrayType: return "date";
    case kBooleanType:
    case kBooleanArrayType: return "boolean";
    case kIntegerType:
    case kLongintType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kInt64Type: return "int";
    case kTimeType:
    case kTimeArrayType: return "time";
    case kBlobType: return declaredType == kTextType ? "string" : "base64Binary";
    case kAlphaType:
    case kTextType:
    case kUndefinedType:
    case 12:
    case kTextArrayType:
    case kStringArrayType:
    case kFixedStringType: return "string";
    default: return declaredType != 0 ? nullptr : "string";
  }
}

UInt8 LangTypeFromXsdName(std::string_view name, bool asArray) {
  // The prefix must go before the search, because the rules match anywhere in the name: with a
  // prefix such as "int", "int:string" would otherwise be taken for a number. A trailing bound as
  // in "string[3]" does no harm for the same reason.
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
  struct Rule {
    const char* part;
    UInt8 scalar;
    UInt8 array;
  };
  // The order matters: "dateTime" is a time, "unsignedInt" an int.
  static constexpr Rule kRules[] = {
      {"boolean", kBooleanType, kBooleanArrayType}, {"int", kLongintType, kLongintArrayType},
      {"time", kTimeType, kLongintArrayType},       {"float", kRealType, kRealArrayType},
      {"double", kRealType, kRealArrayType},        {"date", kDateType, kDateArrayType},
      {"string", kTextType, kTextArrayType},
  };
  for (const Rule& rule : kRules)
    if (SoapHasTextIgnoringCase(name, rule.part)) return asArray ? rule.array : rule.scalar;
  if (!asArray && SoapHasTextIgnoringCase(name, "base64Binary")) return kBlobType;
  return kTextType;
}

UInt8 LangTypeFromXsdName(const LangValue* name, bool asArray) {
  return LangTypeFromXsdName(SoapTextOfValue(name), asArray);
}

// "xsd:string[3]" gives 3, "[]" gives 0, and "[2,3]" gives 2 because reading stops at the comma.
// The 64-bit count leaves room for one more digit after the cap: 2147483647 * 10 + 9 would not fit
// 32 bits.
SInt32 ArrayBoundFromArrayType(std::string_view text) {
  const size_t open = text.find('[');
  const size_t close = text.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return 0;
  // Digits only, saturating: the bound is checked against the items that
  // arrive, never allocated from.
  SInt64 count = 0;
  for (size_t at = open + 1; at < close && text[at] >= '0' && text[at] <= '9'; ++at)
    count = std::min<SInt64>(count * 10 + (text[at] - '0'), 0x7FFFFFFF);
  return SInt32(count);
}

SInt32 ArrayBoundFromArrayType(const LangValue* text) {
  return ArrayBoundFromArrayType(SoapTextOfValue(text));
}

bool IsXmlTagName(ConstStr255Param name) {
  // A Pascal string keeps its length in name[0], so name[1] is a character only once the length is
  // known not to be 0.
  if (name == nullptr || name[0] == 0) return false;
  if (name[1] >= '0' && name[1] <= '9') return false;
  return std::memchr(name + 1, ' ', name[0]) == nullptr;
}

// Only the latest star is remembered. With "abcbd" and "a*bd", the star first takes nothing, "b"
// matches, then "d" fails against "c"; the star grows to "b" and then "bc", and "bd" matches the
// rest.
bool WildcardMatch(std::string_view text, std::string_view pattern) {
  size_t t = 0, p = 0;
  size_t starAt = std::string_view::npos, resumeAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (starAt != std::string_view::npos) {
      // The star takes one more character and the rest is tried again.
      p = starAt + 1;
      t = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match nothing, so "ab" fits "ab**"; any other character left in the pattern
  // means the text was too short.
  return p == pattern.size();
}

void JoinPStringList(const void* list, SInt32 byteSize, Ptr* out, char separator) {
  if (list == nullptr || byteSize <= 0 || out == nullptr) return;
  const auto* bytes = static_cast<const UInt8*>(list);
  const UInt8 count = bytes[1];  // the low byte of the big-endian count
  if (count == 0) {
    *out = nullptr;
    return;
  }
  // One block of byteSize bytes is enough: an item takes its length byte plus its text in the
  // list, and its text plus one separator in the result. The items "ab" and "c" with ';' give
  // "ab;c;", whose last ';' then becomes the ending zero.
  Ptr joined = NewPtrClear(byteSize);
  *out = joined;
  if (joined == nullptr) return;
  const UInt8* item = bytes + 2;
  SInt32 at = 0;
  for (UInt8 i = 0; i < count && at < byteSize; ++i) {
    const SInt32 take = std::min<SInt32>(item[0], byteSize - at);
    std::memcpy(joined + at, item + 1, size_t(take));
    at += take;
    if (at < byteSize) joined[at++] = separator;
    item += 1 + item[0];
  }
  // The last separator (or the last byte of a full block) ends the text.
  joined[std::max<SInt32>(at - 1, 0)] = 0;
}

Handle FindRawHeaderValue(const char* fieldName, Handle head) {
  if (fieldName == nullptr || head == nullptr) return nullptr;
  const auto nameLength = SInt32(std::strlen(fieldName));
  const auto headLength = SInt32(GetHandleSize(head));
  if (nameLength == 0) return nullptr;
  const char* bytes = *head;
  SInt32 from = 0;
  while (from < headLength) {
    const SInt32 found = FindTextInBlock(fieldName, bytes + from, nameLength, headLength - from);
    if (found == 0) return nullptr;
    // FindTextInBlock counts from 1, with 0 for not found. The next search starts one byte further
    // on, so every continue below makes progress.
    const SInt32 at = from + found - 1;
    from = at + 1;
    // A field name must directly follow a line end, which also rules out a match at the very start
    // of the head, where the request or status line stands.
    if (at == 0 || (bytes[at - 1] != '\r' && bytes[at - 1] != '\n')) continue;
    // The name must be the whole field name: only blanks may stand before
    // its ':', so "Content-Length" does not find "Content-Lengths".
    SInt32 colon = at + nameLength;
    while (colon < headLength && (bytes[colon] == ' ' || bytes[colon] == '\t')) ++colon;
    if (colon >= headLength || bytes[colon] != ':') continue;
    SInt32 start = colon + 1;
    if (start < headLength && bytes[start] == ' ') ++start;
    SInt32 end = start;
    while (end < headLength && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    // The value has no ending zero; its length is the handle's size. An empty field gives a handle
    // of size 0, while null means not found or no memory. The copy reads through head again, not
    // through the pointer taken before this allocation.
    Handle value = AllocHandleQuiet(end - start);
    if (value != nullptr && end > start) std::memcpy(*value, *head + start, size_t(end - start));
    return value;
  }
  return nullptr;
}

}  // namespace server

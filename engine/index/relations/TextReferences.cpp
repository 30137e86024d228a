/*
 * Replaces references written between angle signs in a text with their values, for texts kept in
 * handles and for window titles. The handle and title calls first check whether there is a
 * reference at all, then pass a copy to ResolveReferences, which asks the installed resolver or,
 * when there is none, reads a field of the given record. A reference that cannot be resolved stays
 * in the text as written. The scans move by whole characters when the system script is not Roman,
 * so a second byte that looks like an angle sign is not taken for one.
 */
#include "engine/index/relations/TextReferences.h"

#include <cstdio>
#include <cstring>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StringLists.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace {

TextReferenceResolver gResolver = nullptr;

// Length of the character at i: 2 for the first byte of a double-byte one.
SInt32 CharLength(const UInt8* p, SInt32 i, SInt32 length, bool doubleByte) {
  // A first byte needs a byte after it; one cut off at the end of the text counts as a single
  // character, so a scan does not step past the length.
  if (doubleByte && i + 1 < length && CharacterByteType(p + i, 0, smSystemScript) == smFirstByte)
    return 2;
  return 1;
}

// Gives an empty string for a value that cannot be read or a type not listed, so such a reference
// disappears from the text instead of staying.
std::string FormatValue(const TableStructure& s, const RecordBuffer& record, SInt16 field) {
  FieldValue v;
  if (GetRecordFieldValue(s, record, field, &v) != noErr) return {};
  char buf[64];
  switch (s.Field(field).Type()) {
    case kFieldAlpha: return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
    case kFieldText:
      return v.handle && *v.handle ? std::string(*v.handle, size_t(GetHandleSize(v.handle)))
                                   : std::string();
    case kFieldReal: std::snprintf(buf, sizeof buf, "%.15g", v.real); return buf;
    case kFieldDate:
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", v.month, v.day, v.year);
      return buf;
    case kFieldBoolean: return v.word ? "True" : "False";
    case kFieldInteger: return std::to_string(v.word);
    case kFieldLongint: return std::to_string(v.longValue);
    case kFieldTime:
      // The value counts seconds: 4530 gives 4530 / 3600 = 1, 75 % 60 = 15 and 4530 % 60 = 30, so
      // 01:15:30.
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(v.longValue / 3600),
                    int(v.longValue / 60 % 60), int(v.longValue % 60));
      return buf;
    case kFieldInteger64: return std::to_string(v.wide);
    default: return {};
  }
}

SInt16 FieldByName(const TableStructure& s, const std::string& name) {
  for (SInt16 f = 1; f <= s.FieldCount(); ++f)
    if (s.Field(f).Name() == name) return f;
  // Field numbers start at 1, which leaves 0 free for "not found".
  return 0;
}

// "[Table]Field" or "Field" against the given record.
bool ResolveFieldReference(const std::string& reference, SInt16 table, const RecordBuffer* record,
                           std::string* text) {
  if (!record || table <= 0) return false;
  TableStructureList& list = OpenTableStructures();
  const TableStructure* s = list.Structure(table);
  if (!s) return false;
  std::string field = reference;
  if (!field.empty() && field[0] == '[') {
    const size_t close = field.find(']');
    // A name in brackets must be that of the given table; it cannot lead to another one. In
    // "[Orders]Id" the bracket closes at 7, so the six characters from 1 are the table and the
    // rest from 8 is the field.
    if (close == std::string::npos || field.substr(1, close - 1) != list.Name(table)) return false;
    field = field.substr(close + 1);
  }
  const SInt16 f = FieldByName(*s, field);
  if (f == 0) return false;
  *text = FormatValue(*s, *record, f);
  return true;
}

[[nodiscard]] OSErr ReplaceHandleText(Handle h, const std::string& text) {
  if (!h) return nilHandleErr;
  SetHandleSize(h, Size(text.size()));
  if (OSErr err = MemError()) return err;
  // SetHandleSize can move the block, so the handle is dereferenced only after it.
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  return noErr;
}

}  // namespace

void SetTextReferenceResolver(TextReferenceResolver resolver) { gResolver = resolver; }

// Needs a closing sign somewhere after an opening one, so "a > b" has no reference. A null text
// gives false.
bool TextHasReference(const void* text, SInt32 length) {
  const auto* p = static_cast<const UInt8*>(text);
  const bool doubleByte = GetSystemScript() != smRoman;
  bool open = false;
  for (SInt32 i = 0; p && i < length;) {
    const SInt32 n = CharLength(p, i, length, doubleByte);
    if (n == 1) {
      if (p[i] == '<')
        open = true;
      else if (p[i] == '>' && open)
        return true;
    }
    i += n;
  }
  return false;
}

std::string ResolveReferences(const std::string& text, SInt16 table, const RecordBuffer* record,
                              void* context) {
  const auto* p = reinterpret_cast<const UInt8*>(text.data());
  const SInt32 length = SInt32(text.size());
  const bool doubleByte = GetSystemScript() != smRoman;
  std::string out;
  out.reserve(text.size());
  SInt32 i = 0;
  while (i < length) {
    const SInt32 n = CharLength(p, i, length, doubleByte);
    if (n == 1 && p[i] == '<') {
      // Find the closing sign on a character boundary.
      SInt32 j = i + 1;
      while (j < length) {
        const SInt32 m = CharLength(p, j, length, doubleByte);
        // A second opening sign ends the search too: the first is then copied as plain text and
        // the scan goes on to try the second.
        if (m == 1 && (p[j] == '>' || p[j] == '<')) break;
        j += m;
      }
      if (j < length && p[j] == '>') {
        const std::string reference = text.substr(size_t(i + 1), size_t(j - i - 1));
        std::string value;
        // An installed resolver replaces the field lookup altogether; when it answers false, the
        // lookup is not tried.
        if ((gResolver && gResolver(reference, table, record, context, &value)) ||
            (!gResolver && ResolveFieldReference(reference, table, record, &value))) {
          out += value;
          // Goes on after the closing sign, so signs inside the value are not resolved again.
          i = j + 1;
          continue;
        }
      }
    }
    out.append(text, size_t(i), size_t(n));
    i += n;
  }
  return out;
}

OSErr ResolveFieldReferencesInText(Handle text, SInt16 table, const RecordBuffer* record) {
  if (!text || !*text) return noErr;
  const Size size = GetHandleSize(text);
  if (!TextHasReference(*text, size)) return noErr;
  return ReplaceHandleText(
      text, ResolveReferences(std::string(*text, size_t(size)), table, record, nullptr));
}

OSErr ExpandTextReferences(Handle text, void* objectContext, void* /*unused*/) {
  if (!text || !*text) return noErr;
  const Size size = GetHandleSize(text);
  if (!TextHasReference(*text, size)) return noErr;
  // No record is passed here, so without an installed resolver the references stay as they are.
  return ReplaceHandleText(
      text, ResolveReferences(std::string(*text, size_t(size)), 0, nullptr, objectContext));
}

void ExpandWindowTitle(StringPtr title, SInt16 maxLength, SInt16 table, const RecordBuffer* record,
                       SInt16 /*flag*/) {
  if (!title) return;
  std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
  // ":list,item" names a 'STR#' item.
  int list = 0, item = 0, used = 0;
  // The count from %n is compared with the length to reject trailing characters, so ":100,2 more"
  // stays an ordinary title.
  if (text.size() > 1 && text[0] == ':' &&
      std::sscanf(text.c_str(), ":%d,%d%n", &list, &item, &used) == 2 &&
      size_t(used) == text.size() && list >= -32768 && list <= 32767 && item > 0 && item <= 32767) {
    Str255 found;
    GetIndStringText(found, SInt16(list), SInt16(item));
    text.assign(reinterpret_cast<const char*>(found + 1), found[0]);
  }
  // Runs after the list lookup, so a string from the list may hold references too.
  if (TextHasReference(text.data(), SInt32(text.size())))
    text = ResolveReferences(text, table, record, nullptr);
  // The length byte of a Pascal string holds at most 255, and a negative maximum counts as 0.
  const SInt32 limit = maxLength < 0 ? 0 : (maxLength > 255 ? 255 : maxLength);
  if (SInt32(text.size()) > limit) {
    // Cut on a character boundary.
    const auto* p = reinterpret_cast<const UInt8*>(text.data());
    const bool doubleByte = GetSystemScript() != smRoman;
    SInt32 end = 0;
    while (end < limit) {
      const SInt32 n = CharLength(p, end, SInt32(text.size()), doubleByte);
      // A double-byte character that would cross the limit is left out whole: with a limit of 5
      // and only two-byte characters the title ends at 4.
      if (end + n > limit) break;
      end += n;
    }
    text.resize(size_t(end));
  }
  title[0] = UInt8(text.size());
  std::memcpy(title + 1, text.data(), text.size());
}

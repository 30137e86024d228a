/*
 * Carries out the language's text commands: a command routine reads its parameters as byte views,
 * does its work and stores a text or a number as the result. The editing, searching and case work
 * lies in functions on plain bytes at the end, which the routines only wrap. Nothing is kept
 * between calls, but the outcome depends on shared settings: the script, the database's sort-order
 * code and whether custom sort tables are loaded. RegisterTextCommands must run before the
 * dispatcher can reach the routines through it.
 */
#include "language/commands/TextCommands.h"

#include <algorithm>
#include <cstring>

#include "framework/system/DateTimeText.h"
#include "framework/system/Int64Words.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangValue.h"
#include "language/core/ValueNumbers.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/TextUtils.h"

namespace language::commands {

namespace {

// The database's sort-order codes the case commands tell apart.
constexpr SInt16 kSharpSSortOrder = 130;
// Orders above this one have their case changed by the system's transliteration, in both
// directions, except 130 when the case tables are loaded.
constexpr SInt16 kLastPlainSortOrder = 127;
// From here up to 127 only lower case is transliterated in a single-byte script; upper case still
// takes the byte-wise way.
constexpr SInt16 kFirstLowerTransliteratedOrder = 125;
constexpr UInt8 kSharpS = 0xA7;
// The longest format text a number is displayed through.
constexpr SInt16 kNumberFormatLength = 80;

bool TextsAreDoubleByte() { return TextSettings().doubleByteScriptActive != 0; }

// Cuts the result to the text limit without leaving the first byte of a
// double-byte character last.
void CutToTextLimit(std::string* text) {
  // The byte tested is the last one that would be kept. If it opens a two-byte character, its
  // second byte falls beyond the limit, so the cut moves one byte back and the result ends one
  // short of the limit.
  if (SInt32(text->size()) <= kTextResultLength) return;
  SInt32 keep = kTextResultLength;
  if (TextsAreDoubleByte() &&
      CharacterByteType(text->data(), SInt16(keep - 1), smCurrentScript) == smFirstByte)
    --keep;
  text->resize(size_t(keep));
}

// A text's first kTextResultLength characters (the longest text there is),
// so every length fits the sort order's 16-bit searches.
std::string_view WithinTextLimit(std::string_view text) {
  return text.substr(0, std::min<size_t>(text.size(), kTextResultLength));
}

// The characters of parameter i: a text's own bytes, a fixed-length
// string's, any other value as text (in `scratch`); empty when absent.
std::string_view TextArgument(const CommandArgs* args, SInt16 i, Str255 scratch) {
  // The view returned owns nothing: it points into the value's handle, into the value's string or
  // into scratch. It is good only while those stay in place, and two arguments in use together
  // need a scratch buffer each.
  const LangValue* value = ArgumentValue(*args, i);
  if (value == nullptr) return {};
  if (value->type == kTextType) {
    if (value->handle == nullptr || *value->handle == nullptr) return {};
    // The smaller of the recorded size and the handle's real size is taken, so a recorded size
    // that is too large cannot read past the block; a negative one becomes an empty text below.
    const SInt64 length = std::min<SInt64>(value->size, SInt64(GetHandleSize(value->handle)));
    return WithinTextLimit(std::string_view(*value->handle, size_t(std::max<SInt64>(length, 0))));
  }
  if (value->type == kFixedStringType || value->type == kAlphaType)
    return {reinterpret_cast<const char*>(value->string + 1), value->string[0]};
  if (!ValueToString(value, scratch)) return {};
  return {reinterpret_cast<const char*>(scratch + 1), scratch[0]};
}

bool TextCommandHasParam(const CommandArgs* args, SInt16 i) {
  return ArgumentValue(*args, i) != nullptr;
}

void SetTextCommandResult(CommandArgs* args, std::string_view text) {
  SetTextResult(args, text.data(), SInt32(text.size()));
}

// The length of the occurrence of find at `at` (found by the search): the
// smallest count of characters that compares equal to it. Folding in a
// double-byte script changes a character's width at most twofold, so no
// occurrence is longer than twice the pattern.
SInt32 ReplacedMatchLength(std::string_view text, SInt32 at, std::string_view find) {
  // Lengths are tried from 1 upwards, so the shortest equal prefix wins. The result is 0 when no
  // length compares equal, which can happen because the search and this comparison may treat case
  // differently; ReplaceInText has to handle that.
  const char* start = text.data() + at;
  const SInt32 longest = std::min<SInt32>(SInt32(text.size()) - at, 2 * SInt32(find.size()));
  const bool doubleByte = TextsAreDoubleByte();
  for (SInt32 i = 1; i <= longest; ++i) {
    // A prefix ending on the first byte of a two-byte character would compare half a character, so
    // that length is passed over.
    if (doubleByte && CharacterByteType(start, SInt16(i - 1), smCurrentScript) == smFirstByte)
      continue;
    if (CompareTextSorted(start, find.data(), SInt16(i), SInt16(find.size())) == kCompareEqual)
      return i;
  }
  return 0;
}

// The small letters of the Mac Roman capitals (A to Z and the accented
// ones); with the database's own case tables also Ã (0xCC) and Ô (0xEF).
UInt8 LowerRoman(UInt8 c, bool caseTables) {
  // Works on one byte without context, so it is not fit for double-byte text; ChangeTextCase sends
  // such text to the transliteration instead. Bytes without an entry come back unchanged.
  if (c >= 'A' && c <= 'Z') return UInt8(c - 'A' + 'a');
  switch (c) {
    case 0x80: return 0x8A;
    case 0x81: return 0x8C;
    case 0x82: return 0x8D;
    case 0x83: return 0x8E;
    case 0x84: return 0x96;
    case 0x85: return 0x9A;
    case 0x86: return 0x9F;
    case 0xAE: return 0xBE;
    case 0xAF: return 0xBF;
    case 0xCB: return 0x88;
    case 0xCC: return caseTables ? 0x8B : c;
    case 0xCD: return 0x9B;
    case 0xCE: return 0xCF;
    case 0xEF: return caseTables ? 0x99 : c;
    default: return c;
  }
}

// The system's transliteration of the text into *out; false (and *out
// untouched) when it fails.
bool TransliterateInto(std::string_view text, SInt16 target, SInt32 mask, std::string* out) {
  // The text is copied into the handle before anything is written to out, so text may be a view of
  // *out itself, as it is when TransliterateCase calls this.
  Handle h = NewHandle(Size(text.size()));
  if (h == nullptr) return false;
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  const bool done = TransliterateText(h, h, target, mask, smCurrentScript) == noErr;
  // The handle serves as both source and destination and its size may have changed, so the length
  // is read back from it, not taken from text.
  if (done) out->assign(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return done;
}

// The system's transliteration of the case; the text as it was when it
// fails (there is no error to report).
void TransliterateCase(std::string* text, bool upper, SInt16 sortOrder) {
  if (text->empty()) return;
  // Upper case comes here with order 126 or 127 only in a double-byte script, because
  // ChangeTextCase handles it byte by byte otherwise.
  const SInt32 mask = sortOrder == 126 ? 5 : sortOrder == 127 ? 4 : smMaskAscii;
  TransliterateInto(*text, upper ? smTransUpper : smTransLower, mask, text);
}

void Command10(CommandArgs* args, const CommandConstants&) {
  Str255 text = {0};
  const LangValue* value = ArgumentValue(*args, 1);
  if (value == nullptr) {
    SetTextResult(args, text);
    return;
  }
  const LangValue* format = ArgumentValue(*args, 2);
  // The number is used only for dates and times. Without a second parameter it is 1, and a real
  // one is rounded, so 2.6 selects format 3.
  const SInt16 formatNumber = format != nullptr ? SInt16(ParamLong(args, 2)) : SInt16(1);
  switch (value->type) {
    case kDateType: DateToText(value->date, text, formatNumber); break;
    case kTimeType: TimeToText(value->longint, text, formatNumber); break;
    default: {
      // A longint is written straight from its integer value; the other types pass through a
      // double first, and a type not named here is converted to a longint before that.
      if (value->type == kLongintType) {
        NumToString(value->longint, text);
      } else {
        double real = value->type == kIntegerType ? double(value->integer)
                      : value->type == kInt64Type ? Int64ToReal(&value->int64)
                      : value->type == kRealType  ? value->real
                                                  : double(ValueToLongint(value));
        RealToText(&real, text, false);
      }
      // Only a text counts as a number's display format; a numeric second parameter is ignored
      // here. The format rewrites the digits already in text, so 12 with "000,000" becomes
      // "000,012".
      if (format != nullptr && (format->type == kTextType || format->type == kFixedStringType ||
                                format->type == kAlphaType)) {
        Str255 formatText;
        ParamText(args, 2, formatText);
        TruncatePString(formatText, kNumberFormatLength);
        ApplyDisplayFormat(text, formatText);
      }
    }
  }
  SetTextResult(args, text);
}

void Command12(CommandArgs* args, const CommandConstants&) {
  Str255 scratch;
  const std::string_view text = TextArgument(args, 1, scratch);
  // A missing count must stay distinct from 0: without one the text is taken to its end, while 0
  // takes nothing.
  std::optional<SInt32> count;
  if (TextCommandHasParam(args, 3)) count = ParamShort(args, 3);
  SetTextCommandResult(args, SubstringOfText(text, ParamShort(args, 2), count));
}

// 13 upper case, 14 lower case.
void Command13(CommandArgs* args, const CommandConstants&) {
  Str255 scratch;
  // The command number in args picks the direction, so any number other than 13 that reaches this
  // routine gives lower case.
  SetTextCommandResult(args, ChangeTextCase(TextArgument(args, 1, scratch), args->command == 13));
}

void Command15(CommandArgs* args, const CommandConstants&) {
  // Both views are alive during the search, so sharing one buffer would let the second conversion
  // overwrite the first. The pattern is the first parameter and the text the second.
  Str255 findScratch, textScratch;
  SetNumber(args,
            PositionInText(TextArgument(args, 1, findScratch), TextArgument(args, 2, textScratch)));
}

// 16 the length, 91 the first character's code.
void Command16(CommandArgs* args, const CommandConstants&) {
  Str255 scratch;
  const std::string_view text = TextArgument(args, 1, scratch);
  if (args->command == 16) {
    // This counts bytes, so a two-byte character adds 2 to the length.
    SetNumber(args, SInt32(text.size()));
    return;
  }
  SInt32 code = 0;
  if (!text.empty()) {
    if (TextsAreDoubleByte()) {
      SInt16 bytes = 0;
      // The whole first character gives the code: bytes 0x82 0x60 yield 0x8260, which is 33376.
      code = SInt32(GetMultiByteCharCode(text.data(), -1, SInt32(text.size()), &bytes));
    } else {
      // Going through UInt8 keeps codes above 127 positive where char is signed: 0x8E gives 142.
      code = UInt8(text[0]);
    }
  }
  SetNumber(args, code);
}

void Command90(CommandArgs* args, const CommandConstants&) {
  const UInt32 code = UInt32(ParamLong(args, 1));
  std::string text;
  if (TextsAreDoubleByte()) {
    // Big-endian bytes without the leading zero ones; code 0 keeps one.
    for (int shift = 24; shift >= 0; shift -= 8) {
      const UInt8 byte = UInt8(code >> shift);
      // Once a byte has been stored, later zero bytes are kept as part of the character. Code
      // 33376 is 0x00008260, so two zero bytes are skipped and 0x82 0x60 remain.
      if (!text.empty() || byte != 0 || shift == 0) text.push_back(char(byte));
    }
  } else {
    // Only the low 8 bits count: 321 is 0x141, which leaves 0x41, the letter A.
    text.push_back(char(code & 0xFF));
  }
  SetTextCommandResult(args, text);
}

// 231 and 234: a text, the characters to put in and a position.
void EditAtPosition(CommandArgs* args,
                    std::string (*edit)(std::string_view, std::string_view, SInt32)) {
  Str255 textScratch, charactersScratch;
  SetTextCommandResult(args, edit(TextArgument(args, 1, textScratch),
                                  TextArgument(args, 2, charactersScratch), ParamShort(args, 3)));
}

void Command231(CommandArgs* args, const CommandConstants&) {
  EditAtPosition(args, InsertIntoText);
}

void Command232(CommandArgs* args, const CommandConstants&) {
  Str255 scratch;
  SetTextCommandResult(args, DeleteFromText(TextArgument(args, 1, scratch), ParamShort(args, 2),
                                            ParamShort(args, 3)));
}

void Command233(CommandArgs* args, const CommandConstants&) {
  Str255 textScratch, findScratch, replacementScratch;
  // Without a count the text limit stands for "all": each replacement uses up at least one
  // character of a text no longer than that.
  const SInt32 howMany = TextCommandHasParam(args, 4) ? ParamShort(args, 4) : kTextResultLength;
  SetTextCommandResult(
      args, ReplaceInText(TextArgument(args, 1, textScratch), TextArgument(args, 2, findScratch),
                          TextArgument(args, 3, replacementScratch), howMany));
}

void Command234(CommandArgs* args, const CommandConstants&) {
  EditAtPosition(args, OverwriteInText);
}

void Command360(CommandArgs* args, const CommandConstants&) {
  Str255 scratch;
  std::string result;  // stays empty when the transliteration fails
  TransliterateInto(TextArgument(args, 1, scratch), ParamShort(args, 2), ParamLong(args, 3),
                    &result);
  SetTextCommandResult(args, result);
}

}  // namespace

std::string SubstringOfText(std::string_view text, SInt32 start, std::optional<SInt32> count) {
  const SInt32 length = SInt32(text.size());
  start = std::max<SInt32>(start, 1);
  // This must come before the clamp and substr below: further past the end, available would be
  // negative and the offset out of range. For "abcdef" with start 5 and count 10, available is 2
  // and the result is "ef".
  if (start > length) return {};
  const SInt32 available = length - start + 1;
  const SInt32 taken = count.has_value() ? std::clamp<SInt32>(*count, 0, available) : available;
  return std::string(text.substr(size_t(start - 1), size_t(taken)));
}

std::string InsertIntoText(std::string_view text, std::string_view insert, SInt32 position) {
  const SInt64 length = SInt64(text.size());
  // Reaching the limit exactly already refuses the insert: 31990 and 10 characters leave the text
  // as it was, 31989 and 10 are joined.
  if (length + SInt64(insert.size()) >= kTextResultLength) return std::string(text);
  // Position 0 inserts in front and position 100 in "abc" appends. The subtraction is done in 64
  // bits so that the smallest position cannot overflow.
  const size_t front = size_t(std::clamp<SInt64>(SInt64(position) - 1, 0, length));
  std::string result;
  result.reserve(text.size() + insert.size());
  result.append(text.substr(0, front)).append(insert).append(text.substr(front));
  return result;
}

std::string DeleteFromText(std::string_view text, SInt32 position, SInt32 count) {
  const SInt64 length = SInt64(text.size());
  const SInt64 front = std::clamp<SInt64>(SInt64(position) - 1, 0, length);
  // A position below 1 is moved to the start without shortening the count, so position 0 with
  // count 2 turns "abcdef" into "cdef". Position 5 with count 10 gives front 4 and removes only
  // the 2 characters left.
  const SInt64 removed = std::min<SInt64>(std::max<SInt32>(count, 0), length - front);
  std::string result(text);
  if (removed > 0) result.erase(size_t(front), size_t(removed));
  return result;
}

std::string ReplaceInText(std::string_view text, std::string_view find,
                          std::string_view replacement, SInt32 howMany) {
  // Both texts are cut first because the search and the comparison take 16-bit lengths.
  text = WithinTextLimit(text);
  find = WithinTextLimit(find);
  howMany = std::max<SInt32>(howMany, 0);
  if (find.empty() || find.size() > text.size()) return std::string(text);
  const SInt32 length = SInt32(text.size());
  const SInt32 findLength = SInt32(find.size());
  std::string result;
  result.reserve(text.size());
  SInt32 cursor = 0;  // the first character not yet copied
  for (SInt32 replaced = 0;
       replaced < howMany && cursor < length && SInt32(result.size()) < kTextResultLength;
       ++replaced) {
    // The search restarts at the cursor in the original text, so characters put in by a
    // replacement are never searched again. Removing "an" from "banana" finds it at offsets 1 and
    // 3, moves the cursor to 3 and then 5, and the final "a" makes "ba".
    const SInt16 found = FindTextOrdered(find.data(), text.data() + cursor, SInt16(findLength),
                                         SInt16(length - cursor));
    if (found == 0) break;
    // The search answers a 1-based position counted from the cursor, hence the minus one to get an
    // offset in the whole text.
    const SInt32 at = cursor + found - 1;
    result.append(text.substr(size_t(cursor), size_t(at - cursor)));
    // The cursor already stands on the occurrence when the limit test below may stop the loop, so
    // the occurrence is copied with the rest, neither lost nor doubled.
    cursor = at;
    SInt32 matched = ReplacedMatchLength(text, at, find);
    // A match the comparison cannot size takes the pattern's own length:
    // the cursor must move on, or an empty replacement would never end.
    if (matched == 0) matched = std::min<SInt32>(findLength, length - at);
    // Filling the limit exactly is allowed. A replacement that does not fit is left out whole, not
    // cut.
    if (SInt64(result.size()) + SInt64(replacement.size()) > kTextResultLength) break;
    result.append(replacement);
    cursor = at + matched;
  }
  // This runs however the loop ended, so a count of 0 copies the whole text. The rest may pass the
  // limit, which is why the cut follows.
  result.append(text.substr(size_t(cursor)));
  CutToTextLimit(&result);
  return result;
}

std::string OverwriteInText(std::string_view text, std::string_view characters, SInt32 position) {
  std::string result(text);
  // Unlike inserting and deleting, a position outside the text is not moved to its nearest end;
  // the text comes back unchanged.
  if (position < 1 || SInt64(position) > SInt64(text.size())) return result;
  const size_t from = size_t(position - 1);
  // The length never changes: "XYZ" at position 5 of "abcdef" has room for 2 characters and gives
  // "abcdXY".
  const size_t written = std::min(characters.size(), text.size() - from);
  result.replace(from, written, characters.substr(0, written));
  return result;
}

SInt32 PositionInText(std::string_view find, std::string_view text) {
  find = WithinTextLimit(find);
  text = WithinTextLimit(text);
  return FindTextOrdered(find.data(), text.data(), SInt16(find.size()), SInt16(text.size()));
}

std::string ChangeTextCase(std::string_view text, bool upper) {
  const SInt16 sortOrder = TextSettings().database.sortOrderCode;
  const bool doubleByte = TextsAreDoubleByte();
  const bool caseTables = CustomSortTablesLoaded();
  std::string result;
  // The sharp s is expanded before the case change, so the small letters put in here become "SS"
  // along with the rest. In a double-byte script the same byte could be half of a character, so
  // the step is skipped.
  if (upper && sortOrder == kSharpSSortOrder && !doubleByte) {
    result.reserve(text.size());
    for (const char c : text) {
      if (UInt8(c) == kSharpS)
        result.append("ss");
      else
        result.push_back(c);
    }
  } else {
    result.assign(text);
  }

  // The order of these tests decides the outcome. Order 130 is transliterated without case tables
  // but goes to the byte-wise branches with them; order 126 in a single-byte script is
  // transliterated for lower case only.
  if ((sortOrder > kLastPlainSortOrder && !(sortOrder == kSharpSSortOrder && caseTables)) ||
      doubleByte ||
      (!upper && sortOrder >= kFirstLowerTransliteratedOrder && sortOrder <= kLastPlainSortOrder)) {
    TransliterateCase(&result, upper, sortOrder);
  } else if (upper && caseTables) {
    // The case tables keep accents, so 0x8E becomes 0x83, whereas the branch below strips them and
    // gives a plain E.
    for (char& c : result) c = char(UpperCharKeepMarks(UInt8(c)));
  } else if (upper) {
    UppercaseStripText(result.data(), SInt32(result.size()));
  } else {
    for (char& c : result) c = char(LowerRoman(UInt8(c), caseTables));
  }
  // Expanding each sharp s to two letters can nearly double a text, so the limit is applied again
  // at the end.
  CutToTextLimit(&result);
  return result;
}

void RegisterTextCommands() {
  // Command13 and Command16 each tell two commands apart by args->command, so that field must hold
  // the number of the command being run.
  RegisterCommandRoutine(10, Command10);
  RegisterCommandRoutine(12, Command12);
  RegisterCommandRoutine(13, Command13);
  RegisterCommandRoutine(15, Command15);
  RegisterCommandRoutine(16, Command16);
  RegisterCommandRoutine(90, Command90);
  RegisterCommandRoutine(231, Command231);
  RegisterCommandRoutine(232, Command232);
  RegisterCommandRoutine(233, Command233);
  RegisterCommandRoutine(234, Command234);
  RegisterCommandRoutine(360, Command360);
}

}  // namespace language::commands

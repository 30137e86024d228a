/*
 * Turns the text of a method line into tokenized code and looks up the names found in it.
 * TokenizeMethodText picks one of two scanners by the script setting; the scanner works on its own
 * copy of the text, gives at most one token per Next call, and the tokens are appended to the code
 * handle. Operators and literals are made on the spot, while names go on to ClassifyName, which
 * tries fields, commands, methods, plugin routines, keywords and constants before settling on a
 * variable. Fields of the default table get their table number from gTokenizeTextTable while
 * TokenizeText runs, and otherwise from a hook. The lookups by name are also available to callers
 * outside the scanners.
 */
#include "language/core/MethodTokenizer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/DateRecord.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "framework/system/TextSettings.h"
#include "language/core/DisplayFormats.h"
#include "language/core/MethodLookup.h"
#include "language/core/PluginRoutines.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"

namespace language {

namespace {

// Mac Roman characters the language reads as signs.
enum : UInt8 {
  kCharTimeMark = 0xA0,       // †
  kCharIndirect = 0xA4,       // §
  kCharBullet = 0xA5,         // •
  kCharPlusMinus = 0xB1,      // ±
  kCharLessEqual = 0xB2,      // ≤ character reference open
  kCharGreaterEqual = 0xB3,   // ≥ character reference close
  kCharDereference = 0xC8,    // »
  kCharEllipsis = 0xC9,       // …
  kCharNonBreaking = 0xCA,    // the operator spacing of shown code
  kCharReferenceMark = 0xD4,  // ‘
  kCharInterprocess = 0xD7,   // ◊
};

// Keyword kinds of 'STR#' 34 items 1 to 12.
constexpr UInt8 kKeywordKinds[kKeywordCount] = {
    kTokIf,         kTokElse,    kTokEndIf, kTokWhile,  kTokEndWhile, kTokCaseOf,
    kTokCaseBranch, kTokEndCase, kTokFor,   kTokEndFor, kTokRepeat,   kTokUntil,
};

// The same attribute bit as the web reservation: a method with it set is not found by name while
// the tokenizingTemplateTag hook returns true.
constexpr UInt8 kMethodHiddenFromTemplatesBit = kMethodReservedFromWeb;

using Name = std::vector<UInt8>;  // characters only

void ToPString(const Name& name, Str255 out) {
  // Longer names are cut to 255, the most a Pascal string can hold. An empty name skips the copy,
  // as its data pointer may be null.
  out[0] = UInt8(std::min<size_t>(name.size(), 255));
  if (out[0] > 0) std::memcpy(out + 1, name.data(), out[0]);
}

Name NameFromPString(ConstStr255Param s) { return Name(s + 1, s + 1 + s[0]); }

bool IsLetterOrDigit(UInt8 c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters that continue an interprocess, parameter or local name, once
// upper-cased.
bool IsVariableNameChar(UInt8 upper) {
  // A space continues a name, so "my var + 1" is read as "my var " up to the plus sign and the
  // caller has to trim the end.
  if (IsLetterOrDigit(upper) || upper == '_' || upper == ' ') return true;
  switch (upper) {
    case 0xA7:
    case 0xAE:
    case 0xBE:
    case 0xCE:
    case 0xCF: return true;
    default: return upper >= 0xDA && upper <= 0xDF;
  }
}

// Read from the application globals on each call, so a changed setting takes effect at once.
UInt8 DecimalSeparator() { return UInt8(shell::AppGlobals().systemDecimalSeparator); }

// Numbers count as names at this stage, hence the digits and the decimal separator; ClassifyName
// sorts them out later. The "[" opens a table name.
bool StartsName(UInt8 c) {
  if (IsLetterOrDigit(c) || c == '[' || c == '_' || c == DecimalSeparator()) return true;
  if (c >= 0x80 && c <= 0x9F) return true;
  switch (c) {
    case 0xA7:
    case 0xAE:
    case 0xBE:
    case 0xCE:
    case 0xCF:
    case 0xD8: return true;
    default: return c >= 0xDA && c <= 0xDF;
  }
}

// Characters that end a name (a ":" ends it only before "=").
bool EndsName(UInt8 c) {
  // 0 is what Peek gives at the end of the text, so it must stay in this list or the loop in
  // ReadName would not stop. Spaces, brackets and apostrophes are missing from it, which is how
  // "[Table]Field" and a subfield path arrive in one piece.
  switch (c) {
    case 0:
    case '"':
    case '#':
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case kCharTimeMark:
    case kCharIndirect:
    case kCharBullet:
    case kCharPlusMinus:
    case kCharLessEqual:
    case kCharGreaterEqual:
    case kCharDereference:
    case kCharEllipsis:
    case kCharReferenceMark:
    case kCharInterprocess: return true;
    default: return false;
  }
}

void TrimTrailingSpaces(Name& name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == kCharNonBreaking)) name.pop_back();
}

// Appends a character to a name that keeps at most `limit`: past it each
// new character replaces the last kept one.
void AppendLimited(Name& name, UInt8 c, size_t limit) {
  // With a limit of 80, a name of 90 characters keeps its first 79 and then the 90th. The limit
  // must be at least 1, since back() needs a character to replace.
  if (name.size() < limit)
    name.push_back(c);
  else
    name.back() = c;
}

// The first `mark` at or after `from` that is a character of its own (in a
// double-byte script the second byte of a character may have any value).
Name::const_iterator FindMark(Name::const_iterator from, Name::const_iterator end, UInt8 mark) {
  // Without a double-byte script a character is one byte and a plain search is enough. Both ways
  // give end when the mark is missing.
  if (!TextSettings().doubleByteScriptActive) return std::find(from, end, mark);
  while (from != end) {
    SInt16 bytes = 0;
    GetMultiByteCharCode(&*from, 0, SInt32(end - from), &bytes);
    if (bytes <= 1 && *from == mark) return from;
    // A step of at least one byte keeps the loop moving even if no width is reported.
    from += std::max<SInt16>(bytes, 1);
  }
  return end;
}

// --- Lookups in the structure.

TableStructure* StructureOfTable(SInt16 table, TableStructure* defaultTable) {
  // Table 0 stands for the default table, which may be null; FindStructureField answers 0 for a
  // null structure.
  if (table == 0) return defaultTable;
  return OpenTableStructures().Structure(table);
}

SInt16 FindFieldIn(const TableStructure* structure, const Name& name) {
  // A name over the limit is refused, not cut, so it cannot match a field that merely shares its
  // beginning. Among fields of equal name the last one wins.
  if (name.size() > kTokenNameLimit) return 0;
  Str255 wanted;
  ToPString(name, wanted);
  return FindStructureField(structure, wanted, NameMatch::kLast);
}

// The last table of that name, 0 when none.
SInt16 FindTableByName(const Name& name) {
  Str255 wanted;
  ToPString(name, wanted);
  return FindTableNamed(wanted, NameMatch::kLast);
}

bool NamesEqual(ConstStr255Param wanted, const std::string& text) {
  Str255 name;
  name[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(name + 1, text.data(), name[0]);
  // Equality is decided by ComparePStrings, not byte by byte, so names follow the same text
  // comparison here as in the keyword and command lookups.
  return ComparePStrings(wanted, name) == kCompareEqual;
}

// The first (or last) n from 1 to count for which equal(n) holds, 0 when none.
template <typename Equal>
SInt16 FindInRange(SInt16 count, NameMatch match, Equal equal) {
  // Numbers run from 1, which leaves 0 free to mean not found. The direction of the loop matters
  // only when several entries have equal names.
  if (match == NameMatch::kFirst) {
    for (SInt16 n = 1; n <= count; ++n)
      if (equal(n)) return n;
    return 0;
  }
  for (SInt16 n = count; n >= 1; --n)
    if (equal(n)) return n;
  return 0;
}

// --- The resolved token of a name.

struct FieldRef {
  // Table 0 is the default table, field 0 the table itself, and path the field numbers below a
  // subtable field, outermost first.
  SInt16 table = 0;
  SInt16 field = 0;
  std::vector<SInt16> path;
};

// "[Table]Field" or "Field" (of the default table) into a table and field;
// false when a part is not found. An empty field after a table is field 0.
bool ResolveTableAndField(const Name& text, TableStructure* defaultTable, FieldRef* out) {
  // For "[Table]Field" the text between the brackets picks the table and the rest is looked up in
  // that table alone. "[Table]" succeeds with field 0. On failure *out may be partly filled, so
  // the result has to be checked before it is used.
  if (!text.empty() && text[0] == '[') {
    const auto close = FindMark(text.begin(), text.end(), ']');
    if (close == text.end()) return false;
    const SInt16 table = FindTableByName(Name(text.begin() + 1, close));
    if (table == 0) return false;
    const Name field(close + 1, text.end());
    out->table = table;
    out->field = field.empty() ? 0 : FindFieldIn(OpenTableStructures().Structure(table), field);
    return field.empty() || out->field != 0;
  }
  out->table = 0;
  out->field = FindFieldIn(defaultTable, text);
  return out->field != 0;
}

// A subfield path: the parts between apostrophes, each a field of the
// subtable the part before reached.
bool ResolveFieldPath(const Name& name, TableStructure* defaultTable, FieldRef* out) {
  auto mark = FindMark(name.begin(), name.end(), '\'');
  // The part before the first apostrophe may carry a table in brackets, but it must name a field:
  // a path cannot start from a table alone.
  if (!ResolveTableAndField(Name(name.begin(), mark), defaultTable, out) || out->field == 0)
    return false;
  TableStructure* level = StructureOfTable(out->table, defaultTable);
  if (level == nullptr || !level->Field(out->field).IsSubtable()) return false;
  level = level->Subtable(out->field);
  while (mark != name.end()) {
    // mark stands on the apostrophe before the part being read and next on the one after it, or at
    // the end. For "A'B'C" the loop adds the number of B in the subtable of A, then that of C in
    // the subtable of B.
    const auto next = FindMark(mark + 1, name.end(), '\'');
    const SInt16 entry = FindFieldIn(level, Name(mark + 1, next));
    if (entry == 0) return false;
    out->path.push_back(entry);
    // The last part may be an ordinary field, so a null level is an error only when another part
    // follows.
    level = level->Field(entry).IsSubtable() ? level->Subtable(entry) : nullptr;
    mark = next;
    if (mark != name.end() && level == nullptr) return false;
  }
  // A field token has room for (kCodeTokenSize - 8) / 2 path words; a deeper path is reported as
  // not found, so it cannot run past the token.
  return out->path.size() <= size_t((kCodeTokenSize - 8) / 2);
}

}  // namespace

bool FindKeywordByName(ConstStr255Param name, UInt8* kind) {
  // The search goes on after a match, so *kind ends up with the kind of the last equal item; it
  // stays as it was when none matches.
  bool found = false;
  for (SInt16 item = 1; item <= kKeywordCount; ++item) {
    Str255 keyword;
    GetIndString(keyword, kKeywordListId, item);
    // GetIndString gives an empty string for an item it cannot find, and the length check keeps
    // that from matching an empty name.
    if (keyword[0] > 0 && ComparePStrings(name, keyword) == kCompareEqual) {
      *kind = kKeywordKinds[item - 1];
      found = true;  // the last equal item wins
    }
  }
  return found;
}

bool FindTokenMethodName(ConstStr255Param name, bool all, Str255 ownName) {
  ProjectMethodListState& list = ProjectMethodList();
  if (!list.table || !*list.table) return false;
  // Positions count from 1 and the entries lie end to end, kMethodEntrySize bytes apart, so
  // position 3 starts at 2 * kMethodEntrySize.
  const SInt16 position = FindMethodByName(list.table, list.count, name, all);
  if (position <= 0) return false;
  const auto* entry =
      reinterpret_cast<const UInt8*>(*list.table) + (position - 1) * kMethodEntrySize;
  if (auto tag = MethodTokenizer().tokenizingTemplateTag;
      tag && tag() && (entry[kMethodEntryAttributes] & kMethodHiddenFromTemplatesBit) != 0)
    return false;
  // ownName receives the spelling from the method list, not the one the caller typed. The length
  // byte and the characters share kMethodEntryNameSize bytes, hence the limit of one less. It is
  // left alone when the result is false.
  ownName[0] = std::min<UInt8>(entry[0], kMethodEntryNameSize - 1);
  std::memcpy(ownName + 1, entry + 1, ownName[0]);
  return true;
}

void MakeNumberConstantToken(CodeToken* tok, ConstStr255Param text) {
  // "0x1F" becomes the long constant 31. Other numbers, whole ones included, become real
  // constants, so "12" is stored as 12.0.
  if (text[0] >= 2 && text[1] == '0' && (text[2] == 'x' || text[2] == 'X')) {
    MakeLongConstantToken(tok, kConstLong, SInt32(HexTextToLong(text)));
    return;
  }
  double value = 0;
  TextToReal(text, &value, false);
  MakeRealConstantToken(tok, value);
}

namespace {

// Keeps the text as written in the token, so a name that cannot be resolved is not lost from the
// line.
void MakeUnresolved(CodeToken* tok, const Name& written) {
  Str255 text;
  ToPString(written, text);
  MakeTextToken(tok, kTokUnresolved, text);
}

void MakeNumberToken(CodeToken* tok, const Name& name) {
  Str255 text;
  ToPString(name, text);
  MakeNumberConstantToken(tok, text);
}

// TokenizeText's table number, standing for the process's default table
// while it runs; -1 outside it.
SInt16 gTokenizeTextTable = -1;

// A table named in the text is kept. Table 0 is replaced by gTokenizeTextTable when that is 0 or
// more, and by the hook's answer otherwise; keepTableZero leaves it at 0. Since 0 also counts as
// set, TokenizeText without a table gives table 0 and does not ask the hook.
void MakeFieldRefToken(CodeToken* tok, const FieldRef& ref, TableStructure* defaultTable,
                       bool keepTableZero) {
  SInt16 table = ref.table;
  if (table == 0 && !keepTableZero) {
    if (gTokenizeTextTable >= 0)
      table = gTokenizeTextTable;
    else
      table = MethodTokenizer().processDefaultTable(defaultTable);
  }
  MakeFieldToken(tok, table, ref.field, ref.path.data(), SInt16(ref.path.size()));
}

// What a name stands for, in the language's lookup order. `numbers` is clear
// in the double-byte variant, which reads numbers before it gets here.
void ClassifyName(const Name& name, TableStructure* defaultTable, bool keepTableZero, bool numbers,
                  CodeToken* tok) {
  FieldRef ref;
  // A name with an apostrophe is a subfield path or unresolved; it does not go on to the later
  // lookups and cannot become a variable.
  if (FindMark(name.begin(), name.end(), '\'') != name.end()) {
    if (ResolveFieldPath(name, defaultTable, &ref))
      MakeFieldRefToken(tok, ref, defaultTable, keepTableZero);
    else
      MakeUnresolved(tok, name);
    return;
  }
  if (FindMark(name.begin(), name.end(), '[') != name.end()) {
    // The check for a nonzero table turns down names with a "[" further in, which
    // ResolveTableAndField looks up as plain fields of the default table.
    if (ResolveTableAndField(name, defaultTable, &ref) && ref.table != 0)
      MakeFieldRefToken(tok, ref, defaultTable, keepTableZero);
    else
      MakeUnresolved(tok, name);
    return;
  }
  Str255 text;
  ToPString(name, text);
  // Order decides between equal names: a field of the default table hides a command, which hides a
  // project method, and so on down. Moving a step changes what existing text means.
  if ((ref.field = FindFieldIn(defaultTable, name)) != 0) {
    MakeFieldRefToken(tok, ref, defaultTable, keepTableZero);
    return;
  }
  if (const SInt16 command = FindCommandByName(text); command > 0) {
    MakeCommandToken(tok, command);
    return;
  }
  Str255 found;
  if (FindTokenMethodName(text, false, found)) {
    MakeNameToken(tok, kTokMethodName, found);
    return;
  }
  if (const SInt16 routine = FindPluginRoutine(text, false, false); routine > 0) {
    // The token holds the reference made from the routine number, or the routine's own name where
    // no such reference can be made, and not the typed text.
    MakePluginRoutineRef(found, routine);
    MakeNameToken(tok, kTokPluginRoutine, found);
    return;
  }
  UInt8 keyword = 0;
  if (FindKeywordByName(text, &keyword)) {
    MakeMarkToken(tok, keyword);
    return;
  }
  // LookupConstantName overwrites its argument on success, so it gets a copy and text keeps the
  // written name for the steps below.
  CopyPString(text, found, 256);
  if (LookupConstantName(found)) {
    MakeNameToken(tok, kTokConstantName, found);
    return;
  }
  // Numbers come this late so that a field, method or constant whose name starts with a digit
  // still wins.
  if (numbers && ((name[0] >= '0' && name[0] <= '9') || name[0] == DecimalSeparator())) {
    MakeNumberToken(tok, name);
    return;
  }
  // Too long for a variable. Cutting it could make two different names the same variable, so it
  // stays unresolved; local and interprocess names are cut instead.
  if (name.size() > kVariableNameLimit) {
    MakeUnresolved(tok, name);
    return;
  }
  MakeNameToken(tok, kTokProcessVar, text);
}

// --- The single-byte scanner.

class Scanner {
 public:
  Scanner(std::vector<UInt8> text, TableStructure* defaultTable, bool keepTableZero)
      : text_(std::move(text)), defaultTable_(defaultTable), keepTableZero_(keepTableZero) {
    // The settings are 6-byte entries: result, a byte that is not read here, mode, then up to
    // three characters. A zero result ends the table, so a substitution can never yield 0, the
    // value that marks the end of the text.
    const auto& table = shell::AppGlobals().tokenizerSettings;
    for (size_t at = 0; at + 6 <= table.size() && table[at] != 0; at += 6)
      digraphs_.push_back({table[at], table[at + 2], table[at + 3], table[at + 4], table[at + 5]});
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

  // Reads one token into *tok; false when the character read made none.
  bool Next(CodeToken* tok);

 private:
  // The mode is the number of characters an entry matches: 1 looks at first alone, 2 at first and
  // second, 3 at all three. The whole sequence is read as the one character in result.
  struct Digraph {
    UInt8 result, mode, first, second, third;
  };

  // 0 is kept for the end of the text, so a zero byte inside the text is read as 1 and cannot end
  // the scan early.
  UInt8 Raw(size_t at) const {
    if (at >= text_.size()) return 0;
    return text_[at] == 0 ? 1 : text_[at];
  }
  // The character at `at` with the digraph table applied, and the raw
  // characters it takes.
  UInt8 Substituted(size_t at, size_t* width) const {
    const UInt8 c = Raw(at);
    *width = at < text_.size() ? 1 : 0;
    if (c == 0) return 0;
    // The first entry that fits wins, so table order matters when one sequence begins like
    // another. An entry whose later characters differ is passed over and the search continues. The
    // comparison uses raw characters, so substitutions do not build on each other.
    for (const Digraph& d : digraphs_) {
      if (d.first != c) continue;
      if (d.mode == 1) return d.result;
      if (d.mode == 2 && Raw(at + 1) == d.second) {
        *width = 2;
        return d.result;
      }
      if (d.mode == 3 && Raw(at + 1) == d.second && Raw(at + 2) == d.third) {
        *width = 3;
        return d.result;
      }
    }
    return c;
  }
  // Moves by the raw width, so a two-character sequence advances pos_ by 2 for the one character
  // returned. At the end the width is 0 and pos_ stays put.
  UInt8 Read() {
    size_t width = 0;
    const UInt8 c = Substituted(pos_, &width);
    pos_ += width;
    return c;
  }
  // skip counts characters after substitution, not bytes: Peek(1) steps over the full width of the
  // next sequence first.
  UInt8 Peek(size_t skip = 0) const {
    size_t at = pos_, width = 0;
    for (size_t i = 0; i < skip; ++i) {
      Substituted(at, &width);
      at += width;
    }
    return Substituted(at, &width);
  }
  // Consumes the character only when it matches, which lets ReadOperator try several continuations
  // in a row.
  bool NextIs(UInt8 c) {
    if (Peek() != c) return false;
    Read();
    return true;
  }
  // Looks two characters ahead without reading, because a lone ":" may belong to a name while ":="
  // must be left for the assignment token.
  bool ColonAssigns() const { return Peek() == ':' && Peek(1) == '='; }

  // Raw characters up to `close` (substituted when asked) or the end; the
  // closing character is consumed, 80 characters are kept.
  Name ReadDelimited(UInt8 close, bool substituted) {
    // Characters past the limit are still read and dropped, so scanning resumes after the closing
    // character. There is no escape for it: "a""b" gives the two string constants a and b. Without
    // a closing character the rest of the text is taken.
    Name text;
    while (!AtEnd()) {
      // Strings and dates are read raw so that the digraph table cannot alter their contents.
      // Times and references are read with it, so a closing mark typed as a digraph is recognised.
      const UInt8 c = substituted ? Read() : Raw(pos_++);
      if (c == close) break;
      if (text.size() < kTokenNameLimit) text.push_back(c);
    }
    return text;
  }
  Name ReadVariableChars(bool dollar) {
    Name name;
    for (;;) {
      const UInt8 c = Peek();
      // The test looks at the substituted character in upper case, but the raw characters are what
      // gets stored below, so the name keeps its typed form.
      if (c == 0 || !(IsVariableNameChar(UpperChar(c)) || (dollar && c == '$'))) break;
      const size_t start = pos_;
      Read();
      for (size_t i = start; i < pos_; ++i)
        if (name.size() < kTokenNameLimit) name.push_back(Raw(i));
    }
    TrimTrailingSpaces(name);
    return name;
  }
  void ReadName(UInt8 first, CodeToken* tok);
  void ReadDollar(CodeToken* tok);
  bool ReadOperator(UInt8 c, CodeToken* tok);

  std::vector<UInt8> text_;
  size_t pos_ = 0;
  std::vector<Digraph> digraphs_;
  TableStructure* defaultTable_;
  bool keepTableZero_;
};

// c has already been read. A false result means that nothing more was consumed, so Next can go on
// to try c as a literal or a name.
bool Scanner::ReadOperator(UInt8 c, CodeToken* tok) {
  auto op = [tok](UInt8 code) {
    MakeOperatorToken(tok, code);
    return true;
  };
  auto mark = [tok](UInt8 kind) {
    MakeMarkToken(tok, kind);
    return true;
  };
  switch (c) {
    case '+': return op(0);
    // "->" is tried before the minus sign and gives the same token as the single dereference
    // character.
    case '-': return NextIs('>') ? mark(kTokDereference) : op(1);
    case '*':
      if (NextIs('/')) return op(15);
      return NextIs('+') ? op(14) : op(3);
    case '/': return NextIs('/') ? op(20) : op(2);
    case '<':
      // "<=" gives 11 and "<<" gives 21. With no digraph entry for these characters, "<<>" gives
      // 4, 4 and 5, because the second "<" is left for the next call.
      if (NextIs('=')) return op(11);
      // "<<>" is "<" and then whatever "<>" reads as.
      if (Peek() == '<' && Peek(1) != '>') {
        Read();
        return op(21);
      }
      return op(4);
    case '>':
      if (NextIs('=')) return op(12);
      return NextIs('>') ? op(20) : op(5);
    case '=': return op(6);
    case '#': return op(7);
    case '&': return op(8);
    case '|': return op(9);
    case '^': return NextIs('|') ? op(18) : op(10);
    case '~': return op(19);
    case kCharPlusMinus: return op(13);
    case '\\': return NextIs('\\') ? op(21) : op(16);
    case '%': return op(17);
    case '?':
      if (NextIs('+')) return op(22);
      if (NextIs('-')) return op(23);
      NextIs('?');
      return op(24);
    case '(': return mark(kTokOpenParen);
    case ')': return mark(kTokCloseParen);
    case ';': return mark(kTokSeparator);
    case kCharIndirect: return mark(kTokIndirectVar);
    case '{': return mark(kTokOpenBrace);
    case '}': return mark(kTokCloseBrace);
    case kCharDereference: return mark(kTokDereference);
    case kCharLessEqual: return mark(kTokCharRefOpen);
    case kCharGreaterEqual: return mark(kTokCharRefClose);
    default: return false;
  }
}

void Scanner::ReadDollar(CodeToken* tok) {
  const Name text = ReadVariableChars(true);
  if (text.empty()) {
    // "${" gives parameter -1 and a lone "$" gives 0. The brace is only looked at, so the next
    // call still makes its own token.
    MakeParameterToken(tok, Peek() == '{' ? SInt16(-1) : SInt16(0));
    return;
  }
  Str255 s;
  ToPString(text, s);
  // Digits, spaces and further "$" signs make a parameter number, so "$2" is parameter 2, while
  // one other character, as in "$2a", makes it a local variable.
  const bool number = std::all_of(text.begin(), text.end(), [](UInt8 c) {
    return c == '$' || c == ' ' || (c >= '0' && c <= '9');
  });
  if (number)
    MakeParameterToken(tok, SInt16(PStringToLong(s)));
  else
    MakeNameToken(tok, kTokLocalVar, s);  // cut to 31
}

void Scanner::ReadName(UInt8 first, CodeToken* tok) {
  // first comes substituted from Next, while the characters that follow are stored raw, whatever
  // the digraph table makes of them in the tests.
  Name name{first};
  for (;;) {
    const UInt8 next = Peek();
    // In "total := 1" the loop stops before ":=" with "total " in hand, and the trim below removes
    // the space.
    if (EndsName(next) || ColonAssigns()) break;
    const size_t start = pos_;
    Read();
    for (size_t i = start; i < pos_; ++i) AppendLimited(name, Raw(i), kTokenNameLimit);
  }
  TrimTrailingSpaces(name);
  ClassifyName(name, defaultTable_, keepTableZero_, true, tok);
}

bool Scanner::Next(CodeToken* tok) {
  const UInt8 c = Read();
  if (c == 0) return false;
  if (c == '`') {
    Name text;
    while (!AtEnd()) {
      // A comment runs to the end of the text. All of it is consumed, even what no longer fits the
      // token, so nothing after it is scanned as code.
      const UInt8 r = Raw(pos_++);
      if (text.size() < kTokenNameLimit) text.push_back(r);
    }
    Str255 s;
    ToPString(text, s);
    MakeTextToken(tok, kTokComment, s);
    return true;
  }
  // Checked ahead of the names, because a ":" without "=" starts a name further down.
  if (c == ':' && NextIs('=')) {
    MakeMarkToken(tok, kTokAssign);
    return true;
  }
  if (c == kCharTimeMark) {
    // The marks for operators 22, 23 and 24 have to be tried before a time constant. If none
    // follows, the mark already read opens the constant handled below.
    if (NextIs(kCharTimeMark)) return (MakeOperatorToken(tok, 24), true);
    if (NextIs('+')) return (MakeOperatorToken(tok, 22), true);
    if (NextIs('-')) return (MakeOperatorToken(tok, 23), true);
  }
  // Operators come before literals and names; characters that open a literal are not in its switch
  // and fall through to the one below.
  if (ReadOperator(c, tok)) return true;
  Str255 s;
  switch (c) {
    case '"':
      ToPString(ReadDelimited('"', false), s);
      MakeStringConstantToken(tok, s);
      return true;
    case '!': {
      ToPString(ReadDelimited('!', false), s);
      DateRecord date;
      TextToDate(s, &date);
      MakeDateConstantToken(tok, date.day, date.month, date.year);
      return true;
    }
    case kCharTimeMark: {
      ToPString(ReadDelimited(kCharTimeMark, true), s);
      SInt32 seconds = 0;
      TextToTime(s, &seconds);
      MakeLongConstantToken(tok, kConstTime, seconds);
      return true;
    }
    case kCharReferenceMark: {
      ToPString(ReadDelimited(kCharReferenceMark, true), s);
      ReferenceName ref;
      // The result selects the token kind: true for a reference to a constant, false for one to a
      // plugin routine.
      const bool constant = ParseReferenceText(&ref, s);
      MakeReferenceNameToken(tok, constant ? kTokConstantName : kTokPluginRoutine, ref);
      return true;
    }
    case kCharInterprocess: {
      Name name = ReadVariableChars(false);
      // ReadVariableChars keeps up to kTokenNameLimit characters, more than a variable name may
      // have, so the rest is cut here.
      if (name.size() > kVariableNameLimit) name.resize(kVariableNameLimit);
      ToPString(name, s);
      MakeNameToken(tok, kTokInterprocessVar, s);
      return true;
    }
    case '$': ReadDollar(tok); return true;
    default: break;
  }
  if (c == ':' || StartsName(c)) {
    ReadName(c, tok);
    return true;
  }
  return false;  // spaces, returns, "." and the rest make no token
}

// --- The double-byte scanner: characters of one to four bytes, symbols
// through the language symbol list (items of 'STR#' 104).

enum : SInt16 {
  // The values are item numbers of the symbol list. Apart from 13, which SymbolAt refuses, the
  // gaps in this list (16 to 31, 35, 36 and 40 to 45) are operators found through
  // OperatorOfSymbol, as is the last item, 46.
  kSymSeparator = 1,
  kSymTableOpen = 2,
  kSymTableClose = 3,
  kSymDate = 4,
  kSymString = 5,
  kSymSubfield = 6,
  kSymOpenParen = 7,
  kSymCloseParen = 8,
  kSymOpenBrace = 9,
  kSymCloseBrace = 10,
  kSymComment = 11,
  kSymParameter = 12,
  kSymIndirect = 14,
  kSymAssign = 15,
  kSymDereference = 32,
  kSymCharRefOpen = 33,
  kSymCharRefClose = 34,
  kSymTime = 37,
  kSymReference = 38,
  kSymInterprocess = 39,
  kSymLast = 46,
};

// The operator code of a symbol item, -1 when it is no operator.
SInt16 OperatorOfSymbol(SInt16 item) {
  // The codes are the ones Scanner::ReadOperator uses, so both scanners store the same operator
  // tokens. Item 20, for example, gives 10, the code that "^" gives there.
  static constexpr SInt8 kCodes[kSymLast + 1] = {
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 0-15
      0,  1,  3,  2,  10, 4,  5,  6,  13, 7,  8,  9,  11, 12, 14, 15,  // 16-31
      -1, -1, -1, 16, 17, -1, -1, -1,                                  // 32-39
      18, 19, 20, 21, 22, 23, 24,                                      // 40-46
  };
  return item >= 0 && item <= kSymLast ? kCodes[item] : -1;
}

bool IsDigitOfSet(UInt32 code, size_t sets) {
  // An entry is the code of the digit zero in one set of digits, and a set covers the ten codes
  // from there: a zero at 0x30 takes in 0x30 to 0x39. Entries of 0 are skipped, and sets limits
  // how many are tried.
  const auto& zeros = DoubleByteFormats().digitZeros;
  for (size_t i = 0; i < sets && i < zeros.size(); ++i)
    if (zeros[i] != 0 && code >= zeros[i] && code <= UInt32(zeros[i]) + 9) return true;
  return false;
}

// Works on the bytes as they are, without the digraph table. pos_ stays on a character boundary
// and moves by at least one byte per Next call, which is what ends the loop in
// TokenizeMethodTextMB.
class MultiByteScanner {
 public:
  MultiByteScanner(std::vector<UInt8> text, TableStructure* defaultTable, bool keepTableZero)
      : text_(std::move(text)), defaultTable_(defaultTable), keepTableZero_(keepTableZero) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Next(CodeToken* tok);

 private:
  UInt32 CharAt(size_t at, size_t* width) const {
    SInt16 bytes = 0;
    const UInt32 code =
        GetMultiByteCharCode(text_.data(), SInt32(at), SInt32(text_.size()), &bytes);
    *width = size_t(std::max<SInt16>(bytes, 1));
    return code;
  }
  // The symbol item that starts at `at` (two characters tried before one),
  // and its width in bytes; 0 when none does.
  SInt16 SymbolAt(size_t at, size_t* width) const {
    if (at >= text_.size()) return 0;
    size_t first = 0, second = 0;
    CharAt(at, &first);
    if (at + first < text_.size()) CharAt(at + first, &second);
    // The longer candidate goes first, so a symbol of two characters is not taken for a shorter
    // one it begins with. The width is set only on a match; callers get the width of an ordinary
    // character from CharAt.
    for (const size_t n : {first + second, first}) {
      if (n == 0 || at + n > text_.size() || n > 255) continue;
      Str255 s;
      s[0] = UInt8(n);
      std::memcpy(s + 1, text_.data() + at, n);
      const SInt16 item = shell::SearchSymbolIndex(s);
      if (item >= 1 && item <= kSymLast && item != 13) {
        *width = n;
        return item;
      }
      // Without a second character both candidates are the same, so one search is enough.
      if (second == 0) break;
    }
    return 0;
  }
  // Bytes up to the symbol `close` or the end (the symbol is consumed), cut
  // to `limit` bytes at a character boundary.
  Name ReadUntilSymbol(SInt16 close, size_t limit) {
    Name text;
    bool full = false;
    while (!AtEnd()) {
      size_t width = 0;
      // close is 0 for comments, which have no closing symbol and run to the end of the text.
      if (close != 0 && SymbolAt(pos_, &width) == close) {
        pos_ += width;
        break;
      }
      CharAt(pos_, &width);
      // Once a character does not fit, later ones are dropped too, even shorter ones. With a limit
      // of 80 and 79 bytes kept, a two-byte character is refused and a one-byte character after it
      // cannot slip in.
      if (!full && text.size() + width <= limit)
        text.insert(text.end(), text_.begin() + Name::difference_type(pos_),
                    text_.begin() + Name::difference_type(pos_ + width));
      else
        full = true;
      pos_ += width;
    }
    return text;
  }
  // Text up to the next symbol, taking the symbols of `through` along as
  // the single-byte marks the name classification reads; trailing spaces
  // and 0xA0 characters go.
  Name ReadName(std::initializer_list<std::pair<SInt16, UInt8>> through) {
    Name name;
    // Offsets in name where each character begins, needed to tell a one-byte space at the end from
    // the second byte of a wider character.
    std::vector<size_t> starts;
    while (!AtEnd()) {
      size_t width = 0;
      const SInt16 item = SymbolAt(pos_, &width);
      if (item != 0) {
        const auto mark = std::find_if(through.begin(), through.end(),
                                       [item](const auto& t) { return t.first == item; });
        // The symbol is left unread, so the next Next call makes its token.
        if (mark == through.end()) break;
        starts.push_back(name.size());
        name.push_back(mark->second);
        pos_ += width;
        continue;
      }
      CharAt(pos_, &width);
      starts.push_back(name.size());
      name.insert(name.end(), text_.begin() + Name::difference_type(pos_),
                  text_.begin() + Name::difference_type(pos_ + width));
      pos_ += width;
    }
    // A character is removed only if it is one byte long, so a two-byte character ending in 0x20
    // or 0xA0 is not torn apart.
    while (!starts.empty() && starts.back() + 1 == name.size() &&
           (name.back() == ' ' || name.back() == kCharTimeMark)) {
      name.pop_back();
      starts.pop_back();
    }
    return name;
  }
  static Name CutAtCharacter(const Name& name, size_t limit) {
    // Keeps whole characters while they fit: three characters of 2 bytes each under a limit of 5
    // leave 4 bytes.
    size_t keep = 0;
    while (keep < name.size()) {
      SInt16 bytes = 0;
      GetMultiByteCharCode(name.data(), SInt32(keep), SInt32(name.size()), &bytes);
      const size_t width = size_t(std::max<SInt16>(bytes, 1));
      if (keep + width > limit) break;
      keep += width;
    }
    return Name(name.begin(), name.begin() + Name::difference_type(keep));
  }
  void ReadParameter(CodeToken* tok);
  void ClassifyMultiByteName(const Name& name, CodeToken* tok);

  std::vector<UInt8> text_;
  size_t pos_ = 0;
  TableStructure* defaultTable_;
  bool keepTableZero_;
};

void MultiByteScanner::ReadParameter(CodeToken* tok) {
  const Name text = ReadName({});
  if (text.empty()) {
    size_t width = 0;
    // As in the single-byte scanner, an opening brace gives -1 and stays unread for its own token;
    // otherwise the number is 0.
    MakeParameterToken(tok, SymbolAt(pos_, &width) == kSymOpenBrace ? SInt16(-1) : SInt16(0));
    return;
  }
  SInt16 bytes = 0;
  Str255 s;
  // The first character alone decides here, and only digits of the first set count, whereas
  // Scanner::ReadDollar looks at the whole text.
  if (IsDigitOfSet(GetMultiByteCharCode(text.data(), 0, SInt32(text.size()), &bytes), 1)) {
    ToPString(text, s);
    MakeParameterToken(tok, SInt16(PStringToLong(s)));
    return;
  }
  ToPString(CutAtCharacter(text, kVariableNameLimit), s);
  MakeNameToken(tok, kTokLocalVar, s);
}

void MultiByteScanner::ClassifyMultiByteName(const Name& name, CodeToken* tok) {
  SInt16 bytes = 0;
  const UInt32 first = GetMultiByteCharCode(name.data(), 0, SInt32(name.size()), &bytes);
  // Text that starts with a digit of one of the three sets or with the decimal separator can only
  // be a constant name or a number here. It does not reach the field, command and method lookups
  // of ClassifyName.
  if (IsDigitOfSet(first, 3) || first == DecimalSeparator()) {
    Str255 text;
    ToPString(name, text);
    if (LookupConstantName(text)) {
      MakeNameToken(tok, kTokConstantName, text);
      return;
    }
    const size_t after = size_t(std::max<SInt16>(bytes, 1));
    // Hexadecimal needs a zero from one of the first two digit sets, then a one-byte "x" or "X".
    // after skips the zero by its width, which may be more than one byte.
    const bool hex =
        IsDigitOfSet(first, 2) && first != 0 && after < name.size() &&
        (name[after] == 'x' || name[after] == 'X') &&
        (first == DoubleByteFormats().digitZeros[0] || first == DoubleByteFormats().digitZeros[1]);
    ToPString(name, text);
    if (hex) {
      MakeLongConstantToken(tok, kConstLong, SInt32(HexTextToLong(text)));
    } else {
      double value = 0;
      TextToReal(text, &value, false);
      MakeRealConstantToken(tok, value);
    }
    return;
  }
  ClassifyName(name, defaultTable_, keepTableZero_, false, tok);
}

bool MultiByteScanner::Next(CodeToken* tok) {
  size_t width = 0;
  const UInt32 code = CharAt(pos_, &width);
  // Control codes up to 4 and white space are stepped over before the symbol search; false tells
  // the caller that tok was not filled.
  if (code <= 4 || code == ' ' || code == '\t' || code == '\r' || code == '\n') {
    pos_ += width;
    return false;
  }
  const SInt16 item = SymbolAt(pos_, &width);
  if (item == 0) {
    // pos_ has not moved yet, so the name includes this character. The subfield symbol is turned
    // into an apostrophe, the mark ClassifyName looks for.
    ClassifyMultiByteName(ReadName({{kSymSubfield, '\''}}), tok);
    return true;
  }
  pos_ += width;
  // Operators are mapped through the table first, which leaves marks, literals and openers for the
  // switch.
  if (const SInt16 op = OperatorOfSymbol(item); op >= 0) {
    MakeOperatorToken(tok, UInt8(op));
    return true;
  }
  Str255 s;
  switch (item) {
    case kSymSeparator: MakeMarkToken(tok, kTokSeparator); return true;
    case kSymOpenParen: MakeMarkToken(tok, kTokOpenParen); return true;
    case kSymCloseParen: MakeMarkToken(tok, kTokCloseParen); return true;
    case kSymOpenBrace: MakeMarkToken(tok, kTokOpenBrace); return true;
    case kSymCloseBrace: MakeMarkToken(tok, kTokCloseBrace); return true;
    case kSymIndirect: MakeMarkToken(tok, kTokIndirectVar); return true;
    case kSymAssign: MakeMarkToken(tok, kTokAssign); return true;
    case kSymDereference: MakeMarkToken(tok, kTokDereference); return true;
    case kSymCharRefOpen: MakeMarkToken(tok, kTokCharRefOpen); return true;
    case kSymCharRefClose: MakeMarkToken(tok, kTokCharRefClose); return true;
    case kSymString:
      // The same symbol opens and closes a string, and the bytes between are cut at a character
      // boundary to fit the token.
      ToPString(ReadUntilSymbol(kSymString, kTokenNameLimit), s);
      MakeStringConstantToken(tok, s);
      return true;
    case kSymDate: {
      ToPString(ReadUntilSymbol(kSymDate, kTokenNameLimit), s);
      DateRecord date;
      TextToDate(s, &date);
      MakeDateConstantToken(tok, date.day, date.month, date.year);
      return true;
    }
    case kSymTime: {
      ToPString(ReadUntilSymbol(kSymTime, kTokenNameLimit), s);
      SInt32 seconds = 0;
      TextToTime(s, &seconds);
      MakeLongConstantToken(tok, kConstTime, seconds);
      return true;
    }
    case kSymReference: {
      ToPString(ReadUntilSymbol(kSymReference, kTokenNameLimit), s);
      ReferenceName ref;
      const bool constant = ParseReferenceText(&ref, s);
      MakeReferenceNameToken(tok, constant ? kTokConstantName : kTokPluginRoutine, ref);
      return true;
    }
    case kSymComment:
      ToPString(ReadUntilSymbol(0, kTokenNameLimit), s);
      MakeTextToken(tok, kTokComment, s);
      return true;
    case kSymParameter: ReadParameter(tok); return true;
    case kSymInterprocess:
      ToPString(CutAtCharacter(ReadName({}), kVariableNameLimit), s);
      MakeNameToken(tok, kTokInterprocessVar, s);
      return true;
    case kSymTableOpen: {
      // The opening symbol is already consumed, so a one-byte "[" takes its place and the closing
      // symbol becomes "]". ClassifyName can then read table and field as it does for single-byte
      // text.
      Name name{'['};
      const Name rest = ReadName({{kSymTableClose, ']'}, {kSymSubfield, '\''}});
      name.insert(name.end(), rest.begin(), rest.end());
      ClassifyName(name, defaultTable_, keepTableZero_, false, tok);
      return true;
    }
    default: return false;  // a closing bracket or a subfield mark alone
  }
}

std::vector<UInt8> TextBytes(Handle text, SInt16 length) {
  if (!text || !*text || length <= 0) return {};
  // The length is held to the size of the handle. The scanners get a copy, so resizing the code
  // handle while tokens are added cannot pull the text away from under them.
  const Size n = std::min<Size>(length, GetHandleSize(text));
  const auto* bytes = reinterpret_cast<const UInt8*>(*text);
  return std::vector<UInt8>(bytes, bytes + n);
}

}  // namespace

SInt16 DefaultTableNumberOf(TableStructure* defaultTable) {
  // Without a default table the number is 0, the value used for a table that is not named.
  return defaultTable != nullptr ? defaultTable->TableNumber() : 0;
}

MethodTokenizerHooks& MethodTokenizer() {
  // One set of hooks serves the whole process; it is created on first use and changes made through
  // the reference stay in force.
  static MethodTokenizerHooks hooks;
  return hooks;
}

void TokenizeMethodText(TableStructure* defaultTable, Handle code, Handle text, SInt16 length,
                        bool keepTableZero) {
  if (TextSettings().doubleByteScriptActive) {
    TokenizeMethodTextMB(defaultTable, code, text, length, keepTableZero);
    return;
  }
  if (!code) return;
  // A handle with room for a header is taken to have a valid one, which is kept. A smaller handle
  // gets a zeroed header after it has grown.
  const bool hadHeader = GetHandleSize(code) >= kLineHeaderSize;
  SetHandleSize(code, 1024);
  // 1024 bytes give working room for the tokens; if that cannot be had, 24 will do as a start. If
  // both fail, the old block is used as long as it holds the header and the slack.
  if (MemError() != noErr) SetHandleSize(code, 24);
  if (MemError() != noErr && GetHandleSize(code) < kLineHeaderSize + kLineSlack) return;
  if (!hadHeader) std::memset(*code, 0, kLineHeaderSize);
  // While tokens are added, the first word holds the size of the handle, so its real content is
  // saved here and put back at the end. This has to follow the clearing above, or a new handle
  // would get stray bytes back.
  const UInt16 savedWord = platform::ReadBE16(reinterpret_cast<UInt8*>(*code));
  platform::WriteBE16(reinterpret_cast<UInt8*>(*code), UInt16(GetHandleSize(code)));
  // Length 0 discards the tokens of an earlier run while the rest of the header stays.
  SetLineLength(code, 0);

  Scanner scanner(TextBytes(text, length), defaultTable, keepTableZero);
  while (!scanner.AtEnd()) {
    CodeToken tok;
    // A false result means the character made no token, so tok must not be appended.
    if (scanner.Next(&tok)) AppendTokenGrowing(code, tok);
  }
  // Gives back the spare working room; the line ends up as header, tokens and slack.
  SetHandleSize(code, Size(LineLength(code)) + kLineHeaderSize + kLineSlack);
  // The slack is stored with the line: whatever the working room held there
  // (an earlier line's tokens, fresh memory) must not reach the file.
  if (MemError() == noErr)
    std::memset(*code + kLineHeaderSize + LineLength(code), 0, size_t(kLineSlack));
  platform::WriteBE16(reinterpret_cast<UInt8*>(*code), savedWord);
}

void TokenizeMethodTextMB(TableStructure* defaultTable, Handle code, Handle text, SInt16 length,
                          bool keepTableZero) {
  if (!code) return;
  const bool hadHeader = GetHandleSize(code) >= kLineHeaderSize;
  // Starts from the smallest size and relies on AppendToken for the rest. The first word is not
  // borrowed as in the single-byte version. If the resize fails, the function returns before it
  // resets the length.
  SetHandleSize(code, kLineHeaderSize + 8);
  if (MemError() != noErr) return;
  if (!hadHeader) std::memset(*code, 0, kLineHeaderSize);
  // The tokens of an earlier run are dropped, but the rest of an existing header is kept.
  SetLineLength(code, 0);
  MultiByteScanner scanner(TextBytes(text, length), defaultTable, keepTableZero);
  while (!scanner.AtEnd()) {
    CodeToken tok;
    if (scanner.Next(&tok))
      IgnoreError(AppendToken(code, tok), "a token that does not fit is left out");
  }
}

// The caller owns the returned handle and disposes of it. Null means that memory ran out, while
// empty text gives a valid handle with no tokens.
Handle TokenizeText(TableStructure* table, const void* text, SInt16 length) {
  Handle code = NewHandleClear(kLineHeaderSize + 8);
  if (!code) return nullptr;
  // Nothing to tokenize: the empty code of 24 bytes the editors expect.
  if (length <= 0) return code;
  Handle source = nullptr;
  if (PtrToHand(text, &source, length) != noErr) {
    DisposeHandle(code);
    return nullptr;
  }
  const SInt16 saved = gTokenizeTextTable;
  // A null table sets 0, not -1, so default-table fields get table 0 and the hook is not asked.
  // The earlier value is put back afterwards, which keeps an enclosing call working.
  gTokenizeTextTable = table != nullptr ? table->TableNumber() : SInt16(0);
  TokenizeMethodText(table, code, source, length, false);
  gTokenizeTextTable = saved;
  if (source) DisposeHandle(source);
  return code;
}

void ParseFieldReferenceText(ConstStr255Param text, CodeToken* out) {
  Handle code = NewHandleClear(kLineHeaderSize + kLineSlack);
  Handle source = nullptr;
  if (code) PtrToHand(text + 1, &source, text[0]);
  // The answer is set to table 0, field 0 before anything is tried, so missing memory or text that
  // is no field leaves a valid token in *out.
  MakeFieldToken(out, 0, 0, nullptr, 0);
  if (code && (source || text[0] == 0)) {
    // No default table is given, so a bare field name cannot be found; a reference has to name its
    // table in brackets.
    TokenizeMethodText(nullptr, code, source, text[0], true);
    SInt16 pos = 0;
    CodeToken first;
    NextToken(code, &first, &pos);
    // The first token alone counts, and it replaces the default answer only if it is a field.
    if (first.bytes[0] == kTokField) *out = first;
  }
  if (source) DisposeHandle(source);
  if (code) DisposeHandle(code);
}

SInt16 FindStructureField(const TableStructure* structure, ConstStr255Param name, NameMatch match) {
  // A null structure has no fields and gives 0, which callers such as FindFieldIn rely on when
  // there is no default table.
  if (structure == nullptr) return 0;
  return FindInRange(structure->FieldCount(), match,
                     [&](SInt16 f) { return NamesEqual(name, structure->Field(f).Name()); });
}

SInt16 FindTableNamed(ConstStr255Param name, NameMatch match) {
  TableStructureList& tables = OpenTableStructures();
  return FindInRange(tables.Count(), match,
                     [&](SInt16 t) { return NamesEqual(name, tables.Name(t)); });
}

SInt16 FindFieldByName(ConstStr255Param name, SInt16 table, TableStructure* defaultTable) {
  // Table 0 searches defaultTable. With several fields of equal name the last one is returned.
  return FindFieldIn(StructureOfTable(table, defaultTable), NameFromPString(name));
}

SInt16 FindCommandByName(ConstStr255Param name) {
  if (name[0] == 0 || name[0] > kTokenNameLimit) return 0;
  const UInt8 split = shell::LanguageSymbols().wildcard;
  // The range stops before the last character, so a wildcard at the very end does not make the
  // name a pattern here and goes to the index search below.
  const UInt8* at = std::find(name + 1, name + name[0], split);
  if (at != name + name[0]) {
    // A pattern: the names in number order, the first that matches.
    const auto& names = shell::LanguageNames().commandNames;
    for (size_t i = 0; i < names.size(); ++i) {
      const auto& item = names[i];
      // Byte 0 of an item is its length, so fewer than 2 bytes means no name. Names that begin
      // with "@" are passed over as well. Index 0 is command 1, hence the i + 1 below.
      if (item.size() < 2 || item[1] == '@') continue;
      if (ComparePStrings(item.data(), name) == kCompareEqual) return SInt16(i + 1);
    }
    return 0;
  }
  return shell::SearchCommandNameIndex(name);
}

bool LookupConstantName(Str255 name) {
  if (name[0] == 0 || name[0] > kTokenNameLimit) return false;
  const shell::ApplicationConstant* constant = shell::FindConstantByVariableName(name);
  if (constant == nullptr) return false;
  // Below the limit, name is replaced by a 5-byte reference: the byte 2, the resource id and the
  // item index, the two words high byte first. Id 300 with item 2 would be stored as 5, 2, 0x01,
  // 0x2C, 0x00, 0x02.
  if (constant->resourceId < kConstantRefIdLimit) {
    name[0] = 5;
    name[1] = 2;
    platform::WriteBE16(name + 2, UInt16(constant->resourceId));
    platform::WriteBE16(name + 4, UInt16(constant->itemIndex));
    return true;
  }
  // From the limit upwards the constant is stored by its own name, cut to the variable limit. When
  // the lookup fails, name is left unchanged, so a caller can go on using it.
  name[0] = UInt8(std::min<size_t>(constant->name.size(), kVariableNameLimit));
  std::memcpy(name + 1, constant->name.data(), name[0]);
  return true;
}

void MakePluginRoutineRef(Str255 outName, SInt16 routine) {
  // An empty name is the result for a routine number outside the table.
  outName[0] = 0;
  const PluginRoutineState& state = PluginRoutineTables();
  if (routine < 1 || size_t(routine) > state.routines.size()) return;
  const PluginRoutine& entry = state.routines[size_t(routine - 1)];
  if (entry.plugin >= 1 && size_t(entry.plugin) <= state.plugins.size()) {
    const PluginRecord& plugin = state.plugins[size_t(entry.plugin - 1)];
    // Only plugins with an id in this range get the 5-byte reference form. Its second word counts
    // routines within the plugin: with a routineOffset of 10, routine 12 is stored as 2.
    if (plugin.id >= kPluginRefIdFirst && plugin.id <= kPluginRefIdLast) {
      outName[0] = 5;
      outName[1] = 2;
      platform::WriteBE16(outName + 2, UInt16(plugin.id));
      platform::WriteBE16(outName + 4, UInt16(routine - plugin.routineOffset));
      return;
    }
  }
  // Without a plugin in the range, the routine is stored by name instead; the size of
  // kVariableNameLimit + 1 includes the length byte.
  CopyPString(entry.name, outName, kVariableNameLimit + 1);
}

bool ParseReferenceText(ReferenceName* out, ConstStr255Param text) {
  const Name chars = NameFromPString(text);
  const ConstStringPtr symbol = shell::LanguageSymbol(shell::kSymbolParameterSeparator);
  // The separator comes from the language symbols and may be several bytes long, which is why it
  // is searched for as a sequence; ";" stands in when the symbol is empty.
  const Name separator = symbol[0] != 0 ? NameFromPString(symbol) : Name{';'};
  const auto split = std::search(chars.begin(), chars.end(), separator.begin(), separator.end());
  auto number = [](Name::const_iterator from, Name::const_iterator to) {
    Str255 s;
    ToPString(Name(from, to), s);
    return SInt16(PStringToLong(s));
  };
  *out = ReferenceName{};
  // A text without a separator is one number, the resource id. It counts as a plugin reference
  // even if it contains a "k", and the index keeps its default.
  if (split == chars.end()) {
    out->resourceId = number(chars.begin(), chars.end());
    return false;
  }
  // With ";" as separator, "15k300;2" gives id 300 and index 2 and counts as a constant, since the
  // id starts after the first "k". "300;2" gives the same numbers but counts as a plugin routine.
  const auto k = std::find(chars.begin(), split, 'k');
  out->resourceId = number(k == split ? chars.begin() : k + 1, split);
  out->index = number(split + Name::difference_type(separator.size()), chars.end());
  return std::find(chars.begin(), chars.end(), 'k') != chars.end();
}

void ResetMethodTokenizerForTests() {
  MethodTokenizer() = MethodTokenizerHooks{};
  // -1 means that no TokenizeText call is running, so default-table fields go to the hook again.
  gTokenizeTextTable = -1;
}

}  // namespace language

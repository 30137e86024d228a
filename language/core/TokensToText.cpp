/*
 * Writes tokenized method lines back as text, one token at a time. TokenText makes the decisions:
 * the token's first byte selects how its text is built and which style goes with it, and fields,
 * which are stored as numbers, get their names from the open table structures at that moment.
 * CTokens2Text gathers these texts as UTF-16 in one shared buffer, puts a style mark before each,
 * and converts its whole line only once. TokenToPString gives the same token text as a
 * length-prefixed string without marks, and FindTokenAtTextOffset adds up the lengths of those
 * strings to get from a text offset to a token.
 */
#include "language/core/TokensToText.h"

#include <algorithm>
#include <cstring>

#include "engine/data/records/DisplayNames.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/NumberText.h"
#include "framework/system/StringLists.h"
#include "framework/system/TextSettings.h"
#include "framework/system/VIntlMgr.h"
#include "language/core/DisplayFormats.h"
#include "language/core/PluginRoutines.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/TextEncoding.h"
#include "shell/LanguageSymbols.h"

namespace language {
namespace {

// The longest text a Str255 can hold, as its length is a single byte.
constexpr size_t kTtTokenTextLimit = 255;
constexpr size_t kTtRoutineNameLimit = 31;
// The word between a name and the argument list that may follow it.
constexpr char kTtWordSeparator = ' ';
// The display formats of constants: dates as the language writes them,
// times as hours, minutes and seconds.
constexpr SInt16 kTtConstantDateFormat = 4;
constexpr SInt16 kTtConstantTimeFormat = 1;
// Symbol numbers (shell/LanguageSymbols.h numbering).
enum : SInt16 {
  kTtSymDateQuote = 4,
  kTtSymStringQuote = 5,
  kTtSymOpenParen = 7,
  kTtSymCloseParen = 8,
  kTtSymOpenBrace = 9,
  kTtSymCloseBrace = 10,
  kTtSymCommentMark = 11,
  kTtSymParameterPrefix = 12,
  kTtSymVariableByExpression = 14,
  kTtSymAssign = 15,
  kTtSymCharRefOpen = 33,
  kTtSymCharRefClose = 34,
  kTtSymTimeQuote = 37,
};
// The symbol of each operator code; 18 to 24 are texts 40 to 46.
constexpr SInt16 kTtOperatorSymbols[kLastOperatorCode + 1] = {16, 17, 19, 18, 21, 22, 23, 25, 26,
                                                              27, 20, 28, 29, 24, 30, 31, 35, 36,
                                                              40, 41, 42, 43, 44, 45, 46};

// The first byte of s is its length, so the characters start one byte later. A null string adds
// nothing.
void TtAddPText(std::string* text, ConstStr255Param s) {
  if (s != nullptr) text->append(reinterpret_cast<const char*>(s) + 1, s[0]);
}
void TtAddSymbol(std::string* text, SInt16 n) { TtAddPText(text, shell::LanguageSymbol(n)); }
void TtAddSpacing(std::string* text) { TtAddPText(text, shell::LanguageSymbols().separator); }

std::string TtNameAt(const UInt8* tok, Size offset, size_t limit) {
  // The stored length is held to the bytes that follow it in the token, so a damaged length cannot
  // make the read run past the token's end. The room is capped at 255 before it is narrowed, or a
  // larger value would wrap.
  const UInt8 n =
      std::min<UInt8>(tok[offset], UInt8(std::min<Size>(kCodeTokenSize - offset - 1, 255)));
  return std::string(reinterpret_cast<const char*>(tok) + offset + 1, std::min<size_t>(n, limit));
}

// The length-prefixed name stored at +2 of a name token.
void TtStoredName(const UInt8* tok, Str255 out) {
  // Three bytes come before the characters, which leaves kCodeTokenSize - 3 as the most that may
  // be copied.
  out[0] = std::min<UInt8>(tok[2], UInt8(kCodeTokenSize - 3));
  std::memcpy(out + 1, tok + 3, out[0]);
}

// These operators get the operator spacing on both sides. Code 19 is missing from the run 18 to 24
// on purpose of the test: it is written without spacing.
bool TtOperatorSpaced(UInt8 code) {
  return code == 8 || code == 9 || code == 18 || (code >= 20 && code <= 24);
}

// STR# 34 item of a keyword kind, 0 for any other kind.
SInt16 TtKeywordItem(UInt8 kind) {
  // The result 0 doubles as "not a keyword", which TokenText relies on when it tests the item in
  // its default case.
  switch (kind) {
    case kTokIf: return 1;
    case kTokElse: return 2;
    case kTokEndIf: return 3;
    case kTokWhile: return 4;
    case kTokEndWhile: return 5;
    case kTokCaseOf: return 6;
    case kTokCaseBranch: return 7;
    case kTokEndCase: return 8;
    case kTokFor: return 9;
    case kTokEndFor: return 10;
    case kTokRepeat: return 11;
    case kTokUntil: return 12;
    default: return 0;
  }
}

// The second byte of a two-byte character can have the same value as a quote or a backslash. It
// must be told apart here, as an escape put before it would split the character.
bool TtIsSecondByte(const UInt8* text, SInt32 i) {
  return TextSettings().doubleByteScriptActive &&
         CharacterByteType(text, SInt16(i), smSystemScript) == smLastByte;
}

void TtAppendEscapedString(std::string* out, const UInt8* chars, SInt32 count) {
  static const char kHex[] = "0123456789abcdef";
  // The opening quote is already in out, so it counts towards the limit. The closing quote is
  // added by the caller after the loop, even when the string was cut.
  for (SInt32 i = 0; i < count && out->size() < kConstantTextLimit; ++i) {
    const UInt8 c = chars[i];
    std::string piece;
    if (TtIsSecondByte(chars, i) || (c >= 32 && c != '"' && c != '\\')) {
      piece.assign(1, char(c));
    } else if (c == '\t') {
      piece = "\\t";
    } else if (c == '\n') {
      piece = "\\n";
    } else if (c == '\r') {
      piece = "\\r";
    } else if (c == '"' || c == '\\') {
      piece = {'\\', char(c)};
    } else {
      // Other control characters become two lower-case hex digits: 0x1B gives 1 and 11, written as
      // \x1b.
      piece = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
    // An escape that would pass the limit is left out whole.
    if (out->size() + piece.size() > kConstantTextLimit) break;
    out->append(piece);
  }
}

// The byte at +2 tells the sub-kind, and the value follows from +4 on. The result is in the
// system's byte encoding, with the quotes each sub-kind needs.
std::string TtConstantText(const UInt8* tok) {
  std::string text;
  Str255 s = {0};
  switch (tok[2]) {
    case kConstString:
      TtAddSymbol(&text, kTtSymStringQuote);
      // The string's length is at +4 and its characters start at +5. The length is held to the
      // room left in the token.
      TtAppendEscapedString(&text, tok + 5, std::min<SInt32>(tok[4], SInt32(kCodeTokenSize - 5)));
      TtAddSymbol(&text, kTtSymStringQuote);
      break;
    case kConstReal: {
      const double value = TokenReal(tok);
      RealToText(&value, s, false);
      TtAddPText(&text, s);
      break;
    }
    case kConstDate:
      DateToText(DateRecord{TokenWord(tok, 4), TokenWord(tok, 6), TokenWord(tok, 8)}, s,
                 kTtConstantDateFormat);
      TtAddSymbol(&text, kTtSymDateQuote);
      TtAddPText(&text, s);
      TtAddSymbol(&text, kTtSymDateQuote);
      break;
    case kConstLong:
      LongToHexText(platform::ReadBE32(tok + 4), s, true);
      TtAddPText(&text, s);
      break;
    case kConstTime:
      TimeToText(SInt32(platform::ReadBE32(tok + 4)), s, kTtConstantTimeFormat);
      TtAddSymbol(&text, kTtSymTimeQuote);
      TtAddPText(&text, s);
      TtAddSymbol(&text, kTtSymTimeQuote);
      break;
    default: break;  // 8-byte integers and unknown sub-kinds have no text
  }
  // ConstantToText stores this text's size in one byte without checking it again, so the cut has
  // to stay here.
  if (text.size() > kTtTokenTextLimit) text.resize(kTtTokenTextLimit);
  return text;
}

// Without a structure there is no display name to ask for, so the name comes from the table list
// even when display names are wanted.
std::string TtTableNameText(SInt16 table, bool displayNames) {
  TableStructureList& tables = OpenTableStructures();
  const TableStructure* structure = tables.Structure(table);
  if (displayNames && structure != nullptr) return GetTableDisplayName(*structure, 0);
  return tables.Name(table);
}

// Fields count from 1. A number outside the table gives an empty text.
std::string TtFieldNameText(const TableStructure& structure, SInt16 field, bool displayNames) {
  if (field < 1 || field > structure.FieldCount()) return {};
  if (displayNames) return GetFieldDisplayName(structure, field, 0);
  return structure.Field(field).Name();
}

// The field reference text of a kind-3 token and its style.
SInt16 TtFieldRefText(const TokenTextSource& source, const UInt8* tok, std::string* text) {
  const SInt16 field = TokenWord(tok, 2);
  const SInt16 table = TokenWord(tok, 4);
  // The path entries are two-byte words from +8 on, so this is how many fit in a token. Clamping
  // the stored count to it also turns a negative count into an empty path.
  const SInt16 maxEntries = SInt16((kCodeTokenSize - 8) / 2);
  const SInt16 pathCount = std::clamp<SInt16>(TokenWord(tok, 6), 0, maxEntries);
  SInt16 path[maxEntries];
  for (SInt16 i = 0; i < pathCount; ++i) path[i] = TokenWord(tok, 8 + 2 * Size(i));
  // Table 0 stands for the default table. Its fields are written without a table name, because
  // AppendFieldPathText writes one only for numbers above 0. With no default table the text stays
  // empty.
  if (table == 0) {
    // The default table's fields show by their display names.
    if (source.defaultTable == nullptr) return kTokenStyleField;
    AppendFieldPathText(text, source.defaultTable, 0, field, path, pathCount, true);
    return kTokenStyleField;
  }
  TableStructureList& tables = OpenTableStructures();
  if (table < 0 || table > tables.Count() || tables.Structure(table) == nullptr)
    return kTokenStyleUnknownField;
  const bool named = AppendFieldPathText(text, tables.Structure(table), table, field, path,
                                         pathCount, source.useDisplayNames);
  // With a field number the table doesn't have, the table name is still written, but the style is
  // that of an unknown field.
  return named ? kTokenStyleField : kTokenStyleUnknownField;
}

}  // namespace

// Appends the table name, the field and then the subtable fields along the path. For
// [Orders]Lines'Parts'Code, field is Lines and path holds the numbers of Parts and Code. The
// result tells only whether field itself exists in top; a path that breaks off early does not
// change it.
bool AppendFieldPathText(std::string* text, TableStructure* top, SInt16 table, SInt16 field,
                         const SInt16* path, SInt16 pathCount, bool displayNames) {
  if (top == nullptr) return false;
  if (table > 0) {
    TtAddSymbol(text, shell::kSymbolTableOpen);
    text->append(TtTableNameText(table, displayNames));
    TtAddSymbol(text, shell::kSymbolTableClose);
  }
  const bool named = field >= 1 && field <= top->FieldCount();
  if (named) text->append(TtFieldNameText(*top, field, displayNames));
  // Each entry names a field of the subtable reached so far; the walk stops
  // where the path leaves the subtables.
  TableStructure* level = named && top->Field(field).IsSubtable() ? top->Subtable(field) : nullptr;
  for (SInt16 i = 0; i < pathCount && level != nullptr; ++i) {
    const SInt16 entry = path[i];
    if (entry < 1 || entry > level->FieldCount()) break;
    TtAddSymbol(text, shell::kSymbolSubtableSeparator);
    text->append(TtFieldNameText(*level, entry, displayNames));
    // A field that is no subtable sets level to null, which ends the walk even if entries are
    // left.
    level = level->Field(entry).IsSubtable() ? level->Subtable(entry) : nullptr;
  }
  // The limit applies to the whole string, including what it held before the call.
  if (text->size() > kTtTokenTextLimit) text->resize(kTtTokenTextLimit);
  return named;
}

// Returns an empty text for tokens that have nothing to show, and sets the style in that case too.
// The style pointer may be null.
std::string TokenText(const TokenTextSource& source, const CodeToken& token, SInt16* style) {
  const UInt8* tok = token.bytes;
  std::string text;
  SInt16 s = kTokenStylePlain;
  Str255 name = {0};
  Str255 stored = {0};
  switch (tok[0]) {
    case kTokOperator:
      // The symbol table ends at kLastOperatorCode, so a higher code must stop before it is used
      // as an index.
      if (tok[2] > kLastOperatorCode) break;
      if (TtOperatorSpaced(tok[2])) TtAddSpacing(&text);
      TtAddSymbol(&text, kTtOperatorSymbols[tok[2]]);
      if (TtOperatorSpaced(tok[2])) TtAddSpacing(&text);
      break;
    case kTokCommand:
      s = kTokenStyleCommand;
      if (TokenWord(tok, 2) < 1) break;
      GetIndStringText(name, kCommandNameTexts, TokenWord(tok, 2));
      TtAddPText(&text, name);
      break;
    case kTokConstant: text = TtConstantText(tok); break;
    case kTokField: s = TtFieldRefText(source, tok, &text); break;
    case kTokOpenParen: TtAddSymbol(&text, kTtSymOpenParen); break;
    case kTokCloseParen: TtAddSymbol(&text, kTtSymCloseParen); break;
    case kTokSeparator: TtAddSymbol(&text, shell::kSymbolParameterSeparator); break;
    case kTokAssign: TtAddSymbol(&text, kTtSymAssign); break;
    case kTokProcessVar:
      s = kTokenStyleProcessVariable;
      text = TtNameAt(tok, 2, 255);
      break;
    case kTokMethodName:
      s = kTokenStyleMethod;
      text = TtNameAt(tok, 2, 255);
      // The separator is written whether or not an argument list follows, so a name at the end of
      // a line keeps a trailing space.
      text += kTtWordSeparator;
      break;
    case kTokIndirectVar: TtAddSymbol(&text, kTtSymVariableByExpression); break;
    case kTokParameter:
      s = kTokenStyleParameter;
      TtAddSymbol(&text, kTtSymParameterPrefix);
      // The number -1 means that only the prefix is written; number 1 gives $1.
      if (TokenWord(tok, 2) != -1) text += std::to_string(TokenWord(tok, 2));
      break;
    case kTokPluginRoutine:
      s = kTokenStylePluginRoutine;
      TtStoredName(tok, stored);
      // The stored bytes are either a name or a reference by numbers, and this call turns both
      // into a name that can be shown.
      GetPluginRoutineRefName(stored, name);
      TtAddPText(&text, name);
      text += kTtWordSeparator;
      break;
    case kTokComment:
      s = kTokenStyleComment;
      // Comment and unresolved tokens keep their length byte at +4, not at +2 as the variable and
      // method names do.
      text = TtNameAt(tok, 4, 255);
      break;
    case kTokOpenBrace: TtAddSymbol(&text, kTtSymOpenBrace); break;
    case kTokCloseBrace: TtAddSymbol(&text, kTtSymCloseBrace); break;
    case kTokLocalVar:
      s = kTokenStyleLocalVariable;
      TtAddSymbol(&text, kTtSymParameterPrefix);
      text += TtNameAt(tok, 2, 255);
      break;
    case kTokUnresolved:
      s = kTokenStyleUnresolved;
      text = TtNameAt(tok, 4, 255);
      break;
    case kTokDereference: TtAddSymbol(&text, shell::kSymbolPointerMark); break;
    case kTokCharRefOpen: TtAddSymbol(&text, kTtSymCharRefOpen); break;
    case kTokCharRefClose: TtAddSymbol(&text, kTtSymCharRefClose); break;
    case kTokInterprocessVar:
      s = kTokenStyleInterprocessVariable;
      TtAddSymbol(&text, shell::kSymbolInterprocessMark);
      text += TtNameAt(tok, 2, 255);
      break;
    case kTokConstantName:
      s = kTokenStyleConstantName;
      TtStoredName(tok, stored);
      GetConstantName(stored, name);
      TtAddPText(&text, name);
      text += kTtWordSeparator;
      break;
    default:
      if (const SInt16 item = TtKeywordItem(tok[0])) {
        s = kTokenStyleKeyword;
        GetIndStringText(name, kControlKeywordTexts, item);
        TtAddPText(&text, name);
        text += kTtWordSeparator;
      }
      break;  // end of line and undefined kinds write nothing
  }
  if (text.size() > kTtTokenTextLimit) text.resize(kTtTokenTextLimit);
  if (style != nullptr) *style = s;
  return text;
}

// ---- The UTF-16 converter.

CTokens2Text::CTokens2Text(Handle code, TableStructure* table) : code_(code) {
  source_.defaultTable = table;
  CodeToken first;
  SInt16 pos = 0;
  if (code != nullptr) NextToken(code, &first, &pos);
  firstKind_ = code != nullptr ? first.bytes[0] : UInt8(kTokEndOfLine);
}

CTokens2Text::CTokens2Text(TableStructure* table) { source_.defaultTable = table; }

CTokens2Text::~CTokens2Text() = default;

// A mark is three units: 1, the style plus one, and 1. StripEmbeddedMarks depends on this length.
// Adding one keeps style 0 from being written as a zero unit.
void CTokens2Text::PutMark(SInt32 style) {
  text_.push_back(1);
  text_.push_back(char16_t(style + 1));
  text_.push_back(1);
  lastStyle_ = style;
}

void CTokens2Text::PutText(ConstStr255Param text) {
  if (text == nullptr) return;
  VIntlMgr* intl = Framework().intlMgr;
  if (TextSettings().doubleByteScriptActive && intl != nullptr) {
    // The buffer gets one unit per byte, as a two-byte character needs fewer units than bytes. It
    // is then shortened to where the conversion stopped writing.
    std::u16string units(size_t(text[0]), u'\0');
    const UInt8* from = text + 1;
    UniChar* to = units.data();
    intl->ConvertTextRun(from, to, units.data() + units.size(), text[0]);
    units.resize(size_t(to - units.data()));
    text_ += units;
    return;
  }
  for (UInt8 i = 1; i <= text[0]; ++i) text_.push_back(MacRomanToUnicode(text[i]));
}

void CTokens2Text::ConvertAllTokens() {
  // Without this flag a second GetTokensText call would append the whole line again.
  if (converted_) return;
  converted_ = true;
  commentStarted_ = false;
  if (code_ == nullptr) return;
  SInt16 pos = 0;
  for (;;) {
    CodeToken token;
    NextToken(code_, &token, &pos);
    if (token.bytes[0] == kTokEndOfLine) break;
    TokenToText(this, token);
  }
}

std::u16string CTokens2Text::GetTokenText(const CodeToken& token) {
  // The buffer is shared with the whole-line conversion, so this discards a line converted
  // earlier; take that text first. The returned text includes the style mark.
  text_.clear();
  TokenToText(this, token);
  return text_;
}

void TokenToText(CTokens2Text* converter, const CodeToken& token) {
  SInt16 style = 0;
  std::string text = TokenText(converter->source_, token, &style);
  // A token without text gets no mark either.
  if (text.empty()) return;
  // Only the first comment token gets the spacing and the comment mark. Later ones continue the
  // same comment, so a comment spread over several tokens reads as one.
  if (token.bytes[0] == kTokComment && !converter->commentStarted_) {
    converter->commentStarted_ = true;
    std::string lead;
    TtAddSpacing(&lead);
    TtAddSpacing(&lead);
    TtAddSymbol(&lead, kTtSymCommentMark);
    text.insert(0, lead);
  }
  converter->PutMark(style);
  Str255 p;
  // The comment lead was added after TokenText made its cut, so the length must be limited once
  // more.
  p[0] = UInt8(std::min(text.size(), kTtTokenTextLimit));
  std::memcpy(p + 1, text.data(), p[0]);
  converter->PutText(p);
}

std::u16string GetTokensText(CTokens2Text* converter) {
  converter->ConvertAllTokens();
  return converter->text_;
}

std::u16string StripEmbeddedMarks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char16_t u = text[i];
    if (u <= 4) {
      // A unit u from 0 to 4 opens a mark of u + 2 units. For the marks of PutMark, u is 1 and
      // three units are skipped, so the style unit in the middle is never looked at by itself.
      i += size_t(u) + 2;
      continue;
    }
    out.push_back(u);
    ++i;
  }
  return out;
}

// ---- Length-prefixed texts.

void ConstantToText(const CodeToken& token, Str255 out) {
  // Any token that is not a constant gives an empty string.
  const std::string text = token.bytes[0] == kTokConstant ? TtConstantText(token.bytes) : "";
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

void GetPluginRoutineRefName(ConstStr255Param stored, Str255 outName) {
  // A reference is five bytes long: a 2, then the plug-in's id and the routine's index as two
  // words. Anything else is a plain name and is copied, cut to 31 characters. The copy uses
  // memmove, so both strings may share a buffer.
  const bool reference = stored[0] == 5 && stored[1] == 2;
  if (!reference) {
    const UInt8 n = UInt8(std::min<size_t>(stored[0], kTtRoutineNameLimit));
    std::memmove(outName + 1, stored + 1, n);
    outName[0] = n;
    return;
  }
  const SInt16 id = TokenWord(stored, 2);
  const SInt16 index = TokenWord(stored, 4);
  const PluginRoutineState& state = PluginRoutineTables();
  const SInt16 plugin = FindPluginById(id);
  if (plugin > 0) {
    // The routines of all plug-ins share one table. With an offset of 10, index 1 is routine 11,
    // kept at position 10. The owner is compared as well, since a too large index would otherwise
    // name a routine of another plug-in.
    const SInt32 routine = SInt32(state.plugins[size_t(plugin - 1)].routineOffset) + index;
    if (routine >= 1 && routine <= SInt32(state.routines.size()) &&
        state.routines[size_t(routine - 1)].plugin == plugin) {
      ConstStringPtr name = state.routines[size_t(routine - 1)].name;
      const UInt8 n = UInt8(std::min<size_t>(name[0], kTtRoutineNameLimit));
      std::memmove(outName + 1, name + 1, n);
      outName[0] = n;
      return;
    }
  }
  // The placeholder the tokenizers read back as this same reference.
  std::string text;
  TtAddSymbol(&text, shell::kSymbolConstantQuote);
  // Id 10009 and index 1 give 10009;1 between two constant quotes.
  text += std::to_string(id);
  TtAddSymbol(&text, shell::kSymbolParameterSeparator);
  text += std::to_string(index);
  TtAddSymbol(&text, shell::kSymbolConstantQuote);
  outName[0] = UInt8(std::min(text.size(), kTtRoutineNameLimit));
  std::memcpy(outName + 1, text.data(), outName[0]);
}

void TokenToPString(TableStructure* table, const CodeToken& token, StringPtr out, SInt16 size,
                    SInt16* style) {
  // The size counts the length byte, so a size of 256 allows 255 characters and a size of 1 only
  // an empty string. Below 1, neither out nor style is written.
  if (size < 1) return;
  TokenTextSource source;
  source.defaultTable = table;
  const std::string text = TokenText(source, token, style);
  out[0] = UInt8(std::min<size_t>(text.size(), size_t(std::min<SInt16>(size, 256) - 1)));
  std::memcpy(out + 1, text.data(), out[0]);
}

OSErr CodeLineToText(TableStructure* table, Handle code, Handle* outText, SInt16 position,
                     SInt32* outStart, SInt32* outLength) {
  *outText = nullptr;
  *outStart = -1;
  *outLength = -1;
  const SInt16 length = code != nullptr ? LineLength(code) : 0;
  // A position outside the line leaves outStart and outLength at -1. A null line has length 0 and
  // still gives a handle, which is empty.
  const bool located = position >= 0 && position <= length;
  // The text grows in steps, as a line's text seldom needs more than one.
  constexpr Size kGrowStep = 10000;
  Handle text = NewHandle(kGrowStep);
  if (text == nullptr) return memFullErr;
  Size used = 0;
  bool grown = true;
  ForEachTokenText(table, code, [&](ConstStr255Param piece, SInt16, SInt16 pos) {
    if (used + piece[0] > GetHandleSize(text)) {
      // One step is enough for any piece, as a piece has at most 255 bytes.
      SetHandleSize(text, GetHandleSize(text) + kGrowStep);
      if (MemError() != noErr) return grown = false;
    }
    // The handle is dereferenced again for each piece, because resizing it may have moved the
    // block.
    std::memcpy(*text + used, piece + 1, piece[0]);
    // Only the first piece at or after the position is recorded, since outStart is no longer
    // negative afterwards.
    if (located && *outStart < 0 && pos >= position) {
      *outStart = SInt32(used);
      *outLength = piece[0];
    }
    used += piece[0];
    return true;
  });
  if (!grown) {
    DisposeHandle(text);
    return memFullErr;
  }
  // Gives back the unused part of the last step, so the handle's size is the length of the text.
  SetHandleSize(text, used);
  *outText = text;
  return noErr;
}

// Returns the token's number, counted from 1. In a:=b+1, offset 2 lies in the assignment, which
// covers offsets 1 and 2, so the result is 2. An offset that is negative or past the text ends at
// the end-of-line token and returns its number.
SInt16 FindTokenAtTextOffset(TableStructure* table, Handle code, SInt32 offset,
                             CodeToken* outToken) {
  SInt16 pos = 0;
  SInt32 start = 0;
  for (SInt16 number = 1;; ++number) {
    CodeToken token;
    NextToken(code, &token, &pos);
    Str255 piece = {0};
    TokenToPString(table, token, piece, 256, nullptr);
    // The end is exclusive, so an offset between two tokens belongs to the later one, and a token
    // without text never holds an offset.
    const bool holds = offset >= start && offset < start + piece[0];
    if (token.bytes[0] == kTokEndOfLine || holds) {
      if (outToken != nullptr) *outToken = token;
      return number;
    }
    start += piece[0];
  }
}

}  // namespace language

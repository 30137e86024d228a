/*
 * Turns formula text into three parallel results: the binary code line, a list of tokens, and a
 * copy of the text with a style mark before each token that has text. Parse resets the state and
 * calls Step until the reader is at the end; Step reads one symbol and hands literals and names to
 * their readers, which close each token through Emit. They share the reader's position and the
 * start of the current token. Names go through a fixed series of lookups in ClassifyName. A
 * problem sets the error code or makes an unresolved token, and parsing continues.
 */
#include "language/core/FormulaTokenizer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/DisplayNames.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/DateRecord.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "language/core/DisplayFormats.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/PluginRoutines.h"
#include "language/core/TokensToText.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/FormulaFilter.h"
#include "shell/LanguageSymbols.h"

namespace language {

namespace {

// The longest text a string constant, a comment or an unresolved token holds
// (the token layout's limit).
constexpr size_t kFtTokenTextLimit = 80;
// A date or time literal holds at most this many characters.
constexpr size_t kFtLiteralLimit = 11;
// An unresolved date or time keeps its delimiter and this many characters.
constexpr size_t kFtBadLiteralKeep = 49;
// A reference literal reads at most this many characters.
constexpr size_t kFtReferenceLimit = 80;
// Names this long are never looked up.
constexpr size_t kFtLookupLimit = 256;
// Keywords are only looked for among names shorter than this.
constexpr size_t kFtKeywordLimit = 80;
// Table and field names this long never match.
constexpr size_t kFtTableFieldNameLimit = 255;
constexpr Size kFtInitialCodeSize = 1024;
constexpr Size kFtFallbackCodeSize = 24;
// Symbol list items the unresolved literals start with.
constexpr SInt16 kFtDateDelimiterItem = 4;
constexpr SInt16 kFtTimeDelimiterItem = 37;

using Units = std::u16string;

bool FtDoubleByte() { return TextSettings().doubleByteScriptActive != 0; }

Units FtUnits(const CUniString& s) { return Units(s.GetChars(), s.GetChars() + s.GetLength()); }

CUniString FtString(const Units& units) {
  CUniString s;
  s.FromUniChars(SInt32(units.size()), reinterpret_cast<const UniChar*>(units.data()));
  return s;
}

std::string FtBytes(const Units& units) {
  return SystemBytesOf(reinterpret_cast<const UniChar*>(units.data()), SInt32(units.size()));
}

// The bytes as a length-prefixed string, cut to `limit`.
void FtPString(const std::string& bytes, Str255 out, size_t limit = 255) {
  // The 255 ceiling keeps the length in its one byte whatever limit is passed: 300 bytes with a
  // limit of 400 give 255.
  out[0] = UInt8(std::min({bytes.size(), limit, size_t(255)}));
  std::memcpy(out + 1, bytes.data(), out[0]);
}

bool FtNameEquals(ConstStr255Param wanted, const std::string& text) {
  Str255 name;
  FtPString(text, name);
  return ComparePStrings(wanted, name) == kCompareEqual;
}

// The characters that end a name (the character `c` is the next one).
bool FtEndsName(const CLex& lex, UniChar c) {
  // The character must still be unread, because the cases at the end peek one place past it. A
  // single ':' or bracket belongs to a name: "[Orders]Total" is read as one name, while "a[[1"
  // ends after "a". Blanks and apostrophes do not end a name either, which allows "Unit price" and
  // subtable paths.
  UniChar next = 0;
  switch (c) {
    case '"':
    case '#':
    case '$':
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
    case '?':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '~':
    case kUniYen:
    case kUniSection:
    case kUniPlusMinus:
    case kUniDereference:
    case kUniReferenceMark:
    case kUniTimeMark:
    case kUniLessEqual:
    case kUniGreaterEqual:
    case kUniInterprocess: return true;
    case ':': return lex.PeekChar(1, &next) > 0 && next == '=';
    case '[': return lex.PeekChar(1, &next) > 0 && next == '[';
    case ']': return lex.PeekChar(1, &next) > 0 && next == ']';
    default: return false;
  }
}

// The codes a plain name cannot start with.
bool FtCannotStartName(UniChar code) {
  // This takes in the operator codes and also the tab, 9. '$' and the interprocess sign are absent
  // from the list below because they introduce names.
  if (code >= 1 && code <= 16 && code != 10 && code != 13) return true;
  switch (code) {
    case ' ':
    case '!':
    case '"':
    case '#':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case ']':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '~':
    case kUniNonBreakingSpace:
    case kUniSection:
    case kUniPlusMinus:
    case kUniDereference:
    case kUniReferenceMark:
    case kUniTimeMark:
    case kUniLessEqual:
    case kUniGreaterEqual: return true;
    default: return false;
  }
}

bool FtIsPairCode(UniChar code) {
  return code >= 1 && code <= kFormulaSymBackslash && code != 9 && code != 10 && code != 13;
}

// Operator code of a single character, -1 for none.
SInt16 FtOperatorOf(UniChar code) {
  switch (code) {
    case kFormulaSymMultiplyPlus: return 14;
    case kFormulaSymMultiplyDiv: return 15;
    // The two-character "<=" is a comparison, whereas the single sign U+2264 is left to
    // FtMarkKindOf, where it opens a character reference.
    case kFormulaSymLessEqual: return 11;
    case kFormulaSymGreaterEqual: return 12;
    case kFormulaSymCaretBar: return 18;
    case kFormulaSymShiftRight: return 20;
    case kFormulaSymShiftLeft: return 21;
    case kFormulaSymBitSet: return 22;
    case kFormulaSymBitClear: return 23;
    case kFormulaSymBitTest: return 24;
    case kFormulaSymBackslash: return 16;
    case '#': return 7;
    case '%': return 17;
    case '&': return 8;
    case '*': return 3;
    // Zero is a real operator code, which is why none is -1 and Step tests for 0 or more.
    case '+': return 0;
    case '-': return 1;
    case '/': return 2;
    case '<': return 4;
    case '=': return 6;
    case '>': return 5;
    case '^': return 10;
    case '|': return 9;
    case '~': return 19;
    case kUniPlusMinus: return 13;
    default: return -1;
  }
}

// Token kind of a punctuation character, 0 for none.
UInt8 FtMarkKindOf(UniChar code) {
  switch (code) {
    case kFormulaSymAssign: return kTokAssign;
    case kFormulaSymDereference: return kTokDereference;
    case '(': return kTokOpenParen;
    case ')': return kTokCloseParen;
    case ';': return kTokSeparator;
    case '{': return kTokOpenBrace;
    case '}': return kTokCloseBrace;
    case kUniSection: return kTokIndirectVar;
    case kUniDereference: return kTokDereference;
    case kUniLessEqual: return kTokCharRefOpen;
    case kUniGreaterEqual: return kTokCharRefClose;
    default: return 0;
  }
}

SInt16 FtKeywordStyleOr(UInt8 kind, SInt16 otherwise) {
  if ((kind >= kTokWhile && kind <= kTokEndCase) || (kind >= kTokFor && kind <= kTokUntil))
    return kTokenStyleKeyword;
  return otherwise;
}

bool FtIsDecimalSeparator(UniChar u) {
  return u == UniChar(UInt8(shell::AppGlobals().systemDecimalSeparator));
}

}  // namespace

// ---- CToken and CTokenArray.

CToken::CToken(SInt32 start, SInt32 end, const CUniString* text, const CodeToken& token)
    : start_(start),
      end_(end),
      text_(text != nullptr && !text->IsEmpty() ? std::make_unique<CUniString>(*text) : nullptr),
      token_(token) {}

CToken::~CToken() = default;

CTokenArray::CTokenArray() : VObjectPtrArray(true) {}

CTokenArray::~CTokenArray() = default;

CToken* CTokenArray::At(SInt32 index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<CToken*>(GetObjectAt(index));
}

// ---- The parser.

CParser::CParser() = default;

CParser::~CParser() {
  if (code_ != nullptr) DisposeHandle(code_);
}

CToken* CParser::GetToken(SInt32 index) const { return tokens_.At(index); }

// The caller owns the handle from here on. A second call gives null until Parse has run again.
Handle CParser::TakeCode() {
  Handle code = code_;
  code_ = nullptr;
  return code;
}

SInt32 CParser::Parse(TableStructure* defaultTable, const CUniString& text, UInt8 parseFlag,
                      const shell::FormulaFilter* filter) {
  filter_ = filter;
  parseFlag_ = parseFlag;
  tokens_.RemoveAll();
  defaultTable_ = defaultTable;
  source_ = text;
  // AppendSourceText uses the lexer's positions as indexes into source_, so both must hold the
  // same text.
  lexer_ = std::make_unique<CLex>(source_);
  if (code_ != nullptr) DisposeHandle(code_);
  code_ = NewHandleClear(kFtInitialCodeSize);
  if (code_ == nullptr) code_ = NewHandleClear(kFtFallbackCodeSize);
  // Without any memory the parse still runs: tokens and marked text are made, and the code stays
  // null.
  if (code_ != nullptr) {
    platform::WriteBE16(reinterpret_cast<UInt8*>(*code_), UInt16(GetHandleSize(code_)));
    SetLineLength(code_, 0);
  }
  error_ = kFormulaNoError;
  marked_.Clear();
  // Errors do not end the loop, and a later error replaces an earlier one in error_.
  while (Step()) {
  }
  lexer_.reset();
  if (code_ != nullptr) {
    const SInt16 length = LineLength(code_);
    SetHandleSize(code_, Size(length) + kLineHeaderSize + kLineSlack);
    // The slack goes wherever the code goes: keep it free of whatever the
    // working room held.
    if (MemError() == noErr) std::memset(*code_ + kLineHeaderSize + length, 0, size_t(kLineSlack));
    // The handle is dereferenced anew because resizing may have moved the block. During the parse
    // this field held the block size.
    platform::WriteBE16(reinterpret_cast<UInt8*>(*code_), 0);
  }
  return error_;
}

void CParser::AppendPlain(UniChar u) { marked_.AppendUniChar(u); }

// Marks already in the source are dropped, since Emit writes its own: 'a', 1, 4, 1, 'b' gives
// "ab". A mark that reaches past the end simply ends the loop.
void CParser::AppendSourceText(CUniString* out, SInt32 end) const {
  const UniChar* units = source_.GetChars();
  for (SInt32 i = tokenStart_; i < end && i < source_.GetLength();) {
    if (units[i] <= 4) {
      i += SInt32(units[i]) + 2;  // a mark and its hidden units
      continue;
    }
    out->AppendUniChar(units[i++]);
  }
}

// An end below 0 means the reader's position; a caller that has read too far passes the real end.
// The style goes in as the mark 1, style + 1, 1, which readers skip because unit 1 hides two
// units: style 3 gives 1, 4, 1.
void CParser::Emit(const CodeToken& token, SInt16 style, SInt32 end) {
  if (end < 0) end = lexer_->Position();
  CUniString text;
  const UniChar mark[3] = {1, UniChar(style + 1), 1};
  text.AppendUniChars(3, mark);
  AppendSourceText(&text, end);
  const SInt32 start = marked_.GetLength();
  marked_.Append(text);
  if (code_ != nullptr) AppendTokenGrowing(code_, token);
  tokens_.AddObject(new CToken(start, marked_.GetLength(), &text, token));
  // Several tokens can come from one Step; each takes its text from where the last one stopped.
  tokenStart_ = end;
}

// The token gets an empty range and tokenStart_ stays, so the source text is left to the token
// after it.
void CParser::EmitNoText(const CodeToken& token) {
  if (code_ != nullptr) AppendTokenGrowing(code_, token);
  const SInt32 at = marked_.GetLength();
  tokens_.AddObject(new CToken(at, at, nullptr, token));
}

bool CParser::Step() {
  // Set before the read, because the digraph and symbol steps may consume two or more characters
  // and Emit must copy the source as written.
  tokenStart_ = lexer_->Position();
  UniChar c = 0;
  if (!lexer_->ReadCharMapped(&c)) return false;
  const UniChar code = NormalizeSymbol(c);
  CodeToken tok;
  if (const SInt16 op = FtOperatorOf(code); op >= 0) {
    MakeOperatorToken(&tok, UInt8(op));
    Emit(tok, kTokenStylePlain);
    return true;
  }
  if (const UInt8 kind = FtMarkKindOf(code); kind != 0) {
    MakeMarkToken(&tok, kind);
    Emit(tok, kTokenStylePlain);
    return true;
  }
  switch (code) {
    case ' ':
    case kUniNonBreakingSpace: AppendPlain(code); return true;
    case '\t': AppendPlain(' '); return true;
    case '!': ReadDateOrTime(false); return true;
    case '"': ReadTextPieces(true); return true;
    case '`': ReadTextPieces(false); return true;
    case kUniReferenceMark: ReadReference(); return true;
    case kUniTimeMark: ReadDateOrTime(true); return true;
    case '?': error_ = kFormulaLoneQuestionMark; return true;
    default: ReadName(code); return true;
  }
}

// Called with the backslash already read. The next character is peeked at and skipped only once it
// is known: \n gives a line feed, while \q gives the backslash and leaves 'q' to be read as an
// ordinary character.
UniChar CParser::ReadEscape() {
  UniChar next = 0;
  if (lexer_->PeekChar(0, &next) == 0) return '\\';
  UniChar escaped = 0;
  switch (next) {
    case 'n':
    case 'N': escaped = '\n'; break;
    case 't':
    case 'T': escaped = '\t'; break;
    case 'r':
    case 'R': escaped = '\r'; break;
    case '\\':
    case '?':
    case '\'':
    case '"': escaped = next; break;
    default: return '\\';  // the backslash stands for itself
  }
  lexer_->Skip(1);
  return escaped;
}

void CParser::ReadTextPieces(bool string) {
  // A string constant or a comment holds at most kFtTokenTextLimit bytes: a
  // longer text goes into several tokens, the pieces of a string joined by
  // "+" tokens that have no text.
  auto emit = [this, string](const std::string& bytes, SInt32 end) {
    Str255 text;
    FtPString(bytes, text);
    CodeToken tok;
    if (string)
      MakeStringConstantToken(&tok, text);
    else
      MakeTextToken(&tok, kTokComment, text);
    Emit(tok, string ? kTokenStylePlain : kTokenStyleComment, end);
  };
  std::string bytes;
  for (;;) {
    // A full piece ends here, before the character that did not fit; an escape moves whole into
    // the next piece.
    const SInt32 before = lexer_->Position();
    UniChar c = 0;
    if (!lexer_->ReadChar(&c) || (string && c == '"')) break;
    // The closing quote is tested first, so an escaped quote becomes text and does not end the
    // string.
    if (string && c == '\\') c = ReadEscape();
    const std::string add = SystemBytesOf(&c, 1);
    // With 79 bytes held, a two-byte character makes 81 and starts a new piece, so it is not
    // split. A string of 100 single-byte characters gives 80, a "+" and 20.
    if (bytes.size() + add.size() > kFtTokenTextLimit) {
      emit(bytes, before);
      if (string) {
        CodeToken plus;
        MakeOperatorToken(&plus, 0);
        EmitNoText(plus);
      }
      bytes.clear();
    }
    bytes += add;
  }
  // Runs for an empty text too, so "" gives an empty constant; the source copied here includes the
  // closing quote.
  emit(bytes, -1);
}

void CParser::ReadDateOrTime(bool time) {
  CBitMask allowed(256);
  // Each entry is the code of a zero and admits the ten digits from it; CBitMask ignores codes of
  // 256 and up.
  for (const UInt16 zero : DoubleByteFormats().digitZeros) allowed.AddRange(zero, UInt32(zero) + 9);
  allowed.Add(' ');
  if (time) {
    allowed.Add(':');
  } else {
    allowed.Add('-');
    allowed.Add('.');
    allowed.Add('/');
  }
  const UniChar close = time ? UniChar(kUniTimeMark) : UniChar('!');
  Units chars;
  bool valid = true;
  for (;;) {
    UniChar c = 0;
    if (!(time ? lexer_->ReadCharMapped(&c) : lexer_->ReadChar(&c))) break;
    if (c == close || (time && !FtDoubleByte() && c == '?')) break;
    // The closing sign may have another spelling that the normaliser resolves; when it is not the
    // closing sign, whatever the normaliser consumed is given back.
    if (FtDoubleByte()) {
      const SInt32 after = lexer_->Position();
      if (NormalizeSymbol(c) == close) break;
      lexer_->SetPosition(after);
    }
    chars.push_back(c);
    // Reading goes on after a wrong character or a twelfth one, so that the whole literal up to
    // its closing sign becomes one token.
    if (!allowed.Contains(c) || chars.size() > kFtLiteralLimit) valid = false;
  }
  CodeToken tok;
  Str255 text;
  if (!valid) {
    std::string bytes;
    ConstStringPtr delimiter =
        shell::LanguageSymbol(time ? kFtTimeDelimiterItem : kFtDateDelimiterItem);
    bytes.assign(reinterpret_cast<const char*>(delimiter) + 1, delimiter[0]);
    // 49 characters may be 98 bytes in a double-byte script, so the cut to 80 bytes below still
    // matters. The marked text keeps the literal in full.
    bytes += FtBytes(chars.substr(0, kFtBadLiteralKeep));
    FtPString(bytes, text, kFtTokenTextLimit);
    MakeTextToken(&tok, kTokUnresolved, text);
    Emit(tok, kTokenStyleUnresolved);
    return;
  }
  FtPString(FtBytes(chars), text, 80);
  if (time) {
    SInt32 seconds = 0;
    TextToTime(text, &seconds);
    MakeLongConstantToken(&tok, kConstTime, seconds);
  } else {
    DateRecord date;
    TextToDate(text, &date);
    MakeDateConstantToken(&tok, date.day, date.month, date.year);
  }
  Emit(tok, kTokenStylePlain);
}

void CParser::ReadReference() {
  Units chars;
  while (chars.size() < kFtReferenceLimit) {
    UniChar c = 0;
    if (!lexer_->ReadCharMapped(&c) || c == kUniReferenceMark) break;
    chars.push_back(c);
  }
  Str255 text;
  FtPString(FtBytes(chars), text);
  ReferenceName ref;
  const bool constant = ParseReferenceText(&ref, text);
  CodeToken tok;
  MakeReferenceNameToken(&tok, constant ? kTokConstantName : kTokPluginRoutine, ref);
  Emit(tok, constant ? kTokenStyleConstantName : kTokenStylePluginRoutine);
}

void CParser::ReadName(UniChar first) {
  const bool dollar = first == '$';
  const bool interprocess = first == kUniInterprocess;
  Units name;
  if (!dollar && !interprocess) name.push_back(first);
  // Only a text that starts like a number may take a sign after its first 'e': "1e+5" stays one
  // name, while "e+5" ends at the '+'.
  const bool numberMode = (first >= '0' && first <= '9') || FtIsDecimalSeparator(first);
  bool exponentSeen = false;
  for (;;) {
    UniChar c = 0;
    if (lexer_->PeekChar(0, &c) == 0 || FtEndsName(*lexer_, c)) break;
    lexer_->ReadChar(&c);
    const SInt32 after = lexer_->Position();
    UniChar code = NormalizeSymbol(c);
    if (FtIsPairCode(code)) {
      // An operator pair inside a name stays as it is written.
      lexer_->SetPosition(after);
      code = c;
    }
    name.push_back(code);
    if (numberMode && !exponentSeen && (c == 'e' || c == 'E')) {
      exponentSeen = true;
      UniChar sign = 0;
      if (lexer_->PeekChar(0, &sign) > 0 && (sign == '+' || sign == '-')) {
        lexer_->ReadChar(&sign);
        name.push_back(sign);
      }
    }
  }
  CUniString trimmed = FtString(name);
  // Blanks do not end a name, so "Total +" is read as "Total " and loses its last space here; Emit
  // still copies that space from the source.
  TrimCodeText(trimmed);
  CodeToken tok;
  Str255 text;
  if (dollar) {
    const Units chars = FtUnits(trimmed);
    if (chars.empty()) {
      UniChar next = 0;
      MakeParameterToken(&tok, lexer_->PeekChar(0, &next) > 0 && next == '{' ? SInt16(-1) : 0);
      Emit(tok, kTokenStyleParameter);
      return;
    }
    if (std::all_of(chars.begin(), chars.end(), [](char16_t u) { return u >= '0' && u <= '9'; })) {
      FtPString(FtBytes(chars), text);
      MakeParameterToken(&tok, SInt16(PStringToLong(text)));
      Emit(tok, kTokenStyleParameter);
      return;
    }
    // Cut once in characters and once in bytes, since a character can take two. Unlike a process
    // variable, a name too long is shortened without an error.
    FtPString(FtBytes(chars.substr(0, kVariableNameLimit)), text, kVariableNameLimit);
    MakeNameToken(&tok, kTokLocalVar, text);
    Emit(tok, kTokenStyleLocalVariable);
    return;
  }
  if (interprocess) {
    FtPString(FtBytes(FtUnits(trimmed).substr(0, kVariableNameLimit)), text, kVariableNameLimit);
    MakeNameToken(&tok, kTokInterprocessVar, text);
    Emit(tok, kTokenStyleInterprocessVariable);
    return;
  }
  if (trimmed.IsEmpty()) {
    // Returns and other blanks make no token; the marked text keeps them.
    AppendSourceText(&marked_, lexer_->Position());
    return;
  }
  SInt16 style = kTokenStylePlain;
  ClassifyName(trimmed, &tok, &style);
  Emit(tok, style);
}

void CParser::MakeUnresolved(const CUniString& name, CodeToken* tok, SInt16* style, size_t limit) {
  Str255 text;
  FtPString(FtBytes(FtUnits(name)), text, limit);
  MakeTextToken(tok, kTokUnresolved, text);
  *style = kTokenStyleUnresolved;
}

SInt16 CParser::FieldStyle(SInt16 table, SInt16 field) const {
  if (table == 0) return kTokenStyleField;
  TableStructureList& tables = OpenTableStructures();
  if (table < 0 || table > tables.Count()) return kTokenStyleUnknownField;
  const TableStructure* structure = tables.Structure(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount())
    return kTokenStyleUnknownField;
  return kTokenStyleField;
}

// The first match decides, in this order: subtable path, bracketed field, field of the default
// table, command, method, plug-in routine, keyword, constant, number, process variable. A field
// thus hides a command of the same name, and moving a branch changes what a formula means. The
// name must not be empty, because the number test reads its first unit; ReadName sees to that.
void CParser::ClassifyName(const CUniString& name, CodeToken* tok, SInt16* style) {
  const Units units = FtUnits(name);
  const size_t quote = units.find(u'\'');
  if (quote != Units::npos && quote > 0) {
    // A path into subtables: every part but the last names a subtable field,
    // the last a field that is none.
    SInt16 table = 0, field = 0;
    // The structure in which the next part is looked up. Null also stands for failure, at any
    // stage of the path.
    TableStructure* level = nullptr;
    if (ResolveFieldName(FtString(units.substr(0, quote)), &table, &field)) {
      TableStructure* top = table == 0 ? defaultTable_ : OpenTableStructures().Structure(table);
      if (top != nullptr && field >= 1 && field <= top->FieldCount() &&
          top->Field(field).IsSubtable())
        level = top->Subtable(field);
    }
    std::vector<SInt16> path;
    for (size_t at = quote; level != nullptr && at != Units::npos;) {
      const size_t next = units.find(u'\'', at + 1);
      // For "A'B'C" the apostrophes are at 1 and 3, so this takes one unit from 2, "B"; the next
      // round takes the rest, "C".
      const Units part = units.substr(at + 1, next == Units::npos ? Units::npos : next - at - 1);
      const std::string bytes = FtBytes(part);
      Str255 text;
      FtPString(bytes, text);
      const SInt16 entry = bytes.size() >= kFtTableFieldNameLimit
                               ? SInt16(0)
                               : FindStructureField(level, text, NameMatch::kFirst);
      // A token has room for as many two-byte entries as fit behind its first eight bytes; a
      // deeper path is refused.
      if (entry == 0 || path.size() >= size_t((kCodeTokenSize - 8) / 2)) {
        level = nullptr;
        break;
      }
      path.push_back(entry);
      const bool subtable = level->Field(entry).IsSubtable();
      if (next == Units::npos) {
        if (subtable) level = nullptr;
        break;
      }
      level = subtable ? level->Subtable(entry) : nullptr;
      at = next;
    }
    if (level == nullptr) {
      MakeUnresolved(name, tok, style);
      return;
    }
    MakeFieldToken(tok, table, field, path.data(), SInt16(path.size()));
    *style = FieldStyle(table, field);
    return;
  }
  if (units.find(u'[') != Units::npos) {
    SInt16 table = 0, field = 0;
    if (!ResolveFieldName(name, &table, &field)) {
      MakeUnresolved(name, tok, style);
      return;
    }
    MakeFieldToken(tok, table, field, nullptr, 0);
    *style = FieldStyle(table, field);
    return;
  }
  if (defaultTable_ != nullptr) {
    if (const SInt16 field = FindFieldInTable(0, name); field != 0) {
      // Table 0 in a token stands for the default table; keepTableNumber writes its real number
      // instead.
      const SInt16 table = keepTableNumber ? defaultTable_->TableNumber() : SInt16(0);
      MakeFieldToken(tok, table, field, nullptr, 0);
      *style = FieldStyle(table, field);
      return;
    }
  }
  const std::string bytes = FtBytes(units);
  // At 256 bytes the text would not fit a Str255 uncut, and a cut name could match something else.
  if (bytes.size() >= kFtLookupLimit) {
    // Too long for any lookup and for a variable.
    error_ = kFormulaNameTooLong;
    MakeUnresolved(name, tok, style);
    return;
  }
  Str255 text;
  FtPString(bytes, text);
  if (const SInt16 command = FindCommandByName(text); command > 0) {
    // A known but forbidden command becomes unresolved instead of falling through to the tests
    // below, where it could pass as a variable. Without a filter no command is refused.
    if (filter_ != nullptr && !shell::IsCommandAllowedInFormula(*filter_, command)) {
      MakeUnresolved(name, tok, style);
      return;
    }
    MakeCommandToken(tok, command);
    *style = kTokenStyleCommand;
    return;
  }
  Str255 found;
  if (FindTokenMethodName(text, !methodAccess, found)) {
    if (units.size() > kVariableNameLimit ||
        (filter_ != nullptr && !shell::IsMethodAllowedInFormula(*filter_, found))) {
      error_ = kFormulaNameTooLong;
      MakeUnresolved(name, tok, style, kFtTokenTextLimit);
      return;
    }
    MakeNameToken(tok, kTokMethodName, found);
    *style = kTokenStyleMethod;
    return;
  }
  if (const SInt16 routine = FindPluginRoutine(text, false, false); routine > 0) {
    if (filter_ != nullptr) {
      MakeUnresolved(name, tok, style);
      return;
    }
    MakePluginRoutineRef(found, routine);
    MakeNameToken(tok, kTokPluginRoutine, found);
    *style = kTokenStylePluginRoutine;
    return;
  }
  UInt8 keyword = 0;
  if (units.size() < kFtKeywordLimit && FindKeywordByName(text, &keyword)) {
    MakeMarkToken(tok, keyword);
    *style = FtKeywordStyleOr(keyword, kTokenStylePlain);
    return;
  }
  // The constant lookup works on a copy, so text keeps the name as typed for the number and
  // variable branches.
  CopyPString(text, found, 256);
  if (LookupConstantName(found)) {
    MakeNameToken(tok, kTokConstantName, found);
    *style = kTokenStyleConstantName;
    return;
  }
  // The first-character test is needed because IsNumericText also accepts separators alone. With
  // '.' as the system separator, a lone "," is therefore no number.
  if (((units[0] >= '0' && units[0] <= '9') || FtIsDecimalSeparator(units[0])) &&
      IsNumericText(name, true)) {
    MakeNumberConstantToken(tok, text);
    *style = kTokenStylePlain;
    return;
  }
  if (units.size() > kVariableNameLimit) {
    error_ = kFormulaNameTooLong;
    MakeUnresolved(name, tok, style);
    return;
  }
  MakeNameToken(tok, kTokProcessVar, text);
  *style = kTokenStyleProcessVariable;
}

// The answer, not the outputs, tells success: the table is already set when the field part is not
// found. "[Orders]" alone succeeds with field 0, and a name without a bracket is looked up in the
// default table with table 0.
bool CParser::ResolveFieldName(const CUniString& text, SInt16* table, SInt16* field) {
  const Units units = FtUnits(text);
  const size_t open = units.find(u'[');
  *table = 0;
  *field = 0;
  if (open == Units::npos) {
    *field = FindFieldInTable(0, text);
    return *field != 0;
  }
  if (open != 0) {
    error_ = kFormulaMisplacedBracket;
    return false;
  }
  const size_t close = units.find(u']', 1);
  if (close == Units::npos) return false;
  // In "[Orders]Total" the closing bracket is at 7, so units 1 to 6 name the table and the field
  // starts at 8.
  const SInt16 t = FindTableByName(FtString(units.substr(1, close - 1)));
  if (t == 0) return false;
  *table = t;
  const Units fieldPart = units.substr(close + 1);
  if (fieldPart.empty()) return true;  // the table itself
  *field = FindFieldInTable(t, FtString(fieldPart));
  return *field != 0;
}

SInt16 CParser::FindTableByName(const CUniString& name) const {
  const std::string bytes = FtBytes(FtUnits(name));
  if (bytes.size() >= kFtTableFieldNameLimit) return 0;
  Str255 text;
  FtPString(bytes, text);
  TableStructureList& tables = OpenTableStructures();
  // Once tables are registered, those are the whole choice: a table that is not registered is not
  // found, even by its real name.
  if (useDisplayNames && !RegisteredTables().empty()) {
    for (const SInt16 t : RegisteredTables()) {
      const TableStructure* structure = tables.Structure(t);
      if (structure != nullptr && FtNameEquals(text, GetTableDisplayName(*structure, 0))) return t;
    }
    return 0;
  }
  return FindTableNamed(text, NameMatch::kFirst);
}

SInt16 CParser::FindFieldInTable(SInt16 table, const CUniString& name) const {
  const TableStructure* structure =
      table == 0 ? defaultTable_ : OpenTableStructures().Structure(table);
  if (structure == nullptr) return 0;
  const std::string bytes = FtBytes(FtUnits(name));
  if (bytes.size() >= kFtTableFieldNameLimit) return 0;
  Str255 text;
  FtPString(bytes, text);
  if (useDisplayNames) {
    // A registration with a count of 0 or more limits the search to its listed fields; a negative
    // count falls through to the loop over all fields by display name.
    if (const DisplayNameRegistration* reg = FindTableRegistration(*structure, 0);
        reg != nullptr && reg->fieldCount >= 0) {
      for (const FieldDisplayName& entry : reg->fields)
        if (FtNameEquals(text, entry.name)) return entry.field;
      return 0;
    }
    for (SInt16 f = 1; f <= structure->FieldCount(); ++f)
      if (FtNameEquals(text, GetFieldDisplayName(*structure, f, 0))) return f;
    return 0;
  }
  return FindStructureField(structure, text, NameMatch::kFirst);
}

// The first character goes through the digraphs and the normaliser, as in Step, so a start such as
// "<=" is judged by its code. The rest is judged by FtEndsName, which needs the character unread,
// hence the peek before the read. The length limit counts bytes.
bool IsPlainName(ConstStr255Param text) {
  if (text[0] == 0 || text[0] > kVariableNameLimit) return false;
  CUniString name;
  if (!name.FromPString(text)) return false;
  CLex lex(name);
  UniChar c = 0;
  if (!lex.ReadCharMapped(&c) || FtCannotStartName(NormalizeSymbol(lex, c))) return false;
  while (lex.PeekChar(0, &c) > 0) {
    if (FtEndsName(lex, c)) return false;
    lex.ReadChar(&c);
  }
  return true;
}

}  // namespace language

// Tokenized code shown as text: one line, or one token, written back as the
// source a person would type, with the names as they are now (a field
// reference shows the current table and field names, a constant or plug-in
// routine held by number its current name). What can no longer be named is
// written as a placeholder that the tokenizers read back as the same
// reference, so showing and re-tokenizing a line never loses what it holds.
//
// The texts come from the language's lists (command names STR# 8, keywords
// STR# 34, symbols STR# 104 and 404 through shell/LanguageSymbols.h); tokens
// hold numbers only. Every token's text is built once, by TokenText below;
// the UTF-16 converter, the length-prefixed helpers of the code views and the
// runtime error dialog, and the display texts (DisplayTexts.h) all take it.
//
// The UTF-16 text carries a style mark before each token's text: the units
// 1, style + 1, 1. A unit from 0 to 4 starts a mark of that value + 2 units;
// StripEmbeddedMarks removes them.
#pragma once

#include <string>

#include "framework/core/VObject.h"
#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language {

// The class of a token's text: the style its mark carries.
enum TokenStyle : SInt16 {
  kTokenStylePlain = 0,  // operators, punctuation, constants
  kTokenStyleField = 1,
  kTokenStyleUnknownField = 2,  // a table or field that the structure no longer has
  kTokenStyleProcessVariable = 3,
  kTokenStyleMethod = 4,
  kTokenStyleCommand = 5,
  kTokenStyleKeyword = 6,
  kTokenStylePluginRoutine = 7,
  kTokenStyleUnresolved = 8,
  kTokenStyleComment = 9,
  kTokenStyleLocalVariable = 10,
  kTokenStyleParameter = 11,
  kTokenStyleInterprocessVariable = 12,
  kTokenStyleConstantName = 13,
};

// The lists the texts are read from.
inline constexpr SInt16 kCommandNameTexts = 8;  // item n names command n
inline constexpr SInt16 kControlKeywordTexts = 34;

// The longest string constant text: its delimiters, characters and escapes
// stop here, so a shown constant always fits a length-prefixed string.
inline constexpr UInt8 kConstantTextLimit = 252;

// Where a token's text reads its names from.
struct TokenTextSource {
  TableStructure* defaultTable = nullptr;  // fields of table 0; none: no text
  bool useDisplayNames = false;            // registered display names for tables
};

// The text of one token in the system encoding (at most 255 bytes) and its
// style in *style. An empty text for kinds that write nothing (end of line,
// undefined kinds, operators above 24, commands below 1, ...).
std::string TokenText(const TokenTextSource& source, const CodeToken& token, SInt16* style);

// The UTF-16 text of a line (or of single tokens), built mark by mark.
class CTokens2Text : public VObject {
 public:
  // For a whole line: notes the kind of its first token.
  CTokens2Text(Handle code, TableStructure* table);
  // For single tokens (GetTokenText).
  explicit CTokens2Text(TableStructure* table);
  ~CTokens2Text() override;

  void SetUseDisplayNames(bool on) { source_.useDisplayNames = on; }
  // Appends the style mark 1, style + 1, 1 and keeps the style.
  virtual void PutMark(SInt32 style);
  // Appends the length-prefixed text converted from the system encoding.
  virtual void PutText(ConstStr255Param text);

  // Once per object: every token of the line from the first to the end of
  // line (a converter made without a line converts nothing).
  void ConvertAllTokens();
  // Empties the text, converts the one token and hands out the text.
  std::u16string GetTokenText(const CodeToken& token);

  const std::u16string& Text() const { return text_; }
  SInt32 LastStyle() const { return lastStyle_; }
  UInt8 FirstKind() const { return firstKind_; }

 private:
  friend void TokenToText(CTokens2Text* converter, const CodeToken& token);
  friend std::u16string GetTokensText(CTokens2Text* converter);

  std::u16string text_;
  SInt32 lastStyle_ = 0;
  Handle code_ = nullptr;  // not owned
  TokenTextSource source_;
  bool converted_ = false;
  bool commentStarted_ = false;
  UInt8 firstKind_ = kTokEndOfLine;
};

// Appends the mark and the text of one token; an empty text writes nothing.
// The first comment token of a line is preceded by two operator spacings
// and the comment mark.
void TokenToText(CTokens2Text* converter, const CodeToken& token);
// The line's text, converting the tokens first when not done yet.
std::u16string GetTokensText(CTokens2Text* converter);

// The text without its embedded marks.
std::u16string StripEmbeddedMarks(const std::u16string& text);

// A constant token (kind 2) as source text (at most 255 bytes): strings
// delimited with their escapes, reals, dates and times between their
// delimiters, long integers in hexadecimal; 8-byte integers write nothing.
void ConstantToText(const CodeToken& token, Str255 out);

// A plug-in routine token's name: a plain name copied (31 characters), a
// reference looked up among the loaded plug-ins, else its placeholder
// (reference mark, plug-in id, separator, routine number, reference mark).
void GetPluginRoutineRefName(ConstStr255Param stored, Str255 outName);

// The token's text as a length-prefixed string of at most size - 1
// characters (size counts the length byte, at most 256), and its style.
void TokenToPString(TableStructure* table, const CodeToken& token, StringPtr out, SInt16 size,
                    SInt16* style);

// Walks the line's tokens up to its end of line, calling
// `piece(text, style, pos)` with each token's text (as TokenToPString gives
// it), its style and the byte position just past the token; the walk stops
// early when `piece` returns false.
template <typename PieceFn>
void ForEachTokenText(TableStructure* table, Handle code, PieceFn&& piece) {
  SInt16 pos = 0;
  for (;;) {
    CodeToken token;
    NextToken(code, &token, &pos);
    if (token.bytes[0] == kTokEndOfLine) return;
    Str255 text;
    SInt16 style = kTokenStylePlain;
    TokenToPString(table, token, text, 256, &style);
    if (!piece(static_cast<ConstStr255Param>(text), style, pos)) return;
  }
}

// The whole line's text (the tokens' texts joined) in a new handle owned by
// the caller, and the character range of the first token whose end is at or
// after the byte position `position` in the line's tokens: -1, -1 for
// position -1 or past the end. -108 (and no handle) when memory runs out.
[[nodiscard]] OSErr CodeLineToText(TableStructure* table, Handle code, Handle* outText,
                                   SInt16 position, SInt32* outStart, SInt32* outLength);

// The number (from 1) of the token whose text holds the character offset,
// counting the tokens' texts from the start of the line; past the text, the
// number after the last token. The token itself into *outToken when given.
SInt16 FindTokenAtTextOffset(TableStructure* table, Handle code, SInt32 offset,
                             CodeToken* outToken);

// The field-path writer shared by every text that names a field: "[Table]"
// when table is above 0 (its display name with displayNames), then the
// field's name in `top` when it lies within its fields, then for each path
// entry the subfield separator and that field's name in the subtable
// reached. False when the field is out of range (the name is left out).
bool AppendFieldPathText(std::string* text, TableStructure* top, SInt16 table, SInt16 field,
                         const SInt16* path, SInt16 pathCount, bool displayNames);

}  // namespace language

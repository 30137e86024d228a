// The formula tokenizer: a formula or a method line held as UTF-16 text into
// tokenized code, with the same tokens and the same name lookups as the
// method tokenizer (MethodTokenizer.h). Besides the code it keeps a list of
// CToken objects that tie each token to its stretch of text, and a marked
// copy of the text in which every token's text follows a style mark
// (TokenStyle, TokensToText.h), for editors that colour and select tokens.
//
// Where it reads differently from the method tokenizer: embedded marks are
// skipped; string literals know backslash escapes (\n, \t, \r in either case,
// \\, \?, \' and \"; any other backslash stands for itself); a string or
// comment too long for one token is split into several, strings joined by
// "+" tokens that have no text; date and time literals are checked against
// their characters and hold at most 11; a "?" that starts no operator is an
// error and makes no token; only digits after "$" make a parameter; "$",
// "?", "~", "[[" and "]]" end names; tables and fields match the first name
// found; a number must be numeric text (an exponent is not: 1e3 is a
// variable name); the last part of a field path must not be a subtable.
//
// It checks no grammar. Whatever it cannot resolve becomes unresolved text
// (kind 27), which the interpreter reports when it reaches it.
#pragma once

#include <memory>

#include "framework/core/CUniString.h"
#include "framework/core/VObject.h"
#include "framework/core/VObjectPtrArray.h"
#include "language/core/FormulaLexer.h"
#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace shell {
struct FormulaFilter;
}

namespace language {

// Parse errors; a later one replaces an earlier one.
enum : SInt32 {
  kFormulaNoError = 0,
  kFormulaLoneQuestionMark = 1,  // a "?" that starts no operator
  kFormulaMisplacedBracket = 2,  // a field reference whose "[" is not first
  kFormulaNameTooLong = 3,       // a method or variable name over 31, or a refused method
};

// One token of a parse: where its text lies in the marked text (style mark
// included), that text (none when empty), and the token.
class CToken : public VObject {
 public:
  CToken(SInt32 start, SInt32 end, const CUniString* text, const CodeToken& token);
  ~CToken() override;

  SInt32 Start() const { return start_; }
  SInt32 End() const { return end_; }
  const CUniString* Text() const { return text_.get(); }
  const CodeToken& Token() const { return token_; }

 private:
  SInt32 start_;
  SInt32 end_;
  std::unique_ptr<CUniString> text_;
  CodeToken token_;
};

// The tokens of a parse in text order; it deletes them when emptied or gone.
class CTokenArray : public VObjectPtrArray {
 public:
  CTokenArray();
  ~CTokenArray() override;

  SInt32 Count() const { return GetCount(); }
  CToken* At(SInt32 index) const;
};

class CParser : public VObject {
 public:
  CParser();
  ~CParser() override;

  // Options, set after construction. Every caller sets methodAccess and
  // clears useDisplayNames; keepTableNumber gives a field of the default
  // table the default table's own number instead of 0.
  bool useDisplayNames = false;
  bool methodAccess = true;
  bool keepTableNumber = false;

  // Tokenizes `text` with `defaultTable` (nil: none) and the filter (nil:
  // none; with one, refused commands and methods and every plug-in routine
  // are unresolved). Always produces code, tokens and marked text; answers
  // the last error.
  SInt32 Parse(TableStructure* defaultTable, const CUniString& text, UInt8 parseFlag,
               const shell::FormulaFilter* filter);

  // The normaliser and the symbol lookup (FormulaLexer.h) on the parser's
  // reader; during Parse only.
  UniChar NormalizeSymbol(UniChar a) { return language::NormalizeSymbol(*lexer_, a); }
  SInt16 LookupSymbolPair(UniChar a) { return language::LookupSymbolPair(*lexer_, a); }

  // The token at index (from 0), nil out of range.
  CToken* GetToken(SInt32 index) const;
  SInt32 TokenCount() const { return tokens_.Count(); }
  // The code of the last parse, still owned by the parser.
  Handle Code() const { return code_; }
  // Hands the code over to the caller (the parser forgets it).
  Handle TakeCode();
  const CUniString& MarkedText() const { return marked_; }
  const CUniString& Source() const { return source_; }
  SInt32 Error() const { return error_; }
  UInt8 ParseFlag() const { return parseFlag_; }

 private:
  bool Step();
  // Appends the token and its text, from tokenStart_ to `end` (-1: the
  // reader's position) without marks, after its style mark.
  void Emit(const CodeToken& token, SInt16 style, SInt32 end = -1);
  void EmitNoText(const CodeToken& token);
  void AppendPlain(UniChar u);
  // The source text from tokenStart_ to `end`, without its marks.
  void AppendSourceText(CUniString* out, SInt32 end) const;
  // The rest of a string literal (string set) or of a comment.
  void ReadTextPieces(bool string);
  // The character a backslash in a string stands for, its escape read.
  UniChar ReadEscape();
  void ReadDateOrTime(bool time);
  void ReadReference();
  void ReadName(UniChar first);
  void ClassifyName(const CUniString& name, CodeToken* tok, SInt16* style);
  bool ResolveFieldName(const CUniString& text, SInt16* table, SInt16* field);
  SInt16 FindTableByName(const CUniString& name) const;
  SInt16 FindFieldInTable(SInt16 table, const CUniString& name) const;
  void MakeUnresolved(const CUniString& name, CodeToken* tok, SInt16* style, size_t limit = 80);
  SInt16 FieldStyle(SInt16 table, SInt16 field) const;

  CUniString source_;
  CUniString marked_;
  const shell::FormulaFilter* filter_ = nullptr;
  std::unique_ptr<CLex> lexer_;
  TableStructure* defaultTable_ = nullptr;
  Handle code_ = nullptr;
  SInt32 tokenStart_ = 0;
  SInt32 error_ = kFormulaNoError;
  CTokenArray tokens_;
  UInt8 parseFlag_ = 0;
};

// Whether the text (at most 31 characters) reads as a single name: its first
// character is no operator or punctuation that cannot start a name ("$", ","
// "." and ◊ may), and nothing after it ends a name.
bool IsPlainName(ConstStr255Param text);

}  // namespace language

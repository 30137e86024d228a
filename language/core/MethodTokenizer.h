// The method tokenizer: one line of method source text (Mac Roman, or the
// system's double-byte script) into a line of tokenized code. Text written or
// built at run time becomes executable through it: the command that runs a
// text, the plug-in entry points that run or parse text, the field-by-name
// entry point. It never fails: whatever it cannot resolve becomes an
// unresolved-text token (kind 27) holding the text as written, which the
// interpreter reports when it reaches it.
//
// Names are resolved in a fixed order: a field of the default table, a
// command, a project method, a plug-in routine, a keyword, a constant, a
// number, a process variable. They are compared whole, spaces included, in
// the database sort order.
//
// The name lookups here are shared with the formula tokenizer.
#pragma once

#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language {

// Longest name the scanner keeps; a longer one keeps its first 79
// characters and its last.
inline constexpr UInt8 kTokenNameLimit = 80;
// Longest method or variable name; a longer one is left unresolved.
inline constexpr UInt8 kVariableNameLimit = 31;
// The control keywords: 'STR#' 34 items 1 to 12.
inline constexpr SInt16 kKeywordListId = 34;
inline constexpr SInt16 kKeywordCount = 12;
// A plug-in whose resource id lies in this range is referred to by number.
inline constexpr SInt16 kPluginRefIdFirst = 10000;
inline constexpr SInt16 kPluginRefIdLast = 14999;
// Constant lists below this id are referred to by number, above by name.
inline constexpr SInt16 kConstantRefIdLimit = 15000;

// What the tokenizer asks of the layers above it. server/web/pages/PageRendering.cpp installs
// tokenizingTemplateTag; processDefaultTable is a test seam. Empty: the default table structure's
// own number, and no method is hidden from template tags.
struct MethodTokenizerHooks {
  // The running process's default table number, given to a field of the
  // default table when keepTableZero is clear. Unset: the default table
  // structure's own number.
  SInt16 (*processDefaultTable)() = nullptr;
  // Whether the running process is a web process tokenizing the expression
  // of a page template tag: methods with attribute bit 3 are hidden then.
  // Unset: never.
  bool (*tokenizingTemplateTag)() = nullptr;
};
MethodTokenizerHooks& MethodTokenizer();

// Fills `code` (resized as needed) with the tokens of the first `length`
// bytes of `text`. keepTableZero keeps table 0 in references to fields of
// the default table. Runs the double-byte variant while a double-byte script
// is active.
void TokenizeMethodText(TableStructure* defaultTable, Handle code, Handle text, SInt16 length,
                        bool keepTableZero);
// The double-byte variant: characters of one to four bytes, symbols through
// 'STR#' 104, tokens appended at exact size.
void TokenizeMethodTextMB(TableStructure* defaultTable, Handle code, Handle text, SInt16 length,
                          bool keepTableZero);

// A new code handle holding the tokens of the `length` bytes at `text`,
// tokenized with `table` (nil: none) as the default table and its table
// number standing for the process's default table during the call; nil when
// memory runs out. No text (length 0 or less) gives an empty code of 24
// bytes.
Handle TokenizeText(TableStructure* table, const void* text, SInt16 length);

// The field reference a text names ("[Table]Field", or a subfield path),
// tokenized without a default table; table, field and path length 0 when the
// text is no field reference. *out is a field token (kind 3) either way.
void ParseFieldReferenceText(ConstStr255Param text, CodeToken* out);

// The last field of the table (table 0: of defaultTable; 0 when none is
// given) named `name`, 0 when none.
SInt16 FindFieldByName(ConstStr255Param name, SInt16 table, TableStructure* defaultTable);

// Which of several equal names a lookup answers: the method tokenizer takes
// the last, the formula tokenizer the first.
enum class NameMatch { kFirst, kLast };
// The field of `structure` (nil: none) named `name`, compared in the
// database sort order; 0 when none.
SInt16 FindStructureField(const TableStructure* structure, ConstStr255Param name, NameMatch match);
// The open table named `name`; 0 when none.
SInt16 FindTableNamed(ConstStr255Param name, NameMatch match);

// The control keyword named `name` ('STR#' 34, the last equal item) and its
// token kind.
bool FindKeywordByName(ConstStr255Param name, UInt8* kind);

// The project method a name calls, its own name into ownName; false when
// there is none the tokenizer may see. With `all` clear only the methods
// the module manager leaves visible count.
bool FindTokenMethodName(ConstStr255Param name, bool all, Str255 ownName);

// A number's constant token: "0x" or "0X" and hexadecimal digits give a long
// integer, anything else the real the text reads as.
void MakeNumberConstantToken(CodeToken* tok, ConstStr255Param text);

// The command named `name` (at most 80 characters), 0 when none. A name
// holding the wildcard other than at its end is matched as a pattern
// against the names in number order.
SInt16 FindCommandByName(ConstStr255Param name);

// Looks the name up among the language's constants as a variable name is
// looked up. When found, *name becomes the constant's ReferenceName (lists
// below 15000) or its own name, and the answer is true.
bool LookupConstantName(Str255 name);

// The name a plug-in routine token stores for routine `routine` (1-based
// position in the routine table): a ReferenceName when its plug-in's id lies
// from 10000 to 14999, else the name cut to 31 characters.
void MakePluginRoutineRef(Str255 outName, SInt16 routine);

// Reads the text between two reference delimiters into a ReferenceName;
// true when it is the placeholder of a constant ("k" id ";" index).
bool ParseReferenceText(ReferenceName* out, ConstStr255Param text);

void ResetMethodTokenizerForTests();

}  // namespace language

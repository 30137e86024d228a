// One line of method code (or one formula) as a handle: a 16-byte header, a
// stream of tokens that each begin with a kind byte and start on an even
// offset, and 4 bytes of slack (a finished line is L + 20 bytes). Every number
// in a line is big-endian and is read and written through platform/Endian.h;
// a real constant is stored as the 10-byte extended form and held in a
// CodeToken as a double at +4.
#pragma once

#include "platform/MacTypes.h"

class TableStructure;

namespace language {

// Header offsets (bytes).
inline constexpr Size kLineHeaderSize = 16;
inline constexpr Size kLineSlack = 4;
inline constexpr Size kLineWordBreakOrNext = 0;  // break marker / next line / capacity
inline constexpr Size kLineWordLength = 2;       // L; -1 marks a line prepared for native code
inline constexpr Size kLineWordTrueBranch = 4;
inline constexpr Size kLineByteIsTest = 6;
inline constexpr SInt16 kLinePreparedForNative = -1;

// Token kinds.
enum : UInt8 {
  kTokOperator = 0,
  kTokCommand = 1,
  kTokConstant = 2,
  kTokField = 3,
  kTokOpenParen = 4,
  kTokCloseParen = 5,
  kTokSeparator = 6,
  kTokAssign = 7,
  kTokEndOfLine = 8,
  kTokProcessVar = 9,
  kTokUndefined10 = 10,
  kTokMethodName = 11,
  kTokIndirectVar = 12,
  kTokParameter = 13,
  kTokWhile = 14,
  kTokEndWhile = 15,
  kTokIf = 16,
  kTokElse = 17,
  kTokEndIf = 18,
  kTokCaseOf = 19,
  kTokCaseBranch = 20,
  kTokEndCase = 21,
  kTokPluginRoutine = 22,
  kTokComment = 23,
  kTokOpenBrace = 24,
  kTokCloseBrace = 25,
  kTokLocalVar = 26,
  kTokUnresolved = 27,
  kTokDereference = 28,
  kTokFor = 29,
  kTokEndFor = 30,
  kTokRepeat = 31,
  kTokUntil = 32,
  kTokCharRefOpen = 33,
  kTokCharRefClose = 34,
  kTokInterprocessVar = 35,
  kTokConstantName = 36,
  kTokLastKind = 36,
};

// Constant sub-kinds (byte +2 of a kind-2 token).
enum : UInt8 {
  kConstString = 0,
  kConstReal = 1,
  kConstDate = 4,
  kConstLong = 9,
  kConstTime = 11,
  kConstInt64 = 25,
};

inline constexpr UInt8 kLastOperatorCode = 24;

// ValidateTokenizedCode results.
enum : SInt16 {
  kTokenPositionLost = 32700,
  kTokenBadCommand = 32701,
  kTokenBadKind = 32702,
  kTokenBadOperator = 32703,
  kTokenBadConstantKind = 32704,
  kTokenBadFieldRef = 32705,
  kTokenBadParameter = 32706,
};

// The record a reader fills: the token's bytes as stored, cut to 88, except a
// real constant, which holds a big-endian-free host double at +4 (read and
// written with the helpers below).
inline constexpr Size kCodeTokenSize = 88;
struct CodeToken {
  UInt8 bytes[kCodeTokenSize] = {0};
};

// A 5-byte name that refers to a constant ('Q7K#' id, item) or a plug-in
// routine (plug-in id, routine number) by number.
struct ReferenceName {
  SInt16 resourceId = 0;
  SInt16 index = 0;
};

// --- Building tokens in a CodeToken (host values in, big-endian bytes out).
void MakeMarkToken(CodeToken* tok, UInt8 kind);
void MakeOperatorToken(CodeToken* tok, UInt8 code);
void MakeCommandToken(CodeToken* tok, SInt16 command);
void MakeParameterToken(CodeToken* tok, SInt16 number);
void MakeNameToken(CodeToken* tok, UInt8 kind, ConstStr255Param name);  // kinds 9 11 22 26 35 36
void MakeReferenceNameToken(CodeToken* tok, UInt8 kind, ReferenceName ref);
void MakeTextToken(CodeToken* tok, UInt8 kind, ConstStr255Param text);  // kinds 23 27
void MakeStringConstantToken(CodeToken* tok, ConstStr255Param text);
void MakeRealConstantToken(CodeToken* tok, double value);
void MakeDateConstantToken(CodeToken* tok, SInt16 day, SInt16 month, SInt16 year);
void MakeLongConstantToken(CodeToken* tok, UInt8 subKind, SInt32 value);  // kConstLong, kConstTime
void MakeInt64ConstantToken(CodeToken* tok, SInt64 value);
void MakeFieldToken(CodeToken* tok, SInt16 table, SInt16 field, const SInt16* path,
                    SInt16 pathLength);

// --- Reading a token record.
UInt8 TokenKind(const UInt8* tok);
SInt16 TokenWord(const UInt8* tok, Size offset);  // big-endian int16 at offset
double TokenReal(const UInt8* tok);               // host double at +4 of a read real
bool TokenReferenceName(const UInt8* tok, ReferenceName* out);

// Stored size of the token at `tok`, from its kind and length bytes; 2 for an
// undefined kind. `available` bounds what may be looked at.
Size TokenStoredSize(const UInt8* tok, Size available);

// --- Lines.
Handle NewTokenizedLine();  // empty line of 20 bytes, header zeroed
SInt16 LineLength(Handle line);
void SetLineLength(Handle line, SInt16 length);

// Reads the token at *pos. At or past L (or when the token would run past L)
// gives an end-of-line token and leaves *pos. An undefined kind comes back as
// stored with size 2.
void NextToken(Handle line, CodeToken* tok, SInt16* pos);

// Answers a pointer into the line (the line must not move while it is in
// use), into a ring of 16 slots for a real constant, or to an end-of-line
// token for a position past the end or an undefined kind.
const UInt8* ReadToken(Handle line, SInt16* pos);

// Appends exactly: resizes the line to L + size + 20. Undefined kinds write
// nothing. Returns the memory error (line unchanged on failure).
[[nodiscard]] OSErr AppendToken(Handle line, const CodeToken& tok);

// The tokenizers' append: word 0 holds the capacity, grown by 1,024 when the
// token would not fit; a failed resize drops the token and takes the 1,024
// back.
void AppendTokenGrowing(Handle line, const CodeToken& tok);

// Reader of the older stored layout.
void ReadOldFormatToken(Handle line, CodeToken* tok, SInt16* pos);

// Rewrites one line of the older layout into a new line of the current one.
[[nodiscard]] OSErr ConvertOldFormatLine(Handle oldLine, Handle* newLine);

// Puts the ring of converted reals back to its first slot.
void ResetTokenizedCodeForTests();

// 0 when the line is in the current layout, else the first fault's code.
SInt16 ValidateTokenizedCode(TableStructure* defaultTable, Handle line);

// Field references.
void ResolveFieldPointer(const CodeToken& tok, TableStructure** outStructure, SInt16* outField);
void MakeFieldRefArgument(TableStructure* structure, SInt16 field, CodeToken* tok);
TableStructure* FindSubtableParent(TableStructure* structure, TableStructure* subtable);
TableStructure* FindSubtableParentInAllTables(TableStructure* subtable);
void GetFieldPathName(TableStructure* structure, SInt16 field, Str255 outText);

// Name of a constant-name token's string: a plain name copied, a reference
// looked up in 'Q7K#'.
void GetConstantName(ConstStr255Param stored, Str255 outName);

}  // namespace language

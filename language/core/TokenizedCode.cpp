/*
 * Builds, measures, appends and reads the tokens of one line of method code held in a handle. A
 * caller fills a CodeToken with a Make function; an append sizes it with TokenStoredSize, writes
 * it behind the last token and raises the line's length. NextToken and ReadToken walk the same
 * stream by adding that size to the caller's position, so writer and readers depend on one size
 * rule. Real constants change form on the way: a host double in the record, ten extended bytes in
 * the line. The older layout has its own sizes and is rewritten through AppendToken.
 */
#include "language/core/TokenizedCode.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"

namespace language {

namespace {

// Size of a length-prefixed string at `offset` inside a token: the length
// byte and the characters, rounded up to an even count.
Size TokStringSize(Size offset, UInt8 length) { return offset + 2 * ((Size(length) + 2) / 2); }

bool IsNameKind(UInt8 kind) {
  return kind == kTokProcessVar || kind == kTokMethodName || kind == kTokPluginRoutine ||
         kind == kTokLocalVar || kind == kTokInterprocessVar || kind == kTokConstantName;
}

// Kind 10 is a hole in the numbering, so a check against the last kind alone would let it through.
bool IsDefinedKind(UInt8 kind) { return kind != kTokUndefined10 && kind <= kTokLastKind; }

// The size of a constant token by its sub-kind; 0 for an unknown sub-kind,
// which the caller treats as 4 (kind, reserved, sub-kind, reserved).
Size ConstantSize(const UInt8* tok, Size available) {
  switch (tok[2]) {
    // With four or fewer bytes left the length byte cannot be read; the answer 6 is then more than
    // what is left, so SizeWithin refuses the token. A string of 3 takes 4 + 2 * (5 / 2) = 8
    // bytes.
    case kConstString: return available > 4 ? TokStringSize(4, tok[4]) : 6;
    case kConstReal: return 14;
    case kConstDate: return 10;
    case kConstLong:
    case kConstTime: return 8;
    case kConstInt64: return 12;
    default: return 4;
  }
}

UInt8 gEndOfLineToken[2] = {kTokEndOfLine, 0};

// A real cannot be handed out as a pointer into the line, because its stored form is not a double.
// ReadToken converts it into one of these slots, so such a pointer keeps its value until sixteen
// more reals have been read that way.
struct RealSlots {
  CodeToken slots[16];
  UInt32 next = 0;
};
RealSlots& TokRealSlots() {
  static RealSlots slots;
  return slots;
}

// Bytes of the line's stream, or nullptr for an empty handle.
const UInt8* StreamOf(Handle line) {
  return reinterpret_cast<const UInt8*>(*line) + kLineHeaderSize;
}

// Stored size of a token of the current layout, or 0 when it cannot be sized
// inside `available` bytes.
Size SizeWithin(const UInt8* tok, Size available) {
  if (available < 2) return 0;
  Size size = TokenStoredSize(tok, available);
  return size <= available ? size : 0;
}

// Converts a stored real (10 bytes at +4) into the record's double at +4.
void StoredRealToRecord(const UInt8* stored, CodeToken* tok) {
  std::memcpy(tok->bytes, stored, 4);
  extended80 x;
  std::memcpy(x.bytes, stored + 4, 10);
  double d = platform::X80ToDouble(x);
  std::memcpy(tok->bytes + 4, &d, sizeof d);
}

bool IsRealConstant(const UInt8* tok) { return tok[0] == kTokConstant && tok[2] == kConstReal; }

// Writes the token in its stored form at `dest` (size bytes).
void WriteStored(const CodeToken& tok, UInt8* dest, Size size) {
  if (IsRealConstant(tok.bytes)) {
    std::memcpy(dest, tok.bytes, 4);
    extended80 x = platform::DoubleToX80(TokenReal(tok.bytes));
    std::memcpy(dest + 4, x.bytes, 10);
    return;
  }
  std::memcpy(dest, tok.bytes, std::min<Size>(size, kCodeTokenSize));
  // A length byte can claim more than the record holds: a name length of 200 gives 204 bytes. The
  // part past 88 is written as zeros instead of being read from beyond the record.
  if (size > kCodeTokenSize) std::memset(dest + kCodeTokenSize, 0, size - kCodeTokenSize);
}

}  // namespace

// When too few bytes are left to find the length, the answer is greater than available, and
// SizeWithin and ReadOldFormatToken refuse the token by comparing the two. The kind byte itself
// must be readable.
Size TokenStoredSize(const UInt8* tok, Size available) {
  const UInt8 kind = tok[0];
  auto lengthAt = [&](Size offset) -> Size {
    return available > offset ? TokStringSize(offset, tok[offset]) : offset + 2;
  };
  if (kind == kTokOperator || kind == kTokCommand || kind == kTokParameter) return 4;
  if (kind == kTokConstant) return available > 2 ? ConstantSize(tok, available) : 4;
  if (kind == kTokField) {
    if (available < 8) return 8;
    SInt32 n = SInt16(platform::ReadBE16(tok + 6));
    return n > 0 ? 8 + 2 * Size(n) : 8;
  }
  if (IsNameKind(kind)) return lengthAt(2);
  if (kind == kTokComment || kind == kTokUnresolved) return lengthAt(4);
  return 2;  // marks and undefined kinds
}

UInt8 TokenKind(const UInt8* tok) { return tok[0]; }

SInt16 TokenWord(const UInt8* tok, Size offset) { return SInt16(platform::ReadBE16(tok + offset)); }

double TokenReal(const UInt8* tok) {
  double d;
  std::memcpy(&d, tok + 4, sizeof d);
  return d;
}

bool TokenReferenceName(const UInt8* tok, ReferenceName* out) {
  // A reference is a name of at least five bytes whose first character is 2: that marker, then two
  // numbers of two bytes. On false, out is left as it was.
  if (!IsNameKind(tok[0]) || tok[2] < 5 || tok[3] != 2) return false;
  out->resourceId = SInt16(platform::ReadBE16(tok + 4));
  out->index = SInt16(platform::ReadBE16(tok + 6));
  return true;
}

// Clears the whole record first. The other builders count on this, since bytes they do not set,
// such as the padding after a string, are copied into the line.
void MakeMarkToken(CodeToken* tok, UInt8 kind) {
  *tok = CodeToken{};
  tok->bytes[0] = kind;
}

void MakeOperatorToken(CodeToken* tok, UInt8 code) {
  MakeMarkToken(tok, kTokOperator);
  tok->bytes[2] = code;
}

void MakeCommandToken(CodeToken* tok, SInt16 command) {
  MakeMarkToken(tok, kTokCommand);
  platform::WriteBE16(tok->bytes + 2, UInt16(command));
}

void MakeParameterToken(CodeToken* tok, SInt16 number) {
  MakeMarkToken(tok, kTokParameter);
  platform::WriteBE16(tok->bytes + 2, UInt16(number));
}

void MakeNameToken(CodeToken* tok, UInt8 kind, ConstStr255Param name) {
  MakeMarkToken(tok, kind);
  const UInt8 n = std::min<UInt8>(name[0], 31);
  tok->bytes[2] = n;
  std::memcpy(tok->bytes + 3, name + 1, n);
}

void MakeReferenceNameToken(CodeToken* tok, UInt8 kind, ReferenceName ref) {
  MakeMarkToken(tok, kind);
  tok->bytes[2] = 5;
  tok->bytes[3] = 2;
  platform::WriteBE16(tok->bytes + 4, UInt16(ref.resourceId));
  platform::WriteBE16(tok->bytes + 6, UInt16(ref.index));
}

void MakeTextToken(CodeToken* tok, UInt8 kind, ConstStr255Param text) {
  MakeMarkToken(tok, kind);
  // The cap keeps the text inside the record: five leading bytes and 80 characters make 85 of its
  // 88. Byte 2 stays free for the sub-kind of a string constant.
  const UInt8 n = std::min<UInt8>(text[0], 80);
  tok->bytes[4] = n;
  std::memcpy(tok->bytes + 5, text + 1, n);
}

void MakeStringConstantToken(CodeToken* tok, ConstStr255Param text) {
  MakeTextToken(tok, kTokConstant, text);
  tok->bytes[2] = kConstString;
}

void MakeRealConstantToken(CodeToken* tok, double value) {
  MakeMarkToken(tok, kTokConstant);
  tok->bytes[2] = kConstReal;
  // Host byte order, unlike the other numbers; WriteStored converts it when the token is appended.
  std::memcpy(tok->bytes + 4, &value, sizeof value);
}

void MakeDateConstantToken(CodeToken* tok, SInt16 day, SInt16 month, SInt16 year) {
  MakeMarkToken(tok, kTokConstant);
  tok->bytes[2] = kConstDate;
  platform::WriteBE16(tok->bytes + 4, UInt16(day));
  platform::WriteBE16(tok->bytes + 6, UInt16(month));
  platform::WriteBE16(tok->bytes + 8, UInt16(year));
}

void MakeLongConstantToken(CodeToken* tok, UInt8 subKind, SInt32 value) {
  MakeMarkToken(tok, kTokConstant);
  tok->bytes[2] = subKind;
  platform::WriteBE32(tok->bytes + 4, UInt32(value));
}

void MakeInt64ConstantToken(CodeToken* tok, SInt64 value) {
  MakeMarkToken(tok, kTokConstant);
  tok->bytes[2] = kConstInt64;
  platform::WriteBE64(tok->bytes + 4, UInt64(value));
}

// The field number is stored before the table number, the reverse of the parameters. The path may
// be null when pathLength is 0 or less, and is cut to (88 - 8) / 2 = 40 entries.
void MakeFieldToken(CodeToken* tok, SInt16 table, SInt16 field, const SInt16* path,
                    SInt16 pathLength) {
  MakeMarkToken(tok, kTokField);
  platform::WriteBE16(tok->bytes + 2, UInt16(field));
  platform::WriteBE16(tok->bytes + 4, UInt16(table));
  const SInt16 n = std::clamp<SInt16>(pathLength, 0, SInt16((kCodeTokenSize - 8) / 2));
  platform::WriteBE16(tok->bytes + 6, UInt16(n));
  for (SInt16 i = 0; i < n; ++i) platform::WriteBE16(tok->bytes + 8 + 2 * i, UInt16(path[i]));
}

Handle NewTokenizedLine() { return NewHandleClear(kLineHeaderSize + kLineSlack); }

SInt16 LineLength(Handle line) { return SInt16(platform::ReadBE16(*line + kLineWordLength)); }

void SetLineLength(Handle line, SInt16 length) {
  platform::WriteBE16(*line + kLineWordLength, UInt16(length));
}

namespace {

// Bytes of tokens that may be read: L, bounded by what the handle holds, so
// that damaged stored code never makes a reader go past the handle.
Size ReadableLength(Handle line) {
  if (line == nullptr || *line == nullptr) return 0;
  const Size handleSize = GetHandleSize(line);
  if (handleSize < kLineHeaderSize) return 0;
  const SInt16 l = LineLength(line);
  if (l <= 0) return 0;
  return std::min<Size>(Size(l), handleSize - kLineHeaderSize);
}

}  // namespace

void NextToken(Handle line, CodeToken* tok, SInt16* pos) {
  const Size length = ReadableLength(line);
  if (*pos < 0 || Size(*pos) >= length) {
    MakeMarkToken(tok, kTokEndOfLine);
    return;
  }
  const UInt8* at = StreamOf(line) + *pos;
  const Size size = SizeWithin(at, length - Size(*pos));
  // With the position unmoved, a loop that stops at end-of-line ends here, and a repeated call
  // gives the same answer.
  if (size == 0) {
    MakeMarkToken(tok, kTokEndOfLine);
    return;
  }
  *tok = CodeToken{};
  if (IsRealConstant(at)) {
    StoredRealToRecord(at, tok);
  } else {
    std::memcpy(tok->bytes, at, std::min<Size>(size, kCodeTokenSize));
  }
  *pos = SInt16(*pos + SInt16(size));
}

const UInt8* ReadToken(Handle line, SInt16* pos) {
  const Size length = ReadableLength(line);
  if (*pos < 0 || Size(*pos) >= length) return gEndOfLineToken;
  const UInt8* at = StreamOf(line) + *pos;
  const Size size = SizeWithin(at, length - Size(*pos));
  if (size == 0) return gEndOfLineToken;
  *pos = SInt16(*pos + SInt16(size));
  // The position has already moved past the undefined token, so the caller sees an end of line but
  // a further call would read what follows.
  if (!IsDefinedKind(at[0])) return gEndOfLineToken;
  if (IsRealConstant(at)) {
    RealSlots& slots = TokRealSlots();
    CodeToken* slot = &slots.slots[slots.next % 16];
    slots.next = (slots.next + 1) % 16;
    StoredRealToRecord(at, slot);
    return slot->bytes;
  }
  return at;
}

void ResetTokenizedCodeForTests() { TokRealSlots() = RealSlots{}; }

OSErr AppendToken(Handle line, const CodeToken& tok) {
  if (!IsDefinedKind(tok.bytes[0])) return noErr;
  const Size size = TokenStoredSize(tok.bytes, kCodeTokenSize);
  const Size l = Size(std::max<SInt16>(LineLength(line), 0));
  SetHandleSize(line, kLineHeaderSize + l + size + kLineSlack);
  if (OSErr err = MemError(); err != noErr) return err;
  // The address is taken after the resize, which may move the block. The length is written last,
  // so the early return above leaves the old tokens and their count in agreement.
  UInt8* const at = reinterpret_cast<UInt8*>(*line) + kLineHeaderSize + l;
  WriteStored(tok, at, size);
  // The slack travels with the line into method resources and report
  // files: it must not carry whatever the heap held before.
  std::memset(at + size, 0, kLineSlack);
  SetLineLength(line, SInt16(l + size));
  return noErr;
}

void AppendTokenGrowing(Handle line, const CodeToken& tok) {
  if (!IsDefinedKind(tok.bytes[0])) return;
  const Size size = TokenStoredSize(tok.bytes, kCodeTokenSize);
  const Size l = Size(std::max<SInt16>(LineLength(line), 0));
  SInt32 capacity = SInt16(platform::ReadBE16(*line + kLineWordBreakOrNext));
  // The capacity counts header and slack too. At 1024, a command of 4 bytes fits after 1000 bytes
  // of tokens (1000 + 4 + 4 + 16 = 1024), but after 1004 the line grows to 2048.
  if (Size(capacity) < l + size + kLineSlack + kLineHeaderSize) {
    const Size before = GetHandleSize(line);
    capacity += 1024;
    platform::WriteBE16(*line + kLineWordBreakOrNext, UInt16(capacity));
    SetHandleSize(line, Size(capacity));
    if (MemError() != noErr) {
      // Without this the line would claim room it did not get, and later appends would skip the
      // resize.
      platform::WriteBE16(*line + kLineWordBreakOrNext, UInt16(capacity - 1024));
      return;
    }
    if (Size(capacity) > before) std::memset(*line + before, 0, size_t(Size(capacity) - before));
  }
  if (Size(GetHandleSize(line)) < kLineHeaderSize + l + size) return;
  WriteStored(tok, reinterpret_cast<UInt8*>(*line) + kLineHeaderSize + l, size);
  SetLineLength(line, SInt16(l + size));
}

void ReadOldFormatToken(Handle line, CodeToken* tok, SInt16* pos) {
  const Size length = ReadableLength(line);
  if (*pos < 0 || Size(*pos) >= length) {
    MakeMarkToken(tok, kTokEndOfLine);
    return;
  }
  const UInt8* at = StreamOf(line) + *pos;
  const Size available = length - Size(*pos);
  const UInt8 kind = at[0];
  Size size = 0;
  if (kind > kTokInterprocessVar) {
    MakeMarkToken(tok, kTokEndOfLine);
    return;
  }
  if (kind == kTokProcessVar || kind == kTokLocalVar || kind == kTokInterprocessVar) {
    // Old variable names have fixed widths: 3 leading bytes and room for 5 characters make 8,
    // longer names take 14. When the length byte is out of reach, 14 exceeds what is left and the
    // token is refused below.
    size = (available > 2 && at[2] <= 5) ? 8 : 14;
  } else if (kind == kTokMethodName || kind == kTokPluginRoutine) {
    size = 18;
  } else {
    size = TokenStoredSize(at, available);
  }
  if (size > available) {
    MakeMarkToken(tok, kTokEndOfLine);
    return;
  }
  *tok = CodeToken{};
  if (IsRealConstant(at)) {
    StoredRealToRecord(at, tok);
  } else {
    std::memcpy(tok->bytes, at, std::min<Size>(size, kCodeTokenSize));
  }
  // The count in the record is cut, but the position moves by the full stored size: a path of 7
  // skips 22 bytes and would be appended again as 18.
  if (kind == kTokField && TokenWord(tok->bytes, 6) > 5) platform::WriteBE16(tok->bytes + 6, 5);
  *pos = SInt16(*pos + SInt16(size));
}

// The old line is not changed, the new one belongs to the caller, and newLine is null after a
// failure. A token that does not fit its line ends the loop like a normal end, so the tokens
// before it are kept.
OSErr ConvertOldFormatLine(Handle oldLine, Handle* newLine) {
  *newLine = nullptr;
  Handle line = NewTokenizedLine();
  if (line == nullptr) return MemError();
  // Words 0, 4, 8, 10, 12, 14 and byte 6 carry over; L starts at 0 and byte 7
  // does not.
  if (GetHandleSize(oldLine) >= Size(kLineHeaderSize)) {
    for (Size off : {Size(0), Size(4), Size(8), Size(10), Size(12), Size(14)})
      std::memcpy(*line + off, *oldLine + off, 2);
    (*line)[6] = (*oldLine)[6];
  }
  SInt16 pos = 0;
  for (;;) {
    CodeToken tok;
    ReadOldFormatToken(oldLine, &tok, &pos);
    if (tok.bytes[0] == kTokEndOfLine) break;
    // AppendToken measures by the current rules, which is where the fixed widths go: the name "ab"
    // shrinks from 8 bytes to 6. An undefined kind 10 is dropped here.
    if (OSErr err = AppendToken(line, tok); err != noErr) {
      DisposeHandle(line);
      return err;
    }
  }
  *newLine = line;
  return noErr;
}

}  // namespace language

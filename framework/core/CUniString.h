// CUniString: the shared copy-on-write UTF-16 string of the formula tools,
// the token-to-text writer, the quick-report templates and the import/export
// loop.
//
// A string is one pointer to the characters of a buffer that starts, 12 bytes
// earlier, with a header of three signed 32-bit words: reference count,
// length and capacity (CUniStringHeader). Copies share a buffer and raise its
// count; a string writes only after making the buffer its own
// (CopyBeforeWrite, AllocBeforeWrite, GetBuffer), so a change is never seen
// through another string. Every empty string points at one static buffer
// whose count is -1; a negative count in general marks a buffer that is never
// shared (assignment copies its characters instead). The unit at index length
// is always 0; zero units may also stand inside the text.
//
// Positions and counts are 0-based UTF-16 units; searches answer -1 when
// nothing is found. Buffers come from the program-wide allocator; running out
// of memory is reported only by the boolean answers, as each operation says.
// Reference counts are plain fields: strings belong to one process at a time.
#pragma once

#include <cstdarg>

#include "platform/MacTypes.h"

struct CUniStringHeader {
  SInt32 refCount;  // sharers; negative: never share
  SInt32 length;    // units of text, not counting the terminating zero
  SInt32 capacity;  // most units the buffer holds, not counting the zero
};
static_assert(sizeof(CUniStringHeader) == 12, "the header is three 32-bit words");

class CUniString {
 public:
  // The empty string: points at the shared empty buffer.
  CUniString();
  // Shares other's buffer (its count + 1); copies a never-shared buffer.
  CUniString(const CUniString& other);
  // From a zero-terminated Mac Roman string (FromMacCString); null gives "".
  explicit CUniString(const char* macText);
  // count copies of ch; empty when count < 1.
  CUniString(UniChar ch, SInt32 count);
  ~CUniString();

  // Shares other's buffer unless either side must not share (then copies).
  CUniString& operator=(const CUniString& other);

  SInt32 GetLength() const { return Header()->length; }
  bool IsEmpty() const { return GetLength() == 0; }
  // The characters, zero-terminated; never null. Valid until the next change.
  const UniChar* GetChars() const;
  // The unit at index; the caller keeps 0 <= index <= length.
  UniChar operator[](SInt32 index) const { return GetChars()[index]; }

  // Same as the destructor's work: lets go of the buffer, leaving "".
  void ReleaseText() { Release(); }
  // Empties the text; a never-shared buffer is kept with length 0.
  void Clear();

  // Buffer management. AllocBuffer points the string at a new buffer for
  // length units (length 0: the shared empty one); false, with the pointer
  // unchanged, when memory runs out. The new characters are not initialised.
  bool AllocBuffer(SInt32 length);
  // Drops this string's share; the buffer is freed by its last sharer.
  void Release();
  // Makes the buffer this string's own, copying shared text; false (and the
  // string empty) when memory runs out.
  bool CopyBeforeWrite();
  // Makes room for length units in an own buffer; the old text is not kept.
  bool AllocBeforeWrite(SInt32 length);
  // An own buffer of at least minLength units holding the text; null when
  // memory runs out (the string is then unchanged). Between GetBuffer and
  // ReleaseBuffer the caller may write up to the buffer's capacity.
  UniChar* GetBuffer(SInt32 minLength);
  // Ends direct writing: the length becomes newLength, or the position of the
  // first zero unit when newLength is -1.
  void ReleaseBuffer(SInt32 newLength = -1);

  // Assignment from data; each replaces the text and answers false (leaving
  // the string empty) when memory runs out.
  bool FromUniChars(SInt32 count, const UniChar* chars);
  bool FromUniCharsAt(const UniChar* chars, SInt32 count) { return FromUniChars(count, chars); }
  bool FromUniCString(const UniChar* s);
  bool FromUniChar(UniChar ch);
  // Zero-terminated Mac Roman text.
  bool FromMacCString(const char* s);
  // Zero-terminated Windows Latin text.
  bool FromCString(const char* s);
  // A length-prefixed string: Windows Latin when ansi, else Mac Roman.
  bool FromPStringInCharSet(const unsigned char* p, bool ansi);
  bool FromPString(const unsigned char* p) { return FromPStringInCharSet(p, false); }
  // length bytes of Mac Roman (charSet 0) or Windows Latin (1), or length
  // UTF-16 units (2); any other set gives the empty text.
  bool FromChars(const void* src, SInt32 length, SInt32 charSet);
  // Item index of the 'STR#' resource listId, as Mac Roman; "" when missing.
  bool LoadIndString(SInt16 listId, SInt16 index);

  // Appending. When the text must move, the old buffer is released only after
  // the copy, so a string may append itself. No memory: unchanged.
  void AppendUniChars(SInt32 count, const UniChar* chars);
  void Append(const CUniString& other);
  void AppendUniCString(const UniChar* s);
  void AppendUniChar(UniChar ch);
  // s is Windows Latin.
  void AppendCString(const char* s);
  // a followed by b in one new buffer ("" when memory runs out).
  static CUniString Concat(const CUniString& a, const CUniString& b);

  // Editing; when the buffer cannot be made this string's own, the string
  // is left empty and nothing more happens.
  // Inserts ch at index (clamped to 0..length); answers the new length.
  SInt32 InsertUniChar(SInt32 index, UniChar ch);
  // Removes count units from index (index clamped at 0; a run past the end
  // stops at the end); nothing when count <= 0 or index >= length.
  void Delete(SInt32 index, SInt32 count);
  // Replaces every non-overlapping occurrence of find; answers how many there
  // were. Text behind embedded zero units is searched too. An empty find
  // answers 0. No memory to grow: the count is answered, nothing replaced.
  SInt32 ReplaceAll(const UniChar* find, const UniChar* replacement);
  // Both texts zero-terminated Mac Roman.
  SInt32 ReplaceAll(const char* find, const char* replacement);
  // Occurrences found regardless of case and accents.
  SInt32 ReplaceAllNoCase(const CUniString& find, const CUniString& replacement);

  // Sub-strings; a result covering the whole text shares this buffer.
  CUniString Left(SInt32 count) const;
  CUniString Right(SInt32 count) const;
  CUniString Mid(SInt32 pos, SInt32 count) const;
  CUniString MidToEnd(SInt32 pos) const { return Mid(pos, GetLength() - pos); }

  // ch is widened with its sign, so only 0..127 can match; 0 finds the first
  // zero unit. -1 when start >= length or nothing is found before a zero unit.
  SInt32 FindChar(char ch) const { return FindCharFrom(ch, 0); }
  SInt32 FindCharFrom(char ch, SInt32 start) const;
  // First position >= start of sub, case and accents ignored; 0 for an empty
  // sub; -1 when start > length or not found.
  SInt32 FindNoCase(const CUniString& sub, SInt32 start) const;

  // Conversions out: at most size - 1 bytes of text; false when the text did
  // not all fit (what fitted is written and described).
  // Length-prefixed Mac Roman (line separators become CR); size <= 256.
  bool ToPString(unsigned char* out, SInt32 size) const;
  // Length-prefixed Windows Latin (line separators become CR LF); size <= 256.
  bool ToPStringAlt(unsigned char* out, SInt32 size) const;
  // Zero-terminated Mac Roman.
  bool ToMacCString(char* out, SInt32 size) const;
  // Zero-terminated Windows Latin.
  bool ToCString(char* out, SInt32 size) const;
  // A new framework block holding the text in Mac Roman, without a zero;
  // null when memory runs out. The caller disposes it.
  Handle NewCStringBlock() const;

  // printf-style formatting; %s and %S take zero-terminated UTF-16 strings.
  // The result passes through Windows Latin. It is measured before it is
  // written, so no argument can make it overflow.
  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);

 private:
  friend const CUniStringHeader* GetWideStringHeader(const CUniString* s);

  CUniStringHeader* Header() const;
  UniChar* Chars() const;
  bool IsSharedEmpty() const;
  void PointAtEmpty();
  // Replaces the buffer by a new one of capacity for newLength units holding
  // the current text; false when memory runs out (nothing changes then).
  bool GrowTo(SInt32 newLength);
  SInt32 ReplaceAllWith(const UniChar* find, SInt32 f, const UniChar* replacement, SInt32 r,
                        bool noCase);
  bool AssignConverted(const UInt8* bytes, SInt32 count, bool ansi);

  UniChar* fChars;
};

// The 12-byte header standing before s's characters; the shared empty
// buffer's header when s or its character pointer is null. Allocates nothing.
const CUniStringHeader* GetWideStringHeader(const CUniString* s);

// Compares two zero-terminated texts unit by unit, each unit as a signed
// 16-bit number: -1 when a sorts first, 1 when b does, 0 when equal.
int CompareUniCStrings(const UniChar* a, const UniChar* b);

// Finds the first well-formed tag at or after start: "<!--" (comment) or "<",
// then "/" when closing, the name (case and accents ignored), an optional ";"
// with a decimal number, then "-->" (comment) or ">". Answers its position,
// with *outLength its length and *outNumber the number (each when given, 0
// when absent); -1 when there is none.
SInt32 FindTemplateTag(const CUniString& text, SInt32 start, const CUniString& name,
                       SInt32* outLength, bool closing, SInt32* outNumber, bool comment);

// Puts into section the text between the first opening tag of name at or
// after start and the next closing tag; answers the position behind the
// closing tag, -1 without an opening tag, -2 without a closing one (section
// stays empty then).
SInt32 ExtractTemplateSection(const CUniString& text, SInt32 start, const CUniString& name,
                              SInt32* outNumber, CUniString& section, bool comment);

// Skips embedded marks from index: a unit v below 5 followed by v + 1 more
// units. Answers the first index that starts no mark, or the length.
SInt32 SkipEmbeddedMarks(const CUniString& text, SInt32 index);

// VString: the abstract string value of the framework, and the interface that
// the six string classes answer (UTF-16: VStr<N>, VText; Mac Roman: VMacStr<N>,
// VMacText; Windows Latin: VAnsiStr<N>, VAnsiText).
//
// Every text that moves between the program's layers travels as a VString. A
// string is a value of kind 8: it parses itself as a number, date or time,
// takes the text of any other value, compares, clones and streams itself.
//
// Invariants every class keeps:
// - The characters are followed by one zero unit after every operation that
//   sets a length (SetLength writes it). An unbounded string emptied without
//   shrinking keeps its old storage untouched.
// - Copies between strings go through the zero-terminated appenders, so a text
//   holding a zero character is copied only up to it.
// - The length never exceeds the capacity: appenders, FromUniText and Insert
//   keep what fits and drop the rest silently; SetLength, Replace and
//   InsertUniChar refuse instead.
// - Positions are 1-based. Making a string null empties it; the appenders and
//   FromUniText leave the null flag alone.
//
// Character-set codes: 0 Mac Roman, 1 Windows Latin, 2 UTF-16 (host order),
// 3 UTF-8 (outside encoding of byte blocks only), -1 the receiving string's own
// set. Class codes: 1 VStr<N>, 2 VText, 3 VMacStr<N>, 4 VMacText, 5 VAnsiStr<N>,
// 6 VAnsiText.
//
// The operations live in files named after their concern: VString.cpp (the
// value interface, streams and memory form), VStringConvert.cpp (character-set
// conversions in and out), VStringCompare.cpp (collation, search, rewriting),
// VStringNumberText.cpp (number, date and time text), VStringFactory.cpp
// (creation by class code, string lists).
#pragma once

#include <cstdarg>
#include <initializer_list>

#include "framework/core/VValue.h"
#include "platform/CFString.h"
#include "platform/MacTypes.h"

class VIntlMgr;
class VResourceFile;
class VDate;

// Character-set codes of strings and byte blocks.
enum : SInt32 {
  kCharSetOwn = -1,
  kCharSetMacRoman = 0,
  kCharSetWindowsLatin = 1,
  kCharSetUTF16 = 2,
  kCharSetUTF8 = 3,
};

// String class codes, as stored ahead of a tagged string and given to NewStringOfClass.
enum : SInt32 {
  kStringClassStr = 1,
  kStringClassText = 2,
  kStringClassMacStr = 3,
  kStringClassMacText = 4,
  kStringClassAnsiStr = 5,
  kStringClassAnsiText = 6,
};

// Answer of ReadFromStream for a stored empty string: not a failure.
constexpr SInt32 kStringReadEmpty = -3;
// Answer of ReadFromStream when the stored text does not fit the string.
constexpr SInt32 kStringTooLong = 100;

// The capacity of the unbounded classes.
constexpr SInt32 kUnboundedCapacity = 2147483647;

// One argument of VString::FormatWithArgs: a string (%S), a 32-bit integer
// (%d) or a zero-terminated Mac Roman string (%s).
struct VStringFormatArg {
  enum Kind { kString, kLong, kCString } kind;
  const VString* string = nullptr;
  SInt32 number = 0;
  const char* cString = nullptr;
  VStringFormatArg(const VString& s) : kind(kString), string(&s) {}
  VStringFormatArg(const VString* s) : kind(kString), string(s) {}
  VStringFormatArg(SInt32 n) : kind(kLong), number(n) {}
  VStringFormatArg(const char* s) : kind(kCString), cString(s) {}
};

class VString : public VValueSingle {
 public:
  VString();
  ~VString() override;

  // Gives the string the manager of a dialect (counted); text taken into a
  // UTF-16 string from 8-bit sources converts through it.
  void SetDialect(SInt32 dialect);
  // The string's own manager, or null (the default manager then applies).
  VIntlMgr* GetOwnIntlMgr() const { return fIntlMgr; }
  // The most characters the string can hold.
  SInt32 GetCapacity() const { return fCapacity; }

  // ---- VObject: the stream form (see VString.cpp).
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // ---- VValue, as strings answer it.
  // A new string of the same class (see each class for the null flag).
  VString* Clone() const override = 0;
  bool IsSortable() const override { return true; }
  void SetNull(bool null, SInt32 index = -1) override;
  void Clear(SInt32 index = -1) override;
  VValueKind GetValueKind() const override { return kValueKindString; }
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt64 GetLong8(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetDate(DateRecord& date, SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromLong8(SInt64 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromDate(const DateRecord& date, SInt32 index = -1) override;
  void FromString(const VString& source, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  const void* LoadFromPtr(const void* address) override;
  void* WriteToPtr(void* address) const override;
  SInt32 GetSpace() const override;
  using VValueSingle::LoadFromPtr;

  // ---- Identity.
  virtual bool IsUniCode() const = 0;
  virtual bool IsAnsi() const = 0;
  virtual bool IsMacRoman() const = 0;
  // True for the unbounded classes (codes 2, 4, 6).
  virtual bool IsText() const = 0;
  virtual SInt32 GetCharSet() const = 0;
  virtual SInt16 GetBytesPerChar() const = 0;
  virtual SInt32 GetStringClass() const = 0;

  // ---- Storage.
  // Length 0; the null flag is untouched. Fixed-capacity classes always write
  // the zero unit; unbounded ones only with shrink, which also gives their
  // storage back down to its minimum.
  virtual void SetEmpty(bool shrink) = 0;
  virtual SInt32 GetLength() const = 0;
  virtual void NullTerminate() = 0;
  // Address of the first character, valid until UnlockBuffer. Locks do not
  // nest: one UnlockBuffer ends them all. Never resize a locked string.
  virtual void* LockBuffer() const = 0;
  virtual void UnlockBuffer() const {}
  virtual bool IsString() const { return true; }

  // ---- Text in.
  // Replaces the content by count units from chars[start], cut at the
  // capacity; mgr (or the default) converts for byte strings. Null flag kept.
  virtual void FromUniText(const UniChar* chars, SInt32 start, SInt32 count, VIntlMgr* mgr) = 0;
  // Replaces the content by count converted bytes from bytes + start, in set
  // 0, 1, 3 or -1 (own); all or nothing.
  virtual void FromBlock(const void* bytes, SInt32 start, SInt32 byteCount, SInt32 charSet,
                         VIntlMgr* mgr) = 0;
  // The characters as a CFString the caller releases.
  virtual CFStringRef MakeCFString() const { return nullptr; }
  virtual CFMutableStringRef MakeMutableCFString() const;
  virtual void AppendUniCString(const UniChar* text) = 0;
  // A UTF-16 string whose first unit is its count.
  virtual void AppendUniStr255(const UniChar* text) = 0;
  virtual void AppendPString(const unsigned char* text, SInt32 charSet) = 0;
  virtual void AppendCString(const char* text, SInt32 charSet) = 0;
  virtual void AppendChar(char c, SInt32 charSet) = 0;
  // Appends when there is room; else nothing.
  virtual void AppendUniChar(UniChar c) = 0;

  // ---- Editing (positions 1-based; counts 0 or more).
  // Keeps count characters from pos; pos past the end clears (not null).
  virtual void KeepSubString(SInt32 pos, SInt32 count) = 0;
  // Inserts before pos; nothing when the string is full.
  virtual void InsertUniChar(UniChar c, SInt32 pos) = 0;
  // Inserts other's text before pos (clamped to 1 .. length + 1); the result
  // keeps at most capacity characters, dropping the end of the old text first.
  virtual void Insert(const VString& other, SInt32 pos) = 0;
  // Puts other's text in place of count characters from pos; nothing when pos
  // is past the end or the result would not fit (the string stays as it was).
  virtual void Replace(const VString& other, SInt32 pos, SInt32 count) = 0;
  virtual void Remove(SInt32 pos, SInt32 count) = 0;

  // ---- Search.
  // First position at or after start where other occurs under the collation
  // comparison (tolerant unless diacritical); 0 when none.
  virtual SInt32 Find(const VString& other, SInt32 start, bool diacritical) const;
  virtual bool BeginsWith(const VString& other, bool diacritical) const;
  virtual bool EndsWith(const VString& other, bool diacritical) const;
  // Next position holding exactly c, from start towards the end (or the start).
  virtual SInt32 FindUniChar(UniChar c, SInt32 start, bool backwards) const = 0;
  // 0 when pos is outside 1 .. length.
  virtual UniChar GetUniChar(SInt32 pos) const = 0;
  virtual void SetUniChar(SInt32 pos, UniChar c) = 0;
  // False beyond the capacity or when the storage cannot grow; else sets the
  // length and writes the zero unit after it.
  virtual bool SetLength(SInt32 length) = 0;

  // ---- Character-set conversions (VStringConvert.cpp). Each From* empties,
  // appends, then clears the null flag (FromMacCString leaves it).
  void FromPString(const unsigned char* text);
  void FromPStringInCharSet(const unsigned char* text, SInt32 charSet);
  void FromCString(const char* text, SInt32 charSet);
  void FromMacCString(const char* text);
  void FromAnsiCString(const char* text);
  void FromUniCString(const UniChar* text);
  void FromUniStr255(const UniChar* text);
  void FromUniChar(UniChar c);
  void FromChar(char c, SInt32 charSet);
  // Null flag and text of source (a null source empties this one and stops).
  void AssignString(const VString& source);
  // Appends source's text; the null flag is untouched.
  void AppendString(const VString& source);
  // Takes the CFString's text in canonical composition (NFC).
  void FromCFString(CFStringRef cf);
  // Out into caller buffers; text that does not fit is cut without report.
  // Same-set copies take up to max (size - 1 for C strings), conversions one
  // less (room for a CR LF).
  void ToPString(unsigned char* out, SInt32 max, SInt32 charSet) const;
  void ToCString(char* out, SInt32 size, SInt32 charSet, VIntlMgr* mgr = nullptr) const;
  // Answers the bytes written; set 3 gives UTF-8.
  SInt32 ToBlock(void* out, SInt32 size, SInt32 charSet) const;
  void ToUniStr255(UniChar* out, SInt32 room) const;
  void ToUniCString(UniChar* out, SInt32 size) const;
  // Answers the units written.
  SInt32 ToUniBuffer(UniChar* out, SInt32 start, SInt32 size, VIntlMgr* mgr = nullptr) const;
  // A new memory-manager block holding the converted text (null on failure).
  Handle NewTextBlock(SInt32 charSet, bool terminate) const;
  // Fills block with the converted text, sized exactly (plus the terminator
  // when asked); false when the block cannot be sized.
  bool ToTextBlock(Handle block, SInt32 charSet, bool terminate) const;
  // The first four Mac Roman characters packed big-endian ('TEXT').
  void ToOSType(OSType* out) const;

  // ---- Comparison, search and rewriting (VStringCompare.cpp). -1 when this
  // string sorts first, 0 when equal, 1 when after.
  SInt32 CompareStrings(const VString& other, bool diacritical) const;
  SInt32 CompareStringsNoWildcard(const VString& other, bool diacritical) const;
  SInt32 CompareWithCString(const char* text, SInt32 charSet, bool diacritical) const;
  SInt32 CompareWithUniCString(const UniChar* text, bool diacritical) const;
  SInt32 CompareWithPString(const unsigned char* text, SInt32 charSet, bool diacritical) const;
  // Length first, then the first tolerant difference, signed from text's side.
  SInt32 CompareCStringExact(const char* text) const;
  SInt32 CountChar(char macRomanChar) const;
  bool ContainsCString(const char* macRomanText) const;
  // Replaces up to maxCount occurrences (negative: no limit) from start; each
  // search resumes after the inserted text.
  void ReplaceOccurrences(const VString& what, const VString& by, SInt32 start, SInt32 maxCount);
  // Substitutes %S, %d and %s by the arguments in order; %% stays as it is.
  void FormatWithArgs(std::initializer_list<VStringFormatArg> args);
  bool RemoveLeadingChar(UniChar c);
  void MapCharsThroughTable(bool strict);
  void MapCharsThroughUpperTable(bool strict);

  // ---- Number, date and time text (VStringNumberText.cpp).
  void AppendLong(SInt32 value, SInt32 format);
  void AppendULong(UInt32 value, SInt32 format);
  void AppendLong8(SInt64 value, SInt32 format);
  void AppendReal(double value, SInt32 format);
  void FromLongFormatted(SInt32 value, SInt32 format);
  void FromULong(UInt32 value, SInt32 format);
  void FromRealFormatted(double value, SInt32 format);
  double ParseReal(UniChar decimalSeparator) const;
  // Date and time text; each setter empties the string first, so the result
  // is not null. The formats are those of DateToText and TimeToText.
  void AppendDateText(const DateRecord& date, SInt16 format);
  void FromDateFormatted(const VDate& date, SInt16 format);
  void SetDateText(const DateRecord& date, SInt16 format);
  void SetDateValue(const VDate& date);
  void AppendTimeText(const VValue& time, SInt16 format);
  // Appends the time (the value's seconds) in the time format, as
  // FromDateFormatted does for dates.
  void FromTimeFormatted(const VValue& time, SInt16 format);
  void SetTimeValue(const VValue& time);
  void SetTimeText(SInt32 seconds, SInt16 format);
  void ApplyTextFormat(const VValue& format);
  void ApplyNumberFormat(const VValue& format);

  // ---- Resources (VStringFactory.cpp).
  // Item (1-based; 0 = the 'STR ' resource) of the 'STR#' list listId, or of
  // the list named listName when given. Empty and not null when missing.
  void LoadIndString(VResourceFile* file, SInt32 listId, SInt32 item, const VString* listName);

 protected:
  SInt32 fCapacity = 0;

 private:
  VIntlMgr* fIntlMgr = nullptr;
};

// A temporary UTF-16 view of any string: the string itself when it is UTF-16,
// else a copy (VStr<255> up to limit characters, VText beyond) made by
// AssignString. Used wherever an operation works on UTF-16 text.
class VUniCopy {
 public:
  VUniCopy(const VString& source, SInt32 shortLimit = 255);
  ~VUniCopy();
  VUniCopy(const VUniCopy&) = delete;
  VUniCopy& operator=(const VUniCopy&) = delete;
  const VString& Get() const { return *fString; }

 private:
  const VString* fString;
  VString* fOwned = nullptr;
};

// Locks a string's characters for the scope.
class StStringLocker {
 public:
  explicit StStringLocker(const VString& s) : fString(s), fChars(s.LockBuffer()) {}
  ~StStringLocker() { fString.UnlockBuffer(); }
  StStringLocker(const StStringLocker&) = delete;
  StStringLocker& operator=(const StStringLocker&) = delete;
  UniChar* Units() const { return static_cast<UniChar*>(fChars); }
  UInt8* Bytes() const { return static_cast<UInt8*>(fChars); }

 private:
  const VString& fString;
  void* fChars;
};

// The manager a conversion uses: the one given, else Framework().intlMgr, else a
// built-in dialect-1033 manager (strings may be used before start-up).
VIntlMgr* ResolveIntlMgr(VIntlMgr* mgr);

// VIntlMgr: the text services of one dialect: conversion between its 8-bit
// Mac and Windows texts and UTF-16, UTF-8 conversion, comparison and case
// mapping. Managers are shared by reference count; the international root
// (VIntlManagerRoot) makes them and keeps one per dialect.
//
// Conversions step one character at a time through routines chosen by Init
// from the kind of tables the converter has, with a fast path for bytes and
// units below 0x80. Cursors are passed by address and advance; the room is
// the destination's end. A conversion that meets a full destination stops
// before the character that does not fit and answers false.
//
// Collation of UTF-16 text: units up to U+00C0 compare by code (diacritical)
// or by a weight in which a-z weigh as A-Z; other pairs through the Mac text
// comparison, except that units the Mac set lacks compare by code, so two
// different Greek letters never collate as equal. With the wildcard switch
// on, a second text ending in '@' matches every text that starts with the
// rest of it.
//
// Characters without a byte in the target set become '?' through byte
// tables and are left out through range tables (the resource kind).
//
// UTF-8: Utf8ToUni decodes strictly: an ill-formed sequence (bad lead byte,
// missing continuation, overlong form, surrogate, above U+10FFFF) gives one
// U+FFFD and consumes one byte, so malformed text never turns into
// characters it does not hold (an overlong "/" stays harmless to path
// checks); UniToUtf8 writes an unpaired surrogate as U+FFFD.
// ConvertUTF8ToUni, the strings' form, refuses ill-formed input instead.
#pragma once

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/MacTypes.h"

class VIntlConverterData;
class VString;

// Init or Load of a dialect without tables (no converter at all, or a case
// or character-set table missing).
constexpr OSErr kIntlDialectNotFound = -8232;
constexpr OSErr kIntlTableMissingErr = kIntlDialectNotFound;
constexpr SInt32 kDefaultDialect = 1033;
constexpr UniChar kDefaultWildcard = '@';

class VIntlMgr : public VObject, public IRefCountable {
 public:
  // A manager for dialect with nothing loaded yet (see Load and Init).
  explicit VIntlMgr(SInt32 dialect = -2);
  ~VIntlMgr() override;

  // The root's manager of a dialect, made on first use (a dialect that
  // cannot load takes the default manager's tables), with one reference for
  // the caller; null while the international layer is not started.
  static VIntlMgr* GetForDialect(SInt32 dialect);
  // The two script flags of a dialect's manager (dialect 0 or -2 is the
  // default one), false while the international layer is not started. The
  // first is set for the right-to-left scripts (primary languages 1, 13, 32
  // and 41), the second for those and for 57, whose script is complex but
  // runs left to right; both together mean right-to-left text.
  static bool GetDialectFlag(SInt32 dialect);
  static bool GetDialectFlag2(SInt32 dialect);
  static bool IsComplexScriptDialect(SInt32 dialect) { return GetDialectFlag2(dialect); }
  static bool IsRightToLeftDialect(SInt32 dialect) {
    return GetDialectFlag(dialect) && GetDialectFlag2(dialect);
  }
  static bool IsTwoByteScript(SInt32 dialect);

  // Sets the manager up for the dialect; 0, or -8232 when a case or
  // character-set table is missing (the tables that loaded stay).
  OSErr Init(SInt32 dialect);
  // Init with the dialect given at construction.
  OSErr Load() { return Init(fRequested); }

  SInt32 GetDialect() const { return fDialect; }
  SInt16 GetScript() const { return SInt16(fScript); }
  bool IsComplexScript() const { return fComplexScript; }
  bool IsRightToLeft() const { return fRightToLeft; }
  SInt16 GetCharWidth() const;
  VIntlConverterData* GetConverter() const { return fConverter; }
  // The wildcard switch: on after construction; strings turn it off around
  // one comparison (StWildcardOff).
  bool GetWildcardSwitch() const { return fWildcardOn; }
  void SetWildcardSwitch(bool on) { fWildcardOn = on; }
  UniChar GetWildcardChar() const { return fWildcard; }

  // Mac text to UTF-16. Cursors advance; the limit is exclusive; true when
  // the whole count was converted.
  UniChar ConvertChar(UInt8 macByte) const;
  void ConvertOneToUni(const UInt8*& source, UniChar*& dest) const;
  bool ConvertTextRun(const UInt8*& source, UniChar*& dest, const UniChar* limit,
                      SInt32 byteCount) const;
  // Windows text to UTF-16.
  bool ConvertAnsiTextRun(const UInt8*& source, UniChar*& dest, const UniChar* limit,
                          SInt32 byteCount) const;
  bool AnsiTextToUni(const UInt8*& source, UniChar*& dest, const UniChar* limit,
                     SInt32 byteCount) const {
    return ConvertAnsiTextRun(source, dest, limit, byteCount);
  }
  // UTF-16 to Mac text; U+2028 and U+2029 become CR.
  bool ConvertUniCharsCR(const UniChar*& source, UInt8*& dest, const UInt8* limit,
                         SInt32 unitCount) const;
  // Up to a zero unit (not written): true at the zero unit, false when full.
  bool UniCStringToMac(const UniChar*& source, UInt8*& dest, const UInt8* limit) const;
  // UTF-16 to Windows text; U+2028 and U+2029 become CR LF. Stops (false)
  // when the next character's bytes do not fit.
  bool ConvertUniCharsCRLF(const UniChar*& source, UInt8*& dest, const UInt8* limit,
                           SInt32 unitCount) const;
  bool UniCharsToAnsi(const UniChar*& source, UInt8*& dest, const UInt8* limit,
                      SInt32 unitCount) const {
    return ConvertUniCharsCRLF(source, dest, limit, unitCount);
  }
  bool ConvertUniCStringCRLF(const UniChar*& source, UInt8*& dest, const UInt8* limit) const;
  bool UniCStringToAnsi(const UniChar*& source, UInt8*& dest, const UInt8* limit) const {
    return ConvertUniCStringCRLF(source, dest, limit);
  }
  // One unit to one byte of each 8-bit set; false when the set lacks it.
  bool UniCharToMacRoman(UniChar u, UInt8* out) const;
  bool UniCharToWindowsLatin(UniChar u, UInt8* out) const;
  // The strings' UTF-8 forms: false on an invalid sequence; never splitting
  // a character at the size.
  bool ConvertUTF8ToUni(const UInt8* bytes, SInt32 byteCount, SInt32* consumed, UniChar* dest,
                        SInt32 room, SInt32* produced) const;
  void ConvertUniToUTF8(const UniChar* units, SInt32 count, SInt32* consumed, UInt8* dest,
                        SInt32 size, SInt32* produced) const;

  // Decodes UTF-8 until the bytes or the unit room run out. A sequence cut
  // by the end of the bytes is left unread. Always true (malformed input
  // gives U+FFFD, see above).
  static bool Utf8ToUni(const UInt8* bytes, SInt32 byteCount, SInt32* bytesUsed, UniChar* units,
                        SInt32 unitRoom, SInt32* unitsMade);
  // Encodes UTF-16 until the units or the byte room run out; a high
  // surrogate that ends the units is left for the next call. Always true.
  static bool UniToUtf8(const UniChar* units, SInt32 unitCount, SInt32* unitsUsed, UInt8* bytes,
                        SInt32 byteRoom, SInt32* bytesMade);

  // Cuts a length-prefixed string to n bytes, never inside a double-byte character.
  static void TruncatePString(StringPtr s, SInt16 n);

  // -1, 0 or 1 (see the collation rules above).
  SInt32 CompareChars(UniChar a, UniChar b, bool diacritical) const;
  // Zero-terminated UTF-16 strings, null sorting first.
  SInt32 CompareStrings(const UniChar* a, const UniChar* b, bool diacritical) const;
  // Two unit runs (the core of every string comparison, wildcard included).
  SInt32 CompareUnits(const UniChar* a, SInt32 aLen, const UniChar* b, SInt32 bLen,
                      bool diacritical) const;
  // Strings (nulls first); CompareAnyStrings takes byte strings as UTF-16 copies.
  SInt32 CompareStrings(const VString& a, const VString& b, bool diacritical);
  SInt32 CompareAnyStrings(const VString& a, const VString& b, bool diacritical);
  // The weight of a unit below U+00C0 (a-z weigh as A-Z).
  UInt16 GetWeight(UniChar u) const { return u >= 'a' && u <= 'z' ? UInt16(u - 32) : u; }

  // Rewrite units in place through 'upra'/'lwra' (variant: case only) or
  // 'uprn'/'lwrn' (case and accents).
  void ToUpperChars(UniChar* units, SInt32 count, bool variant) const;
  void ToLowerChars(UniChar* units, SInt32 count, bool variant) const;
  void MapToUpperCase(UniChar* units, SInt32 count, bool strict) const {
    ToUpperChars(units, count, strict);
  }
  void MapToLowerCase(UniChar* units, SInt32 count, bool strict) const {
    ToLowerChars(units, count, strict);
  }
  // True for units of 'uset' 2, where report text may break a line.
  bool IsWordBreakChar(UniChar unit) const;

  // The resource detached from the framework's resource file (the caller
  // owns it), or null.
  virtual Handle LoadTableResource(ResType type, SInt16 id);

 private:
  enum Slot { kLwrn, kLwra, kUprn, kUpra, kUset0, kSlotCount = kUset0 + 4 };
  // One character from source (never past end): writes at most one unit.
  using ToUniStep = void (VIntlMgr::*)(const UInt8*& source, const UInt8* end, UniChar*& dest,
                                       bool windows) const;
  // The bytes of one unit into out (*length of them); false when the set
  // has no character for it (out then holds the substitute, if any).
  using FromUniStep = bool (VIntlMgr::*)(UniChar unit, UInt8* out, SInt32* length,
                                         bool windows) const;

  void ByteTableToUni(const UInt8*& source, const UInt8* end, UniChar*& dest, bool windows) const;
  void LeadByteToUni(const UInt8*& source, const UInt8* end, UniChar*& dest, bool windows) const;
  void SequenceToUni(const UInt8*& source, const UInt8* end, UniChar*& dest, bool windows) const;
  bool ByteTableFromUni(UniChar unit, UInt8* out, SInt32* length, bool windows) const;
  bool CodeTableFromUni(UniChar unit, UInt8* out, SInt32* length, bool windows) const;
  bool RangeFromUni(UniChar unit, UInt8* out, SInt32* length, bool windows) const;

  bool ToUni(const UInt8*& source, UniChar*& dest, const UniChar* limit, SInt32 byteCount,
             bool windows) const;
  bool FromUni(const UniChar*& source, UInt8*& dest, const UInt8* limit, SInt32 unitCount,
               bool windows, bool toZero) const;
  bool UnitToByte(UniChar u, UInt8* out, bool windows) const;
  // Validated range table of a slot (count and ranges), or null.
  const UInt8* SlotTable(int slot) const;
  void MapThroughSlot(int slot, UniChar* units, SInt32 count) const;

  ToUniStep fToUni = nullptr;
  FromUniStep fFromUni = nullptr;
  VIntlConverterData* fConverter = nullptr;
  SInt32 fRequested;
  SInt32 fDialect;
  SInt32 fScript = 0;
  UInt32 fTextEncoding = 0;
  bool fComplexScript = false;
  bool fRightToLeft = false;
  UniChar fWildcard = 0x0040;
  bool fWildcardOn = true;
  Handle fTables[kSlotCount] = {};
  void* fLocked[kSlotCount] = {};
};

// Turns a manager's wildcard switch off for a scope, restoring it after.
class StWildcardOff {
 public:
  explicit StWildcardOff(VIntlMgr* mgr);
  ~StWildcardOff();
  StWildcardOff(const StWildcardOff&) = delete;
  StWildcardOff& operator=(const StWildcardOff&) = delete;

 private:
  VIntlMgr* fMgr;
  bool fSaved;
};

// Byte-to-byte conversions between Windows and Mac text by the default
// manager's dialect (see AnsiToMacBytes in IntlDialects.h).
bool ConvertAnsiToMac(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count);
bool ConvertMacToAnsi(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count);

// Walks a counted 8-bit text of a manager's script one character at a time,
// turning byte offsets into character positions. Only one-byte scripts are
// stepped so far, in which every byte is one character.
class VTextBufferIterator : public VObject {
 public:
  // Sets the iterator up over byteLength bytes at start; mgr null means
  // Framework().intlMgr. tableSelector chooses the script's byte-type table.
  VTextBufferIterator(VIntlMgr* mgr, const UInt8* start, SInt32 byteLength,
                      SInt32 tableSelector = 0);
  ~VTextBufferIterator() override;

  // Sets the two-byte flag from the byte at the cursor.
  virtual void ClassifyByte();
  // Steps one character; false (cursor null) once past the end.
  bool Next();
  // The character index of a byte offset; false when the offset is negative,
  // beyond the text or inside a two-byte character.
  bool OffsetToCharIndex(SInt32 byteOffset, SInt32* charIndex);
  void Reset();

  const UInt8* GetCursor() const { return fCursor; }
  SInt32 GetByteOffset() const { return fByteOffset; }
  SInt32 GetCharIndex() const { return fCharIndex; }
  bool IsTwoByte() const { return fTwoByte != 0; }

 private:
  void StepOneByte();

  void (VTextBufferIterator::*fStep)() = &VTextBufferIterator::StepOneByte;
  VIntlMgr* fMgr;
  IRefCountable* fScriptData = nullptr;  // held only for a two-byte script
  const UInt8* fCursor;
  SInt16 fTwoByte = 0;
  SInt32 fByteOffset = 0;
  SInt32 fCharIndex = 0;
  SInt32 fByteLength;
  const UInt8* fStart;
  // Chooses the byte-type table of a two-byte script; the one-byte scripts
  // this program runs have no lead bytes to classify.
  [[maybe_unused]] SInt32 fTableSelector;
};

// The default manager (the default dialect's), which every conversion that
// names no manager uses; null while the international layer is not started.
VIntlMgr* GetDefaultIntlMgr();

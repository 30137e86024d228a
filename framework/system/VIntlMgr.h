// VIntlMgr: the international manager of one dialect (a Windows language id
// such as 1033). It owns the character tables of the dialect's script and
// serves every collation, case mapping and character-set conversion of the
// strings. FrameworkIntlMgr is the program-wide default; managers of other
// dialects come from GetForDialect, counted.
//
// Collation of UTF-16 text (CompareStrings): units below 192 compare by code
// (strict) or by a 192-entry weight table in which a-z weigh as A-Z
// (tolerant); other pairs go through CompareChars, which converts both units to
// Mac Roman and asks RelString. Units that Mac Roman lacks compare by code, so
// two different Greek or Cyrillic letters never collate as equal. While the
// wildcard switch is on, a second text ending in the wildcard character ('@')
// matches every text beginning with the rest of it.
//
// Only one-byte scripts are built: the Roman dialects load the Mac Roman and
// Windows Latin tables of platform/TextEncoding; any other dialect fails to
// load with kIntlDialectNotFound. Case mapping uses the 'lown', 'lowa',
// 'uppn', 'uppa' range tables ('a': case only; 'n': case and accents).
#pragma once

#include <vector>

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/MacTypes.h"

class VString;

// Loading a dialect that has no tables.
constexpr OSErr kIntlDialectNotFound = -8232;
constexpr SInt32 kDefaultDialect = 1033;
constexpr UniChar kDefaultWildcard = '@';

class VIntlMgr : public VObject, public IRefCountable {
 public:
  // A manager for dialect with no tables loaded yet (see Load).
  explicit VIntlMgr(SInt32 dialect);
  ~VIntlMgr() override;

  // Loads the dialect's tables: noErr, or kIntlDialectNotFound.
  OSErr Load();
  // The manager of dialect from the default manager's cache, made and loaded on
  // first use, counted for the caller (who releases it). Falls back on the
  // default manager when the dialect cannot be loaded; null when there is no
  // default manager.
  static VIntlMgr* GetForDialect(SInt32 dialect);

  SInt32 GetDialect() const { return fDialect; }

  // The wildcard switch: on after construction; strings turn it off around one
  // comparison (see StWildcardOff).
  bool GetWildcardSwitch() const { return fWildcardOn; }
  void SetWildcardSwitch(bool on) { fWildcardOn = on; }
  UniChar GetWildcardChar() const { return fWildcard; }

  // Collation of two UTF-16 strings (nulls first), -1, 0 or 1.
  SInt32 CompareStrings(const VString& a, const VString& b, bool diacritical);
  // The same for strings of any sets: byte strings are compared as UTF-16 copies.
  SInt32 CompareAnyStrings(const VString& a, const VString& b, bool diacritical);
  // Collation of two unit runs (the core of CompareStrings, wildcard included).
  SInt32 CompareUnits(const UniChar* a, SInt32 aLen, const UniChar* b, SInt32 bLen,
                      bool diacritical) const;
  // 0 when the two units are equal under the rules above, else -1 or 1.
  SInt32 CompareChars(UniChar a, UniChar b, bool strict) const;

  // Conversions from a source cursor to a destination cursor; both advance.
  // The limit is exclusive. True when the whole count was converted.
  bool ConvertTextRun(const UInt8*& src, UniChar*& dst, const UniChar* limit, SInt32 count) const;
  bool ConvertAnsiTextRun(const UInt8*& src, UniChar*& dst, const UniChar* limit,
                          SInt32 count) const;
  // U+2028 and U+2029 become CR (13); units without a Mac Roman byte become '?'.
  bool ConvertUniCharsCR(const UniChar*& src, UInt8*& dst, const UInt8* limit, SInt32 count) const;
  // To Windows Latin; U+2028 and U+2029 become CR LF. Stops (false) when the
  // next character's bytes do not fit before the limit.
  bool ConvertUniCharsCRLF(const UniChar*& src, UInt8*& dst, const UInt8* limit,
                           SInt32 count) const;
  // As ConvertUniCharsCRLF up to the zero unit (not written).
  bool ConvertUniCStringCRLF(const UniChar*& src, UInt8*& dst, const UInt8* limit) const;
  // UTF-8 to UTF-16: false on an invalid sequence; stops at the end of the
  // bytes or of the room.
  bool ConvertUTF8ToUni(const UInt8* bytes, SInt32 byteCount, SInt32* consumed, UniChar* dest,
                        SInt32 room, SInt32* produced) const;
  // UTF-16 to UTF-8, never splitting a character at the size.
  void ConvertUniToUTF8(const UniChar* units, SInt32 count, SInt32* consumed, UInt8* dest,
                        SInt32 size, SInt32* produced) const;
  // One unit to one byte of each 8-bit set; false when the set lacks it.
  bool UniCharToMacRoman(UniChar u, UInt8* out) const;
  bool UniCharToWindowsLatin(UniChar u, UInt8* out) const;

  // Case mapping in place through 'lowa'/'uppa' (strict) or 'lown'/'uppn'.
  void MapToLowerCase(UniChar* units, SInt32 count, bool strict) const;
  void MapToUpperCase(UniChar* units, SInt32 count, bool strict) const;

  // The tolerant weight of a unit below 192.
  UInt16 GetWeight(UniChar u) const { return fWeights[u]; }

 private:
  VIntlMgr* FindCached(SInt32 dialect);

  SInt32 fDialect;
  bool fLoaded = false;
  bool fWildcardOn = true;
  UniChar fWildcard = kDefaultWildcard;
  UInt16 fWeights[192];
  // Managers of other dialects made by GetForDialect (default manager only).
  std::vector<VIntlMgr*> fCache;
};

// FrameworkIntlMgr (framework/system/FrameworkGlobals.h) is the program-wide
// default manager; null before the framework starts.

// Turns the default manager's wildcard switch off for a scope, restoring it after.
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

// Byte-to-byte conversions between Windows Latin and Mac Roman by the dialect
// of FrameworkIntlMgr (1033 when there is none): the Western dialects map each
// byte through two built-in tables (not inverse around the euro sign), the
// Far-Eastern ones copy the bytes, any other converts through UTF-16. Cursors
// advance; true when all count bytes were consumed.
bool ConvertAnsiToMac(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count);
bool ConvertMacToAnsi(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count);

// Walks a counted 8-bit text of a manager's script one character at a time,
// turning byte offsets into character positions. Only one-byte scripts are
// built, in which every byte is one character.
class VTextBufferIterator : public VObject {
 public:
  // Sets the iterator up over byteLength bytes at start; mgr null means
  // FrameworkIntlMgr. tableSelector chooses the script's byte-type table.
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
  SInt32 fTableSelector;
};

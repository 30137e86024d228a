// The international manager: collation, conversions and case mapping of one
// dialect, the dialect cache, and the byte-to-byte Windows Latin / Mac Roman
// conversions with their two built-in tables.
#include "framework/system/VIntlMgr.h"

#include <algorithm>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/TextEncoding.h"
#include "platform/TextUtils.h"
#include "platform/UnicodeUtilities.h"

namespace {

// Dialects whose script is Roman: they load the Mac Roman / Windows Latin tables.
constexpr SInt32 kRomanDialects[] = {1027, 1030, 1031, 1033, 1034, 1035, 1036, 1039,  1040, 1043,
                                     1044, 1046, 1047, 1053, 1069, 1110, 2055, 2057,  2058, 2060,
                                     2064, 2067, 2068, 2070, 3079, 3081, 3082, 3084,  4103, 4105,
                                     4108, 5127, 5129, 5132, 6153, 7177, 8201, 10249, 11273};

// Dialects whose byte-to-byte conversions use the built-in tables.
constexpr SInt32 kTableDialects[] = {1030, 1031, 1033, 1036, 1040, 1044, 1053, 2070, 3082};
// Far-Eastern dialects: their bytes pass between the 8-bit sets unchanged.
constexpr SInt32 kCopyDialects[] = {1028, 1041, 1042, 2052};

// Windows Latin to Mac Roman, bytes 0x80-0xFF.
constexpr UInt8 kAnsiToMac[128] = {
    0xDB, 0xB0, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0xDE, 0xDC, 0xCE, 0xB2, 0xB3, 0xB6,
    0xB7, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0xDF, 0xDD, 0xCF, 0xBA, 0xFD, 0xD9,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0xBD, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0xF0, 0xA8, 0xF8,
    0xA1, 0xB1, 0xC3, 0xC5, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0xC6, 0xBC, 0xC8, 0xF9, 0xDA, 0xD7, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0xF5, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0xFB, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0xFA, 0xB8, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0xFE, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0xFF, 0xB9, 0xD8};

// Mac Roman to Windows Latin, bytes 0x80-0xFF.
constexpr UInt8 kMacToAnsi[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x80, 0xC6, 0xD8,
    0x81, 0xB1, 0x8D, 0x8E, 0xA5, 0xB5, 0x8F, 0x90, 0xDE, 0xFE, 0x9D, 0xAA, 0xBA, 0xA6, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xB2, 0x83, 0xB3, 0xB9, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xBE, 0xFF, 0x9F, 0xBD, 0x80, 0x8B, 0x9B, 0x8A, 0x9A,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xAD, 0xD2, 0xDA, 0xDB, 0xD9, 0xD0, 0x88, 0x98, 0xAF, 0xBC, 0xDD, 0xD7, 0xB8, 0x9E, 0xF0, 0xFD};

template <size_t N>
bool Contains(const SInt32 (&list)[N], SInt32 v) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// The four case tables, built once for the Roman script.
struct CaseTables {
  std::vector<UniChar> lown, lowa, uppn, uppa;
  CaseTables()
      : lown(BuildCaseRangeTable(CaseTableKind::kLowerStripAccents)),
        lowa(BuildCaseRangeTable(CaseTableKind::kLowerKeepAccents)),
        uppn(BuildCaseRangeTable(CaseTableKind::kUpperStripAccents)),
        uppa(BuildCaseRangeTable(CaseTableKind::kUpperKeepAccents)) {}
};

const CaseTables& RomanCaseTables() {
  static const CaseTables tables;
  return tables;
}

SInt32 Sign(SInt32 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

SInt32 DefaultDialectOfBytes() { return FrameworkIntlMgr ? FrameworkIntlMgr->GetDialect() : 1033; }

// The byte-to-byte conversion shared by both directions.
bool ConvertBytes(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count,
                  const UInt8* table, bool fromAnsi) {
  const SInt32 dialect = DefaultDialectOfBytes();
  if (Contains(kTableDialects, dialect) || Contains(kCopyDialects, dialect)) {
    const bool copy = Contains(kCopyDialects, dialect);
    for (SInt32 i = 0; i < count; ++i) {
      if (dst >= limit) return false;
      UInt8 b = *src++;
      *dst++ = (copy || b < 0x80) ? b : table[b - 0x80];
    }
    return true;
  }
  // Other dialects: through UTF-16 with the manager's tables, as many bytes as
  // the room allows at once.
  VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  SInt32 room = SInt32(limit - dst);
  SInt32 n = std::min(count, room < 0 ? 0 : room);
  for (SInt32 i = 0; i < n; ++i) {
    UInt8 b = *src++;
    UniChar u = fromAnsi ? WindowsLatinToUnicode(b) : MacRomanToUnicode(b);
    UInt8 out = kUnmappedCharByte;
    bool ok = fromAnsi ? mgr->UniCharToMacRoman(u, &out) : mgr->UniCharToWindowsLatin(u, &out);
    *dst++ = ok ? out : kUnmappedCharByte;
  }
  return n == count;
}

}  // namespace

// ---- Manager life and the dialect cache.

VIntlMgr::VIntlMgr(SInt32 dialect) : fDialect(dialect) {
  for (UInt16 c = 0; c < 192; ++c) fWeights[c] = (c >= 'a' && c <= 'z') ? UInt16(c - 32) : c;
}

VIntlMgr::~VIntlMgr() {
  for (VIntlMgr* m : fCache) m->Release();
}

OSErr VIntlMgr::Load() {
  if (!Contains(kRomanDialects, fDialect)) return kIntlDialectNotFound;
  fLoaded = true;
  return noErr;
}

VIntlMgr* VIntlMgr::FindCached(SInt32 dialect) {
  if (dialect == fDialect) return this;
  for (VIntlMgr* m : fCache)
    if (m->fDialect == dialect) return m;
  return nullptr;
}

VIntlMgr* VIntlMgr::GetForDialect(SInt32 dialect) {
  VIntlMgr* root = FrameworkIntlMgr;
  if (!root) return nullptr;
  VIntlMgr* found = root->FindCached(dialect);
  if (!found) {
    VIntlMgr* made = new VIntlMgr(dialect);
    if (made->Load() != noErr) {
      made->Release();
      found = root;  // the default dialect stands in
    } else {
      root->fCache.push_back(made);  // the cache keeps the first reference
      found = made;
    }
  }
  found->Retain();
  return found;
}

// ---- Collation.

SInt32 VIntlMgr::CompareChars(UniChar a, UniChar b, bool strict) const {
  if (a < 192 && b < 192) {
    if (strict) return Sign(SInt32(a) - SInt32(b));
    return Sign(SInt32(fWeights[a]) - SInt32(fWeights[b]));
  }
  if (a == b) return 0;
  UInt8 ma, mb;
  // A unit that Mac Roman lacks would become '?' and collide with every other
  // such unit: compare those by code instead.
  if (!UniCharToMacRoman(a, &ma) || !UniCharToMacRoman(b, &mb)) return a < b ? -1 : 1;
  const unsigned char pa[2] = {1, ma};
  const unsigned char pb[2] = {1, mb};
  return RelString(pa, pb, strict, strict);
}

SInt32 VIntlMgr::CompareUnits(const UniChar* a, SInt32 aLen, const UniChar* b, SInt32 bLen,
                              bool diacritical) const {
  if (fWildcardOn && bLen > 0 && b[bLen - 1] == fWildcard && aLen >= bLen - 1) {
    for (SInt32 i = 0; i < bLen - 1; ++i) {
      SInt32 d = CompareChars(a[i], b[i], diacritical);
      if (d != 0) return d;
    }
    return 0;
  }
  const SInt32 n = std::min(aLen, bLen);
  for (SInt32 i = 0; i < n; ++i) {
    UniChar ua = a[i], ub = b[i];
    SInt32 d;
    if (ua < 192 && ub < 192)
      d = diacritical ? Sign(SInt32(ua) - SInt32(ub))
                      : Sign(SInt32(fWeights[ua]) - SInt32(fWeights[ub]));
    else if (ua != 0 && ub != 0)
      d = CompareChars(ua, ub, diacritical);
    else
      d = Sign(SInt32(ua) - SInt32(ub));
    if (d != 0) return d;
  }
  if (aLen == bLen) return 0;
  return aLen < bLen ? -1 : 1;
}

SInt32 VIntlMgr::CompareStrings(const VString& a, const VString& b, bool diacritical) {
  const bool aNull = a.IsNull(), bNull = b.IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : aNull ? -1 : 1;
  StStringLocker la(a);
  StStringLocker lb(b);
  return CompareUnits(la.Units(), a.GetLength(), lb.Units(), b.GetLength(), diacritical);
}

SInt32 VIntlMgr::CompareAnyStrings(const VString& a, const VString& b, bool diacritical) {
  const bool aNull = a.IsNull(), bNull = b.IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : aNull ? -1 : 1;
  VUniCopy ua(a, 254);
  VUniCopy ub(b, 254);
  return CompareStrings(ua.Get(), ub.Get(), diacritical);
}

StWildcardOff::StWildcardOff(VIntlMgr* mgr) : fMgr(mgr), fSaved(mgr && mgr->GetWildcardSwitch()) {
  if (fMgr) fMgr->SetWildcardSwitch(false);
}

StWildcardOff::~StWildcardOff() {
  if (fMgr) fMgr->SetWildcardSwitch(fSaved);
}

// ---- Conversions.

bool VIntlMgr::UniCharToMacRoman(UniChar u, UInt8* out) const { return UnicodeToMacRoman(u, out); }

bool VIntlMgr::UniCharToWindowsLatin(UniChar u, UInt8* out) const {
  return UnicodeToWindowsLatin(u, out);
}

bool VIntlMgr::ConvertTextRun(const UInt8*& src, UniChar*& dst, const UniChar* limit,
                              SInt32 count) const {
  for (SInt32 i = 0; i < count; ++i) {
    if (dst >= limit) return false;
    *dst++ = MacRomanToUnicode(*src++);
  }
  return true;
}

bool VIntlMgr::ConvertAnsiTextRun(const UInt8*& src, UniChar*& dst, const UniChar* limit,
                                  SInt32 count) const {
  for (SInt32 i = 0; i < count; ++i) {
    if (dst >= limit) return false;
    *dst++ = WindowsLatinToUnicode(*src++);
  }
  return true;
}

bool VIntlMgr::ConvertUniCharsCR(const UniChar*& src, UInt8*& dst, const UInt8* limit,
                                 SInt32 count) const {
  for (SInt32 i = 0; i < count; ++i) {
    if (dst >= limit) return false;
    UniChar u = *src++;
    UInt8 b;
    if (u == 0x2028 || u == 0x2029)
      b = 13;
    else if (!UniCharToMacRoman(u, &b))
      b = kUnmappedCharByte;
    *dst++ = b;
  }
  return true;
}

bool VIntlMgr::ConvertUniCharsCRLF(const UniChar*& src, UInt8*& dst, const UInt8* limit,
                                   SInt32 count) const {
  for (SInt32 i = 0; i < count; ++i) {
    UniChar u = *src;
    if (u == 0x2028 || u == 0x2029) {
      if (limit - dst < 2) return false;
      *dst++ = 13;
      *dst++ = 10;
    } else {
      if (dst >= limit) return false;
      UInt8 b;
      if (!UniCharToWindowsLatin(u, &b)) b = kUnmappedCharByte;
      *dst++ = b;
    }
    ++src;
  }
  return true;
}

bool VIntlMgr::ConvertUniCStringCRLF(const UniChar*& src, UInt8*& dst, const UInt8* limit) const {
  while (*src != 0) {
    if (!ConvertUniCharsCRLF(src, dst, limit, 1)) return false;
  }
  return true;
}

bool VIntlMgr::ConvertUTF8ToUni(const UInt8* bytes, SInt32 byteCount, SInt32* consumed,
                                UniChar* dest, SInt32 room, SInt32* produced) const {
  return DecodeUTF8(bytes, byteCount, consumed, dest, room, produced);
}

void VIntlMgr::ConvertUniToUTF8(const UniChar* units, SInt32 count, SInt32* consumed, UInt8* dest,
                                SInt32 size, SInt32* produced) const {
  EncodeUTF8(units, count, consumed, dest, size, produced);
}

bool ConvertAnsiToMac(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count) {
  return ConvertBytes(src, dst, limit, count, kAnsiToMac, true);
}

bool ConvertMacToAnsi(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count) {
  return ConvertBytes(src, dst, limit, count, kMacToAnsi, false);
}

// ---- Case mapping.

void VIntlMgr::MapToLowerCase(UniChar* units, SInt32 count, bool strict) const {
  const CaseTables& t = RomanCaseTables();
  MapThroughCaseRangeTable((strict ? t.lowa : t.lown).data(), units, count);
}

void VIntlMgr::MapToUpperCase(UniChar* units, SInt32 count, bool strict) const {
  const CaseTables& t = RomanCaseTables();
  MapThroughCaseRangeTable((strict ? t.uppa : t.uppn).data(), units, count);
}

// ---- VTextBufferIterator.

VTextBufferIterator::VTextBufferIterator(VIntlMgr* mgr, const UInt8* start, SInt32 byteLength,
                                         SInt32 tableSelector)
    : fMgr(mgr ? mgr : FrameworkIntlMgr),
      fCursor(byteLength > 0 ? start : nullptr),
      fByteLength(byteLength < 0 ? 0 : byteLength),
      fStart(start),
      fTableSelector(tableSelector) {
  ClassifyByte();
}

VTextBufferIterator::~VTextBufferIterator() {
  if (fScriptData) fScriptData->Release();
}

void VTextBufferIterator::ClassifyByte() {
  // A one-byte script has no lead bytes; fScriptData is held only by two-byte ones.
  fTwoByte = 0;
}

void VTextBufferIterator::StepOneByte() {
  const SInt32 step = fTwoByte ? 2 : 1;
  fByteOffset += step;
  ++fCharIndex;
  if (fByteOffset >= fByteLength) {
    fCursor = nullptr;
    return;
  }
  fCursor = fStart + fByteOffset;
  ClassifyByte();
}

bool VTextBufferIterator::Next() {
  if (!fCursor) return false;
  (this->*fStep)();
  return fCursor != nullptr;
}

void VTextBufferIterator::Reset() {
  fByteOffset = 0;
  fCharIndex = 0;
  fCursor = fByteLength > 0 ? fStart : nullptr;
  ClassifyByte();
}

bool VTextBufferIterator::OffsetToCharIndex(SInt32 byteOffset, SInt32* charIndex) {
  if (byteOffset < 0 || byteOffset > fByteLength) return false;
  Reset();
  while (fCursor && fByteOffset < byteOffset) Next();
  if (fByteOffset != byteOffset && !(fCursor == nullptr && byteOffset == fByteLength))
    return false;  // inside a two-byte character
  *charIndex = fCharIndex;
  return true;
}

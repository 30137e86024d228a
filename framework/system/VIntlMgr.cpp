/*
 * Converts text between a dialect's Mac or Windows bytes, UTF-16 and UTF-8, and compares,
 * case-maps and classifies UTF-16 text. Init has to run first: it resolves the dialect, takes a
 * converter from the root, picks the pair of member functions that fits its table format and fills
 * the table slots from resources or built-in data. The run converters then share two loops, ToUni
 * and FromUni, which treat ASCII themselves and pass other characters to the chosen functions.
 * Cursors are passed by reference and stop at the first character not converted, so a caller can
 * continue with a fresh buffer. Numbers in the tables are big-endian.
 */
#include "framework/system/VIntlMgr.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/IntlDialects.h"
#include "framework/system/VIntlConverterData.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VResourceFile.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/TextEncoding.h"
#include "platform/TextUtils.h"
#include "platform/UnicodeUtilities.h"

namespace {

// Stands for malformed UTF-8 when decoding and for unpaired surrogates when encoding.
constexpr UniChar kReplacement = 0xFFFD;

// Sort weights of U+0000 to U+00BF: the code, letters without case.
UniChar Weight(UniChar u) { return u >= 'a' && u <= 'z' ? UniChar(u - 32) : u; }

bool IsLineSeparator(UniChar u) { return u == 0x2028 || u == 0x2029; }

// Checks a range table (int16 count, then first, last and last - first + 1
// entries of entryUnits 16-bit units per range) against its size.
bool RangeTableIsWhole(const UInt8* p, SInt64 size, SInt64 entryUnits) {
  if (!p || size < 2) return false;
  const SInt64 count = SInt16(platform::ReadBE16(p));
  if (count < 0) return false;
  SInt64 at = 2;
  for (SInt64 i = 0; i < count; ++i) {
    // The four bytes of first and last have to lie inside the block before they are read. This
    // also catches a previous range whose entries ran past the end.
    if (at + 4 > size) return false;
    const SInt64 first = platform::ReadBE16(p + at);
    const SInt64 last = platform::ReadBE16(p + at + 2);
    if (last < first) return false;
    // A range from 0x41 to 0x5A takes 4 + 26 * 2 = 56 bytes in a case table, where entryUnits is
    // 1, and 4 bytes in a character set, where it is 0.
    at += 4 + (last - first + 1) * 2 * entryUnits;
  }
  return at <= size;
}

// Character sets when the application's 'uset' resources are missing: 0
// letters, 1 digits, 2 line-break characters, 3 white space (pairs of first
// and last unit).
const UInt16 kLetters[] = {0x41, 0x5A, 0x61, 0x7A, 0xAA, 0xAA, 0xB5, 0xB5,
                           0xBA, 0xBA, 0xC0, 0xD6, 0xD8, 0xF6, 0xF8, 0x24F};
const UInt16 kDigits[] = {0x30, 0x39};
// The pairs have to stay in ascending order, because IsWordBreakChar gives up at the first range
// that begins above its unit.
const UInt16 kBreaks[] = {0x09, 0x0D, 0x20, 0x2F, 0x3A, 0x40, 0x5B,   0x60,   0x7B,   0x7E,
                          0xA0, 0xBF, 0xD7, 0xD7, 0xF7, 0xF7, 0x2000, 0x206F, 0x3000, 0x303F};
const UInt16 kSpaces[] = {0x09,   0x0D,   0x20,   0x20,   0xA0,   0xA0,
                          0x2000, 0x200B, 0x2028, 0x2029, 0x3000, 0x3000};

// A handle holding count then the given 16-bit values, big-endian.
Handle BigEndianTable(const UInt16* values, size_t n, bool withCount, size_t count) {
  const size_t words = n + (withCount ? 1 : 0);
  // The destructor chooses between the memory manager and the platform in the same way, so a block
  // is normally given back to the allocator it came from.
  Handle h = Framework().memoryMgr ? Framework().memoryMgr->NewHandle(SInt32(words * 2), 0)
                                   : ::NewHandle(Size(words * 2));
  if (!h) return nullptr;
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  size_t at = 0;
  if (withCount) platform::WriteBE16(p + 2 * at++, UInt16(count));
  for (size_t i = 0; i < n; ++i) platform::WriteBE16(p + 2 * at++, values[i]);
  return h;
}

// The Roman case tables and character sets, for a manager whose resources
// are missing (the program started without its resource file: tools, tests).
Handle BuiltInTable(int slot) {
  static const CaseTableKind kKinds[4] = {
      CaseTableKind::kLowerStripAccents, CaseTableKind::kLowerKeepAccents,
      CaseTableKind::kUpperStripAccents, CaseTableKind::kUpperKeepAccents};
  if (slot < 4) {
    const std::vector<UniChar> t = BuildCaseRangeTable(kKinds[slot]);
    // The case table goes in without an added count, since the built range table is already in the
    // form that SlotTable checks. The sets below are bare pairs, so half their number of values is
    // written in front: 16 values in kLetters make 8 ranges.
    const std::vector<UInt16> words(t.begin(), t.end());
    return BigEndianTable(words.data(), words.size(), false, 0);
  }
  switch (slot - 4) {
    case 0: return BigEndianTable(kLetters, std::size(kLetters), true, std::size(kLetters) / 2);
    case 1: return BigEndianTable(kDigits, std::size(kDigits), true, std::size(kDigits) / 2);
    case 2: return BigEndianTable(kBreaks, std::size(kBreaks), true, std::size(kBreaks) / 2);
    default: return BigEndianTable(kSpaces, std::size(kSpaces), true, std::size(kSpaces) / 2);
  }
}

}  // namespace

// The dialect is just noted here; the converter and the tables come with Init, which also replaces
// fDialect by the resolved dialect.
VIntlMgr::VIntlMgr(SInt32 dialect) : fRequested(dialect), fDialect(dialect) {}

VIntlMgr::~VIntlMgr() {
  if (fConverter) fConverter->Release();
  for (int i = 0; i < kSlotCount; ++i) {
    if (!fTables[i]) continue;
    // A table locked for good has to be unlocked before its block is disposed of.
    if (fLocked[i] && Framework().memoryMgr) Framework().memoryMgr->UnlockHandle(fTables[i]);
    if (Framework().memoryMgr)
      Framework().memoryMgr->DisposeHandle(fTables[i]);
    else
      ::DisposeHandle(fTables[i]);
  }
}

// Answers null before InitIntlManager has set both globals and after TermIntlManager has cleared
// them. Otherwise the caller gets a reference to release.
VIntlMgr* VIntlMgr::GetForDialect(SInt32 dialect) {
  if (!Framework().intlRoot || !Framework().intlMgr) return nullptr;
  return Framework().intlRoot->GetManager(dialect);
}

// The first question about a dialect makes its manager and loads its tables, and the root then
// keeps them. The flag is read before the reference is given back.
bool VIntlMgr::GetDialectFlag(SInt32 dialect) {
  VIntlMgr* m = GetForDialect(dialect);
  if (!m) return false;
  const bool r = m->fRightToLeft;
  m->Release();
  return r;
}

bool VIntlMgr::GetDialectFlag2(SInt32 dialect) {
  VIntlMgr* m = GetForDialect(dialect);
  if (!m) return false;
  const bool r = m->fComplexScript;
  m->Release();
  return r;
}

bool VIntlMgr::IsTwoByteScript(SInt32 dialect) {
  VIntlMgr* m = GetForDialect(dialect);
  if (!m) return false;
  const bool r = m->GetCharWidth() == 2;
  m->Release();
  return r;
}

SInt16 VIntlMgr::GetCharWidth() const { return fConverter ? fConverter->GetCharWidth() : 1; }

Handle VIntlMgr::LoadTableResource(ResType type, SInt16 id) {
  Handle h = Framework().resFile ? Framework().resFile->GetResource(type, id, nullptr)
                                 : ::GetResource(type, id);
  if (!h) return nullptr;
  // A resource handle can be empty while its data is not in memory, so the data is asked for once
  // more. If the handle stays empty, the caller goes on to its next source.
  if (!*h) ::LoadResource(h);
  if (!*h) return nullptr;
  // A copy serves as the detached handle: the file's own stays for the next
  // manager, and a resource with unwritten changes can be had as well.
  const SInt32 size = GetHandleSize(h);
  return Framework().memoryMgr ? Framework().memoryMgr->NewHandleFromData(*h, size) : [&] {
    Handle copy = nullptr;
    PtrToHand(*h, &copy, size);
    return copy;
  }();
}

// Can be called again on the same manager, as the root does after a failure. The converter,
// conversion functions and flags are then set anew, but table slots already filled are kept. It
// fails only when a slot gets neither a resource nor a built-in table.
OSErr VIntlMgr::Init(SInt32 dialect) {
  const SInt32 d = ResolveSystemDialect(dialect);
  fDialect = d;
  SInt32 n = GetConverterNumberForDialect(d);
  // For 2073 there is no entry, so the default dialect of its primary language, 1049, is looked up
  // and gives 8.
  if (n == -1) n = GetConverterNumberForDialect(PrimaryLanguageDefault(d));
  // A language without tables of its own converts through the Western ones
  // rather than not at all.
  if (n == -1) n = 0;
  SInt16 script = 0;
  if (GetScriptForDialect(d, &script)) fScript = script;
  SInt16 language = -1;
  GetMacLanguageForDialect(d, &language);
  // The language goes into the high 16 bits and the script into the low ones. The cast to UInt16
  // keeps a negative language within its half: language -1 with script 0 gives 0xFFFF0000.
  fTextEncoding = (UInt32(UInt16(language)) << 16) | UInt16(fScript);

  // The root's slot holds a reference of its own, so releasing first does no harm when the same
  // converter comes back.
  if (fConverter) fConverter->Release();
  fConverter = Framework().intlRoot ? Framework().intlRoot->GetConverter(n) : nullptr;
  // Tables indexed directly by byte or unit have one pair of functions for one-byte and one for
  // two-byte sets. Other table formats, and a missing converter, go to the sequence and range
  // functions, which cope with a null converter.
  if (fConverter && fConverter->UsesByteTables()) {
    const bool wide = fConverter->GetCharWidth() == 2;
    fToUni = wide ? &VIntlMgr::LeadByteToUni : &VIntlMgr::ByteTableToUni;
    fFromUni = wide ? &VIntlMgr::CodeTableFromUni : &VIntlMgr::ByteTableFromUni;
  } else {
    fToUni = &VIntlMgr::SequenceToUni;
    fFromUni = &VIntlMgr::RangeFromUni;
  }

  // The low 10 bits are the primary language, so regional variants share a case: 1025 & 0x3FF is
  // 1.
  switch (d & 0x3FF) {
    case 1:
    case 13:
    case 32:
    case 41: fComplexScript = fRightToLeft = true; break;
    case 57:
      fComplexScript = true;
      fRightToLeft = false;
      break;
    default: fComplexScript = fRightToLeft = false; break;
  }

  const ResType caseTypes[4] = {'lwrn', 'lwra', 'uprn', 'upra'};
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (fTables[slot]) continue;
    Handle h;
    // Case tables are looked up by dialect and then under 0. Character sets have one resource per
    // set, the same for every dialect.
    if (slot < kUset0) {
      h = LoadTableResource(caseTypes[slot], SInt16(d & 0xFFFF));
      if (!h) h = LoadTableResource(caseTypes[slot], 0);
    } else {
      h = LoadTableResource('uset', SInt16(slot - kUset0));
    }
    if (!h) h = BuiltInTable(slot);
    if (!h) return kIntlTableMissingErr;
    fTables[slot] = h;
  }
  return noErr;
}

// ---- To UTF-16 -------------------------------------------------------------

void VIntlMgr::ByteTableToUni(const UInt8*& source, const UInt8*, UniChar*& dest,
                              bool windows) const {
  // The entry of byte 0x80 lies at offset 2 * 0x80 = 256. Without a table the byte's value becomes
  // the unit.
  const UInt8 b = *source++;
  const UInt8* t =
      fConverter->GetTable(windows ? VIntlConverterData::kWinToUni : VIntlConverterData::kMacToUni);
  *dest++ = t ? UniChar(platform::ReadBE16(t + 2 * b)) : UniChar(b);
}

void VIntlMgr::LeadByteToUni(const UInt8*& source, const UInt8* end, UniChar*& dest,
                             bool windows) const {
  // The table begins with 256 bytes that are nonzero for lead bytes, and the units start at offset
  // 512. The bytes 82 A0 form the code 0x82A0, or 33440, whose unit lies at 512 + 66880 = 67392.
  const UInt8* t =
      fConverter->GetTable(windows ? VIntlConverterData::kWinToUni : VIntlConverterData::kMacToUni);
  UInt32 code = *source++;
  // A lead byte without its second byte in the text stands alone.
  if (t[code] && source < end) code = (code << 8) | *source++;
  *dest++ = UniChar(platform::ReadBE16(t + 512 + 2 * code));
}

// Finds the unit for a sequence of one to w bytes by binary search. The table holds w and n, then
// slots of one unit and a sequence padded with zeros; slot 0 is unused and the others have to be
// sorted by their bytes. A match moves the source past the whole sequence.
void VIntlMgr::SequenceToUni(const UInt8*& source, const UInt8* end, UniChar*& dest,
                             bool windows) const {
  const UInt8* t = fConverter ? fConverter->GetTable(windows ? VIntlConverterData::kWinToUni
                                                             : VIntlConverterData::kMacToUni)
                              : nullptr;
  const UInt8* src = source;
  if (!t) {
    // No tables for this dialect: the byte stands for the unit of its value.
    *dest++ = *source++;
    return;
  }
  const SInt32 w = SInt16(platform::ReadBE16(t));
  // With a width of 1 there are no slots: the units follow the width directly, indexed by the
  // byte.
  if (w == 1) {
    *dest++ = UniChar(platform::ReadBE16(t + 2 + 2 * *source++));
    return;
  }
  const SInt32 n = SInt16(platform::ReadBE16(t + 2));
  // Sequences are padded to an even length, so a width of 3 takes 4 bytes and a slot 6.
  const SInt32 s = ((w + 1) / 2) * 2;
  // Both lo and hi are exclusive bounds. With n = 4 the search starts at slot 2, and for a text
  // above all slots it goes on to 3 and 4 and ends on reaching hi, 5.
  SInt32 lo = 0, hi = n + 1, mid = n / 2;
  for (;;) {
    int cmp = 0;
    SInt32 matched = 0;
    if (mid < 1) {
      cmp = 1;  // slot 0 holds no character
    } else {
      const UInt8* slot = t + 4 + SInt64(mid) * (2 + s);
      const UInt8* seq = slot + 2;
      for (SInt32 k = 0; k < w; ++k) {
        if (seq[k] == 0) break;
        if (src + k >= end) {
          // A slot longer than the remaining text counts as greater, so the search turns to the
          // shorter sequences sorted before it.
          cmp = -1;  // the text ends inside the sequence
          break;
        }
        if (src[k] != seq[k]) {
          cmp = src[k] > seq[k] ? 1 : -1;
          break;
        }
        ++matched;
      }
      if (cmp == 0 && matched > 0) {
        source += matched;
        *dest++ = UniChar(platform::ReadBE16(slot));
        return;
      }
      if (cmp == 0) cmp = 1;  // an empty slot never matches
    }
    if (cmp > 0) {
      lo = mid;
      // The step is at least 1, otherwise neighbouring bounds would keep the search on the same
      // slot for ever.
      mid += std::max<SInt32>((hi - mid) / 2, 1);
      if (mid >= hi) break;
    } else {
      hi = mid;
      mid -= std::max<SInt32>((mid - lo) / 2, 1);
      if (mid <= lo) break;
    }
  }
  // Nothing is written, but the source has to move on or the loop in ToUni would not end.
  ++source;  // no character: the byte is skipped
}

bool VIntlMgr::ToUni(const UInt8*& source, UniChar*& dest, const UniChar* limit, SInt32 byteCount,
                     bool windows) const {
  const UInt8* end = source + (byteCount > 0 ? byteCount : 0);
  while (source < end) {
    // One free unit is enough, because none of the conversion functions writes more than one per
    // call. On false the source rests on the first byte not converted.
    if (dest >= limit) return false;
    if (*source < 0x80)
      *dest++ = *source++;
    else
      (this->*fToUni)(source, end, dest, windows);
  }
  return true;
}

UniChar VIntlMgr::ConvertChar(UInt8 macByte) const {
  // Starting from the byte's own value gives an answer even when the conversion function skips the
  // byte without writing a unit.
  UniChar u = macByte;
  UniChar* d = &u;
  const UInt8* s = &macByte;
  if (macByte >= 0x80) (this->*fToUni)(s, s + 1, d, false);
  return u;
}

// Converts Mac text at the cursor; the caller provides room for one unit, as there is no limit to
// check against.
void VIntlMgr::ConvertOneToUni(const UInt8*& source, UniChar*& dest) const {
  if (*source < 0x80)
    *dest++ = *source++;
  else  // the caller vouches for a whole character at the cursor
    (this->*fToUni)(source, source + GetCharWidth(), dest, false);
}

bool VIntlMgr::ConvertTextRun(const UInt8*& source, UniChar*& dest, const UniChar* limit,
                              SInt32 byteCount) const {
  return ToUni(source, dest, limit, byteCount, false);
}

bool VIntlMgr::ConvertAnsiTextRun(const UInt8*& source, UniChar*& dest, const UniChar* limit,
                                  SInt32 byteCount) const {
  return ToUni(source, dest, limit, byteCount, true);
}

// ---- From UTF-16 -----------------------------------------------------------

bool VIntlMgr::ByteTableFromUni(UniChar unit, UInt8* out, SInt32* length, bool windows) const {
  const UInt8* t =
      fConverter->GetTable(windows ? VIntlConverterData::kUniToWin : VIntlConverterData::kUniToMac);
  const UInt8 b = t[unit];
  *length = 1;
  // Zero means that the unit has no byte, except for unit 0 itself. The substitute comes with
  // length 1 and false: FromUni ignores the result and writes it, while UnitToByte takes it as a
  // failure.
  if (b == 0 && unit != 0) {
    out[0] = kUnmappedCharByte;
    return false;
  }
  out[0] = b;
  return true;
}

bool VIntlMgr::CodeTableFromUni(UniChar unit, UInt8* out, SInt32* length, bool windows) const {
  const UInt8* t =
      fConverter->GetTable(windows ? VIntlConverterData::kUniToWin : VIntlConverterData::kUniToMac);
  const UInt16 code = platform::ReadBE16(t + 2 * unit);
  // The high byte goes first: code 0x82A0 is written as 82 A0.
  if (code > 0xFF) {
    out[0] = UInt8(code >> 8);
    out[1] = UInt8(code);
    *length = 2;
    return true;
  }
  *length = 1;
  if (code == 0 && unit != 0) {
    out[0] = kUnmappedCharByte;
    return false;
  }
  out[0] = UInt8(code);
  return true;
}

// Looks the unit up in ascending ranges whose entries hold up to w bytes, ended early by a zero.
// An unmapped unit gets length 0 and no substitute, so FromUni leaves it out of the text, unlike
// the functions for the directly indexed tables.
bool VIntlMgr::RangeFromUni(UniChar unit, UInt8* out, SInt32* length, bool windows) const {
  *length = 0;
  const UInt8* t = fConverter ? fConverter->GetTable(windows ? VIntlConverterData::kUniToWin
                                                             : VIntlConverterData::kUniToMac)
                              : nullptr;
  if (!t) return false;
  const SInt32 w = SInt16(platform::ReadBE16(t));
  const SInt32 n = SInt16(platform::ReadBE16(t + 2));
  const SInt32 s = ((w + 1) / 2) * 2;
  const UInt8* r = t + 4;
  for (SInt32 i = 0; i < n; ++i) {
    const UInt16 first = platform::ReadBE16(r);
    const UInt16 last = platform::ReadBE16(r + 2);
    // The ranges ascend, so a range that begins above the unit means the unit lies in a gap.
    if (first > unit) return false;
    if (unit <= last) {
      // With w = 1 an entry takes 2 bytes after rounding, so the fourth unit of a range is found 6
      // bytes into its entries.
      const UInt8* entry = r + 4 + SInt64(unit - first) * s;
      while (*length < w && entry[*length] != 0) {
        out[*length] = entry[*length];
        ++*length;
      }
      return *length > 0;
    }
    r += 4 + SInt64(last - first + 1) * s;
  }
  return false;
}

// Runs either over unitCount units or, with toZero, up to a zero unit, which is neither written
// nor passed. Line and paragraph separators become CR, or CR LF for Windows.
bool VIntlMgr::FromUni(const UniChar*& source, UInt8*& dest, const UInt8* limit, SInt32 unitCount,
                       bool windows, bool toZero) const {
  const UniChar* end = toZero ? nullptr : source + (unitCount > 0 ? unitCount : 0);
  for (;;) {
    if (!toZero && source >= end) return true;
    const UniChar u = *source;
    if (toZero && u == 0) return true;
    UInt8 bytes[8];
    SInt32 n = 0;
    if (u < 0x80) {
      bytes[0] = UInt8(u);
      n = 1;
    } else if (IsLineSeparator(u)) {
      bytes[n++] = 13;
      if (windows) bytes[n++] = 10;
    } else {
      (this->*fFromUni)(u, bytes, &n, windows);
    }
    // A character's bytes are written together or not at all, so CR LF is not split between two
    // buffers. Even a unit that produces nothing needs a free byte; with a full buffer it stays
    // unread.
    if (limit - dest < n || (n == 0 && dest >= limit)) return false;
    std::memcpy(dest, bytes, size_t(n));
    dest += n;
    // The source moves on after the bytes are stored, so on false it still points to the unit that
    // did not fit.
    ++source;
  }
}

bool VIntlMgr::ConvertUniCharsCR(const UniChar*& source, UInt8*& dest, const UInt8* limit,
                                 SInt32 unitCount) const {
  return FromUni(source, dest, limit, unitCount, false, false);
}

bool VIntlMgr::UniCStringToMac(const UniChar*& source, UInt8*& dest, const UInt8* limit) const {
  return FromUni(source, dest, limit, 0, false, true);
}

bool VIntlMgr::ConvertUniCharsCRLF(const UniChar*& source, UInt8*& dest, const UInt8* limit,
                                   SInt32 unitCount) const {
  return FromUni(source, dest, limit, unitCount, true, false);
}

bool VIntlMgr::ConvertUniCStringCRLF(const UniChar*& source, UInt8*& dest,
                                     const UInt8* limit) const {
  return FromUni(source, dest, limit, 0, true, true);
}

// Succeeds just for units that map to a single byte. A two-byte result or a substitute gives false
// and leaves the output as it was. Separators get no CR here, unlike in FromUni.
bool VIntlMgr::UnitToByte(UniChar u, UInt8* out, bool windows) const {
  if (u < 0x80) {
    *out = UInt8(u);
    return true;
  }
  UInt8 bytes[8];
  SInt32 n = 0;
  if (!(this->*fFromUni)(u, bytes, &n, windows) || n != 1) return false;
  *out = bytes[0];
  return true;
}

bool VIntlMgr::UniCharToMacRoman(UniChar u, UInt8* out) const { return UnitToByte(u, out, false); }

bool VIntlMgr::UniCharToWindowsLatin(UniChar u, UInt8* out) const {
  return UnitToByte(u, out, true);
}

bool VIntlMgr::ConvertUTF8ToUni(const UInt8* bytes, SInt32 byteCount, SInt32* consumed,
                                UniChar* dest, SInt32 room, SInt32* produced) const {
  return DecodeUTF8(bytes, byteCount, consumed, dest, room, produced);
}

void VIntlMgr::ConvertUniToUTF8(const UniChar* units, SInt32 count, SInt32* consumed, UInt8* dest,
                                SInt32 size, SInt32* produced) const {
  EncodeUTF8(units, count, consumed, dest, size, produced);
}

// ---- UTF-8 -----------------------------------------------------------------

bool VIntlMgr::Utf8ToUni(const UInt8* bytes, SInt32 byteCount, SInt32* bytesUsed, UniChar* units,
                         SInt32 unitRoom, SInt32* unitsMade) {
  // The counts i and o move together and only by whole characters, so the caller can resume at
  // bytesUsed after a full buffer or a cut sequence. Malformed input is shown by replacement
  // units, not by the result, which is true in every case.
  SInt32 i = 0, o = 0;
  while (i < byteCount && o < unitRoom) {
    const UInt8 b = bytes[i];
    if (b < 0x80) {
      units[o++] = b;
      ++i;
      continue;
    }
    // Length and smallest value of a well-formed sequence by its lead byte.
    SInt32 extra;
    UInt32 value, minimum;
    // The leads C0 and C1 could only begin overlong forms, and those from F5 up lie beyond
    // U+10FFFF, so they fall through to the replacement below.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, value = b & 0x1F, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, value = b & 0x0F, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, value = b & 0x07, minimum = 0x10000;
    } else {
      units[o++] = kReplacement;  // stray continuation byte or impossible lead
      ++i;
      continue;
    }
    bool valid = true;
    SInt32 k = 1;
    // The loop also ends at the end of the input. Then k is still within extra while valid is
    // true, which tells a cut sequence from a damaged one.
    for (; k <= extra && i + k < byteCount; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      value = (value << 6) | (bytes[i + k] & 0x3F);
    }
    if (valid && k <= extra) break;  // cut by the end of the input: left unread
    if (valid && (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
      valid = false;
    if (!valid) {
      units[o++] = kReplacement;
      // Just the lead byte is passed, so a character directly after a broken sequence is not lost:
      // in C3 28 the parenthesis 28 is still decoded.
      ++i;
      continue;
    }
    if (value > 0xFFFF) {
      // With one unit of room the pair is not begun, and all of its bytes stay unread.
      if (unitRoom - o < 2) break;
      value -= 0x10000;
      // For U+1F600 the remaining value is 0xF600: its upper bits 0x3D give D83D and its lower ten
      // bits 0x200 give DE00.
      units[o++] = UniChar(0xD800 + (value >> 10));
      units[o++] = UniChar(0xDC00 + (value & 0x3FF));
    } else {
      units[o++] = UniChar(value);
    }
    i += extra + 1;
  }
  *bytesUsed = i;
  *unitsMade = o;
  return true;
}

bool VIntlMgr::UniToUtf8(const UniChar* units, SInt32 unitCount, SInt32* unitsUsed, UInt8* bytes,
                         SInt32 byteRoom, SInt32* bytesMade) {
  // Like Utf8ToUni, this stops between characters and reports how far it came. Unpaired surrogates
  // become U+FFFD, three bytes in the output.
  SInt32 i = 0, o = 0;
  while (i < unitCount) {
    UInt32 c = units[i];
    SInt32 take = 1;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= unitCount) break;  // its partner may come with the next call
      const UInt32 next = units[i + 1];
      if (next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        take = 2;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    UInt8 buf[4];
    SInt32 n;
    if (c < 0x80) {
      buf[0] = UInt8(c);
      n = 1;
    } else if (c < 0x800) {
      buf[0] = UInt8(0xC0 | (c >> 6));
      buf[1] = UInt8(0x80 | (c & 0x3F));
      n = 2;
    } else if (c <= 0xFFFF) {
      // For U+20AC the three parts are 2, 2 and 0x2C, which give E2 82 AC.
      buf[0] = UInt8(0xE0 | (c >> 12));
      buf[1] = UInt8(0x80 | ((c >> 6) & 0x3F));
      buf[2] = UInt8(0x80 | (c & 0x3F));
      n = 3;
    } else {
      buf[0] = UInt8(0xF0 | (c >> 18));
      buf[1] = UInt8(0x80 | ((c >> 12) & 0x3F));
      buf[2] = UInt8(0x80 | ((c >> 6) & 0x3F));
      buf[3] = UInt8(0x80 | (c & 0x3F));
      n = 4;
    }
    // The character is built in buf first so that its length is known before anything reaches the
    // caller's buffer.
    if (byteRoom - o < n) break;
    std::memcpy(bytes + o, buf, size_t(n));
    o += n;
    i += take;
  }
  *unitsUsed = i;
  *bytesMade = o;
  return true;
}

void VIntlMgr::TruncatePString(StringPtr s, SInt16 n) {
  if (n < 0 || s[0] < n) return;
  SInt16 len = n;
  // If the last byte kept would be the first half of a two-byte character, one byte less is kept.
  // This also trims a string of exactly n bytes that ends in such a half.
  if (n > 0 && CharacterByteType(s + 1, SInt16(n - 1), smSystemScript) == smFirstByte) len = n - 1;
  s[0] = UInt8(len);
}

// ---- Comparison ------------------------------------------------------------

SInt32 VIntlMgr::CompareChars(UniChar a, UniChar b, bool diacritical) const {
  if (diacritical && a <= 0xC0 && b <= 0xC0) return a < b ? -1 : (a > b ? 1 : 0);
  if (!diacritical && a < 0xC0 && b < 0xC0) {
    const UniChar wa = Weight(a), wb = Weight(b);
    return wa < wb ? -1 : (wa > wb ? 1 : 0);
  }
  if (a == b) return 0;
  Str255 ma = {0}, mb = {0};
  SInt32 na = 0, nb = 0;
  // A unit the Mac set lacks would compare equal to every other such unit:
  // those compare by code.
  if (!fFromUni || !(this->*fFromUni)(a, ma + 1, &na, false) ||
      !(this->*fFromUni)(b, mb + 1, &nb, false))
    return a < b ? -1 : 1;
  // The converted bytes start at index 1, so storing the count at index 0 makes them Pascal
  // strings for RelString.
  ma[0] = UInt8(na);
  mb[0] = UInt8(nb);
  // One flag serves for both case and diacritics: they count together or not at all.
  return RelString(ma, mb, diacritical, diacritical);
}

SInt32 VIntlMgr::CompareUnits(const UniChar* a, SInt32 aLen, const UniChar* b, SInt32 bLen,
                              bool diacritical) const {
  // The wildcard counts only as the last unit of b, and a needs at least the units before it. A
  // lone wildcard therefore matches any text, the empty one included.
  if (fWildcardOn && bLen > 0 && aLen >= bLen - 1 && b[bLen - 1] == fWildcard) {
    for (SInt32 i = 0; i < bLen - 1; ++i)
      if (const SInt32 r = CompareChars(a[i], b[i], diacritical)) return r;
    return 0;
  }
  // Units past a run's end count as the terminating zero.
  for (SInt32 i = 0;; ++i) {
    // In ab against abc the third step compares 0 with C, so the shorter text sorts first.
    const UniChar ua = i < aLen ? a[i] : 0, ub = i < bLen ? b[i] : 0;
    if (i >= aLen && i >= bLen) return 0;
    const bool inRange = diacritical ? (ua <= 0xC0 && ub <= 0xC0) : (ua < 0xC0 && ub < 0xC0);
    if (inRange) {
      const UniChar wa = diacritical ? ua : Weight(ua);
      const UniChar wb = diacritical ? ub : Weight(ub);
      if (wa != wb) return wa < wb ? -1 : 1;
      if (ua == 0 && i >= aLen && i >= bLen) return 0;
      continue;
    }
    if (ua && ub) {
      if (const SInt32 r = CompareChars(ua, ub, diacritical)) return r;
      continue;
    }
    // One side has ended here and the other has a unit outside the direct range, so the side with
    // a unit is the greater.
    return ub == 0 ? 1 : -1;
  }
}

SInt32 VIntlMgr::CompareStrings(const UniChar* a, const UniChar* b, bool diacritical) const {
  if (!a || !b) return !a && !b ? 0 : (!a ? -1 : 1);
  SInt32 lenA = 0, lenB = 0;
  while (a[lenA]) ++lenA;
  while (b[lenB]) ++lenB;
  return CompareUnits(a, lenA, b, lenB, diacritical);
}

SInt32 VIntlMgr::CompareStrings(const VString& a, const VString& b, bool diacritical) {
  const bool aNull = a.IsNull(), bNull = b.IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : aNull ? -1 : 1;
  // The lockers have to live until the comparison is done, since the unit pointers are taken from
  // them.
  StStringLocker la(a);
  StStringLocker lb(b);
  return CompareUnits(la.Units(), a.GetLength(), lb.Units(), b.GetLength(), diacritical);
}

SInt32 VIntlMgr::CompareAnyStrings(const VString& a, const VString& b, bool diacritical) {
  const bool aNull = a.IsNull(), bNull = b.IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : aNull ? -1 : 1;
  // Compares through copies instead of locked strings. CompareStrings counts units up to a zero,
  // so a zero inside the text ends it here, unlike in the overload above, which passes the
  // lengths.
  VUniCopy ua(a, 254);
  VUniCopy ub(b, 254);
  return CompareStrings(ua.Get(), ub.Get(), diacritical);
}

// Saves the switch and turns it off until the object goes out of scope. Nested use works, as the
// inner object saves and restores off. A null manager is allowed; another one is not retained and
// has to outlive this object.
StWildcardOff::StWildcardOff(VIntlMgr* mgr) : fMgr(mgr), fSaved(mgr && mgr->GetWildcardSwitch()) {
  if (fMgr) fMgr->SetWildcardSwitch(false);
}

StWildcardOff::~StWildcardOff() {
  if (fMgr) fMgr->SetWildcardSwitch(fSaved);
}

// ---- Case mapping and character sets ---------------------------------------

const UInt8* VIntlMgr::SlotTable(int slot) const {
  // Gives the slot's bytes, or null for a missing or damaged table, so that callers can walk the
  // ranges without bounds checks. Without a permanent lock the pointer is good only as long as the
  // block does not move.
  Handle h = fTables[slot];
  if (!h || !*h) return nullptr;
  const UInt8* p = static_cast<const UInt8*>(fLocked[slot] ? fLocked[slot] : *h);
  return RangeTableIsWhole(p, GetHandleSize(h), slot < kUset0 ? 1 : 0) ? p : nullptr;
}

void VIntlMgr::MapThroughSlot(int slot, UniChar* units, SInt32 count) const {
  if (!fTables[slot]) return;
  const bool lockHere = fLocked[slot] == nullptr;
  const bool wasLocked = IsHandleLocked(fTables[slot]);
  // Locks the block only if nobody else has, and unlocks only what it locked itself, so a lock
  // held by a caller survives this call.
  if (lockHere && !wasLocked) HLock(fTables[slot]);
  if (const UInt8* t = SlotTable(slot)) {
    const SInt32 ranges = SInt16(platform::ReadBE16(t));
    for (SInt32 k = 0; k < count; ++k) {
      const UniChar u = units[k];
      const UInt8* r = t + 2;
      for (SInt32 i = 0; i < ranges; ++i) {
        const UInt16 first = platform::ReadBE16(r), last = platform::ReadBE16(r + 2);
        // A unit in a gap between the ascending ranges keeps its value, as does one above the last
        // range.
        if (first > u) break;
        if (u <= last) {
          // The mapping is one unit to one unit, done in place. For c (0x63) in a range that
          // begins at 0x61 the entry lies 2 * 2 = 4 bytes into the list.
          units[k] = UniChar(platform::ReadBE16(r + 4 + 2 * (u - first)));
          break;
        }
        r += 4 + 2 * SInt64(last - first + 1);
      }
    }
  }
  if (lockHere && !wasLocked) HUnlock(fTables[slot]);
}

void VIntlMgr::ToUpperChars(UniChar* units, SInt32 count, bool variant) const {
  MapThroughSlot(variant ? kUpra : kUprn, units, count);
}

void VIntlMgr::ToLowerChars(UniChar* units, SInt32 count, bool variant) const {
  MapThroughSlot(variant ? kLwra : kLwrn, units, count);
}

bool VIntlMgr::IsWordBreakChar(UniChar unit) const {
  const UInt8* t = SlotTable(kUset0 + 2);
  if (!t) return false;
  const SInt32 ranges = SInt16(platform::ReadBE16(t));
  for (SInt32 i = 0; i < ranges; ++i) {
    // Sets hold no entries, so each range takes 4 bytes after the count. In the built-in set a
    // comma, 0x2C, falls into 0x20 to 0x2F, while a letter a, 0x61, lies before the range at 0x7B
    // and gives false.
    const UInt16 first = platform::ReadBE16(t + 2 + 4 * i);
    const UInt16 last = platform::ReadBE16(t + 4 + 4 * i);
    if (first > unit) return false;
    if (unit <= last) return true;
  }
  return false;
}

// No reference is added here, unlike GetForDialect, so the caller must not release the result. It
// is null while the layer is not started.
VIntlMgr* GetDefaultIntlMgr() { return Framework().intlMgr; }

// ---- VTextBufferIterator ---------------------------------------------------

VTextBufferIterator::VTextBufferIterator(VIntlMgr* mgr, const UInt8* start, SInt32 byteLength,
                                         SInt32 tableSelector)
    : fMgr(mgr ? mgr : Framework().intlMgr),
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

// At the end the cursor becomes null, but the offset and index keep their final values: after
// three one-byte steps over three bytes both are 3.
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

// The iterator already stands on the first character after construction or Reset, so a caller
// handles that one before calling Next. False means there is no character left at the cursor.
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

// Walks from the start, so it moves the iterator and takes time in proportion to the offset. The
// offset just past the last byte is allowed and gives the number of characters. On false charIndex
// is not written.
bool VTextBufferIterator::OffsetToCharIndex(SInt32 byteOffset, SInt32* charIndex) {
  if (byteOffset < 0 || byteOffset > fByteLength) return false;
  Reset();
  while (fCursor && fByteOffset < byteOffset) Next();
  if (fByteOffset != byteOffset && !(fCursor == nullptr && byteOffset == fByteLength))
    return false;  // inside a two-byte character
  *charIndex = fCharIndex;
  return true;
}

// The Mac Roman and Windows Latin tables and the UTF-8 codec.
#include "platform/TextEncoding.h"

#include <array>

namespace {

// UTF-16 units of the bytes 0x80-0xFF; 0x00-0x7F are ASCII in both sets.
constexpr UniChar kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

// From 0xA0 on each byte is its own unit; the named characters outside that range sit in the first
// four rows. No unit occurs twice, which the reverse lookup needs to give back the same byte.
constexpr UniChar kWindowsLatinHigh[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// Reverse lookup for the upper half: a sorted list of (unit, byte) pairs.
struct ReversePair {
  UniChar unit;
  UInt8 byte;
};

// Built from one of the 128-entry tables above, whose units are not in ascending order (Mac Roman
// 0x80 is U+00C4, but 0xCB is U+00C0). Sorting by unit lets Find use a binary search, with the
// byte carried along in the pair.
struct ReverseTable {
  std::array<ReversePair, 128> pairs{};
  explicit ReverseTable(const UniChar* high) {
    for (int i = 0; i < 128; ++i) pairs[i] = ReversePair{high[i], UInt8(0x80 + i)};
    // Insertion sort: 128 entries, built once.
    for (int i = 1; i < 128; ++i) {
      ReversePair p = pairs[i];
      int j = i - 1;
      // The j >= 0 test must come first, as it keeps pairs[j] from being read below the array.
      while (j >= 0 && pairs[j].unit > p.unit) {
        pairs[j + 1] = pairs[j];
        --j;
      }
      pairs[j + 1] = p;
    }
  }
  // Halves the range up to 8 times for the 128 pairs. *out is written on a hit alone, which gives
  // the callers their promise to leave it untouched on a miss.
  bool Find(UniChar u, UInt8* out) const {
    int lo = 0, hi = 127;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (pairs[mid].unit == u) {
        *out = pairs[mid].byte;
        return true;
      }
      if (pairs[mid].unit < u)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return false;
  }
};

// Sorted on the first call and kept for the life of the program. A local static is initialised
// once even when threads race to it, and does not depend on the order in which globals are set up.
const ReverseTable& MacReverse() {
  static const ReverseTable table(kMacRomanHigh);
  return table;
}

const ReverseTable& WinReverse() {
  static const ReverseTable table(kWindowsLatinHigh);
  return table;
}

bool IsContinuation(UInt8 b) { return (b & 0xC0) == 0x80; }

}  // namespace

UniChar MacRomanToUnicode(UInt8 b) { return b < 0x80 ? UniChar(b) : kMacRomanHigh[b - 0x80]; }

bool UnicodeToMacRoman(UniChar u, UInt8* out) {
  // ASCII has to be answered here, because the reverse table holds the upper half alone.
  if (u < 0x80) {
    *out = UInt8(u);
    return true;
  }
  return MacReverse().Find(u, out);
}

UniChar WindowsLatinToUnicode(UInt8 b) {
  return b < 0x80 ? UniChar(b) : kWindowsLatinHigh[b - 0x80];
}

bool UnicodeToWindowsLatin(UniChar u, UInt8* out) {
  if (u < 0x80) {
    *out = UInt8(u);
    return true;
  }
  return WinReverse().Find(u, out);
}

// Each pass checks one whole character before it writes any unit, and in and out move past it
// together. So the counts stop at a character boundary, also on failure. Example: E2 82 AC gives
// 0x2, then 0x82, then 0x20AC, one unit for three bytes.
bool DecodeUTF8(const UInt8* bytes, SInt32 byteCount, SInt32* consumed, UniChar* dest, SInt32 room,
                SInt32* produced) {
  SInt32 in = 0, out = 0;
  bool ok = true;
  while (in < byteCount) {
    UInt8 lead = bytes[in];
    UInt32 cp;
    int extra;
    // The smallest code point that needs this many bytes. A smaller result is an overlong form: E0
    // 80 AF decodes to 0x2F, below 0x800, and is refused.
    UInt32 min;
    if (lead < 0x80) {
      cp = lead;
      extra = 0;
      min = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F;
      extra = 1;
      min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F;
      extra = 2;
      min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07;
      extra = 3;
      min = 0x10000;
    } else {
      ok = false;  // continuation byte as lead, C0/C1 overlong leads, F5 and up
      break;
    }
    // The lead byte itself counts among the bytes left, hence <=: a final C3 has 1 byte left and
    // needs 1 more. Testing here keeps the loop below inside the input.
    if (byteCount - in <= extra) {
      ok = false;
      break;
    }
    bool bad = false;
    for (int k = 1; k <= extra; ++k) {
      UInt8 c = bytes[in + k];
      if (!IsContinuation(c)) {
        bad = true;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte alone does not rule these out: F4 90 80 80 gives 0x110000, and ED A0 80 gives
    // the surrogate 0xD800.
    if (bad || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      ok = false;
      break;
    }
    SInt32 units = cp > 0xFFFF ? 2 : 1;
    // Running out of room is no error: ok stays true, and the caller sees it from *consumed being
    // less than byteCount.
    if (room - out < units) break;
    if (units == 1) {
      dest[out++] = UniChar(cp);
    } else {
      // U+1F600 leaves 0xF600; its upper ten bits 0x3D make D83D and its lower ten bits 0x200 make
      // DE00.
      cp -= 0x10000;
      dest[out++] = UniChar(0xD800 + (cp >> 10));
      dest[out++] = UniChar(0xDC00 + (cp & 0x3FF));
    }
    in += extra + 1;
  }
  // Either count may be null when the caller has no use for it.
  if (consumed) *consumed = in;
  if (produced) *produced = out;
  return ok;
}

void EncodeUTF8(const UniChar* units, SInt32 unitCount, SInt32* consumed, UInt8* dest, SInt32 size,
                SInt32* produced) {
  SInt32 in = 0, out = 0;
  while (in < unitCount) {
    UInt32 cp = units[in];
    SInt32 take = 1;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (in + 1 >= unitCount) break;  // the low half may come with the next run
      UInt32 low = units[in + 1];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The reverse of the split in DecodeUTF8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        take = 2;
      } else {
        // take stays 1, so the unit after the unpaired half is not swallowed; the next pass
        // encodes it by itself.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // The length is known before the first byte is written, so a character is written whole or not
    // at all.
    SInt32 need = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (size - out < need) break;
    switch (need) {
      case 1: dest[out++] = UInt8(cp); break;
      case 2:
        dest[out++] = UInt8(0xC0 | (cp >> 6));
        dest[out++] = UInt8(0x80 | (cp & 0x3F));
        break;
      case 3:
        dest[out++] = UInt8(0xE0 | (cp >> 12));
        dest[out++] = UInt8(0x80 | ((cp >> 6) & 0x3F));
        dest[out++] = UInt8(0x80 | (cp & 0x3F));
        break;
      default:
        dest[out++] = UInt8(0xF0 | (cp >> 18));
        dest[out++] = UInt8(0x80 | ((cp >> 12) & 0x3F));
        dest[out++] = UInt8(0x80 | ((cp >> 6) & 0x3F));
        dest[out++] = UInt8(0x80 | (cp & 0x3F));
        break;
    }
    in += take;
  }
  if (consumed) *consumed = in;
  if (produced) *produced = out;
}

std::string MacRomanToUtf8(std::string_view macRoman) {
  std::string out;
  // A lower bound: an accented letter takes two bytes and some signs, such as the euro, take
  // three, so the string may still grow.
  out.reserve(macRoman.size());
  for (const char c : macRoman) {
    const UniChar u = MacRomanToUnicode(UInt8(c));
    UInt8 bytes[4];
    SInt32 consumed = 0, produced = 0;
    // The table holds no surrogates, so a single unit never waits for a partner and takes at most
    // 3 of the 4 bytes.
    EncodeUTF8(&u, 1, &consumed, bytes, sizeof bytes, &produced);
    out.append(reinterpret_cast<const char*>(bytes), size_t(produced));
  }
  return out;
}

// *out is cleared before utf8 is read, so utf8 must not be a view of the same string.
bool Utf8ToMacRoman(std::string_view utf8, std::string* out) {
  out->clear();
  out->reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const UInt8*>(utf8.data());
  const auto size = SInt32(utf8.size());
  bool whole = true;
  for (SInt32 at = 0; at < size;) {
    // One character at a time: two units hold any of them.
    UniChar units[2];
    SInt32 consumed = 0, produced = 0;
    // The length the lead byte announces, so that the decoder is handed one character and no more.
    // Stray continuation bytes count as 1; the decoder, not this line, refuses them and other bad
    // leads.
    const SInt32 lead = bytes[at] >= 0xF0 ? 4 : bytes[at] >= 0xE0 ? 3 : bytes[at] >= 0xC0 ? 2 : 1;
    UInt8 b = kUnmappedCharByte;
    // produced == 1 turns away surrogate pairs, whose characters have no Mac Roman byte. b keeps
    // the unmapped byte unless the last call succeeds.
    if (at + lead <= size && DecodeUTF8(bytes + at, lead, &consumed, units, 2, &produced) &&
        consumed == lead && produced == 1 && UnicodeToMacRoman(units[0], &b)) {
      at += lead;
    } else {
      whole = false;
      at += at + lead <= size && consumed == lead ? lead : 1;
    }
    out->push_back(char(b));
  }
  return whole;
}

/*
 * Pins down text conversion, character comparison, case mapping and text iteration, mostly through
 * the manager that Framework().intlMgr points to. The free byte conversions take no manager
 * argument, so the tests change their behaviour by swapping that shared pointer and putting it
 * back before they end. The conversions take source and destination pointers by reference and
 * advance them, so the tests read progress from the pointers as well as from the bool result.
 * Expected bytes come from two tables covering the upper half of the byte range.
 */
#include "framework/system/VIntlMgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/TextEncoding.h"

namespace {

// Convert runs a whole byte vector through one free conversion, and WithDialect decides which
// default manager that conversion sees.
class VIntlMgrTest : public FrameworkTest {
 protected:
  // Runs body with a default manager of another dialect.
  template <typename Fn>
  void WithDialect(SInt32 dialect, Fn body) {
    VIntlMgr* saved = Framework().intlMgr;
    VIntlMgr* other = new VIntlMgr(dialect);
    // The manager is loaded before it is installed, so body does not run against one without its
    // data.
    other->Load();
    Framework().intlMgr = other;
    body();
    // The saved pointer goes back before the release, so the global does not point at a manager
    // this test has given up.
    Framework().intlMgr = saved;
    other->Release();
  }

  // One byte in gives at most one byte out here, so in.size() + 4 is ample room. The conversion
  // moves dst, and the distance from the start of out is the length of the result.
  static std::vector<UInt8> Convert(bool ansiToMac, const std::vector<UInt8>& in) {
    std::vector<UInt8> out(in.size() + 4, 0);
    const UInt8* src = in.data();
    UInt8* dst = out.data();
    const bool ok = ansiToMac
                        ? ConvertAnsiToMac(src, dst, out.data() + out.size(), SInt32(in.size()))
                        : ConvertMacToAnsi(src, dst, out.data() + out.size(), SInt32(in.size()));
    EXPECT_TRUE(ok);
    out.resize(size_t(dst - out.data()));
    return out;
  }
};

// The two built-in tables, bytes 0x80-0xFF, as the conversions must give them.
const UInt8 kWinToMac[128] = {
    0xDB, 0xB0, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0xDE, 0xDC, 0xCE, 0xB2, 0xB3, 0xB6,
    0xB7, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0xDF, 0xDD, 0xCF, 0xBA, 0xFD, 0xD9,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0xBD, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0xF0, 0xA8, 0xF8,
    0xA1, 0xB1, 0xC3, 0xC5, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0xC6, 0xBC, 0xC8, 0xF9, 0xDA, 0xD7, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0xF5, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0xFB, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0xFA, 0xB8, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0xFE, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0xFF, 0xB9, 0xD8};
// Indexed by byte - 0x80 like the table above, but not its inverse: Windows 0xA4 goes to Mac 0xDB,
// which comes back as 0x80.
const UInt8 kMacToWin[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x80, 0xC6, 0xD8,
    0x81, 0xB1, 0x8D, 0x8E, 0xA5, 0xB5, 0x8F, 0x90, 0xDE, 0xFE, 0x9D, 0xAA, 0xBA, 0xA6, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xB2, 0x83, 0xB3, 0xB9, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xBE, 0xFF, 0x9F, 0xBD, 0x80, 0x8B, 0x9B, 0x8A, 0x9A,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xAD, 0xD2, 0xDA, 0xDB, 0xD9, 0xD0, 0x88, 0x98, 0xAF, 0xBC, 0xDD, 0xD7, 0xB8, 0x9E, 0xF0, 0xFD};

// Sends all 256 byte values through both directions. Bytes below 0x80 must come out unchanged, the
// rest as the tables say.
TEST_F(VIntlMgrTest, BuiltInByteTablesWithTheirEuroAsymmetry) {
  std::vector<UInt8> all(256);
  for (int b = 0; b < 256; ++b) all[size_t(b)] = UInt8(b);
  const std::vector<UInt8> toMac = Convert(true, all);
  const std::vector<UInt8> toWin = Convert(false, all);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(toMac[size_t(b)], b < 0x80 ? b : kWinToMac[b - 0x80]) << b;
    EXPECT_EQ(toWin[size_t(b)], b < 0x80 ? b : kMacToWin[b - 0x80]) << b;
  }
  // Two sources share one target in each direction: Windows 0x80 and 0xA4 both give 0xDB, and Mac
  // 0xDB and 0xAD both give 0x80. A round trip can therefore change a byte.
  EXPECT_EQ(Convert(true, {0x80, 0xA4}), (std::vector<UInt8>{0xDB, 0xDB}));
  EXPECT_EQ(Convert(false, {0xDB, 0xAD}), (std::vector<UInt8>{0x80, 0x80}));
  EXPECT_EQ(Convert(true, {0xE9}), (std::vector<UInt8>{0x8E}));
}

TEST_F(VIntlMgrTest, ByteConversionsFollowTheDefaultDialect) {
  // Under 1041 the bytes pass through unchanged, where the built-in table would turn 0xE9 into
  // 0x8E.
  WithDialect(1041, [&] {
    EXPECT_EQ(Convert(true, {0xE9, 0x80}), (std::vector<UInt8>{0xE9, 0x80}));
  });
  // A Roman dialect without built-in tables converts through UTF-16.
  WithDialect(1043, [&] {
    // The last byte shows which path ran: the built-in table maps 0x8A to 0xDE, while the way
    // through UTF-16 finds no Mac Roman character and gives '?'.
    EXPECT_EQ(Convert(true, {0xE9, 0x80, 0x8A}), (std::vector<UInt8>{0x8E, 0xDB, '?'}));
  });
  // No default manager at all: as dialect 1033.
  VIntlMgr* saved = Framework().intlMgr;
  Framework().intlMgr = nullptr;
  EXPECT_EQ(Convert(true, {0xE9}), (std::vector<UInt8>{0x8E}));
  Framework().intlMgr = saved;
}

TEST_F(VIntlMgrTest, ByteConversionsStopAtTheLimit) {
  const UInt8 in[] = {'a', 'b', 'c'};
  UInt8 out[2];
  const UInt8* src = in;
  UInt8* dst = out;
  // Three bytes meet room for two. The call fails, yet both pointers stand after the two converted
  // bytes, so a caller could go on from there with a new buffer.
  EXPECT_FALSE(ConvertAnsiToMac(src, dst, out + 2, 3));
  EXPECT_EQ(src - in, 2);
  EXPECT_EQ(dst - out, 2);
}

TEST_F(VIntlMgrTest, GetForDialectCachesCountsAndFallsBack) {
  VIntlMgr* german = VIntlMgr::GetForDialect(1031);
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(german->GetDialect(), 1031);
  VIntlMgr* again = VIntlMgr::GetForDialect(1031);
  EXPECT_EQ(again, german);
  EXPECT_EQ(german->GetRefCount(), 3);  // the cache and the two callers
  // Each GetForDialect call handed out its own reference, so each needs its own Release; the cache
  // keeps the third.
  again->Release();
  german->Release();

  // A dialect without tables of its own converts through the Western ones.
  VIntlMgr* unknown = VIntlMgr::GetForDialect(9999);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetDialect(), 9999);
  UInt8 b = 0;
  EXPECT_TRUE(unknown->UniCharToMacRoman(0x00E9, &b));
  EXPECT_EQ(b, 0x8E);
  unknown->Release();

  VIntlMgr* saved = Framework().intlMgr;
  Framework().intlMgr = nullptr;
  // Without a default manager even the ordinary dialect 1033 yields null, so callers have to check
  // the result.
  EXPECT_EQ(VIntlMgr::GetForDialect(1033), nullptr);
  Framework().intlMgr = saved;
}

// Weights decide first and strict only breaks ties: 'a' and 'A' weigh the same and compare as 0,
// but strict gives 1 because 'a' has the higher code. Accented letters tie with their base letter
// in the same way.
TEST_F(VIntlMgrTest, CompareCharsAndWeights) {
  VIntlMgr& m = *Framework().intlMgr;
  struct Case {
    UniChar a, b;
    bool strict;
    SInt32 want;
  } cases[] = {
      {'a', 'A', false, 0},        {'a', 'A', true, 1},        {'a', 'b', false, -1},
      {0xE9, 'e', false, 0},       {0xE9, 'E', false, 0},      {0xE9, 'e', true, 1},
      {0xE9, 0xC9, false, 0},      {0xE9, 0xE9, true, 0},      {0xE9, 'f', false, -1},
      {0x0391, 0x0392, false, -1}, {0x0392, 0x0391, false, 1}, {0x0391, 'A', false, 1},
      {'{', 'z', false, 1},        {0xC0, 0xE0, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m.CompareChars(c.a, c.b, c.strict), c.want)
        << std::hex << int(c.a) << " " << int(c.b) << " " << c.strict;
  // Lower case weighs as upper case, so 'z' counts as 0x5A. '[' is 0x5B, just past the letters,
  // and keeps its own value.
  EXPECT_EQ(m.GetWeight('z'), 'Z');
  EXPECT_EQ(m.GetWeight('['), '[');
  EXPECT_EQ(m.GetWeight(0xBF), 0xBF);
}

TEST_F(VIntlMgrTest, UnitConversions) {
  VIntlMgr& m = *Framework().intlMgr;
  // A letter, a paragraph separator, an accented letter and a Greek letter that neither byte
  // encoding holds, so the last becomes '?' in both results.
  const UniChar units[] = {'a', 0x2029, 0x00E9, 0x0391};
  UInt8 out[8];
  const UniChar* src = units;
  UInt8* dst = out;
  // The CR form writes Mac Roman (0x8E for é) and the CRLF form below writes Windows bytes (0xE9),
  // so they differ in more than line ends.
  EXPECT_TRUE(m.ConvertUniCharsCR(src, dst, out + 8, 4));
  EXPECT_EQ(std::vector<UInt8>(out, dst), (std::vector<UInt8>{'a', 13, 0x8E, '?'}));
  src = units;
  dst = out;
  EXPECT_TRUE(m.ConvertUniCharsCRLF(src, dst, out + 8, 4));
  EXPECT_EQ(std::vector<UInt8>(out, dst), (std::vector<UInt8>{'a', 13, 10, 0xE9, '?'}));
  src = units;
  dst = out;
  // 'a' fills one of the two bytes. The separator is then refused as a whole: no lone CR is
  // written and src stays on it.
  EXPECT_FALSE(m.ConvertUniCharsCRLF(src, dst, out + 2, 4));  // CR LF does not fit in one byte
  EXPECT_EQ(dst - out, 1);
  EXPECT_EQ(src - units, 1);
  const UniChar cstr[] = {'x', 0x2028, 0};
  src = cstr;
  dst = out;
  // This form takes no length and stops at the zero unit, which is not written out.
  EXPECT_TRUE(m.ConvertUniCStringCRLF(src, dst, out + 8));
  EXPECT_EQ(std::vector<UInt8>(out, dst), (std::vector<UInt8>{'x', 13, 10}));

  const UInt8 mac[] = {0x8E, 0xDB};
  UniChar u[2];
  const UInt8* bsrc = mac;
  UniChar* udst = u;
  EXPECT_TRUE(m.ConvertTextRun(bsrc, udst, u + 2, 2));
  EXPECT_EQ(u[1], 0x20AC);
  bsrc = mac;
  udst = u;
  // Two bytes meet room for one unit, so the call fails, but the first unit has already been
  // written.
  EXPECT_FALSE(m.ConvertAnsiTextRun(bsrc, udst, u + 1, 2));
  EXPECT_EQ(u[0], 0x017D);  // Windows 0x8E is Ž
}

TEST_F(VIntlMgrTest, CaseMappingTables) {
  UniChar units[] = {'a', 0x00E9, 'Z', 0x03C3};
  // With true the accent survives, so é becomes É. The next call works on this result, and its
  // false drops the accent: É becomes plain 'e'.
  Framework().intlMgr->MapToUpperCase(units, 4, true);
  EXPECT_EQ(units[1], 0x00C9);
  EXPECT_EQ(units[3], 0x03A3);
  Framework().intlMgr->MapToLowerCase(units, 4, false);
  EXPECT_EQ(units[0], 'a');
  EXPECT_EQ(units[1], 'e');
  EXPECT_EQ(units[2], 'z');
}

TEST_F(VIntlMgrTest, TextBufferIteratorOverAOneByteScript) {
  const UInt8 text[] = {'a', 'b', 'c'};
  // A new iterator already stands on the first character, so three characters allow two successful
  // Next calls. The third fails and leaves the cursor null.
  VTextBufferIterator it(nullptr, text, 3);
  EXPECT_EQ(it.GetCursor(), text);
  EXPECT_FALSE(it.IsTwoByte());
  EXPECT_TRUE(it.Next());
  EXPECT_EQ(it.GetCharIndex(), 1);
  EXPECT_TRUE(it.Next());
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(it.GetCursor(), nullptr);
  SInt32 index = -1;
  EXPECT_TRUE(it.OffsetToCharIndex(2, &index));
  EXPECT_EQ(index, 2);
  // Offset 3 is the end of the text and still counts as a position; 4 and -1 lie outside and are
  // refused. The answers do not depend on the cursor, which has already run out.
  EXPECT_TRUE(it.OffsetToCharIndex(3, &index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(it.OffsetToCharIndex(4, &index));
  EXPECT_FALSE(it.OffsetToCharIndex(-1, &index));
  VTextBufferIterator empty(nullptr, text, 0);
  EXPECT_EQ(empty.GetCursor(), nullptr);
  EXPECT_FALSE(empty.Next());
}

}  // namespace

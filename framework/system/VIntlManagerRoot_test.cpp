/*
 * Checks the international layer against a framework started over the application's resource file:
 * dialect lookups, 8-bit and UTF-8 conversion, comparison, case mapping, composition and the
 * sharing of managers. The fixture opens the resources, starts the framework and keeps the default
 * manager in mgr_, and its helpers turn the cursor-style converters into functions that return
 * strings, leaving the success flag in ok_. Most expectations are tables of cases, so a new case
 * is usually one more row. The conversion-file test writes its own binary files and points the
 * language folder at them before it asks for the converters concerned.
 */
#include "framework/system/VIntlManagerRoot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/IntlDialects.h"
#include "framework/system/VIntlConverterData.h"
#include "framework/system/VIntlMgr.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/TestTempFolder.h"

namespace {

using U16 = std::u16string;

// The framework started over the application's compiled resources, as the
// program runs.
class VIntlManagerRootTest : public FrameworkTest {
 protected:
  // The resource file has to be open before the framework starts, because VIntlMgr::Init copies
  // its tables while the default manager is made; without the file the built-in tables would be
  // tested instead.
  void SetUp() override {
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(path, fsRdPerm), 0);
    FrameworkTest::SetUp();
    // GetDefaultIntlMgr adds no reference, so mgr_ is not released in TearDown.
    mgr_ = GetDefaultIntlMgr();
    ASSERT_NE(mgr_, nullptr);
  }
  // Goes in the reverse order of SetUp: the framework ends while its resource file is still open.
  // The language folder is cleared last so that a folder set by one test does not reach the next.
  void TearDown() override {
    FrameworkTest::TearDown();
    platform::CloseAllResFiles();
    ClearLanguageSupportFolder();
  }

  // The converter moves d past the bytes it wrote, so the distance from the start gives the final
  // length. A small room makes the destination run full, and ok_ then tells whether all of the
  // text was converted.
  std::string ToMac(const U16& s, size_t room = 64) {
    std::string out(room, '\0');
    const UniChar* src = reinterpret_cast<const UniChar*>(s.data());
    UInt8* d = reinterpret_cast<UInt8*>(out.data());
    ok_ = mgr_->ConvertUniCharsCR(src, d, d + room, SInt32(s.size()));
    out.resize(size_t(d - reinterpret_cast<UInt8*>(out.data())));
    return out;
  }
  std::string ToWindows(const U16& s, size_t room = 64) {
    std::string out(room, '\0');
    const UniChar* src = reinterpret_cast<const UniChar*>(s.data());
    UInt8* d = reinterpret_cast<UInt8*>(out.data());
    ok_ = mgr_->UniCharsToAnsi(src, d, d + room, SInt32(s.size()));
    out.resize(size_t(d - reinterpret_cast<UInt8*>(out.data())));
    return out;
  }
  // Here room counts UTF-16 units, not bytes. The manager is a parameter so that dialects other
  // than the default one can be tested.
  U16 FromBytes(VIntlMgr* m, const std::string& bytes, bool windows, size_t room = 64) {
    U16 out(room, u'\0');
    const UInt8* src = reinterpret_cast<const UInt8*>(bytes.data());
    UniChar* d = reinterpret_cast<UniChar*>(out.data());
    UniChar* end = d + room;
    ok_ = windows ? m->AnsiTextToUni(src, d, end, SInt32(bytes.size()))
                  : m->ConvertTextRun(src, d, end, SInt32(bytes.size()));
    out.resize(size_t(d - reinterpret_cast<UniChar*>(out.data())));
    return out;
  }

  VIntlMgr* mgr_ = nullptr;
  bool ok_ = false;
};

TEST_F(VIntlManagerRootTest, ConverterNumbersAndPlatformLanguages) {
  struct Case {
    SInt32 dialect;
    SInt32 converter;
    SInt16 language;
  } cases[] = {{1033, 0, 0},  {1034, 0, 6},  {1046, 0, -1}, {5132, 0, 1},   {2073, -1, 32},
               {1049, 8, 32}, {1041, 1, 11}, {3098, 8, 18}, {1067, -1, -1}, {12, -1, 1}};
  // Dialect 5132 is 5 * 1024 + 12, so its primary language is 12. The bare 12 still has language 1
  // but no converter number. A language of -1 is an answer too: the lookup returns true for it,
  // and the preset 99 shows that the value was really written.
  for (const Case& c : cases) {
    EXPECT_EQ(GetConverterNumberForDialect(c.dialect), c.converter) << c.dialect;
    SInt16 language = 99;
    EXPECT_TRUE(GetMacLanguageForDialect(c.dialect, &language));
    EXPECT_EQ(language, c.language) << c.dialect;
  }
  // 2073 has no converter entry of its own: its manager takes 1049's, 8;
  // 1067 has none even for its primary language: the Western tables serve.
  VIntlMgr* m = VIntlMgr::GetForDialect(2073);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->GetConverter(), nullptr);
  EXPECT_EQ(m->GetConverter()->GetNumber(), 8);
  m->Release();
  m = VIntlMgr::GetForDialect(1067);
  ASSERT_NE(m, nullptr);
  // The manager keeps the dialect it was asked for although its converter is that of another
  // language.
  EXPECT_EQ(m->GetDialect(), 1067);
  EXPECT_EQ(m->GetConverter()->GetNumber(), 0);
  m->Release();
}

TEST_F(VIntlManagerRootTest, DialectResourceLookups) {
  SInt16 v = 77;
  EXPECT_TRUE(GetScriptForDialect(1041, &v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(GetScriptForDialect(5129, &v));  // not listed: English's
  EXPECT_EQ(v, 0);
  // The preset 77 has to survive a failed lookup: the output is written on success alone, which
  // lets VIntlMgr::Init keep its default script.
  v = 77;
  EXPECT_FALSE(GetScriptForDialect(1067, &v));
  EXPECT_EQ(v, 77);
  EXPECT_TRUE(GetKeyboardForDialect(1036, &v));
  EXPECT_EQ(v, 1);
  v = 77;
  EXPECT_FALSE(GetKeyboardForDialect(5129, &v));  // no fallback
  EXPECT_EQ(v, 77);
  EXPECT_EQ(GetDialectForScript(7), 1049);
  EXPECT_EQ(GetDialectForScript(29), 1029);
  // An unknown script gives -2, a value that ResolveSystemDialect treats like 0, as the system's
  // dialect.
  EXPECT_EQ(GetDialectForScript(99), -2);
  struct Case {
    SInt32 language, charset;
  } charsets[] = {{1, 178}, {25, 204}, {4, 136}, {5, 238}, {8, 161}, {17, 128},
                  {9, 0},   {72, 0},   {102, 1}, {0, 0},   {-5, 0},  {23, 1}};
  // Zero and negative languages give 0, as language 72 does, while 23 and 102 give 1.
  for (const Case& c : charsets)
    EXPECT_EQ(GetWindowsCharsetForLanguage(c.language), c.charset) << c.language;
}

TEST_F(VIntlManagerRootTest, SystemLanguageComesFromTheLocale) {
  struct Case {
    const char* locale;
    SInt16 language;
    SInt32 dialect;
  } cases[] = {{"fr_FR.UTF-8", 1, 1036}, {"de", 2, 1031},   {"zh_TW.Big5", 19, 1028},
               {"French", 1, 1036},      {"C", -128, 1033}, {"sr_RS", 42, 2074},
               {"et_EE", 27, 1033}};
  // The rows cover a locale with an encoding suffix, a bare language code, a language name and a
  // locale without a language. For et_EE the language code is found, 27, yet the dialect is still
  // 1033.
  for (const Case& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(GetSystemLanguageCode(), c.language) << c.locale;
    EXPECT_EQ(ResolveSystemDialect(0), c.dialect) << c.locale;
    EXPECT_EQ(ResolveSystemDialect(-2), c.dialect) << c.locale;
  }
  // With this locale the system's dialect would be 1033, so the 1049 expected below can come from
  // the argument alone.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(ResolveSystemDialect(1049), 1049);
}

TEST_F(VIntlManagerRootTest, MacAndWindowsTablesAreUsedAsTheyStand) {
  EXPECT_EQ(WindowsToMacByte(0x80), 0xDB);
  EXPECT_EQ(MacToWindowsByte(0xDB), 0x80);
  // Not inverse: Windows 0xA4 goes to Mac 0xDB, which comes back as 0x80.
  EXPECT_EQ(WindowsToMacByte(0xA4), 0xDB);
  EXPECT_EQ(MacToWindowsByte(WindowsToMacByte(0xA4)), 0x80);
  EXPECT_EQ(WindowsToMacByte(0x41), 0x41);
  EXPECT_EQ(MacToWindowsByte(0x8E), 0xE9);  // é

  const UInt8 win[] = {'a', 0xE9, 0x80};
  UInt8 out[3];
  const UInt8* s = win;
  UInt8* d = out;
  // Both cursors are passed by address and move with the conversion. Windows 0xE9 becomes Mac 0x8E
  // and 0x80 becomes 0xDB.
  EXPECT_TRUE(AnsiToMacBytes(&s, &d, out + 3, 3));
  EXPECT_EQ(std::memcmp(out, "a\x8E\xDB", 3), 0);
  s = win;
  d = out;
  // With room for two of the three bytes the call fails and the source cursor rests on the byte
  // not yet converted, so a caller can go on from there.
  EXPECT_FALSE(AnsiToMacBytes(&s, &d, out + 2, 3));
  EXPECT_EQ(s - win, 2);
}

TEST_F(VIntlManagerRootTest, EightBitTextThroughTheWesternTables) {
  EXPECT_EQ(mgr_->GetDialect(), 1033);
  EXPECT_EQ(FromBytes(mgr_, "caf\x8E", false), u"café");
  EXPECT_EQ(FromBytes(mgr_, "caf\xE9", true), u"café");
  EXPECT_EQ(FromBytes(mgr_, "\xDB", false), u"€");
  EXPECT_EQ(mgr_->ConvertChar(0x8E), u'é');
  EXPECT_EQ(ToMac(u"café"), "caf\x8E");
  EXPECT_EQ(ToWindows(u"café"), "caf\xE9");
  // Line and paragraph separators: CR in Mac text, CR LF in Windows text.
  EXPECT_EQ(ToMac(u"a\u2028b\u2029"), "a\rb\r");
  EXPECT_EQ(ToWindows(u"a\u2028b"), "a\r\nb");
  // A unit without a Mac byte is dropped.
  EXPECT_EQ(ToMac(u"x\u4E00y"), "xy");
  // A full destination stops before the character that does not fit.
  EXPECT_EQ(ToWindows(u"ab\u2028", 3), "ab");
  EXPECT_FALSE(ok_);
  EXPECT_EQ(FromBytes(mgr_, "abc", false, 2), u"ab");
  EXPECT_FALSE(ok_);

  // The zero ends the text: the x behind it is not converted, and the source cursor stays on the
  // zero instead of passing it.
  const UniChar zeroTerminated[] = {'h', 0xE9, 0, 'x'};
  UInt8 out[8];
  const UniChar* s = zeroTerminated;
  UInt8* d = out;
  EXPECT_TRUE(mgr_->UniCStringToMac(s, d, out + 8));
  EXPECT_EQ(d - out, 2);
  EXPECT_EQ(out[1], 0x8E);
  EXPECT_EQ(*s, 0);
}

struct Utf8Case {
  const char* name;
  std::string in;
  U16 out;
  SInt32 used;
};

TEST_F(VIntlManagerRootTest, Utf8DecodingIsStrict) {
  const Utf8Case cases[] = {
      {"ascii", "Ab", u"Ab", 2},
      {"two bytes", "\xC3\xA9", u"é", 2},
      {"three bytes", "\xE2\x82\xAC", u"€", 3},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", 4},
      {"cut mid sequence", "a\xE2\x82", u"a", 1},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", 2},
      {"overlong three", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", 3},
      {"stray continuation", "\x80x", u"\uFFFDx", 2},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {"missing continuation", "\xC3(", u"\uFFFD(", 2},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 5},
  };
  // A malformed sequence costs its lead byte alone, and decoding starts again at the next byte. E0
  // 80 AF decodes to 0x2F, below the minimum of 0x800, so E0 gives one replacement, and 80 and AF,
  // now stray, give one each. A sequence cut by the end of the input is no error: it is left
  // unread, and used tells where the next call has to begin.
  for (const Utf8Case& c : cases) {
    UniChar units[16];
    SInt32 used = -1, made = -1;
    EXPECT_TRUE(VIntlMgr::Utf8ToUni(reinterpret_cast<const UInt8*>(c.in.data()),
                                    SInt32(c.in.size()), &used, units, 16, &made));
    EXPECT_EQ(U16(reinterpret_cast<char16_t*>(units), size_t(made)), c.out) << c.name;
    EXPECT_EQ(used, c.used) << c.name;
  }
  // A pair needs two units of room.
  UniChar one[1];
  SInt32 used, made;
  VIntlMgr::Utf8ToUni(reinterpret_cast<const UInt8*>("\xF0\x9F\x98\x80"), 4, &used, one, 1, &made);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(made, 0);
}

TEST_F(VIntlManagerRootTest, Utf8Encoding) {
  struct Case {
    const char* name;
    U16 in;
    std::string out;
    SInt32 used;
  } cases[] = {
      {"mixed", u"aé€\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 5},
      {"trailing high surrogate", u"ab\xD83D", "ab", 2},
      {"lone low surrogate", u"\xDE00z", "\xEF\xBF\xBDz", 2},
      {"unpaired high surrogate", u"\xD83Dz", "\xEF\xBF\xBDz", 2},
  };
  // In the mixed row five units are used because the last character takes two. A high surrogate at
  // the very end stays unread, since its partner may follow in the next call, whereas one followed
  // by an ordinary unit is replaced at once.
  for (const auto& c : cases) {
    UInt8 bytes[32];
    SInt32 used = -1, made = -1;
    EXPECT_TRUE(VIntlMgr::UniToUtf8(reinterpret_cast<const UniChar*>(c.in.data()),
                                    SInt32(c.in.size()), &used, bytes, 32, &made));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(made)), c.out) << c.name;
    EXPECT_EQ(used, c.used) << c.name;
  }
  // The a takes one of the three bytes and the euro sign needs three, so it does not fit in the
  // two left. Nothing of it is written and it is not counted as used.
  UInt8 small[3];
  SInt32 used, made;
  VIntlMgr::UniToUtf8(reinterpret_cast<const UniChar*>(u"a€"), 2, &used, small, 3, &made);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(made, 1);
}

TEST_F(VIntlManagerRootTest, Comparisons) {
  EXPECT_EQ(mgr_->CompareChars('a', 'A', false), 0);
  EXPECT_EQ(mgr_->CompareChars('a', 'A', true), 1);
  EXPECT_EQ(mgr_->CompareChars('B', 'a', false), 1);
  // An @ at the end of the second string matches any rest, even an empty one, but the units before
  // it still have to be there: AB matches AB@ and A does not. A null string sorts before any
  // other, and two nulls are equal.
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool diacritical;
    SInt16 result;
  } cases[] = {
      {u"ABC", u"AB@", false, 0},   {u"AB", u"AB@", false, 0},
      {u"A", u"AB@", false, -1},    {u"", u"AB@", false, -1},
      {u"abc", u"ABC", false, 0},   {u"abc", u"ABC", true, 1},
      {u"ab", u"abc", false, -1},   {u"abd", u"abc", false, 1},
      {nullptr, u"a", false, -1},   {u"a", nullptr, false, 1},
      {nullptr, nullptr, false, 0}, {u"\u00E9t\u00E9", u"\u00E9t\u00E9", true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mgr_->CompareStrings(reinterpret_cast<const UniChar*>(c.a),
                                   reinterpret_cast<const UniChar*>(c.b), c.diacritical),
              c.result)
        << (c.a ? std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a)) : "null");
  // With the switch off the @ is an ordinary character, and C (67) sorts after it (64).
  mgr_->SetWildcardSwitch(false);
  EXPECT_EQ(mgr_->CompareStrings(reinterpret_cast<const UniChar*>(u"ABC"),
                                 reinterpret_cast<const UniChar*>(u"AB@"), false),
            1);
}

TEST_F(VIntlManagerRootTest, CaseMappingAndWordBreaks) {
  // The last argument chooses the tables that keep accents; with false, É and é both become E. The
  // Ω is upper case already, so the first call leaves it alone and the later lower-case call turns
  // it into ω.
  U16 s = u"aé Ω";
  mgr_->ToUpperChars(reinterpret_cast<UniChar*>(s.data()), SInt32(s.size()), true);
  EXPECT_EQ(s, u"AÉ Ω");
  U16 t = u"Été";
  mgr_->ToUpperChars(reinterpret_cast<UniChar*>(t.data()), SInt32(t.size()), false);
  EXPECT_EQ(t, u"ETE");
  mgr_->ToLowerChars(reinterpret_cast<UniChar*>(s.data()), SInt32(s.size()), true);
  EXPECT_EQ(s, u"aé ω");
  EXPECT_TRUE(mgr_->IsWordBreakChar(' '));
  EXPECT_TRUE(mgr_->IsWordBreakChar(','));
  EXPECT_FALSE(mgr_->IsWordBreakChar('a'));
  EXPECT_FALSE(mgr_->IsWordBreakChar(0xFFFF));
}

TEST_F(VIntlManagerRootTest, DialectFlagsMarkRightToLeftAndComplexScripts) {
  // By the primary language (the low 10 bits): 1, 13, 32 and 41 set both
  // flags, 57 only the second; dialect 0 is the default manager's.
  const struct {
    SInt32 dialect;
    bool first, second;
  } cases[] = {{1025, true, true},  {1037, true, true},   {1056, true, true},   {1065, true, true},
               {1081, false, true}, {1033, false, false}, {1036, false, false}, {0, false, false}};
  // For 1081 the low 10 bits are 57, so the second flag is set without the first, and the dialect
  // does not count as right to left.
  for (const auto& c : cases) {
    EXPECT_EQ(VIntlMgr::GetDialectFlag(c.dialect), c.first) << c.dialect;
    EXPECT_EQ(VIntlMgr::GetDialectFlag2(c.dialect), c.second) << c.dialect;
    EXPECT_EQ(VIntlMgr::IsRightToLeftDialect(c.dialect), c.first && c.second) << c.dialect;
  }
}

TEST_F(VIntlManagerRootTest, ManagersAreSharedPerDialect) {
  VIntlMgr* a = Framework().intlRoot->GetManager(-1);
  VIntlMgr* b = Framework().intlRoot->GetManager(0);
  VIntlMgr* c = Framework().intlRoot->GetManager(1033);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, mgr_);
  // Dialect 0 and 1033 are separate map entries, so they have separate managers even though both
  // resolve to 1033 here. Both managers take their converter from the same slot of the root, so
  // that one is shared.
  EXPECT_NE(a, c);
  EXPECT_EQ(c->GetDialect(), 1033);
  EXPECT_EQ(a->GetConverter(), c->GetConverter());
  a->Release();
  b->Release();
  c->Release();
  EXPECT_TRUE(VIntlMgr::IsRightToLeftDialect(1025));
  EXPECT_TRUE(VIntlMgr::IsComplexScriptDialect(1081));
  EXPECT_FALSE(VIntlMgr::IsRightToLeftDialect(1081));
  EXPECT_FALSE(VIntlMgr::IsTwoByteScript(1033));
  // Starting the keyboards made the system's dialect current.
  VIntlMgr* atStart = Framework().intlRoot->GetCurrentManager();
  EXPECT_EQ(atStart, mgr_);
  if (atStart) atStart->Release();
  Framework().intlRoot->SetCurrentDialect(1036, false);
  VIntlMgr* current = Framework().intlRoot->GetCurrentManager();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetDialect(), 1036);
  current->Release();
  // The valid numbers run from 0 to 16, so these two lie just outside either end.
  EXPECT_EQ(Framework().intlRoot->GetConverter(-1), nullptr);
  EXPECT_EQ(Framework().intlRoot->GetConverter(17), nullptr);
}

TEST_F(VIntlManagerRootTest, ComposeUnicode) {
  // The e and the combining acute become one unit, so 6 bytes shrink to 4. The third element of
  // the array is no longer part of the text.
  UniChar text[] = {'e', 0x0301, 'x'};
  EXPECT_EQ(Framework().intlRoot->ComposeUnicode(text, 6), 4);
  EXPECT_EQ(text[0], 0xE9);
  EXPECT_EQ(text[1], 'x');
  EXPECT_EQ(Framework().intlRoot->ComposeUnicode(text, 0), 0);
}

TEST_F(VIntlManagerRootTest, TruncateNeverSplitsADoubleByteCharacter) {
  platform::sim::SetDoubleByteScript(true);
  Str255 s;
  // The length byte stands in a literal of its own because the a of abcd is a hex digit and would
  // otherwise be read as part of the escape. The 11 bytes are the length and ten characters'
  // bytes.
  std::memcpy(s,
              "\x0A"
              "abcd\x82\xA0xyzw",
              11);
  // Byte 5 of the text is 0x82, the first half of a two-byte character, so the cut moves back to
  // 4. With the one-byte script below the same cut stays at 5.
  VIntlMgr::TruncatePString(s, 5);
  EXPECT_EQ(s[0], 4);
  platform::sim::SetDoubleByteScript(false);
  std::memcpy(s,
              "\x0A"
              "abcd\x82\xA0xyzw",
              11);
  VIntlMgr::TruncatePString(s, 5);
  EXPECT_EQ(s[0], 5);
  // The string is already shorter than 9, so it stays as it is.
  VIntlMgr::TruncatePString(s, 9);
  EXPECT_EQ(s[0], 5);
}

// A 'UCVT' file of width 1 whose Mac byte 0x80 is `unit`.
std::vector<UInt8> UcvtFile(SInt32 number, UInt16 unit) {
  // A table to UTF-16 is a 12-byte header and 256 two-byte entries, 524 bytes; a table from UTF-16
  // is the header and one byte for each of 65536 units, 65548 bytes. After the 44-byte file header
  // the tables therefore begin at 44, 568, 66116 and 66640, and the file is 132188 bytes long.
  const SInt64 toUni = 12 + 512, fromUni = 12 + 65536;
  std::vector<UInt8> f(size_t(44 + 2 * toUni + 2 * fromUni), 0);
  std::memcpy(f.data(), "UCVT", 4);
  platform::WriteBE32(f.data() + 8, UInt32(number));
  const SInt64 macToUni = 44, uniToMac = macToUni + toUni, winToUni = uniToMac + fromUni,
               uniToWin = winToUni + toUni;
  platform::WriteBE32(f.data() + 12, UInt32(macToUni));
  platform::WriteBE32(f.data() + 16, UInt32(uniToMac));
  platform::WriteBE32(f.data() + 20, UInt32(winToUni));
  platform::WriteBE32(f.data() + 24, UInt32(uniToWin));
  platform::WriteBE16(f.data() + uniToMac + 8, 1);
  // Both tables to UTF-16 start out mapping a byte to the unit of the same value. The tables from
  // UTF-16 stay zero, which means no byte, except for the one entry set at the end.
  for (int b = 0; b < 256; ++b) {
    platform::WriteBE16(f.data() + macToUni + 12 + 2 * b, UInt16(b));
    platform::WriteBE16(f.data() + winToUni + 12 + 2 * b, UInt16(b));
  }
  platform::WriteBE16(f.data() + macToUni + 12 + 2 * 0x80, unit);
  f[size_t(uniToMac + 12 + unit)] = 0x80;
  return f;
}

void WriteFile(const std::string& path, const std::vector<UInt8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(VIntlManagerRootTest, ConversionFilesReplaceTheResourcesAndMacFilesWin) {
  const std::string dir = platform::test::MakeTempFolder("q7ucvt-");
  ASSERT_FALSE(dir.empty());
  // Two files claim converter 5 and differ in what byte 0x80 means, so the unit that comes out
  // tells which one was taken. The third names the same number but ends after 12 bytes, before any
  // table offset.
  WriteFile(dir + "/a_arabic", UcvtFile(5, 0x0411));
  WriteFile(dir + "/mac_arabic", UcvtFile(5, 0x0410));
  WriteFile(dir + "/short", std::vector<UInt8>{'U', 'C', 'V', 'T', 0, 0, 0, 0, 0, 0, 0, 5});
  std::vector<UInt8> damaged = UcvtFile(14, 0x0E01);
  platform::WriteBE32(damaged.data() + 24, 0x7FFFFFF0);  // a table past the end
  WriteFile(dir + "/mac_thai", damaged);
  // The folder has to be set before converters 5 and 14 are first asked for, because the root
  // keeps a converter once it is made.
  SetLanguageSupportFolder(FSRef{dir});

  VIntlMgr* arabic = VIntlMgr::GetForDialect(1025);
  ASSERT_NE(arabic, nullptr);
  ASSERT_NE(arabic->GetConverter(), nullptr);
  EXPECT_TRUE(arabic->GetConverter()->LoadedFromFile());
  EXPECT_EQ(FromBytes(arabic, "a\x80", false), u"a\u0410");
  U16 in = u"\u0410\u0411";
  std::string out(4, '\0');
  const UniChar* s = reinterpret_cast<const UniChar*>(in.data());
  UInt8* d = reinterpret_cast<UInt8*>(out.data());
  EXPECT_TRUE(arabic->ConvertUniCharsCR(s, d, d + 4, 2));
  out.resize(size_t(d - reinterpret_cast<UInt8*>(out.data())));
  EXPECT_EQ(out, "\x80?");  // no byte for U+0411: '?'
  UInt8 record[18];
  EXPECT_TRUE(Framework().intlRoot->GetConverterTables(5, record));
  EXPECT_EQ(record[0], 1);
  // GetConverterTables keeps the reference it takes, so this call is its counterpart.
  Framework().intlRoot->ReleaseConverter(5);
  arabic->Release();

  // The damaged file is skipped: the converter falls back to resources.
  VIntlConverterData* thai = Framework().intlRoot->GetConverter(14);
  ASSERT_NE(thai, nullptr);
  EXPECT_FALSE(thai->LoadedFromFile());
  EXPECT_TRUE(thai->LoadedFromResources());
  thai->Release();
  platform::test::RemoveTempFolder(dir);
}

}  // namespace

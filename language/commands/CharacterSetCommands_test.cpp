// The Mac Roman and Windows conversions checked against glibc's iconv
// (MACINTOSH and CP1252) wherever both sets hold a character, the places of
// the characters Windows lacks, the line-end and ellipsis rules, work in
// place, and the program's string list.
#include "language/commands/CharacterSetCommands.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace language::commands::charset_test {

using language::test::MakeFixed;
using language::test::MakeLongint;
using language::test::MakeText;
using language::test::TextOf;

std::string MacToWindows(const std::string& mac) {
  std::vector<UInt8> out(mac.size() * 3 + 1);
  const SInt32 n =
      MacToWindowsText(reinterpret_cast<const UInt8*>(mac.data()), out.data(), SInt32(mac.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), size_t(n));
}

std::string WindowsToMac(const std::string& windows) {
  std::vector<UInt8> out(windows.size() + 1);
  const SInt32 n = WindowsToMacText(reinterpret_cast<const UInt8*>(windows.data()), out.data(),
                                    SInt32(windows.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), size_t(n));
}

// One byte through iconv; false when the target set lacks the character.
bool IconvByte(const char* from, const char* to, UInt8 in, UInt8* out) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, iconv_t(-1)) << from << " -> " << to;
  if (cd == iconv_t(-1)) return false;
  char source = char(in);
  char target[8];
  char* inp = &source;
  char* outp = target;
  size_t inLeft = 1;
  size_t outLeft = sizeof target;
  const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == 7;
  iconv_close(cd);
  if (ok) *out = UInt8(target[0]);
  return ok;
}

TEST(CharacterSetTables, AgreeWithIconvWhereBothSetsHoldTheCharacter) {
  int shared = 0;
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    UInt8 peer = 0;
    if (IconvByte("MACINTOSH", "CP1252", UInt8(b), &peer)) {
      ++shared;
      // The ellipsis has its own rule; the table's place shows coming back.
      if (b != 201) {
        EXPECT_EQ(UInt8(MacToWindows(std::string(1, char(b)))[0]), peer);
      }
      EXPECT_EQ(UInt8(WindowsToMac(std::string(1, char(peer)))[0]), b);
    }
  }
  // Everything but the 25 characters Windows lacks.
  EXPECT_EQ(shared, 128 - 25);
}

TEST(CharacterSetTables, MacCharactersWindowsLacksHaveFixedPlaces) {
  const std::pair<int, int> places[] = {{173, 164}, {176, 129}, {178, 141}, {179, 142}, {182, 143},
                                        {183, 144}, {184, 222}, {185, 254}, {186, 157}, {189, 166},
                                        {195, 178}, {197, 179}, {198, 253}, {215, 190}, {218, 189},
                                        {222, 138}, {223, 154}, {240, 173}, {245, 208}, {249, 188},
                                        {250, 221}, {251, 215}, {253, 158}, {254, 240}, {255, 185}};
  for (const auto& [mac, windows] : places) {
    SCOPED_TRACE(mac);
    UInt8 peer = 0;
    EXPECT_FALSE(IconvByte("MACINTOSH", "CP1252", UInt8(mac), &peer)) << "Windows has it";
    EXPECT_EQ(UInt8(MacToWindows(std::string(1, char(mac)))[0]), windows);
    EXPECT_EQ(UInt8(WindowsToMac(std::string(1, char(windows)))[0]), mac);
  }
}

TEST(CharacterSetTables, EveryByteButLineFeedsAndTheEllipsisSurvivesARoundTrip) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, char(b));
    // A line feed never comes back from Windows text.
    if (b != 201 && b != 10) {
      EXPECT_EQ(WindowsToMac(MacToWindows(one)), one) << b;
    }
    // From the Windows side: all but the line feed and the ellipsis (133)
    // and the carriage return, which gains its line feed.
    if (b != 10 && b != 13 && b != 133) {
      EXPECT_EQ(MacToWindows(WindowsToMac(one)), one) << b;
    }
  }
}

TEST(CharacterSetTables, LineEndsAndTheEllipsis) {
  struct Case {
    std::string mac, windows, back;
  };
  const Case cases[] = {
      {"a\rb", "a\r\nb", "a\rb"},
      {"\r\r", "\r\n\r\n", "\r\r"},
      {"wait\xC9", "wait...", "wait..."},  // the ellipsis does not come back
      {std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mac);
    EXPECT_EQ(MacToWindows(c.mac), c.windows);
    EXPECT_EQ(WindowsToMac(c.windows), c.back);
  }
  EXPECT_EQ(WindowsToMac("a\nb\n"), "ab");  // a lone line feed goes too
}

TEST(CharacterSetTables, ConversionsWorkInPlace) {
  const std::string mac =
      "\xC9"
      "caf\x8E\r\r\xC9x\r";
  std::vector<UInt8> buffer(mac.size() * 3);
  std::memcpy(buffer.data(), mac.data(), mac.size());
  const SInt32 grown = MacToWindowsText(buffer.data(), buffer.data(), SInt32(mac.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size_t(grown)), MacToWindows(mac));
  const SInt32 shrunk = WindowsToMacText(buffer.data(), buffer.data(), grown);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size_t(shrunk)),
            WindowsToMac(MacToWindows(mac)));
}

class CharacterSetCommandsTest : public test::PackCommandFixture {
 protected:
  std::string Text(std::string_view name) { return TextOf(Get(name)); }
};

TEST_F(CharacterSetCommandsTest, CommandsConvertTextsAndCutToTheLimit) {
  Put("s", MakeText("\x8E\r\xC9"));
  ASSERT_EQ(Run("t:=MAC ROMAN TO WINDOWS(s)"), 0);
  EXPECT_EQ(Text("t"), "\xE9\r\n...");
  ASSERT_EQ(Run("u:=WINDOWS TO MAC ROMAN(t)"), 0);
  EXPECT_EQ(Text("u"), "\x8E\r...");

  // 32,000 carriage returns would double: the result is cut to the limit.
  Put("s", MakeText(std::string(32000, '\r')));
  ASSERT_EQ(Run("t:=MAC ROMAN TO WINDOWS(s)"), 0);
  const std::string cut = Text("t");
  ASSERT_EQ(cut.size(), 32000u);
  EXPECT_EQ(cut.substr(0, 4), "\r\n\r\n");

  // A fixed-length string converts like a text.
  Put("f", MakeFixed(20, "\x8E"));
  ASSERT_EQ(Run("t:=MAC ROMAN TO WINDOWS(f)"), 0);
  EXPECT_EQ(Text("t"), "\xE9");
}

TEST_F(CharacterSetCommandsTest, ANonTextGivesAnEmptyText) {
  std::vector<CommandSlot> slots;
  test::CaseSlots make;
  slots.push_back(make(MakeLongint(201)));
  for (SInt16 number : {463, 464}) {
    SCOPED_TRACE(number);
    LangValue result = MakeText("old");
    ASSERT_EQ(test::CallRegisteredRoutine(number, slots, &result, &frame_), 0);
    EXPECT_EQ(result.type, kTextType);
    EXPECT_EQ(TextOf(result), "");
    DisposeValue(&result);
  }
}

// A web character set of the test's own: outgoing doubles every byte,
// incoming keeps every second one, so a result shows which way it went.
Handle CsDoubled(Handle text) {
  std::string out;
  for (Size i = 0; i < GetHandleSize(text); ++i) out.append(2, (*text)[i]);
  Handle h = nullptr;
  return PtrToHand(out.data(), &h, Size(out.size())) == noErr ? h : nullptr;
}
Handle CsHalved(Handle text) {
  std::string out;
  for (Size i = 0; i < GetHandleSize(text); i += 2) out.push_back((*text)[i]);
  Handle h = nullptr;
  return PtrToHand(out.data(), &h, Size(out.size())) == noErr ? h : nullptr;
}

TEST_F(CharacterSetCommandsTest, TheWebCharacterSetGoesThroughTheWebServer) {
  WebServices().toWebCharacterSet = &CsDoubled;
  WebServices().fromWebCharacterSet = &CsHalved;
  Put("s", MakeText("ab<&"));
  ASSERT_EQ(Run("t:=MAC ROMAN TO WEB CHARACTER SET(s)"), 0);
  EXPECT_EQ(Text("t"), "aabb<<&&") << "plain: nothing escaped";
  ASSERT_EQ(Run("u:=WEB CHARACTER SET TO MAC ROMAN(t)"), 0);
  EXPECT_EQ(Text("u"), "ab<&");

  // A fixed-length result keeps its length.
  std::vector<CommandSlot> slots;
  test::CaseSlots make;
  slots.push_back(make(MakeText("xyz")));
  LangValue fixed = MakeFixed(5, "");
  ASSERT_EQ(test::CallRegisteredRoutine(519, slots, &fixed, &frame_), 0);
  EXPECT_EQ(fixed.type, kFixedStringType);
  EXPECT_EQ(language::test::Str(fixed.string), "xxyyz");

  // Without a web server the text stays as it is.
  WebServices() = WebCommandServices{};
  ASSERT_EQ(Run("t:=MAC ROMAN TO WEB CHARACTER SET(s)"), 0);
  EXPECT_EQ(Text("t"), "ab<&");
}

TEST_F(CharacterSetCommandsTest, ApplicationStringReadsTheProgramsList) {
  Str255 first;
  GetIndString(first, kApplicationStringListID, 1);
  ASSERT_GT(first[0], 0) << "the program's list has a first item";
  struct Case {
    SInt32 item;
    std::string text;
    SInt32 ok;
  };
  const Case cases[] = {
      {1, std::string(reinterpret_cast<char*>(first + 1), first[0]), 1},
      {0, "", 0},
      {-3, "", 0},
      {32767, "", 0},
      {70000, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Put("t", MakeText("old"));
    ProcessOKValue() = 7;
    ASSERT_EQ(Run("t:=APPLICATION STRING(" + std::to_string(c.item) + ")"), 0);
    EXPECT_EQ(Text("t"), c.text);
    EXPECT_EQ(test::OK(), c.ok);
  }
}

TEST_F(CharacterSetCommandsTest, ADamagedListEndsTheWalk) {
  // A list above the program's, counting five items but holding two and
  // the start of a third that runs past its end.
  const std::string folder = platform::test::MakeTempFolder("appstring");
  const std::string path = folder + "/list.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  const std::string list("\x00\x05\x02go\x00\x09short", 11);
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(list.data(), &h, Size(list.size())), noErr);
  AddResource(h, 'STR#', kApplicationStringListID, nullptr);
  ASSERT_EQ(ResError(), noErr);
  const std::pair<SInt32, std::pair<std::string, SInt32>> cases[] = {
      {1, {"go", 1}}, {2, {"", 1}}, {3, {"", 0}}, {4, {"", 0}}, {5, {"", 0}}, {6, {"", 0}}};
  for (const auto& [item, want] : cases) {
    SCOPED_TRACE(item);
    ASSERT_EQ(Run("t:=APPLICATION STRING(" + std::to_string(item) + ")"), 0);
    EXPECT_EQ(Text("t"), want.first);
    EXPECT_EQ(test::OK(), want.second);
  }
  CloseResFile(ref);
  platform::test::RemoveTempFolder(folder);
}

}  // namespace language::commands::charset_test

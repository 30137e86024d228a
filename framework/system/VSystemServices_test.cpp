/*
 * Runs VSystem's machine services against tables of inputs and expected answers, and checks a few
 * free system functions beside them. Most of the VSystem calls are static and need no object;
 * click counting and the colour picker go through an instance, and the click table depends on the
 * state that instance keeps between calls. The font, resource and program-file checks compare the
 * answers with what the platform layer or a temporary resource store holds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VFile.h"
#include "framework/system/VSystem.h"
#include "platform/FixedMath.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"

namespace {

class VSystemServicesTest : public FrameworkTest {};

TEST_F(VSystemServicesTest, RandomInRangeStaysInItsSpan) {
  // The generator's seed is global, so it is put back at the end to leave later draws as they
  // would have been.
  const SInt32 saved = randSeed;
  struct Case {
    SInt32 a, b, low, high;
  } cases[] = {
      {10, 0, 10, 19},  // a descending pair counts from a upwards
      {0, 10, 0, 9},
      {-5, 5, -5, 4},
      {7, 7, 7, 7},
  };
  for (const Case& c : cases) {
    // Both start outside the range of the cases, so the first draw replaces them.
    SInt32 seenLow = 1 << 30, seenHigh = -(1 << 30);
    for (int i = 0; i < 2000; ++i) {
      const SInt32 r = VSystem::RandomInRange(c.a, c.b);
      seenLow = std::min(seenLow, r);
      seenHigh = std::max(seenHigh, r);
    }
    // Exact equality needs both ends to turn up. With ten possible values, 2,000 draws miss a
    // given end with a chance of about 0.9 to the power 2,000, which is practically nil.
    EXPECT_EQ(seenLow, c.low) << c.a << ".." << c.b;
    EXPECT_EQ(seenHigh, c.high) << c.a << ".." << c.b;
  }
  randSeed = saved;
}

TEST_F(VSystemServicesTest, CharacterClasses) {
  struct Case {
    UInt8 c;
    bool classes[7];  // 0..5, then an unknown class
  } cases[] = {
      {'a', {true, true, true, true, true, false, false}},
      {'Z', {true, true, true, true, true, false, false}},
      {'_', {true, true, true, true, true, false, false}},
      {'7', {true, true, false, true, false, true, false}},
      {0x8E, {true, true, true, false, false, false, false}},  // an accented Mac Roman letter
      {0xAE, {true, true, true, false, false, false, false}},
      {0xCB, {true, true, true, false, false, false, false}},
      {0xD0, {true, false, false, false, false, false, false}},
      {' ', {true, false, false, false, false, false, false}},
      {'\t', {true, false, false, false, false, false, false}},
      {'\r', {true, false, false, false, false, false, false}},
      {'\n', {false, false, false, false, false, false, false}},
      {127, {false, false, false, false, false, false, false}},
  };
  // Index 6 is passed on as class 6, which has no case in the switch and must give false for every
  // character.
  for (const Case& c : cases)
    for (int k = 0; k < 7; ++k)
      EXPECT_EQ(VSystem::IsCharOfClass(c.c, k < 6 ? k : 6), c.classes[k])
          << "char " << int(c.c) << " class " << k;
}

TEST_F(VSystemServicesTest, ClickCounting) {
  VSystem sys;
  // The rows are one sequence on one VSystem, so their order matters: each is judged against the
  // click before it. The row at 1060 comes 40 after 1020 and restarts at 1, then 1070 and 1075
  // follow closely enough to give 2 and 3.
  struct Case {
    SInt32 h, v;
    UInt32 when;
    SInt32 expected;
  } cases[] = {
      {100, 100, 1000, 1}, {102, 100, 1010, 2},       // 2 pixels away, within the double-click time
      {102, 100, 1010, 2},                            // the same click asked again
      {105, 100, 1015, 1},                            // 3 pixels from the last: restarts
      {105, 101, 1020, 2}, {105, 101, 1020 + 40, 1},  // too late
      {106, 102, 1070, 2}, {107, 103, 1075, 3},       // a triple click
  };
  for (const Case& c : cases) EXPECT_EQ(sys.CountClicks(c.h, c.v, c.when), c.expected);
}

TEST_F(VSystemServicesTest, MachineFactsAndNobodyAtTheKeyboard) {
  SInt32 gestalt = 0;
  ASSERT_EQ(Gestalt(MakeOSType("sysv"), &gestalt), noErr);
  EXPECT_EQ(VSystem::GetSystemVersion(), gestalt);
  std::unique_ptr<VFile> app(VSystem::GetApplicationFile());
  ASSERT_NE(app, nullptr);
  std::string posix;
  ASSERT_TRUE(app->GetPosixPath(&posix));
  // readlink writes no terminating zero; the zero-filled buffer and the byte held back from its
  // size supply one.
  char self[4096] = {0};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(posix, self);
  EXPECT_FALSE(SysIsShiftKeyDown());
  EXPECT_FALSE(SysIsAnyKeyDown(false));
  EXPECT_FALSE(SysStillDown(true));
  EXPECT_EQ(SysTipDelayTicks(), 30u);
  UInt32 color = 0x00112233;
  VSystem sys;
  EXPECT_FALSE(sys.PickColor(&color));
  EXPECT_EQ(color, 0x00112233u);
}

// Names and numbers both ways, the hidden menu symbol family and the
// system font's number 0 included.
TEST_F(VSystemServicesTest, FontNamesAndNumbers) {
  struct Case {
    const char* name;
    SInt16 number;
    const char* nameOfNumber;
  } cases[] = {
      {"%Menu", kMenuSymbolFamily, "%Menu"},
      {"DejaVu Serif", 20, "DejaVu Serif"},
      {"Geneva", 3, "DejaVu Sans"},   // a classic name: its kind's family
      {"Nowhere", 0, "DejaVu Sans"},  // unknown: 0, which names the system font
  };
  // The way back starts from the table's number, not from the one just looked up, so the two
  // directions are tested independently. Geneva does not round-trip: 3 comes back as DejaVu Sans.
  for (const Case& c : cases) {
    VStr<255> name;
    name.FromCString(c.name, 0);
    EXPECT_EQ(VSystem::GetFontNumber(name), c.number) << c.name;
    VStr<255> back;
    VSystem::GetFontName(c.number, back);
    EXPECT_EQ(back.CompareWithCString(c.nameOfNumber, 0, true), 0) << c.name;
  }
  // Starts non-empty so that the length of 0 proves the old text was replaced for a number with no
  // font.
  VStr<255> none;
  none.FromCString("x", 0);
  VSystem::GetFontName(12345, none);
  EXPECT_EQ(none.GetLength(), 0);
}

}  // namespace

namespace {

TEST_F(VSystemServicesTest, PluginResourcesOfBothSpellingsAndTheProcessSize) {
  FakeResourceStore store;  // current while it lives
  // Both resources share id 5 and their types differ only in case; the bytes 1 and 2 tell which
  // one a lookup returned.
  for (const auto& [type, byte] : {std::pair<ResType, UInt8>{'Q7PX', 1}, {'Q7px', 2}}) {
    Handle h = NewHandle(1);
    **h = char(byte);
    AddResource(h, type, 5, nullptr);
  }
  Handle upper = GetPluginResource(false, 5);
  Handle lower = GetPluginResource(true, 5);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(**upper, 1);
  EXPECT_EQ(**lower, 2);
  // Id 6 was not added, so the lookup must give null rather than another resource of that type.
  EXPECT_EQ(GetPluginResource(true, 6), nullptr);
  // The program's own address space is never empty.
  EXPECT_GT(GetCurrentProcessSize(), 1024u * 1024u);
}

}  // namespace

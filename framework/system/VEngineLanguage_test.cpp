/*
 * Drives the engine's host-served conversions against the fake host and checks both the answered
 * and the failed case. A test either sets a field of the fake host or puts a handler under a
 * selector, then calls the engine and reads the outputs. A handler that sets the block's error to
 * -1 stands for a host that gives no answer, which brings out the engine's fallback values. The
 * remaining tests check the framework's own number text and the display format hooks, which the
 * host does not serve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/VEngine.h"
#include "framework/system/VSystem.h"

namespace {

using VEngineLanguageTest = FrameworkTest;

// Byte 0 holds the length, so the characters start at byte 1.
std::string Text(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST_F(VEngineLanguageTest, CenturyPivotAndLookComeFromTheHost) {
  SInt32 pivot = 0, century = 0;
  Framework().engine->GetCenturyPivot(&pivot, &century);
  EXPECT_EQ(pivot, 30);
  EXPECT_EQ(century, 19);
  FakeHost::Instance().centuryPivot = 50;
  FakeHost::Instance().century = 20;
  Framework().engine->GetCenturyPivot(&pivot, &century);
  EXPECT_EQ(pivot, 50);
  EXPECT_EQ(century, 20);
  FakeHost::Instance().handlers[kHostSelCenturyPivot] = [](HostParamBlock* b) { b->error = -1; };
  Framework().engine->GetCenturyPivot(&pivot, &century);
  EXPECT_EQ(pivot, 30);  // no answer: the defaults
  EXPECT_EQ(century, 19);

  EXPECT_EQ(Framework().engine->GetDefaultLook(), -1);
  FakeHost::Instance().defaultLook = 3;
  EXPECT_EQ(Framework().engine->GetDefaultLook(), 3);
  EXPECT_EQ(FakeHost::Instance().calls.back(), -kHostSelDefaultLook);  // an internal call
}

TEST_F(VEngineLanguageTest, RealTextGoesThroughTheHost) {
  Str255 out;
  Framework().engine->FormatReal(2.5, nullptr, out);
  EXPECT_EQ(Text(out), "2.5");
  FakeHost::Instance().handlers[kHostSelFormatReal] = [](HostParamBlock* b) {
    EXPECT_EQ(b->real.value, 2.5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->text2 + 1), b->text2[0]), "###");
    // The block's second text carries the format in and the result out, so the handler overwrites
    // it: a length byte of 4 and the four characters of "2,50", five bytes in all.
    std::memcpy(b->text2,
                "\x04"
                "2,50",
                5);
  };
  const unsigned char format[] = "\x03###";
  Framework().engine->FormatReal(2.5, format, out);
  EXPECT_EQ(Text(out), "2,50");
  FakeHost::Instance().handlers[kHostSelFormatReal] = [](HostParamBlock* b) { b->error = -1; };
  Framework().engine->FormatReal(-0.5, nullptr, out);  // no answer: the plain text
  EXPECT_EQ(Text(out), "-0.5");
}

TEST_F(VEngineLanguageTest, ClockTextGoesThroughTheHost) {
  const unsigned char text[] =
      "\x08"
      "10:20:30";
  // 10 * 3600 + 20 * 60 + 30 = 37230 seconds.
  EXPECT_EQ(StringToTime(text), 37230);
  EXPECT_EQ(FakeHost::Instance().calls.back(), -kHostSelTextToValue);
  FakeHost::Instance().handlers[kHostSelTextToValue] = [](HostParamBlock* b) {
    EXPECT_EQ(b->longs[0], 11);  // the value type of times
    b->error = -1;
  };
  EXPECT_EQ(StringToTime(text), 0);
}

TEST_F(VEngineLanguageTest, RealTextUsesTheDecimalSeparator) {
  const struct {
    double value;
    bool dot;
    const char* text;
  } cases[] = {
      {2.5, false, "2,5"},
      {2.5, true, "2.5"},
      {-0.001, false, "-0,001"},
      {1e20, true, "1e+20"},
      {1.0 / 3, true, "0.333333333333333"},
      {HUGE_VAL, true, "INF"},
  };
  // The separator shows only in the rows whose dot flag is false; the others keep the point.
  Framework().system->SetDecimalSeparator(u',');
  for (const auto& c : cases) {
    Str255 out;
    RealToText(&c.value, out, c.dot);
    EXPECT_EQ(Text(out), c.text);
  }
  const double nan = std::nan("");
  Str255 out;
  // A NaN has no text: the length byte becomes 0.
  RealToText(&nan, out, true);
  EXPECT_EQ(out[0], 0);
}

TEST_F(VEngineLanguageTest, DisplayFormatsAreIdentityUntilInstalled) {
  Str255 text = {3, 'a', 'b', 'c'};
  const unsigned char format[] = "\x02>>";
  ApplyTextDisplayFormat(text, format);
  ApplyDisplayFormat(text, format);
  EXPECT_EQ(Text(text), "abc");
  HostHooks().alphaFormat = [](Str255 t, ConstStringPtr f) { t[0] = f[0]; };
  ApplyTextDisplayFormat(text, format);
  ApplyDisplayFormat(text, format);  // no numeric routine installed
  HostHooks().alphaFormat = nullptr;
  EXPECT_EQ(Text(text), "ab");
}

}  // namespace

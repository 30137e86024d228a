/*
 * Runs the name helpers over tables of inputs and expected results, and the plain text comparison
 * over three pairs. The interprocess test changes the program-wide prefix, so it puts the old one
 * back before it ends.
 */
#include "framework/system/ProgramNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/CompareTextPlain.h"

namespace {

std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
void SetP(StringPtr p, const std::string& s) {
  // The length is a single byte, so a Str255 takes at most 255 characters.
  p[0] = UInt8(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}

TEST(ProgramNamesTest, SelectionFileNames) {
  struct Case {
    SInt32 table, process;
    const char* expected;
  } cases[] = {
      {12, 3, "12$3.sel"},
      {1, 0, "1$0.sel"},
      {32767, -5, "32767$-5.sel"},
  };
  for (const Case& c : cases) {
    Str255 name;
    MakeSelectionFileName(c.table, c.process, name);
    EXPECT_EQ(S(name), c.expected);
  }
}

TEST(ProgramNamesTest, InterprocessNames) {
  Str255 saved;
  // The prefix is overwritten in place below; the checks in between are non-fatal, so a failed one
  // still reaches the copy that restores it.
  std::memcpy(saved, InterprocessNamePrefix(), 256);
  SetP(InterprocessNamePrefix(), "IP_");
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<>", "<>"},     // too short
      {"<>a", "IP_a"},  // three characters
      {"<>Set", "IP_Set"},
      {"Set", "Set"},
      {"><x", "><x"},
      {"a<>b", "a<>b"},                                               // only a leading pair
      {"<>" + std::string(253, 'z'), "IP_" + std::string(252, 'z')},  // cut at 255
  };
  for (const Case& c : cases) {
    Str255 name;
    SetP(name, c.in);
    // The same pointer comes back whether or not the name was rewritten.
    EXPECT_EQ(NormalizeInterprocessName(name), name);
    EXPECT_EQ(S(name), c.out) << c.in;
  }
  std::memcpy(InterprocessNamePrefix(), saved, 256);
}

TEST(ProgramNamesTest, TrailingNumbers) {
  struct Case {
    const char* text;
    SInt16 expected;
  } cases[] = {
      {"Table042", 42}, {"", 0}, {"Name", 0}, {"12ab", 0}, {"7", 7}, {"x65537", 1},  // 16 bits
  };
  for (const Case& c : cases) {
    Str255 p;
    SetP(p, c.text);
    EXPECT_EQ(PStringTrailingNumber(p), c.expected) << c.text;
  }
}

TEST(ProgramNamesTest, PlainTextComparisons) {
  // 0 means identical and 1 different, unequal lengths included.
  EXPECT_EQ(IdenticalTextPlain("abc", "abc", 3, 3), 0);
  EXPECT_EQ(IdenticalTextPlain("abc", "abd", 3, 3), 1);
  EXPECT_EQ(IdenticalTextPlain("abc", "ab", 3, 2), 1);
}

}  // namespace

// The byte-level text reading of the engine: values between delimiters,
// long values, pad-ended fixed values, lines, line-end detection and the
// guessing of a value's kind, over documents held in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "framework/system/VPtrStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Settings.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"

namespace {

// A delimiter is one or two bytes followed by zeros, so a zero second byte makes it a one-byte
// delimiter: kTab is met at a single 9, kCRLF only at a 13 with a 10 after it.
const UInt8 kTab[4] = {9, 0, 0, 0};
const UInt8 kCR[4] = {13, 0, 0, 0};
const UInt8 kCRLF[4] = {13, 10, 0, 0};
const UInt8 kXY[4] = {'X', 'Y', 0, 0};
const UInt8 kNone[4] = {0, 0, 0, 0};

class TextReadingTest : public AppResourcesTest {
 protected:
  // The settings point at the stream and the engine points at the settings, so the pointer is
  // cleared first, then the engine goes, then the stream. The process context may point at a local
  // of a test body that has already ended, so it is cleared before the base teardown runs.
  void TearDown() override {
    settings_.inputStream = nullptr;
    engine_.reset();
    stream_.reset();
    platform::gProcessGlobals.processContext = nullptr;
    AppResourcesTest::TearDown();
  }

  // Replaces document, stream and engine together, so a reference returned earlier is no longer
  // valid after the next call. The bytes are copied to document_ because the stream gets a pointer
  // to them and the caller's string may be a temporary. Other fields of settings_ keep what a test
  // set before, such as a format or a record delimiter.
  IE& Open(const std::string& bytes, UInt8 platform = 1) {
    document_ = bytes;
    stream_ = std::make_unique<VPtrStream>(document_.data(), SInt32(document_.size()));
    EXPECT_EQ(stream_->DoOpenReading(), 0);
    settings_.inputStream = stream_.get();
    settings_.platform = platform;
    engine_ = std::make_unique<IE>(&settings_, SInt32(document_.size()));
    return *engine_;
  }

  // Every value ReadToken gives until the end, as "value/ending", the last
  // one (read at the end) as "value/end".
  std::vector<std::string> Tokens(const UInt8* a, const UInt8* b, SInt32 max = 255) {
    std::vector<std::string> out;
    // The bound makes an engine that never reports the end fail in the comparison instead of
    // looping for ever. max must not exceed 1024, the size of the buffer.
    for (int guard = 0; guard < 100; ++guard) {
      UInt8 bytes[1024];
      SInt32 length = -1;
      SInt16 ending = -1;
      const bool more = engine_->ReadToken(bytes, &length, &ending, max, a, b);
      std::string value(reinterpret_cast<char*>(bytes), size_t(length));
      // The ending is kept as a number: 0 for delimiter a, 1 for delimiter b, 2 when max was
      // reached first.
      out.push_back(value + "/" + (more ? std::to_string(ending) : "end"));
      if (!more) break;
    }
    return out;
  }

  static std::string PString(ConstStr255Param s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  }
  // The text must not be longer than 255 bytes: its length goes into one byte, and a Str255 has
  // room for no more.
  static void ToPString(const std::string& text, Str255 out) {
    out[0] = UInt8(text.size());
    std::memcpy(out + 1, text.data(), text.size());
  }

  IE_Settings settings_{true};
  std::string document_;
  std::unique_ptr<VPtrStream> stream_;
  std::unique_ptr<IE> engine_;
};

TEST_F(TextReadingTest, ValuesEndOnEitherDelimiterAndLineFeedsAreDropped) {
  struct Case {
    const char* what;
    std::string document;
    const UInt8* a;
    const UInt8* b;
    SInt32 max;
    std::vector<std::string> tokens;
  };
  // With a max of 3, abcdefg comes out as abc, def and g, and only the last part ends on the tab.
  // In aXXYb the second X is compared with Y, fails and is not taken as a new start, so the Y
  // after it is plain text and the value runs on to the tab. With a CR LF delimiter a lone CR
  // stays in the value.
  const std::vector<Case> cases = {
      {"tab and CR, the last value without delimiter",
       "a\tb\rc\td",
       kTab,
       kCR,
       255,
       {"a/0", "b/1", "c/0", "d/end"}},
      {"a CR LF pair ends a value like a CR",
       "a\tb\r\nc\td\r\n",
       kTab,
       kCR,
       255,
       {"a/0", "b/1", "c/0", "d/1", "/end"}},
      {"line feeds inside a value are neither kept nor counted",
       "x\ny\nz\tw",
       kTab,
       kCR,
       2,
       {"xy/2", "z/0", "w/end"}},
      {"the two-byte delimiter XY is not found in X X Y",
       "aXXYb\tc",
       kXY,
       kTab,
       255,
       {"aXXYb/1", "c/end"}},
      {"XY found after a lone X", "aXbXYc", kXY, kTab, 255, {"aXb/0", "c/end"}},
      {"a two-byte CR LF delimiter", "a\r\nb\rc\r\n", kTab, kCRLF, 255, {"a/1", "b\rc/1", "/end"}},
      {"max reached", "abcdefg\th", kTab, kCR, 3, {"abc/2", "def/2", "g/0", "h/end"}},
      {"an empty delimiter is never met", "a\tb", kNone, kNone, 255, {"a\tb/end"}},
      {"empty values", "\t\t\r", kTab, kCR, 255, {"/0", "/0", "/1", "/end"}},
  };
  for (const Case& c : cases) {
    Open(c.document);
    EXPECT_EQ(Tokens(c.a, c.b, c.max), c.tokens) << c.what;
  }
}

// A limit of 0 counts as reached at once: the result is true, because the document has not ended,
// and the stream must stay at 0 so that the next read loses no byte. The starting values of -1
// show that both outputs are really written.
TEST_F(TextReadingTest, MaxZeroReadsNothing) {
  IE& engine = Open("abc");
  UInt8 bytes[4];
  SInt32 length = -1;
  SInt16 ending = -1;
  EXPECT_TRUE(engine.ReadToken(bytes, &length, &ending, 0, kTab, kCR));
  EXPECT_EQ(length, 0);
  EXPECT_EQ(ending, kIEEndedOnMax);
  EXPECT_EQ(stream_->GetPos(), 0);
}

// Platform 2 turns the conversion on. The later blocks reuse the same buffer and reopen the
// document each time, which starts it at its first byte again.
TEST_F(TextReadingTest, WindowsDocumentsAreReadAsMacRoman) {
  // é is 0xE9 in Windows Latin and 0x8E in Mac Roman.
  IE& engine = Open("caf\xE9\tx", 2);
  UInt8 bytes[255];
  SInt32 length = 0;
  SInt16 ending = 0;
  ASSERT_TRUE(engine.ReadToken(bytes, &length, &ending, 255, kTab, kCR));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "caf\x8E");

  // Nor under a Japanese system script, whose bytes are not Windows Latin.
  platform::sim::SetDoubleByteScript(true);
  Open("caf\xE9\tx", 2);
  ASSERT_TRUE(engine_->ReadToken(bytes, &length, &ending, 255, kTab, kCR));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "caf\xE9");
  // The script is global state. Left on, it would let the fixed-length check below pass for the
  // wrong reason, as 0xE9 would stay unchanged anyway, and it would reach the following tests.
  platform::sim::SetDoubleByteScript(false);

  // The fixed-length reading converts nothing.
  Open("caf\xE9\r", 2);
  ASSERT_TRUE(engine_->ReadFixedToken(bytes, &length, &ending, 255, kNone, kCR));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "caf\xE9");

  // Lines convert in every format, DIF's and SYLK's too.
  for (UInt8 format : {kIEFormatText, kIEFormatDIF, kIEFormatSYLK}) {
    settings_.format = format;
    Open("caf\xE9\r\nnext", 2);
    ASSERT_TRUE(engine_->ReadLine(bytes, &length, 255));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "caf\x8E");
  }
}

TEST_F(TextReadingTest, EveryByteGoesThroughTheProcessImportMap) {
  shell::taskuser process;
  // The map starts as identity, so only the three bytes changed below read differently. It is
  // applied before delimiters are looked for: the semicolons end values as tabs, the backslash
  // ends one as a CR, and q is stored as k.
  for (int b = 0; b < 256; ++b) process.inputMap[b] = UInt8(b);
  process.inputMap[UInt8(';')] = 9;    // the document's ';' reads as a tab
  process.inputMap[UInt8('\\')] = 13;  // and '\' as a CR
  process.inputMap[UInt8('q')] = 'k';
  platform::gProcessGlobals.processContext = &process;
  Open("aq;b\\c;d");
  EXPECT_EQ(Tokens(kTab, kCR), (std::vector<std::string>{"ak/0", "b/1", "c/0", "d/end"}));
}

TEST_F(TextReadingTest, LongValuesAreMeasuredThenReadWhole) {
  // 300 value bytes with line feeds among them, then the delimiter.
  std::string value;
  for (int i = 0; i < 300; ++i) value += char('a' + i % 26);
  // The document holds 100 value bytes, a line feed, 200 value bytes, a line feed, the tab and
  // then the next value: 302 bytes before the tab for a value of 300.
  std::string withFeeds = value.substr(0, 100) + "\n" + value.substr(100) + "\n";
  IE& engine = Open(withFeeds + "\tnext");
  UInt8 bytes[255];
  SInt32 length = 0;
  SInt16 ending = 0;
  ASSERT_TRUE(engine.ReadToken(bytes, &length, &ending, 255, kTab, kCR));
  EXPECT_EQ(length, 255);
  EXPECT_EQ(ending, kIEEndedOnMax);
  SInt32 start = -1, rest = -1;
  // Measuring goes on where ReadToken stopped. That call took 100 bytes, a line feed and 155 more,
  // hence the start at 256, and 300 - 255 leaves 45; the line feed before the tab is not counted.
  ASSERT_TRUE(engine.MeasureToken(&start, &rest, &ending, 32512, kTab, kCR));
  EXPECT_EQ(start, 256);  // 255 value bytes and one line feed
  EXPECT_EQ(rest, 45);
  EXPECT_EQ(ending, kIEEndedOnA);
  // Measuring has moved past the tab, to 303. The position is kept because ReadLongValue goes by a
  // byte count and looks for no delimiter, so the caller must return here itself to read the next
  // value.
  const SInt32 after = stream_->GetPos();
  stream_->SetPos(0);
  std::vector<UInt8> whole(300);
  ASSERT_TRUE(engine.ReadLongValue(whole.data(), 300));
  EXPECT_EQ(std::string(whole.begin(), whole.end()), value);
  stream_->SetPos(after);
  EXPECT_EQ(Tokens(kTab, kCR), (std::vector<std::string>{"next/end"}));

  // Fewer bytes than asked: the end.
  Open("abc");
  EXPECT_FALSE(engine_->ReadLongValue(whole.data(), 4));
}

TEST_F(TextReadingTest, FixedValuesEndAtTheThirdPadByteWithTheRunAfterIt) {
  struct Case {
    const char* what;
    std::string document;
    std::vector<std::string> tokens;
  };
  // Delimiter a is empty here, so an ending of 0 stands for the pads. In "a b c d" the space after
  // c is the third, so "a b c " is one value and d ends on the CR. In the title case all six
  // spaces stay with Name, 10 bytes in all.
  const std::vector<Case> cases = {
      {"a title, six spaces and another", "Name      City\r", {"Name      /0", "City/1", "/end"}},
      {"pad bytes count across the value", "a b c d\r", {"a b c /0", "d/1", "/end"}},
      {"a run at the end of the document", "ab    ", {"ab    /0", "/end"}},
      {"fewer than three pads", "a b\r", {"a b/1", "/end"}},
  };
  for (const Case& c : cases) {
    Open(c.document);
    std::vector<std::string> out;
    for (int guard = 0; guard < 20; ++guard) {
      UInt8 bytes[255];
      SInt32 length = 0;
      SInt16 ending = 0;
      const bool more = engine_->ReadFixedToken(bytes, &length, &ending, 255, kNone, kCR);
      out.push_back(std::string(reinterpret_cast<char*>(bytes), size_t(length)) + "/" +
                    (more ? std::to_string(ending) : "end"));
      if (!more) break;
    }
    EXPECT_EQ(out, c.tokens) << c.what;
  }
}

TEST_F(TextReadingTest, LinesAndSkippedLines) {
  // Only a CR ends a line and line feeds are dropped, so two and three come out as one line. The
  // last line has no CR: the result is false, yet its bytes are delivered, and a caller must use
  // them before it stops.
  IE& engine = Open("one\r\ntwo\nthree\rfour");
  UInt8 bytes[255];
  SInt32 length = 0;
  ASSERT_TRUE(engine.ReadLine(bytes, &length, 255));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "one");
  ASSERT_TRUE(engine.ReadLine(bytes, &length, 255));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "twothree");
  EXPECT_FALSE(engine.ReadLine(bytes, &length, 255));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "four");

  // SkipLine stops at the record delimiter's first byte as well as at a CR.
  settings_.recordDelimiter[0] = '|';
  Open("ab|cd\r\nef");
  ASSERT_TRUE(engine_->SkipLine(&length, 255));
  EXPECT_EQ(length, 2);
  // The first skip stopped behind the bar, at 3. This one passes c, d and the CR to reach 6, then
  // the line feed to reach 7.
  ASSERT_TRUE(engine_->SkipLine(&length, 255));
  EXPECT_EQ(length, 2);
  EXPECT_EQ(stream_->GetPos(), 7);  // the LF after the CR went too
  EXPECT_FALSE(engine_->SkipLine(&length, 255));
}

TEST_F(TextReadingTest, LineEndsAreDetectedFromTheFirstCR) {
  struct Case {
    std::string document;
    bool crlf;
  };
  // The byte after the first CR decides. In the second case a lone CR comes first, so the CR LF
  // after c changes nothing; a CR at the very end has no byte after it and gives false.
  const std::vector<Case> cases = {
      {"a\tb\r\nc", true}, {"a\tb\rc\r\n", false}, {"abc", false},
      {"abc\r", false},    {"\nab\r\n", true},
  };
  for (const Case& c : cases) {
    IE& engine = Open(c.document);
    stream_->SetPos(1);
    EXPECT_EQ(engine.DetectLineEnds(), c.crlf) << c.document;
    EXPECT_EQ(stream_->GetPos(), 1) << "the position is kept";
  }
  // Only the first 65,536 bytes are looked at.
  Open(std::string(65536, 'x') + "\r\n");
  // The CR is at offset 65536 here, one past the last byte looked at. With one x fewer it is at
  // 65535, the last of them, and the line feed behind it still counts.
  EXPECT_FALSE(engine_->DetectLineEnds());
  Open(std::string(65535, 'x') + "\r\n");
  EXPECT_TRUE(engine_->DetectLineEnds());
}

// Both documents are opened with the platform opposite to their line ends, 1 for CR LF and 2 for a
// lone CR, so a BeginRead that left the setting alone would fail both checks.
TEST_F(TextReadingTest, BaseBeginReadSetsThePlatformFromTheLineEnds) {
  IE& engine = Open("a\r\nb");
  EXPECT_EQ(engine.BeginRead(), 0);
  EXPECT_EQ(settings_.platform, 2);
  Open("a\rb", 2);
  EXPECT_EQ(engine_->BeginRead(), 0);
  EXPECT_EQ(settings_.platform, 1);
  EXPECT_EQ(engine_->dataStart, 0);
}

TEST_F(TextReadingTest, GuessValueTypeByText) {
  Str255 trueWord, falseWord;
  // The words and the date and time texts are produced by the system's own formatting, so the
  // cases do not depend on one language.
  BooleanToText(true, trueWord);
  BooleanToText(false, falseWord);
  ASSERT_GT(trueWord[0], 0);
  std::string upperTrue = PString(trueWord);
  for (char& c : upperTrue) c = char(std::toupper(static_cast<unsigned char>(c)));
  Str255 date;
  // The record is day, month, year. The time below is in seconds since midnight, 45000 for 12:30.
  DateToText(DateRecord{15, 3, 2021}, date, 0);
  Str255 time;
  TimeToText(12 * 3600 + 30 * 60, time, 0);

  struct Case {
    std::string text;
    UInt8 kind;
  };
  // The expected kinds are 1 for a number, 4 for a date, 6 for a boolean, 11 for a time and 0 for
  // a text that is none of these. The upper-case word shows that case is ignored.
  const std::vector<Case> cases = {
      {"123", 1},
      {"12.5", 1},
      {"12,5", 1},
      {"-1.5", 1},
      {"1 234,5", 1},
      {"-12", 0},  // a minus sign and digits without a point or a comma
      {"1-2", 0},
      {"5.", 0},
      {"12a", 0},
      {"", 0},
      {"abc", 0},
      {PString(trueWord), 6},
      {PString(falseWord), 6},
      {upperTrue, 6},
      {PString(time), 11},
      {"0:00:00", 0},  // midnight is no time
      {PString(date), 4},
      {"00/00/00", 0},
  };
  Open("");
  for (const Case& c : cases) {
    Str255 text;
    ToPString(c.text, text);
    EXPECT_EQ(engine_->GuessValueType(text), c.kind) << "\"" << c.text << "\"";
  }
  // The number pad character counts as part of a number.
  Str255 padded;
  ToPString("**1.5", padded);
  EXPECT_EQ(engine_->GuessValueType(padded), 0);
  // The pad is changed without a new Open: the engine looks it up in the settings when it guesses,
  // so the same text goes from 0 to 1.
  settings_.numberPad[0] = '*';
  EXPECT_EQ(engine_->GuessValueType(padded), 1);
}

}  // namespace

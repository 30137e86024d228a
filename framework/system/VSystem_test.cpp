/*
 * Checks the system object against a settable clock, faked application resources and the
 * international records. The words for true and false and the AM and PM words live in string
 * lists, which an object reads once; a test that wants a changed list seen makes a fresh VSystem
 * or starts the framework again. A second fixture adds a resource file of the framework's own,
 * written to the temp folder, to show which of two lists with the same id is searched.
 */
#include "framework/system/VSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

class VSystemTest : public FrameworkTest {
 protected:
  // Holds the application's resources; a test may replace a list here while the framework is
  // running.
  FakeResourceStore resources;
};

// Reads a Pascal string: the first byte is the length and the characters follow it, so the bytes
// 2, 'A', 'M' give "AM".
std::string Text(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST_F(VSystemTest, TodayComesFromTheClock) {
  platform::ManualClock clock;  // 1 January 2000, a Saturday, 00:00:00
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds (3600 + 120 + 3). The product is
  // 3,723,000,000, more than a signed 32-bit integer holds, hence the UInt64.
  clock.AdvanceMicroseconds(UInt64(3723) * 1000000);
  platform::SetClock(&clock);
  SystemDateTime now{};
  Framework().system->GetToday(&now);
  // The clock is a local object, so it is taken back before the test returns and the platform
  // keeps no pointer to it.
  platform::SetClock(nullptr);
  EXPECT_EQ(now.year, 2000);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  // Saturday is 6, as in a week that counts from Sunday as 0.
  EXPECT_EQ(now.dayOfWeek, 6);
  EXPECT_EQ(now.hour, 1);
  EXPECT_EQ(now.minute, 2);
  EXPECT_EQ(now.second, 3);
  EXPECT_EQ(now.reserved, 0);
}

TEST_F(VSystemTest, BooleanWordsComeFromTheStringList) {
  Str255 word;
  Framework().system->GetBooleanText(word, true);
  EXPECT_EQ(Text(word), "True");
  Framework().system->GetBooleanText(word, false);
  EXPECT_EQ(Text(word), "False");
  // The word for false stands first in the list, the word for true second.
  resources.SetStringList(9003, {"Faux", "Vrai"});
  Framework().system->GetBooleanText(word, true);
  EXPECT_EQ(Text(word), "True");  // read once
  // A new object has read no words yet, so it takes them from the replaced list.
  VSystem fresh;
  fresh.GetBooleanText(word, true);
  EXPECT_EQ(Text(word), "Vrai");
}

TEST_F(VSystemTest, SettingsAreTheInternationalRecords) {
  EXPECT_EQ(Framework().system->GetDecimalSeparator(), u'.');
  EXPECT_EQ(Framework().system->GetDateSeparator(), u'/');
  EXPECT_EQ(Framework().system->GetTimeSeparator(), u':');
  EXPECT_EQ(Framework().system->GetDateOrder(), VSystem::kMonthDayYear);
  EXPECT_EQ(Text(Framework().system->GetAMMarker()), "AM");
  EXPECT_EQ(Text(Framework().system->GetPMMarker()), "PM");
  // A change is seen by the date texts of the system.
  Framework().system->SetDateOrder(VSystem::kYearMonthDay);
  Framework().system->SetDateSeparator(u'-');
  Str255 text;
  // The record is day, month, year: 5 March 2004. With the order and separator set above it reads
  // year first, in two digits.
  DateToText(DateRecord{5, 3, 2004}, text, 0);
  EXPECT_EQ(Text(text), "04-03-05");
  Framework().system->SetMarkers("morning", "evening-long");
  EXPECT_EQ(Text(Framework().system->GetAMMarker()), "morning");
  // A marker keeps eight characters: "evening" has seven and the hyphen is the eighth.
  EXPECT_EQ(Text(Framework().system->GetPMMarker()), "evening-");
}

// A closed resource file holding one 'STR#' 9003.
class StringListFile {
 public:
  // Builds the resource as a two-byte count, high byte first, then each item as a length byte and
  // its characters. {"vorm.", "nachm."} gives 0, 2, then 5 and "vorm.", then 6 and "nachm.", 15
  // bytes in all.
  explicit StringListFile(const std::vector<std::string>& items) {
    // The process id keeps test programs that run side by side from sharing a file.
    path_ = platform::test::TempRoot() + "/q7-framework-resources-" + std::to_string(::getpid());
    ::unlink(path_.c_str());
    EXPECT_EQ(platform::CreateResFileAtPath(path_), noErr);
    // Opening a resource file makes it the current one, which AddResource writes to, so the
    // earlier current file is noted here and put back at the end.
    const SInt16 saved = CurResFile();
    const SInt16 ref = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    std::vector<UInt8> bytes = {UInt8(items.size() >> 8), UInt8(items.size())};
    for (const std::string& item : items) {
      bytes.push_back(UInt8(item.size()));
      bytes.insert(bytes.end(), item.begin(), item.end());
    }
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // From here the handle belongs to the resource file, so it is not disposed of; closing the
    // file writes it out.
    AddResource(h, MakeOSType("STR#"), 9003, nullptr);
    CloseResFile(ref);
    UseResFile(saved);
  }
  ~StringListFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class FrameworkResourcesTest : public VSystemTest {
 protected:
  // Starts the framework again with its own resources at `path`.
  void Restart(const std::string& path) {
    // The path is changed while the framework is down, as InitFramework is what opens the file.
    TermFramework();
    SetFrameworkResourceFilePath(path);
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    VSystemTest::TearDown();
    // The path outlives the framework, so it is cleared for tests that run later in the same
    // process.
    SetFrameworkResourceFilePath("");
  }
};

TEST_F(FrameworkResourcesTest, TheTwoListsOfOneIdStayApart) {
  // The application's 'STR#' 9003 holds the boolean words (the fixture's
  // resources), the framework's the morning and evening words.
  StringListFile framework({"vorm.", "nachm."});
  Restart(framework.path());
  ASSERT_NE(Framework().ownResFile, nullptr);
  Str255 word;
  // False asks for the morning word, the first of the list, and true for the evening word, the
  // second.
  Framework().system->GetAMPMText(word, false);
  EXPECT_EQ(Text(word), "vorm.");
  Framework().system->GetAMPMText(word, true);
  EXPECT_EQ(Text(word), "nachm.");
  Framework().system->GetBooleanText(word, true);
  EXPECT_EQ(Text(word), "True") << "the application's list is still the one searched";
  Framework().system->GetBooleanText(word, false);
  EXPECT_EQ(Text(word), "False");
}

TEST_F(FrameworkResourcesTest, TheShippedFileAndItsAbsence) {
  struct Case {
    const char* name;
    std::string path;
    bool opened;
  };
  const char* shipped = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
  ASSERT_NE(shipped, nullptr) << "CTest names the compiled framework resources";
  const Case cases[] = {
      {"the compiled file", shipped, true},
      {"no file", "/tmp/q7-no-such-framework-file", false},
      {"no path", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(c.path);
    // Only ownResFile tells the three cases apart; the words must be AM and PM with or without the
    // file.
    EXPECT_EQ(Framework().ownResFile != nullptr, c.opened);
    Str255 word;
    Framework().system->GetAMPMText(word, false);
    EXPECT_EQ(Text(word), "AM");
    Framework().system->GetAMPMText(word, true);
    EXPECT_EQ(Text(word), "PM");
  }
}

TEST_F(FrameworkResourcesTest, LongWordsAreCutAndReadOnce) {
  StringListFile framework({"a morning word too long", "pm"});
  Restart(framework.path());
  Str255 word;
  Framework().system->GetAMPMText(word, false);
  // The fifteenth character is the space after "word", so the cut text ends in a space.
  EXPECT_EQ(Text(word), "a morning word ") << "at most 15 characters";
  Framework().system->GetAMPMText(word, true);
  EXPECT_EQ(Text(word), "pm");
}

// The cycle byte is 0 for a 24-hour clock, 1 for a 12-hour clock without an hour zero and 255 for
// one with it. The suffix puts a space before the marker unless the marker begins with one or is
// empty.
TEST_F(VSystemTest, TheClockFlagsAndMarkersComeFromTheInternationalRecord) {
  struct Case {
    UInt8 timeCycle;
    const char* morning;
    bool twelveHour, hourZero;
    const char* suffix;
  };
  const Case cases[] = {
      {0, "AM", false, true, " AM"},
      {1, "am", true, false, " am"},
      {255, " h", true, true, " h"},
      {255, "", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.timeCycle));
    Intl0Rec& itl0 = **reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
    itl0.timeCycle = c.timeCycle;
    // Clears all four bytes first, as the copy below writes only the marker's own length; without
    // this the empty marker would still read " h" from the case before.
    std::memset(itl0.mornStr, 0, 4);
    std::memcpy(itl0.mornStr, c.morning, std::strlen(c.morning));
    VSystem system;
    EXPECT_EQ(system.Is12HourCycle(), c.twelveHour);
    EXPECT_EQ(system.IsHourZero(), c.hourZero);
    Str255 suffix;
    system.GetMarkerSuffix(suffix, false);
    EXPECT_EQ(Text(suffix), c.suffix);
  }
  Intl0Rec& itl0 = **reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
  // The framework's system object was made before this change and still reports the new separator.
  itl0.thousSep = '\'';
  EXPECT_EQ(Framework().system->GetThousandsSeparator(), u'\'');
}

}  // namespace

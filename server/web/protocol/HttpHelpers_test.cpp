/*
 * Checks the HTTP date text and the Base64 handle helpers against exact expected bytes. The date
 * tests run on a manual clock and change the shared web request settings, so their fixture saves
 * those settings first and puts them back afterwards. Pascal strings and handles are turned into
 * std::string before they are compared. The Base64 tests need no fixture, but dispose the handles
 * they make.
 */
#include "server/web/protocol/HttpHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "server/web/protocol/WebRequestSettings.h"

namespace server {
namespace {

// The length byte p[0] decides the size, so an empty Pascal string gives an empty std::string.
std::string HttpPText(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The caller owns the new handle and must dispose it.
Handle HttpHandleOf(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

std::string HttpBytesOf(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

class HttpDateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    // A copy by value: a reference would change along with the settings and leave TearDown nothing
    // to restore.
    saved_ = CurrentWebRequestSettings();
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    CurrentWebRequestSettings() = saved_;
  }
  platform::ManualClock clock_;
  WebRequestSettings saved_;
};

TEST_F(HttpDateTest, FormatsAThursdayInJanuary) {
  // The last number is the weekday counted from Sunday as 1, so 5 is Thursday; the formatter takes
  // it from the record and does not work it out from the date.
  DateTimeRec date{2004, 1, 1, 9, 5, 3, 5};
  Str255 text;
  FormatHttpDate(date, text);
  EXPECT_EQ(HttpPText(text), "Thu, 01 Jan 2004 09:05:03 GMT");
}

// The fields as "%s, %02d %s %d %02d:%02d:%02d GMT" writes them, whatever
// the record holds: names out of range fall back to the first, a year is
// as long as it is, a field below zero keeps its minus within its width.
TEST_F(HttpDateTest, EveryFieldIsWrittenAtItsWidth) {
  // Month 13 with weekday 0 falls back to "Jan" and "Sun". In the last case day -5 has width 2 and
  // the minus uses one place, so it reads "-5" and not "-05".
  const struct {
    DateTimeRec date;
    const char* text;
  } cases[] = {
      {{2040, 12, 31, 23, 59, 59, 7}, "Sat, 31 Dec 2040 23:59:59 GMT"},
      {{1904, 1, 1, 0, 0, 0, 6}, "Fri, 01 Jan 1904 00:00:00 GMT"},
      {{999, 13, 10, 10, 10, 10, 0}, "Sun, 10 Jan 999 10:10:10 GMT"},
      {{12345, 0, 0, 0, 0, 0, 8}, "Sun, 00 Jan 12345 00:00:00 GMT"},
      {{-1, 2, -5, -12, 7, -32768, 2}, "Mon, -5 Feb -1 -12:07:-32768 GMT"},
  };
  for (const auto& c : cases) {
    Str255 text;
    FormatHttpDate(c.date, text);
    EXPECT_EQ(HttpPText(text), c.text);
  }
}

// The machine's clock is local; HTTP dates are GMT whatever the zone.
TEST_F(HttpDateTest, ModesMoveTheCurrentTimeAndConvertToGmt) {
  clock_.SetUnixSeconds(1072947903);                // Thu, 01 Jan 2004 09:05:03 GMT
  CurrentWebRequestSettings().pageLifeTicks = 600;  // ten seconds
  const struct {
    SInt32 offset;
    SInt16 mode;
    const char* text;
  } cases[] = {
      {0, 0, "Thu, 01 Jan 2004 09:05:03 GMT"},         {3600, 0, "Thu, 01 Jan 2004 09:05:03 GMT"},
      {-5 * 3600, 0, "Thu, 01 Jan 2004 09:05:03 GMT"}, {3600, 1, "Thu, 01 Jan 2004 09:05:13 GMT"},
      {3600, 2, "Fri, 02 Jan 2004 09:05:03 GMT"},      {0, -1, "Wed, 31 Dec 2003 09:05:03 GMT"},
      {0, 7, "Thu, 01 Jan 2004 09:05:03 GMT"},
  };
  for (const auto& c : cases) {
    // The zone shifts the local time and GetGmtDelta alike, so the two cancel out and the same
    // instant keeps its text. Mode 1 adds 600 / 60 = 10 seconds, from 09:05:03 to 09:05:13; mode 7
    // matches no branch and stays at now.
    clock_.SetLocalOffsetSeconds(c.offset);
    EXPECT_EQ(GetGmtDelta(), c.offset);
    Str255 text;
    MakeHttpDate(text, c.mode);
    EXPECT_EQ(HttpPText(text), c.text) << "offset " << c.offset << " mode " << c.mode;
  }
}

// Modes 1 and 2 return with a zero length byte before the clock is read, while mode 0 pays no heed
// to the page life.
TEST_F(HttpDateTest, UnlimitedPageLifeGivesNoExpiryDate) {
  CurrentWebRequestSettings().pageLifeTicks = kUnlimitedPageLife;
  for (SInt16 mode : {1, 2}) {
    Str255 text;
    MakeHttpDate(text, mode);
    EXPECT_EQ(text[0], 0) << mode;
  }
  Str255 now;
  MakeHttpDate(now, 0);
  EXPECT_GT(now[0], 0);
}

TEST(Base64HandleTest, RoundTripsBytesAndHandlesEmptyAndInvalidInput) {
  std::string all;
  // Every byte value, zero included, so a helper that stopped at a zero byte would fail the round
  // trip.
  for (int b = 0; b < 256; ++b) all += char(b);
  for (const std::string& bytes : {std::string("a"), std::string("Aladdin:open sesame"), all}) {
    Handle in = HttpHandleOf(bytes);
    Handle encoded = EncodeBase64Handle(in);
    ASSERT_NE(encoded, nullptr);
    const std::string text = HttpBytesOf(encoded);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    Handle decoded = DecodeBase64Handle(encoded);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(HttpBytesOf(decoded), bytes);
    EXPECT_EQ(GetHandleSize(encoded), Size(text.size())) << "the input keeps its size";
    DisposeHandle(in);
    DisposeHandle(encoded);
    DisposeHandle(decoded);
  }
  Handle sesame = HttpHandleOf("Aladdin:open sesame");
  Handle encoded = EncodeBase64Handle(sesame);
  // 19 bytes are six groups of three and one byte over: 7 * 4 = 28 characters, the last two being
  // padding.
  EXPECT_EQ(HttpBytesOf(encoded), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  DisposeHandle(sesame);
  DisposeHandle(encoded);

  // Null input and an empty handle must both give a new empty handle, since a null result is kept
  // for failures.
  for (Handle empty : {static_cast<Handle>(nullptr), NewHandle(0)}) {
    Handle e = EncodeBase64Handle(empty);
    Handle d = DecodeBase64Handle(empty);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetHandleSize(e), 0);
    EXPECT_EQ(GetHandleSize(d), 0);
    DisposeHandle(e);
    DisposeHandle(d);
    if (empty != nullptr) DisposeHandle(empty);
  }
  // In turn: characters outside the alphabet, padding in the middle, and a length that is no
  // multiple of four.
  for (const char* bad : {"***", "QWxh=ZGRp", "Q"}) {
    Handle in = HttpHandleOf(bad);
    EXPECT_EQ(DecodeBase64Handle(in), nullptr) << bad;
    DisposeHandle(in);
  }
}

}  // namespace
}  // namespace server

// A boolean object's clicks through the look's tracking, and the events it
// leaves to its keys or to nobody.
#include "forms/runtime/ui/BooleanObjectEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/runtime/FormLookServices.h"

namespace forms::boolean_events_test {
namespace {

// Builds a length-prefixed string: "Yes;No" becomes the byte 6 and six characters, with no
// terminator. The text must fit in 255 bytes.
struct Title {
  explicit Title(const std::string& text) {
    bytes[0] = UInt8(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  Str255 bytes;
};

// What the stand-in look was asked, and what it answers.
struct Tracking {
  bool called = false;
  // No case expects -99, so a look that was not asked cannot pass for one given a real value.
  SInt32 given = -99;
  bool threeStates = false;
  Handle record = nullptr;
  Point start = {0, 0};
  bool inside = true;
  SInt32 answer = 0;
};
Tracking& Track() {
  static Tracking t;
  return t;
}

// Records the request before deciding, so a release outside is recorded too. In that case *value
// stays as given, and the caller has to rely on the false result.
bool StandInTrack(Handle record, const Rect&, ConstStr255Param, bool threeStates, Point start,
                  SInt32* value) {
  Tracking& t = Track();
  t.called = true;
  t.given = *value;
  t.threeStates = threeStates;
  t.record = record;
  t.start = start;
  if (!t.inside) return false;
  *value = t.answer;
  return true;
}

class BooleanObjectEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = FormLookServices();
    Track() = Tracking{};
  }
  void TearDown() override { FormLookServices() = saved_; }
  FormLookServicesTable saved_;
};

// Checks both directions of the conversion. In the fourth row 1 goes in as 1 and the answer 2
// comes back as -1; in the fifth, -1 with two states reaches the look as -1, not 2.
TEST_F(BooleanObjectEventsTest, APressIsTrackedByTheLookAndTheThirdStateComesBackUndetermined) {
  FormLookServices().trackBooleanObject = StandInTrack;
  const struct {
    const char* what;
    SInt16 value;
    bool threeStates;
    bool inside;
    SInt32 answer;
    SInt32 given;  // what the look is asked to track
    SInt16 expected;
    bool handled;
  } cases[] = {
      {"false clicked to true", 0, false, true, 1, 0, 1, true},
      {"true clicked to false", 1, false, true, 0, 1, 0, true},
      {"undetermined is the third state", -1, true, true, 0, 2, 0, true},
      {"the tracked third state is undetermined", 1, true, true, 2, 1, -1, true},
      {"two states: undetermined goes as it is", -1, false, true, 1, -1, 1, true},
      {"released outside keeps the value", 1, true, false, 0, 1, 1, false},
  };
  const Title title("Yes;No");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Track() = Tracking{};
    Track().inside = c.inside;
    Track().answer = c.answer;
    EventRecord event{};
    event.what = mouseDown;
    // A Point lists v before h, so this is h 7 and v 5, as checked below.
    event.where = Point{5, 7};
    // Starts as the opposite of the expected flag, so a handler that never writes it fails the
    // case.
    bool handled = !c.handled;
    EXPECT_EQ(HandleBooleanObjectEvent(event, Rect{0, 0, 20, 80}, c.value, title.bytes, nullptr,
                                       c.threeStates, &handled),
              c.expected);
    EXPECT_EQ(handled, c.handled);
    EXPECT_TRUE(Track().called);
    EXPECT_EQ(Track().given, c.given);
    EXPECT_EQ(Track().threeStates, c.threeStates);
    EXPECT_EQ(Track().start.h, 7);
    EXPECT_EQ(Track().start.v, 5);
  }
}

// Without a look a press changes nothing and is not handled; keys go to the
// keyboard answer; another event leaves the value and the flag.
TEST_F(BooleanObjectEventsTest, WithoutALookAPressIsNotHandledAndKeysAreTheKeyboards) {
  FormLookServices().trackBooleanObject = nullptr;
  const Title title("Male;Female");
  EventRecord press{};
  press.what = mouseDown;
  bool handled = true;
  EXPECT_EQ(
      HandleBooleanObjectEvent(press, Rect{0, 0, 20, 80}, 1, title.bytes, nullptr, false, &handled),
      1);
  EXPECT_FALSE(handled);

  FormLookServices().trackBooleanObject = StandInTrack;
  EventRecord key{};
  key.what = keyDown;
  // F begins "Female", the label after the semicolon, so true becomes false.
  key.message = 'f';
  handled = false;
  EXPECT_EQ(
      HandleBooleanObjectEvent(key, Rect{0, 0, 20, 80}, 1, title.bytes, nullptr, false, &handled),
      0);
  EXPECT_TRUE(handled);
  EventRecord up{};
  up.what = mouseUp;
  handled = false;
  EXPECT_EQ(
      HandleBooleanObjectEvent(up, Rect{0, 0, 20, 80}, -1, title.bytes, nullptr, true, &handled),
      -1);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(Track().called) << "only a press is tracked";
}

}  // namespace
}  // namespace forms::boolean_events_test

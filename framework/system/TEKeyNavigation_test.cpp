/*
 * Drives TEKeyWithSelection and its helpers on real TextEdit records and checks the selection, the
 * anchor, the vertical flag and the calls passed on. A recording table stands between the
 * navigation and TextEdit: it notes each key and still performs it, but only counts idles. The
 * main test replays key sequences from a table, and the others cover two-byte characters and the
 * limits of the text. Navigation state is program-wide, so it is reset around tests and again for
 * each table row.
 */
#include "framework/system/TEKeyNavigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/Script.h"

namespace {

// What the navigation handed to TextEdit.
std::vector<SInt16> gPassedKeys;
int gIdleCalls = 0;

// The key must really reach TextEdit: the vertical moves read back the caret that TEKey leaves,
// and forward delete has to shorten the text.
void RecordKey(SInt16 key, TEHandle hTE) {
  gPassedKeys.push_back(key);
  TEKey(key, hTE);
}

void RecordIdle(TEHandle) { ++gIdleCalls; }

const framework::sim::TENavigationCalls kRecordingCalls = {.key = RecordKey, .idle = RecordIdle};

// TextEdit ties a record to the port current when it is made, so the fixture makes an offscreen
// world current before any Make call.
class TEKeyNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Rect bounds{0, 0, 200, 400};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    framework::sim::SetTENavigationCalls(&kRecordingCalls);
    framework::sim::ResetTENavigation();
    gPassedKeys.clear();
    gIdleCalls = 0;
  }
  void TearDown() override {
    // The records go first, while the world they were made in still exists.
    for (TEHandle h : records_) TEDispose(h);
    framework::sim::SetTENavigationCalls(nullptr);
    framework::sim::ResetTENavigation();
    // Turned off here for all tests, so the one that switches it on cannot affect a later one.
    platform::sim::SetDoubleByteScript(false);
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
  TEHandle Make(const std::string& text) {
    const Rect r{0, 0, 200, 400};
    TEHandle h = TENew(&r, &r);
    records_.push_back(h);
    TESetText(text.data(), SInt32(text.size()), h);
    return h;
  }

  GWorldPtr world_ = nullptr;
  std::vector<TEHandle> records_;
};

struct Key {
  SInt16 code;
  UInt16 modifiers;
};
constexpr UInt16 kNone = 0;
constexpr UInt16 kShift = shiftKey;
constexpr UInt16 kCommand = cmdKey;

TEST_F(TEKeyNavigationTest, KeysMoveAndExtendTheSelectionAroundTheAnchor) {
  // Three equal lines, so a vertical move keeps the column: "one two" at
  // 0, 8 and 16, returns at 7 and 15, the text 23 bytes long.
  const std::string lines = "one two\rone two\rone two";
  // The keys are applied in order to a fresh record, and the wanted values describe the state
  // after the last one. The passed list also holds the keys that shifted up and down use for
  // moving the caret.
  struct Case {
    const char* name;
    std::vector<Key> keys;
    SInt32 selStart, selEnd;
    SInt32 anchor;  // -1: none remembered
    SInt32 wantStart, wantEnd, wantAnchor;
    std::vector<SInt16> passed;
    int idles;
    bool moving;
  };
  // The vertical rows build on each other. From a caret at 10, shift-up moves the start to 2, and
  // again to 0, as there is no line above. Shift-down brings it to 8, and once more to 16, which
  // is past the end at 10, so the selection is 8 to 16 and the flag clears. Shift-left twice from
  // 10 sets the anchor to 10, selects 9 to 10, then 8 to 10.
  const Case cases[] = {
      {"left at the start stays", {{28, kNone}}, 0, 0, -1, 0, 0, 0, {}, 1, false},
      {"right at the end stays", {{29, kNone}}, 23, 23, -1, 23, 23, 23, {}, 1, false},
      {"left moves the caret", {{28, kNone}}, 5, 5, -1, 4, 4, 4, {}, 1, false},
      {"left collapses at the start", {{28, kNone}}, 2, 5, -1, 2, 2, 2, {}, 1, false},
      {"right collapses at the end", {{29, kNone}}, 2, 5, -1, 5, 5, 5, {}, 1, false},
      {"shift-left twice from 10",
       {{28, kShift}, {28, kShift}},
       10,
       10,
       -1,
       8,
       10,
       10,
       {},
       0,
       false},
      {"then shift-right shrinks it",
       {{28, kShift}, {28, kShift}, {29, kShift}},
       10,
       10,
       -1,
       9,
       10,
       10,
       {},
       0,
       false},
      // An anchor of this record at neither end becomes the start.
      {"a stale anchor is replaced", {{28, kShift}}, 2, 5, 7, 2, 4, 2, {}, 0, false},
      {"command-left skips the blank, then the word",
       {{28, kCommand}},
       12,
       12,
       -1,
       8,
       8,
       8,
       {},
       1,
       false},
      {"command-left from a word's end", {{28, kCommand}}, 14, 14, -1, 12, 12, 12, {}, 1, false},
      {"command-right to the word's end", {{29, kCommand}}, 8, 8, -1, 11, 11, 11, {}, 1, false},
      {"command-right over the blank", {{29, kCommand}}, 11, 11, -1, 15, 15, 15, {}, 1, false},
      {"shift-command-left from the end with the anchor at the start",
       {{28, kShift | kCommand}},
       8,
       14,
       8,
       8,
       12,
       8,
       {},
       0,
       false},
      {"home", {{1, kNone}}, 13, 13, -1, 8, 8, 8, {}, 1, false},
      {"command-home", {{1, kCommand}}, 13, 13, -1, 0, 0, 0, {}, 1, false},
      {"shift-home keeps the end", {{1, kShift}}, 13, 13, -1, 8, 13, 13, {}, 0, false},
      {"end of a middle line: before its return", {{4, kNone}}, 9, 9, -1, 15, 15, 15, {}, 1, false},
      {"end on the last line", {{4, kNone}}, 18, 18, -1, 23, 23, 23, {}, 1, false},
      {"command-end", {{4, kCommand}}, 2, 2, -1, 23, 23, 23, {}, 1, false},
      {"page keys, help and function keys are swallowed",
       {{11, kNone}, {12, kNone}, {5, kNone}, {16, kNone}},
       3,
       3,
       -1,
       3,
       3,
       3,
       {},
       4,
       false},
      {"swallowed keys with a selection show no caret",
       {{11, kNone}},
       2,
       5,
       -1,
       2,
       5,
       2,
       {},
       0,
       false},
      {"forward delete goes to TextEdit, no idle",
       {{127, kNone}},
       3,
       3,
       -1,
       3,
       3,
       3,
       {127},
       0,
       false},
      {"unshifted down goes to TextEdit", {{31, kNone}}, 3, 3, -1, 11, 11, 3, {31}, 1, false},
      {"shift-down extends the end", {{31, kShift}}, 2, 2, -1, 2, 10, 2, {31}, 0, false},
      {"shift-up from a caret moves the start",
       {{30, kShift}},
       10,
       10,
       -1,
       2,
       10,
       10,
       {30},
       0,
       true},
      {"twice up", {{30, kShift}, {30, kShift}}, 10, 10, -1, 0, 10, 10, {30, 30}, 0, true},
      {"then down moves the start back",
       {{30, kShift}, {30, kShift}, {31, kShift}},
       10,
       10,
       -1,
       8,
       10,
       10,
       {30, 30, 31},
       0,
       true},
      {"past the end the end moves again",
       {{30, kShift}, {30, kShift}, {31, kShift}, {31, kShift}},
       10,
       10,
       -1,
       8,
       16,
       10,
       {30, 30, 31, 31},
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework::sim::ResetTENavigation();
    gPassedKeys.clear();
    gIdleCalls = 0;
    TEHandle h = Make(lines);
    TESetSelect(c.selStart, c.selEnd, h);
    // Planted after the selection is set and before the first key, so that key decides whether to
    // keep it. In the stale row 7 is neither 2 nor 5, and the start 2 replaces it.
    if (c.anchor >= 0) SelectionAnchor() = {h, c.anchor};
    for (const Key& k : c.keys) TEKeyWithSelection(k.code, k.modifiers, h);
    // Forward delete takes one of the 23 characters; the other rows must leave the text's length
    // alone. Looking at the first key is enough because that row has just one, and no row has an
    // empty key list.
    if (c.keys.front().code == 127) {
      EXPECT_EQ((*h)->teLength, 22);
    } else {
      EXPECT_EQ((*h)->teLength, 23);
    }
    EXPECT_EQ((*h)->selStart, c.wantStart);
    EXPECT_EQ((*h)->selEnd, c.wantEnd);
    // The first key claims the anchor for this record, even a swallowed key or one passed on,
    // because it is settled before the key is looked at.
    EXPECT_EQ(SelectionAnchor().te, h);
    EXPECT_EQ(SelectionAnchor().offset, c.wantAnchor);
    EXPECT_EQ(gPassedKeys, c.passed);
    EXPECT_EQ(gIdleCalls, c.idles);
    EXPECT_EQ(MovingSelectionStart(), c.moving);
  }
}

TEST_F(TEKeyNavigationTest, CharacterMovesNeverStopInsideATwoByteCharacter) {
  platform::sim::SetDoubleByteScript(true);
  // The character boundaries are 0, 1, 3 and 4, with offset 2 inside the two-byte character. The
  // literal is split because "b" is a hexadecimal digit and would otherwise be read as part of the
  // escape before it.
  TEHandle h = Make(
      "a\x82\xA0"
      "b");
  TESetSelect(1, 1, h);
  TEKeyWithSelection(29, 0, h);
  // The step from 1 tries 2, finds it inside the character and goes on to 3; the left arrow passes
  // 2 the same way back to 1.
  EXPECT_EQ((*h)->selStart, 3);
  TEKeyWithSelection(28, 0, h);
  EXPECT_EQ((*h)->selStart, 1);
  EXPECT_EQ(TENextCharBoundary(1, h), 3);
  EXPECT_EQ(TEPrevCharBoundary(3, h), 1);
  // At either end the step is limited to the text and the offset stays put.
  EXPECT_EQ(TENextCharBoundary(4, h), 4);
  EXPECT_EQ(TEPrevCharBoundary(0, h), 0);
}

TEST_F(TEKeyNavigationTest, LineStartsAndWordEdgesStayWithinTheText) {
  TEHandle h = Make("ab cd\ref");  // lines at 0 and 6, length 8
  struct Case {
    SInt32 offset;
    bool next;
    SInt32 start;
  };
  // Offsets -4 and 99 are limited to 0 and 8 before the lookup. From 7, on the last line, asking
  // for the next line gives that line's own start, 6.
  const Case starts[] = {{-4, false, 0}, {3, false, 0},  {3, true, 6}, {6, false, 6},
                         {7, true, 6},   {99, false, 6}, {99, true, 6}};
  for (const Case& c : starts) {
    SCOPED_TRACE(testing::Message() << c.offset << (c.next ? " next" : ""));
    EXPECT_EQ(TELineStart(c.offset, c.next, h), c.start);
  }
  EXPECT_EQ(TEWordStartBefore(-3, h), 0);
  // Limited to 8, then back over "ef" to 6, where the return ends the run.
  EXPECT_EQ(TEWordStartBefore(99, h), 6);
  EXPECT_EQ(TEWordEndAfter(99, h), 8);
  EXPECT_EQ(TEWordEndAfter(-3, h), 2);
  // "<>" is never part of a word: it is a run of its own.
  TEHandle op = Make("a<>b");
  // From 0 the run is "a", ending at 1; from 1 it is the pair, ending at 3, where "b" begins a
  // word again.
  EXPECT_EQ(TEWordEndAfter(0, op), 1);
  EXPECT_EQ(TEWordEndAfter(1, op), 3);
  EXPECT_EQ(TEWordStartBefore(4, op), 3);
}

}  // namespace

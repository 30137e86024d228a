/*
 * Runs CaptureShortcutKey inside a scheduled process, once with a scripted dialog and once with
 * the hooks removed. In the scripted case each mouse-down carries the index of a Step, and the
 * fixture's hooks turn that step into an object name, a value and perhaps a closed dialog. Without
 * hooks, the answers come from the default policy or from a ScriptedResponder.
 */
#include "shell/ui/ShortcutCapture.h"

#include <vector>

#include "platform/ResponderTestSupport.h"
#include "shell/ProcessEvents.h"
#include "shell/ShellTestSupport.h"
#include "shell/ui/ResetUiForTests.h"

namespace shell::test {
namespace {

// The "GetKeys" dialog as the form layer would run it: mouse-downs whose
// message names a step of `script` act on that object.
class ShortcutCaptureTest : public SchedulerFixture {
 protected:
  // What one click does: the object and value reported, and whether the dialog then closes and
  // counts as cancelled.
  struct Step {
    std::string object;
    SInt32 value;
    bool close, cancel;
  };
  void SetUp() override {
    // Set before any hook can run, because the hooks are plain function pointers and reach the
    // test only through this static.
    current_ = this;
    SchedulerFixture::SetUp();
    ShortcutDialogServices& d = CurrentShortcutDialogServices();
    // The comma operator counts the call and then answers true, so the dialog path is taken.
    d.open = [](ShortcutRecord*) { return current_->opens_++, true; };
    d.display = [](const ShortcutRecord& r) { current_->shown_.push_back(r); };
    d.handleEvent = [](const EventRecord* e, std::string* object, SInt32* value) {
      // Idle turns and other events leave the object name empty, which the capture loop skips.
      if (!e || e->what != mouseDown) return;
      // An index beyond the script throws instead of reading past its end.
      const Step& s = current_->script_.at(size_t(e->message));
      *object = s.object;
      *value = s.value;
      current_->closed_ = s.close;
      current_->cancelled_ = s.cancel;
    };
    d.closed = [](bool* cancelled) {
      *cancelled = current_->cancelled_;
      return current_->closed_;
    };
    d.dispose = [] { ++current_->disposed_; };
  }
  void TearDown() override {
    CurrentShortcutDialogServices() = ShortcutDialogServices{};
    // The window state is reset before the base fixture tears down the processes it may refer to.
    ResetUiForTests();
    SchedulerFixture::TearDown();
  }
  // Runs the capture in a process of its own with the events queued first.
  bool Capture(ShortcutRecord* record, const std::vector<EventRecord>& events) {
    bool done = false, accepted = false;
    // The process body refers to locals of this function, but after setting done it only yields
    // and touches none of them again.
    const SInt16 n = NewProcessEntry(
        [&] {
          accepted = CaptureShortcutKey(record);
          done = true;
          for (;;) YieldToMainFiber();
        },
        1, 0, 0);
    // All events are queued before the first pass, so the capture meets them in this order.
    for (const EventRecord& e : events) PostProcessEvent(e, n);
    // The limit turns a capture that never ends into a failed check rather than a hang.
    for (int pass = 0; pass < 100 && !done; ++pass) Walk();
    EXPECT_TRUE(done);
    return accepted;
  }
  static EventRecord Click(SInt32 step) {
    return EventRecord{mouseDown, UInt32(step), 0, {0, 0}, 0};
  }

  std::vector<Step> script_;
  std::vector<ShortcutRecord> shown_;
  int opens_ = 0, disposed_ = 0;
  bool closed_ = false, cancelled_ = false;
  // The test running, for the hooks (plain functions).
  static inline ShortcutCaptureTest* current_ = nullptr;
};

TEST_F(ShortcutCaptureTest, KeysAreCapturedAndCheckBoxesAndClearActOnTheRecord) {
  // The steps clear Shift, set Option, empty the record and close with OK.
  script_ = {{"mod2", 0, false, false},
             {"mod3", 1, false, false},
             {"bClear5", 0, false, false},
             {"bOK", 0, true, false}};
  // The message packs 'k' (0x6B) below the key code 0x28, and 0x0300 is Command with Shift.
  const EventRecord commandShiftK{keyDown, UInt32('k' | (0x28 << 8)), 0, {0, 0}, 0x0300};
  ShortcutRecord record;
  EXPECT_TRUE(Capture(&record, {commandShiftK, Click(0), Click(1), Click(2), Click(3)}));
  // The five are the first display, the key, two check boxes and the clear. The OK click adds
  // none, as its name ends in no digit.
  ASSERT_EQ(shown_.size(), 5u) << "shown first, then after each change";
  EXPECT_EQ(shown_[1].character, 'k');
  EXPECT_EQ(shown_[1].keyCode, 0x28);
  EXPECT_EQ(shown_[1].modifiers, 0x0300);
  // 0x0300 without 0x0200 leaves 0x0100; adding 0x0800 for Option then gives 0x0900.
  EXPECT_EQ(shown_[2].modifiers, 0x0100) << "Shift unchecked";
  EXPECT_EQ(shown_[3].modifiers, 0x0900) << "Option checked";
  EXPECT_EQ(shown_[4].character, 0) << "the clear object empties the record";
  EXPECT_EQ(shown_[4].modifiers, 0);
  EXPECT_EQ(disposed_, 1);
}

TEST_F(ShortcutCaptureTest, ACancelledDialogAnswersFalse) {
  script_ = {{"bCancel", 0, true, true}};
  ShortcutRecord record;
  // The false answer comes from the cancelled flag, and the dialog is disposed of all the same.
  EXPECT_FALSE(Capture(&record, {Click(0)}));
  EXPECT_EQ(disposed_, 1);
}

// Without the form layer the question goes to the Responder, which the
// daemon's policy answers with OK and no keys: the record stays.
TEST_F(ShortcutCaptureTest, WithoutTheFormLayerThePolicyKeepsTheRecord) {
  CurrentShortcutDialogServices() = ShortcutDialogServices{};
  ShortcutRecord record{'q', 12, 0x0100};
  EXPECT_TRUE(Capture(&record, {}));
  EXPECT_EQ(record.character, 'q');
  EXPECT_EQ(record.keyCode, 12);
  EXPECT_EQ(record.modifiers, 0x0100);
}

TEST_F(ShortcutCaptureTest, WithoutTheFormLayerTheAnswerSetsTheShortcut) {
  struct Case {
    const char* name;
    platform::Answer answer;
    bool accepted;
    ShortcutRecord expected;
  };
  const ShortcutRecord before{'q', 12, 0x0100};
  // Typed shortcuts carry key code 0, as no key was pressed. "ctrl+ALT+x" gives 0x1000 | 0x0800 =
  // 0x1800, and the case of the key itself is kept. Rejected text must leave all three fields as
  // they were, including key code 12.
  const Case cases[] = {
      {"OK with Command-Shift-K",
       {noErr, kShortcutOKItem, "Command-Shift-K"},
       true,
       {'K', 0, 0x0300}},
      {"short names, plus signs, any case",
       {noErr, kShortcutOKItem, "ctrl+ALT+x"},
       true,
       {'x', 0, 0x1800}},
      {"the key may be a separator", {noErr, kShortcutOKItem, "Cmd--"}, true, {'-', 0, 0x0100}},
      {"none clears it", {noErr, kShortcutOKItem, "None"}, true, {0, 0, 0}},
      {"OK without keys keeps it", platform::ItemAnswer(kShortcutOKItem), true, before},
      {"Cancel keeps it", platform::ItemAnswer(kShortcutCancelItem), false, before},
      {"an unknown modifier is no shortcut", {noErr, kShortcutOKItem, "Hyper-K"}, false, before},
      {"a modifier without its separator", {noErr, kShortcutOKItem, "CommandK"}, false, before},
  };
  CurrentShortcutDialogServices() = ShortcutDialogServices{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::test::ScriptedResponder responder;
    // The question must show the current record as text, here 'q' with 0x0100, which reads
    // Command-q.
    responder.Expect(platform::QuestionKind::kModalDialog, "Now: Command-q", c.answer);
    // Each case starts from a fresh copy, so an accepted shortcut does not leak into the next one.
    ShortcutRecord record = before;
    EXPECT_EQ(Capture(&record, {}), c.accepted);
    EXPECT_EQ(record.character, c.expected.character);
    EXPECT_EQ(record.keyCode, c.expected.keyCode);
    EXPECT_EQ(record.modifiers, c.expected.modifiers);
  }
}

}  // namespace
}  // namespace shell::test

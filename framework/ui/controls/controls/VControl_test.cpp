// The control base: binding to a command and what the command's changes
// redraw, the click and its message, copies, the end of a control or of its
// command, and the command tip on the virtual clock driven through the
// window's mouse tracking and idle passes.
#include "framework/ui/controls/controls/VControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VTip.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"

namespace control_test {

using controls::test::CommandHost;
using controls::test::ShownTip;
using controls::test::TextOf;

// A control that records how it is asked to redraw.
class ProbeControl : public VControl {
 public:
  // The tip tests build on this place and size: with 80 x 20, points 0 to 80 across and 0 to 20
  // down count as inside.
  ProbeControl(VView* parent, SInt32 command) : VControl(parent, command) {
    MoveTo(20, 30, false);
    ResizeTo(80, 20, false);
    // Starts the log empty whatever MoveTo and ResizeTo recorded. Calls made by the VControl
    // constructor don't reach this override, because the derived part does not exist yet.
    modes.clear();
  }
  void Invalidate(SInt32 mode) override {
    modes.push_back(mode);
    VControl::Invalidate(mode);
  }
  std::vector<SInt32> modes;
};

class ControlTest : public controls::test::ControlsTest {
 protected:
  // The constructor binds at once, so a command has to be added to host_ before a control is made
  // with its number; otherwise the control stays unbound.
  ProbeControl* Make(SInt32 command) { return new ProbeControl(host_, command); }
  // The framework's shared tip. These tests use its tag as the flag that decides whether an
  // entered control waits the whole delay (1) or is due at once (0).
  static VTip* Tip() { return Framework().tip; }
};

TEST_F(ControlTest, ControlsBindToTheCommandTheirTreeHolds) {
  host_->Add(5, "Save");
  host_->Add(6, "Print", false);
  struct Case {
    const char* what;
    SInt32 number;
    // What GetCommandNumber reports, which is the bound command's number and not the one asked
    // for: 99 finds no command and gives 0.
    SInt32 bound;
    bool enabled;
    std::vector<SInt32> sent;
  };
  const Case cases[] = {
      {"command 0: unbound, the click handled and silent", 0, 0, true, {}},
      {"a number no command has: unbound", 99, 0, true, {}},
      {"an enabled command: its number goes up", 5, 5, true, {5}},
      // The base sends whatever the enabled flag: subclasses test it first.
      {"a disabled command: bound, not enabled", 6, 6, false, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The host outlives the cases, so messages of the case before must go first.
    host_->sent.clear();
    ProbeControl* control = Make(c.number);
    EXPECT_EQ(control->GetCommandNumber(), c.bound);
    EXPECT_EQ(control->GetCommand() != nullptr, c.bound != 0);
    EXPECT_EQ(control->IsCommandEnabled(), c.enabled);
    VClic clic;
    EXPECT_TRUE(control->Click(&clic));
    EXPECT_EQ(host_->sent, c.sent);
    // Expected for the unbound cases too: the click finishes the tip whether or not there was a
    // number to send.
    EXPECT_EQ(control->GetTipState(), kTipFinished);
    delete control;
  }
}

TEST_F(ControlTest, OnlyChangesThatShowRedrawTheControl) {
  VCommand* save = host_->Add(5, "Save");
  VCommand* print = host_->Add(6, "Print", false);
  struct Case {
    const char* what;
    std::function<void(ProbeControl*)> act;
    std::vector<SInt32> modes;
    bool changed;
    bool enabled;
  };
  // Each case starts from an unbound, shown control whose command flag is true. Binding to the
  // disabled command 6 therefore changes the flag and redraws, while binding to the enabled 5
  // changes nothing.
  const Case cases[] = {
      {"binding to a disabled command: redrawn with mode 1",
       [](ProbeControl* c) { c->SetCommand(6); },
       {kInvalPending},
       false,
       false},
      {"binding to an enabled one: nothing to redraw",
       [](ProbeControl* c) { c->SetCommand(5); },
       {},
       false,
       true},
      {"the flag it has already: nothing",
       [](ProbeControl* c) { c->SetCommandEnabled(true, 2); },
       {},
       false,
       true},
      {"a new flag: redrawn with the mode given",
       [](ProbeControl* c) { c->SetCommandEnabled(false, kInvalNow); },
       {kInvalNow},
       false,
       false},
      {"a hidden control: the flag alone",
       [](ProbeControl* c) {
         c->SetVisible(false);
         // Drops what hiding itself recorded, so the list holds only what the flag change causes.
         c->modes.clear();
         c->SetCommandEnabled(false, kInvalPending);
       },
       // Hiding it marked it changed.
       {},
       true,
       false},
      {"a value change: changed and redrawn with the command's mode",
       [save](ProbeControl* c) {
         c->SetCommand(5);
         // The values 3, 4 and 5 of these cases differ because save keeps its value from one case
         // to the next; each call thus brings a new one.
         save->SetLongValue(nullptr, 3, kInvalNow);
       },
       {kInvalNow},
       true,
       true},
      {"a value change on a hidden control: changed only",
       [save](ProbeControl* c) {
         c->SetCommand(5);
         c->SetVisible(false);
         c->modes.clear();
         save->SetLongValue(nullptr, 4, kInvalNow);
       },
       {},
       true,
       true},
      {"a value change on a disabled frame: changed only",
       [save](ProbeControl* c) {
         c->SetCommand(5);
         // This is the frame's own flag, not the command's. It stops the redraw, yet
         // IsCommandEnabled still answers true at the end.
         c->SetEnabled(false);
         c->modes.clear();
         save->SetLongValue(nullptr, 5, kInvalPending);
       },
       {},
       true,
       true},
      {"the command disabled: the flag with mode 0, then the clients told with its mode",
       [print](ProbeControl* c) {
         // Enabled before binding so that SetCommand finds equal flags and records nothing. The
         // disabling then gives two entries in order: SetCommandEnabled with kInvalNone, then
         // SetChanged with kInvalPending, which also marks the control changed.
         print->SetEnabled(true, 0);
         c->SetCommand(6);
         print->SetEnabled(false, kInvalPending);
       },
       {kInvalNone, kInvalPending},
       true,
       false},
      {"showing it again: redrawn and marked changed",
       [](ProbeControl* c) {
         c->SetVisible(false);
         c->modes.clear();
         // This single call accounts for both expected entries, since the clear above removed
         // those from hiding.
         c->SetVisible(true);
       },
       {kInvalPending, kInvalPending},
       true,
       true},
      {"showing a shown control: nothing",
       [](ProbeControl* c) { c->SetVisible(true); },
       {},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The commands are shared by the cases and one case switches print on, so its flag is put back
    // while no control of this test is bound to it.
    print->SetEnabled(false, 0);
    ProbeControl* control = Make(0);
    c.act(control);
    EXPECT_EQ(control->modes, c.modes);
    EXPECT_EQ(control->IsChanged(), c.changed);
    EXPECT_EQ(control->IsCommandEnabled(), c.enabled);
    delete control;
  }
}

TEST_F(ControlTest, TheValueIsTheCommandsAndALongWhenItHasNone) {
  VCommand* save = host_->Add(5, "Save");
  ProbeControl* unbound = Make(0);
  VStr<80> text;
  // Text left in the buffer shows that GetValue empties it for an unbound control instead of
  // leaving it untouched.
  text.FromCString("left over", kCharSetMacRoman);
  unbound->GetValue(text);
  EXPECT_EQ(TextOf(text), "");
  ProbeControl* control = Make(5);
  // A new command has no value. Without this check, the value found after GetValue could have been
  // there before and would prove nothing about the control.
  ASSERT_EQ(save->GetValue(), nullptr);
  control->GetValue(text);
  ASSERT_NE(save->GetValue(), nullptr) << "the control made sure of a value";
  EXPECT_EQ(save->GetValue()->GetValueKind(), kValueKindLong);
  EXPECT_EQ(TextOf(text), "0");
  // Mode 0 asks for no redraw, but the next GetValue must still give 42, because the text comes
  // from the command and not from a copy in the control.
  save->SetLongValue(nullptr, 42, 0);
  control->GetValue(text);
  EXPECT_EQ(TextOf(text), "42");
}

TEST_F(ControlTest, ACopyBindsToItsSourcesCommand) {
  VCommand* print = host_->Add(6, "Print", false);
  ProbeControl* source = Make(6);
  ProbeControl* copy = Make(0);
  // The target starts unbound with its flag true, so both the command and the false flag found
  // below must have come from the source.
  copy->CopyFrom(host_, *source, 0);
  EXPECT_EQ(copy->GetCommand(), print);
  EXPECT_FALSE(copy->IsCommandEnabled()) << "the copy took the command's flag";
  EXPECT_EQ(copy->GetWidth(), 80);
  print->SetLongValue(nullptr, 1, kInvalPending);
  EXPECT_TRUE(copy->IsChanged()) << "the copy is one of the command's clients";
  ProbeControl* unbound = Make(0);
  copy->CopyFrom(host_, *unbound, 0);
  EXPECT_EQ(copy->GetCommand(), nullptr) << "a source without a command gives a copy without one";
  // The earlier value change left the mark set. It has to be cleared, or the last check could not
  // tell whether the command still reaches the copy.
  copy->ClearChanged();
  print->SetLongValue(nullptr, 2, kInvalPending);
  EXPECT_FALSE(copy->IsChanged()) << "it left the command it had";
}

TEST_F(ControlTest, ControlsAndCommandsOutliveEachOther) {
  VCommand* save = host_->Add(5, "Save");
  ProbeControl* control = Make(5);
  ProbeControl* other = Make(5);
  delete control;
  // The sanitizer catches a client left behind: telling it would touch
  // freed memory.
  save->SetLongValue(nullptr, 1, kInvalPending);
  EXPECT_TRUE(other->IsChanged());

  host_->Remove(save);
  EXPECT_EQ(other->GetCommand(), nullptr);
  EXPECT_EQ(other->GetCommandNumber(), 0);
  // Differs from a control that was never bound, whose flag stays true: losing the command turns
  // the flag off.
  EXPECT_FALSE(other->IsCommandEnabled()) << "an unbound control draws disabled";
  EXPECT_FALSE(other->CanBecomeTarget());
  host_->sent.clear();
  VClic clic;
  EXPECT_TRUE(other->Click(&clic));
  EXPECT_TRUE(host_->sent.empty());
  // Tips need the window to be the target. Making it so leaves the lost command as the reason why
  // no tip appears.
  window_->BecomeTarget();
  other->MouseEnter();
  window_->IdleTree(false);
  EXPECT_TRUE(tips_.empty()) << "no tip without a command";
}

TEST_F(ControlTest, AControlCanBecomeTheTargetOnlyWhenItCanBeUsed) {
  host_->Add(5, "Save");
  host_->Add(6, "Print", false);
  struct Case {
    const char* what;
    SInt32 command;
    bool active, visible, parentHidden;
    bool can;
  };
  const Case cases[] = {
      {"active, shown and enabled", 5, true, true, false, true},
      {"inactive", 5, false, true, false, false},
      {"hidden", 5, true, false, false, false},
      {"hidden by its parent", 5, true, true, true, false},
      {"its command disabled", 6, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeControl* control = Make(c.command);
    control->SetActive(c.active);
    control->SetVisible(c.visible);
    // Sets the parent's part directly, leaving the control's own visible flag true, so the two
    // ways of being hidden are tested apart.
    control->SetParentHidden(c.parentHidden);
    EXPECT_EQ(control->CanBecomeTarget(), c.can);
    EXPECT_TRUE(control->IsControl());
    delete control;
  }
  VView plain(nullptr);
  EXPECT_FALSE(plain.IsControl());
}

// ---- the tip ----

class ControlTipTest : public ControlTest {
 protected:
  // A tip shows only in a window that is the target, so the tip tests start with that met; the
  // base set-up runs first because window_ belongs to it.
  void SetUp() override {
    ControlTest::SetUp();
    window_->BecomeTarget();
  }

  // One step of a tip script.
  enum Op { kEnter, kMove, kLeave, kWait, kIdle, kIdleWhileActing, kClick, kRestAt };
  // The meaning of a and b depends on the step. Enter and Move add a to 10 across and ignore b,
  // Wait takes a as ticks, and RestAt takes a and b as the point itself.
  struct Step {
    Op op;
    SInt32 a = 0, b = 0;
  };

  // Runs the steps on a control at (20, 30), 80 x 20. Enter and Move track
  // the mouse to a point of the control through the window (the first
  // tracking enters it, later ones move within it); Leave tracks it to the
  // host outside; RestAt puts the mouse at a point without tracking it.
  void Run(ProbeControl* control, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      switch (s.op) {
        case kEnter:
        // Stays 10 down from the top: {kEnter} goes to (10, 10) and {kMove, 5} to (15, 10), which
        // is a real change of place and so counts as a movement.
        case kMove: Track(control, 10 + s.a, 10); break;
        case kLeave: Track(control, -10, -10); break;
        case kWait: clock_.AdvanceTicks(UInt32(s.a)); break;
        case kIdle: window_->IdleTree(false); break;
        case kIdleWhileActing: window_->IdleTree(true); break;
        case kClick: {
          VClic clic;
          control->Click(&clic);
          break;
        }
        // The window is not told, so the control can find out that the mouse is outside only in
        // its next idle pass.
        case kRestAt: MoveMouse(control, s.a, s.b); break;
      }
    }
  }
  // Takes a point relative to the control. The mouse position, which idle passes look at, and the
  // clic given to the window must name the same place: (10, 10) becomes (30, 40) in the clic.
  void Track(ProbeControl* control, SInt32 h, SInt32 v) {
    MoveMouse(control, h, v);
    VClic clic;
    clic.Set(control->GetLeft() + h, control->GetTop() + v);
    window_->TrackMouseMoved(&clic);
  }
};

TEST_F(ControlTipTest, TheTipShowsAfterTheMouseRestsAndGoesAfterTenDelays) {
  struct Case {
    const char* what;
    bool flagSet;  // the user acted before: the whole delay applies
    std::vector<Step> steps;
    // How often a tip was shown during the whole case, not whether one is showing at its end;
    // state tells that.
    size_t tips;
    UInt8 state;
  };
  // The delay is 30 ticks and the lifetime 10 times that, both counted from the same start and not
  // from the moment of showing. With the flag clear, the start counts as 30 ticks before the
  // entry: the tip is due at once, 270 more ticks make 300 and it stays, 271 make 301 and it goes.
  // A movement sets the start to its own time, so even with the flag clear a full 30 ticks must
  // follow it.
  const Case cases[] = {
      {"flag clear: due at once", false, {{kEnter}, {kIdle}}, 1, kTipShown},
      {"flag clear, a movement inside restarts the wait",
       false,
       {{kEnter}, {kMove, 5}, {kIdle}, {kWait, 29}, {kIdle}},
       0,
       kTipWaiting},
      {"flag clear, 30 ticks after the movement",
       false,
       {{kEnter}, {kMove, 5}, {kWait, 30}, {kIdle}},
       1,
       kTipShown},
      {"flag set: 29 ticks are too few", true, {{kEnter}, {kWait, 29}, {kIdle}}, 0, kTipWaiting},
      {"flag set: 30 ticks", true, {{kEnter}, {kWait, 30}, {kIdle}}, 1, kTipShown},
      {"flag set: counted from the last movement",
       true,
       {{kEnter}, {kWait, 20}, {kMove, 3}, {kWait, 20}, {kIdle}, {kWait, 10}, {kIdle}},
       1,
       kTipShown},
      {"no tip from an idle pass while the user acts",
       false,
       {{kEnter}, {kIdleWhileActing}},
       0,
       kTipWaiting},
      {"a resting tip stays for 300 ticks",
       false,
       {{kEnter}, {kIdle}, {kWait, 270}, {kIdle}},
       1,
       kTipShown},
      {"and goes once more have passed, without coming back",
       false,
       {{kEnter}, {kIdle}, {kWait, 271}, {kIdle}, {kWait, 500}, {kIdle}},
       1,
       kTipFinished},
      {"a movement after it went waits the delay again",
       false,
       {{kEnter}, {kIdle}, {kWait, 271}, {kIdle}, {kMove, 2}, {kWait, 29}, {kIdle}},
       1,
       kTipWaiting},
      {"a movement after it went arms it again",
       false,
       {{kEnter}, {kIdle}, {kWait, 271}, {kIdle}, {kMove, 2}, {kWait, 30}, {kIdle}},
       2,
       kTipShown},
      {"a movement while it shows restarts its 300 ticks",
       false,
       {{kEnter}, {kIdle}, {kWait, 200}, {kMove, 2}, {kWait, 250}, {kIdle}},
       1,
       kTipShown},
      {"after a click no tip while the mouse rests",
       true,
       {{kEnter}, {kWait, 30}, {kIdle}, {kClick}, {kWait, 100}, {kIdle}},
       1,
       kTipFinished},
      {"after a click a movement and a rest show it again",
       true,
       {{kEnter}, {kClick}, {kMove, 4}, {kWait, 30}, {kIdle}},
       1,
       kTipShown},
      {"the mouse on the right and bottom edges is inside",
       false,
       {{kEnter}, {kIdle}, {kRestAt, 80, 20}, {kIdle}},
       1,
       kTipShown},
      {"one pixel past the right edge is outside",
       false,
       {{kEnter}, {kIdle}, {kRestAt, 81, 20}, {kIdle}},
       1,
       kTipIdle},
      {"one pixel past the bottom edge is outside",
       false,
       {{kEnter}, {kIdle}, {kRestAt, 80, 21}, {kIdle}},
       1,
       kTipIdle},
      {"leaving", false, {{kEnter}, {kIdle}, {kLeave}, {kWait, 40}, {kIdle}}, 1, kTipIdle},
  };
  VCommand* save = host_->Add(5, "Save");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tips_.clear();
    save->SetName(controls::test::Str("Save"));
    // Set anew before each run, because a tip given up in the case before clears the tag.
    Tip()->SetTag(c.flagSet ? 1 : 0);
    ProbeControl* control = Make(5);
    Run(control, c.steps);
    EXPECT_EQ(tips_.size(), c.tips);
    EXPECT_EQ(control->GetTipState(), c.state);
    for (const ShownTip& tip : tips_)
      EXPECT_EQ(tip, (ShownTip{"Save", 20, 30, 100, 50})) << "over the control, window coordinates";
    // Out of the control, so the next case enters it afresh.
    Track(control, -10, -10);
    delete control;
  }
}

TEST_F(ControlTipTest, GivingUpAShownTipClearsTheFlag) {
  host_->Add(5, "Save");
  struct Case {
    const char* what;
    std::vector<Step> steps;
    SInt32 flag;
  };
  // These steps follow a tip that already used 30 ticks: 301 more make 331, past the limit of 300,
  // while 100 more make 130 and the tip stays with its flag set.
  const Case cases[] = {
      {"leaving it", {{kLeave}}, 0},
      {"found outside at idle time", {{kRestAt, -1, 5}, {kIdle}}, 0},
      {"its time up", {{kWait, 301}, {kIdle}}, 0},
      {"still showing", {{kWait, 100}, {kIdle}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tip()->SetTag(1);
    ProbeControl* control = Make(5);
    Run(control, {{kEnter}, {kWait, 30}, {kIdle}});
    // The cases are about giving up a shown tip, so going on without one would be pointless.
    ASSERT_EQ(control->GetTipState(), kTipShown);
    EXPECT_EQ(Controls().tipOwner, control);
    Run(control, c.steps);
    EXPECT_EQ(Tip()->GetTag(), c.flag);
    Track(control, -10, -10);
    delete control;
    EXPECT_EQ(Controls().tipOwner, nullptr) << "a control that goes gives the tip up";
  }
}

TEST_F(ControlTipTest, TheTextIsTheNameAndTheShortcut) {
  VCommand* save = host_->Add(5, "Save");
  VShortcut* key = host_->AddShortcut(5, 'S');
  VStr<255> keys;
  // The expected text is taken from the shortcut itself, so the test does not depend on how keys
  // are written.
  key->GetDisplayText(keys);
  ASSERT_NE(TextOf(keys), "");
  ProbeControl* control = Make(5);
  Run(control, {{kEnter}, {kIdle}});
  ASSERT_EQ(tips_.size(), 1u);
  EXPECT_EQ(tips_[0].text, "Save (" + TextOf(keys) + ")");
  // Leaves the control so that the next run's first step counts as an entry, not as a movement
  // inside.
  Track(control, -10, -10);

  // No name and no shortcut: nothing to show, the tip keeps waiting.
  host_->shortcuts.clear();
  save->SetName(controls::test::Str(""));
  tips_.clear();
  // Two passes, one at once and one 100 ticks later, find no text. The state must remain waiting
  // and not finished, so a tip can still come once there is a name.
  Run(control, {{kEnter}, {kIdle}, {kWait, 100}, {kIdle}});
  EXPECT_TRUE(tips_.empty());
  EXPECT_EQ(control->GetTipState(), kTipWaiting);
}

TEST_F(ControlTipTest, NoTipWhileTheWindowIsNotTheTarget) {
  host_->Add(5, "Save");
  // Undoes the one condition that SetUp provides; the command, its name and the resting mouse
  // would otherwise be enough for a tip.
  window_->ResignTarget(nullptr);
  ProbeControl* control = Make(5);
  Run(control, {{kEnter}, {kIdle}, {kWait, 100}, {kIdle}});
  EXPECT_TRUE(tips_.empty());
  EXPECT_EQ(control->GetTipState(), kTipWaiting);
}

TEST_F(ControlTipTest, TheWaitIsMeasuredAcrossTheTickCountsWrap) {
  host_->Add(5, "Save");
  ProbeControl* control = Make(5);
  // From a count of 0 this stops 16 ticks before the wrap, so waiting 20 brings the count to 4.
  // Unsigned subtraction still gives 4 - 0xFFFFFFF0 = 20. Comparing with a due time of start + 30,
  // which wraps to 14, would show the tip at once.
  clock_.AdvanceTicks(0xFFFFFFF0u);
  // With the flag clear the tip would be due on entry and the wait across the wrap would not be
  // tested.
  Tip()->SetTag(1);
  Run(control, {{kEnter}, {kWait, 20}, {kIdle}});
  EXPECT_TRUE(tips_.empty()) << "20 ticks, the count now past its wrap";
  Run(control, {{kWait, 10}, {kIdle}});
  EXPECT_EQ(tips_.size(), 1u);
  // 20 + 10 + 270 make exactly 300, the last tick at which the tip stays; the single tick below
  // makes 301 and ends it.
  Run(control, {{kWait, 270}, {kIdle}});
  EXPECT_EQ(control->GetTipState(), kTipShown) << "300 ticks since the entry, not more";
  Run(control, {{kWait, 1}, {kIdle}});
  EXPECT_EQ(control->GetTipState(), kTipFinished);
}

}  // namespace control_test

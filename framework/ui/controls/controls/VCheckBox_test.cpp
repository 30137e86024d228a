// Check boxes: the value a click steps to and the boxes drawn while the
// mouse is held (scripted mouse paths), the states drawn for each value and
// enabled flag, the geometry read from 'XCHK' records, the redraw after a
// click in the looks that need one, clones, and the boxes of every look
// family as goldens.
#include "framework/ui/controls/controls/VCheckBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "platform/draw/GoldenImages.h"

namespace check_box_test {

using controls::test::DrawnBox;
using controls::test::Str;
using platform::sim::MouseStep;

constexpr ResType kXCHK = MakeOSType("XCHK");
constexpr SInt32 kBoxCommand = 13;

// A check box that records how it is asked to redraw.
class ProbeCheckBox : public VCheckBox {
 public:
  using VCheckBox::VCheckBox;
  // Records the mode and then passes it on, so the probe still redraws as a plain check box does.
  void Invalidate(SInt32 mode) override {
    modes.push_back(mode);
    VCheckBox::Invalidate(mode);
  }
  std::vector<SInt32> modes;
};

// Keeps one command on the host and a shared log of drawn boxes. Tests clear the log just before
// the action they measure, because setting things up may draw as well.
class CheckBoxTest : public controls::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    boxes_ = RecordBoxes();
    command_ = host_->Add(kBoxCommand, "Bold");
  }
  // A check box of 60 x 16 at (10, 20) bound to the command.
  ProbeCheckBox* Make(bool threeState = false) {
    // With no file and id 0 the constructor reads no record, so place and size come from the calls
    // below.
    auto* box = new ProbeCheckBox(host_, nullptr, nullptr, 0, kBoxCommand);
    box->MoveTo(10, 20, false);
    box->ResizeTo(60, 16, false);
    box->SetThreeState(threeState);
    // Drops redraw requests made while setting up, so that a test sees those of its own steps.
    box->modes.clear();
    return box;
  }
  // An 'XCHK' record.
  static std::vector<UInt8> Record(SInt32 command, SInt32 left, SInt32 top, SInt32 width,
                                   SInt32 height, const std::string& title, UInt8 flags) {
    std::vector<UInt8> bytes = RecordHead(command, left, top, width, height, title);
    // Two reserved bytes and the flags byte follow the head. Flags of 0x80 make the box
    // three-state; 0x7F, with all the other bits set, must not.
    bytes.insert(bytes.end(), {0, 0, flags});
    return bytes;
  }
  static std::vector<UInt8> WithoutLastByte(std::vector<UInt8> bytes) {
    // One byte less than the constructor's minimum of 55, so the flags byte is the part that is
    // cut off.
    bytes.pop_back();
    return bytes;
  }
  // A title of exactly that many pixels in the font check boxes measure it in.
  std::string TitleOfWidth(SInt32 width) {
    VPainter painter(MakeWorld(8, 8), true);
    // This must be the font kind the constructor measures in, or the widths expected by the record
    // test would not hold.
    painter.SetSystemFont(2);
    const auto advance = [&](char c) { return SInt32(painter.GetStringWidth(Str({c}))); };
    std::string title;
    SInt32 left = width;
    while (left > 0) {
      for (char c : {'b', 'a', 'c'}) {
        // A letter is taken when it fills the rest exactly or leaves room for at least one more
        // 'c'. If b, a and c were 7, 6 and 5 pixels wide, a width of 17 would take b (10 left),
        // then c (5 left), then c.
        if (advance(c) == left || left - advance(c) >= advance('c')) {
          title += c;
          left -= advance(c);
          break;
        }
      }
    }
    // The loop adds up single letters; this checks that the whole string measures the same.
    EXPECT_EQ(SInt32(painter.GetStringWidth(Str(title))), width);
    return title;
  }

  std::shared_ptr<std::vector<DrawnBox>> boxes_;
  VCommand* command_ = nullptr;
};

// Untitled boxes over the whole 60 x 16 box.
DrawnBox Box(SInt32 state) { return {kBoxCheckBox, state, 0, 0, 60, 16, false, ""}; }

// States -100, -99 and -97 are the pressed looks of off, on and mixed; 0, 1 and 2 are the plain
// ones. The drawn list is the full sequence of one click, so a draw too many fails the test just
// as a missing one does.
TEST_F(CheckBoxTest, AClickStepsTheValueOnlyWhenReleasedInside) {
  enum Path { kInside, kOutside, kOutAndBack, kInOutIn };
  struct Case {
    const char* what;
    SInt32 value;
    bool threeState;
    Path path;
    SInt32 after;
    bool sent;
    std::vector<DrawnBox> drawn;
  };
  const Case cases[] = {
      {"off, released inside: on", 0, false, kInside, 1, true, {Box(-100), Box(1)}},
      {"off, released outside: no change", 0, false, kOutside, 0, false, {Box(-100), Box(0)}},
      {"on, two-state: off", 1, false, kInside, 0, true, {Box(-99), Box(0)}},
      {"on, three-state: mixed", 1, true, kInside, 2, true, {Box(-99), Box(2)}},
      {"mixed, three-state: off", 2, true, kInside, 0, true, {Box(-97), Box(0)}},
      {"mixed, two-state: off", 2, false, kInside, 0, true, {Box(-97), Box(0)}},
      {"7 is taken as off", 7, false, kInside, 1, true, {Box(-100), Box(1)}},
      {"7 released outside: drawn off, left as it was",
       7,
       false,
       kOutside,
       7,
       false,
       {Box(-100), Box(0)}},
      {"out and back in: only changes of the inside state draw",
       0,
       false,
       kOutAndBack,
       1,
       true,
       {Box(-100), Box(0), Box(-100), Box(1)}},
      {"in, out, in and released outside",
       1,
       false,
       kInOutIn,
       1,
       false,
       {Box(-99), Box(1), Box(-99), Box(1)}},
  };
  // A second client of the same command, kept through all the cases. Its changed flag shows
  // whether the click really set the command's value.
  auto* other = new ProbeCheckBox(host_, nullptr, nullptr, 0, kBoxCommand);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeCheckBox* box = Make(c.threeState);
    // The value is set before the flag and the logs are cleared, since this change reaches the
    // other client too and would look like an effect of the click.
    command_->SetLongValue(nullptr, c.value, 0);
    other->ClearChanged();
    boxes_->clear();
    host_->sent.clear();
    std::vector<MouseStep> path;
    switch (c.path) {
      // The false in the last step means the button is up, which ends the tracking loop; that
      // position decides between inside and outside.
      case kInside: path = {At(box, 5, 5), At(box, 6, 5), At(box, 6, 5, false)}; break;
      case kOutside: path = {At(box, 5, 5), At(box, 70, 5), At(box, 70, 5, false)}; break;
      // The first point draws -100 and (5, 40) draws the old 0. (5, 41) is still outside and draws
      // nothing, (5, 8) draws -100 again, and the release there draws the new value 1.
      case kOutAndBack:
        path = {At(box, 5, 5), At(box, 5, 40), At(box, 5, 41), At(box, 5, 8), At(box, 5, 8, false)};
        break;
      // The box is still shown pressed when the button goes up at h 61, outside its width of 60.
      // The click must then draw the old value 1 once more to take the pressed look away.
      case kInOutIn:
        path = {At(box, 5, 5), At(box, -3, 5), At(box, 5, 5), At(box, 61, 5, false)};
        break;
    }
    // Click returns true whether or not the value changes, so the result says nothing about where
    // the mouse was released.
    EXPECT_TRUE(Press(box, 5, 5, path));
    EXPECT_EQ(command_->GetLongValue(), c.after);
    EXPECT_EQ(host_->sent, c.sent ? std::vector<SInt32>{kBoxCommand} : std::vector<SInt32>{});
    EXPECT_EQ(other->IsChanged(), c.sent) << "the command tells its other clients";
    EXPECT_EQ(*boxes_, c.drawn);
    EXPECT_EQ(box->GetTipState(), kTipFinished);
    // The destructor takes the box off the command's clients, so the next case starts with the
    // other box and its own new one.
    delete box;
  }
}

// The other behaviour of the base: a click leaves a checked button checked.
class RadioButton : public VCheckRadioButton {
 public:
  // Uses the check box's kind so that Box() describes its drawing too, which leaves the click rule
  // as the difference under test.
  RadioButton(VView* parent, SInt32 command)
      : VCheckRadioButton(parent, nullptr, nullptr, 0, command) {
    boxKind = kBoxCheckBox;
    ResizeTo(60, 16, false);
  }
  bool KeepsCheckOnClick() override { return true; }
};

// A two-state button that is on gets 1 as its next value, equal to the present one, so it is drawn
// but nothing is set or sent. Click looks at threeState before KeepsCheckOnClick, which is why 1
// still steps to 2 in the second case.
TEST_F(CheckBoxTest, ARadioBehaviourKeepsACheckedButtonChecked) {
  struct Case {
    const char* what;
    SInt32 value;
    bool threeState;
    SInt32 after;
    bool sent;
    std::vector<DrawnBox> drawn;
  };
  const Case cases[] = {
      {"on stays on, nothing sent", 1, false, 1, false, {Box(-99), Box(1)}},
      {"three-state: on still goes mixed", 1, true, 2, true, {Box(-99), Box(2)}},
      {"off goes on", 0, false, 1, true, {Box(-100), Box(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* radio = new RadioButton(host_, kBoxCommand);
    radio->SetThreeState(c.threeState);
    command_->SetLongValue(nullptr, c.value, 0);
    boxes_->clear();
    host_->sent.clear();
    EXPECT_TRUE(Press(radio, 5, 5, {At(radio, 5, 5), At(radio, 5, 5, false)}));
    EXPECT_EQ(command_->GetLongValue(), c.after);
    EXPECT_EQ(host_->sent, c.sent ? std::vector<SInt32>{kBoxCommand} : std::vector<SInt32>{});
    EXPECT_EQ(*boxes_, c.drawn);
    delete radio;
  }
}

// Click returns before it tracks the mouse or gets a painter when the control is disabled or has
// no command. Press therefore gives true while the log of drawn boxes stays empty.
TEST_F(CheckBoxTest, ADisabledOrUnboundBoxIgnoresClicks) {
  ProbeCheckBox* box = Make();
  command_->SetLongValue(nullptr, 1, 0);
  // The box is already bound here, so the test also relies on the command passing the new flag on
  // to its clients.
  command_->SetEnabled(false, 0);
  EXPECT_TRUE(Press(box, 5, 5, {At(box, 5, 5), At(box, 5, 5, false)}));
  auto* unbound = new ProbeCheckBox(host_, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(Press(unbound, 5, 5, {At(unbound, 5, 5), At(unbound, 5, 5, false)}));
  EXPECT_EQ(command_->GetLongValue(), 1);
  EXPECT_TRUE(host_->sent.empty());
  EXPECT_TRUE(boxes_->empty());
}

// Click brings the value to a long before reading it. The string "2" becomes 2, is drawn pressed
// as -97 and steps to 0, and the command holds a long from then on.
TEST_F(CheckBoxTest, AValueOfAnotherKindIsTakenAsALong) {
  ProbeCheckBox* box = Make();
  VStr<8> two;
  two.FromCString("2", kCharSetMacRoman);
  command_->SetValue(nullptr, &two, false, 0);
  EXPECT_TRUE(Press(box, 5, 5, {At(box, 5, 5), At(box, 5, 5, false)}));
  // Stops the test on a null value, which the next check would use.
  ASSERT_NE(command_->GetValue(), nullptr);
  EXPECT_EQ(command_->GetValue()->GetValueKind(), kValueKindLong);
  EXPECT_EQ(*boxes_, (std::vector<DrawnBox>{Box(-97), Box(0)})) << "\"2\" is mixed";
  EXPECT_EQ(command_->GetLongValue(), 0);
}

// An enabled box passes the value on as the state, even 7, whereas a click first takes 7 as 0.
// When disabled, 1 and 2 have states of their own, -95 and -94; other values, and a box without a
// command, give -96.
TEST_F(CheckBoxTest, TheStateDrawnFollowsTheValueAndTheEnabledFlag) {
  struct Case {
    bool bound, enabled;
    SInt32 value;
    SInt32 state;
  };
  const Case cases[] = {
      {true, true, 0, 0},    {true, true, 1, 1},    {true, true, 2, 2},
      {true, true, 7, 7},    {true, false, 0, -96}, {true, false, 1, -95},
      {true, false, 2, -94}, {true, false, 7, -96}, {false, true, 1, -96},
  };
  VPainter painter(MakeWorld(80, 40), true);
  painter.SetLookHandler(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "bound " << c.bound << ", enabled " << c.enabled << ", value " << c.value);
    command_->SetEnabled(c.enabled, 0);
    command_->SetLongValue(nullptr, c.value, 0);
    // Made after the command's flag is set, because binding copies the flag into the control.
    auto* box = new ProbeCheckBox(host_, nullptr, nullptr, 0, c.bound ? kBoxCommand : 0);
    box->ResizeTo(60, 16, false);
    box->SetTitle(Str("Bold"));
    boxes_->clear();
    box->Draw(&painter);
    EXPECT_EQ(*boxes_,
              (std::vector<DrawnBox>{{kBoxCheckBox, c.state, 0, 0, 60, 16, true, "Bold"}}));
    delete box;
  }
}

TEST_F(CheckBoxTest, TheRecordGivesPlaceSizeTitleCommandAndThreeState) {
  // The command must exist before a record names it: SetCommand looks the number up and leaves the
  // box unbound when it finds none.
  host_->Add(40, "Italic");
  // The title's 100 pixels and the margin of 24 make the 124 expected in the first case, where the
  // record says 80. In the second case 200 is already more than 124 and stays.
  const std::string wide = TitleOfWidth(100);
  struct Case {
    const char* what;
    std::vector<UInt8> record;  // empty: no record of that id
    SInt16 id;
    SInt32 command;  // given to the constructor
    std::vector<SInt32> bounds;
    std::string title;
    SInt32 bound;
    bool threeState;
  };
  // The bounds are left, top, width and height. A width or height of 0 takes its default, 120 or
  // 20, while an empty title adds no margin, so the width of 50 is kept as it is.
  const Case cases[] = {
      {"a 100-pixel title beats a width of 80",
       Record(40, 5, 6, 80, 18, wide, 0x80),
       128,
       0,
       {5, 6, 124, 18},
       wide,
       40,
       true},
      {"a width beyond the title's stays",
       Record(40, 5, 6, 200, 18, wide, 0),
       128,
       0,
       {5, 6, 200, 18},
       wide,
       40,
       false},
      {"an empty title and no size: 120 x 20",
       Record(40, 7, 8, 0, 0, "", 0),
       128,
       0,
       {7, 8, 120, 20},
       "",
       40,
       false},
      {"the constructor's command wins",
       Record(40, 7, 8, 50, 10, "", 0x7F),
       128,
       kBoxCommand,
       {7, 8, 50, 10},
       "",
       kBoxCommand,
       false},
      {"a title naming a string list item",
       Record(40, 0, 0, 300, 10, ":300,2", 0),
       128,
       0,
       {0, 0, 300, 10},
       "Second",
       40,
       false},
      {"no record of the id: 120 x 20 at (0, 0), unbound",
       {},
       128,
       0,
       {0, 0, 120, 20},
       "",
       0,
       false},
      {"a record without its flags byte counts as missing",
       WithoutLastByte(Record(40, 5, 6, 80, 18, "Cut", 0x80)),
       128,
       0,
       {0, 0, 120, 20},
       "",
       0,
       false},
      {"resource id 0: the view's geometry",
       Record(40, 5, 6, 80, 18, "Cut", 0),
       0,
       kBoxCommand,
       {0, 0, 300, 200},
       "",
       kBoxCommand,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives the title ":300,2" something to name: list 300, item 2 counted from 1, which is
    // "Second".
    VResourceFile* file = FileWith(MakeOSType("STR#"), 300, StringList({"First", "Second"}));
    // An empty record adds no resource, so reading the head fails and the box takes the default
    // size at (0, 0).
    if (!c.record.empty()) Add(file, kXCHK, 128, c.record);
    VPainter painter(MakeWorld(8, 8), true);
    auto* box = new VCheckBox(host_, &painter, file, c.id, c.command);
    EXPECT_EQ(views::test::FrameBounds(box), c.bounds);
    const VString* title = box->GetTitle();
    // A box that was given no title may return null here, which counts as empty text.
    EXPECT_EQ(title ? controls::test::TextOf(*title) : "", c.title);
    EXPECT_EQ(box->GetCommandNumber(), c.bound);
    EXPECT_EQ(box->IsThreeState(), c.threeState);
    EXPECT_EQ(box->GetBoxKind(), kBoxCheckBox);
    EXPECT_TRUE(box->IsTransparent()) << "drawn over its parent";
    delete box;
  }
  // Without a file the constructor returns before placing anything, so an id of 128 does not lead
  // to the 120 x 20 of a missing record.
  auto* fileless = new VCheckBox(host_, nullptr, nullptr, 128, 0);
  EXPECT_EQ(views::test::FrameBounds(fileless), (std::vector<SInt32>{0, 0, 300, 200}));
}

// The extra redraw belongs to a click whose next value is 0 and to certain looks. The system
// version then picks the mode: 0x1000 waits for the next update, and 0x0FFF, one below the limit,
// redraws at once.
TEST_F(CheckBoxTest, TheLooksThatNeedItAreRedrawnWhenTheBoxGoesOff) {
  struct Case {
    const char* what;
    SInt16 look;
    SInt32 system;
    SInt32 value;
    std::vector<SInt32> modes;
  };
  const Case cases[] = {
      {"classic look, a current system: at the next update", 1, 0x1000, 1, {kInvalPending}},
      {"classic look, an older system: at once", 1, 0x0FFF, 1, {kInvalNow}},
      {"Windows look: not at all", 3, 0x1000, 1, {}},
      {"a box going on: not at all", 1, 0x1000, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the click, which chooses the redraw mode by this version.
    platform::sim::SetGestalt('sysv', c.system);
    ProbeCheckBox* box = Make();
    box->SetLookIndex(c.look);
    command_->SetLongValue(nullptr, c.value, 0);
    // Setting the look and the value may ask for redraws of their own. The click names the box
    // itself as the source of the new value, so what is recorded after this is the extra redraw
    // alone.
    box->modes.clear();
    Press(box, 5, 5, {At(box, 5, 5), At(box, 5, 5, false)});
    // These boxes are two-state and start at 0 or 1, so a click swaps the two.
    EXPECT_EQ(command_->GetLongValue(), 1 - c.value);
    EXPECT_EQ(box->modes, c.modes);
    delete box;
  }
}

TEST_F(CheckBoxTest, ACloneIsACheckBoxOnTheSameCommand) {
  ProbeCheckBox* box = Make(true);
  box->SetTitle(Str("Bold"));
  // Mixed, so that the state drawn by the clone below can be told from a fresh box's 0.
  command_->SetLongValue(nullptr, 2, 0);
  auto* parent = new VView(host_);
  VFrame* copy = box->Clone(parent, 0);
  // The probe does not replace Clone, so the copy is a plain VCheckBox and its redraws are not
  // recorded.
  auto* clone = dynamic_cast<VCheckBox*>(copy);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetParent(), parent);
  EXPECT_EQ(clone->GetCommand(), command_);
  EXPECT_TRUE(clone->IsThreeState());
  EXPECT_TRUE(clone->IsTransparent());
  VPainter painter(MakeWorld(80, 40), true);
  painter.SetLookHandler(1);
  boxes_->clear();
  clone->Draw(&painter);
  // The state 2 is read from the shared command, while the size and the title were copied from the
  // original.
  EXPECT_EQ(*boxes_, (std::vector<DrawnBox>{{kBoxCheckBox, 2, 0, 0, 60, 16, true, "Bold"}}));
  // A copied command pointer alone would not pass this: the clone is told of the change because
  // CopyFrom also registers it as a client.
  command_->SetLongValue(nullptr, 1, kInvalPending);
  EXPECT_TRUE(clone->IsChanged()) << "the clone is one of the command's clients";
}

// ---- goldens ----

class CheckBoxGoldenTest : public controls::test::ControlsTest {
 protected:
  // Check boxes off, on and mixed, enabled (left column) and disabled
  // (right column), in a 200 x 72 window of the look. Frames draw with the
  // Windows look (2 and 3) or the theme look (any other); the theme look of
  // an appearance older than 1.1 is the classic one.
  void ExpectSheet(SInt16 look, SInt32 appearance, const std::string& name) {
    // The old window goes first, and the appearance version is set before the looks are started,
    // since it decides whether the theme look or the classic one is drawn.
    window_.reset();
    platform::sim::SetGestalt('apvr', appearance);
    ASSERT_NO_FATAL_FAILURE(StartWithLooks());
    window_ = MakeShownWindow(kContentH, kContentV, 200, 72);
    host_ = new controls::test::CommandHost(window_.get());
    host_->SetLookIndex(look);
    const char* titles[3] = {"Off", "On", "Mixed"};
    // Here 0 stands for the enabled column and 1 for the disabled one, as the comparison in the
    // Add call shows.
    for (SInt32 enabled = 0; enabled < 2; ++enabled) {
      for (SInt32 value = 0; value < 3; ++value) {
        // Gives 100 to 102 for the left column and 110 to 112 for the right. Each box needs its
        // own command because value and enabled flag live there.
        const SInt32 number = 100 + enabled * 10 + value;
        VCommand* command = host_->Add(number, titles[value], enabled == 0);
        command->SetLongValue(nullptr, value, 0);
        auto* box = new VCheckBox(host_, nullptr, nullptr, 0, number);
        // The last box, disabled and mixed, lands at (104, 48) and ends at (196, 66), inside the
        // 200 x 72 window.
        box->MoveTo(4 + enabled * 100, 4 + value * 22, false);
        box->ResizeTo(92, 18, false);
        box->SetTitle(Str(titles[value]));
      }
    }
    // Draws at once, so that the port holds the whole sheet when it is compared.
    host_->Invalidate(kInvalNow);
    platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()), name,
                                                  "framework/ui/controls/controls/testdata/golden");
  }
};

// Looks 1 and 6 both draw with the theme look; the appearance version 0x0100, older than 1.1, is
// what makes this sheet the classic one.
TEST_F(CheckBoxGoldenTest, ClassicLook) { ExpectSheet(1, 0x0100, "check-box-classic"); }
TEST_F(CheckBoxGoldenTest, WindowsLook) { ExpectSheet(3, 0x0110, "check-box-windows"); }
TEST_F(CheckBoxGoldenTest, ThemeLook) { ExpectSheet(6, 0x0110, "check-box-theme"); }

}  // namespace check_box_test

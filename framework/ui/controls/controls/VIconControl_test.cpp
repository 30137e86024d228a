// The icon control: size and first icon from 'XICO' records (short records
// counting as missing, counts past the bytes reading only whole entries),
// the box state and icon form by the command's value and enabled flag, the
// icon following the value, and clones that share the source's icon and
// tables and may outlive it.
#include "framework/ui/controls/controls/VIconControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/VScalarArrays.h"
#include "framework/system/DialogResourceBytes.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIcon.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/GoldenImages.h"

namespace icon_control_test {

using controls::test::DrawnBox;
using controls::test::SolidIconBytes;
using controls::test::Str;

constexpr SInt32 kIconCommand = 40;
// Each icon has a side of its own, so its size tells which one is shown.
enum : SInt16 { kIcon8 = 200, kIcon10, kIcon12, kIconMissing = 299 };
constexpr RGBColor kIconColor = {0xC000, 0x2000, 0x2000};
// kIconColor as read back from a pixel: the high byte of each 16-bit component, 0xC000 giving C0.
constexpr UInt32 kIconRGB = 0xC02020;

struct Entry {
  SInt16 value, id;
};

// Builds an 'XICO' record in memory. A negative count writes the true number of entries; any other
// count is written as given, so a test can make it disagree with the bytes that follow.
std::vector<UInt8> XicoBytes(SInt32 command, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                             const std::string& label, const std::vector<Entry>& entries,
                             SInt32 count = -1) {
  std::vector<UInt8> b;
  for (SInt32 n : {command, left, top, width, height}) dialogbytes::Append32(b, UInt32(n));
  // Fills the two bytes the control does not read with something other than 0, so that reading
  // them by mistake would be noticed.
  dialogbytes::Append16(b, 0xFFFF);
  b.push_back(UInt8(label.size()));
  b.insert(b.end(), label.begin(), label.end());
  // Pads the label field up to the count at 54. The length byte is at 22, so a label of up to 31
  // characters fits.
  b.resize(54, 0);
  dialogbytes::Append16(b, UInt16(count < 0 ? SInt32(entries.size()) : count));
  for (const Entry& e : entries) {
    dialogbytes::Append16(b, UInt16(e.value));
    dialogbytes::Append16(b, UInt16(e.id));
  }
  return b;
}

class IconControlTest : public controls::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Stays null for goldens, so DrawControl, which clears the list, is not for them.
    if (RecordsBoxes()) boxes_ = RecordBoxes();
    command_ = host_->Add(kIconCommand, "State");
    file_ = FileWith('cicn', kIcon8, SolidIconBytes(8, kIconColor));
    Add(file_, 'cicn', kIcon10, SolidIconBytes(10, kIconColor));
    Add(file_, 'cicn', kIcon12, SolidIconBytes(12, kIconColor));
    // Icons loaded after construction come from the application's file.
    savedResFile_ = Framework().resFile;
    // Draw reloads icons without naming a file, so the tests that change the value need the
    // application's file to hold these icons.
    Framework().resFile = file_;
  }
  void TearDown() override {
    // The setting is global and outlives the test, so it must not go on pointing at this test's
    // file.
    Framework().resFile = savedResFile_;
    ControlsTest::TearDown();
  }
  // False for goldens, drawn by the looks themselves.
  virtual bool RecordsBoxes() const { return true; }
  // Passes command 0, so the control binds to the number in the record. A test that makes several
  // controls gives each an id of its own.
  VIconControl* Make(const std::vector<UInt8>& record, SInt16 id = 128) {
    Add(file_, 'XICO', id, record);
    return new VIconControl(host_, nullptr, file_, id, 0);
  }
  // 0 stands for no icon, which no real icon's side can be mistaken for.
  static SInt32 IconSide(const VIconControl* control) {
    return control->GetIcon() ? control->GetIcon()->GetWidth() : 0;
  }
  // Draws the control into a world of its size; answers the world.
  GWorldPtr DrawControl(VIconControl* control) {
    // The world has the control's size and the control draws from (0, 0), so the pixels tests read
    // are in the control's own coordinates.
    GWorldPtr world = MakeWorld(SInt16(control->GetWidth()), SInt16(control->GetHeight()));
    boxes_->clear();
    VPainter painter(world, true);
    control->Draw(&painter);
    return world;
  }
  std::shared_ptr<std::vector<DrawnBox>> boxes_;
  VCommand* command_ = nullptr;
  VResourceFile* file_ = nullptr;
  VResourceFile* savedResFile_ = nullptr;
};

TEST_F(IconControlTest, SizeAndFirstIconFromTheRecord) {
  VPainter measurer(MakeWorld(8, 8), true);
  // The same font kind the control measures with, so the expected sizes follow whatever font is in
  // use.
  measurer.SetSystemFont(2);
  const SInt32 labelWidth = SInt32(measurer.GetStringWidth(Str("Sync")));
  const SInt32 line = measurer.GetLineHeight();
  // Value 3 has an entry whose id is 0, which must come out the same as 7, which has no entry at
  // all.
  const std::vector<Entry> table = {{0, kIcon8}, {1, kIcon10}, {3, 0}};
  struct Case {
    const char* name;
    SInt32 value;  // -1: the command has no value
    std::string label;
    SInt32 minWidth, minHeight;
    // Width and height worked out by the constructor's rules: the icon of side 10 gives 10 + 4 =
    // 14, and the height is at least a line plus 4. A label adds 16 and its own width.
    std::vector<SInt32> size;
    SInt32 iconSide;
  } cases[] = {
      {"the value's icon", 1, "", 0, 0, {14, std::max(14, line + 4)}, 10},
      {"another value, another icon", 0, "", 0, 0, {12, std::max(12, line + 4)}, 8},
      {"icon and label", 0, "Sync", 0, 0, {12 + 16 + labelWidth, std::max(12, line + 4)}, 8},
      {"the minimum wins", 0, "", 40, 30, {40, 30}, 8},
      {"no entry: the label's size", 7, "Sync", 0, 0, {16 + labelWidth, line + 4}, 0},
      {"id 0 is none", 3, "", 0, 0, {16, line + 4}, 0},
      {"no value", -1, "", 0, 0, {16, line + 4}, 0},
  };
  SInt16 id = 128;
  for (const Case& c : cases) {
    // A null value leaves the command bound but with nothing to look up.
    if (c.value < 0)
      command_->SetValue(nullptr, nullptr, true, kInvalNone);
    else
      command_->SetLongValue(nullptr, c.value, kInvalNone);
    VIconControl* control =
        Make(XicoBytes(kIconCommand, 3, 5, c.minWidth, c.minHeight, c.label, table), id++);
    EXPECT_EQ(views::test::FrameBounds(control), (std::vector<SInt32>{3, 5, c.size[0], c.size[1]}))
        << c.name;
    EXPECT_EQ(IconSide(control), c.iconSide) << c.name;
    // A control owns an icon only if it loaded one, so it owns none when the lookup gives 0.
    EXPECT_EQ(control->OwnsIcon(), c.iconSide != 0) << c.name;
    delete control;
  }
}

TEST_F(IconControlTest, SixteenSquareWhenNothingGivesASize) {
  // A line height of 0 is not to be had with a real font; the sixteen
  // applies to each side on its own, which a minimum of 0 x 0 and an empty
  // table shows on the width.
  VIconControl* control = Make(XicoBytes(kIconCommand, 0, 0, 0, 0, "", {}));
  EXPECT_EQ(control->GetWidth(), 16);
  EXPECT_EQ(IconSide(control), 0);
}

TEST_F(IconControlTest, RecordsFromOutsideReadOnlyWhatTheyHold) {
  // Value 2 belongs to the third entry, so the icon of side 12 appears only if that entry was read
  // whole.
  command_->SetLongValue(nullptr, 2, kInvalNone);
  const std::vector<Entry> three = {{0, kIcon8}, {1, kIcon10}, {2, kIcon12}};
  std::vector<UInt8> head = XicoBytes(kIconCommand, 0, 0, 0, 0, "", {});
  head.resize(kIconControlRecordHeadSize - 1);  // no room for the count
  std::vector<UInt8> halfEntry = XicoBytes(kIconCommand, 0, 0, 0, 0, "", three);
  // Leaves 10 bytes of entries, and 10 / 4 gives 2 whole ones; value 2 then finds no entry and no
  // icon is loaded.
  halfEntry.resize(halfEntry.size() - 2);  // the third entry cut in two
  struct Case {
    const char* name;
    std::vector<UInt8> record;
    SInt32 entries;  // -1: counted as missing
    SInt32 iconSide;
  } cases[] = {
      {"whole", XicoBytes(kIconCommand, 0, 0, 0, 0, "", three), 3, 12},
      {"a count past the bytes", XicoBytes(kIconCommand, 0, 0, 0, 0, "", three, 90), 3, 12},
      {"a cut entry is not read", halfEntry, 2, 0},
      {"a negative count reads none", XicoBytes(kIconCommand, 0, 0, 0, 0, "", three, 0xFFFF), 0, 0},
      {"a count of 0", XicoBytes(kIconCommand, 0, 0, 0, 0, "", three, 0), 0, 0},
      {"shorter than the head", head, -1, 0},
  };
  SInt16 id = 128;
  for (const Case& c : cases) {
    VIconControl* control = Make(c.record, id++);
    if (c.entries < 0) {
      // The fallback place and size, not the record's.
      EXPECT_EQ(views::test::FrameBounds(control), (std::vector<SInt32>{0, 0, 60, 20})) << c.name;
      EXPECT_EQ(control->GetIconValues(), nullptr) << c.name;
      // The record's command number is not used either, and the constructor was given none.
      EXPECT_EQ(control->GetCommand(), nullptr) << c.name;
    } else {
      ASSERT_NE(control->GetIconValues(), nullptr) << c.name;
      EXPECT_EQ(control->GetIconValues()->GetCount(), c.entries) << c.name;
      EXPECT_EQ(control->GetIconIds()->GetCount(), c.entries) << c.name;
    }
    EXPECT_EQ(IconSide(control), c.iconSide) << c.name;
    delete control;
  }
}

TEST_F(IconControlTest, TheBoxStateAndTheIconFormFollowTheValueAndTheEnabledFlag) {
  // The same icon for all three values, so a difference in the pixels comes from the state and not
  // from the icon.
  const std::vector<Entry> table = {{0, kIcon12}, {1, kIcon12}, {2, kIcon12}};
  command_->SetLongValue(nullptr, 0, kInvalNone);
  VIconControl* control = Make(XicoBytes(kIconCommand, 0, 0, 20, 20, "", table));
  struct Case {
    SInt32 value;
    bool enabled;
    SInt32 state;
    const char* form;  // "normal", "selected" (darker) or "dimmed" (lighter)
  } cases[] = {
      {0, true, 0, "normal"},
      {1, true, 1, "normal"},
      {2, true, 2, "selected"},
      {0, false, -96, "dimmed"},
      {2, false, -96, "dimmed"},
      // Values that are not box states of a display box draw it off.
      {12, true, 0, "normal"},
      {3, true, 0, "normal"},
      {-100, true, 0, "normal"},
      {-96, true, 0, "normal"},
      {-95, true, 0, "normal"},
      {12, false, -96, "dimmed"},
  };
  for (const Case& c : cases) {
    // Most values from 3 up and below 0 have no entry here; the control then keeps the icon it was
    // built with, and only the state is tested.
    command_->SetLongValue(nullptr, c.value, kInvalNone);
    command_->SetEnabled(c.enabled, kInvalNone);
    GWorldPtr world = DrawControl(control);
    // Kind 0 is the background, which takes the state; kind 17 is the frame, drawn off whatever
    // the state.
    EXPECT_EQ(*boxes_, (std::vector<DrawnBox>{{0, c.state, 0, 0, 20, 20, false, ""},
                                              {17, 0, 0, 0, 20, 20, false, ""}}))
        << c.value << c.enabled;
    // The 12-pixel icon centred: (4, 4) to (16, 16).
    const UInt32 pixel = PixelRGB(world, 10, 10);
    // Darkening pulls red below C0 and lightening lifts green above 20, so one component for each
    // form is enough to tell them apart from the plain C02020.
    const UInt32 red = pixel >> 16, green = (pixel >> 8) & 0xFF;
    const std::string form = pixel == kIconRGB ? "normal"
                             : red < 0xC0      ? "selected"
                             : green > 0x20    ? "dimmed"
                                               : "other";
    EXPECT_EQ(form, c.form) << c.value << c.enabled << " " << std::hex << pixel;
    // One pixel up and left of the icon's corner at (4, 4).
    EXPECT_EQ(PixelRGB(world, 3, 3), 0xFFFFFFu) << "nothing outside the icon";
  }
}

TEST_F(IconControlTest, TheIconFollowsTheValueAndStaysForAValueWithoutAnEntry) {
  command_->SetLongValue(nullptr, 0, kInvalNone);
  VIconControl* control =
      Make(XicoBytes(kIconCommand, 0, 0, 30, 30, "", {{0, kIcon8}, {1, kIcon10}, {2, kIcon12}}));
  ASSERT_EQ(IconSide(control), 8);
  DrawControl(control);
  EXPECT_EQ(IconSide(control), 8) << "drawn unchanged";
  const struct {
    SInt32 value;
    SInt32 side;
  } steps[] = {{1, 10}, {9, 10}, {2, 12}, {0, 8}};
  // The order matters: 9 has no entry, so it must keep the icon of side 10 that the step before it
  // loaded.
  for (const auto& step : steps) {
    command_->SetLongValue(nullptr, step.value, kInvalPending);
    // The flag has to be on before the drawing, as Draw looks the icon up only then.
    EXPECT_TRUE(control->IsChanged());
    DrawControl(control);
    EXPECT_EQ(IconSide(control), step.side) << step.value;
    EXPECT_TRUE(control->OwnsIcon());
  }
}

TEST_F(IconControlTest, ALabelIsDrawnBesideTheIconAtTheLeft) {
  command_->SetLongValue(nullptr, 1, kInvalNone);
  VIconControl* control = Make(XicoBytes(kIconCommand, 0, 0, 60, 20, "Sync", {{1, kIcon10}}));
  GWorldPtr world = DrawControl(control);
  const SInt32 w = control->GetWidth(), h = control->GetHeight();
  // The label's box begins at 10 + 4 = 14 and takes the rest of the width. The background is given
  // the title as well, the frame is not.
  EXPECT_EQ(*boxes_, (std::vector<DrawnBox>{{0, 1, 0, 0, w, h, true, "Sync"},
                                            {17, 0, 0, 0, w, h, false, ""},
                                            {11, 1, 14, 0, w - 14, h, true, "Sync"}}));
  EXPECT_EQ(PixelRGB(world, 0, SInt16((h - 10) / 2)), kIconRGB) << "the icon at x 0";
  // The icon covers x 0 to 9, so 10 is the first column beside it.
  EXPECT_EQ(PixelRGB(world, 10, SInt16((h - 10) / 2)), 0xFFFFFFu);
}

TEST_F(IconControlTest, ClonesShareTheIconUntilTheValueChangesAndOutliveTheirSource) {
  command_->SetLongValue(nullptr, 0, kInvalNone);
  VIconControl* source =
      Make(XicoBytes(kIconCommand, 2, 3, 30, 30, "", {{0, kIcon8}, {1, kIcon10}}));
  // Another view under the same host, so the clone has a different parent but can share the
  // command.
  auto* other = new VView(host_);
  auto* clone = dynamic_cast<VIconControl*>(source->Clone(other, 0));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetCommand(), command_);
  EXPECT_EQ(clone->GetIcon(), source->GetIcon());
  EXPECT_FALSE(clone->OwnsIcon());
  EXPECT_EQ(clone->GetIconValues(), source->GetIconValues());
  EXPECT_EQ(clone->GetIconIds(), source->GetIconIds());
  EXPECT_EQ(views::test::FrameBounds(clone), (std::vector<SInt32>{2, 3, 30, 30}));

  // The source goes first: the clone still draws its icon and finds the
  // next one in the tables it shares.
  delete source;
  GWorldPtr world = DrawControl(clone);
  // The icon of side 8 starts at (30 - 8) / 2 = 11 in both directions, so (15, 15) lies inside it.
  EXPECT_EQ(PixelRGB(world, 15, 15), kIconRGB);
  command_->SetLongValue(nullptr, 1, kInvalPending);
  DrawControl(clone);
  // The new icon can only come from the shared tables, as the control that read them from the
  // record is gone.
  EXPECT_EQ(IconSide(clone), 10);
  EXPECT_TRUE(clone->OwnsIcon());
  VIconControl* second = dynamic_cast<VIconControl*>(clone->Clone(other, 0));
  delete clone;
  command_->SetLongValue(nullptr, 0, kInvalPending);
  DrawControl(second);
  // A clone of a clone, with both earlier controls deleted: the tables live on as long as one
  // control holds them.
  EXPECT_EQ(IconSide(second), 8);
}

// ---- golden ----

class IconControlGoldenTest : public IconControlTest {
 protected:
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
  // The looks must really draw here, so no recording takes their place.
  bool RecordsBoxes() const override { return false; }
};

// Values 0, 1 and 2, disabled, and labelled controls, in the classic look
// with the test font. The last value, -96, is an icon's value and not the
// disabled state: its icon and label are drawn plain.
TEST_F(IconControlGoldenTest, StatesAndLabel) {
  // The fixture's window and host are replaced to get the golden's size and look; the command made
  // in SetUp went with the old host and is not used here.
  window_.reset();
  window_ = MakeShownWindow(kContentH, kContentV, 256, 60);
  host_ = new controls::test::CommandHost(window_.get());
  host_->SetLookIndex(1);
  const std::vector<Entry> table = {{0, kIcon12}, {1, kIcon12}, {2, kIcon12}, {-96, kIcon12}};
  const struct {
    SInt32 value;
    bool enabled;
    std::string label;
  } cells[] = {{0, true, ""},  {1, true, ""},     {2, true, ""},
               {0, false, ""}, {1, true, "Sync"}, {-96, true, "Sync"}};
  SInt16 id = 700;
  SInt32 left = 4;
  for (const auto& cell : cells) {
    // Each cell has its own command, numbered like its record, so one cell's value or enabled flag
    // does not affect another.
    VCommand* command = host_->Add(id, "State", cell.enabled);
    command->SetLongValue(nullptr, cell.value, kInvalNone);
    Add(file_, 'XICO', id, XicoBytes(id, left, 4, 24, 24, cell.label, table));
    auto* control = new VIconControl(host_, nullptr, file_, id, 0);
    // A labelled cell's width depends on the font, so each cell starts 4 after the real end of the
    // last. The plain ones are 24 wide and start at 4, 32, 60 and 88.
    left += control->GetWidth() + 4;
    EXPECT_LE(left, 256) << "each cell in the window";
    ++id;
  }
  // Draws at once, before the window's pixels are compared.
  host_->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()),
                                                "icon-control",
                                                "framework/ui/controls/controls/testdata/golden");
}

}  // namespace icon_control_test

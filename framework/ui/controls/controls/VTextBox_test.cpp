// The text box and the key-state indicator: their geometry from 'XTXT' and
// 'XKLI' records (short records counting as missing), the text box's
// columns read from the port's draw log, the indicator's box by the lock
// key's state and its redraws on the idles of the virtual clock, and a
// golden of both with the test font.
#include "framework/ui/controls/controls/VTextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/system/DialogResourceBytes.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/controls/VKeyListener.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextWorldForTests.h"

namespace text_box_test {

using controls::test::DrawnBox;
using controls::test::Str;

// Key codes for SetKeyDown. The records name the same two keys differently, as -900 and -899.
constexpr UInt8 kCapsLockKey = 57;
constexpr UInt8 kKeypadClearKey = 71;

// Builds a full record: five 4-byte fields and two 2-byte fields make the 24 bytes of
// kTextBoxRecordSize. The arguments are appended in record order, so their order here must follow
// the layout.
std::vector<UInt8> XtxtBytes(SInt32 command, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                             SInt16 columnWidth) {
  std::vector<UInt8> b;
  for (SInt32 n : {command, left, top, width, height}) dialogbytes::Append32(b, UInt32(n));
  // Not zero on purpose: a reader that took these two bytes for the column width would get -1 and
  // fail the checks.
  dialogbytes::Append16(b, 0xFFFF);  // not read
  dialogbytes::Append16(b, UInt16(columnWidth));
  return b;
}

// Builds an indicator record: the length byte lands at offset 22 and the label at 23.
std::vector<UInt8> XkliBytes(SInt32 key, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                             const std::string& label) {
  std::vector<UInt8> b;
  for (SInt32 n : {key, left, top, width, height}) dialogbytes::Append32(b, UInt32(n));
  dialogbytes::Append16(b, 0xFFFF);
  b.push_back(UInt8(label.size()));
  b.insert(b.end(), label.begin(), label.end());
  // Pads the record to a fixed 54 bytes. That leaves 54 - 23 = 31 bytes for the label; a longer
  // one would be cut while its length byte still counted all of it.
  b.resize(54, 0);
  return b;
}

using platform::test::DrawnLines;

class TextBoxTest : public controls::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    boxes_ = RecordBoxes();
  }
  // Filled while controls draw their boxes. A test that compares several draws clears it between
  // them, otherwise earlier boxes would be counted again.
  std::shared_ptr<std::vector<DrawnBox>> boxes_;
};

TEST_F(TextBoxTest, GeometryAndCommandFromTheRecord) {
  host_->Add(30, "Count");
  host_->Add(31, "Other");
  VResourceFile* file = FileWith('XTXT', 128, XtxtBytes(30, 12, 4, 90, 18, 40));
  std::vector<UInt8> shortRecord = XtxtBytes(30, 12, 4, 90, 18, 40);
  // 23 bytes are left, so only the low byte of the column width is missing, and still the whole
  // record is refused.
  shortRecord.resize(kTextBoxRecordSize - 1);
  Add(file, 'XTXT', 129, shortRecord);
  struct Case {
    VResourceFile* file;
    SInt16 id;
    SInt32 override;
    std::vector<SInt32> bounds;
    SInt32 command;  // 0: unbound
    SInt16 columnWidth;
  } cases[] = {
      {file, 128, 0, {12, 4, 90, 18}, 30, 40},
      {file, 128, 31, {12, 4, 90, 18}, 31, 40},  // the override wins
      {file, 129, 0, {0, 0, 60, 20}, 0, 0},      // one byte short: missing
      {file, 130, 0, {0, 0, 60, 20}, 0, 0},      // no record
      {file, 0, 0, {0, 0, 9, 10}, 0, 0},         // no id: the view covers its parent
      {nullptr, 128, 0, {0, 0, 9, 10}, 0, 0},
  };
  for (const Case& c : cases) {
    auto* parent = new VView(host_);
    parent->MoveTo(0, 0, false);
    // The view part covers its parent until the record places it.
    parent->ResizeTo(9, 10, false);
    // The 9 x 10 parent tells the two fallbacks apart: bounds of 9 x 10 mean the constructor left
    // the geometry alone, 60 x 20 that it looked for a record and found none.
    auto* box = new VTextBox(parent, nullptr, c.file, c.id, c.override);
    EXPECT_EQ(views::test::FrameBounds(box), c.bounds) << c.id;
    EXPECT_EQ(box->GetCommandNumber(), c.command) << c.id;
    EXPECT_EQ(box->GetColumnWidth(), c.columnWidth) << c.id;
    EXPECT_EQ(box->GetSpare(), c.id) << "the frame id holds the resource id";
    delete parent;
  }
}

// The expected positions follow from the record: the baseline is 20 - 3 = 17, the first column
// starts at 5 and the second at 5 + 40 = 45.
TEST_F(TextBoxTest, DrawsTheValueInColumnsOnTheBaseline) {
  VCommand* command = host_->Add(30, "Count");
  VResourceFile* file = FileWith('XTXT', 128, XtxtBytes(30, 0, 0, 150, 20, 40));
  auto* box = new VTextBox(host_, nullptr, file, 128, 0);
  GWorldPtr world = MakeWorld(160, 30);
  struct Case {
    const char* name;
    VValue* value;  // adopted; null: the command has no value
    std::vector<platform::test::DrawnLine> texts;
  } cases[] = {
      {"two columns", new VStr<255>(Str("a\tb")), {{"a", 5, 17}, {"b", 45, 17}}},
      {"a closing tab draws no empty column",
       new VStr<255>(Str("a\tb\t")),
       {{"a", 5, 17}, {"b", 45, 17}}},
      {"one column", new VStr<255>(Str("abc")), {{"abc", 5, 17}}},
      {"a number as its text", new VLong(-42), {{"-42", 5, 17}}},
      {"an empty text", new VStr<255>(), {}},
      {"no value", nullptr, {}},
  };
  for (const Case& c : cases) {
    // The command adopts the value (true), so the table's objects are not deleted here. kInvalNone
    // asks for no redraw, which leaves the explicit Draw below as the one being checked.
    command->SetValue(nullptr, c.value, true, kInvalNone);
    boxes_->clear();
    platform::sim::ClearPortDrawLog(world);
    VPainter painter(world, true);
    box->Draw(&painter);
    EXPECT_EQ(DrawnLines(world), c.texts) << c.name;
    // The same two boxes are expected in each case, background before frame, because Draw paints
    // them before it looks at the value.
    EXPECT_EQ(*boxes_, (std::vector<DrawnBox>{{0, 0, 0, 0, 150, 20, false, ""},
                                              {17, 0, 0, 0, 150, 20, false, ""}}))
        << c.name;
  }
}

TEST_F(TextBoxTest, TheTextColourFollowsTheEnabledFlagAndNoCommandDrawsOnlyTheBoxes) {
  VCommand* command = host_->Add(30, "Count");
  command->SetStringValue(nullptr, Str("x"), kInvalNone);
  // Without a file, an id or a command number the box starts unbound and without a size of its
  // own, so the test sets both by hand.
  auto* box = new VTextBox(host_, nullptr, nullptr, 0, 0);
  box->ResizeTo(50, 20, false);
  GWorldPtr world = MakeWorld(60, 30);
  {
    VPainter painter(world, true);
    box->Draw(&painter);
    EXPECT_TRUE(DrawnLines(world).empty()) << "unbound";
    EXPECT_EQ(boxes_->size(), 2u);
  }
  // Binding after construction is enough, since Draw looks the value up each time.
  box->SetCommand(30);
  for (bool enabled : {true, false}) {
    command->SetEnabled(enabled, kInvalNone);
    VPainter painter(world, true);
    box->Draw(&painter);
    // 25 and 29 are written out because the box's colour constants are local to its source file.
    // The painter is new in each pass, so the colour read back was set by this Draw.
    EXPECT_EQ(painter.GetTextColor(), painter.GetLookColor(enabled ? 25 : 29)) << enabled;
  }
}

// ---- the key-state indicator ----

// An indicator that counts its invalidations.
class ProbeKeyListener : public VKeyListener {
 public:
  using VKeyListener::VKeyListener;
  // Notes the mode, then passes the call on so that the real invalidation still happens. Calls
  // made while the base constructor runs do not reach this override and are not counted.
  void Invalidate(SInt32 mode) override {
    modes.push_back(mode);
    VKeyListener::Invalidate(mode);
  }
  std::vector<SInt32> modes;
};

// A suite name of its own over the same fixture, so the box recorder is set up here too.
class KeyListenerTest : public TextBoxTest {};

// The expected sizes are measured with system font 5 instead of being fixed numbers, so they hold
// for whatever font the test runs with.
TEST_F(KeyListenerTest, TheLabelOrTheRecordDecidesTheSize) {
  VPainter measurer(MakeWorld(8, 8), true);
  measurer.SetSystemFont(5);
  const SInt32 capsWidth = SInt32(measurer.GetStringWidth(Str("CAPS")));
  const SInt32 listWidth = SInt32(measurer.GetStringWidth(Str("Num lock")));
  const SInt32 line = measurer.GetLineHeight();
  // The second case needs a label wider than its 10-pixel record; with a narrower one it would not
  // show the control growing.
  ASSERT_GT(capsWidth, 10);
  // The label ":300,2" below refers to the second string of this list, so the width expected for
  // it is that of "Num lock", not of the reference.
  VResourceFile* file = FileWith('STR#', 300, StringList({"Caps", "Num lock"}));
  struct Case {
    std::vector<UInt8> record;
    std::vector<SInt32> bounds;
    std::string title;
    SInt32 watched;
  } cases[] = {
      // A record wider than the label keeps its width.
      {XkliBytes(-900, 3, 4, capsWidth + 20, 18, "CAPS"), {3, 4, capsWidth + 20, 18}, "CAPS", -900},
      // A label wider than the record takes its own.
      {XkliBytes(-900, 3, 4, 10, 18, "CAPS"), {3, 4, capsWidth, 18}, "CAPS", -900},
      // A zero height still gives the line height.
      {XkliBytes(-899, 0, 0, 10, 0, ":300,2"), {0, 0, listWidth, line}, "Num lock", -899},
      // Without a label the record decides alone.
      {XkliBytes(-900, 1, 1, 0, 0, ""), {1, 1, 0, line}, "", -900},
  };
  // Each record gets a new id, which keeps the cases apart in the one file and names the failing
  // case in the messages.
  SInt16 id = 500;
  for (const Case& c : cases) {
    Add(file, 'XKLI', id, c.record);
    auto* indicator = new VKeyListener(host_, &measurer, file, id, 0);
    EXPECT_EQ(views::test::FrameBounds(indicator), c.bounds) << id;
    const VString* title = indicator->GetTitle();
    EXPECT_EQ(title ? controls::test::TextOf(*title) : "", c.title) << id;
    EXPECT_EQ(indicator->GetWatchedKey(), c.watched);
    EXPECT_EQ(indicator->GetSpare(), id);
    delete indicator;
    ++id;
  }
  // A record one byte short counts as missing; so does none.
  std::vector<UInt8> shortRecord = XkliBytes(-900, 3, 4, 10, 18, "CAPS");
  shortRecord.resize(kKeyListenerRecordSize - 1);
  Add(file, 'XKLI', 600, shortRecord);
  // 600 exists but is too short and 601 was never added; both must give the same default frame and
  // no watched key.
  for (SInt16 missing : {600, 601}) {
    auto* indicator = new VKeyListener(host_, nullptr, file, missing, 0);
    EXPECT_EQ(views::test::FrameBounds(indicator), (std::vector<SInt32>{0, 0, 60, 20}));
    EXPECT_EQ(indicator->GetWatchedKey(), 0);
    delete indicator;
  }
}

TEST_F(KeyListenerTest, TheWatchedKeyAsCommandUnlessOverridden) {
  // The record's key number also serves as the command number, so the host needs a command
  // numbered -900 for the record to bind to.
  host_->Add(-900, "Caps");
  host_->Add(44, "Other");
  VResourceFile* file = FileWith('XKLI', 128, XkliBytes(-900, 0, 0, 40, 16, "CAPS"));
  auto* byRecord = new VKeyListener(host_, nullptr, file, 128, 0);
  EXPECT_EQ(byRecord->GetCommandNumber(), -900);
  auto* byOverride = new VKeyListener(host_, nullptr, file, 128, 44);
  EXPECT_EQ(byOverride->GetCommandNumber(), 44);
  EXPECT_EQ(byOverride->GetWatchedKey(), -900) << "the key stays the record's";
}

TEST_F(KeyListenerTest, DrawsTheBoxByTheKeyStateAndNothingForAnUnknownKey) {
  VResourceFile* file = FileWith('XKLI', 1, XkliBytes(-900, 0, 0, 40, 16, "CAPS"));
  Add(file, 'XKLI', 2, XkliBytes(-899, 0, 0, 40, 16, "NUM"));
  Add(file, 'XKLI', 3, XkliBytes(5, 0, 0, 40, 16, "ODD"));
  Add(file, 'XKLI', 4, XkliBytes(0, 0, 0, 40, 16, "NONE"));
  // The second number of an expected box is its state: 0 while the watched key is down, -96
  // otherwise. The rows that hold the other key down show that each indicator follows its own key
  // alone.
  struct Case {
    SInt16 id;
    UInt8 key;  // held down, 0 none
    std::vector<DrawnBox> boxes;
  } cases[] = {
      {1, kCapsLockKey, {{2, 0, 0, 0, 40, 16, true, "CAPS"}}},
      {1, 0, {{2, -96, 0, 0, 40, 16, true, "CAPS"}}},
      {1, kKeypadClearKey, {{2, -96, 0, 0, 40, 16, true, "CAPS"}}},  // the other key
      {2, kKeypadClearKey, {{2, 0, 0, 0, 40, 16, true, "NUM"}}},
      {2, kCapsLockKey, {{2, -96, 0, 0, 40, 16, true, "NUM"}}},
      {3, kCapsLockKey, {}},  // not even its box
      {4, kCapsLockKey, {}},
  };
  GWorldPtr world = MakeWorld(50, 20);
  for (const Case& c : cases) {
    // A key held down by the previous case would otherwise still be down in this one.
    platform::sim::ResetInputState();
    if (c.key) platform::sim::SetKeyDown(c.key, true);
    auto* indicator = new VKeyListener(host_, nullptr, file, c.id, 0);
    boxes_->clear();
    platform::sim::ClearPortDrawLog(world);
    VPainter painter(world, true);
    indicator->Draw(&painter);
    EXPECT_EQ(*boxes_, c.boxes) << c.id << " " << int(c.key);
    // The recorder sees boxes only; the port's log also shows that no label was drawn without one.
    if (c.boxes.empty()) EXPECT_TRUE(platform::sim::PortDrawLog(world).empty());
    // Down is expected just when a box was drawn in state 0. The emptiness test comes first
    // because an unknown key leaves no box to index.
    EXPECT_EQ(indicator->GetShownState(), !c.boxes.empty() && c.boxes[0].state == 0);
    delete indicator;
  }
}

TEST_F(KeyListenerTest, RedrawsAtTheNextIdleOnlyWhenTheStateDiffersFromTheDrawnOne) {
  VResourceFile* file = FileWith('XKLI', 1, XkliBytes(-900, 0, 0, 40, 16, "CAPS"));
  Add(file, 'XKLI', 3, XkliBytes(7, 0, 0, 40, 16, "ODD"));
  auto* indicator = new ProbeKeyListener(host_, nullptr, file, 1, 0);
  auto* odd = new ProbeKeyListener(host_, nullptr, file, 3, 0);
  GWorldPtr world = MakeWorld(50, 20);
  // Makes the present key state the drawn one for both indicators, then drops the requests noted
  // so far, so that each later check sees only what came after the last draw.
  auto drawAll = [&] {
    VPainter painter(world, true);
    indicator->Draw(&painter);
    odd->Draw(&painter);
    indicator->modes.clear();
    odd->modes.clear();
  };
  drawAll();
  host_->IdleTree(false);
  EXPECT_TRUE(indicator->modes.empty()) << "nothing changed";

  // Pressed: the next idle asks for a redraw; a second idle before the
  // redraw asks again (the drawn state is still the old one).
  platform::sim::SetKeyDown(kCapsLockKey, true);
  clock_.AdvanceTicks(1);
  EXPECT_TRUE(indicator->modes.empty()) << "the key alone redraws nothing";
  host_->IdleTree(false);
  // The whole list is compared: one idle gives one request, and it is a pending one, not an
  // immediate redraw.
  EXPECT_EQ(indicator->modes, (std::vector<SInt32>{kInvalPending}));
  drawAll();
  EXPECT_TRUE(indicator->GetShownState());
  host_->IdleTree(true);
  EXPECT_TRUE(indicator->modes.empty()) << "drawn down, held down";

  // Released and pressed again between two idles: no redraw.
  platform::sim::SetKeyDown(kCapsLockKey, false);
  clock_.AdvanceTicks(1);
  platform::sim::SetKeyDown(kCapsLockKey, true);
  // The idle compares the key now with the state last drawn. Both are down, so the release in
  // between leaves no trace.
  host_->IdleTree(false);
  EXPECT_TRUE(indicator->modes.empty());
  // Released: redrawn up.
  platform::sim::SetKeyDown(kCapsLockKey, false);
  // Nothing was drawn since the key was last shown down, so this release differs from the drawn
  // state.
  host_->IdleTree(false);
  EXPECT_EQ(indicator->modes, (std::vector<SInt32>{kInvalPending}));
  // Covers the idles since the last drawAll, which emptied this list as well.
  EXPECT_TRUE(odd->modes.empty()) << "an unknown key never asks";
}

// ---- golden ----

class SmallDisplayGoldenTest : public controls::test::ControlsTest {
 protected:
  // A fatal failure inside StartWithLooks only returns from that helper; the macro makes this
  // function stop too.
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
};

// Text boxes (two columns, a number, disabled) and indicators (Caps Lock
// down, Num Lock up) in the classic look with the test font.
TEST_F(SmallDisplayGoldenTest, TextBoxesAndIndicators) {
  // The old window goes before the new one is made; a plain assignment would build the new one
  // first. host_ belongs to the old window and must not be used until it is replaced below.
  window_.reset();
  window_ = MakeShownWindow(kContentH, kContentV, 180, 100);
  host_ = new controls::test::CommandHost(window_.get());
  host_->SetLookIndex(1);
  // With a column width of 50 the three pieces start 5, 55 and 105 pixels into the box, all within
  // its 170.
  host_->Add(1, "Columns")->SetStringValue(nullptr, Str("Ab\tCd\tEf"), kInvalNone);
  auto* number = new VLong(1234);
  host_->Add(2, "Number")->SetValue(nullptr, number, true, kInvalNone);
  host_->Add(3, "Off", false)->SetStringValue(nullptr, Str("Dim"), kInvalNone);
  VResourceFile* file = FileWith('XTXT', 1, XtxtBytes(1, 4, 4, 170, 20, 50));
  // A column width of 0 is enough here: text without a tab has only column 0, which starts at the
  // margin.
  Add(file, 'XTXT', 2, XtxtBytes(2, 4, 28, 80, 20, 0));
  Add(file, 'XTXT', 3, XtxtBytes(3, 90, 28, 84, 20, 0));
  Add(file, 'XKLI', 4, XkliBytes(-900, 4, 54, 60, 18, "CAPS"));
  Add(file, 'XKLI', 5, XkliBytes(-899, 70, 54, 60, 18, "NUM"));
  for (SInt16 id : {1, 2, 3}) new VTextBox(host_, nullptr, file, id, 0);
  for (SInt16 id : {4, 5}) new VKeyListener(host_, nullptr, file, id, 0);
  // Has to come before the redraw, which paints the indicator by the key state it finds.
  platform::sim::SetKeyDown(kCapsLockKey, true);
  host_->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()),
                                                "small-display-controls",
                                                "framework/ui/controls/controls/testdata/golden");
}

}  // namespace text_box_test

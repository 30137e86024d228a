// Push buttons: their size and behaviour from 'XBUT' and 'XIC#' records
// (short records counting as missing), the box and icon drawn for each
// state, tracking a held mouse along scripted paths (plain, auto-repeat,
// toggle and group buttons), group chains that stay whole when a member
// goes, copies that rebuild a chain, and one golden sheet per look family.
#include "framework/ui/controls/controls/VPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/core/VUniString.h"
#include "framework/system/DialogResourceBytes.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VIcon.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Clock.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Events.h"
#include "platform/Gestalt.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"

namespace pushbutton_test {

using platform::sim::MouseStep;

// Handed to the golden comparison with each sheet's name, so moving the images means changing this
// path.
constexpr const char* kPushButtonGoldenFolder = "framework/ui/controls/controls/testdata/golden";

// ---- resource bytes ----

struct XbutSpec {
  // The tests fill these fields by position, as in {5, 20, 20, 60, 20, "Go", 0, 0}, so adding or
  // reordering a field silently shifts the values in every such list.
  SInt32 command = 0;
  SInt32 left = 0, top = 0, width = 0, height = 0;
  std::string title;
  SInt16 iconId = 0;
  UInt8 flags = 0;
};

// The control record head, for the golden sheets' fixture too.
struct RecordBytes : controls::test::ControlsTest {
  using ControlsTest::RecordHead;
};

// Writes the record in reading order: the common head, the icon id, a 16-bit zero and last the
// single flags byte. Because the flags end the record, cutting off the last byte is enough to make
// it too short.
std::vector<UInt8> XbutBytes(const XbutSpec& s) {
  std::vector<UInt8> b =
      RecordBytes::RecordHead(s.command, s.left, s.top, s.width, s.height, s.title);
  dialogbytes::Append16(b, UInt16(s.iconId));
  dialogbytes::Append16(b, 0);
  b.push_back(s.flags);
  return b;
}

// Writes four 16-bit ids, eight bytes in all, in the order normal, pressed, mixed, disabled. An id
// of 0 leaves that state without an image of its own, and the button then falls back on the normal
// one.
std::vector<UInt8> IconFamilyBytes(SInt16 normal, SInt16 pressed, SInt16 mixed, SInt16 disabled) {
  std::vector<UInt8> b;
  for (SInt16 id : {normal, pressed, mixed, disabled}) dialogbytes::Append16(b, UInt16(id));
  return b;
}

using controls::test::SolidIconBytes;

// The icons of the tests: each state's image has a size of its own, so the
// draw log tells which one was drawn.
enum : SInt16 {
  // Icons and families are resources of different types, numbered on from 200 and from 300. Since
  // the ids simply count up, a name inserted in the middle renumbers those after it.
  kIcon8 = 200,  // 8 x 8, the normal image
  kIcon10,       // 10 x 10, pressed
  kIcon12,       // 12 x 12, mixed
  kIcon6,        // 6 x 6, disabled
  kIcon24,
  kIcon32,
  kFamilyFull = 300,  // 'XIC#' 8, 10, 12, 6
  kFamilyNormalOnly,
  kFamilyShort,    // six bytes: counts as missing
  kFamilyMissing,  // no record
  kFamily24,
};
// The solid colour of each test icon, with 16 bits a channel. The next constant is the same colour
// with the high byte of each channel, 0xC0, 0x20, 0x20, as a pixel reads back; change both
// together or undimmed icons stop matching.
constexpr RGBColor kIconColor = {0xC000, 0x2000, 0x2000};
constexpr UInt32 kIconRGB = 0xC02020;

// A failed assertion here returns from this helper alone. A caller that must not go on without the
// resource has to wrap the call in ASSERT_NO_FATAL_FAILURE, as SetUp does around AddTestIcons.
void Add(VResourceFile* file, ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
  ASSERT_EQ(file->AddResource(type, id, nullptr, bytes.data(), SInt32(bytes.size())), id);
}

// The test icons and families into a file that holds the 8 x 8 icon.
void AddTestIcons(VResourceFile* file) {
  const std::pair<SInt16, SInt16> icons[] = {
      {kIcon10, 10}, {kIcon12, 12}, {kIcon6, 6}, {kIcon24, 24}, {kIcon32, 32}};
  // The 8 x 8 icon is left out because FileWith has already put it into the file.
  for (const auto& [id, side] : icons) Add(file, 'cicn', id, SolidIconBytes(side, kIconColor));
  Add(file, 'XIC#', kFamilyFull, IconFamilyBytes(kIcon8, kIcon10, kIcon12, kIcon6));
  Add(file, 'XIC#', kFamilyNormalOnly, IconFamilyBytes(kIcon8, 0, 0, 0));
  std::vector<UInt8> shortFamily = IconFamilyBytes(kIcon8, kIcon10, kIcon12, kIcon6);
  // Six bytes keep the first three ids whole and lose only the disabled one. The record is still
  // expected to count as missing altogether, so its valid normal id must not be used either.
  shortFamily.resize(6);
  Add(file, 'XIC#', kFamilyShort, shortFamily);
  Add(file, 'XIC#', kFamily24, IconFamilyBytes(kIcon24, 0, 0, 0));
}

// ---- the fixture ----

// The command host of the buttons, recording each command message that
// reaches it with its parameter, the tick it went out at and whether a
// painter could be had while it was handled.
class RecordingHost : public controls::test::CommandHost {
 public:
  using CommandHost::CommandHost;
  // Messages of zero or below go on to the base class untouched. A positive one is a command: it
  // is noted and answered with 1 here, and the base class doesn't see it, so its own list of sent
  // commands stays empty for this host.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message <= 0) return CommandHost::HandleMessage(sender, message, param);
    Sent sent{message, SInt64(param), SysTickCount(), false};
    // Asking for a painter in the middle of the message shows whether the button let go of its own
    // before sending. One that is granted must be released again, or the probe itself would hold
    // up later drawing.
    if (GetPainter()) {
      sent.couldDraw = true;
      ReleasePainter();
    }
    messages.push_back(sent);
    return 1;
  }
  struct Sent {
    SInt32 message;
    SInt64 param;
    UInt32 tick;
    bool couldDraw;
  };
  // Leaves out the tick and the painter result so that a test can compare what was sent with a
  // plain list such as {{20, 12}}. Tests that need the timing read the messages field itself.
  std::vector<std::pair<SInt32, SInt64>> Messages() const {
    std::vector<std::pair<SInt32, SInt64>> out;
    for (const Sent& s : messages) out.emplace_back(s.message, s.param);
    return out;
  }
  std::vector<Sent> messages;
};

class PushButtonTest : public controls::test::ControlsTest {
 protected:
  // The base set-up comes first because it makes host_, the parent of the recording host. The file
  // is created with the 8 x 8 icon in it, and only then do the other icons and the families that
  // refer to them go in.
  void SetUp() override {
    ControlsTest::SetUp();
    boxes_ = RecordBoxes();
    file_ = FileWith('cicn', kIcon8, SolidIconBytes(8, kIconColor));
    ASSERT_NO_FATAL_FAILURE(AddTestIcons(file_));
    buttons_ = new RecordingHost(host_);
  }

  // A command of the host holding a long value.
  VCommand* Command(SInt32 number, SInt32 value) {
    // Add the command before building a button for it: a button whose record names a number the
    // host doesn't have ends up bound to command 0, as the test with number 77 shows.
    VCommand* command = buttons_->Add(number, "Go");
    command->SetLongValue(nullptr, value, kInvalNone);
    return command;
  }
  // A button of the host built from a new 'XBUT' record.
  VPushButton* Button(const XbutSpec& spec, SInt32 commandNumber = 0) {
    // Each call takes a fresh id, so buttons made in a loop read their own record and not that of
    // an earlier case. A commandNumber of 0 leaves the choice to the record; any other number
    // overrides it.
    const SInt16 id = nextId_++;
    Add(file_, 'XBUT', id, XbutBytes(spec));
    return new VPushButton(buttons_, nullptr, file_, id, commandNumber);
  }

  // The states of the boxes of a kind (and width) drawn since the log was
  // cleared.
  std::vector<SInt32> StatesDrawn(SInt32 kind, SInt32 width = -1) const {
    // The width tells apart buttons that share one log: the peer is 40 wide beside a 60 wide
    // button, and group members are 60, 62 and 64 wide. A negative width takes them all.
    std::vector<SInt32> out;
    for (const controls::test::DrawnBox& box : *boxes_)
      if (box.type == kind && (width < 0 || box.width == width)) out.push_back(box.state);
    return out;
  }
  CGrafPtr Port() const { return GetWindowPort(window_->GetWindowRef()); }
  // Offscreen copies into the window since the log was last cleared.
  int Copies() const {
    // Only bit copies count; other drawing into the port is passed over. A redraw goes through one
    // offscreen copy, so the number equals the number of redraws.
    int n = 0;
    for (const auto& op : platform::sim::PortDrawLog(Port()))
      n += op.kind == platform::sim::DrawKind::kBits;
    return n;
  }
  // Both logs are emptied together because the tracking test compares the number of copies with
  // the number of recorded boxes. Call it after the set-up of a case, so that only the press is
  // counted.
  void ClearLogs() {
    boxes_->clear();
    platform::sim::ClearPortDrawLog(Port());
  }

  // The list goes on filling as boxes are drawn after RecordBoxes has returned it, so empty it in
  // place and don't put a new vector here.
  std::shared_ptr<std::vector<controls::test::DrawnBox>> boxes_;
  VResourceFile* file_ = nullptr;
  RecordingHost* buttons_ = nullptr;  // the command host's child
  SInt16 nextId_ = 128;
};

// ---- records and sizes ----

TEST_F(PushButtonTest, RecordsGiveTheSizeAndShortRecordsCountAsMissing) {
  VComputingPainter measure;
  // The title is measured in the font the expected sizes are built on, so the cases hold whatever
  // the width of the font. The check that the width is above zero keeps a failed measurement from
  // making the title cases pass for nothing.
  measure.SetSystemFont(2);
  const SInt32 titleWidth = SInt32(measure.GetStringWidth(VStr<31>("Print")));
  const SInt32 lineHeight = measure.GetLineHeight();
  ASSERT_GT(titleWidth, 0);

  struct Case {
    const char* name;
    std::vector<UInt8> record;   // empty: no record
    std::vector<SInt32> bounds;  // left, top, width, height
    SInt16 iconWidth;            // 0: no icon
    bool ownsIcons;
  };
  auto xbut = [](XbutSpec s) { return XbutBytes(s); };
  std::vector<UInt8> shortXbut = xbut({5, 7, 9, 30, 30, "Print", 0, 0});
  // Ends the record just before its flags byte. The head with position 7, 9 and size 30 x 30 is
  // still complete, yet the case expects 0, 0, 60, 20: a short record is dropped whole, not read
  // as far as it goes.
  shortXbut.resize(56);
  // A plain icon gets a margin: 32 becomes 36 in both directions. A title adds 16 to its own width
  // and 4 to the line height. A family icon has no margin, so 24 stays 24, and a button with no
  // content falls back to 16 x 16. The record's size is a minimum: 200 x 50 beats smaller content,
  // while 0 x 0 lets the content decide.
  const Case cases[] = {
      {"no record", {}, {0, 0, 60, 20}, 0, false},
      {"a record one byte short of its flags", shortXbut, {0, 0, 60, 20}, 0, false},
      {"a title and a 32 x 32 icon, minimum 0",
       xbut({5, 7, 9, 0, 0, "Print", kIcon32, 0}),
       {7, 9, 36 + 16 + titleWidth, std::max<SInt32>(36, lineHeight + 4)},
       32,
       true},
      {"a title alone",
       xbut({5, 7, 9, 0, 0, "Print", 0, 0}),
       {7, 9, 16 + titleWidth, lineHeight + 4},
       0,
       false},
      {"the minimum size wins over the content",
       xbut({5, 7, 9, 200, 50, "Print", kIcon32, 0}),
       {7, 9, 200, 50},
       32,
       true},
      {"an icon family measures the icon exactly",
       xbut({5, 0, 0, 0, 0, "", kFamily24, kPushButtonIconFamily}),
       {0, 0, 24, 24},
       24,
       true},
      {"a missing family: no icon, the smallest size",
       xbut({5, 0, 0, 0, 0, "", kFamilyMissing, kPushButtonIconFamily}),
       {0, 0, 16, 16},
       0,
       false},
      {"a family record too short: no icon",
       xbut({5, 0, 0, 0, 0, "", kFamilyShort, kPushButtonIconFamily}),
       {0, 0, 16, 16},
       0,
       false},
      {"nothing in the record: 16 x 16", xbut({5, 3, 4, 0, 0, "", 0, 0}), {3, 4, 16, 16}, 0, false},
  };
  Command(5, 0);
  // These ids lie well above those Button hands out from 128.
  SInt16 id = 1000;
  for (const Case& c : cases) {
    // An empty case adds nothing, so the constructor is given an id that the file has no record
    // for.
    if (!c.record.empty()) Add(file_, 'XBUT', id, c.record);
    auto* button = new VPushButton(buttons_, nullptr, file_, id, 0);
    EXPECT_EQ(views::test::FrameBounds(button), c.bounds) << c.name;
    EXPECT_EQ(button->GetIcon() ? button->GetIcon()->GetWidth() : 0, c.iconWidth) << c.name;
    EXPECT_EQ(button->OwnsIcons(), c.ownsIcons) << c.name;
    delete button;
    ++id;
  }
}

TEST_F(PushButtonTest, RecordsBindTheCommandAndSetTheFlags) {
  Command(5, 0);
  Command(6, 0);
  struct Case {
    const char* name;
    UInt8 flags;
    // Zero here means that the constructor names no command and the record's own number, 5 in
    // every case, applies.
    SInt32 givenCommand;
    SInt32 boundCommand;
    bool autoRepeat, toggle, smallFont, iconOnly;
  };
  const Case cases[] = {
      {"the record's command", 0, 0, 5, false, false, false, false},
      {"the constructor's command wins", 0, 6, 6, false, false, false, false},
      {"auto-repeat", kPushButtonAutoRepeat, 0, 5, true, false, false, false},
      {"toggle", kPushButtonToggle, 0, 5, false, true, false, false},
      {"small font", kPushButtonSmallFont, 0, 5, false, false, true, false},
      {"icon only", kPushButtonIconOnly, 0, 5, false, false, false, true},
      {"the low bits are not read", 0x07, 0, 5, false, false, false, false},
  };
  for (const Case& c : cases) {
    VPushButton* button = Button({5, 0, 0, 0, 0, "Go", 0, c.flags}, c.givenCommand);
    EXPECT_EQ(button->GetCommandNumber(), c.boundCommand) << c.name;
    EXPECT_EQ(button->IsAutoRepeat(), c.autoRepeat) << c.name;
    EXPECT_EQ(button->IsToggle(), c.toggle) << c.name;
    EXPECT_EQ(button->IsSmallFont(), c.smallFont) << c.name;
    EXPECT_EQ(button->IsIconOnly(), c.iconOnly) << c.name;
    EXPECT_EQ(button->GetCursorId(), 0) << c.name;
    delete button;
  }
  // Without a file or an id the button keeps its view's geometry.
  auto* plain = new VPushButton(buttons_, nullptr, nullptr, 128, 5);
  EXPECT_EQ(views::test::FrameBounds(plain), views::test::FrameBounds(buttons_));
  EXPECT_EQ(plain->GetCommandNumber(), 5);
  delete plain;
}

// ---- drawing ----

TEST_F(PushButtonTest, TheStateAndIconFollowTheValueAndTheFlags) {
  // How the icon's colour came out: unchanged, darker or lighter. It is read back from a pixel
  // after drawing, while kNone goes with the cases that have no icon.
  enum Mode { kNone, kPlain, kSelected, kDimmed };
  struct Case {
    const char* name;
    SInt16 iconId;
    UInt8 flags;
    SInt32 value;
    bool enabled;
    bool rolloverEntered;  // a rollover button the mouse is over
    std::string title;
    // Each box is listed as its type, its state, left, top, width, height, whether it has a title,
    // and the title. The whole list must match, so an extra box fails the case as much as a
    // missing one.
    std::vector<controls::test::DrawnBox> boxes;
    SInt32 iconSide;  // 0: none drawn
    SInt32 iconLeft, iconTop;
    Mode mode;
  };
  constexpr SInt32 kW = 40, kH = 30;
  const UInt8 fam = kPushButtonIconFamily;
  // Expected states follow the value: a hilited button adds 3, so 0, 1, 2 draw as 3, 4, 5, and a
  // disabled one draws -96 even when its value is 1. Icons are centred, and one that is down or
  // pressed moves by 1 each way: the 10 x 10 image goes from (15, 10) to (16, 11). With a title
  // the icon stays centred, and the title gets a box of its own from 12 to the right edge, 28
  // wide.
  const Case cases[] = {
      {"no icon, up",
       0,
       0,
       0,
       true,
       false,
       "Go",
       {{9, 0, 0, 0, kW, kH, true, "Go"}},
       0,
       0,
       0,
       kNone},
      {"no icon, down",
       0,
       0,
       1,
       true,
       false,
       "Go",
       {{9, 1, 0, 0, kW, kH, true, "Go"}},
       0,
       0,
       0,
       kNone},
      {"no icon, mixed",
       0,
       0,
       2,
       true,
       false,
       "Go",
       {{9, 2, 0, 0, kW, kH, true, "Go"}},
       0,
       0,
       0,
       kNone},
      {"no icon, pressed",
       0,
       0,
       -100,
       true,
       false,
       "",
       {{9, -100, 0, 0, kW, kH, false, ""}},
       0,
       0,
       0,
       kNone},
      {"no icon, disabled",
       0,
       0,
       1,
       false,
       false,
       "Go",
       {{9, -96, 0, 0, kW, kH, true, "Go"}},
       0,
       0,
       0,
       kNone},
      {"any other value passes",
       0,
       0,
       7,
       true,
       false,
       "",
       {{9, 7, 0, 0, kW, kH, false, ""}},
       0,
       0,
       0,
       kNone},
      {"rollover over it: hilited up",
       0,
       0,
       0,
       true,
       true,
       "",
       {{9, 3, 0, 0, kW, kH, false, ""}},
       0,
       0,
       0,
       kNone},
      {"rollover over it: hilited down",
       0,
       0,
       1,
       true,
       true,
       "",
       {{9, 4, 0, 0, kW, kH, false, ""}},
       0,
       0,
       0,
       kNone},
      {"rollover over it: hilited mixed",
       0,
       0,
       2,
       true,
       true,
       "",
       {{9, 5, 0, 0, kW, kH, false, ""}},
       0,
       0,
       0,
       kNone},
      // Centred: (40 - 8) / 2 = 16, (30 - 8) / 2 = 11.
      {"family, up: the normal image",
       kFamilyFull,
       fam,
       0,
       true,
       false,
       "",
       {{9, 0, 0, 0, kW, kH, false, ""}},
       8,
       16,
       11,
       kPlain},
      {"family, down: the pressed image pushed in",
       kFamilyFull,
       fam,
       1,
       true,
       false,
       "",
       {{9, 1, 0, 0, kW, kH, false, ""}},
       10,
       16,
       11,
       kPlain},
      {"family, pressed: the pressed image pushed in",
       kFamilyFull,
       fam,
       -100,
       true,
       false,
       "",
       {{9, -100, 0, 0, kW, kH, false, ""}},
       10,
       16,
       11,
       kPlain},
      {"family, mixed: the mixed image",
       kFamilyFull,
       fam,
       2,
       true,
       false,
       "",
       {{9, 2, 0, 0, kW, kH, false, ""}},
       12,
       14,
       9,
       kPlain},
      {"family, disabled: the disabled image",
       kFamilyFull,
       fam,
       0,
       false,
       false,
       "",
       {{9, -96, 0, 0, kW, kH, false, ""}},
       6,
       17,
       12,
       kPlain},
      {"normal image only, down: selected",
       kFamilyNormalOnly,
       fam,
       1,
       true,
       false,
       "",
       {{9, 1, 0, 0, kW, kH, false, ""}},
       8,
       17,
       12,
       kSelected},
      {"normal image only, mixed: selected",
       kFamilyNormalOnly,
       fam,
       2,
       true,
       false,
       "",
       {{9, 2, 0, 0, kW, kH, false, ""}},
       8,
       16,
       11,
       kSelected},
      {"normal image only, disabled: dimmed",
       kFamilyNormalOnly,
       fam,
       0,
       false,
       false,
       "",
       {{9, -96, 0, 0, kW, kH, false, ""}},
       8,
       16,
       11,
       kDimmed},
      {"hilited down: the normal image, pushed in",
       kFamilyNormalOnly,
       fam,
       1,
       true,
       true,
       "",
       {{10, 4, 0, 0, kW, kH, false, ""}},
       8,
       17,
       12,
       kPlain},
      {"rollover with an icon draws the rollover box",
       kFamilyNormalOnly,
       fam,
       0,
       true,
       true,
       "",
       {{10, 3, 0, 0, kW, kH, false, ""}},
       8,
       16,
       11,
       kPlain},
      {"icon only: no box, the icon where it is",
       kFamilyNormalOnly,
       UInt8(fam | kPushButtonIconOnly),
       1,
       true,
       false,
       "",
       {},
       8,
       0,
       0,
       kSelected},
      {"an icon and a title: the title beside it",
       kFamilyNormalOnly,
       fam,
       0,
       true,
       false,
       "Go",
       {{9, 0, 0, 0, kW, kH, false, ""}, {11, 0, 12, 0, kW - 12, kH, true, "Go"}},
       8,
       16,
       11,
       kPlain},
  };
  Command(5, 0);
  GWorldPtr world = MakeWorld(60, 50);
  for (const Case& c : cases) {
    VCommand* command = buttons_->FindCommand(5);
    // The case before may have left the shared command disabled, so each button is built with it
    // enabled and gets its case's state afterwards.
    command->SetEnabled(true, kInvalNone);
    VPushButton* button = Button({5, 0, 0, kW, kH, c.title, c.iconId, c.flags});
    // The record's size is only a minimum. If a title or icon needed more room the button would
    // grow, and every expected position below would be off for a reason unrelated to drawing.
    ASSERT_EQ(button->GetWidth(), kW) << c.name;
    ASSERT_EQ(button->GetHeight(), kH) << c.name;
    // The value is written straight into the command's value object. The pressed cases are made
    // the same way, with -100 as the value; no mouse is involved in this test.
    command->GetValue()->FromLong(c.value);
    command->SetEnabled(c.enabled, kInvalNone);
    if (c.rolloverEntered) {
      // Rollover must be on before the mouse enters, because entering doesn't hilite an ordinary
      // button.
      button->SetRollover(true);
      button->MouseEnter();
    }
    // Cleared last, so that anything drawn while the button was being set up doesn't count. The
    // offscreen world is shared by all the cases, and its log would otherwise still hold the icons
    // of the one before.
    boxes_->clear();
    platform::sim::ClearPortDrawLog(world);
    {
      // The inner block ends the painter before the log and the pixels are looked at.
      VPainter painter(world, true);
      button->Draw(&painter);
    }
    EXPECT_EQ(*boxes_, c.boxes) << c.name;
    // An icon is copied through its mask in three steps to one rectangle.
    std::vector<Rect> icons;
    for (const auto& op : platform::sim::PortDrawLog(world)) {
      if (op.kind != platform::sim::DrawKind::kBits) continue;
      // Equal rectangles are kept once, so the copies that make up one icon leave a single entry,
      // and an icon drawn a second time elsewhere would leave two.
      const bool known = std::any_of(icons.begin(), icons.end(), [&](const Rect& r) {
        return r.left == op.rect.left && r.top == op.rect.top && r.right == op.rect.right &&
               r.bottom == op.rect.bottom;
      });
      if (!known) icons.push_back(op.rect);
    }
    EXPECT_EQ(icons.size(), c.iconSide == 0 ? 0u : 1u) << c.name;
    // The size is checked again because the expectation above doesn't stop the test, and front()
    // on an empty list would be undefined.
    if (c.iconSide != 0 && icons.size() == 1) {
      const Rect& r = icons.front();
      EXPECT_EQ(r.left, c.iconLeft) << c.name;
      EXPECT_EQ(r.top, c.iconTop) << c.name;
      EXPECT_EQ(r.right - r.left, c.iconSide) << c.name;
      // One pixel in from the corner lies inside even the 6 x 6 icon, and the icons are one solid
      // colour, so a single sample stands for the whole image.
      const UInt32 pixel = PixelRGB(world, SInt16(r.left + 1), SInt16(r.top + 1));
      const auto lightness = [](UInt32 rgb) {
        return (rgb >> 16) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
      };
      // The icon colour adds up to 192 + 32 + 32 = 256. The exact colour is plain and a smaller
      // sum is selected. Whatever is left counts as dimmed, so a wrong colour that isn't darker is
      // reported as dimmed too.
      const Mode drawn = pixel == kIconRGB                        ? kPlain
                         : lightness(pixel) < lightness(kIconRGB) ? kSelected
                                                                  : kDimmed;
      EXPECT_EQ(drawn, c.mode) << c.name << ": pixel " << std::hex << pixel;
    }
    delete button;
  }
}

// ---- tracking ----

TEST_F(PushButtonTest, PlainAndToggleTrackingFollowTheMouseAndTellNoOtherClient) {
  // The button lies at (20, 20), 60 x 20: (50, 30) and (60, 32) are inside,
  // (150, 90) outside.
  enum PathKind { kReleaseInside, kMoveInside, kReleaseOutside, kOutAndBack };
  struct Case {
    const char* name;
    bool toggle;
    SInt32 start;
    PathKind path;
    SInt32 end;
    bool sent;
    std::vector<SInt32> states;  // of the box, as the press draws it
  };
  // The first state is the press, then comes one for each crossing of the edge and one for the
  // end. A toggle held at 1 shows -99, which is -100 + 1, while a plain button shows -100 even
  // when its value is 1. Outside, a toggle shows its old value hilited, 1 + 3 = 4, but a plain
  // button shows 3 whatever its value, and only the final draw brings back 4.
  const Case cases[] = {
      {"plain, released inside", false, 0, kReleaseInside, 0, true, {-100, 3}},
      {"plain, moved inside: no redraw", false, 0, kMoveInside, 0, true, {-100, 3}},
      {"plain, released outside", false, 0, kReleaseOutside, 0, false, {-100, 3, 3}},
      {"plain, out and back", false, 0, kOutAndBack, 0, true, {-100, 3, -100, 3}},
      {"plain and down, released outside", false, 1, kReleaseOutside, 1, false, {-100, 3, 4}},
      {"toggle at 0, released inside", true, 0, kReleaseInside, 1, true, {-100, 4}},
      {"toggle at 0, released outside", true, 0, kReleaseOutside, 0, false, {-100, 3, 3}},
      {"toggle at 1, released inside", true, 1, kReleaseInside, 0, true, {-99, 3}},
      {"toggle at 1, dragged outside", true, 1, kReleaseOutside, 1, false, {-99, 4, 4}},
      {"toggle at 1, out and back", true, 1, kOutAndBack, 0, true, {-99, 4, -99, 3}},
  };
  VCommand* command = Command(5, 0);
  // Another control of the same command.
  VPushButton* peer = Button({5, 100, 60, 40, 20, "", 0, 0});
  for (const Case& c : cases) {
    VPushButton* button =
        Button({5, 20, 20, 60, 20, "Go", 0, UInt8(c.toggle ? kPushButtonToggle : 0)});
    command->SetLongValue(nullptr, c.start, kInvalNone);
    // Done after the start value is set, so that only the press that follows could mark the peer
    // as changed.
    peer->ClearChanged();
    buttons_->messages.clear();
    ClearLogs();
    // Positions are relative to the button, so (30, 10) is (50, 30) in the window. Each path
    // closes with a step that has the mouse button up, usually at the place just reached, which is
    // what ends the tracking.
    std::vector<MouseStep> path;
    switch (c.path) {
      case kReleaseInside: path = {At(button, 30, 10, false)}; break;
      case kMoveInside:
        path = {At(button, 35, 11), At(button, 40, 12), At(button, 40, 12, false)};
        break;
      case kReleaseOutside: path = {At(button, 130, 70), At(button, 130, 70, false)}; break;
      case kOutAndBack:
        path = {At(button, 130, 70), At(button, 32, 10), At(button, 32, 10, false)};
        break;
    }
    EXPECT_TRUE(Press(button, 30, 10, path)) << c.name;
    EXPECT_EQ(command->GetLongValue(), c.end) << c.name;
    // A button outside any group sends its own command number with parameter 0; a group instead
    // sends the number of the chosen member as the parameter.
    const std::vector<std::pair<SInt32, SInt64>> none, once{{5, 0}};
    EXPECT_EQ(buttons_->Messages(), c.sent ? once : none) << c.name;
    EXPECT_EQ(StatesDrawn(9, 60), c.states) << c.name;
    // Each redraw is one offscreen copy: only changes of the inside state
    // and the end draw.
    EXPECT_EQ(Copies(), int(c.states.size())) << c.name;
    EXPECT_FALSE(peer->IsChanged()) << c.name;
    // The last box was drawn hilited, 3 or 4, yet the flag is off afterwards. Clearing it draws
    // nothing more, or the number of copies checked above would be one higher.
    EXPECT_FALSE(button->IsHilited()) << c.name;
    EXPECT_FALSE(button->WasOn()) << c.name;
    EXPECT_EQ(button->GetTipState(), kTipFinished) << c.name;
    delete button;
  }
}

TEST_F(PushButtonTest, AnAutoRepeatButtonSendsAtThePressThenOnEveryPassAfterTheInterval) {
  // The ticks expected below are worked out from an interval of 30, so another double-click time
  // stops the test here and not in a puzzling list of numbers.
  ASSERT_EQ(SysDoubleClickTime(), 30u);
  VCommand* command = Command(5, 0);
  VPushButton* button = Button({5, 20, 20, 60, 20, "Go", 0, kPushButtonAutoRepeat});
  // Taken just before the press, so the first message counts as tick 0.
  const UInt32 start = SysTickCount();
  // Ten ticks a step: the interval has passed (more than 30 ticks) from the
  // fourth step on; then out of the button for a step and back.
  const MouseStep held = At(button, 30, 10, true, 10);
  EXPECT_TRUE(Press(button, 30, 10,
                    {held, held, held, held, held, At(button, 130, 70, true, 10), held,
                     At(button, 30, 10, false)}));
  std::vector<UInt32> ticks;
  for (const RecordingHost::Sent& sent : buttons_->messages) {
    EXPECT_EQ(sent.message, 5);
    EXPECT_EQ(sent.param, 0);
    // The button gave its painter back: the handler may draw.
    EXPECT_TRUE(sent.couldDraw);
    ticks.push_back(sent.tick - start);
  }
  // Nothing goes out at the release, nor while the mouse is outside.
  EXPECT_EQ(ticks, (std::vector<UInt32>{0, 40, 50, 70}));
  EXPECT_EQ(command->GetLongValue(), 0);
}

TEST_F(PushButtonTest, ADisabledOrUnboundButtonOrOneWithoutAPainterSendsNothing) {
  VCommand* command = Command(5, 0);
  VPushButton* button = Button({5, 20, 20, 60, 20, "Go", 0, 0});
  command->SetEnabled(false, kInvalNone);
  ClearLogs();
  // The press still reports true although the button neither draws nor sends: a disabled button
  // takes the click.
  EXPECT_TRUE(Press(button, 30, 10, {At(button, 30, 10, false)}));
  EXPECT_TRUE(buttons_->messages.empty());
  EXPECT_TRUE(boxes_->empty());
  command->SetEnabled(true, kInvalNone);

  // The host has no command 77, so the button comes out with command number 0 and has nothing to
  // send.
  VPushButton* unbound = Button({77, 20, 50, 60, 20, "Go", 0, 0});
  EXPECT_EQ(unbound->GetCommandNumber(), 0);
  EXPECT_TRUE(Press(unbound, 30, 10, {At(unbound, 30, 10, false)}));
  EXPECT_TRUE(buttons_->messages.empty());

  // Outside any window there is no painter: tracking gives up.
  controls::test::CommandHost loose(nullptr);
  loose.Add(5, "Go");
  auto* outside = new VPushButton(&loose, nullptr, nullptr, 0, 5);
  ASSERT_EQ(outside->GetCommandNumber(), 5);
  // Tracking reports false when it can't get a painter, while the press as a whole is still taken,
  // as the next line shows.
  EXPECT_FALSE(outside->TrackPress(nullptr));
  EXPECT_TRUE(Press(outside, 10, 10, {At(outside, 10, 10, false)}));
  EXPECT_TRUE(loose.sent.empty());
}

// ---- groups ----

class PushButtonGroupTest : public PushButtonTest {
 protected:
  // Three buttons 11, 12 and 13 at (10, 10), (80, 10) and (150, 10), of
  // widths 60, 62 and 64, chained in that order in group 20. With a
  // current button, the group's command starts without a value (the first
  // to join becomes the choice); without, it holds 0.
  void MakeGroup(bool withCurrent) {
    // Added without a value, which is not the same as holding 0: only a group command with no
    // value takes the first button that joins as its choice.
    group_ = buttons_->Add(20, "Group");
    if (!withCurrent) group_->SetLongValue(nullptr, 0, kInvalNone);
    for (int i = 0; i < 3; ++i) {
      buttons_->Add(11 + i, "Member");
      // The left edges are 70 apart and the widths differ by 2, so that the drawn boxes of each
      // member can be picked out by width alone.
      b_[i] = Button({11 + i, 10 + 70 * i, 10, 60 + 2 * i, 20, "", 0, 0});
    }
    // Each link has to be set from both sides, since setting one button's next doesn't set the
    // other's previous here. A button gets its links before it joins, and joining in order makes
    // 11 the choice when the group has no value yet.
    for (int i = 0; i < 3; ++i) {
      if (i > 0) b_[i]->SetPreviousInGroup(b_[i - 1]);
      if (i < 2) b_[i]->SetNextInGroup(b_[i + 1]);
      b_[i]->SetGroupCommand(20);
    }
  }
  std::vector<SInt32> Values() const {
    // A member's own command holds 1 when it is the choice and 0 otherwise, so at most a single 1
    // is expected in the list.
    std::vector<SInt32> out;
    for (VPushButton* b : b_) out.push_back(b->GetCommand()->GetLongValue());
    return out;
  }

  VCommand* group_ = nullptr;
  VPushButton* b_[3] = {};
};

TEST_F(PushButtonGroupTest, TheGroupTakesTheButtonReleasedOver) {
  struct Case {
    const char* name;
    bool withCurrent;
    int disabled;  // -1: none
    int pressed;
    std::vector<int> over;  // members the mouse moves to (-1: outside all)
    SInt32 groupValue;
    std::vector<SInt32> values;
    std::vector<std::pair<SInt32, SInt64>> messages;
  };
  // The one message carries the group's number 20 and the chosen member's number; the member's own
  // command is not sent. With a current choice, a press that ends outside or over a disabled
  // member keeps 11 but still sends {20, 11}. Pressing the current button and letting go over it
  // sends nothing, and neither does a release outside when the group holds 0.
  const Case cases[] = {
      {"no current: released over the second", false, -1, 1, {1}, 12, {0, 1, 0}, {{20, 12}}},
      {"no current: released outside", false, -1, 1, {-1}, 0, {0, 0, 0}, {}},
      {"current: released outside keeps it and still tells",
       true,
       -1,
       2,
       {-1},
       11,
       {1, 0, 0},
       {{20, 11}}},
      {"current: dragged to the third", true, -1, 1, {2}, 13, {0, 0, 1}, {{20, 13}}},
      {"current: released over itself sends nothing", true, -1, 0, {0}, 11, {1, 0, 0}, {}},
      {"a disabled member is passed over", true, 1, 0, {1}, 11, {1, 0, 0}, {{20, 11}}},
      {"over a disabled member to the third", true, 1, 0, {1, 2}, 13, {0, 0, 1}, {{20, 13}}},
  };
  for (const Case& c : cases) {
    MakeGroup(c.withCurrent);
    // Disabled only after the chain is complete, so the member has joined normally and the group
    // has its choice already.
    if (c.disabled >= 0) b_[c.disabled]->GetCommand()->SetEnabled(false, kInvalNone);
    ASSERT_EQ(group_->GetLongValue(), c.withCurrent ? 11 : 0) << c.name;
    std::vector<MouseStep> path;
    // Outside is (120, 90) in the window, well below the row of buttons, which ends at 30. A
    // member is aimed at by a point 20 in and 10 down, inside each of the three.
    for (int i : c.over) path.push_back(i < 0 ? At(b_[0], 110, 80) : At(b_[i], 20, 10));
    // The last place is repeated with the mouse button up, so the mouse is first seen over the
    // member and then released there.
    path.push_back(path.back());
    path.back().buttonDown = false;
    buttons_->messages.clear();
    ClearLogs();
    EXPECT_TRUE(Press(b_[c.pressed], 20, 10, path)) << c.name;
    EXPECT_EQ(group_->GetLongValue(), c.groupValue) << c.name;
    EXPECT_EQ(Values(), c.values) << c.name;
    EXPECT_EQ(buttons_->Messages(), c.messages) << c.name;
    // The pressed member was drawn pressed, and the one released over ends
    // down.
    const std::vector<SInt32> pressedStates = StatesDrawn(9, 60 + 2 * c.pressed);
    ASSERT_FALSE(pressedStates.empty()) << c.name;
    EXPECT_EQ(pressedStates.front(), -100) << c.name;
    // Left out when the mouse ends outside or over the disabled member, because neither can have
    // become the choice.
    if (c.over.back() >= 0 && c.over.back() != c.disabled) {
      const std::vector<SInt32> last = StatesDrawn(9, 60 + 2 * c.over.back());
      ASSERT_FALSE(last.empty()) << c.name;
      // Down may show as 1, or as 4 when the button is still hilited at its last draw.
      EXPECT_TRUE(last.back() == 1 || last.back() == 4) << c.name << ": " << last.back();
    }
    EXPECT_FALSE(b_[c.pressed]->IsHilited()) << c.name;
    // Taken by reference so that the array's own entries become null. The commands are emptied
    // after the buttons are gone, and the next case can then add 11 to 13 and 20 afresh.
    for (VPushButton*& b : b_) {
      delete b;
      b = nullptr;
    }
    buttons_->commands.clear();
  }
}

TEST_F(PushButtonGroupTest, TheFirstButtonToJoinANewGroupBecomesItsChoice) {
  VCommand* group = buttons_->Add(20, "Group");
  VCommand* first = Command(11, 0);
  VCommand* second = Command(12, 0);
  VPushButton* a = Button({11, 10, 10, 60, 20, "", 0, 0});
  VPushButton* b = Button({12, 80, 10, 60, 20, "", 0, 0});
  // Joining writes both ways: the group command, which has no value yet, takes 11, and the
  // button's own command goes from 0 to 1.
  a->SetGroupCommand(20);
  EXPECT_TRUE(a->HasGroup());
  EXPECT_EQ(group->GetLongValue(), 11);
  EXPECT_EQ(first->GetLongValue(), 1);
  // The group already has a choice by now, so joining changes neither the group's value nor either
  // member's.
  b->SetGroupCommand(20);
  EXPECT_EQ(group->GetLongValue(), 11);
  EXPECT_EQ(first->GetLongValue(), 1);
  EXPECT_EQ(second->GetLongValue(), 0);
  // A number no command has leaves the button outside any group.
  b->SetGroupCommand(99);
  EXPECT_FALSE(b->HasGroup());
}

TEST_F(PushButtonGroupTest, AMemberThatGoesLeavesItsChainWhole) {
  MakeGroup(true);
  delete b_[1];
  // Values() reads every entry of the array and can't be used once one of them is null.
  b_[1] = nullptr;
  // The two neighbours must now point at each other, both ways. A link left on the deleted button
  // would be followed by the next press that walks the chain.
  EXPECT_EQ(b_[0]->GetNextInGroup(), b_[2]);
  EXPECT_EQ(b_[2]->GetPreviousInGroup(), b_[0]);
  // The group still tracks across what is left.
  EXPECT_TRUE(Press(b_[2], 20, 10, {At(b_[2], 20, 10, false)}));
  EXPECT_EQ(group_->GetLongValue(), 13);
  EXPECT_EQ(b_[0]->GetCommand()->GetLongValue(), 0);
  // The group command going first leaves the buttons outside any group.
  buttons_->Remove(group_);
  EXPECT_FALSE(b_[0]->HasGroup());
  EXPECT_TRUE(Press(b_[0], 20, 10, {At(b_[0], 20, 10, false)}));
  // With its group gone the button acts as a plain one again: it sends its own number 11 with
  // parameter 0, not a message of group 20.
  EXPECT_EQ(buttons_->Messages().back(), (std::pair<SInt32, SInt64>{11, 0}));
}

TEST_F(PushButtonGroupTest, DisablingTheGroupCommandLeavesItsButtonsEnabled) {
  MakeGroup(true);
  group_->SetEnabled(false, kInvalPending);
  for (VPushButton* b : b_) EXPECT_TRUE(b->IsCommandEnabled());
  // Whether a member is enabled depends on its own command, which does count, in contrast to the
  // group's just above.
  b_[1]->GetCommand()->SetEnabled(false, kInvalPending);
  EXPECT_FALSE(b_[1]->IsCommandEnabled());
}

TEST_F(PushButtonGroupTest, CloningAChainInOrderLinksTheCopies) {
  MakeGroup(true);
  b_[0]->SetRollover(true);
  VFrame* copies[3];
  for (int i = 0; i < 3; ++i) {
    // The order matters: each copy is linked to the one that LastClonedGroupButton() names. That
    // stays set while the source has a next member and is null after the last, so an unrelated
    // chain cloned later starts clean.
    copies[i] = b_[i]->Clone(buttons_, 0);
    EXPECT_EQ(LastClonedGroupButton(), i < 2 ? copies[i] : nullptr) << i;
  }
  auto* c0 = dynamic_cast<VPushButton*>(copies[0]);
  auto* c1 = dynamic_cast<VPushButton*>(copies[1]);
  auto* c2 = dynamic_cast<VPushButton*>(copies[2]);
  ASSERT_TRUE(c0 && c1 && c2);
  EXPECT_EQ(c0->GetPreviousInGroup(), nullptr);
  EXPECT_EQ(c0->GetNextInGroup(), c1);
  EXPECT_EQ(c1->GetPreviousInGroup(), c0);
  EXPECT_EQ(c1->GetNextInGroup(), c2);
  EXPECT_EQ(c2->GetPreviousInGroup(), c1);
  EXPECT_EQ(c2->GetNextInGroup(), nullptr);
  // Copies are bound to the same commands as their sources; cloning makes no new ones.
  EXPECT_EQ(c1->GetCommand(), b_[1]->GetCommand());
  EXPECT_EQ(c1->GetGroupCommand(), group_);
  EXPECT_TRUE(c0->IsRollover());
  EXPECT_EQ(views::test::FrameBounds(c2), views::test::FrameBounds(b_[2]));
  // The originals' chain is untouched.
  EXPECT_EQ(b_[0]->GetNextInGroup(), b_[1]);
  EXPECT_EQ(b_[2]->GetPreviousInGroup(), b_[1]);

  // A copy that goes while the chain is being cloned is no longer the one
  // the next copy links to.
  VFrame* half = b_[0]->Clone(buttons_, 0);
  EXPECT_EQ(LastClonedGroupButton(), half);
  delete half;
  EXPECT_EQ(LastClonedGroupButton(), nullptr);
}

TEST_F(PushButtonTest, CopiesShareTheSourcesIconsAndFlags) {
  Command(5, 0);
  VPushButton* source =
      Button({5, 10, 10, 0, 0, "Go", kFamilyFull,
              UInt8(kPushButtonIconFamily | kPushButtonToggle | kPushButtonSmallFont)});
  ASSERT_TRUE(source->OwnsIcons());
  auto* copy = dynamic_cast<VPushButton*>(source->Clone(buttons_, 0));
  ASSERT_NE(copy, nullptr);
  // The copy holds the very same image pointers, not duplicates, and OwnsIcons() is false for it,
  // so only the source may free them.
  EXPECT_EQ(copy->GetIcon(), source->GetIcon());
  EXPECT_EQ(copy->GetPressedIcon(), source->GetPressedIcon());
  EXPECT_EQ(copy->GetMixedIcon(), source->GetMixedIcon());
  EXPECT_EQ(copy->GetDisabledIcon(), source->GetDisabledIcon());
  EXPECT_FALSE(copy->OwnsIcons());
  EXPECT_TRUE(copy->IsToggle());
  EXPECT_TRUE(copy->IsSmallFont());
  EXPECT_EQ(copy->GetCommandNumber(), 5);
  EXPECT_FALSE(copy->HasGroup());
  // A button without a group doesn't start a chain, so nothing is left waiting for a next copy.
  EXPECT_EQ(LastClonedGroupButton(), nullptr);
  // The copy goes first: the source's icons stay.
  delete copy;
  // Had the copy freed the shared images, the source's icon would have lost its pixels here.
  EXPECT_NE(source->GetIcon()->GetPixelImage(), nullptr);
}

TEST_F(PushButtonTest, ARolloverButtonHilitesWhileTheMouseIsOverIt) {
  Command(5, 0);
  VPushButton* button = Button({5, 20, 20, 60, 20, "Go", 0, 0});
  button->MouseEnter();
  // Without rollover turned on, the mouse coming over the button changes nothing.
  EXPECT_FALSE(button->IsHilited());
  button->SetRollover(true);
  button->MouseEnter();
  EXPECT_TRUE(button->IsHilited());
  // Hilited up is the value 0 plus 3; when the mouse leaves, the state is the bare value again.
  EXPECT_EQ(button->GetDrawState(), 3);
  button->MouseLeave();
  EXPECT_FALSE(button->IsHilited());
  EXPECT_EQ(button->GetDrawState(), 0);
}

// ---- golden sheets ----

class PushButtonSheetTest : public PushButtonTest {
 protected:
  // A 200 x 132 window of the look: title buttons up, down, mixed, pressed
  // and disabled; rollover buttons hilited up, down and mixed, and two with
  // an icon; icon-and-title buttons up, down and disabled and an icon-only
  // one; a title in the small font and a plain icon with its margin.
  // Frames draw with the Windows look (2 and 3) or the theme look (any
  // other); the theme look of an appearance older than 1.1 is the classic
  // one.
  void ExpectSheet(SInt16 look, SInt32 appearance, const std::string& name) {
    // The window from SetUp goes first, and with it the views in it, so host_ and buttons_ must be
    // replaced before anything uses them. The appearance version is set before the looks are
    // started, since it decides between the classic and the theme look.
    window_.reset();
    platform::sim::SetGestalt('apvr', appearance);
    ASSERT_NO_FATAL_FAILURE(StartWithLooks());
    window_ = MakeShownWindow(kContentH, kContentV, 200, 132);
    host_ = new controls::test::CommandHost(window_.get());
    host_->SetLookIndex(look);
    buttons_ = new RecordingHost(host_);
    file_ = FileWith('cicn', kIcon8, SolidIconBytes(8, kIconColor));
    ASSERT_NO_FATAL_FAILURE(AddTestIcons(file_));
    struct Cell {
      SInt32 left, top;
      SInt32 value;
      bool enabled, rollover;
      SInt16 iconId;
      UInt8 flags;
      const char* title;
    };
    const UInt8 fam = kPushButtonIconFamily;
    // The cells must not overlap or leave the 200 x 132 window. The tightest are the right-hand
    // ones, 156 + 34 = 190 and 150 + 44 = 194, and the bottom row, which ends at 98 + 30 = 128.
    const Cell cells[] = {
        {4, 4, 0, true, false, 0, 0, "Ab"},
        {42, 4, 1, true, false, 0, 0, "Ab"},
        {80, 4, 2, true, false, 0, 0, "Ab"},
        {118, 4, -100, true, false, 0, 0, "Ab"},
        {156, 4, 0, false, false, 0, 0, "Ab"},
        {4, 30, 0, true, true, 0, 0, "Ab"},
        {42, 30, 1, true, true, 0, 0, "Ab"},
        {80, 30, 2, true, true, 0, 0, "Ab"},
        {118, 30, 0, true, true, kFamilyNormalOnly, fam, ""},
        {156, 30, 1, true, true, kFamilyNormalOnly, fam, ""},
        {4, 64, 0, true, false, kFamilyNormalOnly, fam, "Ab"},
        {52, 64, 1, true, false, kFamilyNormalOnly, fam, "Ab"},
        {100, 64, 0, false, false, kFamilyNormalOnly, fam, "Ab"},
        {150, 64, 0, true, false, kFamilyNormalOnly, UInt8(fam | kPushButtonIconOnly), ""},
        {4, 98, 0, true, false, 0, kPushButtonSmallFont, "Ab"},
        {52, 98, 1, true, false, kIcon8, 0, "Ab"},
    };
    SInt32 number = 1;
    for (const Cell& c : cells) {
      // Every cell has a command of its own, because the value and the enabled state belong to the
      // command and would otherwise be shared by the whole sheet.
      VCommand* command = buttons_->Add(number, "Go", c.enabled);
      command->SetLongValue(nullptr, c.value, kInvalNone);
      const SInt32 width = c.iconId ? 44 : 34, height = c.iconId ? 30 : 20;
      VPushButton* button =
          Button({number, c.left, c.top, width, height, c.title, c.iconId, c.flags});
      // Content larger than the cell would make the button grow into its neighbour, so this is
      // checked before a wrong picture can come of it.
      ASSERT_EQ(views::test::FrameBounds(button),
                (std::vector<SInt32>{c.left, c.top, width, height}))
          << number;
      if (c.rollover) {
        button->SetRollover(true);
        button->MouseEnter();
      }
      ++number;
    }
    // Draws the finished sheet at once, so that the port holds every cell before it is compared.
    host_->Invalidate(kInvalNow);
    platform::draw::test::ExpectPortMatchesGolden(Port(), name, kPushButtonGoldenFolder);
  }
};

// Look 1 is neither 2 nor 3 and so draws with the theme look, which at appearance 1.0 (0x0100)
// means the classic one.
TEST_F(PushButtonSheetTest, ClassicLook) { ExpectSheet(1, 0x0100, "push-button-classic"); }
TEST_F(PushButtonSheetTest, WindowsLook) { ExpectSheet(3, 0x0110, "push-button-windows"); }
// The same theme path as the classic sheet, but at appearance 1.1 (0x0110), where the newer
// drawing applies.
TEST_F(PushButtonSheetTest, ThemeLook) { ExpectSheet(6, 0x0110, "push-button-theme"); }

}  // namespace pushbutton_test

/*
 * Checks how a VPlugIn component reads its setup record, finds or makes its window, lends out its
 * painter, routes messages, clicks and edit commands, and draws when empty. The fixture replaces
 * two host calls with handlers that store what they were asked, and the test component, frame and
 * dialog store what reaches them, so a test acts on the component and then compares those records.
 * Most tests walk a table of cases and build a fresh component for each row. The fixture's window
 * has to exist before a component is made over it and stays until the test body's components are
 * gone.
 */
#include "framework/ui/controls/commands/VPlugIn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VScrap.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "framework/ui/views/looks/FrameworkLooks.h"
#include "framework/ui/views/looks/LooksTestFixture.h"
#include "framework/ui/views/looks/VCopLookHandler.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/Scrap.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Appearance.h"

namespace {

constexpr const char* kGoldenFolder = "framework/ui/controls/commands/testdata/golden";

// The zero-filled buffer holds 255 characters and a terminator, the capacity of the VStr<255>
// names compared here.
std::string TextOf(const VString& text) {
  char bytes[256] = {};
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

VStr<255> Str(const std::string& text) {
  VStr<255> out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

// A component that shows its painter and records the commands it is given.
class TestPlugIn : public VPlugIn {
 public:
  using VPlugIn::VPlugIn;
  // Returning 1 reports the command as handled. The base class is not called, so the list in done
  // is the whole effect of a command that reaches the component.
  SInt32 DoCommand(VFrame* sender, SInt32 command, intptr_t param) override {
    done.push_back({sender, command, param});
    return 1;
  }
  bool HandlesEditCommands() override { return handlesEdit; }
  // Supplies the component's own undo and redo state, which the edit command test expects to count
  // when the focused frame has none.
  UInt32 GetEditCommandFlags() override { return ownBits; }
  // Reads the inherited painter field directly. Calling GetPainter to look would itself start a
  // drawing session and so hide whether a release kept or deleted the painter.
  VPainter* HeldPainter() const { return painter; }

  struct Done {
    VFrame* sender;
    SInt32 command;
    intptr_t param;
  };
  std::vector<Done> done;
  bool handlesEdit = false;
  UInt32 ownBits = 0;
};

// A frame of a component: it takes the focus, may refuse to give it up,
// reports its edit commands and records the edit messages and clicks it
// gets.
class TestFrame : public VFrame {
 public:
  // The tests create these frames with new, pass the component as parent and do not delete them.
  // Positions are relative to the component, not the window.
  TestFrame(VView* parent, SInt32 left, SInt32 top, SInt32 width, SInt32 height)
      : VFrame(parent, nullptr) {
    MoveTo(left, top, false);
    ResizeTo(width, height, false);
    SetActive(true);
  }
  bool CanResignTarget() override { return resigns; }
  // Messages 1 to 7 are the edit commands. With takesEditCommands off they go on to VFrame, which
  // is how a test sets up a focused frame that declines a command.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message >= 1 && message <= 7 && takesEditCommands) {
      edits.push_back(message);
      return 1;
    }
    return VFrame::HandleMessage(sender, message, param);
  }
  bool Click(VClic*) override {
    ++clicks;
    return true;
  }
  bool ClickReleased(VClic*) override {
    ++releases;
    return true;
  }
  UInt32 GetEditCommandFlags() override { return bits; }
  // Tells whether this frame has undo and redo state of its own; if not, its undo and redo bits
  // are left out of the result.
  bool HandlesEditCommands() override { return handlesEdit; }
  // Paste is enabled only when the clipboard holds a flavour listed in accepts, so the empty
  // default set refuses paste whatever the clipboard contains.
  bool AcceptsScrapFlavor(OSType flavor) override { return accepts.count(flavor) != 0; }

  // Set to false to make a frame that holds on to the focus when a click lands elsewhere.
  bool resigns = true;
  bool takesEditCommands = true;
  bool handlesEdit = false;
  UInt32 bits = 0;
  std::set<OSType> accepts;
  std::vector<SInt32> edits;
  int clicks = 0, releases = 0;
};

// A dialog that records the commands its components send it.
class TestDialog : public VDialQ7 {
 public:
  TestDialog() : VDialQ7(nullptr, "Test", false) {}
  // Returns 1 so the sender sees the command as taken. The routing test then expects the
  // component's own DoCommand not to have run.
  SInt32 HandleCommand(VFrame*, SInt32 command, intptr_t) override {
    commands.push_back(command);
    return 1;
  }
  std::vector<SInt32> commands;
};

// What the host was asked through selectors 306 and 307.
struct FocusAsk {
  std::string name;
  // The focus query test expects 1 here for an area whose flag is clear and 2 for one whose flag
  // is set.
  SInt32 value;
};
struct EditMenu {
  // Bit n - 1 stands for edit command n, so command 1 is bit 0 and command 7 is bit 6.
  SInt32 bits;
  std::string undo, redo;
};

class PlugInTest : public views::test::ViewsTest {
 protected:
  // Nonzero on purpose for the checks: the tests expect an area's origin to be its own left and
  // top, such as 20 and 10, without this offset added.
  static constexpr SInt16 kContentH = 40, kContentV = 60;

  void SetUp() override {
    views::test::ViewsTest::SetUp();
    // The application's resources hold the edit command names and the
    // looks' pictures.
    appResFile_ = looks::test::OpenApplicationResourcesForHost();
    // A failed assertion here leaves SetUp early and skips the test body, but TearDown still runs,
    // so it has to cope with a window and a resource file that were not opened.
    ASSERT_GT(appResFile_, 0);
    FakeHost& host = FakeHost::Instance();
    // The handlers capture the fixture and append to its vectors. Host strings are Pascal strings:
    // the first byte is the length and the characters start at the second.
    host.handlers[kHostSelGotoVariableObject] = [this](HostParamBlock* block) {
      focusAsks_.push_back(
          {std::string(reinterpret_cast<const char*>(block->text + 1), block->text[0]),
           block->longs[1]});
    };
    // The first text is the name for Undo and the second the name for Redo; the first long carries
    // the enabled commands as bits.
    host.handlers[kHostSelEnableMenuItems] = [this](HostParamBlock* block) {
      editMenus_.push_back(
          {block->longs[0],
           std::string(reinterpret_cast<const char*>(block->text + 1), block->text[0]),
           std::string(reinterpret_cast<const char*>(block->text2 + 1), block->text2[0])});
    };
    InstallFrameworkViewsHooks();
    InstallFrameworkLookHooks();
    // The host handlers and both sets of hooks are in place before the framework starts, and the
    // window is made after it, since it is a framework object.
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    window_ = MakeShownWindow(kContentH, kContentV, 300, 200);
  }
  void TearDown() override {
    // The window goes first, while the framework and the looks it may use are still there; the
    // resource file with their pictures is closed last.
    window_.reset();
    ClearCurrentScrap();
    platform::sim::ResetTheme();
    looks::ResetForTests();
    views::test::ViewsTest::TearDown();
    if (appResFile_ > 0) CloseResFile(appResFile_);
  }

  CGrafPtr WindowPort() const { return GetWindowPort(window_->GetWindowRef()); }

  // A component made with a setup record of the event kind over the
  // current port's window (that of window_ unless ref is given).
  std::unique_ptr<TestPlugIn> Make(UInt16 kind, UInt32 when, SInt16 whereH, SInt16 whereV,
                                   Rect area, VDialQ7* dialog = nullptr, UInt32 message = 0,
                                   WindowRef ref = nullptr) {
    // The component is told no window directly: it takes the one belonging to the current port, so
    // the port has to be set before the constructor runs.
    SetGWorld(GetWindowPort(ref ? ref : window_->GetWindowRef()), nullptr);
    EventRecord event;
    event.what = kind;
    event.when = when;
    event.message = message;
    event.where.h = whereH;
    event.where.v = whereV;
    AreaSetupRecord setup;
    // The event and the area are locals of this function, so the pointers in the record are good
    // only during the constructor. The component must have copied what it needs by the time Make
    // returns.
    setup.event = &event;
    setup.areaRect = &area;
    // A Pascal string: the length 5, then the five characters of the name.
    static const unsigned char kName[] =
        "\x05"
        "vArea";
    setup.areaName = kName;
    // Unlike the rest of the record, the slot is a fixture member, so its address stays valid
    // after Make returns. It is shared, so a later component overwrites what an earlier one
    // stored.
    setup.areaSlot = &slot_;
    // Cleared for each component, so a value found there afterwards was written by this one.
    slot_ = nullptr;
    return std::make_unique<TestPlugIn>(dialog, Str("Test component"), &setup);
  }
  // The area number travels in the event's time, and 0 makes an unnumbered area. The mouse
  // position is 0, 0, which gives a numbered area page 0 and a clear flag.
  std::unique_ptr<TestPlugIn> MakeInit(SInt32 number, Rect area, VDialQ7* dialog = nullptr) {
    return Make(kAreaKindInit, UInt32(number), 0, 0, area, dialog);
  }

  // Stays at -1 until a file is opened, which keeps TearDown from closing one that was not.
  SInt16 appResFile_ = -1;
  std::unique_ptr<VWindow> window_;
  void* slot_ = nullptr;
  std::vector<FocusAsk> focusAsks_;
  std::vector<EditMenu> editMenus_;
};

// Width is 140 - 20 = 120 and height is 70 - 10 = 60; an area without a positive number comes out
// 61 high.
constexpr Rect kArea{10, 20, 70, 140};  // top, left, bottom, right

// What the setup record gives the component: the area number from the init
// event's time (or the host record its message names), the page and flag,
// the name with a number only, and the extra pixel of an unnumbered area.
TEST_F(PlugInTest, TheSetupRecordGivesTheAreaItsNumberPageFlagNameAndSize) {
  // The number fills bytes 28 and 29 and the page bytes 26 and 27, both big-endian. A record of 28
  // bytes therefore has room for the page but not for the number.
  UInt8 hostRecord[30] = {};
  platform::WriteBE16(hostRecord + 28, 9);  // number
  platform::WriteBE16(hostRecord + 26, 4);  // page
  // The scoped object makes the record findable through its id, which a case passes as the event's
  // message. It has to stay in scope until the loop has built its components.
  ScopedAreaHostRecord live(hostRecord, sizeof hostRecord);
  UInt8 shortRecord[28] = {};
  platform::WriteBE16(shortRecord + 26, 4);
  ScopedAreaHostRecord tooShort(shortRecord, sizeof shortRecord);
  // For an init event the number is the low 16 bits of the time read as signed: 0x00070002 gives 2
  // and 0xFFFE gives -2, while 0 and -1 both mean no number. The page is whereH, or -1 without a
  // number. The flag comes from the low byte of whereV, so 0x0301 sets it and 0x0100 does not. For
  // the update kind, number and page come from the host record, but the flag still comes from
  // whereV.
  struct Case {
    const char* what;
    UInt16 kind;
    UInt32 when, message;
    SInt16 whereH, whereV;
    SInt16 number, page;
    bool flag;
    const char* name;
    SInt32 height;
  } cases[] = {
      {"numbered init", kAreaKindInit, 5, 0, 3, 0x0301, 5, 3, true, "vArea", 60},
      {"low 16 bits of the time", kAreaKindInit, 0x00070002, 0, 0, 0x0100, 2, 0, false, "vArea",
       60},
      {"time -1 gives no number", kAreaKindInit, 0xFFFFFFFF, 0, 3, 1, 0, -1, false, "", 61},
      {"time 0 gives no number", kAreaKindInit, 0, 0, 3, 1, 0, -1, false, "", 61},
      {"negative number: named, one pixel more", kAreaKindInit, 0xFFFE, 0, 2, 1, -2, 2, true,
       "vArea", 61},
      {"another kind reads the host record", kAreaKindUpdate, 77, live.id(), 8, 1, 9, 4, true,
       "vArea", 60},
      {"a record too short counts as none", kAreaKindUpdate, 77, tooShort.id(), 8, 1, 0, -1, false,
       "", 61},
      {"a message naming no record", kAreaKindUpdate, 77, 0x7FFFFFF0, 8, 1, 0, -1, false, "", 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugIn = Make(c.kind, c.when, c.whereH, c.whereV, kArea, nullptr, c.message);
    EXPECT_EQ(plugIn->GetAreaNumber(), c.number);
    EXPECT_EQ(plugIn->GetAreaPage(), c.page);
    EXPECT_EQ(plugIn->GetAreaFlag(), c.flag);
    EXPECT_EQ(TextOf(plugIn->GetAreaName()), c.name);
    EXPECT_FALSE(plugIn->IsStandAlone());
    EXPECT_EQ(plugIn->GetWindow(), window_.get());
    EXPECT_FALSE(plugIn->OwnsWindow()) << "the window existed";
    EXPECT_EQ(slot_, static_cast<void*>(plugIn.get())) << "the host's area slot";
    EXPECT_EQ(plugIn->GetRect().GetLeft(), 20);
    EXPECT_EQ(plugIn->GetRect().GetTop(), 10);
    EXPECT_EQ(plugIn->GetWidth(), 120);
    EXPECT_EQ(plugIn->GetHeight(), c.height);
    SInt32 h, v;
    plugIn->GetOrigin(&h, &v);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(v, 10);
  }
}

TEST_F(PlugInTest, WithoutASetupRecordTheComponentStandsAlone) {
  // Declared before the components so that it outlives them; a component takes itself off the
  // dialog's list when it is destroyed.
  TestDialog dialog;
  struct Case {
    const char* what;
    VDialQ7* dialog;
    bool noOwner;
  } cases[] = {{"without a dialog", nullptr, true}, {"in a dialog", &dialog, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null setup record is what makes the component stand alone. It then has no window and no
    // area to size itself by, and starts as 200 by 200 at 0, 0 with page -1.
    auto plugIn = std::make_unique<TestPlugIn>(c.dialog, Str("Alone"), nullptr);
    EXPECT_TRUE(plugIn->IsStandAlone());
    EXPECT_EQ(plugIn->GetWindow(), nullptr);
    EXPECT_EQ(plugIn->GetRect().GetLeft(), 0);
    EXPECT_EQ(plugIn->GetRect().GetTop(), 0);
    EXPECT_EQ(plugIn->GetWidth(), 200);
    EXPECT_EQ(plugIn->GetHeight(), 200);
    EXPECT_EQ(plugIn->GetAreaNumber(), 0);
    EXPECT_EQ(plugIn->GetAreaPage(), -1);
    EXPECT_EQ(plugIn->HasNoOwner(), c.noOwner);
    EXPECT_EQ(TextOf(plugIn->GetComponentName()), "Alone");
    EXPECT_EQ(plugIn->GetFrameType(), kPlugInFrameType);
    EXPECT_EQ(dialog.CountAreaFrames(), c.dialog ? 1 : 0) << "a dialog lists its component";
  }
  EXPECT_EQ(dialog.CountAreaFrames(), 0) << "a component that goes leaves its dialog's list";
}

// A stand-alone component draws into a small offscreen of its own, one
// drawing session at a time.
TEST_F(PlugInTest, APainterIsHandedOutOnceAndKeptOnlyForAnUnnumberedArea) {
  struct Case {
    const char* what;
    SInt32 number;
    bool kept;
  } cases[] = {{"unnumbered: kept", 0, true}, {"numbered: deleted", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugIn = MakeInit(c.number, kArea);
    VPainter* first = plugIn->GetPainter();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(plugIn->IsPainterInUse());
    // While a painter is out, a further request gets null instead of the same painter, so callers
    // must check the result and pair each successful GetPainter with a ReleasePainter.
    EXPECT_EQ(plugIn->GetPainter(), nullptr) << "a second painter before the release";
    EXPECT_EQ(first->GetOriginX(), 20);
    EXPECT_EQ(first->GetOriginY(), 10);
    plugIn->ReleasePainter();
    EXPECT_FALSE(plugIn->IsPainterInUse());
    EXPECT_EQ(plugIn->HeldPainter() != nullptr, c.kept);
    VPainter* again = plugIn->GetPainter();
    ASSERT_NE(again, nullptr);
    // Only a kept painter can be compared by address. For a numbered area the first one has been
    // deleted, and a new one might or might not land in the same memory.
    if (c.kept) {
      EXPECT_EQ(again, first);
    }
    // An origin added to the kept painter's old one would read 20 + 20 = 40 here.
    EXPECT_EQ(again->GetOriginX(), 20) << "the origin is set afresh, not stacked";
    plugIn->ReleasePainter();
  }
  auto alone = std::make_unique<TestPlugIn>(nullptr, Str("Alone"), nullptr);
  VPainter* offscreen = alone->GetPainter();
  ASSERT_NE(offscreen, nullptr) << "no window: an offscreen painter";
  EXPECT_EQ(offscreen->GetOffscreenWidth(), 16);
  alone->ReleasePainter();
}

// A component over a platform window without a framework window makes one;
// the last component to leave a window one of them made deletes it.
TEST_F(PlugInTest, TheWindowAComponentMadeGoesWithTheLastComponentInIt) {
  // A bare platform window, with no VWindow attached yet. Both rows use it, so deleting the
  // framework window must leave the platform window intact.
  WindowRef raw = MakeWindow(200, 120);
  ASSERT_EQ(VWindow::FindByWindowRef(raw), nullptr);
  struct Case {
    const char* what;
    bool makerFirst;
  } cases[] = {{"the maker goes first", true}, {"the maker goes last", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto maker = Make(kAreaKindInit, 0, 0, 0, kArea, nullptr, 0, raw);
    VWindow* made = VWindow::FindByWindowRef(raw);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(maker->GetWindow(), made);
    EXPECT_TRUE(maker->OwnsWindow());
    // This area starts at 80, below the first one, so two components sit side by side in the
    // window. The second finds the VWindow already there and does not count as its maker.
    auto sharer = Make(kAreaKindInit, 0, 0, 0, Rect{80, 0, 100, 50}, nullptr, 0, raw);
    EXPECT_EQ(sharer->GetWindow(), made);
    EXPECT_FALSE(sharer->OwnsWindow());
    // Both orders are needed: the window must outlive its maker while a sharer remains, and the
    // flag for having made it must not be what decides the deletion.
    if (c.makerFirst) {
      maker.reset();
      EXPECT_EQ(VWindow::FindByWindowRef(raw), made) << "a window another component shares stays";
      sharer.reset();
    } else {
      sharer.reset();
      EXPECT_EQ(VWindow::FindByWindowRef(raw), made);
      maker.reset();
    }
    EXPECT_EQ(VWindow::FindByWindowRef(raw), nullptr) << "the last component took the window";
  }
  // The fixture made this window itself, so even the departure of its only component leaves it
  // alone.
  auto guest = MakeInit(0, kArea);
  guest.reset();
  EXPECT_EQ(VWindow::FindByWindowRef(window_->GetWindowRef()), window_.get())
      << "a window the component did not make is never deleted";
  // Disposed once, after both rows have finished with it.
  DisposeWindow(raw);
}

// A focus manager another holder shares outlives the component and forgets
// the component's frames; one held once goes with it.
TEST_F(PlugInTest, AFocusManagerHeldTwiceIsOnlyCountedOut) {
  auto plugIn = MakeInit(0, kArea);
  VFocusMgr* manager = plugIn->GetFocusManager();
  // Adds a second holder to the component's own, taking the count from 1 to 2.
  manager->HandleMessage(nullptr, kFrameMsgFocusMgrUser, 1);
  ASSERT_EQ(manager->GetRefCount(), 2);
  auto* frame = new TestFrame(plugIn.get(), 5, 5, 30, 20);
  ASSERT_TRUE(frame->RequestTarget());
  ASSERT_EQ(manager->GetFocus(), frame);
  plugIn.reset();
  EXPECT_EQ(manager->GetRefCount(), 1);
  EXPECT_EQ(manager->GetFocus(), nullptr) << "the component's frames were forgotten";
  EXPECT_TRUE(manager->GetChain().empty());
  // The component only lowered the count from 2 to 1, so the remaining hold is the test's and the
  // manager has to be deleted here.
  delete manager;
}

// The messages a component answers itself and where it routes the others.
TEST_F(PlugInTest, MessagesGoToTheFocusTheDialogOrTheComponent) {
  TestDialog dialog;
  // The three lists name the possible receivers, and each row fills exactly one. Commands 1 to 7
  // go to the focused frame even with a dialog, while 8 goes to the dialog if there is one and
  // otherwise to the component's DoCommand. The message -994 reaches DoCommand in both situations.
  struct Case {
    const char* what;
    bool withDialog;
    SInt32 message;
    std::vector<SInt32> edits, dialogCommands, done;
  } cases[] = {
      {"edit command, no dialog", false, 3, {3}, {}, {}},
      {"edit command, dialog: still the focus", true, 5, {5}, {}, {}},
      {"a command, no dialog", false, 8, {}, {}, {8}},
      {"a command, dialog", true, 8, {}, {8}, {}},
      {"-994", false, kPlugInMsgDoCommand, {}, {}, {kPlugInMsgDoCommand}},
      {"-994 with a dialog", true, kPlugInMsgDoCommand, {}, {}, {kPlugInMsgDoCommand}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dialog is shared by the rows, while the component and frame are new in each, so only the
    // dialog's record needs clearing.
    dialog.commands.clear();
    auto plugIn = MakeInit(0, kArea, c.withDialog ? &dialog : nullptr);
    auto* frame = new TestFrame(plugIn.get(), 5, 5, 30, 20);
    // The frame holds the focus in each row, so the rows differ only in the message and the
    // dialog, not in whether an edit command has a receiver.
    ASSERT_TRUE(frame->RequestTarget());
    plugIn->HandleMessage(plugIn.get(), c.message, 0);
    EXPECT_EQ(frame->edits, c.edits);
    EXPECT_EQ(dialog.commands, c.dialogCommands);
    std::vector<SInt32> done;
    for (const auto& d : plugIn->done) done.push_back(d.command);
    EXPECT_EQ(done, c.done);
  }
}

TEST_F(PlugInTest, AnEditCommandNobodyTakesIsRefusedOnce) {
  auto plugIn = MakeInit(0, kArea);
  EXPECT_EQ(plugIn->HandleMessage(plugIn.get(), 4, 0), 0) << "no focus";
  auto* frame = new TestFrame(plugIn.get(), 5, 5, 30, 20);
  // Makes the frame hand the command to VFrame, which sends it back up to the component. Without a
  // guard there, the two would pass it back and forth without end.
  frame->takesEditCommands = false;
  ASSERT_TRUE(frame->RequestTarget());
  // The frame passes it up to the component, which does not send it down
  // again.
  EXPECT_EQ(plugIn->HandleMessage(plugIn.get(), 4, 0), 0);
  // A refused edit command is not turned into an ordinary command for DoCommand either.
  EXPECT_TRUE(plugIn->done.empty());
}

TEST_F(PlugInTest, TheFocusQueryAsksTheHostForANumberedAreaWithoutTheTarget) {
  // The host is asked only when the area has a number and the component is not the target. A
  // target answers 1 by itself; the other rows give 0.
  struct Case {
    const char* what;
    SInt32 number;
    SInt16 whereV;
    bool target;
    std::vector<SInt32> asked;
    intptr_t answer;
  } cases[] = {
      {"numbered, flag clear", 3, 0, false, {1}, 0},
      {"numbered, flag set", 3, 1, false, {2}, 0},
      {"numbered, with the target", 3, 1, true, {}, 1},
      {"unnumbered", 0, 1, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    focusAsks_.clear();
    // whereV sets the area's flag, which picks the value sent to the host: 0 leads to 1, and 1
    // leads to 2.
    auto plugIn = Make(kAreaKindInit, UInt32(c.number), 0, c.whereV, kArea);
    if (c.target) plugIn->BecomeTarget();
    EXPECT_EQ(plugIn->HandleMessage(nullptr, kPlugInMsgHasFocus, 0), c.answer);
    std::vector<SInt32> asked;
    for (const FocusAsk& a : focusAsks_) {
      asked.push_back(a.value);
      EXPECT_EQ(a.name, "vArea");
    }
    EXPECT_EQ(asked, c.asked);
  }
  auto alone = std::make_unique<TestPlugIn>(nullptr, Str("Alone"), nullptr);
  // Cleared after construction, so only calls caused by the query itself are counted.
  focusAsks_.clear();
  alone->HandleMessage(nullptr, kPlugInMsgHasFocus, 0);
  EXPECT_TRUE(focusAsks_.empty()) << "a stand-alone component asks nobody";
}

TEST_F(PlugInTest, HoverDrawingFinishedAndModalMessages) {
  auto numbered = MakeInit(3, kArea);
  auto* frame = new TestFrame(numbered.get(), 5, 5, 30, 20);
  // The query takes the address of this variable as its parameter and reports through it. A return
  // of 1 means the question was answered, even when there is no frame under the mouse.
  intptr_t cell = 0;
  EXPECT_EQ(
      numbered->HandleMessage(nullptr, kFrameMsgQueryMouseOver, reinterpret_cast<intptr_t>(&cell)),
      1);
  EXPECT_EQ(cell, 0) << "no hover frame";
  EXPECT_EQ(numbered->HandleMessage(nullptr, kFrameMsgDrawSizeBox, 0), 1)
      << "a numbered area answers the drawing-finished message itself";

  // Both the frame's focus within the component and the component's own target state are set,
  // because the start of a modal state has to drop both. Its end gives the target back without a
  // further BecomeTarget.
  ASSERT_TRUE(frame->RequestTarget());
  numbered->BecomeTarget();
  ASSERT_TRUE(numbered->IsTarget());
  numbered->HandleMessage(nullptr, kFrameMsgModalBegins, 0);
  EXPECT_FALSE(numbered->IsTarget());
  EXPECT_EQ(numbered->GetFocusManager()->GetFocus(), nullptr);
  numbered->HandleMessage(nullptr, kFrameMsgModalEnds, 0);
  EXPECT_TRUE(numbered->IsTarget());
}

// A click outside a focused frame that will not give the focus up stays
// there; inside it, or released, it is dispatched.
TEST_F(PlugInTest, AClickOutsideAFrameThatKeepsTheFocusIsConsumed) {
  // The focused frame covers 5 to 35 across and 5 to 25 down, the other one 60 to 90 across at the
  // same height. So 70, 10 hits the other frame and 10, 10 the focused one. A released click goes
  // to the frame under it even when the focus will not move.
  struct Case {
    const char* what;
    bool resigns;
    SInt32 h, v;
    bool released;
    int otherClicks, focusClicks, otherReleases;
  } cases[] = {
      {"outside, refuses", false, 70, 10, false, 0, 0, 0},
      {"outside, resigns", true, 70, 10, false, 1, 0, 0},
      {"inside, refuses", false, 10, 10, false, 0, 1, 0},
      {"released outside, refuses", false, 70, 10, true, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugIn = MakeInit(0, kArea);
    auto* focus = new TestFrame(plugIn.get(), 5, 5, 30, 20);
    auto* other = new TestFrame(plugIn.get(), 60, 5, 30, 20);
    focus->resigns = c.resigns;
    ASSERT_TRUE(focus->RequestTarget());
    VClic clic;
    clic.Set(c.h, c.v);
    clic.released = c.released;
    // True is expected in each row, also where no frame gets the click, so the result does not
    // tell a caller whether a frame saw it.
    EXPECT_TRUE(plugIn->DispatchClick(&clic));
    EXPECT_EQ(other->clicks, c.otherClicks);
    EXPECT_EQ(focus->clicks, c.focusClicks);
    EXPECT_EQ(other->releases, c.otherReleases);
  }
}

// The edit commands follow the frame that takes them; with the target the
// host's Edit menu follows too.
TEST_F(PlugInTest, EditCommandsFollowTheFocusedFrameAndTheHostsMenu) {
  const std::string text = "clip";
  // Undo and redo bits come from the frame if it has such state, else from the component if that
  // has, else they are dropped. Cut and copy come from the frame either way. In the fourth row the
  // frame offers undo and cut without undo state and the component offers redo, which leaves cut
  // and redo. Paste also needs an accepted flavour on the clipboard.
  struct Case {
    const char* what;
    UInt32 frameBits;
    bool frameHandles, componentHandles;
    UInt32 componentBits;
    std::set<OSType> accepts;
    bool textOnClipboard;
    SInt32 bits;
    const char *undo, *redo;
  } cases[] = {
      {"undo from the frame",
       kEditBitUndo | kEditBitCopy,
       true,
       false,
       0,
       {},
       false,
       kEditBitUndo | kEditBitCopy,
       "Undo",
       "Can't Redo"},
      {"no undo",
       kEditBitCopy,
       true,
       false,
       0,
       {},
       false,
       kEditBitCopy,
       "Can't Undo",
       "Can't Redo"},
      {"redo from the frame",
       kEditBitRedo,
       true,
       false,
       0,
       {},
       false,
       kEditBitRedo,
       "Can't Undo",
       "Redo"},
      {"a frame without undo state: the component's",
       kEditBitUndo | kEditBitCut,
       false,
       true,
       kEditBitRedo,
       {},
       false,
       kEditBitCut | kEditBitRedo,
       "Can't Undo",
       "Redo"},
      {"nobody's undo state",
       kEditBitUndo | kEditBitCut,
       false,
       false,
       kEditBitRedo,
       {},
       false,
       kEditBitCut,
       "Can't Undo",
       "Can't Redo"},
      {"paste of an accepted flavour",
       kEditBitPaste,
       false,
       false,
       0,
       {'TEXT'},
       true,
       kEditBitPaste,
       "Can't Undo",
       "Can't Redo"},
      {"paste of a flavour not accepted",
       kEditBitPaste,
       false,
       false,
       0,
       {'PICT'},
       true,
       0,
       "Can't Undo",
       "Can't Redo"},
      {"paste of an empty clipboard",
       kEditBitPaste,
       false,
       false,
       0,
       {'TEXT'},
       false,
       0,
       "Can't Undo",
       "Can't Redo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Text put there by an earlier row would otherwise enable paste in the row that expects an
    // empty clipboard.
    ClearCurrentScrap();
    if (c.textOnClipboard) {
      ASSERT_TRUE(Framework().clipScrap->PutText(Str(text)));
    }
    auto plugIn = MakeInit(0, kArea);
    // The component needs entries for all seven commands, since the checks below use the result of
    // FindCommand without testing it. The placeholder name also shows that Undo and Redo get
    // renamed.
    for (SInt32 n = 1; n <= 7; ++n) plugIn->SetCommand(n, Str("edit"));
    plugIn->handlesEdit = c.componentHandles;
    plugIn->ownBits = c.componentBits;
    auto* frame = new TestFrame(plugIn.get(), 5, 5, 30, 20);
    frame->bits = c.frameBits;
    frame->handlesEdit = c.frameHandles;
    frame->accepts = c.accepts;
    ASSERT_TRUE(frame->RequestTarget());
    editMenus_.clear();
    plugIn->BecomeTarget();  // mode 2
    ASSERT_EQ(editMenus_.size(), 1u);
    EXPECT_EQ(editMenus_[0].bits, c.bits);
    EXPECT_EQ(editMenus_[0].undo, c.undo);
    EXPECT_EQ(editMenus_[0].redo, c.redo);
    // The component's own commands must agree with the bits sent to the host. Command n is checked
    // against bit n - 1, so command 4 is compared with bit 3.
    for (SInt32 n = 1; n <= 7; ++n)
      EXPECT_EQ(plugIn->FindCommand(n)->IsEnabled(), (c.bits >> (n - 1)) & 1) << "command " << n;
    VStr<255> name;
    plugIn->FindCommand(kCommandUndo)->GetName(name);
    EXPECT_EQ(TextOf(name), c.undo);
    plugIn->FindCommand(kCommandRedo)->GetName(name);
    EXPECT_EQ(TextOf(name), c.redo);

    editMenus_.clear();
    plugIn->UpdateEditCommands(0);
    EXPECT_TRUE(editMenus_.empty()) << "mode 0 and nothing changed: the host is not asked";
    // Flipping the bit gives a change in each row, whether copy was on or off before. Copy is used
    // because it passes from the frame without depending on undo state or the clipboard.
    frame->bits ^= kEditBitCopy;
    plugIn->UpdateEditCommands(0);
    EXPECT_EQ(editMenus_.size(), 1u) << "a change reaches the host";
    plugIn->ResignTarget(nullptr);
    // Cleared after ResignTarget, so a host call made while giving up the target is not counted
    // against the update that follows.
    editMenus_.clear();
    plugIn->UpdateEditCommands(2);
    EXPECT_TRUE(editMenus_.empty()) << "without the target the host's menu is not touched";
  }
}

// What a component draws: the look's face (kinds 0 and 17) with its frame
// box, or a plain erase without it; one sheet per look family.
TEST_F(PlugInTest, TheEmptyComponentDrawsItsLookBoxOrErases) {
  struct Case {
    const char* family;
    SInt16 look;
  } cases[] = {{"classic", 1}, {"windows", 3}, {"theme", 6}};
  // Replaces the fixture's window before a component is made over it. The new size, 240 by 100,
  // matches the rectangle painted below.
  window_ = MakeShownWindow(kContentH, kContentV, 240, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // Unnumbered areas gain a pixel in height, so 10 to 89 becomes 80 high. The two components sit
    // next to each other, with 10 pixels between them, and share one sheet.
    auto boxed = MakeInit(0, Rect{10, 10, 89, 110});
    auto erased = MakeInit(0, Rect{10, 120, 89, 230});
    erased->SetDrawsFrameBox(false);
    // A child frame inside the boxed component, so that DrawTree has more than the component
    // itself to go through.
    auto* inside = new TestFrame(boxed.get(), 20, 20, 40, 30);
    (void)inside;
    for (VPlugIn* p : {boxed.get(), erased.get()}) p->SetLookIndex(c.look);
    // A coloured port shows where the component erased.
    SetGWorld(WindowPort(), nullptr);
    // The whole window is painted in this colour before each look is drawn, which also covers what
    // the previous row left behind.
    const RGBColor teal{0x0000, 0x8000, 0x8000};
    RGBForeColor(&teal);
    const Rect all{0, 0, 100, 240};
    ClipRect(&all);
    PaintRect(&all);
    for (VPlugIn* p : {boxed.get(), erased.get()}) {
      VPainter* painter = p->GetPainter();
      ASSERT_NE(painter, nullptr);
      p->DrawTree(painter);
      // Ends the drawing session before the picture is compared.
      p->ReleasePainter();
    }
    // The sheet's name is built from the family, for example component-classic, so a new row in
    // the table needs a golden image of its own.
    platform::draw::test::ExpectPortMatchesGolden(
        WindowPort(), std::string("component-") + c.family, kGoldenFolder);
  }
}

}  // namespace

/*
 * Checks the alerts through what they leave behind: log lines, asked questions, error words,
 * window state and drawn pixels. One fixture captures the log and works mostly without dialogs;
 * the other adds windows, processes and scratch resource files for the classic dialogs. A
 * ScriptedResponder answers while it is in scope, and otherwise the headless policy does. Because
 * the hooks, error words and drawing procedures are program-wide, the tests and fixtures put back
 * what they change, and leftover questions are drained before a test starts.
 */
#include "shell/ui/Alerts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Log.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/DialogTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ui/WindowTestSupport.h"

namespace shell {
namespace {

// Builds a Pascal string for one call. The text must be at most 255 characters, since the copy
// into b has no bound of its own. A temporary P lasts until the full expression ends, so the
// converted pointer is good for the call it is passed to but must not be kept.
struct P {
  explicit P(const std::string& s) {
    b[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), b + 1);
  }
  operator ConstStr255Param() const { return b; }
  Str255 b;
};

class AlertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
    // Taking the questions empties the list, so those of an earlier test are not counted here.
    platform::sim::TakeAskedQuestions();
  }
  // The sink captures this fixture, so it has to go before the fixture is destroyed.
  void TearDown() override { platform::SetLogSink(nullptr); }
  std::vector<std::string> logged;
};

// With no script installed the policy answers: confirmations come back refused, alerts and notes
// accepted. Each call must log exactly one line, which also pins the label, the form name and the
// message.
TEST_F(AlertsTest, HeadlessPolicyNeverWaitsAndNeverAcceptsAQuestion) {
  struct Case {
    const char* what;
    std::function<bool()> call;
    bool expected;
    const char* line;
  } cases[] = {
      {"confirm", [] { return ShowConfirmDialog(nullptr, P("Delete all records?")); }, false,
       "confirm (daccord): Delete all records? -> cancelled (no one to answer)"},
      {"are you sure", [] { return AskAreYouSure(nullptr); }, false,
       "confirm (areyousur):  -> cancelled (no one to answer)"},
      {"alert",
       [] {
         // ShowAlert returns nothing, so the wrapper supplies the true that the table compares.
         ShowAlert(P("Disk full"));
         return true;
       },
       true, "alert (attention): Disk full -> OK (no one to answer)"},
      {"standard note",
       [] {
         ShowStandardAlert(P("Component missing"));
         return true;
       },
       true, "note (StandardAlert): Component missing -> OK (no one to answer)"},
      // Without the application's error texts the message is empty; the
      // label still names the table.
      {"record locked",
       [] {
         ShowRecordLockedDialog(7);
         return true;
       },
       true, "record locked, table 7 (attention):  -> OK (no one to answer)"},
  };
  for (const Case& c : cases) {
    logged.clear();
    EXPECT_EQ(c.call(), c.expected) << c.what;
    // An assertion rather than an expectation, because the next line indexes the first entry.
    ASSERT_EQ(logged.size(), 1u) << c.what;
    EXPECT_EQ(logged[0], c.line);
  }
}

TEST_F(AlertsTest, AScriptDecidesAndSeesTheFormAndMessage) {
  platform::test::ScriptedResponder script;
  // The third entry has to match on the form's name, because that confirmation is asked with an
  // empty message.
  script.Expect(platform::QuestionKind::kAlert, "yes", platform::ItemAnswer(kAlertOKItem))
      .Expect(platform::QuestionKind::kAlert, "no", platform::ItemAnswer(kAlertCancelItem))
      .Expect(platform::QuestionKind::kAlert, "areyousur", platform::ItemAnswer(kAlertOKItem))
      .Expect(platform::QuestionKind::kAlert, "Disk full", platform::ItemAnswer(kAlertOKItem));
  EXPECT_TRUE(ShowConfirmDialog(nullptr, P("yes")));
  EXPECT_FALSE(ShowConfirmDialog(nullptr, P("no")));
  EXPECT_TRUE(AskAreYouSure(nullptr));
  ShowAlert(P("Disk full"));
  EXPECT_EQ(logged.back(), "alert (attention): Disk full -> OK");
  // Index 2 is the third question asked, after "yes" and "no".
  EXPECT_EQ(logged.at(2), "confirm (areyousur):  -> accepted");
  // A confirmation is asked as one that may destroy data, so a policy never
  // takes it; an alert has no cancel.
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_TRUE(asked[0].destroysData);
  EXPECT_EQ(asked[0].cancelItem, kAlertCancelItem);
  EXPECT_EQ(asked[0].source, "daccord");
  EXPECT_FALSE(asked[3].destroysData);
  EXPECT_EQ(asked[3].cancelItem, 0);
}

TEST_F(AlertsTest, StackOverflowLeavesItsCode) {
  // Both words start at 0, so finding -9996 in them proves this call wrote it.
  LastFileError() = 0;
  LanguageErrorCode() = 0;
  ShowStackOverflowAlert();
  EXPECT_EQ(LastFileError(), -9996);
  EXPECT_EQ(LanguageErrorCode(), -9996);
  // The error words outlive the test, so they are cleared for the next one.
  LastFileError() = 0;
  LanguageErrorCode() = 0;
}

// Fills each pattern directly first, then sends item 1 through the whole confirmation to show that
// the filled text is what gets asked.
TEST_F(AlertsTest, ConfirmFromAStringListFillsThePlaceholders) {
  FakeResourceStore store;
  // Items count from 1, so item 2 is the "100%%" pattern and item 9 lies past the end.
  store.SetStringList(700, {"Delete %d records of %s?", "100%% of %S", "%s and %s", "odd %x"});
  struct Case {
    SInt16 item;
    std::vector<AlertArgument> args;
    std::string expected;
  } cases[] = {
      {1, {SInt32(12), "People"}, "Delete 12 records of People?"},
      {2, {"Places"}, "100% of Places"},
      {3, {"one"}, "one and "},  // a missing argument is empty
      {4, {}, "odd %x"},         // an unknown placeholder stays
      {9, {}, ""},               // no such item
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAlertText(700, c.item, c.args), c.expected);
  logged.clear();
  EXPECT_FALSE(ShowConfirmFromResource(nullptr, 700, 1, {SInt32(3), "Tasks"}));
  EXPECT_EQ(logged.at(0),
            "confirm (daccord): Delete 3 records of Tasks? -> cancelled (no one to answer)");
}

// Needs no fixture: both functions work on plain numbers, and the resource lookup is replaced by a
// list of ids.
TEST(DialogPlacementTest, ScreenVariantsAndCentring) {
  auto has = [](std::vector<SInt16> ids) {
    // The list is captured by value because the returned predicate outlives the parameter.
    return [ids](SInt16 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  };
  // Id 5100 shows both limits: at 1024 x 768 it becomes 5100 + 6000 = 11100, while at 700 x 500
  // the large variant is ruled out by size and the middle one by the id, so 10100 is passed over.
  struct Case {
    SInt16 id;
    SInt32 width, height;
    std::vector<SInt16> present;
    SInt16 expected;
  } cases[] = {
      {999, 1024, 768, {6999, 5999}, 6999},
      {999, 1024, 768, {5999}, 5999},
      {999, 1024, 768, {}, 999},
      {999, 640, 480, {6999, 5999}, 5999},  // too small for the large variant
      {999, 600, 400, {6999, 5999}, 999},
      {5100, 1024, 768, {11100, 10100}, 11100},
      {5100, 700, 500, {11100, 10100}, 5100},  // ids from 5,000 have no middle variant
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseDialogVariant(c.id, c.width, c.height, has(c.present)), c.expected)
        << c.id << " on " << c.width << "x" << c.height;
  SInt32 left = 0, top = 0;
  CenteredDialogOrigin(1024, 768, 400, 200, &left, &top);
  EXPECT_EQ(left, 312);
  // Works out to 548 / 3 + 20 = 202.
  EXPECT_EQ(top, (768 - 200 - 20) / 3 + 20);
}

using platform::test::DitlImage;
using platform::test::DlogImage;

// Runs on the window fixture, which is set up first and torn down last, so the ports and globals
// are reset while its surroundings still stand.
class CenteredDialogTest : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    platform::sim::ResetPorts();
    ResetApplicationGlobals();
    LastFileError() = 0;
    LanguageErrorCode() = 0;
    WindowFixture::TearDown();
  }
  // 'DLOG' id of the given size with an OK button at 70,220,90,290.
  void AddDialog(platform::test::ScratchResourceFile* res, SInt16 id, SInt16 height, SInt16 width) {
    res->Add('DLOG', id, DlogImage(0, 0, height, width, 1, false, id, ""));
    // The item list shares the dialog's id. Its second item is the button's rectangle moved out by
    // 4 pixels, exactly where the default outline is drawn.
    res->Add('DITL', id,
             DitlImage({{Rect{70, 220, 90, 290}, kButtonDialogItem, "OK"},
                        {Rect{66, 216, 94, 294}, kUserDialogItem, ""}}));
  }
};

TEST_F(CenteredDialogTest, TheScreenVariantIsCentredShownAndSelected) {
  struct Case {
    const char* what;
    std::vector<SInt16> present;
    SInt16 screenWidth, screenHeight;
    SInt16 expected;
  } cases[] = {
      {"large screen, large variant", {300, 5300, 6300}, 1024, 768, 6300},
      {"middle screen", {300, 5300, 6300}, 640, 480, 5300},
      {"large screen, only the base", {300}, 1024, 768, 300},
  };
  for (const Case& c : cases) {
    platform::test::ScratchResourceFile res;
    // The height encodes the id: 300 gives 103, 5300 gives 153 and 6300 gives 163, so the bounds
    // checked below also tell which variant was built.
    for (SInt16 id : c.present) AddDialog(&res, id, SInt16(100 + id / 100), 300);
    platform::sim::SetMainScreenBounds(Rect{0, 0, c.screenHeight, c.screenWidth});
    // A value other than 0 shows that the error word is restored, not merely cleared.
    LastFileError() = -43;
    // The dialog should belong to the running process, so process 2 is made current just for the
    // call.
    SetCurrentProcessNumber(2);
    DialogRef d = NewCenteredDialog(300, nullptr, WindowRef(-1));
    SetCurrentProcessNumber(0);
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(GetDialogResourceID(d), c.expected) << c.what;
    EXPECT_EQ(LastFileError(), -43) << c.what;
    WindowRef w = GetDialogWindow(d);
    Rect bounds;
    GetWindowBounds(w, kWindowContentRgn, &bounds);
    const SInt16 height = SInt16(100 + c.expected / 100);
    EXPECT_EQ(bounds.left, (c.screenWidth - 300) / 2) << c.what;
    // For 6300 on the large screen this is 585 / 3 + 20 = 215; for 5300 on the middle one, 307 / 3
    // + 20 = 122.
    EXPECT_EQ(bounds.top, (c.screenHeight - height - 20) / 3 + 20) << c.what;
    EXPECT_EQ(bounds.bottom - bounds.top, height) << c.what;
    EXPECT_TRUE(IsWindowVisible(w)) << c.what;
    EXPECT_EQ(FrontWindow(), w) << c.what;
    EXPECT_EQ(GetWindowProcess(w), 2) << c.what;
    // Disposed of in each round, so the next front-window check meets only the new dialog.
    DisposeDialog(d);
  }
  // A dialog the application lacks: null, and the error word untouched.
  LastFileError() = -43;
  EXPECT_EQ(NewCenteredDialog(301, nullptr, WindowRef(-1)), nullptr);
  EXPECT_EQ(LastFileError(), -43);
}

TEST_F(CenteredDialogTest, TheSkipFlagLeavesOneDialogHidden) {
  platform::test::ScratchResourceFile res;
  AddDialog(&res, 300, 120, 300);
  AppGlobals().skipNextDialogShow = 1;
  DialogRef hidden = NewCenteredDialog(300, nullptr, WindowRef(-1));
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDialogWindow(hidden)));
  EXPECT_EQ(AppGlobals().skipNextDialogShow, 0);
  // The second dialog is made without touching the flag, which proves that the first one used it
  // up.
  DialogRef shown = NewCenteredDialog(300, nullptr, WindowRef(-1));
  EXPECT_TRUE(IsWindowVisible(GetDialogWindow(shown)));
}

TEST_F(CenteredDialogTest, DefaultButtonOutlineFramesItemOneInTheDialogsPort) {
  platform::test::ScratchResourceFile res;
  AddDialog(&res, 300, 100, 292);  // the outline's right edge would pass the port's
  DialogRef d = NewCenteredDialog(300, nullptr, WindowRef(-1));
  ASSERT_NE(d, nullptr);
  CGrafPtr elsewhere = CreateNewPort();
  // The caller's port and its odd 2 x 7 pen differ from what the outline uses, so a missed restore
  // would show in the checks at the end.
  SetPort(elsewhere);
  PenSize(2, 7);
  RgnHandle before = NewRgn();
  GetClip(before);
  // Item 2 is passed, yet the frame must surround item 1: the procedure ignores the item it is
  // called for.
  DrawDefaultButtonOutline(d, 2);
  const auto log = platform::sim::PortDrawLog(GetDialogPort(d));
  ASSERT_EQ(log.size(), 1u);
  const platform::sim::DrawOperation& op = log[0];
  EXPECT_EQ(op.kind, platform::sim::DrawKind::kRoundRect);
  EXPECT_EQ(op.verb, kQDGrafVerbFrame);
  const Rect outline{66, 216, 94, 294};
  EXPECT_TRUE(EqualRect(&op.rect, &outline));
  EXPECT_EQ(op.ovalWidth, 16);
  EXPECT_EQ(op.ovalHeight, 16);
  EXPECT_EQ(op.pen.pnSize.h, 3);
  EXPECT_EQ(op.pen.pnSize.v, 3);
  Pattern black;
  EXPECT_EQ(std::memcmp(op.pen.pnPat.pat, GetQDGlobalsBlack(&black)->pat, 8), 0);
  // The outline reaches x 294 but the port ends at 292, so the clip has to be the port's own
  // bounds.
  ASSERT_EQ(op.clip.size(), 1u);
  const Rect port{0, 0, 100, 292};
  EXPECT_TRUE(EqualRect(&op.clip[0], &port));
  // What the caller had is left as it was.
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, elsewhere);
  PenState pen;
  GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 2);
  EXPECT_EQ(pen.pnSize.v, 7);
  SetPort(GetDialogPort(d));
  RgnHandle after = NewRgn();
  GetClip(after);
  Rect wide;
  GetRegionBounds(after, &wide);
  EXPECT_EQ(wide.left, -32768);  // the dialog port's own clip is restored too
  DisposeRgn(before);
  DisposeRgn(after);
}

// The two procedures start-up makes for classic dialogs, drawn through the
// dialog's own items: the outline's black 3-pixel ring around item 1 and
// the separator's grey pattern fill exactly in their items' rectangles.
TEST_F(CenteredDialogTest, TheProgramWideUserItemsDrawTheOutlineAndTheGreySeparator) {
  InstallDialogDrawingProcs();
  const DialogDrawingProcs made = CurrentDialogDrawingProcs();
  ASSERT_NE(made.defaultButtonOutline, nullptr);
  ASSERT_NE(made.graySeparator, nullptr);
  // The second call must keep the first descriptors, since dialog items may already hold them.
  InstallDialogDrawingProcs();
  EXPECT_EQ(CurrentDialogDrawingProcs().defaultButtonOutline, made.defaultButtonOutline)
      << "made once, kept program-wide";
  platform::test::ScratchResourceFile res;
  res.Add('DLOG', 310, DlogImage(0, 0, 100, 300, 1, false, 310, ""));
  res.Add('DITL', 310,
          DitlImage({{Rect{70, 220, 90, 290}, kButtonDialogItem, "OK"},
                     {Rect{66, 216, 94, 294}, kUserDialogItem, ""},
                     {Rect{40, 10, 42, 280}, kUserDialogItem, ""}}));
  DialogRef d = NewCenteredDialog(310, nullptr, WindowRef(-1));
  ASSERT_NE(d, nullptr);
  Rect box;
  // SetDialogItem takes a pointer to the rectangle, so the literal is stored in box within the
  // argument.
  SetDialogItem(d, 2, kUserDialogItem, reinterpret_cast<Handle>(made.defaultButtonOutline),
                &(box = Rect{66, 216, 94, 294}));
  SetDialogItem(d, 3, kUserDialogItem, reinterpret_cast<Handle>(made.graySeparator),
                &(box = Rect{40, 10, 42, 280}));
  DrawDialog(d);
  platform::RGBImage pixels;
  ASSERT_EQ(platform::draw::ReadPortImage(GetDialogPort(d), &pixels), noErr);
  auto black = [&](SInt32 x, SInt32 y) {
    // Pixels lie row by row, three bytes each.
    const UInt8* p = &pixels.rgb[(size_t(y) * size_t(pixels.width) + size_t(x)) * 3];
    // Both drawings are pure black and white, so any other colour is reported as a failure of its
    // own.
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && (p[0] == 0 || p[0] == 0xFF))
        << x << "," << y << " is neither black nor white";
    return p[0] == 0;
  };
  // The right and bottom edges of a rectangle are exclusive. The 3-pixel ring of 66,216,94,294
  // therefore covers rows 66 to 68 and 91 to 93, and on the right columns 291 to 293; the
  // separator covers rows 40 and 41, columns 10 to 279.
  struct Spot {
    const char* what;
    SInt32 x, y;
    bool black;
  } spots[] = {
      {"outline top", 255, 66, true},
      {"outline top, third row", 255, 68, true},
      {"below the outline's rows", 255, 69, false},
      {"outline bottom", 255, 93, true},
      {"outline left", 216, 80, true},
      {"outline right", 293, 80, true},
      {"outside the outline", 255, 65, false},
      // The grey pattern, aligned to the port's origin: 0xAA on even rows,
      // 0x55 on odd ones.
      {"separator, row 40, x 10", 10, 40, true},
      {"separator, row 40, x 11", 11, 40, false},
      {"separator, row 41, x 10", 10, 41, false},
      {"separator, row 41, x 11", 11, 41, true},
      {"separator's last pixel", 279, 41, true},
      {"right of the separator", 281, 41, false},
      {"above the separator", 12, 39, false},
      {"below the separator", 12, 42, false},
  };
  for (const Spot& s : spots) EXPECT_EQ(black(s.x, s.y), s.black) << s.what;
  DisposeDialog(d);
  // The procedures are program-wide, so they are removed for the tests that follow, once the
  // dialog using them is gone.
  RemoveDialogDrawingProcs();
  EXPECT_EQ(CurrentDialogDrawingProcs().graySeparator, nullptr);
}

// Where the compiled application resources are.
struct AppResourcePath : AppResourcesTest {
  using AppResourcesTest::ResourceFilePath;
};

// A drawing procedure is a plain function pointer and can capture nothing, so the count is a
// global.
int gUserItemCalls = 0;
void CountUserItem(DialogRef, DialogItemIndex) { ++gUserItemCalls; }

TEST_F(CenteredDialogTest, UserItemDescriptorsAreMadeOnce) {
  UserItemUPP cache = nullptr;
  UserItemUPP first = GetCachedUserItemUPP(CountUserItem, &cache);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache, first);
  // The second request must return the same descriptor instead of making another.
  EXPECT_EQ(GetCachedUserItemUPP(CountUserItem, &cache), first);
  gUserItemCalls = 0;
  // The null dialog does no harm, since CountUserItem ignores its arguments.
  InvokeUserItemUPP(nullptr, 1, first);
  EXPECT_EQ(gUserItemCalls, 1);
  // The cache is a local variable here, so the test has to release the descriptor itself.
  DisposeUserItemUPP(first);
}

// Runs the application's own dialog twice, first under a script and then under the policy, and
// checks that the caller's port survives and that no window is left.
TEST_F(CenteredDialogTest, StackOverflowRunsTheApplicationsDialogUntilItemOne) {
  const SInt16 app = platform::OpenResFileAtPath(AppResourcePath::ResourceFilePath(), fsRdPerm);
  ASSERT_GT(app, 0);
  CGrafPtr mine = CreateNewPort();
  SetPort(mine);
  {
    platform::test::ScriptedResponder script;
    // Item 3 does not end the alert, so the loop must ask a second time; only the answer 1 closes
    // it. That is why two questions are counted below.
    script.Expect(platform::QuestionKind::kModalDialog, "DLOG 999", platform::ItemAnswer(3))
        .Expect(platform::QuestionKind::kModalDialog, "stack", platform::ItemAnswer(1));
    ShowStackOverflowAlert();
  }
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 2u);
  ASSERT_EQ(asked[0].texts.size(), 2u);
  EXPECT_EQ(asked[0].texts[0], "OK");
  EXPECT_NE(asked[0].texts[1].find("stack"), std::string::npos);
  EXPECT_EQ(asked[0].defaultItem, 1);
  EXPECT_EQ(LastFileError(), kStackOverflowError);
  EXPECT_EQ(LanguageErrorCode(), kStackOverflowError);
  EXPECT_EQ(GetWindowList(), nullptr);  // the dialog is gone
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, mine);
  // Unattended, the policy's default ends it at once.
  ShowStackOverflowAlert();
  // The script went out of scope above, so this count is the policy's single answer.
  EXPECT_EQ(platform::sim::TakeAskedQuestions().size(), 1u);
  CloseResFile(app);
}

// The low-memory dialog of the application's resources: its message and
// one OK button, the default.
TEST_F(CenteredDialogTest, TheLowMemoryDialogTellsWhatHappenedAndEndsWithOK) {
  const SInt16 app = platform::OpenResFileAtPath(AppResourcePath::ResourceFilePath(), fsRdPerm);
  ASSERT_GT(app, 0);
  // The id has no special handling in NewCenteredDialog; it is looked up like any other, variants
  // included.
  DialogRef dialog = NewCenteredDialog(900, nullptr, reinterpret_cast<WindowRef>(-1));
  ASSERT_NE(dialog, nullptr);
  DialogItemIndex hit = 0;
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kModalDialog, "DLOG 900", platform::ItemAnswer(1));
    // Called once without a loop, so the single scripted answer has to be the one that returns
    // item 1.
    ModalDialog(nullptr, &hit);
  }
  EXPECT_EQ(hit, 1);
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(asked[0].texts.size(), 2u);
  EXPECT_EQ(asked[0].texts[0], "OK");
  EXPECT_NE(asked[0].texts[1].find("Memory is very low"), std::string::npos) << asked[0].texts[1];
  EXPECT_EQ(asked[0].defaultItem, 1);
  DisposeDialog(dialog);
  CloseResFile(app);
}

// Recurses until the stack runs out; the frames cannot be folded away.
volatile int gNeverReached = -1;
// Each call takes at least 1,024 bytes of stack. Reading the volatile frame after the inner call
// returns keeps that call from becoming a jump that reuses the frame. Depth counts up from 0, so
// it does not meet -1 before the stack is gone.
__attribute__((noinline)) int RecurseForever(int depth) {
  volatile char frame[1024];
  frame[0] = char(depth);
  if (depth == gNeverReached) return frame[0];
  return RecurseForever(depth + 1) + frame[0];
}

// The overflow must cost one process and nothing more: the alert is shown once, the process ends,
// and its neighbour keeps running.
TEST_F(CenteredDialogTest, AProcessWhoseStackOverflowsShowsTheAlertAndTheOthersGoOn) {
  const SInt16 app = platform::OpenResFileAtPath(AppResourcePath::ResourceFilePath(), fsRdPerm);
  ASSERT_GT(app, 0);
  int runs = 0;
  // Started before the failing process, so its count shows whether scheduling goes on after the
  // overflow.
  const SInt16 bystander = StartCounting(&runs);
  SInt16 n = 0;
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kModalDialog, "stack", platform::ItemAnswer(1));
    n = NewProcessEntry([] { RecurseForever(0); }, 1, 16 * 1024, 0);
    ASSERT_GT(n, 0);
    Walk(2);
  }
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].texts[1].find("stack"), std::string::npos);
  EXPECT_FALSE(IsProcessAlive(n));
  EXPECT_EQ(GetProcessEntry(n)->fiber, nullptr);  // its stack is released
  EXPECT_TRUE(IsProcessAlive(bystander));
  EXPECT_GE(runs, 3);
  // The program is whole: a new process runs in the freed entry, and a
  // second overflow is caught as well.
  bool ran = false;
  // Getting n back shows that the dead process's entry is reused, and ran is already true when the
  // call returns.
  EXPECT_EQ(NewProcessEntry([&ran] { ran = true; }, 1, 0, 0), n);
  EXPECT_TRUE(ran);
  NewProcessEntry([] { RecurseForever(0); }, 1, 16 * 1024, 0);
  EXPECT_EQ(platform::sim::TakeAskedQuestions().size(), 1u);  // the daemon's policy answered
  CloseResFile(app);
}

TEST_F(CenteredDialogTest, StandardAlertClosesTheSplashAndBothHideTheDebugger) {
  // Static, so that the lambda needs no capture and converts to the hook's plain function pointer.
  // It is set to 0 separately because a static keeps its value when the test is repeated.
  static int dismissed;
  dismissed = 0;
  CurrentAlertDebuggerHooks().dismissDebugWindow = [] { ++dismissed; };
  WindowList().splashWindow = Window(1);
  ShowStandardAlert(
      reinterpret_cast<const unsigned char*>("\x04"
                                             "Note"));
  EXPECT_EQ(WindowList().splashWindow, nullptr);
  EXPECT_EQ(GetWindowList(), nullptr);
  EXPECT_EQ(dismissed, 1);
  ShowStandardAlert(
      reinterpret_cast<const unsigned char*>("\x04"
                                             "Note"));  // none left
  ShowStackOverflowAlert();
  // Two standard alerts and one stack-overflow alert make three; the second standard alert also
  // shows that having no splash window is fine.
  EXPECT_EQ(dismissed, 3);
  // The hook lives for the whole program, so it is emptied for later tests.
  CurrentAlertDebuggerHooks() = AlertDebuggerHooks{};
}

}  // namespace
}  // namespace shell

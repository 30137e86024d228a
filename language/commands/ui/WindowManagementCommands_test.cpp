// The window commands run as method lines against the window models: which
// window a parameter names, the listings, kinds and owners, moving, sizing,
// zooming, erasing and titling, the form window's resize within its limits,
// the web process that does nothing and the debugger window put away.
#include "language/commands/ui/WindowManagementCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debugger/LineBreaks.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/ResetUiForTests.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeReal;
using language::test::MakeRealArray;
using language::test::MakeText;
using language::test::TextOf;

constexpr SInt32 kExternalReference = 900001;

std::string RectText(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
         "," + std::to_string(r.right);
}

class WindowManagementCommandsTest : public test::PackCommandFixture {
 protected:
  WindowManagementCommandsTest() : source_(clock_) {}
  void SetUp() override {
    PackCommandFixture::SetUp();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    shell::InitScheduler();
    shell::InitWindowList();
    RegisterLanguageUiCommands();
    debugger::CurrentLineBreakHooks().dismissDebugWindow = [] { ++dismissals_; };
    dismissals_ = 0;
    resized_.clear();
  }
  void TearDown() override {
    ProcessWindowStack() = {};
    shell::ResetExternalWindows();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    shell::ResetUiForTests();
    ResetUiCommandsForTests();
    shell::DisposeProcessTable();
    PackCommandFixture::TearDown();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
  }

  // A visible window of the class, titled, registered for process n in the
  // layer, in front of the others.
  WindowRef NewWindow(const char* title, SInt16 n = 1, SInt32 layer = shell::kLayerDocument,
                      WindowClass windowClass = kDocumentWindowClass,
                      Rect bounds = Rect{100, 100, 300, 400},
                      WindowAttributes attributes = kWindowCloseBoxAttribute) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(windowClass, attributes, &bounds, &w), noErr);
    Str255 t;
    t[0] = UInt8(std::strlen(title));
    std::memcpy(t + 1, title, t[0]);
    SetWTitle(w, t);
    if (layer != 0) shell::RegisterAppWindow(w, n, layer, nullptr, 0);
    ShowWindow(w);
    SelectWindow(w);
    return w;
  }
  static std::string Number(WindowRef w) { return std::to_string(WindowToMessage(w)); }

  // Runs `r:=<call>` and answers r as a number.
  double Result(const std::string& call) {
    Put("r", MakeLongint(-77));
    EXPECT_EQ(Run("r:=" + call), 0) << call;
    const LangValue r = Get("r");
    return r.type == kLongintType ? double(r.longint) : r.real;
  }
  std::string Title(const std::string& call) {
    Replace("t", MakeText(""));
    EXPECT_EQ(Run("t:=" + call), 0) << call;
    LangValue t = Get("t");
    return TextOf(t);
  }
  // Replaces a variable, releasing what it held.
  void Replace(const std::string& name, LangValue v) {
    LangValue old = Get(name);
    DisposeValue(&old);
    Put(name, v);
  }
  // A process that only yields, to own windows.
  SInt16 StartIdle() {
    const SInt16 n = shell::NewProcessEntry(
        [] {
          for (;;) shell::YieldToMainFiber();
        },
        1, 0, 0);
    EXPECT_GT(n, 0);
    return n;
  }
  // An external window whose plug-in gives it kExternalReference.
  WindowRef NewExternalWindow() {
    auto& hooks = shell::CurrentExternalWindowHooks();
    hooks.findPluginRoutine = [](ConstStr255Param, SInt16* number, SInt16* resId) {
      *number = 1;
      *resId = 500;
      return true;
    };
    hooks.newAreaRecord = [](SInt16) -> void* { return new int(0); };
    hooks.disposeAreaRecord = [](void* r) { delete static_cast<int*>(r); };
    hooks.sendAreaEvent = [](void*, shell::ExternalAreaState* state, SInt16) {
      if (ExternalAreaEvent.what == shell::kAreaCreate) state->areaReference = kExternalReference;
    };
    const Rect bounds{120, 120, 320, 420};
    WindowRef w = shell::OpenExternalWindow(reinterpret_cast<const unsigned char*>("\x05"
                                                                                   "Chart"),
                                            &bounds,
                                            reinterpret_cast<const unsigned char*>("\x08"
                                                                                   "External"),
                                            8, false);
    EXPECT_NE(w, nullptr);
    if (w) ShowWindow(w);
    return w;
  }

  static inline int dismissals_ = 0;
  static inline std::vector<WindowRef> resized_;
  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
};

// Which window a command works on: the one the number names (an external
// window by its reference number), none for a number naming nothing;
// without a number the process's current window, else the server window,
// and inside a form dialog only the dialog's form window.
TEST_F(WindowManagementCommandsTest, AWindowIsNamedByItsNumberOrTheProcesssDefault) {
  WindowRef server = NewWindow("Server");
  WindowRef current = NewWindow("Current");
  WindowRef other = NewWindow("Other");
  WindowRef dialog = NewWindow("Dialog");
  WindowRef external = NewExternalWindow();
  ASSERT_NE(external, nullptr);
  static WindowRef target;
  target = dialog;
  struct Case {
    const char* what;
    std::string call;
    bool stacked;       // the current window is on the process's stack
    bool serverWindow;  // the server window exists
    bool inDialog;      // the process works inside a form dialog
    bool dialogLeft;    // ... and has left it
    bool targetHook;    // the form layer answers the dialog's window
    std::string title;
  };
  const Case cases[] = {
      {"a window's number", "Window title(" + Number(other) + ")", true, true, false, false, false,
       "Other"},
      {"an external reference", "Window title(" + std::to_string(kExternalReference) + ")", true,
       true, false, false, false, "External"},
      {"an external window's own number", "Window title(" + Number(external) + ")", false, false,
       false, false, false, "External"},
      {"a number naming nothing", "Window title(999999)", true, true, false, false, false, ""},
      {"zero", "Window title(0)", true, true, false, false, false, ""},
      {"the current window", "Window title", true, true, false, false, false, "Current"},
      {"no current: the server window", "Window title", false, true, false, false, false, "Server"},
      {"neither", "Window title", false, false, false, false, false, ""},
      {"inside a form dialog", "Window title", true, true, true, false, true, "Dialog"},
      {"inside a dialog without its form", "Window title", true, true, true, false, false, ""},
      {"the dialog left", "Window title", true, true, true, true, true, "Current"},
      {"a number inside a dialog", "Window title(" + Number(other) + ")", true, true, true, false,
       true, "Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessWindowStack() = {};
    if (c.stacked) {
      ASSERT_EQ(PushProcessWindow(current, 0, true), noErr);
    }
    shell::WindowList().serverWindow = c.serverWindow ? server : nullptr;
    process_.inFormDialog = c.inDialog ? 1 : 0;
    process_.dialogVariablesOn = c.dialogLeft ? 1 : 0;
    CurrentWindowManagementHooks().targetFormWindow = nullptr;
    if (c.targetHook) CurrentWindowManagementHooks().targetFormWindow = [] { return target; };
    EXPECT_EQ(Title(c.call), c.title);
    DisposeHandle(ProcessWindowStack().entries);
    ProcessWindowStack() = {};
  }
  process_.inFormDialog = 0;
}

// A web request has no screen: every command does nothing, answers 0 and
// leaves the debugger window alone. Elsewhere every command but 827 and 890
// puts the debugger window away first.
TEST_F(WindowManagementCommandsTest, AWebProcessDoesNothingAndOthersPutTheDebuggerWindowAway) {
  WindowRef w = NewWindow("Mine");
  ASSERT_EQ(PushProcessWindow(w, 0, true), noErr);
  static WindowRef target;
  target = w;
  CurrentWindowManagementHooks().targetFormWindow = [] { return target; };
  const std::string n = Number(w);
  struct Case {
    std::string line;
    bool result;     // r receives 0 in the web process
    bool dismisses;  // outside it
  };
  const Case cases[] = {
      {"r:=Window kind(" + n + ")", true, true},
      {"r:=Window process(" + n + ")", true, true},
      {"r:=Frontmost window", true, true},
      {"r:=Next window(" + n + ")", true, true},
      {"r:=Window at point(150;150)", true, true},
      {"r:=Target form window", true, false},
      {"GET WINDOW LIST(a)", false, true},
      {"GET WINDOW RECT(x1;y1;x2;y2;" + n + ")", false, true},
      {"SET WINDOW RECT(10;40;110;140;" + n + ")", false, true},
      {"SET WINDOW TITLE(\"Web\";" + n + ")", false, true},
      {"HIDE WINDOW(" + n + ")", false, true},
      {"SHOW WINDOW(" + n + ")", false, true},
      {"ERASE WINDOW(" + n + ")", false, true},
      {"REDRAW WINDOW(" + n + ")", false, true},
      {"ZOOM WINDOW OUT(" + n + ")", false, true},
      {"ZOOM WINDOW IN(" + n + ")", false, true},
      {"RESIZE FORM WINDOW(10;10)", false, false},
  };
  const Rect before{100, 100, 300, 400};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Replace("a", MakeLongintArray({5}));
    Put("x1", MakeLongint(-1));
    Put("r", MakeLongint(-77));
    process_.webProcess = 1;
    dismissals_ = 0;
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(dismissals_, 0);
    if (c.result) {
      EXPECT_EQ(Get("r").longint, 0);
    }
    EXPECT_EQ(Get("a").array.count, 1);
    EXPECT_EQ(Get("x1").longint, -1);
    Str255 title;
    GetWTitle(w, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Mine");
    EXPECT_TRUE(IsWindowVisible(w));
    Rect now;
    GetWindowBounds(w, kWindowContentRgn, &now);
    EXPECT_EQ(RectText(now), RectText(before));
    EXPECT_TRUE(platform::sim::PortDrawLog(GetWindowPort(w)).empty());

    process_.webProcess = 0;
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(dismissals_, c.dismisses ? 1 : 0);
    // Put the window back as it was.
    SetWTitle(w, reinterpret_cast<const unsigned char*>("\x04Mine"));
    SizeWindow(w, 300, 200, false);
    MoveWindow(w, 100, 100, false);
    ShowWindow(w);
    platform::sim::ClearPortDrawLog(GetWindowPort(w));
  }
  DisposeHandle(ProcessWindowStack().entries);
  ProcessWindowStack() = {};
}

// The user windows front to back: hidden windows, the system's own, the tool
// bar's and the tip left out; floating, tool bar and help layers only with
// `*`. Element 0 keeps what it held; each array kind takes the numbers its
// way, and anything else becomes a real array.
TEST_F(WindowManagementCommandsTest, TheWindowListHoldsTheUserWindowsFrontToBack) {
  WindowRef back = NewWindow("Back");
  WindowRef hidden = NewWindow("Hidden");
  HideWindow(hidden);
  NewWindow("Overlay", 1, 0, kSystemOverlayWindowClass);
  WindowRef bar = NewWindow("Bar", 1, shell::kLayerToolBar, kToolbarWindowClass);
  shell::AppToolBar().window = bar;
  WindowRef tip = NewWindow("Tip", 1, shell::kLayerHelp, kHelpWindowClass);
  shell::WindowList().tipWindow = tip;
  WindowRef palette = NewWindow("Palette", 1, shell::kLayerFloating, kFloatingWindowClass);
  WindowRef help = NewWindow("Help", 1, shell::kLayerHelp, kHelpWindowClass);
  WindowRef front = NewWindow("Front");

  std::vector<SInt32> documents;
  std::vector<SInt32> everything;
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
    if (w == front || w == back) documents.push_back(SInt32(WindowToMessage(w)));
    if (w == front || w == back || w == palette || w == help)
      everything.push_back(SInt32(WindowToMessage(w)));
  }
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0], SInt32(WindowToMessage(front)));

  LangValue integers;
  NewIntegerArrayValue(&integers);
  AppendIntegerArrayElement(&integers, 9);
  SetArrayNumberElement(&integers, 0, 33);
  LangValue longints = MakeLongintArray({1, 2, 3, 4, 5, 6});
  SetArrayNumberElement(&longints, 0, 44);
  LangValue reals = MakeRealArray({1.5});
  struct Case {
    const char* what;
    LangValue before;
    bool star;
    UInt8 type;
    double elementZero;
  };
  const Case cases[] = {
      {"longints", longints, false, kLongintArrayType, 44},
      {"integers", integers, false, kIntegerArrayType, 33},
      {"reals", reals, true, kRealArrayType, 0},
      {"a text becomes reals", MakeText("x"), false, kRealArrayType, 0},
      {"undefined becomes reals", LangValue{}, true, kRealArrayType, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Replace("a", c.before);
    ASSERT_EQ(Run(c.star ? "GET WINDOW LIST(a;*)" : "GET WINDOW LIST(a)"), 0);
    const LangValue a = Get("a");
    EXPECT_EQ(a.type, c.type);
    const std::vector<SInt32>& expected = c.star ? everything : documents;
    ASSERT_EQ(a.array.count, SInt32(expected.size()));
    // An integer array keeps the low 16 bits of a window number.
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_EQ(GetArrayElementAsReal(&a, SInt32(k + 1)),
                c.type == kIntegerArrayType ? double(SInt16(expected[k])) : double(expected[k]))
          << k;
    EXPECT_EQ(GetArrayElementAsReal(&a, 0), c.elementZero);
  }
  // A real element 0 keeps its fraction.
  LangValue fraction = MakeRealArray({});
  *reinterpret_cast<double*>(*fraction.array.storage) = 2.25;
  Replace("a", fraction);
  ASSERT_EQ(Run("GET WINDOW LIST(a)"), 0);
  const LangValue kept = Get("a");
  EXPECT_EQ(GetArrayElementAsReal(&kept, 0), 2.25);
  LangValue last = Get("a");
  DisposeValue(&last);
  Put("a", LangValue{});
}

// Whichever allocation fails, the failure is reported (STR# 91 item 62 with
// -108) and the variable keeps what it held; otherwise it holds the list.
TEST_F(WindowManagementCommandsTest, AListThatCannotGrowLeavesTheVariableAsItWas) {
  for (const char* title : {"One", "Two", "Three"}) NewWindow(title);
  struct Case {
    const char* what;
    bool longints;  // else undefined
  };
  for (const Case c : {Case{"a longint array too short", true}, Case{"undefined", false}}) {
    SCOPED_TRACE(c.what);
    int failures = 0;
    for (SInt32 n = 1; n <= 8; ++n) {
      SCOPED_TRACE(n);
      Replace("a", c.longints ? MakeLongintArray({7}) : LangValue{});
      test::CaseSlots slots;
      std::vector<CommandSlot> params = {slots(language::test::VariableParam("a"))};
      LastFileError() = noErr;
      platform::sim::FailAllocationAfter(n);
      const SInt16 error = test::CallRegisteredRoutine(442, params, nullptr, &frame_);
      platform::sim::FailAllocationAfter(0);
      const LangValue a = Get("a");
      if (error != 0) {
        ++failures;
        EXPECT_EQ(LastFileError(), memFullErr);
        if (c.longints) {
          EXPECT_EQ(a.type, kLongintArrayType);
          ASSERT_EQ(a.array.count, 1);
          EXPECT_EQ(GetLongintArrayElement(&a, 1), 7);
        } else {
          EXPECT_EQ(a.type, kUndefinedType);
        }
      } else {
        EXPECT_EQ(a.array.count, 3);
      }
      shell::LanguageErrorCode() = 0;
      LastFileError() = noErr;
    }
    // A new array must be allocated; a longint array may grow in place.
    if (!c.longints) {
      EXPECT_GT(failures, 0);
    }
  }
}

// An integer array keeps only the low 16 bits of each number.
TEST_F(WindowManagementCommandsTest, AnIntegerArrayKeepsTheLow16BitsOfEachNumber) {
  // Window numbers are never reused: go past 65,536.
  const Rect bounds{100, 100, 300, 400};
  for (;;) {
    WindowRef spent = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &spent), noErr);
    if (WindowToMessage(spent) >= 65540) break;
    DisposeWindow(spent);
  }
  WindowRef w = NewWindow("Past 65,536", 1, 0);
  DisposeWindow(GetNextWindow(w));  // the last one made, invisible
  const SInt32 number = SInt32(WindowToMessage(w));
  ASSERT_GT(number, 65535);
  LangValue integers;
  NewIntegerArrayValue(&integers);
  Replace("a", integers);
  ASSERT_EQ(Run("GET WINDOW LIST(a)"), 0);
  LangValue a = Get("a");
  ASSERT_EQ(a.array.count, 1);
  EXPECT_EQ(GetIntegerArrayElement(&a, 1), SInt16(number & 0xFFFF));
  Replace("a", MakeLongintArray({}));
  ASSERT_EQ(Run("GET WINDOW LIST(a)"), 0);
  a = Get("a");
  EXPECT_EQ(GetLongintArrayElement(&a, 1), number);
}

// The kind by the window's layer, 5 for an external window; the owner by
// the window list, 1 for the server window.
TEST_F(WindowManagementCommandsTest, KindsComeFromTheLayerAndOwnersFromTheWindowList) {
  struct Case {
    SInt32 layer;
    SInt32 kind;
  };
  const Case cases[] = {{1, 8}, {2, 14}, {3, 14}, {4, 9}, {5, 9},
                        {6, 9}, {7, 0},  {8, 0},  {9, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    WindowRef w = NewWindow("Kind", 1, c.layer);
    EXPECT_EQ(Result("Window kind(" + Number(w) + ")"), c.kind);
    DisposeWindow(w);
  }
  WindowRef external = NewExternalWindow();
  EXPECT_EQ(Result("Window kind(" + Number(external) + ")"), 5);
  EXPECT_EQ(Result("Window kind(" + std::to_string(kExternalReference) + ")"), 5);
  EXPECT_EQ(Result("Window kind(424242)"), 0);

  const SInt16 owner = StartIdle();
  WindowRef owned = NewWindow("Owned", owner);
  WindowRef server = NewWindow("Server", 0, 0);
  shell::WindowList().serverWindow = server;
  WindowRef stranger = NewWindow("Unregistered", 0, 0);
  EXPECT_EQ(Result("Window process(" + Number(owned) + ")"), owner);
  EXPECT_EQ(Result("Window process(" + Number(server) + ")"), 1);
  EXPECT_EQ(Result("Window process"), 1) << "no current window: the server window";
  EXPECT_EQ(Result("Window process(" + Number(stranger) + ")"), 0);
  EXPECT_EQ(Result("Window process(424242)"), 0);
}

// The frontmost user window (floating ones with `*`) and the next listed
// window behind a given one.
TEST_F(WindowManagementCommandsTest, FrontmostAndNextWindows) {
  EXPECT_EQ(Result("Frontmost window"), 0);
  WindowRef back = NewWindow("Back");
  WindowRef hidden = NewWindow("Hidden");
  HideWindow(hidden);
  WindowRef front = NewWindow("Front");
  WindowRef palette = NewWindow("Palette", 1, shell::kLayerFloating, kFloatingWindowClass);
  EXPECT_EQ(Result("Frontmost window"), WindowToMessage(front));
  EXPECT_EQ(Result("Frontmost window(*)"), WindowToMessage(palette));
  EXPECT_EQ(Result("Next window(" + Number(palette) + ")"), WindowToMessage(front));
  EXPECT_EQ(Result("Next window(" + Number(front) + ")"), WindowToMessage(back))
      << "the hidden window is skipped";
  EXPECT_EQ(Result("Next window(" + Number(back) + ")"), 0);
  EXPECT_EQ(Result("Next window(424242)"), 0);
}

// The window under a point and the part FindWindow gives.
TEST_F(WindowManagementCommandsTest, TheWindowAtAPointAndItsPart) {
  WindowRef w = NewWindow("Point", 1, shell::kLayerDocument, kDocumentWindowClass,
                          Rect{100, 100, 300, 400}, kWindowResizableAttribute);
  struct Case {
    SInt16 x, y;
    bool inWindow;
    SInt32 part;
  };
  const Case cases[] = {
      {150, 150, true, inContent}, {395, 295, true, inGrow},  {200, 90, true, inDrag},
      {600, 600, false, inDesk},   {50, 5, false, inMenuBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Put("p", MakeLongint(-1));
    const std::string call =
        "Window at point(" + std::to_string(c.x) + ";" + std::to_string(c.y) + ";p)";
    EXPECT_EQ(Result(call), c.inWindow ? WindowToMessage(w) : 0);
    EXPECT_EQ(Get("p").longint, c.part);
  }
  EXPECT_EQ(Result("Window at point(150;150)"), WindowToMessage(w));
}

// The content rectangle read and set: the same rectangle changes nothing;
// a move does not bring the window to the front; a new size marks it for
// redrawing.
TEST_F(WindowManagementCommandsTest, TheContentRectangleIsReadAndSet) {
  WindowRef w = NewWindow("Rect");
  WindowRef front =
      NewWindow("Front", 1, shell::kLayerDocument, kDocumentWindowClass, Rect{500, 500, 600, 700});
  const std::string n = Number(w);
  for (const char* v : {"x1", "y1", "x2", "y2"}) Put(v, MakeLongint(-1));
  ASSERT_EQ(Run("GET WINDOW RECT(x1;y1;x2;y2;424242)"), 0);
  EXPECT_EQ(Get("x1").longint, -1) << "no window: nothing written";
  ASSERT_EQ(Run("GET WINDOW RECT(x1;y1;x2;y2;" + n + ")"), 0);
  EXPECT_EQ(Get("x1").longint, 100);
  EXPECT_EQ(Get("y1").longint, 100);
  EXPECT_EQ(Get("x2").longint, 400);
  EXPECT_EQ(Get("y2").longint, 300);

  struct Case {
    const char* what;
    Rect target;  // top, left, bottom, right
    bool updated;
  };
  const Case cases[] = {
      {"the same rectangle", Rect{100, 100, 300, 400}, false},
      {"moved", Rect{150, 120, 350, 420}, false},
      {"sized", Rect{150, 120, 250, 520}, true},
      {"moved and sized", Rect{60, 30, 90, 80}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BeginUpdate(w);  // empties the update region
    EndUpdate(w);
    const Rect& t = c.target;
    ASSERT_EQ(Run("SET WINDOW RECT(" + std::to_string(t.left) + ";" + std::to_string(t.top) + ";" +
                  std::to_string(t.right) + ";" + std::to_string(t.bottom) + ";" + n + ")"),
              0);
    Rect now;
    GetWindowBounds(w, kWindowContentRgn, &now);
    EXPECT_EQ(RectText(now), RectText(c.target));
    EXPECT_EQ(FrontWindow(), front);
    RgnHandle update = NewRgn();
    GetWindowUpdateRgn(w, update);
    EXPECT_EQ(!EmptyRgn(update), c.updated);
    DisposeRgn(update);
  }
}

// The title: read (a fixed-length result cut to its length), set, and empty
// without a window.
TEST_F(WindowManagementCommandsTest, TitlesAreReadAndSet) {
  WindowRef w = NewWindow("Before");
  const std::string n = Number(w);
  ASSERT_EQ(Run("SET WINDOW TITLE(\"A longer title\";" + n + ")"), 0);
  EXPECT_EQ(Title("Window title(" + n + ")"), "A longer title");
  ASSERT_EQ(Run("SET WINDOW TITLE(\"\";" + n + ")"), 0);
  EXPECT_EQ(Title("Window title(" + n + ")"), "");
  ASSERT_EQ(Run("SET WINDOW TITLE(\"Kept\";424242)"), 0);
  EXPECT_EQ(Title("Window title(" + n + ")"), "");

  SetWTitle(w, reinterpret_cast<const unsigned char*>("\x0A"
                                                      "0123456789"));
  test::CaseSlots slots;
  std::vector<CommandSlot> params = {slots(MakeLongint(SInt32(WindowToMessage(w))))};
  LangValue fixed = language::test::MakeFixed(4, "");
  ASSERT_EQ(test::CallRegisteredRoutine(450, params, &fixed, &frame_), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.string + 1), fixed.string[0]), "0123");
}

// Zooming acts only on a window with a zoom box that holds a form, up to
// the form's largest size, and tells the form.
TEST_F(WindowManagementCommandsTest, ZoomingNeedsAZoomBoxAndAForm) {
  static int form = 0;
  CurrentWindowManagementHooks().formWindowResized = [](WindowRef w) { resized_.push_back(w); };
  struct Case {
    const char* what;
    WindowAttributes attributes;
    bool withForm;
    SInt16 maxWidth;  // from the form, 0 none
    bool zooms;
  };
  const Case cases[] = {
      {"no zoom box", kWindowCloseBoxAttribute, true, 0, false},
      {"no form", kWindowFullZoomAttribute, false, 0, false},
      {"a form", kWindowFullZoomAttribute, true, 0, true},
      {"a form of at most 500 wide", kWindowHorizontalZoomAttribute, true, 500, true},
  };
  static SInt16 maxWidth = 0;
  CurrentWindowManagementHooks().formMaximumSize = [](void*, SInt16* width, SInt16* height) {
    *width = maxWidth;
    *height = 32767;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resized_.clear();
    maxWidth = c.maxWidth;
    WindowRef w = NewWindow("Zoom", 1, shell::kLayerDocument, kDocumentWindowClass,
                            Rect{100, 100, 300, 400}, c.attributes);
    if (c.withForm) shell::SetWindowAttachedObject(&form, w);
    ASSERT_EQ(Run("ZOOM WINDOW OUT(" + Number(w) + ")"), 0);
    Rect now;
    GetWindowBounds(w, kWindowContentRgn, &now);
    EXPECT_EQ(RectText(now) != RectText(Rect{100, 100, 300, 400}), c.zooms);
    EXPECT_EQ(resized_.size(), c.zooms ? 1u : 0u);
    if (c.zooms && c.maxWidth != 0) {
      EXPECT_EQ(now.right - now.left, c.maxWidth);
    }
    if (c.zooms) {
      ASSERT_EQ(Run("ZOOM WINDOW IN(" + Number(w) + ")"), 0);
      GetWindowBounds(w, kWindowContentRgn, &now);
      EXPECT_EQ(RectText(now), RectText(Rect{100, 100, 300, 400})) << "zoomed back";
    }
    DisposeWindow(w);
  }
}

// Redrawing marks the whole content; erasing erases it in the window's port
// (the caller's port kept) and sends the current window's text back to the
// top-left.
TEST_F(WindowManagementCommandsTest, RedrawMarksAndEraseClearsTheContent) {
  WindowRef w = NewWindow("Erase");
  WindowRef current = NewWindow("Current");
  ASSERT_EQ(PushProcessWindow(current, 0, true), noErr);
  ASSERT_EQ(Run("REDRAW WINDOW(" + Number(w) + ")"), 0);
  Rect pending;
  GetRegionBounds(shell::GetWindowUpdateRegion(w), &pending);
  EXPECT_EQ(RectText(pending), RectText(Rect{0, 0, 200, 300}));

  CGrafPtr mine = CreateNewPort();
  SetPort(mine);
  struct Case {
    const char* what;
    std::string line;
    WindowRef erased;
    bool textReset;
  };
  const Case cases[] = {
      {"another window", "ERASE WINDOW(" + Number(w) + ")", w, false},
      {"the current window by number", "ERASE WINDOW(" + Number(current) + ")", current, true},
      {"the current window", "ERASE WINDOW", current, true},
      {"no window", "ERASE WINDOW(424242)", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    process_.textH = 40;
    process_.textV = 60;
    platform::sim::ClearPortDrawLog(GetWindowPort(w));
    platform::sim::ClearPortDrawLog(GetWindowPort(current));
    ASSERT_EQ(Run(c.line), 0);
    for (WindowRef window : {w, current}) {
      const auto log = platform::sim::PortDrawLog(GetWindowPort(window));
      if (window != c.erased) {
        EXPECT_TRUE(log.empty());
        continue;
      }
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].verb, kQDGrafVerbErase);
      EXPECT_EQ(RectText(log[0].rect), RectText(Rect{0, 0, 200, 300}));
    }
    GrafPtr port = nullptr;
    GetPort(&port);
    EXPECT_EQ(port, mine);
    EXPECT_EQ(process_.textH, c.textReset ? 0 : 40);
    EXPECT_EQ(process_.textV, c.textReset ? 0 : 60);
  }
  SetPort(nullptr);
  DisposePort(mine);
  DisposeHandle(ProcessWindowStack().entries);
  ProcessWindowStack() = {};
}

// The target form's window, and its resize by changes kept within the
// window's limits.
TEST_F(WindowManagementCommandsTest, TheTargetFormWindowResizesWithinItsLimits) {
  EXPECT_EQ(Result("Target form window"), 0);
  ASSERT_EQ(Run("RESIZE FORM WINDOW(10;10)"), 0);  // no form: nothing
  static WindowRef target;
  target = NewWindow("Form");
  CurrentWindowManagementHooks().targetFormWindow = [] { return target; };
  CurrentWindowManagementHooks().formWindowResized = [](WindowRef w) { resized_.push_back(w); };
  EXPECT_EQ(Result("Target form window"), WindowToMessage(target));
  shell::WindowListEntry* entry = nullptr;
  ASSERT_TRUE(shell::GetWindowListEntry(target, &entry, false));
  // Limits: width 250 to 350, height 150 to 260; the window is 300 x 200.
  const SInt16 limits[4] = {250, 350, 150, 260};
  std::memcpy(entry->sizeLimits, limits, sizeof limits);
  struct Case {
    SInt32 dw, dh;
    SInt16 width, height;
    bool resized;
  };
  const Case cases[] = {
      {10, 20, 310, 220, true},     {500, 0, 350, 200, true}, {0, 500, 300, 260, true},
      {-200, -200, 250, 150, true}, {0, 0, 300, 200, false},  {-10, 0, 290, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dw) + "," + std::to_string(c.dh));
    SizeWindow(target, 300, 200, false);
    resized_.clear();
    ASSERT_EQ(Run("RESIZE FORM WINDOW(" + std::to_string(c.dw) + ";" + std::to_string(c.dh) + ")"),
              0);
    Rect now;
    GetWindowBounds(target, kWindowContentRgn, &now);
    EXPECT_EQ(now.right - now.left, c.width);
    EXPECT_EQ(now.bottom - now.top, c.height);
    EXPECT_EQ(resized_.size(), c.resized ? 1u : 0u);
  }
  // Already at the maximum: nothing to do.
  SizeWindow(target, 350, 260, false);
  resized_.clear();
  ASSERT_EQ(Run("RESIZE FORM WINDOW(40;40)"), 0);
  EXPECT_TRUE(resized_.empty());
}

// Showing and hiding by number.
TEST_F(WindowManagementCommandsTest, ShowAndHide) {
  WindowRef w = NewWindow("Shown");
  ASSERT_EQ(Run("HIDE WINDOW(" + Number(w) + ")"), 0);
  EXPECT_FALSE(IsWindowVisible(w));
  ASSERT_EQ(Run("SHOW WINDOW(" + Number(w) + ")"), 0);
  EXPECT_TRUE(IsWindowVisible(w));
}

// The drag of command 452 follows the mouse's window; over no window the
// person's drag is not used.
TEST_F(WindowManagementCommandsTest, TheDragMovesTheWindowUnderTheMouse) {
  WindowRef w = NewWindow("Dragged");
  WindowRef other =
      NewWindow("Other", 1, shell::kLayerDocument, kDocumentWindowClass, Rect{400, 500, 500, 700});
  platform::sim::CurrentTrackingAnswers().drags = {Point{20, 30}, Point{5, 5}};
  platform::sim::SetMouse(Point{90, 200}, true);  // w's title bar
  DragWindowUnderMouse();
  Rect now;
  GetWindowBounds(w, kWindowContentRgn, &now);
  EXPECT_EQ(RectText(now), RectText(Rect{120, 130, 320, 430}));
  GetWindowBounds(other, kWindowContentRgn, &now);
  EXPECT_EQ(RectText(now), RectText(Rect{400, 500, 500, 700}));
  platform::sim::SetMouse(Point{700, 50}, false);  // the desk
  DragWindowUnderMouse();
  EXPECT_EQ(platform::sim::CurrentTrackingAnswers().drags.size(), 1u);
}

}  // namespace
}  // namespace language::commands

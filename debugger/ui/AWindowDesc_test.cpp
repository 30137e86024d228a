#include "debugger/ui/AWindowDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AView.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Regions.h"
#include "platform/ui/DialogTestSupport.h"
#include "platform/ui/Dialogs.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

using platform::test::DitlImage;
using platform::test::DlogImage;
using platform::test::PutWord;

std::string Text(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// What the fake views saw, kept outside them so that it survives their
// deletion.
struct ViewLog {
  std::vector<std::string> events;
  int deleted = 0;
};

// A view that records what reaches it. Its behaviour is set per view: it
// may take the focus, take keys, track a click like a text view or a
// picture button, or track and report a click itself like a control.
class FakeView : public AView {
 public:
  FakeView(OSType viewKind, ViewLog* viewLog) : log(viewLog) { kind = viewKind; }
  ~FakeView() override { ++log->deleted; }

  bool Create(ConstStr255Param t, const AItemStyle* s) override {
    title = Text(t);
    if (s) style = *s;
    return !failCreate;
  }
  bool HandleKey(SInt16 character, UInt16) override {
    keys.push_back(character);
    return takesKeys;
  }
  void Click(Point point, UInt16 modifiers, bool mouseUp) override {
    Note(mouseUp ? "up" : "click");
    if (mouseUp) return;
    if (controlLike) {
      owner->capturedView = nullptr;
      Clicked(point, modifiers);
    }
    if (tracksClicks) owner->tracking = true;
  }
  bool Clicked(Point, UInt16) override {
    Note("clicked");
    return true;
  }
  void MouseDragged(Point) override { Note("dragged"); }
  bool DoMessage(SInt32 message, MsgWord, MsgWord) override {
    Note("message " + std::to_string(message));
    return true;
  }
  void WheelMoved(SInt32 delta, UInt16) override { Note("wheel " + std::to_string(delta)); }
  void Draw() override { Note("draw"); }
  void Activate(bool on) override { Note(on ? "activate" : "deactivate"); }
  bool AdjustCursor(Point) override {
    Note("cursor");
    return true;
  }
  bool Idle() override {
    Note("idle");
    return true;
  }

  void Note(const std::string& what) {
    std::string name = title.empty() ? std::to_string(index) : title;
    log->events.push_back(name + ": " + what);
  }

  ViewLog* log;
  std::string title;
  AItemStyle style;
  std::vector<SInt16> keys;
  bool failCreate = false;
  bool takesKeys = false;
  bool controlLike = false;
  bool tracksClicks = false;
};

// A description whose views are fake ones of the kind asked for, reading
// its resources under a test id.
class TestDesc : public AWindowDesc {
 public:
  explicit TestDesc(ViewLog* viewLog, SInt16 id = 0) : log(viewLog), resourceId(id) {}

  AView* NewViewOfKind(OSType kind) override {
    kinds.push_back(kind);
    if (unknownKinds.count(kind)) return nullptr;
    auto* view = new FakeView(kind, log);
    view->failCreate = failingKinds.count(kind) != 0;
    view->focusable = kind == 'Edit' || kind == 'uItm';
    return view;
  }
  SInt16 GetResourceId() override { return resourceId; }
  void AfterBuild(const Rect&) override { ++afterBuilds; }
  void Layout() override { ++layouts; }
  void GetInitialBounds(Rect* rect, SInt16* width, SInt16* height) override {
    AWindowDesc::GetInitialBounds(rect, width, height);
    if (initialRect) *rect = *initialRect;
  }

  FakeView* Fake(SInt16 item) { return static_cast<FakeView*>(GetItem(item)); }
  // Appends a fake view of kind at r, as the debugger window places its own.
  FakeView* Add(OSType kind, Rect r, bool enabled = true, const char* title = "") {
    auto* view = static_cast<FakeView*>(NewViewOfKind(kind));
    Str255 t;
    t[0] = UInt8(std::strlen(title));
    std::memcpy(t + 1, title, t[0]);
    EXPECT_GE(view->Init(this, r, enabled, t, nullptr, -1), 0);
    return view;
  }

  ViewLog* log;
  SInt16 resourceId;
  std::vector<OSType> kinds;
  std::set<OSType> unknownKinds;
  std::set<OSType> failingKinds;
  int afterBuilds = 0;
  int layouts = 0;
  const Rect* initialRect = nullptr;
};

std::string KindName(OSType k) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(k >> (24 - 8 * i));
  return s;
}

std::vector<UInt8> ItemImage(SInt16 font, SInt16 size, UInt8 face, SInt16 wordB, SInt16 just,
                             SInt16 styleA, SInt16 styleB, SInt16 tag) {
  std::vector<UInt8> out;
  PutWord(&out, font);
  PutWord(&out, size);
  out.push_back(face);
  out.push_back(0);
  PutWord(&out, 7);  // wordA
  PutWord(&out, wordB);
  PutWord(&out, just);
  PutWord(&out, 8);  // wordC
  PutWord(&out, 9);  // wordD
  PutWord(&out, styleA);
  PutWord(&out, styleB);
  PutWord(&out, tag);
  return out;
}

EventRecord Event(UInt16 what, Point where, UInt16 modifiers = 0, UInt32 message = 0) {
  EventRecord e{};
  e.what = what;
  e.where = where;
  e.modifiers = modifiers;
  e.message = message;
  return e;
}

class WindowDescTest : public shell::test::WindowFixture {
 protected:
  // An invisible document window of process 1 (the description places it).
  WindowRef NewWindow(Rect bounds = Rect{100, 100, 300, 400}) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &bounds, &w), noErr);
    shell::RegisterAppWindow(w, 1, 0, nullptr, 0);
    return w;
  }
  // A visible, selected window whose content lies at (100, 100) global.
  WindowRef ShownWindow() {
    WindowRef w = NewWindow();
    ShowWindow(w);
    SelectWindow(w);
    return w;
  }
  Rect ContentOf(WindowRef w) {
    Rect r;
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
  }
  // A point given in the window's local coordinates, as an event carries it.
  static Point Global(Point local) { return Point{SInt16(local.v + 100), SInt16(local.h + 100)}; }

  platform::test::ScratchResourceFile res;
  ViewLog log;
};

// -- Placement --

TEST_F(WindowDescTest, AttachPlacesAnInvisibleWindowBelowTheToolBar) {
  // Wholly above the tool bar's line and off the desktop: 250 by 120.
  const Rect offDesktop{-900, -900, -780, -650};
  const Rect low{300, 120, 420, 520};
  struct Case {
    const char* name;
    bool toolBar;
    const Rect* initial;
    Rect expected;
  } cases[] = {
      // The base sizes from an empty rectangle: left edge, top 50 below the
      // tool bar, bottom at 200.
      {"empty, no tool bar", false, nullptr, Rect{50, 0, 200, 200}},
      {"empty, tool bar", true, nullptr, Rect{55 + 50, 0, 200, 200}},
      // A rectangle that lies low enough stays as it is.
      {"low", true, &low, low},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRef bar = nullptr;
    if (c.toolBar) {
      bar = NewWindow(Rect{22, 0, 77, 1024});
      shell::AppToolBar().window = bar;
    }
    TestDesc desc(&log);
    desc.initialRect = c.initial;
    WindowRef w = NewWindow();
    desc.Attach(w);
    const Rect got = ContentOf(w);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    EXPECT_EQ(got.right, c.expected.right);
    shell::AppToolBar().window = nullptr;
    DisposeWindow(w);
    if (bar) DisposeWindow(bar);
  }

  // A window whose title strip would be off the desktop is brought onto
  // it, keeping its size.
  TestDesc desc(&log);
  desc.initialRect = &offDesktop;
  WindowRef w = NewWindow();
  desc.Attach(w);
  const Rect got = ContentOf(w);
  EXPECT_EQ(got.right - got.left, 250);
  EXPECT_EQ(got.bottom - got.top, 120);
  const Rect strip{SInt16(got.top - 15), SInt16(got.left + 10), SInt16(got.top - 5),
                   SInt16(got.right - 10)};
  EXPECT_TRUE(RectInRgn(&strip, GetGrayRgn()));
  DisposeWindow(w);
}

TEST_F(WindowDescTest, AttachTakesTheSizeOfItsDialogTemplate) {
  res.Add('DLOG', 2000, DlogImage(10, 10, 310, 410, 0, false, 2000, "Kit"));
  res.Add('DITL', 2000, DitlImage({}));
  TestDesc desc(&log, 2000);
  WindowRef w = NewWindow();
  EXPECT_EQ(desc.Attach(w), 0);
  const Rect got = ContentOf(w);
  EXPECT_EQ(got.top, 50);
  EXPECT_EQ(got.right - got.left, 400);
  EXPECT_EQ(got.bottom, 300);  // 300 high from 0, the top moved down to 50

  // A visible window stays where it is.
  TestDesc second(&log, 2000);
  WindowRef shown = ShownWindow();
  second.Attach(shown);
  EXPECT_EQ(ContentOf(shown).top, 100);
  EXPECT_EQ(ContentOf(shown).right, 400);
}

// -- Attaching, and what the shell and the window keep of a description --

TEST_F(WindowDescTest, AttachBindsTheWindowAndTheDescriptionTakesItAllBack) {
  res.Add('DITL', 2001,
          DitlImage({{Rect{10, 10, 30, 100}, kEditTextDialogItem, ""},
                     {Rect{40, 10, 60, 100}, kEditTextDialogItem, ""}}));
  WindowRef w = ShownWindow();
  auto* desc = new TestDesc(&log, 2001);
  EXPECT_EQ(desc->Attach(w), 0);
  EXPECT_EQ(reinterpret_cast<AWindowDesc*>(GetWRefCon(w)), desc);
  ASSERT_NE(desc->handler, nullptr);
  EXPECT_EQ(desc->afterBuilds, 1);
  EXPECT_EQ(desc->layouts, 1);
  EXPECT_EQ(desc->currentIndex, 0);  // the first view that takes the focus
  shell::WindowListEntry* entry = nullptr;
  ASSERT_TRUE(shell::GetWindowListEntry(w, &entry, false));
  EXPECT_EQ(entry->updateData, desc);
  EXPECT_EQ(entry->eventData, desc);
  ASSERT_NE(entry->eventProc, nullptr);

  // The event procedure without an event lays the window out and redraws.
  entry->eventProc(nullptr, entry->eventData);
  EXPECT_EQ(desc->layouts, 2);
  EXPECT_NE(std::find(log.events.begin(), log.events.end(), "0: draw"), log.events.end());
  // With a key it dispatches through the handler.
  EventRecord tab = Event(keyDown, Point{0, 0}, 0, '\t');
  entry->eventProc(&tab, entry->eventData);
  EXPECT_EQ(desc->currentIndex, 1);

  shell::WindowUpdateProc update = entry->updateProc;
  // Kept as a number the compiler cannot follow: the procedure must find the
  // description gone by its address, never by reading it.
  volatile std::uintptr_t staleAddress = reinterpret_cast<std::uintptr_t>(desc);
  delete desc;
  ASSERT_TRUE(shell::GetWindowListEntry(w, &entry, false));
  EXPECT_EQ(GetWRefCon(w), 0);
  EXPECT_EQ(entry->updateProc, nullptr);
  EXPECT_EQ(entry->eventProc, nullptr);
  EXPECT_EQ(log.deleted, 2);
  // A procedure someone kept meanwhile finds no live description.
  update(w, reinterpret_cast<void*>(staleAddress));
}

TEST_F(WindowDescTest, MissingOrDamagedItemListBuildsNothing) {
  std::vector<UInt8> cut = DitlImage({{Rect{0, 0, 20, 80}, kButtonDialogItem, "OK"}});
  cut[1] = 2;  // three items announced, one there
  res.Add('DITL', 2003, cut);
  struct Case {
    SInt16 id;
    SInt32 answer;
  } cases[] = {{2002, kNoDialogItemList}, {2003, paramErr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TestDesc desc(&log, c.id);
    WindowRef w = NewWindow();
    EXPECT_EQ(desc.Attach(w), c.answer);
    EXPECT_EQ(desc.CountViews(), 0);
    EXPECT_EQ(desc.afterBuilds, 0);
    EXPECT_EQ(desc.layouts, 1);  // laid out all the same
    EXPECT_NE(desc.handler, nullptr);
    DisposeWindow(w);
  }
}

// -- Building from the item list --

TEST_F(WindowDescTest, BuildViewsMakesOneViewPerItemType) {
  const UInt8 off = kItemDisableBit;
  res.Add('DITL', 2010,
          DitlImage({
              {Rect{1, 1, 2, 2}, kUserDialogItem, ""},
              {Rect{10, 10, 30, 80}, UInt8(kButtonDialogItem | off), "Stop"},
              {Rect{10, 90, 30, 160}, kCheckBoxDialogItem, "Check"},
              {Rect{10, 170, 30, 240}, kRadioButtonDialogItem, "Radio"},
              {Rect{40, 10, 56, 100}, kStaticTextDialogItem, "Label"},
              {Rect{60, 10, 76, 100}, kEditTextDialogItem, "ignored"},
              {Rect{80, 10, 96, 100}, kEditTextDialogItem, "second"},
              {Rect{0, 0, 32, 32}, kIconDialogItem, std::string("\x03\x20", 2)},
              {Rect{0, 0, 20, 20}, kResourceControlDialogItem, std::string("\x00\x05", 2)},
              {Rect{100, 0, 101, 200}, kPictureDialogItem, std::string("\x03\x38", 2)},  // 824
              {Rect{110, 0, 150, 200}, kPictureDialogItem, std::string("\x03\x39", 2)},  // 825
              {Rect{160, 0, 161, 200}, kPictureDialogItem, std::string("\x03\x3A", 2)},  // 826
              {Rect{170, 0, 200, 30}, kPictureDialogItem, std::string("\x03\x3B", 2)},   // 827
              {Rect{210, 0, 211, 200}, kPictureDialogItem, std::string("\x03\x3C", 2)},  // 828
          }));
  TestDesc desc(&log, 2010);
  EXPECT_EQ(desc.BuildViews(Rect{0, 0, 300, 300}), 0);

  struct Case {
    OSType kind;
    Rect box;
    bool enabled;
    const char* title;
  } cases[] = {
      {'uItm', Rect{1, 1, 2, 2}, true, ""},
      {'push', Rect{10, 10, 30, 80}, false, "Stop"},
      {'chck', Rect{10, 90, 30, 160}, true, "Check"},
      {'rdio', Rect{10, 170, 30, 240}, true, "Radio"},
      {'sTxt', Rect{40, 10, 56, 100}, true, "Label"},
      {'Edit', Rect{60, 10, 76, 100}, true, ""},  // the item's text is not used
      {'Edit', Rect{80, 10, 96, 100}, true, ""},
      {'ICON', Rect{0, 0, 32, 32}, true, ""},
      // no view for the resource control
      {'Line', Rect{100, 0, 101, 200}, true, ""},
      {'Rect', Rect{110, 0, 150, 200}, true, ""},
      {'Line', Rect{160, 0, 161, 200}, true, ""},
      {'PICT', Rect{170, 0, 200, 30}, true, ""},
      {'Line', Rect{210, 0, 211, 200}, true, ""},
  };
  ASSERT_EQ(desc.CountViews(), SInt32(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    FakeView* view = desc.Fake(SInt16(i + 1));
    SCOPED_TRACE(KindName(c.kind) + " at " + std::to_string(i));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->kind, c.kind);
    EXPECT_EQ(view->index, SInt32(i));
    EXPECT_EQ(view->bounds.top, c.box.top);
    EXPECT_EQ(view->bounds.right, c.box.right);
    EXPECT_EQ(view->IsEnabled(), c.enabled);
    EXPECT_EQ(view->title, c.title);
    EXPECT_EQ(view->owner, &desc);
  }
  // The first edit text gets the text activation.
  EXPECT_EQ(desc.textView, desc.GetItem(6));
}

TEST_F(WindowDescTest, ItemStyleComesFromTheNamelessItemResource) {
  SInt16 interfaceFont = 0, interfaceSize = 0;
  GetInterfaceFont(&interfaceFont, &interfaceSize);
  struct Case {
    const char* name;
    std::vector<UInt8> image;  // empty: no resource
    AItemStyle expected;
  };
  AItemStyle defaults;
  defaults.font = interfaceFont;
  defaults.size = interfaceSize;
  AItemStyle given{4, 10, 2, 7, 3, true, 1, 8, 9, 11, 12, 13};
  AItemStyle interfaceFontFlagClear{
      interfaceFont, interfaceSize, 1, 7, 0, false, -1, 8, 9, 5, 6, 42};
  std::vector<Case> cases = {
      {"missing", {}, defaults},
      {"given", ItemImage(4, 10, 2, 3, 1, 11, 12, 13), given},
      {"interface font, wordB 0", ItemImage(-1, -1, 1, 0, -1, 5, 6, 42), interfaceFontFlagClear},
      {"too short", std::vector<UInt8>(21, 0x11), defaults},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    platform::test::ScratchResourceFile file;  // on top of the chain
    if (!c.image.empty()) {
      const SInt16 saved = CurResFile();
      UseResFile(file.RefNum());
      Handle h = NewHandle(Size(c.image.size()));
      std::memcpy(*h, c.image.data(), c.image.size());
      const UInt8 noName[1] = {0};
      AddResource(h, 'Item', SInt16(3000 + i), noName);
      UseResFile(saved);
    }
    TestDesc desc(&log);
    AItemStyle got;
    desc.GetItemStyle(1, &got);
    EXPECT_EQ(got.font, c.expected.font);
    EXPECT_EQ(got.size, c.expected.size);
    EXPECT_EQ(got.face, c.expected.face);
    EXPECT_EQ(got.wordB, c.expected.wordB);
    EXPECT_EQ(got.flag, c.expected.flag);
    EXPECT_EQ(got.justification, c.expected.justification);
    EXPECT_EQ(got.styleWordA, c.expected.styleWordA);
    EXPECT_EQ(got.styleWordB, c.expected.styleWordB);
    EXPECT_EQ(got.tag, c.expected.tag);
    if (!c.image.empty() && c.image.size() >= 22) {
      EXPECT_EQ(got.wordA, 7);
      EXPECT_EQ(got.wordC, 8);
      EXPECT_EQ(got.wordD, 9);
    }
  }
}

TEST_F(WindowDescTest, BuiltViewsCarryTheItemStyle) {
  const UInt8 noName[1] = {0};
  const std::vector<UInt8> image = ItemImage(4, 10, 2, 3, 1, 11, 12, 13);
  const SInt16 saved = CurResFile();
  UseResFile(res.RefNum());
  Handle h = NewHandle(Size(image.size()));
  std::memcpy(*h, image.data(), image.size());
  AddResource(h, 'Item', 3100, noName);
  UseResFile(saved);
  res.Add('DITL', 2011, DitlImage({{Rect{0, 0, 16, 80}, kStaticTextDialogItem, "A"}}));
  TestDesc desc(&log, 2011);
  ASSERT_EQ(desc.BuildViews(Rect{0, 0, 100, 100}), 0);
  FakeView* view = desc.Fake(1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->font, 4);
  EXPECT_EQ(view->size, 10);
  EXPECT_EQ(view->face, 2);
  EXPECT_EQ(view->justification, 1);
  EXPECT_EQ(view->tag, 13);
  EXPECT_EQ(view->styleWordA, 11);
  EXPECT_EQ(view->style.wordD, 9);
}

TEST_F(WindowDescTest, ViewsThatCannotBeMadeAreNotPlaced) {
  res.Add('DITL', 2012,
          DitlImage({{Rect{0, 0, 20, 80}, kButtonDialogItem, "A"},
                     {Rect{0, 0, 20, 80}, kCheckBoxDialogItem, "B"},
                     {Rect{0, 0, 20, 80}, kRadioButtonDialogItem, "C"}}));
  TestDesc desc(&log, 2012);
  desc.failingKinds = {'chck'};
  desc.unknownKinds = {'rdio'};
  ASSERT_EQ(desc.BuildViews(Rect{0, 0, 100, 100}), 0);
  EXPECT_EQ(desc.CountViews(), 1);
  EXPECT_EQ(log.deleted, 1);  // the check box that failed, not left behind

  SInt32 index = 7;
  EXPECT_EQ(desc.NewCheckBox(Rect{0, 0, 1, 1}, true, nullptr, nullptr, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(desc.NewRadioButton(Rect{0, 0, 1, 1}, true, nullptr, nullptr, &index), nullptr);
  EXPECT_EQ(index, -1);
  AView* button = desc.NewPushButton(Rect{0, 0, 1, 1}, true, nullptr, nullptr, &index);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(desc.CountViews(), 2);
}

// -- The view list --

TEST_F(WindowDescTest, AddViewAppendsOverwritesOrRefuses) {
  TestDesc desc(&log);
  FakeView* a = desc.Add('uItm', Rect{0, 0, 10, 10}, true, "a");
  desc.Add('uItm', Rect{0, 0, 10, 10}, true, "b");
  ASSERT_TRUE(desc.SetCurrentView(a));

  struct Case {
    SInt32 position;
    SInt32 answer;
    SInt32 count;
    int deleted;  // views deleted so far
  } cases[] = {
      {-1, 2, 3, 0},  // appended
      {0, 0, 3, 1},   // overwrites a, which goes
      {3, -1, 3, 1},  // past the end: nothing stored
      {-2, -1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    auto* view = new FakeView('uItm', &log);
    const SInt32 answer = desc.AddView(view, c.position);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(desc.CountViews(), c.count);
    EXPECT_EQ(log.deleted, c.deleted);
    if (answer >= 0) {
      EXPECT_EQ(desc.ViewAt(answer), view);
      EXPECT_EQ(view->index, answer);
    } else {
      delete view;
      --log.deleted;
    }
  }
  // The focus went with the overwritten view.
  EXPECT_EQ(desc.GetCurrentView(), nullptr);
}

TEST_F(WindowDescTest, ReplaceViewKeepsPlaceBoundsAndEnableState) {
  TestDesc desc(&log);
  desc.Add('uItm', Rect{0, 0, 10, 10}, true, "a");
  FakeView* b = desc.Add('uItm', Rect{20, 30, 40, 50}, false, "b");
  desc.Add('uItm', Rect{0, 0, 10, 10}, true, "c");
  desc.capturedView = b;
  desc.textView = b;

  AView* replaced = desc.ReplaceView(2, 'PICT');
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(log.deleted, 1);
  EXPECT_EQ(desc.GetItem(2), replaced);
  EXPECT_EQ(replaced->index, 1);
  EXPECT_EQ(replaced->kind, OSType('PICT'));
  EXPECT_EQ(replaced->bounds.left, 30);
  EXPECT_FALSE(replaced->IsEnabled());
  EXPECT_EQ(desc.capturedView, nullptr);
  EXPECT_EQ(desc.textView, nullptr);

  // A kind that gives no view leaves the slot empty; the old view goes.
  desc.unknownKinds = {'zzzz'};
  EXPECT_EQ(desc.ReplaceView(2, 'zzzz'), nullptr);
  EXPECT_EQ(log.deleted, 2);
  EXPECT_EQ(desc.CountViews(), 3);
  EXPECT_EQ(desc.GetItem(2), nullptr);
  // Item operations on the empty slot do nothing.
  EXPECT_EQ(desc.GetItemValue(2), -1);
  desc.SetItemValue(2, 1);
  desc.SetItemText(2, nullptr);
  desc.SetItemActive(2, false);
  EXPECT_EQ(desc.ReplaceView(2, 'PICT'), nullptr);
  EXPECT_EQ(desc.ReplaceView(9, 'PICT'), nullptr);
  // Focus walks step over the empty slot.
  desc.FocusNext();
  EXPECT_EQ(desc.currentIndex, 0);
  desc.FocusNext();
  EXPECT_EQ(desc.currentIndex, 2);
}

// -- Focus and keys --

TEST_F(WindowDescTest, TabAndShiftTabWrapOverViewsThatTakeTheFocus) {
  // Views: 0 focusable, 1 not, 2 focusable but disabled, 3 focusable but
  // inactive, 4 focusable.
  struct Case {
    const char* name;
    SInt16 from;
    UInt16 modifiers;
    SInt16 to;
  } cases[] = {
      {"forward", 0, 0, 4},
      {"forward wraps", 4, 0, 0},
      {"backward wraps", 0, shiftKey, 4},
      {"backward", 4, shiftKey, 0},
      {"from none forward", -1, 0, 0},
      {"from none backward", -1, shiftKey, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDesc desc(&log);
    desc.Add('uItm', Rect{0, 0, 10, 10});
    desc.Add('push', Rect{0, 0, 10, 10});
    desc.Add('uItm', Rect{0, 0, 10, 10}, false);
    desc.Add('uItm', Rect{0, 0, 10, 10})->SetActive(false);
    desc.Add('uItm', Rect{0, 0, 10, 10});
    if (c.from >= 0) {
      ASSERT_TRUE(desc.SetCurrentView(desc.ViewAt(c.from)));
    }
    desc.KeyDown(Event(keyDown, Point{0, 0}, c.modifiers, '\t'));
    EXPECT_EQ(desc.currentIndex, c.to);
    EXPECT_EQ(desc.closeState, kWindowRunning);
  }

  // No view takes the focus: it stays where it was (nowhere).
  TestDesc none(&log);
  none.Add('push', Rect{0, 0, 10, 10});
  none.Add('uItm', Rect{0, 0, 10, 10}, false);
  none.FocusNext();
  EXPECT_EQ(none.currentIndex, -1);
  none.FocusPrevious();
  EXPECT_EQ(none.currentIndex, -1);
  // A disabled view is refused, the current one accepted again.
  EXPECT_FALSE(none.SetCurrentView(none.ViewAt(1)));
  EXPECT_FALSE(none.SetCurrentView(none.ViewAt(0)));
  EXPECT_TRUE(none.SetCurrentView(nullptr));
}

TEST_F(WindowDescTest, ReturnAndEscapeCloseOnlyWhenTheViewLeavesTheKey) {
  struct Case {
    UInt8 key;
    bool viewTakes;
    SInt32 closeState;
  } cases[] = {
      {'\r', false, kClosedByReturn}, {27, false, kClosedByCloseBox}, {'\r', true, kWindowRunning},
      {27, true, kWindowRunning},     {'x', false, kWindowRunning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    TestDesc desc(&log);
    FakeView* view = desc.Add('Edit', Rect{0, 0, 10, 10});
    view->takesKeys = c.viewTakes;
    ASSERT_TRUE(desc.SetCurrentView(view));
    desc.KeyDown(Event(keyDown, Point{0, 0}, 0, 0x2500 | c.key));
    EXPECT_EQ(view->keys, std::vector<SInt16>{c.key});  // the low byte only
    EXPECT_EQ(desc.closeState, c.closeState);
  }
  // Without a current view the window has the key.
  TestDesc bare(&log);
  bare.KeyDown(Event(keyDown, Point{0, 0}, 0, '\r'));
  EXPECT_EQ(bare.closeState, kClosedByReturn);
}

TEST_F(WindowDescTest, EditCommandsGoToTheCurrentView) {
  TestDesc desc(&log);
  EXPECT_FALSE(desc.Cut());
  FakeView* view = desc.Add('Edit', Rect{0, 0, 10, 10}, true, "e");
  ASSERT_TRUE(desc.SetCurrentView(view));
  EXPECT_TRUE(desc.Cut());
  EXPECT_TRUE(desc.Copy());
  EXPECT_TRUE(desc.Paste());
  EXPECT_TRUE(desc.Clear());
  EXPECT_TRUE(desc.SelectAll());
  EXPECT_EQ(log.events, (std::vector<std::string>{"e: message -2", "e: message -3", "e: message -4",
                                                  "e: message -6", "e: message -5"}));
}

TEST_F(WindowDescTest, DeactivationKeepsTheFocusForTheNextActivation) {
  TestDesc desc(&log);
  desc.Add('uItm', Rect{0, 0, 10, 10}, true, "a");
  FakeView* b = desc.Add('uItm', Rect{0, 0, 10, 10}, true, "b");
  ASSERT_TRUE(desc.SetCurrentView(b));
  desc.ActivateViews(false);
  EXPECT_EQ(desc.GetCurrentView(), nullptr);
  EXPECT_EQ(desc.savedFocus, b);
  desc.ActivateViews(true);
  EXPECT_EQ(desc.GetCurrentView(), b);
  EXPECT_EQ(desc.savedFocus, nullptr);
  EXPECT_EQ(log.events, (std::vector<std::string>{"a: deactivate", "b: deactivate", "a: activate",
                                                  "b: activate"}));
}

// -- Clicks, mouse-ups and the wheel --

TEST_F(WindowDescTest, ClicksReachTheTopmostEnabledViewOnce) {
  struct Case {
    const char* name;
    bool enabled;
    bool controlLike;
    bool tracks;
    std::vector<std::string> events;  // the click and its mouse-up
    SInt16 focus;
  } cases[] = {
      {"plain view", true, false, false, {"top: click", "top: clicked"}, 1},
      {"control reports itself once", true, true, false, {"top: click", "top: clicked"}, 1},
      {"tracking view", true, false, true, {"top: click", "top: dragged", "top: up"}, 1},
      // A disabled view is not hit: the click goes to the view under it.
      {"disabled on top", false, false, false, {"under: click", "under: clicked"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.events.clear();
    WindowRef w = ShownWindow();
    TestDesc desc(&log);
    desc.window = w;
    desc.Add('uItm', Rect{0, 0, 100, 100}, true, "under");
    FakeView* top = desc.Add('uItm', Rect{10, 10, 50, 50}, c.enabled, "top");
    top->controlLike = c.controlLike;
    top->tracksClicks = c.tracks;

    desc.ContentClick(Event(mouseDown, Global(Point{20, 20})));
    desc.MouseMoved(Point{21, 21});
    desc.MouseUp(Event(mouseUp, Global(Point{21, 21})));
    std::vector<std::string> expected = c.events;
    // Plain and control clicks leave nothing tracked, so the mouse is
    // followed only for the tracking view.
    if (!c.tracks) {
      std::vector<std::string> got;
      for (const std::string& e : log.events)
        if (e.find("dragged") == std::string::npos) got.push_back(e);
      EXPECT_EQ(got, expected);
    } else {
      EXPECT_EQ(log.events, expected);
    }
    EXPECT_EQ(desc.currentIndex, c.focus);
    EXPECT_EQ(desc.capturedView, nullptr);
    EXPECT_FALSE(desc.tracking);
    DisposeWindow(w);
  }

  // A click where no view is hit does nothing; neither does a disabled
  // view alone.
  log.events.clear();
  WindowRef w = ShownWindow();
  TestDesc desc(&log);
  desc.window = w;
  desc.Add('uItm', Rect{10, 10, 50, 50}, false, "off");
  desc.ContentClick(Event(mouseDown, Global(Point{20, 20})));
  desc.ContentClick(Event(mouseDown, Global(Point{80, 80})));
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(desc.currentIndex, -1);
  EXPECT_EQ(desc.capturedView, nullptr);
}

TEST_F(WindowDescTest, TheWheelGoesToTheTopmostViewUnderTheMouse) {
  WindowRef w = ShownWindow();
  TestDesc desc(&log);
  desc.window = w;
  desc.Add('uItm', Rect{0, 0, 100, 100}, true, "under");
  desc.Add('uItm', Rect{10, 10, 50, 50}, true, "top");
  desc.Wheel(Event(kMouseWheelEvent, Global(Point{20, 20}), 0, UInt32(-3)));
  desc.Wheel(Event(kMouseWheelEvent, Global(Point{80, 80}), 0, 2));
  desc.Wheel(Event(kMouseWheelEvent, Global(Point{180, 180}), 0, 2));
  EXPECT_EQ(log.events, (std::vector<std::string>{"top: wheel -3", "under: wheel 2"}));
}

TEST_F(WindowDescTest, TheViewUnderTheMouseChoosesTheCursorOnlyInTheFrontWindow) {
  WindowRef w = ShownWindow();
  TestDesc desc(&log);
  desc.window = w;
  desc.Add('uItm', Rect{0, 0, 100, 100}, true, "plain");
  desc.Add('uItm', Rect{10, 10, 50, 50}, true, "tracker")->tracksCursor = true;
  desc.Add('uItm', Rect{60, 60, 80, 80}, false, "off")->tracksCursor = true;
  // The shell sets a cursor only over the running process's own windows.
  shell::SetWindowProcess(w, shell::GetCurrentProcessNumber());

  Cursor notArrow;
  std::memset(&notArrow, 0x55, sizeof notArrow);
  SetCursor(&notArrow);
  ASSERT_FALSE(platform::sim::CursorIsArrow());
  desc.MouseMoved(Point{20, 20});
  EXPECT_EQ(log.events, std::vector<std::string>{"tracker: cursor"});
  // A view that does not track the cursor gets the arrow; so does a
  // disabled tracker, which the mouse does not hit.
  log.events.clear();
  desc.MouseMoved(Point{90, 90});
  desc.MouseMoved(Point{70, 70});
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(platform::sim::CursorIsArrow());

  // Behind another window the description leaves the cursor alone.
  WindowRef other = ShownWindow();
  SelectWindow(other);
  desc.MouseMoved(Point{20, 20});
  EXPECT_TRUE(log.events.empty());

  // The idle pass gives the current view its idle time.
  ASSERT_TRUE(desc.SetCurrentView(desc.ViewAt(1)));
  desc.NullEvent();
  EXPECT_EQ(log.events, std::vector<std::string>{"tracker: idle"});
}

TEST_F(WindowDescTest, DrawAllDrawsTheViewsInTheVisibleArea) {
  WindowRef w = ShownWindow();  // 300 wide, 200 high
  TestDesc desc(&log);
  desc.window = w;
  desc.Add('uItm', Rect{10, 10, 50, 50}, true, "in");
  desc.Add('uItm', Rect{500, 500, 520, 520}, true, "outside");
  desc.Add('uItm', Rect{190, 290, 260, 360}, true, "overlapping");
  GrafPtr before = nullptr;
  GetPort(&before);
  desc.DrawAll();
  EXPECT_EQ(log.events, (std::vector<std::string>{"in: draw", "overlapping: draw"}));
  GrafPtr after = nullptr;
  GetPort(&after);
  EXPECT_EQ(after, before);
}

// The application's own resources give a plain kit window ('stdw') an
// empty item list and the default item style.
TEST_F(WindowDescTest, PlainWindowBuildsFromTheApplicationResources) {
  const char* path = std::getenv("Q7_RESOURCE_FILE");
  if (!path) GTEST_SKIP() << "Q7_RESOURCE_FILE is not set";
  const SInt16 app = platform::OpenResFileAtPath(path, fsRdPerm);
  ASSERT_GT(app, 0);
  shell::VMsgHandler* made = NewStandardWindowDesc();
  auto* desc = static_cast<AWindowDesc*>(made);
  WindowRef w = NewWindow();
  EXPECT_EQ(desc->Attach(w), 0);
  EXPECT_EQ(desc->CountViews(), 0);
  AItemStyle style;
  desc->GetItemStyle(1, &style);
  SInt16 font = 0, size = 0;
  GetInterfaceFont(&font, &size);
  EXPECT_EQ(style.font, font);
  EXPECT_EQ(style.size, size);
  EXPECT_EQ(style.face, 0);
  EXPECT_EQ(style.wordB, -1);
  EXPECT_FALSE(style.flag);
  EXPECT_EQ(style.styleWordA, -1);
  EXPECT_EQ(style.tag, 0);
  delete desc;
  CloseResFile(app);
}

// -- ADialWindowDesc --

TEST_F(WindowDescTest, DialogDescriptionTakesNoWindowWithoutADialog) {
  ADialWindowDesc desc(nullptr);
  EXPECT_EQ(desc.window, nullptr);
  EXPECT_EQ(desc.CountViews(), 0);
  EXPECT_EQ(desc.currentIndex, -1);
}

}  // namespace
}  // namespace debugger

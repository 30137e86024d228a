/*
 * Drives whole watch lists, placed in a real kit window, and checks what their rows show, what
 * they save and what they tell their window. The fixture gives the running process two known
 * variables, can make a second process with a same-named variable, and keeps a baseline of live
 * items that every case must return to once its window description is deleted. Small helpers read
 * the rows back through the tree engine, so expectations are written as labels, values or category
 * kinds. Mouse, menu, clipboard, clock and memory failures are simulated, and most of that state
 * is global, so it must be set before the call under test and reset afterwards.
 */
#include "debugger/ui/AWatchView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debugger/ATaskSwitcher.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/APropertyMenuHandler.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "debugger/ui/TreeListViewForTests.h"
#include "debugger/watches/AWatchCategory.h"
#include "debugger/watches/WatchStreams.h"
#include "debugger/watches/WatchTestFixture.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/StringLists.h"
#include "language/core/VariableAccess.h"
#include "language/ui/LanguageMenus.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/Scrap.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/ProcessContextTable.h"
#include "shell/SchedulerAccounting.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {
namespace watch_view_test {

using language::AWatch;
using language::AWatchRef;
using language::test::MakeLongint;
using language::test::MakeLongintArray;
using test::PStr;
using Texts = std::vector<std::pair<std::string, std::string>>;
using Labels = std::vector<std::string>;

const Str255 kNoTitle = {0};

// The test class derives from the watch fixture and not from AppResourcesTest, so this using
// declaration in a struct makes the path function callable from outside that class.
struct WatchViewResources : AppResourcesTest {
  using AppResourcesTest::ResourceFilePath;
};

// A window description that keeps what its views send it; an item sent
// with kWatchAddItemMessage is taken (and deleted) here.
class RecordingDesc : public AWindowDesc {
 public:
  // Ownership of the item comes in with word1, so the label must be read before the unique_ptr
  // deletes it at the end of the block.
  bool DoMessage(SInt32 message, MsgWord word1, MsgWord word2) override {
    messages.push_back(message);
    if (message == kWatchAddItemMessage) {
      std::unique_ptr<AWatch> item(reinterpret_cast<AWatch*>(word1));
      Str255 label = {0};
      item->GetLabel(label, 256, nullptr, 0);
      addedLabels.push_back(language::test::Str(label));
    }
    (void)word2;
    // True tells the view that the item was taken. Answering false after deleting it here would
    // have the view delete the same item a second time.
    return true;
  }
  // Holds each message in order of arrival, so a comparison with the whole vector also proves that
  // nothing else was sent.
  std::vector<SInt32> messages;
  Labels addedLabels;
};

// Watch lists in a kit window over the watch fixture's process (its
// variables, tables and call chain), with the application's compiled
// resources current for the menus and the lists' words, on a virtual clock.
class WatchViewTest : public test::WatchFixture {
 protected:
  // The order matters: the clock and the resource file are in place before any list exists, and
  // the item baseline is taken before the first row is made.
  void SetUp() override {
    WatchFixture::SetUp();
    platform::SetClock(&clock_);
    realRes_ = platform::OpenResFileAtPath(WatchViewResources::ResourceFilePath(), fsRdPerm);
    ASSERT_GT(realRes_, 0);
    // Current even when an earlier case left the file open.
    UseResFile(realRes_);
    shell::AppGlobals().applicationResFile = realRes_;
    // Forgets string lists cached by an earlier case, so that the words are read from the file
    // just made current.
    ResetStringListCache();
    Rect r{40, 40, 440, 540};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window_), noErr);
    desc_ = new RecordingDesc;
    desc_->Attach(window_);
    // Makes the window's port current; the tests' local to global conversions depend on it.
    SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window_)));
    baseItems_ = language::LiveWatchItemCount();
    // These two values carry many expectations further down: vCount+1 shows 2, vCount*2 shows 2,
    // and vName+"!" shows "n!".
    Put("vCount", MakeLongint(1));
    Put("vName", language::test::MakeText("n"));
  }
  // Deleting the description has to come first: the tests never delete their views, so the item
  // count returns to the baseline only if the views and their rows go with it. The window, the
  // other processes and the simulated state are taken down after that.
  void TearDown() override {
    delete desc_;
    desc_ = nullptr;
    EXPECT_EQ(language::LiveWatchItemCount(), baseItems_) << "rows kept their items";
    DisposeWindow(window_);
    // A case may already have ended one of these processes itself; the second call then finds no
    // context and does nothing.
    for (SInt16 slot : others_) EndOtherProcess(slot);
    shell::SetTimingStatsEnabled(false);
    DisposePropertyMenus();
    platform::sim::ResetScrap();
    platform::sim::ResetMenus();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    // Takes the clock out of use before the fixture object, which owns it, is destroyed.
    platform::SetClock(nullptr);
    WatchFixture::TearDown();
  }

  AWatchView* Place(bool editable, bool frames = true) {
    // The raw pointer is handed to the description through Init and is not deleted by the caller.
    // The rectangle is given as top, left, bottom, right, so the points (20, 20) and (60, 60) used
    // by the tests lie inside the view.
    auto* view = new AWatchView(editable, frames);
    EXPECT_GE(view->Init(desc_, Rect{10, 10, 380, 480}, true, kNoTitle, nullptr, -1), 0);
    EXPECT_NE(view->treeView, nullptr);
    return view;
  }
  // Another process with its own variable table, holding vCount = value.
  SInt16 OtherProcess(SInt32 value) {
    const SInt16 slot = shell::TakeContextSlot();
    EXPECT_GT(slot, 0);
    // Noted before anything else is done with the slot, so TearDown ends the process even when a
    // later expectation fails.
    others_.push_back(slot);
    shell::taskuser* ctx = shell::GetContextAt(slot);
    ctx->variables = NewProcessVariableTable();
    // While this object lives, Put writes to the other process's table; its end at the return
    // makes the former process current again. Without it the new vCount would overwrite the
    // running process's own.
    ATaskSwitcher in(slot);
    EXPECT_TRUE(in.Switched());
    // The name is the same as in the running process but the value differs, so a row read from the
    // wrong process shows at once.
    Put("vCount", MakeLongint(value));
    Put("vList", MakeLongintArray({7, 8, 9}));
    return slot;
  }

  // The other process ends: its context goes, with its variable table.
  static void EndOtherProcess(SInt16 slot) {
    shell::taskuser* ctx = shell::GetContextAt(slot);
    if (!ctx) return;
    ReleaseProcessVariableTable(ctx->variables);
    // Cleared before the context is released, so the context does not go on pointing at a table
    // that has been given up.
    ctx->variables = nullptr;
    shell::ReleaseProcessContext(slot);
  }
  static ATreeView_Mac* Engine(AWatchView* view) { return test::TreeEngineOf(view); }
  static std::vector<SInt32> TopRows(AWatchView* view) {
    std::vector<SInt32> rows;
    // Row -1 as the parent stands for the top level, and a negative row ends the walk.
    for (SInt32 r = view->FirstChild(-1); r >= 0; r = view->NextSibling(r)) rows.push_back(r);
    return rows;
  }
  // Returns the rows that exist under a row whether or not it is expanded, so the fixed children
  // of a collapsed category are found here although Shown leaves them out.
  static std::vector<SInt32> Children(AWatchView* view, SInt32 row) {
    std::vector<SInt32> rows;
    for (SInt32 r = view->FirstChild(row); r >= 0; r = view->NextSibling(r)) rows.push_back(r);
    return rows;
  }
  static std::string Label(AWatchView* view, SInt32 row) {
    Texts texts;
    UInt8 text[256];
    TreeItemInfo info;
    info.text = text;
    // The length goes in as the room in the buffer and comes back as the length of the text, which
    // is why the string is built from it and not up to a terminator.
    info.textLength = 255;
    EXPECT_TRUE(TreeGetItemInfo(view->treeView, row, &info));
    return std::string(reinterpret_cast<char*>(text), size_t(info.textLength));
  }
  static Labels ChildLabels(AWatchView* view, SInt32 row) {
    Labels labels;
    for (SInt32 r : Children(view, row)) labels.push_back(Label(view, r));
    return labels;
  }
  static Labels TopLabels(AWatchView* view) {
    Labels labels;
    for (SInt32 r : TopRows(view)) labels.push_back(Label(view, r));
    return labels;
  }
  static Texts Shown(AWatchView* view) {
    Texts texts;
    // Children of expanded rows are in the result too, so an index into it equals a top-level
    // position only while no earlier row is expanded.
    view->CollectRowTexts(&texts);
    return texts;
  }
  // The category kinds of the top-level rows (0 for other items).
  static std::vector<SInt32> TopKinds(AWatchView* view) {
    // The row's reference is its 32-bit item id. Decoding it gives a holder that lives for one
    // pass of the loop, so the use it takes is given back and the item counts stay right. The cast
    // yields null for an item that is no category, hence the 0.
    std::vector<SInt32> kinds;
    for (SInt32 r : TopRows(view)) {
      TreeItemInfo info;
      AWatchRef holder;
      EXPECT_TRUE(TreeGetItemInfo(view->treeView, r, &info));
      EXPECT_TRUE(DecodeWatchItemID(UInt32(info.reference), &holder));
      auto* category = dynamic_cast<AWatchCategory*>(holder.Get());
      kinds.push_back(category ? category->Kind() : 0);
    }
    return kinds;
  }
  static SInt32 RowLabelled(AWatchView* view, const std::string& label) {
    for (SInt32 r : TopRows(view))
      if (Label(view, r) == label) return r;
    // Select refuses a negative row, so a label that is not found fails the test there.
    return -1;
  }
  static void Select(AWatchView* view, SInt32 row, bool secondColumn = false) {
    // A fatal assertion leaves only this helper: the caller runs on with the old selection, though
    // the test is marked as failed.
    ASSERT_GE(row, 0);
    Engine(view)->SelectRow(row, 0, secondColumn);
  }
  // Types the text into the row's column in place; false when the edit
  // would not start.
  static bool EditRow(AWatchView* view, SInt32 row, bool secondColumn, const std::string& text) {
    return test::EditTreeRow(view, row, secondColumn, text);
  }
  static SInt32 AddText(AWatchView* view, const std::string& text) {
    // The length is passed along, so no terminator is needed and an empty string arrives as length
    // 0.
    return view->AddWatchText(text.data(), SInt32(text.size()));
  }
  static SInt32 AddCategory(AWatchView* view, SInt32 kind) {
    // AddWatch leaves the item with its caller, so the template is deleted here on return while
    // the row lives on.
    std::unique_ptr<AWatch> node(NewWatchOfType(language::kWatchCategory, kind));
    return view->AddWatch(node.get());
  }
  static std::string ScrapText(OSType type) {
    ScrapRef scrap = nullptr;
    EXPECT_EQ(GetCurrentScrap(&scrap), noErr);
    Size size = 0;
    // A word that no flavour in these tests holds, so an absent flavour can be told from one that
    // is present but empty.
    if (GetScrapFlavorSize(scrap, type, &size) != noErr) return "<none>";
    std::string bytes(size_t(size), '\0');
    EXPECT_EQ(GetScrapFlavorData(scrap, type, &size, bytes.data()), noErr);
    return bytes;
  }

  platform::ManualClock clock_;
  SInt16 realRes_ = 0;
  WindowRef window_ = nullptr;
  RecordingDesc* desc_ = nullptr;
  SInt32 baseItems_ = 0;
  // Slots made by OtherProcess, ended by TearDown once the views are gone.
  std::vector<SInt16> others_;
};

TEST_F(WatchViewTest, StartsWithItsOptionsAndTitles) {
  AWatchView* a = Place(true);
  AWatchView* b = Place(false, false);
  EXPECT_EQ(a->GetDisplayOptions(), kWatchShowIconsOption | kWatchEditableOption);
  EXPECT_EQ(b->GetDisplayOptions(), kWatchShowIconsOption);
  // The two words differ in one bit, 0x10, the delete keys that only an editable list has: 0x6B |
  // 0x10 = 0x7B.
  EXPECT_EQ(a->treeOptions, 0x7Bu);
  EXPECT_EQ(b->treeOptions, 0x6Bu);
  EXPECT_TRUE(a->ShowsFrames());
  EXPECT_FALSE(b->ShowsFrames());
  Str255 first = {0}, second = {0};
  a->GetHeaderTitles(first, second, 256);
  EXPECT_EQ(language::test::Str(first), "Expression");
  EXPECT_EQ(language::test::Str(second), "Value");
  // The saved word comes back whole, except whether the list is editable,
  // which its engine was made with.
  b->SetDisplayOptions(0x3F);
  // The editable bit, 0x08, is kept from the list and not taken from the word: 0x3F without it is
  // 0x37 here, while the editable list below keeps 0x08 even when given 0.
  EXPECT_EQ(b->GetDisplayOptions(), 0x37u);
  a->SetDisplayOptions(0);
  EXPECT_EQ(a->GetDisplayOptions(), UInt32(kWatchEditableOption));
}

TEST_F(WatchViewTest, BuildTopLevelOrdersTheCategoryNodes) {
  struct Case {
    const char* name;
    bool frames;
    bool native;
    bool timing;
    bool userRowFirst;
    std::vector<SInt32> kinds;  // those NewWatchOfType makes, in this order
  };
  // The kinds that every case shares, in tree order. The helper below puts the case's leading
  // kinds before them and the statistics kinds after them, so with({2}, {27, 26, 25}) describes a
  // list without frames while timing is on.
  const std::vector<SInt32> common = {13, 7, 8, 9, 10, 11, 12, 28, 14};
  const auto with = [&](std::vector<SInt32> head, std::vector<SInt32> tail = {}) {
    head.insert(head.end(), common.begin(), common.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  for (const Case& c : {
           Case{"with frames", true, false, false, false, with({1, 2})},
           Case{"without frames", false, false, false, false, with({2})},
           Case{"a native code module", true, true, false, false, with({1})},
           Case{"timing on", false, false, true, false, with({2}, {27, 26, 25})},
           Case{"after the user's rows", false, false, false, true, with({0, 2})},
       }) {
    SCOPED_TRACE(c.name);
    // The hook is global, so each case sets it one way or the other; a value left from the native
    // case would take the variables node out of the next one.
    if (c.native)
      CurrentDebuggerHooks().codeRunnerInstalled = [] { return true; };
    else
      CurrentDebuggerHooks().codeRunnerInstalled = nullptr;
    // Must be set before BuildTopLevel, which decides by this switch whether the statistics nodes
    // are added.
    shell::SetTimingStatsEnabled(c.timing);
    AWatchView* view = Place(false, c.frames);
    // A variable row reads as kind 0, so the expected list beginning 0, 2 shows that the category
    // nodes go after rows already there.
    if (c.userRowFirst) {
      ASSERT_GE(AddText(view, "vCount"), 0);
    }
    view->BuildTopLevel();
    std::vector<SInt32> expected;
    // Kinds for which NewWatchOfType gives null are left out of the expectation; the 0 of the
    // user's row is kept without asking.
    for (SInt32 kind : c.kinds) {
      std::unique_ptr<AWatch> made(kind ? NewWatchOfType(language::kWatchCategory, kind) : nullptr);
      if (kind == 0 || made) expected.push_back(kind);
    }
    EXPECT_EQ(TopKinds(view), expected);
    // Built again, every node is found: nothing doubles.
    view->BuildTopLevel();
    EXPECT_EQ(TopKinds(view), expected);
    // A fixed node comes with its children.
    const auto kinds = TopKinds(view);
    // The index serves both vectors because TopKinds and TopRows walk the same top-level rows in
    // the same order. The node was not expanded by the test, so these children come from the build
    // itself.
    for (size_t i = 0; i < kinds.size(); ++i)
      if (kinds[i] == kWatchKindVariables) {
        EXPECT_EQ(ChildLabels(view, TopRows(view)[i]),
                  (Labels{"Interprocess variables", "Process variables"}));
      }
    // Deletes the list together with its description, so the next case starts in an empty window.
    delete desc_;
    desc_ = new RecordingDesc;
    desc_->Attach(window_);
  }
  // Leaves no hook behind for the tests that run after this one.
  CurrentDebuggerHooks().codeRunnerInstalled = nullptr;
}

TEST_F(WatchViewTest, RowEventsServeTheListsProcess) {
  const SInt16 other = OtherProcess(5);
  // Kept to show that drawing another process's rows puts the running process's globals back.
  void* const ownTable = platform::gProcessGlobals.processVariables;
  AWatchView* a = Place(true);
  AWatchView* b = Place(false);
  // Must come before the texts are added: the names are looked up in the list's process, and vList
  // exists only in the other one.
  a->SetProcess(other);
  EXPECT_EQ(a->GetProcess(), other);
  const SInt32 count = AddText(a, "vCount");
  const SInt32 list = AddText(a, "vList");
  const SInt32 constant = AddText(b, "vCount");
  ASSERT_GE(count, 0);
  ASSERT_GE(list, 0);
  ASSERT_GE(constant, 0);
  const SInt32 tables = AddCategory(a, kWatchKindTables);
  // Taken with the array collapsed, so the counts below measure just the element rows that come
  // and go.
  const SInt32 idsBefore = a->ItemIDs().Count();

  // 4: the texts, each list from its own process; the running process's
  // globals are its own again afterwards.
  EXPECT_EQ(Shown(a)[0], (std::pair<std::string, std::string>{"vCount", "5"}));
  EXPECT_EQ(Shown(b)[0], (std::pair<std::string, std::string>{"vCount", "1"}));
  EXPECT_EQ(platform::gProcessGlobals.processVariables, ownTable);
  // Every switch made while the texts were read has been undone.
  EXPECT_EQ(TaskSwitchNesting(), 0);
  a->DoMessage(kWatchToggleTypesCommand);
  // Shows only that the label changed. The option is then toggled back, since the later
  // comparisons expect plain labels.
  EXPECT_NE(Shown(a)[0].first, "vCount");
  a->DoMessage(kWatchToggleTypesCommand);

  // 1 and 0: the other process's array expands into its elements and
  // collapses without them; 6 takes each element row's item with it.
  a->SetExpanded(list, true);
  // The selected element, then elements 0 to 3.
  EXPECT_EQ(Children(a, list).size(), 5u);
  // Entry 0 is vCount, 1 the array, 2 the selected element, 3 element 0 and 4 element 1, the first
  // of the values 7, 8 and 9.
  EXPECT_EQ(Shown(a)[4].second, "7");
  EXPECT_EQ(a->ItemIDs().Count(), idsBefore + 5);
  a->SetExpanded(list, false);
  EXPECT_TRUE(Children(a, list).empty());
  EXPECT_EQ(a->ItemIDs().Count(), idsBefore);

  // 2: only the editable list's items that are no category; 3: values of
  // items that take one.
  struct Edit {
    const char* name;
    AWatchView* view;
    SInt32 row;
    bool second;
    bool starts;
  };
  for (const Edit& e : {
           Edit{"a variable's label", a, count, false, true},
           Edit{"a category's label", a, tables, false, false},
           Edit{"a label in the category tree", b, constant, false, false},
           Edit{"a variable's value", a, count, true, true},
           Edit{"a table's value", a, tables, true, false},
       }) {
    SCOPED_TRACE(e.name);
    // The selection decides which column BeginEdit works on, so it has to be made first.
    Engine(e.view)->SelectRow(e.row, 0, e.second);
    EXPECT_EQ(Engine(e.view)->BeginEdit(e.row), e.starts);
    // Also runs for rows that refused to start; an edit left open would reach into the next case.
    Engine(e.view)->EndEdit(true);
  }

  // The list's process ended: its rows read nothing, collapsing still
  // lets rows go, and deleting them gives their items up.
  a->SetExpanded(list, true);
  // Ended while the list still follows it and the array is expanded, which is the state the next
  // steps depend on.
  EndOtherProcess(other);
  EXPECT_EQ(Shown(a)[0], (std::pair<std::string, std::string>{"", ""}));
  Engine(a)->SelectRow(count, 0, false);
  EXPECT_FALSE(Engine(a)->BeginEdit(count));
  a->Idle();
  EXPECT_FALSE(a->IsExpanded(list));
  EXPECT_TRUE(Children(a, list).empty());
  a->DeleteAllRows();
  // Rows have to give up their item ids even though the process they belonged to is gone.
  EXPECT_EQ(a->ItemIDs().Count(), 0);
}

TEST_F(WatchViewTest, MovingTheDividerRedrawsTheColumnTitles) {
  AWatchView* a = Place(true);
  AddText(a, "vCount");
  const Rect divider = Engine(a)->GetDividerRect();
  // The mouse path is queued in global coordinates, while the divider and Click use the window's
  // local ones.
  const auto global = [](Point p) {
    LocalToGlobal(&p);
    return p;
  };
  // A point holds its vertical part first: 20 below the divider's top and one pixel inside its
  // left edge. The target keeps the height and lies 50 pixels further left.
  const Point grab{SInt16(divider.top + 20), SInt16(divider.left + 1)};
  const Point moved{grab.v, SInt16(grab.h - 50)};
  // Clears the update caused by adding the row, so that what is pending later comes from the drag.
  shell::DropWindowUpdateRecord(window_);
  // Queued before Click because the drag is followed inside that call: pressed at the start, still
  // pressed at the target, then released there.
  platform::sim::QueueMousePath(
      {{global(grab), true, 1}, {global(moved), true, 1}, {global(moved), false, 1}});
  a->Click(grab, 0, false);
  EXPECT_EQ(Engine(a)->GetDividerRect().left, divider.left - 50);
  Rect header;
  a->GetHeaderAndListRects(&header, nullptr);
  RgnHandle pending = shell::GetWindowUpdateRegion(window_);
  ASSERT_NE(pending, nullptr);
  // RectInRgn answers true when the rectangle meets the region, so this asks that the titles are
  // touched, not that they are wholly covered.
  EXPECT_TRUE(RectInRgn(&header, pending));
  EXPECT_EQ(Shown(a)[0], (std::pair<std::string, std::string>{"vCount", "1"}));
}

TEST_F(WatchViewTest, TypedTextsMakeItemsAndSetValues) {
  AWatchView* a = Place(true);
  const SInt32 row = AddText(a, "vCount");
  ASSERT_GE(row, 0);
  // The baseline for the label edits: a row that takes a new item must let the old one go, so the
  // number stays the same.
  const SInt32 items = language::LiveWatchItemCount();

  // A label naming something else: the row shows that from now on; the
  // old item goes.
  ASSERT_TRUE(EditRow(a, row, false, "vName"));
  EXPECT_EQ(Shown(a)[0].first, "vName");
  EXPECT_EQ(language::LiveWatchItemCount(), items);
  // A label that names nothing leaves the row as it was.
  ASSERT_TRUE(EditRow(a, row, false, ""));
  EXPECT_EQ(Shown(a)[0].first, "vName");
  // An expression.
  ASSERT_TRUE(EditRow(a, row, false, "vCount+1"));
  EXPECT_EQ(Shown(a)[0], (std::pair<std::string, std::string>{"vCount+1", "2"}));
  // Labels were edited three times by now, and the window heard nothing: only a typed value is
  // reported.
  EXPECT_TRUE(desc_->messages.empty());

  // A value: the variable takes it and the window hears of it once the
  // edit is over.
  ASSERT_TRUE(EditRow(a, row, false, "vCount"));
  ASSERT_TRUE(EditRow(a, row, true, "42"));
  // Reads the variable itself and not the row, so the value is known to have reached the process.
  EXPECT_EQ(language::test::GetVariable("vCount").longint, 42);
  // One message for the one value typed, with none from the label edits before it.
  EXPECT_EQ(desc_->messages, std::vector<SInt32>{kWatchValueChangedMessage});
  EXPECT_EQ(Shown(a)[0].second, "42");
}

TEST_F(WatchViewTest, CommandsChangeTheRowsAndOptions) {
  struct Case {
    const char* name;
    bool editable;
    SInt32 command;
    UInt32 optionsAfter;  // display options without the editable bit
    // For commands 13 and 35 the 0 is no expected count: those cases only ask that the rows grew.
    // A 0 also skips the check of the Tables node, which command 12 has deleted.
    size_t rowsAfter;     // top-level rows
    bool expandedAfter;   // the Tables node
    bool editingAfter;
  };
  const UInt32 icons = kWatchShowIconsOption;
  for (const Case& c : {
           Case{"12 deletes all", true, 12, icons, 0, false, false},
           Case{"12 only in an editable list", false, 12, icons, 3, true, false},
           Case{"13 builds the top level", false, 13, icons, 0, true, false},
           Case{"14 a new expression", true, 14, icons, 4, true, true},
           Case{"14 only in an editable list", false, 14, icons, 3, true, false},
           Case{"15 collapses all", false, 15, icons, 3, false, false},
           Case{"16 expands all", true, 16, icons, 3, true, false},
           Case{"17 types", false, 17, icons | kWatchShowTypesOption, 3, true, false},
           Case{"18 numbers", false, 18, icons | kWatchShowNumbersOption, 3, true, false},
           Case{"19 icons", true, 19, 0, 3, true, false},
           Case{"20 sort, collapsing", false, 20, icons | kWatchSortByNameOption, 3, false, false},
           Case{"25 hexadecimal", false, 25, icons | kWatchHexadecimalOption, 3, true, false},
           Case{"35 timing", false, 35, icons, 0, true, false},
       }) {
    SCOPED_TRACE(c.name);
    // Command 35 toggles a program-wide switch, so each case has to start with it off.
    shell::SetTimingStatsEnabled(false);
    AWatchView* view = Place(c.editable);
    const SInt32 tables = AddCategory(view, kWatchKindTables);
    AddText(view, "vCount");
    AddText(view, "vName");
    // Expanded beforehand, so that a command which collapses can be told from one that leaves the
    // rows alone.
    view->SetExpanded(tables, true);
    const SInt32 rowsBefore = SInt32(TopRows(view).size());
    // True is also expected for commands 12 and 14 in a list that is not editable: the message
    // counts as handled although nothing changes.
    EXPECT_TRUE(view->DoMessage(c.command));
    EXPECT_EQ(view->GetDisplayOptions() & ~UInt32(kWatchEditableOption), c.optionsAfter);
    if (c.command == 13 || c.command == 35) {
      // The category nodes were added after the three rows.
      EXPECT_GT(TopRows(view).size(), size_t(rowsBefore));
      if (c.command == 35) {
        EXPECT_TRUE(shell::TimingStatsEnabled());
        // Made only to learn whether the statistics kinds can be built at all; without it the
        // check for kinds 25 to 27 is skipped.
        std::unique_ptr<AWatch> scheduler(NewWatchOfType(language::kWatchCategory, 27));
        if (scheduler) {
          const std::vector<SInt32> kinds = TopKinds(view);
          for (SInt32 kind : {25, 26, 27})
            EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
        }
      }
    } else {
      EXPECT_EQ(TopRows(view).size(), c.rowsAfter);
    }
    if (c.rowsAfter > 0) {
      EXPECT_EQ(view->IsExpanded(tables), c.expandedAfter);
    }
    EXPECT_EQ(Engine(view)->IsEditing(), c.editingAfter);
    if (c.editingAfter) {
      // The new expression must be the last row, selected and in edit at once, so that typing goes
      // straight into its label.
      EXPECT_EQ(view->GetFirstSelectedRow(), TopRows(view).back());
      EXPECT_EQ(Engine(view)->GetEditRow(), TopRows(view).back());
      EXPECT_EQ(Shown(view).back().first, "0");
    }
    delete desc_;
    desc_ = new RecordingDesc;
    desc_->Attach(window_);
  }
}

TEST_F(WatchViewTest, SortingByNameListsTablesAlphabeticallyAndCollapsesEveryRow) {
  AWatchView* b = Place(false);
  const SInt32 tables = AddCategory(b, kWatchKindTables);
  const SInt32 variables = AddCategory(b, kWatchKindVariables);
  b->SetExpanded(tables, true);
  b->SetExpanded(variables, true);
  // The tables' order while sorting is off, which is not alphabetical, so turning sorting on has a
  // visible effect.
  EXPECT_EQ(ChildLabels(b, tables), (Labels{"[People]", "[Items]"}));
  b->DoMessage(kWatchToggleSortCommand);
  // A node takes its order when it is expanded, so the toggle collapses the rows, and the test has
  // to expand the node again before reading the children.
  EXPECT_FALSE(b->IsExpanded(tables));
  EXPECT_FALSE(b->IsExpanded(variables));
  b->SetExpanded(tables, true);
  EXPECT_EQ(ChildLabels(b, tables), (Labels{"[Items]", "[People]"}));
  b->DoMessage(kWatchToggleSortCommand);
  b->SetExpanded(tables, true);
  EXPECT_EQ(ChildLabels(b, tables), (Labels{"[People]", "[Items]"}));
}

TEST_F(WatchViewTest, TheClipboardCarriesRowsAndTexts) {
  AWatchView* a = Place(true);
  AWatchView* other = Place(true);
  AddText(a, "vCount");
  const SInt32 name = AddText(a, "vName");
  Select(a, name);

  // Copy: the label as text and the selected rows in the list's form.
  EXPECT_TRUE(a->DoMessage(kCopyMessage));
  // Only the selected row is copied: the list also holds vCount, which must not appear.
  EXPECT_EQ(ScrapText('TEXT'), "vName");
  EXPECT_NE(ScrapText(kWatchScrapFlavor), "<none>");
  EXPECT_EQ(TopLabels(a), (Labels{"vCount", "vName"}));
  // Paste: the rows the private flavour holds, found or added, selected.
  EXPECT_TRUE(other->DoMessage(kPasteMessage));
  EXPECT_EQ(TopLabels(other), (Labels{"vName"}));
  EXPECT_TRUE(other->DoMessage(kPasteMessage));
  // The second paste finds the row by its item and selects it, so the list still has one row.
  EXPECT_EQ(TopLabels(other), (Labels{"vName"}));
  EXPECT_EQ(other->GetFirstSelectedRow(), TopRows(other)[0]);

  // Cut: copied, then gone; clear: gone, the clipboard left alone.
  platform::sim::ResetScrap();
  Select(a, RowLabelled(a, "vCount"));
  EXPECT_TRUE(a->DoMessage(kCutMessage));
  EXPECT_EQ(ScrapText('TEXT'), "vCount");
  EXPECT_EQ(TopLabels(a), (Labels{"vName"}));
  Select(a, RowLabelled(a, "vName"));
  EXPECT_TRUE(a->DoMessage(kClearMessage));
  EXPECT_TRUE(TopLabels(a).empty());
  // Still the text of the cut: had clear copied its row, vName would be here.
  EXPECT_EQ(ScrapText('TEXT'), "vCount");

  // Text from another program: the item it names, appended and selected;
  // text naming nothing adds nothing.
  const auto fromOutside = [](const std::string& text) {
    // Offers text alone, so the paste cannot fall back on the list's private flavour.
    platform::sim::ReplaceScrapFromOutside(
        {{'TEXT', std::vector<UInt8>(text.begin(), text.end())}});
  };
  fromOutside("vCount*2");
  EXPECT_TRUE(a->DoMessage(kPasteMessage));
  EXPECT_EQ(Shown(a), (Texts{{"vCount*2", "2"}}));
  EXPECT_EQ(a->GetFirstSelectedRow(), TopRows(a)[0]);
  fromOutside("");
  EXPECT_TRUE(a->DoMessage(kPasteMessage));
  EXPECT_EQ(TopRows(a).size(), 1u);
  // A damaged private flavour adds nothing and reads nothing beyond itself.
  platform::sim::ReplaceScrapFromOutside({{kWatchScrapFlavor, {0, 0, 0, 1, 1, 0, 0, 0}}});
  EXPECT_TRUE(a->DoMessage(kPasteMessage));
  EXPECT_EQ(TopRows(a).size(), 1u);
}

TEST_F(WatchViewTest, TheMenusSendCommandsAndShowTheirMarks) {
  shell::BuildLanguageTables();
  struct Case {
    const char* name;
    bool editable;
    SInt32 item;  // -1: a command of the commands submenu
    UInt32 optionsBefore;
    bool timingBefore;
    UInt32 optionsAfter;
    // The marks are read while the menu is open, so they show the options before the choice. With
    // 0x3F and timing on, items 9 to 14 are all marked; choosing types then clears 0x04, and
    // without the editable bit 0x33 is left.
    std::vector<SInt16> marked;  // the items with a check mark
    size_t rowsAfter;
  };
  const UInt32 icons = kWatchShowIconsOption;
  for (const Case& c : {
           Case{"854 nothing chosen", true, 0, icons, false, icons, {11}, 2},
           Case{"854 new expression", true, 1, icons, false, icons, {11}, 3},
           Case{"854 remove all", true, 4, icons, false, icons, {11}, 0},
           Case{"854 types", true, 9, 0x3F, true, 0x33, {9, 10, 11, 12, 13, 14}, 2},
           Case{"854 numbers", true, 10, icons, false, icons | 0x02, {11}, 2},
           Case{"854 icons", true, 11, icons | 0x04, false, 0x04, {9, 11}, 2},
           Case{"854 sort", true, 12, 0, false, 0x10, {}, 2},
           Case{"854 hexadecimal", true, 13, 0x20, false, 0, {13}, 2},
           Case{"854 a command", true, -1, icons, false, icons, {11}, 3},
           Case{"853 types", false, 4, 0x37, true, 0x33, {4, 5, 6, 7, 8, 9}, 2},
           Case{"853 numbers", false, 5, 0, false, 0x02, {}, 2},
           Case{"853 icons", false, 6, icons, false, 0, {6}, 2},
           Case{"853 sort", false, 7, icons, false, icons | 0x10, {6}, 2},
           Case{"853 hexadecimal", false, 8, icons, false, icons | 0x20, {6}, 2},
       }) {
    SCOPED_TRACE(c.name);
    shell::SetTimingStatsEnabled(c.timingBefore);
    AWatchView* view = Place(c.editable);
    view->SetDisplayOptions(c.optionsBefore);
    AddText(view, "vCount");
    AddText(view, "vName");
    std::vector<SInt16> marked;
    std::string secondItem;
    SInt32 commandChoice = 0;
    {
      platform::test::ScriptedResponder script;
      // Registered before the click, because the menu asks its question inside Click. The answer
      // function runs while the menu is up, the time at which its items and marks can be read.
      platform::sim::ExpectQuestionCall(
          platform::QuestionKind::kMenu, c.editable ? "New Expression" : "Collapse All",
          [&](const platform::Question& q) {
            MenuRef menu = view->propertyMenu->popUp;
            for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
              UInt16 mark = 0;
              GetItemMark(menu, i, &mark);
              if (mark) marked.push_back(SInt16(i));
            }
            if (q.texts.size() > 1) secondItem = q.texts[1];
            // A menu choice is one 32-bit value with the menu's id in the high word and the item
            // in the low word; item 0 means that nothing was chosen.
            if (c.item >= 0) return platform::ItemAnswer((kPropertyPopUpMenuId << 16) | c.item);
            MenuRef theme = nullptr;
            EXPECT_EQ(GetMenuItemHierarchicalMenu(view->propertyMenu->commandMenu, 1, &theme),
                      noErr);
            // The submenu's id is read from the menu itself and combined with its second item. The
            // value is kept so that the expected command name can be worked out from the same
            // choice.
            commandChoice = (SInt32(GetMenuID(theme)) << 16) | 2;
            return platform::ItemAnswer(commandChoice);
          });
      view->Click(Point{60, 60}, controlKey, false);
    }
    EXPECT_EQ(marked, c.marked);
    if (c.editable) {
      EXPECT_EQ(secondItem, "Insert Command");
    }
    EXPECT_EQ(view->GetDisplayOptions() & ~UInt32(kWatchEditableOption), c.optionsAfter);
    EXPECT_EQ(TopRows(view).size(), c.rowsAfter);
    if (c.item == -1) {
      Str255 name = {0};
      shell::CommandNameText(language::CommandFromThemeMenuChoice(0, commandChoice), name);
      // With an empty name the comparison below would match any label, so the length is checked
      // first.
      ASSERT_GT(name[0], 0);
      // Only the beginning of the label is compared, since more text may follow the command's
      // name.
      EXPECT_EQ(Shown(view).back().first.substr(0, name[0]), language::test::Str(name));
      EXPECT_TRUE(Engine(view)->IsEditing());
    }
    delete desc_;
    desc_ = new RecordingDesc;
    desc_->Attach(window_);
  }
  // The timing item of both menus switches the one program-wide switch.
  for (bool editable : {true, false}) {
    shell::SetTimingStatsEnabled(false);
    AWatchView* view = Place(editable);
    platform::test::ScriptedResponder script;
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kMenu, editable ? "New Expression" : "Collapse All",
        [&](const platform::Question&) {
          return platform::ItemAnswer((kPropertyPopUpMenuId << 16) | (editable ? 14 : 9));
        });
    view->Click(Point{60, 60}, controlKey, false);
    EXPECT_TRUE(shell::TimingStatsEnabled());
    // The list was empty before the click, so these rows come from the top level that the timing
    // item builds.
    EXPECT_FALSE(TopRows(view).empty());
  }
}

TEST_F(WatchViewTest, DoubleClicksMakeExpressionsOrSendTheItem) {
  AWatchView* a = Place(true);
  AWatchView* b = Place(false);
  // Nothing selected in the editable list: a new expression, being edited.
  EXPECT_TRUE(a->OpenItem(Point{20, 20}, 0));
  ASSERT_EQ(TopRows(a).size(), 1u);
  EXPECT_TRUE(Engine(a)->IsEditing());
  // The category tree sends the window a copy of the selected row's item.
  const SInt32 row = AddText(b, "vCount");
  Select(b, row);
  EXPECT_TRUE(b->OpenItem(Point{20, 20}, 0));
  // The description deletes the item it receives, yet the row stays, so what was sent is not the
  // row's own item.
  EXPECT_EQ(desc_->addedLabels, Labels{"vCount"});
  EXPECT_EQ(TopRows(b).size(), 1u);
}

TEST_F(WatchViewTest, DragsCarryItemsAndTextsIntoTheEditableList) {
  AWatchView* a = Place(true);
  AWatchView* b = Place(false);
  const SInt32 count = AddText(a, "vCount");
  AddText(a, "vName");
  const SInt32 source = AddText(b, "vCount");

  struct Accept {
    const char* name;
    AWatchView* target;
    AView* source;
    std::vector<OSType> offered;
    OSType answer;
  };
  for (const Accept& c : {
           Accept{"both flavours", a, b, {kWatchRefFlavor, kTextFlavor}, kWatchRefFlavor},
           Accept{"text only", a, b, {kTextFlavor}, kTextFlavor},
           Accept{"another flavour", a, b, {kListRowFlavor}, kRejectFlavor},
           Accept{"from itself", a, a, {kWatchRefFlavor}, kRejectFlavor},
           Accept{"into the category tree", b, a, {kWatchRefFlavor}, kRejectFlavor},
       }) {
    SCOPED_TRACE(c.name);
    // Only flavours are added and no data: the answer rests on the target, the source and what is
    // offered.
    ADropDataHandler drag(Point{20, 20});
    for (OSType f : c.offered) drag.AddFlavor(f);
    EXPECT_EQ(c.target->AcceptDrag(Point{20, 20}, c.source, nullptr, &drag), c.answer);
  }

  // The source offers both flavours only with a row selected.
  {
    ADropDataHandler none(Point{20, 20});
    // A new list has no selection, so its drag must stay without flavours.
    Place(false)->BeginDrag(Point{20, 20}, &none);
    EXPECT_FALSE(none.HasFlavor(kWatchRefFlavor));
    Select(b, source);
    ADropDataHandler drag(Point{20, 20});
    b->BeginDrag(Point{20, 20}, &drag);
    b->EndDrag(Point{20, 20}, &drag);
    EXPECT_TRUE(drag.HasFlavor(kWatchRefFlavor));
    EXPECT_TRUE(drag.HasFlavor(kTextFlavor));
  }
  // An item already shown selects its row instead of adding one.
  Select(a, TopRows(a)[1]);
  Ptr data = nullptr;
  SInt32 size = 0;
  // The data belongs to the source: it goes back through DisposeDragData with the same flavour
  // after the drop, whether or not a row was added.
  ASSERT_TRUE(b->GetDragData(kWatchRefFlavor, &data, &size));
  EXPECT_TRUE(a->Drop(b, Point{20, 20}, data, size, kWatchRefFlavor));
  b->DisposeDragData(kWatchRefFlavor, data);
  EXPECT_EQ(TopLabels(a), (Labels{"vCount", "vName"}));
  // vName was selected just before, so finding vCount selected shows that the drop moved the
  // selection to the existing row.
  EXPECT_EQ(a->GetFirstSelectedRow(), count);
  // A new one is added; text is made into its item.
  const SInt32 shared = AddText(b, "vName+\"!\"");
  Select(b, shared);
  ASSERT_TRUE(b->GetDragData(kTextFlavor, &data, &size));
  EXPECT_EQ(std::string(data, size_t(size)), "vName+\"!\"");
  EXPECT_TRUE(a->Drop(b, Point{20, 20}, data, size, kTextFlavor));
  b->DisposeDragData(kTextFlavor, data);
  // The value is worked out in the receiving list: "n" followed by "!" shows as "n!" in quotes.
  EXPECT_EQ(Shown(a).back(), (std::pair<std::string, std::string>{"vName+\"!\"", "\"n!\""}));
  // A holder another view made (the call stack's parameter rows) drops the
  // same way; a datum of another size is refused.
  auto* ref = new AWatchRef(new language::AWatchParameter(1));
  EXPECT_FALSE(a->Drop(b, Point{20, 20}, reinterpret_cast<Ptr>(ref), 4, kWatchRefFlavor));
  EXPECT_TRUE(a->Drop(b, Point{20, 20}, reinterpret_cast<Ptr>(ref), SInt32(sizeof(AWatchRef)),
                      kWatchRefFlavor));
  delete ref;
  EXPECT_EQ(TopLabels(a).back(), "$1");
  const std::string nothing = "";
  EXPECT_FALSE(a->Drop(b, Point{20, 20}, const_cast<char*>(nothing.c_str()), 0, kTextFlavor));
  // vCount, vName, the expression and the parameter: the refused drops and the item already shown
  // added no row.
  EXPECT_EQ(TopRows(a).size(), 4u);
}

TEST_F(WatchViewTest, ASavedListComesBackWithItsExpandedNodes) {
  AWatchView* a = Place(true);
  const SInt32 tables = AddCategory(a, kWatchKindTables);
  AddText(a, "vCount");
  AddText(a, "vCount*2");
  const SInt32 variables = AddCategory(a, kWatchKindVariables);
  // Only Tables is expanded and Variables is not, so both states of a saved node are covered.
  a->SetExpanded(tables, true);
  Handle saved = a->SaveList(false);
  ASSERT_NE(saved, nullptr);
  // The second top-level row is vCount; the saved selection must then hold that row alone.
  Select(a, TopRows(a)[1]);
  Handle selected = a->SaveList(true);
  ASSERT_NE(selected, nullptr);
  (void)variables;

  struct Case {
    const char* name;
    Handle list;
    Size cut;  // bytes taken off the end
    Texts shown;
  };
  // Tables brings its two children because it was saved expanded. Variables stands alone because
  // it was collapsed, although its fixed children exist as rows.
  const Texts whole = {{"Tables", ""},  {"[People]", "0 records"}, {"[Items]", "0 records"},
                       {"vCount", "1"}, {"vCount*2", "2"},         {"Variables", ""}};
  for (const Case& c : {
           Case{"the whole list", saved, 0, whole},
           Case{"the selected rows", selected, 0, {{"vCount", "1"}}},
           // The last row's flags are cut: the rows before it stay.
           Case{"a damaged list", saved, 3, {whole.begin(), whole.end() - 1}},
       }) {
    SCOPED_TRACE(c.name);
    Handle copy = c.list;
    // HandToHand replaces the handle by a new one with the same bytes, so the cut below leaves the
    // original whole for the second load.
    ASSERT_EQ(HandToHand(&copy), noErr);
    SetHandleSize(copy, GetHandleSize(copy) - c.cut);
    AWatchView* restored = Place(true);
    restored->LoadList(copy);
    // Disposed before the rows are read, so the rows cannot depend on the memory of the list they
    // came from.
    DisposeHandle(copy);
    EXPECT_EQ(Shown(restored), c.shown);
    // Loading it again finds every row.
    const size_t rows = TopRows(restored).size();
    restored->LoadList(c.list);
    // The second load uses the uncut list. After a damaged one the three rows read earlier are
    // found and the fourth, Variables, is added; in the other cases nothing is added.
    EXPECT_EQ(TopRows(restored).size(), c.cut ? rows + 1 : rows);
  }
  DisposeHandle(saved);
  DisposeHandle(selected);

  // A statistics node comes back whatever the timing switch says.
  shell::SetTimingStatsEnabled(false);
  std::unique_ptr<AWatch> clientServer(NewWatchOfType(language::kWatchCategory, 25));
  ASSERT_NE(clientServer, nullptr);
  Handle statistics = nullptr;
  // The helper may stop on a fatal failure of its own; the wrapper ends this test too, before the
  // handle is used.
  ASSERT_NO_FATAL_FAILURE(test::SaveWatchList({clientServer.get()}, 0, &statistics));
  AWatchView* b = Place(false);
  b->LoadList(statistics);
  DisposeHandle(statistics);
  // The timing switch is off, so BuildTopLevel would not make this node; loading a list does not
  // ask the switch.
  EXPECT_EQ(TopKinds(b), std::vector<SInt32>{25});
}

TEST_F(WatchViewTest, ASaveThatRunsOutOfMemoryGivesNoListRatherThanPartOfOne) {
  AWatchView* a = Place(true);
  AddCategory(a, kWatchKindTables);
  AddText(a, "vCount");
  AddText(a, "vCount*2");
  AddCategory(a, kWatchKindVariables);
  Handle whole = a->SaveList(false);
  ASSERT_NE(whole, nullptr);
  // The bytes are copied out so that the handle can be disposed before memory requests begin to
  // fail.
  const std::string expected(*whole, size_t(GetHandleSize(whole)));
  DisposeHandle(whole);
  // Whichever request for memory fails, the save gives the whole list or
  // none: never one that silently lacks its last rows.
  bool failed = false;
  // Each pass lets a different request fail. Once n exceeds the number of requests a save makes,
  // the save succeeds and must match the whole list byte for byte.
  for (SInt32 n = 1; n <= 64; ++n) {
    SCOPED_TRACE(n);
    platform::sim::FailAllocationAfter(n);
    Handle saved = a->SaveList(false);
    // Switched off right after the save, so that the test's own requests for memory do not fail.
    platform::sim::FailAllocationAfter(0);
    if (!saved) {
      failed = true;
      continue;
    }
    EXPECT_EQ(std::string(*saved, size_t(GetHandleSize(saved))), expected);
    DisposeHandle(saved);
  }
  // Without one failed save the loop would have shown nothing about running out of memory.
  EXPECT_TRUE(failed);
}

TEST_F(WatchViewTest, APeriodicRefreshRedrawsTheValues) {
  struct Case {
    const char* name;
    UInt32 period;
    // Redrawing needs more than the period: after 60 + 60 = 120 ticks nothing happens, and one
    // more makes 121 and redraws. The count then starts again, so 1 + 119 = 120 is quiet and the
    // next tick redraws.
    std::vector<std::pair<UInt32, bool>> steps;  // ticks advanced, then redrawn?
  };
  for (const Case& c : {
           Case{"every two seconds",
                120,
                {{60, false}, {60, false}, {1, true}, {1, false}, {119, false}, {1, true}}},
           Case{"never", 0, {{121, false}, {100000, false}}},
       }) {
    SCOPED_TRACE(c.name);
    AWatchView* view = Place(true);
    AddText(view, "vCount");
    view->SetRefreshPeriod(c.period);
    // Starts the count at the present tick, so the steps are measured from here and not from tick
    // 0.
    view->lastRefreshTick = TickCount();
    // Adding the row left an update pending, which would look like a redraw at the first step.
    shell::DropWindowUpdateRecord(window_);
    for (const auto& [ticks, redrawn] : c.steps) {
      clock_.AdvanceTicks(ticks);
      view->Idle();
      EXPECT_EQ(shell::WindowHasPendingUpdate(window_), redrawn) << ticks;
      shell::DropWindowUpdateRecord(window_);
    }
    delete desc_;
    desc_ = new RecordingDesc;
    desc_->Attach(window_);
  }
}

TEST_F(WatchViewTest, RefreshRowsFollowsTheProcessAndAnEndedProcessCollapses) {
  const SInt16 other = OtherProcess(5);
  AWatchView* b = Place(false);
  b->SetProcess(other);
  b->BuildTopLevel();
  // The list shows frames, so the line objects node is row 0 and Variables row 1; the label is
  // asserted next because everything after it relies on this row.
  const SInt32 variables = TopRows(b)[1];
  ASSERT_EQ(Label(b, variables), "Variables");
  b->SetExpanded(variables, true);
  // The second fixed child is the process variables node, after the interprocess one.
  const SInt32 process = Children(b, variables)[1];
  b->SetExpanded(process, true);
  EXPECT_EQ(ChildLabels(b, process), (Labels{"vCount", "vList"}));
  // A variable made in that process appears at the next refresh.
  {
    // The braces end the switch before the refresh, so the list has to find the process by itself.
    ATaskSwitcher in(other);
    Put("vMore", MakeLongint(3));
  }
  b->RefreshRows(false);
  EXPECT_EQ(ChildLabels(b, process), (Labels{"vCount", "vList", "vMore"}));
  // Its end collapses every row at the next idle.
  EndOtherProcess(other);
  b->Idle();
  for (SInt32 row : TopRows(b)) EXPECT_FALSE(b->IsExpanded(row)) << Label(b, row);
  // Following the running process again.
  b->SetProcess(0);
  // 0 stands for the running process and is stored as that process's own slot.
  EXPECT_EQ(b->GetProcess(), process_.slot);
  b->SetExpanded(variables, true);
  b->SetExpanded(process, true);
  // vList and vMore belonged to the process that ended, and vName exists only in this one, so the
  // children were read anew.
  EXPECT_EQ(ChildLabels(b, process), (Labels{"vCount", "vName"}));
}

}  // namespace watch_view_test
}  // namespace debugger

#include "debugger/ui/ABreakListView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "debugger/breaks/DebuggerMethodsForTests.h"
#include "debugger/breaks/TraceDescs.h"
#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/APropertyMenuHandler.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "debugger/ui/TreeListViewForTests.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "framework/system/AppResourcesFixture.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/ui/LanguageMenus.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellTestSupport.h"

namespace debugger {
namespace trace_list_test {

using language::test::LineBuilder;
using language::test::MethodBuilder;

const Str255 kNoTitle = {0};

// Where the application's compiled resources are.
struct AppResourcePath : AppResourcesTest {
  using AppResourcesTest::ResourceFilePath;
};
constexpr SInt16 kCodeId = 601;

std::string Pascal(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

Handle CommentLine() {
  LineBuilder b;
  b.Comment("note");
  return b.Take();
}

// The break marker word of a line of loaded code.
SInt16 Mark(Handle code, SInt16 line) {
  return SInt16(
      platform::ReadBE16(reinterpret_cast<UInt8*>(*language::MethodLines(code)[line - 1])));
}

// A view of the break manager that counts its change notices.
class CountingView : public shell::VMsgHandler {
 public:
  bool DoCommand(void*, SInt32 command, MsgWord, MsgWord) override {
    if (command == kBreakListChangedCommand) ++notices;
    return true;
  }
  int notices = 0;
};

// What a row shows.
struct Row {
  std::string name;
  std::string condition;
  SInt32 id;
  SInt32 icon;
};

// The break and catch lists in a kit window over the real break manager,
// with a project method "M" (code 601) in an in-memory structure.
class TraceListTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    resFile_ = platform::OpenResFileAtPath(AppResourcePath::ResourceFilePath(), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    ASSERT_NO_FATAL_FAILURE(test::OpenMethodStructure(&volume_));
    CurrentDebuggerHooks().projectMethod = language::ProjectMethodAt;
    CreateBreakManager();
    InstallBreakManager();
    AddMethod("M", kCodeId, 4);
    AddMethod("Callee", 602, 1);

    Rect r{40, 40, 440, 540};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window_), noErr);
    desc_ = new AWindowDesc;
    desc_->Attach(window_);
    SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window_)));
  }
  void TearDown() override {
    delete desc_;
    DisposeWindow(window_);
    for (Handle code : loaded_) language::DisposeMethodLines(code);
    RemoveBreakManager();
    CurrentLineBreakHooks() = LineBreakHooks{};
    if (methods_) DisposeHandle(methods_);
    DisposePropertyMenus();
    shell::ResetLanguageNameTables();
    test::CloseMethodStructure();
    platform::sim::ResetMenus();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    platform::CloseAllResFiles();
    SchedulerFixture::TearDown();
  }

  // A project method of `lines` comment lines stored as 'CCQ7' codeId.
  void AddMethod(std::string_view name, SInt16 codeId, int lines) {
    MethodBuilder code;
    for (int i = 0; i < lines; ++i) code.Add(CommentLine());
    test::AddProjectMethod(&methods_, name, codeId, code);
  }

  // The method's code as a running process loads it: registered with the
  // manager, so its lines carry the breakpoints' marks.
  Handle Load(SInt16 codeId) {
    SInt16 count = 0;
    Handle code = language::LoadMethodResource(codeId, &count, nullptr);
    if (code) loaded_.push_back(code);
    return code;
  }

  static ABreakManager& Manager() { return *BreakManager(); }
  static SInt32 AddBreakOn(SInt16 line, bool persistent = true) {
    return Manager().AddBreak(AProcDesc(kCodeId, true), line, persistent);
  }

  template <class V>
  V* Place() {
    auto* view = new V;
    EXPECT_GE(view->Init(desc_, Rect{10, 10, 300, 480}, true, kNoTitle, nullptr, -1), 0);
    return view;
  }

  // The rows in display order.
  static std::vector<Row> Rows(ATreeListView* view) {
    std::vector<Row> rows;
    for (SInt32 r : test::TreeChildRows(view)) {
      const test::TreeRowRead read = test::ReadTreeRow(view, r);
      rows.push_back({read.text, read.text2, read.info.reference, read.info.collapsedIcon});
    }
    return rows;
  }
  // The row showing the descriptor id, or -1.
  static SInt32 RowOf(ATreeListView* view, SInt32 id) {
    for (SInt32 r : test::TreeChildRows(view)) {
      TreeItemInfo info;
      if (TreeGetItemInfo(view->treeView, r, &info) && info.reference == id) return r;
    }
    return -1;
  }
  static ATreeView_Mac* Engine(ATreeListView* view) { return test::TreeEngineOf(view); }
  static void Select(ATreeListView* view, SInt32 row, bool secondColumn = false) {
    ASSERT_GE(row, 0);
    Engine(view)->SelectRow(row, 0, secondColumn);
  }
  // Edits the row's column in place: the whole text replaced by `text`,
  // then Return.
  static void EditRow(ATreeListView* view, SInt32 row, bool secondColumn, std::string_view text) {
    Select(view, row, secondColumn);
    ASSERT_TRUE(Engine(view)->BeginEdit(row));
    for (char c : text) view->HandleKey(SInt16(UInt8(c)), 0);
    view->HandleKey(kReturnKey, 0);
    EXPECT_FALSE(Engine(view)->IsEditing());
  }
  static std::string NameOf(ATraceDesc* trace) {
    Str255 name = {0};
    trace->GetName(name, 256);
    return Pascal(name);
  }
  static std::string ConditionOf(ATraceDesc* trace) {
    Str255 text = {0};
    trace->GetConditionText(text, 256);
    return Pascal(text);
  }
  Point IconPoint(ATreeListView* view, SInt32 row) {
    ATreeRowPlace place;
    EXPECT_TRUE(Engine(view)->GetRowPlace(row, &place));
    return Point{SInt16(place.icon.top + 4), SInt16(place.icon.left + 4)};
  }

  MemoryPseudoResVolume volume_;
  SInt16 resFile_ = -1;
  Handle methods_ = nullptr;
  std::vector<Handle> loaded_;
  WindowRef window_ = nullptr;
  AWindowDesc* desc_ = nullptr;
};

TEST_F(TraceListTest, TheBreakListShowsPersistentBreakpointsOnly) {
  const SInt32 first = AddBreakOn(2);
  AddBreakOn(3, false);  // a temporary one, set from the code view
  const SInt32 disabled = AddBreakOn(4);
  Manager().ToggleBreak(disabled);
  auto* view = Place<ABreakListView>();
  const std::vector<Row> rows = Rows(view);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, NameOf(Manager().FindBreak(first)));
  EXPECT_NE(rows[0].name.find("M"), std::string::npos);
  EXPECT_EQ(rows[0].id, first);
  EXPECT_EQ(rows[0].icon, kTraceIconEnabled);
  EXPECT_EQ(rows[1].id, disabled);
  EXPECT_EQ(rows[1].icon, kTraceIconDisabled);
  // Its titles are the display words' items.
  Str255 a = {0}, b = {0};
  view->GetHeaderTitles(a, b, 256);
  EXPECT_EQ(Pascal(a), "Breakpoint");
  EXPECT_EQ(Pascal(b), "Condition");
}

TEST_F(TraceListTest, TheBreakListsCommandsEditTheManagersBreakpoints) {
  struct Case {
    const char* name;
    SInt32 command;  // through DoMessage; 0: the Delete key
    bool selectFirst;
    size_t rowsLeft;
    bool firstMarked;  // the first breakpoint's mark in the loaded code
    bool firstDisabled;
  };
  for (const Case& c : {
           Case{"remove all", kRemoveAllTracesCommand, false, 0, false, false},
           Case{"delete the selected", kDeleteTraceCommand, true, 1, false, false},
           Case{"the Delete key", 0, true, 1, false, false},
           Case{"delete without a selection", kDeleteTraceCommand, false, 2, true, false},
           Case{"toggle the selected", kToggleTraceCommand, true, 2, true, true},
           Case{"toggle without a selection", kToggleTraceCommand, false, 2, true, false},
       }) {
    SCOPED_TRACE(c.name);
    Manager().RemoveAllBreaks();
    Handle code = Load(kCodeId);
    ASSERT_NE(code, nullptr);
    const SInt32 first = AddBreakOn(2);
    AddBreakOn(3);
    auto* view = Place<ABreakListView>();
    ASSERT_EQ(Mark(code, 2), first);
    if (c.selectFirst) Select(view, RowOf(view, first));
    if (c.command) {
      EXPECT_TRUE(view->DoMessage(c.command));
    } else {
      EXPECT_TRUE(view->HandleKey(kDeleteKey, 0));
    }
    view->Idle();
    EXPECT_EQ(Rows(view).size(), c.rowsLeft);
    EXPECT_EQ(Manager().Breaks().Count(), SInt32(c.rowsLeft));
    EXPECT_EQ(Mark(code, 2) == first, c.firstMarked);
    if (ABreakDesc* brk = Manager().FindBreak(first)) {
      EXPECT_EQ(brk->Disabled(), c.firstDisabled);
      EXPECT_EQ(Rows(view)[0].icon, c.firstDisabled ? kTraceIconDisabled : kTraceIconEnabled);
    }
    delete desc_;
    desc_ = new AWindowDesc;
    desc_->Attach(window_);
  }
}

TEST_F(TraceListTest, TogglingTellsTheOtherViewsButNeverRebuildsItsOwn) {
  const SInt32 id = AddBreakOn(2);
  auto* view = Place<ABreakListView>();
  CountingView other;
  Manager().AddView(&other);
  const SInt32 row = RowOf(view, id);
  Select(view, row);
  // A rebuild would leave no row selected.
  EXPECT_TRUE(view->DoMessage(kToggleTraceCommand));
  EXPECT_EQ(other.notices, 1);
  EXPECT_FALSE(view->refreshNeeded);
  EXPECT_TRUE(Manager().FindBreak(id)->Disabled());
  EXPECT_EQ(Rows(view)[0].icon, kTraceIconDisabled);
  // A press on the row's icon toggles that row back, selected or not.
  Engine(view)->SelectRow(row, cmdKey, false);
  view->Click(IconPoint(view, row), 0, false);
  EXPECT_EQ(other.notices, 2);
  EXPECT_FALSE(Manager().FindBreak(id)->Disabled());
  EXPECT_EQ(Rows(view)[0].icon, kTraceIconEnabled);
  // The view still hears of changes made elsewhere.
  AddBreakOn(3);
  EXPECT_TRUE(view->refreshNeeded);
  Manager().RemoveView(&other);
}

TEST_F(TraceListTest, TheBreakListRebuildsOncePerIdleWhateverTheNotices) {
  auto* view = Place<ABreakListView>();
  CGrafPtr port = GetWindowPort(window_);
  const auto drawsOfOneIdle = [&] {
    platform::sim::ClearPortDrawLog(port);
    view->Idle();
    return platform::sim::PortDrawLog(port).size();
  };
  AddBreakOn(1);
  const size_t one = drawsOfOneIdle();
  EXPECT_GT(one, 0u);
  EXPECT_EQ(Rows(view).size(), 1u);
  for (SInt16 line : {2, 3, 4}) AddBreakOn(line);
  Manager().RemoveBreakAt(AProcDesc(kCodeId, true), 4);
  // Four rows' worth of notices: one rebuild, drawn once (the rows are
  // drawn offscreen and copied back whole).
  const size_t many = drawsOfOneIdle();
  EXPECT_EQ(many, one);
  EXPECT_EQ(Rows(view).size(), 3u);
  // Nothing reported: nothing rebuilt, the selection stays.
  Select(view, RowOf(view, Rows(view)[1].id));
  platform::sim::ClearPortDrawLog(port);
  view->Idle();
  EXPECT_EQ(view->GetFirstSelectedRow(), RowOf(view, Rows(view)[1].id));
}

TEST_F(TraceListTest, AConditionEditedInTheBreakListIsNormalised) {
  const SInt32 id = AddBreakOn(2);
  auto* view = Place<ABreakListView>();
  const SInt32 row = RowOf(view, id);
  // The name is where the breakpoint sits: its edit is refused.
  Select(view, row, false);
  EXPECT_FALSE(Engine(view)->BeginEdit(row));
  EditRow(view, row, true, "true");
  const std::string condition = ConditionOf(Manager().FindBreak(id));
  EXPECT_FALSE(condition.empty());
  EXPECT_EQ(Rows(view)[0].condition, condition);
  // A row whose breakpoint went meanwhile keeps its text.
  Manager().DeleteBreak(id);
  EditRow(view, row, true, "False");
  EXPECT_EQ(Rows(view)[0].condition, condition);
}

TEST_F(TraceListTest, TheCatchListShowsEveryCatch) {
  ACatchCommand* command = Manager().NewCommandCatch(41);
  std::unique_ptr<ACatchDesc> method = NewCatchFromText("Callee", 6);
  ASSERT_NE(method, nullptr);
  const SInt32 methodId = Manager().NewId();
  method->SetId(methodId);
  Manager().AddCatch(std::move(method));
  Manager().ToggleCatch(methodId);
  auto* view = Place<ACatchListView>();
  const std::vector<Row> rows = Rows(view);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, command->Id());
  EXPECT_EQ(rows[0].name, NameOf(command));
  EXPECT_EQ(rows[0].icon, kTraceIconEnabled);
  EXPECT_EQ(rows[1].name, "Callee");
  EXPECT_EQ(rows[1].icon, kTraceIconDisabled);
  Str255 a = {0}, b = {0};
  view->GetHeaderTitles(a, b, 256);
  EXPECT_EQ(Pascal(a), "Catch");
  EXPECT_EQ(Pascal(b), "Condition");
}

TEST_F(TraceListTest, TheCatchListsCommandsKeepRowsAndCatchesInStep) {
  ACatchCommand* first = Manager().NewCommandCatch(12);
  const SInt32 firstId = first->Id();
  Manager().NewCommandCatch(13);
  auto* view = Place<ACatchListView>();

  // New: a catch of command 41, the last row, selected.
  EXPECT_TRUE(view->DoMessage(kNewCatchCommand));
  ASSERT_EQ(Manager().Catches().Count(), 3);
  auto* made = dynamic_cast<ACatchCommand*>(Manager().Catches().At(2));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Command(), kNewCatchCommandNumber);
  ASSERT_EQ(Rows(view).size(), 3u);
  EXPECT_EQ(Rows(view)[2].id, made->Id());
  EXPECT_EQ(view->GetFirstSelectedRow(), RowOf(view, made->Id()));

  // Toggle the selected: the catch and its icon.
  EXPECT_TRUE(view->DoMessage(kToggleTraceCommand));
  EXPECT_TRUE(made->Disabled());
  EXPECT_EQ(Rows(view)[2].icon, kTraceIconDisabled);

  // Delete (the Delete key): the catch and its row.
  Select(view, RowOf(view, firstId));
  EXPECT_TRUE(view->HandleKey(kBackspaceKey, 0));
  EXPECT_EQ(Manager().FindCatch(firstId), nullptr);
  ASSERT_EQ(Rows(view).size(), 2u);
  EXPECT_EQ(RowOf(view, firstId), -1);

  // Without a selection, delete and toggle do nothing.
  Engine(view)->SelectRow(view->GetFirstSelectedRow(), cmdKey, false);
  TreeClick(view->treeView, Point{SInt16(view->bounds.bottom - 10), 30}, 0, nullptr);
  ASSERT_EQ(view->GetFirstSelectedRow(), -1);
  EXPECT_TRUE(view->DoMessage(kDeleteTraceCommand));
  EXPECT_TRUE(view->DoMessage(kToggleTraceCommand));
  EXPECT_EQ(Manager().Catches().Count(), 2);
  // Opening with no row selected makes a new catch.
  EXPECT_TRUE(view->OpenItem(Point{0, 0}, 0));
  EXPECT_EQ(Manager().Catches().Count(), 3);

  // Remove all.
  EXPECT_TRUE(view->DoMessage(kRemoveAllTracesCommand));
  EXPECT_EQ(Manager().Catches().Count(), 0);
  EXPECT_TRUE(Rows(view).empty());
}

TEST_F(TraceListTest, CatchEditsReplaceOnlyWithValidCatches) {
  ACatchCommand* command = Manager().NewCommandCatch(12);
  const SInt32 id = command->Id();
  const std::string oldName = NameOf(command);
  auto* view = Place<ACatchListView>();
  const SInt32 row = RowOf(view, id);

  // A text that names no catch: the old catch stays and shows its name.
  EditRow(view, row, false, "12");
  ASSERT_NE(Manager().FindCatch(id), nullptr);
  EXPECT_EQ(Manager().FindCatch(id)->GetTag(), kCatchCommandTag);
  EXPECT_EQ(Rows(view)[0].name, oldName);

  // A method's name: a method catch in its place, with its id; the old
  // catch was disabled and had a condition, the new one has neither, and
  // the row shows so.
  EditRow(view, row, true, "true");
  ASSERT_FALSE(Rows(view)[0].condition.empty());
  EXPECT_TRUE(view->DoMessage(kToggleTraceCommand));
  EXPECT_EQ(Rows(view)[0].icon, kTraceIconDisabled);
  EditRow(view, row, false, "Callee");
  ACatchDesc* replaced = Manager().FindCatch(id);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->GetTag(), kCatchMethodTag);
  EXPECT_EQ(Manager().Catches().Count(), 1);
  EXPECT_EQ(Rows(view)[0].name, "Callee");
  EXPECT_FALSE(replaced->Disabled());
  EXPECT_EQ(Rows(view)[0].icon, kTraceIconEnabled);
  EXPECT_EQ(Rows(view)[0].condition, ConditionOf(replaced));

  // The condition column: the catch's condition, normalised.
  EditRow(view, row, true, "true");
  const std::string condition = ConditionOf(Manager().FindCatch(id));
  EXPECT_FALSE(condition.empty());
  EXPECT_EQ(Rows(view)[0].condition, condition);

  // A row whose catch went refuses both edits.
  Manager().DeleteCatch(id);
  EditRow(view, row, false, "Callee");
  EditRow(view, row, true, "False");
  EXPECT_EQ(Rows(view)[0].name, "Callee");
  EXPECT_EQ(Rows(view)[0].condition, condition);
}

TEST_F(TraceListTest, TheRowMenusSendTheirCommands) {
  // The language's commands by theme, for the catch menu's command submenu.
  shell::BuildLanguageTables();
  SInt32 commandChoice = 0;  // the second command of the first theme
  const auto item = [](SInt32 n) { return platform::ItemAnswer((kPropertyPopUpMenuId << 16) | n); };
  struct Case {
    const char* name;
    bool catches;
    const char* firstItem;  // the menu's first item, as shown
    platform::Answer answer;
    SInt32 breaksLeft;
    SInt32 catchesLeft;
    bool firstDisabled;
    SInt16 newCommand;  // the command of a new catch, 0 for none
  };
  for (const Case& c : {
           Case{"break: nothing chosen", false, "Remove All Breakpoints", platform::ItemAnswer(0),
                2, 2, false, 0},
           Case{"break: remove all", false, "Remove All Breakpoints", item(1), 0, 2, false, 0},
           Case{"break: toggle", false, "Remove All Breakpoints", item(2), 2, 2, true, 0},
           Case{"catch: new catch", true, "New Command Catch", item(1), 2, 3, false,
                kNewCatchCommandNumber},
           Case{"catch: remove all", true, "New Command Catch", item(2), 2, 0, false, 0},
           Case{"catch: toggle", true, "New Command Catch", item(3), 2, 2, true, 0},
           // The answer 0 stands for the second command of the first
           // theme's submenu (its id is made while the menu is built).
           Case{"catch: a command of the submenu", true, "New Command Catch",
                platform::ItemAnswer(-1), 2, 3, false, -1},
       }) {
    SCOPED_TRACE(c.name);
    Manager().RemoveAllBreaks();
    Manager().RemoveAllCatches();
    const SInt32 breakId = AddBreakOn(2);
    AddBreakOn(3);
    const SInt32 catchId = Manager().NewCommandCatch(12)->Id();
    Manager().NewCommandCatch(13);
    ATreeListView* view = c.catches ? static_cast<ATreeListView*>(Place<ACatchListView>())
                                    : static_cast<ATreeListView*>(Place<ABreakListView>());
    Select(view, RowOf(view, c.catches ? catchId : breakId));
    {
      platform::test::ScriptedResponder script;
      platform::sim::ExpectQuestionCall(
          platform::QuestionKind::kMenu, c.firstItem, [&](const platform::Question&) {
            if (c.answer.item != -1) return c.answer;
            MenuRef theme = nullptr;
            EXPECT_NE(view->propertyMenu, nullptr);
            EXPECT_EQ(GetMenuItemHierarchicalMenu(view->propertyMenu->commandMenu, 1, &theme),
                      noErr);
            commandChoice = (SInt32(GetMenuID(theme)) << 16) | 2;
            return platform::ItemAnswer(commandChoice);
          });
      view->Click(Point{60, 60}, controlKey, false);
    }
    view->Idle();
    EXPECT_EQ(Manager().Breaks().Count(), c.breaksLeft);
    EXPECT_EQ(Manager().Catches().Count(), c.catchesLeft);
    EXPECT_EQ(SInt32(Rows(view).size()), c.catches ? c.catchesLeft : c.breaksLeft);
    ATraceDesc* first = c.catches ? static_cast<ATraceDesc*>(Manager().FindCatch(catchId))
                                  : Manager().FindBreak(breakId);
    if (first) {
      EXPECT_EQ(first->Disabled(), c.firstDisabled);
    }
    if (c.newCommand) {
      auto* made = dynamic_cast<ACatchCommand*>(Manager().Catches().At(2));
      ASSERT_NE(made, nullptr);
      const SInt16 expected =
          c.newCommand > 0 ? c.newCommand : language::CommandFromThemeMenuChoice(0, commandChoice);
      EXPECT_GT(expected, 0);
      EXPECT_EQ(made->Command(), expected);
      EXPECT_EQ(view->GetFirstSelectedRow(), RowOf(view, made->Id()));
    }
    delete desc_;
    desc_ = new AWindowDesc;
    desc_->Attach(window_);
  }
}

TEST_F(TraceListTest, TheBreakListLeavesTheManagerWithItsWindow) {
  auto* view = Place<ABreakListView>();
  ASSERT_EQ(view->registration, view);
  delete desc_;
  desc_ = nullptr;
  // A change after the window went reaches no deleted view.
  AddBreakOn(2);
  desc_ = new AWindowDesc;
  // And a list outliving the manager lets it go quietly.
  Place<ABreakListView>();
  RemoveBreakManager();
  DeleteBreakManager();
  delete desc_;
  desc_ = nullptr;
  CreateBreakManager();
  InstallBreakManager();
}

}  // namespace trace_list_test
}  // namespace debugger

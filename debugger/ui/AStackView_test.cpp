#include "debugger/ui/AStackView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/AStack.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/DebuggerMethodsForTests.h"
#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "debugger/ui/TreeListViewForTests.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "framework/system/AppResourcesFixture.h"
#include "language/core/CommandStandIns.h"
#include "language/core/DebuggedProcessTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/core/WatchItems.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/LanguageSymbols.h"
#include "shell/ProcessContextTable.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellTestSupport.h"

namespace debugger {
namespace stack_view_test {

using language::test::LineBuilder;
using language::test::MethodBuilder;

const Str255 kNoTitle = {0};
constexpr SInt16 kOuterId = 701;
constexpr SInt16 kInnerId = 702;
// The command on Inner's first line: it runs the test's look at the view
// while Outer and Inner are on the chain.
constexpr SInt16 kProbeCommand = 9301;

struct AppResourcePath : AppResourcesTest {
  using AppResourcesTest::ResourceFilePath;
};

std::function<void()> gProbe;

std::string Pascal(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// A message the view sent its window.
struct SentMessage {
  SInt32 message;
  MsgWord word1;
  MsgWord word2;
  SInt16 parameter;  // the parameter number of a watch item sent, else -1
};

// A window description that notes the messages its views send; it takes
// the watch items it is given (and deletes them) while `takesItems`.
class StackTestWindowDesc : public AWindowDesc {
 public:
  bool DoMessage(SInt32 message, MsgWord word1, MsgWord word2) override {
    SentMessage m{message, word1, word2, -1};
    if (message == kAddStackWatchCommand) {
      auto* item = reinterpret_cast<language::AWatch*>(word1);
      if (auto* p = dynamic_cast<language::AWatchParameter*>(item)) m.parameter = p->Number();
      sent.push_back(m);
      if (!takesItems) return false;
      delete item;
      return true;
    }
    sent.push_back(m);
    return true;
  }
  std::vector<SentMessage> sent;
  bool takesItems = true;
};

// A view that takes watch items dropped on it and notes what they name.
class StackDropTarget : public AView {
 public:
  OSType AcceptDrag(Point, AView*, RgnHandle, ADropDataHandler*) override {
    return kStackWatchRefFlavor;
  }
  bool Drop(AView*, Point, Ptr data, SInt32 size, OSType flavor) override {
    EXPECT_EQ(flavor, kStackWatchRefFlavor);
    EXPECT_EQ(size, SInt32(sizeof(language::AWatchRef)));
    auto* ref = reinterpret_cast<language::AWatchRef*>(data);
    auto* p = dynamic_cast<language::AWatchParameter*>(ref->Get());
    dropped.push_back(p ? p->Number() : -1);
    return true;
  }
  std::vector<SInt16> dropped;
};

// What a row shows.
struct StackRow {
  std::string label;
  std::string value;
  SInt32 id;
  SInt32 icon;
  UInt32 flags;
  SInt32 index;
};

// Outer calls Inner with two parameters (a text and a number); Inner's first
// line runs the probe, its second stores $1 into the process variable vSeen.
// The methods are run by the line interpreter in a process with its call
// chain, with a kit window to place the view in.
class StackViewTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    clock_.AdvanceTicks(1000);
    resFile_ = platform::OpenResFileAtPath(AppResourcePath::ResourceFilePath(), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    shell::ReadLanguageSymbols();
    ASSERT_NO_FATAL_FAILURE(test::OpenMethodStructure(&volume_));
    InitCallChainOwner();
    process_ = StartDebuggedProcessForTests();
    ASSERT_NE(process_, nullptr);
    shell::LanguageErrorCode() = 0;
    CurrentDebuggerHooks().projectMethod = language::ProjectMethodAt;
    language::ScriptedCommand& probe = language::CommandStandIns().commands[kProbeCommand];
    probe.result = LangValue{};
    probe.action = [](const language::CommandCallRecord&) {
      if (gProbe) gProbe();
    };
    {
      LineBuilder call;
      call.Method("Inner").Open().Text("a").Sep().Long(2).Close();
      LineBuilder after;
      after.Comment("back");
      AddMethod("Outer", kOuterId, {call.Take(), after.Take()});
    }
    {
      LineBuilder probeLine;
      probeLine.Command(kProbeCommand);
      LineBuilder store;
      store.Var("vSeen").Assign().Param(1);
      AddMethod("Inner", kInnerId, {probeLine.Take(), store.Take()});
    }
    Rect r{40, 40, 440, 640};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window_), noErr);
    desc_ = new StackTestWindowDesc;
    desc_->Attach(window_);
    // Room for both views of the drag test.
    SizeWindow(window_, 600, 400, false);
    SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window_)));
  }
  void TearDown() override {
    gProbe = nullptr;
    delete desc_;
    DisposeWindow(window_);
    if (process_) shell::ReleaseProcessContext(process_->slot);
    if (methods_) DisposeHandle(methods_);
    language::ResetCommandStandInsForTests();
    shell::ResetLanguageSymbols();
    test::CloseMethodStructure();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    platform::CloseAllResFiles();
    SchedulerFixture::TearDown();
  }

  void AddMethod(std::string_view name, SInt16 codeId, std::initializer_list<Handle> lines) {
    test::AddProjectMethod(&methods_, name, codeId, lines);
  }

  // Runs Outer on a frame of its own as a call would; `probe` runs while
  // Inner's first line executes.
  void RunOuter(std::function<void()> probe) {
    bool probed = false;
    gProbe = [&] {
      probed = true;
      probe();
    };
    test::RunProjectMethod(kOuterId, &outerFrame_);
    gProbe = nullptr;
    EXPECT_TRUE(probed);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  }

  AStackView* Place() {
    auto* view = new AStackView;
    EXPECT_GE(view->Init(desc_, Rect{10, 10, 300, 480}, true, kNoTitle, nullptr, -1), 0);
    return view;
  }
  static ATreeView_Mac* Engine(AStackView* view) { return test::TreeEngineOf(view); }
  static StackRow RowAt(AStackView* view, SInt32 r) {
    const test::TreeRowRead read = test::ReadTreeRow(view, r);
    return {read.text,       read.text2, read.info.reference, read.info.collapsedIcon,
            read.info.flags, r};
  }
  // The children of a row (-1: the top-level rows), in order.
  static std::vector<StackRow> Rows(AStackView* view, SInt32 parent = -1) {
    std::vector<StackRow> rows;
    for (SInt32 r : test::TreeChildRows(view, parent)) rows.push_back(RowAt(view, r));
    return rows;
  }
  // The row with the id, or -1.
  static SInt32 RowOf(AStackView* view, SInt32 id) {
    for (SInt32 r = TreeGetRelatedItem(view->treeView, -1, kTreeNextUsed); r >= 0;
         r = TreeGetRelatedItem(view->treeView, r, kTreeNextUsed)) {
      TreeItemInfo info;
      if (TreeGetItemInfo(view->treeView, r, &info) && info.reference == id) return r;
    }
    return -1;
  }
  static std::string ValueOf(AStackView* view, SInt32 id) {
    const SInt32 r = RowOf(view, id);
    EXPECT_GE(r, 0);
    return r >= 0 ? RowAt(view, r).value : std::string();
  }
  // Opens every level row.
  static void ExpandAll(AStackView* view) {
    for (const StackRow& row : Rows(view)) TreeSetExpanded(view->treeView, kTreeExpand, row.index);
  }
  Point Global(Point local) {
    SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window_)));
    LocalToGlobal(&local);
    return local;
  }
  static Point TextPoint(AStackView* view, SInt32 row) {
    ATreeRowPlace place;
    EXPECT_TRUE(Engine(view)->GetRowPlace(row, &place));
    return Point{SInt16((place.text.top + place.text.bottom) / 2),
                 SInt16((place.text.left + place.text.right) / 2)};
  }
  // Edits the row's column in place: the whole text replaced by `text`, then
  // Return. False when the edit was refused.
  static bool EditRow(AStackView* view, SInt32 row, bool secondColumn, std::string_view text) {
    return test::EditTreeRow(view, row, secondColumn, text);
  }
  static std::string ProcessVariableText(const char* name) {
    Str255 n = {0};
    n[0] = UInt8(std::strlen(name));
    std::memcpy(n + 1, name, n[0]);
    language::AWatchVariable item(language::kWatchProcessVariable, n);
    Str255 text = {0};
    item.GetValueText(text, 256, nullptr, 0);
    return Pascal(text);
  }

  MemoryPseudoResVolume volume_;
  SInt16 resFile_ = -1;
  Handle methods_ = nullptr;
  shell::taskuser* process_ = nullptr;
  WindowRef window_ = nullptr;
  StackTestWindowDesc* desc_ = nullptr;
  language::MethodFrame* outerFrame_ = nullptr;
};

TEST_F(StackViewTest, LevelsInnermostFirstWithTheirParametersFromTheResultOn) {
  RunOuter([&] {
    AStackView* view = Place();
    const std::vector<StackRow> levels = Rows(view);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].label, "Inner");
    EXPECT_EQ(levels[0].id, StackLevelRowId(1));
    EXPECT_EQ(levels[1].label, "Outer");
    EXPECT_EQ(levels[1].id, StackLevelRowId(0));
    for (const StackRow& level : levels) {
      EXPECT_EQ(level.icon, kCodeIconMethod);
      // One column, openable, shown closed.
      EXPECT_EQ(level.flags & (kTreeInfoSingleColumn | kTreeInfoExpandable | kTreeInfoExpanded),
                kTreeInfoSingleColumn | kTreeInfoExpandable);
    }
    // Inner's two parameters give $0 (the result), $1 and $2, with values.
    ExpandAll(view);
    const std::vector<StackRow> inner = Rows(view, levels[0].index);
    ASSERT_EQ(inner.size(), 3u);
    const char* labels[] = {"$0", "$1", "$2"};
    const char* values[] = {"Undefined", "a", "2"};
    for (SInt16 n = 0; n < 3; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(inner[size_t(n)].label, labels[n]);
      EXPECT_EQ(inner[size_t(n)].value, values[n]);
      EXPECT_EQ(inner[size_t(n)].id, (1 << 16) | (n + 1));
    }
    // Outer, run without parameters, has its result only.
    const std::vector<StackRow> outer = Rows(view, levels[1].index);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].label, "$0");
    EXPECT_EQ(outer[0].id, StackParameterRowId(0, 0));
    // What the window's headless question reads.
    std::vector<std::string> collected;
    view->CollectLevelLabels(&collected);
    EXPECT_EQ(collected, (std::vector<std::string>{"Inner", "Outer"}));
    Str255 first = {0}, second = {0};
    view->GetHeaderTitles(first, second, 256);
    EXPECT_EQ(Pascal(first), "Call chain");
    EXPECT_EQ(Pascal(second), "");
    // A small capacity cuts the title.
    view->GetHeaderTitles(first, second, 5);
    EXPECT_EQ(Pascal(first), "Call");
  });
}

TEST_F(StackViewTest, TheRowIdsPackTheLevelAndTheParameter) {
  struct Case {
    SInt32 level;
    SInt16 parameter;  // -1 the level's row
    SInt32 id;
  };
  for (const Case& c : {Case{0, -1, 0}, Case{1, -1, 0x10000}, Case{0, 0, 1}, Case{3, 2, 0x30003},
                        Case{0x7FFF, 254, 0x7FFF00FF}}) {
    SCOPED_TRACE(c.id);
    const SInt32 id =
        c.parameter < 0 ? StackLevelRowId(c.level) : StackParameterRowId(c.level, c.parameter);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(StackRowLevel(id), c.level);
    EXPECT_EQ(StackRowParameter(id), c.parameter);
  }
}

TEST_F(StackViewTest, OnlyTheInnermostLevelsParametersTakeATypedValue) {
  struct Case {
    const char* what;
    SInt32 id;
    bool secondColumn;
    bool edits;
  };
  const Case cases[] = {
      {"Inner's $1", StackParameterRowId(1, 1), true, true},
      {"Inner's $1, its label", StackParameterRowId(1, 1), false, false},
      {"Outer's $0", StackParameterRowId(0, 0), true, false},
      {"Inner's level row", StackLevelRowId(1), false, false},
  };
  RunOuter([&] {
    AStackView* view = Place();
    ExpandAll(view);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const SInt32 row = RowOf(view, c.id);
      ASSERT_GE(row, 0);
      const std::string label = RowAt(view, row).label;
      EXPECT_EQ(EditRow(view, row, c.secondColumn, "b"), c.edits);
      EXPECT_EQ(RowAt(view, row).label, label);
    }
    // The edit went into Inner's frame, and the cell shows it.
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 1)), "b");
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 2)), "2");
    // The number parameter takes a number typed in.
    EXPECT_TRUE(EditRow(view, RowOf(view, StackParameterRowId(1, 2)), true, "17"));
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 2)), "17");
  });
  // The method goes on with the value typed in.
  EXPECT_EQ(ProcessVariableText("vSeen"), "b");
}

TEST_F(StackViewTest, ValuesShowEmptyAfterAChainChangeUntilTheRebuild) {
  RunOuter([&] {
    AStackView* view = Place();
    ExpandAll(view);
    EXPECT_FALSE(view->RefreshIfChanged());
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 1)), "a");
    // A level pushed (code run for a plug-in call, no frame): the rows are
    // stale, their values empty and not editable.
    PushExpressionDesc(0);
    EXPECT_TRUE(view->RowsAreStale());
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 1)), "");
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 2)), "");
    EXPECT_FALSE(EditRow(view, RowOf(view, StackParameterRowId(1, 1)), true, "zz"));
    EXPECT_FALSE(view->SetParameterFromText(StackParameterRowId(1, 1),
                                            reinterpret_cast<const UInt8*>("\x02zz")));
    // The rebuild shows the new level first, without parameter rows.
    EXPECT_TRUE(view->RefreshIfChanged());
    EXPECT_FALSE(view->RefreshIfChanged());
    std::vector<StackRow> levels = Rows(view);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].id, StackLevelRowId(2));
    EXPECT_TRUE(Rows(view, levels[0].index).empty());
    // Inner is no longer the innermost level: its parameters show but take
    // nothing.
    ExpandAll(view);
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 1)), "a");
    EXPECT_FALSE(EditRow(view, RowOf(view, StackParameterRowId(1, 1)), true, "zz"));
    PopCodeDesc();
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 1)), "");
    EXPECT_TRUE(view->RefreshIfChanged());
    ExpandAll(view);
    EXPECT_EQ(ValueOf(view, StackParameterRowId(1, 1)), "a");
    // The window empties the view before it deletes it.
    view->RemoveAllRows();
    EXPECT_TRUE(Rows(view).empty());
    std::vector<std::string> labels{"stale"};
    view->CollectLevelLabels(&labels);
    EXPECT_TRUE(labels.empty());
  });
}

TEST_F(StackViewTest, OpeningALevelShowsItAndOpeningAParameterWatchesIt) {
  struct Case {
    const char* what;
    SInt32 id;  // the row selected; -1 none
    SInt32 message;
    MsgWord level;
    SInt16 parameter;
  };
  const Case cases[] = {
      {"no row selected", -1, 0, 0, -1},
      {"Inner's level", StackLevelRowId(1), kShowStackLevelCommand, 1, -1},
      {"Outer's level", StackLevelRowId(0), kShowStackLevelCommand, 0, -1},
      {"Inner's $2", StackParameterRowId(1, 2), kAddStackWatchCommand, 0, 2},
      {"Outer's $0", StackParameterRowId(0, 0), kAddStackWatchCommand, 0, 0},
  };
  RunOuter([&] {
    language::MethodFrame* inner = language::CurrentMethodFrame();
    ASSERT_NE(inner, outerFrame_);
    AStackView* view = Place();
    ExpandAll(view);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      desc_->sent.clear();
      if (c.id >= 0) Engine(view)->SelectRow(RowOf(view, c.id), 0, false);
      EXPECT_TRUE(view->OpenItem(Point{0, 0}, 0));
      if (c.id < 0) {
        EXPECT_TRUE(desc_->sent.empty());
        continue;
      }
      ASSERT_EQ(desc_->sent.size(), 1u);
      const SentMessage& m = desc_->sent[0];
      EXPECT_EQ(m.message, c.message);
      if (c.message == kShowStackLevelCommand) {
        EXPECT_EQ(m.word1, reinterpret_cast<MsgWord>(c.level == 1 ? inner : outerFrame_));
        EXPECT_EQ(m.word2, c.level);
      } else {
        EXPECT_EQ(m.parameter, c.parameter);
      }
    }
    // A window that does not take the item leaves it to the view, which
    // deletes it (the sanitizer build sees a leak otherwise).
    desc_->takesItems = false;
    desc_->sent.clear();
    Engine(view)->SelectRow(RowOf(view, StackParameterRowId(1, 1)), 0, false);
    view->OpenItem(Point{0, 0}, 0);
    ASSERT_EQ(desc_->sent.size(), 1u);
    EXPECT_EQ(desc_->sent[0].parameter, 1);
    // A real double click on a level row sends the same command.
    desc_->takesItems = true;
    desc_->sent.clear();
    clock_.AdvanceTicks(GetDblTime() + 1);
    const Point onInner = TextPoint(view, RowOf(view, StackLevelRowId(1)));
    platform::sim::SetMouse(Global(onInner), false);
    view->Click(onInner, 0, false);
    view->Click(onInner, 0, false);
    ASSERT_EQ(desc_->sent.size(), 1u);
    EXPECT_EQ(desc_->sent[0].message, kShowStackLevelCommand);
    EXPECT_EQ(desc_->sent[0].word1, reinterpret_cast<MsgWord>(inner));
  });
}

TEST_F(StackViewTest, AParameterRowDragsAWatchItemAndItsLabel) {
  RunOuter([&] {
    AStackView* view = Place();
    auto* target = new StackDropTarget;
    ASSERT_GE(target->Init(desc_, Rect{310, 10, 390, 480}, true, kNoTitle, nullptr, -1), 0);
    target->SetActive(true);
    ExpandAll(view);
    struct Case {
      const char* what;
      SInt32 id;
      bool offersWatch;
    };
    for (const Case& c : {Case{"Inner's $2", StackParameterRowId(1, 2), true},
                          Case{"Inner's level", StackLevelRowId(1), false}}) {
      SCOPED_TRACE(c.what);
      const SInt32 row = RowOf(view, c.id);
      const Point at = TextPoint(view, row);
      // Selected first; a press moved while held then drags the row.
      clock_.AdvanceTicks(200);
      platform::sim::SetMouse(Global(at), false);
      view->Click(at, 0, false);
      clock_.AdvanceTicks(200);
      const Point g = Global(at);
      platform::sim::QueueMousePath(
          {{g, true, 1}, {Point{g.v, SInt16(g.h + 6)}, true, 1}, {g, false, 1}});
      view->Click(at, 0, false);
      platform::sim::ResetInputState();
      ASSERT_EQ(TreeGetRelatedItem(view->treeView, -1, kTreeDragRow), row);
      AEventHandler* handler = desc_->handler;
      // A level row starts no view drag and carries no watch item.
      EXPECT_EQ(handler->drag != nullptr, c.offersWatch);
      Ptr data = nullptr;
      SInt32 size = 0;
      EXPECT_EQ(view->GetDragData(kStackWatchRefFlavor, &data, &size), c.offersWatch);
      if (data) view->DisposeDragData(kStackWatchRefFlavor, data);
      // Both carry their label as text.
      data = nullptr;
      ASSERT_TRUE(view->GetDragData(kTextFlavor, &data, &size));
      EXPECT_EQ(std::string(data, size_t(size)), RowAt(view, row).label);
      view->DisposeDragData(kTextFlavor, data);
      if (!c.offersWatch) {
        TreeEndDragOutline(view->treeView);
        continue;
      }
      ASSERT_NE(handler->drag, nullptr);
      EXPECT_TRUE(handler->drag->HasFlavor(kStackWatchRefFlavor));
      EXPECT_TRUE(handler->drag->HasFlavor(kTextFlavor));
      // Dropped on the other view: it gets a watch item of the parameter.
      handler->EndViewDrag(Point{350, 100});
      EXPECT_EQ(target->dropped, std::vector<SInt16>{2});
      EXPECT_EQ(handler->drag, nullptr);
    }
  });
}

}  // namespace stack_view_test
}  // namespace debugger

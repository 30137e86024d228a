/*
 * Checks the list view against two engines: the real one, for rows, selection and double clicks,
 * and a recording one, which notes calls as strings and gives prepared answers. The fixture opens
 * a window, attaches a description that keeps the commands sent to it, and sets a clock that the
 * tests move by hand. PlaceList puts a view with its real engine into that window; Record then
 * swaps in a recorder, usually afresh for each case of a table so that its log holds that case
 * alone. Drawing is checked through the port's log and a global drawing hook, both of which are
 * reset after each test.
 */
#include "debugger/ui/ATreeListView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "framework/system/DrawingUtilities.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace debugger {
namespace {

using platform::sim::ClearPortDrawLog;
using platform::sim::DrawKind;
using platform::sim::DrawOperation;
using platform::sim::PortDrawLog;

const Str255 kNoTitle = {0};

// An engine that notes every call the view makes and answers as the test
// sets it up.
class RecordingTree : public ATreeView {
 public:
  // Keeps the view as its owner, as an engine made by Create would.
  explicit RecordingTree(AView* owner) { fOwner = owner; }

  // Only the modifiers go into the log. The two answers are independent, so a test can ask for a
  // double click, a drag, both or neither.
  bool Click(Point, UInt16 modifiers, bool* dragStarted) override {
    Note("Click " + std::to_string(modifiers));
    if (dragStarted) *dragStarted = startsDrag;
    return doubleClick;
  }
  void ScrollBy(SInt32 delta) override { Note("ScrollBy " + std::to_string(delta)); }
  // Knows two relations, the first selected row (asked from -1) and the drag row. Anything else is
  // answered with -1, no row.
  SInt32 GetRelatedItem(SInt32 index, SInt32 relation) override {
    if (index == -1 && relation == kTreeNextSelected) return selectedRow;
    if (relation == kTreeDragRow) return dragRow;
    return -1;
  }
  bool GetItemInfo(SInt32 index, TreeItemInfo* info) override {
    if (index < 0) return false;
    // The reference is derived from the row so that a test can foresee it: row 7 gives 70.
    info->reference = index * 10;
    // Copies no more than the room the caller announced in textLength, then puts the copied length
    // there, as GetDragData and GetRowText expect.
    const SInt16 n = std::min<SInt16>(info->textLength, SInt16(rowText.size()));
    if (info->text) std::memcpy(info->text, rowText.data(), size_t(n));
    info->textLength = info->text ? n : 0;
    return true;
  }
  bool HandleKey(SInt16 character, UInt16) override {
    Note("HandleKey " + std::to_string(character));
    return keyTaken;
  }
  void Idle() override { Note("Idle"); }
  void Activate(bool active, bool redraw) override {
    Note(std::string("Activate ") + (active ? "1" : "0") + (redraw ? " redraw" : ""));
  }
  bool EditCommand(SInt16 command) override {
    Note("EditCommand " + std::to_string(command));
    return true;
  }
  void SetBounds(const Rect* r) override {
    // The base call stores the rectangle that GetColumnPositions and GetBounds answer from; the
    // log entry keeps only the top.
    ATreeView::SetBounds(r);
    Note("SetBounds " + std::to_string(r->top));
  }
  bool BeginDragOutline(Point) override {
    Note("BeginDragOutline");
    return true;
  }
  void DrawScrollBar() override { Note("DrawScrollBar"); }
  // The divider is a line without width halfway across: a list from 10 to 310 has both divider
  // edges at 160.
  void GetColumnPositions(SInt16* textLeft, SInt16* dividerLeft, SInt16* dividerRight,
                          SInt16* right) override {
    *textLeft = fBounds.left;
    *dividerLeft = *dividerRight = SInt16(fBounds.left + (fBounds.right - fBounds.left) / 2);
    *right = fBounds.right;
  }

  void Note(std::string s) { log.push_back(std::move(s)); }

  std::vector<std::string> log;
  bool doubleClick = false;
  bool startsDrag = false;
  bool keyTaken = false;
  // Both rows start at -1, so a new recorder has no selected row and no drag row.
  SInt32 selectedRow = -1;
  SInt32 dragRow = -1;
  std::string rowText = "row";
};

// The arguments of one DoCommand call. For kOpenRowCommand word1 is the row and word2 the engine's
// address.
struct SentCommand {
  void* sender;
  SInt32 command;
  MsgWord word1;
  MsgWord word2;
};

// A window description that keeps the commands its views send.
class ListViewsRecordingDesc : public AWindowDesc {
 public:
  bool DoCommand(void* sender, SInt32 command, MsgWord word1, MsgWord word2) override {
    // Notes each command whatever its number, so an empty list proves that the view sent nothing
    // at all.
    sent.push_back({sender, command, word1, word2});
    return true;
  }
  std::vector<SentCommand> sent;
};

// A list view that notes its context clicks.
class ContextListView : public ATreeListView {
 public:
  using ATreeListView::ATreeListView;
  // Counts the call and does nothing else, so no menu or other follow-up can disturb a click test.
  void ContextClick(Point, UInt16) override { ++contextClicks; }
  void GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) override {
    ATreeListView::GetHeaderTitles(first, second, capacity);
    // The length byte stands in a literal of its own because a hex escape takes all hex digits
    // that follow: joined to the title, it would swallow the F. The 6 bytes are the length and
    // five letters, without the closing zero.
    std::memcpy(first,
                "\x05"
                "First",
                6);
    std::memcpy(second,
                "\x06"
                "Second",
                7);
  }
  int contextClicks = 0;
};

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    // The clock stands at 1000 ticks when a test begins and moves on only when a test advances it,
    // which makes double clicks repeatable.
    clock_.AdvanceTicks(1000);
    Rect r{40, 40, 400, 500};
    // A Rect lists top, left, bottom, right, so this window is 360 high and 460 wide, enough for
    // the views placed below.
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window_), noErr);
    desc_ = new ListViewsRecordingDesc;
    desc_->Attach(window_);
    // DrawContent and DrawBorder draw into the current port, and the drawing tests read the log of
    // this window's port.
    SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window_)));
  }
  void TearDown() override {
    // The description is attached to the window, so it goes first.
    delete desc_;
    DisposeWindow(window_);
    // The hook is global. Left in place, the one set by the frame test would go on collecting
    // rectangles in later tests.
    DrawingUtilityHooks().drawObject = nullptr;
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    // clock_ is a member of the fixture and dies with it, so the platform must not keep its
    // address.
    platform::SetClock(nullptr);
  }

  // A placed list view with a header, two columns, selecting clicks.
  ContextListView* PlaceList(bool header, Rect bounds = Rect{10, 10, 210, 310}) {
    // No notification procedure is given: these tests look at what the view does with its engine,
    // not at what the engine reports.
    auto* view = new ContextListView(nullptr, 2, kTreeClickSelects | kTreeTwoColumns, header);
    // Init also calls for the engine, so treeView is set from here on. A negative answer means
    // that the view could not be placed.
    EXPECT_GE(view->Init(desc_, bounds, true, kNoTitle, nullptr, -1), 0);
    return view;
  }
  // The same view driving a recording engine in place of its own.
  RecordingTree* Record(ATreeListView* view) {
    // The view owns its engine, so the old one is deleted before the pointer is replaced. The
    // recorder then belongs to the view, and a later Record deletes it in the same way.
    TreeDelete(view->treeView);
    auto* tree = new RecordingTree(view);
    Rect list;
    view->GetHeaderAndListRects(nullptr, &list);
    tree->SetBounds(&list);
    // The recorder gets the list rectangle just as a real engine would. That call is not part of
    // any test, so its entry is removed.
    tree->log.clear();
    view->treeView = tree;
    return tree;
  }
  // A row of the real engine, with both texts.
  static SInt32 AddRow(ATreeListView* view, const char* text, SInt32 reference) {
    TreeItemInfo info;
    // TreeItemInfo holds writable pointers because the same record is used to read texts back,
    // hence the casts.
    info.text = reinterpret_cast<UInt8*>(const_cast<char*>(text));
    info.textLength = SInt16(std::strlen(text));
    info.text2 = reinterpret_cast<UInt8*>(const_cast<char*>("value"));
    info.text2Length = 5;
    info.reference = reference;
    // Inserting after the last top-level row keeps the rows in the order of the calls. The answer
    // is the new row's index.
    const SInt32 last = TreeGetRelatedItem(view->treeView, -1, kTreeLastChild);
    return TreeInsertItem(view->treeView, -1, last, &info);
  }
  static Point TextPoint(ATreeListView* view, SInt32 row) {
    ATreeRowPlace place;
    // The cast holds only for the engine that Create made, so this must not be used on a view
    // after Record.
    EXPECT_TRUE(static_cast<ATreeView_Mac*>(view->treeView)->GetRowPlace(row, &place));
    // Two pixels inside the text's top left corner, so that the press lands on the text itself. A
    // Point lists the vertical place first.
    return Point{SInt16(place.text.top + 2), SInt16(place.text.left + 2)};
  }

  platform::ManualClock clock_;
  WindowRef window_ = nullptr;
  ListViewsRecordingDesc* desc_ = nullptr;
};

TEST(TreeCallsTest, EveryCallIsSafeWithoutAnEngine) {
  Point p{5, 5};
  Rect r{0, 0, 10, 10};
  TreeItemInfo info;
  // This and part start at values other than the neutral ones, so that an answer written by a call
  // can be told from an untouched variable.
  bool dragStarted = true;
  SInt16 part = 3;
  EXPECT_EQ(TreeInsertItem(nullptr, -1, -1, &info), -1);
  EXPECT_FALSE(TreeClick(nullptr, p, 0, &dragStarted));
  EXPECT_EQ(TreeGetRelatedItem(nullptr, -1, kTreeNextSelected), -1);
  EXPECT_EQ(TreeHitTest(nullptr, p, &part), -1);
  EXPECT_EQ(part, kTreePartNone);
  // The part is optional, with or without an engine.
  EXPECT_EQ(TreeHitTest(nullptr, p, nullptr), -1);
  EXPECT_FALSE(TreeGetItemInfo(nullptr, 0, &info));
  EXPECT_FALSE(TreeHandleKey(nullptr, 'a', 0));
  EXPECT_FALSE(TreeAdjustCursor(nullptr, p));
  EXPECT_FALSE(TreeEditCommand(nullptr, kTreeCopy));
  EXPECT_FALSE(TreeBeginDragOutline(nullptr, p));
  EXPECT_EQ(TreeGetScrollBar(nullptr), nullptr);
  EXPECT_EQ(TreeGetOwnerView(nullptr), nullptr);
  SInt16 a = 7, b = 7, c = 7, d = 7;
  TreeGetColumnPositions(nullptr, &a, &b, &c, &d);
  // Untouched, the four would add up to 28.
  EXPECT_EQ(a + b + c + d, 0);
  // The calls that answer nothing only must not touch the missing engine.
  TreeDelete(nullptr);
  TreeSetBounds(nullptr, &r);
  TreeDraw(nullptr);
  TreeRevealItem(nullptr, 0, true);
  TreeScrollBy(nullptr, 3);
  TreeSetItemInfo(nullptr, 0, &info);
  TreeIdle(nullptr);
  TreeDeleteChildren(nullptr, 0);
  TreeDeleteItem(nullptr, -1);
  TreeActivate(nullptr, true, true);
  TreeSetVisible(nullptr, false);
  TreeSetExpanded(nullptr, kTreeExpand, -1);
  TreeMoveDragOutline(nullptr, p);
  TreeEndDragOutline(nullptr);
  TreeDrawScrollBar(nullptr);
}

TEST_F(ListViewTest, AViewWithoutAnEngineAnswersNeutrally) {
  ContextListView* view = PlaceList(true);
  TreeDelete(view->treeView);
  // Without this the view would keep the address of a deleted engine and use it in the calls
  // below.
  view->treeView = nullptr;
  // An old text and a row of 4 go in, so the checks show that GetRowText overwrites both.
  Str255 text = {3, 'o', 'l', 'd'};
  SInt32 row = 4;
  view->GetRowText(&row, kTreeNextUsed, text, 256);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(view->GetFirstSelectedRow(), -1);
  EXPECT_FALSE(view->DoMessage(kCopyMessage));
  EXPECT_FALSE(view->HandleKey('a', 0));
  EXPECT_FALSE(view->OpenItem(Point{50, 50}, 0));
  Ptr data = nullptr;
  SInt32 size = -1;
  EXPECT_FALSE(view->GetDragData(kTextFlavor, &data, &size));
  view->Click(Point{50, 50}, 0, false);
  // Marking a change first makes the idle below take the scroll bar path as well.
  view->MarkChanged();
  EXPECT_TRUE(view->Idle());
  view->Draw();
  EXPECT_TRUE(desc_->sent.empty());
}

TEST_F(ListViewTest, ClicksReachTheEngineOnlyInTheListAndWithoutControl) {
  struct Case {
    const char* name;
    Point point;
    UInt16 modifiers;
    bool mouseUp;
    int contextClicks;
    bool engineClicked;
  };
  ContextListView* view = PlaceList(true);
  Rect header, list;
  // The header's height depends on the font, so the points are taken from the rectangles and not
  // written as fixed numbers.
  view->GetHeaderAndListRects(&header, &list);
  const Point inList{SInt16(list.top + 10), SInt16(list.left + 20)};
  const Point inHeader{SInt16(header.top + 2), SInt16(header.left + 20)};
  for (const Case& c : {
           Case{"press in the list", inList, 0, false, 0, true},
           Case{"release", inList, 0, true, 0, false},
           Case{"control-click on a row", inList, controlKey, false, 1, false},
           Case{"control-click in the header", inHeader, controlKey, false, 1, false},
           Case{"press in the header", inHeader, 0, false, 0, false},
           Case{"press below the view", Point{SInt16(list.bottom + 5), inList.h}, 0, false, 0,
                false},
       }) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case: an entry left by an earlier press would otherwise count for
    // this one.
    RecordingTree* tree = Record(view);
    view->contextClicks = 0;
    view->Click(c.point, c.modifiers, c.mouseUp);
    EXPECT_EQ(view->contextClicks, c.contextClicks);
    // rfind with position 0 matches only at the start, so this asks whether the first entry is a
    // click.
    EXPECT_EQ(!tree->log.empty() && tree->log[0].rfind("Click", 0) == 0, c.engineClicked);
  }
  // The recorder never reported a double click, so no case may have opened a row.
  EXPECT_TRUE(desc_->sent.empty());
}

TEST_F(ListViewTest, ADoubleClickOpensTheFirstSelectedRow) {
  struct Case {
    const char* name;
    bool doubleClick;
    SInt32 selectedRow;
    bool sent;
  };
  ContextListView* view = PlaceList(false);
  for (const Case& c : {Case{"double click on a row", true, 3, true},
                        Case{"double click, no row selected", true, -1, false},
                        Case{"single click on a row", false, 3, false}}) {
    SCOPED_TRACE(c.name);
    desc_->sent.clear();
    RecordingTree* tree = Record(view);
    tree->doubleClick = c.doubleClick;
    // The row sent is the one the engine calls selected, not one worked out from the point. That
    // is why a double click with -1 sends nothing.
    tree->selectedRow = c.selectedRow;
    view->Click(Point{50, 50}, 0, false);
    ASSERT_EQ(desc_->sent.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    EXPECT_EQ(desc_->sent[0].sender, view);
    EXPECT_EQ(desc_->sent[0].command, kOpenRowCommand);
    EXPECT_EQ(desc_->sent[0].word1, c.selectedRow);
    // The second word must be the recorder itself, the engine the view holds now, not the one made
    // by Create.
    EXPECT_EQ(desc_->sent[0].word2, reinterpret_cast<MsgWord>(tree));
  }
}

TEST_F(ListViewTest, DoubleClicksOnTheRealEngine) {
  ContextListView* view = PlaceList(false);
  const SInt32 first = AddRow(view, "alpha", 11);
  AddRow(view, "beta", 12);
  const Point onFirst = TextPoint(view, first);
  // Two presses in one tick on a row: the second opens it.
  view->Click(onFirst, 0, false);
  EXPECT_TRUE(desc_->sent.empty());
  view->Click(onFirst, 0, false);
  ASSERT_EQ(desc_->sent.size(), 1u);
  EXPECT_EQ(desc_->sent[0].word1, first);
  // Two presses in the empty space below the rows: a double click with
  // nothing selected sends nothing.
  desc_->sent.clear();
  // Moves past the double-click time, so that the next press is not paired with the last one on
  // the row.
  clock_.AdvanceTicks(GetDblTime() + 1);
  Rect list;
  view->GetHeaderAndListRects(nullptr, &list);
  const Point empty{SInt16(list.bottom - 20), SInt16(list.left + 30)};
  view->Click(empty, 0, false);
  view->Click(empty, 0, false);
  // The first row was selected when it was opened, so -1 also shows that a press in the empty
  // space clears the selection.
  EXPECT_EQ(view->GetFirstSelectedRow(), -1);
  EXPECT_TRUE(desc_->sent.empty());
}

TEST_F(ListViewTest, EditMessagesBecomeTheEnginesEditCommands) {
  struct Case {
    SInt32 message;
    const char* engineCall;  // null: the engine is not asked
  };
  ContextListView* view = PlaceList(false);
  for (const Case& c :
       {Case{kCutMessage, "EditCommand 0"}, Case{kCopyMessage, "EditCommand 1"},
        Case{kPasteMessage, "EditCommand 2"}, Case{kClearMessage, "EditCommand 3"},
        Case{kSelectAllMessage, "EditCommand 4"}, Case{-7, nullptr}, Case{12, nullptr}}) {
    SCOPED_TRACE(c.message);
    RecordingTree* tree = Record(view);
    // The recorder answers true to any edit command. A true here therefore means that the engine
    // was asked, and -7 and 12, which are in no mapping, must give false.
    EXPECT_EQ(view->DoMessage(c.message), c.engineCall != nullptr);
    if (c.engineCall) {
      EXPECT_EQ(tree->log, std::vector<std::string>{c.engineCall});
    } else {
      EXPECT_TRUE(tree->log.empty());
    }
  }
}

TEST_F(ListViewTest, KeysWheelFocusAndIdleGoToTheEngine) {
  ContextListView* view = PlaceList(true);
  RecordingTree* tree = Record(view);
  // With true as the prepared answer, the check below shows that the engine's answer comes back
  // and not a fixed false.
  tree->keyTaken = true;
  EXPECT_TRUE(view->HandleKey(31, 0));
  view->WheelMoved(-3, 0);
  view->Activate(false);
  view->FocusChanged(true);
  // The scroll bar is drawn once after a change, at the next idle only.
  view->MarkChanged();
  EXPECT_TRUE(view->Idle());
  EXPECT_TRUE(view->Idle());
  // The whole log is compared, so the order counts too: the scroll bar is drawn before the engine
  // idles, and the second idle draws none. Activate asks for a redraw, FocusChanged does not.
  EXPECT_EQ(tree->log, (std::vector<std::string>{"HandleKey 31", "ScrollBy -3", "Activate 0 redraw",
                                                 "Activate 1", "DrawScrollBar", "Idle", "Idle"}));
}

TEST_F(ListViewTest, NewBoundsGiveTheEngineTheListBelowTheHeader) {
  for (bool header : {false, true}) {
    SCOPED_TRACE(header);
    ContextListView* view = PlaceList(header);
    RecordingTree* tree = Record(view);
    view->SetBounds(Rect{30, 20, 230, 300}, false);
    // With a header height of 16 the list would start at 30 + 16 + 1 = 47; without a header it
    // starts at the view's own top.
    const SInt16 expectedTop = header ? SInt16(30 + view->headerHeight + 1) : 30;
    // One entry exactly: the engine is told its new rectangle once, and nothing else is asked of
    // it.
    EXPECT_EQ(tree->log, std::vector<std::string>{"SetBounds " + std::to_string(expectedTop)});
    EXPECT_EQ(tree->GetBounds().bottom, 230);
  }
}

TEST_F(ListViewTest, TheFrameStartsBelowTheHeader) {
  // Static, because a lambda without captures can reach it only so. It outlives the test, hence
  // the clear at the start.
  static std::vector<Rect> framed;
  framed.clear();
  DrawingUtilityHooks().drawObject = [](SInt32, void*, const InterfaceDrawDescription& d) {
    if (d.kind == 8) framed.push_back(d.bounds);
    return true;
  };
  const Rect bounds{10, 10, 210, 310};
  for (bool header : {false, true}) {
    SCOPED_TRACE(header);
    framed.clear();
    ContextListView* view = PlaceList(header, bounds);
    view->DrawBorder();
    ASSERT_EQ(framed.size(), 1u);
    const SInt16 listTop = header ? SInt16(bounds.top + view->headerHeight + 1) : bounds.top;
    // Without a header the list is the whole of 10, 10, 210, 310, and the frame must come as 11,
    // 11, 209, 309.
    EXPECT_EQ(framed[0].top, listTop + 1);
    EXPECT_EQ(framed[0].left, bounds.left + 1);
    EXPECT_EQ(framed[0].bottom, bounds.bottom - 1);
    EXPECT_EQ(framed[0].right, bounds.right - 1);
  }
  // A black frame lies one pixel outside the list rectangle.
  ContextListView* view = PlaceList(true, bounds);
  view->borderStyle = kBlackFrameBorder;
  CGrafPtr port = GetWindowPort(window_);
  ClearPortDrawLog(port);
  view->DrawBorder();
  std::vector<DrawOperation> log = PortDrawLog(port);
  ASSERT_EQ(log.size(), 1u);
  // The list starts at top + headerHeight + 1, and the frame's outset of one pixel takes the 1
  // away again.
  EXPECT_EQ(log[0].rect.top, bounds.top + view->headerHeight);
  EXPECT_EQ(log[0].rect.left, bounds.left - 1);
}

TEST_F(ListViewTest, TheHeaderShowsBothTitlesAtTheColumns) {
  ContextListView* view = PlaceList(true);
  RecordingTree* tree = Record(view);
  CGrafPtr port = GetWindowPort(window_);
  ClearPortDrawLog(port);
  view->DrawContent();
  SInt16 textLeft, dividerLeft, dividerRight, right;
  // These are the same answers DrawContent works with. For the list from 10 to 310 the titles
  // belong at 10 and 160.
  tree->GetColumnPositions(&textLeft, &dividerLeft, &dividerRight, &right);
  std::vector<std::pair<std::string, SInt16>> texts;
  for (const DrawOperation& op : PortDrawLog(port))
    if (op.kind == DrawKind::kText) texts.emplace_back(op.text, op.pen.pnLoc.h);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], (std::pair<std::string, SInt16>{"First", textLeft}));
  EXPECT_EQ(texts[1], (std::pair<std::string, SInt16>{"Second", dividerRight}));
  // A narrow first column cuts its title with an ellipsis.
  view->SetBounds(Rect{10, 10, 210, 60}, false);
  tree->GetColumnPositions(&textLeft, &dividerLeft, &dividerRight, &right);
  ClearPortDrawLog(port);
  view->DrawContent();
  // The pieces of text left of the divider are joined, so the check does not depend on whether the
  // ellipsis is drawn together with the letters.
  std::string firstColumn;
  for (const DrawOperation& op : PortDrawLog(port))
    if (op.kind == DrawKind::kText && op.pen.pnLoc.h < dividerRight) firstColumn += op.text;
  // More than three characters means that at least one letter is left before the ellipsis.
  ASSERT_GT(firstColumn.size(), 3u);
  EXPECT_EQ(firstColumn.substr(firstColumn.size() - 3), "...") << firstColumn;
  EXPECT_EQ(firstColumn.find("First"), std::string::npos);
}

TEST_F(ListViewTest, ARowDragStartsAKitDragOfferingText) {
  ContextListView* view = PlaceList(false);
  RecordingTree* tree = Record(view);
  tree->startsDrag = true;
  // The engine reports a drag in both clicks. Only the view's setting differs, so the first click
  // shows that it alone can hold the kit drag back.
  view->allowsDrag = false;
  view->Click(Point{50, 50}, 0, false);
  EXPECT_EQ(desc_->handler->drag, nullptr);
  view->allowsDrag = true;
  view->Click(Point{50, 50}, 0, false);
  ASSERT_NE(desc_->handler->drag, nullptr);
  EXPECT_EQ(desc_->handler->dragSource, view);
  EXPECT_TRUE(desc_->handler->drag->HasFlavor(kTextFlavor));
  // The outline is begun after the engine's click has returned, as the last call of the press.
  EXPECT_EQ(tree->log.back(), "BeginDragOutline");
}

TEST_F(ListViewTest, DragDataComesFromTheDragRow) {
  struct Case {
    const char* name;
    SInt32 dragRow;
    OSType flavor;
    bool given;
    std::string data;
  };
  const std::string longText(100, 'x');
  // The recorder gives row 7 the reference 70, and the drag carries its four bytes in the
  // machine's own order.
  SInt32 reference = 70;
  const std::string referenceBytes(reinterpret_cast<const char*>(&reference), 4);
  ContextListView* view = PlaceList(false);
  for (const Case& c : {Case{"the row's reference", 7, kListRowFlavor, true, referenceBytes},
                        Case{"its text, cut", 7, kTextFlavor, true, std::string(80, 'x')},
                        Case{"no drag row", -1, kTextFlavor, false, ""},
                        Case{"a flavor not offered", 7, 'TEXT', false, ""}}) {
    SCOPED_TRACE(c.name);
    RecordingTree* tree = Record(view);
    tree->dragRow = c.dragRow;
    // Longer than a drag may carry: of the 100 characters 80 must arrive.
    tree->rowText = longText;
    Ptr data = nullptr;
    SInt32 size = -1;
    ASSERT_EQ(view->GetDragData(c.flavor, &data, &size), c.given);
    if (!c.given) {
      // A refusal must leave the caller's pointer alone, so that there is nothing to release.
      EXPECT_EQ(data, nullptr);
      continue;
    }
    EXPECT_EQ(std::string(data, size_t(size)), c.data);
    // The block belongs to the caller once it is given, and goes back through the view.
    view->DisposeDragData(c.flavor, data);
  }
}

TEST_F(ListViewTest, GetRowTextFollowsTheRelationAndCuts) {
  ContextListView* view = PlaceList(false);
  // This test keeps the real engine, because the relations between rows are what it follows.
  const SInt32 first = AddRow(view, "alpha", 1);
  const SInt32 second = AddRow(view, "bravo", 2);
  struct Case {
    SInt32 from;
    SInt32 relation;
    SInt16 capacity;
    SInt32 row;
    std::string text;
  };
  for (const Case& c : {Case{-1, kTreeFirstChild, 256, first, "alpha"},
                        Case{first, kTreeNextSibling, 256, second, "bravo"},
                        Case{first, kTreeNextSibling, 4, second, "bra"},
                        Case{second, kTreeNextSibling, 256, -1, ""}}) {
    SCOPED_TRACE(c.text);
    // The row goes in as the start of the search and comes back as the one found. From -1 the
    // first child is the first top-level row, and after the last row there is none, so -1 and an
    // empty text come back. A capacity of 4 holds the length byte and three letters, "bra".
    SInt32 row = c.from;
    Str255 text = {0};
    view->GetRowText(&row, c.relation, text, c.capacity);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text);
  }
}

TEST_F(ListViewTest, TheRegistryKindsMakeTheirListViews) {
  AView* list = NewListView();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kListViewKind);
  EXPECT_TRUE(list->focusable);
  EXPECT_EQ(list->borderStyle, kListBoxBorder);
  // This view was never placed in a window, so the test deletes it itself.
  delete list;
  auto* tree = static_cast<ATreeListView*>(NewTreeListView());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->kind, kTreeListViewKind);
  EXPECT_EQ(tree->treeKind, 2);
  EXPECT_EQ(tree->treeOptions, kTreeClickSelects);
  EXPECT_FALSE(tree->showHeader);
  // Placed, it makes its engine over the whole view.
  ASSERT_GE(tree->Init(desc_, Rect{10, 10, 110, 210}, true, kNoTitle, nullptr, -1), 0);
  ASSERT_NE(tree->treeView, nullptr);
  // Without a header the list begins at the view's own top, 10.
  EXPECT_EQ(tree->treeView->GetBounds().top, 10);
}

}  // namespace
}  // namespace debugger

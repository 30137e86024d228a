// The quick report editor's list view in a framework window over a
// document of a table [T]: clicks that select and start the in-place
// editor, typing stored into the document, column resizing, the drop
// marker and position, help tips, and the commands with their enabling,
// marks and refusals.
#include "reports/quickreport/ui/CQR_BuilderListView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VWindow.h"
#include "language/core/FormulaEditor.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "reports/quickreport/ui/QROutput.h"
#include "reports/quickreport/ui/QRRecordingOutputForTests.h"
#include "reports/quickreport/ui/QRReportText.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport::builder_list_view_test {

class LanguageAndFramework : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
};

// The editor window as the views see it: a command table holding every
// command the editor has, the document, and a hook that records what it
// is offered and may take it (or do something of its own).
class TestWindow : public CQR_BuilderWindowLink {
 public:
  TestWindow() : commands(nullptr, 0) {
    VStr<15> name;
    name.FromCString("cmd", kCharSetMacRoman);
    for (SInt32 n :
         {500,  501,  502,  503,  504,  505,  506,  507,  508,  509,  510,  511,  512,  513,
          1000, 1001, 1002, 1003, 1004, 1005, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007,
          2008, 2050, 2051, 2052, 2053, 2054, 2500, 2501, 2502, 2503, 2504, 2600, 2601, 2602,
          2603, 2604, 2605, 2606, 2607, 2608, 2609, 2610, 3002, 3003, 3006})
      commands.AddCommand(n, name);
    for (SInt32 n = kQRCmdSizeFirst; n <= kQRCmdSizeLast; ++n) commands.AddCommand(n, name);
  }
  CQR_Document* GetDocument() override { return document; }
  bool RunCallbackHook(SInt32 command) override {
    offered.push_back(command);
    if (onHook) return onHook(command);
    return false;
  }
  bool HasDock() const override { return true; }
  bool IsToolBarShown(SInt32 index) const override { return index == 1; }
  bool IsCommandEnabled(SInt32) const override { return true; }
  bool GetContextualMenusShown() const override { return contextualMenus; }
  VCommand* FindWindowCommand(SInt32 n) override { return commands.GetCommand(n); }
  VCommand* AddWindowCommand(SInt32 n, const VString& name) override {
    return commands.AddCommand(n, name);
  }
  void RemoveWindowCommand(SInt32 n) override { commands.RemoveCommand(n); }
  VResourceFile* GetMenuFile() override { return nullptr; }
  SInt32 GetAreaReference() const override { return 77; }

  bool Enabled(SInt32 n) const {
    const VCommand* c = commands.GetCommand(n);
    EXPECT_NE(c, nullptr) << n;
    return c != nullptr && c->IsEnabled();
  }
  bool Marked(SInt32 n) const {
    const VCommand* c = commands.GetCommand(n);
    EXPECT_NE(c, nullptr) << n;
    return c != nullptr && c->GetLongValue() != 0;
  }
  void SetLong(SInt32 n, SInt32 value) { commands.GetCommand(n)->SetLongValue(nullptr, value, 0); }
  void SetText(SInt32 n, const std::string& text) {
    VStr<255> s;
    s.FromCString(text.c_str(), kCharSetMacRoman);
    commands.GetCommand(n)->SetStringValue(nullptr, s, 0);
  }

  VCommandMgr commands;
  CQR_Document* document = nullptr;
  std::vector<SInt32> offered;
  std::function<bool(SInt32)> onHook;
  bool contextualMenus = false;
};

// A document owner that lets every output compute.
class Owner : public QRDocumentOwner {
 public:
  void DocumentChanged(const CQR_Document&) override {}
  void ShowEditorForKind(SInt32) override {}
};

class BuilderListViewTest : public test::QRScreenTestOn<LanguageAndFramework> {
 protected:
  void SetUp() override {
    QRScreenTestOn::SetUp();
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    table->AddField("City", kFieldAlpha);
    table->AddField("Amount", kFieldReal);
    table->AddField("Photo", kFieldPicture);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "T"), 1);
    CurrentQROutputHooks().makeOutput = MakeQuickReportOutput;
  }
  void TearDown() override {
    view_ = nullptr;
    if (window_ != nullptr) window_->BeginDestroy();
    window_.reset();
    link_.reset();
    document_.reset();
    OpenTableStructures().Clear();
    // The font submenu of a contextual menu made the font name lists.
    framework_ui::ResetForTests();
    platform::sim::ResetInputState();
    platform::sim::ResetWindows();
    QRScreenTestOn::TearDown();
  }

  // The fields as columns of a list report sorted on the first column,
  // shown by a list view in a 400 x 240 window.
  void Open(const std::vector<std::string>& fields, bool sorted = true) {
    document_ = std::make_unique<CQR_Document>(&owner_, 1);
    document_->SetMeasure(ReportPainterMeasure());
    for (const std::string& field : fields)
      document_->InsertColumn(document_->Count(), Text(("[T]" + field).c_str()));
    if (sorted) document_->SetSortOrder({1});
    document_->SetOutput(std::make_unique<QRRecordingOutput>(document_.get()));
    link_ = std::make_unique<TestWindow>();
    link_->document = document_.get();
    window_ = std::make_unique<VWindow>(nullptr, VWindow::kDocument, false, false, false);
    window_->MoveTo(40, 60, false);
    window_->ResizeTo(400, 240, false);
    window_->SetVisible(true);
    const VRect rect(0, 0, 400, 240);
    view_ = new CQR_BuilderListView(window_.get(), link_.get(), &rect);
    view_->UpdateCommands();
    ruler_ = view_->GetRulerHeight();
  }

  // The centre of a grid cell, in the view's content coordinates.
  VPoint CellCentre(SInt32 column, SInt32 row) {
    VRect r;
    view_->GetGrid().GetCellRect(column, row, &r);
    return VPoint(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2 + ruler_);
  }
  void ClickCell(SInt32 column, SInt32 row, bool editing = true, bool twice = false) {
    SInt32 c, r;
    view_->HandleClickAt(CellCentre(column, row), editing, twice, &c, &r);
  }
  // Sends a command as a menu item or tool bar button does.
  void Send(SInt32 command) { view_->HandleMessage(nullptr, command, 0); }
  // A key pressed in the window: a platform key event, read through the
  // keyboard layout, goes to whatever holds the window's keyboard target.
  void Type(char c) {
    EventRecord event{};
    event.what = keyDown;
    event.message = UInt32(UInt8(c));
    window_->HandleKey(VKeySwitch(event, false));
  }
  static std::string Str(const VString& s) {
    char buf[256];
    s.ToCString(buf, sizeof buf, kCharSetMacRoman);
    return buf;
  }
  std::string Title(SInt32 index) {
    VStr<255> s;
    document_->GetColumnTitle(index, s);
    return Str(s);
  }

  Owner owner_;
  // Made after the framework started: its command table is framework memory.
  std::unique_ptr<TestWindow> link_;
  std::unique_ptr<CQR_Document> document_;
  std::unique_ptr<VWindow> window_;
  CQR_BuilderListView* view_ = nullptr;
  SInt32 ruler_ = 0;
};

// ---- clicks and the in-place editor

TEST_F(BuilderListViewTest, ASecondClickOnATitleEditsItAndTypingGoesIntoTheDocument) {
  Open({"Name", "City"});
  CQR_CellEditor* editor = view_->GetCellEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->GetOwnVisible());

  ClickCell(2, kBLVRowTitles);
  EXPECT_TRUE(view_->GetSelection().IsSingleCell(2, kBLVRowTitles));
  EXPECT_FALSE(editor->GetOwnVisible());

  ClickCell(2, kBLVRowTitles);
  ASSERT_TRUE(editor->GetOwnVisible());
  VStr<255> shown;
  editor->GetText(shown, true);
  VStr<255> title;
  document_->GetColumnTitle(1, title);
  EXPECT_EQ(Str(shown), Str(title));
  SInt32 start = -1, end = -1;
  editor->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, title.GetLength());
  // The editor sits over the cell, two pixels in, below the ruler.
  VRect cell;
  view_->GetGrid().GetCellRect(2, kBLVRowTitles, &cell);
  EXPECT_EQ(editor->GetLeft(), cell.GetLeft() + 2);
  EXPECT_EQ(editor->GetTop(), cell.GetTop() + ruler_);
  // Filling the editor stored nothing.
  EXPECT_EQ(view_->GetPendingMessage(), 0);

  const SInt32 rowHeight = view_->GetGrid().Cell(0, kBLVRowTitles)->height;
  const SInt32 changesBefore = document_->contentChangeCount;
  Type('a');
  Type('b');
  Type('\r');
  Type('c');
  // The change waits for the next idle, then lands in the title.
  EXPECT_EQ(view_->GetPendingMessage(), kQRCmdStoreEditedText);
  view_->Idle(false);
  EXPECT_EQ(Title(1), "ab\rc");
  EXPECT_GT(document_->contentChangeCount, changesBefore);
  EXPECT_NE(document_->modified, 0);
  // A title of two lines: the row grew, and the editor with it.
  EXPECT_GT(view_->GetGrid().Cell(0, kBLVRowTitles)->height, rowHeight);
  EXPECT_EQ(editor->GetHeight(), view_->GetGrid().Cell(0, kBLVRowTitles)->height);
  EXPECT_TRUE(editor->GetOwnVisible());

  // A click elsewhere ends the edit; what was typed stays.
  ClickCell(1, kBLVRowTitles);
  EXPECT_FALSE(editor->GetOwnVisible());
  EXPECT_EQ(Title(1), "ab\rc");
}

// In a view too narrow for the cell, the editor scrolls it into view and
// is cut at the visible edge; a scroll ends the edit.
TEST_F(BuilderListViewTest, TheEditorOfACellBeyondTheVisibleEdgeScrollsToIt) {
  Open({"Name", "City", "Amount"});
  VRect cell;
  view_->GetGrid().GetCellRect(3, kBLVRowTitles, &cell);
  const SInt32 width = cell.GetLeft() + cell.GetWidth() / 2;
  view_->ResizeTo(width, 200, false);
  view_->UpdateCommands();
  ClickCell(3, kBLVRowTitles);
  ClickCell(3, kBLVRowTitles);
  CQR_CellEditor* editor = view_->GetCellEditor();
  ASSERT_TRUE(editor->GetOwnVisible());
  EXPECT_EQ(view_->GetScrollH(), cell.GetLeft() + 2);
  EXPECT_EQ(editor->GetLeft(), cell.GetLeft() + 2);
  EXPECT_LE(editor->GetLeft() + editor->GetWidth(), view_->GetScrollH() + width);
  view_->ScrollContentBy(nullptr, -10, 0);
  EXPECT_FALSE(editor->GetOwnVisible());
}

TEST_F(BuilderListViewTest, SecondClicksThatDoNotEditAndClicksOutside) {
  Open({"Name", "Photo"});
  CQR_CellEditor* editor = view_->GetCellEditor();
  // A picture column's detail cell edits no format in place.
  ClickCell(2, kBLVRowDetail);
  ClickCell(2, kBLVRowDetail);
  EXPECT_FALSE(editor->GetOwnVisible());
  EXPECT_TRUE(view_->GetSelection().IsSingleCell(2, kBLVRowDetail));
  // A text column's detail cell does.
  ClickCell(1, kBLVRowDetail);
  ClickCell(1, kBLVRowDetail);
  EXPECT_TRUE(editor->GetOwnVisible());

  // A right click selects without editing, even on the selected cell.
  ClickCell(1, kBLVRowTitles, false);
  EXPECT_FALSE(editor->GetOwnVisible());
  ClickCell(1, kBLVRowTitles, false);
  EXPECT_FALSE(editor->GetOwnVisible());
  EXPECT_TRUE(view_->GetSelection().IsSingleCell(1, kBLVRowTitles));

  // A line header selects its whole row, a reference its whole column.
  ClickCell(0, kBLVRowDetail);
  EXPECT_EQ(view_->GetSelection().lastColumn, 2);
  EXPECT_TRUE(view_->GetGrid().Cell(2, kBLVRowDetail)->selected);
  ClickCell(1, kBLVRowReferences);
  EXPECT_EQ(view_->GetSelection().lastRow, view_->GetGrid().GetRowCount() - 1);

  // Outside every cell the selection goes.
  SInt32 c, r;
  view_->HandleClickAt(VPoint(view_->GetGrid().GetTotalWidth() + 5, ruler_ + 5), true, false, &c,
                       &r);
  EXPECT_TRUE(view_->GetSelection().IsEmpty());
}

TEST_F(BuilderListViewTest, ADoubleClickOnAReferenceAsksForTheFormulaWhichIsRefused) {
  Open({"Name", "City"});
  VStr<255> before;
  document_->GetColumnSourceText(0, before, false);
  ClickCell(1, kBLVRowReferences);
  ProcessOKValue() = 1;
  ClickCell(1, kBLVRowReferences, true, true);
  EXPECT_EQ(link_->offered, std::vector<SInt32>{kQRCmdEditFormula});
  EXPECT_EQ(ProcessOKValue(), 0);
  VStr<255> after;
  document_->GetColumnSourceText(0, after, false);
  EXPECT_EQ(Str(after), Str(before));
  EXPECT_EQ(document_->Count(), 2);
  EXPECT_FALSE(view_->GetCellEditor()->GetOwnVisible());
}

TEST_F(BuilderListViewTest, ADocumentReplacedDuringAnEditGetsNothingOfIt) {
  Open({"Name", "City"});
  ClickCell(1, kBLVRowTitles);
  ClickCell(1, kBLVRowTitles);
  ASSERT_TRUE(view_->GetCellEditor()->GetOwnVisible());
  // The command hook puts another document in the window mid-edit.
  CQR_Document other(&owner_, 1);
  other.SetMeasure(ReportPainterMeasure());
  other.InsertColumn(0, Text("[T]Amount"));
  VStr<255> otherTitle;
  other.GetColumnTitle(0, otherTitle);
  link_->onHook = [&](SInt32) {
    link_->document = &other;
    return true;
  };
  Send(kQRCmdBold);
  Type('z');
  view_->Idle(false);
  VStr<255> now;
  other.GetColumnTitle(0, now);
  EXPECT_EQ(Str(now), Str(otherTitle));
  EXPECT_EQ(Title(0), "Name");
  EXPECT_FALSE(view_->GetCellEditor()->GetOwnVisible());
  link_->document = document_.get();
}

// ---- resizing

TEST_F(BuilderListViewTest, DraggingAColumnEdgeFollowsTheMouseWithinItsBand) {
  Open({"Name", "City"});
  VRect cell;
  view_->GetGrid().GetCellRect(1, kBLVRowTitles, &cell);
  const VPoint edge(cell.GetLeft() + cell.GetWidth() - 1, cell.GetTop() + ruler_ + 2);
  EXPECT_EQ(view_->GetHelpId(edge), kQRHelpColumnEdge);
  CQR_ColResizeDragger dragger(view_, link_.get(), nullptr);
  dragger.BeginAt(edge);
  ASSERT_EQ(dragger.GetColumn(), 1);
  const SInt16 start = dragger.GetStartingWidth();
  ASSERT_GT(start, 20);
  struct Step {
    SInt32 dh, dv;
    SInt16 width;
  };
  const Step steps[] = {
      {-5, 0, SInt16(start - 5)},
      {-400, 0, 10},       // never below 10
      {-400, -20, start},  // 20 above: back to the start
      {-400, -19, 10},
      {-7, 19, SInt16(start - 7)},
      {12, 20, start},
      {12, 3, SInt16(start + 12)},
  };
  for (const Step& s : steps) {
    dragger.TrackTo(VPoint(edge.GetX() + s.dh, edge.GetY() + s.dv));
    EXPECT_EQ(dragger.GetCurrentWidth(), s.width) << s.dh << "," << s.dv;
    EXPECT_EQ(view_->GetColumnWidth(1), s.width);
    EXPECT_EQ(document_->GetColumnWidth(0), s.width);
  }
  // The left edge of column 2 resizes column 1 too.
  VRect second;
  view_->GetGrid().GetCellRect(2, kBLVRowTitles, &second);
  EXPECT_EQ(view_->GetResizeColumn(VPoint(second.GetLeft() + 1, second.GetTop() + ruler_ + 2)), 1);
}

TEST_F(BuilderListViewTest, AClickOnAnEdgeResizesWhileTheButtonIsHeld) {
  Open({"Name", "City"});
  VRect cell;
  view_->GetGrid().GetCellRect(1, kBLVRowTitles, &cell);
  const SInt32 h = cell.GetLeft() + cell.GetWidth() - 1, v = cell.GetTop() + ruler_ + 2;
  const SInt16 start = view_->GetColumnWidth(1);
  SInt32 oh, ov;
  view_->GetScreenOrigin(&oh, &ov);
  auto at = [&](SInt32 dh) {
    return platform::sim::MouseStep{Point{SInt16(ov + v), SInt16(oh + h + dh)}, true, 1};
  };
  platform::sim::QueueMousePath({at(10), at(25), at(25)});
  VClic clic;
  clic.Set(h, v);
  clic.released = false;
  SInt32 c, r;
  view_->HandleClick(&clic, true, &c, &r);
  EXPECT_EQ(view_->GetColumnWidth(1), start + 25);
  EXPECT_EQ(document_->GetColumnWidth(0), start + 25);
  EXPECT_TRUE(view_->GetSelection().IsEmpty());
}

// ---- drops and help tips

TEST_F(BuilderListViewTest, AFieldDraggedOverAColumnShowsWhereItWouldGo) {
  Open({"Name", "City", "Amount"});
  VRect third;
  view_->GetGrid().GetCellRect(3, kBLVRowTitles, &third);
  const VPoint nearLeftEdge(third.GetLeft() + 2, 40);
  view_->DrawDragFeedback(nullptr, nearLeftEdge, 2, nullptr, nullptr);
  EXPECT_EQ(view_->GetShownDragPosition(), 3);
  EXPECT_EQ(view_->GetMarkerPosition(), 3);
  // The middle of the column: onto it.
  view_->DrawDragFeedback(nullptr, VPoint(third.GetLeft() + third.GetWidth() / 2, 40), 2, nullptr,
                          nullptr);
  EXPECT_EQ(view_->GetMarkerPosition(), -3);
  // Leaving erases the marker; the position asked afterwards is the last
  // one shown, and the accepted one is read once.
  view_->DrawDragFeedback(nullptr, nearLeftEdge, 1, nullptr, nullptr);
  EXPECT_EQ(view_->GetMarkerPosition(), 0);
  EXPECT_EQ(view_->GetDropPosition(), -3);
  EXPECT_EQ(view_->GetDropPosition(), -3);
}

// The view as it draws itself: the grid under the ruler, a selected title,
// and the insertion line of a drag before the second column.
TEST_F(BuilderListViewTest, TheViewWithADropMarkerMatchesTheGolden) {
  Open({"Name", "City"});
  ClickCell(2, kBLVRowTitles, false);
  VRect second;
  view_->GetGrid().GetCellRect(2, kBLVRowTitles, &second);
  view_->DrawDragFeedback(nullptr, VPoint(second.GetLeft() + 1, 20), 2, nullptr, nullptr);
  ASSERT_EQ(view_->GetMarkerPosition(), 2);
  VPainter& painter = MakeWorld(160, 110);
  view_->ResizeTo(160, 110, false);
  view_->Draw(&painter);
  platform::draw::test::ExpectPortMatchesGolden(world_, "list-view-drop-marker",
                                                test::kQRGoldenFolder);
}

TEST_F(BuilderListViewTest, TheHelpTipUnderTheMouse) {
  Open({"Name"});
  ClickCell(1, kBLVRowTitles);
  EXPECT_EQ(view_->GetHelpId(CellCentre(1, kBLVRowTitles)), kQRHelpEditableCell);
  EXPECT_EQ(view_->GetHelpId(CellCentre(1, kBLVRowDetail)), 0);
  EXPECT_EQ(view_->GetHelpId(VPoint(3000, 3000)), 0);
  // Any other frame gives none.
  VFrame plain;
  EXPECT_EQ(plain.GetHelpId(VPoint(1, 1)), 0);
}

// ---- the contextual menu

TEST_F(BuilderListViewTest, TheContextualMenuOffersTheCommandsOfThePlaceClicked) {
  Open({"Name", "City"});
  const std::vector<SInt32> style = {0, 1000, 1001, 1007, 1006, 1002, 2609};
  auto with = [](std::vector<SInt32> items, const std::vector<SInt32>& tail) {
    items.insert(items.end(), tail.begin(), tail.end());
    return items;
  };
  struct Case {
    const char* what;
    SInt16 zone;
    SInt32 column, row;
    std::vector<SInt32> items;
  };
  const SInt32 breakRow = kBLVRowFirstBreak;
  const Case cases[] = {
      {"outside", kBLVHitOutside, -1, -1, {2608}},
      {"a data cell", kBLVHitInside, 1, kBLVRowDetail,
       with({-506, -507, -509, -508, -510, -513}, style)},
      {"the titles' header", kBLVHitInside, 0, kBLVRowTitles, with({2608, -2607}, style)},
      {"a break's header", kBLVHitInside, 0, breakRow, with({2608, -2607, 2610}, style)},
      {"the references' header", kBLVHitInside, 0, kBLVRowReferences, with({2608}, style)},
      {"a reference", kBLVHitInside, 2, kBLVRowReferences,
       with({2600, 2603, 2601, -2602, 0, -2604, -2605}, style)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(view_->ContextualMenuCommands(c.zone, c.column, c.row), c.items) << c.what;
  // Without a data column the headers offer the new column alone.
  Send(kQRCmdNew);
  EXPECT_EQ(view_->ContextualMenuCommands(kBLVHitInside, 0, kBLVRowTitles),
            std::vector<SInt32>{2608});
}

// A right click on a break cell, then the menu's second item: the
// average, marked by the choice, goes onto the cell; the format commands
// made for the menu are gone afterwards.
TEST_F(BuilderListViewTest, ChoosingFromTheContextualMenuRunsTheCommand) {
  Open({"Name", "Amount"});
  link_->contextualMenus = true;
  MenuID id = 1;
  while (GetMenuHandle(id)) ++id;
  platform::sim::MenuChoices().push_back(SInt32(id) << 16 | 2);
  VClic clic;
  const VPoint at = CellCentre(2, kBLVRowFirstBreak);
  clic.Set(at.GetX(), at.GetY());
  clic.SetContextual(true);
  view_->ContextualClick(&clic);
  EXPECT_TRUE(view_->GetSelection().IsSingleCell(2, kBLVRowFirstBreak));
  EXPECT_FALSE(view_->GetCellEditor()->GetOwnVisible());
  EXPECT_EQ(link_->offered, std::vector<SInt32>{kQRCmdAverage});
  EXPECT_EQ(document_->GetBreakFunctions(1, 0) & 2, 2);
  EXPECT_EQ(link_->FindWindowCommand(kQRCmdFormatFirst), nullptr);
  platform::sim::ResetMenus();
}

// The format menu by the column's value type: texts and numbers set the
// item's text, pictures (six at most), dates and times the item's number.
TEST_F(BuilderListViewTest, TheFormatMenuFollowsTheValueType) {
  struct Case {
    UInt8 type;
    size_t count;
    std::string firstText;
    std::vector<UniChar> firstValue;
  };
  auto units = [](const std::string& t) { return std::vector<UniChar>(t.begin(), t.end()); };
  const Case cases[] = {
      {0, 3, "(###) ###-####", units("(###) ###-####")},
      {1, 7, "###,###,##0", units("###,###,##0")},
      {9, 7, "###,###,##0", units("###,###,##0")},
      {3, 5, "Truncated (centered)", {1}},
      {4, 8, "Numeric Date", {1}},
      {11, 5, "HH:MM:SS", {1}},
      {6, 0, "", {}},  // booleans take no format menu
  };
  for (const Case& c : cases) {
    const std::vector<QRFormatChoice> choices = GetFormatChoices(c.type, {});
    ASSERT_EQ(choices.size(), c.count) << int(c.type);
    if (choices.empty()) continue;
    EXPECT_EQ(Str(choices[0].text), c.firstText);
    std::vector<UniChar> value;
    for (SInt32 i = 1; i <= choices[0].value.GetLength(); ++i)
      value.push_back(choices[0].value.GetUniChar(i));
    EXPECT_EQ(value, c.firstValue) << int(c.type);
  }
  // The last picture format chosen gives the code 5.
  EXPECT_EQ(GetFormatChoices(3, {}).back().value.GetUniChar(1), 5);
  // The structure's named formats come first for texts and numbers alone.
  const std::vector<QRFormatChoice> named = GetFormatChoices(1, {"Money", "Code"});
  ASSERT_EQ(named.size(), 9u);
  EXPECT_EQ(Str(named[0].text), "|Money");
  EXPECT_EQ(Str(named[1].value), "|Code");
  EXPECT_EQ(Str(named[2].text), "###,###,##0");
  EXPECT_EQ(GetFormatChoices(4, {"Money"}).size(), 8u);
}

// ---- commands

TEST_F(BuilderListViewTest, CommandStatesFollowTheSelection) {
  Open({"Name", "City", "Amount"});
  struct Case {
    const char* what;
    SInt32 column, row;
    std::vector<SInt32> enabled, disabled;
  };
  const Case cases[] = {
      {"nothing", -1, -1, {2606, 2607, 2608, 3006}, {500, 1000, 2609, 2600, 506, 3002, 3003, 2610}},
      {"a title", 2, kBLVRowTitles, {500, 1000, 2609, 2600}, {506, 2602, 2610}},
      {"the first column", 1, kBLVRowReferences, {2600, 2601, 2603, 3003, 2602, 506}, {3002}},
      {"two titles", 0, kBLVRowTitles, {500, 2602}, {2600, 2601, 2603, 3002, 3003, 506}},
      {"the last column", 3, kBLVRowReferences, {3002, 2604, 2605}, {3003}},
      {"a break cell", 2, kBLVRowFirstBreak, {506, 507, 513}, {2602}},
      {"a break row", 0, kBLVRowFirstBreak, {2610, 2602, 506}, {2600}},
  };
  for (const Case& c : cases) {
    if (c.column < 0) {
      view_->GetSelection().Clear();
      view_->GetSelection().ApplyToCells(view_->GetGrid());
    } else {
      ClickCell(c.column, c.row, false);
    }
    view_->UpdateCommands();
    for (SInt32 n : c.enabled) EXPECT_TRUE(link_->Enabled(n)) << c.what << " " << n;
    for (SInt32 n : c.disabled) EXPECT_FALSE(link_->Enabled(n)) << c.what << " " << n;
  }
  // The grand total row takes no break properties.
  ClickCell(0, view_->GetGrid().GetRowCount() - 1, false);
  view_->UpdateCommands();
  EXPECT_FALSE(link_->Enabled(kQRCmdBreakProperties));
  // Tool bar 2051 is the one shown.
  EXPECT_TRUE(link_->Marked(2051));
  EXPECT_FALSE(link_->Marked(2050));
}

TEST_F(BuilderListViewTest, StyleAndAggregateCommandsChangeTheSelectedCells) {
  Open({"Name", "Amount"});
  ClickCell(2, kBLVRowTitles, false);
  link_->SetLong(kQRCmdBold, 1);
  Send(kQRCmdBold);
  CQR_FontInfo style;
  ASSERT_TRUE(document_->GetFontInfo(1, kQRStyleTitle, style));
  EXPECT_EQ(style.style & 1, 1);
  EXPECT_TRUE(link_->Marked(kQRCmdBold));
  EXPECT_FALSE(link_->Marked(kQRCmdPlain));
  // Size 150 asked for: 99 applied, and marked.
  link_->SetText(kQRCmdSize, "150");
  Send(kQRCmdSize);
  ASSERT_TRUE(document_->GetFontInfo(1, kQRStyleTitle, style));
  EXPECT_EQ(style.fontSize, 99);
  EXPECT_TRUE(link_->Marked(kQRCmdSizeLast));
  Send(kQRCmdJustifyRight);
  ASSERT_TRUE(document_->GetFontInfo(1, kQRStyleTitle, style));
  EXPECT_EQ(style.justification, kQRJustifyRight);
  EXPECT_TRUE(link_->Marked(kQRCmdJustifyRight));
  // Every command was offered to the hook before it was done.
  EXPECT_EQ(link_->offered, (std::vector<SInt32>{kQRCmdBold, kQRCmdSizeLast, kQRCmdJustifyRight}));

  // Aggregates go on break cells.
  ClickCell(2, kBLVRowFirstBreak, false);
  link_->SetLong(kQRCmdAverage, 1);
  Send(kQRCmdAverage);
  EXPECT_EQ(document_->GetBreakFunctions(1, 0) & 2, 2);
  EXPECT_TRUE(link_->Marked(kQRCmdAverage));
  link_->SetLong(kQRCmdAverage, 0);
  Send(kQRCmdAverage);
  EXPECT_EQ(document_->GetBreakFunctions(1, 0) & 2, 0);
}

TEST_F(BuilderListViewTest, AHookThatTakesACommandLeavesTheDocumentAlone) {
  Open({"Name"});
  ClickCell(1, kBLVRowTitles, false);
  link_->onHook = [](SInt32) { return true; };
  link_->SetLong(kQRCmdBold, 1);
  Send(kQRCmdBold);
  Send(kQRCmdMoveRight);
  CQR_FontInfo style;
  ASSERT_TRUE(document_->GetFontInfo(0, kQRStyleTitle, style));
  EXPECT_EQ(style.style & 1, 0);
  EXPECT_EQ(link_->offered, (std::vector<SInt32>{kQRCmdBold, kQRCmdMoveRight}));
}

TEST_F(BuilderListViewTest, HidingActsOnLinesForAWholeRowAndOnColumnsOtherwise) {
  Open({"Name", "City"});
  ClickCell(0, kBLVRowDetail, false);
  link_->SetLong(kQRCmdHide, 1);
  Send(kQRCmdHide);
  EXPECT_TRUE(document_->IsLineHidden(kQRLineDetail));
  EXPECT_FALSE(document_->IsColumnHidden(0));
  EXPECT_FALSE(document_->IsColumnHidden(1));
  view_->UpdateCommands();
  EXPECT_TRUE(link_->Marked(kQRCmdHide));

  ClickCell(2, kBLVRowReferences, false);
  link_->SetLong(kQRCmdHide, 1);
  Send(kQRCmdHide);
  EXPECT_TRUE(document_->IsColumnHidden(1));
  EXPECT_FALSE(document_->IsColumnHidden(0));
  EXPECT_TRUE(link_->Marked(kQRCmdHide));
}

TEST_F(BuilderListViewTest, ColumnsMoveAndGoAndFormatsAreStored) {
  Open({"Name", "City", "Photo"});
  ClickCell(1, kBLVRowReferences, false);
  // The first column cannot go left: nothing moves.
  Send(kQRCmdMoveLeft);
  EXPECT_EQ(Title(0), "Name");
  Send(kQRCmdMoveRight);
  EXPECT_EQ(Title(0), "City");
  EXPECT_EQ(Title(1), "Name");
  // The moved column is selected where it went.
  EXPECT_EQ(view_->GetSelection().firstColumn, 2);
  EXPECT_EQ(view_->GetSelection().firstRow, kBLVRowReferences);

  // The picture format 3 of the format menu: one character of code 3.
  VStr<255> code;
  code.FromUniChar(3);
  link_->commands.AddCommand(3010, code)->SetStringValue(nullptr, code, 0);
  ClickCell(3, kBLVRowReferences, false);
  Send(3010);
  const VString& format = document_->Column(2)->format;
  ASSERT_EQ(format.GetLength(), 1);
  EXPECT_EQ(format.GetUniChar(1), 3);

  ClickCell(3, kBLVRowReferences, false);
  Send(kQRCmdDeleteColumns);
  EXPECT_EQ(document_->Count(), 2);
  EXPECT_TRUE(view_->GetSelection().IsEmpty());
}

TEST_F(BuilderListViewTest, DialogsAndTheFormulaEditorEndWithNothingChanged) {
  Open({"Name", "Amount"});
  QRBorderSet before;
  ASSERT_TRUE(document_->GetBorders(0, kQRLineTitle, before));
  const QRBreakSpacing spacing = document_->GetBreakSpacing(1);
  struct Case {
    SInt32 column, row, command;
  };
  for (const Case c :
       {Case{1, kBLVRowTitles, kQRCmdBorders}, Case{0, kBLVRowFirstBreak, kQRCmdBreakProperties},
        Case{1, kBLVRowReferences, kQRCmdInsertColumn},
        Case{1, kBLVRowReferences, kQRCmdEditFormula},
        Case{1, kBLVRowReferences, kQRCmdAppendColumn}}) {
    ClickCell(c.column, c.row, false);
    ProcessOKValue() = 1;
    Send(c.command);
    EXPECT_EQ(ProcessOKValue(), 0) << c.command;
  }
  QRBorderSet after;
  ASSERT_TRUE(document_->GetBorders(0, kQRLineTitle, after));
  EXPECT_TRUE(SameBorderSets(before, after));
  EXPECT_EQ(document_->GetBreakSpacing(1), spacing);
  EXPECT_EQ(document_->Count(), 2);

  // The formula editor itself leaves the caller's tokens as they were.
  Handle tokens = NewHandleClear(24);
  (*tokens)[5] = 9;
  EXPECT_FALSE(language::EditFormulaTokens(tokens, 1, 3, 1));
  EXPECT_EQ(GetHandleSize(tokens), 24);
  EXPECT_EQ((*tokens)[5], 9);
  DisposeHandle(tokens);
}

TEST_F(BuilderListViewTest, TheOutputKindCommandsReplaceTheOutput) {
  Open({"Name"});
  // The kinds whose outputs this library makes.
  for (SInt32 kind : {kQRCmdOutputFile, kQRCmdOutputPrinter}) {
    Send(kind);
    ASSERT_NE(document_->output, nullptr);
    EXPECT_EQ(document_->output->GetKind(), kind);
    for (SInt32 other = kQRCmdOutputPrinter; other <= kQRCmdOutputHTML; ++other)
      EXPECT_EQ(link_->Marked(other), other == kind) << kind << " " << other;
  }
  // The printer output has headers and footers: their dialog is offered,
  // and refused here it changes nothing.
  view_->UpdateCommands();
  EXPECT_TRUE(link_->Enabled(kQRCmdHeadersFooters));
  VStr<255> header;
  document_->GetHeaderFooterText(true, 0, header);
  ProcessOKValue() = 1;
  Send(kQRCmdHeadersFooters);
  EXPECT_EQ(ProcessOKValue(), 0);
  VStr<255> headerAfter;
  document_->GetHeaderFooterText(true, 0, headerAfter);
  EXPECT_EQ(Str(headerAfter), Str(header));
  Send(kQRCmdOutputFile);
  EXPECT_FALSE(link_->Enabled(kQRCmdHeadersFooters));
  // Saving needs a change; reverting a file too.
  document_->modified = 0;
  view_->UpdateCommands();
  EXPECT_FALSE(link_->Enabled(kQRCmdSave));
  EXPECT_FALSE(link_->Enabled(kQRCmdRevert));
  document_->SetColumnTitle(0, Text("Who"));
  view_->UpdateCommands();
  EXPECT_TRUE(link_->Enabled(kQRCmdSave));
  EXPECT_FALSE(link_->Enabled(kQRCmdRevert)) << "no file to go back to";
  // A new report empties the document and the selection.
  ClickCell(1, kBLVRowTitles, false);
  Send(kQRCmdNew);
  EXPECT_EQ(document_->Count(), 0);
  EXPECT_TRUE(view_->GetSelection().IsEmpty());
}

}  // namespace quickreport::builder_list_view_test

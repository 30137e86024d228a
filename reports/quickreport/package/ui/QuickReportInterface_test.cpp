// The programmatic interface over offscreen report areas of a table [T]
// (Name, Day, Amount), and the area registry that numbers them: columns,
// widths and formats, styles by line code, borders, bands, options,
// selections of both kinds, stored documents, and area numbers that name
// areas of their own process only.
#include "reports/quickreport/package/ui/QuickReportInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/VSystem.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/CQR_BuilderXView.h"
#include "reports/quickreport/ui/QROutput.h"
#include "reports/quickreport/ui/QRRecordingOutputForTests.h"
#include "reports/quickreport/ui/QRReportText.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"
#include "shell/TaskUser.h"

namespace quickreport {
namespace {

// Joins two kinds of set-up: the process and language state come from the base fixture, then the
// framework is started on a fake host, which is reset first so that nothing from an earlier test
// is left in it.
class LanguageAndFramework : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
};

// Each test starts with a single table, number 1, and no areas. Tests make areas through NewArea
// or the registry; they need not delete them, because TearDown resets the registry.
class QuickReportInterfaceTest : public test::QRScreenTestOn<LanguageAndFramework> {
 protected:
  void SetUp() override {
    QRScreenTestOn::SetUp();
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    table->AddField("Day", kFieldDate);
    table->AddField("Amount", kFieldReal);
    // The expected 1 is the table number that the tests later pass to NewOffscreenQuickReportArea,
    // and "T" is the name the "[T]..." references are resolved by.
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "T"), 1);
  }
  void TearDown() override {
    // Areas go first, while the table their columns refer to still exists; the base fixture is
    // taken down last, in the reverse order of SetUp.
    ResetQuickReportAreas();
    OpenTableStructures().Clear();
    QRScreenTestOn::TearDown();
  }

  // A new offscreen area of [T] with the fields as columns.
  QRArea& NewArea(const std::vector<std::string>& fields = {"Name", "Day", "Amount"}) {
    const SInt32 number = NewOffscreenQuickReportArea(1);
    // The checks in this helper are EXPECTs because gtest's ASSERT macros can only be used in
    // functions returning void, and this one returns a reference.
    EXPECT_GT(number, 0);
    QRArea* area = FindProcessQuickReportArea(number);
    EXPECT_NE(area, nullptr);
    // Set before the first column is inserted, so that automatic widths can be measured from then
    // on.
    area->GetDocument()->SetMeasure(ReportPainterMeasure());
    for (const std::string& field : fields)
      InsertQuickReportColumn(*area, GetQuickReportColumnCount(*area),
                              Text(("[T]" + field).c_str()));
    return *area;
  }

  static std::string Std(const VString& text) {
    // The buffer takes 255 characters and a closing zero; the texts compared in these tests are
    // far shorter.
    char bytes[256] = {};
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return bytes;
  }
};

TEST_F(QuickReportInterfaceTest, ColumnsOfAListReportAndNothingInACrossTable) {
  QRArea& area = NewArea();
  EXPECT_EQ(GetQuickReportColumnCount(area), 3);
  EXPECT_EQ(GetQuickReportTable(area), 1);
  VStr<255> text;
  GetQuickReportColumnSource(area, 1, text);
  EXPECT_EQ(Std(text), "[T]Day");
  // The string still holds "[T]Day" from the call before, so an empty result shows that the getter
  // clears it even for a bad index.
  GetQuickReportColumnSource(area, 7, text);
  EXPECT_EQ(Std(text), "") << "an index out of range answers an empty text";

  SetQuickReportCellText(area, 0, -1, Text("Customer"));
  GetQuickReportColumnTitle(area, 0, text);
  EXPECT_EQ(Std(text), "Customer");

  // A fixed width is answered as it is, an automatic one negated.
  SetQuickReportColumnWidth(area, 0, 120);
  EXPECT_EQ(GetQuickReportColumnWidth(area, 0), 120);
  SetQuickReportColumnWidth(area, 2, 0);
  // The width depends on the measure, so it is read from the document instead of being written
  // here as a number. It has to be above 0, or the negated answer could not be told from a plain
  // one.
  const SInt16 computed = area.GetDocument()->GetColumnWidth(2);
  ASSERT_GT(computed, 0);
  EXPECT_EQ(GetQuickReportColumnWidth(area, 2), -computed);
  EXPECT_EQ(GetQuickReportColumnWidth(area, 9), 0);

  // A cross table takes no inserted column.
  SetQuickReportKind(area, kQRCrossTable);
  EXPECT_EQ(GetQuickReportKind(area), kQRCrossTable);
  EXPECT_EQ(area.GetDocument()->loading, 0) << "the loading flag is restored";
  // Counted after the change of kind, so that only the effect of the insertion is compared,
  // whatever the change itself did to the columns.
  const SInt16 before = GetQuickReportColumnCount(area);
  InsertQuickReportColumn(area, 0, Text("[T]Name"));
  EXPECT_EQ(GetQuickReportColumnCount(area), before);
}

TEST_F(QuickReportInterfaceTest, APredefinedFormatComesBackAsItsCode) {
  QRArea& area = NewArea();
  VStr<4> code;
  // Adds the character with the value 3, not the digit '3' (0x33). The two look alike in a call
  // but are different formats in storage, and the getter is expected to answer the former.
  code.AppendUniChar(3);
  SetQuickReportColumnFormat(area, 1, code);
  VStr<255> out;
  GetQuickReportColumnFormat(area, 1, out);
  ASSERT_EQ(out.GetLength(), 1);
  EXPECT_EQ(out.GetUniChar(1), 3) << "the code itself, not the digit '3'";

  // A format longer than one character must skip the digit conversion and come back as it was
  // given.
  SetQuickReportColumnFormat(area, 2, Text("###,##0.00"));
  GetQuickReportColumnFormat(area, 2, out);
  EXPECT_EQ(Std(out), "###,##0.00");
}

TEST_F(QuickReportInterfaceTest, StylesByLineCode) {
  QRArea& area = NewArea();
  CQR_Document& document = *area.GetDocument();
  // One row per kind of line: the code given to the interface and the place where the document is
  // expected to keep the style.
  struct Case {
    SInt16 lineCode;
    SInt32 index;
    SInt16 styleCode;  // where the document keeps it; -1 the page header
  };
  // -3 is the grand total: the last break style.
  const Case cases[] = {
      {kQRLineTitle, 0, kQRStyleTitle},
      {kQRLineDetail, 1, kQRStyleDetail},
      {kQRLineGrandTotal, 2, SInt16(kQRStyleBreakFirst + document.breakLevelCount - 1)},
      {kQRLinePageHeader, 99, -1},
  };
  // Writes through the interface but checks in the document itself. Reading back through the
  // getter alone would not notice a wrong line code mapping, as both directions share
  // StyleCodeOfLine.
  for (const Case& c : cases) {
    CQR_FontInfo style;
    ASSERT_TRUE(GetQuickReportCellStyle(area, c.index, c.lineCode, style)) << c.lineCode;
    // Only the size is changed in the style just read, so the other attributes go back as they
    // were.
    style.fontSize = 17;
    SetQuickReportCellStyle(area, c.index, c.lineCode, style);
    CQR_FontInfo stored;
    // The page header has no style code, so -1 sends the check to the band font. Its index of 99
    // names no column, which shows that the index is not used for the bands.
    if (c.styleCode < 0)
      document.GetHeaderFooterFont(true, stored);
    else
      ASSERT_TRUE(document.GetFontInfo(c.index, c.styleCode, stored));
    EXPECT_EQ(stored.fontSize, 17) << c.lineCode;
  }
  CQR_FontInfo footer;
  document.GetHeaderFooterFont(false, footer);
  EXPECT_NE(footer.fontSize, 17) << "the header's change left the footer";
  CQR_FontInfo none;
  // Code -6 lies below the page footer's -5, so it is neither a band nor a line with a style.
  EXPECT_FALSE(GetQuickReportCellStyle(area, 0, -6, none)) << "below -5 names no style";
}

TEST_F(QuickReportInterfaceTest, BordersTakeTheKindAndAColourUnlessMinusOne) {
  QRArea& area = NewArea();
  CQR_Document& document = *area.GetDocument();
  QRBorderSet original;
  // Kept for comparison: what must not change is checked against these values, so the test does
  // not depend on the default borders.
  ASSERT_TRUE(document.GetBorders(0, kQRLineDetail, original));

  // Colour -1: only the kinds of left and bottom change.
  SetQuickReportBorders(area, 0, kQRLineDetail, kQRBorderBitLeft | kQRBorderBitBottom, 3, -1);
  QRBorderSet set;
  ASSERT_TRUE(document.GetBorders(0, kQRLineDetail, set));
  EXPECT_EQ(set.borders[kQRBorderLeft].kind, 3);
  EXPECT_EQ(set.borders[kQRBorderBottom].kind, 3);
  // The top border was not among the bits and must have come through the read and write of the
  // whole set unchanged.
  EXPECT_EQ(set.borders[kQRBorderTop].kind, original.borders[kQRBorderTop].kind);
  EXPECT_EQ(set.borders[kQRBorderLeft].red, original.borders[kQRBorderLeft].red);
  EXPECT_EQ(set.borders[kQRBorderLeft].blue, original.borders[kQRBorderLeft].blue);

  // A packed colour: red in the low byte.
  SetQuickReportBorders(area, 0, kQRLineDetail, kQRBorderBitTop, 2, 0x00336699);
  // Both start at values other than the expected ones, so a getter that wrote nothing would fail.
  UInt8 kind = 0;
  SInt32 colour = 0;
  GetQuickReportBorders(area, 0, kQRLineDetail, kQRBorderBitTop, &kind, &colour);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(colour, 0x00336699);
  ASSERT_TRUE(document.GetBorders(0, kQRLineDetail, set));
  // The low byte of 0x00336699 is 0x99 and its third byte 0x33; checking both ends would show up a
  // swap of red and blue, which the packed round trip above cannot.
  EXPECT_EQ(set.borders[kQRBorderTop].red, 0x99);
  EXPECT_EQ(set.borders[kQRBorderTop].blue, 0x33);

  // A bit that selects no border, and one set in the default colour.
  GetQuickReportBorders(area, 0, kQRLineDetail, 64, &kind, &colour);
  // kind and colour still hold 2 and 0x00336699 from the earlier call, so 1 and 0 prove that the
  // fallback is written out.
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(colour, 0);
  // Kind 2 with red 1, green 2 and blue 3, the triple that stands for the default colour. It is
  // put straight into the document, as the setter takes the default colour to mean "leave the
  // colour alone".
  set.borders[kQRBorderRight] = {2, 1, 2, 3};
  document.SetBorders(0, kQRLineDetail, set);
  GetQuickReportBorders(area, 0, kQRLineDetail, kQRBorderBitRight, &kind, &colour);
  EXPECT_EQ(colour, kQRDefaultColor);
}

TEST_F(QuickReportInterfaceTest, OptionsAcceptOnlyTheirRange) {
  QRArea& area = NewArea();
  struct Case {
    SInt32 option, value, answer;
  };
  const Case cases[] = {
      {kQROptionShowPrintDialog, 7, 1},  // stored as 0 or 1
      {kQROptionShowPrintDialog, 0, 0},
      {kQROptionRulerUnit, 2, 2},
      {kQROptionRulerUnit, 5, 2},  // out of 0 to 2: unchanged
      {kQROptionRulerUnit, -1, 2},
      {kQROptionRulerUnit, 0, 0},
      {9, 1, -1},  // no such option
  };
  // The rows run in order on the same area and build on each other: ruler unit 5 and then -1 are
  // refused, so both still answer the 2 stored by the row before them.
  for (const Case& c : cases) {
    SetQuickReportOption(area, c.option, c.value);
    EXPECT_EQ(GetQuickReportOption(area, c.option), c.answer) << c.option << " " << c.value;
  }
}

TEST_F(QuickReportInterfaceTest, CrossSelectionCells) {
  QRArea& area = NewArea();
  SetQuickReportKind(area, kQRCrossTable);
  CQR_BuilderXView* cross = area.GetCrossView();
  ASSERT_NE(cross, nullptr);
  SInt32 l = 0, t = 0, r = 0, b = 0;
  // A new cross table has no selected cell, and the four -1 values must replace the zeros set
  // above.
  GetQuickReportSelection(area, &l, &t, &r, &b);
  EXPECT_EQ(std::vector<SInt32>({l, t, r, b}), std::vector<SInt32>({-1, -1, -1, -1}));

  // The column and row are what the caller passes, counted from 1. The answer can be larger than
  // that one cell, because some cells are selected together.
  struct Case {
    SInt32 column, row;
    std::vector<SInt32> selected;  // cells 1 to 8 that end selected
    std::vector<SInt32> answer;    // left, top, right, bottom
  };
  const std::vector<Case> cases = {
      {1, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 3, 3}},
      {2, 3, {7, 8}, {2, 3, 3, 3}},
      {3, 3, {7, 8}, {2, 3, 3, 3}},
      {2, 2, {4}, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    // Right and bottom are 0, which a list report would refuse as lying before left and top; in a
    // cross table they are ignored. Each call also has to clear what the previous row selected:
    // after (3, 3), only cell 4 may be left by (2, 2).
    SetQuickReportSelection(area, c.column, c.row, 0, 0);
    std::vector<SInt32> selected;
    // Starts at 1 because the setter leaves cell 0 alone.
    for (SInt32 cell = 1; cell < 9; ++cell)
      if (cross->IsCellSelected(cell)) selected.push_back(cell);
    EXPECT_EQ(selected, c.selected) << c.column << "," << c.row;
    // For (1, 1) the rectangle reaches column 1 and row 1 without cell 0: cell 3 lies in column 1,
    // and cell 1 in row 1. For (3, 3) the left edge is 2, since cell 7 is selected along with cell
    // 8.
    GetQuickReportSelection(area, &l, &t, &r, &b);
    EXPECT_EQ(std::vector<SInt32>({l, t, r, b}), c.answer) << c.column << "," << c.row;
  }
  // Outside 1 to 3 nothing changes.
  SetQuickReportSelection(area, 4, 1, 0, 0);
  // Cell 4 is what the last row of the table, (2, 2), selected; the refused column 4 has not
  // cleared it.
  EXPECT_TRUE(cross->IsCellSelected(4));
}

TEST_F(QuickReportInterfaceTest, ListSelectionIsCheckedAgainstTheGrid) {
  QRArea& area = NewArea();
  // A valid rectangle to begin with; the refused ones below must leave exactly this one standing.
  SetQuickReportSelection(area, 1, 1, 2, 2);
  SInt32 l = 0, t = 0, r = 0, b = 0;
  GetQuickReportSelection(area, &l, &t, &r, &b);
  EXPECT_EQ(std::vector<SInt32>({l, t, r, b}), std::vector<SInt32>({1, 1, 2, 2}));
  // Refused: right before left, bottom past the rows, right past the columns.
  const std::vector<std::vector<SInt32>> refused = {
      {2, 1, 1, 1}, {1, 1, 1, 400}, {1, 1, 40, 1}, {-2, 1, 1, 1}, {1, 2, 1, 1}};
  for (const auto& s : refused) {
    // Each rectangle breaks one rule and keeps the others, so a dropped check shows up in its own
    // row. The last, {1, 2, 1, 1}, has its bottom before its top.
    SetQuickReportSelection(area, s[0], s[1], s[2], s[3]);
    GetQuickReportSelection(area, &l, &t, &r, &b);
    EXPECT_EQ(std::vector<SInt32>({l, t, r, b}), std::vector<SInt32>({1, 1, 2, 2}))
        << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
  }
  // A first row of 0 takes whole columns: the grid widens it to its last row.
  SetQuickReportSelection(area, 1, 0, 1, 0);
  GetQuickReportSelection(area, &l, &t, &r, &b);
  // The selection read back is not the one passed in: top stays 0, but bottom has grown from 0 to
  // a later row.
  EXPECT_EQ(t, 0);
  EXPECT_GT(b, 0);
}

TEST_F(QuickReportInterfaceTest, BandsAndTheirPictures) {
  QRArea& area = NewArea();
  SetQuickReportBandText(area, true, 1, Text("Invoices #p"));
  VStr<255> text;
  GetQuickReportBandText(area, true, 1, text);
  EXPECT_EQ(Std(text), "Invoices #p");
  // The same part of the other band must stay empty, which shows that the header flag reaches the
  // document.
  GetQuickReportBandText(area, false, 1, text);
  EXPECT_EQ(Std(text), "");
  SetQuickReportBandHeight(area, false, 40);
  EXPECT_EQ(GetQuickReportBandHeight(area, false), 40);
  // Shows that the value went to the footer alone; it relies on the header's own height not being
  // 40.
  EXPECT_NE(GetQuickReportBandHeight(area, true), 40);

  // A picture handle of a small 'PICT': the band keeps a copy; the copy
  // answered is the caller's.
  const UInt8 pict[] = {0x00, 0x0C, 0, 0, 0, 0, 0, 10, 0, 20, 0x00, 0xFF};
  Handle given = NewHandle(sizeof pict);
  std::memcpy(*given, pict, sizeof pict);
  SetQuickReportBandPicture(area, false, 2, given);
  // Disposed of before the picture is read back, so the bytes found later can only come from the
  // band's own copy.
  DisposeHandle(given);
  SInt32 alignment = 0;
  Handle back = nullptr;
  GetQuickReportBandPicture(area, false, &alignment, &back);
  EXPECT_EQ(alignment, 2);
  ASSERT_NE(back, nullptr);
  // Size and content are both compared, so a copy that was cut short or padded would fail.
  ASSERT_EQ(GetHandleSize(back), SInt32(sizeof pict));
  EXPECT_EQ(std::memcmp(*back, pict, sizeof pict), 0);
  DisposeHandle(back);
  SetQuickReportBandPicture(area, false, 0, nullptr);
  GetQuickReportBandPicture(area, false, &alignment, &back);
  // back still holds the handle disposed of above, so null proves that the getter resets it when
  // the band has no picture.
  EXPECT_EQ(back, nullptr);
}

TEST_F(QuickReportInterfaceTest, StoredDocumentsRoundTripAndDamageIsReported) {
  QRArea& area = NewArea();
  SetQuickReportSortOrder(area, {1});
  // 0x101 has a bit above the low byte; after the round trip only 0x01 may be left. Level 0 exists
  // because the sort order set above gives the report a break.
  SetQuickReportAggregates(area, 2, 0, 0x101);  // only the low byte: the sum
  SetQuickReportColumnTitle(area, 2, Text("Total"));
  // Starts empty: saving must enlarge this very handle, since the function gets it by value and
  // cannot hand back another.
  Handle saved = NewHandle(0);
  ASSERT_EQ(SaveQuickReportToHandle(area, saved), 0);
  ASSERT_GT(GetHandleSize(saved), 0);

  // Made without columns, so the three columns, the sort entry and the title found in it must have
  // come from the stored document.
  QRArea& copy = NewArea({});
  ASSERT_EQ(LoadQuickReportFromHandle(copy, saved), 0);
  EXPECT_EQ(GetQuickReportColumnCount(copy), 3);
  EXPECT_EQ(GetQuickReportSortList(copy), std::vector<SInt16>({1}));
  EXPECT_EQ(GetQuickReportBreakCount(copy), 1);
  EXPECT_EQ(GetQuickReportAggregates(copy, 2, 0), 0x01);
  VStr<255> title;
  GetQuickReportColumnTitle(copy, 2, title);
  EXPECT_EQ(Std(title), "Total");

  // Cut in its middle, the document is refused with the reader's code.
  SetHandleSize(saved, GetHandleSize(saved) / 2);
  // A fresh area again, so that nothing loaded earlier can hide the failure. Only a result other
  // than 0 is asked for, as the exact code depends on the reader.
  QRArea& damaged = NewArea({});
  EXPECT_NE(LoadQuickReportFromHandle(damaged, saved), 0);
  DisposeHandle(saved);
}

TEST_F(QuickReportInterfaceTest, TheCallbackNameOfAnAreaOrOfThePackage) {
  QRArea& area = NewArea({});
  SetQuickReportCallback(&area, Text("Report_Hook"));
  EXPECT_EQ(Std(area.GetCallbackMethodName()), "Report_Hook");
  // A VText is used because the name is to be longer than what is stored: 70 characters go in and
  // 63 must be left.
  VText longName;
  for (int i = 0; i < 70; ++i) longName.AppendUniChar(UniChar('a' + i % 26));
  SetQuickReportCallback(nullptr, longName);
  EXPECT_EQ(GetQuickReportPackage().callbackMethodName.GetLength(), 63);
  // Setting the package's name must not touch the name an area already has.
  EXPECT_EQ(Std(area.GetCallbackMethodName()), "Report_Hook");
}

TEST_F(QuickReportInterfaceTest, OutputsAreReplacedAndAskedThroughTheArea) {
  QRArea& area = NewArea();
  SetQuickReportOutput(area, std::make_unique<QRRecordingOutput>(area.GetDocument()));
  // Compared with the output's own answer, so the test does not depend on which kind the recording
  // output reports.
  EXPECT_EQ(GetQuickReportOutputKind(area), area.GetDocument()->output->GetKind());
  // A null output takes the old one away; from here on the getters must work without one.
  SetQuickReportOutput(area, nullptr);
  EXPECT_EQ(GetQuickReportOutputKind(area), 0);
  VStr<255> path;
  GetQuickReportDocumentPath(area, path);
  EXPECT_EQ(Std(path), "");
  EXPECT_FALSE(IsSpreadsheetPlugInAvailable()) << "no plug-in 13000 is loaded";
}

// ---- Area numbers.

TEST_F(QuickReportInterfaceTest, AreaNumbersNameAreasOfTheirOwnProcessOnly) {
  const SInt32 first = NewOffscreenQuickReportArea(1);
  const SInt32 second = NewOffscreenQuickReportArea(1);
  EXPECT_NE(first, second);
  ASSERT_NE(FindProcessQuickReportArea(first), nullptr);
  // The number is stored in two places, the registry and the area itself, and the two must agree.
  EXPECT_EQ(FindProcessQuickReportArea(first)->GetAreaReference(), first)
      << "the window's callback gets the number the commands take";
  EXPECT_EQ(FindProcessQuickReportArea(0), nullptr);
  // Far above the numbers handed out so far, so it names no area, just as 0 does not.
  EXPECT_EQ(FindProcessQuickReportArea(second + 100), nullptr);

  // Another process sees neither, and cannot delete them.
  void* const mine = platform::gProcessGlobals.processContext;
  // Serves only as a second process identity: the registry goes by the process context, so a
  // different address is enough. It has to stay alive until its areas are released at the end.
  shell::taskuser other;
  platform::gProcessGlobals.processContext = &other;
  EXPECT_EQ(FindProcessQuickReportArea(first), nullptr);
  EXPECT_EQ(DeleteQuickReportArea(first), QRAreaDeletion::kUnknown);
  // Created while the other process is current, so it belongs to that process and must not be
  // found once the context is switched back.
  const SInt32 theirs = NewOffscreenQuickReportArea(1);
  platform::gProcessGlobals.processContext = mine;
  EXPECT_EQ(FindProcessQuickReportArea(theirs), nullptr);
  // The count covers all processes: first, second and theirs, although only two of them can be
  // found from here.
  EXPECT_EQ(CountQuickReportAreas(), 3);

  // Deleted, a number names nothing again, and is not handed out again.
  EXPECT_EQ(DeleteQuickReportArea(first), QRAreaDeletion::kDeleted);
  EXPECT_EQ(DeleteQuickReportArea(first), QRAreaDeletion::kUnknown);
  EXPECT_EQ(FindProcessQuickReportArea(first), nullptr);
  // theirs is the highest number so far. A larger one shows that numbers keep rising and that the
  // one freed by deleting first is not used again.
  EXPECT_GT(NewOffscreenQuickReportArea(1), theirs);

  // The other process's end frees its area and leaves ours.
  ReleaseProcessQuickReportAreas(&other);
  // Left are second and the area just created; theirs went with its process.
  EXPECT_EQ(CountQuickReportAreas(), 2);
  EXPECT_NE(FindProcessQuickReportArea(second), nullptr);
}

TEST_F(QuickReportInterfaceTest, TheEndOfAProcessFreesItsThreeAreas) {
  shell::taskuser ending;
  void* const mine = platform::gProcessGlobals.processContext;
  platform::gProcessGlobals.processContext = &ending;
  std::vector<SInt32> numbers;
  for (int i = 0; i < 3; ++i) numbers.push_back(NewOffscreenQuickReportArea(1));
  // Looked up while the ending process is still current, as no other process could find these
  // numbers. The inserted column gives each document something of its own to free.
  for (SInt32 n : numbers) {
    QRArea* area = FindProcessQuickReportArea(n);
    ASSERT_NE(area, nullptr);
    area->GetDocument()->InsertColumn(0, Text("[T]Name"));
  }
  // The package's list of open editors is checked as well as the registry, because an area has to
  // leave both.
  EXPECT_EQ(GetQuickReportPackage().openEditors.size(), 3u);
  // Switched back before the release, so the areas must be found by the process passed in and not
  // by the current one.
  platform::gProcessGlobals.processContext = mine;
  // The sanitizer run shows that nothing of them is left.
  ReleaseProcessQuickReportAreas(&ending);
  EXPECT_EQ(CountQuickReportAreas(), 0);
  EXPECT_TRUE(GetQuickReportPackage().openEditors.empty());
}

TEST_F(QuickReportInterfaceTest, AFormsAreaIsNotDeletedByNumber) {
  VStr<32> name;
  name.FromCString("Area", kCharSetMacRoman);
  // The test owns this window through the unique_ptr, as a form would; registering it gives it a
  // number but does not pass on ownership.
  auto form = std::make_unique<CQR_BuilderPlugin>(name, nullptr);
  const SInt32 number = RegisterFormQuickReportArea(form.get());
  EXPECT_EQ(RegisterFormQuickReportArea(form.get()), number) << "one number per area";
  EXPECT_EQ(form->GetAreaReference(), number);
  EXPECT_TRUE(IsQuickReportAreaInForm(form.get()));
  EXPECT_EQ(DeleteQuickReportArea(number), QRAreaDeletion::kInForm);
  // After the refused deletion, the number must still lead to the same living window.
  EXPECT_EQ(FindProcessQuickReportArea(number), form.get());
  // Takes back the number only; the window itself lives on, which the next checks and the last one
  // of this test depend on.
  UnregisterFormQuickReportArea(form.get());
  EXPECT_EQ(FindProcessQuickReportArea(number), nullptr);
  EXPECT_EQ(QuickReportAreaNumber(form.get()), 0);
  EXPECT_EQ(form->GetAreaReference(), 0);

  // A form's window deleted without its close event leaves no number behind.
  auto gone = std::make_unique<CQR_BuilderPlugin>(name, nullptr);
  const SInt32 goneNumber = RegisterFormQuickReportArea(gone.get());
  // Destroys the window while it is still registered, so its number has to disappear along with
  // it; a leftover entry would point to freed memory.
  gone.reset();
  EXPECT_EQ(FindProcessQuickReportArea(goneNumber), nullptr);
  EXPECT_EQ(CountQuickReportAreas(), 0);

  // One its form left open when the process ended goes with the process.
  auto* left = new CQR_BuilderPlugin(name, nullptr);
  // Held by a plain pointer because the release below deletes the window; a unique_ptr would
  // delete it a second time.
  RegisterFormQuickReportArea(left);
  ReleaseProcessQuickReportAreas(CurrentQuickReportProcess());
  EXPECT_EQ(CountQuickReportAreas(), 0);
  // The remaining editor is form, which was unregistered but not yet destroyed; the release leaves
  // it alone because it no longer has a number.
  EXPECT_EQ(GetQuickReportPackage().openEditors.size(), 1u) << "only the unnumbered one is left";
}

}  // namespace
}  // namespace quickreport

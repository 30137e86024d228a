// The language's hierarchical lists in the running server: the real
// q7sample compiles the methods of app/form-loading-methods (HList*), the
// real q7server serves them, q7cli runs each and getvar reads what the
// method left in interprocess variables. One table per command. The same
// server prints [Invoices] through the sample's output form "Listing" (the
// printing block at the end), so that printing starts no server of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "client/ClientSession.h"
#include "framework/system/PrintedPagesForTests.h"
#include "platform/CommandOutputForTests.h"
#include "platform/draw/GoldenImages.h"

namespace {

// The cases share one server: each runs methods of its own, which clear
// the variables they leave before they are read, and another connection
// hears only of the saves made after it asked for notices.
class HierarchicalListServerTest : public apptest::MethodsServerFixture {
 protected:
  static void TearDownTestSuite() { StopSuiteServer(&suite_server_); }
  void SetUp() override {
    UseSuiteServer(&suite_server_, [this] { ServeSampleWithForms(); });
  }

  using Expected = std::vector<std::pair<const char*, const char*>>;

  // Runs the method to its end, then checks each variable's value.
  void ExpectAfter(const std::string& method, const Expected& expected) {
    RunToItsEnd(method);
    for (const auto& [variable, value] : expected) {
      EXPECT_EQ(Value(variable), std::string(value) + "\n") << method << ": " << variable;
    }
  }

  static SuiteServer suite_server_;
};
HierarchicalListServerTest::SuiteServer HierarchicalListServerTest::suite_server_;

// Lists are made, appended to, read by row and counted; references that
// name no live list are refused (error 68) and never read.
TEST_F(HierarchicalListServerTest, ListsAreReadByRowAndCountedAndRefuseDeadReferences) {
  // 375 and 621: a made list is valid, an invented number and a cleared
  // list's reference are not.
  ExpectAfter("HListNewAndValid", {{"<>vNewIsNumber", "true"},
                                   {"<>vValidWhenMade", "true"},
                                   {"<>vInventedValid", "false"},
                                   {"<>vValidAfterClear", "false"}});
  ExpectAfter("HListItemsAndCount",
              {
                  // 376: the list is built; an invented reference raises 68
                  // and appends nothing.
                  {"<>vListErrors", ""},
                  {"<>vGhostErrors", "68;"},
                  // 380: a collapsed sublist's items are rows only with `*`.
                  {"<>vRows", "3"},
                  {"<>vAllItems", "5"},
                  // 378: row 0 and a row past the last give 0, "", 0 and false.
                  {"<>vAt0Reference", "0"},
                  {"<>vAt0Text", ""},
                  {"<>vAt0Sublist", "0"},
                  {"<>vAt0Expanded", "false"},
                  {"<>vAt2Reference", "20"},
                  {"<>vAt2Text", "Green"},
                  {"<>vAt2SublistIsChildren", "true"},
                  {"<>vAt2Expanded", "false"},
                  {"<>vAt4Reference", "0"},
                  {"<>vAt4Text", ""},
                  {"<>vAt4Sublist", "0"},
                  {"<>vAt4Expanded", "false"},
                  // 378 with a dead list leaves its variables alone.
                  {"<>vInvalidReference", "-1"},
                  {"<>vInvalidText", "kept"},
                  // 379: a multiple-selection list without marked rows.
                  {"<>vSelectedInMultiple", "0"},
                  {"<>vSelectedRows", "0"},
                  // 633: a child's parent, a top-level item's none.
                  {"<>vParentOfChild", "20"},
                  {"<>vParentOfTop", "0"},
                  {"<>vReadErrors", ""},
                  // A list never becomes its own sublist nor one of its
                  // holder's: counting, writing and freeing stay finite.
                  {"<>vSelfCount", "1"},
                  {"<>vHolderCount", "3"},
                  {"<>vHolderRows", "3"},
                  {"<>vHolderThroughBlob", "3"},
                  {"<>vLoopFreed", "false"},
              });
  ExpectAfter("HListDeleting", {
                                   // 624 with two parameters keeps the sublist,
                                   // with three it is freed with the item.
                                   {"<>vKeptSublistValid", "true"},
                                   {"<>vKeptSublistItems", "1"},
                                   {"<>vFreedSublistValid", "false"},
                                   {"<>vLeftItems", "1"},
                                   {"<>vLeftReference", "3"},
                                   // 377 without its option leaves the
                                   // attached sublists alive, with it frees
                                   // them.
                                   {"<>vPlainClearKeeps", "true"},
                                   {"<>vStarClearFrees", "false"},
                                   // 626: a deep copy, the attached sublist's
                                   // items as plain children, alive after the
                                   // source went.
                                   {"<>vCopyCount", "3"},
                                   {"<>vCopyRows", "3"},
                                   {"<>vCopyChild", "Kept child 11"},
                                   {"<>vCopyAfterSource", "3"},
                                   {"<>vCopyOfDead", "68;"},
                                   // 382 gives the variable its own value.
                                   {"<>vRedrawn", "true"},
                               });
}

// Items are inserted and changed, sublists kept or dropped, the looks and
// options stored and read back.
TEST_F(HierarchicalListServerTest, ItemsSublistsAndOptionsChangeAsTheCommandsSay) {
  ExpectAfter("HListEditing", {
                                  // 625: `*` without a selected row inserts nothing; before an
                                  // item the new one takes its row.
                                  {"<>vRowsAfterStarInsert", "5"},
                                  {"<>vRowsAfterInsert", "6"},
                                  {"<>vInsertedAt5", "Cyan"},
                                  // 385: sublist -1 keeps it (and its rows), 0 drops it and
                                  // collapses the item; the dropped list stays live.
                                  {"<>vKeptRows", "6"},
                                  {"<>vKeptText", "Lime"},
                                  {"<>vKeptReference", "25"},
                                  {"<>vKeptSublist", "true"},
                                  {"<>vDroppedRows", "4"},
                                  {"<>vDroppedAll", "4"},
                                  {"<>vDroppedSublist", "0"},
                                  {"<>vDroppedExpanded", "false"},
                                  {"<>vChildrenStillValid", "true"},
                                  // 387 with appearance 2 alone sets the tree-line icon; 632
                                  // reads every option back, option 5 as it was given.
                                  {"<>vAppearance", "2"},
                                  {"<>vIcon", "138"},
                                  {"<>vOptions", "1,138,22,1,0,1"},
                                  // 386 and 631.
                                  {"<>vLookEnterable", "false"},
                                  {"<>vLook", "1,5,255"},
                                  {"<>vParentOfTop", "0"},
                                  {"<>vEditErrors", ""},
                              });
}

// Rows and items are selected, singly and several at once, a hidden item's
// position shows it without losing the selection, and sorting keeps the
// selected item selected.
TEST_F(HierarchicalListServerTest, SelectionFollowsRowsItemsAndSorting) {
  ExpectAfter("HListSelecting", {
                                    // 381 and 379: the row, and its reference with `*`.
                                    {"<>vSelectedRow", "3"},
                                    {"<>vSelectedReference", "30"},
                                    // 629: the child in the collapsed branch is shown at row 4,
                                    // and the item selected before is selected again.
                                    {"<>vChildPosition", "4"},
                                    {"<>vRowsAfterPosition", "5"},
                                    {"<>vReselected", "30"},
                                    {"<>vMissingPosition", "0"},
                                    // 625 with `*` inserts before the selected item; 378 with
                                    // `*` reads the selected row, which keeps its number.
                                    {"<>vBeforeSelected", "Before Blue"},
                                    {"<>vStarRow", "Before Blue"},
                                    // 630.
                                    {"<>vItemSelectedRow", "3"},
                                    // 381 with an array in a multiple-selection list; 379 gives
                                    // every marked row, or their references.
                                    {"<>vMultipleRow", "1"},
                                    {"<>vMultipleRows", "1;3;4;"},
                                    {"<>vMultipleReference", "10"},
                                    {"<>vMultipleReferences", "10;21;22;"},
                                    // An undefined variable becomes a longint array; a real
                                    // array is left as it was.
                                    {"<>vFreshCount", "3"},
                                    {"<>vFreshHoldsLongints", "123456"},
                                    {"<>vRealsLeft", "1"},
                                    // Without the array the list leaves the several-rows state.
                                    {"<>vRowsAfterLeaving", "2"},
                                    {"<>vCountAfterLeaving", "1"},
                                    // 391: descending with `<`, the selected item kept.
                                    {"<>vFirstDescending", "Red"},
                                    {"<>vSelectedAfterDescending", "20"},
                                    {"<>vFirstAscending", "Before Blue"},
                                    {"<>vSelectedAfterAscending", "20"},
                                    {"<>vSelectErrors", ""},
                                });
}

// Arrays and BLOBs: 287 numbers the items 1, 2, 3 without references; 288
// of an unknown choice list or a dead list leaves both arrays empty; 556
// writes 'BLLS', the 44-byte header and the items, and 557 reads them back,
// moving the offset past each list.
TEST_F(HierarchicalListServerTest, ListsGoToArraysAndThroughBlobsAndBack) {
  ExpectAfter("HListArrays", {
                                 {"<>vFromArrayOK", "1"},
                                 {"<>vBackTexts", "One,Two,Three"},
                                 {"<>vBackCount", "3"},
                                 {"<>vBackReferences", "1,2,3"},
                                 {"<>vGivenReferences", "7,9"},
                                 {"<>vGivenCount", "2"},
                                 {"<>vInvalidFromArrayOK", "0"},
                                 {"<>vUnknownTexts", "0"},
                                 {"<>vUnknownReferences", "0"},
                                 {"<>vInvalidTexts", "0"},
                                 {"<>vArrayErrors", ""},
                             });
  ExpectAfter("HListThroughABlob", {
                                       {"<>vWrittenOK", "1"},
                                       {"<>vTag", "1112296531"},  // 'BLLS'
                                       // The header: 255 and the editable
                                       // byte at 36, the line value at 38;
                                       // the first item's mark after it.
                                       {"<>vBytes40And41", "-255"},
                                       {"<>vLineAt42", "24"},
                                       {"<>vFirstItemMark", "1"},
                                       {"<>vFirstOK", "1"},
                                       {"<>vFirstCount", "5"},
                                       {"<>vSecondCount", "5"},
                                       {"<>vReadLine", "24"},
                                       {"<>vReadEditable", "1"},
                                       // Read back, every item is collapsed.
                                       {"<>vReadRow3", "Blue 30"},
                                       {"<>vPastEndOK", "0"},
                                       {"<>vPastEndList", "0"},
                                       // A list cut short makes no list and
                                       // leaves the offset; so do another
                                       // tag and a negative offset.
                                       {"<>vCutOK", "0"},
                                       {"<>vCutList", "0"},
                                       {"<>vCutOffset", "0"},
                                       {"<>vUntaggedList", "0"},
                                       {"<>vNegativeList", "0"},
                                       // The tag written in the other byte
                                       // order is read all the same.
                                       {"<>vSwappedTagCount", "5"},
                                   });
  // The two lists lie back to back: each read ends where its list does.
  EXPECT_EQ(Value("<>vFirstEnd"), Value("<>vOneList"));
  EXPECT_EQ(Value("<>vSecondEnd"), Value("<>vTwoLists"));
}

// A method builds a list of three items, the second with an expanded
// sublist of two, counts, selects and sorts it, saves it as the choice list
// "Colours", clears it and loads it back, then takes it through a BLOB; a
// second connection of the client library hears of the saved list.
TEST_F(HierarchicalListServerTest, AListSavedAsAChoiceListComesBackAndOtherClientsHearOfIt) {
  q7client::SessionOptions options;
  options.processName = "Other";
  auto other = harness_->ConnectAs("Designer", options);
  q7client::Reply reply;
  ASSERT_TRUE(other->EnableNotices(&reply));

  ExpectAfter("HListEndToEnd", {
                                   {"<>vEndCount", "5"},
                                   // Row 4 is the sublist's second item.
                                   {"<>vEndRow4Reference", "22"},
                                   // Sorted at every level: Blue (Navy, Teal), Green, Red; the
                                   // selected item stays selected.
                                   {"<>vEndSortedRow1", "Blue"},
                                   {"<>vEndSortedRow2", "Navy"},
                                   {"<>vEndSelectedAfterSort", "22"},
                                   {"<>vEndClearedValid", "false"},
                                   {"<>vEndChildrenValid", "false"},
                                   // 383: loaded collapsed, row 1 selected; 0 for no such list.
                                   {"<>vEndLoadedCount", "5"},
                                   {"<>vEndLoadedRows", "3"},
                                   {"<>vEndLoadedSelected", "1"},
                                   {"<>vEndMissing", "0"},
                                   // 288 of a choice list: the top-level items in list order.
                                   {"<>vEndColours", "Blue=2;Green=3;Red=1;"},
                                   {"<>vEndBlobCount", "5"},
                                   // 287 into a choice list of that name, made for it.
                                   {"<>vEndShadesOK", "1"},
                                   {"<>vEndShades", "Light=1;Dark=2"},
                                   {"<>vEndErrors", ""},
                               });

  // The saves reached the other connection as kind-1 notices of 'List'
  // resources, with its next reply.
  ASSERT_TRUE(other->Request(0, {}, &reply)) << Log();
  int heard = 0;
  for (const q7client::Notice& notice : reply.notices)
    if (const auto* changes = std::get_if<q7client::ChangeNotices>(&notice))
      for (const q7client::NoticeEntry& entry : changes->entries)
        if (entry.objectId == 'List' && entry.kind == 1 && entry.secondId > 0) ++heard;
  EXPECT_GE(heard, 2) << "Colours and Shades";
  EXPECT_TRUE(other->Close());
}

// -- printing through forms: the sample's [Invoices] on paper --

// PRINT SELECTION with `*` prints the sorted selection through "Listing"
// without asking: a header with the page number on every page, each
// invoice once, each customer's total after its last invoice and the grand
// total at the end, the footer as the last line of every page. Without `*`
// the daemon refuses the print dialogs: OK 0 and no file. PRINT FORM and
// PAGE BREAK print one band a page.
TEST_F(HierarchicalListServerTest, PrintSelectionLaysTheListingFormDownItsPages) {
  ASSERT_NE(harness_, nullptr);
  RunToItsEnd("PrintListing");
  EXPECT_EQ(Value("<>vListingDestinationOK"), "1\n");
  EXPECT_EQ(Value("<>vListingOK"), "1\n") << Log();
  const auto pages = framework::test::PdfTextPages(harness_->folder() + "/Listing.pdf");
  ASSERT_GE(pages.size(), 2u) << Log();
  // Line by line, in reading order: the invoices (their number leads the
  // line) and the totals.
  const std::regex invoice(R"(^\s*(1[01][0-9][0-9])\s)");
  const std::regex total(R"(Total of customer ([1-7]): ([0-9]+))");
  std::vector<int> numbers;                 // in printed order
  std::vector<std::pair<int, int>> totals;  // customer and total, in printed order
  std::vector<size_t> totalAfter;           // how many invoices stood before each total
  bool grandTotal = false;
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::vector<std::string>& lines = pages[p];
    EXPECT_NE(lines.front().find("Invoice listing"), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("Page " + std::to_string(p + 1)), std::string::npos)
        << lines.front();
    EXPECT_NE(lines.back().find("End of listing page"), std::string::npos)
        << "nothing below the footer: " << lines.back();
    for (const std::string& line : lines) {
      std::smatch m;
      if (std::regex_search(line, m, invoice)) numbers.push_back(std::stoi(m[1]));
      if (std::regex_search(line, m, total)) {
        totals.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
        totalAfter.push_back(numbers.size());
      }
      if (line.find("Total: 7260") != std::string::npos) grandTotal = true;
    }
  }
  // Sorted by customer, then number: customer c's invoices are 1000 + i for
  // the i of 1 to 120 with (i - 1) mod 7 = c - 1, its total their sum.
  std::vector<int> expected;
  std::vector<std::pair<int, int>> expectedTotals;
  std::vector<size_t> expectedAfter;
  for (int c = 1; c <= 7; ++c) {
    int sum = 0;
    for (int i = c; i <= 120; i += 7) {
      expected.push_back(1000 + i);
      sum += i;
    }
    expectedTotals.emplace_back(c, sum);
    expectedAfter.push_back(expected.size());
  }
  EXPECT_EQ(numbers, expected) << "every invoice once, in the selection's order";
  EXPECT_EQ(totals, expectedTotals);
  EXPECT_EQ(totalAfter, expectedAfter) << "each total right after its customer's last invoice";
  EXPECT_TRUE(grandTotal) << "the grand total after the last customer";

  // With the print dialogs, the daemon cancels the first: nothing printed.
  RunToItsEnd("PrintListingWithDialogs");
  EXPECT_EQ(Value("<>vRefusedListingOK"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(harness_->folder() + "/Refused listing.pdf"));
  EXPECT_TRUE(harness_->server().WaitFor("(PMSessionPageSetupDialog)")) << Log();

  // Page by page: the header band, a page break, the footer band.
  RunToItsEnd("PrintListingBands");
  EXPECT_EQ(Value("<>vFirstBandHeight"), "40\n");
  EXPECT_EQ(Value("<>vSecondBandHeight"), "20\n");
  EXPECT_EQ(Value("<>vBandsOK"), "1\n");
  const auto bands = framework::test::PdfTextPages(harness_->folder() + "/Listing bands.pdf");
  ASSERT_EQ(bands.size(), 2u) << Log();
  EXPECT_NE(bands[0].front().find("Invoice listing"), std::string::npos);
  EXPECT_NE(bands[1].front().find("End of listing page"), std::string::npos);
}

// -- end of printing through forms --

// -- label printing: [Customers] on sheets of labels --

// PRINT LABELS with the sample's label file "Address.lbl" (3 columns of 7
// labels: a title, the name with the credit below it, a frame) prints the
// 25 customers the method made on two sheets, along the rows; without a
// document, the table's output form "Label" prints one label a row; a label
// file cut short prints nothing (OK 0) and says so in the log.
TEST_F(HierarchicalListServerTest, PrintLabelsLaysTheCustomersOnSheetsOfLabels) {
  ASSERT_NE(harness_, nullptr);
  RunToItsEnd("PrintAddressLabels");
  EXPECT_EQ(Value("<>vAddressDestinationOK"), "1\n");
  EXPECT_EQ(Value("<>vAddressLabelsOK"), "1\n") << Log();
  const auto sheets = framework::test::PdfTextPages(harness_->folder() + "/Address labels.pdf");
  ASSERT_EQ(sheets.size(), 2u) << Log();
  const std::regex name(R"(Cust(9[0-9][0-9]))");
  std::vector<int> printed;
  std::vector<size_t> perSheet;
  for (const std::vector<std::string>& lines : sheets) {
    size_t onSheet = 0;
    for (const std::string& line : lines)
      for (std::sregex_iterator it(line.begin(), line.end(), name), end; it != end; ++it) {
        printed.push_back(std::stoi((*it)[1]));
        ++onSheet;
      }
    perSheet.push_back(onSheet);
  }
  std::vector<int> expected;
  for (int i = 901; i <= 925; ++i) expected.push_back(i);
  EXPECT_EQ(printed, expected) << "the names in the fill order, three a row";
  EXPECT_EQ(perSheet, (std::vector<size_t>{21, 4}));
  EXPECT_NE(sheets[0].front().find("Customer"), std::string::npos) << sheets[0].front();

  // Form labels: the first page against its golden (its top-left corner).
  RunToItsEnd("PrintFormLabels");
  EXPECT_EQ(Value("<>vFormLabelsOK"), "1\n") << Log();
  const std::string formPdf = harness_->folder() + "/Form labels.pdf";
  ASSERT_TRUE(std::filesystem::exists(formPdf)) << Log();
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(formPdf, &page));
  platform::RGBImage corner;
  corner.width = std::min(page.width, 200);
  corner.height = std::min(page.height, 240);
  for (int y = 0; y < corner.height; ++y) {
    const auto from = page.rgb.begin() + ptrdiff_t(size_t(y) * size_t(page.width) * 3);
    corner.rgb.insert(corner.rgb.end(), from, from + ptrdiff_t(corner.width) * 3);
  }
  platform::draw::test::ExpectImageMatchesGolden(corner, "form-labels-first-page",
                                                 "app/testdata/golden");

  // A label file cut short: nothing printed, OK 0, the alert sound logged.
  const std::string whole = platform::test::ReadWholeFile(harness_->folder() + "/Address.lbl");
  ASSERT_GT(whole.size(), 200u);
  {
    std::ofstream cut(harness_->folder() + "/Truncated.lbl", std::ios::binary | std::ios::trunc);
    cut.write(whole.data(), 200);
  }
  RunToItsEnd("PrintTruncatedLabels");
  EXPECT_EQ(Value("<>vTruncatedLabelsOK"), "0\n") << Log();
  EXPECT_FALSE(std::filesystem::exists(harness_->folder() + "/Truncated labels.pdf"));
  EXPECT_TRUE(harness_->server().WaitFor("label documents: SysBeep 5")) << Log();
}

// -- end of label printing --

// -- the quick report commands --
// A method the clerk runs builds the invoices' quick report in an offscreen area and runs
// it to a text file, an HTML page and a PDF, stores it as a report document
// that QUICK REPORT prints without a dialog, and deletes the area, whose
// number then names nothing (9850); CHECK EMPTY SELECTION raises 51 only
// while records are selected. Each customer's subtotal is the sum of
// its invoices' amounts as MakeListingInvoices made them.
TEST_F(HierarchicalListServerTest, QuickReportCommandsMakeTextHtmlAndPdfReports) {
  ASSERT_NE(harness_, nullptr);
  // As the sample's clerk, a user who designs nothing.
  const apptest::CliOutcome run = CliAs("Clerk", {"run", "QuickReportInvoices"});
  ASSERT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
  for (const char* ok : {"<>vQRTextOK", "<>vQRHtmlOK", "<>vQRPrintOK", "<>vQRStoredOK"})
    EXPECT_EQ(Value(ok), "1\n") << ok << Log();
  EXPECT_EQ(Value("<>vErrors"), "9850;51;\n") << Log();
  std::vector<std::string> sums;
  for (int customer = 1; customer <= 7; ++customer) {
    int sum = 0;
    for (int i = 1; i <= 120; ++i)
      if ((i - 1) % 7 + 1 == customer) sum += i;
    sums.push_back(std::to_string(sum));
  }
  const std::string folder = harness_->folder();
  std::string text;
  {
    std::ifstream in(folder + "/qr-invoices.txt", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  // The text file: a title line, 120 lines and a subtotal line per customer
  // (the grand total's row sums nothing), each ended by a carriage return.
  std::vector<std::string> lines;
  for (size_t from = 0, at; (at = text.find('\r', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  ASSERT_EQ(lines.size(), 1u + 120u + 7u) << text;
  EXPECT_EQ(lines[0], "Customer\tNumber\tAmount");
  std::vector<std::string> subtotals;
  for (const std::string& line : lines)
    if (line.rfind("\t\t", 0) == 0) subtotals.push_back(line.substr(2));
  EXPECT_EQ(subtotals, sums) << text;

  // The page, read by Python's parser: the same subtotals in their rows.
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string parsed = platform::test::CommandOutput(
      std::string("python3 '") + source + "/reports/quickreport/ui/testdata/html_cells.py' '" +
      folder + "/qr-invoices.html' 2>&1");
  ASSERT_EQ(parsed.find("MISMATCH"), std::string::npos) << parsed;
  for (const std::string& sum : sums)
    EXPECT_NE(parsed.find(";text=" + sum + "\n"), std::string::npos) << sum << "\n" << parsed;

  // The printed report and the stored one: the same rows, page numbers.
  for (const char* pdf : {"/qr-invoices.pdf", "/qr-stored.pdf"}) {
    SCOPED_TRACE(pdf);
    const auto pages = framework::test::PdfTextPages(folder + pdf);
    ASSERT_GE(pages.size(), 2u) << Log();
    std::string all;
    for (size_t p = 0; p < pages.size(); ++p) {
      for (const std::string& line : pages[p]) all += line + "\n";
      EXPECT_NE(all.find("Page " + std::to_string(p + 1)), std::string::npos) << all;
    }
    for (const std::string& sum : sums)
      EXPECT_TRUE(std::regex_search(all, std::regex("\\s" + sum + "\\s"))) << sum << "\n" << all;
  }
}
// -- end of the quick report commands --

}  // namespace

// The quick report's list editor grid inside the running server: in a
// method's process, a test view in a framework window shows the grid of
// the [Invoices] report with a fourth column (the issue date) and a second
// sort level on it, so the grid has five columns and two break levels
// above the grand total. The window, drawn with the test font in the
// daemon's look, must equal its golden; the grid's shape, the labels of
// its break rows and what a click and a drop would hit are written out
// beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/QuickReportInvoicesForTests.h"
#include "app/WindowGoldensForTests.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQR_BLVColumnArray.h"
#include "reports/quickreport/ui/CRulerView.h"
#include "reports/quickreport/ui/QROutput.h"

namespace quickreport_grid_server_test {

using namespace quickreport;

// What the editor's list view will be: the grid drawn over the whole frame
// with the ruler above it.
class GridTestView : public VFrame {
 public:
  GridTestView(VView* parent, const VRect* rect, CQR_Document* document)
      : VFrame(parent, rect), document_(document) {}
  void Draw(VPainter* painter) override {
    grid.DrawGrid(*document_, *painter, &ruler, &selection, fWidth, fHeight, 0, 0);
  }

  CQR_BLVColumnArray grid;
  CQR_BLVSelection selection;
  CRulerView ruler;

 private:
  CQR_Document* document_;
};

std::string Std(const VString& text) {
  char bytes[256] = {};
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

class QuickReportGridServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(QuickReportGridServerTest, TheGridOfFourColumnsAndTwoBreakLevelsInAWindow) {
  gOut = platform::test::MakeTempFolder("q7quickreportgrid.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    platform::sim::RegisterTestFont();
    platform::sim::DrawEveryFamilyWithTestFont(true);
    std::ostringstream steps;
    apptest::NoCommandsOwner owner;
    std::unique_ptr<CQR_Document> doc = apptest::InvoiceReport(&owner);
    doc->InsertColumn(doc->Count(), apptest::InvoicesText("[Invoices]Issued"));
    // The customer outside, the issue date inside: the customer's count and
    // sums follow it to the outer level.
    doc->SetSortOrder({1, 4});
    doc->SetBreakText(3, 0, apptest::InvoicesText("Day #"));
    // A text file output: its page has no width, so the window shows no
    // page marker whatever paper the printer output would find.
    VStr<255> file = apptest::InvoicesText("grid.txt");
    doc->SetOutput(std::make_unique<CQR_FileOutput>(doc.get(), &file));
    // Narrow columns, so the window stays small.
    for (SInt32 i = 0; i < doc->Count(); ++i) doc->SetColumnWidth(i, 26);

    auto window = std::make_unique<VWindow>(nullptr, VWindow::kDocument, false, false, false);
    window->MoveTo(40, 60, false);
    window->ResizeTo(250, 150, false);
    window->SetVisible(true);
    const VRect whole(0, 0, 250, 150);
    auto* view = new GridTestView(window.get(), &whole, doc.get());
    view->selection.SetCell(0, 4);
    view->grid.Rebuild(*doc, &view->selection);
    view->selection.ApplyToCells(view->grid);
    view->Invalidate(2);
    apptest::WriteFrontWindowPng(gOut + "/grid.png");

    const CQR_BLVColumnArray& grid = view->grid;
    steps << "grid " << grid.GetColumnCount() << " x " << grid.GetRowCount() << "\n";
    for (SInt32 row = 3; row < grid.GetRowCount(); ++row) {
      VStr<255> label;
      GetBLVRowLabel(*doc, row, label);
      UInt8 bits = 0;
      CQR_BLVSelection one;
      one.SetCell(3, row);
      one.ApplyToCells(view->grid);
      const bool some = grid.GetSelectionAggregates(*doc, &bits);
      steps << "row " << row << " " << Std(label) << ", amount " << (some ? int(bits) : -1) << "\n";
    }
    VRect cell;
    grid.GetCellRect(3, 2, &cell);
    SInt32 column = 0, row = 0;
    const SInt16 zone = grid.HitTest(cell.GetLeft() + 1, cell.GetTop() + 5, &column, &row);
    steps << "hit " << zone << " at " << column << "," << row << "\n";
    steps << "drop " << grid.GetDropPosition(cell.GetLeft() + 13) << "\n";
    window.reset();
    std::ofstream(gOut + "/steps.txt") << steps.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  // Five grid columns; references, titles, detail, the date's and the
  // customer's break levels and the grand total. The amount sums by
  // customer (level 1) and in all; the new date level has no aggregate.
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/steps.txt"),
            "grid 5 x 6\n"
            "row 3 Break [Invoices]Issued, amount 0\n"
            "row 4 Break [Invoices]Customer, amount 1\n"
            "row 5 Grand total, amount 1\n"
            "hit 2 at 3,2\n"
            "drop -3\n")
      << log_;
  apptest::ExpectPngMatchesGolden(gOut + "/grid.png", "quick-report-list-grid");
}

}  // namespace quickreport_grid_server_test

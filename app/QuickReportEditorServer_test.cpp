// The quick report editor window inside the running server: in a method's
// process, an editor made as a form's area makes it (a shown framework
// window, the dock from the application's resources) over the [Invoices]
// report, with a callback method that keeps the commands it is offered in
// an interprocess array. A title is edited in place, a column resized by
// its edge, a break added by the sort command and the report run to a text
// file by the run command. The file must hold what the computation gives
// for the same document; the window must equal its golden after each
// step; the method must have seen the sort and the run commands, with the
// area's reference.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/QuickReportInvoicesForTests.h"
#include "app/WindowGoldensForTests.h"
#include "framework/core/VUniString.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQR_BuilderListView.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/QROutput.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport_editor_server_test {

using namespace quickreport;
using apptest::InvoicesText;

class QuickReportEditorServerTest : public apptest::InProcessServerWithOutputFixture {};

// The point of a grid cell's (column, row) in the list view, the ruler
// included, dx and dy inside it.
VPoint CellPoint(CQR_BuilderListView& view, SInt32 column, SInt32 row, SInt32 dx, SInt32 dy) {
  view.SyncGrid();
  VRect rect;
  view.GetGrid().GetCellRect(column, row, &rect);
  return VPoint(rect.GetLeft() + dx, rect.GetTop() + view.GetRulerHeight() + dy);
}

TEST_F(QuickReportEditorServerTest, EditResizeSortAndRunInTheEditorWindow) {
  gOut = platform::test::MakeTempFolder("q7quickreporteditor.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    platform::sim::RegisterTestFont();
    platform::sim::DrawEveryFamilyWithTestFont(true);
    std::ostringstream steps;
    steps << "ran " << RunProjectMethod("QRInvoices") << RunProjectMethod("QREditorSetup") << "\n";

    auto frame = std::make_unique<VWindow>(nullptr, VWindow::kDocument, false, false, false);
    frame->MoveTo(40, 60, false);
    frame->ResizeTo(250, 200, false);
    frame->SetVisible(true);
    controls::test::ComponentHost host(frame->GetWindowRef(), Rect{0, 0, 200, 250}, "vReport");
    std::unique_ptr<CQR_BuilderPlugin> editor = host.Make<CQR_BuilderPlugin>(
        controls::test::ComponentHost::InitEvent(1, 0, 0), InvoicesText("vReport"));
    editor->ReplaceDocument(apptest::InvoiceReport(editor.get()));
    CQR_Document* doc = editor->GetDocument();
    VStr<255> file = InvoicesText("editor.txt");
    doc->SetOutput(std::make_unique<CQR_FileOutput>(doc, &file));
    for (SInt32 i = 0; i < doc->Count(); ++i) doc->SetColumnWidth(i, 40);
    editor->SetAreaReference(1);
    editor->SetCallbackMethodName(InvoicesText("QREditorHook"));
    // Only the main tool bar stays, so that the small window shows the grid.
    for (SInt32 element = kQRElementFirstToolBar + 1; element <= kQRElementLastToolBar; ++element)
      editor->SetQuickReportElementShown(element, false);
    CQR_BuilderListView& list = *editor->GetListView();
    SInt32 hitColumn = 0, hitRow = 0;
    const auto snapshot = [&](const char* name) {
      editor->Invalidate(2);
      apptest::WriteFrontWindowPng(gOut + "/" + name + ".png");
    };
    snapshot("opened");

    // The customer's title, clicked twice: the editor opens over it, and
    // what is typed is the title.
    list.HandleClickAt(CellPoint(list, 1, 1, 4, 4), true, false, &hitColumn, &hitRow);
    list.HandleClickAt(CellPoint(list, 1, 1, 4, 4), true, false, &hitColumn, &hitRow);
    steps << "editing " << list.GetCellEditor()->GetOwnVisible() << "\n";
    list.GetCellEditor()->SetText(InvoicesText("Client"), true);
    list.HandleMessage(list.GetCellEditor(), kQRCmdEditorChanged, 0);
    list.Idle(false);
    list.EndCellEditing();
    VStr<255> title;
    doc->GetColumnTitle(0, title);
    char bytes[256] = {};
    title.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    steps << "title " << bytes << "\n";
    snapshot("edited");

    // The number column's right edge dragged 15 pixels right.
    const VPoint edge = CellPoint(list, 2, 1, 39, 2);
    CQR_ColResizeDragger dragger(&list, editor.get(), nullptr);
    dragger.BeginAt(edge);
    dragger.TrackTo(VPoint(edge.GetX() + 15, edge.GetY() + 3));
    steps << "width " << doc->GetColumnWidth(1) << "\n";
    snapshot("resized");

    // The number column selected, the sort command: a break level on it.
    list.HandleClickAt(CellPoint(list, 2, 1, 4, 4), true, false, &hitColumn, &hitRow);
    editor->HandleMessage(nullptr, kQRCmdSortOrder, 0);
    steps << "sorted on " << doc->GetSortCount() << ": " << doc->GetSortEntry(0) << " "
          << doc->GetSortEntry(1) << "\n";
    snapshot("sorted");

    // The run command, then the same document computed on its own.
    editor->HandleMessage(nullptr, kQRCmdRun, 0);
    Handle stored = nullptr;
    {
      VHandleStream out(&stored);
      steps << "saved " << doc->Save(out) << "\n";
    }
    apptest::NoCommandsOwner owner;
    CQR_Document copy(&owner, apptest::kInvoicesTable);
    copy.SetMeasure(ReportPainterMeasure());
    {
      VHandleStream in(&stored);
      steps << "loaded " << copy.Load(in) << "\n";
    }
    DisposeHandle(stored);
    VStr<255> expected = InvoicesText("expected.txt");
    copy.SetOutput(std::make_unique<CQR_FileOutput>(&copy, &expected));
    copy.Compute();

    steps << "ran " << RunProjectMethod("QREditorCommands") << "\n";
    steps << "commands " << apptest::InterprocessText("vQRCommands") << "\n";
    steps << "area " << apptest::InterprocessText("vQRArea") << "\n";
    editor.reset();
    frame.reset();
    std::ofstream(gOut + "/steps.txt") << steps.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/steps.txt"),
            "ran 11\n"
            "editing 1\n"
            "title Client\n"
            "width 55\n"
            "sorted on 2: 1 2\n"
            "saved 0\n"
            "loaded 0\n"
            "ran 1\n"
            "commands 1004 2008 \n"
            "area 1\n")
      << log_;
  const std::string written = platform::test::ReadWholeFile(dir_ + "/editor.txt");
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(written, platform::test::ReadWholeFile(dir_ + "/expected.txt"));
  EXPECT_EQ(written.substr(0, 7), "Client\t") << written;
  for (const char* step : {"opened", "edited", "resized", "sorted"})
    apptest::ExpectPngMatchesGolden(gOut + "/" + step + ".png",
                                    std::string("quick-report-editor-") + step);
}

}  // namespace quickreport_editor_server_test

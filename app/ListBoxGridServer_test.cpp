// A list box's grid view inside the running server: a method of the sample
// fills three process arrays (texts, longints, booleans); the test's body,
// in the same process, builds a grid view of three columns bound to them in
// a framework window and draws it; a second method appends two elements to
// two of the arrays and clears the third, and the view, which keeps no
// values, draws what the arrays now hold. Both drawings equal their goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "forms/listbox/ui/DrawingGridViewForTests.h"
#include "framework/ui/views/VWindow.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

class ListBoxGridServerTest : public apptest::InProcessServerFixture {};

// The grid drawn into an offscreen world of its size, written as a PNG.
void WriteGridPng(VGridView* view, const std::string& path) {
  const Rect bounds{0, 0, SInt16(view->GetHeight()), SInt16(view->GetWidth())};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) return;
  listbox::test::DrawGridInto(view, world);
  platform::RGBImage image;
  if (platform::draw::ReadPortImage(world, &image) == noErr)
    (void)platform::draw::test::WritePngFile(path, image);
  DisposeGWorld(world);
}

// As many rows as the longest array: the rows of a cleared array draw
// empty.
void TakeRowCount(VGridView* view) {
  SInt32 rows = 0;
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c) {
    VGridData* data = view->GetGridColumn(c)->GetData();
    data->Refresh();
    rows = std::max(rows, data->GetRowCount());
  }
  view->SetGridRowCount(rows);
}

TEST_F(ListBoxGridServerTest, AGridShowsTheArraysAMethodFilledAndChanged) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7listbox.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  Body() = [] {
    std::ostringstream out;
    out << "filled " << RunProjectMethod("GridArraysFill") << "\n";
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    window.ResizeTo(160, 140, false);
    const VRect rect(0, 0, 150, 120);
    auto* view = new listbox::test::DrawingGridView(&window, nullptr, &rect);
    view->SetColumnHeaderShown(true, false);
    view->InsertColumns(1, 3, false);
    listbox::test::BindGridColumn(view, 1, "atGridNames", kGridTextColumn);
    listbox::test::BindGridColumn(view, 2, "alGridAges", kGridNumberColumn);
    listbox::test::BindGridColumn(view, 3, "abGridMember", kGridBooleanColumn);
    const char* titles[] = {"Name", "Age", "Member"};
    view->RestoreStretchedColumn();
    for (SInt32 c = 1; c <= 3; ++c) {
      view->GetGridHeader(c)->SetTitle(VStr<63>(titles[c - 1]));
      view->SetColumnWidth(45, c, false);
    }
    VGridFormat format;
    format.SetTrueText(VStr<80>("yes"));
    format.SetFalseText(VStr<80>("no"));
    view->GetGridColumn(3)->SetFormat(format, kGridFormatTrueText | kGridFormatFalseText);
    view->UpdateLayout(false);
    TakeRowCount(view);
    out << "rows " << view->GetRowCount() << "\n";
    WriteGridPng(view, scratch + "/filled.png");
    out << "changed " << RunProjectMethod("GridArraysChange") << "\n";
    TakeRowCount(view);
    out << "rows " << view->GetRowCount() << "\n";
    WriteGridPng(view, scratch + "/changed.png");
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("list-box-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "filled 1\nrows 3\nchanged 1\nrows 5\n")
      << log_;
  apptest::ExpectPngMatchesGolden(scratch + "/filled.png", "list-box-grid-filled");
  apptest::ExpectPngMatchesGolden(scratch + "/changed.png", "list-box-grid-changed");
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace

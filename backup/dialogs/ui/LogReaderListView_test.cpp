#include "backup/dialogs/ui/LogReaderListView.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Events.h"

// The log viewer's list in a shown window, without a log: its sheet follows
// the model's columns and widths, its title clicks are the model's column
// menu, its sizer sets the model's width. (A real server's log drawn in it:
// app/BackupPagesServer_test.cpp.)
namespace log_reader_list_view_test {

SInt32 gMenuChoice = 0;
SInt32 ChosenColumnMenuItem(const std::vector<std::string>&, const std::vector<std::string>&) {
  return gMenuChoice;
}

class LogReaderListViewTest : public controls::test::ControlsTest {
 protected:
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
  void SetUp() override {
    ControlsTest::SetUp();
    LogViewerHooks().popUpColumnMenu = ChosenColumnMenuItem;
    const VRect whole(0, 0, 300, 200);
    list_ = new LogReaderListView(window_.get(), &whole);
    header_ = dynamic_cast<VCellScrolledView*>(list_->FindPane(1, 1)->GetTopFrame());
    ASSERT_NE(header_, nullptr);
  }
  void TearDown() override {
    LogViewerHooks() = LogReaderHooks{};
    ControlsTest::TearDown();
  }
  std::vector<SInt16> Kinds() const {
    std::vector<SInt16> kinds;
    for (SInt32 c = 1; c <= list_->Model().ColumnCount(); ++c)
      kinds.push_back(list_->Model().Column(c).Kind());
    return kinds;
  }
  // A press on the column header at a point of the sheet, then the path.
  bool PressHeader(SInt32 x, std::vector<platform::sim::MouseStep> path, SInt16 clicks = 1,
                   bool released = false) {
    const VRect r = header_->GetWindowRect();
    VClic clic;
    clic.Set(r.GetLeft() + x, r.GetTop() + 10);
    clic.released = released;
    clic.clickCount = clicks;
    platform::sim::QueueMousePath(std::move(path));
    return window_->DispatchClick(&clic);
  }

  LogReaderListView* list_ = nullptr;  // a child of the window
  VCellScrolledView* header_ = nullptr;
};

TEST_F(LogReaderListViewTest, TitleClicksChangeTheModelsColumnsAndTheSheetFollows) {
  EXPECT_EQ(Kinds(), (std::vector<SInt16>{1, 2, 3, 4, 5}));
  EXPECT_EQ(list_->GetColumnCount(), 5);
  EXPECT_EQ(list_->GetRowCount(), 0);
  struct Case {
    const char* what;
    SInt32 column;  // the title clicked (columns 1 and 2 show in the window)
    SInt16 menu, item;
    std::vector<SInt16> kinds;
  };
  const Case cases[] = {
      {"nothing chosen", 2, 0, 0, {1, 2, 3, 4, 5}},
      {"a field column added", 2, kLogColumnMenu, 1, {1, 2, 3, 4, 5, 9}},
      {"the clicked column removed", 2, kLogColumnMenu, 2, {1, 3, 4, 5, 9}},
      {"a kind from the submenu", 1, kLogColumnKindMenu, kLogColumnRecord, {7, 3, 4, 5, 9}},
      {"the submenu's field item does nothing", 1, kLogColumnKindMenu, 9, {7, 3, 4, 5, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gMenuChoice = SInt32(c.menu) << 16 | c.item;
    EXPECT_TRUE(PressHeader(list_->GetColumnPosition(c.column, true) + 40, {}));
    EXPECT_EQ(Kinds(), c.kinds);
    EXPECT_EQ(list_->GetColumnCount(), SInt32(c.kinds.size()));
    for (SInt32 col = 1; col <= list_->GetColumnCount(); ++col)
      EXPECT_EQ(list_->GetColumnWidth(col, false), list_->Model().ColumnWidth(col)) << col;
  }
  // The release of a click asks nothing again.
  gMenuChoice = SInt32(kLogColumnMenu) << 16 | 1;
  PressHeader(list_->GetColumnPosition(1, true) + 40, {}, 0, true);
  EXPECT_EQ(Kinds(), (std::vector<SInt16>{7, 3, 4, 5, 9}));
}

TEST_F(LogReaderListViewTest, TheSizerSetsTheModelsWidthAndADoubleClickItsDefault) {
  // The border of columns 2 and 3 dragged left by 30 along the mouse.
  const SInt32 border = list_->GetColumnEnd(2, true) - 1;
  gMenuChoice = SInt32(kLogColumnMenu) << 16 | 2;  // a menu would remove the column
  EXPECT_TRUE(PressHeader(border, {At(header_, border - 10, 10), At(header_, border - 30, 10),
                                   At(header_, border - 30, 10, false)}));
  EXPECT_EQ(list_->GetColumnWidth(2, false), kLogColumnDefaultWidth - 30);
  EXPECT_EQ(list_->Model().ColumnWidth(2), kLogColumnDefaultWidth - 30);
  EXPECT_EQ(list_->Model().ColumnCount(), 5);  // no menu on a border
  // A double click on the border puts the viewer's own default back.
  EXPECT_TRUE(PressHeader(list_->GetColumnEnd(2, true) - 1, {}, 2));
  EXPECT_EQ(list_->GetColumnWidth(2, false), kLogColumnDefaultWidth);
  EXPECT_EQ(list_->Model().ColumnWidth(2), kLogColumnDefaultWidth);
  EXPECT_EQ(list_->CountColumnRecords(), 0);  // every column at the default
}

}  // namespace log_reader_list_view_test

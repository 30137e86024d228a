// A list box in a form the server shows: q7sample compiles the form "Pick"
// of app/form-loading-forms (and its copies as layout chunk streams in both
// byte orders), whose list box "lbCustomers" shows three process arrays; the method PickCustomers
// fills them from three [Customers] records and runs the dialog, whose form method inserts a column
// of the IDs, selects row 2 and sorts by the credits, highest first, when the form loads. The
// scripted person clicks the names' header (a sort by the names) and the third row, the screen is
// saved, and the dialog is accepted as the daemon accepts it. The layout editor loads the stream
// copies with their list boxes. (The same method without the clicks
// runs through the real q7server and q7cli in FormLoadingServer_test.cpp,
// on that test's server.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/VFormFrame.h"
#include "forms/layout/LayoutEditor.h"
#include "forms/listbox/layout/ui/VGridSubObject.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"
#include "forms/listbox/ui/VGridView.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/core/StructureLookups.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PngImages.h"
#include "platform/ui/ScreenSnapshots.h"
#include "platform/ui/Windows.h"
#include "shell/TaskUser.h"

namespace {

class ListBoxFormInProcessTest : public apptest::InProcessServerFixture {};

// [Customers]' form of that name loaded as the import and export engine
// loads forms (LayoutEditor::LoadForm), inside the running server: its list
// box's name and, per part, its kind (1 column, 2 header) and column; or
// what is missing.
std::string ListBoxOfLayoutEditor(const char* form) {
  Str255 name;
  name[0] = UInt8(std::strlen(form));
  std::memcpy(name + 1, form, name[0]);
  if (OpenTableStructures().Count() < 1) return "no table";
  const TableStructure* customers = OpenTableStructures().Structure(1);
  const SInt16 position = language::FindFormByName(customers, name);
  const UInt8* entry = language::FormListEntryAt(customers->formList.data(),
                                                 SInt32(customers->formList.size()), position);
  if (entry == nullptr) return "no form";
  forms::LayoutEditor editor(language::FormEntryId(entry));
  editor.SetTableRef(1);
  editor.LoadForm();
  for (forms::LayoutObject* o = editor.GetPageObjects(1); o != nullptr; o = o->GetNext()) {
    auto* grid = dynamic_cast<forms::VLayoutGrid*>(o);
    if (grid == nullptr) continue;
    Str255 gridName;
    grid->GetName(gridName);
    std::string out(reinterpret_cast<const char*>(gridName + 1), gridName[0]);
    out += " parts";
    for (forms::LayoutObject* part = grid->GetFirstChild(); part != nullptr; part = part->GetNext())
      if (auto* sub = dynamic_cast<forms::VGridSubObject*>(part))
        out += " " + std::to_string(sub->GetListBoxPartKind()) + "," +
               std::to_string(sub->GetColumnIndex());
    return out;
  }
  return "no list box";
}

// The grid view of the shown form's list box "lbCustomers"; null when the
// form holds none (or its object hosts no grid).
VGridView* ShownListBox() {
  Handle form = forms::LastLoadedForm();
  Str255 name;
  name[0] = 11;
  std::memcpy(name + 1, "lbCustomers", 11);
  Handle record = form ? forms::FindObjectByName(form, name) : nullptr;
  auto* frame =
      record ? dynamic_cast<forms::VFormFrame*>(forms::VFormObject::OfRecord(record)) : nullptr;
  return frame ? dynamic_cast<VGridView*>(frame->GetHostedFrame()) : nullptr;
}

// A click at a point of the list box (its own coordinates: the header row
// above the rows) on the screen.
void ClickInListBox(SInt16 v, SInt16 h) {
  Rect content{0, 0, 0, 0};
  EXPECT_EQ(GetWindowBounds(FrontWindow(), kWindowContentRgn, &content), noErr);
  // The list box stands at (80, 10) of the form.
  const Point where{SInt16(content.top + 80 + v), SInt16(content.left + 10 + h)};
  platform::sim::PostInput(mouseDown, 0, 0, where);
  platform::sim::QueueMousePath({{where, true, 1}, {where, false, 1}});
}

// "Pick", and its copies stored as layout chunk streams in both byte
// orders ("PickStream", "PickSwapped"), one after the other in one run:
// each shows, sorts and selects alike, and each screen is the one golden.
TEST_F(ListBoxFormInProcessTest, AListBoxShowsSortsAndSelectsWhatTheMethodsAndClicksAsk) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7listboxform.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  // "Look" (item 2) does nothing: the dialog asks again once the posted
  // clicks are handled.
  constexpr SInt32 kLook = 2;
  static const char* const kForms[] = {"Pick", "PickStream", "PickSwapped"};
  for (const std::string form : kForms) {
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kModalDialog, form, [](const platform::Question&) {
          VGridView* view = ShownListBox();
          EXPECT_NE(view, nullptr) << "no list box shown";
          const SInt16 header = view ? view->GetHeaderHeight(false) : 18;
          const SInt16 width = view ? view->GetColumnWidth(1, false) : 70;
          ClickInListBox(SInt16(header / 2), SInt16(width / 2));
          return platform::ItemAnswer(kLook);
        });
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kModalDialog, form, [](const platform::Question&) {
          VGridView* view = ShownListBox();
          const SInt16 header = view ? view->GetHeaderHeight(false) : 18;
          const SInt16 row = view ? view->GetRowHeight(3, false) : 16;
          ClickInListBox(SInt16(header + 2 * row + row / 2), 20);
          return platform::ItemAnswer(kLook);
        });
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kModalDialog, form, [form](const platform::Question& question) {
          // The screen as the person sees it, and where the dialog's window
          // lies on it.
          EXPECT_EQ(platform::sim::SnapshotScreen(scratch + "/" + form + "-screen.png"), noErr);
          Rect frame{0, 0, 0, 0};
          EXPECT_EQ(GetWindowBounds(FrontWindow(), kWindowStructureRgn, &frame), noErr);
          std::ofstream(scratch + "/" + form + "-frame.txt")
              << frame.top << " " << frame.left << " " << frame.bottom << " " << frame.right;
          return platform::ItemAnswer(question.defaultItem);
        });
  }
  Body() = [] {
    for (const char* method : {"PickCustomers", "PickStreamCustomers", "PickSwappedCustomers"})
      RunMethodWritingResults(
          method, {"vLbOK", "vLbRows", "vLbNames", "vLbIDs", "vLbSelected", "vLbEvents"},
          scratch + "/" + method + ".txt");
    std::ofstream editor(scratch + "/editor.txt");
    for (const char* form : {"PickStream", "PickSwapped"})
      editor << form << ": " << ListBoxOfLayoutEditor(form) << "\n";
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  // The stream copies through the layout editor: the list box with a column
  // and a header part for each of its three columns.
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/editor.txt"),
            "PickStream: lbCustomers parts 1,1 2,1 1,2 2,2 1,3 2,3\n"
            "PickSwapped: lbCustomers parts 1,1 2,1 1,2 2,2 1,3 2,3\n");
  for (const std::string form : kForms) {
    SCOPED_TRACE(form);
    // Sorted by the names from the header's click; the click on the third
    // row selected it alone. The names' column method saw the header click
    // (42), the sort after it (30) and the row's click (4); the selection's
    // change (31) is the list box's own, raised to no column.
    const std::string method = form == "Pick" ? "PickCustomers" : form + "Customers";
    EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/" + method + ".txt"),
              "ran 1\nvLbOK 1\nvLbRows 3\nvLbNames Ann;Bo;Cy;\nvLbIDs 701;702;703;\n"
              "vLbSelected 3;\nvLbEvents 42;30;4;\n")
        << log_;
    // The dialog's window cut from the saved screen.
    const std::string png = platform::test::ReadWholeFile(scratch + "/" + form + "-screen.png");
    platform::RGBImage screen;
    ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                        SInt64(png.size()), 4096, 4096, &screen),
              noErr)
        << log_;
    std::istringstream frameText(
        platform::test::ReadWholeFile(scratch + "/" + form + "-frame.txt"));
    SInt32 top = 0, left = 0, bottom = 0, right = 0;
    ASSERT_TRUE(frameText >> top >> left >> bottom >> right);
    ASSERT_TRUE(top >= 0 && left >= 0 && bottom <= screen.height && right <= screen.width);
    platform::RGBImage window;
    window.width = right - left;
    window.height = bottom - top;
    for (SInt32 y = top; y < bottom; ++y)
      for (SInt32 x = left; x < right; ++x)
        for (SInt32 c = 0; c < 3; ++c)
          window.rgb.push_back(
              screen.rgb[(size_t(y) * size_t(screen.width) + size_t(x)) * 3 + size_t(c)]);
    platform::draw::test::ExpectImageMatchesGolden(window, "list-box-pick-form",
                                                   "app/testdata/golden");
  }
  if (!HasFailure()) platform::test::RemoveTempFolder(scratch);
}

}  // namespace

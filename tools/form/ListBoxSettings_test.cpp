// A list box written as text reaches a running grid view: the settings
// block the compact item carries is read by the grid view's own reader,
// which takes every field, and the view writes back the very same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "framework/core/VString.h"
#include "tools/form/FormText.h"

namespace toolsform {
namespace {

using namespace forms;

std::string Text(const VString& text) {
  char bytes[256];
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

class ListBoxSettingsTest : public listbox::test::GridViewTest {
 protected:
  void TearDown() override {
    if (form_) DisposeObjectList(form_);
    listbox::test::GridViewTest::TearDown();
  }
  // The list box of a one-page form text, through the compact writer and
  // the forms' compact reader; its record.
  Handle LoadListBox(const std::string& objects) {
    FormText parsed;
    std::string error;
    EXPECT_TRUE(ParseFormText("table T\nform F\npage\n" + objects, "t.form", &parsed, &error))
        << error;
    if (parsed.pages.empty() || parsed.pages[0].empty()) return nullptr;
    const std::vector<UInt8> bytes = WriteCompactForm(parsed);
    OSErr err = noErr;
    ResetFormsRuntime();
    form_ = ReadCompactForm(bytes.data(), Size(bytes.size()), 5, &err);
    EXPECT_EQ(err, noErr);
    Handle record = form_ ? GetFormPageObjects(form_, 1) : nullptr;
    EXPECT_NE(record, nullptr);
    if (record) EXPECT_EQ(FormObjectRecord::kind::Get(record), kListBoxObject);
    return record;
  }
  static std::vector<UInt8> Settings(Handle record) {
    Handle block = ListBoxObjectRecord::settings::GetHandle(record);
    if (block == nullptr) return {};
    return std::vector<UInt8>(*block, *block + GetHandleSize(block));
  }
  Handle form_ = nullptr;
};

TEST_F(ListBoxSettingsTest, TheGridViewReadsEveryFieldAndWritesTheSameBlock) {
  Handle record = LoadListBox(
      "listbox rect=10,10,150,330 name=lbPeople variable=<>lbPicked selection=1 sortable=0 "
      "movable=0 headers=1 bars=0,1 lines=1,0 rowheight=20 rows=aStyle,,<>aBack\n"
      "  column name=cName array=atName width=140 header=hName title=\"Full name\" "
      "headervar=vSortName events=4,13,42 method=M.txt filter=\"&9\"\n"
      "  column name=cPaid array=<>abPaid type=boolean format=\"Paid;Owing\" enterable=0\n"
      "  column name=cCredit array=arCredit type=number format=\"###0.00\" resizable=0\n"
      "end\n");
  ASSERT_NE(record, nullptr);
  const std::vector<UInt8> block = Settings(record);
  ASSERT_FALSE(block.empty());

  VGridView* view = MakeView(0);
  ASSERT_EQ(listbox::test::ReadBytes(view, block), 0);
  // The header height is the look's, whatever the block says (the text
  // writes 17, the height without a look): the rest is the view's own.
  view->SetHeaderHeight(17);
  EXPECT_EQ(listbox::test::StreamBytes(*view), block)
      << "the block differs from what the grid view writes of it";

  ASSERT_EQ(view->GetColumnCount(), 3);
  EXPECT_EQ(view->GetSelectionMode(), 1);
  EXPECT_FALSE(view->IsSortable());
  EXPECT_FALSE(view->GetMovableRows());
  EXPECT_TRUE(view->IsHeaderRowShown());
  EXPECT_TRUE(view->GetHorizontalLines());
  EXPECT_FALSE(view->GetVerticalLines());
  VStr<255> s;
  const struct {
    SInt32 column;
    const char* name;
    const char* array;
    SInt32 scope;
  } columns[] = {
      {1, "cName", "atName", 1}, {2, "cPaid", "abPaid", 2}, {3, "cCredit", "arCredit", 1}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.name);
    view->GetColumnName(c.column, s);
    EXPECT_EQ(Text(s), c.name);
    view->GetColumnArrayName(c.column, s);
    EXPECT_EQ(Text(s), c.array);
    EXPECT_EQ(view->GetColumnArrayScope(c.column), c.scope);
  }
  EXPECT_EQ(view->GetColumnWidth(1, false), 140);
  UInt32 mask[2] = {0, 0};
  view->GetColumnEventMask(1, mask);
  EXPECT_EQ(mask[0], (1u << 4) | (1u << 13));
  EXPECT_EQ(mask[1], 1u << 10);
  view->GetHeaderName(1, s);
  EXPECT_EQ(Text(s), "hName");
  view->GetHeaderVariableName(1, s);
  EXPECT_EQ(Text(s), "vSortName");
  EXPECT_EQ(view->GetHeaderVariableScope(1), 1);
  EXPECT_EQ(view->GetHeaderVariableScope(2), 10) << "a header without a variable";
  view->GetColumnEntryFilter(1, s);
  EXPECT_EQ(Text(s), "&9");
  VGridFormat format;
  view->GetColumnFormat(2, format);
  format.GetTrueText(s);
  EXPECT_EQ(Text(s), "Paid");
  format.GetFalseText(s);
  EXPECT_EQ(Text(s), "Owing");
  view->GetColumnFormat(3, format);
  format.GetNumberFormat(s);
  EXPECT_EQ(Text(s), "###0.00");
  // The row arrays: the marker of an interprocess one read back as its
  // scope; an empty name binds none.
  view->GetRowArrayName(0, s);
  EXPECT_EQ(Text(s), "aStyle");
  EXPECT_EQ(view->GetRowArrayScope(0), 1);
  EXPECT_EQ(view->GetRowArrayScope(1), 10);
  view->GetRowArrayName(2, s);
  EXPECT_EQ(Text(s), "aBack");
  EXPECT_EQ(view->GetRowArrayScope(2), 2);
}

// A list box of no columns keeps the view's construction defaults but for
// what its line gives.
TEST_F(ListBoxSettingsTest, AListBoxWithoutColumnsReadsAsAnEmptyView) {
  Handle record = LoadListBox("listbox rect=0,0,50,50\nend\n");
  ASSERT_NE(record, nullptr);
  VGridView* view = MakeView(2);
  ASSERT_EQ(listbox::test::ReadBytes(view, Settings(record)), 0);
  EXPECT_EQ(view->GetColumnCount(), 0);
  // Rows keep the view's own height (rows of height 0 would neither draw
  // nor take a click).
  EXPECT_EQ(view->GetRowHeight(0, false), 20);
  EXPECT_EQ(view->GetSelectionMode(), 3);
  EXPECT_TRUE(view->IsSortable());
  EXPECT_TRUE(view->GetMovableRows());
}

}  // namespace
}  // namespace toolsform

// A form text's list box written as a layout chunk stream: with the
// framework started and the list box makers installed (as q7sample has
// them), its layout object writes its run of chunks in either byte order,
// and both readers load it back: the run-time reader into the kind-22
// record the compact reader makes from the same text (its settings block
// byte for byte), the layout editor into a list box with a column and a
// header part per column. Without a view (no framework) the form is not
// written rather than written without its list box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/layout/LayoutEditor.h"
#include "forms/layout/LayoutStream.h"
#include "forms/listbox/layout/ui/LayoutGridViewTestFixture.h"
#include "forms/listbox/layout/ui/VGridSubObject.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"
#include "tools/form/stream/FormStream.h"
#include "tools/form/stream/FormStreamTestSupport.h"

namespace toolsform {
namespace {

using namespace forms;
using ::listbox::layout::test::FirstDifference;
using test::HandleBytes;

// A list box of two columns (a method and a header variable on the first,
// a number format on the second) between two objects, so the objects after
// its run read in step.
const char kListBoxForm[] =
    "table T\n"
    "form F\n"
    "page\n"
    "  text rect=10,10,26,80 text=\"Direction:\"\n"
    "  listbox rect=80,10,180,230 name=lbCustomers variable=lbCustomers\n"
    "    column name=cName array=atName width=70 header=hName title=\"Name\" headervar=vSort "
    "enterable=0 method=C.txt events=4,13,30\n"
    "    column name=cCredit array=arCredit type=number format=\"##0.00\" width=60 "
    "header=hCredit title=\"Credit\"\n"
    "  end\n"
    "  variable rect=50,120,70,200 name=bOK display=28 action=2 format=\"OK\"\n";

FormText ListBoxForm() { return test::ParseTestForm(kListBoxForm); }

// The record's bytes with its links and handles cleared (they differ from
// one load to the next; the settings are compared by their contents).
std::vector<UInt8> ListBoxImage(Handle record) {
  std::vector<UInt8> b = HandleBytes(record);
  for (Size at :
       {Size(FormObjectRecord::next::offset), Size(FormObjectRecord::runtimeObject::offset),
        Size(ListBoxObjectRecord::lookHandler::offset),
        Size(ListBoxObjectRecord::currentSubObject::offset),
        Size(ListBoxObjectRecord::dragProperties::offset),
        Size(ListBoxObjectRecord::settings::offset)})
    for (Size i = at; i < at + 4 && i < Size(b.size()); ++i) b[size_t(i)] = 0;
  return b;
}

// The first list box record of page 1.
Handle ListBoxRecord(Handle form) {
  for (Handle r = FormRecord::PageFirst(form, 1); r != nullptr;
       r = FormObjectRecord::next::GetHandle(r))
    if (FormObjectRecord::kind::Get(r) == kListBoxObject) return r;
  return nullptr;
}

std::string KindsOfPage1(Handle form) {
  std::string kinds;
  for (Handle r = FormRecord::PageFirst(form, 1); r != nullptr;
       r = FormObjectRecord::next::GetHandle(r))
    kinds += std::to_string(FormObjectRecord::kind::Get(r)) + ";";
  return kinds;
}

std::string Text(const VString& s) {
  Str255 p;
  s.ToPString(p, 255, kCharSetMacRoman);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string FontText(const VGridFont& f) {
  return std::to_string(f.GetStyleSheetId()) + "/" + std::to_string(f.GetFontNumber()) + "/" +
         std::to_string(f.GetFontSize()) + "/" + std::to_string(f.GetFace()) + "/" +
         std::to_string(f.GetAlignment()) + "/" + std::to_string(f.GetTextColor());
}

std::string FormatText(const VGridFormat& f) {
  VStr<255> text, number, yes, no;
  f.GetTextFormat(text);
  f.GetNumberFormat(number);
  f.GetTrueText(yes);
  f.GetFalseText(no);
  return Text(text) + "/" + Text(number) + "/" + std::to_string(f.GetDateFormat()) + "/" +
         std::to_string(f.GetTimeFormat()) + "/" + std::to_string(f.GetPictureFormat()) + "/" +
         std::to_string(f.GetBooleanDisplay()) + "/" + Text(yes) + "/" + Text(no);
}

class FormStreamListBoxTest : public ::listbox::layout::test::ListBoxMakersTest {
 protected:
  // What a grid view holds once it has read a settings block: the list
  // box's own settings and, per column, what it shows and binds, with the
  // fonts and format in effect.
  std::string ListBoxAsRead(const std::vector<UInt8>& settings) {
    VGridView* view = MakeView(0);
    std::string out = "read " + std::to_string(listbox::test::ReadBytes(view, settings));
    out += " selection " + std::to_string(view->GetSelectionMode()) + " locked " +
           std::to_string(view->GetLockedColumns()) + " lines " +
           std::to_string(view->GetHorizontalLines()) + std::to_string(view->GetVerticalLines()) +
           "\n";
    for (SInt32 c = 1; c <= view->GetColumnCount(); ++c) {
      VStr<255> name, array, filter, header, variable;
      view->GetColumnName(c, name);
      view->GetColumnArrayName(c, array);
      view->GetColumnEntryFilter(c, filter);
      view->GetHeaderName(c, header);
      view->GetHeaderVariableName(c, variable);
      UInt32 mask[2] = {0, 0};
      view->GetColumnEventMask(c, mask);
      VGridFont columnFont, headerFont;
      view->GetColumnFont(c, columnFont);
      view->GetHeaderFont(c, headerFont);
      VGridFormat format;
      view->GetColumnFormat(c, format);
      out += Text(name) + " " + Text(array) + "@" + std::to_string(view->GetColumnArrayScope(c)) +
             " width " + std::to_string(view->GetColumnWidth(c, false)) + " visible " +
             std::to_string(view->GetColumnVisible(c)) + " method " +
             std::to_string(view->GetColumnMethodId(c)) + " mask " + std::to_string(mask[0]) + "," +
             std::to_string(mask[1]) + " filter " + Text(filter) + " header " + Text(header) + " " +
             Text(variable) +
             // 'GHDR' has no "no scope" (it reads as process scope): a header
             // without a variable binds nothing either way.
             (Text(variable).empty() ? "" : "@" + std::to_string(view->GetHeaderVariableScope(c))) +
             " fonts " + FontText(columnFont) + " " + FontText(headerFont) + " format " +
             FormatText(format) + "\n";
    }
    delete view_;
    view_ = nullptr;
    return out;
  }
};

TEST_F(FormStreamListBoxTest, BothOrdersLoadIntoTheCompactReadersListBoxRecord) {
  FormText form = ListBoxForm();
  Handle expected = nullptr;
  ASSERT_NO_FATAL_FAILURE(test::ReadAsCompactForm(form, &expected));
  Handle expectedBox = ListBoxRecord(expected);
  ASSERT_NE(expectedBox, nullptr);
  const std::vector<UInt8> expectedSettings =
      HandleBytes(ListBoxObjectRecord::settings::GetHandle(expectedBox));
  ASSERT_FALSE(expectedSettings.empty());
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "MROF" : "FORM");
    form.swapped = swapped;
    std::vector<UInt8> bytes;
    Handle mine = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::WriteStreamAndReadBack(form, &bytes, &mine));
    EXPECT_EQ(KindsOfPage1(mine), KindsOfPage1(expected)) << "the objects after the run in step";
    Handle box = ListBoxRecord(mine);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FirstDifference(ListBoxImage(box), ListBoxImage(expectedBox)), "same");
    // The chunks give every column and header a font and a format of its
    // own (the program's defaults where the text set none), so the blocks
    // differ in bytes: the list box that reads them is the same.
    EXPECT_EQ(ListBoxAsRead(HandleBytes(ListBoxObjectRecord::settings::GetHandle(box))),
              ListBoxAsRead(expectedSettings))
        << "the settings block the running list box reads";
    Str255 name;
    name[0] = 11;
    std::memcpy(name + 1, "lbCustomers", 11);
    EXPECT_EQ(FindObjectByName(mine, name), box) << "the dialogs find the list box by its name";
    DisposeObjectList(mine);

    // The layout editor's path: a list box with its parts, column 1's
    // carrying the column method.
    Handle data = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &data, Size(bytes.size())), noErr);
    LayoutEditor editor(1);
    editor.LoadFormData(data);
    DisposeHandle(data);
    VLayoutGrid* grid = nullptr;
    for (LayoutObject* o = editor.GetPageObjects(1); o != nullptr && grid == nullptr;
         o = o->GetNext())
      grid = dynamic_cast<VLayoutGrid*>(o);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetSubObjectColumns(), 2);
    std::string parts;
    for (LayoutObject* o = grid->GetFirstChild(); o != nullptr; o = o->GetNext())
      if (auto* part = dynamic_cast<VGridSubObject*>(o))
        parts += std::to_string(part->GetListBoxPartKind()) + "," +
                 std::to_string(part->GetColumnIndex()) + "," + std::to_string(part->methodId) +
                 ";";
    EXPECT_EQ(parts, "1,1,4321;2,1,0;1,2,0;2,2,0;");
  }
  DisposeObjectList(expected);
}

// Without the framework a list box has no view to write its run with: the
// writer refuses the form rather than leaving the list box out.
TEST(FormStreamListBoxWithoutFrameworkTest, AListBoxWithoutAViewIsNotWritten) {
  ASSERT_EQ(Framework().memoryMgr, nullptr) << "a case before left the framework started";
  InstallListBoxLayoutObjects(true);
  FormText form = ListBoxForm();
  std::vector<UInt8> bytes{1};
  std::string error;
  EXPECT_FALSE(WriteStreamForm(form, &bytes, &error));
  EXPECT_NE(error.find("not written as a stream (error -6)"), std::string::npos) << error;
  EXPECT_TRUE(bytes.empty());
  InstallListBoxLayoutObjects(false);
}

}  // namespace
}  // namespace toolsform

/*
 * Checks how a form is turned into web page areas and how some of its objects are written as HTML.
 * The tests build object records through the shared fixture, make a page current with a scope
 * object, and call the layout function under test. The split tests give the record chain and the
 * marker lines to SplitFormForWeb, then read back the areas of a row layout and a header layout.
 * Area 0 takes loose header objects, area 1 the footer, and the columns start at area 2. Both
 * layouts are disposed at the end of each split test.
 */
#include "server/web/forms/ui/WebFormLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "platform/Resources.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/forms/ui/WebFormTestSupport.h"

namespace server {
namespace {

using test::BufferText;
using test::SetPString;
using test::WebFormTest;
namespace FormObjectRecord = forms::FormObjectRecord;

// The name is a Pascal string: its first byte holds the length and the characters start at the
// second, so the copy goes by count and needs no terminator.
std::string NameOf(Handle r) {
  Str255 name;
  FormObjectRecord::name::Get(r, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Follows the next links from the area's first record, so the names come out in chain order. An
// area with no objects has a null head and gives an empty vector.
std::vector<std::string> AreaNames(const WebFormLayout& layout, SInt32 page) {
  std::vector<std::string> out;
  for (Handle r = layout.AreaObjects(page); r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    out.push_back(NameOf(r));
  return out;
}

using ShownOnWebTest = WebFormTest;

// Each case builds one record and one page and differs from a neighbouring case in few columns, so
// a failure points at one rule. The display kind matters only for variables; the other kinds leave
// it at 0.
TEST_F(ShownOnWebTest, KindsDisplayKindsRequestsStylesAndListMode) {
  struct Case {
    const char* what;
    UInt8 kind;
    UInt8 displayKind;  // variables
    SInt16 height;
    bool contextual;
    SInt32 browserKind;
    bool listMode;
    bool hidden;
    bool shown;
  };
  const Case cases[] = {
      {"field, contextual", forms::kFieldObject, 0, 10, true, 2, false, false, true},
      {"field, not contextual", forms::kFieldObject, 0, 10, false, 2, false, false, false},
      {"hidden field", forms::kFieldObject, 0, 10, true, 2, false, true, false},
      {"static text, not contextual", forms::kTextObject, 0, 10, false, 2, false, false, true},
      {"group box, not contextual", forms::kGroupBoxObject, 0, 10, false, 2, false, false, false},
      {"picture, contextual", forms::kPictureObject, 0, 10, true, 2, false, false, true},
      {"library picture, not contextual", forms::kLibraryPictureObject, 0, 10, false, 2, false,
       false, false},
      {"rectangle, HTML 3.2", forms::kRectObject, 0, 10, true, 2, false, false, false},
      {"rectangle, HTML 4.0", forms::kRectObject, 0, 10, true, 3, false, false, true},
      {"rectangle, HTML 4.0 in list mode", forms::kRectObject, 0, 10, true, 3, true, false, false},
      {"oval", forms::kOvalObject, 0, 10, true, 3, false, false, false},
      {"line 4 high", forms::kLineObject, 0, 4, true, 2, false, false, true},
      {"line 5 high", forms::kLineObject, 0, 5, true, 2, false, false, false},
      {"line upside down, 4 high", forms::kLineObject, 0, -4, true, 2, false, false, true},
      {"line, not contextual", forms::kLineObject, 0, 0, false, 2, false, false, false},
      {"enterable variable", forms::kVariableObject, 0, 10, true, 2, false, false, true},
      {"enterable variable, not contextual", forms::kVariableObject, 0, 10, false, 2, false, false,
       false},
      {"non-enterable variable, not contextual", forms::kVariableObject, 1, 10, false, 2, false,
       false, true},
      {"button (2)", forms::kVariableObject, 2, 10, true, 2, false, false, true},
      {"invisible button (7)", forms::kVariableObject, 7, 10, true, 2, false, false, false},
      {"chart area (10)", forms::kVariableObject, 10, 10, true, 2, false, false, true},
      {"plug-in area (11)", forms::kVariableObject, 11, 10, true, 2, false, false, true},
      {"tab control (16)", forms::kVariableObject, 16, 10, true, 2, false, false, true},
      {"bevel (18)", forms::kVariableObject, 18, 10, true, 2, false, false, true},
      {"(19)", forms::kVariableObject, 19, 10, true, 2, false, false, false},
      {"(25)", forms::kVariableObject, 25, 10, true, 2, false, false, true},
      {"(27)", forms::kVariableObject, 27, 10, true, 2, false, false, false},
      {"default button (28)", forms::kVariableObject, 28, 10, true, 2, false, false, true},
      {"hidden non-enterable variable", forms::kVariableObject, 1, 10, true, 2, false, true, false},
      {"subform", forms::kSubformObject, 0, 10, true, 3, false, false, false},
  };
  for (const Case& c : cases) {
    // Variables and fields get their own record type. The remaining kinds share the rectangle
    // record, and the kind set next turns it into a text, picture, line or subform.
    Handle r = c.kind == forms::kVariableObject ? forms::NewVariableObjectRecord()
               : c.kind == forms::kFieldObject  ? forms::NewFieldObjectRecord()
                                                : forms::NewRectObjectRecord();
    FormObjectRecord::kind::Set(r, c.kind);
    forms::VariableObjectRecord::displayKind::Set(r, c.displayKind);
    // The top is fixed at 20, so the height decides the bottom: 4 gives 24, and -4 gives 16, above
    // the top, which is how a line drawn upside down is stored.
    FormObjectRecord::SetRect(r, Rect{20, 0, SInt16(20 + c.height), 50});
    if (c.hidden) FormObjectRecord::flags::Set(r, FormObjectRecord::kHiddenFlag);
    WebFormPage page = MakePage(c.browserKind, c.listMode);
    page.contextual = c.contextual;
    {
      // IsObjectShownOnWeb receives only the record. The contextual flag, the browser kind and the
      // list mode reach it through the page made current here, so the call has to stay inside this
      // scope.
      ScopedWebFormPage current(&page);
      EXPECT_EQ(IsObjectShownOnWeb(r), c.shown) << c.what;
    }
    forms::DisposeObjectRecord(r);
  }
}

// Three things must hold together: a picture kind, a top left corner at 0,0 and mode 2. Each
// refused record breaks just one of them or is no picture at all.
TEST_F(ShownOnWebTest, BareButtonsArePicturesAtTheOriginInBackgroundMode) {
  const Handle background = Picture(Rect{0, 0, 100, 100}, forms::kPictureObject, 2, 1);
  const Handle library = Picture(Rect{0, 0, 100, 100}, forms::kLibraryPictureObject, 2, 2);
  // The second number of a Rect is its left side, so a shift of one pixel to the right is already
  // enough to refuse the picture.
  const Handle moved = Picture(Rect{0, 1, 100, 100}, forms::kPictureObject, 2, 3);
  const Handle otherMode = Picture(Rect{0, 0, 100, 100}, forms::kPictureObject, 1, 4);
  const Handle text = Text(Rect{0, 0, 10, 10}, "x");
  EXPECT_TRUE(IsBareButton(background));
  EXPECT_TRUE(IsBareButton(library));
  EXPECT_FALSE(IsBareButton(moved));
  EXPECT_FALSE(IsBareButton(otherMode));
  EXPECT_FALSE(IsBareButton(text));
}

using WebFormSplitTest = WebFormTest;

// Header line 20, detail line 60, footer band 80 to 120.
const WebFormMarkers kMarkers = {20, 60, 80, 120};

TEST_F(WebFormSplitTest, AFooterWithoutAButtonGetsTheDefaultAcceptButton) {
  // Its title comes from the application's resources.
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  // A missing variable fails the test instead of skipping it, since the expected title can be read
  // only from that file.
  ASSERT_NE(resources, nullptr);
  // Opened before the split, because the split is what looks the button's title up. It stays open
  // until the layouts are gone.
  const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
  ASSERT_GT(file, 0);
  // The top of 90 falls in the footer band that starts at 80, so the object lands in area 1 with a
  // top of 90 - 80 = 10.
  Text(Rect{90, 10, 100, 50}, "total");
  WebFormLayout rows, header;
  WebFormPage page = MakePage(2, true);
  {
    ScopedWebFormPage current(&page);
    ASSERT_TRUE(SplitFormForWeb(Objects(), kMarkers, Context(), &rows, &header));
  }
  // The added button follows the footer's own object in the chain, which is why the lines below
  // reach it through the next link of the first record.
  EXPECT_EQ(AreaNames(rows, 1), (std::vector<std::string>{"total", "zzzdone"}));
  Handle done = FormObjectRecord::next::GetHandle(rows.AreaObjects(1));
  EXPECT_EQ(FormObjectRecord::kind::Get(done), forms::kVariableObject);
  EXPECT_EQ(forms::VariableObjectRecord::displayKind::Get(done), 2);
  Str255 variable;
  forms::VariableObjectRecord::variableName::Get(done, variable);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(variable + 1), variable[0]), "zzzdone");
  Str255 title;
  forms::VariableObjectRecord::format::Get(done, title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Accept");
  // The box is in the area's own coordinates, like the moved footer object, and not in those of
  // the form.
  const Rect box = FormObjectRecord::GetRect(done);
  EXPECT_EQ((std::vector<SInt16>{box.top, box.left, box.bottom, box.right}),
            (std::vector<SInt16>{5, 5, 50, 50}));
  // The footer's own object moved up by the band's top.
  EXPECT_EQ(FormObjectRecord::GetRect(rows.AreaObjects(1)).top, 10);
  // The new record must also have its form object attached, not just its fields filled in.
  EXPECT_NE(forms::VFormObject::OfRecord(done), nullptr);
  DisposeWebFormLayout(&rows);
  DisposeWebFormLayout(&header);
  CloseResFile(file);
}

// Display kinds 2 and 28 count as a footer button and keep the default one out. Kinds 7 and 0 do
// not, so the default button is added beside them or alone.
TEST_F(WebFormSplitTest, AButtonInTheFooterKeepsItAsItIs) {
  struct Case {
    UInt8 displayKind;
    bool defaultButtonAdded;
  };
  for (const Case c : {Case{2, false}, Case{28, false}, Case{7, true}, Case{0, true}}) {
    Variable(Rect{90, 10, 100, 50}, "bOK", c.displayKind);
    WebFormLayout rows, header;
    WebFormPage page = MakePage(2, true);
    page.browserKind = 2;
    {
      ScopedWebFormPage current(&page);
      ASSERT_TRUE(SplitFormForWeb(Objects(), kMarkers, nullptr, &rows, &header));
    }
    // Display kind 7 is not shown on a page, so it is not placed either.
    std::vector<std::string> expected;
    if (c.displayKind != 7) expected.push_back("bOK");
    // The order of the two pushes matters: the default button comes after whatever the footer
    // already holds.
    if (c.defaultButtonAdded) expected.push_back("zzzdone");
    EXPECT_EQ(AreaNames(rows, 1), expected) << int(c.displayKind);
    DisposeWebFormLayout(&rows);
    DisposeWebFormLayout(&header);
    // Every turn must see only its own variable. A button of kind 2 left over from the first turn
    // would keep the default button out of the turns for kinds 7 and 0.
    ClearRecords();
  }
}

TEST_F(WebFormSplitTest, ColumnsComeFromRectanglesSplitByLinesAndSortedByTop) {
  // Two columns of the row form: the second higher, and one split by a
  // line 10 pixels inside it; a line 3 pixels inside does not split.
  Rectangle(Rect{30, 100, 58, 150});
  // This rectangle crosses the header line, so it serves both layouts: 20 to 50 becomes a row
  // column and 10 to 20 a header column.
  Rectangle(Rect{10, 0, 50, 50});  // raised to the header line: top 20
  // The split gives the parts 20 to 40 and 40 to 50. With the other column starting at 30, sorting
  // by top puts that column between the two parts, as areas 2, 3 and 4.
  Line(Rect{40, 0, 40, 50});       // 20 inside the column 20..50
  Line(Rect{33, 100, 33, 150});    // 3 inside the column 30..58: no split
  Text(Rect{25, 5, 35, 40}, "upper");
  // Lies in the part that starts at 40, so its top becomes 45 - 40 = 5 and its bottom 48 - 40 = 8,
  // while the left side stays 5 because the column starts at 0.
  Text(Rect{45, 5, 48, 40}, "lower");
  // Its top of 31 is above the line at 33, yet the line is expected first in the area: objects
  // keep their chain order and are not sorted by position.
  Text(Rect{31, 110, 40, 140}, "right");
  WebFormLayout rows, header;
  WebFormPage page = MakePage(2, true);
  {
    ScopedWebFormPage current(&page);
    ASSERT_TRUE(SplitFormForWeb(Objects(), kMarkers, nullptr, &rows, &header));
  }
  // Areas 0 and 1 exist besides the columns, so three columns make five areas.
  ASSERT_EQ(rows.AreaCount(), 5);
  auto box = [](const Rect& r) { return std::vector<SInt16>{r.top, r.left, r.bottom, r.right}; };
  EXPECT_EQ(box(rows.areas[2]), (std::vector<SInt16>{20, 0, 40, 50}));
  EXPECT_EQ(box(rows.areas[3]), (std::vector<SInt16>{30, 100, 58, 150}));
  EXPECT_EQ(box(rows.areas[4]), (std::vector<SInt16>{40, 0, 50, 50}));
  EXPECT_EQ(AreaNames(rows, 2), (std::vector<std::string>{"upper"}));
  // A line is an object of its column too (its rule is written there).
  EXPECT_EQ(AreaNames(rows, 3), (std::vector<std::string>{"line", "right"}));
  // The line at 40 that made the split is listed in neither of its two parts, unlike the line at
  // 33, which stays an object of its column.
  EXPECT_EQ(AreaNames(rows, 4), (std::vector<std::string>{"lower"}));
  // Moved to the column's origin.
  EXPECT_EQ(box(FormObjectRecord::GetRect(rows.AreaObjects(4))),
            (std::vector<SInt16>{5, 5, 8, 40}));
  // The rectangle whose top is above the header line is a header column too.
  ASSERT_EQ(header.AreaCount(), 3);
  EXPECT_EQ(box(header.areas[2]), (std::vector<SInt16>{10, 0, 20, 50}));
  DisposeWebFormLayout(&rows);
  DisposeWebFormLayout(&header);
}

// The tops are 25, 25 and 22. The last rectangle moves to the front, and the two equal ones stay
// as they were made, 200 before 0, so the left side is no tie-break and the sort has to be stable.
TEST_F(WebFormSplitTest, EqualTopsKeepTheirOrder) {
  Rectangle(Rect{25, 200, 55, 250});
  Rectangle(Rect{25, 0, 55, 50});
  Rectangle(Rect{22, 100, 55, 150});
  WebFormLayout rows, header;
  WebFormPage page = MakePage(2, true);
  {
    ScopedWebFormPage current(&page);
    ASSERT_TRUE(SplitFormForWeb(Objects(), kMarkers, nullptr, &rows, &header));
  }
  ASSERT_EQ(rows.AreaCount(), 5);
  EXPECT_EQ(rows.areas[2].left, 100);
  EXPECT_EQ(rows.areas[3].left, 200);
  EXPECT_EQ(rows.areas[4].left, 0);
  DisposeWebFormLayout(&rows);
  DisposeWebFormLayout(&header);
}

TEST_F(WebFormSplitTest, HeaderObjectsGoToTheirColumnOrToTheHeaderArea) {
  Rectangle(Rect{0, 0, 30, 50});  // header column 0..20 (and a row column)
  Text(Rect{5, 10, 15, 40}, "title");
  Text(Rect{5, 300, 15, 340}, "loose");   // in no column: page 0 of the row form
  Text(Rect{65, 10, 75, 40}, "between");  // under the detail line, above the footer: left out
  WebFormLayout rows, header;
  WebFormPage page = MakePage(2, true);
  {
    ScopedWebFormPage current(&page);
    ASSERT_TRUE(SplitFormForWeb(Objects(), kMarkers, nullptr, &rows, &header));
  }
  // One header column on top of the two fixed areas.
  ASSERT_EQ(header.AreaCount(), 3);
  EXPECT_EQ(AreaNames(header, 2), (std::vector<std::string>{"title"}));
  EXPECT_EQ(AreaNames(rows, 0), (std::vector<std::string>{"loose"}));
  // An object in area 0 keeps its horizontal place, as that area has no column whose left side
  // could be taken off.
  EXPECT_EQ(FormObjectRecord::GetRect(rows.AreaObjects(0)).left, 300);
  // Looks through all row areas, so the object may not turn up in the footer or in a column
  // either.
  for (SInt32 p = 0; p < rows.AreaCount(); ++p)
    for (const std::string& name : AreaNames(rows, p)) EXPECT_NE(name, "between");
  DisposeWebFormLayout(&rows);
  DisposeWebFormLayout(&header);
}

TEST_F(WebFormSplitTest, ACopyOwnsCopiesOfItsHandles) {
  Handle original = Text(Rect{0, 0, 10, 10}, "hello");
  // The copy needs its own text handle, because the copy and the original are disposed at
  // different times.
  Handle copy = CopyFormObjectForWeb(Context(), original);
  ASSERT_NE(copy, nullptr);
  Handle a = forms::TextObjectRecord::text::GetHandle(original);
  Handle b = forms::TextObjectRecord::text::GetHandle(copy);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // The text handle has no terminator; its size is the length of the text.
  EXPECT_EQ(std::string(*b, size_t(GetHandleSize(b))), "hello");
  // The copy starts unlinked. A kept next link would pull the rest of the form's chain into the
  // area it is added to.
  EXPECT_EQ(FormObjectRecord::next::GetHandle(copy), nullptr);
  EXPECT_NE(forms::VFormObject::OfRecord(copy), nullptr);
  // Disposing the copy comes before the last check on purpose: the original's text must still be
  // readable afterwards.
  DisposeWebFormObject(copy);
  EXPECT_EQ(std::string(*a, size_t(GetHandleSize(a))), "hello");
}

using WebFormInputTest = WebFormTest;

// A semicolon in the label selects a radio pair, with the text before it for true and the text
// after it for false. Without one, a single check box is written. A lone semicolon still gives the
// pair, with both labels empty, and label characters such as the less-than sign are escaped.
TEST_F(WebFormInputTest, BooleanFieldsAsRadioPairsOrACheckBox) {
  struct Case {
    const char* label;
    bool checked;
    const char* html;
  };
  const Case cases[] = {
      {"Yes;No", true,
       "<INPUT Type=\"radio\" Name=\"Q7Field-0-3\" Value=\"on\" checked>Yes\r\n"
       "<INPUT Type=\"radio\" Name=\"Q7Field-0-3\" Value=\"off\">No\r\n"},
      {"Yes;No", false,
       "<INPUT Type=\"radio\" Name=\"Q7Field-0-3\" Value=\"on\">Yes\r\n"
       "<INPUT Type=\"radio\" Name=\"Q7Field-0-3\" Value=\"off\" checked>No\r\n"},
      {"Paid", true, "<INPUT Type=\"checkbox\" Name=\"Q7Field-0-3\" checked>Paid\r\n"},
      {"A<B", false, "<INPUT Type=\"checkbox\" Name=\"Q7Field-0-3\">A&#60;B\r\n"},
      {";", false,
       "<INPUT Type=\"radio\" Name=\"Q7Field-0-3\" Value=\"on\">\r\n"
       "<INPUT Type=\"radio\" Name=\"Q7Field-0-3\" Value=\"off\" checked>\r\n"},
  };
  for (const Case& c : cases) {
    HandleBuffer b{};
    // Each case writes into a fresh buffer, because the whole text is compared, line ends
    // included.
    ASSERT_EQ(InitHandleBuffer(&b, 0, 1), noErr);
    Str255 name, label;
    SetPString(name, "Q7Field-0-3");
    SetPString(label, c.label);
    EXPECT_EQ(WriteBooleanFieldInput(&b, name, c.checked, label), noErr);
    EXPECT_EQ(BufferText(b), c.html) << c.label << " " << c.checked;
    DisposeHandleBuffer(&b);
  }
}

// Distances of up to 2 pixels count as touching. For a top of 101 in an area from 99 the
// difference is 2, so the image aligns to the top; a bottom of 128 against 130 works the same way.
// An object lying above the area is judged by the area's first object instead: with that object at
// 100 to 110, an area ending at 111 gives bottom.
TEST_F(WebFormInputTest, ImageAlignFromTheAreaAndItsFirstObject) {
  Text(Rect{100, 0, 110, 50}, "first");  // the area's first renderable object
  WebFormPage page = MakePage(2);
  // WriteImageAlign is given only two rectangles, so the first object of the area has to be found
  // in the current page's list. The last case has none there, and nothing is written although both
  // tops are 0.
  page.objects = Objects();
  ScopedWebFormPage current(&page);
  struct Case {
    const char* what;
    Rect object;
    Rect area;
    const char* html;
  };
  const Case cases[] = {
      {"top within 2 of the area's", Rect{101, 0, 105, 10}, Rect{99, 0, 130, 60}, " Align=\"top\""},
      {"bottom within 2 of the area's", Rect{110, 0, 128, 10}, Rect{99, 0, 130, 60},
       " Align=\"bottom\""},
      {"neither", Rect{110, 0, 120, 10}, Rect{99, 0, 130, 60}, " Align=\"middle\""},
      {"above the area, its first object at its top", Rect{90, 0, 95, 10}, Rect{100, 0, 130, 60},
       " Align=\"top\""},
      {"above the area, its first object far from both", Rect{90, 0, 95, 10}, Rect{95, 0, 130, 60},
       " Align=\"middle\""},
      {"above the area, its first object at its bottom", Rect{90, 0, 95, 10}, Rect{95, 0, 111, 60},
       " Align=\"bottom\""},
      {"an area without renderable objects", Rect{0, 0, 10, 10}, Rect{0, 0, 50, 60}, ""},
  };
  for (const Case& c : cases) {
    HandleBuffer b{};
    ASSERT_EQ(InitHandleBuffer(&b, 0, 1), noErr);
    EXPECT_EQ(WriteImageAlign(&b, c.object, c.area), noErr);
    EXPECT_EQ(BufferText(b), c.html) << c.what;
    DisposeHandleBuffer(&b);
  }
}

}  // namespace
}  // namespace server

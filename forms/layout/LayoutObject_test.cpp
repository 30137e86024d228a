/*
 * Exercises layout objects through their public calls, from plain shapes to groups, library
 * pictures and subforms. The record tests set a rectangle and a name on an object, let it build
 * its record and read both back from there. The naming and copying tests put objects into a layout
 * first, because a clone's name depends on what the layout already holds. Later tests walk pages
 * and groups with the iterators, send style and scale changes through groups, and check who owns
 * each handle. Tables of cases carry a label or their inputs into the failure message, since one
 * loop body serves all rows.
 */
#include "forms/layout/LayoutObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/layout/LayoutObjectClasses.h"
#include "forms/layout/LayoutTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/PictureCache.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace forms {
namespace {

using layout_test::Name;
using layout_test::P;

// The classes whose remaining answers are their own Parts', made concrete.
class PlainField : public FieldObject {
 public:
  using FieldObject::FieldObject;
  // An arbitrary fixed answer; the metrics test reads this 2 back and compares it with the 5 that
  // a variable gives.
  SInt16 GetFieldType() const override { return 2; }
};
// Leaves GetFieldType alone, so the 5 that is expected of a variable further down comes from
// VarObject itself.
class PlainVariable : public VarObject {
 public:
  SInt16 GetObjectKind() const override { return 13; }
};

// One row for each class. The kind an object reports and the kind in its record are kept apart
// because they can differ: LibraryImageObject reports kPictureObject but builds a
// kLibraryPictureObject record.
struct KindCase {
  const char* layoutClass;
  std::function<std::unique_ptr<LayoutObject>()> make;
  SInt16 objectKind;
  UInt8 recordKind;  // of GetRecordKind
  UInt8 builtKind;   // of the record built
  Size recordBytes;
};

// Checks that the object kind, the reported record kind, the built record's kind and its size
// agree with the table, and that the rectangle and name reach the record of every class. A new
// concrete class needs a row here.
TEST(LayoutObjectTest, EachClassReportsItsKindsAndBuildsThatRecord) {
  const KindCase cases[] = {
      {"RectObject", [] { return std::make_unique<RectObject>(); }, 1, kRectObject, kRectObject,
       kShapeRecordBytes},
      {"RoundRectObject", [] { return std::make_unique<RoundRectObject>(); }, 2, kRoundRectObject,
       kRoundRectObject, kShapeRecordBytes},
      {"OvalObject", [] { return std::make_unique<OvalObject>(); }, 3, kOvalObject, kOvalObject,
       kShapeRecordBytes},
      {"LineObject", [] { return std::make_unique<LineObject>(); }, 4, kLineObject, kLineObject,
       kShapeRecordBytes},
      {"ImageObject", [] { return std::make_unique<ImageObject>(); }, 5, kPictureObject,
       kPictureObject, kPictureRecordBytes},
      {"LibraryImageObject", [] { return std::make_unique<LibraryImageObject>(); }, 6,
       kPictureObject, kLibraryPictureObject, kPictureRecordBytes},
      {"TextObject", [] { return std::make_unique<TextObject>(); }, 7, kTextObject, kTextObject,
       kTextRecordBytes},
      {"GroupBoxObj", [] { return std::make_unique<GroupBoxObj>(); }, 8, kGroupBoxObject,
       kGroupBoxObject, kTextRecordBytes},
      {"MatrixObject", [] { return std::make_unique<MatrixObject>(); }, 9, kMatrixObject,
       kMatrixObject, kMatrixRecordBytes},
      {"GroupObject", [] { return std::make_unique<GroupObject>(); }, 10, kGroupObject,
       kGroupObject, kGroupRecordBytes},
      {"SubFormObject", [] { return std::make_unique<SubFormObject>(); }, 11, kSubformObject,
       kSubformObject, kSubformRecordBytes},
      // Fields and variables cut their records to the format they hold
      // (here empty).
      {"FieldObject", [] { return std::make_unique<PlainField>(); }, 12, kFieldObject, kFieldObject,
       144},
      {"VarObject", [] { return std::make_unique<PlainVariable>(); }, 13, kVariableObject,
       kVariableObject, 220},
      {"ListBoxPlaceholder", [] { return std::make_unique<ListBoxPlaceholder>(); }, 37,
       kListBoxObject, kListBoxObject, kListBoxRecordBytes},
  };
  for (const KindCase& c : cases) {
    std::unique_ptr<LayoutObject> object = c.make();
    // The order is top, left, bottom, right, so the record must give back 10 as top and 60 as
    // right.
    object->SetRect(Rect{10, 20, 30, 60});
    object->SetName(P("Box").bytes);
    EXPECT_EQ(object->GetObjectKind(), c.objectKind) << c.layoutClass;
    EXPECT_EQ(object->GetRecordKind(), c.recordKind) << c.layoutClass;
    Handle record = object->MakeObjectRecord();
    // Reading a null handle would crash, so a failure here ends the whole test and the remaining
    // rows are not run.
    ASSERT_NE(record, nullptr) << c.layoutClass;
    EXPECT_EQ(FormObjectRecord::kind::Get(record), c.builtKind) << c.layoutClass;
    EXPECT_EQ(GetHandleSize(record), c.recordBytes) << c.layoutClass;
    const Rect r = FormObjectRecord::GetRect(record);
    EXPECT_EQ(r.top, 10) << c.layoutClass;
    EXPECT_EQ(r.right, 60) << c.layoutClass;
    Str255 name;
    FormObjectRecord::name::Get(record, name);
    // Names are Pascal strings: byte 0 holds the length and the text starts at byte 1 with no
    // closing zero. For "Box" the length byte is 3.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Box")
        << c.layoutClass;
    // The record belongs to the caller and has to be disposed on each pass.
    DisposeObjectRecord(record);
  }
}

// Pins down which queries overlap: a field and a variable are both editable, yet neither answers
// to the other's query, and a matrix does not count as a group. The list box placeholder is the
// one row that is a frame and has list contents.
TEST(LayoutObjectTest, KindQueriesAnswerTrueOnlyForTheirOwnClass) {
  struct Case {
    const char* layoutClass;
    std::function<std::unique_ptr<LayoutObject>()> make;
    bool group, matrix, editable, field, variable, subform, frame, listContents;
  } cases[] = {
      {"RectObject", [] { return std::make_unique<RectObject>(); }, false, false, false, false,
       false, false, false, false},
      {"MatrixObject", [] { return std::make_unique<MatrixObject>(); }, false, true, false, false,
       false, false, false, false},
      {"GroupObject", [] { return std::make_unique<GroupObject>(); }, true, false, false, false,
       false, false, false, false},
      {"FieldObject", [] { return std::make_unique<PlainField>(); }, false, false, true, true,
       false, false, false, false},
      {"VarObject", [] { return std::make_unique<PlainVariable>(); }, false, false, true, false,
       true, false, false, false},
      {"SubFormObject", [] { return std::make_unique<SubFormObject>(); }, false, false, false,
       false, false, true, false, false},
      {"ListBoxPlaceholder", [] { return std::make_unique<ListBoxPlaceholder>(); }, false, false,
       false, false, false, false, true, true},
      {"TextObject", [] { return std::make_unique<TextObject>(); }, false, false, false, false,
       false, false, false, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LayoutObject> o = c.make();
    EXPECT_EQ(o->IsGroup(), c.group) << c.layoutClass;
    EXPECT_EQ(o->IsMatrix(), c.matrix) << c.layoutClass;
    EXPECT_EQ(o->IsEditable(), c.editable) << c.layoutClass;
    EXPECT_EQ(o->IsField(), c.field) << c.layoutClass;
    EXPECT_EQ(o->IsVariable(), c.variable) << c.layoutClass;
    EXPECT_EQ(o->IsSubForm(), c.subform) << c.layoutClass;
    EXPECT_EQ(o->IsFrame(), c.frame) << c.layoutClass;
    EXPECT_EQ(o->HasListContents(), c.listContents) << c.layoutClass;
    EXPECT_FALSE(o->IsReserved()) << c.layoutClass;
  }
}

TEST(LayoutObjectTest, TheBaseAnswersItsFixedValuesAndIgnoresTheStyleSetters) {
  RectObject rect;
  EXPECT_EQ(rect.GetBackColor(), 0x00FFFFFF) << "a new object is white behind";
  EXPECT_EQ(rect.GetForeColor(), 0);
  rect.SetColors(0x11223344, 0x55667788);
  // The third value starts at 99 so that the 0 expected below proves that GetColors3 writes it.
  SInt32 fore = 0, back = 0, third = 99;
  rect.GetColors3(&fore, &back, &third);
  EXPECT_EQ(fore, 0x11223344);
  EXPECT_EQ(back, 0x55667788);
  EXPECT_EQ(third, 0);
  // Both setters write the same pair of colors, so GetColors sees 1 and 2 in place of the earlier
  // values.
  rect.SetColors2(1, 2);
  rect.GetColors(&fore, &back);
  EXPECT_EQ(fore, 1);
  EXPECT_EQ(back, 2);
  EXPECT_EQ(rect.GetBaseline(), 32000);
  SInt16 height = 0, ascent = 0;
  rect.GetTextMetrics(&height, &ascent);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(ascent, -1);
  EXPECT_FALSE(rect.Reserved2());
  EXPECT_EQ(rect.Reserved3(), -1);
  // Starts at something other than 0 to show that ClearValue really stores a zero.
  SInt32 value = 7;
  rect.ClearValue(&value);
  EXPECT_EQ(value, 0);

  // A group keeps no fill of its own: with no children it takes none.
  GroupObject group;
  UInt8 pattern[8] = {};
  // The 9 is a marker: for an empty group the call returns 0 and must leave this variable
  // untouched.
  UInt8 filled = 9;
  EXPECT_EQ(group.GetFillPattern(pattern, &filled), 0);
  EXPECT_EQ(filled, 9);

  // Objects with text take their metrics from their font.
  PlainField field;
  field.SetFont(3);
  field.SetTextSize(12);
  // Both variables still hold the -1 of the rectangle above, so positive values can only come from
  // this call.
  field.GetTextMetrics(&height, &ascent);
  EXPECT_GT(height, 0);
  EXPECT_GT(ascent, 0);
  EXPECT_GT(height, ascent);
  EXPECT_EQ(field.GetFieldType(), 2);
  EXPECT_EQ(PlainVariable().GetFieldType(), 5) << "variables answer 5 where fields compute theirs";
}

// The limit is applied when the name is set, so the object and its record agree: 40 characters go
// in and the first 31 stay.
TEST(LayoutObjectTest, NamesKeepAtMostThirtyOneCharacters) {
  const std::string forty(40, 'n');
  OvalObject oval;
  oval.SetName(P(forty).bytes);
  EXPECT_EQ(Name(oval), forty.substr(0, 31));
  Handle record = oval.MakeObjectRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(FormObjectRecord::kind::Get(record), kOvalObject);
  Str255 stored;
  FormObjectRecord::name::Get(record, stored);
  EXPECT_EQ(stored[0], 31);
  DisposeObjectRecord(record);

  // A shorter name replaces a longer one completely; nothing of the 31 characters may show behind
  // it.
  oval.SetName(P("short").bytes);
  EXPECT_EQ(Name(oval), "short");

  LibraryImageObject picture;
  picture.SetLibraryPictureName(P(forty).bytes);
  SInt16 id = 0;
  // The return value tells whether the object has a library picture at all. The same call on a
  // plain ImageObject answers false below.
  ASSERT_TRUE(picture.GetLibraryPicture(&id, stored));
  EXPECT_EQ(stored[0], 31);
  EXPECT_FALSE(ImageObject().GetLibraryPicture(&id, stored));
}

// A zero in either direction is enough. For 0 by 5 the 5 is dropped as well and the pen becomes 1
// by 1 with the hairline flag set, while 3 by 2 is stored as given with the flag clear.
TEST(LayoutObjectTest, PenSizeZeroSelectsTheHairlinePen) {
  const struct {
    SInt16 width, height;
    SInt16 penWidth, penHeight;
    UInt8 hairline;
  } cases[] = {{0, 5, 1, 1, 1}, {5, 0, 1, 1, 1}, {0, 0, 1, 1, 1}, {3, 2, 3, 2, 0}};
  for (const auto& c : cases) {
    LineObject line;
    line.SetPenSize(c.width, c.height);
    EXPECT_EQ(line.penWidth, c.penWidth) << c.width << "x" << c.height;
    EXPECT_EQ(line.penHeight, c.penHeight) << c.width << "x" << c.height;
    EXPECT_EQ(line.hairline, c.hairline) << c.width << "x" << c.height;
  }
}

TEST(LayoutObjectTest, ALookIsStoredWithItsHandlerAndClearsANegativeOption) {
  // Static, so the hook can count its calls without capturing anything.
  static int asked = 0;
  GetLayoutObjectHooks().lookHandler = [](SInt16 look) -> void* {
    ++asked;
    static int handlers[8];
    // The mask keeps the index within the eight entries, whatever look is asked for.
    return &handlers[look & 7];
  };
  RectObject rect;
  // A negative option does not survive a change of look: the -3 set here reads as 0 once look 2 is
  // in place.
  rect.SetLookOption(-3);
  SetObjectLook(&rect, 2);
  EXPECT_EQ(rect.GetLook(), 2);
  EXPECT_EQ(rect.GetLookOption(), 0);
  EXPECT_NE(rect.GetLookHandler(), nullptr);
  const int before = asked;
  rect.SetLookOption(-1);
  // Look 2 is already set, so the call must stop before it asks the hook or touches the option;
  // the -1 therefore stays.
  SetObjectLook(&rect, 2);
  EXPECT_EQ(asked, before) << "the same look changes nothing";
  EXPECT_EQ(rect.GetLookOption(), -1);
  // The hooks are shared by the whole process, so this also keeps the test's handler from reaching
  // later tests. Look 4 differs from the current 2, so the change goes through, with a null
  // handler and the -1 cleared to 0.
  GetLayoutObjectHooks().lookHandler = nullptr;
  SetObjectLook(&rect, 4);
  EXPECT_EQ(rect.GetLookHandler(), nullptr) << "no handler without the hook";
  EXPECT_EQ(rect.GetLookOption(), 0);
}

// ---- Names in a layout.

TEST(LayoutObjectTest, CopiesIntoALayoutReplaceTrailingDigitsByTheFirstFreeNumber) {
  Layout layout;
  auto* original = new TextObject(&layout);
  original->SetName(P("Text12").bytes);
  layout.AppendToPage(1, original);
  // The digits of "Text12" are dropped to give "Text", and counting starts again at 1. Cloning
  // does not put the copy into the layout: only the append below makes "Text1" taken, so that the
  // second clone gets "Text2".
  LayoutObject* first = original->Clone();
  EXPECT_EQ(Name(*first), "Text1");
  layout.AppendToPage(1, first);
  LayoutObject* second = original->Clone();
  EXPECT_EQ(Name(*second), "Text2");
  // Goes on page 0 while the others are on page 1. The "Text3" expected further down shows that
  // the search covers both pages.
  layout.AppendToPage(0, second);

  // Names are compared byte for byte: case counts; control characters go.
  auto* lower = new RectObject(&layout);
  // "Text1" with a capital T is taken, but it is a different name, so "text1" is still free.
  MakeUniqueObjectName(P("text1").bytes, lower, &layout);
  EXPECT_EQ(Name(*lower), "text1");
  layout.AppendToPage(2, lower);
  auto* control = new RectObject(&layout);
  // The literal is split because a hex escape takes in every hex digit that follows, and the 1
  // would become part of it. Without the two control characters the name is "Text1"; 1 and 2 are
  // taken, which leaves "Text3".
  MakeUniqueObjectName(P(std::string("Te\x01xt\x7f"
                                     "1"))
                           .bytes,
                       control, &layout);
  EXPECT_EQ(Name(*control), "Text3");
  // This object was not appended to the layout, so the test has to delete it itself.
  delete control;

  // The second list counts too, and objects inside groups.
  auto* held = new OvalObject(&layout);
  held->SetName(P("Held").bytes);
  layout.extraHead = held;
  auto* group = new GroupObject(&layout);
  auto* inner = new OvalObject(&layout);
  inner->SetName(P("Inner").bytes);
  group->AppendChild(inner);
  layout.AppendToPage(1, group);
  // The probe is a local object that is not put into the layout, so the names it receives do not
  // count as taken in the calls that follow.
  RectObject probe(&layout);
  MakeUniqueObjectName(P("Held").bytes, &probe, &layout);
  EXPECT_EQ(Name(probe), "Held1");
  MakeUniqueObjectName(P("Inner").bytes, &probe, &layout);
  EXPECT_EQ(Name(probe), "Inner1");

  // A long name is cut so that the number fits in 31 characters.
  const std::string long31(31, 'x');
  auto* longName = new RectObject(&layout);
  longName->SetName(P(long31).bytes);
  layout.AppendToPage(1, longName);
  MakeUniqueObjectName(P(long31).bytes, &probe, &layout);
  // All 31 characters plus a digit would make 32, so one x gives way: 30 of them and the "1".
  EXPECT_EQ(Name(probe), std::string(30, 'x') + "1");
}

// Gives the fields distinctive values, clones the object and compares field by field. A base field
// added later has to be copied too, and belongs in this list.
TEST(LayoutObjectTest, TheCopyTakesTheBaseFieldsButNotTheLinksOrTheLayer) {
  Layout layout;
  layout.currentLayer = 4;
  auto* rect = new RectObject(&layout);
  EXPECT_EQ(rect->layer, 4) << "a new object is on the current layer";
  rect->SetRect(Rect{1, 2, 3, 4});
  rect->SetName(P("Box").bytes);
  rect->recordOptionA = 1;
  rect->recordOptionB = 2;
  rect->designFlagA = 3;
  rect->designFlagB = 5;
  rect->hidden = 1;
  rect->designOptionC = 6;
  rect->reserved = 77;
  rect->SetColors(10, 20);
  rect->SetLookOption(8);
  rect->Themes().GetThemes().AddLong(41);
  rect->Themes().GetThemes().AddLong(42);
  rect->penWidth = 3;
  rect->framed = 1;
  layout.AppendToPage(1, rect);
  // Changed between creation and cloning so that the two possible sources differ: a copied layer
  // would be 4, the layout's current one is 7.
  layout.currentLayer = 7;
  std::unique_ptr<LayoutObject> copy(rect->Clone());
  auto* c = static_cast<RectObject*>(copy.get());
  EXPECT_EQ(c->Bounds().bottom, 3);
  // The original is in the layout under "Box", so the copy cannot have that name.
  EXPECT_EQ(Name(*c), "Box1");
  EXPECT_EQ(c->layer, 7);
  EXPECT_EQ(c->recordOptionA, 1);
  EXPECT_EQ(c->recordOptionB, 2);
  EXPECT_EQ(c->designFlagA, 3);
  EXPECT_EQ(c->designFlagB, 5);
  EXPECT_EQ(c->hidden, 1);
  EXPECT_EQ(c->designOptionC, 6);
  EXPECT_EQ(c->reserved, 77);
  EXPECT_EQ(c->GetForeColor(), 10);
  EXPECT_EQ(c->GetLookOption(), 8);
  EXPECT_EQ(c->penWidth, 3);
  EXPECT_EQ(c->framed, 1);
  EXPECT_EQ(c->GetNext(), nullptr);
  EXPECT_EQ(c->GetPrevious(), nullptr);
  ASSERT_EQ(c->Themes().GetThemes().GetCount(), 2);
  // Positions count from 0, so 1 is the second id.
  EXPECT_EQ(c->Themes().GetThemes().GetLongAt(1), 42);
}

// An object's theme list is made at its first change: until then there is
// nothing to read, and a copy of an object without themes empties the list.
TEST(LayoutObjectTest, ThemeListsComeWithTheirFirstId) {
  RectObject plain;
  // Reads through Ids and Count, which do not create the list; GetThemes is the call that does, as
  // the themed object shows.
  EXPECT_EQ(plain.Themes().Ids(), nullptr);
  EXPECT_EQ(plain.Themes().Count(), 0);
  RectObject themed;
  themed.Themes().GetThemes().AddLong(7);
  ASSERT_NE(themed.Themes().Ids(), nullptr);
  EXPECT_EQ(themed.Themes().Count(), 1);
  RectObject copy;
  ASSERT_TRUE(copy.Themes().CopyFrom(themed.Themes()));
  ASSERT_EQ(copy.Themes().Count(), 1);
  EXPECT_EQ(copy.Themes().GetThemes().GetLongAt(0), 7);
  // The copy already holds one id here. Copying from an object without a list succeeds and leaves
  // a count of 0 rather than the old id.
  ASSERT_TRUE(copy.Themes().CopyFrom(plain.Themes()));
  EXPECT_EQ(copy.Themes().Count(), 0);
  EXPECT_EQ(plain.Themes().Ids(), nullptr) << "a copy source is only read";
}

using DefaultNamesTest = layout_test::AppResourcesTest;

TEST_F(DefaultNamesTest, EachKindCountsItsOwnNamesFromOne) {
  // One set of counters serves all rows, so their order matters: the second kRectObject row gets
  // "Rectangle2" only because the first has taken 1.
  LayoutNameCounters counters;
  const struct {
    UInt8 kind;
    const char* expected;
  } cases[] = {
      {kFieldObject, "Field1"},       {kRectObject, "Rectangle1"},
      {kRectObject, "Rectangle2"},    {kRoundRectObject, "RoundRect1"},
      {kOvalObject, "Oval1"},         {kTextObject, "Text1"},
      {kLineObject, "Line1"},         {kVariableObject, "Variable1"},
      {kPictureObject, "Picture1"},   {kSubformObject, "Subform1"},
      {kGroupObject, "Group1"},       {kMatrixObject, "Matrix1"},
      {kGroupBoxObject, "GroupBox1"}, {kListBoxObject, "ListBox1"},
      {kListBoxObject, "ListBox2"},   {kTextObject, "Text2"},
  };
  for (const auto& c : cases) {
    // The name follows the kind passed in, not the object's class, so an unnamed RectObject serves
    // for every row.
    RectObject object;
    SetDefaultObjectName(&object, c.kind, &counters);
    EXPECT_EQ(Name(object), c.expected) << int(c.kind);
  }
  // A named object keeps its name and takes no number.
  RectObject named;
  named.SetName(P("Mine").bytes);
  SetDefaultObjectName(&named, kRectObject, &counters);
  EXPECT_EQ(Name(named), "Mine");
  // The entry holds the last number given out. It is still 2 from the table, so the named object
  // used none.
  EXPECT_EQ(counters.byKind[kRectObject], 2);
  // A kind without a name item stays unnamed.
  RectObject form;
  SetDefaultObjectName(&form, kFormObject, &counters);
  EXPECT_EQ(Name(form), "");
}

// ---- Lists and iterators.

// Names of what an iterator walks, in order.
std::vector<std::string> Walk(LayoutObject* root, bool groups, bool lists) {
  std::vector<std::string> names;
  for (LayoutObjectIterator it(root, groups, lists); it.Current() != nullptr; it.Next())
    names.push_back(Name(*it.Current()));
  return names;
}

// Returns the object as its base type so that it can be named inside an append call; code that
// needs the group calls has to cast it back.
LayoutObject* Named(LayoutObject* o, const char* name) {
  o->SetName(P(name).bytes);
  return o;
}

// With groups on, a group comes before its children and the walk then resumes behind it: after h1
// it climbs to g2, and after g2 to z. With groups off, g itself is still reported but not entered.
TEST(LayoutIteratorTest, WalksPagesIntoGroupsAndOnToWhatFollows) {
  Layout layout;
  layout.AppendToPage(1, Named(new RectObject, "a"));
  auto* g = static_cast<GroupObject*>(Named(new GroupObject, "g"));
  g->AppendChild(Named(new OvalObject, "g1"));
  auto* h = static_cast<GroupObject*>(Named(new GroupObject, "h"));
  h->AppendChild(Named(new OvalObject, "h1"));
  g->AppendChild(h);
  g->AppendChild(Named(new OvalObject, "g2"));
  layout.AppendToPage(1, g);
  layout.AppendToPage(1, Named(new LineObject, "z"));
  LayoutObject* head = layout.pages[1].head;
  EXPECT_EQ(Walk(head, true, false),
            (std::vector<std::string>{"a", "g", "g1", "h", "h1", "g2", "z"}));
  EXPECT_EQ(Walk(head, false, false), (std::vector<std::string>{"a", "g", "z"}));
  std::vector<std::string> children;
  // This iterator stays on one level: h is seen but h1 is not, and z, which follows g on the page,
  // is not reached.
  for (LayoutGroupIterator it(*g); it.Current() != nullptr; it.Next())
    children.push_back(Name(*it.Current()));
  EXPECT_EQ(children, (std::vector<std::string>{"g1", "h", "g2"}))
      << "a group's iterator stops at the group's end";
  EXPECT_EQ(h->GetGroup(), g);
  EXPECT_EQ(layout.pages[0].head, nullptr);
}

TEST(LayoutIteratorTest, TheCurrentObjectMayBeRemovedWhileWalking) {
  GroupObject group;
  for (const char* n : {"a", "b", "c", "d"}) group.AppendChild(Named(new RectObject, n));
  std::vector<std::string> seen;
  for (LayoutGroupIterator it(group); it.Current() != nullptr; it.Next()) {
    seen.push_back(Name(*it.Current()));
    // Takes the object out while the iterator stands on it, so Next must still find what followed.
    // Removing a, b and d covers the first, a middle and the last child, and leaves c as both
    // first and last.
    if (seen.back() != "c") group.RemoveChild(it.Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_NE(group.GetFirstChild(), nullptr);
  EXPECT_EQ(Name(*group.GetFirstChild()), "c");
  EXPECT_EQ(group.GetLastChild(), group.GetFirstChild());
  RectObject stranger;
  group.RemoveChild(&stranger);  // not a child: nothing happens
  EXPECT_EQ(Name(*group.GetFirstChild()), "c");
}

TEST(LayoutIteratorTest, NestingDeeperThanSixtyThreeLevelsIsWalkedToTheEnd) {
  // 200 groups, each holding the next and then a leaf.
  auto* top = new GroupObject;
  GroupObject* g = top;
  // Each leaf comes after the nested group on its level, so leaves are reached only on the way
  // back up. A walk that lost its place at some depth would miss them.
  for (int i = 0; i < 200; ++i) {
    auto* inner = new GroupObject;
    g->AppendChild(inner);
    g->AppendChild(Named(new RectObject, "leaf"));
    g = inner;
  }
  Layout layout;
  layout.AppendToPage(1, top);
  layout.AppendToPage(1, Named(new RectObject, "after"));
  const std::vector<std::string> names = Walk(layout.pages[1].head, true, false);
  // The top group, 200 inner groups, 200 leaves and the object after them make 402.
  ASSERT_EQ(names.size(), 1u + 200 + 200 + 1);
  EXPECT_EQ(names.back(), "after");
}

TEST(LayoutGroupTest, SettersReachEveryChildAndTheRectFollowsTheirs) {
  GroupObject group;
  auto* text = new TextObject;
  text->SetRect(Rect{10, 10, 20, 50});
  auto* rect = new RectObject;
  rect->SetRect(Rect{30, 5, 40, 15});
  group.AppendChild(text);
  group.AppendChild(rect);
  group.SetTextSize(18);
  EXPECT_EQ(text->size, 18);
  // The group was given no rectangle. It encloses its children: the smaller top and left of the
  // two, 10 and 5, and the larger bottom and right, 40 and 50.
  EXPECT_EQ(group.Bounds().top, 10);
  EXPECT_EQ(group.Bounds().left, 5);
  EXPECT_EQ(group.Bounds().bottom, 40);
  EXPECT_EQ(group.Bounds().right, 50);
  const UInt8 grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  group.SetFillPattern(grey, 1);
  EXPECT_EQ(std::memcmp(rect->fillPattern, grey, 8), 0);
  EXPECT_EQ(text->filled, 1);
  group.SetPenSize(0, 4);
  EXPECT_EQ(rect->hairline, 1);
  // The second argument selects which style bits take effect: of 0x05 only 0x01 arrives, and 0x04
  // does not.
  group.SetTextFace(0x05, 0x01);
  EXPECT_EQ(text->face, 0x01);

  // The fills the children share; another gives 255; a top bit ends it.
  UInt8 pattern[8];
  UInt8 filled = 0;
  // The result is the number of children looked at: 2 here, and 0 for the empty group tested
  // earlier.
  EXPECT_EQ(group.GetFillPattern(pattern, &filled), 2);
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(std::memcmp(pattern, grey, 8), 0);
  rect->filled = 0;
  EXPECT_EQ(group.GetFillPattern(pattern, &filled), 2);
  EXPECT_EQ(filled, 255);
  // The text is the first child, so its top bit stops the search before the rectangle is looked
  // at. The count is 1 and its value is passed on as it is, not turned into 255.
  text->filled = 0x81;
  EXPECT_EQ(group.GetFillPattern(pattern, &filled), 1);
  EXPECT_EQ(filled, 0x81);
}

// Multiplying first keeps the precision: 101 at 150 percent is 15150 / 100 = 151, where dividing
// first would give 150. Fractions are cut toward zero, so -20 at 32767 percent gives -6553.
TEST(LayoutObjectTest, ScalingMultipliesThenDividesAndPicturesMayKeepTheirSize) {
  const struct {
    const char* what;
    std::function<std::unique_ptr<LayoutObject>()> make;
    SInt16 percent;
    bool scaleSize;
    Rect expected;
  } cases[] = {
      {"rect", [] { return std::make_unique<RectObject>(); }, 150, false, {15, -30, 45, 151}},
      {"picture, size scaled",
       [] { return std::make_unique<ImageObject>(); },
       150,
       true,
       {15, -30, 45, 151}},
      {"picture, size kept",
       [] { return std::make_unique<ImageObject>(); },
       150,
       false,
       {15, -30, 35, 91}},
      {"pinned",
       [] { return std::make_unique<RectObject>(); },
       32767,
       false,
       {3276, -6553, 9830, 32767}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<LayoutObject> o = c.make();
    // The rectangle is 20 high and 121 wide. A picture that keeps its size only has its corner
    // scaled, to 15 and -30, which puts its bottom at 35 and its right at 91. In the pinned row,
    // 101 would become 33094 and is held at 32767, the largest SInt16.
    o->SetRect(Rect{10, -20, 30, 101});
    o->ScaleRect(c.percent, c.scaleSize);
    const Rect r = o->Bounds();
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
  }
  // A text without a style scales its size; a group, its children.
  GroupObject group;
  auto* text = new TextObject;
  text->size = 12;
  text->SetRect(Rect{10, 10, 20, 20});
  group.AppendChild(text);
  group.SetRect(Rect{10, 10, 20, 20});
  // The group passes the scale on: its text goes from size 12 to 24, and the bottom from 20 to 40
  // for both.
  group.ScaleRect(200, false);
  EXPECT_EQ(text->size, 24);
  EXPECT_EQ(text->Bounds().bottom, 40);
  EXPECT_EQ(group.Bounds().bottom, 40);
}

TEST(LayoutObjectTest, OwnedHandlesGoWithTheObject) {
  // The sanitizer's leak check sees any handle left behind.
  TextObject text;
  text.SetText(NewHandle(4));
  // The object owns the handle it is given, so the second call has to release the first one. The
  // picture calls below follow the same rule.
  text.SetText(NewHandle(8));
  ImageObject image;
  image.SetPicture(NewHandle(10));
  image.SetPicture(NewHandle(12));
  image.SetDrawCache(NewHandle(3));
  std::unique_ptr<LayoutObject> copy(image.Clone());
  auto* picture = static_cast<ImageObject*>(copy.get());
  ASSERT_NE(picture->GetPicture(), nullptr);
  EXPECT_NE(picture->GetPicture(), image.GetPicture()) << "a copy holds its own picture";
  // The size 12 shows that the copy was made from the second picture, not the 10 byte one it
  // replaced.
  EXPECT_EQ(GetHandleSize(picture->GetPicture()), 12);
  EXPECT_EQ(picture->GetDrawCache(), nullptr) << "a copy has no drawing cache";
  SubFormObject subform;
  subform.SetDataHandle(NewHandle(2));
  std::unique_ptr<LayoutObject> subCopy(subform.Clone());
  EXPECT_NE(static_cast<SubFormObject*>(subCopy.get())->GetDataHandle(), nullptr);

  // A library picture owns none, and its copy starts with no use.
  LibraryImageObject library;
  Handle mine = NewHandle(6);
  library.SetPicture(mine);
  // Unlike ImageObject, this class does not take the handle, so it remains the test's own and is
  // disposed below.
  EXPECT_EQ(library.GetPicture(), nullptr);
  DisposeHandle(mine);
  library.AcquireLibraryPicture();
  library.AcquireLibraryPicture();
  EXPECT_EQ(library.GetUseCount(), 2);
  std::unique_ptr<LayoutObject> libCopy(library.Clone());
  EXPECT_EQ(static_cast<LibraryImageObject*>(libCopy.get())->GetUseCount(), 0);
  library.ReleaseLibraryPicture();
  library.ReleaseLibraryPicture();
  // One release more than there were acquires: the count must stop at 0 and not go negative.
  library.ReleaseLibraryPicture();
  EXPECT_EQ(library.GetUseCount(), 0);
  EXPECT_EQ(library.GetAcquiredPicture(), nullptr);
  // The cache is separate from the objects here and does not go with them, so it is disposed
  // explicitly, after the last release.
  DisposePictureCache();
}

}  // namespace
}  // namespace forms

#include "forms/layout/LayoutObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "forms/layout/DrawingObject.h"
#include "forms/layout/LayoutObjectClasses.h"
#include "forms/runtime/FormRecords.h"
#include "platform/Memory.h"

namespace forms {
namespace {

// The classes whose remaining answers are their own Parts', made concrete.
class PlainText : public TextObject {
 public:
  SInt32 GetTextLimit() const override { return 300; }
};
class PlainGroupBox : public GroupBoxObj {
 public:
  SInt32 GetTextLimit() const override { return 300; }
};
class PlainField : public FieldObject {
 public:
  SInt32 GetDataKind() const override { return 2; }
};
class PlainVariable : public VarObject {
 public:
  SInt16 GetObjectKind() const override { return 13; }
};
class PlainColumn : public VGridSubObjectColumn {
 public:
  SInt16 GetObjectKind() const override { return 38; }
};

// A length-prefixed copy of a text.
struct P {
  explicit P(const std::string& text) {
    bytes[0] = UInt8(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  Str255 bytes;
};

std::string Name(const LayoutObject& object) {
  Str255 name;
  object.GetName(name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

struct KindCase {
  const char* layoutClass;
  std::function<std::unique_ptr<LayoutObject>()> make;
  SInt16 objectKind;
  UInt8 recordKind;
  Size recordBytes;
};

TEST(LayoutObjectTest, EachClassReportsItsKindsAndBuildsThatRecord) {
  const KindCase cases[] = {
      {"RectObject", [] { return std::make_unique<RectObject>(); }, 1, kRectObject,
       kShapeRecordBytes},
      {"RoundRectObject", [] { return std::make_unique<RoundRectObject>(); }, 2, kRoundRectObject,
       kShapeRecordBytes},
      {"OvalObject", [] { return std::make_unique<OvalObject>(); }, 3, kOvalObject,
       kShapeRecordBytes},
      {"LineObject", [] { return std::make_unique<LineObject>(); }, 4, kLineObject,
       kShapeRecordBytes},
      {"ImageObject", [] { return std::make_unique<ImageObject>(); }, 5, kPictureObject,
       kPictureRecordBytes},
      {"LibraryImageObject", [] { return std::make_unique<LibraryImageObject>(); }, 6,
       kPictureObject, kPictureRecordBytes},
      {"TextObject", [] { return std::make_unique<PlainText>(); }, 7, kTextObject,
       kTextRecordBytes},
      {"GroupBoxObj", [] { return std::make_unique<PlainGroupBox>(); }, 8, kGroupBoxObject,
       kTextRecordBytes},
      {"MatrixObject", [] { return std::make_unique<MatrixObject>(); }, 9, kMatrixObject,
       kMatrixRecordBytes},
      {"GroupObject", [] { return std::make_unique<GroupObject>(); }, 10, kGroupObject,
       kGroupRecordBytes},
      {"SubFormObject", [] { return std::make_unique<SubFormObject>(); }, 11, kSubformObject,
       kSubformRecordBytes},
      {"FieldObject", [] { return std::make_unique<PlainField>(); }, 12, kFieldObject,
       kFieldRecordBytes},
      {"VarObject", [] { return std::make_unique<PlainVariable>(); }, 13, kVariableObject,
       kVariableRecordBytes},
      {"VGridSubObjectColumn", [] { return std::make_unique<PlainColumn>(); }, 38, kVariableObject,
       kVariableRecordBytes},
      {"VLayoutGrid", [] { return std::make_unique<VLayoutGrid>(); }, 37, kListBoxObject,
       kListBoxRecordBytes},
  };
  for (const KindCase& c : cases) {
    std::unique_ptr<LayoutObject> object = c.make();
    object->SetRect(Rect{10, 20, 30, 60});
    object->SetName(P("Box").bytes);
    EXPECT_EQ(object->GetObjectKind(), c.objectKind) << c.layoutClass;
    EXPECT_EQ(object->GetRecordKind(), c.recordKind) << c.layoutClass;
    Handle record = object->MakeObjectRecord();
    ASSERT_NE(record, nullptr) << c.layoutClass;
    EXPECT_EQ(FormObjectRecord::kind::Get(record), c.recordKind) << c.layoutClass;
    EXPECT_EQ(GetHandleSize(record), c.recordBytes) << c.layoutClass;
    const Rect r = FormObjectRecord::GetRect(record);
    EXPECT_EQ(r.top, 10) << c.layoutClass;
    EXPECT_EQ(r.right, 60) << c.layoutClass;
    Str255 name;
    FormObjectRecord::name::Get(record, name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Box")
        << c.layoutClass;
    DisposeObjectRecord(record);
  }
}

TEST(LayoutObjectTest, KindQueriesAnswerTrueOnlyForTheirOwnClass) {
  struct Case {
    const char* layoutClass;
    std::function<std::unique_ptr<LayoutObject>()> make;
    bool group, matrix, editable, field, variable, subform, listBox;
  } cases[] = {
      {"RectObject", [] { return std::make_unique<RectObject>(); }, false, false, false, false,
       false, false, false},
      {"MatrixObject", [] { return std::make_unique<MatrixObject>(); }, false, true, false, false,
       false, false, false},
      {"GroupObject", [] { return std::make_unique<GroupObject>(); }, true, false, false, false,
       false, false, false},
      {"FieldObject", [] { return std::make_unique<PlainField>(); }, false, false, true, true,
       false, false, false},
      {"VarObject", [] { return std::make_unique<PlainVariable>(); }, false, false, true, false,
       true, false, false},
      {"SubFormObject", [] { return std::make_unique<SubFormObject>(); }, false, false, false,
       false, false, true, false},
      {"VLayoutGrid", [] { return std::make_unique<VLayoutGrid>(); }, false, false, false, false,
       false, false, true},
      {"TextObject", [] { return std::make_unique<PlainText>(); }, false, false, false, false,
       false, false, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LayoutObject> o = c.make();
    EXPECT_EQ(o->IsGroupObject(), c.group) << c.layoutClass;
    EXPECT_EQ(o->IsMatrixObject(), c.matrix) << c.layoutClass;
    EXPECT_EQ(o->IsEditableObject(), c.editable) << c.layoutClass;
    EXPECT_EQ(o->IsFieldObject(), c.field) << c.layoutClass;
    EXPECT_EQ(o->IsVariableObject(), c.variable) << c.layoutClass;
    EXPECT_EQ(o->IsSubformObject(), c.subform) << c.layoutClass;
    EXPECT_EQ(o->IsListBoxLayout(), c.listBox) << c.layoutClass;
    EXPECT_FALSE(o->IsSpareKind()) << c.layoutClass;
    EXPECT_FALSE(o->IsLayoutFrame()) << c.layoutClass;
  }
}

TEST(LayoutObjectTest, TheBaseAnswersItsFixedValuesAndIgnoresTheStyleSetters) {
  RectObject rect;
  rect.SetFirstAttributeWord(0x11223344);
  rect.SetSecondAttributeWord(0x55667788);
  UInt32 first = 0, second = 0;
  SInt32 third = 99;
  rect.GetAttributeWords(&first, &second, &third);
  EXPECT_EQ(first, 0x11223344u);
  EXPECT_EQ(second, 0x55667788u);
  EXPECT_EQ(third, 0);
  EXPECT_EQ(rect.GetFirstAttributeWord(), 0x11223344u);
  EXPECT_EQ(rect.GetSecondAttributeWord(), 0x55667788u);
  EXPECT_EQ(rect.GetTextLimit(), 32000);
  SInt16 height = 0, ascent = 0;
  rect.GetLineMetrics(&height, &ascent);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(ascent, -1);
  EXPECT_EQ(rect.GetColumnCount(), 0);
  EXPECT_EQ(rect.GetSelectedColumn(), -1);
  SInt16 header = 7;
  rect.GetHeaderHeight(&header);
  EXPECT_EQ(header, 0);

  // The group's members in order, then the end.
  GroupObject group;
  group.SetFontSize(12);
  group.SetForeColor(0xFF0000);
  EXPECT_EQ(group.GetColorFlags(), 0) << "a group keeps no colours";
  OvalObject a;
  LineObject b;
  group.AddMember(&a);
  group.AddMember(&b);
  LayoutGroupIterator it(group);
  EXPECT_EQ(it.Current(), &a);
  it.Next();
  EXPECT_EQ(it.Current(), &b);
  it.Next();
  EXPECT_EQ(it.Current(), nullptr);
  it.Next();
  EXPECT_EQ(it.Current(), nullptr) << "the end is where the iterator stays";

  // Objects with text take their metrics from their font.
  PlainField field;
  field.SetFontNumber(3);
  field.SetFontSize(12);
  field.GetLineMetrics(&height, &ascent);
  EXPECT_GT(height, 0);
  EXPECT_GT(ascent, 0);
  EXPECT_GT(height, ascent);
  EXPECT_EQ(field.GetDataKind(), 2);
  EXPECT_EQ(PlainVariable().GetDataKind(), 5) << "variables answer 5 where fields compute theirs";
  EXPECT_EQ(PlainColumn().GetDataKind(), 5);
  field.SetColorFlags(6);
  EXPECT_EQ(field.GetColorFlags(), 6);
}

TEST(LayoutObjectTest, NamesKeepAtMostThirtyOneCharacters) {
  const std::string forty(40, 'n');
  Str255 name;
  name[0] = UInt8(forty.size());
  std::memcpy(name + 1, forty.data(), forty.size());
  OvalObject oval;
  oval.SetName(name);
  EXPECT_EQ(Name(oval), forty.substr(0, 31));
  Handle record = oval.MakeObjectRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(FormObjectRecord::kind::Get(record), kOvalObject);
  Str255 stored;
  FormObjectRecord::name::Get(record, stored);
  EXPECT_EQ(stored[0], 31);
  DisposeObjectRecord(record);

  oval.SetName(P("short").bytes);
  EXPECT_EQ(Name(oval), "short");

  // A library picture's name keeps 30.
  LibraryImageObject picture;
  picture.SetLibraryName(name);
  picture.GetLibraryName(stored);
  EXPECT_EQ(stored[0], 30);
}

TEST(LayoutObjectTest, TheShapeBuilderMakesOnlyShapeRecords) {
  RectObject source;
  source.SetRect(Rect{1, 2, 3, 4});
  for (UInt8 kind : {UInt8(kFieldObject), UInt8(kTextObject), UInt8(kVariableObject),
                     UInt8(kListBoxObject), UInt8(0)})
    EXPECT_EQ(DrawingObject::NewShapeRecord(source, kind), nullptr) << int(kind);
  Handle matrix = DrawingObject::NewShapeRecord(source, kMatrixObject);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(GetHandleSize(matrix), kMatrixRecordBytes);
  DisposeObjectRecord(matrix);
}

TEST(LayoutObjectTest, ScalingComputesInSixtyFourBitsAndPins) {
  RectObject rect;
  rect.SetRect(Rect{10, -20, 30000, 100});
  rect.ScaleRect(200, 300);
  EXPECT_EQ(rect.GetRect().top, 30);
  EXPECT_EQ(rect.GetRect().left, -40);
  EXPECT_EQ(rect.GetRect().bottom, 32767);
  EXPECT_EQ(rect.GetRect().right, 200);
}

TEST(LayoutObjectTest, OwnedHandlesGoWithTheObject) {
  // The sanitizer's leak check sees any handle left behind.
  {
    PlainText text;
    text.AdoptText(NewHandle(4));
    text.AdoptText(NewHandle(8));
    text.SetAttributeHandle(NewHandle(2));
    text.SetAttributeHandle(NewHandle(2));
    ImageObject image;
    image.AdoptPicture(NewHandle(10));
    image.SetPictureAttribute(0xABCD);
    EXPECT_EQ(image.GetPictureAttribute(), 0xABCDu);
    EXPECT_EQ(image.GetPictureOption(), 0);
  }
  // Without a library, a library picture shows its own picture.
  LibraryImageObject picture;
  Handle own = NewHandle(6);
  picture.AdoptPicture(own);
  picture.SetLibraryAttribute(3);
  EXPECT_EQ(picture.FindPicture(), own);
}

}  // namespace
}  // namespace forms

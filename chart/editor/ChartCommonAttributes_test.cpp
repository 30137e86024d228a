// The common attributes of a selection: agreeing objects give their value,
// differing ones the query's mixed value, objects without the attribute are
// skipped (status 2 when none has it), groups are searched through their
// members except by the type code and user value, paints agree by kind and
// shade or pattern, and text styles combine font, size, face and colour.
#include "chart/editor/ChartCommonAttributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart/editor/ChartAttributesTestSupport.h"
#include "chart/editor/ChartFieldRefs.h"

namespace {

using chart::test::DocBox;
using chart::test::Pt;

// Adds setters that change one attribute of an object already built, so a test can make two
// objects differ in exactly the attribute it asks about.
class CommonAttributesTest : public chart::test::ChartAttributesTest {
 public:
  void SetPenWidth(Handle object, SInt16 width) {
    // The whole pen is read and written back so that its paint survives. The offset follows the
    // same rule as PenOffsetOf: a text block's pen is its frame.
    ChartPen pen = Pen(object);
    pen.width = width;
    ObjSetPen(object, ObjectKind(object) == kChartTextObject ? chartobj::kFramePen : chartobj::kPen,
              pen);
  }
  // Replaces the whole paint, so nothing of an earlier fill remains. For kind 1 the first pattern
  // byte also feeds the shade level, which the shade rows of the paint test rely on.
  void SetFill(Handle object, UInt8 kind, SInt32 color, UInt8 firstPatternByte) {
    ChartPaint paint;
    paint.kind = kind;
    paint.color = color;
    paint.pattern[0] = firstPatternByte;
    ObjSetPaint(object, chartobj::kFill, paint);
  }
  void SetFace(Handle text, SInt32 start, SInt32 end, Style face) {
    TextStyle style;
    style.tsFace = face;
    // The style call works on the selection, so the range is selected first. doFace limits the
    // change to the face; the other fields of style are not applied.
    ChartTESetSelect(area(), false, start, end, TextOf(text));
    ChartTESetStyle(area(), false, doFace, &style, TextOf(text));
  }
};

TEST_F(CommonAttributesTest, LineWidthsAgreeAcrossKindsAndSkipObjectsWithoutAPen) {
  Handle rect = Add(Rect(DocBox(40, 0, 20, 20)));
  Handle line = Add(Line(Pt(10, 0), Pt(0, 30)));
  SetPenWidth(rect, 1024);
  SetPenWidth(line, 1024);
  SInt16 width = 0;
  EXPECT_EQ(CommonLineWidth(area(), &width, Document()), kChartCommonAgree);
  EXPECT_EQ(width, 1024);
  // Pictures carry no pen.
  Add(Bare(kChartPictureObject, DocBox(60, 0, 50, 10)));
  // The picture must neither break the agreement nor turn the status into none.
  EXPECT_EQ(CommonLineWidth(area(), &width, Document()), kChartCommonAgree);
  EXPECT_EQ(width, 1024);
  // A text block's frame is its pen.
  Handle text = Add(Text("Q7", DocBox(80, 0, 70, 30)));
  SetPenWidth(text, 2048);
  // The frame's 2048 against the 1024 of the other two makes the answer mixed.
  EXPECT_EQ(CommonLineWidth(area(), &width, Document()), kChartCommonMixed);
  EXPECT_EQ(width, -1);
}

TEST_F(CommonAttributesTest, EachQueryGivesItsMixedValueAndStatusTwoWithoutCarriers) {
  // Two rectangles, two lines and two text blocks that differ in every
  // attribute; and a document of pictures only.
  Handle r1 = Add(Rect(DocBox(40, 0, 20, 20), 1024));
  // The last argument is the corner radius, so 1024 against 2048 is the difference that query has
  // to find.
  Handle r2 = Add(Rect(DocBox(40, 30, 20, 50), 2048));
  // These fills differ in kind as well as colour, which serves the fill paint and the fill colour
  // rows together.
  SetFill(r1, 1, 0x0000FF, 0);
  SetFill(r2, 2, 0x00FF00, 0x55);
  Handle l1 = Add(Line(Pt(10, 0), Pt(0, 30)));
  Handle l2 = Add(Line(Pt(10, 40), Pt(0, 60)));
  ObjSet8(l1, chartobj::kArrowEnds, 1);
  ObjSet8(l2, chartobj::kArrowEnds, 3);
  ChartPen pen = Pen(l2);
  // Only the second line's pen is changed; colour and width then differ from the first line's and
  // from the other pens in the document.
  pen.paint.color = 0x123456;
  pen.width = 4096;
  ObjSetPen(l2, chartobj::kPen, pen);
  Handle t1 = Add(Text("left", DocBox(80, 0, 70, 30)));
  Handle t2 = Add(Text("right", DocBox(80, 40, 70, 70)));
  ChartTESetAlignment(area(), false, teFlushRight, TextOf(t2));
  // One angle of 30 among objects at 0 is enough to make the rotation mixed.
  SetObjectAngle(t1, 30);
  (void)t1;

  // A separate array outside the document: its one picture has an angle and a type code but none
  // of the other attributes in the table.
  Handle pictures = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 0, &pictures), noErr);
  Handle picture = Bare(kChartPictureObject, DocBox(10, 0, 0, 10));
  ASSERT_EQ(AppendObjectToArray(area(), picture, pictures), noErr);

  struct Case {
    const char* name;
    // Brings the queries to one signature. Those with a narrower out type go through a local,
    // since they cannot write through an SInt32 pointer.
    std::function<SInt16(Handle, SInt32*)> query;
    SInt32 mixed;
  } cases[] = {
      {"corner radius", [&](Handle a, SInt32* v) { return CommonCornerRadius(area(), v, a); }, -1},
      {"arrow ends",
       [&](Handle a, SInt32* v) {
         SInt16 s = 0;
         const SInt16 status = CommonArrowEnds(area(), &s, a);
         *v = s;
         return status;
       },
       -1},
      {"line width",
       [&](Handle a, SInt32* v) {
         SInt16 s = 0;
         const SInt16 status = CommonLineWidth(area(), &s, a);
         *v = s;
         return status;
       },
       -1},
      {"pen colour", [&](Handle a, SInt32* v) { return CommonPenColor(area(), v, a); }, -3},
      {"fill colour", [&](Handle a, SInt32* v) { return CommonFillColor(area(), v, a); }, -3},
      {"fill paint kind",
       [&](Handle a, SInt32* v) {
         ChartPaint p;
         const SInt16 status = CommonFillPaint(area(), &p, a);
         *v = p.kind;
         return status;
       },
       255},
      {"text alignment",
       [&](Handle a, SInt32* v) {
         SInt16 s = 0;
         const SInt16 status = CommonTextAlignment(area(), &s, a);
         *v = s;
         return status;
       },
       -128},
      {"rotation",
       [&](Handle a, SInt32* v) {
         SInt16 s = 0;
         const SInt16 status = CommonRotation(area(), &s, a);
         *v = s;
         return status;
       },
       0},
      {"type code",
       [&](Handle a, SInt32* v) {
         SInt16 s = 0;
         const SInt16 status = CommonTypeCode(area(), &s, a);
         *v = s;
         return status;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 12345 is none of the mixed values in the table, so a query that left its out value alone
    // would fail the next check.
    SInt32 value = 12345;
    EXPECT_EQ(c.query(Document(), &value), kChartCommonMixed);
    EXPECT_EQ(value, c.mixed);
    value = 12345;
    const SInt16 status = c.query(pictures, &value);
    // The lone picture agrees with itself on these two, so the value is its own and is not
    // compared with the mixed value.
    if (std::string(c.name) == "rotation" || std::string(c.name) == "type code") {
      EXPECT_EQ(status, kChartCommonAgree);  // every object carries these
    } else {
      EXPECT_EQ(status, kChartCommonNone);
      EXPECT_EQ(value, c.mixed);
    }
  }
  // The array does not belong to the document, so the test has to dispose of it itself.
  DisposeObjectArray(area(), &pictures);
}

TEST_F(CommonAttributesTest, PaintsAgreeByKindAndShadeOrPatternNeverByColour) {
  // The bytes are the first of each pattern, and the rest stay at their defaults, so that byte
  // alone separates 0x55 from 0xAA. The last row has two identical fills and still expects mixed,
  // because kind 7 has no rule for agreeing.
  struct Case {
    const char* name;
    UInt8 kind1, kind2;
    SInt32 color1, color2;
    UInt8 byte1, byte2;
    SInt16 status;
  } cases[] = {
      {"same pattern, other colours", 2, 2, 0x0000FF, 0x00FF00, 0x55, 0x55, kChartCommonAgree},
      {"other patterns", 2, 2, 0, 0, 0x55, 0xAA, kChartCommonMixed},
      {"same shade, other colours", 1, 1, 0x0000FF, 0x00FF00, 0x10, 0x10, kChartCommonAgree},
      {"other shades", 1, 1, 0, 0, 0x10, 0x20, kChartCommonMixed},
      {"no paint, whatever the bytes", 0, 0, 1, 2, 3, 4, kChartCommonAgree},
      {"other kinds", 1, 2, 0, 0, 0, 0, kChartCommonMixed},
      {"a kind no paint has", 7, 7, 0, 0, 0, 0, kChartCommonMixed},
  };
  Handle r1 = Add(Rect(DocBox(40, 0, 20, 20)));
  Handle r2 = Add(Rect(DocBox(40, 30, 20, 50)));
  // Both rectangles are reused; each row overwrites both fills completely, so the order of the
  // rows does not matter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFill(r1, c.kind1, c.color1, c.byte1);
    SetFill(r2, c.kind2, c.color2, c.byte2);
    ChartPaint paint;
    EXPECT_EQ(CommonFillPaint(area(), &paint, Document()), c.status);
    if (c.status == kChartCommonAgree) {
      EXPECT_EQ(paint.kind, c.kind1);
      // In the rows with different colours this shows which object the answer came from: 0x0000FF
      // belongs to the first rectangle.
      EXPECT_EQ(paint.color, c.color1);  // the first object's paint
    } else {
      EXPECT_EQ(paint.kind, 255);
    }
  }
}

TEST_F(CommonAttributesTest, ARotatedImageAnswersItsPaintKindShadeAndColour) {
  Handle image = Add(Bare(kChartRotatedImageObject, DocBox(40, 0, 20, 20)));
  ObjSet8(image, chartobj::kImagePaintKind, 1);
  ObjSet16(image, chartobj::kImageShade, 5000);
  ObjSet32(image, chartobj::kImageColor, 0x00FF00);
  Handle rect = Add(Rect(DocBox(40, 30, 20, 50)));
  // The rectangle keeps its fill as a ChartPaint and the image keeps loose fields, so agreement
  // here means that both layouts are read into equal paints.
  ChartPaint fill;
  fill.kind = 1;
  fill.SetShade(5000);
  fill.color = 0x00FF00;
  ObjSetPaint(rect, chartobj::kFill, fill);
  ChartPaint paint;
  EXPECT_EQ(CommonFillPaint(area(), &paint, Document()), kChartCommonAgree);
  EXPECT_EQ(paint.Shade(), 5000);
  SInt32 color = 0;
  EXPECT_EQ(CommonFillColor(area(), &color, Document()), kChartCommonAgree);
  EXPECT_EQ(color, 0x00FF00);
  // Only the shade changes, from 5000 to 2500; the kind is still 1 on both sides, so the mixed
  // answer can come from the shade alone.
  ObjSet16(image, chartobj::kImageShade, 2500);
  EXPECT_EQ(CommonFillPaint(area(), &paint, Document()), kChartCommonMixed);
}

TEST_F(CommonAttributesTest, GroupsAreSearchedThroughTheirMembersAtEveryDepth) {
  Handle a = Rect(DocBox(40, 0, 20, 20));
  Handle b = Rect(DocBox(40, 30, 20, 50));
  // 90 and -270 are the same direction: the query adds 360 to the negative one and compares 90
  // with 90.
  SetObjectAngle(a, 90);
  SetObjectAngle(b, -270);
  Handle inner = Group({b});
  SetObjectAngle(inner, 45);  // a group's own angle is not asked
  // The second rectangle now lies two groups deep. Had the inner group's 45 been asked, the
  // rotation below would be mixed.
  Handle outer = Add(Group({a, inner}));
  SInt16 angle = 0;
  EXPECT_EQ(CommonRotation(area(), &angle, Document()), kChartCommonAgree);
  EXPECT_EQ(angle, 90);
  // A member that differs ends the walk as any object does.
  ObjSet32(a, chartobj::kCornerRadius, 1024);
  ObjSet32(b, chartobj::kCornerRadius, 2048);
  // This radius equals the first member's 1024, so the difference can only come from the 2048
  // inside the inner group.
  Add(Rect(DocBox(80, 0, 60, 20), 1024));
  SInt32 radius = 0;
  EXPECT_EQ(CommonCornerRadius(area(), &radius, Document()), kChartCommonMixed);
  // The type code and the user value stop at the top level.
  SInt16 code = 0;
  SInt32 user = 0;
  // Selects the outer group alone; the rectangle added last would otherwise bring a second type
  // code into the answer.
  Select({0});
  EXPECT_EQ(CommonTypeCode(area(), &code, Selected()), kChartCommonAgree);
  EXPECT_EQ(code, 11);
  ObjSet32(a, chartobj::kUserValue, 7);
  // The group holds 3 and its member 7, so an answer of 3 with status agree shows that the members
  // were not read.
  ObjSet32(outer, chartobj::kUserValue, 3);
  EXPECT_EQ(CommonUserValue(area(), &user, Selected(), kChartCommonNone), kChartCommonAgree);
  EXPECT_EQ(user, 3);
}

TEST_F(CommonAttributesTest, UserValuesCombineAcrossArraysThroughThePreviousStatus) {
  Handle a = Add(Rect(DocBox(40, 0, 20, 20)));
  Handle b = Add(Rect(DocBox(40, 30, 20, 50)));
  ObjSet32(a, chartobj::kUserValue, 5);
  ObjSet32(b, chartobj::kUserValue, 5);
  SInt32 value = 0;
  EXPECT_EQ(CommonUserValue(area(), &value, Document(), kChartCommonNone), kChartCommonAgree);
  EXPECT_EQ(value, 5);
  // The second array stands for a further set of objects whose answer has to be merged with the
  // first one's.
  Handle other = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 0, &other), noErr);
  Handle c = Rect(DocBox(40, 60, 20, 80));
  ObjSet32(c, chartobj::kUserValue, 6);
  ASSERT_EQ(AppendObjectToArray(area(), c, other), noErr);
  // value still holds 5 from the query above, and the agree status passed in makes it the
  // reference. The 6 in this array differs from it, so the out value drops to 0.
  EXPECT_EQ(CommonUserValue(area(), &value, other, kChartCommonAgree), kChartCommonMixed);
  EXPECT_EQ(value, 0);
  value = 0;
  // This array has one object and would agree on 6 by itself; the earlier mixed status must win
  // all the same.
  EXPECT_EQ(CommonUserValue(area(), &value, other, kChartCommonMixed), kChartCommonMixed);
  DisposeObjectArray(area(), &other);
}

TEST_F(CommonAttributesTest, TextStylesCombineFontSizeFaceAndColour) {
  // Both texts are four characters long, so the range 0 to 4 used below covers each block
  // completely.
  Handle t1 = Add(Text("bold", DocBox(80, 0, 70, 30)));
  Handle t2 = Add(Text("both", DocBox(60, 0, 50, 30)));
  // In bits, bold is 1 and italic 2. The first row gives 1 & 3 = 1, which is bold; the second
  // gives 0 & 2 = 0, which is reported as 0x8000.
  struct Case {
    const char* name;
    Style face1, face2;
    UInt16 face;
  } cases[] = {
      {"bold and bold italic: the intersection", bold, Style(bold | italic), bold},
      {"plain and italic: nothing shared", 0, italic, 0x8000},
      {"the same face", underline, underline, underline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFace(t1, 0, 4, c.face1);
    SetFace(t2, 0, 4, c.face2);
    ChartCommonStyle style;
    // The status stays agree even in the row whose face is mixed, since it only says that text was
    // found.
    EXPECT_EQ(CommonTextStyle(area(), &style, Document()), kChartCommonAgree);
    EXPECT_EQ(style.face, c.face);
    EXPECT_NE(style.font, -1);
    EXPECT_NE(style.size, -1);
    EXPECT_EQ(style.color, 0);
  }
  // One block whose characters differ in size gives -1 for the size.
  TextStyle big;
  big.tsSize = 24;
  // Only the first two of the four characters get size 24, so the block disagrees with itself
  // before any other block is compared.
  ChartTESetSelect(area(), false, 0, 2, TextOf(t2));
  ChartTESetStyle(area(), false, doSize, &big, TextOf(t2));
  ChartCommonStyle summary;
  TextStyleSummary(area(), true, &summary, TextOf(t2));
  EXPECT_EQ(summary.size, -1);
  EXPECT_NE(summary.font, -1);
  // A different colour goes to -3.
  TextStyle red;
  red.tsColor = RGBColor{0xFFFF, 0, 0};
  // The whole of the first block turns red while the second keeps colour 0, so the difference lies
  // between blocks, not within one.
  ChartTESetSelect(area(), false, 0, 4, TextOf(t1));
  ChartTESetStyle(area(), false, doColor, &red, TextOf(t1));
  ChartCommonStyle style;
  EXPECT_EQ(CommonTextStyle(area(), &style, Document()), kChartCommonAgree);
  EXPECT_EQ(style.color, -3);
  // The mixed size comes from the second block alone and must survive being combined with the
  // first block's uniform size.
  EXPECT_EQ(style.size, -1);
}

TEST_F(CommonAttributesTest, ReferenceFormatsMustAgreeWithinAndAcrossBlocks) {
  // Adds one reference with the given format at the start of the text. An ASSERT in here leaves
  // only the lambda, not the test.
  auto addReference = [&](Handle text, const std::string& format) {
    Handle ref = nullptr;
    ASSERT_EQ(NewFieldReference(area(), 1, 2, 0, 0, &ref), noErr);
    HUnlock(ref);  // a new reference is locked, and a locked block cannot grow
    SetFieldRefFormat(area(), SInt32(format.size()), format.data(), ref);
    // The insertion works on a copy of the object's parts, so whatever it changes there has to be
    // stored back into the object afterwards.
    ChartTextParts parts = TextObjectParts(text);
    ChartTESetSelect(area(), false, 0, 0, parts.textRecord);
    InsertFieldRef(area(), false, ref, 3, "[F]", &parts);
    StoreTextObjectParts(parts, text);
  };
  auto format = [&](SInt16* status) {
    Str255 out = {0};
    *status = CommonReferenceFormat(area(), out, Document());
    // The answer is a Pascal string: byte 0 is the length and the characters start at byte 1.
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
  };
  // This block stays in the document throughout, so the later agreement also shows that a block
  // without references is skipped.
  Handle plain = Add(Text("no references", DocBox(20, 0, 10, 60)));
  (void)plain;
  SInt16 status = 0;
  EXPECT_EQ(format(&status), "");
  EXPECT_EQ(status, kChartCommonNone);
  Handle two = Add(Text("two", DocBox(40, 0, 30, 60)));
  addReference(two, "0.00");
  addReference(two, "0.00");
  // The block sits in a group, so its format is found only if the walk descends to the members.
  Handle one = Add(Group({Text("one", DocBox(60, 0, 50, 60))}));
  addReference(ObjectArrayAt(ObjectMembers(one), 0), "0.00");
  EXPECT_EQ(format(&status), "0.00");
  EXPECT_EQ(status, kChartCommonAgree);
  // A block whose own references differ makes the answer mixed.
  addReference(two, "#");
  // The first block now holds "0.00" and "#", so it is mixed before the grouped block is reached,
  // and the out string must be empty.
  EXPECT_EQ(format(&status), "");
  EXPECT_EQ(status, kChartCommonMixed);
}

TEST_F(CommonAttributesTest, WithoutTextBlocksTheStyleIsLeftAsItWas) {
  Add(Rect(DocBox(40, 0, 20, 20)));
  // Four distinct values that no query would produce here, so a write to any checked field would
  // show.
  ChartCommonStyle style{7, 8, 9, 10};
  EXPECT_EQ(CommonTextStyle(area(), &style, Document()), kChartCommonNone);
  EXPECT_EQ(style.font, 7);
  EXPECT_EQ(style.color, 10);
}

}  // namespace

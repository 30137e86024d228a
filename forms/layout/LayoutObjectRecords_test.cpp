// The records the layout objects build for the run time, and the objects
// read from blocks of the compact form format.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/layout/LayoutObjectClasses.h"
#include "forms/layout/LayoutTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/system/StyleSheets.h"
#include "platform/DamagedInputs.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"

namespace forms {
namespace {

using layout_test::Name;
using layout_test::P;
using test::ChunkBytes;

// The name is a Pascal string: its first byte is the length and the characters start at the
// second.
std::string RecordName(Handle record) {
  Str255 name;
  FormObjectRecord::name::Get(record, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The record's rect is always in order, so the slope needs a flag of its own. It is 1 when just
// one of the two extents runs backwards; up and left reverses both and gives 0 again. A horizontal
// line at 10 with pen height 3 gets bottom 13, a vertical one at 5 with pen width 2 gets right 7,
// and a look option leaves the rect unwidened.
TEST(LayoutRecordsTest, LinesKeepTheirDirectionAndZeroWidthLinesAreWidened) {
  const struct {
    const char* what;
    Rect drawn;
    SInt16 lookOption;
    UInt8 direction;
    Rect record;
  } cases[] = {
      {"horizontal, pen height 3", {10, 5, 10, 50}, 0, 0, {10, 5, 13, 50}},
      {"vertical, pen width 2", {10, 5, 40, 5}, 0, 0, {10, 5, 40, 7}},
      {"down and left", {10, 50, 40, 5}, 0, 1, {10, 5, 40, 50}},
      {"up and right", {40, 5, 10, 50}, 0, 1, {10, 5, 40, 50}},
      {"up and left", {40, 50, 10, 5}, 0, 0, {10, 5, 40, 50}},
      {"horizontal with a look option", {10, 5, 10, 50}, 1, 0, {10, 5, 10, 50}},
  };
  for (const auto& c : cases) {
    LineObject line;
    line.SetRect(c.drawn);
    // The two pen sizes differ so that widening by the wrong one would show.
    line.penWidth = 2;
    line.penHeight = 3;
    line.SetLookOption(c.lookOption);
    Handle record = line.MakeObjectRecord();
    ASSERT_NE(record, nullptr) << c.what;
    EXPECT_EQ(ShapeObjectRecord::lineDirection::Get(record), c.direction) << c.what;
    const Rect r = FormObjectRecord::GetRect(record);
    EXPECT_EQ(r.top, c.record.top) << c.what;
    EXPECT_EQ(r.left, c.record.left) << c.what;
    EXPECT_EQ(r.bottom, c.record.bottom) << c.what;
    EXPECT_EQ(r.right, c.record.right) << c.what;
    DisposeObjectRecord(record);
  }
}

TEST(LayoutRecordsTest, ShapeRecordsCarryPatternsColoursOptionsAndTheLook) {
  // The hook only has to answer something that is not null; the address of a static stays valid
  // after the call returns.
  GetLayoutObjectHooks().lookHandler = [](SInt16) -> void* {
    static int handler;
    return &handler;
  };
  // Both states of the frame are tried because the border pattern doubles as the sign for no
  // border.
  for (UInt8 framed : {UInt8(0), UInt8(1)}) {
    OvalObject oval;
    // Top 40 and left 30 lie beyond bottom 10 and right 5, so the record must exchange both pairs.
    oval.SetRect(Rect{40, 30, 10, 5});
    oval.SetName(P("Ring").bytes);
    std::memset(oval.fillPattern, 0x55, 8);
    std::memset(oval.borderPattern, 0xAA, 8);
    oval.framed = framed;
    oval.filled = 1;
    oval.hairline = 1;
    oval.penWidth = 4;
    oval.SetColors(0x123456, 0x654321);
    oval.recordOptionA = 0x0F;
    oval.recordOptionB = 2;
    oval.hidden = 1;
    // The look is 3 and the option 6, different on purpose: the record's look number has to be the
    // option.
    SetObjectLook(&oval, 3);
    oval.SetLookOption(6);
    Handle record = oval.MakeObjectRecord();
    ASSERT_NE(record, nullptr);
    const Rect r = FormObjectRecord::GetRect(record);
    EXPECT_EQ(r.top, 10) << "the rect is put in order";
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(r.right, 30);
    UInt8 fill[8], border[8];
    ShapeObjectRecord::fillPattern::Get(record, fill);
    ShapeObjectRecord::borderPattern::Get(record, border);
    EXPECT_EQ(fill[0], 0x55);
    if (framed) {
      EXPECT_EQ(border[0], 0xAA);
    } else {
      // Without a frame the first four bytes of the pattern are replaced by 1, 2, 3, 4, while the
      // last four keep the object's pattern. Code that reads the pattern from a record must check
      // for the marker first.
      const UInt8 marker[4] = {0x01, 0x02, 0x03, 0x04};
      EXPECT_EQ(std::memcmp(border, marker, 4), 0) << "no border: the marker";
      EXPECT_EQ(border[4], 0xAA);
    }
    EXPECT_EQ(ShapeObjectRecord::filled::Get(record), 1);
    EXPECT_EQ(ShapeObjectRecord::hairline::Get(record), 1);
    EXPECT_EQ(ShapeObjectRecord::penWidth::Get(record), 4);
    EXPECT_EQ(ShapeObjectRecord::foreColor::Get(record), 0x123456);
    EXPECT_EQ(ShapeObjectRecord::backColor::Get(record), 0x654321);
    EXPECT_EQ(FormObjectRecord::resizeOptions::Get(record), 0x0F);
    EXPECT_EQ(FormObjectRecord::rowCondition::Get(record), 2);
    // The flags field is masked, so other bits in it don't affect this check.
    EXPECT_EQ(FormObjectRecord::flags::Get(record) & FormObjectRecord::kHiddenFlag,
              FormObjectRecord::kHiddenFlag);
    EXPECT_NE(ShapeObjectRecord::lookHandler::Get(record), nullptr);
    EXPECT_EQ(ShapeObjectRecord::lookNumber::Get(record), 6);
    EXPECT_EQ(RecordName(record), "Ring");
    DisposeObjectRecord(record);
  }
  // Without look and option the record names no handler.
  RectObject plain;
  Handle record = plain.MakeObjectRecord();
  EXPECT_EQ(ShapeObjectRecord::lookHandler::Id(record), 0);
  DisposeObjectRecord(record);
  // The hook is global and must not reach later tests. The matrix below is built without it, and
  // its look number is recorded all the same.
  GetLayoutObjectHooks().lookHandler = nullptr;

  MatrixObject matrix;
  // A new matrix starts with a count of 2; the counts set next differ, so rows and columns can't
  // be exchanged unnoticed.
  EXPECT_EQ(matrix.countA, 2);
  matrix.countA = 3;
  matrix.countB = 5;
  matrix.SetLookOption(1);
  Handle grid = matrix.MakeObjectRecord();
  EXPECT_EQ(ShapeObjectRecord::matrixRows::Get(grid), 3);
  EXPECT_EQ(ShapeObjectRecord::matrixColumns::Get(grid), 5);
  EXPECT_EQ(ShapeObjectRecord::matrixLookNumber::Get(grid), 1);
  DisposeObjectRecord(grid);
}

TEST(LayoutRecordsTest, PictureRecordsTakeThePictureAndAFreshNumber) {
  ImageObject image;
  Handle picture = NewHandle(20);
  image.SetPicture(picture);
  image.drawMode = 1;
  image.pictureOptionA = 7;
  image.pictureOptionB = 8;
  Handle first = image.MakeObjectRecord();
  ASSERT_NE(first, nullptr);
  // The slot gives back the very same handle, which shows that the picture is moved and not
  // copied. The test therefore doesn't dispose of it separately.
  EXPECT_EQ(PictureObjectRecord::picture::GetHandle(first), picture);
  EXPECT_EQ(image.GetPicture(), nullptr) << "the record owns the picture now";
  EXPECT_EQ(PictureObjectRecord::transparent::Get(first), 1);
  EXPECT_EQ(PictureObjectRecord::pictByte102::Get(first), 7);
  EXPECT_EQ(PictureObjectRecord::pictByte104::Get(first), 8);
  // Building again from the emptied object still works: the second record has a number of its own
  // but no picture, so its slot id is 0.
  Handle second = image.MakeObjectRecord();
  EXPECT_NE(PictureObjectRecord::uniqueNumber::Get(first),
            PictureObjectRecord::uniqueNumber::Get(second));
  EXPECT_EQ(PictureObjectRecord::picture::Id(second), 0);
  DisposeObjectRecord(first);
  DisposeObjectRecord(second);

  LibraryImageObject library;
  library.SetLibraryPictureId(-12);
  library.SetLibraryPictureName(P("Logo").bytes);
  // A library picture is recorded by id and name with an empty picture slot. The id is negative to
  // show that its sign survives.
  Handle record = library.MakeObjectRecord();
  EXPECT_EQ(FormObjectRecord::kind::Get(record), kLibraryPictureObject);
  EXPECT_EQ(PictureObjectRecord::libraryId::Get(record), -12);
  Str255 name;
  PictureObjectRecord::libraryName::Get(record, name);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Logo");
  EXPECT_EQ(PictureObjectRecord::picture::Id(record), 0);
  DisposeObjectRecord(record);
}

using TextRecordsTest = layout_test::AppResourcesTest;

// The fixture supplies the string resources. A text of the form colon, list, comma, item is
// replaced by that string, so :803,24 becomes Line, while a lone colon or a reference without a
// comma is recorded as it stands.
TEST_F(TextRecordsTest, StringReferencesAreResolvedWhenTheRecordIsBuilt) {
  const struct {
    const char* text;
    const char* recorded;
  } cases[] = {
      {":803,24", "Line"},  // the looks' sample item
      {":", ":"},
      {"plain", "plain"},
      {":803", ":803"},
  };
  // A new object is made for each case because building the record takes the text out of it.
  for (const auto& c : cases) {
    TextObject text;
    text.SetTextFromPString(P(c.text).bytes);
    text.font = 3;
    text.size = 11;
    text.face = 2;
    text.justification = -1;
    text.filled = 1;
    text.SetColors(5, 6);
    Handle record = text.MakeObjectRecord();
    ASSERT_NE(record, nullptr) << c.text;
    // The handle holds the characters without a length byte, so its size is the length of the
    // text.
    Handle h = TextObjectRecord::text::GetHandle(record);
    ASSERT_NE(h, nullptr) << c.text;
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), c.recorded) << c.text;
    EXPECT_EQ(text.GetText(), nullptr) << "the text moved into the record";
    EXPECT_EQ(TextObjectRecord::fontNumber::Get(record), 3);
    EXPECT_EQ(TextObjectRecord::fontSize::Get(record), 11);
    EXPECT_EQ(TextObjectRecord::fontStyle::Get(record), 2);
    EXPECT_EQ(TextObjectRecord::justification::Get(record), -1);
    EXPECT_EQ(TextObjectRecord::opaque::Get(record), 1);
    EXPECT_EQ(TextObjectRecord::backColor::Get(record), 6);
    DisposeObjectRecord(record);
  }
}

// Both the leading colon and the comma are required. The digits after the comma may be absent, in
// which case the item is 0, as in the case of :1, with nothing behind it.
TEST(LayoutRecordsTest, ParseStringReferenceTakesTwoNumbers) {
  const struct {
    const char* text;
    bool parsed;
    SInt16 list, item;
  } cases[] = {{":803,24", true, 803, 24},
               {":1,", true, 1, 0},
               {"803,24", false, 0, 0},
               {":803", false, 0, 0},
               {"", false, 0, 0}};
  for (const auto& c : cases) {
    SInt16 list = 0, item = 0;
    EXPECT_EQ(ParseStringReference(P(c.text).bytes, &list, &item), c.parsed) << c.text;
    // The numbers are checked only for parsed texts, as nothing is promised about them after a
    // refusal.
    if (!c.parsed) continue;
    EXPECT_EQ(list, c.list) << c.text;
    EXPECT_EQ(item, c.item) << c.text;
  }
}

TEST(LayoutRecordsTest, StylesRescaleATextButNotAGroupBox) {
  // Style 0 is the default style sheet of the resources; without one the
  // lookup gives font 1, size 0 and its line height.
  TextObject text;
  text.font = 3;
  text.size = 24;
  text.SetRect(Rect{0, 0, 100, 50});
  // The line height of the plain font is measured before the style is set, since the expected
  // bottom depends on both heights.
  const SInt16 before = [&] {
    SInt16 h = 0, b = 0;
    text.GetTextMetrics(&h, &b);
    return h;
  }();
  text.SetTextStyle(1);
  EXPECT_EQ(text.textStyle, 1);
  const SInt16 now = text.lineHeight;
  // The rect shrinks by the difference in height for each whole line it held. Were the heights 30
  // and 16, the rect of 100 would hold three lines and the bottom would become 100 - 14 * 3 = 58.
  // With equal heights there is no change to check, and a height of zero must not be divided by.
  if (now != before && before > 0) {
    EXPECT_EQ(text.Bounds().bottom, 100 - (before - now) * (100 / before));
  }
  GroupBoxObj box;
  box.SetRect(Rect{0, 0, 100, 50});
  box.SetTextFromPString(P("Title").bytes);
  // A value is planted in the cache so that its clearing can be seen.
  box.cachedTitleValue = 9;
  box.SetTextFromPString(P("Other").bytes);
  EXPECT_EQ(box.cachedTitleValue, 0) << "a new text clears the cached measure";
  box.SetTextStyle(1);
  // The group box takes over the style's line height but keeps its rect, because its size is that
  // of the frame and not of the lines of text.
  EXPECT_EQ(box.Bounds().bottom, 100);
  EXPECT_EQ(box.lineHeight, now);
  // Setting a font or a size drops the style.
  text.SetFont(4);
  // A style of -1 means none, so a font set by hand is not overruled by the style.
  EXPECT_EQ(text.textStyle, -1);
}

TEST(LayoutRecordsTest, SubformAndGroupRecords) {
  SubFormObject subform;
  subform.SetRect(Rect{0, 0, 100, 200});
  subform.subformFlags = 0x1A00;
  subform.subformTable = -3;
  subform.scrollOptionA = 12;
  subform.scrollOptionB = 14;
  subform.pagingFlag = 1;
  subform.SetListFormName(P("List").bytes);
  subform.SetDetailFormName(P("Detail").bytes);
  // GetRect answers the area the subform covers, 16 more at the bottom than its stored 100; the
  // record is built from the stored rect.
  Rect covered;
  subform.GetRect(&covered);
  EXPECT_EQ(covered.bottom, 116);
  Handle record = subform.MakeObjectRecord();
  // Only the high byte of the flag word reaches the record: 0x1A00 becomes 0x1A.
  EXPECT_EQ(SubformObjectRecord::subformFlags::Get(record), 0x1A);
  EXPECT_EQ(SubformObjectRecord::source::Get(record), -3);
  EXPECT_EQ(SubformObjectRecord::rowDoubleClickAction::Get(record), 12);
  EXPECT_EQ(SubformObjectRecord::emptyDoubleClickAction::Get(record), 14);
  EXPECT_EQ(SubformObjectRecord::selectionMode::Get(record), 1);
  Str255 name;
  SubformObjectRecord::listFormName::Get(record, name);
  // The two names have different lengths, 4 for List and 6 for Detail, so the length byte is
  // enough to tell them apart.
  EXPECT_EQ(name[0], 4);
  SubformObjectRecord::secondFormName::Get(record, name);
  EXPECT_EQ(name[0], 6);
  EXPECT_EQ(FormObjectRecord::GetRect(record).bottom, 100) << "the record keeps the rect";
  DisposeObjectRecord(record);

  GroupObject group;
  // The child is there to show that the group's record doesn't list it: the members slot stays 0.
  group.AppendChild(new RectObject);
  group.SetName(P("G").bytes);
  group.hidden = 1;
  Handle g = group.MakeObjectRecord();
  EXPECT_EQ(FormObjectRecord::kind::Get(g), kGroupObject);
  EXPECT_EQ(GroupObjectRecord::groupMembers::Id(g), 0) << "children are the reader's";
  EXPECT_EQ(RecordName(g), "G");
  DisposeObjectRecord(g);
}

TEST(LayoutRecordsTest, FontTablesRemapTextsWithoutAStyle) {
  // Two entries of 64 bytes: 3 -> 9, 3 -> 11 (the first counts), 4 -> 12.
  std::vector<UInt8> table(2 + 3 * 64, 0);
  // The count is a big-endian word at the start, so its low byte is the second byte of the table.
  table[1] = 3;
  // An entry holds the font to replace in its first word and the new font in its last, at offset
  // 62; the bytes between stay zero here.
  auto entry = [&](int i, UInt16 from, UInt16 to) {
    UInt8* e = table.data() + 2 + i * 64;
    e[0] = UInt8(from >> 8);
    e[1] = UInt8(from);
    e[62] = UInt8(to >> 8);
    e[63] = UInt8(to);
  };
  entry(0, 3, 9);
  entry(1, 3, 11);
  entry(2, 4, 12);
  // Font 5 has no entry and stays, and a font under style 2 is left alone although 3 is in the
  // table. In the last case the count still says three, but 130 bytes hold only two entries, so
  // the one for font 4 is out of reach and 4 remains.
  const struct {
    SInt16 font, style;
    Size tableBytes;
    SInt16 expected;
  } cases[] = {{3, -1, Size(table.size()), 9},
               {4, -1, Size(table.size()), 12},
               {5, -1, Size(table.size()), 5},
               {3, 2, Size(table.size()), 3},
               // A count passing the bytes given reads only whole entries.
               {4, -1, Size(2 + 2 * 64), 4}};
  for (const auto& c : cases) {
    TextObject text;
    text.font = c.font;
    text.textStyle = c.style;
    text.RemapFont(table.data(), c.tableBytes);
    EXPECT_EQ(text.font, c.expected) << c.font << " style " << c.style;
  }
  RectObject rect;
  rect.RemapFont(table.data(), Size(table.size()));  // nothing to remap
}

TEST(LayoutRecordsTest, AStyledTextIsRescaledToItsStylesLineHeightOnReading) {
  // The expected bottoms depend on the style sheets at hand, so the height is asked for and not
  // written as a number.
  const SInt16 now = GetStyleSheetLineHeight(3);
  ASSERT_GT(now, 0);
  // The rect is 100 high from top 5. With a stored line height of 10 it held ten lines, so a
  // present height of 14 would give 5 + 14 * 10 = 145. A stored height of -1 gives no scale, and a
  // group box is not rescaled; both keep 105.
  const struct {
    UInt8 kind;  // 5 text, 20 group box
    SInt16 stored, expectedBottom;
  } cases[] = {{kTextObject, 10, SInt16(5 + SInt32(now * (100.0 / 10)))},
               {kTextObject, -1, 105},
               {kGroupBoxObject, 10, 105}};
  for (const auto& c : cases) {
    // The body is the rect's four words, then eight bytes, one byte and a long, all zero; the rect
    // is the part under test.
    ChunkBytes body;
    body.U16(5).U16(0).U16(105).U16(50);
    for (int i = 0; i < 8; ++i) body.U8(0);
    body.U8(0).U32(0);
    // The style and the stored line height come from the reading state, as they are not part of
    // the object's own chunk.
    LayoutReadState state;
    state.font.textStyle = 3;
    state.font.lineHeight = c.stored;
    std::unique_ptr<TextObject> text;
    if (c.kind == kTextObject)
      text = std::make_unique<TextObject>();
    else
      text = std::make_unique<GroupBoxObj>();
    ChunkBodyReader in(body.b.data(), Size(body.b.size()), platform::kBigEndianOrder);
    ASSERT_EQ(text->ReadChunk(state, in), 0);
    EXPECT_EQ(text->Bounds().bottom, c.expectedBottom) << int(c.kind) << " " << c.stored;
    // This holds for every case, including those whose rect is left alone.
    EXPECT_EQ(text->lineHeight, now) << "a styled text measures its line height again";
  }
}

TEST(LayoutRecordsTest, ObjectTextsAreDrawnWithTheirJustification) {
  // The starting values -9 and true are ones the hook is expected to overwrite, so a call that
  // never came can't pass for a right one.
  struct Drawn {
    std::string text;
    SInt32 justification = -9;
    bool printing = true;
    int calls = 0;
  };
  // The hook is a plain function without captures, so what it sees has to go through a static.
  static Drawn drawn;
  GetLayoutObjectHooks().drawTextBox = [](const UInt8* text, Size length, const Rect& box,
                                          SInt32 justification, bool printing) {
    drawn.text.assign(reinterpret_cast<const char*>(text), size_t(length));
    drawn.justification = justification;
    drawn.printing = printing;
    ++drawn.calls;
    EXPECT_EQ(box.right, 80);
  };
  // Justification 0 follows the system direction: it gives 0 normally and 2 when the direction is
  // -1. The values 1 and -1 give 1 and 2; 5 and -2 are unknown and fall back to 0, even with
  // direction -1.
  const struct {
    SInt16 justification, direction;
    SInt32 expected;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {-1, 0, 2}, {0, -1, 2}, {1, -1, 1}, {5, -1, 0}, {-2, 0, 0}};
  Handle text = nullptr;
  // Five bytes are copied without the closing zero; the length comes from the handle.
  ASSERT_EQ(PtrToHand("Hello", &text, 5), noErr);
  for (const auto& c : cases) {
    platform::sim::SetSysDirection(c.direction);
    drawn = Drawn{};
    DrawObjectTextJustified(text, Rect{0, 0, 20, 80}, c.justification);
    EXPECT_EQ(drawn.calls, 1);
    EXPECT_EQ(drawn.justification, c.expected) << c.justification << " dir " << c.direction;
    EXPECT_EQ(drawn.text, "Hello");
    EXPECT_FALSE(drawn.printing) << "no print port here";
  }
  // The direction is simulated for the whole process, so it is restored before other tests depend
  // on it.
  platform::sim::ResetSysDirection();
  // An empty text draws nothing.
  SetHandleSize(text, 0);
  // The record is cleared once and both calls follow, so a single count of 0 covers the handle of
  // size 0 and the null handle.
  drawn = Drawn{};
  DrawObjectTextJustified(text, Rect{0, 0, 20, 80}, 0);
  DrawObjectTextJustified(nullptr, Rect{0, 0, 20, 80}, 0);
  EXPECT_EQ(drawn.calls, 0);
  DisposeHandle(text);
  GetLayoutObjectHooks().drawTextBox = nullptr;
}

// ---- Compact blocks.

TEST(LayoutBlocksTest, TooSmallBlocksAnswerTheSizeTheyNeed) {
  // All counts in a zeroed block are 0, so pictures and texts need just their fixed parts, 12 and
  // 30 bytes.
  const UInt8 zeros[64] = {};
  // An answer greater than the size passed in means that the block was too short: 33 bytes for a
  // shape give 34, while 34 bytes give 34 and are enough. A matrix adds two words to the shape and
  // needs 38; a group needs only the 8 bytes of its rect, even when given none.
  const struct {
    const char* what;
    std::function<std::unique_ptr<LayoutObject>()> make;
    SInt32 size, answer;
  } cases[] = {
      {"shape", [] { return std::make_unique<RectObject>(); }, 33, 34},
      {"shape", [] { return std::make_unique<RectObject>(); }, 34, 34},
      {"matrix", [] { return std::make_unique<MatrixObject>(); }, 37, 38},
      {"picture", [] { return std::make_unique<ImageObject>(); }, 11, 12},
      {"empty picture", [] { return std::make_unique<ImageObject>(); }, 12, 12},
      {"text", [] { return std::make_unique<TextObject>(); }, 29, 30},
      {"empty text", [] { return std::make_unique<TextObject>(); }, 30, 30},
      {"group", [] { return std::make_unique<GroupObject>(); }, 0, 8},
      {"subform", [] { return std::make_unique<SubFormObject>(); }, 47, 48},
  };
  for (const auto& c : cases) {
    std::unique_ptr<LayoutObject> o = c.make();
    // The buffer is larger than each size passed in, so the answer depends on the size alone.
    EXPECT_EQ(o->ReadFromBlock(zeros, c.size), c.answer) << c.what << " of " << c.size;
  }
}

TEST(LayoutBlocksTest, BlocksGiveTheirFields) {
  // Each colour gets its own base, so the colour words 7 and 8 must come out as 0x107 and 0x208.
  GetFormLoadingHooks().paletteColor = [](SInt16 f, SInt16 b, SInt32* fo, SInt32* bo) {
    *fo = 0x100 + f;
    *bo = 0x200 + b;
  };
  ChunkBytes shape;
  // The block adds up to 38 bytes: 8 for the rect, 4 for the pen, 2 single bytes, 16 for the two
  // patterns, 4 for the colours and 4 for the matrix counts. Neighbouring values differ, so a
  // shifted read is noticed.
  shape.U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U8(1).U8(1);
  for (int i = 0; i < 8; ++i) shape.U8(0x0F);
  for (int i = 0; i < 8; ++i) shape.U8(0xF0);
  shape.U16(7).U16(8).U16(3).U16(4);
  MatrixObject matrix;
  ASSERT_EQ(matrix.ReadFromBlock(shape.b.data(), SInt32(shape.b.size())), 38);
  EXPECT_EQ(matrix.Bounds().right, 4);
  EXPECT_EQ(matrix.penWidth, 5);
  EXPECT_EQ(matrix.penHeight, 6);
  EXPECT_EQ(matrix.filled, 1);
  EXPECT_EQ(matrix.hairline, 1);
  EXPECT_EQ(matrix.framed, 1);
  EXPECT_EQ(matrix.fillPattern[0], 0x0F);
  EXPECT_EQ(matrix.borderPattern[7], 0xF0);
  EXPECT_EQ(matrix.GetForeColor(), 0x107);
  EXPECT_EQ(matrix.GetBackColor(), 0x208);
  EXPECT_EQ(matrix.countA, 3);
  EXPECT_EQ(matrix.countB, 4);

  // A text of odd length takes an even number of bytes.
  ChunkBytes text;
  // The fixed part takes 30 bytes and ends with the length word 3. The three letters and one
  // filler byte bring the block to 34.
  text.U16(0).U16(0).U16(20).U16(80);
  for (int i = 0; i < 8; ++i) text.U8(0xCC);
  text.U8(1).U8(0x7F).U16(4).U16(10).U16(1).U16(2).U16(3).U16(3).U8('a').U8('b').U8('c').U8(0);
  TextObject t;
  ASSERT_EQ(t.ReadFromBlock(text.b.data(), SInt32(text.b.size())), 34);
  EXPECT_EQ(t.face, 1);
  EXPECT_EQ(t.font, 4);
  EXPECT_EQ(t.size, 10);
  EXPECT_EQ(t.justification, 1);
  EXPECT_EQ(t.filled, 1);
  EXPECT_EQ(t.GetForeColor(), 0x102);
  EXPECT_EQ(std::string(*t.GetText(), 3), "abc");
  TextObject cut;
  // With 33 bytes the three letters are all present and only the filler is missing. The answer is
  // still 34, and no text is made from a block that is too short.
  EXPECT_EQ(cut.ReadFromBlock(text.b.data(), 33), 34) << "the text passing the block";
  EXPECT_EQ(cut.GetText(), nullptr);
  GetFormLoadingHooks().paletteColor = nullptr;

  // Pictures: the count rounded up; a count passing the block is -1.
  ChunkBytes pict;
  // The rect and the long count take 12 bytes; a count of 3 is rounded up to 4, which gives 16.
  pict.U16(1).U16(1).U16(9).U16(9).U32(3).U8(0x11).U8(0x12).U8(0x13).U8(0);
  ImageObject image;
  ASSERT_EQ(image.ReadFromBlock(pict.b.data(), SInt32(pict.b.size())), 16);
  ASSERT_NE(image.GetPicture(), nullptr);
  // The filler byte belongs to the block and not to the picture.
  EXPECT_EQ(GetHandleSize(image.GetPicture()), 3);
  ImageObject past;
  // A picture cut short answers -1, unlike a text, which answers the size it needs.
  EXPECT_EQ(past.ReadFromBlock(pict.b.data(), 15), -1);
  // The count starts at offset 8 with its high byte, so this sets its sign bit.
  pict.b[8] = 0x80;  // a negative count
  EXPECT_EQ(past.ReadFromBlock(pict.b.data(), SInt32(pict.b.size())), -1);

  // Subforms: the older flag word, the table, the two names in their slots.
  ChunkBytes sub;
  // The rect, flag long and table word take 14 bytes. The first name has a slot of 16 bytes, from
  // 14, and the second one of 18, from 30, which makes 48.
  sub.U16(0).U16(0).U16(50).U16(60).U32(0x3C000000).U16(0xFFFE);
  sub.U8(4).Raw({'L', 'i', 's', 't'});
  for (int i = 0; i < 11; ++i) sub.U8(0);
  sub.U8(40);  // a length passing its slot of 18 bytes
  for (int i = 0; i < 17; ++i) sub.U8('d');
  SubFormObject subform;
  ASSERT_EQ(sub.b.size(), 48u);
  ASSERT_EQ(subform.ReadFromBlock(sub.b.data(), 48), 48);
  // The flags are converted and not just copied: the top byte 0x3C comes out as 0x3A, with bit
  // 0x04 dropped and bit 0x02 set, and scrollOptionA is expected to be 12.
  EXPECT_EQ(subform.subformFlags, 0x3A00);
  EXPECT_EQ(subform.scrollOptionA, 12);
  EXPECT_EQ(subform.subformTable, -2);
  Str255 name;
  subform.GetListFormName(name);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "List");
  subform.GetDetailFormName(name);
  // The length byte says 40, but a slot of 18 bytes has room for 17 characters after it.
  EXPECT_EQ(name[0], 17) << "a name is kept within its slot";

  GroupObject group;
  // The answer is what the group used, 8, and not the 9 bytes offered; the rect is the one at the
  // start of the subform's block.
  EXPECT_EQ(group.ReadFromBlock(sub.b.data(), 9), 8);
  EXPECT_EQ(group.Bounds().right, 60);
}

TEST(LayoutBlocksTest, DamagedBlocksNeverReadPastTheirBytes) {
  // Each case gives a sound block and the offset and width of its length fields, which the damager
  // is told about: the picture's count is the 4 bytes at 8, the text's length the 2 bytes at 28,
  // and the subform's name lengths are the single bytes at 14 and 30. A matrix has none. A field
  // moved in a block needs its offset changed here as well.
  const struct {
    const char* what;
    std::function<std::unique_ptr<LayoutObject>()> make;
    std::vector<UInt8> sound;
    std::vector<platform::damage::LengthWord> words;
  } cases[] = {
      {"picture",
       [] { return std::make_unique<ImageObject>(); },
       ChunkBytes().U16(1).U16(1).U16(9).U16(9).U32(5).Raw({1, 2, 3, 4, 5, 0}).b,
       {{8, 4}}},
      {"text",
       [] { return std::make_unique<TextObject>(); },
       ChunkBytes()
           .U16(0)
           .U16(0)
           .U16(20)
           .U16(80)
           .U32(1)
           .U32(2)
           .U16(1)
           .U16(4)
           .U16(10)
           .U16(1)
           .U16(2)
           .U16(3)
           .U16(4)
           .Raw({'a', 'b', 'c', 'd'})
           .b,
       {{28, 2}}},
      {"subform",
       [] { return std::make_unique<SubFormObject>(); },
       ChunkBytes()
           .U16(0)
           .U16(0)
           .U16(50)
           .U16(60)
           .U32(0x3C000000)
           .U16(2)
           .U8(15)
           .Raw(std::vector<UInt8>(15, 'l'))
           .U8(17)
           .Raw(std::vector<UInt8>(17, 'd'))
           .b,
       {{14, 1}, {30, 1}}},
      {"matrix", [] { return std::make_unique<MatrixObject>(); }, std::vector<UInt8>(38, 0x11), {}},
  };
  for (const auto& c : cases) {
    platform::damage::InputDamager damager(c.sound, c.words, 20);
    for (UInt32 n = 0; n < 2000; ++n) {
      std::string what;
      std::vector<UInt8> copy = damager.Make(n, &what);
      // The copy sits in an allocation of exactly its own size, so a read past the end leaves the
      // allocation, where a memory checker can report it; a vector could have spare room behind
      // its data.
      std::unique_ptr<UInt8[]> exact(new UInt8[copy.size()]);
      std::memcpy(exact.get(), copy.data(), copy.size());
      std::unique_ptr<LayoutObject> o = c.make();
      const SInt32 used = o->ReadFromBlock(exact.get(), SInt32(copy.size()));
      // A result larger than the copy is allowed, since a short block may answer the size it
      // needs. Zero and other negative values are not: a caller stepping by the answer would stand
      // still or go back.
      EXPECT_TRUE(used == -1 || used > 0) << c.what << " copy " << n << " (" << what << ")";
    }
  }
}

}  // namespace
}  // namespace forms

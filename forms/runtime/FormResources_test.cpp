// The compact form reader over bytes written by hand from the item tables,
// and the records it fills, compared field by field.
#include "forms/runtime/FormResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/draw/TextMetrics.h"
#include "server/web/pages/WebPictureTags.h"
#include "shell/TaskUser.h"

namespace forms {
namespace {

using namespace test;

// Colour of palette index i as the test palette gives it: recognisable.
void TestPalette(SInt16 fore, SInt16 back, SInt32* f, SInt32* b) {
  *f = fore == 1000 ? -1 : 0x100000 + fore;
  *b = back == 1000 ? -1 : 0x200000 + back;
}

// Each test builds compact bytes by hand, reads them with Read and walks the resulting records
// with Page. The fixture owns at most one form at a time, in `form`, and its TearDown turns a
// record left behind by any test into a failure.
class CompactFormTest : public ::testing::Test {
 protected:
  // The runtime state is reset before the handles are counted, so handlesBefore is the level a
  // test must return to. The palette hook is installed after the hooks are emptied, since an empty
  // hook would make both colours -1 and hide which palette index was read.
  void SetUp() override {
    ResetFormsRuntime();
    GetFormLoadingHooks() = FormLoadingHooks{};
    GetFormLoadingHooks().paletteColor = TestPalette;
    platform::gProcessGlobals.processContext = &process;
    handlesBefore = platform::sim::LiveHandleCount();
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log.emplace_back(line); });
  }
  // The form has to go before the counts are compared. The process pointer and the log sink refer
  // to members of this fixture but are program-wide, so both are cleared before the fixture is
  // destroyed.
  void TearDown() override {
    if (form) DisposeObjectList(form);
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "a handle leaked";
    EXPECT_EQ(LiveFormSlotCount(), 0) << "an id of a disposed record is still live";
    GetFormLoadingHooks() = FormLoadingHooks{};
    platform::gProcessGlobals.processContext = nullptr;
    platform::SetLogSink(nullptr);
  }
  // Reading disposes of the previous form first, so handles taken from an earlier Page call are
  // dead after the next Read. The id 500 is the one the log lines of refused forms are expected to
  // name. A refused form leaves `form` null, which makes the following Read or TearDown skip the
  // disposal.
  Handle Read(const Bytes& bytes) {
    if (form) DisposeObjectList(form);
    form = ReadCompactForm(bytes.b.data(), Size(bytes.b.size()), 500, &err);
    return form;
  }
  // The records of one page's list.
  std::vector<Handle> Page(SInt16 page) {
    std::vector<Handle> out;
    // GetFormPageObjects links the last shared object of page 0 to the first object of the page
    // asked for, so this one walk covers page 0's objects and then the page's own.
    for (Handle r = GetFormPageObjects(form, page); r; r = FormObjectRecord::next::GetHandle(r))
      out.push_back(r);
    return out;
  }
  // Owned by the fixture: a test that disposes of it directly must also set it to null, or the
  // next Read or TearDown would dispose of it a second time.
  Handle form = nullptr;
  OSErr err = 0;
  SInt32 handlesBefore = 0;
  // The running process: the reader follows its form flags.
  shell::taskuser process;
  // Collects the lines of the whole test; a case that counts lines clears it first.
  std::vector<std::string> log;
};

TEST_F(CompactFormTest, EveryOpcodeBuildsItsKindAndSize) {
  struct Case {
    Bytes item;
    UInt8 kind;
    // The expected record size after reading. Records ending in text are cut to that text: a field
    // with "####" takes 143 + 4 = 147 bytes and a variable with the format "abc" takes 219 + 3 =
    // 222.
    Size size;
  };
  const Case cases[] = {
      {FieldItem(0, "####", false, nullptr), kFieldObject, 143 + 4},
      {ShapeItem(2, 0, 0, 10, 10), kRectObject, kShapeRecordBytes},
      {ShapeItem(3, 0, 0, 10, 10), kRoundRectObject, kShapeRecordBytes},
      {ShapeItem(4, 0, 0, 10, 10), kOvalObject, kShapeRecordBytes},
      {TextItem(5, "Name"), kTextObject, kTextRecordBytes},
      {ShapeItem(6, 0, 0, 10, 10), kLineObject, kShapeRecordBytes},
      {VariableItem("vName", 1, 9, 0, "abc"), kVariableObject, 219 + 3},
      {Bytes().Step(10).Rect4(0, 0, 5, 5).L(3).U8(1).U8(2).U8(3).U8(0), kPictureObject,
       kPictureRecordBytes},
      {Bytes().Step(11).Rect4(0, 0, 50, 50).Zeros(40), kSubformObject, kSubformRecordBytes},
      {Bytes().Step(19).Rect4(0, 0, 5, 5).Zeros(30), kMatrixObject, kMatrixRecordBytes},
      {TextItem(20, "Box"), kGroupBoxObject, kTextRecordBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // The smallest sound form around an item: a head for one page, the item, then step 0 to end
    // the page's list. If the reader took the wrong number of bytes for the item, the end would
    // not be found where it stands.
    ASSERT_NE(Read(FormHead(1).Append(c.item).Step(0)), nullptr) << err;
    const std::vector<Handle> objects = Page(1);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(FormObjectRecord::kind::Get(objects[0]), c.kind);
    EXPECT_EQ(GetHandleSize(objects[0]), c.size);
    EXPECT_EQ(FormObjectRecord::next::GetHandle(form), objects[0]) << "the form's next is page 1";
  }
}

TEST_F(CompactFormTest, FieldItemLandsAtItsOffsets) {
  // Builds the stored form of a field's extra record: 68 fixed bytes, then the filter text as a
  // length byte with its characters.
  Bytes extra;
  extra.W(12).U8(1).U8(0x5A).W(-1).U8(1).U8(1).W(-1).U8(1).U8(0);
  // The stored real has ten bytes, which are appended one by one; 2.5 is exact in both the
  // extended and the double form, so it can be compared for equality later.
  const extended80 max = platform::DoubleToX80(2.5);
  for (UInt8 byte : max.bytes) extra.U8(byte);
  // The default text stands in a slot of 32 bytes: its length byte and 7 characters take 8, and
  // zeros fill the other 24. The filter text follows directly, so a slot of the wrong width would
  // shift it.
  extra.U8(5).U8(0).Zeros(10).U8(0).U8(7).PStr("default").Zeros(32 - 8).PStr("~A");
  // Guards the hand-made bytes themselves: "~A" takes a length byte, two characters and one byte
  // of padding, which is 4.
  ASSERT_EQ(extra.b.size(), 68u + 4u);
  ASSERT_NE(Read(FormHead(1).Append(FieldItem(1, ":0,1", true, &extra)).Step(0)), nullptr) << err;
  Handle f = Page(1).at(0);
  using namespace FieldObjectRecord;
  const Rect r = FormObjectRecord::GetRect(f);
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
            (std::vector<int>{10, 20, 30, 120}));
  struct Expect {
    const char* name;
    SInt64 got, want;
  };
  // The two colours prove that the palette hook was given the stored indexes: index 2 as
  // foreground comes back as 0x100000 + 2 and index 5 as background as 0x200000 + 5. The other
  // values are those the item builder stores or the reader sets.
  const Expect fields[] = {
      {"fontStyle", fontStyle::Get(f), 1},
      {"fontNumber", fontNumber::Get(f), 3},
      {"fontSize", fontSize::Get(f), 9},
      {"fieldNumber", fieldNumber::Get(f), 7},
      {"fieldByte70", fieldByte70::Get(f), 0x11},
      {"tableNumber", tableNumber::Get(f), 2},
      {"maskChoice", maskChoice::Get(f), 1},
      {"justification", justification::Get(f), 1},
      {"fieldOption74", fieldOption74::Get(f), 255},
      {"fieldByte75", fieldByte75::Get(f), 0x22},
      {"foreColor", foreColor::Get(f), 0x100002},
      {"backColor", backColor::Get(f), 0x200005},
      {"methodId", methodId::Get(f), 123},
      {"fieldOption96", fieldOption96::Get(f), 1},
      {"fieldOption97", fieldOption97::Get(f), 1},
      {"modified", modified::Get(f), 0},
      {"fieldWord112", fieldWord112::Get(f), 77},
      {"eventMask1", eventMask1::Get(f), 0x009801F0},
      {"eventMask2", eventMask2::Get(f), 0},
      {"dialect", dialect::Get(f), -2},
  };
  for (const Expect& e : fields) EXPECT_EQ(e.got, e.want) << e.name;
  // The format is a Pascal string: format[0] holds the length and the characters start at format +
  // 1, with no terminating zero. Hence the explicit length when the std::string is made, here and
  // in the later tests.
  Str255 format;
  FieldObjectRecord::format::Get(f, format);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(format + 1), format[0]), ":0,1")
      << "list part 0 stays as stored";
  Handle x = extraRecord::GetHandle(f);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(ObjectExtraRecord::reference1::Get(x), 12);
  EXPECT_EQ(ObjectExtraRecord::option2::Get(x), 1);
  EXPECT_EQ(ObjectExtraRecord::option3::Get(x), 0x5A);
  EXPECT_EQ(ObjectExtraRecord::option35::Get(x), 7);
  UInt8 v1[12];
  ObjectExtraRecord::value1::Get(x, v1);
  EXPECT_EQ(v1[0], 1);
  // The value slot has 12 bytes. Byte 0 keeps the stored 1, and the ten-byte real has become an
  // 8-byte big-endian double at offset 2.
  EXPECT_EQ(platform::ReadBEDouble(v1 + 2), 2.5) << "an extended real is held as a double";
  Str255 text;
  ObjectExtraRecord::defaultText::Get(x, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "default");
  ObjectExtraRecord::filterText::Get(x, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "~A");
  // The record is cut to its filter text: 72 bytes and the two characters of "~A". The stored
  // padding byte is not kept.
  EXPECT_EQ(GetHandleSize(x), 72 + 2);
}

TEST_F(CompactFormTest, DefaultEventMasksAndExtraRecordsOfDefaults) {
  // The default record's bytes, as stored: dropped on reading.
  Bytes defaults;
  // Same layout as the extra record in the test above: 10 bytes, two value slots of 12 bytes, two
  // single bytes and the 32-byte text slot make 68, and an empty filter text follows. Here both
  // value slots start with 5 and the byte at offset 34 is 1, and those values count as defaults
  // too.
  defaults.W(-1)
      .U8(0)
      .U8(0)
      .W(-1)
      .U8(0)
      .U8(0)
      .W(-1)
      .U8(5)
      .Zeros(11)
      .U8(5)
      .Zeros(11)
      .U8(1)
      .U8(0)
      .Zeros(32)
      .PStr("");
  struct Case {
    Bytes item;
    UInt32 mask;
  };
  // The two masks differ in the bits 0x0A. The field items get them with a first argument of 0 and
  // the variable items with a fourth argument of 1, so the two builders' arguments run in opposite
  // directions.
  const Case cases[] = {
      {FieldItem(1, "", false, &defaults), 0x009801F0},
      {FieldItem(0, "", false, &defaults), 0x009801FA},
      {VariableItem("v", 1, 9, 0, ""), 0x009801F0},
      {VariableItem("v", 1, 9, 1, ""), 0x009801FA},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Read(FormHead(1).Append(c.item).Step(0)), nullptr) << err;
    Handle r = Page(1).at(0);
    // Fields and variables hold their masks in different record layouts, so the kind decides which
    // accessor may be used on the handle.
    const bool field = FormObjectRecord::kind::Get(r) == kFieldObject;
    EXPECT_EQ(
        field ? FieldObjectRecord::eventMask1::Get(r) : VariableObjectRecord::eventMask1::Get(r),
        c.mask);
    if (field) {
      // An id of 0 is the null link, so the field reads as having no extra record at all.
      EXPECT_EQ(FieldObjectRecord::extraRecord::Id(r), 0) << "a default extra record goes";
    }
  }
}

TEST_F(CompactFormTest, VariableItemLandsAtItsOffsets) {
  // The font size is stored as -9 and must read as 9; the one-character format "!" gives the
  // record its size of 219 + 1 = 220.
  ASSERT_NE(Read(FormHead(1).Append(VariableItem("vTotal", 0, -9, 0, "!")).Step(0)), nullptr);
  Handle v = Page(1).at(0);
  using namespace VariableObjectRecord;
  Str255 name;
  variableName::Get(v, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "vTotal");
  UInt8 compact[12];
  compactName::Get(v, compact);
  // The name "vTotal" has 6 characters, but the compact name must claim no more than 3, while the
  // full name read above keeps its whole length.
  EXPECT_EQ(compact[0], 3) << "the length byte left at 62 is clamped";
  struct Expect {
    const char* name;
    SInt64 got, want;
  };
  const Expect fields[] = {
      {"fontSize", fontSize::Get(v), 9},
      {"scope", scope::Get(v), 1},
      {"fontNumber", fontNumber::Get(v), 3},
      {"fontStyle", fontStyle::Get(v), 2},
      {"varByte78", varByte78::Get(v), 0x33},
      {"justification", justification::Get(v), 1},
      {"foreColor", foreColor::Get(v), 0x100004},
      {"backColor", backColor::Get(v), 0x200006},
      {"displayKind", displayKind::Get(v), 0},
      {"standardAction", standardAction::Get(v), 12},
      {"methodId", methodId::Get(v), 321},
      {"varOption92", varOption92::Get(v), 1},
      {"shortcutChar", shortcutChar::Get(v), 'K'},
      {"shortcutKeyCode", shortcutKeyCode::Get(v), 16},
      {"shortcutModifiers", shortcutModifiers::Get(v), 0x0100},
      {"takesFocus", takesFocus::Get(v), 1},
      {"takesTabFocus", takesTabFocus::Get(v), 1},
      {"groupFirst", groupFirst::Get(v), 1},
      {"pictureStepTime", pictureStepTime::Get(v), -1},
      {"dialect", dialect::Get(v), -2},
      {"size", GetHandleSize(v), 220},
  };
  for (const Expect& e : fields) EXPECT_EQ(e.got, e.want) << e.name;
}

TEST_F(CompactFormTest, DisplayKindsThatChangeOnReading) {
  struct Case {
    UInt8 stored;
    const char* format;
    // What the records must hold after reading. One `focus` value serves for both takesFocus and
    // takesTabFocus, which agree in each of these cases.
    UInt8 kind, focus, listOption;
  };
  const Case cases[] = {
      {15, "", 0, 1, 0},  // 15 is read as 0, which takes the focus
      {11, "", 11, 1, 0},
      // The name's 4th and 5th characters stand at 66 and 67: neither is
      // read as a focus flag.
      {23, "!", 23, 0, 0},
      {23, "!!", 23, 0, 0},
      {1, "", 1, 0, 0},
  };
  // The name "vHello" is long enough to have characters at offsets 66 and 67, both 'l' and so not
  // zero. If either were taken for a flag, the kinds 23 and 1 would wrongly take the focus.
  for (const Case& c : cases) {
    ASSERT_NE(Read(FormHead(1).Append(VariableItem("vHello", c.stored, 9, 0, c.format)).Step(0)),
              nullptr);
    SCOPED_TRACE(int(c.stored));
    Handle v = Page(1).at(0);
    EXPECT_EQ(VariableObjectRecord::displayKind::Get(v), c.kind);
    EXPECT_EQ(VariableObjectRecord::takesFocus::Get(v), c.focus);
    EXPECT_EQ(VariableObjectRecord::takesTabFocus::Get(v), c.focus);
    EXPECT_EQ(VariableObjectRecord::listOption::Get(v), c.listOption);
    // The name is read back to show that setting the flags did not overwrite any of its
    // characters.
    Str255 name;
    VariableObjectRecord::variableName::Get(v, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "vHello");
  }
}

TEST_F(CompactFormTest, LinesAndShapes) {
  struct Case {
    // Sides in the order top, left, bottom, right, as they are stored and before the reader puts
    // them in order.
    Rect stored;
    SInt16 penW, penH;
    UInt8 direction;
    Rect want;
  };
  // The direction is 1 when just one pair of sides is stored in reverse: 40 to 10 downwards in the
  // first row, 30 to 10 across in the last. A line without height grows by its pen, 10 + 2 = 12 at
  // the bottom; one without width grows at the right, 30 + 3 = 33.
  const Case cases[] = {
      {{40, 10, 10, 30}, 1, 1, 1, {10, 10, 40, 30}}, {{10, 10, 40, 30}, 1, 1, 0, {10, 10, 40, 30}},
      {{10, 10, 10, 40}, 1, 2, 0, {10, 10, 12, 40}},  // no height: the pen height
      {{10, 30, 40, 30}, 3, 1, 0, {10, 30, 40, 33}},  // no width: the pen width
      {{10, 30, 40, 10}, 1, 1, 1, {10, 10, 40, 30}},
  };
  for (const Case& c : cases) {
    const Rect& s = c.stored;
    ASSERT_NE(Read(FormHead(1)
                       .Append(ShapeItem(6, s.top, s.left, s.bottom, s.right, c.penW, c.penH))
                       .Step(0)),
              nullptr);
    Handle line = Page(1).at(0);
    EXPECT_EQ(ShapeObjectRecord::lineDirection::Get(line), c.direction);
    const Rect r = FormObjectRecord::GetRect(line);
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int>{c.want.top, c.want.left, c.want.bottom, c.want.right}));
  }
  // A rectangle's sides are ordered too; its patterns and colours land.
  ASSERT_NE(Read(FormHead(1).Append(ShapeItem(2, 40, 30, 10, 10, 2, 3)).Step(0)), nullptr);
  // Stored as top 40, left 30, bottom 10, right 10. Both pairs are reversed, and both are swapped
  // to give 10, 10, 40, 30.
  Handle rect = Page(1).at(0);
  const Rect r = FormObjectRecord::GetRect(rect);
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
            (std::vector<int>{10, 10, 40, 30}));
  EXPECT_EQ(ShapeObjectRecord::penWidth::Get(rect), 2);
  EXPECT_EQ(ShapeObjectRecord::penHeight::Get(rect), 3);
  EXPECT_EQ(ShapeObjectRecord::filled::Get(rect), 0x55) << "a rectangle's byte stays as stored";
  EXPECT_EQ(ShapeObjectRecord::hairline::Get(rect), 0x66);
  UInt8 pattern[8];
  ShapeObjectRecord::borderPattern::Get(rect, pattern);
  EXPECT_EQ(pattern[0], 0xA8);
  EXPECT_EQ(ShapeObjectRecord::foreColor::Get(rect), 0x100003);
  EXPECT_EQ(ShapeObjectRecord::backColor::Get(rect), -1) << "index 1000 is no colour";
}

TEST_F(CompactFormTest, StringLengthsAndPadding) {
  // 4 and 5 characters both take 6 bytes: the rectangle after each lands.
  for (const char* format : {"####", "#####", "", "#"}) {
    // The rectangle after the field is the real check: if the length byte or the padding were
    // miscounted, its opcode and sides would be read from the wrong offset.
    ASSERT_NE(Read(FormHead(1)
                       .Append(FieldItem(0, format, false, nullptr))
                       .Append(ShapeItem(2, 1, 2, 3, 4))
                       .Step(0)),
              nullptr)
        << format;
    ASSERT_EQ(Page(1).size(), 2u) << format;
    EXPECT_EQ(FormObjectRecord::GetRect(Page(1)[1]).right, 4);
  }
  // A 200-character format is held whole; the record is cut to fit it.
  const std::string longFormat(200, '#');
  ASSERT_NE(Read(FormHead(1).Append(FieldItem(0, longFormat, false, nullptr)).Step(0)), nullptr);
  Handle f = Page(1).at(0);
  // A new field record has room for a format of 255 characters; reading cuts it to 143 + 200 = 343
  // bytes.
  EXPECT_EQ(GetHandleSize(f), 143 + 200);
  Str255 format;
  FieldObjectRecord::format::Get(f, format);
  EXPECT_EQ(format[0], 200);
  // Static texts of odd and even lengths; a text of a colon and no comma
  // stays.
  for (const char* text : {"Odd", "Even", ":no comma", ""}) {
    // ":no comma" begins like a reference to a string list but lacks the comma, so it is kept as
    // plain text. The rectangle again shows that the padding after odd and even lengths is
    // skipped.
    ASSERT_NE(Read(FormHead(1).Append(TextItem(5, text)).Append(ShapeItem(2, 1, 2, 3, 4)).Step(0)),
              nullptr)
        << text;
    Handle t = Page(1).at(0);
    Handle h = TextObjectRecord::text::GetHandle(t);
    // The empty text gets a handle too, of size 0. A null handle therefore does not stand for an
    // empty text, and EveryAllocationFailure relies on this to recognise a text that could not be
    // allocated.
    ASSERT_NE(h, nullptr);
    // The handle holds the characters alone, with no length byte in front, so its size is the
    // length of the text.
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), text);
    EXPECT_EQ(TextObjectRecord::opaque::Get(t), 1);
    EXPECT_EQ(TextObjectRecord::fontSize::Get(t), 10);
    EXPECT_EQ(TextObjectRecord::foreColor::Get(t), 0x100001);
  }
}

TEST_F(CompactFormTest, ListEndsAndPages) {
  // "2, a 34-byte body, 0" is one rectangle; the next page starts after it.
  ASSERT_NE(Read(FormHead(2)
                     .Append(ShapeItem(2, 0, 0, 5, 5))
                     .Step(0)
                     .Append(ShapeItem(4, 1, 1, 6, 6))
                     .Step(0)),
            nullptr);
  ASSERT_EQ(Page(1).size(), 1u);
  ASSERT_EQ(Page(2).size(), 1u);
  EXPECT_EQ(FormObjectRecord::kind::Get(Page(2)[0]), kOvalObject);
  // Opcodes without a kind end the list; what was read stays and the next
  // page follows the step.
  for (UInt8 end : {7, 8, 12, 17, 21, 200}) {
    // The item after the unknown step belongs to page 2. That it lands there shows that the reader
    // ends page 1's list at the step itself and skips no body for it.
    ASSERT_NE(Read(FormHead(2)
                       .Append(ShapeItem(2, 0, 0, 5, 5))
                       .Step(end)
                       .Append(ShapeItem(3, 0, 0, 5, 5))
                       .Step(0)),
              nullptr)
        << int(end);
    EXPECT_EQ(Page(1).size(), 1u);
    ASSERT_EQ(Page(2).size(), 1u);
    EXPECT_EQ(FormObjectRecord::kind::Get(Page(2)[0]), kRoundRectObject);
  }
  EXPECT_EQ(FormRecord::pageCount::Get(form), 2);
  // The form record grows by one page entry for each of the two counted pages.
  EXPECT_EQ(GetHandleSize(form), kFormRecordBytes + 2 * kFormPageEntryBytes);
}

TEST_F(CompactFormTest, RefusedWhole) {
  struct Case {
    const char* what;
    Bytes bytes;
    OSErr err;
  };
  Bytes deep = FormHead(1);
  // One group more than allowed: with a limit of 32 this opens 33 groups, each inside the one
  // before.
  for (int i = 0; i < kMaxCompactGroupDepth + 1; ++i) deep.Step(18).Rect4(0, 0, 1, 1);
  deep.Append(ShapeItem(2, 0, 0, 1, 1));
  // 34 ends close the 33 groups and the page, so the bytes are complete and the depth is the only
  // reason to refuse them.
  for (int i = 0; i < kMaxCompactGroupDepth + 2; ++i) deep.Step(0);
  // Each row has one flaw. The picture length 0x7FFFFFF0 is close to the largest signed 32-bit
  // value, so adding an offset to it in 32 bits could wrap round and pass a check against the
  // bytes left. The text length has all its bits set and exceeds the bytes left if it is read as
  // unsigned.
  const Case cases[] = {
      {"version 12", Bytes().U8(12).U8(0).W(1).Step(0), kBadFormError},
      {"no room for the pages", FormHead(3).Step(0), kBadFormError},
      {"a negative page count", FormHead(-1).Step(0), kBadFormError},
      {"a huge page count", FormHead(32767).Step(0), kBadFormError},
      {"a picture longer than the bytes",
       FormHead(1).Step(10).Rect4(0, 0, 1, 1).L(0x7FFFFFF0).Step(0), kBadFormError},
      {"a text longer than the bytes", FormHead(1).Step(5).Zeros(28).W(-1).Step(0), kBadFormError},
      {"groups too deep", deep, kBadFormError},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the count of 1 below means one line for each refused form.
    log.clear();
    EXPECT_EQ(Read(c.bytes), nullptr) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_NE(log[0].find("form 500"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("9001"), std::string::npos) << log[0];
  }
  // Groups exactly as deep as allowed load.
  Bytes fine = FormHead(1);
  // 32 groups this time, closed by 33 ends: one for each group and one for the page.
  for (int i = 0; i < kMaxCompactGroupDepth; ++i) fine.Step(18).Rect4(0, 0, 1, 1);
  fine.Append(ShapeItem(2, 0, 0, 1, 1));
  for (int i = 0; i < kMaxCompactGroupDepth + 1; ++i) fine.Step(0);
  ASSERT_NE(Read(fine), nullptr) << err;
  // The groups are dissolved on reading, so the rectangle from the innermost one stands directly
  // on the page.
  EXPECT_EQ(Page(1).size(), 1u);
}

// The sample form cut at every length: every prefix ends inside an item and
// is refused, with nothing left behind.
TEST_F(CompactFormTest, EveryTruncationIsRefused) {
  const Bytes whole = SampleForm();
  // The uncut sample must load first; otherwise the refusals below would prove nothing about the
  // cuts.
  ASSERT_NE(Read(whole), nullptr) << err;
  EXPECT_EQ(Page(1).size(), 5u);
  EXPECT_EQ(Page(2).size(), 5u);
  DisposeObjectList(form);
  form = nullptr;
  // Starts with no bytes at all and stops one byte short of the whole, so even the loss of the
  // last list end has to be noticed.
  for (size_t n = 0; n < whole.b.size(); ++n) {
    Bytes cut;
    cut.b.assign(whole.b.begin(), whole.b.begin() + long(n));
    EXPECT_EQ(Read(cut), nullptr) << n;
    EXPECT_EQ(err, kBadFormError) << n;
  }
}

TEST_F(CompactFormTest, EveryAllocationFailure) {
  const Bytes whole = SampleForm();
  // Each round makes the n-th allocation fail, counted from 1, and reads the whole sample again.
  // The loop ends in the first round that reads a complete form, because n is then past the last
  // allocation.
  for (SInt32 n = 1;; ++n) {
    platform::sim::FailAllocationAfter(n);
    Handle got = Read(whole);
    // Switched off before anything else runs, so that only the reader's own allocations are
    // counted and failed.
    platform::sim::FailAllocationAfter(0);
    // A form can come back for two reasons: the failed allocation was that of a text, which the
    // reader tolerates, or nothing failed. A missing text handle tells the first from the second.
    if (got != nullptr) {
      // Only the static texts' own allocation fails quietly.
      bool textMissing = false;
      for (SInt16 page : {1, 2})
        for (Handle r : Page(page))
          if ((FormObjectRecord::kind::Get(r) == kTextObject ||
               FormObjectRecord::kind::Get(r) == kGroupBoxObject) &&
              TextObjectRecord::text::GetHandle(r) == nullptr)
            textMissing = true;
      if (!textMissing) {
        EXPECT_GT(n, 10) << "every allocation of the sample was failed once";
        break;  // past the last allocation
      }
      continue;
    }
    // The error must arrive both through the out parameter and in LastFileError, and no record id
    // may stay live after the form is given up.
    EXPECT_EQ(err, memFullErr) << n;
    EXPECT_EQ(LastFileError(), memFullErr) << n;
    EXPECT_EQ(LiveFormSlotCount(), 0) << n;
    // Bounds the loop, which would otherwise run on if the reader never succeeded.
    ASSERT_LT(n, 1000);
  }
}

TEST_F(CompactFormTest, GroupsOfScrollableAreas) {
  // Makes the same bytes for two reads, which differ only in the keepFormGroups setting. Of the
  // two ends at the close, the first ends the group and the second the page.
  auto group = [] {
    return FormHead(1)
        .Append(ShapeItem(2, 0, 0, 1, 1))
        .Step(18)
        .Rect4(0, 0, 300, 300)
        .Append(VariableItem("a9", 6, 9, 0, "", 10, 40))
        .Append(VariableItem("a12", 6, 12, 0, "", 10, 70))
        .Append(VariableItem("a10", 6, 10, 0, "", 10, 50))
        .Step(0)
        .Step(0);
  };
  FontInfo info{};
  platform::FontMetricsFor(3, 12, 0, &info);
  // Line height of the largest of the three font sizes, 12 points. It is taken from the platform's
  // metrics instead of being written as a number, since it depends on the font.
  const SInt16 line12 = SInt16(info.ascent + info.descent + info.leading);
  ASSERT_NE(Read(group()), nullptr) << err;
  std::vector<Handle> objects = Page(1);
  ASSERT_EQ(objects.size(), 4u) << "the members take the group's place";
  // Index 0 is the rectangle in front of the group. The three areas share the values of "a12": its
  // line height and its bottom of 70, although "a9" and "a10" were stored with 40 and 50.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(VariableObjectRecord::groupLineHeight::Get(objects[i]), line12) << i;
    EXPECT_EQ(FormObjectRecord::GetRect(objects[i]).bottom, 10 + 60) << i;
    EXPECT_EQ(VariableObjectRecord::groupFirst::Get(objects[i]), i == 3 ? 1 : 0) << i;
  }
  // The group links run against the page order: the member read last is the first of the group,
  // and groupNext leads from it back to the member read first.
  EXPECT_EQ(VariableObjectRecord::groupNext::GetHandle(objects[3]), objects[2]);
  EXPECT_EQ(VariableObjectRecord::groupNext::GetHandle(objects[2]), objects[1]);
  // With this setting the group remains as one record on the page and keeps its members on a list
  // of its own, so the page has 2 objects instead of 4.
  FormsRuntime().keepFormGroups = true;
  ASSERT_NE(Read(group()), nullptr) << err;
  objects = Page(1);
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_EQ(FormObjectRecord::kind::Get(objects[1]), kGroupObject);
  SInt32 members = 0;
  // Members hang from groupMembers and are chained by the same `next` link that page lists use.
  for (Handle r = GroupObjectRecord::groupMembers::GetHandle(objects[1]); r;
       r = FormObjectRecord::next::GetHandle(r))
    ++members;
  EXPECT_EQ(members, 3);
  // A group without members simply goes.
  FormsRuntime().keepFormGroups = false;
  // The rectangle after the empty group must still be found, which shows that the end of a group
  // does not end the page.
  ASSERT_NE(
      Read(FormHead(1).Step(18).Rect4(0, 0, 1, 1).Step(0).Append(ShapeItem(2, 0, 0, 1, 1)).Step(0)),
      nullptr);
  ASSERT_EQ(Page(1).size(), 1u);
  EXPECT_EQ(FormObjectRecord::kind::Get(Page(1)[0]), kRectObject);
}

TEST_F(CompactFormTest, ApplicationFormsShrinkTwelvePointFontOne) {
  // The last argument of the items is the font number. Both have 12 points, but only font 1 is
  // made smaller, to 10; font 2 keeps its 12.
  process.useApplicationForms = 1;
  ASSERT_NE(Read(FormHead(1)
                     .Append(VariableItem("v", 1, 12, 0, "", 0, 20, 1))
                     .Append(VariableItem("w", 1, 12, 0, "", 0, 20, 2))
                     .Step(0)),
            nullptr);
  EXPECT_EQ(VariableObjectRecord::fontSize::Get(Page(1)[0]), 10);
  EXPECT_EQ(VariableObjectRecord::fontSize::Get(Page(1)[1]), 12);
}

// Pictures take the program's unique numbers (those of the web's image
// tags) only while the running process asks for them.
TEST_F(CompactFormTest, PicturesAreNumberedWhenTheProcessAsks) {
  server::ResetWebPictureNumbers();
  // A fixed seed makes the numbers predictable: the first picture that is numbered gets 41.
  server::WebPictures().seed = [] { return SInt32(41); };
  // Three picture bytes are followed by one of padding. Two such items stand in a row below, so
  // the padding has to be skipped or its 0 would end the list before the second picture.
  const Bytes picture = Bytes().Step(10).Rect4(0, 0, 5, 5).L(3).U8(1).U8(2).U8(3).U8(0);
  struct Case {
    UInt8 numberPictures;
    SInt32 first, second;
  };
  // The order of the rows matters, because the numbering goes on from form to form. Two pictures
  // take 41 and 42, the form read with the flag off uses up no numbers, and the next two take 43
  // and 44.
  const Case cases[] = {{0, 0, 0}, {1, 41, 42}, {0, 0, 0}, {1, 43, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.numberPictures));
    process.numberPictures = c.numberPictures;
    ASSERT_NE(Read(FormHead(1).Append(picture).Append(picture).Step(0)), nullptr) << err;
    ASSERT_EQ(Page(1).size(), 2u);
    EXPECT_EQ(PictureObjectRecord::uniqueNumber::Get(Page(1)[0]), c.first);
    EXPECT_EQ(PictureObjectRecord::uniqueNumber::Get(Page(1)[1]), c.second);
  }
  // The numbering belongs to the program and TearDown does not reset it, so it is done here for
  // the tests that follow.
  server::ResetWebPictureNumbers();
}

TEST_F(CompactFormTest, PageListsAndStaleIds) {
  ASSERT_NE(Read(FormHead(2)
                     .Append(ShapeItem(2, 0, 0, 5, 5))
                     .Step(0)
                     .Append(ShapeItem(3, 0, 0, 7, 9))
                     .Step(0)),
            nullptr);
  // A hand-made page 0 object: page n's list is page 0's then its own.
  Handle shared = NewOvalObjectRecord();
  ASSERT_NE(shared, nullptr);
  // A list of one object is both the first and the last of its page, and both ends must be set:
  // the walk starts at the first, and the last is what gets linked to the page asked for. The form
  // then owns the record and frees it with the rest.
  FormRecord::SetPageFirst(form, 0, shared);
  FormRecord::SetPageLast(form, 0, shared);
  std::vector<Handle> two = Page(2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], shared);
  // Measuring starts at the shared object but follows the chain into page 2, whose round rectangle
  // ends at right 9 and bottom 7.
  EXPECT_EQ(GetObjectsRight(two[0]), 9);
  EXPECT_EQ(GetObjectsBottom(two[0]), 7);
  // Page 0 alone no longer points into page 2.
  EXPECT_EQ(Page(0).size(), 1u);
  EXPECT_EQ(FormObjectRecord::next::Id(shared), 0);
  // An id kept after its record went reads as none.
  const SInt32 id = FormSlotId(Page(1)[0]);
  // This record is on none of the form's lists, so it outlives the form while still holding a link
  // into it.
  Handle kept = NewRectObjectRecord();
  FormObjectRecord::next::Set(kept, Page(1)[0]);
  DisposeObjectList(form);
  form = nullptr;
  EXPECT_EQ(FormSlotObject(id), nullptr);
  // Links are kept as ids and looked up on each read. The id of a disposed record finds nothing,
  // so the link reads as null instead of leading to freed memory.
  EXPECT_EQ(FormObjectRecord::next::GetHandle(kept), nullptr);
  DisposeHandle(kept);
}

// Records shared between lists, a form heading its own page 0 and a chain
// that loops are each freed once (the fixture checks that nothing stays).
TEST_F(CompactFormTest, DisposalFreesEveryRecordOnce) {
  struct Case {
    const char* what;
    // Spoils the links of a sound form in one way. The handles of page 1 are passed along because
    // they are collected while the chain is still intact.
    void (*damage)(Handle form, const std::vector<Handle>& page1);
  };
  const Case cases[] = {
      {"page 0's tail linked into page 1",
       [](Handle form, const std::vector<Handle>& page1) {
         Handle extra = NewRectObjectRecord();
         FormRecord::SetPageFirst(form, 0, extra);
         FormRecord::SetPageLast(form, 0, extra);
         // The rectangles of page 1 can now be reached twice, through page 0's chain and through
         // the page's own entry.
         FormObjectRecord::next::Set(extra, page1[0]);
       }},
      {"the form heads its own page 0",
       [](Handle form, const std::vector<Handle>&) {
         // Disposal starts at the form and then meets it again as an object of its own page.
         FormRecord::SetPageFirst(form, 0, form);
         FormRecord::SetPageLast(form, 0, form);
       }},
      {"a chain that loops",
       [](Handle, const std::vector<Handle>& page1) {
         // The last object leads back to the first, so following `next` until it is null would
         // never end.
         FormObjectRecord::next::Set(page1.back(), page1.front());
       }},
      {"a group that holds its own list",
       [](Handle, const std::vector<Handle>& page1) {
         Handle group = NewGroupObjectRecord();
         FormObjectRecord::next::Set(page1.back(), group);
         // The group stands at the end of the page while its members are that same page, so the
         // loop runs through two different links.
         GroupObjectRecord::groupMembers::Set(group, page1.front());
       }},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Read(SampleForm()), nullptr) << c.what;
    c.damage(form, Page(1));
    DisposeObjectList(form);
    // The form was freed by the line above; without this the next Read would dispose of it again.
    form = nullptr;
    // Checked inside the loop, so that a leak is reported under the name of its case and not only
    // at the end.
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << c.what;
    EXPECT_EQ(LiveFormSlotCount(), 0) << c.what;
  }
}

TEST_F(CompactFormTest, RecordHelpersOverPagesAndLists) {
  ASSERT_NE(Read(FormHead(2)
                     .Append(ShapeItem(2, 0, 0, 30, 20))
                     .Append(VariableItem("vTotal", 1, 9, 0, "", 5, 50))
                     .Step(0)
                     .Append(ShapeItem(6, 40, 90, 10, 60))
                     .Append(VariableItem("vTotal", 1, 9, 0, "", 0, 20))
                     .Step(0)),
            nullptr);
  const std::vector<Handle> one = Page(1), two = Page(2);
  const Str255 objectName = {5, 'T', 'i', 't', 'l', 'e'};
  // The object name is separate from the variable name. Only the second variable gets one, so the
  // search by object name has a single right answer.
  FormObjectRecord::name::Set(two[1], objectName);
  struct Case {
    const char* what;
    Handle got, want;
  };
  const Str255 total = {6, 'v', 't', 'o', 't', 'a', 'l'};  // names compare without case
  const Str255 none = {4, 'n', 'o', 'n', 'e'};
  // Both pages hold a variable named vTotal, so the result shows where a search begins. From the
  // form it goes through the pages in order and finds the one on page 1; from a record it follows
  // that record's chain and finds the one on page 2.
  const Case finds[] = {
      {"a variable over the form's pages", FindVariableObjectByName(form, total), one[1]},
      {"a variable along page 2's chain", FindVariableObjectByName(two[0], total), two[1]},
      {"an object name over the pages", FindObjectByName(form, objectName), two[1]},
      {"no such name", FindObjectByName(form, none), nullptr},
      {"no record", FindVariableObjectByName(nullptr, total), nullptr},
      {"a record is its own list", GetFormPageObjects(one[0], 2), one[0]},
      {"a page past the count", GetFormPageObjects(form, 3), nullptr},
  };
  for (const Case& c : finds) EXPECT_EQ(c.got, c.want) << c.what;
  // Makes the form itself far larger than its objects, so that an extent which counted the form's
  // own rectangle would give 500 and not 50.
  FormObjectRecord::SetRect(form, Rect{0, 0, 500, 500});
  struct Extent {
    const char* what;
    SInt16 got, want;
  };
  const Extent extents[] = {
      {"right of page 1", GetObjectsRight(one[0]), 50},
      {"bottom of page 1", GetObjectsBottom(one[0]), 50},
      {"a line by its larger edge", GetObjectsRight(two[0]), 90},
      {"a form record is skipped, its chain counted", GetObjectsBottom(form), 50},
      {"an empty list", GetObjectsBottom(nullptr), 1},
  };
  for (const Extent& e : extents) EXPECT_EQ(e.got, e.want) << e.what;
  // A page-0 object: asking for page 2 and then page 0 leaves page 0's list
  // ending where it ended.
  Handle shared = NewRectObjectRecord();
  FormRecord::SetPageFirst(form, 0, shared);
  FormRecord::SetPageLast(form, 0, shared);
  ASSERT_EQ(GetFormPageObjects(form, 2), shared);
  // The link is written into the shared record itself. Page 0's objects can therefore lead to only
  // one page at a time, and a caller must ask for a page again before walking it if another was
  // asked for meanwhile.
  EXPECT_EQ(FormObjectRecord::next::GetHandle(shared), two[0]);
  ASSERT_EQ(GetFormPageObjects(form, 0), shared);
  EXPECT_EQ(FormObjectRecord::next::Id(shared), 0);
}

TEST_F(CompactFormTest, ConstructorsSetTheirDefaults) {
  // A local handle that hides the fixture's `form`, so TearDown does not know of it and the test
  // disposes of it itself.
  Handle form = NewFormRecord();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(FormRecord::eventMask1::Get(form), 0x1EBD3FFFu);
  EXPECT_EQ(FormRecord::widthProperty::Get(form), -1);
  EXPECT_EQ(FormRecord::maxHeight::Get(form), 32767);
  EXPECT_EQ(FormRecord::sizeFollowsWindow::Get(form), 1);
  EXPECT_EQ(GetHandleSize(form), 176);
  DisposeObjectList(form);
  Handle field = NewFieldObjectRecord();
  EXPECT_EQ(FieldObjectRecord::dialect::Get(field), -2);
  // Room for the longest format: 143 + 255 = 398 bytes. The reader later cuts this to the real
  // length.
  EXPECT_EQ(GetHandleSize(field), 398);
  // Reads past a short record's end answer 0 and writes do nothing.
  SetHandleSize(field, 100);
  FieldObjectRecord::eventMask1::Set(field, 5);
  EXPECT_EQ(FieldObjectRecord::eventMask1::Get(field), 0u);
  DisposeObjectRecord(field);
  // The very next allocation fails. The setting stays on until TearDown resets the memory hooks.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(NewSubformObjectRecord(), nullptr);
  EXPECT_EQ(LastFileError(), memFullErr);
}

}  // namespace
}  // namespace forms

#include "debugger/breaks/BreakManager.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationTestFiles.h"

namespace forms {
namespace {

// Forms loaded by id from an application resource file. A layout chunk
// stream stands in for subsystem 20's reader with a small one of its own:
// "FORM", the inherited table, the inherited form's name (padded), then a
// compact form.
Handle TestLayoutReader(const UInt8* data, Size length, OSErr* err) {
  if (length < 6) return nullptr;
  // Byte 4 is the table number, byte 5 the length of the name, and the name starts at byte 6. The
  // compact form starts at the next even offset: a name of 3 characters ends at 9 and puts it at
  // 10, while "Base" ends at 10 and needs no padding.
  const Size nameEnd = 6 + data[5];
  const Size compactAt = (nameEnd + 1) / 2 * 2;
  // Covers the name as well as the compact form: nameEnd is never past compactAt, so the copy of
  // the name below stays inside the data.
  if (compactAt > length) return nullptr;
  Handle form = ReadCompactForm(data + compactAt, length - compactAt, 0, err);
  if (form == nullptr) return nullptr;
  Str255 name;
  name[0] = data[5];
  std::memcpy(name + 1, data + 6, name[0]);
  // The inheritance is set only after the records exist. The reader just names the parent; merging
  // it is left to LoadFormResource.
  FormRecord::inheritedTableNumber::Set(form, data[4]);
  FormRecord::inheritedFormName::Set(form, name);
  return form;
}

Bytes Inheriting(const std::string& parent, const Bytes& compact) {
  // The 3 is the table number of the inherited form, which the merged objects are later expected
  // to carry as inheritedTable.
  return Bytes().Raw("FORM").U8(3).PStr(parent).Append(compact);
}

// Adds a real resource file to the compact reader's fixture, so that forms are found by id,
// parents by name and string lists by number, as LoadFormResource needs them.
class FormResourceTest : public CompactFormTest {
 protected:
  // The base part runs first because it empties the hooks; the layout reader has to be installed
  // after it. Application-forms mode makes the loader take its forms from the application's
  // resources, which are those of the file opened here.
  void SetUp() override {
    CompactFormTest::SetUp();
    process.useApplicationForms = 1;
    GetFormLoadingHooks().readLayoutStream = TestLayoutReader;
    file = folder.Path("Forms.rsrc");
    ASSERT_EQ(platform::CreateResFileAtPath(file), noErr);
    ref = platform::OpenResFileAtPath(file, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    Add('STR#', 300, "", shell::test::MakeStringList({"first", "second"}));
    AddForm(2001, "Base", FormHead(1).Append(ShapeItem(2, 0, 0, 5, 5)).Step(0));
    AddForm(2002, "Middle",
            Inheriting("Base", FormHead(1).Append(ShapeItem(4, 0, 0, 5, 5)).Step(0)));
    AddForm(2003, "Top",
            Inheriting("Middle", FormHead(1).Append(ShapeItem(6, 0, 0, 5, 9)).Step(0)));
    // Names itself as its parent, the shortest possible cycle of inheritance.
    AddForm(2004, "Self", Inheriting("Self", FormHead(1).Append(ShapeItem(3, 0, 0, 5, 5)).Step(0)));
    AddForm(2005, "Refs",
            FormHead(1)
                .Append(FieldItem(0, ":300,2", false, nullptr))
                .Append(TextItem(5, ":300,1"))
                .Step(0));
    AddForm(2006, "Stream", Bytes().Raw("MROF").Zeros(8));
    // Lacks the step that ends the page's list, so its bytes run out where the next item should
    // be.
    AddForm(2007, "Damaged", FormHead(1).Append(ShapeItem(2, 0, 0, 5, 5)));
    // Counted again because the resources just added hold live handles of their own, which are no
    // leak.
    handlesBefore = platform::sim::LiveHandleCount();
  }
  // Leaks are checked while the file is still open, since closing it releases the resources
  // counted in SetUp. The level is then taken afresh for the base class, and `form` is null by
  // that time so that it is not disposed of twice.
  void TearDown() override {
    if (form) DisposeObjectList(form);
    form = nullptr;
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "a handle leaked";
    CloseResFile(ref);
    handlesBefore = platform::sim::LiveHandleCount();
    CompactFormTest::TearDown();
  }
  void Add(ResType type, SInt16 id, const std::string& name, Handle data) {
    Str255 pname;
    pname[0] = UInt8(name.size());
    std::memcpy(pname + 1, name.data(), name.size());
    // The resource file takes over the handle here, so the caller must not dispose of it.
    AddResource(data, type, id, pname);
    ASSERT_EQ(ResError(), noErr);
  }
  void AddForm(SInt16 id, const std::string& name, const Bytes& bytes) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.b.data(), &h, Size(bytes.b.size())), noErr);
    Add(kFormResourceType, id, name, h);
  }
  // The form comes from LastLoadedForm, since LoadFormResource answers a resource file number
  // instead. The fixture takes it over and frees it at the next Load or in TearDown.
  Handle Load(SInt16 id) {
    if (form) DisposeObjectList(form);
    (void)LoadFormResource(id, nullptr, true);
    form = LastLoadedForm();
    return form;
  }
  shell::test::ScratchFolder folder;
  std::string file;
  SInt16 ref = 0;
};

TEST_F(FormResourceTest, InheritedFormsGoInFrontOfPageZero) {
  struct Case {
    SInt16 id;
    std::vector<UInt8> kinds;           // page 1 as the run time walks it
    std::vector<SInt16> inheritedFrom;  // inheritedFormId of each
  };
  // The most distant ancestor comes first: form 2003 shows the rectangle of 2001, the oval of 2002
  // and then its own line. Merged objects carry the id of the form they come from, and a form's
  // own objects carry 0.
  const Case cases[] = {
      {2001, {kRectObject}, {0}},
      {2002, {kRectObject, kOvalObject}, {2001, 0}},
      {2003, {kRectObject, kOvalObject, kLineObject}, {2001, 2002, 0}},
      {2004, {kRoundRectObject}, {0}},  // inherits from itself: merged once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(Load(c.id), nullptr) << LastFileError();
    EXPECT_EQ(LastFileError(), noErr);
    std::vector<UInt8> kinds;
    std::vector<SInt16> from;
    for (Handle r : Page(1)) {
      kinds.push_back(FormObjectRecord::kind::Get(r));
      from.push_back(FormObjectRecord::inheritedFormId::Get(r));
      EXPECT_EQ(FormObjectRecord::inheritedTable::Get(r), from.back() ? 3 : 0);
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(from, c.inheritedFrom);
    // Each of these forms has one object of its own on page 1, so the rest must be on page 0: 3 -
    // 1 = 2 for form 2003 and none for 2001 and 2004.
    EXPECT_EQ(Page(0).size(), c.kinds.size() - 1) << "the inherited objects are page 0's";
  }
}

// A loaded form is known to the break manager by its id while its records
// live: the inherited forms merged into it, and the form once disposed,
// leave the registry (a stale entry would name whatever is allocated at
// that address next).
TEST_F(FormResourceTest, LoadedFormsAreRegisteredWithTheBreakManagerWhileTheyLive) {
  // Deleted however the case ends, so that no later case meets it.
  struct ManagerScope {
    ManagerScope() { debugger::CreateBreakManager(); }
    ~ManagerScope() { debugger::DeleteBreakManager(); }
  } scope;
  const debugger::ABreakManager& manager = *debugger::BreakManager();
  struct Case {
    SInt16 id;
    const char* what;
  };
  const Case cases[] = {{2001, "no inheritance"}, {2003, "a chain of three"}, {2004, "itself"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(Load(c.id), nullptr) << LastFileError();
    // Form 2003 brings in two more forms while loading, yet only the one that was asked for stays
    // registered.
    EXPECT_EQ(manager.FormRegistry().Count(), 1);
    EXPECT_EQ(manager.FindFormId(form), c.id);
    DisposeObjectList(form);
    form = nullptr;
    EXPECT_EQ(manager.FormRegistry().Count(), 0);
  }
  // A form that does not load is not registered.
  EXPECT_EQ(Load(2007), nullptr);
  EXPECT_EQ(manager.FormRegistry().Count(), 0);
}

TEST_F(FormResourceTest, StringReferencesAreResolvedAtLoad) {
  ASSERT_NE(Load(2005), nullptr) << LastFileError();
  Str255 format;
  FieldObjectRecord::format::Get(Page(1).at(0), format);
  // The reference names string list 300 and its second entry. Entries are counted from 1, as
  // ":300,1" below gives "first".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(format + 1), format[0]), "second");
  EXPECT_EQ(GetHandleSize(Page(1).at(0)), 143 + 6);
  Handle text = TextObjectRecord::text::GetHandle(Page(1).at(1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(*text, size_t(GetHandleSize(text))), "first");
  // A process that keeps references gets them as stored.
  process.keepUnresolvedReferences = 1;
  // Loading the same form again yields the reference, so the first load replaced it in the records
  // only and left the stored resource as it was.
  ASSERT_NE(Load(2005), nullptr);
  FieldObjectRecord::format::Get(Page(1).at(0), format);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(format + 1), format[0]), ":300,2");
}

TEST_F(FormResourceTest, FormsThatDoNotLoad) {
  struct Case {
    SInt16 id;
    OSErr err;
    const char* logged;
  };
  // An id of 0 is no error: nothing is loaded and LastFileError is 0. A null `logged` means that
  // the log is not examined for that row.
  const Case cases[] = {
      {0, noErr, nullptr},
      {2999, resNotFound, nullptr},
      {2007, kBadFormError, "form 2007"},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(Load(c.id), nullptr) << c.id;
    EXPECT_EQ(LastFileError(), c.err) << c.id;
    if (c.logged) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    }
  }
  // A chunk stream without a layout reader: -4, logged once per form.
  GetFormLoadingHooks().readLayoutStream = nullptr;
  log.clear();
  // Both attempts must fail with the same error, though only the first one writes to the log.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Load(2006), nullptr);
    EXPECT_EQ(LastFileError(), kNoLayoutReaderError);
  }
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace forms

// Fields and variables: their chunks against bytes written by hand, the
// read fix-ups of short and older chunks, the extra-attributes chunk, the
// compact blocks, the records they build, and damaged input.
#include "forms/layout/EditableObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/LayoutObjectClasses.h"
#include "forms/layout/LayoutObjectFilesForTests.h"
#include "forms/layout/LayoutTestSupport.h"
#include "forms/layout/ObjectExtraChunks.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/VUniString.h"
#include "framework/system/ProgramNames.h"
#include "framework/system/StructureHelpers.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace forms::editable_test {
namespace {

using layout_test::P;
using layout_test::RecordingSink;
using test::ChunkBytes;

// Short names for the two stream orders, so that a test can run its body once for big-endian and
// once for little-endian bytes.
constexpr platform::ByteOrder kBig = platform::kBigEndianOrder;
constexpr platform::ByteOrder kLittle = platform::kLittleEndianOrder;

// Runs ReadChunk on a private copy of `body` and hands back its result code, 0 or a damage code.
// `T` may be a field or a variable; without a `state` argument the object reads as if no state
// chunk had come before it.
template <typename T>
SInt32 ReadBody(T* object, const std::vector<UInt8>& body, platform::ByteOrder order = kBig,
                const LayoutReadState& state = {}) {
  // A block of the body's own size, so the sanitizer sees a read past it.
  std::unique_ptr<UInt8[]> exact(new UInt8[body.size() + 1]);
  // An empty vector may answer a null data(), which memcpy must not be given even for a length of
  // 0.
  if (!body.empty()) std::memcpy(exact.get(), body.data(), body.size());
  // The reader is told the body's own length, so a chunk cut anywhere ends for the object exactly
  // where the test cut it.
  ChunkBodyReader in(exact.get(), Size(body.size()), order);
  return object->ReadChunk(state, in);
}

// Turns a Pascal string into a std::string: the length is in byte 0 and the characters start at
// byte 1. No terminator is looked for, so a format such as "\x01" compares correctly.
std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The format as a comparable string. A Str255 holds the longest format an object keeps, 255
// characters behind the length byte.
std::string Format(const EditableObject& e) {
  Str255 f;
  e.GetFormat(f);
  return Text(f);
}

// The name as callers see it, with the interprocess prefix when the flag is set. Tests that want
// the bare stored characters use StoredName() instead.
std::string VariableName(const VarObject& v) {
  Str255 name;
  v.GetVariableName(name);
  return Text(name);
}

// The common head: rect, entry and display options, auxValue, optionWordA,
// methodId, the format padded to even.
ChunkBytes& Head(ChunkBytes& c, const std::string& format) {
  // Neighbouring values differ, so two items read in the wrong order show up in the checks. The
  // rectangle goes top, left, bottom, right: 10, 20, 30, 120. These items fill offsets 0 to 15 and
  // put the format's length byte at 16.
  c.U16(10).U16(20).U16(30).U16(120).U8(3).U8(4).U16(5).U16(6).U16(7);
  c.U8(UInt8(format.size()));
  for (char ch : format) c.U8(UInt8(ch));
  // The length byte counts towards the padding: "##0" takes 1 + 3 = 4 bytes and needs none, while
  // an empty format takes 1 byte and gets one zero.
  if ((format.size() + 1) % 2) c.U8(0);
  return c;
}

// A whole FILD chunk of the Part's items in `order`.
ChunkBytes FullFieldChunk(bool little) {
  // `little` sets the order in which the multi-byte items are laid down; single bytes and
  // characters stay where they are. With the three-character format the chunk is 70 bytes long: 20
  // for head and format, 50 for the items below.
  ChunkBytes c(little);
  Head(c, "##0");
  c.U16(2).U16(3).U8(0).U8(9);               // field, table, default-mask byte, fieldOption
  c.U32(4).U16(2);                           // look, lookOption
  c.U8(1).U8('F');                           // name
  c.U32(0x11223344);                         // first event word
  c.U8(0x0D).U8(1).U8(1);                    // flags, recordOptionA, vertical bar
  c.U32(0);                                  // option pair
  c.U8(0).U32(77).U8(0).U8(3);               // background, formatValue, horizontal bar, layer
  c.U32(8).U32(0x11223344).U32(0x55667788);  // the full mask
  c.U8(1).U8(1).U8(2).U8(3).U8(4).U8(5);     // recB, hidden, designC, optionC, optionD, last
  return c;
}

// The expected bytes are built by hand and not by the writer, so a mistake that reader and writer
// share cannot cancel itself out. The reader is checked item by item first, then the same object
// has to give the golden bytes back.
TEST(EditableObjectChunksTest, AFieldChunkReadsEveryItemAndWritesTheSameBytesInBothOrders) {
  for (bool little : {false, true}) {
    const platform::ByteOrder order = little ? kLittle : kBig;
    const ChunkBytes golden = FullFieldChunk(little);
    FieldObject field;
    ASSERT_EQ(ReadBody(&field, golden.b, order), 0) << little;
    EXPECT_EQ(field.Bounds().top, 10);
    EXPECT_EQ(field.Bounds().right, 120);
    // Had the two option bytes been taken as one 16-bit value, the little-endian pass would find 4
    // here and 3 in displayOption.
    EXPECT_EQ(field.entryOption, 3) << "bytes 8 and 9 are taken in their stored order";
    EXPECT_EQ(field.displayOption, 4);
    EXPECT_EQ(field.auxValue, 5);
    EXPECT_EQ(field.optionWordA, 6);
    EXPECT_EQ(field.methodId, 7);
    EXPECT_EQ(Format(field), "##0");
    EXPECT_EQ(field.fieldNumber, 2);
    EXPECT_EQ(field.tableNumber, 3);
    EXPECT_EQ(field.fieldOption, 9);
    EXPECT_EQ(field.GetLook(), 4);
    EXPECT_EQ(field.GetLookOption(), 2);
    EXPECT_EQ(layout_test::Name(field), "F");
    // The flags byte 0x0D is binary 1101: bit 0 sets flagA, bit 1 leaves flagB clear, and bits 2
    // and 3 set draggable and droppable.
    EXPECT_EQ(field.flagA, 1);
    EXPECT_EQ(field.flagB, 0);
    EXPECT_EQ(field.draggable, 1);
    EXPECT_EQ(field.droppable, 1);
    EXPECT_EQ(field.recordOptionA, 1);
    EXPECT_EQ(field.verticalScrollBar, 1);
    EXPECT_EQ(field.formatValue, 77);
    EXPECT_EQ(field.layer, 3);
    // The low word stands in the chunk twice, early by itself and again in the full mask; the high
    // word comes from the full mask alone.
    EXPECT_EQ(field.eventMask, (LayoutEventMask{0x11223344, 0x55667788}));
    EXPECT_EQ(field.recordOptionB, 1);
    EXPECT_EQ(field.hidden, 1);
    EXPECT_EQ(field.designOptionC, 2);
    EXPECT_EQ(field.optionC, 3);
    EXPECT_EQ(field.optionD, 4);
    // The chunk's last byte, 5, lands in the top byte of the 32-bit value in both orders, giving
    // 0x05000000.
    EXPECT_EQ(field.lastOption, 5u << 24);

    RecordingSink sink(order);
    LayoutWriteState state;
    ASSERT_EQ(field.WriteChunks(state, sink), 0);
    // The colours have to be in the stream before the object, because a reader takes them from the
    // state gathered up to that point.
    EXPECT_EQ(sink.written.front().id, "DRAW");
    EXPECT_EQ(sink.Last("FILD"), golden.b) << little;
  }
}

// The variable's counterpart of the field test, with a button as the subject: its name, display
// kind and the option bytes that fields do not have are read and written back in both orders.
TEST(EditableObjectChunksTest, AVariableChunkReadsEveryItemAndWritesTheSameBytesInBothOrders) {
  for (bool little : {false, true}) {
    const platform::ByteOrder order = little ? kLittle : kBig;
    ChunkBytes c(little);
    Head(c, "a;b");
    // The count byte 8 covers the whole name area: the length byte 4, the four characters of
    // "vAge" and three zero bytes. The display kind starts directly after those 8 bytes.
    c.U8(8).U8(4);
    for (char ch : std::string("vAge")) c.U8(UInt8(ch));
    c.U8(0).U8(0).U8(0);  // the name's count is at least 8
    c.U32(2).U32(16).U8(0).U8(0).U8(5).U8(0).U8(0).U8(0).U8('K').U8(9).U16(0x0100);
    c.U32(0).U16(0);                                // look, lookOption
    c.U8(1).U8('B');                                // name
    c.U32(0x000000FF).U8(0x03).U8(0).U8(0);         // first mask word, flags, recA, vbar
    c.U32(0).U8(1).U32(0).U8(6).U8(1).U8(0).U8(2);  // pair, bg, formatValue, D, marker, hbar, layer
    c.U32(8).U32(0x000000FF).U32(1);
    c.U8(0).U8(7).U8(0).U8(0).U8(0).U8(0).U8(8).U8(0);
    VarObject variable;
    ASSERT_EQ(ReadBody(&variable, c.b, order), 0) << little;
    EXPECT_EQ(VariableName(variable), "vAge");
    EXPECT_EQ(variable.displayKind, 2);
    // The display kind stored in the chunk and the tool code are different numbers: kind 2 answers
    // 14.
    EXPECT_EQ(variable.GetObjectKind(), 14) << "a button's tool code";
    EXPECT_EQ(variable.displayOption2, 16);
    EXPECT_EQ(variable.varOptionB, 5);
    EXPECT_EQ(variable.optionPair[0], 'K') << "the option pair is never swapped";
    EXPECT_EQ(variable.optionPair[1], 9);
    // 0x0100 tells the orders apart: bytes taken the wrong way round would give 1.
    EXPECT_EQ(variable.auxValue2, 0x0100);
    EXPECT_EQ(variable.backgroundOption, 1);
    EXPECT_EQ(variable.varOptionD, 6);
    EXPECT_EQ(variable.layer, 2);
    // The flags byte and the short mask word come earlier in the chunk; the high word 1 can be
    // read only from the full mask near the end.
    EXPECT_EQ(variable.eventMask, (LayoutEventMask{0xFF, 1}));
    EXPECT_EQ(variable.kindOption, 7);
    EXPECT_EQ(variable.varOptionE, 8);

    RecordingSink sink(order);
    LayoutWriteState state;
    ASSERT_EQ(variable.WriteChunks(state, sink), 0);
    EXPECT_EQ(sink.Last("VAR "), c.b) << little;
  }
}

// ---- Short and older chunks.

TEST(EditableObjectChunksTest, ShortChunksTakeTheDefaultEventMasksOfTheirMaskByte) {
  // One row describes one truncated chunk. `variable` chooses both the layout built and the class
  // that reads it; `expected` is the low mask word, the high word having to be 0 in each row.
  struct Case {
    const char* what;
    bool variable;
    UInt8 maskByte;
    bool withLook;  // the chunk ends after the look, else before it
    UInt32 expected;
  };
  // The byte works in opposite directions for the two classes. For a field 0 chooses 0x009801FA
  // and 1 chooses 0x009801F0; for a variable 0 chooses 0x009801F0 and 1 chooses 0x009801FA.
  // Merging the two read paths without turning the test round would change the events of older
  // forms.
  const Case cases[] = {
      {"field ending after the look, mask byte 0", false, 0, true, 0x009801FA},
      {"field ending after the look, mask byte 1", false, 1, true, 0x009801F0},
      {"field ending before the look", false, 0, false, 0x009801FA},
      {"variable, mask byte 0 (the opposite sense)", true, 0, true, 0x009801F0},
      {"variable, mask byte 1", true, 1, true, 0x009801FA},
  };
  for (const Case& t : cases) {
    ChunkBytes c;
    Head(c, "");
    std::unique_ptr<EditableObject> object;
    if (t.variable) {
      // Again a name area of 8 bytes: length 1, the character 'v' and six zeros.
      c.U8(8).U8(1).U8('v').U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
      // The mask byte is the fifth of the eight single bytes that follow the two 32-bit items.
      c.U32(0).U32(0).U8(0).U8(0).U8(0).U8(0).U8(t.maskByte).U8(0).U8(0).U8(0).U16(0);
      object = std::make_unique<VarObject>();
    } else {
      c.U16(1).U16(1).U8(t.maskByte).U8(0);
      object = std::make_unique<FieldObject>();
    }
    // Leaving out the look ends a field chunk right after its own options. That is a shorter,
    // valid chunk and not damage, so the read still has to answer 0.
    if (t.withLook) c.U32(0).U16(0);
    ChunkBodyReader in(c.b.data(), Size(c.b.size()), kBig);
    ASSERT_EQ(object->ReadChunk(LayoutReadState{}, in), 0) << t.what;
    // Both words start at 1, so a high word of 0 proves that the getter wrote it.
    UInt32 low = 1, high = 1;
    object->GetEventMask(&low, &high);
    EXPECT_EQ(low, t.expected) << t.what;
    EXPECT_EQ(high, 0u) << t.what;
  }
}

// A "VAR " chunk of display kind `kind`, format `format` and name bytes
// `name` (after their count byte), ending after the look when `tail` is
// false, else with every item.
ChunkBytes VariableChunk(SInt32 kind, const std::string& format, UInt8 count,
                         const std::vector<UInt8>& name, bool tail) {
  ChunkBytes c;
  Head(c, format);
  // Count and name bytes are written as given, without a check that they agree. Tests use this to
  // build names whose length passes their count.
  c.U8(count).Raw(name);
  c.U32(UInt32(kind)).U32(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0);
  c.U32(0).U16(0);
  if (tail) {
    // The name 'n' and the flags byte 1 are the values that later tests look for to see that
    // reading was still in step after the variable name.
    c.U8(1).U8('n').U32(0).U8(1).U8(0).U8(0).U32(0).U8(0).U32(0).U8(0).U8(1).U8(0).U8(0);
    c.U32(8).U32(0).U32(0);
    for (int i = 0; i < 8; ++i) c.U8(0);
  }
  return c;
}

// Builds a name area of `count` bytes: the length byte, as many characters as fit, then zeros. "v"
// with 8 gives 1, 'v' and six zeros. `count` must be at least 1, since byte 0 is written
// unconditionally.
std::vector<UInt8> NameBytes(const std::string& name, size_t count) {
  std::vector<UInt8> b(count, 0);
  // The length byte says the whole name even where the count cuts it.
  b[0] = UInt8(name.size());
  std::memcpy(b.data() + 1, name.data(), std::min(name.size(), count - 1));
  return b;
}

// Reading changes what some display kinds keep. The list formats of kinds 18 to 20 are brought to
// a fixed number of items, so that code taking them apart finds the items it expects.
TEST(EditableObjectChunksTest, VariableReadFixUpsFollowTheDisplayKind) {
  struct Case {
    const char* what;
    SInt32 kind;
    std::string format;
    SInt32 expectedKind;
    std::string expectedFormat;
  };
  // In the short lists of kinds 18 and 19 the missing places come from "0;0;0;0;0;0;1": "5" fills
  // the first and becomes "5;0;0;0;0;0;1". Kind 20 is filled with zeros up to twelve items, and
  // fourteen items are cut to twelve. Other kinds, such as 2, use the format as plain text and
  // must not be touched.
  const Case cases[] = {
      {"kind 15 reads as 0", 15, "", 0, ""},
      {"kind 19, empty format", 19, "", 19, "0;0;0;0;0;0;1"},
      {"kind 18, one item kept", 18, "5", 18, "5;0;0;0;0;0;1"},
      {"kind 20, two items become twelve", 20, "1;2", 20, "1;2;0;0;0;0;0;0;0;0;0;0"},
      {"kind 20, twelve items kept", 20, "1;2;3;4;5;6;7;8;9;10;11;12", 20,
       "1;2;3;4;5;6;7;8;9;10;11;12"},
      {"kind 18, fourteen items cut to twelve", 18, "1;2;3;4;5;6;7;8;9;10;11;12;13;14", 18,
       "1;2;3;4;5;6;7;8;9;10;11;12"},
      {"kind 2 keeps its format", 2, "OK", 2, "OK"},
  };
  for (const Case& t : cases) {
    VarObject v;
    ASSERT_EQ(ReadBody(&v, VariableChunk(t.kind, t.format, 8, NameBytes("v", 8), true).b), 0)
        << t.what;
    EXPECT_EQ(v.displayKind, t.expectedKind) << t.what;
    EXPECT_EQ(Format(v), t.expectedFormat) << t.what;
  }
}

// A name area larger than the 32 bytes of a Str31 is skipped, not treated as damage: the object
// keeps the name it had, and reading goes on after the area.
TEST(EditableObjectChunksTest, ANameCountBeyondThirtyTwoKeepsTheNameAndReadsTheRest) {
  VarObject v;
  v.SetVariableName(P("vDefault").bytes);
  // The name itself has 23 characters and would fit in 31; it is the count of 40 that makes the
  // reader pass over it.
  std::vector<UInt8> forty = NameBytes("vLongerThanAnyNameCanBe", 40);
  ASSERT_EQ(ReadBody(&v, VariableChunk(3, "", 40, forty, true).b), 0);
  EXPECT_EQ(VariableName(v), "vDefault");
  EXPECT_EQ(v.displayKind, 3) << "the items after the name are read";
  EXPECT_EQ(layout_test::Name(v), "n");
  EXPECT_EQ(v.flagA, 1);

  // A name whose length passes its count is damage; so is a count passing
  // the chunk.
  VarObject bad;
  // The length byte says 16 characters while the area has room for 7 after it. Believing the
  // length would read into the display kind and beyond.
  EXPECT_EQ(ReadBody(&bad, VariableChunk(0, "", 8, NameBytes("vTooLongForEight", 8), true).b),
            kLayoutChunkDamaged);
  ChunkBytes cut;
  // The count asks for 30 bytes, but the chunk ends 2 bytes later.
  Head(cut, "").U8(30).U8(3).U8('a');
  EXPECT_EQ(ReadBody(&bad, cut.b), kLayoutChunkDamaged);
}

// Follows the prefix through the setter, the chunk and the record. The stored name stays bare and
// the flag carries the scope, so code that reads StoredName() or the record's name has to look at
// the flag as well.
TEST(EditableObjectChunksTest, TheInterprocessPrefixIsStoredApartAndGivenBack) {
  ConstStringPtr prefix = InterprocessNamePrefix();
  const std::string prefixText(reinterpret_cast<const char*>(prefix + 1), prefix[0]);
  Layout layout;
  VarObject v(&layout);
  v.SetVariableName(P(prefixText + "Shared").bytes);
  EXPECT_EQ(v.interprocess, 1);
  EXPECT_EQ(Text(v.StoredName()), "Shared");
  EXPECT_EQ(VariableName(v), prefixText + "Shared");
  // One call of the setter raises the layout's counter by one.
  EXPECT_EQ(layout.changeCount, 1);
  // The written form "<>" is normalised to the prefix first.
  v.SetVariableName(P("<>Other").bytes);
  EXPECT_EQ(v.interprocess, 1);
  EXPECT_EQ(Text(v.StoredName()), "Other");
  // 45 characters go in and 31 stay, the most a Str31 holds. The same call clears the interprocess
  // flag left by the previous name, as this one has no prefix.
  v.SetVariableName(P("plain" + std::string(40, 'x')).bytes);
  EXPECT_EQ(v.interprocess, 0);
  EXPECT_EQ(Text(v.StoredName()).size(), 31u);
  // The chunk and the record carry the flag and the bare name.
  RecordingSink sink;
  LayoutWriteState state;
  v.SetVariableName(P(prefixText + "Shared").bytes);
  ASSERT_EQ(v.WriteChunks(state, sink), 0);
  VarObject back;
  // Reading into a fresh object shows that the flag comes from the chunk and is not left over from
  // the setter.
  ASSERT_EQ(ReadBody(&back, sink.Last("VAR ")), 0);
  EXPECT_EQ(VariableName(back), prefixText + "Shared");
  Handle record = back.MakeObjectRecord();
  ASSERT_NE(record, nullptr);
  Str255 name;
  VariableObjectRecord::variableName::Get(record, name);
  EXPECT_EQ(Text(name), "Shared");
  EXPECT_EQ(VariableObjectRecord::scope::Get(record), 1);
  // A record owns the handles in its slots; the test releases them together with the record
  // through this call.
  DisposeObjectRecord(record);
}

// A table number of 0 stands for the layout's own table and is replaced by the real number on
// reading and in the written bytes. The object in memory is not changed by writing.
TEST(EditableObjectChunksTest, FieldsOfTableZeroBelongToTheFormsTable) {
  Layout layout;
  layout.formTable = 4;
  FieldObject field(&layout);
  ChunkBytes c;
  Head(c, "").U16(2).U16(0).U8(0).U8(0);
  ASSERT_EQ(ReadBody(&field, c.b), 0);
  EXPECT_EQ(field.tableNumber, 4);
  // Written, a table 0 becomes the layout's table too.
  field.tableNumber = 0;
  RecordingSink sink;
  LayoutWriteState state;
  ASSERT_EQ(field.WriteChunks(state, sink), 0);
  const std::vector<UInt8>& body = sink.Last("FILD");
  ASSERT_GE(body.size(), 24u);
  // Offset 20 is made up of 16 bytes of head, 2 for the empty format with its padding and 2 for
  // the field number.
  EXPECT_EQ(platform::ReadBE16(body.data() + 20), 4) << "table number after the field number";
  EXPECT_EQ(field.tableNumber, 0) << "writing leaves the object as it is";
  // Without a layout the number stays.
  FieldObject alone;
  // There is no table to put in place of 0 without a layout, so the number is kept and the read
  // still succeeds.
  ASSERT_EQ(ReadBody(&alone, c.b), 0);
  EXPECT_EQ(alone.tableNumber, 0);
}

TEST(EditableObjectChunksTest, ScrollBarsClearTheBackgroundAndWidenTheRect) {
  ChunkBytes c = FullFieldChunk(false);
  // The background byte sits after the option pair: set it.
  const size_t background = c.b.size() - 6 - 12 - 2 - 4 - 1;
  // The index counts back from the end: 6 closing bytes, 12 for the full mask, 2 for horizontal
  // bar and layer, 4 for formatValue, and the byte itself. That is 70 - 25 = 45. An item added to
  // the end of FullFieldChunk has to be added to this sum too.
  c.b[background] = 1;
  FieldObject field;
  ASSERT_EQ(ReadBody(&field, c.b), 0);
  EXPECT_EQ(field.backgroundOption, 0) << "a vertical scroll bar clears it";
  Rect r;
  // GetRect adds the bar's 16 to the right edge while the stored bounds keep 120. The bottom stays
  // at 30 because the chunk has no horizontal bar.
  field.GetRect(&r);
  EXPECT_EQ(r.right, 120 + 16);
  EXPECT_EQ(r.bottom, 30);
}

TEST(EditableObjectChunksTest, OlderStreamsFixTheFlagsByVersion) {
  struct Case {
    bool variable;
    SInt32 kind;
    SInt32 version;
    UInt8 flagA, flagB;  // as read
    UInt8 expectedA, expectedB;
  };
  // Fields of version 0 get both flags set; at version 2 flagB takes the value of flagA, so 0, 1
  // becomes 0, 0; at version 3 both stay as read. A variable of kind 2 also loses flagA at version
  // 2, where 1, 0 becomes 0, 1, while kind 23 keeps it and ends with 1, 1.
  const Case cases[] = {
      {false, 0, 0, 0, 0, 1, 1}, {false, 0, 2, 1, 0, 1, 1}, {false, 0, 2, 0, 1, 0, 0},
      {false, 0, 3, 0, 1, 0, 1}, {true, 0, 0, 0, 0, 1, 1},  {true, 2, 0, 0, 0, 0, 1},
      {true, 2, 2, 1, 0, 0, 1},  {true, 23, 2, 1, 0, 1, 1}, {true, 2, 3, 1, 0, 1, 0},
  };
  for (const Case& t : cases) {
    std::unique_ptr<EditableObject> e;
    if (t.variable) {
      auto v = std::make_unique<VarObject>();
      // The display kind has to be set before the pointer moves to the base type, which has no
      // such member, and before ApplyVersion, whose result depends on it.
      v->displayKind = t.kind;
      e = std::move(v);
    } else {
      e = std::make_unique<FieldObject>();
    }
    e->flagA = t.flagA;
    e->flagB = t.flagB;
    e->ApplyVersion(t.version);
    EXPECT_EQ(e->flagA, t.expectedA) << t.variable << " kind " << t.kind << " v" << t.version;
    EXPECT_EQ(e->flagB, t.expectedB) << t.variable << " kind " << t.kind << " v" << t.version;
  }
}

// ---- The extra-attributes chunk.

TEST(EditableObjectChunksTest, TheExtraRecordTravelsInItsOwnChunkInBothOrders) {
  // Takes one extra record the whole way in each order: built by hand, owned by a field, written
  // as SATT, parked in the reader state and taken over by the next field.
  for (platform::ByteOrder order : {kBig, kLittle}) {
    Handle extra = NewObjectExtraRecord();
    UInt8* p = reinterpret_cast<UInt8*>(*extra);
    p[kExtraMinimumTypeAt] = kExtraValueReal;
    platform::WriteBEDouble(p + kExtraMinimumAt, -1234.0625e-3);
    p[kExtraMaximumTypeAt] = kExtraValueDate;
    platform::WriteBE16(p + kExtraMaximumAt, 21);
    platform::WriteBE16(p + kExtraMaximumAt + 2, 12);
    platform::WriteBE16(p + kExtraMaximumAt + 4, 2026);
    // The filter is set after the fixed bytes are filled in through `p`. A handle's block may move
    // when its size changes, so `p` must not be used from here on.
    ASSERT_TRUE(SetExtraFilter(extra, P("&\"a-z\"").bytes));

    FieldObject field;
    field.SetExtraRecord(extra);
    field.SetExtraId(12);
    // The field keeps the very handle it was given, because the record holds more than its
    // defaults. `field` now owns it, and `extra` may be read only as long as the field lives.
    ASSERT_EQ(field.GetExtraRecord(), extra);
    RecordingSink sink(order);
    LayoutWriteState state;
    ASSERT_EQ(field.WriteChunks(state, sink), 0);
    // The four chunks are DRAW, FONT, SATT and FILD, in that order. SATT has to come before its
    // object, which takes the waiting record while it is being read.
    ASSERT_EQ(sink.written.size(), 4u);
    EXPECT_EQ(sink.written[2].id, "SATT");
    EXPECT_EQ(sink.written[3].id, "FILD");
    const std::vector<UInt8>& satt = sink.Last("SATT");
    // The minimum as an 80-bit number at 12: sign and exponent first in a
    // big-endian stream, last in a little-endian one.
    ASSERT_GE(satt.size(), 24u);
    // The number fills bytes 12 to 21. Its sign bit is in the first byte in big-endian order and
    // in the last, 12 + 10 - 1 = 21, in little-endian order.
    const UInt8 signAndExponent = order == kBig ? satt[12] : satt[21];
    EXPECT_EQ(signAndExponent & 0x80, 0x80) << "negative";

    LayoutReadState read;
    ChunkBodyReader in(satt.data(), Size(satt.size()), order);
    ASSERT_EQ(ReadExtraChunk(read, in), 0);
    ASSERT_NE(read.waitingExtraRecord, nullptr);
    FieldObject back;
    ASSERT_EQ(ReadBody(&back, sink.Last("FILD"), order, read), 0);
    // Clearing the waiting record hands over ownership: otherwise a later object could take the
    // same handle and it would be disposed twice.
    EXPECT_EQ(read.waitingExtraRecord, nullptr) << "the field took the record";
    Handle got = back.GetExtraRecord();
    ASSERT_NE(got, nullptr);
    const UInt8* g = reinterpret_cast<const UInt8*>(*got);
    // Exact equality is right here: the 80-bit format has a wider mantissa than a double, so the
    // way there and back loses nothing.
    EXPECT_EQ(platform::ReadBEDouble(g + kExtraMinimumAt), -1234.0625e-3);
    EXPECT_EQ(platform::ReadBE16(g + kExtraMaximumAt + 4), 2026);
    EXPECT_EQ(back.GetExtraId(), 12);
    VStr<255> filter;
    EXPECT_TRUE(back.GetEntryFilter(filter));
    Str255 text;
    filter.ToPString(text, 255, kCharSetMacRoman);
    EXPECT_EQ(Text(text), "&\"a-z\"");
    EXPECT_EQ(GetHandleSize(got), GetHandleSize(extra));
  }
}

// The extra record exists only while it holds something. Setters create it on demand, getters
// answer -1 or false without one, and a record of mere defaults is not kept.
TEST(EditableObjectChunksTest, ExtraRecordOperationsKeepOnlyWhatIsNotDefault) {
  FieldObject field;
  EXPECT_EQ(field.GetExtraId(), -1);
  EXPECT_EQ(field.GetExtraValueA(), -1);
  field.SetExtraValueA(3);
  ASSERT_NE(field.GetExtraRecord(), nullptr);
  EXPECT_EQ(field.GetExtraValueA(), 3);
  field.SetExtraId(-1);
  EXPECT_EQ(field.GetExtraId(), -1) << "the id -1 leaves its flag clear";
  // A record holding only its defaults is dropped.
  field.SetExtraRecord(NewObjectExtraRecord());
  EXPECT_EQ(field.GetExtraRecord(), nullptr);
  VStr<255> filter;
  EXPECT_FALSE(field.GetEntryFilter(filter));
  filter.FromPString(P("&9").bytes);
  field.SetEntryFilter(filter);
  VStr<255> back;
  EXPECT_TRUE(field.GetEntryFilter(back));
  // A copy carries its own record.
  std::unique_ptr<LayoutObject> copy(field.Clone());
  auto* copied = static_cast<FieldObject*>(copy.get());
  ASSERT_NE(copied->GetExtraRecord(), nullptr);
  // Two objects sharing one handle would both dispose it in their destructors.
  EXPECT_NE(copied->GetExtraRecord(), field.GetExtraRecord());
}

TEST(EditableObjectChunksTest, DefaultStringsFollowTheirVariableInEitherOrder) {
  Handle list = test::DefaultStringsList({"red", "green"});
  VarObject v;
  // The variable owns the list from here on. `list` stays usable for the comparisons below because
  // `v` neither replaces it nor goes away before them.
  v.SetDefaultStrings(list);
  for (platform::ByteOrder order : {kBig, kLittle}) {
    RecordingSink sink(order);
    LayoutWriteState state;
    ASSERT_EQ(v.WriteChunks(state, sink), 0);
    const std::vector<UInt8>& dfst = sink.Last("DfSt");
    ASSERT_EQ(dfst.size(), size_t(GetHandleSize(list)));
    // The tag is written as a 32-bit value, so its letters come out reversed in a little-endian
    // stream. The reader recognises the order of the list by this and swaps the count.
    EXPECT_EQ(std::string(dfst.begin(), dfst.begin() + 4), order == kBig ? "STR#" : "#RTS");
    ChunkBodyReader in(dfst.data(), Size(dfst.size()), order);
    Handle back = nullptr;
    ASSERT_EQ(ReadDefaultStringsChunk(in, &back), 0);
    ASSERT_NE(back, nullptr);
    // Whatever order the chunk had, the list in memory is the same, byte for byte.
    EXPECT_EQ(std::memcmp(*back, *list, size_t(GetHandleSize(list))), 0);
    DisposeHandle(back);
  }
  // A count beyond the strings held is damage.
  std::vector<UInt8> bad = {'S', 'T', 'R', '#', 0, 3, 1, 'a'};
  // The list announces 3 strings but holds one, a length byte of 1 and 'a'. The reader has to stop
  // at the end of the chunk and leave the output handle null.
  ChunkBodyReader in(bad.data(), Size(bad.size()), kBig);
  Handle none = nullptr;
  EXPECT_EQ(ReadDefaultStringsChunk(in, &none), kLayoutChunkDamaged);
  EXPECT_EQ(none, nullptr);
}

// ---- Compact blocks.

std::vector<UInt8> FieldBlock(const std::string& format, const std::vector<UInt8>& tail) {
  // The items before the format take 28 bytes, the least a field block may have. The format's
  // length byte is therefore at offset 28, a position the damage tests below rely on.
  ChunkBytes b;
  b.U16(1).U16(2).U16(21).U16(100).U8(1).U8(0).U16(3).U16(12).U16(7);
  b.U8(4).U8(2).U8(1).U8(2).U8(1).U8(6).U16(0).U16(0).U16(9);
  b.U8(UInt8(format.size()));
  for (char ch : format) b.U8(UInt8(ch));
  if ((format.size() + 1) % 2) b.U8(0);
  b.Raw(tail);
  return b.b;
}

TEST(EditableObjectBlocksTest, AFieldBlockWithItsTailReadsEveryPart) {
  // The tail: -2 and optionWordA, then the extra attributes (68 bytes and
  // the filter padded to even).
  ChunkBytes tail;
  // 0xFFFE is -2 as a signed 16-bit word and says that optionWordA, here 44, comes next. The
  // following 1 announces the extra attributes.
  tail.U16(0xFFFE).U16(44).U16(1);
  std::vector<UInt8> extra(68, 0);
  platform::WriteBE16(extra.data(), 7);
  extra[2] = 1;
  platform::WriteBE16(extra.data() + 4, 0xFFFF);
  platform::WriteBE16(extra.data() + 8, 0xFFFF);
  // The value type at byte 10 makes the reader take the ten bytes at 12 as an 80-bit number.
  extra[10] = kExtraValueReal;
  const extended80 x = platform::DoubleToX80(2.5);
  std::memcpy(extra.data() + 12, x.bytes, 10);
  extra[22] = 5;
  extra[34] = 1;
  // The filter "&9" needs 3 bytes with its length, so one zero pads it to 4.
  tail.Raw(extra).U8(2).U8('&').U8('9').U8(0);
  // The format is the single character 17, hexadecimal 11; the block reader keeps its low 4 bits,
  // which gives 1.
  const std::vector<UInt8> block = FieldBlock("\x11", tail.b);
  FieldObject field;
  // The answer is the number of bytes used. Equality with the block's size shows that the tail,
  // its filter and the padding were all consumed.
  EXPECT_EQ(field.ReadFromBlock(block.data(), SInt32(block.size())), SInt32(block.size()));
  EXPECT_EQ(field.Bounds().bottom, 21);
  EXPECT_EQ(field.face, 1);
  EXPECT_EQ(field.font, 3);
  EXPECT_EQ(field.size, 12);
  EXPECT_EQ(field.fieldNumber, 7);
  EXPECT_EQ(field.entryOption, 4);
  EXPECT_EQ(field.tableNumber, 2);
  EXPECT_EQ(field.justification, 2);
  EXPECT_EQ(field.displayOption, 1);
  EXPECT_EQ(field.fieldOption, 6);
  EXPECT_EQ(field.methodId, 9);
  EXPECT_EQ(Format(field), "\x01") << "a one-character format 16 to 31 keeps its low 4 bits";
  UInt32 low = 0, high = 1;
  field.GetEventMask(&low, &high);
  EXPECT_EQ(low, kEventMaskDefaultB) << "the default-mask byte is set";
  EXPECT_EQ(field.optionWordA, 44);
  EXPECT_EQ(field.GetExtraId(), 7);
  Handle got = field.GetExtraRecord();
  ASSERT_NE(got, nullptr);
  // The record holds the number as an 8-byte double at the same offset where the block had ten
  // bytes.
  EXPECT_EQ(platform::ReadBEDouble(reinterpret_cast<const UInt8*>(*got) + 12), 2.5);
  Str255 filter;
  GetExtraFilter(got, filter);
  EXPECT_EQ(Text(filter), "&9");
}

TEST(EditableObjectBlocksTest, ShortAndDamagedBlocksAnswerTheSizeTheyWereGiven) {
  const std::vector<UInt8> plain = FieldBlock("##", {});
  struct Case {
    const char* what;
    std::vector<UInt8> block;
    SInt32 expected;
  };
  std::vector<UInt8> cutFormat = plain;
  // The length byte now asks for 200 characters in a block of 32 bytes.
  cutFormat[28] = 200;  // a format passing the block
  // The tail begins with the word 1 for extra attributes, but 2 bytes remain where 68 are needed.
  std::vector<UInt8> cutExtra = FieldBlock("", {0, 1, 0, 0});
  const Case cases[] = {
      {"below the field's 28 bytes", std::vector<UInt8>(plain.begin(), plain.begin() + 27), 27},
      {"a format passing the end", cutFormat, SInt32(cutFormat.size())},
      {"extra attributes passing the end", cutExtra, SInt32(cutExtra.size())},
      {"a plain block without a tail", plain, SInt32(plain.size())},
  };
  for (const Case& t : cases) {
    FieldObject field;
    // The copy has no byte to spare, so a read past the block is caught by the sanitizer even when
    // it is a single byte too far.
    std::unique_ptr<UInt8[]> exact(new UInt8[t.block.size()]);
    std::memcpy(exact.get(), t.block.data(), t.block.size());
    // Damage is not reported by an error code here: a block that cannot be read answers its full
    // size, just as a sound block without a tail does.
    EXPECT_EQ(field.ReadFromBlock(exact.get(), SInt32(t.block.size())), t.expected) << t.what;
  }
  VarObject v;
  // One byte less than the 42 a variable block needs.
  const std::vector<UInt8> short41(41, 0);
  EXPECT_EQ(v.ReadFromBlock(short41.data(), 41), 41);
}

TEST(EditableObjectBlocksTest, AVariableBlockWithANegativeSizeIsInterprocess) {
  ChunkBytes b;
  b.U16(0).U16(0).U16(20).U16(80);
  b.U8(4);
  for (char ch : std::string("vNum")) b.U8(UInt8(ch));
  for (int i = 0; i < 7; ++i) b.U8(0);
  // 0xFFF6 is -10 as a signed word. The sign marks the variable as interprocess and the magnitude
  // is the text size, so one item gives size 10 and interprocess 1.
  b.U16(2).U8(1).U8(0).U16(0xFFF6).U8(5).U8(1).U16(0).U16(0);
  b.U8(15).U8(3).U16(11).U8(1).U8(0).U8('x').U8(0).U16(6);
  b.U8(0).U8(0);  // empty format
  VarObject v;
  EXPECT_EQ(v.ReadFromBlock(b.b.data(), SInt32(b.b.size())), SInt32(b.b.size()));
  EXPECT_EQ(Text(v.StoredName()), "vNum");
  EXPECT_EQ(v.size, 10);
  EXPECT_EQ(v.interprocess, 1);
  EXPECT_EQ(v.displayKind, 0) << "15 is stored as 0";
  EXPECT_EQ(v.displayOption2, 3);
  EXPECT_EQ(v.methodId, 11);
  EXPECT_EQ(v.optionPair[0], 'x');
  EXPECT_EQ(v.auxValue2, 6);
  UInt32 low = 0, high = 0;
  v.GetEventMask(&low, &high);
  // The opposite sense of the mask byte holds for blocks as it does for chunks: clear means
  // default B for a variable, whereas the field block above needed the byte set to get the same
  // mask.
  EXPECT_EQ(low, kEventMaskDefaultB) << "a clear default-mask byte, the variable's sense";
}

// ---- Records.

TEST(EditableObjectRecordsTest, AFieldRecordCarriesItsOptionsExtraRecordAndScrollBars) {
  // The field is filled in directly, without any reading, so the checks below depend on
  // MakeObjectRecord alone.
  FieldObject field;
  field.SetRect(Rect{1, 2, 3, 4});
  field.fieldNumber = 5;
  field.tableNumber = 2;
  field.entryOption = 6;
  field.displayOption = 1;
  field.backgroundOption = 1;
  field.methodId = 8;
  field.SetOptionWords(9, 10, 11);
  field.SetFormat(P("###").bytes);
  field.SetEventMask(0xAB, 0xCD);
  field.flagA = 1;
  field.flagB = 0;
  field.horizontalScrollBar = 1;
  field.optionC = 12;
  field.optionD = 13;
  // The top byte 1 is the part a chunk would carry, and the low byte 2 the part the record takes.
  // Two different values show which one was used.
  field.lastOption = 0x01000002;
  Handle record = field.MakeObjectRecord();
  ASSERT_NE(record, nullptr);
  using namespace FieldObjectRecord;
  EXPECT_EQ(FormObjectRecord::kind::Get(record), kFieldObject);
  // The fixed part is 144 bytes, and the three characters of "###" add 3.
  EXPECT_EQ(GetHandleSize(record), Size(144 + 3));
  EXPECT_EQ(FieldObjectRecord::fieldNumber::Get(record), 5);
  EXPECT_EQ(FieldObjectRecord::tableNumber::Get(record), 2);
  EXPECT_EQ(fieldByte70::Get(record), 6);
  EXPECT_EQ(fieldOption74::Get(record), 255);
  EXPECT_EQ(backColor::Get(record), -2) << "a background option draws no back colour";
  EXPECT_EQ(transparentPlain::Get(record), 0) << "not with a scroll bar";
  EXPECT_EQ(FieldObjectRecord::methodId::Get(record), 8);
  EXPECT_EQ(fieldWord112::Get(record), 9);
  EXPECT_EQ(fieldWord116::Get(record), 11);
  EXPECT_EQ(eventMask1::Get(record), 0xABu);
  EXPECT_EQ(eventMask2::Get(record), 0xCDu);
  EXPECT_EQ(fieldOption96::Get(record), 1);
  EXPECT_EQ(fieldOption97::Get(record), 0);
  EXPECT_EQ(fieldByte136::Get(record), 12);
  EXPECT_EQ(fieldByte138::Get(record), 2) << "the low byte of lastOption";
  Str255 format;
  FieldObjectRecord::format::Get(record, format);
  EXPECT_EQ(Text(format), "###");
  // The field has no extra record of its own. One is made for the record because that is where the
  // run-time form looks for the scroll bars.
  Handle extra = extraRecord::GetHandle(record);
  ASSERT_NE(extra, nullptr) << "scroll bars are recorded in an extra record";
  EXPECT_EQ(ObjectExtraRecord::horizontalScrollBar::Get(extra), 1);
  EXPECT_EQ(ObjectExtraRecord::verticalScrollBar::Get(extra), 0);
  DisposeObjectRecord(record);
}

TEST(EditableObjectRecordsTest, VariableFocusFlagsFollowTheKindAndTheStandardAction) {
  struct Case {
    SInt32 kind;
    SInt32 option2;
    UInt8 flagA;
    UInt8 focus, second;
  };
  // Plain variables take the focus without the second flag; kinds 21, 23, 25 and 26 set both, kind
  // 25 even with flagA clear. A button of kind 2 follows its standard action: 12 and 33 refuse the
  // focus although flagA is set, while 15 allows it.
  const Case cases[] = {
      {0, 0, 1, 1, 0},  {21, 0, 1, 1, 1}, {23, 0, 1, 1, 1}, {25, 0, 0, 1, 1},
      {26, 0, 1, 1, 1}, {2, 12, 1, 0, 0}, {2, 33, 1, 0, 0}, {2, 15, 1, 1, 0},
  };
  for (const Case& t : cases) {
    VarObject v;
    v.displayKind = t.kind;
    v.displayOption2 = t.option2;
    v.flagA = t.flagA;
    Handle record = v.MakeObjectRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(VariableObjectRecord::takesFocus::Get(record), t.focus) << t.kind << "/" << t.option2;
    EXPECT_EQ(VariableObjectRecord::listOption::Get(record), t.second)
        << t.kind << "/" << t.option2;
    DisposeObjectRecord(record);
  }
  // A check box passes its three-state option; a splitter its option B;
  // plain variables drawn without background take -2.
  VarObject box;
  // Kind 4 is the check box, whose kindOption ends up in the record's varOption123.
  box.displayKind = 4;
  box.kindOption = 1;
  Handle record = box.MakeObjectRecord();
  EXPECT_EQ(VariableObjectRecord::varOption123::Get(record), 1);
  DisposeObjectRecord(record);
  VarObject splitter;
  splitter.displayKind = 7;
  // The splitter in this case is a variable of kind 7 with displayOption2 16.
  splitter.displayOption2 = 16;
  splitter.varOptionB = 1;
  record = splitter.MakeObjectRecord();
  EXPECT_EQ(VariableObjectRecord::varOption121::Get(record), 1);
  DisposeObjectRecord(record);
  VarObject plain;
  plain.backgroundOption = 1;
  plain.SetColors(0, 0x123456);
  record = plain.MakeObjectRecord();
  EXPECT_EQ(VariableObjectRecord::backColor::Get(record), -2);
  // No scroll bar is set here, so this flag is 1; the field above, with a horizontal bar, got 0.
  EXPECT_EQ(VariableObjectRecord::transparentPlain::Get(record), 1);
  DisposeObjectRecord(record);
  plain.displayKind = 2;
  record = plain.MakeObjectRecord();
  // backgroundOption is still 1, yet a button keeps its back colour: the replacement by -2 depends
  // on the display kind.
  EXPECT_EQ(VariableObjectRecord::backColor::Get(record), 0x123456);
  DisposeObjectRecord(record);
}

TEST(EditableObjectRecordsTest, AVariableRecordCopiesItsDefaultStringsAndExtraRecord) {
  VarObject v;
  v.SetDefaultStrings(test::DefaultStringsList({"a", "b"}));
  v.SetExtraId(3);
  v.SetFormat(P("1;2").bytes);
  v.displayKind = 19;
  Handle record = v.MakeObjectRecord();
  ASSERT_NE(record, nullptr);
  // 220 fixed bytes and the three characters of "1;2". The format is not filled up to seven items
  // although the kind is 19, since that happens when a chunk is read and not when a record is
  // built.
  EXPECT_EQ(GetHandleSize(record), Size(220 + 3));
  Handle strings = VariableObjectRecord::designData::GetHandle(record);
  ASSERT_NE(strings, nullptr);
  // The record needs copies of its own, because disposing it frees what its slots hold while the
  // object goes on using its lists.
  EXPECT_NE(strings, v.GetDefaultStrings());
  EXPECT_EQ(GetHandleSize(strings), GetHandleSize(v.GetDefaultStrings()));
  Handle extra = VariableObjectRecord::extraRecord::GetHandle(record);
  ASSERT_NE(extra, nullptr);
  EXPECT_NE(extra, v.GetExtraRecord());
  EXPECT_EQ(ObjectExtraRecord::reference1::Get(extra), 3);
  DisposeObjectRecord(record);  // frees the copies; the object keeps its own
  EXPECT_NE(v.GetDefaultStrings(), nullptr);
}

// ---- Formats.

TEST(EditableObjectFormatsTest, OneCharacterFormatsNamePredefinedFormats) {
  struct Case {
    UInt8 c;
    SInt16 a, b, cc;
  };
  // The first answer is the character less 16, so 20 gives 4 and 40 gives 24, and 0 for the lower
  // characters. Of those, 9 names format 1 in the second answer and 3 names format 3 in the third;
  // -1 means that no format is named.
  const Case variables[] = {{3, 0, -1, 3}, {9, 0, 1, -1}, {20, 4, -1, -1}, {40, 24, -1, -1}};
  for (const Case& t : variables) {
    VarObject v;
    // A Pascal string of length 1 built by hand, since the character may be an unprintable one.
    const UInt8 f[2] = {1, t.c};
    v.SetFormat(f);
    EXPECT_EQ(v.GetFormatCharA(), t.a) << int(t.c);
    EXPECT_EQ(v.GetFormatCharB(), t.b) << int(t.c);
    EXPECT_EQ(v.GetFormatCharC(), t.cc) << int(t.c);
  }
  VarObject longer;
  longer.SetFormat(P("##").bytes);
  // Two characters are a format written out, not a predefined one, so the first answer is 0, the
  // second -1, and the text comes back unchanged.
  EXPECT_EQ(longer.GetFormatCharA(), 0);
  EXPECT_EQ(longer.GetFormatCharB(), -1);
  VStr<255> text;
  EXPECT_TRUE(longer.GetFormatText(text));
  Str255 got;
  text.ToPString(got, 255, kCharSetMacRoman);
  EXPECT_EQ(Text(got), "##");
  VarObject none;
  EXPECT_FALSE(none.GetFormatText(text));
  FieldObject field;
  const UInt8 one[2] = {1, 5};
  field.SetFormat(one);
  // A field answers the character itself, 5, without taking 16 off, so the two classes' versions
  // cannot be exchanged.
  EXPECT_EQ(field.GetFormatCharA(), 5);
  EXPECT_EQ(field.GetFormatCharC(), 5);
  field.SetFormat(P("ab").bytes);
  EXPECT_EQ(field.GetFormatCharA(), 0);
  EXPECT_EQ(field.GetFormatCharB(), -1);
}

TEST(EditableObjectFormatsTest, FormatItemsAreSetInPlaceAndTheListGrows) {
  VarObject v;
  v.SetFormat(P("a;b").bytes);
  v.SetFormatItem(2, P("B").bytes);
  EXPECT_EQ(Format(v), "a;B");
  // The list had two items: an empty third one is put in so that "d" becomes the fourth.
  v.SetFormatItem(4, P("d").bytes);
  EXPECT_EQ(Format(v), "a;B;;d");
  // Items count from 1; index 0 changes nothing.
  v.SetFormatItem(0, P("x").bytes);
  EXPECT_EQ(Format(v), "a;B;;d");
}

TEST(EditableObjectFormatsTest, TheStyleSettersDropTheStyleAndScaleTheSize) {
  FieldObject field;
  field.textStyle = 3;
  field.SetFont(4);
  EXPECT_EQ(field.textStyle, -1);
  field.textStyle = 3;
  field.SetJustification(1);
  EXPECT_EQ(field.textStyle, -1);
  field.size = 12;
  field.SetRect(Rect{10, 10, 30, 110});
  // The size is scaled because the setters above left the object without a style. 12 × 150 / 100
  // gives 18, and the right edge goes from 110 to 165.
  field.ScaleRect(150, true);
  EXPECT_EQ(field.size, 18);
  EXPECT_EQ(field.Bounds().right, 165);
  UInt8 pattern[8];
  // Starts at 9 so that the 0 below has to come from the call.
  UInt8 filled = 9;
  field.backgroundOption = 1;
  EXPECT_EQ(field.GetFillPattern(pattern, &filled), 1);
  // The flag is the opposite of backgroundOption in both directions: option 1 answers 0 here, and
  // setting 1 below clears the option.
  EXPECT_EQ(filled, 0);
  field.SetFillPattern(pattern, 1);
  EXPECT_EQ(field.backgroundOption, 0);
}

// ---- The round trip and damaged input.

// The record's bytes without its slots (registry ids differ by copy).
std::vector<UInt8> EditableRecordImage(Handle record) {
  std::vector<UInt8> b(reinterpret_cast<UInt8*>(*record),
                       reinterpret_cast<UInt8*>(*record) + GetHandleSize(record));
  // Overwrites one 4-byte slot with zeros. The bound on the vector's size keeps a record shorter
  // than expected from being written past its end.
  auto clear = [&](Size at) {
    for (Size i = at; i < at + 4 && i < Size(b.size()); ++i) b[size_t(i)] = 0;
  };
  clear(0);
  clear(4);
  if (FormObjectRecord::kind::Get(record) == kFieldObject) {
    // Offsets of the slots in a field record; the other list is for variable records. A slot added
    // to either layout has to be added here, or equal objects will compare as different.
    for (Size at : {88, 102, 106, 132}) clear(at);
  } else {
    for (Size at : {100, 108, 112, 128, 188, 192, 204, 208}) clear(at);
  }
  return b;
}

std::vector<UInt8> HandleBytes(Handle h) {
  // A missing handle gives no bytes, so two objects without a record or list compare equal.
  if (h == nullptr) return {};
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

TEST(EditableObjectChunksTest, GeneratedFieldsAndVariablesComeBackEqualInBothOrders) {
  // A fixed seed: std::mt19937 gives the same sequence on each run, so the round named in a
  // failure message can be repeated.
  std::mt19937 rng(139);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::unique_ptr<LayoutObject>> objects;
    for (int kind = 0; kind < test::kGeneratedKinds; ++kind)
      objects.push_back(test::GeneratedLayoutObject(kind, rng));
    // The generator has its own numbering: 12 makes a variable and 11 a field, as the chunk ids in
    // the damage test below show. These are not the tool codes of GetObjectKind.
    objects.push_back(test::GeneratedLayoutObject(12, rng));
    objects.push_back(test::GeneratedLayoutObject(11, rng));
    for (bool swapped : {false, true}) {
      SInt32 err = 0;
      const std::vector<UInt8> bytes = test::WriteLayoutObjectsFile(objects, swapped, &err);
      ASSERT_EQ(err, 0) << "round " << round;
      std::vector<std::unique_ptr<LayoutObject>> back;
      ASSERT_EQ(test::ReadLayoutObjectsFile(bytes, &back), 0) << round << " " << swapped;
      ASSERT_EQ(back.size(), objects.size());
      SInt32 again = 0;
      // Writing the objects that were read has to give the identical file. This covers the items
      // of the other object kinds, which the comparisons below skip.
      EXPECT_EQ(test::WriteLayoutObjectsFile(back, swapped, &again), bytes) << "round " << round;
      for (size_t i = 0; i < objects.size(); ++i) {
        // Guards the casts below, which are valid only for objects derived from EditableObject.
        if (!objects[i]->IsEditable()) continue;
        auto* a = static_cast<EditableObject*>(objects[i].get());
        auto* b = static_cast<EditableObject*>(back[i].get());
        EXPECT_EQ(HandleBytes(b->GetExtraRecord()), HandleBytes(a->GetExtraRecord()))
            << "round " << round << " object " << i;
        if (a->IsVariable())
          EXPECT_EQ(HandleBytes(static_cast<VarObject*>(b)->GetDefaultStrings()),
                    HandleBytes(static_cast<VarObject*>(a)->GetDefaultStrings()));
        Handle ra = a->MakeObjectRecord();
        Handle rb = b->MakeObjectRecord();
        ASSERT_NE(ra, nullptr);
        ASSERT_NE(rb, nullptr);
        // Comparing records also reaches values that a chunk and an object could hold differently
        // while the run-time form sees no difference, or the reverse.
        EXPECT_EQ(EditableRecordImage(ra), EditableRecordImage(rb))
            << "round " << round << " object " << i << " swapped " << swapped;
        DisposeObjectRecord(ra);
        DisposeObjectRecord(rb);
      }
    }
  }
}

TEST(EditableObjectChunksTest, DamagedChunksNeverReadPastTheirBytes) {
  std::mt19937 rng(1391);
  struct Kind {
    int generated;
    const char* id;
    std::vector<platform::damage::LengthWord> words;  // the format's and name's counts
  };
  // Each pair is the offset and width of a length to damage on purpose. In FILD and "VAR " byte 16
  // is the format's length; in DfSt the two bytes at 4 are the count after the tag.
  const Kind kinds[] = {{11, "FILD", {{16, 1}}},
                        {12, "VAR ", {{16, 1}}},
                        {12, "SATT", {{36, 1}}},
                        {12, "DfSt", {{4, 2}}}};
  for (const Kind& k : kinds) {
    for (platform::ByteOrder order : {kBig, kLittle}) {
      // A sound object that writes the chunk.
      std::vector<UInt8> body;
      // Not each generated object has an extra record or default strings, so objects are drawn
      // until one has written the chunk in question.
      while (body.empty()) {
        std::unique_ptr<LayoutObject> sound = test::GeneratedLayoutObject(k.generated, rng);
        RecordingSink sink(order);
        LayoutWriteState state;
        ASSERT_EQ(sound->WriteChunks(state, sink), 0);
        body = sink.Last(k.id);
      }
      // The seed is fixed by kind and order, so the copy number in a failure message leads back to
      // the same damaged bytes.
      platform::damage::InputDamager damager(body, k.words, UInt32(k.generated * 10 + order),
                                             order == kLittle);
      for (UInt32 n = 0; n < 1500; ++n) {
        std::string what;
        const std::vector<UInt8> copy = damager.Make(n, &what);
        std::unique_ptr<UInt8[]> exact(new UInt8[copy.size() + 1]);
        if (!copy.empty()) std::memcpy(exact.get(), copy.data(), copy.size());
        ChunkBodyReader in(exact.get(), Size(copy.size()), order);
        SInt32 result = 0;
        const std::string id = k.id;
        if (id == "FILD") {
          FieldObject object;
          result = object.ReadChunk(LayoutReadState{}, in);
        } else if (id == "VAR ") {
          VarObject object;
          result = object.ReadChunk(LayoutReadState{}, in);
        } else if (id == "SATT") {
          LayoutReadState state;
          result = ReadExtraChunk(state, in);
          // No object follows to take the record over, so the test has to dispose one that was
          // read successfully.
          DisposeWaitingExtraRecord(&state);
        } else {
          Handle list = nullptr;
          result = ReadDefaultStringsChunk(in, &list);
          if (list != nullptr) DisposeHandle(list);
        }
        // Damage may go unnoticed when the bytes still make a valid chunk, so 0 is accepted as
        // well. Any other code fails, and reads outside the copy are left to the sanitizer.
        EXPECT_TRUE(result == 0 || result == kLayoutChunkDamaged)
            << id << " copy " << n << " (" << what << "): " << result;
      }
    }
  }
}

TEST(EditableObjectBlocksTest, DamagedBlocksNeverReadPastTheirBytes) {
  ChunkBytes tail;
  tail.U16(0xFFFE).U16(44).U16(1).Raw(std::vector<UInt8>(68, 3)).U8(2).U8('&').U8('9').U8(0);
  const std::vector<UInt8> sound = FieldBlock("##0", tail.b);
  platform::damage::InputDamager damager(sound, {{28, 1}, {104, 1}}, 5);
  for (UInt32 n = 0; n < 1500; ++n) {
    std::string what;
    const std::vector<UInt8> copy = damager.Make(n, &what);
    std::unique_ptr<UInt8[]> exact(new UInt8[copy.size() + 1]);
    if (!copy.empty()) std::memcpy(exact.get(), copy.data(), copy.size());
    FieldObject field;
    const SInt32 used = field.ReadFromBlock(exact.get(), SInt32(copy.size()));
    // The answer has to stay within the block even for damaged lengths, since it tells how many
    // bytes were used.
    EXPECT_TRUE(used >= 0 && used <= SInt32(copy.size())) << n << " (" << what << "): " << used;
    VarObject variable;
    // The same bytes, laid out for a field, go through the variable's reader too: to it they are
    // arbitrary input with lengths in unexpected places.
    const SInt32 usedVar = variable.ReadFromBlock(exact.get(), SInt32(copy.size()));
    EXPECT_TRUE(usedVar >= 0 && usedVar <= SInt32(copy.size())) << n << " (" << what << ")";
  }
}

}  // namespace
}  // namespace forms::editable_test

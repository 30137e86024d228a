/*
 * These tests drive record buffers through their public functions: values are set and read back,
 * written to the big-endian stored image, and decoded into a new buffer. Filled and ExpectFilled
 * are the two halves of that check, so a test can compare a record before and after a trip through
 * Image. Other tests patch, cut or byte-swap an image, or decode it with a structure other than
 * the one that wrote it. The last ones cover change marks, deep copies, reuse of released buffers
 * and the subselection of a subtable field. Expected offsets and sizes are written out as numbers,
 * so a change to the image format shows up here.
 */
#include "engine/data/records/RecordBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordImage.h"
#include "engine/data/records/RecordTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

using namespace recordtest;

namespace {

// The caller owns the handle. An empty string still gives a handle, of size 0, with nothing copied
// into it.
Handle BytesHandle(const std::string& s) {
  Handle h = NewHandle(Size(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}
// The size comes from the handle, so zero bytes inside the value survive. A null handle reads as
// an empty string, which lets an empty field compare equal to "" however the buffer holds it.
std::string HandleText(Handle h) {
  return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}
// The length byte goes in front of the characters with no cut made here, so the string must have
// at most kMaxAlphaLength of them.
FieldValue Alpha(const std::string& s) {
  FieldValue v;
  v.alpha[0] = UInt8(s.size());
  std::memcpy(v.alpha + 1, s.data(), s.size());
  return v;
}
std::string AlphaText(const FieldValue& v) {
  return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
}

// A test that keeps its main record in record_ leaves its release to TearDown; buffers held in
// local variables are disposed by the test itself.
class RecordBufferTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Null is ignored here, so tests that never fill record_ can share this.
    DisposeRecordBuffer(record_);
    ForgetRecordLayouts();
  }
  // A record with a value in every field, two lines, the second with a note.
  RecordBuffer* Filled(const std::string& text) {
    // One FieldValue serves the whole sequence: a store takes the member that belongs to the
    // field's type, so leftovers from earlier fields do no harm.
    RecordBuffer* r = NewRecordBuffer(*table_, true);
    FieldValue v = Alpha("Ada Lovelace");
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kAlpha, v), noErr);
    v.real = -1234.5625;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kReal, v), noErr);
    Handle textHandle = BytesHandle(text);
    v.handle = textHandle;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kText, v), noErr);
    DisposeHandle(textHandle);  // text is copied
    // No DisposeHandle follows for this handle or the BLOB's below: the buffer takes them over,
    // and disposing them here would free them twice.
    v.handle = BytesHandle("PICT");
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kPicture, v), noErr);  // adopted
    v.day = 10, v.month = 12, v.year = 1815;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kDate, v), noErr);
    v.word = 1;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kBoolean, v), noErr);
    // The lowest int16, so a lost sign or a widening error shows.
    v.word = -32768;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kInteger, v), noErr);
    v.longValue = -2000000000;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kLongint, v), noErr);
    // The last second of a day: 24 * 3600 - 1.
    v.longValue = 86399;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kTime, v), noErr);
    // Far outside 32 bits, so a value cut to its low or high half cannot pass.
    v.wide = -9000000000000000000LL;
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kWide, v), noErr);
    // The explicit length is needed because the first byte is zero; taken as a C string this would
    // be empty.
    v.handle = BytesHandle(std::string("\0\1\2\3", 4));
    EXPECT_EQ(SetRecordFieldValue(*table_, *r, kBlob, v), noErr);
    RecordBuffer* line1 = AddSubrecord(*r, kLines);
    RecordBuffer* line2 = AddSubrecord(*r, kLines);
    const TableStructure& lines = *table_->Subtable(kLines);
    EXPECT_EQ(SetRecordFieldValue(lines, *line1, kLineName, Alpha("first")), noErr);
    // These 15 characters go into a field that holds 10, so ExpectFilled looks for "second lin".
    EXPECT_EQ(SetRecordFieldValue(lines, *line2, kLineName, Alpha("second line cut")), noErr);
    v.longValue = 7;
    EXPECT_EQ(SetRecordFieldValue(lines, *line2, kLineCount, v), noErr);
    // The note hangs under the second line, which makes the record three levels deep and takes
    // copying, encoding and disposal through recursion.
    RecordBuffer* note = AddSubrecord(*line2, kLineNotes);
    Handle noteText = BytesHandle("nested");
    v.handle = noteText;
    EXPECT_EQ(SetRecordFieldValue(*lines.Subtable(kLineNotes), *note, kNoteText, v), noErr);
    DisposeHandle(noteText);
    return r;
  }
  // Works on a freshly filled buffer and on a decoded one alike. The ASSERT lines leave only this
  // helper, not the calling test; they stand where going on would follow a null subrecord.
  void ExpectFilled(const RecordBuffer& r, const std::string& text) {
    FieldValue v;
    ASSERT_EQ(GetRecordFieldValue(*table_, r, kAlpha, &v), noErr);
    EXPECT_EQ(AlphaText(v), "Ada Lovelace");
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kReal, &v), noErr);
    EXPECT_EQ(v.real, -1234.5625);
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kText, &v), noErr);
    EXPECT_EQ(HandleText(v.handle), text);
    // The int16 size can state 32,767 but not 32,768, which reads as -1; the handle's own size is
    // then the only true length.
    EXPECT_EQ(v.size, text.size() > 32767 ? -1 : SInt16(text.size()));
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kPicture, &v), noErr);
    EXPECT_EQ(HandleText(v.handle), "PICT");
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kDate, &v), noErr);
    EXPECT_EQ(v.day, 10);
    EXPECT_EQ(v.month, 12);
    EXPECT_EQ(v.year, 1815);
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kBoolean, &v), noErr);
    EXPECT_EQ(v.word, 1);
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kInteger, &v), noErr);
    EXPECT_EQ(v.word, -32768);
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kLongint, &v), noErr);
    EXPECT_EQ(v.longValue, -2000000000);
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kTime, &v), noErr);
    EXPECT_EQ(v.longValue, 86399);
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kWide, &v), noErr);
    EXPECT_EQ(v.wide, -9000000000000000000LL);
    EXPECT_EQ(GetRecordFieldValue(*table_, r, kBlob, &v), noErr);
    EXPECT_EQ(HandleText(v.handle), std::string("\0\1\2\3", 4));
    RecordBuffer* line = nullptr;
    ASSERT_EQ(GetSubrecordList(r, kLines, &line), noErr);
    ASSERT_EQ(CountSubrecords(line), 2);
    const TableStructure& lines = *table_->Subtable(kLines);
    EXPECT_EQ(GetRecordFieldValue(lines, *line, kLineName, &v), noErr);
    EXPECT_EQ(AlphaText(v), "first");
    // AddSubrecord appends, so the chain runs in the order Filled made the lines.
    line = line->NextSubrecord();
    EXPECT_EQ(GetRecordFieldValue(lines, *line, kLineName, &v), noErr);
    EXPECT_EQ(AlphaText(v), "second lin") << "cut to the declared length";
    EXPECT_EQ(GetRecordFieldValue(lines, *line, kLineCount, &v), noErr);
    EXPECT_EQ(v.longValue, 7);
    RecordBuffer* note = nullptr;
    ASSERT_EQ(GetSubrecordList(*line, kLineNotes, &note), noErr);
    ASSERT_EQ(CountSubrecords(note), 1);
    EXPECT_EQ(GetRecordFieldValue(*lines.Subtable(kLineNotes), *note, kNoteText, &v), noErr);
    EXPECT_EQ(HandleText(v.handle), "nested");
  }
  // Also holds RecordImageSize to the number of bytes really appended; the vector starts empty, so
  // its size is the image's alone.
  std::vector<UInt8> Image(const RecordBuffer& r) {
    std::vector<UInt8> image;
    EXPECT_EQ(AppendRecordImage(r, image), noErr);
    EXPECT_EQ(SInt32(image.size()), RecordImageSize(r));
    return image;
  }

  // Buffers point at this structure. It outlives them because TearDown runs before the fixture's
  // members are destroyed.
  std::unique_ptr<TableStructure> table_ = EveryTypeTable(1);
  RecordBuffer* record_ = nullptr;
};

TEST_F(RecordBufferTest, EveryTypeRoundTripsThroughTheImage) {
  // The lengths sit on both sides of the int16 limit, and 70,001 no longer fits in 16 unsigned
  // bits either, so a length kept in a short word would be caught.
  const std::string texts[] = {"", "short text", std::string(32767, 'a'), std::string(32768, 'b'),
                               std::string(70001, 'c')};
  for (const std::string& text : texts) {
    RecordBuffer* r = Filled(text);
    // Checked before encoding too, so a fault in storing values is not mistaken for one in the
    // image.
    ExpectFilled(*r, text);
    std::vector<UInt8> image = Image(*r);
    // The source goes before decoding, so the decoded record has to live from the image alone.
    DisposeRecordBuffer(r);
    SInt32 used = 0;
    ASSERT_EQ(CheckRecordImage(image.data(), SInt32(image.size()), &used), noErr);
    EXPECT_EQ(used, SInt32(image.size()));
    RecordBuffer* back = nullptr;
    ASSERT_EQ(DecodeRecordImage(*table_, image.data(), SInt32(image.size()), &back), noErr)
        << text.size();
    ExpectFilled(*back, text);
    // Filled made a new record, but one read from an image counts as loaded.
    EXPECT_FALSE(back->IsNew());
    EXPECT_EQ(Image(*back), image) << "decoding and encoding again gives the same bytes";
    DisposeRecordBuffer(back);
  }
}

TEST_F(RecordBufferTest, ImageHeaderAndFixedLayout) {
  record_ = Filled("xy");
  std::vector<UInt8> image = Image(*record_);
  using platform::ReadBE16;
  EXPECT_EQ(ReadBE16(&image[0]), 1);
  EXPECT_EQ(ReadBE16(&image[4]), 12);
  EXPECT_EQ(image[6], 1) << "has text, picture or BLOB";
  EXPECT_EQ(image[7], 1) << "has subrecords";
  // Fixed sizes: alpha 21, real 10, date 6, boolean 2, integer 2, longint 4,
  // time 4, int64 8 = 57 bytes.
  EXPECT_EQ(ReadBE16(&image[2]), 57);
  // A directory entry takes four bytes: type, flag and a 16-bit offset. With flag 1 the value lies
  // in the tail, and the last word is its ordinal there instead of an offset.
  struct Entry {
    SInt16 field;
    UInt8 type, flag;
    UInt16 offset;
  };
  // Fixed offsets are running sums of the sizes above: 0, 0 + 21 = 21, 21 + 10 = 31, 31 + 6 = 37,
  // and so on to 49 + 8 = 57. The four tail values are numbered 0 to 3 separately.
  const Entry entries[] = {
      {kAlpha, 0, 0, 0},  {kReal, 1, 0, 21},    {kText, 2, 1, 0},     {kPicture, 3, 1, 1},
      {kDate, 4, 0, 31},  {kBoolean, 6, 0, 37}, {kInteger, 8, 0, 39}, {kLongint, 9, 0, 41},
      {kTime, 11, 0, 45}, {kWide, 25, 0, 49},   {kBlob, 30, 1, 2},    {kLines, 7, 1, 3},
  };
  for (const Entry& e : entries) {
    // The directory follows the 8-byte header and fields count from 1, so field 12 has its entry
    // at 8 + 4 * 11 = 52.
    const UInt8* d = &image[8 + 4 * (e.field - 1)];
    EXPECT_EQ(d[0], e.type) << e.field;
    EXPECT_EQ(d[1], e.flag) << e.field;
    EXPECT_EQ(ReadBE16(d + 2), e.offset) << e.field;
  }
  // The fixed area starts after 12 entries, at byte 56.
  const UInt8* fixed = &image[8 + 4 * 12];
  EXPECT_EQ(fixed[0], 12) << "alpha length byte";
  EXPECT_EQ(ReadBE16(fixed + 31), 10) << "day";
  // The date starts at 31 as three 16-bit words, day, month and year, which puts the year at 31 +
  // 4.
  EXPECT_EQ(ReadBE16(fixed + 35), 1815) << "year";
  EXPECT_EQ(platform::ReadBE32(fixed + 57), 2u) << "the text's length opens the tail";
}

TEST_F(RecordBufferTest, SwapGivesTheOtherOrderAndBack) {
  record_ = Filled(std::string(40000, 't'));
  std::vector<UInt8> image = Image(*record_);
  std::vector<UInt8> foreign = image;
  ASSERT_EQ(SwapRecordBytes(foreign.data(), SInt32(foreign.size()), kSwapToForeign), noErr);
  // The marker 1 is stored as bytes 00 01; swapped to 01 00 it reads big-endian as 256.
  EXPECT_EQ(platform::ReadBE16(&foreign[0]), 256) << "first word in the other order";
  EXPECT_NE(foreign, image);
  // CheckRecordImage takes big-endian images only, so a foreign one has to be swapped before it is
  // checked.
  EXPECT_EQ(CheckRecordImage(foreign.data(), SInt32(foreign.size())), kErrDamagedRecord);
  ASSERT_EQ(SwapRecordBytes(foreign.data(), SInt32(foreign.size()), kSwapFromForeign), noErr);
  EXPECT_EQ(foreign, image);
}

TEST_F(RecordBufferTest, ForeignImageWrittenByHandReads) {
  // Two fields, integer and longint, as a little-endian writer lays them out.
  auto t = std::make_unique<TableStructure>();
  t->AddField("I", kFieldInteger);
  t->AddField("L", kFieldLongint);
  // Written out by hand because a round trip alone would also pass if both swap directions made
  // the same mistake. Type and flag are single bytes and keep their places; only the words and the
  // longint are reversed. The whole is 8 + 2 * 4 + 6 = 22 bytes.
  const UInt8 little[] = {
      1,    0,    6,    0,    2,    0,    0, 0,  // marker, fixed length 6, 2 fields, flags
      8,    0,    0,    0,    9,    0,    2, 0,  // integer at 0, longint at 2
      0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,        // -2, 0x12345678
  };
  std::vector<UInt8> image(little, little + sizeof little);
  ASSERT_EQ(platform::ReadBE16(image.data()), 256);
  ASSERT_EQ(SwapRecordBytes(image.data(), SInt32(image.size()), kSwapFromForeign), noErr);
  RecordBuffer* r = nullptr;
  ASSERT_EQ(DecodeRecordImage(*t, image.data(), SInt32(image.size()), &r), noErr);
  FieldValue v;
  EXPECT_EQ(GetRecordFieldValue(*t, *r, 1, &v), noErr);
  EXPECT_EQ(v.word, -2);
  EXPECT_EQ(GetRecordFieldValue(*t, *r, 2, &v), noErr);
  EXPECT_EQ(v.longValue, 0x12345678);
  DisposeRecordBuffer(r);
}

TEST_F(RecordBufferTest, DamagedImagesAreRefused) {
  record_ = Filled("text");
  const std::vector<UInt8> good = Image(*record_);
  // With 12 fields the fixed area begins at 56 and the tail at 113, where the text's four length
  // bytes come first.
  const size_t dir = 8, fixed = 8 + 4 * 12, tail = fixed + 57;
  // A case either overwrites `bytes` at offset `at`, or, with `at` at SIZE_MAX, shortens the image
  // to cutTo; cutTo means nothing in the first kind.
  struct Case {
    const char* what;
    size_t at;  // byte to change, or SIZE_MAX to cut the image
    std::vector<UInt8> bytes;
    size_t cutTo;
  };
  // Several cases sit right on a limit. Offset 57 is the first one past a 57-byte area, and the
  // cut at tail + 6 keeps the length 4 but only two of the text's four characters. A length of
  // 0xFFFFFFFF must count as negative, not as a huge size.
  const Case cases[] = {
      {"marker", 0, {0, 2}, 0},
      {"field count negative", 4, {0xFF, 0xFF}, 0},
      {"fixed area past the end", 2, {0xFF, 0xF0}, 0},
      {"fixed offset past the area", dir + 2, {0, 57}, 0},
      {"alpha longer than the area allows", fixed, {0xFF}, 0},
      {"unknown type", dir + 4, {5}, 0},
      {"tail ordinal out of order", dir + 4 * 2 + 2, {0, 3}, 0},
      {"alpha entry claiming a tail value", dir, {kFieldAlpha, kTailValue, 0, 0}, 0},
      {"text length past the end", tail, {0x7F, 0, 0, 0}, 0},
      {"text length negative", tail, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"cut inside the tail", SIZE_MAX, {}, tail + 6},
      {"cut inside the directory", SIZE_MAX, {}, dir + 5},
      {"cut to nothing", SIZE_MAX, {}, 0},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, so one damage never hides behind another.
    std::vector<UInt8> image = good;
    if (c.at == SIZE_MAX)
      image.resize(c.cutTo);
    else
      std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + long(c.at));
    EXPECT_EQ(CheckRecordImage(image.data(), SInt32(image.size())), kErrDamagedRecord) << c.what;
    RecordBuffer* r = nullptr;
    EXPECT_EQ(DecodeRecordImage(*table_, image.data(), SInt32(image.size()), &r), kErrDamagedRecord)
        << c.what;
    // A refused image must leave no half-built buffer behind, since nobody would dispose it.
    EXPECT_EQ(r, nullptr);
    // The swap works in place, hence the copy.
    std::vector<UInt8> swapped = image;
    // It may refuse the image; what matters is that it reads nothing past it.
    IgnoreError(SwapRecordBytes(swapped.data(), SInt32(swapped.size()), kSwapFromForeign),
                "a damaged image may be refused");
  }
}

TEST_F(RecordBufferTest, ImageOfAnOlderStructure) {
  // Written when the table had fields 1-3 (alpha, real, text); read with all 12,
  // and with a structure whose field 2 became an integer.
  auto old = std::make_unique<TableStructure>();
  old->AddField("Name", kFieldAlpha);
  old->Field(1).SetAlphaLength(20);
  old->AddField("Amount", kFieldReal);
  old->AddField("Notes", kFieldText);
  RecordBuffer* r = NewRecordBuffer(*old, true);
  EXPECT_EQ(SetRecordFieldValue(*old, *r, 1, Alpha("kept")), noErr);
  FieldValue v;
  v.real = 2.5;
  EXPECT_EQ(SetRecordFieldValue(*old, *r, 2, v), noErr);
  std::vector<UInt8> image = Image(*r);
  DisposeRecordBuffer(r);

  // Decoded straight into record_, so TearDown releases it.
  ASSERT_EQ(DecodeRecordImage(*table_, image.data(), SInt32(image.size()), &record_), noErr);
  EXPECT_EQ(GetRecordFieldValue(*table_, *record_, kAlpha, &v), noErr);
  EXPECT_EQ(AlphaText(v), "kept");
  EXPECT_EQ(GetRecordFieldValue(*table_, *record_, kReal, &v), noErr);
  EXPECT_EQ(v.real, 2.5);
  EXPECT_EQ(GetRecordFieldValue(*table_, *record_, kLongint, &v), noErr);
  EXPECT_EQ(v.longValue, 0) << "a field the image lacks is empty";

  // This structure has two fields where the image has three. Decoding accepts that and drops the
  // third, whereas RecordImageMisfit below reports it.
  auto changed = std::make_unique<TableStructure>();
  changed->AddField("Name", kFieldAlpha);
  changed->Field(1).SetAlphaLength(2);
  changed->AddField("Amount", kFieldInteger);
  RecordBuffer* c = nullptr;
  ASSERT_EQ(DecodeRecordImage(*changed, image.data(), SInt32(image.size()), &c), noErr);
  EXPECT_EQ(GetRecordFieldValue(*changed, *c, 1, &v), noErr);
  EXPECT_EQ(AlphaText(v), "ke") << "cut to the new declared length";
  EXPECT_EQ(GetRecordFieldValue(*changed, *c, 2, &v), noErr);
  EXPECT_EQ(v.word, 0) << "a field whose type changed is empty";
  DisposeRecordBuffer(c);
}

// Whether an image can be a record of a table, as log integration asks of
// a log no identity binds to the data file: an image of the table's own
// fields, subrecords included, or of fewer fields (saved before fields were
// added) fits; more fields, a field of another type or an alpha value longer
// than its field does not, and the words say which field.
TEST_F(RecordBufferTest, AnImageFitsATableThatHoldsItsFieldsAsTheyAre) {
  record_ = Filled("text");
  const std::vector<UInt8> own = Image(*record_);
  EXPECT_EQ(RecordImageMisfit(*table_, own.data(), SInt32(own.size())), "");

  auto older = std::make_unique<TableStructure>();
  older->AddField("Name", kFieldAlpha);
  older->Field(1).SetAlphaLength(20);
  older->AddField("Amount", kFieldReal);
  older->AddField("Notes", kFieldText);
  RecordBuffer* r = NewRecordBuffer(*older, true);
  EXPECT_EQ(SetRecordFieldValue(*older, *r, 1, Alpha("kept")), noErr);
  const std::vector<UInt8> image = Image(*r);
  DisposeRecordBuffer(r);

  // Builds a table from pairs of type and alpha length, the length being ignored for other types.
  // Fields are named F1, F2 and so on because the expected messages quote the names.
  auto table = [](std::vector<std::pair<UInt8, SInt16>> fields) {
    auto t = std::make_unique<TableStructure>();
    for (const auto& [type, alpha] : fields) {
      const SInt16 n = t->AddField("F" + std::to_string(t->FieldCount() + 1), type);
      if (type == kFieldAlpha) t->Field(n).SetAlphaLength(alpha);
    }
    return t;
  };
  struct Case {
    const char* what;
    std::unique_ptr<TableStructure> table;
    std::string misfit;
  };
  // The first case has no table of its own and falls back to the fixture's 12-field one. The
  // wording is compared exactly, so a change to a message has to be made here too. The alpha
  // length 4 in the last case is that of "kept".
  Case cases[] = {
      {"the table grown since", nullptr, ""},
      {"a table of fewer fields", table({{kFieldAlpha, 20}, {kFieldReal, 0}}),
       "3 fields, where the table has 2"},
      {"a field of another type", table({{kFieldAlpha, 20}, {kFieldInteger, 0}, {kFieldText, 0}}),
       "field 2 of type real (1), where the table's field 2 (F2) is of type integer (8)"},
      {"an alpha field made shorter", table({{kFieldAlpha, 2}, {kFieldReal, 0}, {kFieldText, 0}}),
       "in its field 1 (F1) an alpha value of 4 characters, where the field holds 2"},
  };
  for (const Case& c : cases) {
    const TableStructure& t = c.table ? *c.table : *table_;
    EXPECT_EQ(RecordImageMisfit(t, image.data(), SInt32(image.size())), c.misfit) << c.what;
  }
  std::vector<UInt8> damaged = own;
  // The marker's high byte becomes 2, so the word reads 0x0201 instead of 1.
  damaged[0] = 2;
  // rfind from position 0 tests only how the message starts, leaving the detail after it free to
  // change.
  EXPECT_EQ(RecordImageMisfit(*table_, damaged.data(), SInt32(damaged.size()))
                .rfind("no record image", 0),
            0u);
}

TEST_F(RecordBufferTest, FieldNumbersAndTypesAreChecked) {
  record_ = NewRecordBuffer(*table_, false);
  FieldValue v;
  struct Case {
    SInt16 field;
    OSErr get, set;
  };
  // 13 is one past the last field. The subtable field is in range but has no value to read or
  // store, so it gets the type error instead.
  const Case cases[] = {{0, kErrFieldOutOfRange, kErrFieldOutOfRange},
                        {13, kErrFieldOutOfRange, kErrFieldOutOfRange},
                        {-1, kErrFieldOutOfRange, kErrFieldOutOfRange},
                        {kLines, kErrFieldTypeMismatch, kErrFieldTypeMismatch},
                        {kLongint, noErr, noErr}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetRecordFieldValue(*table_, *record_, c.field, &v), c.get) << c.field;
    EXPECT_EQ(SetRecordFieldValue(*table_, *record_, c.field, v), c.set) << c.field;
  }
  // The type must match exactly: an integer would fit into a longint, yet it is refused.
  EXPECT_EQ(SetFieldValueExactType(*table_, *record_, kLongint, kFieldInteger, v), -1);
  EXPECT_EQ(SetFieldValueExactType(*table_, *record_, kLongint, kFieldLongint, v), noErr);
  RecordBuffer* none = nullptr;
  EXPECT_EQ(GetSubrecordList(*record_, kText, &none), kErrFieldTypeMismatch);
}

TEST_F(RecordBufferTest, ChangeMarksKeepTheNewRecordMark) {
  record_ = Filled("x");
  EXPECT_TRUE(record_->IsNew());
  EXPECT_TRUE(HasModifiedFields(*record_));
  EXPECT_TRUE(IsFieldChanged(*record_, kBlob));
  // Pins the bit position as well as the answer, since the sets are indexed directly elsewhere:
  // field 11, for example, is bit 3 of byte 1.
  EXPECT_EQ(record_->changes[kBlob / 8] & (1 << (kBlob % 8)), 1 << (kBlob % 8));
  EXPECT_FALSE(IsFieldChanged(*record_, kWide + 100));
  RecordBuffer* line = nullptr;
  EXPECT_EQ(GetSubrecordList(*record_, kLines, &line), noErr);
  // Setting a line's name marks the line's own buffer, not just its parent.
  EXPECT_TRUE(HasModifiedFields(*line));
  ClearRecordChangeBits(*table_, *record_);
  EXPECT_FALSE(HasModifiedFields(*record_));
  EXPECT_FALSE(HasModifiedFields(*line)) << "subrecords are cleared too";
  // Comparing the whole byte with 1 also shows that the bits of fields 1 to 7 are gone. Field
  // numbers start at 1, which leaves bit 0 free for the new-record mark.
  EXPECT_EQ(record_->changes[0], 1) << "the new-record mark stays";
  EXPECT_EQ(record_->changes2[0], 1);
}

TEST_F(RecordBufferTest, CopiesAreDeepAndDeletedSubrecordsAreNotStored) {
  record_ = Filled("copy me");
  RecordBuffer* copy = CopyRecordBuffer(*record_);
  ASSERT_NE(copy, nullptr);
  FieldValue a, b;
  EXPECT_EQ(GetRecordFieldValue(*table_, *record_, kText, &a), noErr);
  EXPECT_EQ(GetRecordFieldValue(*table_, *copy, kText, &b), noErr);
  // Equal contents are not enough: a shared handle would be disposed twice, once with each buffer.
  EXPECT_NE(a.handle, b.handle);
  EXPECT_EQ(Image(*copy), Image(*record_));

  RecordBuffer* first = nullptr;
  EXPECT_EQ(GetSubrecordList(*copy, kLines, &first), noErr);
  ASSERT_EQ(DeleteSubrecord(*copy, kLines, first), noErr);
  EXPECT_EQ(CountSubrecords(copy->subrecords[kLines - 1].first), 1);
  EXPECT_EQ(CountSubrecords(copy->subrecords[kLines - 1].deleted), 1);
  std::vector<UInt8> image = Image(*copy);
  RecordBuffer* back = nullptr;
  ASSERT_EQ(DecodeRecordImage(*table_, image.data(), SInt32(image.size()), &back), noErr);
  EXPECT_EQ(CountSubrecords(back->subrecords[kLines - 1].first), 1);
  // The pointer is still valid here, because the deleted chain goes on owning the subrecord until
  // the copy is disposed.
  EXPECT_EQ(DeleteSubrecord(*copy, kLines, first), kErrNoSuchRecord) << "already deleted";
  DisposeRecordBuffer(back);
  DisposeRecordBuffer(copy);
}

// Buffers let go of may be kept and handed out again: a buffer made after
// filled ones went holds nothing of them, whatever structure it is for.
TEST_F(RecordBufferTest, ABufferMadeAfterOthersWentHoldsNothingOfThem) {
  const TableStructure& lines = *table_->Subtable(kLines);
  const TableStructure& notes = *lines.Subtable(kLineNotes);
  struct Case {
    const char* what;
    const TableStructure* structure;
    bool newRecord;
  };
  const Case cases[] = {
      {"a loaded record of the table", table_.get(), false},
      {"a new record of the table", table_.get(), true},
      {"a subrecord", &lines, false},
      {"a subrecord of a subrecord", &notes, true},
  };
  // Taken before this test lets any filled buffer go, as the reference for an empty record's
  // image.
  const std::vector<UInt8> emptyImage = [&] {
    RecordBuffer* first = NewRecordBuffer(*table_, false);
    std::vector<UInt8> image = Image(*first);
    DisposeRecordBuffer(first);
    return image;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled records with their subrecords, changed, numbered, copied, go.
    for (int i = 0; i < 3; ++i) {
      RecordBuffer* filled = Filled("gone " + std::to_string(i));
      filled->recordNumber = 77;
      // Byte 5 covers fields 40 to 47, which the table does not have; a reset that went by the
      // field count would leave it set.
      filled->changes2[5] = 0xFF;
      RecordBuffer* copy = CopyRecordBuffer(*filled);
      DisposeRecordBuffer(filled);
      DisposeRecordBuffer(copy);
    }
    RecordBuffer* b = NewRecordBuffer(*c.structure, c.newRecord);
    ASSERT_NE(b, nullptr);
    const RecordLayout& layout = *GetRecordLayout(*c.structure);
    EXPECT_EQ(b->recordNumber, -1);
    EXPECT_EQ(b->IsNew(), c.newRecord);
    EXPECT_EQ(b->flags, c.newRecord ? kRecordBufferNew : 0);
    for (SInt32 i = 0; i < kFieldChangeSetBytes; ++i) {
      const UInt8 mark = i == 0 && c.newRecord ? 1 : 0;
      EXPECT_EQ(b->changes[i], mark) << i;
      EXPECT_EQ(b->changes2[i], mark) << i;
    }
    EXPECT_EQ(b->structure, c.structure);
    EXPECT_EQ(b->table, c.structure->TableNumber());
    EXPECT_EQ(b->fieldCount, SInt16(layout.fields.size()));
    // Compares length and contents together: a kept area must be resized to the new structure as
    // well as zeroed.
    EXPECT_EQ(b->fixed, std::vector<UInt8>(layout.fixedSize, 0));
    EXPECT_EQ(b->large, std::vector<Handle>(layout.fields.size(), nullptr));
    // Without subtables the vector stays empty, so it must not be indexed by field unless the
    // layout has some.
    EXPECT_EQ(b->subrecords.size(), layout.hasSubtables ? layout.fields.size() : 0u);
    for (const SubrecordChain& chain : b->subrecords) {
      EXPECT_EQ(chain.first, nullptr);
      EXPECT_EQ(chain.deleted, nullptr);
    }
    EXPECT_EQ(b->NextSubrecord(), nullptr);
    // Only this case matches the reference in both structure and new-record state.
    if (c.structure == table_.get() && !c.newRecord) {
      EXPECT_EQ(Image(*b), emptyImage);
    }
    DisposeRecordBuffer(b);
  }
}

// The subselection lives beside the chain: a deleted subrecord leaves it, a
// copy starts with every subrecord selected, a replaced chain drops it.
TEST_F(RecordBufferTest, TheSubselectionFollowsTheChain) {
  record_ = NewRecordBuffer(*table_, true);
  RecordBuffer* a = AddSubrecord(*record_, kLines);
  RecordBuffer* b = AddSubrecord(*record_, kLines);
  RecordBuffer* c = AddSubrecord(*record_, kLines);
  using List = std::vector<RecordBuffer*>;
  EXPECT_EQ(GetSubselection(*record_, kLines), (List{a, b, c}));
  // Out of chain order and without b, so the result can come neither from the chain's order nor
  // from its full contents.
  ASSERT_EQ(SetSubselection(*record_, kLines, {c, a}), noErr);
  EXPECT_EQ(GetSubselection(*record_, kLines), (List{c, a}));

  RecordBuffer* copy = CopyRecordBuffer(*record_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetSubselection(*copy, kLines).size(), 3u);
  DisposeRecordBuffer(copy);

  ASSERT_EQ(DeleteSubrecord(*record_, kLines, a), noErr);
  EXPECT_EQ(GetSubselection(*record_, kLines), (List{c}));
  ASSERT_EQ(DeleteSubrecord(*record_, kLines, c), noErr);
  // Deleting the last selected subrecord leaves an empty subselection, which differs from having
  // none: b is still in the chain but is not selected.
  EXPECT_TRUE(GetSubselection(*record_, kLines).empty());
  ASSERT_EQ(SelectAllSubrecords(*record_, kLines), noErr);
  EXPECT_EQ(GetSubselection(*record_, kLines), (List{b}));

  // Starts from an empty subselection, so that b showing up afterwards can only mean that setting
  // the list dropped it.
  ASSERT_EQ(SetSubselection(*record_, kLines, {}), noErr);
  ASSERT_EQ(SetSubrecordList(*record_, kLines, b), noErr);
  EXPECT_EQ(GetSubselection(*record_, kLines), (List{b}));
  EXPECT_EQ(SetSubselection(*record_, kAlpha, {}), kErrFieldTypeMismatch);
  // GetSubselection has no error code to return, so a field of the wrong type gives an empty list
  // where SetSubselection refuses.
  EXPECT_TRUE(GetSubselection(*record_, kAlpha).empty());
}

}  // namespace

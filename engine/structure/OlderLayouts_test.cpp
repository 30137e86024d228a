// The rewriting of the older structure layouts into the current ones: every
// byte of each new layout comes from where it should, and no converter
// reads or writes a record its old bytes do not hold.
#include "engine/structure/OlderLayouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"

namespace {

using OltBytes = olderlayouts::Bytes;

// Old bytes where every byte tells its offset apart.
OltBytes OltPattern(size_t size) {
  // The step of 7 is odd, so the values run through all 256 before repeating: a copy displaced by
  // anything but a multiple of 256 shows up as a mismatch.
  OltBytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = UInt8(i * 7 + 3);
  return b;
}
// Writes big-endian, as the converters read, and without a range check, so `b` must hold two bytes
// from `at`.
void OltWord(OltBytes* b, size_t at, UInt16 v) { platform::WriteBE16(b->data() + at, v); }
UInt16 OltWordAt(const OltBytes& b, size_t at) { return platform::ReadBE16(b.data() + at); }
// The text must be at most field - 1 characters long, since the copy is unchecked. The zero
// padding matches what the converters leave behind a name.
OltBytes OltName(const std::string& s, size_t field) {
  OltBytes b(field, 0);
  b[0] = UInt8(s.size());
  std::copy(s.begin(), s.end(), b.begin() + 1);
  return b;
}
void OltPut(OltBytes* b, size_t at, const OltBytes& what) {
  std::copy(what.begin(), what.end(), b->begin() + long(at));
}

// Where each byte of the new 'PRQ7' 0 header comes from in the old record.
struct OltMove {
  // Offsets in the old and the new record, and the number of bytes that move unchanged.
  size_t from, to, width;
};
// The converter's single eight-byte copy from 1058 is spelled out here as four words. The last,
// from 1064, sits directly before the word of table 1 at 1066. Bytes 3 and 4 are missing because
// they do not move unchanged.
const OltMove kOltPrefsMoves[] = {{2, 2, 1},     {5, 5, 1},     {11, 7, 1},    {214, 10, 32},
                                  {246, 42, 2},  {248, 44, 4},  {252, 48, 4},  {1056, 56, 1},
                                  {1058, 58, 2}, {1060, 60, 2}, {1062, 62, 2}, {1064, 64, 2}};

TEST(OlderLayouts, TheTableListMovesEveryByteToItsNewPlace) {
  OltBytes old = OltPattern(1366);
  OltWord(&old, 0, 3);
  const olderlayouts::Converted c = olderlayouts::ConvertOlderPrefs(old);
  EXPECT_FALSE(c.clamped);
  ASSERT_EQ(c.bytes.size(), 78u + 14 * 3);
  // Starting from zeros makes the final comparison cover the bytes without an old source as well:
  // 6, 8, 9, 52 to 55, 57 and 66 to 77 of the header, and the last byte of an entry.
  OltBytes expected(78 + 14 * 3, 0);
  OltWord(&expected, 0, 3);
  expected[3] = UInt8(old[3] | 0x20);
  expected[4] = 15;
  for (const OltMove& m : kOltPrefsMoves)
    std::copy_n(old.begin() + long(m.from), m.width, expected.begin() + long(m.to));
  for (size_t t = 1; t <= 3; ++t) {
    const size_t e = 64 + 14 * t;
    std::copy_n(old.begin() + long(12 + 2 * t), 2, expected.begin() + long(e));
    std::copy_n(old.begin() + long(256 + 8 * (t - 1)), 8, expected.begin() + long(e + 2));
    std::copy_n(old.begin() + long(1064 + 2 * t), 2, expected.begin() + long(e + 10));
    expected[e + 12] = old[1265 + t];
  }
  EXPECT_EQ(c.bytes, expected);
}

// The limit of 100 tables and the length of the record are separate reasons for the flag. 100
// tables need exactly 1366 bytes and pass, 101 are cut to 100, and 2 tables in 1066 bytes stay 2
// but are flagged because they need 1268.
TEST(OlderLayouts, TableCountsOutsideWhatTheRecordHoldsAreClamped) {
  struct Case {
    const char* name;
    SInt16 count;
    size_t size;
    SInt16 tables;
    bool clamped;
  } cases[] = {
      {"100 tables in 1366 bytes", 100, 1366, 100, false},
      {"101 tables would reach the signature", 101, 1366, 100, true},
      {"a negative count", -4, 1366, 0, true},
      {"the smallest record, no table", 0, 1066, 0, false},
      {"tables past the end of a short record", 2, 1066, 2, true},
      {"shorter than the smallest record", 0, 40, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OltBytes old = OltPattern(c.size);
    if (c.size >= 2) OltWord(&old, 0, UInt16(c.count));
    const olderlayouts::Converted out = olderlayouts::ConvertOlderPrefs(old);
    EXPECT_EQ(out.clamped, c.clamped);
    ASSERT_EQ(out.bytes.size(), 78u + 14 * size_t(c.tables));
    EXPECT_EQ(SInt16(OltWordAt(out.bytes, 0)), c.tables);
  }
  // Per-table bytes past the end read as 0.
  OltBytes old = OltPattern(1066);
  // The entry of table 2 starts at 64 + 28 = 92. Its last word and its last byte would come from
  // 1068 and 1267, both beyond the 1066 bytes given.
  OltWord(&old, 0, 2);
  const OltBytes out = olderlayouts::ConvertOlderPrefs(old).bytes;
  EXPECT_EQ(out[64 + 28 + 12], 0) << "byte 1267 of table 2";
  EXPECT_EQ(OltWordAt(out, 64 + 28 + 10), 0) << "bytes 1068..1069 of table 2";
}

// The first record is between the two sizes, 1100 bytes, so it is both unscrambled and grown. The
// second is longer than 1366 and must keep its length and its tail.
TEST(OlderLayouts, ATypedRecordGrowsAndIsUnscrambledWithThePassword) {
  const OltBytes key = OltName("secret", 7);
  OltBytes plain = OltPattern(1100);
  OltWord(&plain, 8, 6);
  OltBytes scrambled = plain;
  // Scrambling the plain bytes with the same key makes the input, so the test relies on a second
  // pass undoing the first. Only the first 1066 bytes are scrambled, the range the preparation
  // works on.
  ScrambleBytes(scrambled.data(), 1066, key.data());
  OltBytes record = scrambled;
  EXPECT_EQ(olderlayouts::PrepareTypedOlderPrefs(&record, key.data()), 6);
  ASSERT_EQ(record.size(), 1366u);
  OltBytes expected = plain;
  expected.resize(1366, 0);
  // The resize alone would leave pattern bytes at 1066 to 1099, which the preparation is expected
  // to clear.
  std::fill(expected.begin() + 1066, expected.end(), UInt8(0));
  std::fill(expected.begin() + 10, expected.begin() + 14, UInt8(0));
  OltWord(&expected, 214, 4444);
  EXPECT_EQ(record, expected);
  // Without a password the bytes are taken as they are; a long record keeps
  // its per-table bytes.
  OltBytes longer = OltPattern(1400);
  const OltBytes before = longer;
  olderlayouts::PrepareTypedOlderPrefs(&longer, nullptr);
  EXPECT_EQ(longer.size(), 1400u);
  EXPECT_TRUE(std::equal(before.begin() + 1066, before.end(), longer.begin() + 1066));
  // Byte 0 lies in the range a key would change, so its old value shows that a null key leaves the
  // bytes as they were.
  EXPECT_EQ(longer[0], before[0]);
}

TEST(OlderLayouts, ConvertedPreferencesGetTheirOptions) {
  // One table entry behind the header, so the record is long enough not to be resized.
  OltBytes prefs = OltPattern(78 + 14);
  olderlayouts::SetConvertedPrefsOptions(&prefs);
  EXPECT_EQ(OltWordAt(prefs, 68), 8080);
  EXPECT_EQ(OltBytes(prefs.begin() + 70, prefs.begin() + 78), (OltBytes{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(prefs[9], 1);
  EXPECT_EQ(prefs[66], OltPattern(78)[66]) << "the bytes before 68 stay";
  // Ten bytes do not reach offset 68, so the record has to grow before the options can be written.
  OltBytes shortOne(10, 0xEE);
  olderlayouts::SetConvertedPrefsOptions(&shortOne);
  EXPECT_EQ(shortOne.size(), 78u);
}

// An old table structure with two fields and a box from (40, 100) to
// (120, 300).
OltBytes OltOldTable(SInt16 fields, SInt16 held) {
  // `fields` is the count the header claims and `held` the number of field records really laid
  // out, so the two can be set apart.
  OltBytes b = OltPattern(24 + 46 * size_t(held));
  OltWord(&b, 0, UInt16(fields));
  OltWord(&b, 14, 40);
  OltWord(&b, 16, 100);
  OltWord(&b, 18, 120);
  OltWord(&b, 20, 300);
  for (SInt16 j = 0; j < held; ++j)
    OltPut(&b, 24 + 46 * size_t(j), OltName("Field" + std::to_string(j + 1), 16));
  return b;
}

TEST(OlderLayouts, ATableStructureTakesTheNewHeaderAndFields) {
  const OltBytes old = OltOldTable(2, 2);
  const olderlayouts::Converted c = olderlayouts::ConvertOlderTableStructure(old);
  EXPECT_FALSE(c.clamped);
  OltBytes expected(30 + 66 * 2, 0);
  OltWord(&expected, 0, 2);
  std::copy_n(old.begin() + 2, 8, expected.begin() + 2);
  OltWord(&expected, 14, 40);
  // The left edge goes from 100 to 100 * 3 / 2 = 150, and the right edge to 150 + 200 = 350, which
  // keeps the width of 200. The words at 14 and 18 are copied unchanged.
  OltWord(&expected, 16, 150);
  OltWord(&expected, 18, 120);
  OltWord(&expected, 20, 350);
  std::copy_n(old.begin() + 22, 2, expected.begin() + 22);
  for (size_t j = 0; j < 2; ++j) {
    const size_t from = 24 + 46 * j, to = 30 + 66 * j;
    OltPut(&expected, to, OltName("Field" + std::to_string(j + 1), 32));
    expected[to + 32] = old[from + 16];
    // These four bytes are the two neighbouring words the converter copies to 34 and 36. The old
    // byte at 17 is not expected anywhere.
    std::copy_n(old.begin() + long(from + 18), 4, expected.begin() + long(to + 34));
    std::copy_n(old.begin() + long(from + 22), 24, expected.begin() + long(to + 40));
  }
  EXPECT_EQ(c.bytes, expected);
}

TEST(OlderLayouts, TheBoxIsWidenedByHalfOfItsLeftEdge) {
  struct Case {
    // A left edge of 0 moves nothing. 7 is odd and shows the rounding, 21 / 2 = 10, while -10
    // becomes -15 and the right edge follows at -15 + 40 = 25.
    SInt16 left, right, newLeft, newRight;
  } cases[] = {{100, 300, 150, 350}, {0, 80, 0, 80}, {7, 9, 10, 12}, {-10, 30, -15, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    // The 24-byte header alone is enough here, since the box lies entirely in it.
    OltBytes old = OltOldTable(0, 0);
    OltWord(&old, 16, UInt16(c.left));
    OltWord(&old, 20, UInt16(c.right));
    const OltBytes out = olderlayouts::ConvertOlderTableStructure(old).bytes;
    EXPECT_EQ(SInt16(OltWordAt(out, 16)), c.newLeft);
    EXPECT_EQ(SInt16(OltWordAt(out, 20)), c.newRight);
  }
}

// Every converter with a count converts only the records its bytes hold.
TEST(OlderLayouts, CountsAreClampedToTheRecordsTheBytesHold) {
  using Convert = olderlayouts::Converted (*)(const OltBytes&);
  // The function pointer lets one loop drive the three converters that clamp the count at offset 0
  // to the records held. `count` is what the header claims, `held` what the bytes contain and
  // `converted` what must come out: claiming 1 of 2 held records is no clamping, claiming 9 of 2
  // is.
  struct Case {
    const char* name;
    Convert convert;
    size_t head, oldRecord, newHead, newRecord;
    SInt16 count, held;
    SInt16 converted;
    bool clamped;
  } cases[] = {
      {"table structure, as claimed", olderlayouts::ConvertOlderTableStructure, 24, 46, 30, 66, 3,
       3, 3, false},
      {"table structure, more fields than bytes", olderlayouts::ConvertOlderTableStructure, 24, 46,
       30, 66, 9, 2, 2, true},
      {"table structure, a negative count", olderlayouts::ConvertOlderTableStructure, 24, 46, 30,
       66, -1, 2, 0, true},
      {"table structure, a spare record", olderlayouts::ConvertOlderTableStructure, 24, 46, 30, 66,
       1, 2, 1, false},
      {"form list, as claimed", olderlayouts::ConvertOlderFormList, 6, 254, 6, 270, 2, 2, 2, false},
      {"form list, more entries than bytes", olderlayouts::ConvertOlderFormList, 6, 254, 6, 270, 40,
       1, 1, true},
      {"menu, as claimed", olderlayouts::ConvertOlderMenu, 24, 70, 24, 86, 2, 2, 2, false},
      {"menu, more items than bytes", olderlayouts::ConvertOlderMenu, 24, 70, 24, 86, 300, 3, 3,
       true},
      {"menu, a negative count", olderlayouts::ConvertOlderMenu, 24, 70, 24, 86, -2, 3, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 5 extra bytes are less than a record, so they must neither add one nor raise the flag.
    OltBytes old = OltPattern(c.head + c.oldRecord * size_t(c.held) + 5);
    OltWord(&old, 0, UInt16(c.count));
    const olderlayouts::Converted out = c.convert(old);
    EXPECT_EQ(out.clamped, c.clamped);
    EXPECT_EQ(out.bytes.size(), c.newHead + c.newRecord * size_t(c.converted));
    // The new count word has to be the clamped one, or a reader of the new bytes would run past
    // the records written.
    EXPECT_EQ(SInt16(OltWordAt(out.bytes, 0)), c.converted);
  }
  // Shorter than a header: nothing but a cleared header.
  const olderlayouts::Converted tiny = olderlayouts::ConvertOlderTableStructure(OltBytes{0, 5});
  // The two bytes claim 5 fields, but none are held, so even the count word comes out as 0.
  EXPECT_TRUE(tiny.clamped);
  EXPECT_EQ(tiny.bytes, OltBytes(30, 0));
}

TEST(OlderLayouts, AFormListKeepsItsHeaderAndEntryBytes) {
  OltBytes old = OltPattern(6 + 254);
  OltWord(&old, 0, 1);
  OltPut(&old, 6, OltName("Input", 16));
  const OltBytes out = olderlayouts::ConvertOlderFormList(old).bytes;
  OltBytes expected(6 + 270, 0);
  std::copy_n(old.begin(), 6, expected.begin());
  OltPut(&expected, 6, OltName("Input", 32));
  // The rest of the entry follows the name in both layouts: 254 - 16 = 238 bytes, from 6 + 16 = 22
  // to 6 + 32 = 38.
  std::copy_n(old.begin() + 22, 238, expected.begin() + 38);
  EXPECT_EQ(out, expected);
}

TEST(OlderLayouts, ProjectMethodsAndTableNamesTakeTheLongerNameFields) {
  OltBytes methods = OltPattern(28 * 2);
  OltPut(&methods, 0, OltName("Startup", 16));
  OltPut(&methods, 28, OltName("Report", 16));
  const olderlayouts::Converted m = olderlayouts::ConvertOlderProjectMethods(methods);
  EXPECT_FALSE(m.clamped);
  OltBytes expected(44 * 2, 0);
  for (size_t i = 0; i < 2; ++i) {
    OltPut(&expected, 44 * i, OltName(i == 0 ? "Startup" : "Report", 32));
    // Bytes 18 and 19 of an old entry are not carried over, and bytes 34 and 35 of the new one
    // stay 0.
    std::copy_n(methods.begin() + long(28 * i + 16), 2, expected.begin() + long(44 * i + 32));
    std::copy_n(methods.begin() + long(28 * i + 20), 8, expected.begin() + long(44 * i + 36));
  }
  EXPECT_EQ(m.bytes, expected);
  // A cut entry is not converted.
  methods.resize(28 + 10);
  const olderlayouts::Converted cut = olderlayouts::ConvertOlderProjectMethods(methods);
  EXPECT_TRUE(cut.clamped);
  EXPECT_EQ(cut.bytes.size(), 44u);

  OltBytes names = OltName("Customers", 16);
  OltPut(&names, 0, OltName("Customers", 16));
  names.resize(32, 0);
  OltPut(&names, 16, OltName("Invoices", 16));
  struct Case {
    SInt32 tables;
    size_t size;
    bool clamped;
  } cases[] = {{2, 64, false}, {1, 32, false}, {3, 64, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    const olderlayouts::Converted n = olderlayouts::ConvertOlderTableNames(names, c.tables);
    EXPECT_EQ(n.clamped, c.clamped);
    ASSERT_EQ(n.bytes.size(), c.size);
    // The case of 0 tables has no bytes to compare, and taking 32 from it would run past the end.
    if (c.size >= 32) {
      EXPECT_EQ(OltBytes(n.bytes.begin(), n.bytes.begin() + 32), OltName("Customers", 32));
    }
  }
  // A length byte claiming more than its field holds is cut to the field.
  OltBytes wild(16, 'x');
  wild[0] = 200;
  const OltBytes cutName = olderlayouts::ConvertOlderTableNames(wild, 1).bytes;
  // The length is the smallest of 200, 15 and 31. The 15 characters fill bytes 1 to 15, so byte 16
  // is the first that must be 0.
  EXPECT_EQ(cutName[0], 15);
  EXPECT_EQ(cutName[16], 0);
}

TEST(OlderLayouts, AMenuTakesTheLongerItems) {
  OltBytes old = OltPattern(24 + 70);
  OltWord(&old, 0, 1);
  OltPut(&old, 2, OltName("File", 16));
  OltPut(&old, 24, OltName("Open the document", 32));
  OltPut(&old, 24 + 32, OltName(":131,4", 16));
  const OltBytes out = olderlayouts::ConvertOlderMenu(old).bytes;
  OltBytes expected(24 + 86, 0);
  OltWord(&expected, 0, 1);
  OltPut(&expected, 2, OltName("File", 16));
  std::copy_n(old.begin() + 18, 6, expected.begin() + 18);
  // The first name of an item has 32 bytes in both layouts. Only the second grows, from 16 to 32,
  // which moves the twelve bytes behind it from 48 to 64.
  OltPut(&expected, 24, OltName("Open the document", 32));
  OltPut(&expected, 24 + 32, OltName(":131,4", 32));
  std::copy_n(old.begin() + 24 + 48, 12, expected.begin() + 24 + 64);
  EXPECT_EQ(out, expected);
}

TEST(OlderLayouts, UsersAreScrambledWithTheResourceKeyInsteadOfTheOlderOne) {
  // At 40100 bytes the stream is longer than a signed 16-bit length can express, so the whole of a
  // long list is covered too.
  const OltBytes stream = OltPattern(4 + 96 + 40000);
  OltBytes stored = stream;
  ScrambleBytes(stored.data(), SInt32(stored.size()), OlderUsersResourceScrambleKey());
  OltBytes expected = stream;
  ScrambleBytes(expected.data(), SInt32(expected.size()), UsersResourceScrambleKey());
  EXPECT_EQ(olderlayouts::RescrambleOlderUsers(stored), expected);
  // An empty list becomes the empty stream of the older form.
  OltBytes empty(4, 0);
  // Only the current key is applied to the expected bytes, because the four zeros are not passed
  // through the older one.
  ScrambleBytes(empty.data(), 4, UsersResourceScrambleKey());
  EXPECT_EQ(olderlayouts::RescrambleOlderUsers({}), empty);
}

TEST(OlderLayouts, TheFirstUsersPasswordFieldIsReadFromTheOlderStream) {
  // Builds a stream as it is stored: a count word, 96-byte records from offset 4 and a password 36
  // bytes into the first record only, then scrambled as a whole with the older key.
  auto stream = [](SInt16 users, const std::string& password) {
    OltBytes b(4 + 96 * size_t(users), 0);
    OltWord(&b, 0, UInt16(users));
    if (users > 0) OltPut(&b, 4 + 36, OltName(password, 16));
    ScrambleBytes(b.data(), SInt32(b.size()), OlderUsersResourceScrambleKey());
    return b;
  };
  // With two users the stream is 196 bytes long but only its start is unscrambled, so this also
  // shows that the start can be read without the rest.
  EXPECT_EQ(olderlayouts::FirstOlderUserPassword(stream(2, "abc")), (OltBytes{3, 'a', 'b', 'c'}));
  EXPECT_EQ(olderlayouts::FirstOlderUserPassword(stream(1, "")), OltBytes{});
  // Without users the stream is just 4 bytes, so the length check answers before the count is
  // looked at; the 50 bytes below are too short for a first record in the same way.
  EXPECT_EQ(olderlayouts::FirstOlderUserPassword(stream(0, "")), OltBytes{});
  EXPECT_EQ(olderlayouts::FirstOlderUserPassword(OltBytes(50, 0)), OltBytes{});
}

}  // namespace

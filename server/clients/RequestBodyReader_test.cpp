/*
 * Checks the bounds-checked body reader on byte arrays handed to it directly, then the choice of
 * codes served before a log-in. The reader tests cover big-endian decoding, failure that sticks,
 * string fields cut to size and bodies that count as empty. The pre-login test goes through the
 * settings store and the dispatcher's shared state, both of which outlive a test, so its fixture
 * resets after each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/clients/RequestDispatcher.h"
#include "server/clients/ResetForTests.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

TEST(RequestBodyReaderTest, ReadsBigEndianFieldsInOrder) {
  // Twelve bytes, used up exactly: 1 + 2 + 4 + 4 + 1. 0x8300 is 33536 unsigned, so 33536 - 65536 =
  // -32000 as an SInt16; 0xFEDCBA98 has its top bit set and must stay positive as a UInt32.
  const UInt8 body[] = {0xFF, 0x83, 0x00, 0x12, 0x34, 0x56, 0x78, 0xFE, 0xDC, 0xBA, 0x98, 0x7F};
  RequestBodyReader reader(body, sizeof body);
  SInt8 i8 = 0;
  SInt16 i16 = 0;
  SInt32 i32 = 0;
  UInt32 u32 = 0;
  UInt8 u8 = 0;
  ASSERT_TRUE(reader.ReadInt8(&i8));
  ASSERT_TRUE(reader.ReadInt16(&i16));
  ASSERT_TRUE(reader.ReadInt32(&i32));
  ASSERT_TRUE(reader.ReadUInt32(&u32));
  ASSERT_TRUE(reader.ReadUInt8(&u8));
  EXPECT_EQ(i8, -1);
  EXPECT_EQ(i16, -32000);
  EXPECT_EQ(i32, 0x12345678);
  EXPECT_EQ(u32, 0xFEDCBA98u);
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(reader.Remaining(), 0);
  EXPECT_TRUE(reader.Ok());
}

// Each read that does not fit fails, leaves its output alone, and every
// later read fails too, even one that would fit.
TEST(RequestBodyReaderTest, ShortBodiesFailAndStayFailed) {
  struct Case {
    const char* name;
    std::vector<UInt8> body;
    // Returns true when the read succeeds or, in the cases that hold a 77, when that value has
    // changed, so one EXPECT_FALSE covers both.
    bool (*overrun)(RequestBodyReader&);
  };
  const Case cases[] = {
      {"int32 from 3 bytes",
       {1, 2, 3},
       [](RequestBodyReader& r) {
         SInt32 v = 77;
         return r.ReadInt32(&v) || v != 77;
       }},
      {"int16 from 1 byte",
       {1},
       [](RequestBodyReader& r) {
         SInt16 v = 77;
         return r.ReadInt16(&v) || v != 77;
       }},
      {"byte from nothing",
       {},
       [](RequestBodyReader& r) {
         UInt8 v = 77;
         return r.ReadUInt8(&v) || v != 77;
       }},
      {"bytes past the end",
       {1, 2, 3, 4},
       [](RequestBodyReader& r) {
         UInt8 out[5] = {};
         return r.ReadBytes(out, 5);
       }},
      {"negative count",
       {1, 2, 3, 4},
       [](RequestBodyReader& r) {
         UInt8 out[4] = {};
         // A negative count has to be refused outright: a plain test of the bytes left would pass,
         // and the offset would then move back by one.
         return r.ReadBytes(out, -1);
       }},
      {"skip past the end", {1, 2}, [](RequestBodyReader& r) { return r.Skip(3); }},
      {"seek past the end", {1, 2}, [](RequestBodyReader& r) { return r.Seek(3); }},
      {"seek before the start", {1, 2}, [](RequestBodyReader& r) { return r.Seek(-1); }},
      {"string field past the end",
       {3, 'a', 'b'},
       [](RequestBodyReader& r) {
         unsigned char out[4] = {};
         return r.ReadPascalField(out, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> padded = c.body;
    padded.push_back(9);  // one byte more, read after the failure
    // The reader gets the unpadded length, so the extra byte is real memory it must still refuse;
    // it also gives the empty case a non-null pointer.
    RequestBodyReader reader(padded.data(), SInt32(c.body.size()));
    EXPECT_FALSE(c.overrun(reader));
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.Remaining(), 0);
    // Has(0) and Seek(0) succeed on a healthy reader, even an empty one, so their failure here
    // shows that the state sticks.
    EXPECT_FALSE(reader.Has(0));
    EXPECT_FALSE(reader.Seek(0));
    UInt8 v = 0;
    EXPECT_FALSE(reader.ReadUInt8(&v));
  }
}

TEST(RequestBodyReaderTest, StringFieldsAreCutToTheirField) {
  // A 4-byte field whose length byte claims 200 characters, then a byte.
  const UInt8 body[] = {200, 'a', 'b', 'c', 0x42};
  RequestBodyReader reader(body, sizeof body);
  unsigned char field[4] = {};
  ASSERT_TRUE(reader.ReadPascalField(field, 4));
  // The length becomes 3, the field's 4 bytes less the length byte, and the reader has moved past
  // the whole field, so 0x42 comes next.
  EXPECT_EQ(field[0], 3);
  EXPECT_EQ(std::memcmp(field + 1, "abc", 3), 0);
  UInt8 next = 0;
  ASSERT_TRUE(reader.ReadUInt8(&next));
  EXPECT_EQ(next, 0x42);
}

TEST(RequestBodyReaderTest, NoBodyOrANegativeLengthReadsAsEmpty) {
  RequestBodyReader none(nullptr, 12);
  EXPECT_EQ(none.Length(), 0);
  const UInt8 byte = 1;
  RequestBodyReader negative(&byte, -5);
  EXPECT_EQ(negative.Length(), 0);
  // Empty is not failed: zero bytes still fit, and asking for one does not fail the reader.
  EXPECT_TRUE(negative.Has(0));
  EXPECT_FALSE(negative.Has(1));
  // Outside a client process there is no current body.
  RequestBodyReader current;
  EXPECT_EQ(current.Length(), 0);
}

class PreLoginSetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    shell::ResetServerSettingsForTests();
    ResetForTests();
  }
};

TEST_F(PreLoginSetTest, DefaultAndClosedSets) {
  struct Case {
    SInt16 code;
    bool open;    // served before log-in by default
    bool closed;  // served before log-in with closed-pre-login
  };
  const Case cases[] = {
      // What a log-in needs: always.
      {1, true, true},
      {34, true, true},
      {41, true, true},
      {44, true, true},
      {61, true, true},
      {72, true, true},
      {73, true, true},
      {74, true, true},
      {78, true, true},
      {192, true, true},
      {193, true, true},
      {195, true, true},
      {196, true, true},
      // Loading the structure and plug-in caches: only by default.
      {24, true, false},
      {30, true, false},
      {32, true, false},
      {56, true, false},
      {60, true, false},
      {63, true, false},
      {117, true, false},
      {121, true, false},
      {143, true, false},
      {144, true, false},
      {168, true, false},
      {169, true, false},
      {194, true, false},
      {201, true, false},
      // Editing locks and renaming resources: never.
      {42, false, false},
      {170, false, false},
      // Codes that need a log-in, and codes nobody serves.
      {2, false, false},
      {173, false, false},
      {0, false, false},
      {202, false, false},
      {-1, false, false},
      {32767, false, false},
  };
  for (const bool closed : {false, true}) {
    shell::ResetServerSettingsForTests();
    if (closed) shell::SetServerSettingForTests(kClosedPreLoginSetting, "yes");
    // The flag is read from the setting in this call, so the call must follow the change of the
    // setting.
    LoadRequestDispatcherSettings();
    // Stops the test if the mode did not take, since the rows would then be compared with the
    // wrong column.
    ASSERT_EQ(ClosedPreLogin(), closed);
    EXPECT_TRUE(shell::IsServerSettingKeyKnown(kClosedPreLoginSetting));
    for (const Case& c : cases)
      EXPECT_EQ(IsPreLoginCode(c.code), closed ? c.closed : c.open)
          << "code " << c.code << (closed ? " (closed)" : " (default)");
  }
}

}  // namespace
}  // namespace server

// The bodies q7cli sends and the answers it reads, byte for byte against
// bytes written by hand from the layouts.
#include "client/cli/CliRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace q7cli {
namespace {

// Turns a value into the JSON text the tests compare with. WriteJson ends its output with one more
// character than the expected strings carry, and pop_back drops it; if WriteJson ever stopped
// adding it, the closing brace or bracket would be cut instead.
std::string RequestJsonOf(const CliValue& value) {
  std::ostringstream out;
  WriteJson(out, value);
  std::string s = out.str();
  s.pop_back();
  return s;
}

// A length-prefixed name in a zeroed field of `size` bytes.
CliBytes NameField(const std::string& text, size_t size) {
  // The text must fit in size - 1 bytes, since byte 0 holds its length and nothing here checks it.
  // NameField("Go", 256) gives 2, 'G', 'o' and 253 zeros.
  CliBytes field(size, 0);
  field[0] = uint8_t(text.size());
  std::memcpy(field.data() + 1, text.data(), text.size());
  return field;
}

// Joins the parts in order with nothing between them. Taking CliBytes lets a literal such as {0,
// 3} stand beside a helper's result, so the expected bytes read in the order of the layout.
CliBytes CatBytes(std::initializer_list<CliBytes> parts) {
  CliBytes all;
  for (const CliBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Builds a variable's descriptor of 46 bytes: the name field of 32, eight bytes of 0xFF, the scope
// at offset 40 and five zeros. Scope 1 goes with process variables and scope 2 with interprocess
// ones, which print with a "<>" prefix.
CliBytes DescriptorBytes(const std::string& name, uint8_t scope) {
  CliBytes d = NameField(name, 32);
  const CliBytes rest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, scope, 0, 0, 0, 0, 0};
  d.insert(d.end(), rest.begin(), rest.end());
  return d;
}

TEST(CliRequestsTest, BodiesAreLaidOutByteForByte) {
  CliTypedValue twelve, text;
  std::string message;
  // Both values are parsed from the text a user would type, and the cases below are built from
  // them, so a failed parse has to stop the test here. 12 travels as type byte 9 and four bytes;
  // "hi" as type byte 2, a two-byte length and its characters.
  ASSERT_TRUE(ParseCliTypedValue("12", &twelve, &message));
  ASSERT_TRUE(ParseCliTypedValue("\"hi\"", &text, &message));
  // Numbers are chosen to show byte order and width: process 260 is 0x0104 and must come out as
  // {1, 4}, and the value -1 fills all four bytes with 0xFF. In the run bodies, the four bytes
  // after the stack and time slice are the argument count in two, the unique flag and a zero, so
  // {0, 2, 1, 0} is two arguments and unique.
  struct {
    const char* what;
    CliBytes body;
    CliBytes expected;
  } const kCases[] = {
      {"set the debug log's level",
       DatabaseParameterBody(true, 0, kCliDebugLogSelector, 1),
       {1, 0, 0, 0, 0, 0, 0, 34, 0, 0, 0, 1}},
      {"read a table's parameter",
       DatabaseParameterBody(false, 3, 13, -1),
       {0, 0, 0, 3, 0, 0, 0, 13, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"a new log file", LogFileBody("Journal"), {7, 'J', 'o', 'u', 'r', 'n', 'a', 'l'}},
      {"no log file", LogFileBody(""), {0}},
      {"run without arguments", RunMethodBody("Tally", "Tally", false, {}),
       CatBytes({NameField("Tally", 32),
                 NameField("Tally", 32),
                 {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                 {0, 0, 0, 0}})},
      // Each argument: a descriptor the server discards, then the value.
      {"run with two arguments, unique", RunMethodBody("Add", "Adder", true, {twelve, text}),
       CatBytes({NameField("Add", 32),
                 NameField("Adder", 32),
                 {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                 {0, 2, 1, 0},
                 DescriptorBytes("", 1),
                 {9, 0, 0, 0, 12},
                 DescriptorBytes("", 1),
                 {2, 0, 2, 'h', 'i'}})},
      {"read an interprocess variable", GetVariableBody(5, CliVariableName{"total", 2}),
       CatBytes({{0, 5, 0, 1}, DescriptorBytes("total", 2)})},
      {"set a process variable", SetVariableBody(260, CliVariableName{"n", 1}, twelve),
       CatBytes({{1, 4, 0, 1}, DescriptorBytes("n", 1), {9, 0, 0, 0, 12}})},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.body, c.expected) << c.what;
}

// One process of the list: three name fields of 32 bytes, then ticks at 96 and state at 100, 102
// bytes in all. The reader steps by that size, so a change here shifts every later entry.
CliBytes ProcessEntry(const std::string& user, const std::string& client, const std::string& name,
                      int32_t ticks, int16_t state) {
  CliBytes e = CatBytes({NameField(user, 32), NameField(client, 32), NameField(name, 32)});
  AppendCliInt32(&e, ticks);
  AppendCliInt16(&e, state);
  return e;
}

TEST(CliRequestsTest, TheProcessListShowsEveryEntryWithItsState) {
  // The first two entries have no names and must still be listed, since a process's number is its
  // place in the list, counted from 1. 70000 ticks do not fit in 16 bits, so a reader taking only
  // two of the four bytes would show another number.
  const CliBytes data = CatBytes({{0, 3},
                                  ProcessEntry("", "", "", 0, 1),
                                  ProcessEntry("", "", "", 0, -1),
                                  ProcessEntry("Clerk", "desk 2", "Client", 70000, 2)});
  CliValue value;
  std::string message;
  ASSERT_TRUE(ProcessListValue(data, &value, &message)) << message;
  EXPECT_EQ(RequestJsonOf(value),
            "{\"processes\":["
            "{\"number\":1,\"name\":\"\",\"user\":\"\",\"client\":\"\",\"ticks\":0,"
            "\"state\":\"delayed\"},"
            "{\"number\":2,\"name\":\"\",\"user\":\"\",\"client\":\"\",\"ticks\":0,"
            "\"state\":\"ended\"},"
            "{\"number\":3,\"name\":\"Client\",\"user\":\"Clerk\",\"client\":\"desk 2\","
            "\"ticks\":70000,\"state\":\"waiting for an event\"}]}");

  // A count the bytes cannot hold, and a count cut off.
  for (const CliBytes& bad : {CatBytes({{0, 2}, ProcessEntry("", "", "", 0, 0)}), CliBytes{0}}) {
    // The first input announces two entries and holds 102 of the 204 bytes; the second is half of
    // the two-byte count. Both must be refused with a message about what was announced.
    EXPECT_FALSE(ProcessListValue(bad, &value, &message));
    EXPECT_NE(message.find("announced"), std::string::npos) << message;
  }
}

// State at 0, name field at 4, and zeros up to the 112 bytes of a user.
CliBytes UserRecord(const std::string& name, int32_t state) {
  CliBytes u;
  AppendCliInt32(&u, state);
  const CliBytes n = NameField(name, 32);
  u.insert(u.end(), n.begin(), n.end());
  u.resize(112, 0);
  return u;
}

// A group entry as it travels: its member count, then 36 + 2n bytes.
CliBytes GroupEntry(const std::string& name, std::vector<int16_t> members, int16_t recordCount) {
  // The member count is written twice: first the real size of the list, then recordCount inside
  // the group's own bytes. Passing a recordCount that differs from the list's size makes an entry
  // whose two counts disagree. Name, recordCount and owner make up the 36 bytes ahead of the
  // members.
  CliBytes g;
  AppendCliInt16(&g, int16_t(members.size()));
  const CliBytes n = NameField(name, 32);
  g.insert(g.end(), n.begin(), n.end());
  AppendCliInt16(&g, recordCount);
  AppendCliInt16(&g, 1);  // the owner
  for (const int16_t m : members) AppendCliInt16(&g, m);
  return g;
}

TEST(CliRequestsTest, UsersAndGroupsAreNumberedByTheirTable) {
  // Users of the first block are numbered from 1 and its group is 15001; the second block's first
  // user is -11 and its group -15001. Staff's member -11 is therefore Visitor, from the other
  // block. The state -4444 must show as deleted, and a deleted user keeps its number.
  const CliBytes data = CatBytes({{0, 0, 0, 7},
                                  {0xA0, 0xA0, 0, 2, 0, 1},
                                  UserRecord("Designer", 0),
                                  UserRecord("Gone", -4444),
                                  GroupEntry("Staff", {1, 2, -11}, 3),
                                  {0xA0, 0xA0, 0, 1, 0, 1},
                                  UserRecord("Visitor", 0),
                                  GroupEntry("Outside", {}, 0)});
  CliValue value;
  std::string message;
  ASSERT_TRUE(UsersAndGroupsValue(data, &value, &message)) << message;
  EXPECT_EQ(RequestJsonOf(value),
            "{\"changes\":7,\"users\":["
            "{\"number\":1,\"name\":\"Designer\",\"state\":\"live\"},"
            "{\"number\":2,\"name\":\"Gone\",\"state\":\"deleted\"},"
            "{\"number\":-11,\"name\":\"Visitor\",\"state\":\"live\"}],"
            "\"groups\":["
            "{\"number\":15001,\"name\":\"Staff\",\"members\":\"1,2,-11\"},"
            "{\"number\":-15001,\"name\":\"Outside\",\"members\":\"\"}]}");

  // Each case breaks one rule, and messagePart ties the refusal to that rule, so that a case
  // refused for another reason is noticed.
  const struct {
    const char* what;
    CliBytes data;
    const char* messagePart;
  } kBad[] = {
      {"no tag", CatBytes({{0, 0, 0, 1}, {0xA0, 0xA1, 0, 0, 0, 0}}), "no block tag"},
      {"second block missing", CatBytes({{0, 0, 0, 1}, {0xA0, 0xA0, 0, 0, 0, 0}}), "announced"},
      {"more users than bytes",
       CatBytes({{0, 0, 0, 1}, {0xA0, 0xA0, 0, 2, 0, 0}, UserRecord("A", 0)}), "announced"},
      {"member counts differ",
       CatBytes({{0, 0, 0, 1}, {0xA0, 0xA0, 0, 0, 0, 1}, GroupEntry("G", {1}, 2)}),
       "member counts differ"},
      {"members beyond the bytes",
       CatBytes({{0, 0, 0, 1}, {0xA0, 0xA0, 0, 0, 0, 1}, GroupEntry("G", {1, 2}, 2)}), "announced"},
  };
  for (const auto& c : kBad) {
    CliBytes data = c.data;
    // This case loses its last member here, after both counts were written as 2, so the counts
    // agree and only the bytes run short. The label picks the case, so it must change in both
    // places together.
    if (std::string(c.what) == "members beyond the bytes") data.resize(data.size() - 2);
    EXPECT_FALSE(UsersAndGroupsValue(data, &value, &message)) << c.what;
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << c.what << ": " << message;
  }
}

// One field of 66 bytes: the name, the type at 32, the length at 34 with its high byte first, and
// the index flags at 48. A length of 40 becomes {0, 40}.
CliBytes FieldDescriptor(const std::string& name, uint8_t type, int16_t length, uint8_t flags) {
  CliBytes f = NameField(name, 32);
  f.resize(66, 0);
  f[32] = type;
  f[34] = uint8_t(length >> 8);
  f[35] = uint8_t(length);
  f[48] = flags;
  return f;
}

TEST(CliRequestsTest, TableDefinitionsListTheirFields) {
  CliBytes header(30, 0);
  header[1] = 3;  // three fields
  header[3] = 1;  // the table's flag where the trigger id was
  // Length is printed for the alpha field only. The flags 0x12 lack the 0x80 bit, yet the subtable
  // shows no "indexed" at all, while the date shows it as false.
  const CliBytes data =
      CatBytes({header, FieldDescriptor("Name", 0, 40, 0x80), FieldDescriptor("Born", 4, 0, 0),
                FieldDescriptor("Lines", 7, 0, 0x12)});
  CliValue value;
  std::string message;
  ASSERT_TRUE(TableFieldsValue(data, &value, &message)) << message;
  EXPECT_EQ(RequestJsonOf(value),
            "{\"fields\":["
            "{\"number\":1,\"name\":\"Name\",\"type\":\"alpha\",\"length\":40,\"indexed\":true},"
            "{\"number\":2,\"name\":\"Born\",\"type\":\"date\",\"indexed\":false},"
            "{\"number\":3,\"name\":\"Lines\",\"type\":\"subtable\"}]}");
  // The full data is 30 + 3 * 66 = 228 bytes, so one byte less cuts the third field; 29 bytes do
  // not even hold the header.
  CliBytes shortData = data;
  shortData.pop_back();
  EXPECT_FALSE(TableFieldsValue(shortData, &value, &message));
  EXPECT_FALSE(TableFieldsValue(CliBytes(29, 0), &value, &message));
}

TEST(CliRequestsTest, TableNamesAndStartupValues) {
  CliValue value;
  std::string message;
  // The names come in the structure's Mac Roman and show in UTF-8.
  ASSERT_TRUE(TableNamesValue(CatBytes({NameField("Customers", 32), NameField("Caf\x8E", 32)}), 2,
                              &value, &message));
  // Byte 0x8E is é in Mac Roman, so this fails if the name's bytes are passed through without
  // conversion.
  EXPECT_EQ(RequestJsonOf(value),
            "[{\"number\":1,\"name\":\"Customers\"},{\"number\":2,\"name\":\"Caf\u00E9\"}]");
  EXPECT_FALSE(TableNamesValue(NameField("Customers", 32), 2, &value, &message));

  // No data at all is a valid answer and prints as null, unlike data that is cut short, which is
  // refused below.
  ASSERT_TRUE(StartupValuesValue({}, &value, &message));
  EXPECT_EQ(RequestJsonOf(value), "null");
  // Three int32 and the text field make 268 bytes. The second number, 0xFFFFFFFE, must read as -2,
  // which shows that the values are signed.
  const CliBytes startup =
      CatBytes({{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 1, 0}, NameField("Go", 256)});
  ASSERT_TRUE(StartupValuesValue(startup, &value, &message)) << message;
  EXPECT_EQ(RequestJsonOf(value), "{\"values\":[1,-2,256],\"text\":\"Go\"}");
  EXPECT_FALSE(StartupValuesValue(CliBytes(267, 0), &value, &message));
}

// 23's answers: one table's 20 bytes, where a position outside the
// selection shows no position and no record; and every table's three
// arrays, read by column.
TEST(CliRequestsTest, TableStatesReadTheirNumbersInPlace) {
  // A position counts as inside only while it is below the selection count: 3 of 4 is shown, 2 of
  // 2 is not. In that last case the bytes do hold record 1, and it must still print as null. The
  // position of the "outside" case, 0x01036640, is 17000000.
  struct {
    const char* what;
    CliBytes data;
    const char* json;  // nullptr: refused
  } const kOne[] = {
      {"inside the selection",
       {0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 1, 2},
       "{\"records\":9,\"selected\":4,\"position\":3,\"record\":7,\"changes\":258}"},
      // A new process's position lies past any selection.
      {"outside",
       {0, 0, 0, 9, 0, 0, 0, 0, 1, 3, 0x66, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
       "{\"records\":9,\"selected\":0,\"position\":null,\"record\":null,\"changes\":0}"},
      {"at the count",
       {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 5},
       "{\"records\":2,\"selected\":2,\"position\":null,\"record\":null,\"changes\":5}"},
      {"short", CliBytes(19, 0), nullptr},
      {"long", CliBytes(21, 0), nullptr},
  };
  for (const auto& c : kOne) {
    CliValue value;
    std::string message;
    // A null json marks the inputs to be refused, so one field gives both the expected result and
    // the text to compare. One byte too many is refused just like one too few.
    EXPECT_EQ(TableStateValue(c.data, &value, &message), c.json != nullptr) << c.what;
    if (c.json != nullptr) {
      EXPECT_EQ(RequestJsonOf(value), c.json) << c.what;
    }
  }
  // Two tables make three arrays of two int32, 24 bytes. Table A takes the first number of each
  // array, 5, 1 and 3; reading the bytes as one row per table would give it 5, 6 and 1.
  const CliBytes all = {0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
  CliValue value;
  std::string message;
  ASSERT_TRUE(AllTableStatesValue(all, {"A", "B"}, &value, &message)) << message;
  EXPECT_EQ(RequestJsonOf(value),
            "{\"tables\":[{\"number\":1,\"name\":\"A\",\"records\":5,\"selected\":1,"
            "\"changes\":3},{\"number\":2,\"name\":\"B\",\"records\":6,\"selected\":2,"
            "\"changes\":4}]}");
  // The number of names sets the size expected: three names need 36 bytes, so these 24 are
  // refused.
  EXPECT_FALSE(AllTableStatesValue(all, {"A", "B", "C"}, &value, &message));
  EXPECT_FALSE(AllTableStatesValue(CliBytes(23, 0), {"A", "B"}, &value, &message));
}

TEST(CliRequestsTest, VariablesReadWithTheirNamesAndValues) {
  CliValue value;
  std::string message;
  // Values differ in length, five bytes for the longint and six for the text, so the second
  // descriptor is found only if the first value was read to its exact end.
  const CliBytes data = CatBytes({{0, 2},
                                  DescriptorBytes("total", 2),
                                  {9, 0, 0, 1, 0},
                                  DescriptorBytes("who", 1),
                                  {2, 0, 3, 'A', 'n', 'n'}});
  ASSERT_TRUE(VariablesValue(data, &value, &message)) << message;
  EXPECT_EQ(RequestJsonOf(value),
            "[{\"name\":\"<>total\",\"type\":\"longint\",\"value\":256},"
            "{\"name\":\"who\",\"type\":\"text\",\"value\":\"Ann\"}]");
  // Each input ends early at a different step: before a second descriptor, two bytes into a
  // four-byte value, after 32 of a descriptor's 46 bytes, and inside the count itself.
  const struct {
    const char* what;
    CliBytes data;
  } kBad[] = {
      {"count beyond the descriptors",
       CatBytes({{0, 2}, DescriptorBytes("x", 1), {9, 0, 0, 0, 1}})},
      {"value cut off", CatBytes({{0, 1}, DescriptorBytes("x", 1), {9, 0, 0}})},
      {"descriptor cut off", CatBytes({{0, 1}, NameField("x", 32)})},
      {"no count", {0}},
  };
  for (const auto& c : kBad) EXPECT_FALSE(VariablesValue(c.data, &value, &message)) << c.what;
}

TEST(CliRequestsTest, AMethodsEndIsTheKindFiveEntryOfAChangeMessage) {
  using q7client::ChangeNotices;
  using q7client::Notice;
  using q7client::NoticeEntry;
  using q7client::PendingData;
  using q7client::ShutdownNotice;
  // The fourth number of an entry is its kind, and 5 is the one looked for. The trailer (kind 4)
  // and the change (kind 1) must be passed over. In the end entry the second number, -3, is the
  // language error to be returned.
  const NoticeEntry trailer{0x12345678, 0, 0, 4, 0};
  const NoticeEntry change{0x46495137, 3, 9, 1, 0};
  const NoticeEntry end{0, -3, 0, 5, 0};
  struct {
    const char* what;
    std::vector<Notice> notices;
    bool found;
    int16_t error;
  } const kCases[] = {
      {"none", {}, false, 0},
      {"a change only", {ChangeNotices{{change}, trailer}}, false, 0},
      // Pending data is a message of kind 5, not the end of a method.
      {"pending data", {PendingData{{{}}}, ShutdownNotice{60}}, false, 0},
      {"the end after a change", {ChangeNotices{{change, end}, trailer}}, true, -3},
      {"the end in a later message",
       {ShutdownNotice{30}, ChangeNotices{{NoticeEntry{0, 0, 0, 5, 0}}, trailer}},
       true,
       0},
  };
  for (const auto& c : kCases) {
    // 77 is no case's expected error, so a call that finds the end without writing the error is
    // caught, also where the error is 0. When no end is found, the value left here is not checked.
    int16_t error = 77;
    EXPECT_EQ(FindMethodEnd(c.notices, &error), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(error, c.error) << c.what;
    }
  }
}

}  // namespace
}  // namespace q7cli

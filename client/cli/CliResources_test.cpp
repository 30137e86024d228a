// The bytes of q7cli's resources, sem and discover verbs, written by hand:
// the open-files list, the resource map whole or in two pieces, the batch
// with ids and names, and answers that end early or run over.
#include "client/cli/CliResources.h"

#include <gtest/gtest.h>

namespace q7cli {
namespace {

// Taking ints lets character literals and values such as 0xFF stand in one list, which a list of
// narrower signed elements would refuse.
CliBytes ResBytes(std::initializer_list<int> bytes) {
  CliBytes out;
  for (const int b : bytes) out.push_back(uint8_t(b));
  return out;
}

// A map of two types: 'TPQ7' with ids 0 and 300, 'CCQ7' with id 5.
CliBytes ResTwoTypeMap() {
  // The map is 32 bytes: 2 for the type count, 18 for the first type and 12 for the second. Id 300
  // is written 1, 44, as 1 * 256 + 44.
  return ResBytes({0, 2,                                   //
                   0, 2, 'T', 'P', 'Q', '7', 0, 0, 1, 44,  // ids
                   0, 0, 0,   1,   0,   0,   0, 2,         // stamps
                   0, 1, 'C', 'C', 'Q', '7', 0, 5, 0, 0,  0, 9});
}

TEST(CliResourcesTest, TheMapGivesTheIdsOfOneTypeAndRefusesACutMap) {
  struct Case {
    const char* what;
    CliBytes map;
    // The cases use four-character literals, which GCC and Clang pack with the first character
    // highest, the same order that ParseCliResourceType gives.
    uint32_t type;
    bool ok;
    std::vector<int16_t> ids;
  };
  // The last type needs 6 bytes behind its header for one id and one stamp; without the final byte
  // only 5 are left.
  CliBytes cut = ResTwoTypeMap();
  cut.resize(cut.size() - 1);
  // The count now says three types while the bytes end after two, so the third header is missing.
  // The case asks for a type that is not there, which shows that the refusal does not depend on a
  // match.
  CliBytes overCount = ResTwoTypeMap();
  overCount[1] = 3;
  const Case cases[] = {
      {"the first type", ResTwoTypeMap(), 'TPQ7', true, {0, 300}},
      {"the second type", ResTwoTypeMap(), 'CCQ7', true, {5}},
      {"a type not in the map", ResTwoTypeMap(), 'WNQ7', true, {}},
      {"an empty map", ResBytes({0, 0}), 'TPQ7', true, {}},
      {"no type count", ResBytes({0}), 'TPQ7', false, {}},
      {"cut inside the stamps", cut, 'CCQ7', false, {}},
      {"more types than bytes", overCount, 'ZZZZ', false, {}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> ids;
    std::string message;
    EXPECT_EQ(ResourceMapIds(c.map, c.type, &ids, &message), c.ok) << c.what;
    // After a refusal only the message is checked, since ids found before the cut would stay in
    // the vector.
    if (c.ok)
      EXPECT_EQ(ids, c.ids) << c.what;
    else
      EXPECT_FALSE(message.empty()) << c.what;
  }
}

TEST(CliResourcesTest, AMapComesWholeOrWithItsAnnouncedRest) {
  // A leading 0 says that nothing follows, so the rest of this reply is the whole map.
  CliBytes whole = ResBytes({0, 0, 0, 0});
  const CliBytes map = ResTwoTypeMap();
  whole.insert(whole.end(), map.begin(), map.end());
  CliBytes out;
  std::string message;
  ASSERT_TRUE(ResourceMapOfReply(whole, {}, &out, &message)) << message;
  EXPECT_EQ(out, map);

  // The first piece announces 5 more bytes.
  const CliBytes first = ResBytes({0, 0, 0, 5, 1, 2, 3});
  // The same out is used again without clearing: the map must replace what an earlier call left
  // there, or the 32 bytes from above would show up in front.
  ASSERT_TRUE(ResourceMapOfReply(first, {ResBytes({4, 5, 6, 7, 8})}, &out, &message));
  EXPECT_EQ(out, ResBytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(ResourceMapOfReply(first, {}, &out, &message)) << "the rest never came";
  EXPECT_FALSE(ResourceMapOfReply(first, {ResBytes({4})}, &out, &message)) << "a short rest";
  // Two bytes cannot hold the int32 that announces the rest.
  EXPECT_FALSE(ResourceMapOfReply(ResBytes({0, 0}), {}, &out, &message));
}

TEST(CliResourcesTest, TheBatchGivesIdNameAndSizeAndMustFitItsCount) {
  EXPECT_EQ(ResourceBatchBody(0x01020304, 'TPQ7', 2),
            ResBytes({1, 2, 3, 4, 'T', 'P', 'Q', '7', 0, 2, 1, 1}));
  // Two resources: 3 bytes, id 300, "ab"; an empty one, id -1, no name.
  const CliBytes batch = ResBytes({0, 0, 0, 3, 'x',  'y',  'z', 1, 44, 0, 2, 'a', 'b',  //
                                   0, 0, 0, 0, 0xFF, 0xFF, 0,   0});
  CliValue value;
  std::string message;
  // The entries take 13 and 8 bytes, so a count of 2 uses up the batch exactly.
  ASSERT_TRUE(ResourceBatchValue(batch, 2, &value, &message)) << message;
  ASSERT_EQ(value.items().size(), 2u);
  EXPECT_EQ(value.items()[0].Find("id")->integer(), 300);
  EXPECT_EQ(value.items()[0].Find("name")->string(), "ab");
  EXPECT_EQ(value.items()[0].Find("size")->integer(), 3);
  // Ids are signed: 0xFF, 0xFF reads as -1, not as 65535.
  EXPECT_EQ(value.items()[1].Find("id")->integer(), -1);
  // An empty resource still makes an entry, with size 0.
  EXPECT_EQ(value.items()[1].Find("size")->integer(), 0);

  struct Case {
    const char* what;
    CliBytes data;
    int16_t count;
  };
  CliBytes longName = batch;
  // Byte 10 is the low byte of the first name's length, behind 4 bytes of length, 3 of data, 2 of
  // id and the high byte. It now claims 40 while only 10 bytes follow.
  longName[10] = 40;
  const Case bad[] = {
      {"fewer entries than asked", ResBytes({0, 0, 0, 0, 0, 1, 0, 0}), 2},
      {"a length past the end", ResBytes({0, 0, 1, 0, 'x', 0, 1, 0, 0}), 1},
      {"a negative length", ResBytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0}), 1},
      {"a name past the end", longName, 2},
      {"bytes left over", batch, 1},
  };
  // The leftover case is the good batch read with a count of 1: 13 bytes are used and 8 remain,
  // which must fail although the one entry is sound.
  for (const Case& c : bad) {
    EXPECT_FALSE(ResourceBatchValue(c.data, c.count, &value, &message)) << c.what;
    EXPECT_FALSE(message.empty()) << c.what;
  }
}

TEST(CliResourcesTest, OpenFilesSemaphoresTypesAndDiscoveryPackets) {
  // The first entry is 15 bytes with its four-letter name, the second 11 with an empty one; with
  // the count that makes 28.
  const CliBytes files = ResBytes({0,   2,   0,   0, 0, 7, 'S', 'T', 'R', 'U', 0,   3, 4, 'B',
                                   'a', 's', 'e', 0, 0, 0, 9,   'A', 'P', 'P', 'L', 0, 1, 0});
  std::vector<CliOpenFile> list;
  std::string message;
  ASSERT_TRUE(OpenStructureFiles(files, &list, &message)) << message;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].reference, 7u);
  EXPECT_EQ(list[0].name, "Base");
  EXPECT_EQ(list[1].reference, 9u);
  EXPECT_EQ(list[1].name, "");
  CliBytes cut = files;
  // This takes away the second entry's name length, leaving 10 of the 11 fixed bytes.
  cut.pop_back();
  // OpenStructureFiles appends, so the entries from the first call have to go before the vector is
  // used again.
  list.clear();
  EXPECT_FALSE(OpenStructureFiles(cut, &list, &message));

  // 32 bytes of name field, 4 of ticks and 2 of mode make the 38 expected below.
  CliBytes sem = SemaphoreBody("lock", 60, kCliSemaphoreTake);
  ASSERT_EQ(sem.size(), 38u);
  EXPECT_EQ(CliBytes(sem.begin(), sem.begin() + 5), ResBytes({4, 'l', 'o', 'c', 'k'}));
  EXPECT_EQ(CliBytes(sem.begin() + 32, sem.end()), ResBytes({0, 0, 0, 60, 0, 1}));

  uint32_t type = 0;
  EXPECT_TRUE(ParseCliResourceType("TPQ7", &type));
  EXPECT_EQ(type, uint32_t('TPQ7'));
  // Empty, one short and one long: the text is neither padded nor cut to four.
  for (const char* wrong : {"", "TPQ", "TPQ77"}) EXPECT_FALSE(ParseCliResourceType(wrong, &type));

  const std::string query = DiscoveryQuery("Q7 Server");
  ASSERT_EQ(query.size(), 96u);
  EXPECT_EQ(query.substr(0, 32), std::string(32, '\0')) << "a probe names no machine";
  // The explicit length 10 keeps the zero byte in the expected string, so this also checks that
  // the name is ended.
  EXPECT_EQ(query.substr(32, 10), std::string("Q7 Server\0", 10));
  EXPECT_EQ(query.substr(64), std::string(32, '\0')) << "any server";
  std::string answer(96, '\0');
  answer.replace(0, 4, "host");
  answer.replace(32, 9, "Q7 Server");
  answer.replace(64, 4, "Base");
  std::string machine, service, server;
  ASSERT_TRUE(DiscoveryAnswer(answer, &machine, &service, &server));
  EXPECT_EQ(machine + "|" + service + "|" + server, "host|Q7 Server|Base");
  // One byte short is enough for a refusal, even though all three names would still be readable.
  EXPECT_FALSE(DiscoveryAnswer(answer.substr(0, 95), &machine, &service, &server));
}

}  // namespace
}  // namespace q7cli

/*
 * Exercises the registry store through its public calls, with no client processes or requests
 * involved. Small builders lay out registration and message bodies byte by byte, and matching
 * readers pull the text and serial back out of what a fetch returns. Tests register nodes under
 * names, post to a name, fetch per node, then check the counts left behind. The store and its
 * limits are shared by the whole process, so the fixture resets both around every test, and the
 * expected serial numbers rely on starting from 0.
 */
#include "server/clients/ClientRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Endian.h"

namespace server {
namespace {

// A 32-byte length-prefixed field.
void PutName(UInt8* field, const std::string& name) {
  // The name must fit in 31 bytes, since the length byte takes the first of the 32 and nothing
  // here stops a longer copy from running into the next field.
  field[0] = UInt8(name.size());
  std::memcpy(field + 1, name.data(), name.size());
}

std::vector<UInt8> Registration(const std::string& label, const std::string& name) {
  std::vector<UInt8> body(kRegistrationBytes);
  PutName(body.data(), label);
  PutName(body.data() + kRegistrationNameOffset, name);
  return body;
}

// A message to `name` whose client bytes (offset 64) hold `text`.
std::vector<UInt8> Message(const std::string& name, const std::string& text) {
  // This makes 140 zeroed bytes, so the length is above the 132-byte minimum. Text placed at 64
  // has room for 63 characters before it would reach the serial at 128.
  std::vector<UInt8> body(kClientMessageMinBytes + 8);
  PutName(body.data() + kRegistrationNameOffset, name);
  PutName(body.data() + 64, text);
  return body;
}

std::string TextOf(const std::vector<UInt8>& message) {
  return std::string(reinterpret_cast<const char*>(message.data() + 65), message[64]);
}

SInt32 SerialOf(const std::vector<UInt8>& message) {
  return SInt32(platform::ReadBE32(message.data() + kClientMessageSerialOffset));
}

class ClientRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetClientRegistry(); }
  void TearDown() override { ResetClientRegistry(); }
  void Register(SInt32 node, const std::string& name) {
    // A failed ASSERT returns from this helper only, so the calling test would carry on.
    ASSERT_EQ(AddClientRegistration(node, Registration("label", name).data()),
              RegistrationOutcome::kMade);
  }
  SInt32 Post(const std::string& name, const std::string& text) {
    const std::vector<UInt8> m = Message(name, text);
    return PostClientMessage(m.data(), SInt32(m.size()));
  }
};

TEST_F(ClientRegistryTest, ListsNewestFirstAndKeepsTheFirstRegistrationOfAMachine) {
  Register(10, "alpha");
  Register(20, "beta");
  // The machine's second registration changes nothing.
  EXPECT_EQ(AddClientRegistration(10, Registration("other", "gamma").data()),
            RegistrationOutcome::kAlreadyRegistered);
  ASSERT_EQ(Post("alpha", "hello"), 1);

  // The list takes 74 bytes: the count at 0, beta's name at 2 and waiting count at 34, alpha's
  // name at 38 and waiting count at 70.
  std::vector<UInt8> expected(2 + 2 * kRegistrationListEntryBytes);
  platform::WriteBE16(expected.data(), 2);
  PutName(expected.data() + 2, "beta");
  platform::WriteBE32(expected.data() + 2 + 32, 0);
  PutName(expected.data() + 2 + 36, "alpha");
  platform::WriteBE32(expected.data() + 2 + 36 + 32, 1);
  EXPECT_EQ(ClientRegistrationList(), expected);

  ResetClientRegistry();
  EXPECT_EQ(ClientRegistrationList(), std::vector<UInt8>({0, 0}));
}

TEST_F(ClientRegistryTest, EachMachineUnderTheNameGetsTheMessageOnceWithItsSerial) {
  Register(10, "team");
  Register(20, "team");
  Register(30, "others");
  EXPECT_EQ(Post("nobody", "lost"), 0);  // no target: discarded, the serial still rises
  EXPECT_EQ(ClientMessageCount(), 0);
  ASSERT_EQ(Post("team", "first"), 2);
  ASSERT_EQ(Post("team", "second"), 2);

  for (SInt32 node : {10, 20}) {
    SCOPED_TRACE(node);
    std::vector<UInt8> got;
    ASSERT_TRUE(TakeClientMessage(node, &got));
    EXPECT_EQ(TextOf(got), "first");  // oldest first
    // The discarded post took serial 1, so the two delivered ones carry 2 and 3.
    EXPECT_EQ(SerialOf(got), 2);
    ASSERT_TRUE(TakeClientMessage(node, &got));
    EXPECT_EQ(TextOf(got), "second");
    EXPECT_EQ(SerialOf(got), 3);
    EXPECT_FALSE(TakeClientMessage(node, &got));
    EXPECT_EQ(ClientRegistrationWaiting(node), 0);
  }
  std::vector<UInt8> got;
  EXPECT_FALSE(TakeClientMessage(30, &got));
  EXPECT_EQ(ClientMessageCount(), 0);  // fetched by every target: gone
}

TEST_F(ClientRegistryTest, UnregisteringCountsTheMachinesMessagesAsFetched) {
  Register(10, "team");
  Register(20, "team");
  ASSERT_EQ(Post("team", "shared"), 2);
  ASSERT_EQ(Post("team", "shared too"), 2);
  std::vector<UInt8> got;
  // The first message stays stored after this fetch because node 10 has yet to take it.
  ASSERT_TRUE(TakeClientMessage(20, &got));  // 20 fetched the first one only

  EXPECT_TRUE(RemoveClientRegistration(10));
  EXPECT_FALSE(RemoveClientRegistration(10));
  EXPECT_EQ(ClientRegistrationWaiting(10), -1);
  // The first message had no other target left: deleted. The second waits
  // for 20.
  EXPECT_EQ(ClientMessageCount(), 1);
  ASSERT_TRUE(TakeClientMessage(20, &got));
  EXPECT_EQ(TextOf(got), "shared too");
  EXPECT_EQ(ClientMessageCount(), 0);
}

TEST_F(ClientRegistryTest, ANameLongerThanItsFieldIsReadWithinTheField) {
  std::vector<UInt8> body = Registration("label", std::string(31, 'n'));
  // The length byte now claims 255 characters where 31 fit. Taken at its word, it would carry the
  // read past the end of the 64-byte body.
  body[kRegistrationNameOffset] = 255;
  ASSERT_EQ(AddClientRegistration(10, body.data()), RegistrationOutcome::kMade);
  EXPECT_EQ(Post(std::string(31, 'n'), "reached"), 1);
}

TEST_F(ClientRegistryTest, CapsRefuseNewRegistrationsAndMessagesUntilThereIsRoom) {
  CurrentClientRegistryLimits().maxRegistrations = 2;
  CurrentClientRegistryLimits().maxWaitingMessages = 2;
  Register(10, "team");
  Register(20, "team");
  EXPECT_EQ(AddClientRegistration(30, Registration("label", "team").data()),
            RegistrationOutcome::kNotMade);
  EXPECT_EQ(ClientRegistrationCount(), 2);

  std::vector<UInt8> got;
  EXPECT_FALSE(TakeClientMessage(10, &got));
  ASSERT_EQ(Post("team", "1"), 2);
  ASSERT_EQ(Post("team", "2"), 2);
  ASSERT_TRUE(TakeClientMessage(20, &got));
  // 10 has two waiting: the third message reaches 20 only.
  EXPECT_EQ(Post("team", "3"), 1);
  EXPECT_EQ(ClientRegistrationWaiting(10), 2);
  EXPECT_EQ(ClientRegistrationWaiting(20), 2);
  // Both full: nothing is made.
  EXPECT_EQ(Post("team", "4"), 0);
  // Node 10 still waits for "1" and "2", node 20 for "2" and "3". The shared "2" is stored once,
  // which makes three.
  EXPECT_EQ(ClientMessageCount(), 3);

  // Room again after a fetch and after an unregister.
  ASSERT_TRUE(TakeClientMessage(10, &got));
  // Only node 10 has made room, so the post reaches one target while node 20 stays full.
  EXPECT_EQ(Post("team", "5"), 1);
  EXPECT_TRUE(RemoveClientRegistration(20));
  EXPECT_EQ(AddClientRegistration(30, Registration("label", "team").data()),
            RegistrationOutcome::kMade);
}

}  // namespace
}  // namespace server

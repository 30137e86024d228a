// The connection suffix that keeps the interprocess names of one machine
// apart from another's.
#include "server/clients/SetRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/records/TableState.h"
#include "framework/system/ProgramNames.h"
#include "platform/Endian.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestDispatcher.h"

namespace server {
namespace {

// Runs one name through AddConnectionNameSuffix, which edits a length-prefixed string in place:
// byte 0 holds the length and the characters start at byte 1. The result is read back by its new
// length byte, so a cut or an appended suffix shows in the returned string.
std::string SetSuffixed(const std::string& name, bool api, UInt32 user, SInt16 component) {
  Str255 text;
  text[0] = UInt8(name.size());
  std::memcpy(text + 1, name.data(), name.size());
  AddConnectionNameSuffix(text, api, user, component);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST(SetRequestsTest, InterprocessNamesGetTheConnectionSuffixWithinEightyCharacters) {
  const StringPtr prefix = InterprocessNamePrefix();
  const std::string p(reinterpret_cast<const char*>(prefix + 1), prefix[0]);
  // This name has 77 characters whatever the length of the prefix. With the 5 characters of
  // "_12.1" it would reach 82, so the case below expects its first 75 characters followed by the
  // whole suffix.
  const std::string longName = p + std::string(80 - p.size() - 3, 'n');
  struct Case {
    const char* what;
    std::string name;
    bool api;
    UInt32 user;
    SInt16 component;
    std::string expected;
  };
  // 0xC0A80001 must come out as 3232235521; formatted as a signed 32-bit number it would read
  // -1062731775. The full-length name starts at 80 characters and gives up 2 of them for ".7". The
  // last row has an 18-character suffix, because the minus sign of a negative component is kept.
  const Case cases[] = {
      {"full client", p + "s", false, 2130706433u, 3, p + "s_2130706433.3"},
      {"API client", p + "s", true, 2130706434u, 3, p + "s.2130706434"},
      {"a user above 2^31 stays unsigned", p + "s", true, 0xC0A80001u, 1, p + "s.3232235521"},
      {"a process name is left alone", "own", false, 5, 1, "own"},
      {"the prefix inside a name does not count", "x" + p, false, 5, 1, "x" + p},
      // Two machines must never meet under one name, however long: the
      // name gives way to the suffix.
      {"the name is cut to keep the suffix whole", longName, false, 12, 1,
       longName.substr(0, 80 - 5) + "_12.1"},
      {"a full-length name ends with the suffix", std::string(p) + std::string(80 - p.size(), 'n'),
       true, 7, 1, std::string(p) + std::string(80 - p.size() - 2, 'n') + ".7"},
      {"the longest suffix of a full client", p + "s", false, 0xFFFFFFFFu, -32768,
       p + "s_4294967295.-32768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetSuffixed(c.name, c.api, c.user, c.component), c.expected);
  }
}

// 151 inside a client process: what it stores is read back by a probe
// request served in the same process.
class SetQueryDestinationTest : public test::ClientProcessFixture {
 protected:
  // A code of no handler of this family, served here by the probe.
  static constexpr SInt16 kProbe = 163;

  // Answers the process's destination state: kind, the name, then the rest
  // in the order 151 carries it.
  static void ServeDestinationProbe() {
    const EngineProcessGlobals& g = GetEngineProcessGlobals();
    const auto& rest = g.clientQueryDestination;
    // The reply is 135 bytes: the kind at 0, the 81-byte name field at 2, the int16 at 83, the
    // int32 at 85, the variable reference at 89, two int32 at 121 and 125, two bytes at 129 and
    // 130, and the found count at 131. The test reads by these offsets, so both must change
    // together.
    std::vector<UInt8> out(2 + 81 + 2 + 4 + 32 + 8 + 2 + 4, 0);
    UInt8* p = out.data();
    platform::WriteBE16(p, UInt16(g.queryDestination));
    // The whole field is copied, not just the characters its length byte covers, so that the test
    // can also look at the bytes behind the name.
    std::memcpy(p + 2, g.queryDestinationName, 81);
    platform::WriteBE16(p + 83, UInt16(rest.word));
    platform::WriteBE32(p + 85, UInt32(rest.value));
    std::memcpy(p + 89, rest.variableReference, 32);
    platform::WriteBE32(p + 121, UInt32(rest.values[0]));
    platform::WriteBE32(p + 125, UInt32(rest.values[1]));
    p[129] = rest.bytes[0];
    p[130] = rest.bytes[1];
    // The found count is not a field of the 151 body; it goes last so that the fields before it
    // keep the order of that body.
    platform::WriteBE32(p + 131, UInt32(g.queryFoundCount));
    SendClientReply(out.data(), SInt32(out.size()), noErr);
  }

  // Builds a full 132-byte body. The name's length byte is at 8 and its characters start at 9,
  // which leaves room for 80 before the reference at 90. The other fields get differing values, so
  // a field stored in the wrong place or byte order fails the comparison.
  static std::vector<UInt8> Body(SInt16 kind, const std::string& name) {
    std::vector<UInt8> body(kQueryDestinationBytes, 0);
    platform::WriteBE16(body.data(), UInt16(kind));
    platform::WriteBE16(body.data() + 2, 0x1234);
    platform::WriteBE32(body.data() + 4, 0x01020304);
    body[8] = UInt8(name.size());
    std::memcpy(body.data() + 9, name.data(), name.size());
    for (size_t i = 0; i < 32; ++i) body[90 + i] = UInt8(0xC0 + i);
    platform::WriteBE32(body.data() + 122, 0xFFFFFFFE);
    platform::WriteBE32(body.data() + 126, 77);
    body[130] = 1;
    body[131] = 2;
    return body;
  }
};

TEST_F(SetQueryDestinationTest, EveryFieldIsKeptAndSetNamesGetTheSuffix) {
  InstallHandlers(
      {{kSetQueryDestinationRequest, ServeSetQueryDestination}, {kProbe, ServeDestinationProbe}});
  const SInt32 channel = ConnectAccepted();
  MarkLoggedIn(channel);
  // The suffix of this full client: its node and its network component.
  const std::string suffix = "_" + std::to_string(UInt32(ContextOf(channel)->connectionWord)) +
                             "." + std::to_string(ContextOf(channel)->clientNumber);
  const StringPtr prefix = InterprocessNamePrefix();
  const std::string p(reinterpret_cast<const char*>(prefix + 1), prefix[0]);
  struct Case {
    SInt16 kind;
    std::string sent;
    std::string kept;
  };
  // The rows run on one connection and each replaces the state left by the one before. The kind 3
  // row has to stay last, because the short-body check after the loop expects to find that kind
  // still stored.
  const Case cases[] = {
      {1, "<>dest", p + "dest" + suffix},
      {2, p + "dest", p + "dest" + suffix},
      {1, "plain", "plain"},
      // Only set and named-selection names are names of this machine.
      {0, "<>dest", "<>dest"},
      {3, p + "dest", p + "dest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.sent);
    const std::vector<UInt8> body = Body(c.kind, c.sent);
    ASSERT_EQ(Request(channel, kSetQueryDestinationRequest, body).error, 0);
    const test::ClientReply probe = Request(channel, kProbe);
    // Stops the test before the raw pointer reads below could run past a shorter reply.
    ASSERT_EQ(probe.data.size(), 135u);
    const UInt8* d = probe.data.data();
    EXPECT_EQ(SInt16(platform::ReadBE16(d)), c.kind);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 3), d[2]), c.kept);
    // Checks from the byte after the last character up to 83, the end of the name field. "plain"
    // follows a longer suffixed name, so that row is the one that would show leftovers.
    EXPECT_TRUE(std::all_of(d + 3 + d[2], d + 83, [](UInt8 b) { return b == 0; }))
        << "nothing of a longer name before stays behind it";
    // The rest, in its order: 2, 4, 90, 122, 126, 130, 131.
    EXPECT_TRUE(std::equal(d + 83, d + 89, body.data() + 2));
    EXPECT_TRUE(std::equal(d + 89, d + 121, body.data() + 90));
    // Ten bytes at once: the int32 values at 122 and 126 and the single bytes at 130 and 131 lie
    // next to each other in both layouts.
    EXPECT_TRUE(std::equal(d + 121, d + 131, body.data() + 122));
    if (c.kind == 3) {
      EXPECT_EQ(platform::ReadBE32(d + 131), 0u) << "kind 3 starts its count at 0";
    }
  }
  // A short body changes nothing.
  std::vector<UInt8> shorter = Body(2, "other");
  // One byte short of the fixed size, with kind 2 and another name, so a partial store would
  // differ from what the last row left.
  shorter.resize(kQueryDestinationBytes - 1);
  EXPECT_EQ(Request(channel, kSetQueryDestinationRequest, shorter).error, -1);
  const test::ClientReply probe = Request(channel, kProbe);
  ASSERT_EQ(probe.data.size(), 135u);
  EXPECT_EQ(SInt16(platform::ReadBE16(probe.data.data())), 3);
}

}  // namespace
}  // namespace server

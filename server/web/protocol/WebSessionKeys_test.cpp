// Session keys: drawn from the random source, never 0, never -2, positive,
// unique among live sessions; a key of an ended session names nothing.
#include <gtest/gtest.h>

#include <vector>

#include "server/web/protocol/WebSessions.h"

namespace server {
namespace {

std::vector<SInt32> gDraws;
size_t gNext = 0;

SInt32 ScriptedDraw() { return gNext < gDraws.size() ? gDraws[gNext++] : 0; }

class WebSessionKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDraws.clear();
    gNext = 0;
    CurrentWebSessionHooks().drawKey = ScriptedDraw;
  }
  void TearDown() override { ResetWebSessionsForTests(); }
};

TEST_F(WebSessionKeyTest, ZeroMinusTwoAndKeysInUseAreDrawnAgain) {
  gDraws = {0, -2, 77, 0x7FFFFFFE, 77, SInt32(0x80000000), SInt32(0x80000005), -9};
  struct Case {
    SInt16 process;
    SInt32 key;
  } cases[] = {
      {3, 0x7FFFFFFE},  // 0 drawn again; -2 never stays -2: keys are made positive
      {4, 77},
      {5, 5},  // both taken keys drawn again, 0x80000000 is 0 once positive
      {6, 0x7FFFFFF7},
  };
  std::vector<WebSession*> sessions;
  for (const Case& c : cases) {
    WebSession* s = NewSessionRecord(c.process);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->key, c.key) << c.process;
    sessions.push_back(s);
  }
  for (const Case& c : cases) EXPECT_EQ(FindSessionProcess(c.key), c.process);
  EXPECT_EQ(FindSessionProcess(-2), -2);
  EXPECT_EQ(FindSessionProcess(78), 0);
  EXPECT_EQ(CountLiveSessions(), 4);
  EndSessionRecord(sessions[1]);
  EXPECT_EQ(FindSessionProcess(77), 0);
  EXPECT_EQ(CountLiveSessions(), 3);
}

TEST_F(WebSessionKeyTest, ASourceThatGivesNothingUsableGivesNoSession) {
  gDraws.assign(2000, 0);
  EXPECT_EQ(NewSessionRecord(3), nullptr);
  EXPECT_EQ(CountLiveSessions(), 0);
}

TEST_F(WebSessionKeyTest, TheSystemSourceGivesDistinctPositiveKeys) {
  CurrentWebSessionHooks().drawKey = &SystemRandomKey;
  std::vector<SInt32> keys;
  for (SInt16 p = 1; p <= 50; ++p) {
    WebSession* s = NewSessionRecord(p);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->key, 0);
    for (SInt32 k : keys) EXPECT_NE(k, s->key);
    keys.push_back(s->key);
  }
}

}  // namespace
}  // namespace server

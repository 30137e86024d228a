// A web process's connection for tests: the loopback component registered
// as the web component, one browser stream accepted into a WebTaskFields.
// Everything runs on the main fiber, where network waits idle the component.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"
#include "server/clients/LoopbackComponent.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/ResetForTests.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server::test {

class WebStreamFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    ResetForTests();
    saved_ = CurrentWebRequestSettings();
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, LoopbackComponentEntry, nullptr, nullptr),
              noErr);
    SetWebComponentNumber(FindNetComponentByKey(kNetBuiltInKey));
    stream_ = Connect(&web_);
  }
  void TearDown() override {
    CurrentWebRequestSettings() = saved_;
    CurrentWebRequestHooks() = WebRequestHooks{};
    ResetWebCharacterSets();
    ResetForTests();
    platform::SetClock(nullptr);
  }
  // A browser connects and the stream is accepted into `web`.
  SInt32 Connect(WebTaskFields* web, bool secure = false, SInt32 address = 0x7F000001) {
    const SInt32 stream = OpenLoopbackWebStream(secure, address);
    SInt32 node = 0;
    EXPECT_EQ(AcceptWebStream(&web->connection, &node, &web->clientAddress, nullptr), noErr);
    EXPECT_EQ(web->connection, stream);
    web->component = WebComponentNumber();
    return stream;
  }
  std::string RequestBytes() {
    return std::string(reinterpret_cast<const char*>(LockBufferData(&web_.request)),
                       size_t(GetBufferLength(&web_.request)));
  }

  platform::ManualClock clock_;
  WebRequestSettings saved_;
  WebTaskFields web_;
  SInt32 stream_ = 0;
};

// CR LF CR LF, length-prefixed.
inline constexpr unsigned char kHeadTerminator[] = "\x04\r\n\r\n";

}  // namespace server::test

// Test support of the channel families: a serial port that answers from a
// script on the virtual clock. Header only: linked into tests alone.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "language/commands/ChannelCommands.h"
#include "language/commands/DocumentTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands::test {

// A serial port that answers from a script on the virtual clock: bytes
// arrive at given ticks, and every pause of the waiting transfer moves the
// clock 10 ticks.
struct ScriptedPort {
  platform::ManualClock clock;
  std::vector<std::pair<UInt32, UInt8>> arrivals;  // tick, byte
  std::string written;
  SInt32 pauses = 0;
};
inline ScriptedPort* gPort = nullptr;

inline SInt32 PortHeld() {
  SInt32 n = 0;
  for (const auto& [tick, byte] : gPort->arrivals)
    if (tick <= TickCount()) ++n;
  return n;
}

inline void InstallScriptedPort() {
  SerialChannel().open = [](SInt16, SInt16, SInt32, SInt16* code) -> SInt16 {
    *code = 0;
    return 0;
  };
  SerialChannel().close = [](SInt16) {};
  SerialChannel().started = [] { return true; };
  SerialChannel().fill = [](SInt16) { return PortHeld(); };
  SerialChannel().take = [](SInt16, UInt8* bytes, SInt32 count) {
    SInt32 n = std::min(count, PortHeld());
    for (SInt32 i = 0; i < n; ++i) bytes[i] = gPort->arrivals[size_t(i)].second;
    gPort->arrivals.erase(gPort->arrivals.begin(), gPort->arrivals.begin() + n);
    return n;
  };
  SerialChannel().write = [](SInt16, const UInt8* bytes, SInt32 count) {
    gPort->written.append(reinterpret_cast<const char*>(bytes), size_t(count));
    return count;
  };
  SerialChannel().error = [](SInt16, SInt16* code) -> SInt16 {
    *code = 0;
    return 0;
  };
  ChannelWait().pause = [] {
    ++gPort->pauses;
    gPort->clock.AdvanceTicks(10);
  };
  ChannelWait().yield = [] { gPort->clock.AdvanceTicks(1); };
}

// The document fixture with the error texts shown, identity maps and the
// channel closed and the serial side taken away afterwards.
class ChannelFixture : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    texts_.Start(120);
    forksAtStart_ = platform::OpenForkCount();
    // Identity maps, as a new process has them.
    for (int i = 0; i < 256; ++i) Process().inputMap[i] = Process().outputMap[i] = UInt8(i);
  }
  void TearDown() override {
    CloseProcessChannel();
    SerialChannel() = SerialChannelHooks{};
    ChannelWait() = ChannelWaitHooks{};
    platform::SetClock(nullptr);
    platform::sim::ResetEvents();
    gPort = nullptr;
    DocumentFixture::TearDown();
    texts_.Stop();
  }
  std::vector<std::string>& Shown() { return texts_.shown; }
  shell::taskuser& Process() { return *shell::CurrentProcessRecord(); }
  void UsePort(ScriptedPort* port) {
    gPort = port;
    platform::SetClock(&port->clock);
    InstallScriptedPort();
    ASSERT_EQ(Run("CHOOSE CHANNEL(201;19466)"), 0);
    ASSERT_EQ(ProcessOKValue(), 1);
  }

  language::test::ErrorFirstLines texts_;
};

}  // namespace language::commands::test

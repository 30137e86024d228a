// The statistics items of the watch lists in the running server: q7server's
// start-up hands debugger/watches the dispatcher's, the network gate's and
// the web server's figures, so the items read the live counters and the
// typed request count reaches the dispatcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "debugger/watches/AWatchActivityItems.h"
#include "debugger/watches/AWatchCacheItems.h"
#include "platform/TestTempFolder.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/SchedulerAccounting.h"

namespace {

class WatchStatisticsServerTest : public apptest::InProcessServerFixture {};

std::string ValueOf(language::AWatch* item) {
  Str255 text;
  item->GetValueText(text, 256, nullptr, 0);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST_F(WatchStatisticsServerTest, TheItemsReadTheRunningServersCounters) {
  static std::string results;
  results = platform::test::TempRoot() + "/q7-watchstats-results-" + std::to_string(getpid());
  std::remove(results.c_str());
  Body() = [] {
    std::ostringstream out;
    const debugger::WatchActivityHooks& hooks = debugger::CurrentWatchActivityHooks();
    out << "hooks "
        << (hooks.totalRequests && hooks.setTotalRequests && hooks.windowRequests &&
            hooks.windowBytesReceived && hooks.windowBytesSent && hooks.netCallFigures &&
            hooks.webServerRunning && hooks.webHitStats && hooks.webCacheStats &&
            hooks.webProcessCounts && hooks.webFileToSend)
        << "\n";
    // The program's count is the dispatcher's, both ways.
    server::CurrentRequestStatistics().totalRequests = 4321;
    debugger::AWatchRequestNumberCS all(0);
    out << "count " << ValueOf(&all) << "\n";
    Str255 typed = {2, '7', '7'};
    out << "typed " << all.SetValueFromText(typed, nullptr) << " "
        << server::CurrentRequestStatistics().totalRequests << "\n";
    // The web server is off in this run.
    debugger::AWatchActivityItem tasks(debugger::kWatchWebRunningTasks);
    out << "web " << ValueOf(&tasks) << "\n";
    // The one switch: the scheduler's accounting follows it.
    shell::SetTimingStatsEnabled(true);
    out << "switch " << shell::SchedulerAccountingOn() << "\n";
    shell::SetTimingStatsEnabled(false);
    // The cache node reads the server's pool.
    out << "cache " << (debugger::GetCacheSize() > 0) << "\n";
    std::ofstream(results) << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows"), 0) << log_;

  std::ifstream in(results);
  const std::string outcome((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(outcome,
            "hooks 1\n"
            "count 4 321\n"
            "typed 1 77\n"
            "web -\n"
            "switch 1\n"
            "cache 1\n");
  std::remove(results.c_str());
}

}  // namespace

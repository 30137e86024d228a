/*
 * Fills the table of callbacks through which the debugger's watch items read server figures.
 * Installing gathers no numbers: the functions defined here look up the server's current state
 * when called, so a watch shows live values. Those with output parameters clear them before any
 * early return, so the caller finds zeros or an empty string, not leftovers.
 */
#include "app/WatchActivityServices.h"

#include <algorithm>
#include <cstring>

#include "debugger/watches/AWatchActivityItems.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

bool WebServerRunning() { return server::WebServer().listenerProcess > 0; }

void WebHitStats(SInt32* hits, SInt32* seconds) {
  *hits = 0;
  *seconds = 0;
  if (!WebServerRunning()) return;
  const server::WebStatistics& statistics = server::WebServer().statistics;
  UInt32 now = 0;
  // Both times are in seconds: a start of 1000 read at 1060 gives 60.
  GetDateTime(&now);
  *hits = statistics.requests;
  *seconds = SInt32(now - statistics.startTime);
}

void NetCallFigures(SInt16 type, SInt32* calls, SInt32* micros) {
  *calls = 0;
  *micros = 0;
  // The type indexes both arrays below, so an out-of-range one leaves the zeros.
  if (type < 0 || type >= kNetCallTypeCount) return;
  const server::NetCallStatistics& last = server::LastNetStatistics();
  *calls = last.count[type];
  *micros = last.micros[type];
}

// The page the running process's request is to answer with. A process that
// never served a web request has no web fields: none are made for a look.
void WebFileToSend(StringPtr text, SInt16 size) {
  // Written before size is checked, so text needs room for its length byte even when size is 0.
  text[0] = 0;
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr || process->webServer == nullptr || size < 1) return;
  const Handle page = static_cast<server::WebTaskFields*>(process->webServer)->pendingPage;
  if (page == nullptr) return;
  // One byte of size goes to the length prefix: with size 256, a 300-byte page is cut to 255
  // characters.
  const Size length = std::min<Size>(GetHandleSize(page), Size(size - 1));
  text[0] = UInt8(length);
  std::memcpy(text + 1, *page, size_t(length));
}

}  // namespace

void InstallWatchActivityServices() {
  // Must stay a reference; assignments to a copy would never reach the watch items.
  debugger::WatchActivityHooks& hooks = debugger::CurrentWatchActivityHooks();
  hooks.totalRequests = [] { return server::CurrentRequestStatistics().totalRequests; };
  hooks.setTotalRequests = [](UInt64 count) {
    server::CurrentRequestStatistics().totalRequests = count;
  };
  hooks.windowRequests = [] { return server::CurrentRequestStatistics().lastPeriodRequests; };
  hooks.windowBytesReceived = [] {
    return server::CurrentRequestStatistics().lastPeriodBytesReceived;
  };
  hooks.windowBytesSent = [] { return server::CurrentRequestStatistics().lastPeriodBytesSent; };
  hooks.netCallFigures = NetCallFigures;
  hooks.webServerRunning = WebServerRunning;
  hooks.webHitStats = WebHitStats;
  hooks.webCacheStats = ::GetWebCacheStats;
  hooks.webProcessCounts = server::GetWebProcessCounts;
  hooks.webFileToSend = WebFileToSend;
}

void RemoveWatchActivityServices() {
  // Replaces the whole table, so hooks set elsewhere go too.
  debugger::CurrentWatchActivityHooks() = debugger::WatchActivityHooks{};
}

}  // namespace app

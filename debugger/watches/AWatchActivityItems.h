// The server activity nodes of the watch lists and their items: the client
// requests and traffic, the time spent in each kind of network component
// call, the scheduler's time per activity, the web server's figures and the
// machine's network counters. The detailed rows exist only while the
// program's statistics switch (shell::TimingStatsEnabled) is on, since only
// then are times measured; whether it is on is looked at when a node's
// children are added.
//
// The client/server, network and web figures live in server libraries this
// library does not link: they arrive through WatchActivityHooks, which the
// application fills. An empty hook reads as zero (or "not running").
#pragma once

#include <vector>

#include "debugger/watches/AWatchCategory.h"
#include "language/core/WatchItems.h"
#include "platform/MacTypes.h"
#include "platform/SystemInfo.h"
#include "shell/SchedulerAccounting.h"

namespace debugger {

// The node kinds.
enum : SInt32 {
  kWatchKindClientServer = 25,
  kWatchKindTimeInCommunication = 26,
  kWatchKindScheduler = 27,
  kWatchKindWebServer = 28,
  kWatchKindTcp = 29,
};

// The item types.
enum : SInt32 {
  kWatchWebFileToSend = 25,
  kWatchRequestsPerSecond = 42,
  kWatchBytesReceived = 43,
  kWatchBytesSent = 44,
  kWatchTimeInComm = 46,
  kWatchSchedulerTime = 47,
  kWatchWebCache = 48,
  kWatchWebElapsed = 49,
  kWatchWebNumHits = 50,
  kWatchWebRunningTasks = 51,
  kWatchRequestNumber = 52,
  kWatchTcpStats = 53,
};

// Network component call types 0-34; the scheduler's activities 0-5; the
// network counters 0-7 (the last two as their owners count them).
inline constexpr SInt16 kWatchNetCallTypes = 35;
inline constexpr SInt16 kWatchSchedulerActivities = shell::kSchedulerCodeCount;
inline constexpr SInt16 kWatchTcpCounters = platform::kNetCounterCount;

// The web server's texts: 'STR#' 401 items with "^" placeholders.
inline constexpr SInt16 kWatchWebTexts = 401;
enum : SInt16 {
  kWatchWebCacheItem = 27,  // pages ^, filled ^%
  kWatchWebHitsItem = 28,   // hits ^, ^ a second
  // ^ now, ^ at most (29 is the address popup's "any address").
  kWatchWebProcessesItem = 31
};

// What the server libraries tell the watch lists. The counting window is the last complete one (180
// ticks, about 3 seconds). app/WatchActivityServices.cpp installs them. Empty: 0 for every figure,
// the web server not running, and no page to send.
struct WatchActivityHooks {
  // Client requests since the counter was last set, program-wide.
  UInt64 (*totalRequests)() = nullptr;
  void (*setTotalRequests)(UInt64 count) = nullptr;
  // The last window's requests and bytes.
  SInt32 (*windowRequests)() = nullptr;
  SInt32 (*windowBytesReceived)() = nullptr;
  SInt32 (*windowBytesSent)() = nullptr;
  // The last window's calls and microseconds of a network call type.
  void (*netCallFigures)(SInt16 type, SInt32* calls, SInt32* micros) = nullptr;
  // The web server.
  bool (*webServerRunning)() = nullptr;
  // Requests served and seconds since the start.
  void (*webHitStats)(SInt32* hits, SInt32* seconds) = nullptr;
  void (*webCacheStats)(SInt32* pages, SInt32* percent) = nullptr;
  void (*webProcessCounts)(SInt32* current, SInt32* peak) = nullptr;
  // The page the running process's web request is to answer with, at most
  // size - 1 characters into a length-prefixed text; empty when none.
  void (*webFileToSend)(StringPtr text, SInt16 size) = nullptr;
};
WatchActivityHooks& CurrentWatchActivityHooks();

// One activity item; its type says what it shows. The indexed ones (52, 46,
// 47, 53) keep their index and write it as a 16-bit word; items of one type
// are the same kind whatever their index.
class AWatchActivityItem : public language::AWatch {
 public:
  explicit AWatchActivityItem(SInt32 type, SInt16 index = 0) : AWatch(type), index_(index) {}
  SInt16 Index() const { return index_; }
  language::AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, language::MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, language::MethodFrame* frame,
                    SInt32 flags) override;
  SInt16 GetIconId() const override { return language::kWatchIconStatistic; }
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;

 protected:
  bool Indexed() const;
  SInt16 index_;
};

// Type 52: index 0 the program's count, -1 the running process's; typed
// text sets it.
class AWatchRequestNumberCS : public AWatchActivityItem {
 public:
  explicit AWatchRequestNumberCS(SInt16 index = 0)
      : AWatchActivityItem(kWatchRequestNumber, index) {}
  language::AWatch* NewInstance() const override { return new AWatchRequestNumberCS(index_); }
  bool IsValueEditable(language::MethodFrame*) override { return true; }
  bool SetValueFromText(ConstStr255Param text, language::MethodFrame* frame) override;
};

// Type 50: hits per second since its previous display; its last reading is
// its own and is not saved.
class AWatchWebNumHits : public AWatchActivityItem {
 public:
  AWatchWebNumHits() : AWatchActivityItem(kWatchWebNumHits) {}
  language::AWatch* NewInstance() const override { return new AWatchWebNumHits; }
  void GetValueText(StringPtr text, SInt16 size, language::MethodFrame* frame,
                    SInt32 flags) override;

 private:
  UInt32 lastTick_ = 0;
  SInt32 lastHits_ = 0;
};

using AWatchRequestCS = AWatchActivityItem;
using AWatchTimeInComm = AWatchActivityItem;
using AWatchSchedulerTime = AWatchActivityItem;
using AWatchTCPStats = AWatchActivityItem;

// A new item of an activity type (null for another type).
language::AWatch* NewActivityItem(SInt32 type);
// The children of an activity node, in their order (the caller owns them).
std::vector<language::AWatch*> NewServerActivityItems(SInt32 kind);

}  // namespace debugger

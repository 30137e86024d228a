// The server activity items. Their figures are read at each display from
// their owners: the scheduler's accounting and the running process's request
// count in the shell, the machine's interface counters, and, through the
// application's hooks, the request dispatcher, the network component gate
// and the web server.

#include "debugger/watches/AWatchActivityItems.h"

#include <algorithm>
#include <cstring>

#include "debugger/watches/WatchInfoItems.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/DisplayFormats.h"
#include "language/core/WatchTexts.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtils.h"
#include "shell/ProcessContextTable.h"
#include "shell/SchedulerAccounting.h"
#include "shell/TaskUser.h"

namespace debugger {

using language::AWatch;
using language::AWatchRows;
using language::MethodFrame;

// File-specific: the library compiles in unity batches.
namespace activity_items {

// Each call type's name, as the component call block numbers them; 34 has
// none.
const char* const kNetCallNames[kWatchNetCallTypes] = {"c_Init",
                                                       "c_Idle",
                                                       "c_DeInit",
                                                       "c_Publish",
                                                       "c_unPublish",
                                                       "c_Listen",
                                                       "c_SelectAddr",
                                                       "c_FindAddr",
                                                       "c_Open",
                                                       "c_Close",
                                                       "c_Read",
                                                       "c_Write",
                                                       "c_SetOption",
                                                       "c_GetOption",
                                                       "c_AltListen",
                                                       "c_AltIdle",
                                                       "c_AltClose",
                                                       "c_AltRead",
                                                       "c_AltWrite",
                                                       "c_somethingToRead",
                                                       "c_endWrite",
                                                       "c_AltPublish",
                                                       "c_AltUnpublish",
                                                       "c_WriteBegin",
                                                       "c_AltOpen",
                                                       "c_InetInterfaceInfo",
                                                       "c_LoadTCPIPNetworkShortcuts",
                                                       "c_OpenBroadcast",
                                                       "c_CloseBroadcast",
                                                       "c_DoBroadcast",
                                                       "c_ReadBroadcast",
                                                       "c_ReadBroadcastZones",
                                                       "c_ToggleReject",
                                                       "c_AltOpen",
                                                       ""};

// The position in this list is the index_ of a kWatchTcpStats item and also the position in the
// interface counters' values array, so both must keep the same order. GetLabel takes the name from
// here, GetValueText the figure from there.
const char* const kTcpCounterNames[kWatchTcpCounters] = {
    "input packets", "input errors", "output packets", "output errors",
    "collisions",    "drops",        "input bytes",    "output bytes"};

// The information labels of the web items ('STR#' 856).
SInt16 WebLabelIndex(SInt32 type) {
  // Reached from the default branch of GetLabel, so it covers the types that have no fixed English
  // label there. The hits item is included because AWatchWebNumHits replaces only the value and
  // inherits the label.
  switch (type) {
    case kWatchWebFileToSend: return 11;
    case kWatchWebCache: return 15;
    case kWatchWebElapsed: return 16;
    case kWatchWebNumHits: return 17;
    case kWatchWebRunningTasks: return 18;
    default: return 0;
  }
}

// The number through a display format ("### ### ##0 /s" and the like).
void AppendFormatted(StringPtr text, SInt16 size, SInt64 value, const char* format) {
  // The value travels as number, then text, then formatted text: RealToText writes the digits and
  // ApplyDisplayFormat rewrites them in place after the pattern. Passing through a double keeps
  // whole numbers exact up to 2^53; beyond that the last digits are rounded.
  Str255 number;
  const double real = double(value);
  language::RealToText(&real, number, true);
  Str255 pattern;
  // The pattern must be a length-prefixed string, so the C literal is copied with its length. A
  // format has to stay under 256 characters to fit.
  MakePString(format, pattern, SInt16(std::strlen(format)));
  language::ApplyDisplayFormat(number, pattern);
  language::AppendWatchText(text, size, number);
}

// A figure of the window, per second; zero shows "-".
void AppendPerSecond(StringPtr text, SInt16 size, SInt64 windowFigure) {
  // The window spans about 3 seconds, hence the division, which drops the remainder. A figure of
  // 10 shows as 3 a second; a figure of 2 gives 0 and therefore "-", although something was
  // counted.
  if (windowFigure / 3 == 0) {
    language::AppendWatchCString(text, size, "-");
    return;
  }
  AppendFormatted(text, size, windowFigure / 3, "### ### ##0 /s");
}

// Milliseconds a second and calls a second of a window; "-" when both are 0.
void AppendTimeIn(StringPtr text, SInt16 size, SInt32 calls, SInt32 micros) {
  // The test looks at the raw figures, not at the rounded ones. With 2 calls and 500 microseconds
  // the row reads 0 ms/s and 0 calls, which still differs from the "-" of an idle window.
  if (calls == 0 && micros == 0) {
    language::AppendWatchCString(text, size, "-");
    return;
  }
  // Dividing by 3000 does two conversions at once, microseconds to milliseconds and three seconds
  // to one. So 45000 microseconds in the window show as 15 ms/s, and 7 calls show as 2.
  AppendFormatted(text, size, micros / 3000, "### ##0 ms/s");
  language::AppendWatchCString(text, size, " (");
  language::AppendWatchNumber(text, size, calls / 3);
  language::AppendWatchCString(text, size, " calls)");
}

// A web text with its two "^" replaced.
void AppendFilledWebText(StringPtr text, SInt16 size, SInt16 item, SInt32 first, SInt32 second) {
  Str255 pattern;
  GetIndStringText(pattern, kWatchWebTexts, item);
  Str255 a, b, once, twice;
  NumToString(first, a);
  NumToString(second, b);
  // The placeholders are filled one after the other, the output of the first pass being the input
  // of the second. The order of first and second must therefore match the order in which the text
  // names them. The inserted digits hold no "^", so the second pass cannot hit them.
  FillCaretPlaceholder(once, pattern, a);
  FillCaretPlaceholder(twice, once, b);
  language::AppendWatchText(text, size, twice);
}

// The pointer is tested before the call, so a program that installs no web server hook simply
// counts as not running.
bool WebRunning() {
  const WatchActivityHooks& hooks = CurrentWatchActivityHooks();
  return hooks.webServerRunning != nullptr && hooks.webServerRunning();
}

// Wraps a hook that takes no argument and returns a count, so that callers need no null test of
// their own; an empty hook gives 0, which AppendPerSecond shows as "-".
SInt32 Figure(SInt32 (*read)()) { return read != nullptr ? read() : 0; }

// Kept apart from Figure because the request total is 64 bits wide and would be cut by the 32-bit
// return type there.
UInt64 ProgramRequests() {
  const WatchActivityHooks& hooks = CurrentWatchActivityHooks();
  return hooks.totalRequests != nullptr ? hooks.totalRequests() : 0;
}

}  // namespace activity_items

using namespace activity_items;

// The single set of hooks is built on the first call with each pointer null. A reference is
// returned, so what the application assigns through it is what later displays read.
WatchActivityHooks& CurrentWatchActivityHooks() {
  static WatchActivityHooks hooks;
  return hooks;
}

// Decides the stream layout as well as the meaning of index_: both the save and the load method
// ask it whether a word is present. Adding or removing a type here changes what is read back from
// lists already saved.
bool AWatchActivityItem::Indexed() const {
  const SInt32 type = Type();
  return type == kWatchRequestNumber || type == kWatchTimeInComm || type == kWatchSchedulerTime ||
         type == kWatchTcpStats;
}

// The derived classes override this. Without their own version a copy of the request or hits item
// would become a plain item and lose its editing or its rate.
AWatch* AWatchActivityItem::NewInstance() const { return new AWatchActivityItem(Type(), index_); }

// The text is length-prefixed, so clearing the first byte makes it empty, and the append calls
// then extend it within size.
void AWatchActivityItem::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  switch (Type()) {
    case kWatchRequestNumber:
      language::AppendWatchCString(
          text, size, index_ == 0 ? "Received Requests" : "Received Requests by Process");
      break;
    case kWatchRequestsPerSecond:
      language::AppendWatchCString(text, size, "Received Requests Per Second");
      break;
    case kWatchBytesReceived: language::AppendWatchCString(text, size, "Received Bytes"); break;
    case kWatchBytesSent: language::AppendWatchCString(text, size, "Sent Bytes"); break;
    case kWatchTimeInComm:
      language::AppendWatchCString(text, size, "Time in: ");
      // The index may have come from a stream, so it is checked before it reaches the name array.
      // Out of range, the label stays at "Time in: " with no name.
      if (index_ >= 0 && index_ < kWatchNetCallTypes)
        language::AppendWatchCString(text, size, kNetCallNames[index_]);
      break;
    case kWatchSchedulerTime:
      language::AppendWatchCString(text, size, "Time in: ");
      language::AppendWatchCString(text, size, shell::SchedulerCodeName(index_));
      break;
    case kWatchTcpStats:
      language::AppendWatchCString(text, size, "TCP: ");
      if (index_ >= 0 && index_ < kWatchTcpCounters)
        language::AppendWatchCString(text, size, kTcpCounterNames[index_]);
      break;
    default:
      // The remaining types take their label from a resource list, at the position WebLabelIndex
      // gives.
      language::AppendWatchListText(text, size, kWatchInfoLabels, WebLabelIndex(Type()));
      break;
  }
}

// Nothing is cached in the item: each call asks the owner of the figure again. Where a hook is
// empty the local figures keep their zeros, and each branch decides how a zero looks.
void AWatchActivityItem::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  const WatchActivityHooks& hooks = CurrentWatchActivityHooks();
  switch (Type()) {
    case kWatchRequestNumber: {
      UInt64 count = 0;
      // Index 0 reads the program's total and -1 the running process's own count. Another index,
      // or no current process, leaves count at 0 and so shows "-".
      if (index_ == 0) {
        count = ProgramRequests();
      } else if (index_ == -1) {
        if (const shell::taskuser* process = shell::CurrentProcessRecord())
          count = process->requestCount;
      }
      if (count == 0) {
        language::AppendWatchCString(text, size, "-");
        break;
      }
      // A count typed negative is shown as the signed number it was.
      AppendFormatted(text, size, SInt64(count), "### ### ### ### ##0");
      break;
    }
    // These three hooks return totals of the last window, not rates; AppendPerSecond does the
    // division.
    case kWatchRequestsPerSecond: AppendPerSecond(text, size, Figure(hooks.windowRequests)); break;
    case kWatchBytesReceived: AppendPerSecond(text, size, Figure(hooks.windowBytesReceived)); break;
    case kWatchBytesSent: AppendPerSecond(text, size, Figure(hooks.windowBytesSent)); break;
    case kWatchTimeInComm: {
      SInt32 calls = 0, micros = 0;
      // With no hook or an index outside the call types, both figures stay 0 and AppendTimeIn
      // writes "-".
      if (hooks.netCallFigures != nullptr && index_ >= 0 && index_ < kWatchNetCallTypes)
        hooks.netCallFigures(index_, &calls, &micros);
      AppendTimeIn(text, size, calls, micros);
      break;
    }
    case kWatchSchedulerTime:
      AppendTimeIn(text, size, shell::PublishedSchedulerCount(index_),
                   shell::PublishedSchedulerMicros(index_));
      break;
    case kWatchTcpStats: {
      // Only the low 32 bits of the counter are kept, so the shown value starts over at 2^32: a
      // counter of 4294967301 shows as 5.
      const UInt32 value =
          index_ >= 0 && index_ < kWatchTcpCounters
              ? UInt32(platform::GetNetInterfaceCounters().values[index_] & 0xFFFFFFFFu)
              : 0;
      if (value == 0) {
        language::AppendWatchCString(text, size, "-");
        break;
      }
      AppendFormatted(text, size, SInt64(value), "### ### ##0 /s");
      break;
    }
    case kWatchWebFileToSend:
      // The hook writes straight into the caller's text and must respect size itself. Without a
      // hook the text stays empty, as cleared above, rather than "-".
      if (hooks.webFileToSend != nullptr) hooks.webFileToSend(text, size);
      break;
    case kWatchWebCache: {
      // A stopped server shows "-", whereas a running one without statistics shows the full
      // sentence with zeros. The same distinction holds for the elapsed time and the process
      // counts below.
      if (!WebRunning()) {
        language::AppendWatchCString(text, size, "-");
        break;
      }
      SInt32 pages = 0, percent = 0;
      if (hooks.webCacheStats != nullptr) hooks.webCacheStats(&pages, &percent);
      AppendFilledWebText(text, size, kWatchWebCacheItem, pages, percent);
      break;
    }
    case kWatchWebElapsed: {
      if (!WebRunning()) {
        language::AppendWatchCString(text, size, "-");
        break;
      }
      SInt32 hits = 0, seconds = 0;
      // The hook delivers both figures together; this row uses the seconds and ignores the hits,
      // which AWatchWebNumHits shows.
      if (hooks.webHitStats != nullptr) hooks.webHitStats(&hits, &seconds);
      Str255 shown;
      TimeToText(seconds, shown, 1);
      language::AppendWatchText(text, size, shown);
      break;
    }
    case kWatchWebRunningTasks: {
      if (!WebRunning()) {
        language::AppendWatchCString(text, size, "-");
        break;
      }
      // Zeros stand in when the counting hook is empty, so the text still gets two numbers for its
      // two placeholders.
      SInt32 current = 0, peak = 0;
      if (hooks.webProcessCounts != nullptr) hooks.webProcessCounts(&current, &peak);
      AppendFilledWebText(text, size, kWatchWebProcessesItem, current, peak);
      break;
    }
    default: break;
  }
}

SInt32 AWatchActivityItem::SaveToStreamVIT(VStreamVIT* stream) {
  // An item without an index adds nothing to the stream and reports 0, the same result as a write
  // with nothing to complain about.
  return Indexed() ? stream->PutWord(&index_) : 0;
}

SInt32 AWatchActivityItem::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  // Must mirror SaveToStreamVIT exactly: reading a word for a type that wrote none would shift
  // whatever follows in the stream. The type has to be set by the constructor before this runs.
  return Indexed() ? stream->GetWord(&index_) : 0;
}

bool AWatchRequestNumberCS::SetValueFromText(ConstStr255Param text, MethodFrame*) {
  // The number passes through a signed 64-bit value, so a typed -5 is stored as 2^64 - 5, and
  // GetValueText turns it back into -5 by the opposite cast.
  const UInt64 count = UInt64(SInt64(PStringToLong(text)));
  if (index_ == 0) {
    WatchActivityHooks& hooks = CurrentWatchActivityHooks();
    // Returning false tells the caller that nothing was stored, which is also the answer when no
    // process is current or the index is neither 0 nor -1.
    if (hooks.setTotalRequests == nullptr) return false;
    hooks.setTotalRequests(count);
    return true;
  }
  if (index_ == -1) {
    shell::taskuser* process = shell::CurrentProcessRecord();
    if (process == nullptr) return false;
    process->requestCount = count;
    return true;
  }
  return false;
}

// Unlike the other items this one changes itself when displayed: each call ends the interval the
// previous call began. An extra call between two refreshes therefore shortens the interval being
// measured.
void AWatchWebNumHits::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  const WatchActivityHooks& hooks = CurrentWatchActivityHooks();
  SInt32 hits = 0, seconds = 0;
  if (hooks.webHitStats != nullptr) hooks.webHitStats(&hits, &seconds);
  const UInt32 now = TickCount();
  // A rate needs an earlier reading, so the first display shows "-". A second call within the same
  // tick does so too, since the elapsed time would be zero.
  if (WebRunning() && lastTick_ != 0 && now != lastTick_) {
    // Hits a second over the ticks since the last display; a display less
    // than a second after the last still gives a rate, never a division by
    // zero.
    const double elapsedSeconds = double(UInt32(now - lastTick_)) / 60.0;
    // Ticks run at 60 a second: from 100 hits to 130 over 90 ticks is 30 hits in 1.5 seconds,
    // shown as 20. The subtraction is done in 64 bits so that it cannot overflow.
    const SInt32 rate = SInt32(double(SInt64(hits) - lastHits_) / elapsedSeconds);
    AppendFilledWebText(text, size, kWatchWebHitsItem, hits, rate);
  } else {
    language::AppendWatchCString(text, size, "-");
  }
  // The reading is stored even when "-" was shown; otherwise the item would never get the starting
  // point its next rate needs.
  lastTick_ = now;
  lastHits_ = hits;
}

// Indexed types start with index 0 here, and LoadFromStreamVIT can then replace it. The two types
// with their own class must not fall into the general case, or they would lose editing and the
// rate.
AWatch* NewActivityItem(SInt32 type) {
  switch (type) {
    case kWatchRequestNumber: return new AWatchRequestNumberCS(0);
    case kWatchWebNumHits: return new AWatchWebNumHits;
    case kWatchWebFileToSend:
    case kWatchRequestsPerSecond:
    case kWatchBytesReceived:
    case kWatchBytesSent:
    case kWatchTimeInComm:
    case kWatchSchedulerTime:
    case kWatchWebCache:
    case kWatchWebElapsed:
    case kWatchWebRunningTasks:
    case kWatchTcpStats: return new AWatchActivityItem(type);
    default: return nullptr;
  }
}

std::vector<AWatch*> NewServerActivityItems(SInt32 kind) {
  std::vector<AWatch*> items;
  // Read once for the whole list, so one node cannot end up with half of its detailed rows.
  const bool timing = shell::TimingStatsEnabled();
  switch (kind) {
    case kWatchKindClientServer:
      items.push_back(new AWatchRequestNumberCS(0));
      // The two request rows do not depend on the timing switch, because their counts are kept as
      // plain numbers and not per window.
      items.push_back(new AWatchRequestNumberCS(-1));
      if (timing) {
        items.push_back(new AWatchActivityItem(kWatchRequestsPerSecond));
        items.push_back(new AWatchActivityItem(kWatchBytesReceived));
        items.push_back(new AWatchActivityItem(kWatchBytesSent));
      }
      break;
    case kWatchKindTimeInCommunication:
      // One row for each call type, in the order of kNetCallNames, since the loop variable becomes
      // the item's index. With timing off the node has no children.
      if (timing)
        for (SInt16 type = 0; type < kWatchNetCallTypes; ++type)
          items.push_back(new AWatchActivityItem(kWatchTimeInComm, type));
      break;
    case kWatchKindScheduler:
      if (timing)
        for (SInt16 activity = 0; activity < kWatchSchedulerActivities; ++activity)
          items.push_back(new AWatchActivityItem(kWatchSchedulerTime, activity));
      break;
    case kWatchKindWebServer:
      // The order of these calls is the order of the children. The hits row needs its own class
      // because it remembers its previous reading.
      items.push_back(new AWatchActivityItem(kWatchWebFileToSend));
      items.push_back(new AWatchActivityItem(kWatchWebCache));
      items.push_back(new AWatchActivityItem(kWatchWebElapsed));
      items.push_back(new AWatchWebNumHits);
      items.push_back(new AWatchActivityItem(kWatchWebRunningTasks));
      break;
    case kWatchKindTcp:
      // The counters come from the machine and not from the program's measurements, so these rows
      // are made whether timing is on or off.
      for (SInt16 counter = 0; counter < kWatchTcpCounters; ++counter)
        items.push_back(new AWatchActivityItem(kWatchTcpStats, counter));
      break;
    default: break;
  }
  // An unknown kind returns an empty list. The items are plain pointers, so dropping the list
  // without deleting them would leak them.
  return items;
}

}  // namespace debugger

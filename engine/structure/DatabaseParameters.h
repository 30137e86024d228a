// Database parameters: one entry, GetSetDatabaseParameter, that reads and on
// request changes one setting of the open database or of the running server,
// chosen by a selector number. The language command, the client/server
// request that changes a parameter and a host selector all come here; none
// of them is gated, and no gate belongs here either (a caller that wants one
// checks before calling).
//
// The settings live in four places: database preferences (ids -1..-3 hold
// what this server uses, -101..-103 what it keeps for client workstations
// and hands out without applying; id 0 and above the application's
// preferences file), program-wide values of the running server, the running
// process's record and table contexts, and the open structure's 'PRQ7' 0 in
// memory. The program-wide values whose owners are not built yet are kept
// here in DatabaseParameters() with their initial values, for those owners
// to take over; what the structure layer cannot reach (the process record,
// the table contexts, the scheduler, the owners' operations) comes through
// DatabaseParameterHooks, which app/ installs.
#pragma once

#include "platform/MacTypes.h"

// Selectors by name where other code passes one.
enum : SInt32 {
  kParamSortThreshold = 1,
  kParamClientServerTimeout = 13,
  kParamWebServerPort = 15,
  kParamPairingKey = 36,
  kParamDiagnosticOutput = 666,
};

// Program-wide values that selectors read or change and that belong to
// subsystems built later (web server, request reading, network layer, text
// drawing, real formatting). Each owner reads its value here until it keeps
// its own; the initial values are the ones the server starts with.
struct DatabaseParameterState {
  SInt32 minWebProcesses = 0;             // 'wprs' -1
  SInt32 maxWebProcesses = 10;            // 'wprs' -2
  SInt32 maxConcurrentWebProcesses = 10;  // 'wprs' -3, read by the web settings
  SInt32 webListenAddress = 0;            // 'webl' -1 (stored least significant byte first)
  SInt32 webCharacterSet = 0;             // 'cset' -1
  SInt32 webLogOn = 0;                    // 'wlog' -1
  SInt32 maxRequestSize = 0x7FFFFFFF;     // 'rmax' -1
  SInt16 clientServerPort = 19813;        // 'SEpo' -1, taken at the next opening
  SInt32 textDirection = 0;               // 'RTOL' -1 as in force
  SInt64 networkPollInterval = 0;         // microseconds; the network layer sets it
  SInt16 realDecimalPlaces = 0;           // 0 or less: reals are written with 4 places
};
DatabaseParameterState& DatabaseParameters();

// Fields of the running process's context for one table.
struct TableParameterFields {
  SInt32* sortThreshold = nullptr;  // in 1/100000 of the table, 0..100000
  UInt8* thresholdFlag = nullptr;
  SInt32* indexThreshold = nullptr;
  SInt32* queryThreshold = nullptr;
};
// Fields of the running process's record.
struct ProcessParameterFields {
  SInt32* formToHtmlMode = nullptr;   // 0..3, read by the web server
  SInt32* nextReadTimeout = nullptr;  // receive timeout of the next client/server read
};

// What the parameters reach above the structure layer: app/DatabaseParameterServices.cpp installs
// the process, scheduler, cache, network and request-log members, app/DebugLogServices.cpp the
// debug log's, app/AdminRequestServices.cpp the components' time-out and idle interval. An empty
// member leaves its selector answering 0 and doing nothing, as a server without that part does.
struct DatabaseParameterHooks {
  // False when the process has no context for the table.
  bool (*tableFields)(SInt16 table, TableParameterFields* out) = nullptr;
  // False when there is no running process record.
  bool (*processFields)(ProcessParameterFields* out) = nullptr;
  // The scheduler's settings 'schd' 1..3 and the running ones (timeouts in
  // 1/256 tick).
  OSErr (*readSchedulerSettings)(SInt16 id, SInt32* ticks, SInt32* base, SInt32* maximum) = nullptr;
  OSErr (*writeSchedulerSettings)(SInt16 id, SInt32 ticks, SInt32 base, SInt32 maximum) = nullptr;
  void (*getSchedulerPreset)(SInt16 preset, SInt32* ticks, SInt32* base, SInt32* maximum) = nullptr;
  void (*applySchedulerSettings)(SInt32 ticks, SInt32 base, SInt32 maximum) = nullptr;
  SInt32 (*runningMaximumTimeout)() = nullptr;
  // The cache's size in bytes.
  UInt32 (*cacheBytes)() = nullptr;
  // The network layer: every component's time-out option ('time', seconds);
  // the no-delay option of the running process's client connection (false
  // when the process serves none).
  void (*setNetComponentsTimeout)(SInt32 seconds) = nullptr;
  bool (*getConnectionNoDelay)(SInt32* value) = nullptr;
  void (*setConnectionNoDelay)(SInt32 value) = nullptr;
  // The client/server request log: the number of the open log (0 none),
  // open log number n ("Q7RequestsLog_n.txt"), close it.
  SInt32 (*requestLogNumber)() = nullptr;
  void (*openRequestLogNumber)(SInt32 number) = nullptr;
  void (*closeRequestLog)() = nullptr;
  // The debug log.
  bool (*debugLogIsOpen)() = nullptr;
  void (*openDebugLog)(SInt32 level) = nullptr;
  void (*closeDebugLog)() = nullptr;
  // The network components' idle interval in microseconds (negative: no
  // limit). While empty, selector 38 keeps the value in
  // DatabaseParameters().networkPollInterval.
  SInt32 (*getIdleInterval)() = nullptr;
  void (*setIdleInterval)(SInt32 micros) = nullptr;
};
DatabaseParameterHooks& ParameterHooks();

// Reads, and when `set` is not 0 also changes, the setting of `selector`.
// `table` (from 1) serves the per-table selectors; the caller guarantees it
// is valid. `*unsupported` (when given) is cleared on entry and set to 1 for
// an unknown selector, which answers 0. `text` (when given) is a 256-byte
// length-prefixed buffer used by the pairing key and the diagnostic output.
// Answers the value in force before the call, except where a selector
// answers otherwise. Nothing fails: reads fall back to their defaults and
// values out of range are clamped.
SInt32 GetSetDatabaseParameter(SInt16 table, SInt32 selector, UInt8 set, SInt32 value,
                               UInt8* unsupported, StringPtr text);

// The three scheduler settings packed in one number as the selectors carry
// them: waits | maximum << 8 | base << 16, the timeouts in whole ticks.
SInt32 PackSchedulerSettings(SInt32 ticks, SInt32 base, SInt32 maximum);

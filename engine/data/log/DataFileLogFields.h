// The data file's side of the log: header bytes 32-63 of segment 1 (zero in
// a new file, so a file that never had a log reads as action 0, log 0).
//   32 int64 current action number: the last logged action the file holds
//   40 int32 log number of the log the file belongs to
//   44 int64 last integrated position: integration replays from here
//   52 byte  backed-up flag
// The two positions move together with every logged change: the file holds
// every action up to them, so a log that ends further holds operations the
// file lacks (a crash between the log write and the journal commit).
// Changes join the running engine step, so they become durable with the
// records they describe.
#pragma once

#include "platform/MacTypes.h"

enum : SInt32 {
  kHdrLogActionNumber = 32,
  kHdrLogNumber = 40,
  kHdrLogIntegrated = 44,
  kHdrLogBackedUp = 52,
  kHdrLogFieldsEnd = 53,
};

struct DataFileLogFields {
  UInt64 currentAction = 0;
  SInt32 logNumber = 0;
  UInt64 integratedPosition = 0;
  UInt8 backedUp = 0;
};

// The fields of the open data file's header (all zero without one).
DataFileLogFields GetDataFileLogFields();
// Sets them in the header held in memory and notes the change: in the
// running engine step when a journal is open, else by writing the header.
// Actions of the open log they name that wait in memory are written first
// (an error there changes nothing).
[[nodiscard]] OSErr SetDataFileLogFields(const DataFileLogFields& fields);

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

#include "engine/data/log/LogFormat.h"
#include "platform/Files.h"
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
// (Setting them is the log's part: SetDataFileLogFields, LogFile.h.)

// The identity and the fields above in the header of a data file that is
// not open: one of ours, in this machine's byte order, of the version this
// server opens (kErrRefusedDataFile otherwise; a file error as it came).
[[nodiscard]] OSErr ReadClosedDataFileLogFields(const FSRef& file, UInt64* identity,
                                                DataFileLogFields* fields);

// The open data file's identity (header bytes 56-63, as its journal names
// it), 0 when it has none yet or no data file is open.
UInt64 OpenDataFileIdentity();

// How a log stands to the open data file, from its header:
//   kOtherDataFile  it names another data file: its actions are not ours;
//   kBehind         it ends before the data file's current action number:
//                   it lacks actions the file holds (an older copy), and
//                   nothing may be appended behind them;
//   kUnmarked       it names no data file (written before logs did) and
//                   lacks nothing: taken as ours, and marked;
//   kOurs           it names this data file and lacks nothing.
// A data file without an identity cannot tell: any log that lacks nothing
// is taken here. The opening then weighs the actions such a log (and one
// that names no data file) holds beyond the file against the structure
// before it integrates any, and the file takes the identity the log names
// (CheckLogBeforeOpening).
enum class LogBelonging { kOurs, kUnmarked, kOtherDataFile, kBehind };
LogBelonging LogBelongsToDataFile(const LogFileHeader& header);

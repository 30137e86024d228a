// The column transfer requests: many records of a table's selection at
// once, as typed rows with the record numbers of the related tables and the
// tables that changed meanwhile (189), as columns (91), and columns written
// back into the selection, creating records beyond it (92). 91 and 92 are
// served in two forms: API connections send plain column lists and values,
// with int16 text lengths and 10-byte reals; full clients send language
// arrays.
#pragma once

#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "platform/MacTypes.h"
#include "server/clients/RequestDispatcher.h"

namespace server {

// Request codes.
enum : SInt16 {
  kSelectionToColumnsRequest = 91,
  kColumnsToSelectionRequest = 92,
  kSelectionToRowsRequest = 189,
};

// The type byte 189 announces for a picture column.
inline constexpr UInt8 kRowsPictureColumnType = 10;
// The replies of 91 and 189 grow by at least this many bytes, rounded up
// to a multiple of it, and by doubling past that (the bytes sent are the
// same either way).
inline constexpr SInt32 kColumnOutputStep = 2048;

// The long-loop throttle: after this many ticks of work, a loop that finds
// a connection accepted within the last kThrottleRecentConnectionTicks
// sleeps, so that a connecting client is not kept waiting.
inline constexpr UInt32 kThrottleWorkTicks = 61;
inline constexpr UInt32 kThrottleRecentConnectionTicks = 4;
inline constexpr SInt32 kColumnsThrottleSleepTicks = 120;      // 91
inline constexpr SInt32 kColumnsWriteThrottleSleepTicks = 60;  // 92

// The ticks a loop sleeps now: 0 while less than kThrottleWorkTicks have
// passed since `stamp` (its last pause) or when no connection is recent.
SInt32 ThrottleSleepTicks(UInt32 stamp, UInt32 now, UInt32 lastConnection, SInt32 sleepTicks);
// One step of a long loop: sleeps when ThrottleSleepTicks says so (and
// restarts *stamp), otherwise yields when the time slice is over.
void ThrottleLongLoop(UInt32* stamp, SInt32 sleepTicks);
// The engine's long walks (the aggregate over records) step aside as 91
// does; installed as the engine's long-loop step.
void ThrottleEngineLongLoop(UInt32* stamp);

// 91 and 92 as full clients send them: columns as language arrays in the
// handle-buffer encoding, filled from the selection's records (91) or
// written into them, making records past the selection's end (92), by the
// engine's field-and-array list.
void ServeSelectionToArrays();
void ServeArraysToSelection();

// One value of 92 read from the body by the pair of the field's type and
// the value type the client tagged its column with. store is false for a
// pair that reads nothing or whose value the field cannot hold (the bytes
// are still consumed). Text and picture contents are in bytes.
struct ColumnValueRead {
  bool store = false;
  FieldValue value;
  std::vector<UInt8> bytes;
};
// False when the body ends inside the value or a length is negative.
bool ReadColumnValue(RequestBodyReader* body, UInt8 fieldType, SInt16 valueType,
                     ColumnValueRead* in);

void ServeSelectionToRows();
void ServeSelectionToColumns();
void ServeColumnsToSelection();

void InstallColumnRequests();

}  // namespace server

// The selection requests: a client reads and changes the current selections
// its process keeps on the server (positions and record numbers, whole
// selections as record bitmaps, the selected records deleted at once, and
// each table's state with its change counter). Every table number is
// checked (RequestChecks.h) before it reaches the engine.
#pragma once

#include "platform/MacTypes.h"

namespace server {

// Request codes.
enum : SInt16 {
  kRecordAtPositionRequest = 5,
  kStoreAtPositionRequest = 6,
  kResizeSelectionRequest = 7,
  kDeleteSelectionRequest = 16,
  kSelectAllRequest = 17,
  kCountRecordsRequest = 18,
  kSelectionFromBitmapRequest = 19,
  kSelectionAsBitmapRequest = 20,
  kGotoSelectedRecordRequest = 21,
  kSelectOneRecordRequest = 22,
  kTableStateRequest = 23,
  kSelectedRangeRequest = 37,
  kDeleteBitmapRecordsRequest = 39,
  kRemovePositionRequest = 40,
  kKeepFirstRecordsRequest = 123,
  kSelectInIndexOrderRequest = 124,
  kBitmapToListRequest = 129,
  kAppendRecordRequest = 131,
};

// Reply of 23 for one table: record numbers, selection count, position,
// record at the position, change counter.
inline constexpr SInt32 kTableStateReplyBytes = 20;
// Reply of 23 for every table: three int32 per table.
inline constexpr SInt32 kAllTableStatesEntryBytes = 12;
// 23's table number asking for every table.
inline constexpr SInt16 kAllTablesState = -1;
// The bytes of a bitmap of n record numbers on the wire.
inline SInt32 WireBitmapBytes(SInt32 bits) { return (bits + 7) / 8 + 2; }

void ServeRecordAtPosition();
void ServeStoreAtPosition();
void ServeResizeSelection();
void ServeDeleteSelection();
void ServeSelectAll();
void ServeCountRecords();
void ServeSelectionFromBitmap();
void ServeSelectionAsBitmap();
void ServeGotoSelectedRecord();
void ServeSelectOneRecord();
void ServeTableState();
void ServeSelectedRange();
void ServeDeleteBitmapRecords();
void ServeRemovePosition();
void ServeKeepFirstRecords();
void ServeSelectInIndexOrder();
void ServeBitmapToList();
void ServeAppendRecord();

void InstallSelectionRequests();

}  // namespace server

// The set and named-selection requests: a client names the current
// selection, makes, fills, combines, tests, copies, lists and deletes named
// sets, sends and fetches whole sets, and chooses where its next query goes.
//
// Interprocess names are interprocess on the client's machine only: every
// name that begins with the interprocess prefix gets the connection suffix
// here, before the engine sees it, so that two machines never meet in the
// program-wide lists; the lists strip it again.
#pragma once

#include "platform/MacTypes.h"

namespace server {

// Request codes.
enum : SInt16 {
  kCopyNamedSelectionRequest = 83,
  kUseNamedSelectionRequest = 84,
  kClearNamedSelectionRequest = 85,
  kCutNamedSelectionRequest = 86,
  kSetQueryDestinationRequest = 151,
  kIsRecordInSetRequest = 152,
  kCountSetRecordsRequest = 153,
  kSetFromSelectionRequest = 154,
  kEmptySetRequest = 155,
  kAddRecordToSetRequest = 156,
  kStoreSetRequest = 157,
  kFetchSetRequest = 158,
  kClearSetRequest = 159,
  kUseSetRequest = 160,
  kCombineSetsRequest = 161,
  kCopySetRequest = 162,
  kListSetsRequest = 164,
  kListNamedSelectionsRequest = 165,
  kSetTableRequest = 167,
  kSetFromRecordListRequest = 171,
  kNamedSelectionRecordsRequest = 183,
};

// A name field of a body: the length byte and up to 80 characters.
inline constexpr SInt32 kSetNameFieldBytes = 81;
// The body of 151: kind, an int16, an int32, the destination name at 8, the
// client's variable reference at 90, two int32 and two bytes.
inline constexpr SInt32 kQueryDestinationBytes = 132;
// A positive engine set error c goes out as this minus c.
inline constexpr SInt16 kSetErrorBase = -30000;
// 158 for a set that does not exist.
inline constexpr SInt16 kNoSuchSetReply = kSetErrorBase - 39;

// Appends the connection suffix to an interprocess name (one that begins
// with the interprocess prefix): "." and the user number on an API
// connection, otherwise "_", the user number, "." and the network component
// number. The suffix always goes whole, so a name that would pass 80
// characters with it is cut first. Other names are left alone.
void AddConnectionNameSuffix(StringPtr name, bool api, UInt32 user, SInt16 component);
// The suffix of the running connection into *suffix (length-prefixed).
void ConnectionNameSuffix(StringPtr suffix);
// An engine set result as the wire carries it.
SInt16 SetErrorReply(SInt16 result);

void ServeCopyNamedSelection();
void ServeUseNamedSelection();
void ServeClearNamedSelection();
void ServeCutNamedSelection();
void ServeSetQueryDestination();
void ServeIsRecordInSet();
void ServeCountSetRecords();
void ServeSetFromSelection();
void ServeEmptySet();
void ServeAddRecordToSet();
void ServeStoreSet();
void ServeFetchSet();
void ServeClearSet();
void ServeUseSet();
void ServeCombineSets();
void ServeCopySet();
void ServeListSets();
void ServeListNamedSelections();
void ServeSetTable();
void ServeSetFromRecordList();
void ServeNamedSelectionRecords();

void InstallSetRequests();

}  // namespace server

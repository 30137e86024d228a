// Requests that give a client the engine's transactions (start, validate,
// cancel), direct control over record locks, the background index jobs
// (delete an index, build a field's index, cancel a build) and a direct
// index lookup. Each runs in the client's process and answers once through
// SendClientReply.
//
// The transaction and lock requests answer 0 whatever the engine did: an
// engine failure stays in the process and shows in later requests (12
// reports the validation's result inside its data). A table number outside
// the open structure is never handed to the engine: 53 answers -9972, the
// lock requests answer as if nothing was held.
#pragma once

#include "platform/MacTypes.h"

namespace server {

void ServeStartTransaction();     // 11
void ServeValidateTransaction();  // 12
void ServeCancelTransaction();    // 13
void ServeDeleteIndex();          // 47
void ServeBuildFieldIndex();      // 48
void ServeUnlockCurrentRecord();  // 53
void ServeFindIndexKey();         // 79
void ServeCancelIndexBuild();     // 115
void ServeRecordLockOwner();      // 125
void ServeLockRecord();           // 135
void ServeLockSecondKind();       // 136
void ServeLockFirstKind();        // 137

void InstallTransactionRequests();

// 12's optional body: a tag word, then one int32 current record per table.
// With this tag a number above kReadOnlyRecordBias names a record the
// client holds read-only.
inline constexpr UInt32 kReadOnlyRecordsTag = 0x44556677;
inline constexpr SInt32 kReadOnlyRecordBias = 32000000;

// 47 and 48 ask to wait for the index queue with -(n + 10).
inline constexpr SInt16 kIndexWaitOffset = 10;

// 79's index-key record: type byte, a second byte, the key from 2, the
// index at 86 and the table at 88 (negative: answer the key text too).
inline constexpr SInt32 kIndexKeyRecordBytes = 90;
inline constexpr SInt32 kIndexKeyRecordIndex = 86;
inline constexpr SInt32 kIndexKeyRecordTable = 88;
inline constexpr SInt32 kIndexKeyLongAnswerBytes = 86;

// 125's answer for a number with no record.
inline constexpr SInt16 kNoSuchRecordOwner = -1;

}  // namespace server

// The reply sender and the change notices. SendClientReply is the one way
// the server answers a request: ahead of the reply header it sends what the
// client machine's group has waiting (the shut-down countdown, kind 4; the
// change notices, kind 3; pending data, kind 5), never masked. The reply
// data is masked with the connection's mask.
#pragma once

#include "platform/MacTypes.h"

namespace server {

// Notice message kinds ahead of a reply header.
enum : SInt16 {
  kNoticeMessageKind = 3,
  kShutdownNoticeKind = 4,
  kPendingDataKind = 5,
};

// Answers the running process's request: data (may be null) of length
// bytes (0 none, -1 refused) and error. The caller's buffer is left as it
// was. The send's outcome is left in LastNetworkError.
void SendClientReply(const void* data, SInt32 length, SInt16 error);

// Queues a notice for a group (nothing when the group does not want it or
// already holds an equal one).
void QueueClientNotice(SInt16 group, UInt32 objectId, SInt16 secondId, UInt32 fileStamp,
                       UInt8 kind);
// Queues a notice stamped with the open structure file's stamp.
void NotifyClientGroup(SInt16 group, UInt32 objectId, SInt16 secondId, SInt32 fileRef,
                       UInt8 kind);
// The stable 32-bit id of the open structure file (notices and resource
// requests carry it), 0 when none is open.
UInt32 CurrentStructureFileStamp();

// Requests 34 (protocol check, enabling the group's notices) and 41 (ask
// for a notice message).
void ServeProtocolCheck();
void ServeNoticeRequest();
void InstallNoticeRequests();

}  // namespace server

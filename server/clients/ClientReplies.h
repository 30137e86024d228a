// The reply sender and the change notices. SendClientReply is the one way
// the server answers a request: ahead of the reply header it sends what the
// client machine's group has waiting (the shut-down countdown, kind 4; the
// change notices, kind 3; pending data, kind 5), never masked. The reply
// data is masked with the connection's mask.
#pragma once

#include "platform/MacTypes.h"

class CPseudoResFile;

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
// Waits, while the other processes run, until every commit of the running
// process is durable: what SendClientReply does before it answers, for
// whatever else tells a client that its changes are done. noErr once a sync
// covered them; else the sync's error, logged under `request` (a run of
// refusals for one cause is counted rather than logged one by one).
[[nodiscard]] OSErr WaitForRunningProcessDurable(SInt16 request);

// Queues a notice for a group (nothing when the group does not want it or
// already holds an equal one).
void QueueClientNotice(SInt16 group, UInt32 objectId, SInt16 secondId, UInt32 fileStamp,
                       UInt8 kind);
// Queues a notice stamped with the open structure file's stamp.
void NotifyClientGroup(SInt16 group, UInt32 objectId, SInt16 secondId, SInt32 fileRef, UInt8 kind);
// The stable 32-bit id of the open structure file (notices and resource
// requests carry it), 0 when none is open.
UInt32 CurrentStructureFileStamp();
// The stable 32-bit identity of an open structure file, the file
// reference of the resource requests and the file stamp of their notices:
// the same file has the same identity in every run; never 0 (0 for null).
UInt32 StructureFileIdentity(const CPseudoResFile* file);
// The reference number of the structure's resource file, -1 when none is
// open: what callers of NotifyClientGroup pass as its file reference.
SInt16 StructureFileRef();

// The error word a reply carries for `error`: a notice message's kind (3, 4
// or 5) in that word would make the client read the reply as a notice, so
// those go out as -30000 - error.
SInt16 ReplyErrorWord(SInt16 error);
// Forgets the refusals counted since the last one said (tests).
void ResetDurabilityRefusalsForTests();

// Client groups that count as clients, the server's own group included:
// a group whose first process has ended or is a background process does
// not count. 1 when no client is connected.
SInt32 CountConnectedClientGroups();
// Queues the kind-1 notice for a table's field definitions ('FIQ7') for
// every client group.
void NotifyTableStructureChanged(SInt16 table);
// Queues the kind-1 notice of a changed structure resource (its type and id)
// for every client group but the server's own.
void NotifyStructureResourceChanged(ResType type, SInt16 id);

// Requests 34 (protocol check, enabling the group's notices) and 41 (ask
// for a notice message).
void ServeProtocolCheck();
void ServeNoticeRequest();
void InstallNoticeRequests();

}  // namespace server

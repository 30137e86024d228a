// Placeholder definitions: the reply work replaces them.
#include "server/clients/ClientReplies.h"

namespace server {

void SendClientReply(const void*, SInt32, SInt16) {}
void QueueClientNotice(SInt16, UInt32, SInt16, UInt32, UInt8) {}
void NotifyClientGroup(SInt16, UInt32, SInt16, SInt32, UInt8) {}
UInt32 CurrentStructureFileStamp() { return 0; }
void ServeProtocolCheck() {}
void ServeNoticeRequest() {}
void InstallNoticeRequests() {}

}  // namespace server

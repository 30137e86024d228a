// Placeholder definitions: the client-process work replaces them.
#include "server/clients/ClientProcess.h"

namespace server {

void ClientConnectionProcess() {}
void XorMaskBuffer(void*, SInt32, UInt32) {}
OSErr ReceiveFromClient(void*, SInt32) { return -1; }
OSErr SendToClient(const void*, SInt32) { return -1; }

}  // namespace server

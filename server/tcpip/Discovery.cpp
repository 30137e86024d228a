// Server discovery of the built-in TCP/IP component.
#include "server/tcpip/Discovery.h"

#include <cstring>

namespace server {

void MakeDiscoveryPacket(UInt8* packet, const char*, const char*, const char*) {
  std::memset(packet, 0, kDiscoveryPacketSize);
}
void GetDiscoveryMachineName(char* name, SInt32 size) {
  if (size > 0) name[0] = 0;
}
void BuildTcpDiscoveryAnswer(TcpComponentContext*) {}
SInt32 OpenTcpDiscoveryEndpoint(TcpComponentContext*) { return kNetErrChannelClosed; }
void CloseTcpDiscoveryEndpoint(TcpComponentContext*) {}
void AnswerTcpDiscoveryQueries(TcpComponentContext*) {}
SInt32 OpenTcpDiscoveryProbe(TcpComponentContext*, NetComponentCallBlock* block) {
  block->result = kNetErrFailed;
  return kNetErrFailed;
}
SInt32 CloseTcpDiscoveryProbe(TcpComponentContext*, NetComponentCallBlock* block) {
  block->result = 0;
  return 0;
}
SInt32 SendTcpDiscoveryQuery(TcpComponentContext*, NetComponentCallBlock* block) {
  block->result = 0;
  return 0;
}
SInt32 CollectTcpDiscoveryAnswers(TcpComponentContext*, NetComponentCallBlock* block) {
  block->data = nullptr;
  block->length = 0;
  block->result = 0;
  return 0;
}
TcpAddress* ResolveTcpNameByBroadcast(TcpComponentContext*, const char*, SInt32) { return nullptr; }
void ReleaseTcpDiscoveryProbes() {}

}  // namespace server

// The client/server connection protocol: peers, channels and their steps.
#include "server/tcpip/TcpPeers.h"

namespace server {

SInt32 AcceptTcpPeer(TcpComponentContext*, NetComponentCallBlock*, TcpEndpoint* endpoint, UInt32,
                     UInt16) {
  DisposeTcpEndpoint(endpoint);
  return kNetErrChannelClosed;
}
void StepTcpPeers(TcpComponentContext*, NetComponentCallBlock* block) { block->state = 0; }
SInt32 HandOverTcpChannel(TcpComponentContext*, NetComponentCallBlock*) {
  return kNetResultPending;
}
SInt32 ReceiveTcpMessage(TcpComponentContext*, NetComponentCallBlock*) {
  return kNetErrChannelClosed;
}
SInt32 SendTcpMessage(TcpComponentContext*, NetComponentCallBlock*) { return kNetErrChannelClosed; }
SInt32 QueueTcpShortMessage(TcpComponentContext*, NetComponentCallBlock*) {
  return kNetErrChannelClosed;
}
SInt32 CloseTcpChannel(TcpComponentContext*, NetComponentCallBlock*) {
  return kNetErrChannelClosed;
}
SInt32 MergeTcpPeer(TcpComponentContext*, NetComponentCallBlock*) { return 0; }
SInt32 GetTcpClientAddress(TcpComponentContext*, NetComponentCallBlock*) { return 0; }
TcpEndpoint* TcpChannelEndpoint(TcpComponentContext*, SInt32) { return nullptr; }
void ReleaseTcpPeers(TcpComponentContext*) {}
void ResetTcpPeersForTests() {}

}  // namespace server

// The web streams of the built-in TCP/IP component.
#include "server/tcpip/TcpStreams.h"

namespace server {

static SInt32 AnswerStreamCall(NetComponentCallBlock* block, SInt32 result) {
  block->result = result;
  return result;
}

SInt32 AcceptTcpStream(TcpComponentContext*, NetComponentCallBlock* block) {
  block->connection = 0;
  block->node = 0;
  return AnswerStreamCall(block, kNetErrChannelClosed);
}
SInt32 PollTcpStreams(TcpComponentContext*, NetComponentCallBlock* block) {
  block->state = 0;
  return AnswerStreamCall(block, kNetResultPending);
}
void IdleTcpSecureStreams(TcpComponentContext*, NetComponentCallBlock*) {}
SInt32 CloseTcpStream(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetErrConnectionFailed);
}
SInt32 ReadTcpStream(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetErrConnectionFailed);
}
SInt32 WriteTcpStream(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetErrConnectionFailed);
}
SInt32 StartTcpWebListeners(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetErrChannelClosed);
}
SInt32 StopTcpWebListeners(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetResultDone);
}
SInt32 GetTcpStreamSecurity(TcpComponentContext*, NetComponentCallBlock* block) {
  block->optionValue = 0;
  return AnswerStreamCall(block, kNetResultPending);
}
SInt32 OpenTcpOutgoingStream(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetErrConnectionFailed);
}
SInt32 MakeTcpStreamSecure(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetErrFailed);
}
SInt32 SetTcpStreamTimeout(TcpComponentContext*, NetComponentCallBlock* block) {
  return AnswerStreamCall(block, kNetErrConnectionFailed);
}
TcpStream* FindTcpStream(TcpComponentContext*, SInt32) { return nullptr; }
void ReleaseTcpStreams(TcpComponentContext*) {}

}  // namespace server

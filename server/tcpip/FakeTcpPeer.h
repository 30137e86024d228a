// One client/server peer over a fake endpoint, for tests and the fuzz target:
// the peer's reads take the bytes fed to it, its writes are kept for
// inspection, and no socket is made. The fake descriptor answers through the
// socket layer's system-call table, so the peer runs the same endpoint code
// as over a real connection.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/MacTypes.h"
#include "server/tcpip/TcpPeers.h"

namespace server {

class FakeTcpPeer {
 public:
  // A context of its own (not published) holding one accepted peer whose
  // greeting names serverName.
  explicit FakeTcpPeer(const char* serverName = "Q7 Test");
  // Releases the peer, its channels and the context; pending calls answer
  // -10002.
  ~FakeTcpPeer();
  FakeTcpPeer(const FakeTcpPeer&) = delete;
  FakeTcpPeer& operator=(const FakeTcpPeer&) = delete;

  TcpComponentContext& Context() { return context_; }
  // The peer, null once a step ended it.
  TcpPeer* Peer();
  // Appends bytes that the peer's reads deliver after those fed before.
  void Feed(const void* bytes, size_t count);
  // Once the fed bytes are read, the connection reads as closed by the client.
  void CloseInput();
  // At most this many bytes go out per send call (a part send); 0: all.
  void LimitSends(size_t bytesPerCall) { sendLimit_ = bytesPerCall; }
  // A poll (call type 5 without the accept): steps every peer and hands over
  // a new channel. The channel's id, or 0 when none.
  SInt32 Poll();
  // An idle call (type 1).
  void Idle();
  // Everything the peer sent, the greeting first, and the sizes of the
  // send calls that carried it.
  const std::vector<UInt8>& Written() const;
  const std::vector<size_t>& SendSizes() const;

 private:
  TcpComponentContext context_;
  int descriptor_ = -1;
  size_t sendLimit_ = 0;
};

}  // namespace server

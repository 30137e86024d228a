// Client/server peers over fake endpoints, for tests and the fuzz target:
// a peer's reads take the bytes fed to it, its writes are kept for
// inspection, and no socket is made. The fake descriptors answer through the
// socket layer's system-call table, so the peers run the same endpoint code
// as over real connections.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/MacTypes.h"
#include "server/tcpip/TcpPeers.h"

namespace server {

class FakeTcpPeer {
 public:
  // A context of its own (not published) holding one accepted peer
  // (connection 0) whose greeting names serverName.
  explicit FakeTcpPeer(const char* serverName = "Q7 Test");
  // Releases the peers, their channels and the context; pending calls
  // answer -10002.
  ~FakeTcpPeer();
  FakeTcpPeer(const FakeTcpPeer&) = delete;
  FakeTcpPeer& operator=(const FakeTcpPeer&) = delete;

  TcpComponentContext& Context() { return context_; }
  // Accepts one more fake connection from clientAddress (host order) as a
  // poll would; answers its index. Past the peer cap it is closed at once.
  int Connect(UInt32 clientAddress = 0x7F000001);
  // The peer on a connection, null once it ended (or was refused).
  TcpPeer* Peer(int connection = 0);
  // Appends bytes that the connection's reads deliver after those fed before.
  void Feed(const void* bytes, size_t count, int connection = 0);
  // Once the fed bytes are read, the connection reads as closed by the client.
  void CloseInput(int connection = 0);
  // At most this many bytes go out per send call (a part send); 0: all.
  void LimitSends(size_t bytesPerCall, int connection = 0);
  // Whether the server closed the connection's descriptor.
  bool Closed(int connection = 0) const;
  // A poll (call type 5 without the accept): steps every peer and hands over
  // a new channel. The channel's id, or 0 when none.
  SInt32 Poll();
  // An idle call (type 1); answers the state out (1 after activity).
  SInt32 Idle();
  // Everything sent on a connection, the greeting first, and the sizes of
  // the send calls that carried it.
  const std::vector<UInt8>& Written(int connection = 0) const;
  const std::vector<size_t>& SendSizes(int connection = 0) const;

 private:
  TcpComponentContext context_;
  std::vector<int> descriptors_;
};

}  // namespace server

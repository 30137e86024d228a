// The client process of one connection and the request framing: a 6-byte
// header (int16 code, int32 body length) then the body, as two messages;
// replies are a 6-byte header (int16 error, int32 length) then the data.
// Bodies and reply data are XOR-masked once the handshake gave the
// connection a mask (docs/formats/wire-protocol.md).
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

// Entry of a client process: serves its connection until it is lost or
// closed, then ends the process.
void ClientConnectionProcess();

// Closes the connection of the client process whose context is `ctx`
// (nothing for a process that serves no client), whatever the close
// answers. Whatever ends a client process by force calls it first: a
// receive still pending into the process's stack must not complete after
// the stack is freed. The close waits for its end, so the process may run
// (and end) meanwhile.
void CloseConnectionOfProcess(shell::taskuser* ctx);

// XORs the floor(length / 4) whole big-endian words of buffer with mask;
// the last 1 to 3 bytes stay as they are. Its own inverse.
void XorMaskBuffer(void* buffer, SInt32 length, UInt32 mask);

// Raw bytes on the running process's own connection; the result is kept in
// LastNetworkError. SendToClient sends nothing for an API connection.
OSErr ReceiveFromClient(void* buffer, SInt32 length);
OSErr SendToClient(const void* buffer, SInt32 length);

// Remembers the connections something was done for (the log line of a
// refused request), so that it is done once per connection. A new
// connection in a process slot that an old one used counts as new.
class OncePerConnection {
 public:
  // True the first time it is asked for the connection `process` serves.
  bool First(const shell::taskuser& process);

 private:
  // By process slot, the creation serial of the process last seen there.
  std::vector<UInt32> seen_;
};

// Request body caps (settings; see docs/running.md).
inline constexpr SInt32 kDefaultPreLoginBodyCap = 4096;
inline constexpr SInt32 kDefaultLoggedInBodyCap = 64 * 1024 * 1024;

// The largest body a client process takes before and after its log-in. A
// longer one, or one that cannot be allocated, is answered with memFullErr
// and read off the connection without being kept, so the next header is
// read in step.
struct ClientBodyCaps {
  SInt32 preLogin = kDefaultPreLoginBodyCap;
  SInt32 loggedIn = kDefaultLoggedInBodyCap;
};
ClientBodyCaps& CurrentClientBodyCaps();
// Registers the caps' setting keys and reads them (server start-up).
void LoadClientBodyCapSettings();
inline constexpr const char* kPreLoginBodyCapSetting = "client-body-cap-before-login";
inline constexpr const char* kLoggedInBodyCapSetting = "client-body-cap";

// The status word of a connection the connection-open method refused.
inline constexpr SInt16 kConnectionRefusedStatus = -12;
// Ticks a refused connection stays open, so that a client retrying at once
// is slowed down.
inline constexpr SInt32 kRefusedConnectionPauseTicks = 300;
// The node the server window shows for a process whose group went.
inline constexpr SInt32 kGroupGoneNode = -4444;
// Database-method slots of the connection methods.
inline constexpr SInt16 kConnectionOpenMethodSlot = 4;
inline constexpr SInt16 kConnectionCloseMethodSlot = 6;

}  // namespace server

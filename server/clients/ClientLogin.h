// Log-in and connection requests: 1 (close), 44 and 196 (log-in, and the
// connection handshake that gives the connection its mask), and the client
// registry, 173 to 177 (client machines register under a name and post
// messages to each other through the server).
#pragma once

#include "platform/MacTypes.h"

namespace server {

// The user name that asks for the handshake instead of a log-in, and the
// constant ORed into every mask (docs/formats/wire-protocol.md; the client
// library keeps its own copy, and a test checks that they agree).
inline constexpr unsigned char kHandshakeUserName[] = "\003Q7H";
inline constexpr UInt32 kMaskConstant = 0x05A3C1E5;

// Log-in results.
enum : SInt16 {
  kApiConnectionsRefused = -9947,
  kWrongUserOrPassword = -9978,
  kNotInApiGroup = -9944,
};

void ServeCloseRequest();       // 1
void ServeLoginRequest();       // 44
void ServeLoginRequestLong();   // 196
// The log-in of the current request; answers the result and the user name.
SInt16 CheckClientLogin(unsigned char* userName /* 32 bytes */);

void RegisterClient();          // 173
void UnregisterClient();        // 174
// The quiet unregister of a group that disappears (no reply).
void UnregisterClientQuiet(SInt32 node);
void ListRegisteredClients();   // 175
void PostClientProcedure();     // 176
void FetchClientProcedure();    // 177
// Deletes every registration and message (the end of the server window
// process).
void ClearClientRegistry();

void InstallLoginRequests();

}  // namespace server

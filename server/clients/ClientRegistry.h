// The client registry: client machines register under a name (request
// 173) and post messages to every machine registered under a name (176);
// each target fetches its messages oldest first (177). The request
// handlers are declared in ClientLogin.h; this is the store beneath them,
// keyed by the machine's node.
//
// One registration per node. Registrations and messages are kept newest
// first. Nothing here yields, so the client processes share the store
// without a lock.
//
// Both kinds are bounded (settings, docs/running.md): past the number of
// registrations a new one is not made, and a registration that already has
// its full count of waiting messages receives no more until it fetches.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace server {

// Request 173's body: a 32-byte length-prefixed label, then the 32-byte
// length-prefixed registration name.
inline constexpr SInt32 kRegistrationBytes = 64;
inline constexpr SInt32 kRegistrationNameOffset = 32;
// Request 176's body: the name it is addressed to at 32, the serial number
// the server writes at 128; the rest belongs to the clients.
inline constexpr SInt32 kClientMessageMinBytes = 132;
inline constexpr SInt32 kClientMessageSerialOffset = 128;
// One entry of request 175's list: the 32-byte name, the int32 waiting count.
inline constexpr SInt32 kRegistrationListEntryBytes = 36;

struct ClientRegistryLimits {
  SInt32 maxRegistrations = 1000;
  SInt32 maxWaitingMessages = 100;  // per registration
};
ClientRegistryLimits& CurrentClientRegistryLimits();
// Registers the two settings and reads them into the limits.
void LoadClientRegistrySettings();

enum class RegistrationOutcome { kMade, kAlreadyRegistered, kNotMade };
// `body` holds kRegistrationBytes bytes.
RegistrationOutcome AddClientRegistration(SInt32 node, const UInt8* body);
// Deletes the node's registration; its waiting messages count as fetched
// by it. False when the node had none.
bool RemoveClientRegistration(SInt32 node);
// Request 175's data: int16 count, then per registration, newest first, its
// name and its waiting count (big-endian).
std::vector<UInt8> ClientRegistrationList();
// Posts a copy of `length` (at least kClientMessageMinBytes) bytes to every
// registration under the message's name that can take one more. Answers the
// number of targets; with none the message is discarded. The serial number
// rises with every post, discarded ones included.
SInt32 PostClientMessage(const UInt8* message, SInt32 length);
// The oldest message waiting for the node, marked fetched for it; false
// when none waits.
bool TakeClientMessage(SInt32 node, std::vector<UInt8>* message);
// Deletes every registration and message (the serial number keeps rising).
void ClearClientRegistryStore();

// For tests and the server's view.
SInt32 ClientRegistrationCount();
SInt32 ClientMessageCount();
// The node's waiting count, -1 when it has no registration.
SInt32 ClientRegistrationWaiting(SInt32 node);

// Back to an empty store, the default limits and serial number 0.
void ResetClientRegistry();

}  // namespace server

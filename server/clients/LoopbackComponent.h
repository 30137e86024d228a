// The loopback component: an in-process network component for tests. It
// speaks the client/server calls (initialise, idle, de-initialise, publish,
// unpublish, poll and merge, close, receive, send, options, short message
// parts) over message queues instead of sockets, so that the host, and
// whatever runs above it, can be tested on the virtual clock.
//
// The test plays the clients through the functions below: it opens channels
// (each on a client machine, the node), sends messages on them, closes them
// or drops a client, and reads what the server sent. Like a real component,
// the loopback finishes pending calls only during later idle and poll calls:
// a receive posted before its message arrives answers 1 and completes at the
// next idle or poll after SendLoopbackMessage.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/MacTypes.h"
#include "server/clients/NetComponentCallBlock.h"

namespace server {

// The entry to register: RegisterNetComponent(kNetComponentKind,
// LoopbackComponentEntry, nullptr, nullptr).
void LoopbackComponentEntry(NetComponentCallBlock* block, int32_t depth);

// The key the next initialise answers (29 by default, so the option
// wrappers reach it); the name is "Loopback".
void SetLoopbackKey(SInt16 key);

// A client opens a channel; `client` 0 stands for a new client machine.
// The next poll hands it over (the newest first). Answers the channel id.
SInt32 OpenLoopbackChannel(SInt32 client = 0);
// The client machine (node) of a channel; 0 for an unknown one.
SInt32 LoopbackClientOf(SInt32 channel);
// The client sends one whole message on a channel.
void SendLoopbackMessage(SInt32 channel, const std::vector<UInt8>& message);
// The oldest message the server sent on a channel; false when none.
bool ReadLoopbackReply(SInt32 channel, std::vector<UInt8>* message);
// The client closes a channel: a receive waiting on it answers -10001
// (on a web stream, a read it cannot serve answers -10002).
void CloseLoopbackChannel(SInt32 channel);
// The connection of a client machine fails: every pending call on its
// channels answers -10002, and later ones too.
void DropLoopbackClient(SInt32 client);
// Whether the server closed the channel (call type 9 done).
bool LoopbackChannelClosedByServer(SInt32 channel);
// Whether a receive waits on the channel.
bool LoopbackReceivePending(SInt32 channel);
// The time-out (seconds, 0 for the component's own) the server passed with
// its last receive on the channel.
SInt32 LoopbackLastReceiveTimeout(SInt32 channel);

// When set, sends and closes answer 1 and finish at the next idle or poll.
void SetLoopbackDeferred(bool deferred);

// What the loopback saw: calls per type, the depth of the last call, the
// published name (empty while unpublished), options set.
SInt32 LoopbackCallCount(SInt32 callType);
SInt32 LoopbackLastDepth();
bool LoopbackPublished();
std::string LoopbackPublishedName();
// The value last set for an option code; `fallback` when none was.
SInt32 LoopbackOption(SInt32 code, SInt32 fallback = 0);

// ---- Web streams (call types 14-18, 21, 22, 24) ----
// A stream is a byte pipe: the client's bytes arrive in the pieces the test
// sends them in, so a read of "what has arrived" gets at most one piece, and
// a fault can be put at an exact byte. Reads the bytes cannot serve yet wait
// and finish at a later idle or stream poll; once the client closed, they
// answer -10002.

// A browser connects; the next accept hands the stream over. Answers its id.
SInt32 OpenLoopbackWebStream(bool secure = false, SInt32 clientAddress = 0x7F000001);
// The client sends bytes: one arrival.
void SendLoopbackStreamBytes(SInt32 stream, std::string_view bytes);
// What the server wrote on the stream so far (taken: a second call gives
// only what came after).
std::string TakeLoopbackStreamOutput(SInt32 stream);
// The lengths the server passed with its reads and its writes, in order.
std::vector<SInt32> LoopbackStreamReadLengths(SInt32 stream);
std::vector<SInt32> LoopbackStreamWriteLengths(SInt32 stream);
// Whether the server closed the stream; whether the listeners run.
bool LoopbackStreamClosedByServer(SInt32 stream);
bool LoopbackWebListenersStarted();

// Forgets every channel, message and count.
void ResetLoopbackComponent();

}  // namespace server

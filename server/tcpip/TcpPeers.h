// The client/server connection protocol of the built-in TCP/IP component.
//
// Each client machine holds one TCP connection to the server's listener, kept
// as a TcpPeer. On it the client opens any number of logical connections,
// one per client process, each a TcpChannel with a 16-bit channel id chosen
// by the side that opens it. The host sees a channel as one client
// connection: a send hands over one whole message, a receive takes exactly
// one whole message, so a receive must ask for exactly the length of the
// message that comes next (-10033 otherwise, and the message is gone).
//
// On the wire (all integers big-endian):
// - the greeting, sent once after the accept: int32 72, int32 version 2, the
//   server name's length (at most 63) and characters, zeros to 72 bytes;
// - before every message, and alone for the control kinds, a 12-byte block
//   header: kind (1 open, 2 close, 3 data, 66 re-open, 249 keepalive), a
//   reserved byte, uint16 channel id, int32 value, the marker bytes 1 2 3 4.
//   The value is the payload length of a data header; control headers carry
//   no payload whatever their value holds (1111 for a re-open, the sender's
//   interval in ticks for a keepalive).
//
// Nothing here blocks. The channel calls (receive, send, short message,
// close) only prepare work, mark their peer for the next step and answer
// pending (1); the host's idle and poll calls step the peers that may have
// something to do, which moves the bytes and completes the pending calls. A
// peer whose socket showed nothing since the last event wait, with no work
// marked and no timer due, is not stepped at all. A pending call's buffer is used in place until
// the call answers: a receive writes the payload straight into it, and the rest of a long send goes
// out straight from the caller's data.
//
// A peer that a client can make the server hold much memory for is refused
// before anything is allocated: one message is at most 64 MB, a peer has at
// most 256 channels, the component at most 512 peers (a connection past that
// is closed at once). A message that no receive waits for is buffered only
// while the peer's buffered bytes stay within 64 KB; past that the reader
// stops before the payload until the host posts a receive on that channel,
// which then takes the payload straight into its own buffer. A header past a
// cap, or memory running out, ends the peer as a connection failure (-10002
// for every pending call). The limits are server settings
// (TcpComponentSettings). Merging a re-opened connection into an older peer of
// the same address is off unless a setting allows it: anyone behind a shared
// address could otherwise take over another user's logged-in connections.
//
// Peers and channels are known to the host by stable 32-bit ids (the node
// and connection fields of the call block), never by their addresses.
#pragma once

#include "platform/MacTypes.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/tcpip/TcpComponent.h"

namespace server {

struct TcpChannel;

// Block header kinds.
inline constexpr UInt8 kTcpHeaderOpen = 1;
inline constexpr UInt8 kTcpHeaderClose = 2;
inline constexpr UInt8 kTcpHeaderData = 3;
inline constexpr UInt8 kTcpHeaderReopen = 66;
inline constexpr UInt8 kTcpHeaderKeepalive = 249;
// The value of a re-open header.
inline constexpr SInt32 kTcpReopenValue = 1111;

inline constexpr SInt32 kTcpHeaderLength = 12;
inline constexpr SInt32 kTcpGreetingLength = 72;
inline constexpr SInt32 kTcpProtocolVersion = 2;
inline constexpr SInt32 kTcpServerNameLimit = 63;
// A message goes out in one write of at most this many bytes, header
// included; the rest of a longer one straight from the caller's data.
inline constexpr SInt32 kTcpSendBufferSize = 3000;

// Peer read states.
enum : SInt16 {
  kTcpReadGreeting = 2,  // a connection this component opened
  kTcpReadHeader = 3,
  kTcpReadSkip = 5,
  kTcpReadClosed = 6,
  kTcpReadPayload = 7,
  // Ours: stopped before a payload that is past the buffered allowance,
  // until the host posts a receive on the channel.
  kTcpReadAwaitReceive = 8,
};
// Peer write states.
enum : SInt16 {
  kTcpWriteGreeting = 0,
  kTcpWriteConnecting = 1,
  kTcpWriteIdle = 3,
  kTcpWriteChannel = 8,
};
// Channel states.
enum : SInt16 {
  kTcpChannelIdle = 0,
  kTcpChannelReceivePending = 1,
  kTcpChannelOpenPending = 2,
  kTcpChannelClosePending = 3,
  kTcpChannelClosed = 4,
  kTcpChannelSendPending = 6,
  kTcpChannelClosedByClient = 7,
  kTcpChannelDead = 9,
};
// Channel send phases.
enum : SInt16 {
  kTcpSendNone = 0,
  kTcpSendOpenHeader = 2,
  kTcpSendCloseHeader = 3,
  kTcpSendShortBuffered = 5,
  kTcpSendMessage = 6,
  kTcpSendClosedByClient = 7,
  kTcpSendFailed = 8,
};
// Step outcomes of a peer.
enum : SInt32 {
  kTcpStepClosed = 0,
  kTcpStepNothing = 1,
  kTcpStepActivity = 44,
};
// Keepalive stages: idle, waiting to go out since keepaliveStageTick, sent,
// waiting for the peer.
inline constexpr SInt32 kTcpKeepaliveIdle = 0;
inline constexpr SInt32 kTcpKeepaliveDue = 1;
inline constexpr SInt32 kTcpKeepaliveSent = -1;
inline constexpr SInt32 kTcpKeepaliveWaiting = -2;

// One message queued on a channel.
struct TcpQueuedMessage {
  SInt32 length = 0;
  // The pending receive's own buffer, one made for the message, or null when
  // the payload is dropped (a receive of another length waits) or not yet
  // placed (the reader waits before it for a receive).
  UInt8* buffer = nullptr;
  bool ownsBuffer = false;
  // A receive of another length was pending when the header came: the
  // payload is read and dropped and that receive answers -10033.
  bool mismatched = false;
  TcpQueuedMessage* next = nullptr;
};

struct TcpChannel {
  TcpPeer* peer = nullptr;  // null once dead and detached from its peer
  // 1 while the newest queued message is still arriving, 8 after a failure.
  SInt16 receiveIncomplete = 0;
  SInt16 sendPhase = kTcpSendNone;
  SInt16 state = kTcpChannelIdle;
  UInt8 sendBuffer[kTcpSendBufferSize];
  const UInt8* sendPointer = nullptr;
  SInt32 sendCount = 0;
  // Where the rest of a long message starts in the caller's data (0 none).
  SInt32 remainderOffset = 0;
  TcpQueuedMessage* firstMessage = nullptr;
  TcpQueuedMessage* lastMessage = nullptr;
  NetComponentCallBlock* pending = nullptr;
  // The peer's keepalive interval before a receive's time-out, in whole
  // seconds (0 none).
  SInt32 savedKeepalive = 0;
  UInt16 channelId = 0;
  TcpChannel* next = nullptr;
  // Ours: the connection id the host knows the channel by; its context; the
  // next channel of the peer's send queue and whether it is queued; the
  // bytes of the message in sendBuffer and the payload bytes placed there
  // (to send a message again from its start); the close that waits for the
  // message in the write slot to finish.
  TcpObjectId ref = 0;
  TcpComponentContext* context = nullptr;
  TcpChannel* nextToSend = nullptr;
  bool queued = false;
  SInt32 bufferedCount = 0;
  SInt32 placedPayload = 0;
  bool closeAfterWrite = false;
  // The message of the send in progress: the caller's data and length (a
  // close that waits for it takes the pending slot).
  const UInt8* messageData = nullptr;
  SInt32 messageLength = 0;
};

struct TcpPeer {
  // Null once the connection is closed.
  TcpEndpoint* endpoint = nullptr;
  UInt8 header[kTcpHeaderLength] = {};
  SInt16 headerLength = kTcpHeaderLength;
  SInt32 skipBytes = 0;
  // Channels waiting to send, first in first out.
  TcpChannel* firstToSend = nullptr;
  TcpChannel* lastToSend = nullptr;
  bool cleanup = false;
  SInt16 readState = kTcpReadHeader;
  SInt16 writeState = kTcpWriteIdle;
  SInt32 outcome = kTcpStepNothing;
  SInt32 highestChannelId = 0;
  SInt32 keepaliveInterval = 0;  // ticks, 0 off
  UInt32 timeBase = 0;           // tick count
  bool reconnectAllowed = false;
  UInt8 keepaliveHeader[kTcpHeaderLength] = {};
  SInt32 keepaliveStage = kTcpKeepaliveIdle;
  TcpChannel* channels = nullptr;
  TcpChannel* writeChannel = nullptr;
  TcpChannel* readChannel = nullptr;
  // Channels the client opened that the host has not taken, newest first.
  TcpChannel* newChannels = nullptr;
  UInt8 greeting[kTcpGreetingLength] = {};
  UInt8 socketAddress[16] = {};
  TcpPeer* previous = nullptr;
  TcpPeer* next = nullptr;
  UInt32 clientAddress = 0;  // IPv4, host order
  bool reopened = false;
  // Ours: the node id the host knows the peer by; the bytes of messages
  // buffered for no receive; the channels it holds (both lists).
  TcpObjectId ref = 0;
  SInt64 bufferedBytes = 0;
  SInt32 channelCount = 0;
  // Since when the keepalive waits to go out (stage kTcpKeepaliveDue), and
  // whether its header is part sent (it goes out alone, between messages).
  UInt32 keepaliveStageTick = 0;
  bool keepaliveSending = false;
  // The peer announced a keepalive shorter than the settings allow (logged
  // once per peer).
  bool keepaliveRaised = false;
  // The payload being read (state 7): the message it belongs to (null once
  // its channel let go of it), where it goes (null: dropped) and its length.
  TcpQueuedMessage* readMessage = nullptr;
  UInt8* readBuffer = nullptr;
  SInt32 readLength = 0;
  // Whether the peer is in its context's markedPeers, and the pass that
  // stepped it last (one step a pass).
  bool marked = false;
  UInt32 steppedInPass = 0;
};

// --- What the component's entry calls, one per call type or step ---

// Poll (call type 5), after an accept that the address filter admitted:
// makes the peer around `endpoint` (which it takes over), gives it the
// greeting with the context's server name, starts its keepalive at the
// context's keepalive third and appends it to the peer list. Answers 0 with
// the client's address in block->address and its port in block->optionValue.
// Past the peer cap the client is refused as the address filter refuses
// one (RefuseTcpClient), the refusal logged, and the answer is 0 with the
// block untouched. No memory: -10001, the endpoint released.
SInt32 AcceptTcpPeer(TcpComponentContext* context, NetComponentCallBlock* block,
                     TcpEndpoint* endpoint, UInt32 clientAddress, UInt16 clientPort);

// A refused client gets 8 zero bytes instead of the greeting (it reports a
// refusal rather than waiting for a greeting that never comes), then the
// endpoint is released.
void RefuseTcpClient(TcpEndpoint* endpoint);

// Idle and poll (call types 1 and 5): steps once (write side, read side,
// keepalive, cleanup) every peer that may have something to do: marked by a
// host call or an earlier step, its socket not known quiet, or all of them
// when a timer of one is due or a peer is not watched. Removes and releases
// the peers that end closed. Sets block->state to 1 when some peer showed
// activity, else 0.
void StepTcpPeers(TcpComponentContext* context, NetComponentCallBlock* block);

// Poll (call type 5), after StepTcpPeers: hands over the newest channel a
// client opened (of the first peer in list order that has one): answers 0
// with connection = the channel's id and node = its peer's id; 1 when none.
SInt32 HandOverTcpChannel(TcpComponentContext* context, NetComponentCallBlock* block);

// Receive (call type 10): connection, data, length; the state field is a
// time-out in seconds when the host's version is 1648 or more. 0, 1
// (pending), -10030, -10033, -10002; -10001 without a known connection.
SInt32 ReceiveTcpMessage(TcpComponentContext* context, NetComponentCallBlock* block);

// Send (call type 11): connection, data, length. 1, later 0; -10001, -10002.
SInt32 SendTcpMessage(TcpComponentContext* context, NetComponentCallBlock* block);

// Queue short message (call type 23): connection, data, length under 128.
// 0 at once (it leaves with the next send, in the same write); -10001.
SInt32 QueueTcpShortMessage(TcpComponentContext* context, NetComponentCallBlock* block);

// Close (call type 9): connection. 0 (released or closed), or 1 and later 0
// once the close header is out; -10001 without a known connection.
SInt32 CloseTcpChannel(TcpComponentContext* context, NetComponentCallBlock* block);

// Merge (call type 5 with length 667): connection and node as a poll handed
// them over. 1 when the node's re-opened connection went to an older peer of
// the same client address (the new peer and the handed-over channel are then
// released), else 0 (always 0 while merging is off).
SInt32 MergeTcpPeer(TcpComponentContext* context, NetComponentCallBlock* block);

// Option 'ipcl' (call type 13) with a connection: the client's IPv4 address
// into block->optionValue and 0; an unknown connection leaves the value as
// it is and answers 0.
SInt32 GetTcpClientAddress(TcpComponentContext* context, NetComponentCallBlock* block);

// The endpoint of the peer that carries a connection ('ndel' with a
// connection), null when none.
TcpEndpoint* TcpChannelEndpoint(TcpComponentContext* context, SInt32 connection);

// De-initialise (call type 2): releases every peer of the context with all
// of its channels and its socket; pending calls answer -10002.
void ReleaseTcpPeers(TcpComponentContext* context);

// Frees the dead channels that released peers left to the host (tests).
void ResetTcpPeersForTests();

}  // namespace server

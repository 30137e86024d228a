// The client/server connection protocol: peers, channels and their steps.
//
// A peer's bytes move only inside a step (the host's idle and poll calls);
// the channel calls change a channel's state and queue work. Three rules keep
// the stream in step whatever the host or the client does:
// - a message that has started to go out is finished before anything else
//   is written on that connection (a close waits for it, the keepalive
//   header goes out only between messages);
// - a payload that has started to come in is read to its end, into the
//   receive's buffer, a buffer of its own, or nowhere once its channel let
//   go of it;
// - the host's buffers are used only while their call is pending: a call
//   the host gives up (a close, the peer's end) detaches them first.
#include "server/tcpip/TcpPeers.h"

#include <algorithm>
#include <new>

#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace server {
namespace {

// Headers read per peer and step: a client that sends many small messages
// does not hold the main loop.
constexpr int kPeerReadsPerStep = 64;

// Channels released while the host still held them (dead ones) stay here
// until the host closes them or the component goes.
struct TcpOrphanChannels {
  TcpChannel* first = nullptr;
};

TcpOrphanChannels& OrphanChannels() {
  static TcpOrphanChannels orphans;
  return orphans;
}

void WritePeerBlockHeader(UInt8* out, UInt8 kind, UInt16 channelId, SInt32 value) {
  out[0] = kind;
  out[1] = 0;
  platform::WriteBE16(out + 2, channelId);
  platform::WriteBE32(out + 4, UInt32(value));
  out[8] = 1;
  out[9] = 2;
  out[10] = 3;
  out[11] = 4;
}

bool IsControlHeaderKind(UInt8 kind) {
  return kind == kTcpHeaderOpen || kind == kTcpHeaderClose || kind == kTcpHeaderReopen ||
         kind == kTcpHeaderKeepalive;
}

// --- Channels and their messages ---

void CompleteChannelCall(TcpChannel* channel, SInt32 result) {
  if (!channel->pending) return;
  channel->pending->result = result;
  channel->pending = nullptr;
}

void FreeQueuedMessage(TcpPeer* peer, TcpQueuedMessage* message) {
  if (message->ownsBuffer) {
    ::DisposePtr(reinterpret_cast<Ptr>(message->buffer));
    if (peer) peer->bufferedBytes -= message->length;
  }
  if (peer && peer->readMessage == message) {
    // The payload still arriving goes nowhere from here on.
    peer->readMessage = nullptr;
    peer->readBuffer = nullptr;
  }
  delete message;
}

void DropFirstQueuedMessage(TcpChannel* channel) {
  TcpQueuedMessage* first = channel->firstMessage;
  if (!first) return;
  channel->firstMessage = first->next;
  if (!channel->firstMessage) channel->lastMessage = nullptr;
  FreeQueuedMessage(channel->peer, first);
}

void DropQueuedMessages(TcpChannel* channel) {
  while (channel->firstMessage) DropFirstQueuedMessage(channel);
  channel->receiveIncomplete = 0;
}

// The pending receive's buffer is the host's: once the call answers, a
// message that was to be read into it reads into nothing.
void DetachReceiveBuffer(TcpChannel* channel) {
  for (TcpQueuedMessage* m = channel->firstMessage; m; m = m->next) {
    if (m->ownsBuffer || !m->buffer) continue;
    m->buffer = nullptr;
    m->mismatched = true;
    if (channel->peer && channel->peer->readMessage == m) channel->peer->readBuffer = nullptr;
  }
}

void RemoveFromSendQueue(TcpPeer* peer, TcpChannel* channel) {
  if (!channel->queued) return;
  TcpChannel** link = &peer->firstToSend;
  TcpChannel* previous = nullptr;
  while (*link && *link != channel) {
    previous = *link;
    link = &(*link)->nextToSend;
  }
  if (*link) *link = channel->nextToSend;
  if (peer->lastToSend == channel) peer->lastToSend = previous;
  channel->nextToSend = nullptr;
  channel->queued = false;
}

void AppendToSendQueue(TcpPeer* peer, TcpChannel* channel) {
  if (channel->queued) return;
  channel->nextToSend = nullptr;
  if (peer->lastToSend)
    peer->lastToSend->nextToSend = channel;
  else
    peer->firstToSend = channel;
  peer->lastToSend = channel;
  channel->queued = true;
}

// A channel leaves the peer's list of those the host has not taken.
void ForgetNewChannel(TcpChannel* channel) {
  if (channel->context) --channel->context->newChannelCount;
}

// Unlinks a channel from whichever of the peer's lists holds it.
void UnlinkChannel(TcpPeer* peer, TcpChannel* channel) {
  for (TcpChannel** list : {&peer->channels, &peer->newChannels}) {
    for (TcpChannel** link = list; *link; link = &(*link)->next) {
      if (*link != channel) continue;
      *link = channel->next;
      channel->next = nullptr;
      --peer->channelCount;
      if (list == &peer->newChannels) ForgetNewChannel(channel);
      return;
    }
  }
}

void UnlinkOrphanChannel(TcpChannel* channel) {
  for (TcpChannel** link = &OrphanChannels().first; *link; link = &(*link)->next) {
    if (*link != channel) continue;
    *link = channel->next;
    channel->next = nullptr;
    return;
  }
}

// Frees a channel that no list holds any longer.
void DisposePeerChannel(TcpChannel* channel) {
  DropQueuedMessages(channel);
  if (channel->ref) ForgetTcpObject(channel->ref);
  delete channel;
}

// Removes a channel from its peer (or the orphans) and frees it.
void ReleasePeerChannel(TcpChannel* channel) {
  if (TcpPeer* peer = channel->peer) {
    RemoveFromSendQueue(peer, channel);
    if (peer->writeChannel == channel) peer->writeChannel = nullptr;
    if (peer->readChannel == channel) peer->readChannel = nullptr;
    UnlinkChannel(peer, channel);
  } else {
    UnlinkOrphanChannel(channel);
  }
  DisposePeerChannel(channel);
}

// A channel whose peer has gone: it stays, without messages, until the host
// closes it.
void MakeOrphanChannel(TcpPeer* peer, TcpChannel* channel) {
  RemoveFromSendQueue(peer, channel);
  if (peer->readChannel == channel) peer->readChannel = nullptr;
  if (peer->writeChannel == channel) peer->writeChannel = nullptr;
  DropQueuedMessages(channel);
  channel->state = kTcpChannelDead;
  channel->peer = nullptr;
  channel->next = OrphanChannels().first;
  OrphanChannels().first = channel;
}

TcpChannel* FindChannelOfCall(const NetComponentCallBlock* block) {
  return static_cast<TcpChannel*>(
      FindTcpObject(TcpObjectId(block->connection), TcpObjectKind::kChannel));
}

// --- Peers ---

void NotePeerActivity(TcpPeer* peer) {
  peer->outcome = kTcpStepActivity;
  peer->timeBase = TickCount();
  peer->keepaliveStage = kTcpKeepaliveIdle;
}

// The connection is gone (a failure, a cap, the keepalive giving up): every
// channel is settled and the host learns of it through its pending calls.
void ClosePeerConnection(TcpPeer* peer) {
  if (peer->endpoint) {
    DisposeTcpEndpoint(peer->endpoint);
    peer->endpoint = nullptr;
  }
  peer->writeState = kTcpWriteIdle;
  peer->readState = kTcpReadClosed;
  peer->keepaliveSending = false;
  while (TcpChannel* channel = peer->channels) {
    peer->channels = channel->next;
    --peer->channelCount;
    switch (channel->state) {
      case kTcpChannelClosePending:
        CompleteChannelCall(channel, kNetResultDone);
        channel->peer = nullptr;
        DisposePeerChannel(channel);
        break;
      case kTcpChannelClosed:
        channel->peer = nullptr;
        DisposePeerChannel(channel);
        break;
      default:
        CompleteChannelCall(channel, kNetErrConnectionFailed);
        MakeOrphanChannel(peer, channel);
        break;
    }
  }
  // Channels the host never took are not known to it.
  while (TcpChannel* channel = peer->newChannels) {
    peer->newChannels = channel->next;
    --peer->channelCount;
    ForgetNewChannel(channel);
    channel->peer = nullptr;
    DisposePeerChannel(channel);
  }
  peer->firstToSend = peer->lastToSend = nullptr;
  peer->writeChannel = peer->readChannel = nullptr;
  peer->readMessage = nullptr;
  peer->readBuffer = nullptr;
  peer->outcome = kTcpStepClosed;
}

// A peer and all of its channels, also those the host holds (a merge: the
// host drops the channel it was handed).
void DisposeTcpPeerWholly(TcpPeer* peer) {
  for (TcpChannel** list : {&peer->channels, &peer->newChannels}) {
    while (TcpChannel* channel = *list) {
      *list = channel->next;
      --peer->channelCount;
      if (list == &peer->newChannels) ForgetNewChannel(channel);
      CompleteChannelCall(channel, kNetErrConnectionFailed);
      channel->peer = nullptr;
      DisposePeerChannel(channel);
    }
  }
  peer->firstToSend = peer->lastToSend = nullptr;
  peer->writeChannel = peer->readChannel = nullptr;
  peer->readMessage = nullptr;
}

void DisposeTcpPeer(TcpPeer* peer) {
  ClosePeerConnection(peer);
  if (peer->ref) ForgetTcpObject(peer->ref);
  delete peer;
}

void UnlinkTcpPeer(TcpComponentContext* context, TcpPeer* peer) {
  --context->peerCount;
  if (peer->previous)
    peer->previous->next = peer->next;
  else
    context->firstPeer = peer->next;
  if (peer->next)
    peer->next->previous = peer->previous;
  else
    context->lastPeer = peer->previous;
  peer->previous = peer->next = nullptr;
}

void AppendTcpPeer(TcpComponentContext* context, TcpPeer* peer) {
  ++context->peerCount;
  peer->previous = context->lastPeer;
  peer->next = nullptr;
  if (context->lastPeer)
    context->lastPeer->next = peer;
  else
    context->firstPeer = peer;
  context->lastPeer = peer;
}

// --- The write side ---

// What a channel's write completes: the message, its close header, or the
// open header of a channel this side opened.
void FinishChannelWrite(TcpPeer* peer, TcpChannel* channel) {
  peer->writeChannel = nullptr;
  peer->writeState = kTcpWriteIdle;
  if (channel->closeAfterWrite) {
    // The host closed the channel while its message was going out: now the
    // close header follows it.
    channel->closeAfterWrite = false;
    WritePeerBlockHeader(channel->sendBuffer, kTcpHeaderClose, channel->channelId, 0);
    channel->sendPointer = channel->sendBuffer;
    channel->sendCount = kTcpHeaderLength;
    channel->sendPhase = kTcpSendCloseHeader;
    peer->writeChannel = channel;
    peer->writeState = kTcpWriteChannel;
    return;
  }
  switch (channel->sendPhase) {
    case kTcpSendCloseHeader:
      channel->channelId = 0;
      channel->state = kTcpChannelClosed;
      channel->sendPhase = kTcpSendNone;
      CompleteChannelCall(channel, kNetResultDone);
      peer->cleanup = true;
      break;
    case kTcpSendOpenHeader:
      channel->state = kTcpChannelIdle;
      channel->sendPhase = kTcpSendNone;
      CompleteChannelCall(channel, kNetResultDone);
      break;
    default:
      channel->messageData = nullptr;
      if (channel->state == kTcpChannelClosedByClient) {
        // The client closed the channel while the message went out.
        channel->sendPhase = kTcpSendClosedByClient;
        CompleteChannelCall(channel, kNetErrChannelClosed);
        break;
      }
      if (channel->state == kTcpChannelClosePending) {
        // ... and the host closed it too: no close header goes back.
        channel->channelId = 0;
        channel->state = kTcpChannelClosed;
        channel->sendPhase = kTcpSendNone;
        CompleteChannelCall(channel, kNetResultDone);
        peer->cleanup = true;
        break;
      }
      channel->state = kTcpChannelIdle;
      channel->sendPhase = kTcpSendNone;
      CompleteChannelCall(channel, kNetResultDone);
      break;
  }
}

// Sends the keepalive header (resuming). 0 sent, 1 pending, -1 failed.
int SendKeepaliveHeader(TcpPeer* peer) {
  if (!peer->keepaliveSending) {
    WritePeerBlockHeader(peer->keepaliveHeader, kTcpHeaderKeepalive, 0, peer->keepaliveInterval);
    peer->keepaliveSending = true;
  }
  int r = EndpointSendExactly(peer->endpoint, peer->keepaliveHeader, kTcpHeaderLength);
  if (r != kSocketPending) peer->keepaliveSending = false;
  return r;
}

// False when the connection failed (it is closed then).
bool StepPeerWriteSide(TcpPeer* peer) {
  for (;;) {
    switch (peer->writeState) {
      case kTcpWriteGreeting: {
        int r = EndpointSendExactly(peer->endpoint, peer->greeting, kTcpGreetingLength);
        if (r == kSocketFailed) {
          ClosePeerConnection(peer);
          return false;
        }
        if (r == kSocketPending) return true;
        peer->writeState = kTcpWriteIdle;
        if (peer->readState == kTcpReadGreeting) peer->readState = kTcpReadHeader;
        NotePeerActivity(peer);
        continue;
      }
      case kTcpWriteChannel: {
        TcpChannel* channel = peer->writeChannel;
        SInt32 before = peer->endpoint->sendProgress;
        int r = EndpointSendExactly(peer->endpoint, channel->sendPointer, channel->sendCount);
        if (r == kSocketFailed) {
          channel->sendPhase = kTcpSendFailed;
          CompleteChannelCall(channel, kNetErrConnectionFailed);
          ClosePeerConnection(peer);
          return false;
        }
        if (r == kSocketPending) {
          // A slow reader of a long message is not a silent one.
          if (peer->endpoint->sendProgress != before) NotePeerActivity(peer);
          return true;
        }
        NotePeerActivity(peer);
        if (channel->sendPointer == channel->sendBuffer && channel->remainderOffset > 0 &&
            channel->messageData) {
          // The rest of a long message goes straight from the caller's data.
          channel->sendPointer = channel->messageData + channel->remainderOffset;
          channel->sendCount = channel->messageLength - channel->remainderOffset;
          channel->remainderOffset = 0;
          continue;
        }
        channel->remainderOffset = 0;
        FinishChannelWrite(peer, channel);
        continue;
      }
      case kTcpWriteIdle: {
        if (peer->keepaliveSending) {
          int r = SendKeepaliveHeader(peer);
          if (r == kSocketFailed) {
            ClosePeerConnection(peer);
            return false;
          }
          if (r == kSocketPending) return true;
          peer->timeBase = TickCount();
          peer->keepaliveStage = kTcpKeepaliveSent;
        }
        TcpChannel* channel = peer->firstToSend;
        if (!channel) return true;
        RemoveFromSendQueue(peer, channel);
        peer->writeChannel = channel;
        peer->writeState = kTcpWriteChannel;
        continue;
      }
      default: return true;
    }
  }
}

// --- The read side ---

// A payload is complete: the message is whole; a receive that waits takes it.
void FinishPeerPayload(TcpPeer* peer) {
  TcpQueuedMessage* message = peer->readMessage;
  TcpChannel* channel = peer->readChannel;
  peer->readMessage = nullptr;
  peer->readBuffer = nullptr;
  peer->readChannel = nullptr;
  peer->readState = kTcpReadHeader;
  if (!message || !channel) return;
  channel->receiveIncomplete = 0;
  if (channel->state != kTcpChannelReceivePending) return;
  NetComponentCallBlock* call = channel->pending;
  // A receive without a buffer takes the message and drops it.
  const bool discards = call->data == nullptr;
  bool fits = !message->mismatched && (message->buffer || message->length == 0 || discards) &&
              call->length == message->length;
  if (fits && !discards && message->length > 0 && message->buffer != call->data)
    ::BlockMoveData(message->buffer, call->data, message->length);
  channel->state = kTcpChannelIdle;
  CompleteChannelCall(channel, fits ? kNetResultDone : kNetErrLengthMismatch);
  DropFirstQueuedMessage(channel);
}

// The reader stopped before a payload that no receive waited for: once the
// host posts a receive on the channel, the payload goes straight into its
// buffer (or nowhere, for another length).
bool ResumeStalledPeerReader(TcpPeer* peer) {
  TcpChannel* channel = peer->readChannel;
  TcpQueuedMessage* message = peer->readMessage;
  if (channel && message && channel->state != kTcpChannelReceivePending &&
      channel->state != kTcpChannelDead && channel->state != kTcpChannelClosed &&
      channel->state != kTcpChannelClosePending) {
    // Still waiting; a reader waiting so is not a silent peer.
    peer->timeBase = TickCount();
    peer->keepaliveStage = kTcpKeepaliveIdle;
    return false;
  }
  if (channel && message && channel->state == kTcpChannelReceivePending &&
      channel->pending->length == message->length) {
    message->buffer = static_cast<UInt8*>(channel->pending->data);
  } else if (message) {
    message->mismatched = true;
  }
  peer->readBuffer = message ? message->buffer : nullptr;
  peer->readState = kTcpReadPayload;
  return true;
}

// Queues a message of `length` on a channel the header names and sets the
// reader for its payload. False when the peer had to end.
bool QueueIncomingMessage(TcpPeer* peer, TcpChannel* channel, SInt32 length) {
  auto* message = new (std::nothrow) TcpQueuedMessage;
  if (!message) {
    platform::Log(platform::LogLevel::kError, "no memory for a client's message: peer closed");
    ClosePeerConnection(peer);
    return false;
  }
  message->length = length;
  bool receiveWaits = channel->state == kTcpChannelReceivePending && !channel->firstMessage;
  if (channel->lastMessage)
    channel->lastMessage->next = message;
  else
    channel->firstMessage = message;
  channel->lastMessage = message;
  channel->receiveIncomplete = 1;
  peer->readChannel = channel;
  peer->readMessage = message;
  peer->readLength = length;
  if (length == 0) {
    FinishPeerPayload(peer);
    return true;
  }
  if (receiveWaits) {
    if (channel->pending->length == length)
      message->buffer = static_cast<UInt8*>(channel->pending->data);
    else
      message->mismatched = true;
  } else if (peer->bufferedBytes + length <= TcpSettings().bufferedAllowance) {
    message->buffer = reinterpret_cast<UInt8*>(::NewPtr(length));
    if (!message->buffer) {
      platform::Log(platform::LogLevel::kError, "no memory for a client's message: peer closed");
      ClosePeerConnection(peer);
      return false;
    }
    message->ownsBuffer = true;
    peer->bufferedBytes += length;
  } else {
    peer->readState = kTcpReadAwaitReceive;
    return true;
  }
  peer->readBuffer = message->buffer;
  peer->readState = kTcpReadPayload;
  return true;
}

// A header past a cap ends its peer, and only its peer.
void EndPeerPastCap(TcpPeer* peer, const char* what, SInt64 value) {
  platform::Logf(platform::LogLevel::kWarning,
                 "client %u.%u.%u.%u: %s (%lld) past the limit: connection closed",
                 unsigned(peer->clientAddress >> 24), unsigned((peer->clientAddress >> 16) & 255),
                 unsigned((peer->clientAddress >> 8) & 255), unsigned(peer->clientAddress & 255),
                 what, static_cast<long long>(value));
  ClosePeerConnection(peer);
}

TcpChannel* FindPeerChannel(TcpPeer* peer, UInt16 channelId) {
  for (TcpChannel* list : {peer->channels, peer->newChannels})
    for (TcpChannel* c = list; c; c = c->next)
      if (c->channelId == channelId && c->state != kTcpChannelClosed &&
          c->state != kTcpChannelClosedByClient && c->state != kTcpChannelDead)
        return c;
  return nullptr;
}

void ClientClosedChannel(TcpPeer* peer, TcpChannel* channel) {
  bool taken = false;
  for (TcpChannel* c = peer->newChannels; c; c = c->next) taken |= c == channel;
  if (taken) {
    // The host never saw it.
    ReleasePeerChannel(channel);
    return;
  }
  RemoveFromSendQueue(peer, channel);
  channel->state = kTcpChannelClosedByClient;
  peer->cleanup = true;
  // A message part sent finishes first; its call answers then.
  if (peer->writeChannel == channel) return;
  DetachReceiveBuffer(channel);
  channel->sendPhase = kTcpSendClosedByClient;
  CompleteChannelCall(channel, kNetErrChannelClosed);
}

// The client closed a channel that the host is closing too: the host's close
// is done without a close header of ours (the client may open the id again).
void BothSidesClosed(TcpPeer* peer, TcpChannel* channel) {
  if (peer->writeChannel == channel) {
    // A message still going out finishes, and its end completes the close;
    // a close header already going out completes it too.
    channel->closeAfterWrite = false;
    return;
  }
  RemoveFromSendQueue(peer, channel);
  channel->channelId = 0;
  channel->state = kTcpChannelClosed;
  channel->sendPhase = kTcpSendNone;
  CompleteChannelCall(channel, kNetResultDone);
  peer->cleanup = true;
}

// False when the peer had to end.
bool DispatchPeerHeader(TcpComponentContext* context, TcpPeer* peer) {
  const UInt8* h = peer->header;
  UInt8 kind = h[0];
  UInt16 channelId = platform::ReadBE16(h + 2);
  SInt32 value = SInt32(platform::ReadBE32(h + 4));
  if (h[8] != 1 && h[9] != 2 && h[10] != 3 && h[11] != 4) {
    // Not a header: dropped, and a peer without channels ends on it.
    if (!peer->channels && !peer->newChannels) {
      ClosePeerConnection(peer);
      return false;
    }
    return true;
  }
  if (kind == kTcpHeaderKeepalive) {
    // However often a peer asks, keepalives go no faster than the settings
    // allow, before a log-in as after it.
    const SInt32 shortest = std::max<SInt32>(TcpSettings().minKeepaliveSeconds, 1) * 60;
    if (value > 0 && value < shortest) {
      if (!peer->keepaliveRaised)
        platform::Logf(platform::LogLevel::kWarning,
                       "client %u.%u.%u.%u asked for a keepalive every %d tick(s): every %d "
                       "instead",
                       unsigned(peer->clientAddress >> 24),
                       unsigned((peer->clientAddress >> 16) & 255),
                       unsigned((peer->clientAddress >> 8) & 255),
                       unsigned(peer->clientAddress & 255), int(value), int(shortest));
      peer->keepaliveRaised = true;
      value = shortest;
    }
    if (value > 0 && (peer->keepaliveInterval == 0 || value < peer->keepaliveInterval)) {
      UInt32 now = TickCount();
      peer->keepaliveInterval = value;
      peer->keepaliveStage = kTcpKeepaliveDue;
      peer->keepaliveStageTick = now;
      peer->timeBase = now - UInt32(value);
    }
    return true;
  }
  if (kind == kTcpHeaderReopen) {
    peer->reopened = true;
    kind = kTcpHeaderOpen;
  }
  // Control headers carry no payload, whatever their value holds.
  SInt64 length = IsControlHeaderKind(kind) ? 0 : value;
  if (length < 0 || length > TcpSettings().maxMessageBytes) {
    EndPeerPastCap(peer, "message length", length);
    return false;
  }
  TcpChannel* channel = FindPeerChannel(peer, channelId);
  if (channel) {
    if (kind == kTcpHeaderClose) {
      if (channel->state == kTcpChannelClosePending)
        BothSidesClosed(peer, channel);
      else
        ClientClosedChannel(peer, channel);
      return true;
    }
    if (kind == kTcpHeaderOpen) return true;  // already open
    if (channel->state == kTcpChannelClosePending) {
      peer->skipBytes = SInt32(length);
      peer->readState = length ? kTcpReadSkip : kTcpReadHeader;
      return true;
    }
    return QueueIncomingMessage(peer, channel, SInt32(length));
  }
  if (kind == kTcpHeaderOpen) {
    if (peer->channelCount >= TcpSettings().maxChannelsPerPeer) {
      EndPeerPastCap(peer, "channels", SInt64(peer->channelCount) + 1);
      return false;
    }
    auto* opened = new (std::nothrow) TcpChannel;
    TcpObjectId ref = opened ? RegisterTcpObject(opened, TcpObjectKind::kChannel) : 0;
    if (!ref) {
      delete opened;
      platform::Log(platform::LogLevel::kError, "no memory for a client's channel: peer closed");
      ClosePeerConnection(peer);
      return false;
    }
    opened->ref = ref;
    opened->context = context;
    opened->peer = peer;
    opened->channelId = channelId;
    opened->next = peer->newChannels;
    peer->newChannels = opened;
    ++peer->channelCount;
    ++context->newChannelCount;
    if (channelId > peer->highestChannelId) peer->highestChannelId = channelId;
    return true;
  }
  peer->skipBytes = SInt32(length);
  peer->readState = length ? kTcpReadSkip : kTcpReadHeader;
  return true;
}

// False when the connection ended.
bool StepPeerReadSide(TcpComponentContext* context, TcpPeer* peer) {
  for (int reads = 0; reads < kPeerReadsPerStep; ++reads) {
    int r = kSocketDone;
    switch (peer->readState) {
      case kTcpReadHeader:
        r = EndpointReceiveExactly(peer->endpoint, peer->header, kTcpHeaderLength);
        if (r != kSocketDone) break;
        // A keepalive shows the peer alive but is no work: it does not keep
        // the main loop from sleeping.
        if (peer->header[0] == kTcpHeaderKeepalive) {
          peer->timeBase = TickCount();
          peer->keepaliveStage = kTcpKeepaliveIdle;
        } else {
          NotePeerActivity(peer);
        }
        if (!DispatchPeerHeader(context, peer)) return false;
        continue;
      case kTcpReadSkip:
        r = EndpointReceiveExactly(peer->endpoint, nullptr, peer->skipBytes);
        if (r != kSocketDone) break;
        NotePeerActivity(peer);
        peer->readState = kTcpReadHeader;
        continue;
      case kTcpReadAwaitReceive:
        if (!ResumeStalledPeerReader(peer)) return true;
        continue;
      case kTcpReadPayload: {
        SInt32 before = peer->endpoint->position;
        r = EndpointReceiveExactly(peer->endpoint, peer->readBuffer, peer->readLength);
        if (r == kSocketPending && peer->endpoint->position != before) NotePeerActivity(peer);
        if (r != kSocketDone) break;
        NotePeerActivity(peer);
        FinishPeerPayload(peer);
        continue;
      }
      default: return true;
    }
    if (r == kSocketPending) return true;
    if (peer->readState == kTcpReadPayload && peer->readChannel) {
      peer->readChannel->receiveIncomplete = 8;
      if (peer->readChannel->state == kTcpChannelReceivePending)
        CompleteChannelCall(peer->readChannel, kNetErrConnectionFailed);
    }
    ClosePeerConnection(peer);
    return false;
  }
  return true;
}

// --- Keepalive and cleanup ---

// False when the keepalive gave up on the peer.
bool StepPeerKeepalive(TcpPeer* peer) {
  if (peer->keepaliveInterval <= 0 || !peer->endpoint) return true;
  UInt32 now = TickCount();
  UInt32 interval = UInt32(peer->keepaliveInterval);
  if (now - peer->timeBase <= interval && peer->keepaliveStage != kTcpKeepaliveDue) return true;
  switch (peer->keepaliveStage) {
    case kTcpKeepaliveIdle:
      peer->keepaliveStage = kTcpKeepaliveDue;
      peer->keepaliveStageTick = now;
      [[fallthrough]];
    case kTcpKeepaliveDue: {
      if (now - peer->timeBase <= interval) return true;
      int r = kSocketPending;
      // The header goes out alone, between messages.
      if (peer->writeState == kTcpWriteIdle) r = SendKeepaliveHeader(peer);
      if (r == kSocketDone) {
        peer->timeBase = now;
        peer->keepaliveStage = kTcpKeepaliveSent;
        return true;
      }
      if (r == kSocketPending && now - peer->keepaliveStageTick <= interval) return true;
      peer->timeBase = now;
      peer->keepaliveStage = kTcpKeepaliveIdle;
      ClosePeerConnection(peer);
      return false;
    }
    case kTcpKeepaliveSent:
      peer->timeBase = now;
      peer->keepaliveStage = kTcpKeepaliveWaiting;
      return true;
    default:
      peer->timeBase = now;
      peer->keepaliveStage = kTcpKeepaliveIdle;
      platform::Logf(
          platform::LogLevel::kInfo, "client %u.%u.%u.%u silent: connection closed",
          unsigned(peer->clientAddress >> 24), unsigned((peer->clientAddress >> 16) & 255),
          unsigned((peer->clientAddress >> 8) & 255), unsigned(peer->clientAddress & 255));
      ClosePeerConnection(peer);
      return false;
  }
}

// False when the peer ended (no channel left).
bool PeerCleanupPass(TcpPeer* peer) {
  if (!peer->cleanup) return true;
  peer->cleanup = false;
  for (TcpChannel** link = &peer->channels; *link;) {
    TcpChannel* channel = *link;
    bool settled = channel->state == kTcpChannelClosed ||
                   channel->state == kTcpChannelClosedByClient || channel->state == kTcpChannelDead;
    if (!settled || peer->writeChannel == channel) {
      // A message still going out keeps its channel until it is out.
      if (settled) peer->cleanup = true;
      link = &channel->next;
      continue;
    }
    *link = channel->next;
    channel->next = nullptr;
    --peer->channelCount;
    if (channel->state == kTcpChannelClosed) {
      RemoveFromSendQueue(peer, channel);
      channel->peer = nullptr;
      DisposePeerChannel(channel);
    } else {
      MakeOrphanChannel(peer, channel);
    }
  }
  if (peer->channels || peer->newChannels) return true;
  ClosePeerConnection(peer);
  return false;
}

UInt32 HandshakeLimitTicks() {
  return UInt32(std::min<SInt64>(SInt64(TcpSettings().tlsHandshakeSeconds) * 60, 0x7FFFFFFF));
}

// False when the peer's TLS handshake ran past its time and the peer ended:
// a client that speaks no TLS to a TLS-only port waits for a greeting that
// only comes after the handshake, and the server for a hello that never
// comes.

bool StepPeerHandshakeTimeout(TcpPeer* peer) {
  const SInt32 seconds = TcpSettings().tlsHandshakeSeconds;
  if (!EndpointHandshakeOverdue(peer->endpoint, HandshakeLimitTicks())) return true;
  platform::Logf(platform::LogLevel::kInfo,
                 "client %u.%u.%u.%u: no TLS handshake within %d s: connection closed",
                 unsigned(peer->clientAddress >> 24), unsigned((peer->clientAddress >> 16) & 255),
                 unsigned((peer->clientAddress >> 8) & 255), unsigned(peer->clientAddress & 255),
                 int(seconds));
  ClosePeerConnection(peer);
  return false;
}

// Whether the read side has anything to do: a reader stopped before a
// payload waits for the host, not the socket (and answers without a system
// call); any other reads only what the socket may have.
bool PeerMayRead(TcpPeer* peer) {
  return peer->readState == kTcpReadAwaitReceive || EndpointMayRead(peer->endpoint);
}

// The sides of a connection whose socket showed nothing since the last wait
// are left alone: an idle client costs no system call per pass. The write
// side with nothing queued makes none either; one that waits for room to
// write goes on once the socket shows some. The timers are compares of
// ticks.
SInt32 StepOnePeer(TcpComponentContext* context, TcpPeer* peer) {
  peer->outcome = kTcpStepNothing;
  if (!peer->endpoint) return kTcpStepClosed;
  if (!StepPeerHandshakeTimeout(peer)) return kTcpStepClosed;
  if (EndpointMayWrite(peer->endpoint) && !StepPeerWriteSide(peer)) return kTcpStepClosed;
  if (PeerMayRead(peer) && !StepPeerReadSide(context, peer)) return kTcpStepClosed;
  // A message queued by the reading (none today) or the keepalive goes out
  // in the next step.
  if (!StepPeerKeepalive(peer)) return kTcpStepClosed;
  if (!PeerCleanupPass(peer)) return kTcpStepClosed;
  return peer->outcome;
}

// --- Which peers a pass steps ---

void MarkTcpPeer(TcpComponentContext* context, TcpPeer* peer) {
  if (!context || !peer || peer->marked) return;
  peer->marked = true;
  context->markedPeers.push_back(peer->ref);
}

// A host call gave the channel's peer work for the next step.
void MarkChannelPeer(TcpChannel* channel) { MarkTcpPeer(channel->context, channel->peer); }

void NotePeerDeadline(TcpComponentContext* context, UInt32 deadline) {
  if (context->peerDeadlineSet && SInt32(deadline - context->nextPeerDeadline) >= 0) return;
  context->nextPeerDeadline = deadline;
  context->peerDeadlineSet = true;
}

// After its step: what would make the peer's next step do something that no
// watch announces (bytes already taken from the socket, a keepalive that
// waits to go out, a cleanup, a write that need not wait for room) marks it
// for the next pass; its timers go into the context's earliest deadline.
void NotePeerAfterStep(TcpComponentContext* context, TcpPeer* peer) {
  TcpEndpoint* endpoint = peer->endpoint;
  if (endpoint->watchId < 0) context->unwatchedPeers = true;
  const bool writing =
      peer->writeState != kTcpWriteIdle || peer->firstToSend || peer->keepaliveSending;
  if (endpoint->buffered > 0 || peer->cleanup || (writing && !endpoint->wantWrite) ||
      (peer->keepaliveInterval > 0 && peer->keepaliveStage == kTcpKeepaliveDue) ||
      EndpointSecurePending(endpoint) > 0)
    MarkTcpPeer(context, peer);
  if (peer->keepaliveInterval > 0)
    NotePeerDeadline(context, peer->timeBase + UInt32(peer->keepaliveInterval) + 1);
  if (endpoint->handshakePending)
    NotePeerDeadline(context, endpoint->acceptTick + HandshakeLimitTicks() + 1);
}

// Steps one peer once a pass; false when it ended (it is released then).
bool StepListedPeer(TcpComponentContext* context, TcpPeer* peer, bool* activity) {
  if (peer->steppedInPass == context->peerPass) return true;
  peer->steppedInPass = context->peerPass;
  const SInt32 outcome = StepOnePeer(context, peer);
  if (outcome == kTcpStepActivity) *activity = true;
  if (outcome == kTcpStepClosed) {
    *activity = true;
    UnlinkTcpPeer(context, peer);
    DisposeTcpPeer(peer);
    return false;
  }
  NotePeerAfterStep(context, peer);
  return true;
}

// The message of a channel, from its start (after a merge moved the peer
// onto a new connection).
void RestartChannelSend(TcpChannel* channel) {
  channel->sendPointer = channel->sendBuffer;
  channel->sendCount = channel->bufferedCount;
  if (channel->messageData && channel->placedPayload < channel->messageLength)
    channel->remainderOffset = channel->placedPayload;
}

}  // namespace

void RefuseTcpClient(TcpEndpoint* endpoint) {
  // A fresh socket takes the two words at once: the retries only guard
  // against a peer that stops reading at once.
  constexpr int kRefusalSendRetries = 1000;
  static const UInt8 kZeroWord[4] = {};
  for (int word = 0; word < 2; ++word) {
    int sent = kSocketPending;
    for (int tries = 0; sent == kSocketPending && tries < kRefusalSendRetries; ++tries)
      sent = EndpointSendExactly(endpoint, kZeroWord, sizeof kZeroWord);
    if (sent != kSocketDone) break;
  }
  DisposeTcpEndpoint(endpoint);
}

SInt32 AcceptTcpPeer(TcpComponentContext* context, NetComponentCallBlock* block,
                     TcpEndpoint* endpoint, UInt32 clientAddress, UInt16 clientPort) {
  if (context->peerCount >= TcpSettings().maxPeers) {
    platform::Logf(platform::LogLevel::kWarning,
                   "client %u.%u.%u.%u refused: %d clients are connected already",
                   unsigned(clientAddress >> 24), unsigned((clientAddress >> 16) & 255),
                   unsigned((clientAddress >> 8) & 255), unsigned(clientAddress & 255),
                   int(TcpSettings().maxPeers));
    RefuseTcpClient(endpoint);
    return kNetResultDone;
  }
  auto* peer = new (std::nothrow) TcpPeer;
  TcpObjectId ref = peer ? RegisterTcpObject(peer, TcpObjectKind::kPeer) : 0;
  if (!ref) {
    delete peer;
    DisposeTcpEndpoint(endpoint);
    return kNetErrChannelClosed;
  }
  peer->ref = ref;
  peer->endpoint = endpoint;
  peer->clientAddress = clientAddress;
  peer->socketAddress[1] = UInt8(kTcpFamilyInet);
  platform::WriteBE16(peer->socketAddress + 2, clientPort);
  platform::WriteBE32(peer->socketAddress + 4, clientAddress);
  platform::WriteBE32(peer->greeting, UInt32(kTcpGreetingLength));
  platform::WriteBE32(peer->greeting + 4, UInt32(kTcpProtocolVersion));
  UInt8 nameLength = 0;
  while (nameLength < kTcpServerNameLimit && context->serverName[nameLength]) ++nameLength;
  peer->greeting[8] = nameLength;
  ::BlockMoveData(context->serverName, peer->greeting + 9, nameLength);
  WritePeerBlockHeader(peer->keepaliveHeader, kTcpHeaderKeepalive, 0, 0);
  peer->writeState = kTcpWriteGreeting;
  peer->readState = kTcpReadHeader;
  peer->keepaliveInterval = SInt32(context->keepaliveThird) * 60;
  peer->timeBase = TickCount();
  AppendTcpPeer(context, peer);
  endpoint->ownerRef = ref;
  if (endpoint->watchId < 0) context->unwatchedPeers = true;
  MarkTcpPeer(context, peer);
  block->address = intptr_t(clientAddress);
  block->optionValue = clientPort;
  return kNetResultDone;
}

void StepTcpPeers(TcpComponentContext* context, NetComponentCallBlock* block) {
  bool activity = false;
  ++context->peerPass;
  const bool deadlineDue =
      context->peerDeadlineSet && SInt32(TickCount() - context->nextPeerDeadline) >= 0;
  const bool all = deadlineDue || context->unwatchedPeers ||
                   DroppedEndpointWatches() != context->droppedWatchesSeen;
  std::vector<SInt32>& listed = context->peersToStep;
  listed.clear();
  listed.swap(context->markedPeers);
  for (SInt32 ref : listed)
    if (auto* peer = static_cast<TcpPeer*>(FindTcpObject(ref, TcpObjectKind::kPeer)))
      peer->marked = false;
  if (all) {
    context->peerDeadlineSet = false;
    context->unwatchedPeers = false;
    context->droppedWatchesSeen = DroppedEndpointWatches();
    for (TcpPeer* peer = context->firstPeer; peer;) {
      TcpPeer* next = peer->next;
      StepListedPeer(context, peer, &activity);
      peer = next;
    }
  } else {
    CollectUnquietEndpointOwners(&listed);
    for (SInt32 ref : listed)
      if (auto* peer = static_cast<TcpPeer*>(FindTcpObject(ref, TcpObjectKind::kPeer)))
        StepListedPeer(context, peer, &activity);
  }
  listed.clear();
  block->state = activity ? 1 : 0;
}

SInt32 HandOverTcpChannel(TcpComponentContext* context, NetComponentCallBlock* block) {
  if (context->newChannelCount <= 0) return kNetResultPending;
  for (TcpPeer* peer = context->firstPeer; peer; peer = peer->next) {
    TcpChannel* channel = peer->newChannels;
    if (!channel || !peer->endpoint) continue;
    ForgetNewChannel(channel);
    peer->newChannels = channel->next;
    channel->next = peer->channels;
    peer->channels = channel;
    block->connection = channel->ref;
    block->node = peer->ref;
    return kNetResultDone;
  }
  return kNetResultPending;
}

SInt32 ReceiveTcpMessage(TcpComponentContext*, NetComponentCallBlock* block) {
  TcpChannel* channel = FindChannelOfCall(block);
  if (!channel) return kNetErrChannelClosed;
  if (channel->state == kTcpChannelDead) return kNetErrConnectionFailed;
  TcpPeer* peer = channel->peer;
  // A receive may take a payload the reader waits before, or change the
  // keepalive's interval: the peer's next step sees to both.
  MarkChannelPeer(channel);
  if (peer && TcpGlobals().hostVersion >= kTcpSecurityHostVersion) {
    SInt32 seconds = block->state;
    if (seconds > 0) {
      if (channel->savedKeepalive == 0) channel->savedKeepalive = peer->keepaliveInterval / 60;
      peer->keepaliveInterval = seconds * 60;
      peer->timeBase = TickCount();
      peer->keepaliveStage = kTcpKeepaliveIdle;
    } else if (seconds == 0 && channel->savedKeepalive != 0) {
      peer->keepaliveInterval = channel->savedKeepalive * 60;
      peer->timeBase = TickCount();
      peer->keepaliveStage = kTcpKeepaliveIdle;
      channel->savedKeepalive = 0;
    }
  }
  if (channel->state != kTcpChannelIdle) return kNetErrReceiveBusy;
  TcpQueuedMessage* first = channel->firstMessage;
  bool stillArriving = first == channel->lastMessage && channel->receiveIncomplete == 1;
  if (first && !stillArriving) {
    SInt32 result = kNetErrLengthMismatch;
    // A receive without a buffer takes the message and drops it.
    const bool discards = block->data == nullptr;
    if (first->length == block->length &&
        (first->buffer || first->length == 0 || (discards && !first->mismatched))) {
      if (!discards) ::BlockMoveData(first->buffer, block->data, first->length);
      result = kNetResultDone;
    }
    DropFirstQueuedMessage(channel);
    return result;
  }
  channel->state = kTcpChannelReceivePending;
  channel->pending = block;
  return kNetResultPending;
}

SInt32 SendTcpMessage(TcpComponentContext*, NetComponentCallBlock* block) {
  TcpChannel* channel = FindChannelOfCall(block);
  if (!channel) return kNetErrChannelClosed;
  if (channel->state == kTcpChannelDead) return kNetErrConnectionFailed;
  bool shortBuffered =
      channel->state == kTcpChannelSendPending && channel->sendPhase == kTcpSendShortBuffered;
  if ((channel->state != kTcpChannelIdle && !shortBuffered) || block->length < 0 ||
      (!block->data && block->length > 0))
    return kNetErrChannelClosed;
  SInt32 prefix = shortBuffered ? channel->sendCount : 0;
  UInt8* header = channel->sendBuffer + prefix;
  WritePeerBlockHeader(header, kTcpHeaderData, channel->channelId, block->length);
  SInt32 room = kTcpSendBufferSize - prefix - kTcpHeaderLength;
  SInt32 placed = block->length < room ? block->length : room;
  if (placed > 0) ::BlockMoveData(block->data, header + kTcpHeaderLength, placed);
  channel->remainderOffset = placed < block->length ? placed : 0;
  channel->placedPayload = placed;
  channel->sendPointer = channel->sendBuffer;
  channel->sendCount = prefix + kTcpHeaderLength + placed;
  channel->bufferedCount = channel->sendCount;
  channel->messageData = static_cast<const UInt8*>(block->data);
  channel->messageLength = block->length;
  channel->sendPhase = kTcpSendMessage;
  channel->state = kTcpChannelSendPending;
  channel->pending = block;
  AppendToSendQueue(channel->peer, channel);
  MarkChannelPeer(channel);
  return kNetResultPending;
}

SInt32 QueueTcpShortMessage(TcpComponentContext*, NetComponentCallBlock* block) {
  TcpChannel* channel = FindChannelOfCall(block);
  if (!channel) return kNetErrChannelClosed;
  if (channel->state == kTcpChannelDead) return kNetErrConnectionFailed;
  if (channel->state != kTcpChannelIdle || block->length < 0 ||
      block->length >= kNetShortMessageLimit || (!block->data && block->length > 0))
    return kNetErrChannelClosed;
  WritePeerBlockHeader(channel->sendBuffer, kTcpHeaderData, channel->channelId, block->length);
  if (block->length > 0)
    ::BlockMoveData(block->data, channel->sendBuffer + kTcpHeaderLength, block->length);
  channel->sendPointer = channel->sendBuffer;
  channel->sendCount = kTcpHeaderLength + block->length;
  channel->bufferedCount = channel->sendCount;
  channel->sendPhase = kTcpSendShortBuffered;
  channel->state = kTcpChannelSendPending;
  return kNetResultDone;
}

SInt32 CloseTcpChannel(TcpComponentContext*, NetComponentCallBlock* block) {
  TcpChannel* channel = FindChannelOfCall(block);
  if (!channel) return kNetErrChannelClosed;
  TcpPeer* peer = channel->peer;
  if (channel->state == kTcpChannelDead || !peer) {
    ReleasePeerChannel(channel);
    return kNetResultDone;
  }
  // Whatever call was pending, the host no longer waits for it.
  DetachReceiveBuffer(channel);
  channel->pending = nullptr;
  DropQueuedMessages(channel);
  MarkChannelPeer(channel);
  bool writing = peer->writeChannel == channel;
  if (channel->state == kTcpChannelClosedByClient) {
    channel->channelId = 0;
    channel->state = kTcpChannelClosed;
    channel->sendPhase = kTcpSendNone;
    peer->cleanup = true;
    if (!writing) return kNetResultDone;
    // Its message is still going out from the host's data: the close waits.
    channel->state = kTcpChannelClosePending;
    channel->pending = block;
    return kNetResultPending;
  }
  channel->state = kTcpChannelClosePending;
  channel->pending = block;
  if (writing) {
    channel->closeAfterWrite = true;
    return kNetResultPending;
  }
  WritePeerBlockHeader(channel->sendBuffer, kTcpHeaderClose, channel->channelId, 0);
  channel->sendPointer = channel->sendBuffer;
  channel->sendCount = kTcpHeaderLength;
  channel->bufferedCount = kTcpHeaderLength;
  channel->remainderOffset = 0;
  channel->sendPhase = kTcpSendCloseHeader;
  AppendToSendQueue(peer, channel);
  return kNetResultPending;
}

SInt32 MergeTcpPeer(TcpComponentContext* context, NetComponentCallBlock* block) {
  if (!TcpSettings().mergeReopened) return 0;
  auto* peer = static_cast<TcpPeer*>(FindTcpObject(TcpObjectId(block->node), TcpObjectKind::kPeer));
  if (!peer || !peer->reopened || !peer->endpoint) return 0;
  TcpPeer* older = context->firstPeer;
  while (older && (older == peer || older->clientAddress != peer->clientAddress))
    older = older->next;
  if (!older) return 0;
  // The older peer goes on over the new connection; what was part sent on
  // its old one goes again from the start.
  if (older->endpoint) DisposeTcpEndpoint(older->endpoint);
  older->endpoint = peer->endpoint;
  peer->endpoint = nullptr;
  older->keepaliveSending = false;
  if (TcpChannel* writing = older->writeChannel) {
    older->writeChannel = nullptr;
    RestartChannelSend(writing);
    writing->nextToSend = older->firstToSend;
    older->firstToSend = writing;
    if (!older->lastToSend) older->lastToSend = writing;
    writing->queued = true;
  }
  older->writeState =
      peer->writeState == kTcpWriteGreeting ? SInt16(kTcpWriteGreeting) : SInt16(kTcpWriteIdle);
  ::BlockMoveData(peer->greeting, older->greeting, kTcpGreetingLength);
  // The reader continues where the new peer's stopped; a payload for one of
  // the new peer's channels is read into nothing.
  ::BlockMoveData(peer->header, older->header, kTcpHeaderLength);
  older->skipBytes = peer->skipBytes;
  older->readLength = peer->readLength;
  if (older->readMessage) {
    older->readMessage = nullptr;
    older->readBuffer = nullptr;
  }
  older->readChannel = nullptr;
  older->readState =
      peer->readState == kTcpReadAwaitReceive ? SInt16(kTcpReadPayload) : peer->readState;
  if (older->readState == kTcpReadGreeting) older->readState = kTcpReadHeader;
  older->reopened = false;
  older->endpoint->ownerRef = older->ref;
  NotePeerActivity(older);
  MarkTcpPeer(context, older);
  UnlinkTcpPeer(context, peer);
  DisposeTcpPeerWholly(peer);
  DisposeTcpPeer(peer);
  return 1;
}

SInt32 GetTcpClientAddress(TcpComponentContext*, NetComponentCallBlock* block) {
  TcpChannel* channel = FindChannelOfCall(block);
  if (channel && channel->peer) block->optionValue = SInt32(channel->peer->clientAddress);
  return kNetResultDone;
}

TcpEndpoint* TcpChannelEndpoint(TcpComponentContext*, SInt32 connection) {
  auto* channel = static_cast<TcpChannel*>(FindTcpObject(connection, TcpObjectKind::kChannel));
  return channel && channel->peer ? channel->peer->endpoint : nullptr;
}

void ReleaseTcpPeers(TcpComponentContext* context) {
  context->markedPeers.clear();
  while (TcpPeer* peer = context->firstPeer) {
    UnlinkTcpPeer(context, peer);
    DisposeTcpPeer(peer);
  }
  for (TcpChannel** link = &OrphanChannels().first; *link;) {
    TcpChannel* channel = *link;
    if (channel->context != context) {
      link = &channel->next;
      continue;
    }
    *link = channel->next;
    DisposePeerChannel(channel);
  }
}

void ResetTcpPeersForTests() {
  while (TcpChannel* channel = OrphanChannels().first) {
    OrphanChannels().first = channel->next;
    DisposePeerChannel(channel);
  }
}

}  // namespace server

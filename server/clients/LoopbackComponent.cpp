/*
 * Serves network call blocks from in-memory queues, with ordinary functions playing the client's
 * side of each connection. The server's calls enter through LoopbackComponentEntry, which checks
 * the block, presets a result of 0 and passes it to a channel or stream handler. A call that can't
 * finish yet is marked pending and its block pointer is parked in the channel or stream, until a
 * poll or idle call steps the queues and writes the result. Channels carry whole messages, streams
 * carry bytes, and both live in one shared state that an initialise call must hand out before
 * other calls are accepted.
 */
#include "server/clients/LoopbackComponent.h"

#include <cstring>
#include <deque>
#include <map>

namespace server {

namespace {

// A length byte comes first, then the text: 8 for the eight letters of Loopback.
constexpr unsigned char kLoopbackName[] = "\x08Loopback";
constexpr SInt32 kLoopbackClientAddress = 0x7F000001;  // 127.0.0.1

// One message connection. Entries stay in the map after both sides have closed, so queued replies
// and the closed flags can still be read until the state is reset.
struct LoopbackChannel {
  SInt32 client = 0;
  std::deque<std::vector<UInt8>> inbound;   // client to server
  std::deque<std::vector<UInt8>> outbound;  // server to client
  std::vector<UInt8> shortPart;             // sent with the next send
  // Kept apart from shortPart because an empty short part still counts as a message to send.
  bool hasShortPart = false;
  bool clientClosed = false;
  bool serverClosed = false;
  // The three slots point at blocks owned by the caller and are null when no such call is waiting.
  // A parked block must stay alive until its result is set, because the step writes through the
  // pointer.
  NetComponentCallBlock* receive = nullptr;
  NetComponentCallBlock* send = nullptr;
  NetComponentCallBlock* close = nullptr;
  // The state field of the last receive call: its time-out in seconds.
  SInt32 lastReceiveTimeout = 0;
};

// One byte connection. Unlike a channel it has no slot for writes or closes, since those finish at
// once even in deferred mode.
struct LoopbackStream {
  bool secure = false;
  SInt32 clientAddress = 0;
  std::deque<std::string> arrivals;  // client to server, in the pieces sent
  std::string output;                // server to client
  bool clientClosed = false;
  bool serverClosed = false;
  NetComponentCallBlock* read = nullptr;
  // Lengths as the server asked for them, before a served read overwrites the block's length with
  // the count delivered.
  std::vector<SInt32> readLengths;
  std::vector<SInt32> writeLengths;
};

struct LoopbackState {
  SInt16 key = kNetBuiltInKey;
  bool initialised = false;
  bool deferred = false;
  bool published = false;
  std::string publishedName;
  SInt32 nextChannel = 1;
  SInt32 nextClient = 1;
  std::map<SInt32, LoopbackChannel> channels;
  std::vector<SInt32> newChannels;  // newest last; handed over from the back
  // Only the presence of a client number matters; the stored bool is not read.
  std::map<SInt32, bool> droppedClients;
  std::map<SInt32, SInt32> options;
  std::map<SInt32, LoopbackStream> streams;
  std::deque<SInt32> waitingStreams;  // connected, not yet accepted
  bool listenersStarted = false;
  SInt32 calls[kNetCallTypeCount] = {};
  SInt32 lastDepth = 0;
};

// Built on first use and kept at one address for the life of the process. That address doubles as
// the instance value which later calls must carry.
LoopbackState& Loop() {
  static LoopbackState state;
  return state;
}

LoopbackChannel* FindLoopChannel(SInt32 id) {
  auto it = Loop().channels.find(id);
  return it == Loop().channels.end() ? nullptr : &it->second;
}

bool LoopClientDropped(SInt32 client) { return Loop().droppedClients.count(client) != 0; }

// Puts a stored short part in front as a message of its own, then copies the block's data. A short
// part of 3 bytes followed by a send of 20 gives the client two messages, of 3 and 20 bytes.
void QueueReply(LoopbackChannel* ch, const NetComponentCallBlock* block) {
  if (ch->hasShortPart) {
    ch->outbound.push_back(std::move(ch->shortPart));
    // A moved-from vector has no promised content, so it is emptied explicitly.
    ch->shortPart.clear();
    ch->hasShortPart = false;
  }
  const auto* bytes = static_cast<const UInt8*>(block->data);
  ch->outbound.emplace_back(bytes, bytes + block->length);
}

// Takes the next message into a receive: 0, or -10033 (the message is gone)
// when the lengths differ.
SInt32 DeliverLoopMessage(LoopbackChannel* ch, NetComponentCallBlock* block) {
  std::vector<UInt8> message = std::move(ch->inbound.front());
  ch->inbound.pop_front();
  // The receiver must know the exact size: a 12-byte message met by a 10-byte receive copies
  // nothing.
  if (SInt32(message.size()) != block->length) return kNetErrLengthMismatch;
  // A receive without a buffer drops the message.
  if (!message.empty() && block->data != nullptr)
    std::memcpy(block->data, message.data(), message.size());
  return 0;
}

// Finishes what can be finished; true when anything moved.
bool StepLoopChannels() {
  bool moved = false;
  for (auto& [id, ch] : Loop().channels) {
    const bool dropped = LoopClientDropped(ch.client);
    if (ch.receive != nullptr) {
      // Checked ahead of the queue, so messages still waiting from a dropped client are not
      // delivered.
      if (dropped) {
        ch.receive->result = kNetErrConnectionFailed;
      } else if (!ch.inbound.empty()) {
        // Tested before clientClosed, so what the client sent before closing still arrives; only
        // an empty queue reports the close.
        ch.receive->result = DeliverLoopMessage(&ch, ch.receive);
      } else if (ch.clientClosed) {
        ch.receive->result = kNetErrChannelClosed;
      } else {
        continue;
      }
      ch.receive = nullptr;
      moved = true;
    }
    if (ch.send != nullptr) {
      if (dropped) {
        ch.send->result = kNetErrConnectionFailed;
      } else {
        QueueReply(&ch, ch.send);
        ch.send->result = 0;
      }
      ch.send = nullptr;
      moved = true;
    }
    if (ch.close != nullptr) {
      ch.close->result = 0;
      ch.close = nullptr;
      moved = true;
    }
  }
  return moved;
}

void LoopReceive(NetComponentCallBlock* block) {
  LoopbackChannel* ch = FindLoopChannel(SInt32(block->connection));
  // Recorded before the checks below, so a refused receive updates it too.
  if (ch != nullptr) ch->lastReceiveTimeout = block->state;
  if (ch == nullptr || ch->serverClosed) {
    block->result = kNetErrChannelClosed;
  } else if (ch->receive != nullptr) {
    // There is one receive slot per channel; a second block would overwrite the first, which would
    // then get no result.
    block->result = kNetErrReceiveBusy;
  } else if (LoopClientDropped(ch->client)) {
    block->result = kNetErrConnectionFailed;
  } else if (!ch->inbound.empty()) {
    block->result = DeliverLoopMessage(ch, block);
  } else if (ch->clientClosed) {
    block->result = kNetErrChannelClosed;
  } else {
    block->result = kNetResultPending;
    ch->receive = block;
  }
}

void LoopSend(NetComponentCallBlock* block) {
  LoopbackChannel* ch = FindLoopChannel(SInt32(block->connection));
  // A client's close refuses sends at once, whereas receives go on until the queue is empty.
  if (ch == nullptr || ch->serverClosed || ch->clientClosed) {
    block->result = kNetErrChannelClosed;
  } else if (LoopClientDropped(ch->client)) {
    block->result = kNetErrConnectionFailed;
  } else if (Loop().deferred) {
    block->result = kNetResultPending;
    // The data is copied only when the step runs, so the caller's buffer must stay unchanged until
    // the result leaves pending.
    ch->send = block;
  } else {
    // The result stays at the 0 set by the entry function.
    QueueReply(ch, block);
  }
}

void LoopShortPart(NetComponentCallBlock* block) {
  LoopbackChannel* ch = FindLoopChannel(SInt32(block->connection));
  if (ch == nullptr || ch->serverClosed) {
    block->result = kNetErrChannelClosed;
  } else if (block->length < 0 || block->length >= kNetShortMessageLimit) {
    block->result = kNetErrFailed;
  } else {
    const auto* bytes = static_cast<const UInt8*>(block->data);
    // Replaces a short part that has not gone out yet; only the latest one travels with the next
    // send.
    ch->shortPart.assign(bytes, bytes + block->length);
    ch->hasShortPart = true;
  }
}

void LoopClose(NetComponentCallBlock* block) {
  LoopbackChannel* ch = FindLoopChannel(SInt32(block->connection));
  if (ch == nullptr || ch->serverClosed) {
    block->result = kNetErrChannelClosed;
    return;
  }
  // Set at once even when the close itself is deferred, so new calls on the channel are refused
  // meanwhile. A send already parked keeps its slot, and the step finishes it before the close.
  ch->serverClosed = true;
  if (ch->receive != nullptr) {
    ch->receive->result = kNetErrChannelClosed;
    ch->receive = nullptr;
  }
  if (Loop().deferred) {
    block->result = kNetResultPending;
    ch->close = block;
  }
}

void LoopPoll(NetComponentCallBlock* block) {
  // This length value turns a poll into a different request, answered without stepping the queues
  // or handing over a channel.
  if (block->length == kNetMergeLength) {
    // Never merges: every re-opened connection gets a process of its own.
    block->result = 0;
    return;
  }
  bool moved = StepLoopChannels();
  // Pending here means no new channel was found. Calls finished by the step are reported through
  // the state field instead.
  block->result = kNetResultPending;
  auto& fresh = Loop().newChannels;
  if (!fresh.empty()) {
    // With channels 1 and 2 opened in that order, the first poll returns 2 and the next returns 1.
    const SInt32 id = fresh.back();
    fresh.pop_back();
    block->connection = id;
    block->node = Loop().channels[id].client;
    block->address = kLoopbackClientAddress;
    block->result = 0;
    moved = true;
  }
  if (moved) block->state = kNetActivityState;
}

void LoopOption(NetComponentCallBlock* block, bool set) {
  auto& options = Loop().options;
  // Reading this option gives the fixed loopback address even if a value was stored under the same
  // code.
  if (block->optionCode == kNetOptionClientAddress && !set) {
    block->optionValue = kLoopbackClientAddress;
  } else if (set) {
    options[block->optionCode] = block->optionValue;
  } else if (auto it = options.find(block->optionCode); it != options.end()) {
    block->optionValue = it->second;
  } else {
    // Among them 'cryp': the loopback secures nothing itself.
    block->result = kNetErrUnknownOption;
  }
}

LoopbackStream* FindLoopStream(intptr_t id) {
  auto it = Loop().streams.find(SInt32(id));
  return it == Loop().streams.end() ? nullptr : &it->second;
}

size_t ArrivedBytes(const LoopbackStream& st) {
  size_t n = 0;
  for (const std::string& piece : st.arrivals) n += piece.size();
  return n;
}

// Moves count bytes of the arrivals into data.
void TakeArrived(LoopbackStream* st, UInt8* data, size_t count) {
  while (count > 0) {
    std::string& piece = st->arrivals.front();
    const size_t n = piece.size() < count ? piece.size() : count;
    std::memcpy(data, piece.data(), n);
    piece.erase(0, n);
    if (piece.empty()) st->arrivals.pop_front();
    data += n;
    count -= n;
  }
}

// Serves a read when the bytes allow: true when it ended (result set).
bool ServeStreamRead(LoopbackStream* st, NetComponentCallBlock* block) {
  auto* data = static_cast<UInt8*>(block->data);
  const SInt32 length = block->length;
  const size_t arrived = ArrivedBytes(*st);
  size_t count = 0;
  if (length > 0 && arrived >= size_t(length)) {
    count = size_t(length);
  } else if (length < 0 && !st->arrivals.empty()) {
    const size_t piece = st->arrivals.front().size();
    // Widened before negating, because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    count = piece < size_t(-SInt64(length)) ? piece : size_t(-SInt64(length));
  } else if (length == 0 && arrived > 0) {
    // The pieces are joined for the search because a line may be split across several of them.
    std::string all;
    for (const std::string& p : st->arrivals) all += p;
    const size_t lf = all.find('\n');
    if (lf != all.npos) count = lf + 1;
  }
  if (count == 0) {
    // With the client still open the read can wait. After its close no full request can be met, so
    // the read fails, and any bytes that fell short stay queued for a smaller read.
    if (!st->clientClosed) return false;
    block->result = kNetErrConnectionFailed;
    return true;
  }
  TakeArrived(st, data, count);
  // Tells the caller how much arrived, replacing the requested length and its mode.
  block->length = SInt32(count);
  block->result = 0;
  return true;
}

bool StepLoopStreams() {
  bool moved = false;
  for (auto& [id, st] : Loop().streams)
    if (st.read != nullptr && ServeStreamRead(&st, st.read)) {
      st.read = nullptr;
      moved = true;
    }
  return moved;
}

void LoopStreamCall(NetComponentCallBlock* block) {
  LoopbackState& lp = Loop();
  switch (block->callType) {
    case kNetCallAcceptStream: {
      // Zero means no stream is waiting. It can't be mistaken for a stream, since ids start at 1.
      block->connection = block->node = 0;
      block->address = 0;
      if (lp.waitingStreams.empty()) break;
      const SInt32 id = lp.waitingStreams.front();
      lp.waitingStreams.pop_front();
      // Static because the block keeps a pointer to it after the return. The literal is split so
      // that the hex escape ends after 09; joined, it would swallow the digits of the address.
      static unsigned char local[] =
          "\x09"
          "127.0.0.1";
      block->connection = block->node = id;
      block->address = lp.streams[id].clientAddress;
      block->text = local;
      break;
    }
    case kNetCallPollStreams:
      block->result = 1;
      if (StepLoopStreams()) block->state = kNetActivityState;
      break;
    case kNetCallCloseStream:
      if (LoopbackStream* st = FindLoopStream(block->connection)) {
        st->serverClosed = true;
        // A parked read must be ended here, or its caller would go on waiting on a stream the
        // server has closed.
        if (st->read != nullptr) {
          st->read->result = kNetErrConnectionFailed;
          st->read = nullptr;
        }
      }
      break;
    case kNetCallReadStream: {
      LoopbackStream* st = FindLoopStream(block->connection);
      if (st == nullptr || st->serverClosed) {
        block->result = kNetErrConnectionFailed;
      } else if (st->read != nullptr) {
        block->result = kNetErrReceiveBusy;
      } else {
        st->readLengths.push_back(block->length);
        if (!ServeStreamRead(st, block)) {
          block->result = kNetResultPending;
          st->read = block;
        }
      }
      break;
    }
    case kNetCallWriteStream: {
      LoopbackStream* st = FindLoopStream(block->connection);
      if (st == nullptr || st->serverClosed || st->clientClosed) {
        block->result = kNetErrConnectionFailed;
      } else {
        st->writeLengths.push_back(block->length);
        st->output.append(static_cast<const char*>(block->data), size_t(block->length));
      }
      break;
    }
    case kNetCallStartWebListeners: lp.listenersStarted = true; break;
    case kNetCallStopWebListeners: lp.listenersStarted = false; break;
    case kNetCallStreamSecurity: {
      const LoopbackStream* st = FindLoopStream(block->connection);
      // An unknown stream gives result 1 and value 0, which keeps it apart from a known plain
      // stream with result 0 and value 0.
      block->result = st == nullptr ? 1 : 0;
      block->optionValue = st != nullptr && st->secure ? 1 : 0;
      break;
    }
    default: break;
  }
}

}  // namespace

// Dispatches one call. A type out of range, or an instance that does not match on anything but
// initialise, returns with the block untouched and is not counted.
void LoopbackComponentEntry(NetComponentCallBlock* block, int32_t depth) {
  LoopbackState& st = Loop();
  const SInt32 type = block->callType;
  if (type < 0 || type >= kNetCallTypeCount) return;
  if (type != kNetCallInitialise && block->instance != &st) return;
  ++st.calls[type];
  st.lastDepth = depth;
  // Handlers rely on this preset and write the result only for other outcomes.
  block->result = 0;
  switch (type) {
    case kNetCallInitialise:
      st.initialised = true;
      block->instance = &st;
      block->name = const_cast<unsigned char*>(kLoopbackName);
      block->optionCode = kNetNewContextCode;
      block->optionValue = st.key;
      break;
    case kNetCallIdle:
      // Left at 42 when nothing happened.
      if (StepLoopChannels() || StepLoopStreams() || !st.newChannels.empty())
        block->state = kNetActivityState;
      break;
    case kNetCallDeinitialise:
      // Ends the parked channel calls with a failure and forgets their blocks, so that a later
      // step does not write to memory the caller may have released.
      for (auto& [id, ch] : st.channels)
        for (NetComponentCallBlock** pending : {&ch.receive, &ch.send, &ch.close})
          if (*pending != nullptr) {
            (*pending)->result = kNetErrConnectionFailed;
            *pending = nullptr;
          }
      st.initialised = false;
      block->instance = nullptr;
      break;
    case kNetCallPublish:
      st.published = true;
      // The first byte is the length and the text follows it, so the name needs no terminator.
      st.publishedName.assign(reinterpret_cast<const char*>(block->name + 1), block->name[0]);
      break;
    case kNetCallUnpublish:
      st.published = false;
      st.publishedName.clear();
      break;
    case kNetCallPoll: LoopPoll(block); break;
    case kNetCallClose: LoopClose(block); break;
    case kNetCallReceive: LoopReceive(block); break;
    case kNetCallSend: LoopSend(block); break;
    case kNetCallSetOption:
    case kNetCallGetOption: LoopOption(block, type == kNetCallSetOption); break;
    case kNetCallSendShort: LoopShortPart(block); break;
    case kNetCallAcceptStream:
    case kNetCallPollStreams:
    case kNetCallCloseStream:
    case kNetCallReadStream:
    case kNetCallWriteStream:
    case kNetCallStartWebListeners:
    case kNetCallStopWebListeners:
    case kNetCallStreamSecurity: LoopStreamCall(block); break;
    default: block->result = kNetErrFailed; break;
  }
}

// The key is handed over during initialise, so it must be set before that call to have an effect
// on it.
void SetLoopbackKey(SInt16 key) { Loop().key = key; }

SInt32 OpenLoopbackChannel(SInt32 client) {
  LoopbackState& st = Loop();
  const SInt32 id = st.nextChannel++;
  // Zero draws a fresh client number. Passing the number of an existing client gives it a second
  // channel, and dropping that client then affects both.
  st.channels[id].client = client != 0 ? client : st.nextClient++;
  st.newChannels.push_back(id);
  return id;
}

SInt32 LoopbackClientOf(SInt32 channel) {
  const LoopbackChannel* ch = FindLoopChannel(channel);
  return ch != nullptr ? ch->client : 0;
}

void SendLoopbackMessage(SInt32 channel, const std::vector<UInt8>& message) {
  if (LoopbackChannel* ch = FindLoopChannel(channel)) ch->inbound.push_back(message);
}

// Returns false only for an unknown channel or an empty queue; a zero-length reply returns true
// with an empty vector.
bool ReadLoopbackReply(SInt32 channel, std::vector<UInt8>* message) {
  LoopbackChannel* ch = FindLoopChannel(channel);
  if (ch == nullptr || ch->outbound.empty()) return false;
  *message = std::move(ch->outbound.front());
  ch->outbound.pop_front();
  return true;
}

// Channels and streams draw ids from one counter, so an id matches at most one of the two lookups.
void CloseLoopbackChannel(SInt32 channel) {
  if (LoopbackChannel* ch = FindLoopChannel(channel)) ch->clientClosed = true;
  if (LoopbackStream* st = FindLoopStream(channel)) st->clientClosed = true;
}

// Lasts until the state is reset, and also applies to channels opened later for the same client.
void DropLoopbackClient(SInt32 client) { Loop().droppedClients[client] = true; }

bool LoopbackChannelClosedByServer(SInt32 channel) {
  const LoopbackChannel* ch = FindLoopChannel(channel);
  // A deferred close counts only once a step has completed it, although the server is refused
  // further calls before that.
  return ch != nullptr && ch->serverClosed && ch->close == nullptr;
}

SInt32 LoopbackLastReceiveTimeout(SInt32 channel) {
  const LoopbackChannel* ch = FindLoopChannel(channel);
  return ch != nullptr ? ch->lastReceiveTimeout : 0;
}

bool LoopbackReceivePending(SInt32 channel) {
  const LoopbackChannel* ch = FindLoopChannel(channel);
  return ch != nullptr && ch->receive != nullptr;
}

// Affects sends and closes made from now on; those already parked still wait for a step.
void SetLoopbackDeferred(bool deferred) { Loop().deferred = deferred; }

SInt32 LoopbackCallCount(SInt32 callType) {
  return callType >= 0 && callType < kNetCallTypeCount ? Loop().calls[callType] : 0;
}

SInt32 LoopbackLastDepth() { return Loop().lastDepth; }
bool LoopbackPublished() { return Loop().published; }
std::string LoopbackPublishedName() { return Loop().publishedName; }

// Reads what the server stored with the set-option call, including a client address value that the
// get-option call would not return.
SInt32 LoopbackOption(SInt32 code, SInt32 fallback) {
  auto it = Loop().options.find(code);
  return it == Loop().options.end() ? fallback : it->second;
}

SInt32 OpenLoopbackWebStream(bool secure, SInt32 clientAddress) {
  LoopbackState& st = Loop();
  // Shares the counter with channels: after channel 1, the first stream gets id 2.
  const SInt32 id = st.nextChannel++;
  LoopbackStream& stream = st.streams[id];
  stream.secure = secure;
  stream.clientAddress = clientAddress;
  st.waitingStreams.push_back(id);
  return id;
}

void SendLoopbackStreamBytes(SInt32 stream, std::string_view bytes) {
  if (LoopbackStream* st = FindLoopStream(stream)) st->arrivals.emplace_back(bytes);
}

// Hands over the output gathered since the last call and leaves the stream empty, so successive
// calls return successive parts.
std::string TakeLoopbackStreamOutput(SInt32 stream) {
  LoopbackStream* st = FindLoopStream(stream);
  if (st == nullptr) return {};
  std::string out = std::move(st->output);
  st->output.clear();
  return out;
}

std::vector<SInt32> LoopbackStreamReadLengths(SInt32 stream) {
  const LoopbackStream* st = FindLoopStream(stream);
  return st != nullptr ? st->readLengths : std::vector<SInt32>{};
}

std::vector<SInt32> LoopbackStreamWriteLengths(SInt32 stream) {
  const LoopbackStream* st = FindLoopStream(stream);
  return st != nullptr ? st->writeLengths : std::vector<SInt32>{};
}

bool LoopbackStreamClosedByServer(SInt32 stream) {
  const LoopbackStream* st = FindLoopStream(stream);
  return st != nullptr && st->serverClosed;
}

bool LoopbackWebListenersStarted() { return Loop().listenersStarted; }

// Assigns into the same object, so an instance pointer handed out earlier still matches. Parked
// blocks are forgotten without a result, and the key returns to its default, so a custom key must
// be set again afterwards.
void ResetLoopbackComponent() { Loop() = LoopbackState{}; }

}  // namespace server

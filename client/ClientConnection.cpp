/*
 * Runs one TCP connection, with TLS if asked, as a non-blocking state machine that Pump moves
 * forward a step at a time. The state goes from idle through connecting, and securing under TLS,
 * to greeting and ready, and ends in closed. Received bytes pass from ReadInput to Consume, which
 * cuts them into greeting, headers and payloads and queues finished messages on their channels.
 * Outgoing blocks collect in one buffer that WriteOutput sends once the state is ready. UseTls
 * must come before Connect or Adopt, and nothing here locks, so calls must not overlap between
 * threads.
 */
#include "client/ClientConnection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Endian.h"

namespace q7client {

namespace {

// Bytes read from the socket per call, and calls per step, so that a server
// that floods us cannot keep one step from returning.
constexpr size_t kReadChunk = 32 * 1024;
// Eight reads of 32 KiB limit one step to 256 KiB of input.
constexpr int kReadsPerStep = 8;
// What a message's buffer is first given, so that a header alone never makes
// us hold what it announces.
constexpr size_t kInitialReserve = 64 * 1024;

// Linux releases the descriptor even when close reports EINTR: one call.
void CloseSocketOnce(int socket) { (void)::close(socket); }

}  // namespace

// The keepalive interval is copied out of the limits because a server may lower it later.
ClientConnection::ClientConnection(ConnectionLimits limits)
    : limits_(limits), keepaliveTicks_(limits.keepaliveTicks) {}

ClientConnection::~ClientConnection() {
  if (socket_ >= 0) CloseSocketOnce(socket_);
}

// True means that the attempt has begun, not that a server answered; Pump finishes it. Only an
// idle object can connect, so after a close a new one is needed. The address must be numeric IPv4,
// since inet_pton resolves no names.
bool ClientConnection::Connect(const std::string& dottedAddress, UInt16 port) {
  if (state_ != ConnectionState::kIdle) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, dottedAddress.c_str(), &address.sin_addr) != 1) {
    Close(CloseReason::kConnectFailed);
    return false;
  }
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    Close(CloseReason::kConnectFailed);
    return false;
  }
  // Headers are small and every request waits for its reply: no Nagle delay.
  int on = 1;
  (void)setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // On failure StartTls has already closed the connection and recorded the reason.
  if (tlsOptions_ && !StartTls(dottedAddress)) return false;
  // This start time is not renewed when the TCP connection stands, so one time limit covers
  // connecting and the TLS handshake together.
  connectStart_ = TickCount();
  // A connect that succeeds at once never passes through FinishConnect, so the same change of
  // state is made here.
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    state_ = tls_ ? ConnectionState::kSecuring : ConnectionState::kGreeting;
    NoteActivity();
    return true;
  }
  // After EINTR the kernel carries on with the attempt in the background, just as with
  // EINPROGRESS, so connect is not called again.
  if (errno == EINPROGRESS || errno == EINTR) {
    state_ = ConnectionState::kConnecting;
    return true;
  }
  Close(CloseReason::kConnectFailed);
  return false;
}

// Takes over a socket that is already connected and closes it from now on. It is made non-blocking
// because ReadInput reads until nothing is left, which would otherwise hang the step.
void ClientConnection::Adopt(int socket) {
  socket_ = socket;
  (void)fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
  if (tlsOptions_ && !StartTls("")) return;
  connectStart_ = TickCount();
  state_ = tls_ ? ConnectionState::kSecuring : ConnectionState::kGreeting;
  NoteActivity();
}

void ClientConnection::UseTls(TlsClientOptions options) {
  tlsOptions_ = std::make_unique<TlsClientOptions>(std::move(options));
}

bool ClientConnection::StartTls(const std::string& address) {
  TlsClientOptions options = *tlsOptions_;
  // The address stands in as server name only in this local copy; the stored options stay as
  // given.
  if (options.serverName.empty()) options.serverName = address;
  tls_ = std::make_unique<TlsClientStream>();
  if (tls_->Start(socket_, options)) return true;
  // The error text must be fetched before Close, which destroys the TLS stream.
  tlsError_ = tls_->error();
  Close(CloseReason::kTlsFailed);
  return false;
}

void ClientConnection::Disconnect() { Close(CloseReason::kLocal); }

// Ends the connection from any state and may be called again: the first reason stays, so a
// Disconnect after the peer closed still reports the peer. Unsent output is dropped, but the
// channels and their queued messages remain and can still be taken.
void ClientConnection::Close(CloseReason reason) {
  if (tls_) {
    // A close of ours is told to the server inside TLS, as far as the
    // socket takes it now; a broken stream gets nothing more.
    if (reason == CloseReason::kLocal &&
        (state_ == ConnectionState::kGreeting || state_ == ConnectionState::kReady))
      tls_->Shutdown();
    // The fingerprint is saved because it must outlive the stream that is destroyed next.
    if (tlsFingerprint_.empty()) tlsFingerprint_ = tls_->fingerprint();
    tls_.reset();
  }
  tlsWantsWrite_ = false;
  if (socket_ >= 0) CloseSocketOnce(socket_);
  socket_ = -1;
  state_ = ConnectionState::kClosed;
  if (closeReason_ == CloseReason::kNone) closeReason_ = reason;
  output_.clear();
  outputSent_ = 0;
}

void ClientConnection::NoteActivity() { lastActivity_ = TickCount(); }

void ClientConnection::Pump(int timeoutMs) {
  if (socket_ < 0) return;
  const bool connecting = state_ == ConnectionState::kConnecting;
  pollfd watch{socket_, 0, 0};
  // A socket still connecting reports the end of the attempt, good or bad, by becoming writable.
  watch.events = connecting ? POLLOUT : POLLIN;
  // Writability is asked for only with output waiting. An idle socket is nearly always writable,
  // so poll would return at once and the caller would spin.
  if (state_ == ConnectionState::kReady && PendingOutput() > 0) watch.events |= POLLOUT;
  if (tlsWantsWrite_) watch.events |= POLLOUT;
  // Bytes that TLS already decrypted are not the socket's to announce.
  if (tls_ && tls_->HasBufferedInput()) timeoutMs = 0;
  if (::poll(&watch, 1, timeoutMs) < 0 && errno != EINTR) {
    Close(CloseReason::kIoError);
    return;
  }
  // After an interrupted poll revents is still 0, so the connect is not judged yet. If
  // FinishConnect moved the state on, the same step continues below; if it closed, the calls below
  // find nothing to do.
  if (connecting) {
    if (watch.revents != 0) FinishConnect();
    if (state_ == ConnectionState::kConnecting) {
      if (ConnectTimedOut()) Close(CloseReason::kConnectFailed);
      return;
    }
  }
  if (state_ == ConnectionState::kSecuring) {
    ContinueHandshake();
    if (state_ == ConnectionState::kSecuring) {
      if (ConnectTimedOut()) {
        tlsError_ = "the TLS handshake did not finish in time";
        Close(CloseReason::kTlsFailed);
      }
      return;
    }
  }
  // Reading can complete the greeting, which releases held output, or queue a keepalive answer.
  // The second WriteOutput sends these in the same step instead of the next.
  WriteOutput();
  ReadInput();
  KeepAlive();
  WriteOutput();
}

// Pumps until the condition holds, the connection closes or the time is up, and asks the condition
// once more in the last two cases. The steady clock keeps changes of the system time from moving
// the deadline.
bool ClientConnection::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (state_ == ConnectionState::kClosed) return done();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return done();
    // Each wait is at most 50 ms, so the condition is asked regularly even on a silent line: 120
    // ms are spent as about 50, 50 and 20.
    Pump(int(std::min<long long>(left.count(), 50)));
  }
  return true;
}

void ClientConnection::FinishConnect() {
  int error = 0;
  socklen_t size = sizeof error;
  // Being writable only says that the attempt ended; SO_ERROR tells whether it succeeded.
  if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    Close(CloseReason::kConnectFailed);
    return;
  }
  state_ = tls_ ? ConnectionState::kSecuring : ConnectionState::kGreeting;
  NoteActivity();
}

bool ClientConnection::ConnectTimedOut() const {
  // The unsigned difference survives the tick counter wrapping: from 0xFFFFFFF0 to 0x10 it is 32
  // ticks.
  return UInt32(TickCount() - connectStart_) > limits_.connectTimeoutTicks;
}

void ClientConnection::ContinueHandshake() {
  tlsWantsWrite_ = false;
  const TlsStep step = tls_->Handshake();
  // Taken before the result is looked at, so that a refused certificate's fingerprint is kept as
  // well.
  tlsFingerprint_ = tls_->fingerprint();
  switch (step) {
    case TlsStep::kDone:
      state_ = ConnectionState::kGreeting;
      NoteActivity();
      return;
    case TlsStep::kWantRead: return;
    case TlsStep::kWantWrite: tlsWantsWrite_ = true; return;
    case TlsStep::kClosed:
    case TlsStep::kFailed:
      tlsError_ = tls_->error();
      Close(tls_->certificateRefused() ? CloseReason::kTlsRefused : CloseReason::kTlsFailed);
      return;
  }
}

// Output waits until the greeting has shown that a server of ours answered.
void ClientConnection::WriteOutput() {
  while (state_ == ConnectionState::kReady && PendingOutput() > 0) {
    if (tls_) {
      if (!WriteTls()) return;
      continue;
    }
    // MSG_NOSIGNAL turns a write to a vanished peer into an error here instead of a SIGPIPE that
    // would end the process.
    const ssize_t sent =
        ::send(socket_, output_.data() + outputSent_, PendingOutput(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      Close(CloseReason::kIoError);
      return;
    }
    // The socket may take only part: of 100 bytes it may accept 60, and the next round sends the
    // 40 from offset 60.
    outputSent_ += size_t(sent);
    NoteActivity();
  }
  // The buffer is emptied only when everything has gone, so a partial write never shifts the
  // remaining bytes.
  if (PendingOutput() == 0) {
    output_.clear();
    outputSent_ = 0;
  }
}

// One write through TLS; false when nothing more can go now.
bool ClientConnection::WriteTls() {
  size_t sent = 0;
  tlsWantsWrite_ = false;
  switch (tls_->Write(output_.data() + outputSent_, PendingOutput(), &sent)) {
    case TlsStep::kDone:
      outputSent_ += sent;
      NoteActivity();
      return true;
    case TlsStep::kWantRead: return false;
    case TlsStep::kWantWrite: tlsWantsWrite_ = true; return false;
    case TlsStep::kClosed:
      tlsError_ = tls_->error();
      Close(CloseReason::kPeerClosed);
      return false;
    case TlsStep::kFailed:
      tlsError_ = tls_->error();
      Close(CloseReason::kIoError);
      return false;
  }
  return false;
}

// One read through TLS: the bytes read, or 0 when none can be had now (the
// connection closed when the stream ended or broke).
size_t ClientConnection::ReadTls(UInt8* chunk, size_t capacity) {
  size_t got = 0;
  tlsWantsWrite_ = false;
  switch (tls_->Read(chunk, capacity, &got)) {
    case TlsStep::kDone: return got;
    case TlsStep::kWantRead: return 0;
    case TlsStep::kWantWrite: tlsWantsWrite_ = true; return 0;
    case TlsStep::kClosed:
      tlsError_ = tls_->error();
      Close(CloseReason::kPeerClosed);
      return 0;
    case TlsStep::kFailed:
      tlsError_ = tls_->error();
      Close(CloseReason::kIoError);
      return 0;
  }
  return 0;
}

void ClientConnection::ReadInput() {
  UInt8 chunk[kReadChunk];
  // The socket is checked every round because Consume may close the connection over bad input.
  for (int i = 0; i < kReadsPerStep && socket_ >= 0; ++i) {
    if (tls_) {
      const size_t got = ReadTls(chunk, sizeof chunk);
      if (got == 0) return;
      NoteActivity();
      Consume(chunk, got);
      continue;
    }
    const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Close(CloseReason::kIoError);
      return;
    }
    // Zero bytes from recv mean that the peer ended the stream; having no data yet is EAGAIN
    // above.
    if (got == 0) {
      Close(CloseReason::kPeerClosed);
      return;
    }
    NoteActivity();
    Consume(chunk, size_t(got));
  }
}

// Accepts bytes split at any point. Each round takes what the current phase still lacks and leaves
// the rest to the next, so one read may hold several blocks or a piece of one; the members carry
// the progress between calls.
void ClientConnection::Consume(const UInt8* bytes, size_t count) {
  while (count > 0 && state_ != ConnectionState::kClosed) {
    size_t take = 0;
    switch (phase_) {
      case ReadPhase::kGreeting: {
        take = std::min(count, kGreetingLength - partial_);
        std::memcpy(greeting_ + partial_, bytes, take);
        // The old count makes the test below run just once, on the read that crosses byte 8: going
        // from 5 to 15 triggers it, going on from 15 does not.
        const size_t before = partial_;
        partial_ += take;
        // The length and version decide as soon as they are there; a
        // refusal is eight zero bytes and then the end of the stream.
        if (before < 8 && partial_ >= 8) {
          if (std::all_of(greeting_, greeting_ + 8, [](UInt8 b) { return b == 0; })) {
            Close(CloseReason::kRefused);
            return;
          }
          if (platform::ReadBE32(greeting_) != kGreetingLength ||
              platform::ReadBE32(greeting_ + 4) != kProtocolVersion) {
            Close(CloseReason::kBadGreeting);
            return;
          }
        }
        if (partial_ == kGreetingLength) CheckGreeting();
        break;
      }
      case ReadPhase::kHeader:
        take = std::min(count, kBlockHeaderLength - partial_);
        std::memcpy(header_ + partial_, bytes, take);
        partial_ += take;
        if (partial_ == kBlockHeaderLength) {
          // Reset before dispatching, so that the next header starts at its first byte whatever
          // DispatchHeader decides.
          partial_ = 0;
          DispatchHeader();
        }
        break;
      case ReadPhase::kPayload: {
        take = std::min(count, arrivingLength_ - arriving_.size());
        arriving_.insert(arriving_.end(), bytes, bytes + take);
        if (arriving_.size() == arrivingLength_) {
          // The channel is looked up again because CloseChannel may have removed it while the
          // payload was arriving.
          auto found = channels_.find(readChannel_);
          if (found != channels_.end()) {
            found->second.messages.push_back(std::move(arriving_));
          } else {
            // DispatchHeader counted the whole length in advance and CloseChannel gives back only
            // finished messages, so this one is given back here.
            buffered_ -= arrivingLength_;  // closed by us meanwhile
          }
          // The moved-from vector is replaced by an empty one, since the next payload's progress
          // is measured by its size.
          arriving_ = {};
          phase_ = ReadPhase::kHeader;
        }
        break;
      }
      case ReadPhase::kSkip:
        take = size_t(std::min<UInt64>(count, skipRemaining_));
        skipRemaining_ -= take;
        if (skipRemaining_ == 0) phase_ = ReadPhase::kHeader;
        break;
    }
    bytes += take;
    count -= take;
  }
}

void ClientConnection::CheckGreeting() {
  // Byte 8 holds the length of the name, which starts at byte 9. The check keeps the name within
  // its field.
  const UInt8 nameLength = greeting_[8];
  if (nameLength > kMaxServerNameLength) {
    Close(CloseReason::kBadGreeting);
    return;
  }
  serverName_.assign(reinterpret_cast<const char*>(greeting_ + 9), nameLength);
  // Becoming ready also releases the output queued since Connect.
  state_ = ConnectionState::kReady;
  phase_ = ReadPhase::kHeader;
  partial_ = 0;
}

// Reads kind, channel and value from bytes 0, 2 and 4, the last two big-endian. Returning without
// changing the phase means that another header follows directly.
void ClientConnection::DispatchHeader() {
  const UInt8 kind = header_[0];
  const UInt16 id = platform::ReadBE16(header_ + 2);
  const SInt32 value = SInt32(platform::ReadBE32(header_ + 4));
  // One marker byte in place is enough; with none the header is noise and is
  // dropped, and a connection with no channel has nothing worth going on for.
  if (header_[8] != 1 && header_[9] != 2 && header_[10] != 3 && header_[11] != 4) {
    if (channels_.empty()) Close(CloseReason::kBadHeader);
    return;
  }
  switch (kind) {
    case kKeepaliveKind:
      ++keepalivesReceived_;
      // A smaller interval proposed by the server becomes ours; either way
      // the answer shows the server we are alive.
      if (value > 0 && (keepaliveTicks_ == 0 || UInt32(value) < keepaliveTicks_))
        keepaliveTicks_ = UInt32(value);
      // With an interval of 600 ticks, a proposed 300 is taken over and 900 is not; the answer
      // goes out in both cases.
      SendKeepalive();
      return;
    case kCloseChannelKind: {
      auto found = channels_.find(id);
      // The channel is only marked, so messages that arrived before the server closed it can still
      // be taken until CloseChannel removes it.
      if (found != channels_.end()) found->second.closedByServer = true;
      return;
    }
    case kOpenChannelKind:
    case kReopenChannelKind: return;  // the server opens no channels to its clients
    default: break;
  }
  // Every other kind carries the payload its length announces.
  if (value < 0) {
    Close(CloseReason::kBadHeader);
    return;
  }
  auto found = channels_.find(id);
  if (found == channels_.end() || found->second.closedByServer) {
    // A payload nobody wants must still be read past, or its bytes would be taken for the next
    // header.
    skipRemaining_ = UInt64(value);
    if (value > 0) phase_ = ReadPhase::kSkip;
    return;
  }
  // Both limits are tested on the announced length before any of it is stored. The total covers
  // all channels, and the sum is made in 64 bits so that it cannot wrap.
  if (UInt32(value) > limits_.maxMessageBytes ||
      buffered_ + UInt64(value) > limits_.maxBufferedBytes) {
    Close(CloseReason::kTooLarge);
    return;
  }
  buffered_ += UInt64(value);
  // An empty message is complete with its header. Waiting in the payload phase would deliver it
  // only when further bytes came in.
  if (value == 0) {
    found->second.messages.emplace_back();
    return;
  }
  readChannel_ = id;
  arrivingLength_ = size_t(value);
  arriving_.reserve(std::min(arrivingLength_, kInitialReserve));
  phase_ = ReadPhase::kPayload;
}

void ClientConnection::KeepAlive() {
  if (state_ != ConnectionState::kReady || keepaliveTicks_ == 0) return;
  const UInt32 now = TickCount();
  if (UInt32(now - lastActivity_) <= keepaliveTicks_) return;
  SendKeepalive();
  // Noted when queued, not when sent, so that a blocked socket does not collect another keepalive
  // on every step.
  lastActivity_ = now;
}

// Only appends to the output; a later WriteOutput sends it. The closing 1, 2, 3, 4 are the marker
// bytes that DispatchHeader looks for in received headers.
void ClientConnection::QueueHeader(UInt8 kind, UInt16 channel, SInt32 value) {
  UInt8 header[kBlockHeaderLength] = {kind, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  platform::WriteBE16(header + 2, channel);
  platform::WriteBE32(header + 4, UInt32(value));
  output_.insert(output_.end(), header, header + kBlockHeaderLength);
}

void ClientConnection::SendKeepalive() {
  if (state_ == ConnectionState::kClosed || state_ == ConnectionState::kIdle) return;
  // An announced interval takes precedence over the one in use, so the server hears the same value
  // in every later keepalive.
  QueueHeader(kKeepaliveKind, 0, SInt32(announcedTicks_ != 0 ? announcedTicks_ : keepaliveTicks_));
}

void ClientConnection::AnnounceKeepalive(UInt32 ticks) {
  announcedTicks_ = ticks;
  SendKeepalive();
}

// Answers the new channel's number at once, without waiting for the server, or 0 on failure. It
// may be called before the greeting; the header then waits in the output.
UInt16 ClientConnection::OpenChannel(bool reopen) {
  if (state_ == ConnectionState::kClosed || state_ == ConnectionState::kIdle) return 0;
  for (UInt32 tries = 0; tries < 0xFFFF; ++tries) {
    // Numbers run from 1 to 0xFFFF and start over at 1, so 0 stays free to mean failure. A closed
    // channel's number comes up again only after the count has gone round.
    lastChannelId_ = UInt16(lastChannelId_ == 0xFFFF ? 1 : lastChannelId_ + 1);
    if (channels_.count(lastChannelId_)) continue;
    channels_.emplace(lastChannelId_, Channel{});
    if (reopen)
      QueueHeader(kReopenChannelKind, lastChannelId_, kReopenValue);
    else
      QueueHeader(kOpenChannelKind, lastChannelId_, 0);
    return lastChannelId_;
  }
  return 0;
}

bool ClientConnection::ChannelOpen(UInt16 channel) const {
  auto found = channels_.find(channel);
  return state_ != ConnectionState::kClosed && found != channels_.end() &&
         !found->second.closedByServer;
}

bool ClientConnection::ChannelClosedByServer(UInt16 channel) const {
  auto found = channels_.find(channel);
  return found != channels_.end() && found->second.closedByServer;
}

// True means queued, not sent. The length has to fit the header's signed 32 bits, and header and
// data are appended together so that no other block comes between them.
bool ClientConnection::Send(UInt16 channel, const void* data, size_t length) {
  if (!ChannelOpen(channel) || length > size_t(INT32_MAX)) return false;
  QueueHeader(kDataKind, channel, SInt32(length));
  const UInt8* bytes = static_cast<const UInt8*>(data);
  output_.insert(output_.end(), bytes, bytes + length);
  return true;
}

bool ClientConnection::CloseChannel(UInt16 channel) {
  auto found = channels_.find(channel);
  if (found == channels_.end()) return false;
  // The server is not told when it closed the channel itself or when the connection is gone.
  const bool tellServer = !found->second.closedByServer && state_ != ConnectionState::kClosed;
  // Messages never taken are given back to the total, or they would count against the limit for
  // good.
  for (const auto& message : found->second.messages) buffered_ -= message.size();
  channels_.erase(found);
  if (tellServer) QueueHeader(kCloseChannelKind, channel, 0);
  return true;
}

size_t ClientConnection::QueuedMessages(UInt16 channel) const {
  auto found = channels_.find(channel);
  return found == channels_.end() ? 0 : found->second.messages.size();
}

bool ClientConnection::TakeMessage(UInt16 channel, std::vector<UInt8>* message) {
  auto found = channels_.find(channel);
  if (found == channels_.end() || found->second.messages.empty()) return false;
  *message = std::move(found->second.messages.front());
  found->second.messages.pop_front();
  // The size is read from the caller's vector, which holds the bytes after the move.
  buffered_ -= message->size();
  return true;
}

}  // namespace q7client

// The client end of the server's TCP transport: one connection to a server,
// carrying any number of channels, each exchanging whole messages.
//
// The layout of the stream (greeting, 12-byte block headers, keepalive) is in
// docs/formats/transport.md. This side is written from that layout alone and
// shares no code with the server's component, so that a misreading made on
// one side is not repeated on the other: only the big-endian accessors of
// platform/Endian.h are common.
//
// Nothing here blocks. `Pump` moves the connection one step (connect, write
// what is queued, read what has arrived, keepalive) and waits at most the
// time it is given; a test that runs the server in the same thread pumps the
// client and steps the server in turn, a command-line client pumps with a
// wait. Messages that arrive are queued per channel until taken.
//
// Keepalive runs on the program's clock (TickCount, platform/Clock.h), so a
// test on a ManualClock controls it; the connect time-out does too.
//
// With UseTls the same stream runs inside TLS (TlsClientStream.h): the
// handshake follows the TCP connect, within the connect time-out, and only
// then does the greeting come.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/TlsClientStream.h"
#include "platform/MacTypes.h"

namespace q7client {

// Wire constants (docs/formats/transport.md).
constexpr UInt32 kGreetingLength = 72;
constexpr UInt32 kProtocolVersion = 2;
constexpr UInt32 kMaxServerNameLength = 63;
constexpr UInt32 kBlockHeaderLength = 12;
constexpr SInt32 kReopenValue = 1111;
enum BlockKind : UInt8 {
  kOpenChannelKind = 1,
  kCloseChannelKind = 2,
  kDataKind = 3,
  kReopenChannelKind = 66,
  kKeepaliveKind = 249,
};

enum class ConnectionState {
  kIdle,        // nothing started
  kConnecting,  // the TCP connect is in progress
  kSecuring,    // connected; the TLS handshake is in progress
  kGreeting,    // connected; the server's greeting is not complete yet
  kReady,       // greeting checked: channels and messages flow
  kClosed,      // the socket is gone (see CloseReason)
};

enum class CloseReason {
  kNone,
  kLocal,          // Disconnect was called
  kConnectFailed,  // refused, unreachable or past the connect time-out
  kRefused,        // the server's address filter refused us (8 zero bytes)
  kBadGreeting,    // a greeting of another length or version
  kBadHeader,      // a header the stream cannot go on after
  kTooLarge,       // a message past the limits below
  kPeerClosed,     // the server closed the connection
  kIoError,        // a read or write failed
  kTlsRefused,     // the server's certificate was not accepted (see tlsError)
  kTlsFailed,      // TLS could not be set up or its handshake failed (see tlsError)
};

struct ConnectionLimits {
  // A message announced longer than this ends the connection before anything
  // is allocated for it.
  UInt32 maxMessageBytes = 64u << 20;
  // Bytes of complete and arriving messages held for all channels together.
  UInt64 maxBufferedBytes = 256u << 20;
  // Ticks a connect may stay in progress, the TLS handshake included.
  UInt32 connectTimeoutTicks = 1200;
  // Our own keepalive interval in ticks, 0 until the server proposes one.
  UInt32 keepaliveTicks = 0;
};

class ClientConnection {
 public:
  explicit ClientConnection(ConnectionLimits limits = {});
  ~ClientConnection();
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  // Starts connecting to a dotted IPv4 address (no name lookup: a lookup
  // would block). False, with the state closed, when the address does not
  // parse or no socket can be made.
  [[nodiscard]] bool Connect(const std::string& dottedAddress, UInt16 port);
  // Takes over a socket that is already connected (one end of a socket pair
  // in tests); the connection then waits for the greeting. Owns it after.
  void Adopt(int socket);
  // Asks for TLS on the next Connect or Adopt (call before them).
  void UseTls(TlsClientOptions options);
  // Closes the socket; queued output that has not gone out is lost.
  void Disconnect();

  // One step: waits up to timeoutMs (0: not at all) for the socket, then
  // finishes a connect, writes queued output, reads and dispatches what has
  // arrived, and keeps the connection alive.
  void Pump(int timeoutMs);
  // Pumps until `done` holds or the connection closes or timeoutMs of real
  // time pass; answers `done()`. For callers with no server of their own to
  // step.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

  ConnectionState state() const { return state_; }
  CloseReason closeReason() const { return closeReason_; }
  // The name the greeting carried (empty before it).
  const std::string& serverName() const { return serverName_; }
  bool secure() const { return tlsOptions_ != nullptr; }
  // Why TLS failed, in words (closes of kTlsRefused and kTlsFailed, and a
  // TLS stream that broke later).
  const std::string& tlsError() const { return tlsError_; }
  // The SHA-256 of the server's certificate, "AB:CD:..." (TLS only; known
  // from the handshake on, whether the certificate was verified or not).
  const std::string& tlsFingerprint() const { return tlsFingerprint_; }

  // Opens a channel with the next free id of ours and answers it (0 when the
  // connection is closed or every id is in use). With `reopen`, the header is
  // the re-open kind that a reconnecting client sends first.
  [[nodiscard]] UInt16 OpenChannel(bool reopen = false);
  // Queues one message on an open channel. False when the channel is not
  // open (never opened, closed by us or by the server) or the connection is
  // closed, or the length does not fit the header.
  [[nodiscard]] bool Send(UInt16 channel, const void* data, size_t length);
  // Queues the close header; messages still arriving for it are dropped.
  [[nodiscard]] bool CloseChannel(UInt16 channel);
  // Queues a keepalive header carrying our interval.
  void SendKeepalive();
  // Announces `ticks` as our interval at once and in every keepalive after,
  // while we keep sending ours at the interval we follow (a client that asks
  // the server for keepalives more often than it allows, in tests).
  void AnnounceKeepalive(UInt32 ticks);
  // Keepalive headers the server sent so far.
  UInt64 keepalivesReceived() const { return keepalivesReceived_; }

  // True while the channel is ours, open on both sides, and the connection
  // lives.
  bool ChannelOpen(UInt16 channel) const;
  // True once the server has closed the channel.
  bool ChannelClosedByServer(UInt16 channel) const;
  // Complete messages waiting on the channel.
  size_t QueuedMessages(UInt16 channel) const;
  // Moves the oldest complete message of the channel into `message`.
  [[nodiscard]] bool TakeMessage(UInt16 channel, std::vector<UInt8>* message);

  UInt32 keepaliveTicks() const { return keepaliveTicks_; }
  // Output bytes not yet written.
  size_t PendingOutput() const { return output_.size() - outputSent_; }

 private:
  struct Channel {
    bool closedByServer = false;
    std::deque<std::vector<UInt8>> messages;
  };
  enum class ReadPhase { kGreeting, kHeader, kPayload, kSkip };

  void Close(CloseReason reason);
  void FinishConnect();
  bool ConnectTimedOut() const;
  [[nodiscard]] bool StartTls(const std::string& address);
  void ContinueHandshake();
  bool WriteTls();
  size_t ReadTls(UInt8* chunk, size_t capacity);
  void WriteOutput();
  void ReadInput();
  void Consume(const UInt8* bytes, size_t count);
  void CheckGreeting();
  void DispatchHeader();
  void KeepAlive();
  void QueueHeader(UInt8 kind, UInt16 channel, SInt32 value);
  void NoteActivity();

  ConnectionLimits limits_;
  int socket_ = -1;
  ConnectionState state_ = ConnectionState::kIdle;
  CloseReason closeReason_ = CloseReason::kNone;
  UInt32 connectStart_ = 0;
  std::string serverName_;

  std::vector<UInt8> output_;
  size_t outputSent_ = 0;

  ReadPhase phase_ = ReadPhase::kGreeting;
  UInt8 greeting_[kGreetingLength] = {};
  UInt8 header_[kBlockHeaderLength] = {};
  size_t partial_ = 0;  // bytes of the greeting or header so far
  UInt16 readChannel_ = 0;
  std::vector<UInt8> arriving_;  // the payload being read
  size_t arrivingLength_ = 0;
  UInt64 skipRemaining_ = 0;
  UInt64 buffered_ = 0;  // bytes of every queued and arriving message

  std::map<UInt16, Channel> channels_;
  UInt16 lastChannelId_ = 0;

  UInt32 keepaliveTicks_ = 0;
  UInt64 keepalivesReceived_ = 0;
  UInt32 announcedTicks_ = 0;  // 0: announce keepaliveTicks_
  UInt32 lastActivity_ = 0;

  std::unique_ptr<TlsClientOptions> tlsOptions_;  // null: plain TCP
  std::unique_ptr<TlsClientStream> tls_;
  bool tlsWantsWrite_ = false;  // the stream waits for the socket to take bytes
  std::string tlsError_;
  std::string tlsFingerprint_;
};

}  // namespace q7client

// The client end of the request protocol, above the transport of
// ClientConnection.h: the status word, framed requests and replies, the
// connection mask, the notice messages that come ahead of a reply, the
// handshake and the log-in. The layout is in docs/formats/wire-protocol.md;
// this side is written from that layout and shares no code with the server,
// so that a misreading made on one side is not repeated on the other.
//
// A session talks over one channel, seen through MessagePipe: the library
// gives the pipe over a ClientConnection channel, and tests give one over
// the loopback component. Every call that waits for the server runs the
// session's waiter until the answer is complete or the time limit passes. By
// default the waiter pumps the pipe with a short wait, which is what a
// command-line client wants; a test that steps the server in the same thread
// installs a waiter that pumps without waiting and then steps the server.
// For finer control the Begin/Poll calls below never wait at all.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/ClientConnection.h"
#include "platform/MacTypes.h"

namespace q7client {

using Bytes = std::vector<UInt8>;

// ---------------------------------------------------------------------------
// Protocol constants (docs/formats/wire-protocol.md).

// The user name that asks for the handshake instead of a log-in, and the
// constant the server ORs into every mask it hands out. Our own copy: a test
// checks it against the server's.
inline constexpr unsigned char kHandshakeUserName[] = "\003Q7H";
inline constexpr UInt32 kMaskConstant = 0x05A3C1E5;
// The version word of the handshake answer (twice).
inline constexpr UInt32 kServerVersionWord = 4026599429u;

inline constexpr size_t kRequestHeaderLength = 6;
inline constexpr size_t kReplyHeaderLength = 6;
inline constexpr size_t kStatusWordLength = 2;
inline constexpr size_t kLoginBodyLength = 129;
inline constexpr size_t kLoginFieldLength = 32;  // each length-prefixed field
inline constexpr size_t kShortHandshakeLength = 16;
inline constexpr size_t kLongHandshakeLength = 60;
inline constexpr size_t kNoticeEntryLength = 12;
inline constexpr size_t kPendingRecordLength = 50;
inline constexpr size_t kRegisterBodyLength = 64;
inline constexpr size_t kPostBodyMinimum = 132;
inline constexpr size_t kPostSerialOffset = 128;
inline constexpr size_t kClientListEntryLength = 36;
// The data length of a refused request (the log-in gate, a code without a
// handler).
inline constexpr SInt32 kRefusedLength = -1;

// The status word that follows the opening of a channel.
enum : SInt16 {
  kStatusAccepted = 0,
  kStatusRefused = -12,    // the connection-open method refused us
  kStatusNoProcess = -108  // the server could not make a process for us
};

// The kinds of the messages that may come ahead of a reply header.
enum : SInt16 {
  kNoticeChanges = 3,      // notice entries, a trailer entry last
  kNoticeShutdown = 4,     // shut-down countdown; the length is the seconds
  kNoticePendingData = 5,  // 50-byte records
};
// The kind of the trailer entry that closes a kind-3 message.
inline constexpr UInt8 kTrailerEntryKind = 4;

// A reply never carries 3, 4 or 5 as its error (they would read as notice
// kinds): the server sends -30000 - code instead.
inline constexpr SInt16 kShiftedErrorBase = -30000;
// The error a reply's wire word stands for: -30003..-30005 give 3..5.
SInt16 ErrorOfWireWord(SInt16 wire);

// Request codes the library itself uses.
enum : SInt16 {
  kCloseRequest = 1,
  kProtocolCheckRequest = 34,
  kNoticeRequest = 41,
  kLoginRequest = 44,
  kRegisterClientRequest = 173,
  kUnregisterClientRequest = 174,
  kListClientsRequest = 175,
  kPostMessageRequest = 176,
  kFetchMessageRequest = 177,
  kLoginRequestLong = 196,
};
// Request 34's body: this value enables the group's notices; any other is a
// protocol check, answered with kProtocolCheckAnswer.
inline constexpr SInt32 kEnableNoticesValue = -4444;
inline constexpr SInt16 kProtocolCheckAnswer = -32000;

// Log-in results (the reply's error).
enum : SInt16 {
  kLoginApiRefused = -9947,
  kLoginWrongUserOrPassword = -9978,
  kLoginNotInApiGroup = -9944,
};

// ---------------------------------------------------------------------------
// Framing helpers, each usable on its own (golden-byte tests use them).

// XORs floor(length / 4) big-endian words with the mask; the last 1 to 3
// bytes stay as they are. Its own inverse.
void XorMask(UInt8* bytes, size_t length, UInt32 mask);

// The 6-byte request header.
Bytes EncodeRequestHeader(SInt16 code, SInt32 length);

// One notice entry as it travels.
struct NoticeEntry {
  UInt32 objectId = 0;  // a resource type, the trailer's date-time, 0 for kind 5
  SInt16 secondId = 0;
  UInt32 fileStamp = 0;
  UInt8 kind = 0;
  UInt8 reserved = 0;
  bool operator==(const NoticeEntry&) const = default;
};

// The typed notices.
struct ChangeNotices {               // kind 3
  std::vector<NoticeEntry> entries;  // oldest first, without the trailer
  NoticeEntry trailer;               // kind 4: date-time, the first entry's stamp
};
struct ShutdownNotice {  // kind 4
  SInt32 seconds = 0;    // before the server disconnects; -1: cancelled
};
struct PendingData {  // kind 5
  std::vector<std::array<UInt8, kPendingRecordLength>> records;
};
using Notice = std::variant<ChangeNotices, ShutdownNotice, PendingData>;

// Parses the data of a kind-3 message (12 x n bytes, the trailer last).
[[nodiscard]] bool ParseChangeNotices(const Bytes& data, ChangeNotices* out);

// The answer of the handshake (request 44: 16 bytes; 196: 60 bytes).
struct HandshakeAnswer {
  SInt16 leading = 0;  // always 0
  UInt32 version = 0;
  UInt32 versionAgain = 0;
  UInt32 mask = 0;                        // 0 when the server's component secures the connection
  UInt8 compiled = 0;                     // 1 when the database runs compiled code
  UInt8 scriptCode = 0;                   // the server's script code
  bool isLong = false;                    // the 60-byte answer of 196
  std::array<SInt32, 3> startupValues{};  // 196 only
  std::string serverText;                 // 196 only, at most 31 characters
};
[[nodiscard]] bool ParseHandshakeAnswer(const Bytes& data, HandshakeAnswer* out);

// The 129-byte body of requests 44 and 196. A full client sends the
// password scrambled with the structure's password key (the server then
// compares it as stored); an API client sends it plain. Names longer than 31
// characters are cut.
Bytes LoginBody(const std::string& clientName, const std::string& userName,
                const std::string& password, const std::string& processName, bool api);
// The handshake's body: the handshake name as user, no password.
Bytes HandshakeBody(const std::string& clientName, const std::string& processName, bool api);

// Bodies and answers of the client registry (173 to 177).
Bytes RegisterBody(const std::string& label, const std::string& name);  // 64 bytes
// The message to post: the name at 32, the payload from 64 (at most 64
// bytes, which leaves the serial number's 4 bytes at 128 to the server).
Bytes PostBody(const std::string& name, const Bytes& payload);
struct RegisteredClient {
  std::string name;
  SInt32 waiting = 0;
};
// Request 175's answer: int16 count, then 36 bytes each, newest first.
[[nodiscard]] bool ParseClientList(const Bytes& data, std::vector<RegisteredClient>* out);

// A length-prefixed string of a fixed field (the length byte cut to fit).
void PutFieldString(UInt8* field, size_t fieldLength, const std::string& text);
std::string GetFieldString(const UInt8* field, size_t fieldLength);

// ---------------------------------------------------------------------------
// Per-code reply rules. Most requests are answered by one reply (notices,
// header, data); some codes differ, on full connections only unless said.
enum class ReplyForm {
  kNormal,    // notices, then the reply header and its data
  kNone,      // nothing comes back
  kBare,      // one message of its own, no header, no notices: bareLength
              // bytes; or with bareLength 0 a 4-byte message, the int32 byte
              // length (negative: the error, and nothing follows), then a
              // message of that many bytes. An ordinary reply header may come
              // instead (a refusal, an error): a reply header is a message of
              // 6 bytes, which no bare answer is
  kPieces,    // a normal reply, then runs of raw messages of pieceSize bytes
              // (the last one the remainder), whose lengths pieceRuns reads
              // from the reply
  kProgress,  // a range reply (error 0, 4 bytes: the maximum) may come first,
              // then 6-byte progress messages (int16 0, int32 current) and an
              // end message (int16 error, int32 -1), each answered with 2
              // bytes (-1 asks to stop); then the reply itself
};
struct ReplyRule {
  ReplyForm form = ReplyForm::kNormal;
  bool apiToo = false;  // the form applies to API connections as well
  SInt32 bareLength = 0;
  SInt32 pieceSize = 0;
  std::function<std::vector<SInt64>(const Bytes& replyData)> pieceRuns;
  // A range reply (error 0, 4 bytes) at the start of the answer opens
  // progress as in kProgress, ahead of the answer of the rule's form.
  // With kNone (a sort, a relation through one field), the answer is then
  // the range, the progress and the end alone, and the caller waits for it:
  // set it only when progress is sure to come (the server's every-update
  // setting), since a short operation of such a code sends nothing at all.
  bool progress = false;
  // kNone: true for a body the server answers after all (it refused the
  // request rather than run it); the answer is then read as kNormal.
  std::function<bool(const Bytes& body)> answeredWhen;
};
class ReplyRules {
 public:
  void Set(SInt16 code, ReplyRule rule) { rules_[code] = std::move(rule); }
  // The rule of a code for a connection of the given kind.
  ReplyRule Find(SInt16 code, bool api) const;

 private:
  std::map<SInt16, ReplyRule> rules_;
};
// The rules of every code that differs from the normal reply, as far as the
// server serves them; the table grows with the requests.
ReplyRules StandardReplyRules();

// ---------------------------------------------------------------------------
// A reply as read, with the messages that came ahead of it.
struct Reply {
  SInt16 error = 0;   // as on the wire; see ErrorOfWireWord
  SInt32 length = 0;  // as in the header; -1 when refused
  Bytes data;         // unmasked
  std::vector<Notice> notices;
  std::vector<Bytes> pieces;     // kPieces: the raw messages after it
  std::vector<SInt32> progress;  // kProgress: the values received
  SInt32 progressMaximum = -1;   // kProgress: the range, -1 when none
  bool refused() const { return length == kRefusedLength; }
  SInt16 code() const { return ErrorOfWireWord(error); }
};

// ---------------------------------------------------------------------------
// The messages of one channel.
class MessagePipe {
 public:
  virtual ~MessagePipe() = default;
  // Queues one whole message; false when the channel is gone.
  [[nodiscard]] virtual bool Send(const Bytes& message) = 0;
  // Takes the oldest message that arrived; false when none waits.
  [[nodiscard]] virtual bool Take(Bytes* message) = 0;
  // False once the channel or the connection is closed (messages that
  // arrived before may still be taken).
  virtual bool Open() const = 0;
  // Moves the transport one step, waiting at most timeoutMs for it.
  virtual void Pump(int timeoutMs) = 0;
};

// A pipe over one channel of a ClientConnection that the caller keeps.
std::unique_ptr<MessagePipe> ChannelPipe(ClientConnection* connection, UInt16 channel);

enum class SessionError {
  kNone,
  kTimeout,       // the time limit passed
  kClosed,        // the channel or the connection is gone
  kNoConnection,  // connecting, the greeting or the channel failed
  kRefused,       // status -12
  kNoProcess,     // another non-zero status (-108)
  kProtocol,      // bytes that do not fit the framing (a wrong length)
  kServerError,   // the reply carried an error (see the reply)
  kTlsRefused,    // the server's certificate was not accepted (connection()->tlsError())
  kTlsFailed,     // the TLS handshake failed (connection()->tlsError())
};
const char* DescribeSessionError(SessionError error);

struct SessionOptions {
  bool api = false;  // an API connection rather than a full client
  std::string clientName = "q7client";
  std::string processName = "q7client";
  // The time limit of each waiting call, in milliseconds of real time.
  int timeoutMs = 30000;
  // The wait given to each pump of the default waiter.
  int pumpWaitMs = 50;
  // Set: Connect speaks TLS (ClientConnection::UseTls). A TLS server
  // answers the handshake with the mask 0, and the session then masks
  // nothing.
  std::optional<TlsClientOptions> tls;
};

class ClientSession {
 public:
  // A session that makes its own connection (Connect).
  explicit ClientSession(SessionOptions options = {});
  // A session over a pipe that is already open (its status word not yet read).
  ClientSession(std::unique_ptr<MessagePipe> pipe, SessionOptions options = {});
  ~ClientSession();
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // Runs while a call waits; answers nothing. Null restores the default
  // (the pipe's or connection's Pump with pumpWaitMs).
  void SetWaiter(std::function<void()> waiter);
  // Answers the 2-byte reply to each progress message: true asks to stop.
  void SetProgressHandler(std::function<bool(SInt32 current, SInt32 maximum)> handler);
  ReplyRules& replyRules() { return rules_; }

  // Connects to a dotted IPv4 address, waits for the greeting, opens a
  // channel and reads the status word. False with lastError() set on any
  // failure: kNoConnection, kRefused, kNoProcess, kTimeout, and with TLS
  // kTlsRefused or kTlsFailed.
  [[nodiscard]] bool Connect(const std::string& host, UInt16 port);
  // Reads the status word on a pipe given at construction.
  [[nodiscard]] bool ReadStatus();
  SInt16 status() const { return status_; }

  // Sends one request and reads its answer by the code's rule. True when a
  // reply (or for kNone, nothing) was read in step, whatever its error.
  // After a false answer the channel may hold the rest of that answer: the
  // session is out of step and only good for closing.
  [[nodiscard]] bool Request(SInt16 code, const Bytes& body, Reply* reply);
  // The handshake (44, or 196 with `longForm`): sets the mask.
  [[nodiscard]] bool Handshake(bool longForm, HandshakeAnswer* answer);
  // Log-in with a user (after the handshake: the body goes masked). The
  // result is the reply's error (0, or kLogin...); false only when no reply
  // came in step.
  [[nodiscard]] bool Login(const std::string& user, const std::string& password, SInt16* result,
                           bool longForm = true);
  // Request 34 with -4444: the group's notices go out with later replies.
  [[nodiscard]] bool EnableNotices(Reply* reply);
  // Request 1; the server then closes the channel.
  [[nodiscard]] bool Close();

  // Non-blocking: queue a request (masked when the session has a mask), then
  // poll until the answer is complete. Poll answers kPending while messages
  // are missing; kDone with the reply filled; kFailed with lastError() set.
  [[nodiscard]] bool BeginRequest(SInt16 code, const Bytes& body);
  // Arms PollReply for the answer to a request the caller sent itself
  // through pipe() (a header that lies about its body, a body in pieces).
  void ExpectReply(SInt16 code);
  // Reads the answer to such a request, waiting as Request does.
  [[nodiscard]] bool ReadReply(SInt16 code, Reply* reply);
  enum class PollResult { kPending, kDone, kFailed };
  PollResult PollStatus();
  PollResult PollReply(Reply* reply);

  UInt32 mask() const { return mask_; }
  void SetMask(UInt32 mask) { mask_ = mask; }
  bool api() const { return options_.api; }
  void SetApi(bool api) { options_.api = api; }
  bool loggedIn() const { return loggedIn_; }
  SessionError lastError() const { return lastError_; }
  const HandshakeAnswer& handshake() const { return handshake_; }
  MessagePipe* pipe() { return pipe_.get(); }
  ClientConnection* connection() { return connection_.get(); }

 private:
  struct ReadState;
  bool Wait(const std::function<PollResult()>& poll);
  PollResult Fail(SessionError error);
  void DefaultWait();

  SessionOptions options_;
  std::unique_ptr<ClientConnection> connection_;
  std::unique_ptr<MessagePipe> pipe_;
  std::function<void()> waiter_;
  std::function<bool(SInt32, SInt32)> progressHandler_;
  ReplyRules rules_;
  std::unique_ptr<ReadState> read_;
  SInt16 status_ = 0;
  bool statusRead_ = false;
  UInt32 mask_ = 0;
  bool loggedIn_ = false;
  HandshakeAnswer handshake_;
  SessionError lastError_ = SessionError::kNone;
};

}  // namespace q7client

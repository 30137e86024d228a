/*
 * Speaks the client side of a request and reply protocol over a message pipe. Free functions build
 * and parse the big-endian bodies, while ClientSession sends requests and reads the answers.
 * Connect opens a channel and takes the status word, and Handshake stores the mask that request
 * bodies and headed reply data go through from then on. Each request leaves its reading state in
 * read_, which PollReply advances message by message under the reply rule of its code, so one
 * answer can be awaited at a time. Blocking calls run the same poll functions through Wait until
 * they finish, fail or time out.
 */
#include "client/ClientSession.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "client/DataRequests.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"

namespace q7client {

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;
using platform::WriteBE32;

// Maps a word from the shifted range back by subtracting it from the base, which yields a value
// from kNoticeChanges to kNoticePendingData. A plain word with such a value would read as a notice
// in a reply header. Words outside the range, both ends of which count as shifted, pass unchanged.
SInt16 ErrorOfWireWord(SInt16 wire) {
  if (wire <= kShiftedErrorBase - kNoticeChanges && wire >= kShiftedErrorBase - kNoticePendingData)
    return SInt16(kShiftedErrorBase - wire);
  return wire;
}

// Masks whole 4-byte words only, so the last one to three bytes stay plain: of 10 bytes, 8 change
// and 2 do not. Applying the same mask twice restores the bytes, which is why sending and
// receiving share this function.
void XorMask(UInt8* bytes, size_t length, UInt32 mask) {
  if (mask == 0) return;
  const size_t words = length / 4;
  for (size_t i = 0; i < words; ++i) {
    UInt8* word = bytes + 4 * i;
    WriteBE32(word, ReadBE32(word) ^ mask);
  }
}

// The code takes bytes 0 and 1, the body's length bytes 2 to 5. BeginRequest sends this as a
// message of its own, ahead of the body and without the mask.
Bytes EncodeRequestHeader(SInt16 code, SInt32 length) {
  Bytes header(kRequestHeaderLength);
  WriteBE16(header.data(), UInt16(code));
  WriteBE32(header.data() + 2, UInt32(length));
  return header;
}

namespace {

// Reads offsets 0 to 11 without a check, so the caller must have 12 bytes at p.
NoticeEntry SessionReadNoticeEntry(const UInt8* p) {
  NoticeEntry entry;
  entry.objectId = ReadBE32(p);
  entry.secondId = SInt16(ReadBE16(p + 4));
  entry.fileStamp = ReadBE32(p + 6);
  entry.kind = p[10];
  entry.reserved = p[11];
  return entry;
}

}  // namespace

// The last entry is the trailer and not a change, so data of a single entry gives an empty list
// and a trailer. Empty data or a broken entry length fails before out is touched.
bool ParseChangeNotices(const Bytes& data, ChangeNotices* out) {
  if (data.empty() || data.size() % kNoticeEntryLength != 0) return false;
  const size_t count = data.size() / kNoticeEntryLength;
  out->entries.clear();
  for (size_t i = 0; i + 1 < count; ++i)
    out->entries.push_back(SessionReadNoticeEntry(data.data() + i * kNoticeEntryLength));
  out->trailer = SessionReadNoticeEntry(data.data() + (count - 1) * kNoticeEntryLength);
  return true;
}

// Writes a length byte, then the text, and leaves the rest of the field zero. Text that does not
// fit is cut without notice: a 32-byte field keeps 31 bytes of a 40-byte name. fieldLength must be
// at least 1, as the subtraction would wrap at 0.
void PutFieldString(UInt8* field, size_t fieldLength, const std::string& text) {
  std::memset(field, 0, fieldLength);
  const size_t length = std::min(text.size(), std::min<size_t>(fieldLength - 1, 255));
  field[0] = UInt8(length);
  std::memcpy(field + 1, text.data(), length);
}

std::string GetFieldString(const UInt8* field, size_t fieldLength) {
  // The length byte comes from the message, so it is capped at the field's own room; a byte of 200
  // in a 32-byte field reads 31 bytes and not the neighbouring fields.
  const size_t length = std::min<size_t>(field[0], fieldLength - 1);
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}

// The size alone tells the short form from the long one, and any other size fails. The answer is
// built in a local, so out keeps its old value on failure.
bool ParseHandshakeAnswer(const Bytes& data, HandshakeAnswer* out) {
  if (data.size() != kShortHandshakeLength && data.size() != kLongHandshakeLength) return false;
  const UInt8* p = data.data();
  HandshakeAnswer answer;
  answer.leading = SInt16(ReadBE16(p));
  answer.version = ReadBE32(p + 2);
  answer.versionAgain = ReadBE32(p + 6);
  answer.mask = ReadBE32(p + 10);
  answer.compiled = p[14];
  answer.scriptCode = p[15];
  answer.isLong = data.size() == kLongHandshakeLength;
  // Only the long form reaches past byte 15: three int32 values at 16, 20 and 24, then a 32-byte
  // string field at 28.
  if (answer.isLong) {
    for (size_t i = 0; i < 3; ++i) answer.startupValues[i] = SInt32(ReadBE32(p + 16 + 4 * i));
    answer.serverText = GetFieldString(p + 28, 32);
  }
  *out = answer;
  return true;
}

Bytes LoginBody(const std::string& clientName, const std::string& userName,
                const std::string& password, const std::string& processName, bool api) {
  Bytes body(kLoginBodyLength, 0);
  PutFieldString(body.data(), kLoginFieldLength, clientName);
  PutFieldString(body.data() + 32, kLoginFieldLength, userName);
  PutFieldString(body.data() + 64, kLoginFieldLength, password);
  if (!api) {
    // The server compares a full client's password as the structure stores
    // it, scrambled; the length byte stays plain.
    Str255 scrambled;
    // Works from the field and not from the password argument, so the text is already cut to the
    // field's length. The result goes through a separate buffer, and the copy back takes the
    // length byte and that many bytes, leaving the zero padding alone.
    ScramblePassword(scrambled, body.data() + 64);
    std::memcpy(body.data() + 64, scrambled, size_t(scrambled[0]) + 1);
  }
  PutFieldString(body.data() + 96, kLoginFieldLength, processName);
  body[128] = api ? 1 : 0;
  return body;
}

// Uses the layout of LoginBody and goes out under the same request codes, so the body is what sets
// a handshake apart from a login. The password field stays zero.
Bytes HandshakeBody(const std::string& clientName, const std::string& processName, bool api) {
  Bytes body(kLoginBodyLength, 0);
  PutFieldString(body.data(), kLoginFieldLength, clientName);
  // The constant is copied byte for byte, without the length byte PutFieldString would add; the
  // minus one drops the literal's terminating zero.
  std::memcpy(body.data() + 32, kHandshakeUserName, sizeof kHandshakeUserName - 1);
  PutFieldString(body.data() + 96, kLoginFieldLength, processName);
  body[128] = api ? 1 : 0;
  return body;
}

Bytes RegisterBody(const std::string& label, const std::string& name) {
  Bytes body(kRegisterBodyLength, 0);
  PutFieldString(body.data(), 32, label);
  PutFieldString(body.data() + 32, 32, name);
  return body;
}

Bytes PostBody(const std::string& name, const Bytes& payload) {
  // Bytes 64 to 127 carry the payload's start; 128 to 131 are the server's
  // serial number, so a longer payload goes on from 132.
  constexpr size_t kHead = 64;
  // A payload of 100 bytes puts 64 in the head and the other 36 from byte 132 on, for a body of
  // 168. A shorter payload still gives the minimum body, with zeros behind it and in the serial
  // number's place.
  const size_t inHead = std::min(payload.size(), kPostSerialOffset - kHead);
  Bytes body(kPostBodyMinimum + (payload.size() - inHead), 0);
  PutFieldString(body.data() + 32, 32, name);
  std::copy_n(payload.begin(), inHead, body.begin() + kHead);
  std::copy(payload.begin() + SInt64(inHead), payload.end(), body.begin() + kPostBodyMinimum);
  return body;
}

bool ParseClientList(const Bytes& data, std::vector<RegisteredClient>* out) {
  if (data.size() < 2) return false;
  const SInt16 count = SInt16(ReadBE16(data.data()));
  // The size must match the count exactly, so neither a cut list nor trailing bytes get through.
  // The sign is tested first, since a negative count cast to size_t would become huge. Until both
  // checks pass, out is not cleared.
  if (count < 0 || data.size() != 2 + kClientListEntryLength * size_t(count)) return false;
  out->clear();
  for (SInt16 i = 0; i < count; ++i) {
    const UInt8* entry = data.data() + 2 + kClientListEntryLength * size_t(i);
    out->push_back({GetFieldString(entry, 32), SInt32(ReadBE32(entry + 32))});
  }
  return true;
}

// An unlisted code gets a default rule, and so does a listed one on an api session unless the rule
// is marked apiToo. The same request can therefore be read differently by the two kinds of
// session.
ReplyRule ReplyRules::Find(SInt16 code, bool api) const {
  const auto it = rules_.find(code);
  if (it == rules_.end() || (api && !it->second.apiToo)) return ReplyRule{};
  return it->second;
}

// Builds the table that tells PollReply, by request code, which answers depart from the plain
// header and data form.
ReplyRules StandardReplyRules() {
  ReplyRules rules;
  // The operations that may run a progress indicator on a full connection:
  // a range reply at the start of their answer is the progress range.
  ReplyRule progress;
  progress.form = ReplyForm::kProgress;
  for (SInt16 code : {16, 39, 91, 92, 189}) rules.Set(code, progress);
  // The counts of a query (16 bytes) and of a relation (12) go bare.
  ReplyRule counts;
  counts.form = ReplyForm::kBare;
  counts.progress = true;
  counts.bareLength = 16;
  rules.Set(35, counts);
  rules.Set(97, counts);
  counts.bareLength = 12;
  rules.Set(122, counts);
  // Distinct values: an int32 length message, then the data message.
  ReplyRule counted;
  counted.form = ReplyForm::kBare;
  counted.progress = true;
  rules.Set(94, counted);
  rules.Set(166, counted);
  // A sort, and a relation through one field, answer nothing once they
  // ran; a body the server refuses is answered. Without the structure's
  // shape (UseStructureShape) only what the body itself shows is known.
  ReplyRule none;
  none.form = ReplyForm::kNone;
  none.answeredWhen = [](const Bytes& body) { return SortAnswersFullClient(body, nullptr); };
  rules.Set(36, none);
  none.answeredWhen = [](const Bytes& body) {
    return RelateThroughFieldAnswersFullClient(body, nullptr);
  };
  rules.Set(93, none);
  // Files in bare pieces after their reply: the structure (121) in pieces
  // of 512 bytes as long as its int32 length says, a cached file (144) in
  // pieces of 2,048 for its data fork, then its resource fork.
  ReplyRule pieces;
  pieces.form = ReplyForm::kPieces;
  pieces.pieceSize = 512;
  // A length of 1,300 arrives as pieces of 512, 512 and 276 bytes. Reply data that is not 4 bytes
  // long gives no runs, and the reply then ends without pieces.
  pieces.pieceRuns = [](const Bytes& data) {
    return data.size() == 4 ? std::vector<SInt64>{SInt32(ReadBE32(data.data()))}
                            : std::vector<SInt64>{};
  };
  rules.Set(121, pieces);
  pieces.pieceSize = 2048;
  // Each fork is a run of its own, so a piece never spans both: forks of 3,000 and 100 bytes come
  // as 2,048, 952 and 100. A negative length counts as an empty fork.
  pieces.pieceRuns = [](const Bytes& data) {
    std::vector<SInt64> runs;
    if (data.size() != 24) return runs;
    for (const size_t at : {size_t(0), size_t(4)})
      runs.push_back(std::max<SInt32>(0, SInt32(ReadBE32(data.data() + at))));
    return runs;
  };
  rules.Set(144, pieces);
  // A resource map above 10,240 bytes: its first piece announces the rest.
  pieces.pieceSize = 10240;
  // Only reply data of exactly 10,240 bytes has a continuation, and its first four bytes count
  // what is still to come, without the first piece. A value of 1,760 means one more piece and
  // 12,000 bytes in all.
  pieces.pieceRuns = [](const Bytes& data) {
    return data.size() == 10240 ? std::vector<SInt64>{SInt32(ReadBE32(data.data()))}
                                : std::vector<SInt64>{};
  };
  rules.Set(32, pieces);
  return rules;
}

const char* DescribeSessionError(SessionError error) {
  switch (error) {
    case SessionError::kNone: return "no error";
    case SessionError::kTimeout: return "the server did not answer in time";
    case SessionError::kClosed: return "the connection was closed";
    case SessionError::kNoConnection: return "no connection to the server";
    case SessionError::kRefused: return "the server refused the connection";
    case SessionError::kNoProcess: return "the server could not serve the connection";
    case SessionError::kProtocol: return "the server's answer does not fit the protocol";
    case SessionError::kServerError: return "the server answered an error";
    case SessionError::kTlsRefused: return "the server's certificate was not accepted";
    case SessionError::kTlsFailed: return "the TLS handshake failed";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new error lacks its text.
  return "unknown error";
}

// ---------------------------------------------------------------------------

namespace {

// Holds the connection without owning it, so the connection must outlive the pipe.
class ConnectionChannelPipe final : public MessagePipe {
 public:
  ConnectionChannelPipe(ClientConnection* connection, UInt16 channel)
      : connection_(connection), channel_(channel) {}
  bool Send(const Bytes& message) override {
    return connection_->Send(channel_, message.data(), message.size());
  }
  bool Take(Bytes* message) override { return connection_->TakeMessage(channel_, message); }
  bool Open() const override { return connection_->ChannelOpen(channel_); }
  void Pump(int timeoutMs) override { connection_->Pump(timeoutMs); }

 private:
  ClientConnection* connection_;
  UInt16 channel_;
};

}  // namespace

std::unique_ptr<MessagePipe> ChannelPipe(ClientConnection* connection, UInt16 channel) {
  return std::make_unique<ConnectionChannelPipe>(connection, channel);
}

// What the reading of one answer has got to.
struct ClientSession::ReadState {
  enum class Phase { kHeader, kNoticeData, kReplyData, kBare, kBareData, kPieces, kDone };
  ReplyRule rule;
  Phase phase = Phase::kHeader;
  Phase answerPhase = Phase::kHeader;  // where notices and the range lead back to
  SInt32 bareDataLength = 0;           // kBareData: the length message's value
  // The word and length of a notice header, kept until the data message they announce arrives.
  SInt16 noticeKind = 0;
  SInt32 noticeLength = 0;
  bool rangeTaken = false;    // kProgress: the range reply was read
  bool progressOpen = false;  // kProgress: progress messages may come
  bool stopAsked = false;     // kProgress: the handler asked to stop
  std::vector<SInt64> runs;   // kPieces: bytes left per run
  // Index of the run being read; it equals runs.size() once all pieces are in.
  size_t run = 0;
  Reply reply;
};

ClientSession::ClientSession(SessionOptions options)
    : options_(std::move(options)), rules_(StandardReplyRules()) {}

ClientSession::ClientSession(std::unique_ptr<MessagePipe> pipe, SessionOptions options)
    : options_(std::move(options)), pipe_(std::move(pipe)), rules_(StandardReplyRules()) {}

// Defaulted here and not in the header because read_ can only delete a ReadState where that type
// is complete.
ClientSession::~ClientSession() = default;

// The waiter replaces the pumping between two polls, so it has to let messages come in itself;
// otherwise Wait circles until its deadline. An empty function brings DefaultWait back.
void ClientSession::SetWaiter(std::function<void()> waiter) { waiter_ = std::move(waiter); }

// The handler gets the current value and the maximum, and returns true to stop the operation. It
// is also called for the end message, with -1 as the value.
void ClientSession::SetProgressHandler(std::function<bool(SInt32, SInt32)> handler) {
  progressHandler_ = std::move(handler);
}

// The pipe is pumped when there is one. While Connect waits for the connection to become ready no
// channel is open yet, so the connection is pumped directly.
void ClientSession::DefaultWait() {
  if (pipe_)
    pipe_->Pump(options_.pumpWaitMs);
  else if (connection_)
    connection_->Pump(options_.pumpWaitMs);
}

// Polls before looking at the clock, so what has already arrived is handled even with a timeout of
// zero. The deadline covers the whole wait and is not extended by each message. On a timeout read_
// stays in place, unlike after Fail.
bool ClientSession::Wait(const std::function<PollResult()>& poll) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  for (;;) {
    const PollResult result = poll();
    if (result == PollResult::kDone) return true;
    if (result == PollResult::kFailed) return false;
    if (steady_clock::now() >= deadline) {
      lastError_ = SessionError::kTimeout;
      return false;
    }
    if (waiter_)
      waiter_();
    else
      DefaultWait();
  }
}

// Destroys the reading state, so PollReply's reference into it is dead afterwards and each caller
// must return the result at once.
ClientSession::PollResult ClientSession::Fail(SessionError error) {
  lastError_ = error;
  read_.reset();
  return PollResult::kFailed;
}

bool ClientSession::Connect(const std::string& host, UInt16 port) {
  lastError_ = SessionError::kNone;
  // The pipe points into the old connection, so it has to go before the next line replaces that
  // connection.
  pipe_.reset();
  connection_ = std::make_unique<ClientConnection>();
  // The TLS options must be in place before Connect starts the connection.
  if (options_.tls) connection_->UseTls(*options_.tls);
  // What a connection that closed before the greeting tells.
  const auto failure = [this] {
    switch (connection_->closeReason()) {
      case CloseReason::kTlsRefused: return SessionError::kTlsRefused;
      case CloseReason::kTlsFailed: return SessionError::kTlsFailed;
      default: return SessionError::kNoConnection;
    }
  };
  if (!connection_->Connect(host, port)) {
    lastError_ = failure();
    return false;
  }
  const bool ready = Wait([this, &failure] {
    switch (connection_->state()) {
      case ConnectionState::kReady: return PollResult::kDone;
      case ConnectionState::kClosed: return Fail(failure());
      default: return PollResult::kPending;
    }
  });
  if (!ready) return false;
  const UInt16 channel = connection_->OpenChannel();
  // Channel number 0 means that none could be opened.
  if (channel == 0) {
    lastError_ = SessionError::kNoConnection;
    return false;
  }
  pipe_ = ChannelPipe(connection_.get(), channel);
  return ReadStatus();
}

// Takes the status word, which comes ahead of any reply on the channel; left in the pipe, it would
// be read as a reply header. Once statusRead_ is set no further message is taken.
ClientSession::PollResult ClientSession::PollStatus() {
  if (statusRead_) return PollResult::kDone;
  if (!pipe_) return Fail(SessionError::kNoConnection);
  Bytes message;
  // The channel's state matters only when no message is left, so a status that came in before the
  // close is still read.
  if (!pipe_->Take(&message))
    return pipe_->Open() ? PollResult::kPending : Fail(SessionError::kClosed);
  if (message.size() != kStatusWordLength) return Fail(SessionError::kProtocol);
  status_ = SInt16(ReadBE16(message.data()));
  statusRead_ = true;
  if (status_ == kStatusRefused) return Fail(SessionError::kRefused);
  if (status_ != kStatusAccepted) return Fail(SessionError::kNoProcess);
  return PollResult::kDone;
}

bool ClientSession::ReadStatus() {
  lastError_ = SessionError::kNone;
  return Wait([this] { return PollStatus(); });
}

bool ClientSession::BeginRequest(SInt16 code, const Bytes& body) {
  lastError_ = SessionError::kNone;
  if (!pipe_) {
    lastError_ = SessionError::kNoConnection;
    return false;
  }
  // The header and the body are separate messages, and an empty body sends no second one.
  const Bytes header = EncodeRequestHeader(code, SInt32(body.size()));
  bool sent = pipe_->Send(header);
  if (sent && !body.empty()) {
    // Only a copy is masked, because answeredWhen below has to judge the plain body.
    Bytes masked = body;
    XorMask(masked.data(), masked.size(), mask_);
    sent = pipe_->Send(masked);
  }
  if (!sent) {
    lastError_ = SessionError::kClosed;
    return false;
  }
  ExpectReply(code);
  // ExpectReply has marked a request without an answer as done. If this body is one the server
  // does answer, reading starts at the header after all; otherwise that answer would stay in the
  // pipe and be taken for the next request's.
  if (read_->rule.form == ReplyForm::kNone && read_->rule.answeredWhen &&
      read_->rule.answeredWhen(body))
    read_->phase = ReadState::Phase::kHeader;
  return true;
}

// Replaces whatever reading was under way. A code that answers nothing starts out done, so
// PollReply returns an empty reply without touching the pipe, unless progress messages have to be
// read first.
void ClientSession::ExpectReply(SInt16 code) {
  read_ = std::make_unique<ReadState>();
  read_->rule = rules_.Find(code, options_.api);
  if (read_->rule.form == ReplyForm::kNone && !read_->rule.progress)
    read_->phase = ReadState::Phase::kDone;
  if (read_->rule.form == ReplyForm::kBare)
    read_->phase = read_->answerPhase = ReadState::Phase::kBare;
}

// Reads an answer without sending a request. With no body to judge, answeredWhen is not consulted,
// so a code of the kNone form completes at once.
bool ClientSession::ReadReply(SInt16 code, Reply* reply) {
  lastError_ = SessionError::kNone;
  if (!pipe_) {
    lastError_ = SessionError::kNoConnection;
    return false;
  }
  ExpectReply(code);
  return Wait([this, reply] { return PollReply(reply); });
}

// Handles as many messages as are waiting, then returns pending with its place kept in read_. The
// caller's reply is written only once the answer is complete. Calling it with no reading under
// way, as after a finished answer, is a protocol error.
ClientSession::PollResult ClientSession::PollReply(Reply* reply) {
  using Phase = ReadState::Phase;
  if (!read_) return Fail(SessionError::kProtocol);
  ReadState& r = *read_;
  Bytes message;
  while (r.phase != Phase::kDone) {
    if (!pipe_->Take(&message))
      return pipe_->Open() ? PollResult::kPending : Fail(SessionError::kClosed);
    // Where a bare answer is due, a message of a reply header's length is
    // a header (notices, the range, progress, a refusal, an error): no bare
    // answer has that length, which is what tells a range header from a
    // bare answer that begins with the same bytes.
    Phase handling = r.phase;
    // Only the local handling changes; r.phase stays kBare, so after a shutdown notice or a
    // progress message the bare answer is still due.
    if (handling == Phase::kBare && message.size() == kReplyHeaderLength &&
        r.rule.bareLength != SInt32(kReplyHeaderLength))
      handling = Phase::kHeader;
    switch (handling) {
      case Phase::kHeader: {
        if (message.size() != kReplyHeaderLength) return Fail(SessionError::kProtocol);
        const SInt16 word = SInt16(ReadBE16(message.data()));
        const SInt32 length = SInt32(ReadBE32(message.data() + 2));
        if (r.progressOpen) {
          // A progress value, or the end message; each wants its answer.
          // A stop once asked holds to the end of the operation.
          const bool asked = progressHandler_ && progressHandler_(length, r.reply.progressMaximum);
          r.stopAsked = r.stopAsked || asked;
          const bool stop = r.stopAsked;
          Bytes answer(2);
          // Every progress message is answered with a two-byte word, -1 to stop or 0 to go on.
          WriteBE16(answer.data(), UInt16(stop ? -1 : 0));
          if (!pipe_->Send(answer)) return Fail(SessionError::kClosed);
          // The end message closes the progress, and the phase stays where the operation's real
          // answer is expected.
          if (length == -1) {
            r.progressOpen = false;
            // Nothing follows the end of an operation that answers nothing.
            if (r.rule.form == ReplyForm::kNone) r.phase = Phase::kDone;
          } else {
            r.reply.progress.push_back(length);
          }
          break;
        }
        // This notice is complete in its header: the length field carries its value and no data
        // message follows.
        if (word == kNoticeShutdown) {
          r.reply.notices.push_back(ShutdownNotice{length});
          break;
        }
        if (word == kNoticeChanges || word == kNoticePendingData) {
          // Both of these notices announce a data message, so a length of zero or less cannot be
          // right.
          if (length <= 0) return Fail(SessionError::kProtocol);
          r.noticeKind = word;
          r.noticeLength = length;
          r.phase = Phase::kNoticeData;
          break;
        }
        r.reply.error = word;
        r.reply.length = length;
        r.reply.data.clear();
        // Without a positive length no data message follows, and the header is the whole reply.
        r.phase = length > 0 ? Phase::kReplyData : Phase::kDone;
        break;
      }
      case Phase::kNoticeData: {
        if (message.size() != size_t(r.noticeLength)) return Fail(SessionError::kProtocol);
        if (r.noticeKind == kNoticeChanges) {
          ChangeNotices notices;
          if (!ParseChangeNotices(message, &notices)) return Fail(SessionError::kProtocol);
          r.reply.notices.push_back(std::move(notices));
        } else {
          if (message.size() % kPendingRecordLength != 0) return Fail(SessionError::kProtocol);
          PendingData pending;
          for (size_t at = 0; at < message.size(); at += kPendingRecordLength) {
            pending.records.emplace_back();
            std::copy_n(message.begin() + SInt64(at), kPendingRecordLength,
                        pending.records.back().begin());
          }
          r.reply.notices.push_back(std::move(pending));
        }
        // A notice can come ahead of the answer, so reading returns to where the answer begins,
        // which is kBare for bare codes and the header for the others.
        r.phase = r.answerPhase;
        break;
      }
      case Phase::kReplyData: {
        if (message.size() != size_t(r.reply.length)) return Fail(SessionError::kProtocol);
        // Only data announced by a reply header is unmasked; notices, bare answers and pieces are
        // taken as they come.
        XorMask(message.data(), message.size(), mask_);
        r.reply.data = std::move(message);
        r.phase = Phase::kDone;
        break;
      }
      case Phase::kBare: {
        if (r.rule.bareLength > 0) {
          if (message.size() != size_t(r.rule.bareLength)) return Fail(SessionError::kProtocol);
          r.reply.data = std::move(message);
          r.reply.length = SInt32(r.reply.data.size());
          r.phase = Phase::kDone;
          break;
        }
        if (message.size() != 4) return Fail(SessionError::kProtocol);
        const SInt32 length = SInt32(ReadBE32(message.data()));
        r.reply.data.clear();
        r.reply.length = 0;
        if (length < 0) {
          // A failure sent bare: the negative error alone.
          r.reply.error = SInt16(std::max<SInt32>(length, INT16_MIN));
          r.phase = Phase::kDone;
        } else if (length == 0) {
          r.phase = Phase::kDone;
        } else {
          r.bareDataLength = length;
          r.phase = Phase::kBareData;
        }
        break;
      }
      case Phase::kBareData: {
        if (message.size() != size_t(r.bareDataLength)) return Fail(SessionError::kProtocol);
        r.reply.data = std::move(message);
        r.reply.length = SInt32(r.reply.data.size());
        r.phase = Phase::kDone;
        break;
      }
      case Phase::kPieces: {
        // The skip at the end of the loop has already passed finished runs, so this index is valid
        // and its count above zero. A piece is full unless less than that is left in the run.
        const SInt64 expected = std::min<SInt64>(r.rule.pieceSize, r.runs[r.run]);
        if (SInt64(message.size()) != expected) return Fail(SessionError::kProtocol);
        r.runs[r.run] -= expected;
        r.reply.pieces.push_back(std::move(message));
        break;
      }
      case Phase::kDone: break;
    }
    // What follows a complete reply, by the code's rule.
    if (r.phase == Phase::kDone && handling != Phase::kBare && handling != Phase::kBareData &&
        (r.rule.form == ReplyForm::kProgress || r.rule.progress) && !r.rangeTaken &&
        r.reply.error == 0 && r.reply.length == 4) {
      // The first successful 4-byte reply under a progress rule is the range and not the answer.
      // Its value becomes the maximum, the reply is emptied, and reading starts again for the real
      // answer. The flag lets a later 4-byte reply through as data.
      r.rangeTaken = true;
      r.progressOpen = true;
      r.reply.progressMaximum = SInt32(ReadBE32(r.reply.data.data()));
      r.reply.data.clear();
      r.reply.length = 0;
      r.phase = r.answerPhase;
    }
    // The reply has to be complete before its data can tell the runs. On an error or a refusal no
    // pieces are awaited.
    if (r.phase == Phase::kDone && r.rule.form == ReplyForm::kPieces && r.rule.pieceSize > 0 &&
        r.rule.pieceRuns && r.runs.empty() && r.reply.error == 0 && !r.reply.refused()) {
      r.runs = r.rule.pieceRuns(r.reply.data);
      r.run = 0;
      r.phase = Phase::kPieces;
    }
    // Empty runs are skipped before the next Take, so a reply with no runs, or only zero lengths,
    // ends here and does not wait for a piece.
    if (r.phase == Phase::kPieces) {
      while (r.run < r.runs.size() && r.runs[r.run] <= 0) ++r.run;
      if (r.run == r.runs.size()) r.phase = Phase::kDone;
    }
  }
  *reply = std::move(r.reply);
  read_.reset();
  return PollResult::kDone;
}

bool ClientSession::Request(SInt16 code, const Bytes& body, Reply* reply) {
  if (!BeginRequest(code, body)) return false;
  return Wait([this, reply] { return PollReply(reply); });
}

bool ClientSession::Handshake(bool longForm, HandshakeAnswer* answer) {
  Reply reply;
  const Bytes body = HandshakeBody(options_.clientName, options_.processName, options_.api);
  if (!Request(longForm ? kLoginRequestLong : kLoginRequest, body, &reply)) return false;
  if (reply.error != 0 || reply.refused()) {
    lastError_ = SessionError::kServerError;
    return false;
  }
  HandshakeAnswer parsed;
  // A well-formed answer of the other form than the one asked for is also a protocol error.
  if (!ParseHandshakeAnswer(reply.data, &parsed) || parsed.isLong != longForm) {
    lastError_ = SessionError::kProtocol;
    return false;
  }
  // Set only after the answer has passed its checks, so a failed handshake leaves the earlier mask
  // in force. Bodies sent from here on, the login's included, go out under the new one.
  mask_ = parsed.mask;
  handshake_ = parsed;
  if (answer) *answer = parsed;
  return true;
}

// Returns whether an answer came, not whether the login succeeded: a rejected user gives true with
// the error in result and kServerError in lastError_. When no answer comes, result is not written.
bool ClientSession::Login(const std::string& user, const std::string& password, SInt16* result,
                          bool longForm) {
  Reply reply;
  const Bytes body =
      LoginBody(options_.clientName, user, password, options_.processName, options_.api);
  if (!Request(longForm ? kLoginRequestLong : kLoginRequest, body, &reply)) return false;
  if (result) *result = reply.error;
  loggedIn_ = reply.error == 0 && !reply.refused();
  if (!loggedIn_) lastError_ = SessionError::kServerError;
  return true;
}

bool ClientSession::EnableNotices(Reply* reply) {
  Bytes body(4);
  WriteBE32(body.data(), UInt32(kEnableNoticesValue));
  Reply local;
  // The return value only says that an answer arrived; a caller who cares about the server's error
  // must pass a reply.
  return Request(kProtocolCheckRequest, body, reply ? reply : &local);
}

// Sends the close request but leaves the pipe and the connection in place. The session counts as
// logged out even when no answer comes.
bool ClientSession::Close() {
  Reply reply;
  const bool answered = Request(kCloseRequest, {}, &reply);
  loggedIn_ = false;
  return answered;
}

}  // namespace q7client

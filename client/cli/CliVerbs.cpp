/*
 * Carries out the login, notices, raw and msg verbs of q7cli, and defines helpers declared in
 * CliVerbSupport.h. A verb checks its arguments first, then gets the password, connects through
 * ConnectCli, sends its requests and closes the session with CloseCliSession. Steps that return an
 * int answer an exit code, and anything but kCliDone means that the verb failed and the user was
 * told. Results are built as a CliValue and go to run.out through PrintCliResult, while messages
 * go to run.err. Waits run in short slices that watch gCliStopRequested, the one state shared with
 * the signal handler.
 */
#include "client/cli/CliVerbs.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include "client/ClientSession.h"
#include "client/cli/CliOutput.h"
#include "client/cli/CliPassword.h"
#include "client/cli/CliRequests.h"
#include "client/cli/CliVerbSupport.h"
#include "platform/TextEncoding.h"

namespace q7cli {

using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

namespace {

// The name this program gives the server for its client and process.
constexpr const char* kCliClientName = "q7cli";

// Set by SIGINT or SIGTERM while a verb follows the server.
volatile sig_atomic_t gCliStopRequested = 0;

// Does no more than set a flag, since little else is allowed inside a signal handler. The flag
// stays set, so a wait begun after the signal ends at once as well.
void NoteCliStop(int) { gCliStopRequested = 1; }

}  // namespace

// Without SA_RESTART, so that the wait in progress ends at once.
void CatchCliStopSignals() {
  // The empty braces zero sa_flags, and that is what leaves SA_RESTART off.
  struct sigaction action {};
  action.sa_handler = NoteCliStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int CliUsageError(CliRun& run, const std::string& message) {
  *run.err << "q7cli: " << message << "\n";
  return kCliUsage;
}

int CliConnectionLost(CliRun& run, const std::string& message) {
  *run.err << "q7cli: " << message << "\n";
  return kCliNoConnection;
}

// Takes its message from the session's last error, so call it right after the call that failed,
// before the session is used for anything else.
int CliSessionLost(CliRun& run, const ClientSession& session) {
  return CliConnectionLost(run, q7client::DescribeSessionError(session.lastError()));
}

// A server error answer: told, then exit 1.
int CliServerError(CliRun& run, const char* what, const Reply& reply) {
  *run.err << "q7cli: " << what << ": the server answered error " << reply.code();
  if (const std::string meaning = DescribeCliServerError(reply.code()); !meaning.empty())
    *run.err << " (" << meaning << ")";
  *run.err << "\n";
  return kCliServerError;
}

// The flush matters when a verb follows the server: a program reading from a pipe gets each result
// as it comes, not when a buffer fills up. The quoted option bears on the text form only.
void PrintCliResult(CliRun& run, const CliValue& value) {
  if (run.options.json)
    WriteJson(*run.out, value);
  else
    WriteText(*run.out, value, CliTextStyle{run.options.quoted});
  run.out->flush();
}

bool ParseCliInteger(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // An empty text needs its own test, because strtol answers 0 for it and leaves end on the
  // closing zero, which would pass as a number. With "12x" end stops at the x and the text is
  // refused. A number too big for a long comes back as the nearest limit of long, which the range
  // test catches when the caller's bounds lie inside it. On refusal *value keeps what it held, so
  // a caller's default survives.
  if (text.empty() || *end != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

// The password for --user: from the file, else asked on the terminal. With
// no --user there is none to ask for.
int ObtainCliPassword(CliRun& run, std::string* password) {
  password->clear();
  if (!run.options.userGiven) return kCliDone;
  std::string message;
  if (!run.options.passwordFile.empty()) {
    std::string warning;
    // A password file that cannot be used counts as a usage error, and the terminal is not asked
    // instead. A warning does not stop the verb.
    if (!ReadPasswordFile(run.options.passwordFile, password, &message, &warning))
      return CliUsageError(run, message);
    if (!warning.empty()) *run.err << "q7cli: warning: " << warning << "\n";
    return kCliDone;
  }
  if (!PromptPassword("Password for " + run.options.user + ": ", password, &message))
    return CliUsageError(run, message);
  return kCliDone;
}

// The transport takes a dotted address only; a name is looked up here.
bool ResolveCliHost(const std::string& host, std::string* dotted) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
    *dotted = host;
    return true;
  }
  addrinfo hints{};
  // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid. The socket type keeps
  // the same address from being listed once for each kind of socket. When a name has several
  // addresses, the first is taken and the others are not tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  char text[INET_ADDRSTRLEN] = {0};
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  // The address lies inside the list that getaddrinfo allocated, so it must be turned into text
  // before freeaddrinfo releases it.
  const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(found);
  *dotted = text;
  return ok;
}

// A code without a case here gets the general wording; ConnectCli prints the number beside it, so
// nothing is lost.
std::string DescribeLoginResult(int16_t result) {
  switch (result) {
    case q7client::kLoginWrongUserOrPassword: return "wrong user name or password";
    case q7client::kLoginApiRefused:
      return "the database refuses programming-interface connections";
    case q7client::kLoginNotInApiGroup:
      return "the user may not connect through the programming interface";
    default: return "the server refused the log-in";
  }
}

q7client::SessionOptions CliSessionOptions(const CliOptions& options) {
  q7client::SessionOptions session;
  session.api = options.api;
  session.clientName = kCliClientName;
  session.processName = kCliClientName;
  if (options.tls) {
    q7client::TlsClientOptions tls;
    // With --insecure the handshake goes ahead whatever certificate comes, and ConnectCli then
    // prints its fingerprint with a warning.
    tls.verify = !options.insecure;
    tls.caFile = options.caFile;
    // The name the person gave, not the address it led to: that is what
    // the certificate must bear.
    tls.serverName = options.host;
    session.tls = tls;
  }
  return session;
}

namespace {

// Connected, but the greeting never came: the server closed the connection
// before it, or the wait for it ran out. A TLS listener sends nothing
// before its handshake, and closes a client that starts none.
bool CliGreetingNeverCame(ClientSession& session) {
  const q7client::ClientConnection* connection = session.connection();
  if (connection == nullptr) return false;
  // Both cases are narrowed so that the hint about --tls does not mislead. A connection that
  // failed without the peer closing it, such as a port nobody listens on, does not count, nor does
  // a timeout at a stage other than the greeting.
  switch (session.lastError()) {
    case q7client::SessionError::kNoConnection:
      return connection->closeReason() == q7client::CloseReason::kPeerClosed;
    case q7client::SessionError::kTimeout:
      return connection->state() == q7client::ConnectionState::kGreeting;
    default: return false;
  }
}

// A connection that failed: what the session knows, and for TLS the reason
// in OpenSSL's words with what to try.
std::string DescribeCliConnectFailure(const CliRun& run, ClientSession& session) {
  const std::string where =
      " (" + run.options.host + " port " + std::to_string(run.options.port) + ")";
  // The session may have failed before it had a connection, so the TLS details fall back to empty
  // strings. They are fetched ahead of the switch because the cases share them.
  const q7client::ClientConnection* connection = session.connection();
  const std::string detail = connection != nullptr ? connection->tlsError() : std::string();
  const std::string fingerprint =
      connection != nullptr ? connection->tlsFingerprint() : std::string();
  switch (session.lastError()) {
    case q7client::SessionError::kTlsRefused:
      return "certificate verification failed" + where + ": " + detail +
             "\nq7cli: the certificate's SHA-256 fingerprint: " + fingerprint +
             "\nq7cli: --ca FILE names a CA or the server's own certificate to trust";
    case q7client::SessionError::kTlsFailed:
      return "the TLS handshake failed" + where + ": " + detail +
             "\nq7cli: is that the server's TLS port (secure-client-server-port)?";
    default: break;
  }
  std::string text = std::string(q7client::DescribeSessionError(session.lastError())) + where;
  // The advice to use --tls makes sense only for a plain connection. The TLS cases above have
  // already returned with advice of their own.
  if (!run.options.tls && CliGreetingNeverCame(session))
    text +=
        "\nq7cli: the server sent no greeting: a port that speaks TLS only "
        "(secure-client-server-port) needs --tls";
  return text;
}

}  // namespace

// Request 1 ends the connection; its answer no longer matters then.
void CloseCliSession(ClientSession* session) {
  // Does nothing when there is no pipe or it is no longer open, so a verb may call this after a
  // failure without knowing whether the connection survived.
  if (session->pipe() == nullptr || !session->pipe()->Open()) return;
  const bool answered = session->Close();
  static_cast<void>(answered);
}

// Connects and shakes hands; logs in when `logIn` (with --user, or with an
// empty name, which a database without passwords accepts).
int ConnectCli(CliRun& run, const std::string& password, bool logIn, ClientSession* session) {
  // The CA file is checked before any network work, so that a wrong path is told as a usage error
  // and not as a failed connection.
  if (std::string why;
      !run.options.caFile.empty() && !q7client::CheckCaFile(run.options.caFile, &why))
    return CliUsageError(run, why);
  std::string dotted;
  if (!ResolveCliHost(run.options.host, &dotted))
    return CliConnectionLost(run, "no address for " + run.options.host);
  if (!session->Connect(dotted, run.options.port))
    return CliConnectionLost(run, DescribeCliConnectFailure(run, *session));
  // Nothing vouches for an unverified server: the person compares this
  // with the fingerprint its operator publishes.
  if (run.options.tls && run.options.insecure && session->connection() != nullptr)
    *run.err << "q7cli: warning: the server's certificate was not verified (--insecure)\n"
             << "q7cli: SHA-256 fingerprint: " << session->connection()->tlsFingerprint() << "\n";
  q7client::HandshakeAnswer answer;
  // False here means that the session broke off, which ends with the exit code of a lost
  // connection. A log-in that the server answers with a refusal is a server error instead, and is
  // handled further down.
  if (!session->Handshake(true, &answer)) return CliSessionLost(run, *session);
  if (!logIn) return kCliDone;
  // The structure keeps names and passwords in Mac Roman; one that holds a
  // character Mac Roman lacks goes as typed, and the server refuses it.
  std::string user = run.options.user, secret = password;
  // A failed conversion may not leave a half-converted name behind, so both strings are set back
  // to the typed bytes explicitly.
  if (!Utf8ToMacRoman(run.options.user, &user)) user = run.options.user;
  if (!Utf8ToMacRoman(password, &secret)) secret = password;
  SInt16 result = 0;
  if (!session->Login(user, secret, &result)) return CliSessionLost(run, *session);
  if (result != 0) {
    *run.err << "q7cli: the log-in was refused: " << DescribeLoginResult(result) << " (error "
             << result << ")\n";
    // Callers return at once on any code but kCliDone and do not close the session themselves, so
    // a refused log-in has to be closed here.
    CloseCliSession(session);
    return kCliServerError;
  }
  return kCliDone;
}

namespace {

// Shows a code as four characters when all its bytes are printable ASCII, highest byte first, else
// as a decimal number: 0x54455354 becomes 'TEST', while 5 has a zero as its first byte and becomes
// 5. Bytes from 0x80 up fail the test whether char is signed or not.
std::string FourCharOrNumber(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((code >> shift) & 0xFF);
    if (c < 0x20 || c > 0x7E) return std::to_string(code);
    text.push_back(c);
  }
  return "'" + text + "'";
}

// Seconds since 1904 in the server's local time, as a date and time.
std::string DateTimeOf1904Seconds(uint32_t seconds) {
  // The constant is the 24107 days from 1904 to 1970 in seconds: 66 years of 365 days and 17 leap
  // days. The subtraction is done in 64 bits, so that a time before 1970 turns negative instead of
  // wrapping around; 0 gives 1904-01-01 00:00:00. gmtime_r is right although the time is local:
  // the seconds already include the server's zone, and localtime_r would shift them by this
  // machine's zone as well.
  const std::time_t unix = std::time_t(int64_t(seconds) - 2082844800LL);
  std::tm parts{};
  gmtime_r(&unix, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

CliValue CliNoticeEntryValue(const q7client::NoticeEntry& e) {
  CliValue entry = CliValue::Object();
  entry.Set("kind", CliValue::Integer(e.kind));
  // The trailer has the same structure as an entry but uses it differently: its objectId holds a
  // time, so it must not be shown as an object code.
  if (e.kind == q7client::kTrailerEntryKind) {
    entry.Set("time", CliValue::String(DateTimeOf1904Seconds(e.objectId)));
  } else {
    entry.Set("object", CliValue::String(FourCharOrNumber(e.objectId)));
    entry.Set("id", CliValue::Integer(e.secondId));
  }
  entry.Set("stamp", CliValue::Integer(e.fileStamp));
  return entry;
}

// Turns a notice into an object whose members depend on the kind. The trailer of a change notice
// is appended after its entries, so the printed list is one longer than the entries themselves. A
// count of seconds below zero tells that a shut-down was called off. A notice of no kind tested
// here would come out as an empty object.
CliValue CliNoticeValue(const q7client::Notice& notice) {
  CliValue value = CliValue::Object();
  if (const auto* changes = std::get_if<q7client::ChangeNotices>(&notice)) {
    value.Set("kind", CliValue::Integer(q7client::kNoticeChanges));
    CliValue entries = CliValue::Array();
    for (const q7client::NoticeEntry& e : changes->entries) entries.Append(CliNoticeEntryValue(e));
    entries.Append(CliNoticeEntryValue(changes->trailer));
    value.Set("entries", std::move(entries));
  } else if (const auto* shutdown = std::get_if<q7client::ShutdownNotice>(&notice)) {
    value.Set("kind", CliValue::Integer(q7client::kNoticeShutdown));
    value.Set("seconds", CliValue::Integer(shutdown->seconds));
    value.Set("what", CliValue::String(shutdown->seconds < 0 ? "shut-down cancelled"
                                                             : "shut-down countdown"));
  } else if (const auto* pending = std::get_if<q7client::PendingData>(&notice)) {
    value.Set("kind", CliValue::Integer(q7client::kNoticePendingData));
    CliValue records = CliValue::Array();
    for (const auto& record : pending->records)
      records.Append(CliValue::String(HexOf(record.data(), record.size())));
    value.Set("records", std::move(records));
  }
  return value;
}

CliValue CliNoticesValue(const std::vector<q7client::Notice>& notices) {
  CliValue list = CliValue::Array();
  for (const q7client::Notice& n : notices) list.Append(CliNoticeValue(n));
  return list;
}

}  // namespace

bool WaitCliInterval(ClientSession& session, long seconds, bool* stopped) {
  return WaitCliMilliseconds(session, seconds * 1000, stopped);
}

// Pumps the pipe in slices of at most 100 ms, so 250 ms becomes 100, 100 and 50. Between slices it
// looks at the stop flag and at the pipe, so a closed connection is noticed soon. The session must
// have a pipe. *stopped is written only when the answer is true, and a wait of zero pumps nothing
// but still reports a stop asked for earlier.
bool WaitCliMilliseconds(ClientSession& session, long milliseconds, bool* stopped) {
  q7client::MessagePipe* pipe = session.pipe();
  for (long waited = 0; waited < milliseconds && !gCliStopRequested; waited += 100) {
    pipe->Pump(int(std::min(100L, milliseconds - waited)));
    if (!pipe->Open()) return false;
  }
  *stopped = gCliStopRequested != 0;
  return true;
}

int RunLoginVerb(CliRun& run) {
  if (!run.options.verbArguments.empty()) return CliUsageError(run, "login takes no arguments");
  std::string password;
  if (const int code = ObtainCliPassword(run, &password); code != kCliDone) return code;
  ClientSession session(CliSessionOptions(run.options));
  // Logs in even without --user, then with an empty name, because the purpose of this verb is to
  // find out whether the log-in succeeds.
  if (const int code = ConnectCli(run, password, true, &session); code != kCliDone) return code;
  // This refers to data inside the session, so the session has to outlive the building of the
  // result.
  const q7client::HandshakeAnswer& facts = session.handshake();
  CliValue result = CliValue::Object();
  result.Set("server",
             CliValue::String(session.connection() != nullptr ? session.connection()->serverName()
                                                              : std::string()));
  result.Set("application", CliValue::String(facts.serverText));
  result.Set("version", CliValue::Integer(facts.version));
  CliValue startup = CliValue::Array();
  for (const SInt32 v : facts.startupValues) startup.Append(CliValue::Integer(v));
  result.Set("startup", std::move(startup));
  result.Set("compiled", CliValue::Bool(facts.compiled != 0));
  result.Set("script", CliValue::Integer(facts.scriptCode));
  result.Set("masked", CliValue::Bool(facts.mask != 0));
  result.Set("user", CliValue::String(run.options.user));
  result.Set("api", CliValue::Bool(run.options.api));
  CloseCliSession(&session);
  PrintCliResult(run, result);
  return kCliDone;
}

int RunNoticesVerb(CliRun& run) {
  bool follow = false;
  long every = 3;
  const std::vector<std::string>& args = run.options.verbArguments;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--follow") {
      // --every as the last argument has no value to take, so it falls through to the refusal
      // below. Otherwise ++i steps over the value, which would be refused as an argument of its
      // own if the loop saw it again.
      follow = true;
    } else if (args[i] == "--every" && i + 1 < args.size()) {
      if (!ParseCliInteger(args[++i], 1, 3600, &every))
        return CliUsageError(run, "--every needs a number of seconds from 1 to 3600");
    } else {
      return CliUsageError(run, "notices takes [--follow] [--every SECONDS], not " + args[i]);
    }
  }
  // The server never sends notices to a programming-interface connection.
  if (run.options.api) return CliUsageError(run, "notices needs a full connection, not --api");
  std::string password;
  if (const int code = ObtainCliPassword(run, &password); code != kCliDone) return code;
  ClientSession session(CliSessionOptions(run.options));
  // Unlike login and msg, this verb logs in only when --user was given; otherwise the handshake is
  // enough.
  if (const int code = ConnectCli(run, password, run.options.userGiven, &session); code != kCliDone)
    return code;
  // Done only after connecting, so that Ctrl-C still ends the program at the password prompt or
  // during a slow connect.
  if (follow) CatchCliStopSignals();

  // 34 with -4444 turns this machine's notices on; each 41 afterwards is a
  // reply for them to travel ahead of (with no body it queues nothing).
  Reply reply;
  if (!session.EnableNotices(&reply)) return CliSessionLost(run, session);
  if (reply.error != 0) return CliServerError(run, "turning notices on", reply);
  if (follow) {
    *run.err << "q7cli: following notices every " << every << " s; Ctrl-C ends\n";
    run.err->flush();
  }
  CliValue all = CliValue::Array();
  // Each pass first deals with the notices of the answer in hand and then asks for the next one,
  // beginning with those that came with the answer to 34. Without --follow there is a single pass,
  // and so exactly one request 41.
  for (;;) {
    for (const q7client::Notice& n : reply.notices) {
      if (follow)
        PrintCliResult(run, CliNoticeValue(n));
      else
        all.Append(CliNoticeValue(n));
    }
    Reply next;
    if (!session.Request(q7client::kNoticeRequest, {}, &next)) return CliSessionLost(run, session);
    if (next.error != 0) return CliServerError(run, "asking for notices", next);
    reply = std::move(next);
    if (!follow) break;
    bool stopped = false;
    if (!WaitCliInterval(session, every, &stopped))
      return CliConnectionLost(run, "the connection was lost");
    if (stopped) break;
  }
  if (!follow) {
    // The loop was left right after the answer to 41 was stored, before its notices could be
    // looked at, so they are added here.
    for (const q7client::Notice& n : reply.notices) all.Append(CliNoticeValue(n));
    CliValue result = CliValue::Object();
    result.Set("notices", std::move(all));
    PrintCliResult(run, result);
  }
  CloseCliSession(&session);
  return kCliDone;
}

int RunRawVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  long code = 0;
  // The bounds are those of a 16-bit signed integer, which makes the narrowing to SInt16 below
  // lossless.
  if (args.empty() || args.size() > 2 || !ParseCliInteger(args[0], -32768, 32767, &code))
    return CliUsageError(run, "raw takes CODE [HEX], CODE from -32768 to 32767");
  std::vector<uint8_t> body;
  if (args.size() == 2 && !ParseHex(args[1], &body))
    return CliUsageError(run, "raw: \"" + args[1] + "\" is not hex bytes");
  std::string password;
  if (const int exit = ObtainCliPassword(run, &password); exit != kCliDone) return exit;
  ClientSession session(CliSessionOptions(run.options));
  if (const int exit = ConnectCli(run, password, run.options.userGiven, &session); exit != kCliDone)
    return exit;
  Reply reply;
  if (!session.Request(SInt16(code), body, &reply)) return CliSessionLost(run, session);
  // An error answer is printed like any other, with its code and data, because seeing the bare
  // answer is the use of this verb. The exit code alone sets the two apart.
  CliValue result = CliValue::Object();
  result.Set("code", CliValue::Integer(code));
  result.Set("error", CliValue::Integer(reply.code()));
  result.Set("length", CliValue::Integer(reply.length));
  result.Set("data", CliValue::String(HexOf(reply.data.data(), reply.data.size())));
  if (!reply.notices.empty()) result.Set("notices", CliNoticesValue(reply.notices));
  // When the user's own request was the closing one, the connection has already been ended, and a
  // second closing request would have nobody to answer it.
  if (code != q7client::kCloseRequest) CloseCliSession(&session);
  PrintCliResult(run, result);
  return reply.error == 0 ? kCliDone : kCliServerError;
}

namespace {

// The label our registrations and messages carry at offset 0.
constexpr const char* kCliClientLabel = "q7cli";

// A posted message as fetched: the label at 0, the name at 32, the text
// from 64 to 127 (zeros after a short one), the server's serial number at
// 128, and the rest of a long text from 132.
CliValue CliMessageValue(const Bytes& message) {
  CliValue value = CliValue::Object();
  // Too short to hold the fixed fields, so reading them would run past the end. The bytes are
  // shown in hex instead.
  if (message.size() < q7client::kPostBodyMinimum) {
    value.Set("data", CliValue::String(HexOf(message.data(), message.size())));
    return value;
  }
  std::string text(message.begin() + 64, message.begin() + q7client::kPostSerialOffset);
  text.append(message.begin() + q7client::kPostBodyMinimum, message.end());
  // A message of the minimum size has a text of at most 64 bytes, filled up with zeros that are
  // cut off here. In a longer message the first 64 bytes are all text, so nothing is trimmed. If
  // the field holds zeros only, find_last_not_of answers npos, adding 1 wraps it to 0, and the
  // whole text is erased.
  if (message.size() == q7client::kPostBodyMinimum) text.erase(text.find_last_not_of('\0') + 1);
  value.Set("from", CliValue::String(q7client::GetFieldString(message.data(), 32)));
  value.Set("to", CliValue::String(q7client::GetFieldString(message.data() + 32, 32)));
  const UInt8* serial = message.data() + q7client::kPostSerialOffset;
  // Each byte is widened to unsigned before the shift, since shifting an int by 24 could reach its
  // sign bit. The sum is turned into a signed number only at the end.
  value.Set("serial", CliValue::Integer(SInt32(UInt32(serial[0]) << 24 | UInt32(serial[1]) << 16 |
                                               UInt32(serial[2]) << 8 | UInt32(serial[3]))));
  value.Set("text", CliValue::String(text));
  return value;
}

int ListCliRegistrations(CliRun& run, ClientSession& session) {
  Reply reply;
  if (!session.Request(q7client::kListClientsRequest, {}, &reply))
    return CliSessionLost(run, session);
  if (reply.error != 0) return CliServerError(run, "msg list", reply);
  std::vector<q7client::RegisteredClient> clients;
  // A list that does not parse prints no result at all, so that a script is not handed part of it.
  if (!q7client::ParseClientList(reply.data, &clients)) {
    *run.err << "q7cli: msg list: the server's list of " << reply.data.size()
             << " bytes does not fit its count\n";
    return kCliServerError;
  }
  CliValue list = CliValue::Array();
  for (const q7client::RegisteredClient& c : clients) {
    CliValue entry = CliValue::Object();
    entry.Set("name", CliValue::String(c.name));
    entry.Set("waiting", CliValue::Integer(c.waiting));
    list.Append(std::move(entry));
  }
  CliValue result = CliValue::Object();
  result.Set("registrations", std::move(list));
  PrintCliResult(run, result);
  return kCliDone;
}

// One fetch; *fetched tells whether a message came (and was printed).
int FetchCliMessage(CliRun& run, ClientSession& session, bool printNone, bool* fetched) {
  Reply reply;
  if (!session.Request(q7client::kFetchMessageRequest, {}, &reply))
    return CliSessionLost(run, session);
  if (reply.error != 0) return CliServerError(run, "msg fetch", reply);
  *fetched = !reply.data.empty();
  // With printNone an empty queue is still answered with a result, whose message is an empty
  // CliValue. The loop in RegisterCli passes false, or it would print such a result every second.
  if (*fetched || printNone) {
    CliValue result = CliValue::Object();
    result.Set("message", *fetched ? CliMessageValue(reply.data) : CliValue());
    PrintCliResult(run, result);
  }
  return kCliDone;
}

int RegisterCli(CliRun& run, ClientSession& session, const std::string& name, bool follow) {
  const Bytes body = q7client::RegisterBody(kCliClientLabel, name);
  Reply reply;
  if (!session.Request(q7client::kRegisterClientRequest, body, &reply))
    return CliSessionLost(run, session);
  if (reply.error != 0) return CliServerError(run, "msg register", reply);
  // One byte 1 when registered; no data when this machine already is, or
  // when the server could not make the registration.
  const bool registered = reply.data.size() == 1 && reply.data[0] == 1;
  CliValue result = CliValue::Object();
  result.Set("name", CliValue::String(name));
  result.Set("registered", CliValue::Bool(registered));
  PrintCliResult(run, result);
  // The result has been printed by now, so a script can read "registered" as false as well as see
  // the exit code.
  if (!registered) return kCliServerError;
  if (follow) {
    *run.err << "q7cli: waiting for messages to " << name << "; Ctrl-C ends\n";
    run.err->flush();
  }
  int exit = kCliDone;
  while (follow && exit == kCliDone) {
    bool fetched = false;
    exit = FetchCliMessage(run, session, false, &fetched);
    // After a message the next fetch follows at once, and the one-second wait comes only when the
    // queue is empty: three waiting messages take four fetches before the first wait. A stop
    // signal is likewise acted on in the wait, after the queue has been emptied.
    if (exit != kCliDone || fetched) continue;
    bool stopped = false;
    if (!WaitCliInterval(session, 1, &stopped))
      return CliConnectionLost(run, "the connection was lost");
    if (stopped) break;
  }
  return exit;
}

int PostCliMessage(CliRun& run, ClientSession& session, const std::string& name,
                   const std::string& text) {
  // PostBody lays out the whole message, and only then can the label be written over its first 32
  // bytes. The name follows at 32, where CliMessageValue reads it back.
  Bytes body = q7client::PostBody(name, Bytes(text.begin(), text.end()));
  q7client::PutFieldString(body.data(), 32, kCliClientLabel);
  Reply reply;
  if (!session.Request(q7client::kPostMessageRequest, body, &reply))
    return CliSessionLost(run, session);
  if (reply.error != 0) return CliServerError(run, "msg post", reply);
  CliValue result = CliValue::Object();
  result.Set("posted", CliValue::String(name));
  PrintCliResult(run, result);
  return kCliDone;
}

}  // namespace

// The arguments are checked in full before the password is asked for, so a mistyped command costs
// neither a prompt nor a connection.
int RunMsgVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  const std::string action = args.empty() ? "" : args[0];
  bool follow = false;
  if (action == "register") {
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "--follow"))
      return CliUsageError(run, "msg register takes NAME [--follow]");
    follow = args.size() == 3;
  } else if (action == "post") {
    if (args.size() != 3) return CliUsageError(run, "msg post takes NAME TEXT");
  } else if (action == "list" || action == "fetch" || action == "unregister") {
    if (args.size() != 1) return CliUsageError(run, "msg " + action + " takes no arguments");
  } else {
    return CliUsageError(run, "msg takes register, unregister, list, post or fetch");
  }
  // Only register and post get this far with a second argument, and for both it is the name. The
  // size counts bytes, so a character outside ASCII counts more than once.
  if (args.size() >= 2 && args[1].size() > 31)
    return CliUsageError(run, "a registration name is at most 31 bytes");

  std::string password;
  if (const int code = ObtainCliPassword(run, &password); code != kCliDone) return code;
  ClientSession session(CliSessionOptions(run.options));
  if (const int code = ConnectCli(run, password, true, &session); code != kCliDone) return code;
  if (follow) CatchCliStopSignals();
  int exit = kCliDone;
  if (action == "list") {
    exit = ListCliRegistrations(run, session);
  } else if (action == "fetch") {
    bool fetched = false;
    // A single fetch prints a result even when nothing was waiting, so the user can tell an empty
    // queue from a failure.
    exit = FetchCliMessage(run, session, true, &fetched);
  } else if (action == "unregister") {
    Reply reply;
    if (!session.Request(q7client::kUnregisterClientRequest, {}, &reply))
      return CliSessionLost(run, session);
    if (reply.error != 0) exit = CliServerError(run, "msg unregister", reply);
  } else if (action == "post") {
    exit = PostCliMessage(run, session, args[1], args[2]);
  } else {
    // The checks at the top let no other action through, so this last branch is register and
    // args[1] exists.
    exit = RegisterCli(run, session, args[1], follow);
  }
  // Reached after most failures too: a server error leaves the connection open and it must still
  // be ended in order, while for a lost one CloseCliSession does nothing.
  CloseCliSession(&session);
  return exit;
}

}  // namespace q7cli

// Secure web streams of the TCP/IP component over the SSL bundle, with real
// OpenSSL peers on 127.0.0.1: the secure web listener serving a TLS client
// over HTTP, and outgoing streams secured at their opening (call type 33) or
// afterwards (call type 34), which check the server's certificate.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/TestTempFolder.h"
#include "server/clients/ResetForTests.h"
#include "server/clients/SslBundle.h"
#include "server/clients/SslTestCredentials.h"
#include "server/clients/SslTestRelay.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

// Plays the host of the TCP/IP component: each test fills call blocks, hands them to
// TcpComponentEntry and checks what comes back in them. Opening, reading and writing only register
// an operation, so StepUntil polls until the block's result is no longer pending; the block and
// its buffer must live until then. Where the TLS peer is the fixture's own listener, it runs on
// the same thread and has to be stepped between polls, or neither side of the handshake would
// advance. The certificate-name test uses a server in a child process instead, which needs no
// stepping. The fixture holds the component context, the credentials and the sockets these steps
// share.
constexpr UInt32 kSecureStreamLoopback = 0x7F000001;

// A throwaway CA and a certificate it signs for the name "soap.test" only
// (made by the openssl tool), served by Python's ssl module on loopback: the
// server answers "pong:" and what it read, then closes. Started and ended
// by the test.
class NamedTlsServer {
 public:
  // Does everything in sequence and returns early on a failure, leaving port_ at 0, which the test
  // asserts against. It blocks until the child has printed its port or ended.
  explicit NamedTlsServer(const std::string& folder) {
    const std::string make =
        "cd '" + folder + "' && " +
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Throwaway Test CA' && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout leaf.key -out leaf.csr -subj '/CN=soap.test' && "
        "printf 'subjectAltName=DNS:soap.test\\n' > leaf.ext && "
        "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out leaf.pem -days 2 -extfile leaf.ext";
    // The parentheses make the redirection cover the whole chain, and the && links turn a failure
    // of one step into a nonzero status.
    if (std::system(("(" + make + ") >/dev/null 2>&1").c_str()) != 0) return;
    caFile_ = folder + "/ca.pem";
    // The port is printed after listen, so whoever reads it can connect at once. A client that
    // refuses the certificate raises an exception in the loop, which drops that connection and
    // goes on accepting; one server can thus serve trusted and refused rows alike.
    const std::string script =
        "import socket, ssl, sys\n"
        "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
        "ctx.load_cert_chain(sys.argv[1] + '/leaf.pem', sys.argv[1] + '/leaf.key')\n"
        "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(8)\n"
        "print(s.getsockname()[1], flush=True)\n"
        "while True:\n"
        "    c, _ = s.accept()\n"
        "    try:\n"
        "        t = ctx.wrap_socket(c, server_side=True)\n"
        "        t.sendall(b'pong:' + t.recv(64)); t.close()\n"
        "    except Exception:\n"
        "        c.close()\n";
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The script's standard output becomes the pipe, which is how the port chosen by the system
      // reaches the parent.
      dup2(out[1], 1);
      close(out[0]);
      execlp("python3", "python3", "-c", script.c_str(), folder.c_str(),
             static_cast<char*>(nullptr));
      // Reached only when python3 could not be started. _exit ends the forked copy without running
      // the test program's exit handlers or flushing its buffers a second time.
      _exit(127);
    }
    // The parent's copy of the write end must go first: while it is open, fgets would never see
    // end of file if the child died without printing.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[64];
    if (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr)
      port_ = UInt16(std::atoi(line));
    if (lines != nullptr) std::fclose(lines);
  }
  ~NamedTlsServer() {
    // No child was started, or fork failed. The guard matters because kill with -1 signals every
    // process the user may signal, and with 0 the whole process group.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Collects the ended child, so that it does not stay behind as a zombie.
    waitpid(pid_, &status, 0);
  }
  UInt16 port() const { return port_; }
  const std::string& caFile() const { return caFile_; }

 private:
  pid_t pid_ = -1;
  UInt16 port_ = 0;
  std::string caFile_;
};

class TcpSecureStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTests();
    ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
    security_ = GetSslSecurity();
    folder_ = platform::test::MakeTempFolder("tcpsecurestreams");
    credentials_ = test::MakeTestCredentials();
    ASSERT_TRUE(test::WriteTestCredentials(credentials_, folder_));
    SetSslCertificatePaths(folder_, false);
    // context_ is still null here; the component puts the context it makes into the block's
    // instance field, and later blocks carry it from there.
    NetComponentCallBlock block = Block(kNetCallInitialise);
    block.marker = kNetInitMarker;
    block.optionValue = kNetHostVersion;
    block.stateSecurity = security_;
    TcpComponentEntry(&block, 0);
    // A failure leaves SetUp with context_ null, and TearDown then skips its calls to the
    // component.
    ASSERT_EQ(block.result, 0);
    context_ = static_cast<TcpComponentContext*>(block.instance);
  }
  // Goes from users to providers: the peers and their sockets first, while security_ can still
  // release them, then the component's listeners and the context, then the global state, and last
  // the folder holding the certificates.
  void TearDown() override {
    relays_.clear();
    for (int fd : fds_) ::close(fd);
    for (SecureSocket* s : serverSockets_) security_->ReleaseSecureSocket(s);
    if (context_ != nullptr) {
      NetComponentCallBlock stop = Block(kNetCallStopWebListeners);
      TcpComponentEntry(&stop, 0);
      NetComponentCallBlock block = Block(kNetCallDeinitialise);
      TcpComponentEntry(&block, 0);
    }
    ResetTcpComponentForTests();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    shell::ResetServerSettingsForTests();
    ResetForTests();
    platform::test::RemoveTempFolder(folder_);
  }

  // The result starts as "not handled", so a call the component does not take cannot pass for one
  // that answered 0.
  NetComponentCallBlock Block(int32_t type, SInt32 connection = 0) {
    NetComponentCallBlock block{};
    block.callType = type;
    block.result = kNetErrNotHandled;
    block.instance = context_;
    block.connection = connection;
    return block;
  }
  void SetOption(SInt32 code, SInt32 value) {
    NetComponentCallBlock block = Block(kNetCallSetOption);
    block.optionCode = code;
    block.optionValue = value;
    TcpComponentEntry(&block, 0);
    ASSERT_EQ(block.result, 0);
  }
  // Polls the streams (and runs the extra step) until done() holds.
  bool StepUntil(const std::function<bool()>& done, const std::function<void()>& step = {}) {
    // Gives up after 1000 passes with pauses of 5 ms, about five seconds, so a stalled transfer
    // fails the test rather than hanging it.
    for (int pass = 0; pass < 1000; ++pass) {
      NetComponentCallBlock poll = Block(kNetCallPollStreams);
      poll.state = kNetIdleState;
      TcpComponentEntry(&poll, 0);
      // Runs after the poll and before the check, so done() sees what the peer received in this
      // same pass.
      if (step) step();
      if (done()) return true;
      ::poll(nullptr, 0, 5);
    }
    return false;
  }
  // Answers 0 both for a plain stream and for an id that names no stream; a caller who must tell
  // them apart has to look at the block's result.
  SInt32 StreamSecurity(SInt32 connection) {
    NetComponentCallBlock block = Block(kNetCallStreamSecurity, connection);
    TcpComponentEntry(&block, 0);
    return block.optionValue;
  }

  // A TLS listener of the test (the bundle's own, with the test's pair)
  // whose accepted socket the steps drive; bytes it received go to
  // received_.
  UInt16 ListenSecurely() {
    // Each call makes a fresh listener. Earlier ones stay in serverSockets_ until TearDown
    // releases them.
    listener_ = security_->MakeSecureSocket();
    serverSockets_.push_back(listener_);
    EXPECT_EQ(listener_->ops->bind(listener_, kSecureStreamLoopback, 0), 0);
    EXPECT_EQ(listener_->ops->listen(listener_, credentials_.keyPem.c_str(),
                                     credentials_.certificatePem.c_str(), kSslListenBacklog),
              0);
    // The bind asked for port 0, so the port actually taken has to be read back from the socket.
    sockaddr_in where{};
    socklen_t length = sizeof where;
    getsockname(listener_->ops->descriptor(listener_), reinterpret_cast<sockaddr*>(&where),
                &length);
    return ntohs(where.sin_port);
  }
  void StepServer() {
    // Takes one connection and then stays with it; a test that wants the next one must set
    // accepted_ back to null.
    if (accepted_ == nullptr) {
      accepted_ = listener_->ops->accept(listener_);
      if (accepted_ != nullptr) serverSockets_.push_back(accepted_);
    }
    if (accepted_ == nullptr) return;
    char buffer[256];
    // The server's side is driven by nothing but accept and this receive, so the handshake needs
    // these repeated calls too. Answers of zero or less add nothing and are simply tried again at
    // the next step.
    const long got = accepted_->ops->receive(accepted_, buffer, sizeof buffer);
    if (got > 0) received_.append(buffer, size_t(got));
  }

  Security* security_ = nullptr;
  std::string folder_;
  test::TestCredentials credentials_;
  TcpComponentContext* context_ = nullptr;
  std::vector<std::unique_ptr<test::TestRelay>> relays_;
  std::vector<int> fds_;
  SecureSocket* listener_ = nullptr;
  SecureSocket* accepted_ = nullptr;
  // Holds listener_ and accepted_ as well as those of earlier rows; the two pointers are only
  // shortcuts to the current pair, and the release happens through this list.
  std::vector<SecureSocket*> serverSockets_;
  std::string received_;
};

// The secure web listener opens beside the plain one, with the web pair; a
// TLS client's request is read and answered through it, and its stream
// reports itself secure (call type 24), the plain listener's not.
TEST_F(TcpSecureStreamsTest, TheSecureWebListenerServesATlsClient) {
  // Must come before the listeners are started, since the switch is looked at only then.
  SetSecureWebListenerSwitch(true);
  SetOption(kNetOptionWebPort, 0);
  SetOption(kNetOptionSecureWebPort, 0);
  SetOption(kNetOptionWebAddress, SInt32(kSecureStreamLoopback));
  NetComponentCallBlock start = Block(kNetCallStartWebListeners);
  start.stateSecurity = security_;
  TcpComponentEntry(&start, 0);
  ASSERT_EQ(start.result, 0);
  // The plain listener's outcome is in result; that of the secure one is reported apart, in
  // secondResult, so both need checking.
  ASSERT_EQ(start.secondResult, 0);
  ASSERT_NE(context_->secureWebListener, nullptr);
  EXPECT_TRUE(EndpointIsSecure(context_->secureWebListener));
  EXPECT_FALSE(EndpointIsSecure(context_->webListener));

  // The client socket below sends plain text; the relay carries it to the listener over TLS.
  auto& relay = relays_.emplace_back(std::make_unique<test::TestRelay>());
  ASSERT_TRUE(relay->Start(EndpointLocalPort(context_->secureWebListener),
                           {true, folder_ + "/cert.pem", false}));
  const int client = test::ConnectLoopbackWithTimeouts(relay->port());
  fds_.push_back(client);
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_EQ(::send(client, request.data(), request.size(), 0), ssize_t(request.size()));

  SInt32 stream = 0;
  // Accepting is repeated instead of polling with StepUntil, because a new stream is handed over
  // only by the accept call. It answers with connection 0 while there is none.
  for (int pass = 0; pass < 1000 && stream == 0; ++pass) {
    NetComponentCallBlock accept = Block(kNetCallAcceptStream);
    TcpComponentEntry(&accept, 0);
    stream = SInt32(accept.connection);
    if (stream == 0) ::poll(nullptr, 0, 5);
  }
  ASSERT_NE(stream, 0);
  EXPECT_EQ(StreamSecurity(stream), 1);

  // A line read is bounded by kEndpointBufferSize and not by the block's length, so the buffer
  // must have that full size.
  std::vector<char> line(kEndpointBufferSize);
  NetComponentCallBlock read = Block(kNetCallReadStream, stream);
  read.data = line.data();
  // Length 0 asks for one line; on completion the field holds the count delivered. Of the 18 bytes
  // sent, the 16 of the first line with its CR LF arrive, and the empty line stays unread.
  read.length = 0;
  TcpComponentEntry(&read, 0);
  ASSERT_TRUE(StepUntil([&] { return read.result != kNetResultPending; }));
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(std::string(line.data(), size_t(read.length)), "GET / HTTP/1.0\r\n");

  const std::string answer = "HTTP/1.0 200 OK\r\n\r\nsecure";
  NetComponentCallBlock write = Block(kNetCallWriteStream, stream);
  write.data = const_cast<char*>(answer.data());
  write.length = SInt32(answer.size());
  TcpComponentEntry(&write, 0);
  ASSERT_TRUE(StepUntil([&] { return write.result != kNetResultPending; }));
  EXPECT_EQ(write.result, 0);
  std::string got(answer.size(), '\0');
  size_t at = 0;
  // recv may deliver the 25 bytes in parts. An early end leaves zero bytes in got, so the
  // comparison fails.
  while (at < got.size()) {
    const ssize_t n = ::recv(client, got.data() + at, got.size() - at, 0);
    if (n <= 0) break;
    at += size_t(n);
  }
  EXPECT_EQ(got, answer);
}

// An outgoing stream secured at its opening (33) or afterwards (34) checks
// the server's certificate against the system's store and the tls-ca-file
// setting's file: trusted, its bytes go out inside TLS; not trusted, the
// stream ends with -10002 at its first write.
TEST_F(TcpSecureStreamsTest, SecureOutgoingStreamsVerifyTheServer) {
  test::TestCredentials other = test::MakeTestCredentials();
  const std::string otherCertificate = folder_ + "/other.pem";
  {
    // The inner block closes the stream, so the file is complete on disk before a row names it as
    // CA file.
    std::ofstream out(otherCertificate);
    out << other.certificatePem;
  }
  struct Row {
    const char* name;
    bool secureAtOpening;  // 33 with the Security object, else 33 plain then 34
    std::string caFile;
    bool trusted;
  } rows[] = {
      {"33, the CA file names the certificate", true, folder_ + "/cert.pem", true},
      {"33, the system's store alone", true, "", false},
      {"33, a CA file of another certificate", true, otherCertificate, false},
      {"34, the CA file names the certificate", false, folder_ + "/cert.pem", true},
      {"34, the system's store alone", false, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this, StepServer would go on reading the previous row's socket and never accept from
    // the new listener.
    accepted_ = nullptr;
    received_.clear();
    // Set before the stream is opened or secured, as the setting is read at those calls.
    TcpSettings().tlsCaFile = row.caFile;
    const UInt16 port = ListenSecurely();
    TcpAddress* address = NewTcpAddress(kSecureStreamLoopback, port);
    NetComponentCallBlock open = Block(kNetCallOpenStream);
    open.address = reinterpret_cast<intptr_t>(address);
    if (row.secureAtOpening) open.stateSecurity = security_;
    TcpComponentEntry(&open, 0);
    // The id is given at once, even while the connect is still pending.
    const SInt32 stream = SInt32(open.connection);
    ASSERT_NE(stream, 0);
    ASSERT_TRUE(StepUntil([&] { return open.result != kNetResultPending; }, [&] { StepServer(); }));
    // Holds for the untrusted rows too: opening only connects, and the certificate's refusal shows
    // at the first write.
    ASSERT_EQ(open.result, 0);
    // The stream keeps its own copy of the destination, so the record is no longer needed.
    delete address;
    if (!row.secureAtOpening) {
      EXPECT_EQ(StreamSecurity(stream), 0);
      NetComponentCallBlock secure = Block(kNetCallMakeSecure, stream);
      secure.stateSecurity = security_;
      TcpComponentEntry(&secure, 0);
      // Answers without polling, and 0 here does not yet mean the server was accepted; the
      // handshake is still to come.
      ASSERT_EQ(secure.result, 0);
    }
    EXPECT_EQ(StreamSecurity(stream), 1);

    const std::string text = "ping";
    NetComponentCallBlock write = Block(kNetCallWriteStream, stream);
    write.data = const_cast<char*>(text.data());
    write.length = SInt32(text.size());
    TcpComponentEntry(&write, 0);
    ASSERT_TRUE(
        StepUntil([&] { return write.result != kNetResultPending; }, [&] { StepServer(); }));
    if (row.trusted) {
      EXPECT_EQ(write.result, 0);
      // A finished write means the component's socket took the bytes; the server may need more
      // steps before it has read them.
      EXPECT_TRUE(StepUntil([&] { return received_ == text; }, [&] { StepServer(); }));
      NetComponentCallBlock close = Block(kNetCallCloseStream, stream);
      TcpComponentEntry(&close, 0);
    } else {
      EXPECT_EQ(write.result, kNetErrConnectionFailed);
      EXPECT_EQ(received_, "") << "nothing crossed in the clear";
      NetComponentCallBlock gone = Block(kNetCallStreamSecurity, stream);
      TcpComponentEntry(&gone, 0);
      // For this call "pending" is the answer when the id finds no stream.
      EXPECT_EQ(gone.result, kNetResultPending) << "the stream has ended";
    }
  }
}

// The address alone names no host: the certificate must carry the name the
// caller connects to, given to call type 33, or to 34 (which otherwise
// keeps the name 33 was given). A certificate for another name, or checked
// against the bare address, is refused before any byte goes out.
TEST_F(TcpSecureStreamsTest, TheCertificateMustNameTheHostConnectedTo) {
  NamedTlsServer server(folder_);
  ASSERT_GT(server.port(), 0) << "openssl and python3 make and serve the certificate";
  // The CA is trusted in every row, so the name alone decides the outcome.
  TcpSettings().tlsCaFile = server.caFile();
  struct Row {
    const char* name;
    bool secureAtOpening;
    const char* openName;    // text of call type 33 (null: none)
    const char* secureName;  // text of call type 34 (null: none)
    bool trusted;
  } rows[] = {
      {"33 with the certificate's name", true, "soap.test", nullptr, true},
      {"33 with another name", true, "other.test", nullptr, false},
      {"33 with no name: the address is checked", true, nullptr, nullptr, false},
      {"34 with the certificate's name", false, nullptr, "soap.test", true},
      {"34 with another name", false, "soap.test", "other.test", false},
      {"34 keeps the name 33 was given", false, "soap.test", nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TcpAddress* address = NewTcpAddress(kSecureStreamLoopback, server.port());
    std::vector<unsigned char> openText, secureText;
    NetComponentCallBlock open = Block(kNetCallOpenStream);
    open.address = reinterpret_cast<intptr_t>(address);
    if (row.openName != nullptr) {
      // The text field is length-prefixed: "soap.test" goes in as the byte 9 followed by its nine
      // characters.
      openText.push_back(UInt8(std::strlen(row.openName)));
      openText.insert(openText.end(), row.openName, row.openName + std::strlen(row.openName));
      open.text = openText.data();
    }
    if (row.secureAtOpening) open.stateSecurity = security_;
    TcpComponentEntry(&open, 0);
    const SInt32 stream = SInt32(open.connection);
    ASSERT_NE(stream, 0);
    ASSERT_TRUE(StepUntil([&] { return open.result != kNetResultPending; }));
    ASSERT_EQ(open.result, 0);
    delete address;
    if (!row.secureAtOpening) {
      NetComponentCallBlock secure = Block(kNetCallMakeSecure, stream);
      // With no text the name held from the opening stays; with one, it is replaced, so
      // "other.test" overrides the matching "soap.test" and the row is refused.
      if (row.secureName != nullptr) {
        secureText.push_back(UInt8(std::strlen(row.secureName)));
        secureText.insert(secureText.end(), row.secureName,
                          row.secureName + std::strlen(row.secureName));
        secure.text = secureText.data();
      }
      secure.stateSecurity = security_;
      TcpComponentEntry(&secure, 0);
      ASSERT_EQ(secure.result, 0);
    }
    const std::string text = "ping";
    NetComponentCallBlock write = Block(kNetCallWriteStream, stream);
    write.data = const_cast<char*>(text.data());
    write.length = SInt32(text.size());
    TcpComponentEntry(&write, 0);
    ASSERT_TRUE(StepUntil([&] { return write.result != kNetResultPending; }));
    if (!row.trusted) {
      EXPECT_EQ(write.result, kNetErrConnectionFailed);
      // Nothing to close: the failed write has already ended the stream.
      continue;
    }
    ASSERT_EQ(write.result, 0);
    char answer[16] = {};
    NetComponentCallBlock read = Block(kNetCallReadStream, stream);
    read.data = answer;
    // A positive length waits for exactly that many bytes: five of "pong:" and four of "ping". An
    // exact read leaves the field as it was, so it still serves as the length below.
    read.length = 9;
    TcpComponentEntry(&read, 0);
    ASSERT_TRUE(StepUntil([&] { return read.result != kNetResultPending; }));
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(std::string(answer, size_t(read.length)), "pong:ping");
    NetComponentCallBlock close = Block(kNetCallCloseStream, stream);
    TcpComponentEntry(&close, 0);
  }
}

}  // namespace
}  // namespace server

/*
 * Drives the SSL bundle through its own operation tables over loopback connections, with no
 * network layer between. The plain tests load and unload the bundle themselves, while the fixture
 * loads it, makes throwaway credentials and keeps the sockets until the end. One thread plays both
 * ends of a connection: sockets never wait, so a handshake advances only when the test steps
 * client and server in turn. A connection test therefore listens, connects, accepts and then steps
 * until both ends report the handshake done. Sockets must be released while the bundle is still
 * loaded, since their operations live in it.
 */
#include "server/clients/SslBundle.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ResetForTests.h"
#include "server/clients/SslTestCredentials.h"

namespace server {
namespace {

constexpr UInt32 kSslLoopback = 0x7F000001;

// A loaded bundle, a listener on a free loopback port with throwaway
// credentials, and helpers that step both ends of a connection until a
// condition holds (every socket is non-blocking, so nothing waits).
class SslBundleTest : public ::testing::Test {
 protected:
  // The reset comes first because a load is refused while a bundle is already loaded. Should an
  // assertion fail here, TearDown still runs, with no sockets to release.
  void SetUp() override {
    ResetForTests();
    ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
    security_ = GetSslSecurity();
    ASSERT_NE(security_, nullptr);
    folder_ = platform::test::MakeTempFolder("sslbundle");
    credentials_ = test::MakeTestCredentials();
    ASSERT_FALSE(credentials_.keyPem.empty());
    ASSERT_TRUE(test::WriteTestCredentials(credentials_, folder_));
  }
  // Sockets go before the reset: releasing them calls through the `Security` object and the
  // bundle's code, both of which end with the bundle. The next SetUp can load again only if the
  // reset leaves nothing loaded.
  void TearDown() override {
    for (SecureSocket* s : sockets_) security_->ReleaseSecureSocket(s);
    for (int fd : plainFds_) ::close(fd);
    ResetForTests();
    platform::test::RemoveTempFolder(folder_);
  }

  // Passes null through unregistered, so a maker's or accept's answer can be wrapped directly and
  // checked by the caller. A kept socket is released by TearDown, or earlier by Drop, but not by
  // hand.
  SecureSocket* Keep(SecureSocket* s) {
    if (s != nullptr) sockets_.push_back(s);
    return s;
  }
  // Releases a socket before the test ends.
  void Drop(SecureSocket* s) {
    // Forgotten before it is released, otherwise TearDown would release it a second time.
    std::erase(sockets_, s);
    security_->ReleaseSecureSocket(s);
  }
  // The descriptor is closed in TearDown. One that a secure socket has taken over must not be kept
  // here, since that socket closes it itself.
  int KeepFd(int fd) {
    plainFds_.push_back(fd);
    return fd;
  }

  // A listener with the test's key and certificate; its port in *port.
  SecureSocket* Listen(UInt16* port) {
    // Kept before anything can fail, so a listener whose bind or listen is refused is still
    // released although the caller gets null.
    SecureSocket* listener = Keep(security_->MakeSecureSocket());
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // getsockname below finds out which one it was.
    if (listener == nullptr || listener->ops->bind(listener, kSslLoopback, 0) != 0) return nullptr;
    if (listener->ops->listen(listener, credentials_.keyPem.c_str(),
                              credentials_.certificatePem.c_str(), kSslListenBacklog) != 0)
      return nullptr;
    sockaddr_in where{};
    socklen_t length = sizeof where;
    getsockname(listener->ops->descriptor(listener), reinterpret_cast<sockaddr*>(&where), &length);
    *port = ntohs(where.sin_port);
    return listener;
  }

  // A client socket connecting to the port, verifying against the CA file.
  SecureSocket* Connect(UInt16 port, int verify, const std::string& caFile) {
    SecureSocket* client = Keep(security_->MakeSecureSocket());
    // Verification has to be set before connect, as it only counts before the handshake starts.
    // The name is the address being dialled, which the test certificate must carry.
    client->ops->setVerification(client, verify, caFile.c_str(), "127.0.0.1");
    const int answer = client->ops->connect(client, kSslLoopback, port);
    // A non-blocking connect usually answers -1 with kSslWouldBlock while TCP is still connecting,
    // and calling connect again asks for the outcome. Another first error skips the loop, and the
    // caller notices it when the handshake does not complete.
    if (answer != 0 && client->ops->lastError(client) == kSslWouldBlock)
      for (int i = 0; i < 1000 && client->ops->connect(client, kSslLoopback, port) != 0; ++i) {
        // A descriptor turns writable when its TCP connect is decided, so this waits up to a
        // second per round instead of spinning.
        pollfd p{client->ops->descriptor(client), POLLOUT, 0};
        poll(&p, 1, 1000);
      }
    return client;
  }

  SecureSocket* AcceptOne(SecureSocket* listener) {
    // Null with kSslWouldBlock just means nobody waits yet; any other error is recorded as a
    // failure. The socket returned has only its TCP connection: its handshake has not run, so the
    // caller must still step both ends.
    for (int i = 0; i < 100000; ++i) {
      if (SecureSocket* s = listener->ops->accept(listener)) return Keep(s);
      EXPECT_EQ(listener->ops->lastError(listener), kSslWouldBlock);
      pollfd p{listener->ops->descriptor(listener), POLLIN, 0};
      poll(&p, 1, 1000);
    }
    return nullptr;
  }

  // Steps until done() holds or a bound is reached; each step may run the
  // extra action (a relay). The bound only stops a broken test.
  static bool StepUntil(const std::function<bool()>& done, const std::function<void()>& step) {
    // The condition is tested before each step, so one that already holds costs no step, and once
    // more after the last step. The bound counts steps, not time. A fatal assertion inside a step
    // leaves only that lambda, not the loop.
    for (int i = 0; i < 200000; ++i) {
      if (done()) return true;
      step();
    }
    return done();
  }

  // Drives the handshake of both ends with zero-length sends.
  static void Nudge(SecureSocket* s) { s->ops->send(s, "", 0); }

  // Belongs to the bundle and is valid only while it is loaded; the fixture never releases it.
  Security* security_ = nullptr;
  std::string folder_;
  // The same pair that SetUp writes to folder_ as key.pem and cert.pem, so a test can compare
  // texts or name the certificate file as a CA.
  test::TestCredentials credentials_;
  // Sockets still to be released. Drop removes its entry, so each one here is live.
  std::vector<SecureSocket*> sockets_;
  std::vector<int> plainFds_;
};

// Not a fixture test, because SetUp would already have loaded the bundle and the load under test
// would be refused.
TEST(SslBundleLoading, LoadsOnlyAWholeBundleOnce) {
  struct Case {
    const char* name;
    std::string path;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"the bundle folder", Q7_SSL_BUNDLE_FOLDER, true},
      {"no such folder", "/nonexistent/Q7SLI.bundle", false},
      // A shared object that exports none of the 13 names.
      {"another library", Q7_TEST_NET_COMPONENT_PATH, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetForTests();
    // The load's answer, the loaded flag, the `Security` object and the procs must all agree: a
    // failed load may leave none of them behind.
    EXPECT_EQ(LoadSslBundleFrom(c.path), c.loads);
    EXPECT_EQ(IsSslBundleLoaded(), c.loads);
    EXPECT_EQ(GetSslSecurity() != nullptr, c.loads);
    EXPECT_EQ(LoadedSslBundleProcs() != nullptr, c.loads);
    if (c.loads) {
      EXPECT_FALSE(LoadSslBundleFrom(c.path)) << "a second load must be refused";
    }
    // Runs for the failed rows too, so unloading with nothing loaded has to be harmless.
    UnloadSslBundle();
    EXPECT_FALSE(IsSslBundleLoaded());
    EXPECT_EQ(GetSslSecurity(), nullptr);
  }
  // Unloaded, it loads again.
  EXPECT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
  UnloadSslBundle();
}

TEST(SslBundleLoading, MakersRefuseWhatTheyCannotMake) {
  ResetForTests();
  ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
  const SslBundleProcs* p = LoadedSslBundleProcs();
  ASSERT_NE(p, nullptr);
  // 512 and 1023 lie below the minimum of 1024, and the last value is 16385, one above the
  // maximum. 0 is left out because it asks for an empty key object, tried next.
  for (int bits : {512, 1023, -1, kSslMaximumRsaBits + 1})
    EXPECT_EQ(p->makeRsaKey(bits), nullptr) << bits;
  // An empty key object holds no key until one is loaded, and exports none.
  SslRsaKey* empty = p->makeRsaKey(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ops->size(empty), 0);
  std::size_t length = 0;
  // A null buffer normally asks for the size and gets 0 back; without a key there is no size to
  // give, so the answer is -1.
  EXPECT_EQ(empty->ops->exportPublic(empty, nullptr, &length), -1);
  EXPECT_EQ(empty->ops->loadPublic(empty, "not a key", 9), -1);
  // Freed before the unload, since the free function itself belongs to the bundle.
  p->freeRsaKey(empty);
  // The 17 bytes are counted without the terminator. Bytes given to this maker are loaded while
  // the object is made, so a bad text yields null, whereas the key object above survives a failed
  // load and reports -1.
  const SslCertificateArgs garbage{"not a certificate", 17};
  EXPECT_EQ(p->makeCertificate(0, &garbage), nullptr);
  const SslSocketFromSockArgs noDescriptor{-1};
  EXPECT_EQ(p->makeSocketFromSock(&noDescriptor), nullptr);
  UnloadSslBundle();
}

// SHA-256 in pieces gives the digest of the whole, and a finished digest
// starts again.
TEST(SslBundleLoading, DigestsAreSha256) {
  ResetForTests();
  ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
  const SslBundleProcs* p = LoadedSslBundleProcs();
  SslDigest* digest = p->makeDigest();
  ASSERT_NE(digest, nullptr);
  unsigned char out[kSslDigestLength];
  const unsigned char abc[kSslDigestLength] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea,
                                               0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                                               0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c,
                                               0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  // The second round matches only if finish really started afresh; a digest that kept its state
  // would cover "abcabc" instead of "abc".
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(digest->ops->update(digest, "a", 1), 0);
    EXPECT_EQ(digest->ops->update(digest, "bc", 2), 0);
    ASSERT_EQ(digest->ops->finish(digest, out), 0);
    EXPECT_EQ(std::memcmp(out, abc, sizeof abc), 0) << round;
  }
  p->freeDigest(digest);
  UnloadSslBundle();
}

TEST(SslBundleLoading, CertificatePathsFollowTheStructureFolder) {
  ResetForTests();
  SetSslCertificatePaths("/data/base", true);
  EXPECT_EQ(SslKeyPath(), "/data/base/key.pem");
  EXPECT_EQ(SslCertificatePath(), "/data/base/cert.pem");
  EXPECT_TRUE(WebSslEnabled());
  // Longer than 255 bytes with the file name: not used at all.
  SetSslCertificatePaths("/" + std::string(250, 'x'), false);
  // The folder is 251 characters long, so "/key.pem" makes 259 and "/cert.pem" 260, both over the
  // limit. The earlier /data/base paths must be gone too: a refused folder does not leave the
  // previous database's files in use.
  EXPECT_EQ(SslKeyPath(), "");
  EXPECT_EQ(SslCertificatePath(), "");
  // The setting is recorded even when the paths are refused.
  EXPECT_FALSE(WebSslEnabled());
  SetSslCertificatePaths("/data/base/", false);
  // A trailing slash on the folder is not doubled in the path.
  EXPECT_EQ(SslKeyPath(), "/data/base/key.pem");
  ClearSslCertificatePaths();
  EXPECT_EQ(SslKeyPath(), "");
  EXPECT_EQ(SslCertificatePath(), "");
}

TEST_F(SslBundleTest, CredentialsComeFromTheStructureFolderFiles) {
  std::string key, certificate;
  EXPECT_FALSE(security_->ClientServerCredentials(&key, &certificate)) << "no paths set yet";
  SetSslCertificatePaths(folder_, false);
  ASSERT_TRUE(security_->ClientServerCredentials(&key, &certificate));
  EXPECT_EQ(key, credentials_.keyPem);
  EXPECT_EQ(certificate, credentials_.certificatePem);
  ASSERT_TRUE(security_->WebListenerCredentials(&key, &certificate));
  EXPECT_EQ(certificate, credentials_.certificatePem);
  ::unlink((folder_ + "/key.pem").c_str());
  // The key file has just been removed and cert.pem is still there, so this also shows that the
  // files are read again on each call and not remembered from the success above.
  EXPECT_FALSE(security_->ClientServerCredentials(&key, &certificate)) << "a pair needs both";
}

// The application's 'PKEY' and 'CERT' 485 come first for client/server
// connections; the web listener keeps the files, and half a pair is none.
TEST_F(SslBundleTest, ClientServerCredentialsPreferTheResourcePair) {
  SetSslCertificatePaths(folder_, false);
  // A second pair, different from the one in the folder, so that the comparisons tell which source
  // answered.
  const test::TestCredentials own = test::MakeTestCredentials();
  const std::string path = folder_ + "/Own.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 file = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(file, 0);
  auto add = [](const std::string& text, ResType type) {
    // The handle holds exactly the PEM bytes without a terminator. AddResource hands it to the
    // resource file, which is why it is not disposed of here.
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    AddResource(h, type, 485, reinterpret_cast<ConstStr255Param>(""));
  };
  add(own.keyPem, 'PKEY');
  std::string key, certificate;
  ASSERT_TRUE(security_->ClientServerCredentials(&key, &certificate));
  // The certificate must come from the file as well: the resource key beside the file's
  // certificate would be a mismatched pair, which listen refuses.
  EXPECT_EQ(certificate, credentials_.certificatePem) << "a key alone is no pair: the files serve";
  add(own.certificatePem, 'CERT');
  ASSERT_EQ(ResError(), noErr);
  ASSERT_TRUE(security_->ClientServerCredentials(&key, &certificate));
  EXPECT_EQ(key, own.keyPem);
  EXPECT_EQ(certificate, own.certificatePem);
  ASSERT_TRUE(security_->WebListenerCredentials(&key, &certificate));
  EXPECT_EQ(certificate, credentials_.certificatePem);
  // Closed before TearDown removes the folder that holds the file.
  CloseResFile(file);
}

TEST_F(SslBundleTest, ListenRefusesUnusableCredentials) {
  const test::TestCredentials other = test::MakeTestCredentials();
  struct Case {
    const char* name;
    std::string key;
    std::string certificate;
  };
  // The first row uses two texts that are each valid alone, so only the check that key and
  // certificate match can refuse them. The last has an opening line but neither real content nor
  // an end line.
  const std::vector<Case> cases = {
      {"key of another certificate", other.keyPem, credentials_.certificatePem},
      {"no key", "", credentials_.certificatePem},
      {"garbage certificate", credentials_.keyPem, "-----BEGIN CERTIFICATE-----\nAAAA\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new socket for each row, so a refused listen cannot colour the next result; the bind is
    // asserted so that the -1 can only come from listen.
    SecureSocket* listener = Keep(security_->MakeSecureSocket());
    ASSERT_EQ(listener->ops->bind(listener, kSslLoopback, 0), 0);
    EXPECT_EQ(listener->ops->listen(listener, c.key.c_str(), c.certificate.c_str(), 5), -1);
  }
}

TEST_F(SslBundleTest, VerifiedHandshakeCarriesDataBothWays) {
  UInt16 port = 0;
  SecureSocket* listener = Listen(&port);
  ASSERT_NE(listener, nullptr);
  // The test certificate is self-signed, so its own file serves as the CA that vouches for it.
  SecureSocket* client = Connect(port, 1, folder_ + "/cert.pem");
  SecureSocket* server = AcceptOne(listener);
  ASSERT_NE(server, nullptr);
  // Both ends are stepped in every round, because each soon waits for the other's next message and
  // neither would finish alone.
  ASSERT_TRUE(StepUntil(
      [&] { return client->ops->handshakeDone(client) && server->ops->handshakeDone(server); },
      [&] {
        Nudge(client);
        Nudge(server);
      }));
  unsigned char seen[kSslFingerprintLength];
  // Compares the digest of the certificate the client received with the one made in SetUp, proving
  // the listener presented the credentials it was given.
  ASSERT_EQ(client->ops->peerFingerprint(client, seen), 0);
  EXPECT_EQ(0, std::memcmp(seen, credentials_.fingerprint, sizeof seen));

  const std::string hello = "greeting from the server";
  EXPECT_EQ(server->ops->send(server, hello.data(), hello.size()), long(hello.size()));
  std::string got;
  char buffer[64];
  // The 24 bytes may arrive in several pieces, so they are collected until complete; an empty
  // receive is fine only while the reason is kSslWouldBlock.
  ASSERT_TRUE(StepUntil([&] { return got.size() >= hello.size(); },
                        [&] {
                          const long n = client->ops->receive(client, buffer, sizeof buffer);
                          if (n == 0) {
                            EXPECT_EQ(client->ops->lastError(client), kSslWouldBlock);
                          }
                          // A negative count must not reach append, where it would turn into a
                          // huge unsigned length.
                          got.append(buffer, n > 0 ? n : 0);
                        }));
  EXPECT_EQ(got, hello);
  EXPECT_EQ(client->ops->send(client, "ok", 2), 2);
  long n = 0;
  ASSERT_TRUE(StepUntil([&] { return n > 0; },
                        [&] { n = server->ops->receive(server, buffer, sizeof buffer); }));
  // The buffer has no terminator and still holds older bytes after the first n, so the length is
  // given.
  EXPECT_EQ(std::string(buffer, n), "ok");

  // The client goes: the server sees the close, not "would block".
  Drop(client);
  ASSERT_TRUE(StepUntil([&] { return server->ops->lastError(server) != kSslWouldBlock; },
                        [&] { server->ops->receive(server, buffer, sizeof buffer); }));
  // The end is lasting: a further receive still answers 0 with a code other than kSslWouldBlock,
  // which is how a caller tells a departed peer from an idle one. Which end code it is stays open
  // here.
  EXPECT_EQ(server->ops->receive(server, buffer, sizeof buffer), 0);
  EXPECT_NE(server->ops->lastError(server), kSslWouldBlock);
}

// Decrypted bytes can wait inside the socket while its descriptor shows
// nothing to read: the socket layer must step such a peer anyway.
TEST_F(SslBundleTest, PendingBytesWaitWhileTheDescriptorIsQuiet) {
  UInt16 port = 0;
  SecureSocket* listener = Listen(&port);
  ASSERT_NE(listener, nullptr);
  SecureSocket* client = Connect(port, 1, folder_ + "/cert.pem");
  SecureSocket* server = AcceptOne(listener);
  ASSERT_NE(server, nullptr);
  const std::string record(100, 'r');
  // Only the server's end is awaited; if the client still has handshake work left, its receives
  // below carry it out.
  ASSERT_TRUE(StepUntil([&] { return server->ops->handshakeDone(server) != 0; },
                        [&] {
                          Nudge(client);
                          Nudge(server);
                        }));
  // Sent in one call so that the 100 bytes travel as a single TLS record.
  ASSERT_EQ(server->ops->send(server, record.data(), record.size()), 100);
  char one = 0;
  ASSERT_TRUE(
      StepUntil([&] { return one == 'r'; }, [&] { client->ops->receive(client, &one, 1); }));
  // A record can only be decrypted whole: asking for one byte took all 100 off the descriptor,
  // handed over 1 and left 99 inside the socket.
  EXPECT_EQ(client->ops->pending(client), 99u);
  pollfd p{client->ops->descriptor(client), POLLIN, 0};
  // With a timeout of 0 poll only looks. A caller relying on poll alone would leave the 99 bytes
  // lying there until the peer sent more.
  EXPECT_EQ(poll(&p, 1, 0), 0) << "the descriptor has nothing more";
  char rest[200];
  // Room for 200, but only the 99 waiting bytes come back, served from inside the socket.
  EXPECT_EQ(client->ops->receive(client, rest, sizeof rest), 99);
  EXPECT_EQ(client->ops->pending(client), 0u);
}

TEST_F(SslBundleTest, VerificationFailuresEndTheHandshake) {
  const std::string otherFolder = platform::test::MakeTempFolder("sslother");
  ASSERT_TRUE(test::WriteTestCredentials(test::MakeTestCredentials(), otherFolder));
  struct Case {
    const char* name;
    std::string caFile;
    const char* hostName;
    int verify;
    bool completes;
  };
  // Each failing row breaks one thing. The wrong-name row has the right CA, so the name alone
  // decides; the last row names no CA, like the system store row, and completes only because
  // verify is 0.
  const std::vector<Case> cases = {
      {"the right CA file", folder_ + "/cert.pem", "127.0.0.1", 1, true},
      {"another certificate as CA", otherFolder + "/cert.pem", "127.0.0.1", 1, false},
      {"the system store, self-signed peer", "", "127.0.0.1", 1, false},
      {"a name the certificate lacks", folder_ + "/cert.pem", "example.org", 1, false},
      {"verification off", "", "127.0.0.1", 0, true},
  };
  UInt16 port = 0;
  SecureSocket* listener = Listen(&port);
  ASSERT_NE(listener, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecureSocket* client = Keep(security_->MakeSecureSocket());
    client->ops->setVerification(client, c.verify, c.caFile.c_str(), c.hostName);
    // Repeats connect without polling until TCP is through; an error other than kSslWouldBlock
    // ends the test instead of looping forever.
    while (client->ops->connect(client, kSslLoopback, port) != 0)
      ASSERT_EQ(client->ops->lastError(client), kSslWouldBlock);
    SecureSocket* server = AcceptOne(listener);
    ASSERT_NE(server, nullptr);
    // An end is finished when its handshake is done or has failed. Failure codes are positive,
    // while kSslWouldBlock is -1 and no error is 0, so > 0 picks out the failures.
    auto over = [](SecureSocket* s) {
      return s->ops->handshakeDone(s) || s->ops->lastError(s) > 0;
    };
    ASSERT_TRUE(StepUntil([&] { return over(client) && over(server); },
                          [&] {
                            Nudge(client);
                            Nudge(server);
                          }));
    EXPECT_EQ(client->ops->handshakeDone(client) != 0, c.completes);
    // The server must not believe in a connection that the client refused, so both ends have to
    // agree with the row.
    EXPECT_EQ(server->ops->handshakeDone(server) != 0, c.completes);
    if (!c.completes) {
      // Only the client's code is fixed, as it is the end that verifies; the server merely has to
      // end with some error.
      EXPECT_EQ(client->ops->lastError(client), kSslErrorRefused);
      EXPECT_EQ(client->ops->send(client, "x", 1), -1) << "no data after a refused handshake";
    }
    Drop(client);
    Drop(server);
  }
  // TearDown removes only folder_, so this second folder is removed here.
  platform::test::RemoveTempFolder(otherFolder);
}

// A relay that passes at most one byte each way per step: the handshake has
// to resume after every partial read and write.
TEST_F(SslBundleTest, HandshakeCompletesOneByteAtATime) {
  UInt16 port = 0;
  SecureSocket* listener = Listen(&port);
  ASSERT_NE(listener, nullptr);
  // The path is client, pair[0], pair[1], relay, upstream, listener. The client's TLS runs over a
  // local socket pair, and only the relay joins it to the TCP connection.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  // Only the relay's end is kept: pair[0] passes to the client socket made next, which closes it
  // on release.
  KeepFd(pair[1]);
  const SslSocketFromSockArgs args{pair[0]};
  SecureSocket* client = Keep(LoadedSslBundleProcs()->makeSocketFromSock(&args));
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(client->ops->setVerification(client, 1, (folder_ + "/cert.pem").c_str(), "127.0.0.1"),
            0);
  // Address 0 and port 0 mean no TCP connect, so the answer is 0 at once and the handshake itself
  // runs in the nudges below.
  ASSERT_EQ(client->ops->connect(client, 0, 0), 0) << "the client handshake on the held socket";

  const int upstream = KeepFd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(kSslLoopback);
  ASSERT_EQ(::connect(upstream, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  // Made non-blocking only after the connect, which may wait. From here a blocking recv would hang
  // the one thread that also has to step both ends.
  ASSERT_EQ(fcntl(upstream, F_SETFL, O_NONBLOCK), 0);
  SecureSocket* server = AcceptOne(listener);
  ASSERT_NE(server, nullptr);

  int relayed = 0;
  auto relayOne = [&](int from, int to) {
    char byte;
    // Nothing waiting (-1) and a closed end (0) both relay nothing; the next step tries again.
    if (::recv(from, &byte, 1, 0) == 1) {
      ASSERT_EQ(::send(to, &byte, 1, MSG_NOSIGNAL), 1);
      ++relayed;
    }
  };
  ASSERT_TRUE(StepUntil(
      [&] { return client->ops->handshakeDone(client) && server->ops->handshakeDone(server); },
      [&] {
        // Each end runs before its byte is fetched, so what it has just written can move on in the
        // same step.
        Nudge(client);
        relayOne(pair[1], upstream);
        Nudge(server);
        relayOne(upstream, pair[1]);
        // A record that is still incomplete must read as "would block" (-1) or no error (0), never
        // as a failure.
        EXPECT_EQ(client->ops->lastError(client) <= 0, true);
        EXPECT_EQ(server->ops->lastError(server) <= 0, true);
      }));
  // Counts both directions and shows that the handshake really went through the relay.
  EXPECT_GT(relayed, 200) << "a handshake is more than a few bytes";
}

// Whatever a peer sends or leaves out, only its own socket ends, and the
// listener goes on serving TLS clients.
TEST_F(SslBundleTest, BrokenHellosEndOnlyThatPeer) {
  struct Case {
    const char* name;
    std::string sent;
    bool closeAfter;
  };
  // The first bytes of a real TLS 1.2 ClientHello record header and body.
  const std::string helloStart("\x16\x03\x01\x00\xc8\x01\x00\x00\xc4\x03\x03", 11);
  // Texts with zero bytes carry explicit lengths, since a string built from the bare literal would
  // stop at the first zero; the greeting would even be empty. Its 13 bytes are 4 before the text
  // and 9 of "Q7 client".
  const std::vector<Case> cases = {
      {"plain text instead of a hello", "GET / HTTP/1.0\r\n\r\n", false},
      {"a client/server greeting", std::string("\x00\x00\x00\x10Q7 client", 13), false},
      {"a hello cut short, then closed", helloStart, true},
      {"connected and dropped before a byte", "", true},
  };
  UInt16 port = 0;
  SecureSocket* listener = Listen(&port);
  ASSERT_NE(listener, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(kSslLoopback);
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    if (!c.sent.empty()) {
      ASSERT_EQ(::send(peer, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), long(c.sent.size()));
    }
    // Closed before the server accepts: the connection still waits in the queue, so accept hands
    // it out and the server then meets the early end.
    if (c.closeAfter) ::close(peer);
    SecureSocket* server = AcceptOne(listener);
    ASSERT_NE(server, nullptr);
    char buffer[16];
    // Receiving is what runs the server's handshake here. It must reach a positive error, as
    // staying at "would block" would keep a hopeless peer forever.
    ASSERT_TRUE(StepUntil([&] { return server->ops->lastError(server) > 0; },
                          [&] { server->ops->receive(server, buffer, sizeof buffer); }));
    EXPECT_FALSE(server->ops->handshakeDone(server));
    Drop(server);
    // In the rows without an early close the peer stays open until now, so the error above came
    // from the bytes it sent and not from its leaving.
    if (!c.closeAfter) ::close(peer);

    // The next, proper client is served.
    SecureSocket* client = Connect(port, 1, folder_ + "/cert.pem");
    SecureSocket* good = AcceptOne(listener);
    ASSERT_NE(good, nullptr);
    // A full verified handshake after every broken peer shows that the failure left nothing behind
    // in the listener or its credentials.
    ASSERT_TRUE(StepUntil(
        [&] { return client->ops->handshakeDone(client) && good->ops->handshakeDone(good); },
        [&] {
          Nudge(client);
          Nudge(good);
        }));
    Drop(client);
    Drop(good);
  }
}

}  // namespace
}  // namespace server

// Test support: a real q7server serving a copy of a fixture database on
// 127.0.0.1, and the client ends that talk to it over TCP.
//
// The fixture (one table, People, and an empty data file) is made once per
// test program in a folder of its own and copied into a new temporary folder
// for every server, with a settings file that binds 127.0.0.1 on a port the
// system chooses; Q7SERVER_CONF names it in the child's environment. The
// port is read from the server's log line. Every wait is on a condition (a
// log line, readable bytes on a socket, the child's end) with a time limit;
// nothing sleeps.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "engine/data/DataFile.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace apptest {

// The log line that names the address and port the server listens on.
inline constexpr const char* kListeningLogText = "listening on 127.0.0.1:";
// The log line of the opening's build of the fixture's one index.
inline constexpr const char* kFixtureIndexBuiltLogText = "the index of [People]Id was built";

// The fixture database of this test program: made at the first call,
// removed when the program ends. Answers the folder holding Base.Q7B, its
// companion and Base.Q7D ("" when it could not be made).
inline const std::string& HarnessFixtureFolder() {
  struct Fixture {
    Fixture() {
      dir = platform::test::MakeTempFolder("q7fixture.");
      if (dir.empty()) return;
      if (!MakeTableStructure(dir + "/Base.Q7B", {PeopleTable(true)}) ||
          !MakeEmptyDataFile(dir + "/Base.Q7D")) {
        platform::test::RemoveTempFolder(dir);
        dir.clear();
      }
    }
    ~Fixture() {
      if (!dir.empty()) platform::test::RemoveTempFolder(dir);
    }
    std::string dir;
  };
  static const Fixture fixture;
  return fixture.dir;
}

// Copies every regular file of one folder into another (no sub-folders).
inline bool CopyFolderFiles(const std::string& from, const std::string& to) {
  DIR* dir = opendir(from.c_str());
  if (dir == nullptr) return false;
  bool ok = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string source = from + "/" + entry->d_name;
    struct stat info {};
    if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(to + "/" + entry->d_name, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    ok = ok && bool(out.flush());
    chmod((to + "/" + entry->d_name).c_str(), info.st_mode & 0777);
  }
  closedir(dir);
  return ok;
}

// The database a harness serves: the fixture above, or a copy of the bundled
// sample (samples/Sample.Q7B and its companion; Q7_SOURCE_DIR names the
// source tree), whose data file the first opening makes. The sample has two
// related tables ([Invoices]Customer to [Customers]ID) and a field of every
// kind but the 8-byte integer; its users' passwords are the published ones.
enum class HarnessDatabase { kFixture, kSample };

// The bundled sample's folder in the source tree ("" when Q7_SOURCE_DIR is
// not set).
inline std::string HarnessSampleFolder() {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  return source == nullptr ? "" : std::string(source) + "/samples";
}

// The published password of a sample user ("" for Guest and for every user
// of the fixture, which has none).
inline const char* SampleUserPassword(const std::string& user) {
  if (user == "Designer") return "design";
  if (user == "Administrator") return "admin";
  if (user == "Clerk") return "clerk";
  return "";
}

class ServerHarness {
 public:
  // `settings` holds extra lines of the settings file (caps, switches);
  // "$FOLDER" in them stands for the copy's folder.
  explicit ServerHarness(std::string settings = "",
                         HarnessDatabase database = HarnessDatabase::kFixture)
      : settings_(std::move(settings)), database_(database) {}
  ~ServerHarness() {
    server_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }
  ServerHarness(const ServerHarness&) = delete;
  ServerHarness& operator=(const ServerHarness&) = delete;

  // Copies the fixture, writes the settings and starts the server; succeeds
  // once it listens, with the port known, and (serving the fixture as it
  // is) once the opening has built the fixture's index.
  ::testing::AssertionResult Start() {
    std::string fixture;
    if (database_ == HarnessDatabase::kSample && !ownFixture_.empty()) {
      fixture = ownFixture_;
    } else if (database_ == HarnessDatabase::kSample) {
      fixture = HarnessSampleFolder();
      if (fixture.empty()) return ::testing::AssertionFailure() << "Q7_SOURCE_DIR is not set";
    } else {
      fixture = ownFixture_.empty() ? HarnessFixtureFolder() : ownFixture_;
    }
    if (fixture.empty()) return ::testing::AssertionFailure() << "no fixture database";
    dir_ = platform::test::MakeTempFolder("q7harness.");
    if (dir_.empty()) return ::testing::AssertionFailure() << "no temporary folder";
    chmod(dir_.c_str(), 0755);
    if (!CopyFolderFiles(fixture, dir_))
      return ::testing::AssertionFailure() << "the fixture cannot be copied";
    if (prepare_ && !prepare_(dir_))
      return ::testing::AssertionFailure() << "the copy cannot be prepared";
    const std::string conf = dir_ + "/q7server.conf";
    {
      std::ofstream out(conf, std::ios::trunc);
      out << "client-server-address = 127.0.0.1\n"
          << "client-server-port = 0\n"
          << (database_ == HarnessDatabase::kSample ? "create-data-file = yes\n" : "")
          // A database whose properties start its web server would listen on
          // a fixed port: off unless the test sets the web server up.
          << (settings_.find("web") == std::string::npos ? "web = off\n" : "")
          << InFolder(settings_);
      if (!out.flush()) return ::testing::AssertionFailure() << "the settings cannot be written";
    }
    chmod(conf.c_str(), 0600);
    if (::testing::AssertionResult launched = Launch(); !launched) return launched;
    // The fixture's data file has no index for [People]Id: the opening
    // builds it in the background once the server listens, and the build
    // tells every client machine connected by then that People's field
    // definitions changed. A test that connects after it reads only the
    // notices its own requests cause.
    if (database_ == HarnessDatabase::kFixture && ownFixture_.empty() && !prepare_ &&
        !server_->WaitFor(kFixtureIndexBuiltLogText))
      return ::testing::AssertionFailure() << "the opening did not build the fixture's index\n"
                                           << server_->output();
    return ::testing::AssertionSuccess();
  }

  // Starts the server again on the same copy, as an operator restarts it,
  // once the one before has ended (StopWithInterrupt): every file it left
  // stays, the settings file included.
  ::testing::AssertionResult StartAgain() {
    if (dir_.empty()) return ::testing::AssertionFailure() << "never started";
    return Launch();
  }

  // Ends the server with SIGINT; succeeds when it exits with 0 in time (a
  // server past the time limit is killed, and its log shows with the
  // failure).
  ::testing::AssertionResult StopWithInterrupt() {
    if (!server_) return ::testing::AssertionFailure() << "no server";
    server_->Signal(SIGINT);
    const int code = server_->Exit();
    if (code != 0) return ::testing::AssertionFailure() << "q7server exited with " << code;
    return ::testing::AssertionSuccess();
  }

  // A session of the test client on a new connection, with its channel open
  // and its status word read (check status() and lastError()).
  std::unique_ptr<q7client::ClientSession> Connect(q7client::SessionOptions options = {}) {
    options.timeoutMs = kClientWaitMs;
    options.pumpWaitMs = 20;
    auto session = std::make_unique<q7client::ClientSession>(options);
    connected_ = session->Connect("127.0.0.1", port_);
    return session;
  }
  // Whether the last Connect got its status word.
  bool lastConnectSucceeded() const { return connected_; }
  // A session through the handshake and logged in as the Designer; full, or
  // a programming-interface connection with `api`.
  std::unique_ptr<q7client::ClientSession> ConnectAsDesigner(bool api = false) {
    return ConnectAs("Designer", api);
  }
  // A session through the handshake and logged in as `user`, with the
  // sample's published password when the harness serves the sample.
  std::unique_ptr<q7client::ClientSession> ConnectAs(const std::string& user, bool api = false) {
    q7client::SessionOptions options;
    options.api = api;
    return ConnectAs(user, options);
  }
  // The same with options of the test's own (its process name, say).
  std::unique_ptr<q7client::ClientSession> ConnectAs(const std::string& user,
                                                     const q7client::SessionOptions& options) {
    auto session = Connect(options);
    EXPECT_TRUE(connected_) << server_->output();
    q7client::HandshakeAnswer answer;
    SInt16 result = 1;
    EXPECT_TRUE(session->Handshake(true, &answer));
    const char* password = database_ == HarnessDatabase::kSample ? SampleUserPassword(user) : "";
    EXPECT_TRUE(session->Login(user, password, &result));
    EXPECT_EQ(result, 0);
    return session;
  }

  // Serves a copy of a folder the test made (Base.Q7B, its companion and
  // Base.Q7D, as HarnessFixtureFolder holds them) in place of the fixture;
  // call before Start. For the sample, the folder holds a copy of the
  // sample's files instead.
  void ServeFixtureFolder(std::string folder) { ownFixture_ = std::move(folder); }
  // Work on the copy before the server starts (folders and links, which the
  // copy leaves out); false fails the start.
  void PrepareCopy(std::function<bool(const std::string& folder)> prepare) {
    prepare_ = std::move(prepare);
  }

  // Runs another build of the server (a test build) with more variables in
  // its environment; call before Start.
  void UseProgram(std::string program, ServerChild::Environment environment = {}) {
    program_ = std::move(program);
    environment_ = std::move(environment);
  }

  // Starts the server with this open-files limit, soft and hard; call
  // before Start.
  void LimitOpenFiles(rlim_t openFiles) { openFiles_ = openFiles; }

  // Puts the server's application data folder under the copy's folder (its
  // $XDG_DATA_HOME is `sub` there); call before Start.
  void KeepDataHomeInside(std::string sub) { dataHome_ = std::move(sub); }

  UInt16 port() const { return port_; }
  ServerChild& server() { return *server_; }
  const std::string& folder() const { return dir_; }
  std::string structure() const {
    return dir_ + (database_ == HarnessDatabase::kSample ? "/Sample.Q7B" : "/Base.Q7B");
  }

  // The limit of every client wait: generous for a loaded machine, and a
  // failure rather than a hang when the server does not answer.
  static constexpr int kClientWaitMs = 10000;

 private:
  // Starts q7server on the copy with its settings file; succeeds once it
  // listens, with the port known.
  ::testing::AssertionResult Launch() {
    ServerChild::Environment environment = environment_;
    environment.emplace_back("Q7SERVER_CONF", dir_ + "/q7server.conf");
    if (!dataHome_.empty()) environment.emplace_back("XDG_DATA_HOME", dir_ + "/" + dataHome_);
    server_ = std::make_unique<ServerChild>(std::vector<std::string>{structure()}, environment,
                                            program_, openFiles_);
    std::string rest;
    if (!server_->WaitForLine(kListeningLogText, &rest))
      return ::testing::AssertionFailure() << "the server did not say where it listens";
    const long port = std::strtol(rest.c_str(), nullptr, 10);
    if (port <= 0 || port > 65535)
      return ::testing::AssertionFailure() << "no port in \"" << rest << "\"";
    port_ = UInt16(port);
    return ::testing::AssertionSuccess();
  }

  std::string InFolder(std::string text) const {
    for (size_t at = text.find("$FOLDER"); at != std::string::npos; at = text.find("$FOLDER", at))
      text.replace(at, 7, dir_);
    return text;
  }

  std::string settings_;
  std::string dataHome_;
  HarnessDatabase database_ = HarnessDatabase::kFixture;
  std::string ownFixture_;
  std::function<bool(const std::string&)> prepare_;
  std::string program_ = Q7SERVER_PATH;
  ServerChild::Environment environment_;
  rlim_t openFiles_ = 0;
  std::string dir_;
  std::unique_ptr<ServerChild> server_;
  UInt16 port_ = 0;
  bool connected_ = false;
};

// A TCP connection to a port of this machine, without delay for small
// writes: the socket, or -1.
inline int ConnectToLoopback(UInt16 port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

// Sends every byte, however the socket splits them; false when it fails.
inline bool SendAll(int fd, const void* bytes, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    const ssize_t n = send(fd, static_cast<const char*>(bytes) + sent, length - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// A TCP connection to the server driven byte by byte, for input no client
// library would send. Every read waits for the bytes with a time limit.
class RawPeer {
 public:
  RawPeer() = default;
  ~RawPeer() {
    if (fd_ >= 0) close(fd_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // Connects and reads the 72-byte greeting.
  bool Connect(UInt16 port) {
    fd_ = ConnectToLoopback(port);
    if (fd_ < 0) return false;
    std::vector<UInt8> greeting;
    return Read(72, &greeting) && platform::ReadBE32(greeting.data()) == 72;
  }
  bool SendBytes(const std::vector<UInt8>& bytes) {
    return SendAll(fd_, bytes.data(), bytes.size());
  }
  // A 12-byte block header.
  static std::vector<UInt8> Header(UInt8 kind, UInt16 channel, SInt32 value,
                                   const UInt8 (&marker)[4] = kMarker) {
    std::vector<UInt8> b(12, 0);
    b[0] = kind;
    platform::WriteBE16(&b[2], channel);
    platform::WriteBE32(&b[4], UInt32(value));
    for (int i = 0; i < 4; ++i) b[8 + i] = marker[i];
    return b;
  }
  bool OpenChannel(UInt16 channel) { return SendBytes(Header(1, channel, 0)); }
  // One data message: its header and the payload.
  bool SendMessage(UInt16 channel, const std::vector<UInt8>& payload) {
    std::vector<UInt8> b = Header(3, channel, SInt32(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return SendBytes(b);
  }
  // A request header (code, length) as its own message.
  bool SendRequestHeader(UInt16 channel, SInt16 code, SInt32 length) {
    std::vector<UInt8> h(6);
    platform::WriteBE16(&h[0], UInt16(code));
    platform::WriteBE32(&h[2], UInt32(length));
    return SendMessage(channel, h);
  }
  // The next data message of any channel, skipping keepalives and channel
  // closes (which it notes); false when the connection closed or nothing
  // came in time.
  bool ReadMessage(UInt16* channel, std::vector<UInt8>* payload,
                   int timeoutMs = ServerHarness::kClientWaitMs) {
    for (;;) {
      UInt8 kind = 0;
      if (!ReadBlock(&kind, channel, payload, timeoutMs)) return false;
      if (kind == 3) return true;
    }
  }
  // Reads until the server closes the channel (data for it and other
  // channels is dropped); false when the connection ended first or the time
  // limit passed.
  bool WaitForChannelClose(UInt16 channel, int timeoutMs = ServerHarness::kClientWaitMs) {
    for (;;) {
      for (UInt16 closed : closedChannels_)
        if (closed == channel) return true;
      UInt8 kind = 0;
      UInt16 id = 0;
      std::vector<UInt8> payload;
      if (!ReadBlock(&kind, &id, &payload, timeoutMs)) return false;
    }
  }
  // True when the server closes the connection (end of stream) within the
  // limit; what it sends before is read and dropped.
  bool WaitForClose(int timeoutMs = ServerHarness::kClientWaitMs) {
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    for (;;) {
      const long long left = deadline - MonotonicMilliseconds();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) return false;
      UInt8 buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
  }
  // Channels the server closed so far (seen while reading).
  const std::vector<UInt16>& closedChannels() const { return closedChannels_; }

  static constexpr UInt8 kMarker[4] = {1, 2, 3, 4};

 private:
  bool Read(size_t count, std::vector<UInt8>* out, int timeoutMs = ServerHarness::kClientWaitMs) {
    out->assign(count, 0);
    size_t got = 0;
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    while (got < count) {
      const long long left = deadline - MonotonicMilliseconds();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) return false;
      const ssize_t n = recv(fd_, out->data() + got, count - got, 0);
      if (n <= 0) return false;
      got += size_t(n);
    }
    return true;
  }

  // One block: its header and, for data, its payload. Channel closes are
  // noted as they pass.
  bool ReadBlock(UInt8* kind, UInt16* channel, std::vector<UInt8>* payload, int timeoutMs) {
    std::vector<UInt8> h;
    if (!Read(12, &h, timeoutMs)) return false;
    *kind = h[0];
    *channel = platform::ReadBE16(&h[2]);
    const SInt32 value = SInt32(platform::ReadBE32(&h[4]));
    payload->clear();
    if (*kind == 2) closedChannels_.push_back(*channel);
    if (*kind != 3) return true;
    return value >= 0 && Read(size_t(value), payload, timeoutMs);
  }

  int fd_ = -1;
  std::vector<UInt16> closedChannels_;
};

}  // namespace apptest

// ---------------------------------------------------------------------------
// Rows of the sample's tables, stored by a logged-in session with the save of
// new field values (55). Its negative table asks for the new record's number
// (from 18,000,000 inside a transaction); -1 when the save failed.
namespace apptest {

inline constexpr SInt16 kSampleCustomers = 1;
inline constexpr SInt16 kSampleInvoices = 2;
inline constexpr SInt16 kSampleProducts = 3;

struct SampleFieldValue {
  SInt16 field = 0;
  q7client::FieldValue value;
};
inline SInt32 StoreSampleRecord(q7client::ClientSession& session, SInt16 table,
                                const std::vector<SampleFieldValue>& fields) {
  q7client::Bytes body(2);
  platform::WriteBE16(body.data(), UInt16(-table));
  for (const SampleFieldValue& f : fields) {
    body.push_back(UInt8(UInt16(f.field) >> 8));
    body.push_back(UInt8(f.field));
    q7client::AppendFieldValueItem(&body, f.value);
  }
  q7client::Reply reply;
  if (!session.Request(55, body, &reply) || reply.error != 0 || reply.data.size() != 4) return -1;
  return SInt32(platform::ReadBE32(reply.data.data()));
}
// [Customers]ID and Name.
inline SInt32 StoreSampleCustomer(q7client::ClientSession& session, SInt32 id,
                                  const std::string& name) {
  return StoreSampleRecord(
      session, kSampleCustomers,
      {{1, q7client::IntegerValue(q7client::kFieldLongint, id)}, {2, q7client::AlphaValue(name)}});
}
// [Products]Code, Label and Stock.
inline SInt32 StoreSampleProduct(q7client::ClientSession& session, const std::string& code,
                                 const std::string& label, SInt16 stock) {
  return StoreSampleRecord(session, kSampleProducts,
                           {{1, q7client::AlphaValue(code)},
                            {2, q7client::AlphaValue(label)},
                            {4, q7client::IntegerValue(q7client::kFieldInteger, stock)}});
}

// Whether record `record` of [Customers] loads and holds `name`.
inline bool SampleCustomerLoads(q7client::ClientSession& session, SInt32 record,
                                const std::string& name) {
  q7client::Reply reply;
  if (!session.Request(2, q7client::LoadRecordBody(record, kSampleCustomers), &reply) ||
      reply.error != 0)
    return false;
  return std::search(reply.data.begin(), reply.data.end(), name.begin(), name.end()) !=
         reply.data.end();
}

// A Designer's session on a server of the sample, on a full or a
// programming-interface connection by the test's parameter.
class SampleSessionTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.Start());
    session_ = harness_.ConnectAsDesigner(GetParam());
  }
  void TearDown() override {
    if (session_) {
      EXPECT_TRUE(session_->Close());
    }
    session_.reset();
    EXPECT_TRUE(harness_.StopWithInterrupt()) << harness_.server().output();
  }
  // One request on this session, or on `session` when given.
  q7client::Reply Ask(SInt16 code, const q7client::Bytes& body,
                      q7client::ClientSession* session = nullptr) {
    q7client::Reply reply;
    EXPECT_TRUE((session ? session : session_.get())->Request(code, body, &reply))
        << code << "\n"
        << harness_.server().output();
    return reply;
  }
  // Customers with IDs 100, 101, ...; their record numbers must be 0, 1, ...
  void StoreCustomers(SInt32 count, q7client::ClientSession* session = nullptr) {
    for (SInt32 i = 0; i < count; ++i)
      ASSERT_EQ(StoreSampleCustomer(session ? *session : *session_, 100 + i,
                                    "Customer " + std::to_string(i)),
                i);
  }

  ServerHarness harness_{"", HarnessDatabase::kSample};
  std::unique_ptr<q7client::ClientSession> session_;
};

}  // namespace apptest

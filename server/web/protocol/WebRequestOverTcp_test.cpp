// A request read and answered over a real socket on 127.0.0.1, through the
// TCP/IP component and the network host: heads read what has arrived,
// bodies exact lengths, whatever the segments the client's bytes come in.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/Clock.h"
#include "platform/ProcessGlobals.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/ResetForTests.h"
#include "server/tcpip/TcpComponent.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

constexpr unsigned char kTcpHeadEnd[] = "\x04\r\n\r\n";
constexpr unsigned char kTcpWebService[] = "\x04http";

UInt16 FreeTcpTestPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

int ConnectTcpTestClient(UInt16 port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the server sends until the last chunk.
std::string ReceiveTcpTestReply(int fd) {
  std::string bytes;
  while (bytes.size() < 7 || bytes.compare(bytes.size() - 7, 7, "\r\n0\r\n\r\n") != 0) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) break;
    char chunk[4096];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    bytes.append(chunk, size_t(got));
  }
  return bytes;
}

// The web process's waits on its stream end when the main loop polls the
// web streams, as it does while a web listener runs.
class WebRequestOverTcpTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ResetForTests();
    InstallNetworkHost();
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, TcpComponentEntry, nullptr, nullptr), noErr);
    SetWebComponentNumber(FindNetComponentByKey(kNetBuiltInKey));
    port_ = FreeTcpTestPort();
    ASSERT_EQ(SetWebPort(port_), noErr);
    ASSERT_EQ(SetWebBindAddress(SInt32(INADDR_LOOPBACK)), noErr);
    ASSERT_EQ(StartWebListeners(kTcpWebService, WebComponentNumber()), noErr);
    // A listener that is busy: every pass steps the web streams.
    shell::Scheduler().webListener.process = 1;
    shell::Scheduler().webListener.busy = 1;
  }
  // Runs body in a web process, polling the network between passes. On
  // loopback what one end sends is readable at the other when send returns,
  // so no pass has to wait for the wire.
  bool RunInWebProcess(std::function<void()> body) {
    finished_ = false;
    platform::gProcessGlobals.processContext = &context_;
    const SInt16 process = shell::NewProcessEntry(
        [this, body = std::move(body)] {
          context_.processNumber = shell::GetCurrentProcessNumber();
          body();
          finished_ = true;
        },
        1, 0, 0);
    platform::gProcessGlobals.processContext = nullptr;
    bool& finished = finished_;
    for (int i = 0; process != 0 && i < 5000 && !finished; ++i) {
      Walk();
      (void)shell::PollNetworkLayer();
    }
    return finished;
  }
  void TearDown() override {
    if (client_ >= 0) close(client_);
    (void)StopWebListeners(kTcpWebService, WebComponentNumber());
    shell::Scheduler().webListener = shell::WebListenerHandOff{};
    UnloadNetComponents();
    ResetForTests();
    ResetTcpComponentForTests();
    SchedulerFixture::TearDown();
  }
  // The client connects; the stream is accepted into web_.
  void Accept() {
    client_ = ConnectTcpTestClient(port_);
    ASSERT_GE(client_, 0);
    SInt32 node = 0;
    for (int tries = 0; tries < 10 && web_.connection == 0; ++tries) {
      ASSERT_EQ(AcceptWebStream(&web_.connection, &node, &web_.clientAddress, nullptr), noErr);
    }
    ASSERT_NE(web_.connection, 0);
    web_.component = WebComponentNumber();
  }
  std::string RequestBytes() {
    return std::string(reinterpret_cast<const char*>(LockBufferData(&web_.request)),
                       size_t(GetBufferLength(&web_.request)));
  }

  UInt16 port_ = 0;
  shell::taskuser context_;
  bool finished_ = false;
  int client_ = -1;
  WebTaskFields web_;
};

TEST_F(WebRequestOverTcpTest, APostAndAPipelinedGetFromOneSegment) {
  Accept();
  EXPECT_EQ(UInt32(web_.clientAddress), UInt32(INADDR_LOOPBACK));
  const std::string bytes =
      "POST /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
      "GET /next HTTP/1.1\r\n\r\n";
  ASSERT_EQ(send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));

  std::string reply;
  const std::string body(20000, 'r');
  ASSERT_TRUE(RunInWebProcess([&] {
    ASSERT_EQ(ReadWebRequest(web_, kTcpHeadEnd, -1), noErr);
    VWebContext& context = PrepareWebContext(web_);
    ASSERT_TRUE(
        context.ParseRequest(LockBufferData(&web_.request), GetBufferLength(&web_.request)));
    EXPECT_EQ(context.GetMethod(), kWebMethodPost);
    ASSERT_EQ(ReadWebRequest(web_, kTcpHeadEnd, context.GetContentLength()), noErr);
    EXPECT_EQ(RequestBytes(), "hello");

    ASSERT_EQ(ReadWebRequest(web_, kTcpHeadEnd, -1), noErr);
    EXPECT_EQ(RequestBytes(), "GET /next HTTP/1.1\r\n\r\n");
    PrepareWebContext(web_);
    ASSERT_TRUE(
        context.ParseRequest(LockBufferData(&web_.request), GetBufferLength(&web_.request)));
    EXPECT_TRUE(KeepConnectionAlive(web_));

    ASSERT_EQ(WriteReplyBody(web_, body.data(), SInt32(body.size()), true), noErr);
    ASSERT_EQ(FinishReplyBody(web_), noErr);
  }));
  reply = ReceiveTcpTestReply(client_);
  EXPECT_EQ(reply.substr(0, 17), "HTTP/1.1 200 OK\r\n");
  const std::string expected = "4E20\r\n" + body + "\r\n0\r\n\r\n";
  ASSERT_GE(reply.size(), expected.size());
  EXPECT_EQ(reply.substr(reply.size() - expected.size()), expected);
}

TEST_F(WebRequestOverTcpTest, AClientThatLeavesMidHeadEndsTheRead) {
  Accept();
  const std::string part = "GET / HTTP/1.1\r\nHost: x\r\n";
  ASSERT_EQ(send(client_, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
  shutdown(client_, SHUT_WR);
  ASSERT_TRUE(RunInWebProcess([&] {
    EXPECT_NE(ReadWebRequest(web_, kTcpHeadEnd, -1), noErr);
    EXPECT_NE(web_.lastWebError, 0);
    // The component has ended the stream already; closing it is harmless.
    (void)CloseStreamConnection(web_.connection, web_.component);
  }));
}

}  // namespace
}  // namespace server

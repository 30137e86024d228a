// The SOAP client commands in a method of the running server, against a
// real SOAP 1.1 service (Python's spyne) on 127.0.0.2 — loopback, but not
// the "127.0.0.1" that never goes through a proxy: q7cli runs the method,
// which declares two parameters, calls the service and stores its result,
// then getvar reads what it stored. Once directly, once through tinyproxy
// (its configuration in the test's folder), whose log shows the request
// went its way.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "platform/TestLoopbackPort.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;

// The service: Add(a, b) in namespace urn:q7test, SOAP 1.1 rpc.
constexpr const char* kSpyneService = R"(import sys
from spyne import Application, rpc, ServiceBase, Integer32
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication
from wsgiref.simple_server import make_server, WSGIRequestHandler
class Quiet(WSGIRequestHandler):
    def log_message(self, *a): pass
class Calc(ServiceBase):
    @rpc(Integer32, Integer32, _returns=Integer32)
    def Add(ctx, a, b):
        return a + b
app = Application([Calc], tns='urn:q7test', in_protocol=Soap11(), out_protocol=Soap11())
server = make_server(sys.argv[1], 0, WsgiApplication(app), handler_class=Quiet)
with open(sys.argv[2], 'w') as f:
    f.write(str(server.server_port))
server.serve_forever()
)";

// A child process started with argv, killed and reaped at the end.
class SoapPeer {
 public:
  explicit SoapPeer(std::vector<std::string> argv) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~SoapPeer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  SoapPeer(const SoapPeer&) = delete;
  SoapPeer& operator=(const SoapPeer&) = delete;
  bool Running() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }

 private:
  pid_t pid_ = -1;
};

// Waits (polling the file, for at most ten seconds) until a peer wrote
// something into it.
std::string SoapWaitForFile(const std::string& path, SoapPeer& peer) {
  for (int i = 0; i < 1000; ++i) {
    const std::string text = platform::test::ReadWholeFile(path);
    if (!text.empty() || !peer.Running()) return text;
    usleep(10000);
  }
  return {};
}

// A port that answers connections, polled the same way.
bool SoapPortAnswers(const char* address, int port) {
  for (int i = 0; i < 1000; ++i) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(UInt16(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    const bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (up) return true;
    usleep(10000);
  }
  return false;
}

class SoapClientEndToEndTest : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    files_ = platform::test::MakeTempFolder("q7soapclient.");
    ASSERT_FALSE(files_.empty());
    std::ofstream(files_ + "/service.py") << kSpyneService;
    service_ = std::make_unique<SoapPeer>(std::vector<std::string>{
        "/usr/bin/python3", files_ + "/service.py", "127.0.0.2", files_ + "/service.port"});
    servicePort_ = std::atoi(SoapWaitForFile(files_ + "/service.port", *service_).c_str());
    ASSERT_GT(servicePort_, 0) << "the spyne service did not start";
  }
  void TearDown() override {
    MethodsServerFixture::TearDown();
    proxy_.reset();
    service_.reset();
    platform::test::RemoveTempFolder(files_);
  }
  // The method: two typed parameters, the call, the result and the error
  // facts into interprocess variables.
  std::string CallingMethod() const {
    std::string m;
    m += "vA:=2\n";
    m += "vB:=40\n";
    m += "SOAP ADD PARAMETER(\"a\";vA;\"int\")\n";
    m += "SOAP ADD PARAMETER(\"b\";vB;\"int\")\n";
    m += "SOAP CALL(\"http://127.0.0.2:" + std::to_string(servicePort_) +
         "/\";\"Add\";\"Add\";\"urn:q7test\")\n";
    m += "<>vCalled:=OK\n";
    m += "<>vError:=SOAP CALL ERROR(0)\n";
    m += "<>vDetail:=SOAP CALL ERROR(1)\n";
    m += "<>vStatus:=SOAP CALL ERROR(2)\n";
    m += "<>vSum:=0\n";
    m += "SOAP GET RESULT(<>vSum;\"AddResult\")\n";
    return m;
  }
  void RunAndExpectTheSum() {
    const CliOutcome run = Cli({"run", "CountTables"});
    EXPECT_EQ(run.exit, 0) << run.err << Log();
    EXPECT_EQ(Value("<>vCalled").substr(0, 2), "1\n") << Value("<>vDetail") << Log();
    EXPECT_EQ(Value("<>vError"), "0\n");
    EXPECT_EQ(Value("<>vStatus"), "200\n");
    EXPECT_EQ(Value("<>vSum").substr(0, 3), "42\n");
  }

  std::string files_;
  std::unique_ptr<SoapPeer> service_;
  std::unique_ptr<SoapPeer> proxy_;
  int servicePort_ = 0;
};

TEST_F(SoapClientEndToEndTest, AMethodCallsASpyneServiceDirectly) {
  dir_ = platform::test::MakeTempFolder("q7methods.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(apptest::GenerateSampleWithMethods(dir_, {{"CountTables", CallingMethod()}}));
  ServeFolder();
  RunAndExpectTheSum();
}

TEST_F(SoapClientEndToEndTest, AMethodCallsASpyneServiceThroughTinyproxy) {
  const int proxyPort = platform::test::FreeLoopbackPort();
  ASSERT_GT(proxyPort, 0);
  const std::string log = files_ + "/tinyproxy.log";
  std::ofstream(files_ + "/tinyproxy.conf")
      << "Port " << proxyPort << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 4\n"
      << "Allow 127.0.0.1\nLogFile \"" << log << "\"\nLogLevel Info\n";
  proxy_ = std::make_unique<SoapPeer>(
      std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", files_ + "/tinyproxy.conf"});
  ASSERT_TRUE(SoapPortAnswers("127.0.0.1", proxyPort)) << platform::test::ReadWholeFile(log);
  dir_ = platform::test::MakeTempFolder("q7methods.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(apptest::GenerateSampleWithMethods(dir_, {{"CountTables", CallingMethod()}}));
  ServeFolder("http-proxy = http://127.0.0.1:" + std::to_string(proxyPort) + "\n");
  EXPECT_NE(Log().find("SOAP client proxy: 127.0.0.1:" + std::to_string(proxyPort)),
            std::string::npos)
      << Log();
  RunAndExpectTheSum();
  // The proxy carried the request to the service's address.
  EXPECT_NE(platform::test::ReadWholeFile(log).find("127.0.0.2:" + std::to_string(servicePort_)),
            std::string::npos)
      << platform::test::ReadWholeFile(log);
}

// A web server scripted byte for byte: each path answers one way a
// server can (100 Continue first, chunks, no length, a redirection, a
// missing page, a fault, a reply far past the client's cap).
constexpr const char* kScriptedServer = R"(import socketserver, sys
def envelope(inner):
    return ('<?xml version="1.0"?><e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/">'
            '<e:Body>' + inner + '</e:Body></e:Envelope>').encode()
def result(text):
    return envelope('<m:EchoResponse xmlns:m="urn:t"><r>' + text + '</r></m:EchoResponse>')
class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        f = self.request.makefile('rb')
        line = f.readline().decode()
        length = 0
        while True:
            h = f.readline().decode()
            if h in ('\r\n', ''):
                break
            if h.lower().startswith('content-length:'):
                length = int(h.split(':')[1])
        f.read(length)
        path = line.split(' ')[1]
        send = self.request.sendall
        if path == '/continue':
            body = result('continued')
            send(b'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body)
        elif path == '/chunked':
            body = result('chunked')
            send(b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n')
            for i in range(0, len(body), 7):
                piece = body[i:i + 7]
                send(b'%x\r\n' % len(piece) + piece + b'\r\n')
            send(b'0\r\n\r\n')
        elif path == '/nolength':
            send(b'HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n' + result('unframed'))
        elif path == '/moved':
            send(b'HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/elsewhere\r\nContent-Length: 5\r\n\r\nmoved')
        elif path == '/movedempty':
            # No body at all: the call counts as done, without results.
            send(b'HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/elsewhere\r\nContent-Length: 0\r\n\r\n')
        elif path == '/missing':
            send(b'HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone')
        elif path == '/fault':
            body = envelope('<e:Fault><faultcode>e:Server</faultcode><faultstring>broken</faultstring></e:Fault>')
            send(b'HTTP/1.1 500 Internal Server Error\r\nContent-Length: %d\r\n\r\n' % len(body) + body)
        elif path == '/oversized':
            send(b'HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n' + b'x' * 65536)
class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
server = Server((sys.argv[1], 0), Handler)
with open(sys.argv[2], 'w') as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
)";

TEST_F(SoapClientEndToEndTest, RepliesOfEveryShapeEndAsTheClientSays) {
  std::ofstream(files_ + "/scripted.py") << kScriptedServer;
  SoapPeer server(
      {"/usr/bin/python3", files_ + "/scripted.py", "127.0.0.1", files_ + "/scripted.port"});
  const int port = std::atoi(SoapWaitForFile(files_ + "/scripted.port", server).c_str());
  ASSERT_GT(port, 0);
  // The method calls the path given as its first parameter; a failing
  // call ends it with the client's error, as q7cli reports.
  std::string m;
  m += "vR:=\"\"\n";
  m += "SOAP CALL(\"http://127.0.0.1:" + std::to_string(port) + "/\"+$1;\"\";\"Echo\";\"urn:t\")\n";
  m += "<>vCode:=SOAP CALL ERROR(0)+\"|\"+SOAP CALL ERROR(2)\n";
  m += "SOAP GET RESULT(vR;\"r\")\n";
  m += "<>vResult:=vR\n";
  dir_ = platform::test::MakeTempFolder("q7methods.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(apptest::GenerateSampleWithMethods(dir_, {{"CountTables", m}}));
  ServeFolder("soap-client-max-reply = 100000\n");
  struct Expected {
    const char* path;
    const char* error;  // q7cli's report of the method's end; empty: none
    const char* codeAndStatus;
    const char* result;
  } expected[] = {
      {"continue", "", "0|200\n", "continued\n"},
      {"chunked", "", "0|200\n", "chunked\n"},
      {"nolength", "", "0|200\n", "unframed\n"},
      {"moved", "language error 9912", nullptr, nullptr},
      // No body at all: the call counts as done, without results.
      {"movedempty", "language error 9914", "0|0\n", nullptr},
      {"missing", "language error 9912", nullptr, nullptr},
      {"fault", "language error 9910", nullptr, nullptr},
      {"oversized", "language error 9913", nullptr, nullptr},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.path);
    const CliOutcome run = Cli({"run", "CountTables", std::string("\"") + e.path + "\""});
    if (*e.error == 0) {
      EXPECT_EQ(run.exit, 0) << run.err << Log();
    } else {
      EXPECT_NE(run.err.find(e.error), std::string::npos) << run.err;
    }
    if (e.codeAndStatus) {
      EXPECT_EQ(Value("<>vCode"), e.codeAndStatus);
    }
    if (e.result) {
      EXPECT_EQ(Value("<>vResult"), e.result);
    }
  }
}

// An https service with a throwaway CA: the client trusts the CA through
// `tls-ca-file` and checks the certificate against the URL's host name, so
// the same service reached under a name its certificate does not carry is
// refused before anything is sent.
constexpr const char* kTlsServer = R"(import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', '0')))
        body = ('<?xml version="1.0"?><e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/">'
                '<e:Body><m:EchoResponse xmlns:m="urn:t"><r>secure</r></m:EchoResponse>'
                '</e:Body></e:Envelope>').encode()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.HTTPServer((sys.argv[1], 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[3], sys.argv[4])
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(sys.argv[2], 'w') as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
)";

// In folder: ca.pem, and host.pem/host.key signed by it for the subject
// alternative name given ("DNS:localhost", "IP:127.0.0.2").
bool MakeThrowawayCertificate(const std::string& folder, const std::string& altName) {
  const std::string make =
      "cd '" + folder +
      "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA "
      "-keyout ca.key -out ca.pem 2>/dev/null && openssl req -newkey rsa:2048 -nodes "
      "-subj /CN=host -keyout host.key -out host.csr 2>/dev/null && printf "
      "'subjectAltName=" +
      altName +
      "\\n' > san.txt && openssl x509 -req -in host.csr "
      "-CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.txt -out host.pem "
      "2>/dev/null";
  return std::system(make.c_str()) == 0;
}

TEST_F(SoapClientEndToEndTest, HttpsChecksTheCertificateAgainstTheHostName) {
  const std::string& f = files_;
  // A CA, and a certificate it signs for "localhost" only.
  ASSERT_TRUE(MakeThrowawayCertificate(f, "DNS:localhost"));
  std::ofstream(f + "/tls.py") << kTlsServer;
  SoapPeer server({"/usr/bin/python3", f + "/tls.py", "127.0.0.1", f + "/tls.port", f + "/host.pem",
                   f + "/host.key"});
  const int port = std::atoi(SoapWaitForFile(f + "/tls.port", server).c_str());
  ASSERT_GT(port, 0);
  std::string m;
  m += "vR:=\"\"\n";
  m += "SOAP CALL(\"https://\"+$1+\":" + std::to_string(port) + "/\";\"\";\"Echo\";\"urn:t\")\n";
  m += "SOAP GET RESULT(vR;\"r\")\n";
  m += "<>vResult:=vR\n";
  dir_ = platform::test::MakeTempFolder("q7methods.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(apptest::GenerateSampleWithMethods(dir_, {{"CountTables", m}}));
  ServeFolder("tls-ca-file = " + f + "/ca.pem\n");
  const CliOutcome named = Cli({"run", "CountTables", "\"localhost\""});
  EXPECT_EQ(named.exit, 0) << named.err << Log();
  EXPECT_EQ(Value("<>vResult"), "secure\n");
  // The same server by its address: the certificate does not name it.
  const CliOutcome byAddress = Cli({"run", "CountTables", "\"127.0.0.1\""});
  EXPECT_NE(byAddress.err.find("language error 9913"), std::string::npos) << byAddress.err;
}

// https through tinyproxy: a CONNECT tunnel to the service's port, TLS
// inside it for the target's address; a port the proxy refuses to tunnel
// to ends the call with 9913, and the service never sees a request.
TEST_F(SoapClientEndToEndTest, HttpsGoesThroughATunnelOrNotAtAll) {
  const std::string& f = files_;
  ASSERT_TRUE(MakeThrowawayCertificate(f, "IP:127.0.0.2"));
  std::ofstream(f + "/tls.py") << kTlsServer;
  SoapPeer open({"/usr/bin/python3", f + "/tls.py", "127.0.0.2", f + "/open.port", f + "/host.pem",
                 f + "/host.key"});
  SoapPeer closed({"/usr/bin/python3", f + "/tls.py", "127.0.0.2", f + "/closed.port",
                   f + "/host.pem", f + "/host.key"});
  const int openPort = std::atoi(SoapWaitForFile(f + "/open.port", open).c_str());
  const int closedPort = std::atoi(SoapWaitForFile(f + "/closed.port", closed).c_str());
  ASSERT_GT(openPort, 0);
  ASSERT_GT(closedPort, 0);
  const int proxyPort = platform::test::FreeLoopbackPort();
  ASSERT_GT(proxyPort, 0);
  const std::string log = f + "/tinyproxy.log";
  std::ofstream(f + "/tinyproxy.conf")
      << "Port " << proxyPort << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 4\n"
      << "Allow 127.0.0.1\nConnectPort " << openPort << "\nLogFile \"" << log
      << "\"\nLogLevel Info\n";
  proxy_ = std::make_unique<SoapPeer>(
      std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", f + "/tinyproxy.conf"});
  ASSERT_TRUE(SoapPortAnswers("127.0.0.1", proxyPort)) << platform::test::ReadWholeFile(log);
  std::string m;
  m += "vR:=\"\"\n";
  m += "SOAP CALL(\"https://127.0.0.2:\"+$1+\"/\";\"\";\"Echo\";\"urn:t\")\n";
  m += "SOAP GET RESULT(vR;\"r\")\n";
  m += "<>vResult:=vR\n";
  dir_ = platform::test::MakeTempFolder("q7methods.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(apptest::GenerateSampleWithMethods(dir_, {{"CountTables", m}}));
  ServeFolder("tls-ca-file = " + f +
              "/ca.pem\nhttp-proxy = 127.0.0.1:" + std::to_string(proxyPort) + "\n");
  const CliOutcome tunnelled = Cli({"run", "CountTables", "\"" + std::to_string(openPort) + "\""});
  EXPECT_EQ(tunnelled.exit, 0) << tunnelled.err << Log();
  EXPECT_EQ(Value("<>vResult"), "secure\n");
  EXPECT_NE(platform::test::ReadWholeFile(log).find("CONNECT"), std::string::npos)
      << platform::test::ReadWholeFile(log);
  const CliOutcome refused = Cli({"run", "CountTables", "\"" + std::to_string(closedPort) + "\""});
  EXPECT_NE(refused.err.find("language error 9913"), std::string::npos) << refused.err;
  EXPECT_NE(platform::test::ReadWholeFile(log).find("Refused CONNECT"), std::string::npos)
      << platform::test::ReadWholeFile(log);
}

}  // namespace

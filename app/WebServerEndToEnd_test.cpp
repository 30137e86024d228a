// The web server of the real q7server on a copy of the sample whose
// properties start it, with a web folder of the test's own, fetched by the
// real peers: curl, Python's http.client, headless Chromium, and raw
// sockets for what no browser sends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/WebServerForTests.h"
#include "platform/TestTempFolder.h"
#include "server/clients/SslTestCredentials.h"

namespace {

using apptest::HttpExchange;
using apptest::HttpReply;
using apptest::RawHttpConnection;
using apptest::RunProgram;
using apptest::WebServerHarness;

// The web log's name in the database's folder.
constexpr const char* kWebLogName = "/WebLog.txt";

class WebServerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    web_.PrepareCopy([](const std::string& folder) {
      return apptest::SetStructurePreference(folder + "/Sample.Q7B", 'wlog', -1, 1);
    });
    ASSERT_TRUE(web_.Start());
  }
  WebServerHarness web_;
};

TEST_F(WebServerEndToEnd, CurlGetsTheIndexPageItsFilesAndA404WithTheirLogLines) {
  const auto index = RunProgram({"curl", "-s", "-i", web_.url("/")});
  ASSERT_EQ(index.exit, 0) << index.out << "\n" << index.err << web_.server().output();
  EXPECT_EQ(index.out.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << index.out;
  EXPECT_NE(index.out.find("Content-Type: text/html"), std::string::npos) << index.out;
  EXPECT_NE(index.out.find(apptest::WebFixtureFiles::kIndex), std::string::npos) << index.out;

  const auto style = RunProgram({"curl", "-s", "-w", "%{content_type}", web_.url("/style.css")});
  EXPECT_EQ(style.out, std::string(apptest::WebFixtureFiles::kStyle) + "text/css");

  const auto missing = RunProgram(
      {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", web_.url("/nothing.html")});
  EXPECT_EQ(missing.out, "404");

  ASSERT_TRUE(web_.harness().StopWithInterrupt()) << web_.server().output();
  const std::string log = apptest::ReadFileBytes(web_.servedFolder() + kWebLogName);
  EXPECT_NE(log.find("127.0.0.1 - - ["), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET / HTTP/1.1\" 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /nothing.html HTTP/1.1\" 404 "), std::string::npos) << log;
}

// Static files on both sides of the streaming threshold, HEAD, the
// If-Modified-Since test, the special pages, keep-alive and pipelining, on
// raw connections.
TEST_F(WebServerEndToEnd, StaticFilesSpecialPagesAndConnectionsFollowTheProtocol) {
  const std::string web = web_.servedFolder() + "/WebFolder";
  struct FileCase {
    const char* path;
    const char* file;
    const char* type;
  } files[] = {
      {"/exact.gif", "/exact.gif", "image/gif"},  // 32,000 bytes, read whole
      {"/large.gif", "/large.gif", "image/gif"},  // 32,001 bytes, streamed
      {"/big.bin", "/big.bin", ""},               // 200,000 bytes in 8 KB blocks
      {"/sub/", "/sub/index.html", "text/html"},  // a folder's home page
      {"/images/logo.png", "/images/logo.png", "application/octet-stream"},  // no row
  };
  for (const FileCase& c : files) {
    SCOPED_TRACE(c.path);
    HttpReply reply;
    ASSERT_TRUE(HttpExchange(web_.port(), apptest::GetRequest(c.path), &reply));
    EXPECT_EQ(reply.status, 200) << reply.head;
    EXPECT_TRUE(reply.body == apptest::ReadFileBytes(web + c.file)) << reply.body.size();
    if (c.type[0] != 0) {
      EXPECT_EQ(reply.Field("Content-Type"), c.type);
    }
    EXPECT_FALSE(reply.Field("Last-Modified").empty());
  }

  // HEAD: the head alone with a length of 0, and the connection closes.
  {
    RawHttpConnection connection;
    ASSERT_TRUE(connection.Connect(web_.port()));
    ASSERT_TRUE(connection.Send("HEAD /index.html HTTP/1.1\r\nHost: x\r\n\r\n"));
    HttpReply reply;
    ASSERT_TRUE(connection.ReadReply(&reply, true));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Field("Content-Length"), "0");
    EXPECT_TRUE(connection.WaitForClose());
    EXPECT_EQ(connection.pending(), "");
  }

  // If-Modified-Since: the file's own date gives 304, a second earlier the
  // file, the RFC 850 form is not understood (the file).
  HttpReply first;
  ASSERT_TRUE(HttpExchange(web_.port(), apptest::GetRequest("/style.css"), &first));
  const std::string date = first.Field("Last-Modified");
  ASSERT_EQ(date.size(), 29u) << date;
  std::string earlier = date;
  {
    // Seconds are at 23-24 of "Thu, 01 Jan 2004 09:05:03 GMT".
    int second = std::atoi(date.substr(23, 2).c_str());
    ASSERT_GT(second, -1);
    char text[12];
    std::snprintf(text, sizeof text, "%02d", second == 0 ? 59 : second - 1);
    earlier.replace(23, 2, text);
    if (second == 0) earlier.replace(20, 2, date.substr(20, 2));  // a minute back is rare
  }
  struct SinceCase {
    std::string since;
    int status;
  } since[] = {{date, 304},
               {earlier, 200},
               {"Thursday, 01-Jan-04 09:05:03 GMT", 200},
               {"Thu Jan  1 09:05:03 2004", 200}};
  for (const SinceCase& c : since) {
    SCOPED_TRACE(c.since);
    HttpReply reply;
    ASSERT_TRUE(HttpExchange(
        web_.port(), apptest::GetRequest("/style.css", "If-Modified-Since: " + c.since + "\r\n"),
        &reply));
    if (date.substr(23, 2) == "00" && c.since == earlier) continue;
    EXPECT_EQ(reply.status, c.status) << reply.head;
  }

  // The test page, the blank page, refused and unknown URLs.
  HttpReply test;
  ASSERT_TRUE(
      HttpExchange(web_.port(), apptest::GetRequest("/Q7WEBTEST", "User-Agent: probe\r\n"), &test));
  EXPECT_EQ(test.Field("Pragma"), "no-cache");
  EXPECT_EQ(test.Field("Content-Type"), "text/plain");
  EXPECT_NE(test.body.find("\r\nServer: Q7_Ravelin_D/2004\r\nUser-Agent:probe @ 127.0.0.1\r\n"),
            std::string::npos)
      << test.body;
  HttpReply blank;
  ASSERT_TRUE(HttpExchange(web_.port(), apptest::GetRequest("/Q7BLANK"), &blank));
  EXPECT_EQ(blank.Field("Content-Length"), "78");
  EXPECT_EQ(blank.body.size(), 78u);
  struct StatusCase {
    std::string request;
    int status;
  } statuses[] = {
      {apptest::GetRequest("/Q7SSI/page"), 403},
      {apptest::GetRequest("/Q7WSDL"), 200},  // the sample's web services
      {apptest::GetRequest("/Q7WSDLX"), 404},
      {apptest::GetRequest("/page.php"), 404},
      {apptest::GetRequest("/Q7ImgField/3.2.15"), 404},
      {apptest::GetRequest("/Q7STATS"), 401},                       // the sample has passwords
      {"POST /Q7SOAP HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 500},  // a SOAP fault
      {"POST /form HTTP/1.1\r\nContent-Length: 3\r\n\r\na=b", 404},
      {"PUT /index.html HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404},
  };
  for (const StatusCase& c : statuses) {
    SCOPED_TRACE(c.request);
    HttpReply reply;
    ASSERT_TRUE(HttpExchange(web_.port(), c.request, &reply));
    EXPECT_EQ(reply.status, c.status) << reply.head;
  }
  // The Designer sees the statistics.
  HttpReply stats;
  ASSERT_TRUE(HttpExchange(
      web_.port(),
      apptest::GetRequest("/Q7HTMLSTATS", "Authorization: Basic RGVzaWduZXI6ZGVzaWdu\r\n"),
      &stats));
  EXPECT_EQ(stats.status, 200) << stats.head;
  EXPECT_EQ(stats.Field("Content-Type"), "text/plain");

  // A garbled request line: 400 with exactly its 24 bytes, then closed.
  {
    RawHttpConnection connection;
    ASSERT_TRUE(connection.Connect(web_.port()));
    ASSERT_TRUE(connection.Send("GET /a b HTTP/1.1\r\n\r\n"));
    HttpReply reply;
    ASSERT_TRUE(connection.ReadReply(&reply));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, "HTTP/1.0 400 Bad request");
    EXPECT_TRUE(connection.WaitForClose());
  }

  // Keep-alive: HTTP/1.1 asks for it; two requests written at once are both
  // answered, in order, on the one connection.
  {
    RawHttpConnection connection;
    ASSERT_TRUE(connection.Connect(web_.port()));
    ASSERT_TRUE(
        connection.Send(apptest::GetRequest("/style.css") + apptest::GetRequest("/exact.gif")));
    HttpReply one, two;
    ASSERT_TRUE(connection.ReadReply(&one));
    ASSERT_TRUE(connection.ReadReply(&two));
    EXPECT_EQ(one.body, apptest::WebFixtureFiles::kStyle);
    EXPECT_EQ(two.body.size(), 32000u);
    EXPECT_EQ(one.Field("Connection"), "Keep-Alive");
    ASSERT_TRUE(connection.Send("GET /index.html HTTP/1.1\r\nConnection: close\r\n\r\n"));
    HttpReply three;
    ASSERT_TRUE(connection.ReadReply(&three));
    EXPECT_EQ(three.status, 200);
    EXPECT_TRUE(connection.WaitForClose());
  }
}

// A method's page goes with its length and keeps the connection when the
// request allows it: the next requests, a method's and a file's, are served
// on the same connection (by another process: the one that ran the method
// is not kept), and "Connection: close" still ends it after a method.
TEST_F(WebServerEndToEnd, AMethodsPageKeepsItsConnectionForTheNextRequests) {
  RawHttpConnection connection;
  ASSERT_TRUE(connection.Connect(web_.port()));
  for (const char* path : {"/Q7ACTION/CustomerReport", "/Q7ACTION/CustomerReport", "/style.css"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(connection.Send(apptest::GetRequest(path)));
    HttpReply reply;
    ASSERT_TRUE(connection.ReadReply(&reply)) << web_.server().output();
    EXPECT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(reply.Field("Connection"), "Keep-Alive") << reply.head;
    EXPECT_EQ(reply.Field("Content-Length"), std::to_string(reply.body.size()));
    if (std::string(path) != "/style.css") {
      EXPECT_NE(reply.body.find("Customers' report"), std::string::npos) << reply.body;
    }
  }
  ASSERT_TRUE(
      connection.Send(apptest::GetRequest("/Q7ACTION/CustomerReport", "Connection: close\r\n")));
  HttpReply last;
  ASSERT_TRUE(connection.ReadReply(&last));
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.Field("Connection"), "close");
  EXPECT_TRUE(connection.WaitForClose());
}

// Requests meant to reach what the web folder does not hold, or to hold
// the server: each is refused as it should be, nothing outside the folder
// is sent, the log line stays one line, and the next request is served.
TEST_F(WebServerEndToEnd, HostileRequestsAreRefusedAndTheServerGoesOn) {
  const std::string secret = apptest::WebFixtureFiles::kSecret;
  // The database's own files and a key beside them, reachable by name.
  ASSERT_TRUE(apptest::WriteFileBytes(web_.servedFolder() + "/WebFolder/key.pem", "KEY"));
  const std::vector<std::string> refused = {
      "/../secret.txt",     "/%2e%2e/secret.txt", "/sub/../../secret.txt", "/..%2fsecret.txt",
      "/link.txt",  // a symbolic link out of the folder
      "/index.html%00.gif", "/%01index.html",     "/../Sample.Q7B",        "/../Sample.Q7D",
      "/key.pem",           "//etc/passwd",       "/_/etc/passwd",
  };
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    HttpReply reply;
    ASSERT_TRUE(HttpExchange(web_.port(), apptest::GetRequest(path), &reply));
    EXPECT_EQ(reply.status, 404) << reply.head;
    EXPECT_EQ(reply.body.find("secret"), std::string::npos);
    EXPECT_EQ(reply.body.find("KEY"), std::string::npos);
  }

  // Heads past their limits, and heads a proxy in front could read
  // otherwise than the server: answered with their reason, then closed.
  std::string manyFields = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 150; ++i) manyFields += "X-" + std::to_string(i) + ": v\r\n";
  const struct {
    std::string request;
    int status;
  } answered[] = {
      {"GET /" + std::string(100000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"GET / HTTP/1.1\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n", 431},
      {manyFields + "\r\n", 431},
      {"POST /form HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
      {"POST /form HTTP/1.1\r\nContent-Length: many\r\n\r\n", 400},
      {"POST /form HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n", 413},
      {"GET /index.html HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n", 413},
      // Two lengths that differ, in both orders: which one a proxy takes
      // decides where it thinks the next request starts.
      {"GET /index.html HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 44\r\n\r\nhello"
       "GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       400},
      {"GET /index.html HTTP/1.1\r\nContent-Length: 44\r\nContent-Length: 5\r\n\r\nhello"
       "GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       400},
      {"GET /index.html HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\nhello", 400},
      // A body of a length not announced: not decoded, so never served as
      // if there were none.
      {"POST /form HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
      {"POST /form HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       411},
      {"POST /form HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nhello", 400},
      // A lone CR: a line end to one reader, a blank to another.
      {"GET /index.html HTTP/1.1\rHost: 127.0.0.1\r\n\r\n", 400},
      {"GET /index.html HTTP/1.1\r\nX-A: 1\rContent-Length: 5\r\n\r\nhello", 400},
  };
  for (const auto& c : answered) {
    SCOPED_TRACE(c.request.substr(0, 60));
    RawHttpConnection connection;
    ASSERT_TRUE(connection.Connect(web_.port()));
    (void)connection.Send(c.request);
    HttpReply reply;
    ASSERT_TRUE(connection.ReadReply(&reply)) << connection.pending();
    EXPECT_EQ(reply.status, c.status) << reply.head;
    EXPECT_EQ(reply.Field("Connection"), "close") << reply.head;
    EXPECT_TRUE(connection.WaitForClose());
    EXPECT_EQ(connection.pending(), "") << "one answer, nothing read from the body";
  }

  // A request that arrives in pieces is still one request.
  {
    RawHttpConnection connection;
    ASSERT_TRUE(connection.Connect(web_.port()));
    ASSERT_TRUE(connection.Send("GET /style.css HT"));
    ASSERT_FALSE(connection.Fill(1, 200)) << "no answer to half a head";
    ASSERT_TRUE(connection.Send("TP/1.0\r\n\r\n"));
    HttpReply reply;
    ASSERT_TRUE(connection.ReadReply(&reply));
    EXPECT_EQ(reply.body, apptest::WebFixtureFiles::kStyle);
  }

  // A request line that would forge a log line.
  HttpReply forged;
  ASSERT_TRUE(HttpExchange(web_.port(), "GET /a\"b\x07\x1b HTTP/1.0\r\n\r\n", &forged));
  HttpReply after;
  ASSERT_TRUE(HttpExchange(web_.port(), apptest::GetRequest("/index.html"), &after));
  EXPECT_EQ(after.status, 200);

  ASSERT_TRUE(web_.harness().StopWithInterrupt()) << web_.server().output();
  const std::string log = apptest::ReadFileBytes(web_.servedFolder() + kWebLogName);
  EXPECT_NE(log.find("\"GET /a\\x22b\\x07\\x1B HTTP/1.0\""), std::string::npos) << log;
  EXPECT_EQ(log.find('\x07'), std::string::npos);
  EXPECT_EQ(log.find("X-Big"), std::string::npos);
  EXPECT_EQ(log.find("many"), std::string::npos);
}

// What a proxy in front forwards as one request is one request here: the
// body of a GET is read and dropped, never served as the next request;
// equal duplicate lengths are one; a head whose lines end in a bare LF is
// answered at once. Each on a kept connection whose next request is served.
TEST_F(WebServerEndToEnd, ARequestAProxyForwardsIsServedAsOneRequest) {
  const std::string hidden = "GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string hiddenLength = std::to_string(hidden.size());
  const std::vector<std::string> requests = {
      "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + hiddenLength +
          "\r\n\r\n" + hidden,
      "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + hiddenLength +
          "\r\nContent-Length: " + hiddenLength + "\r\n\r\n" + hidden,
      "GET /index.html HTTP/1.1\nHost: 127.0.0.1\nContent-Length: " + hiddenLength + "\n\n" +
          hidden,
      "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\nX-Mixed: 1\r\n\n",
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    RawHttpConnection connection;
    ASSERT_TRUE(connection.Connect(web_.port()));
    ASSERT_TRUE(connection.Send(request));
    HttpReply reply;
    ASSERT_TRUE(connection.ReadReply(&reply)) << connection.pending() << web_.server().output();
    EXPECT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(reply.body, apptest::WebFixtureFiles::kIndex);
    // The connection goes on with the request the client sent next, not
    // with the one hidden in the body.
    ASSERT_TRUE(connection.Send("GET /sub/index.html HTTP/1.1\nHost: 127.0.0.1\n\n"));
    ASSERT_TRUE(connection.ReadReply(&reply)) << connection.pending();
    EXPECT_EQ(reply.body, "<html><body>sub</body></html>");
    EXPECT_FALSE(connection.Fill(1, 300)) << connection.pending();
  }
}

// Bytes that follow a request on a connection the server ends (a request
// pipelined behind "Connection: close", a refused head's body) die with it:
// the web process's next connection, another client's, starts with its own.
TEST_F(WebServerEndToEnd, WhatFollowsARequestOnAnEndedConnectionNeverReachesTheNext) {
  const std::vector<std::string> first = {
      "GET /index.html HTTP/1.1\r\nConnection: close\r\n\r\n"
      "GET /style.css HTTP/1.1\r\n\r\n",
      "POST /form HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
      "GET /style.css HTTP/1.1\r\n\r\n",
  };
  for (const std::string& request : first) {
    SCOPED_TRACE(request);
    RawHttpConnection connection;
    ASSERT_TRUE(connection.Connect(web_.port()));
    ASSERT_TRUE(connection.Send(request));
    HttpReply reply;
    ASSERT_TRUE(connection.ReadReply(&reply));
    EXPECT_TRUE(connection.WaitForClose());
    EXPECT_EQ(connection.pending(), "");
    for (int next = 0; next < 3; ++next) {
      HttpReply other;
      ASSERT_TRUE(HttpExchange(web_.port(), apptest::GetRequest("/sub/index.html"), &other));
      EXPECT_EQ(other.status, 200) << other.head;
      EXPECT_EQ(other.body, "<html><body>sub</body></html>");
    }
  }
}

// The real peers: Python's http.client keeps one connection for several
// requests; headless Chromium renders the index page with its stylesheet
// and image, which the log shows it fetched.
// Idle keep-alive connections wait in the listener, not in web processes,
// and a burst of connections beyond the pool queues for it: 150 browsers
// that keep their connection open after a page, then 1,000 connections at
// once with one GET each, on the default pool of 100 processes.
TEST_F(WebServerEndToEnd, IdleConnectionsAndABurstDoNotTakeThePool) {
  const std::string script =
      "import socket, selectors, sys\n"
      "port = int(sys.argv[1])\n"
      "req = b'GET /index.html HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n'\n"
      "def exchange(count):\n"
      "    sel = selectors.DefaultSelector()\n"
      "    socks, data, status = [], {}, {}\n"
      "    for i in range(count):\n"
      "        s = socket.create_connection(('127.0.0.1', port))\n"
      "        socks.append(s)\n"
      "    for s in socks:\n"
      "        s.sendall(req)\n"
      "        data[s] = b''\n"
      "        sel.register(s, selectors.EVENT_READ)\n"
      "    left = count\n"
      "    while left:\n"
      "        ready = sel.select(60)\n"
      "        if not ready: break\n"
      "        for key, _ in ready:\n"
      "            s = key.fileobj\n"
      "            chunk = s.recv(65536)\n"
      "            data[s] += chunk\n"
      "            head, sep, body = data[s].partition(b'\\r\\n\\r\\n')\n"
      "            length = 0\n"
      "            for line in head.split(b'\\r\\n')[1:]:\n"
      "                name, _, value = line.partition(b':')\n"
      "                if name.strip().lower() == b'content-length': length = int(value)\n"
      "            if not chunk or (sep and len(body) >= length):\n"
      "                code = data[s][9:12].decode() if sep else 'none'\n"
      "                status[code] = status.get(code, 0) + 1\n"
      "                sel.unregister(s)\n"
      "                left -= 1\n"
      "    status['none'] = status.get('none', 0) + left\n"
      "    return socks, status\n"
      "idle, first = exchange(150)\n"
      "burst, second = exchange(1000)\n"
      "print('idle', first.get('200', 0), first.get('503', 0))\n"
      "print('burst', second.get('200', 0), second.get('503', 0))\n";
  const auto python = RunProgram({"python3", "-c", script, std::to_string(web_.port())}, 240000);
  ASSERT_EQ(python.exit, 0) << python.err;
  int idleOk = 0, idleRefused = 0, burstOk = 0, burstRefused = 0;
  ASSERT_EQ(std::sscanf(python.out.c_str(), "idle %d %d\nburst %d %d", &idleOk, &idleRefused,
                        &burstOk, &burstRefused),
            4)
      << python.out;
  EXPECT_EQ(idleOk, 150) << python.out;
  EXPECT_EQ(idleRefused, 0) << python.out;
  EXPECT_GE(burstOk, 990) << python.out;
  EXPECT_EQ(burstRefused, 0) << python.out;
  // A page still comes while the 1,150 connections above have gone.
  HttpReply reply;
  ASSERT_TRUE(HttpExchange(web_.port(), apptest::GetRequest("/index.html"), &reply));
  EXPECT_EQ(reply.status, 200);
  ASSERT_TRUE(web_.harness().StopWithInterrupt()) << web_.server().output();
  EXPECT_EQ(web_.server().output().find("(503)"), std::string::npos) << web_.server().output();
}

TEST_F(WebServerEndToEnd, PythonAndChromiumLoadThePages) {
  const std::string script =
      "import http.client, sys\n"
      "c = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]), timeout=20)\n"
      "for p in ['/index.html', '/style.css', '/large.gif', '/index.html']:\n"
      "    c.request('GET', p)\n"
      "    r = c.getresponse()\n"
      "    b = r.read()\n"
      "    print(p, r.status, len(b), r.getheader('Content-Type'))\n"
      "print('socket', c.sock is not None)\n";
  const auto python = RunProgram({"python3", "-c", script, std::to_string(web_.port())});
  ASSERT_EQ(python.exit, 0) << python.err;
  EXPECT_EQ(python.out,
            "/index.html 200 202 text/html\n/style.css 200 30 text/css\n/large.gif 200 32001 "
            "image/gif\n/index.html 200 202 text/html\nsocket True\n");

  if (!apptest::HaveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
  const apptest::BrowserScratch scratch;
  const auto dom = RunProgram(
      scratch.Command({"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                       "--user-data-dir=" + scratch.profile(), "--dump-dom", web_.url("/")}),
      120000);
  EXPECT_NE(dom.out.find("Hello from the web folder"), std::string::npos) << dom.out << dom.err;
  ASSERT_TRUE(web_.harness().StopWithInterrupt()) << web_.server().output();
  const std::string log = apptest::ReadFileBytes(web_.servedFolder() + kWebLogName);
  EXPECT_NE(log.find("\"GET /style.css HTTP/1.1\" 200"), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /images/logo.png HTTP/1.1\" 200"), std::string::npos) << log;
}

// The same site over TLS: the secure listener opens on a free port when the
// key and the certificate lie beside the structure.
TEST(WebServerTls, TheSecureListenerServesTheSamePages) {
  const server::test::TestCredentials credentials = server::test::MakeTestCredentials();
  WebServerHarness web("web-secure-port = 0\n");
  std::string folder;
  web.PrepareCopy([&](const std::string& dir) {
    folder = dir;
    return server::test::WriteTestCredentials(credentials, dir);
  });
  ASSERT_TRUE(web.Start());
  std::string rest;
  ASSERT_TRUE(web.server().WaitForLine(apptest::kWebTlsListeningLogText, &rest))
      << web.server().output();
  const std::string port = rest;
  const auto tls = RunProgram({"curl", "-s", "--cacert", folder + "/cert.pem",
                               "https://127.0.0.1:" + port + "/index.html"});
  EXPECT_EQ(tls.exit, 0) << tls.err;
  EXPECT_EQ(tls.out, apptest::WebFixtureFiles::kIndex);
  // Not trusted without the certificate.
  EXPECT_NE(RunProgram({"curl", "-s", "https://127.0.0.1:" + port + "/index.html"}).exit, 0);
  // A clean stop at SIGTERM.
  EXPECT_EQ(web.server().Stop(), 0) << web.server().output();
}

// 617 and 618 from a method run by q7cli: the method stops the web server
// and starts it again.
TEST(WebServerCommands, AMethodStopsAndStartsTheWebServer) {
  std::string dir;
  ASSERT_TRUE(apptest::GenerateFromTestMethods("web-server-methods", "q7webcmd.", &dir));
  {
    WebServerHarness web("", dir);
    ASSERT_TRUE(web.Start());
    const std::string password = dir + "/password";
    std::ofstream(password) << apptest::SampleUserPassword("Designer") << "\n";
    chmod(password.c_str(), 0600);
    const auto run = [&](const char* method) {
      return apptest::RunQ7cli({"--port", std::to_string(web.harness().port()), "--user",
                                "Designer", "--password-file", password, "run", method});
    };
    const apptest::CliOutcome stop = run("StopWeb");
    EXPECT_EQ(stop.exit, 0) << stop.out << stop.err;
    ASSERT_TRUE(web.server().WaitFor("the method stopped the web server"));
    HttpReply reply;
    EXPECT_FALSE(HttpExchange(web.port(), apptest::GetRequest("/"), &reply));

    const apptest::CliOutcome start = run("StartWeb");
    EXPECT_EQ(start.exit, 0) << start.out << start.err;
    ASSERT_TRUE(web.server().WaitFor("the method started the web server")) << web.server().output();
    // The new listener names its (new, free) port on a second line.
    const std::string& log = web.server().output();
    const size_t second =
        log.find(apptest::kWebListeningLogText, log.find(apptest::kWebListeningLogText) + 1);
    ASSERT_NE(second, std::string::npos) << log;
    const UInt16 port =
        UInt16(std::atoi(log.c_str() + second + std::strlen(apptest::kWebListeningLogText)));
    ASSERT_TRUE(HttpExchange(port, apptest::GetRequest("/"), &reply));
    EXPECT_EQ(reply.status, 200);
  }
  platform::test::RemoveTempFolder(dir);
}

// A web process still at work when a method stops the web server is asked
// to end: what it had to send stays unsent, its browser sees the
// connection close with no reply, and the stop ends.
TEST(WebServerCommands, NothingIsSentWhileTheWebServerStops) {
  std::string dir;
  ASSERT_TRUE(apptest::GenerateFromTestMethods("web-server-methods", "q7webcmd.", &dir));
  {
    WebServerHarness web("", dir);
    ASSERT_TRUE(web.Start());
    const std::string password = dir + "/password";
    std::ofstream(password) << apptest::SampleUserPassword("Designer") << "\n";
    chmod(password.c_str(), 0600);
    HttpReply held;
    bool answered = true;
    std::thread browser([&] {
      answered = HttpExchange(web.port(), apptest::GetRequest("/Q7ACTION/HoldWeb"), &held);
    });
    const bool holds = web.server().WaitFor("a web request holds");
    const apptest::CliOutcome stop =
        apptest::RunQ7cli({"--port", std::to_string(web.harness().port()), "--user", "Designer",
                           "--password-file", password, "run", "StopWeb"});
    browser.join();
    ASSERT_TRUE(holds) << web.server().output();
    EXPECT_EQ(stop.exit, 0) << stop.out << stop.err;
    EXPECT_TRUE(web.server().WaitFor("the method stopped the web server"));
    EXPECT_FALSE(answered) << held.statusLine << held.body;
    EXPECT_EQ(held.body.find("held"), std::string::npos);
  }
  platform::test::RemoveTempFolder(dir);
}

// With the page cache on, small pages and images are kept (a kept copy is
// answered 304 to its own date), larger files never are, and the HTML
// statistics list the HTML pages alone.
TEST(WebServerCache, SmallPagesAreCachedAndLargeFilesStreamed) {
  WebServerHarness web;
  web.PrepareCopy([](const std::string& folder) {
    return apptest::SetStructurePreference(folder + "/Sample.Q7B", 'wpgo', -1, 1);
  });
  ASSERT_TRUE(web.Start());
  for (const char* path : {"/index.html", "/index.html", "/exact.gif", "/large.gif"}) {
    HttpReply reply;
    ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest(path), &reply)) << path;
    EXPECT_EQ(reply.status, 200) << path;
  }
  // The copy in the cache is compared with If-Modified-Since; the first
  // reading from the disk was not.
  HttpReply first;
  ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/index.html"), &first));
  HttpReply again;
  ASSERT_TRUE(HttpExchange(
      web.port(),
      apptest::GetRequest("/index.html",
                          "If-Modified-Since: " + first.Field("Last-Modified") + "\r\n"),
      &again));
  EXPECT_EQ(again.status, 304);

  const std::string designer = "Authorization: Basic RGVzaWduZXI6ZGVzaWdu\r\n";
  HttpReply stats, html;
  ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/Q7STATS", designer), &stats));
  ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/Q7HTMLSTATS", designer), &html));
  EXPECT_NE(stats.body.find("index.html\t"), std::string::npos) << stats.body;
  EXPECT_NE(stats.body.find("exact.gif\t"), std::string::npos) << stats.body;
  EXPECT_EQ(stats.body.find("large.gif"), std::string::npos) << stats.body;
  EXPECT_NE(html.body.find("index.html\t"), std::string::npos) << html.body;
  EXPECT_EQ(html.body.find("exact.gif"), std::string::npos) << html.body;
  // Emptied on request: nothing listed afterwards.
  HttpReply cleared;
  ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/Q7CACHECLEAR", designer), &cleared));
  EXPECT_EQ(cleared.status, 200);
  EXPECT_EQ(cleared.body.find("index.html\t"), std::string::npos) << cleared.body;
}

// The settings file publishes a database whose properties say nothing of
// the web: "web = on" starts the web server as the database opens, and
// "web-folder", "web-page-cache" and "web-contextual" win over what the
// database says (the opposite of each), without being written into it.
TEST(WebServerSettings, TheSettingsFileStartsAndShapesTheWebServer) {
  struct SiteFolder {
    ~SiteFolder() { platform::test::RemoveTempFolder(path); }
    std::string path = platform::test::MakeTempFolder("q7site.");
  } const outside;
  ASSERT_FALSE(outside.path.empty());
  ASSERT_TRUE(apptest::WriteFileBytes(outside.path + "/hello.html", "<p>outside</p>"));
  ASSERT_TRUE(apptest::WriteFileBytes(outside.path + "/index.html", "<p>home</p>"));
  const std::string designer = "Authorization: Basic RGVzaWduZXI6ZGVzaWdu\r\n";
  struct Case {
    const char* what;
    std::string settings;
    const char* hello;  // the body of /hello.html
    bool cached;        // the statistics list it as cached
    bool contextual;    // "/" opens a session rather than sending index.html
  } const cases[] = {
      {"a folder beside the structure, the page cache on",
       "web = on\nweb-folder = site\nweb-page-cache = on\n", "<p>beside</p>", true, false},
      {"an absolute folder", "web = on\nweb-folder = " + outside.path + "\n", "<p>outside</p>",
       false, false},
      {"contextual", "web = on\nweb-contextual = yes\n", nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebServerHarness web(c.settings);
    web.LeavePropertyOff();
    web.PrepareCopy([](const std::string& folder) {
      const std::string structure = folder + "/Sample.Q7B";
      return mkdir((folder + "/site").c_str(), 0755) == 0 &&
             apptest::WriteFileBytes(folder + "/site/hello.html", "<p>beside</p>") &&
             apptest::WriteFileBytes(folder + "/site/index.html", "<p>home</p>") &&
             apptest::SetStructurePreference(structure, 'wpgo', -1, 0) &&
             apptest::SetStructurePreference(structure, 'wcgi', -1, 1);
    });
    ASSERT_TRUE(web.Start());
    if (c.hello != nullptr) {
      HttpReply hello;
      ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/hello.html"), &hello));
      EXPECT_EQ(hello.status, 200);
      EXPECT_EQ(hello.body, c.hello);
      // The fixture's "WebFolder" is not the folder in force.
      HttpReply style;
      ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/style.css"), &style));
      EXPECT_EQ(style.status, 404);
      HttpReply home;
      ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/"), &home));
      EXPECT_EQ(home.body, "<p>home</p>");
    } else {
      HttpReply home;
      ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/"), &home));
    }
    HttpReply stats;
    ASSERT_TRUE(HttpExchange(web.port(), apptest::GetRequest("/Q7STATS", designer), &stats));
    EXPECT_EQ(stats.body.find("hello.html\t") != std::string::npos, c.cached) << stats.body;
    const std::string sessions = std::string("Sessions opened: ") + (c.contextual ? "1" : "0");
    EXPECT_NE(stats.body.find(sessions + "\r\n"), std::string::npos) << stats.body;
    // The sample has passwords: its methods open to URLs without
    // credentials are counted and named.
    EXPECT_TRUE(web.server().WaitFor(
        "warning: web URLs without credentials can run 11 project methods: CountTables, "
        "SoapAdd, SoapEcho, SoapJoin, SoapCount, SoapCheck, SoapWords, SoapCollect, ... (mark"))
        << web.server().output();
    // Nobody asked for TLS: the missing key and certificate are no error.
    EXPECT_TRUE(web.server().WaitFor("the web server serves plain HTTP only"))
        << web.server().output();
    EXPECT_EQ(web.server().output().find("error: the TLS listener"), std::string::npos)
        << web.server().output();
    EXPECT_TRUE(web.harness().StopWithInterrupt()) << web.server().output();
  }
}

}  // namespace

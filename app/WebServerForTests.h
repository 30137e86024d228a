// Test support for the web server against the real q7server: a copy of the
// sample whose properties start the web server as the database opens, with
// a web folder of the test's own files, a server that listens for the web
// on a free loopback port, and the browser ends: a raw HTTP connection for
// what no browser sends, and the real peers (curl, Python's http.client,
// headless Chromium) run as child processes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/ServerHarnessForTests.h"
#include "app/WebPreferencesForTests.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace apptest {

// The log line that names where the web server listens.
inline constexpr const char* kWebListeningLogText = "the web server listens on 127.0.0.1:";
inline constexpr const char* kWebTlsListeningLogText =
    "the web server listens for TLS on 127.0.0.1:";

inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return bool(out.flush());
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes of a given length that no two offsets share by chance: a wrong
// block, a lost or repeated byte shows.
inline std::string PatternBytes(size_t length, unsigned seed = 7) {
  std::string bytes(length, '\0');
  unsigned x = seed;
  for (size_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = char(x >> 16);
  }
  return bytes;
}

// A 1x1 PNG (a real image a browser decodes).
inline std::string TinyPng() {
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
      0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
      0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

// The web folder of the fixture ("WebFolder" beside the structure, the
// default web folder): an index page with its stylesheet and image, files
// on both sides of the streaming threshold, and a secret outside the
// folder with a symbolic link to it.
struct WebFixtureFiles {
  static constexpr const char* kIndex =
      "<html><head><title>Q7 test site</title>"
      "<link rel=\"stylesheet\" href=\"style.css\"></head>"
      "<body><h1 id=\"greeting\">Hello from the web folder</h1>"
      "<img id=\"logo\" src=\"images/logo.png\" alt=\"logo\"></body></html>";
  static constexpr const char* kStyle = "h1 { color: rgb(0, 128, 0); }\n";
  static constexpr const char* kSecret = "the secret outside the web folder\n";
};

inline bool WriteWebFixtureFolder(const std::string& databaseFolder) {
  const std::string web = databaseFolder + "/WebFolder";
  if (mkdir(web.c_str(), 0755) != 0 || mkdir((web + "/images").c_str(), 0755) != 0 ||
      mkdir((web + "/sub").c_str(), 0755) != 0)
    return false;
  return WriteFileBytes(web + "/index.html", WebFixtureFiles::kIndex) &&
         WriteFileBytes(web + "/style.css", WebFixtureFiles::kStyle) &&
         WriteFileBytes(web + "/images/logo.png", TinyPng()) &&
         WriteFileBytes(web + "/sub/index.html", "<html><body>sub</body></html>") &&
         WriteFileBytes(web + "/exact.gif", PatternBytes(32000, 1)) &&
         WriteFileBytes(web + "/large.gif", PatternBytes(32001, 2)) &&
         WriteFileBytes(web + "/big.bin", PatternBytes(200000, 3)) &&
         WriteFileBytes(web + "/page.php", "<?php echo 1; ?>") &&
         WriteFileBytes(databaseFolder + "/secret.txt", WebFixtureFiles::kSecret) &&
         symlink((databaseFolder + "/secret.txt").c_str(), (web + "/link.txt").c_str()) == 0;
}

// One HTTP reply as read off a connection.
struct HttpReply {
  int status = 0;
  std::string statusLine;
  std::string head;                           // up to and including the empty line
  std::map<std::string, std::string> fields;  // names in lower case
  std::string body;
  std::string Field(const std::string& name) const {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(UInt8(c)));
    auto found = fields.find(lower);
    return found == fields.end() ? "" : found->second;
  }
};

// A TCP connection to the web server, for requests byte by byte.
class RawHttpConnection {
 public:
  RawHttpConnection() = default;
  ~RawHttpConnection() {
    if (fd_ >= 0) close(fd_);
  }
  RawHttpConnection(const RawHttpConnection&) = delete;
  RawHttpConnection& operator=(const RawHttpConnection&) = delete;

  bool Connect(UInt16 port) {
    fd_ = ConnectToLoopback(port);
    return fd_ >= 0;
  }
  bool Send(const std::string& bytes) { return SendAll(fd_, bytes.data(), bytes.size()); }
  // Reads until `count` bytes are buffered; false at the end or the limit.
  bool Fill(size_t count, int timeoutMs = ServerHarness::kClientWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (buffer_.size() < count) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }
  // Reads one reply: its head, then a body of its "Content-Length" (none
  // for `headOnly` replies, and all until the end without a length).
  bool ReadReply(HttpReply* reply, bool headOnly = false,
                 int timeoutMs = ServerHarness::kClientWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!ReadSome(deadline)) return false;
    *reply = HttpReply{};
    reply->head = buffer_.substr(0, end + 4);
    buffer_.erase(0, end + 4);
    const size_t lineEnd = reply->head.find("\r\n");
    reply->statusLine = reply->head.substr(0, lineEnd);
    if (reply->statusLine.size() >= 12) reply->status = std::atoi(reply->statusLine.c_str() + 9);
    size_t at = lineEnd + 2;
    while (at < end) {
      const size_t next = reply->head.find("\r\n", at);
      const std::string line = reply->head.substr(at, next - at);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = char(std::tolower(UInt8(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        reply->fields.emplace(name, value);
      }
      at = next + 2;
    }
    if (headOnly || reply->status == 304) return true;
    const std::string length = reply->Field("Content-Length");
    if (length.empty()) {
      while (ReadSome(deadline)) {
      }
      reply->body = std::move(buffer_);
      buffer_.clear();
      return true;
    }
    const size_t want = size_t(std::strtoull(length.c_str(), nullptr, 10));
    while (buffer_.size() < want)
      if (!ReadSome(deadline)) return false;
    reply->body = buffer_.substr(0, want);
    buffer_.erase(0, want);
    return true;
  }
  // True when the server closed the connection (nothing more to read)
  // within the limit; bytes that came first are kept.
  bool WaitForClose(int timeoutMs = ServerHarness::kClientWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_)
      if (!ReadSome(deadline)) break;
    return closed_;
  }
  const std::string& pending() const { return buffer_; }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    if (closed_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(left)) <= 0) return false;
    char buf[16384];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(buf, size_t(n));
    return true;
  }

  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

// One request on a new connection, its reply read.
inline bool HttpExchange(UInt16 port, const std::string& request, HttpReply* reply,
                         bool headOnly = false) {
  RawHttpConnection connection;
  return connection.Connect(port) && connection.Send(request) &&
         connection.ReadReply(reply, headOnly);
}

inline std::string GetRequest(const std::string& path, const std::string& more = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + more + "\r\n";
}

// Whether a program is on PATH.
inline bool HaveProgram(const std::string& name) {
  return RunProgram({"sh", "-c", "command -v " + name + " >/dev/null"}).exit == 0;
}

// Why a headless Chromium walk cannot run on this machine, or empty when
// it can: the browser, its driver and Python's selenium must be there.
inline std::string BrowserMissing() {
  if (!HaveProgram("chromium") || !HaveProgram("chromedriver"))
    return "chromium or chromedriver is not installed";
  if (RunProgram({"/usr/bin/python3", "-c", "import selenium"}).exit != 0)
    return "python3-selenium is not installed";
  return "";
}

// The chromedriver PATH finds.
inline std::string ChromeDriverPath() {
  std::string driver = RunProgram({"sh", "-c", "command -v chromedriver"}).out;
  while (!driver.empty() && (driver.back() == '\n' || driver.back() == '\r')) driver.pop_back();
  return driver;
}

// The start of every browser walk, in Python: headless Chromium under
// selenium as `driver`, with sys.argv[1] the server's base URL (`base`),
// sys.argv[2] the profile folder and sys.argv[3] the driver's path. The walk
// appended to it sets its own page-load time-out.
inline constexpr const char* kSeleniumStart = R"(
import sys, re, subprocess, time
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.support import expected_conditions
base = sys.argv[1]
options = webdriver.ChromeOptions()
for a in ['--headless', '--no-sandbox', '--disable-gpu', '--user-data-dir=' + sys.argv[2]]:
    options.add_argument(a)
options.binary_location = '/usr/bin/chromium'
driver = webdriver.Chrome(service=Service(executable_path=sys.argv[3]), options=options)
)";

// The end of every browser walk, after its `try:` block: a failure is
// printed as a "failed" line for the test to show, and the browser always
// quits.
inline constexpr const char* kSeleniumEnd = R"(except Exception as e:
    print('failed', type(e).__name__, str(e).splitlines()[0] if str(e) else '')
finally:
    try:
        driver.quit()
    except Exception:
        pass
)";

// What a headless Chromium run needs of its own: a fresh profile folder,
// which is also its HOME (it keeps crash reports and caches there, not in
// the HOME of whoever runs the suite), and a temporary folder short enough
// for its singleton socket. Chromium makes that socket in a folder of its
// own under TMPDIR ("org.chromium.Chromium.XXXXXX/SingletonSocket"), a
// socket's path holds at most 107 bytes, and under a deeper TMPDIR the
// browser ends at its start ("Socket path too long"): it is then given a
// folder under /tmp.
class BrowserScratch {
 public:
  BrowserScratch() : profile_(platform::test::MakeTempFolder("q7chromium.")) {
    constexpr size_t kSocketTail = sizeof "/org.chromium.Chromium.XXXXXX/SingletonSocket";
    temp_ = platform::test::TempRoot();
    if (temp_.size() + kSocketTail > sizeof(sockaddr_un{}.sun_path)) {
      std::string pattern = "/tmp/q7chromium.XXXXXX";
      if (mkdtemp(pattern.data())) temp_ = ownTemp_ = pattern;
    }
  }
  ~BrowserScratch() {
    platform::test::RemoveTempFolder(profile_);
    platform::test::RemoveTempFolder(ownTemp_);
  }
  BrowserScratch(const BrowserScratch&) = delete;
  BrowserScratch& operator=(const BrowserScratch&) = delete;

  const std::string& profile() const { return profile_; }
  // The command line that runs args (Chromium, or what starts it) with
  // that temporary folder as its TMPDIR and the profile as its HOME.
  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    std::vector<std::string> line = {"env", "TMPDIR=" + temp_, "HOME=" + profile_};
    line.insert(line.end(), args.begin(), args.end());
    return line;
  }

 private:
  std::string profile_;
  std::string temp_;
  std::string ownTemp_;
};

// A q7server serving a copy of the sample (or of a folder the test made
// from it) with the web server switched on, web-port 0 on 127.0.0.1 and
// the fixture web folder.
class WebServerHarness {
 public:
  explicit WebServerHarness(std::string settings = "", std::string sampleFolder = "")
      : settings_(std::move(settings)), source_(std::move(sampleFolder)) {}
  ~WebServerHarness() { harness_.reset(); }

  // Work of the test's own on the served copy, after the fixture's.
  void PrepareCopy(std::function<bool(const std::string& folder)> more) { more_ = std::move(more); }
  // Leaves the database's property that starts the web server off (the
  // settings file's "web = on" then starts it).
  void LeavePropertyOff() { property_ = false; }

  ::testing::AssertionResult Start() {
    std::string source = source_;
    if (source.empty()) source = HarnessSampleFolder();
    if (source.empty()) return ::testing::AssertionFailure() << "Q7_SOURCE_DIR is not set";
    harness_ = std::make_unique<ServerHarness>(
        "web-port = 0\nweb-listen-address = 127.0.0.1\n" + settings_, HarnessDatabase::kSample);
    if (!source_.empty()) harness_->ServeFixtureFolder(source_);
    harness_->PrepareCopy([this](const std::string& folder) {
      return SetWebServerStartsWithDatabase(folder + "/Sample.Q7B", property_) &&
             WriteWebFixtureFolder(folder) && (!more_ || more_(folder));
    });
    const ::testing::AssertionResult started = harness_->Start();
    if (!started) return started;
    std::string rest;
    if (!harness_->server().WaitForLine(kWebListeningLogText, &rest))
      return ::testing::AssertionFailure() << "the web server did not say where it listens\n"
                                           << harness_->server().output();
    port_ = UInt16(std::strtol(rest.c_str(), nullptr, 10));
    if (port_ == 0) return ::testing::AssertionFailure() << "no web port in \"" << rest << "\"";
    return ::testing::AssertionSuccess();
  }

  UInt16 port() const { return port_; }
  ServerHarness& harness() { return *harness_; }
  ServerChild& server() { return harness_->server(); }
  // The copy the server runs on (its own folder, made by the harness).
  const std::string& servedFolder() const { return harness_->folder(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::string settings_;
  std::string source_;
  std::function<bool(const std::string&)> more_;
  bool property_ = true;
  std::unique_ptr<ServerHarness> harness_;
  UInt16 port_ = 0;
};

}  // namespace apptest

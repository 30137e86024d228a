// The web server against nginx (nginx-light, one worker) serving the same
// folder: a 4 KB HTML page without tags and a 64 KB image, each loaded by
// wrk with the same threads, connections and duration against both servers
// on loopback, keep-alive on. Prints requests per second and latency of
// each side and their ratio (ours / nginx: above 1 we are faster).
//
// Then a page that runs a method at every request: "method.shtml", whose
// one Q7SCRIPT tag calls the project method Bench200 (its $0 a text of 200
// bytes), against nginx serving the 4 KB page. A method run never keeps
// its connection, so wrk sends "Connection: close" to both sides there; our
// 4 KB page under the same close follows, for what the connections cost
// apart from the method.
// The sample copy is made by q7sample with that method added.
//
// Then the pool under 100 connections: wrk -c100 (whatever --connections
// says) on a 1 KB file against a second copy with the default settings
// (only the web server switched on: no page cache, keep-alive as it comes),
// against the cached copy above and against nginx; every reply of ours must
// be a 200, none a 503 of a pool taken by idle keep-alive connections.
//
// Last a SOAP call: wrk posts (a Lua script) a SOAP 1.1 envelope of 1 KB to
// "/Q7SOAP" calling the sample's SoapJoin (three text parameters), and in
// the same run the method URL "/Q7ACTION/SoapJoin/..." runs the same
// method; the target is half the method URL's rate at least. The method URL
// sends no reply of its own (page 45), which wrk counts as non-2xx: only
// the SOAP side must answer 200.
//
//   web_bench [--seconds=N] [--connections=N] [--threads=N]
//
// q7server comes from the build tree this driver was built in (or the file
// WEB_BENCH_Q7SERVER names); the sample
// (Q7_SOURCE_DIR/samples) is copied, its properties switched to start the
// web server with the page cache on and keep-alive without a request limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/WebPreferencesForTests.h"
#include "bench/ServerLogBenchSupport.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestLoopbackPort.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  int seconds = 5;
  int connections = 8;
  int threads = 1;
};

// The q7server measured: this build's, or another build's named by
// WEB_BENCH_Q7SERVER (figures before and after a change, same driver).
std::string ServerProgram() {
  const char* other = std::getenv("WEB_BENCH_Q7SERVER");
  return other != nullptr && *other != 0 ? other : Q7SERVER_PATH;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return bool(out.flush());
}

// The web server on at opening, the page cache on, keep-alive unbounded.
bool PrepareStructure(const std::string& structure) {
  return apptest::SetWebServerStartsWithDatabase(structure, true) &&
         apptest::SetStructurePreference(structure, 'wpgo', -1, 1) &&
         apptest::SetStructurePreference(structure, 'keMR', -1, 2000000000) &&
         apptest::SetStructurePreference(structure, 'wlog', -1, 0);
}

// A child with its output in a file; the pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output,
            const std::vector<std::string>& environment = {}) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 1);
  dup2(fd, 2);
  close(0);
  for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

struct WrkFigures {
  double requests = 0;   // per second
  double latencyMs = 0;  // average
  bool ok = false;
  long non2xx = 0;  // replies that were no 2xx or 3xx (the 503s here)
};

double LatencyMs(const std::string& text) {
  const double value = std::atof(text.c_str());
  if (text.find("us") != std::string::npos) return value / 1000;
  if (text.find("ms") != std::string::npos) return value;
  if (text.find('s') != std::string::npos) return value * 1000;
  return value;
}

WrkFigures RunWrk(const Options& o, const std::string& url, const std::string& scratch,
                  bool close = false, const std::string& script = "", bool any = false) {
  const std::string out = scratch + "/wrk.txt";
  std::vector<std::string> args = {"wrk", "-t" + std::to_string(o.threads),
                                   "-c" + std::to_string(o.connections),
                                   "-d" + std::to_string(o.seconds) + "s"};
  if (close) {
    args.push_back("-H");
    args.push_back("Connection: close");
  }
  if (!script.empty()) {
    args.push_back("-s");
    args.push_back(script);
  }
  args.push_back(url);
  const pid_t pid = Spawn(args, out);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string text = ReadBytes(out);
  WrkFigures f;
  const size_t rps = text.find("Requests/sec:");
  const size_t latency = text.find("Latency");
  if (rps == std::string::npos || latency == std::string::npos) {
    std::fprintf(stderr, "%s", text.c_str());
    return f;
  }
  f.requests = std::atof(text.c_str() + rps + 13);
  std::string rest = text.substr(latency + 7);
  rest.erase(0, rest.find_first_not_of(" \t"));
  f.latencyMs = LatencyMs(rest.substr(0, rest.find_first_of(" \t")));
  if (const size_t non = text.find("Non-2xx or 3xx responses:"); non != std::string::npos)
    f.non2xx = std::atol(text.c_str() + non + 25);
  f.ok = (any || text.find("Non-2xx") == std::string::npos) &&
         text.find("Socket errors") == std::string::npos;
  if (!f.ok) std::fprintf(stderr, "%s", text.c_str());
  return f;
}

// The SOAP call against the method URL of the same method; 1 on a failure.
int SoapCase(const Options& o, int port, const std::string& dir) {
  std::string envelope =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
      "<ns1:SoapJoin xmlns:ns1=\"urn:bench\">";
  const std::string tail = "</ns1:SoapJoin></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  const size_t room = 1024 - envelope.size() - tail.size() - 3 * 60;
  for (const char* name : {"first", "second", "third"})
    envelope += std::string("<") + name + " xsi:type=\"xsd:string\">" + std::string(room / 3, 'p') +
                "</" + name + ">";
  envelope += tail;
  std::string lua =
      "wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = "
      "\"text/xml; charset=utf-8\"\nwrk.headers[\"SOAPAction\"] = "
      "'\"A_WebService#SoapJoin\"'\nwrk.body = [[" +
      envelope + "]]\n";
  const std::string script = dir + "/soap.lua";
  const std::string body = dir + "/soap.xml";
  if (!WriteBytes(script, lua) || !WriteBytes(body, envelope)) return 1;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // One call first: the answer must carry the joined texts.
  const std::string answered = dir + "/soap-answer.xml";
  const std::string call = "curl -s -o '" + answered + "' -H 'Content-Type: text/xml' " +
                           "--data-binary @'" + body + "' '" + base + "/Q7SOAP'";
  if (std::system(call.c_str()) != 0 ||
      ReadBytes(answered).find(std::string(room / 3, 'p') + "-") == std::string::npos) {
    std::fprintf(stderr, "web_bench: the SOAP call did not answer: %s\n",
                 ReadBytes(answered).c_str());
    return 1;
  }
  std::printf("\nA SOAP call of %zu bytes against the method URL, \"Connection: close\":\n\n",
              envelope.size());
  std::printf("| request | req/s | latency ms |\n|---|---|---|\n");
  const WrkFigures soap = RunWrk(o, base + "/Q7SOAP", dir, true, script);
  const WrkFigures url = RunWrk(o, base + "/Q7ACTION/SoapJoin/x", dir, true, "", true);
  std::printf("| POST /Q7SOAP (SoapJoin) | %.0f | %.3f |\n", soap.requests, soap.latencyMs);
  std::printf("| GET /Q7ACTION/SoapJoin | %.0f | %.3f |\n", url.requests, url.latencyMs);
  std::printf("SOAP / method URL: %.2f (target 0.5 at least)\n",
              url.requests > 0 ? soap.requests / url.requests : 0.0);
  std::fflush(stdout);
  return soap.ok && url.ok ? 0 : 1;
}

// A q7server on its own copy of the sample (made from `methods`) with the
// default web settings (only the web server switched on) and a 1 KB file in
// its web folder; its port, or 0.
int StartDefaultCopy(const std::string& methods, const std::string& dir, const std::string& file,
                     pid_t* pid) {
  if (std::system(("'" + std::string(Q7SAMPLE_PATH) + "' --methods '" + methods + "' '" + dir +
                   "' >/dev/null")
                      .c_str()) != 0)
    return 0;
  fs::create_directory(dir + "/WebFolder");
  if (!WriteBytes(dir + "/WebFolder/1k.html", file) ||
      !apptest::SetWebServerStartsWithDatabase(dir + "/Sample.Q7B", true))
    return 0;
  const std::string conf = dir + "/q7server.conf";
  WriteBytes(conf,
             "create-data-file = yes\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n"
             "web-port = 0\nweb-listen-address = 127.0.0.1\n");
  chmod(conf.c_str(), 0600);
  const std::string log = dir + "/q7server.log";
  *pid = Spawn({ServerProgram(), dir + "/Sample.Q7B"}, log,
               {"Q7SERVER_CONF=" + conf, "XDG_DATA_HOME=" + dir});
  std::string rest;
  if (!WaitForLogText(log, "the web server listens on 127.0.0.1:", &rest)) return 0;
  return std::atoi(rest.c_str());
}

// wrk -c100 on the 1 KB file: the default copy, the cached copy, nginx; 1 on
// a failure (any reply of ours not a 200).
int PoolCase(const Options& given, int cachedPort, int nginxPort, const std::string& dir,
             const std::string& web) {
  Options o = given;
  o.connections = 100;
  o.threads = std::max(o.threads, 2);
  std::string file = "<html><body>\n";
  while (file.size() < 1024 - 15) file += "<p>1 KB</p>\n";
  file.resize(1024 - 15);
  file += "</body></html>\n";
  const std::string copy = dir + "/default";
  fs::create_directory(copy);
  if (!WriteBytes(web + "/1k.html", file)) return 1;
  pid_t q7 = 0;
  const int port = StartDefaultCopy(dir + "/methods", copy, file, &q7);
  if (port == 0) {
    std::fprintf(stderr, "web_bench: the default copy did not listen:\n%s",
                 ReadBytes(copy + "/q7server.log").c_str());
    if (q7 > 0) kill(q7, SIGKILL);
    return 1;
  }
  std::printf("\nThe pool under %d keep-alive connections, /1k.html (1,024 bytes):\n\n",
              o.connections);
  std::printf("| server | req/s | latency ms | 503 (non-2xx) replies |\n|---|---|---|---|\n");
  int failures = 0;
  const struct {
    const char* name;
    int port;
    bool ours;
  } sides[] = {{"q7server, default settings", port, true},
               {"q7server, page cache on", cachedPort, true},
               {"nginx", nginxPort, false}};
  for (const auto& side : sides) {
    const WrkFigures f = RunWrk(o, "http://127.0.0.1:" + std::to_string(side.port) + "/1k.html",
                                dir, false, "", true);
    if (side.ours && (f.requests <= 0 || f.non2xx != 0)) ++failures;
    std::printf("| %s | %.0f | %.3f | %ld |\n", side.name, f.requests, f.latencyMs, f.non2xx);
    std::fflush(stdout);
  }
  kill(q7, SIGTERM);
  int status = 0;
  waitpid(q7, &status, 0);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--seconds=", 0) == 0) o.seconds = std::atoi(a.c_str() + 10);
    if (a.rfind("--connections=", 0) == 0) o.connections = std::atoi(a.c_str() + 14);
    if (a.rfind("--threads=", 0) == 0) o.threads = std::atoi(a.c_str() + 10);
  }
  const char* source = std::getenv("Q7_SOURCE_DIR");
  const std::string sourceDir = source ? source : Q7_SOURCE_DIR;
  char pattern[] = "/tmp/q7webbench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  chmod(dir.c_str(), 0755);
  // The sample made again with the method the method page calls.
  fs::copy(sourceDir + "/samples/methods", dir + "/methods", fs::copy_options::recursive);
  // Text constants hold at most 80 characters: three make the 200 bytes.
  const std::string eighty = "\"" + std::string(80, 'm') + "\"";
  const std::string method = "$0:=" + eighty + "+" + eighty + "+\"" + std::string(40, 'm') + "\"\n";
  if (!WriteBytes(dir + "/methods/Bench200.txt", method) ||
      std::system(("'" + std::string(Q7SAMPLE_PATH) + "' --methods '" + dir + "/methods' '" + dir +
                   "' >/dev/null")
                      .c_str()) != 0) {
    std::fprintf(stderr, "web_bench: q7sample cannot make the sample with its method\n");
    return 1;
  }
  const std::string web = dir + "/WebFolder";
  fs::create_directory(web);
  std::string page = "<html><head><title>bench</title></head><body>\n";
  while (page.size() < 4096 - 16) page += "<p>web bench</p>\n";
  page.resize(4096 - 15);
  page += "</body></html>\n";
  std::string image = "GIF89a";
  for (unsigned x = 7; image.size() < 65536; x = x * 1103515245u + 12345u) image += char(x >> 16);
  if (!WriteBytes(web + "/page.html", page) || !WriteBytes(web + "/image.gif", image) ||
      !WriteBytes(web + "/method.shtml", "<html><body><!--Q7SCRIPT/Bench200--></body></html>\n") ||
      !PrepareStructure(dir + "/Sample.Q7B")) {
    std::fprintf(stderr, "web_bench: the sample copy cannot be made\n");
    return 1;
  }
  const std::string conf = dir + "/q7server.conf";
  WriteBytes(conf,
             "create-data-file = yes\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n"
             "web-port = 0\nweb-listen-address = 127.0.0.1\n");
  chmod(conf.c_str(), 0600);
  const std::string q7log = dir + "/q7server.log";
  const pid_t q7 = Spawn({ServerProgram(), dir + "/Sample.Q7B"}, q7log,
                         {"Q7SERVER_CONF=" + conf, "XDG_DATA_HOME=" + dir});
  std::string rest;
  if (!WaitForLogText(q7log, "the web server listens on 127.0.0.1:", &rest)) {
    std::fprintf(stderr, "web_bench: q7server did not listen:\n%s", ReadBytes(q7log).c_str());
    kill(q7, SIGKILL);
    return 1;
  }
  const int q7port = std::atoi(rest.c_str());

  const int nginxPort = platform::test::FreeLoopbackPort();
  const std::string nginxConf = dir + "/nginx.conf";
  WriteBytes(nginxConf,
             std::string(geteuid() == 0 ? "user root;\n" : "") +
                 "worker_processes 1;\ndaemon off;\nerror_log " + dir + "/nginx-error.log;\npid " +
                 dir +
                 "/nginx.pid;\nevents { worker_connections 1024; }\nhttp {\n"
                 "  access_log off;\n  sendfile on;\n  keepalive_requests 2000000000;\n"
                 "  types { text/html html; image/gif gif; }\n"
                 "  client_body_temp_path " +
                 dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n  fastcgi_temp_path " + dir +
                 "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir +
                 "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(nginxPort) +
                 ";\n    root " + web + ";\n  }\n}\n");
  const pid_t nginx = Spawn({"nginx", "-c", nginxConf, "-p", dir}, dir + "/nginx.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  std::printf("web_bench: %d s, %d connection(s), %d thread(s) of wrk, keep-alive\n", o.seconds,
              o.connections, o.threads);
  std::printf(
      "| file | q7server req/s | q7server latency ms | nginx req/s | nginx latency ms | "
      "ratio |\n|---|---|---|---|---|---|\n");
  int failures = 0;
  for (const char* file : {"/page.html", "/image.gif"}) {
    const WrkFigures ours = RunWrk(o, "http://127.0.0.1:" + std::to_string(q7port) + file, dir);
    const WrkFigures theirs =
        RunWrk(o, "http://127.0.0.1:" + std::to_string(nginxPort) + file, dir);
    if (!ours.ok || !theirs.ok) ++failures;
    std::printf("| %s | %.0f | %.3f | %.0f | %.3f | %.2f |\n", file, ours.requests, ours.latencyMs,
                theirs.requests, theirs.latencyMs,
                theirs.requests > 0 ? ours.requests / theirs.requests : 0.0);
    std::fflush(stdout);
  }

  // A method at every request; the same text must come back.
  const std::string methodUrl = "http://127.0.0.1:" + std::to_string(q7port) + "/method.shtml";
  const std::string fetched = dir + "/method.txt";
  const std::string fetch = "curl -s -o '" + fetched + "' '" + methodUrl + "'";
  if (std::system(fetch.c_str()) != 0 ||
      ReadBytes(fetched).find(std::string(200, 'm')) == std::string::npos) {
    std::fprintf(stderr, "web_bench: method.shtml did not show the method's text: %s\n",
                 ReadBytes(fetched).c_str());
    ++failures;
  } else {
    std::printf("\nA method at every request, \"Connection: close\" on both sides:\n\n");
    std::printf(
        "| q7server page | q7server req/s | q7server latency ms | nginx page | nginx req/s | "
        "nginx latency ms | ratio |\n|---|---|---|---|---|---|---|\n");
    // Our static page with the same close beside it: what the connections
    // cost apart from the method.
    const WrkFigures theirs =
        RunWrk(o, "http://127.0.0.1:" + std::to_string(nginxPort) + "/page.html", dir, true);
    for (const char* page : {"/method.shtml", "/page.html"}) {
      const WrkFigures ours =
          RunWrk(o, "http://127.0.0.1:" + std::to_string(q7port) + page, dir, true);
      if (!ours.ok) ++failures;
      std::printf("| %s | %.0f | %.3f | /page.html | %.0f | %.3f | %.2f |\n", page, ours.requests,
                  ours.latencyMs, theirs.requests, theirs.latencyMs,
                  theirs.requests > 0 ? ours.requests / theirs.requests : 0.0);
    }
    if (!theirs.ok) ++failures;
    std::fflush(stdout);
  }
  failures += PoolCase(o, q7port, nginxPort, dir, web);
  failures += SoapCase(o, q7port, dir);
  kill(nginx, SIGTERM);
  kill(q7, SIGTERM);
  int status = 0;
  waitpid(nginx, &status, 0);
  waitpid(q7, &status, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return failures == 0 ? 0 : 1;
}

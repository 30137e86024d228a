// The web server against nginx (nginx-light, one worker) serving the same
// files, both loaded by wrk on loopback with keep-alive. Each case runs at
// 1, 10 and 100 connections (1, 2 and 4 wrk threads: one wrk thread caps
// nginx long before nginx is busy), ours and theirs one after the other,
// the order swapped from one run to the next; a cell is the ratio of good
// replies per second (ours / theirs: above 1 we are faster), with both
// rates and the non-2xx replies of our side beside it. A case with a
// non-2xx reply or a socket error on either side counts as failed.
//
// Cases, on two copies of the sample: "defaults" (only the web server
// switched on: page cache, keep-alive and log as they come) and "tuned"
// (page cache on, keep-alive without a request limit, no log):
//   - a 1 KB HTML file and a 64 KB image, against nginx's same files;
//   - "/Q7ACTION/Bench12", a method that answers 12 bytes with SEND HTML
//     TEXT, against nginx's `return 200` of the same 12 bytes;
//   - a 1 KB template page with three tags, against our own static copy of
//     what it renders to (the cost of the language over the file);
//   - a SOAP call (a 1 KB envelope, the sample's SoapJoin), against our own
//     static file of the answer's size, both with "Connection: close"
//     since a SOAP call never keeps its connection.
//
//   web_bench [--seconds=N] [--runs=N] [--server-cpus=LIST] [--client-cpus=LIST]
//             [--only=TEXT]
//
// --only runs the cases whose name holds TEXT (a profile of one path).
// With the cpu lists (taskset's syntax) both servers run on the first and
// wrk on the second, so both sides get the same cores and wrk none of them.
// q7server comes from the build tree this driver was built in (or the file
// WEB_BENCH_Q7SERVER names: figures before and after a change with the same
// driver); the sample (Q7_SOURCE_DIR/samples) is made again by q7sample
// with the benchmark's methods.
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
  int runs = 1;
  std::string serverCpus;  // taskset lists; empty: not pinned
  std::string clientCpus;
  std::string only;  // when given, only the cases whose name holds it
};

// One load: connections and wrk threads.
struct Level {
  int connections;
  int threads;
};
constexpr Level kLevels[] = {{1, 1}, {10, 2}, {100, 4}};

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

// The tuned copy: the page cache on, keep-alive unbounded, no log.
bool PrepareTuned(const std::string& structure) {
  return apptest::SetStructurePreference(structure, 'wpgo', -1, 1) &&
         apptest::SetStructurePreference(structure, 'keMR', -1, 2000000000) &&
         apptest::SetStructurePreference(structure, 'wlog', -1, 0);
}

// The command line run on the cpus of `cpus` (taskset) when it is given.
std::vector<std::string> Pinned(const std::string& cpus, std::vector<std::string> args) {
  if (cpus.empty()) return args;
  args.insert(args.begin(), {"taskset", "-c", cpus});
  return args;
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
  double requests = 0;   // good replies per second
  double latencyMs = 0;  // average
  long non2xx = 0;       // replies that were no 2xx or 3xx
  long socketErrors = 0;
  bool ok = false;  // wrk ran, every reply good, no socket error
};

double LatencyMs(const std::string& text) {
  const double value = std::atof(text.c_str());
  if (text.find("us") != std::string::npos) return value / 1000;
  if (text.find("ms") != std::string::npos) return value;
  if (text.find('s') != std::string::npos) return value * 1000;
  return value;
}

// The sum of the numbers after each "name " in wrk's socket error line
// ("Socket errors: connect 0, read 3, write 0, timeout 0").
long SocketErrors(const std::string& text) {
  const size_t at = text.find("Socket errors:");
  if (at == std::string::npos) return 0;
  const std::string line = text.substr(at, text.find('\n', at) - at);
  long sum = 0;
  for (const char* name : {"connect ", "read ", "write ", "timeout "})
    if (const size_t n = line.find(name); n != std::string::npos)
      sum += std::atol(line.c_str() + n + std::strlen(name));
  return sum;
}

WrkFigures RunWrk(const Options& o, const Level& level, const std::string& url,
                  const std::string& scratch, bool close = false, const std::string& script = "") {
  const std::string out = scratch + "/wrk.txt";
  std::vector<std::string> args = {"wrk", "-t" + std::to_string(level.threads),
                                   "-c" + std::to_string(level.connections),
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
  const pid_t pid = Spawn(Pinned(o.clientCpus, args), out);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string text = ReadBytes(out);
  WrkFigures f;
  const size_t rps = text.find("Requests/sec:");
  const size_t latency = text.find("Latency");
  const size_t total = text.find(" requests in ");
  if (rps == std::string::npos || latency == std::string::npos || total == std::string::npos) {
    std::fprintf(stderr, "%s", text.c_str());
    return f;
  }
  const double all = std::atof(text.c_str() + rps + 13);
  std::string rest = text.substr(latency + 7);
  rest.erase(0, rest.find_first_not_of(" \t"));
  f.latencyMs = LatencyMs(rest.substr(0, rest.find_first_of(" \t")));
  if (const size_t non = text.find("Non-2xx or 3xx responses:"); non != std::string::npos)
    f.non2xx = std::atol(text.c_str() + non + 25);
  f.socketErrors = SocketErrors(text);
  // Good replies only: the rate scaled by the share that was 2xx or 3xx.
  size_t lineStart = text.rfind('\n', total);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  const double count = std::atof(text.c_str() + lineStart);
  f.requests = count > 0 ? all * std::max(0.0, count - double(f.non2xx)) / count : 0;
  f.ok = f.requests > 0 && f.non2xx == 0 && f.socketErrors == 0;
  if (!f.ok)
    std::fprintf(stderr, "web_bench: %s: not all replies good\n%s", url.c_str(), text.c_str());
  return f;
}

// A q7server on the sample copy in `dir` (Sample.Q7B, its WebFolder); its
// port, or 0.
int StartServer(const Options& o, const std::string& dir, pid_t* pid) {
  const std::string conf = dir + "/q7server.conf";
  WriteBytes(conf,
             "create-data-file = yes\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n"
             "web-port = 0\nweb-listen-address = 127.0.0.1\n");
  chmod(conf.c_str(), 0600);
  const std::string log = dir + "/q7server.log";
  *pid = Spawn(Pinned(o.serverCpus, {ServerProgram(), dir + "/Sample.Q7B"}), log,
               {"Q7SERVER_CONF=" + conf, "XDG_DATA_HOME=" + dir});
  std::string rest;
  if (!WaitForLogText(log, "the web server listens on 127.0.0.1:", &rest)) {
    std::fprintf(stderr, "web_bench: q7server did not listen:\n%s", ReadBytes(log).c_str());
    return 0;
  }
  return std::atoi(rest.c_str());
}

// The whole body curl fetched (with the options `curl` gives), or "" and
// false when curl failed or the status was no 200.
bool Fetch(const std::string& curl, const std::string& url, const std::string& scratch,
           std::string* body) {
  const std::string file = scratch + "/fetched";
  const std::string status = scratch + "/status";
  const std::string command =
      "curl -s -o '" + file + "' -w '%{http_code}' " + curl + " '" + url + "' >'" + status + "'";
  const bool ok = std::system(command.c_str()) == 0 && ReadBytes(status) == "200";
  *body = ReadBytes(file);
  return ok;
}

// A file of `size` bytes, HTML, of lines "<p>...</p>".
std::string HtmlOfSize(size_t size, const std::string& inside = "") {
  std::string page = "<html><body>\n" + inside;
  while (page.size() < size) page += "<p>web bench</p>\n";
  page.resize(size - 15);
  page += "</body></html>\n";
  return page;
}

struct Case {
  std::string name;
  int ourPort = 0;
  std::string ourPath;
  std::string against;  // what the ratio is against
  int theirPort = 0;
  std::string theirPath;
  bool close = false;     // "Connection: close" on both sides
  std::string ourScript;  // wrk's Lua script of our side (theirs is a GET)
};

Case MakeCase(std::string name, int ourPort, std::string ourPath, std::string against,
              int theirPort, std::string theirPath, bool close = false,
              std::string ourScript = "") {
  Case one;
  one.name = std::move(name);
  one.ourPort = ourPort;
  one.ourPath = std::move(ourPath);
  one.against = std::move(against);
  one.theirPort = theirPort;
  one.theirPath = std::move(theirPath);
  one.close = close;
  one.ourScript = std::move(ourScript);
  return one;
}

struct Cell {
  std::vector<double> ratios;
  double ours = 0, theirs = 0;  // the last run's rates
  long non2xx = 0;              // ours, over the runs
  double oursLatency = 0;
};

std::string RatioText(std::vector<double> ratios) {
  if (ratios.empty()) return "-";
  std::sort(ratios.begin(), ratios.end());
  char text[64];
  if (ratios.size() == 1)
    std::snprintf(text, sizeof text, "%.2f", ratios[0]);
  else
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", ratios[ratios.size() / 2], ratios.front(),
                  ratios.back());
  return text;
}

// Every case at every level, `runs` times, interleaved; the table on
// standard output; the number of failed cells.
int RunCases(const Options& o, const std::vector<Case>& cases, const std::string& dir) {
  std::vector<std::vector<Cell>> cells(cases.size(), std::vector<Cell>(std::size(kLevels)));
  int failures = 0;
  for (int run = 0; run < o.runs; ++run) {
    for (size_t c = 0; c < cases.size(); ++c) {
      const Case& one = cases[c];
      for (size_t l = 0; l < std::size(kLevels); ++l) {
        const auto load = [&](int port, const std::string& path, const std::string& script) {
          return RunWrk(o, kLevels[l], "http://127.0.0.1:" + std::to_string(port) + path, dir,
                        one.close, script);
        };
        WrkFigures ours, theirs;
        if (run % 2 == 0) {
          ours = load(one.ourPort, one.ourPath, one.ourScript);
          theirs = load(one.theirPort, one.theirPath, "");
        } else {
          theirs = load(one.theirPort, one.theirPath, "");
          ours = load(one.ourPort, one.ourPath, one.ourScript);
        }
        if (!ours.ok || !theirs.ok) ++failures;
        Cell& cell = cells[c][l];
        if (theirs.requests > 0) cell.ratios.push_back(ours.requests / theirs.requests);
        cell.ours = ours.requests;
        cell.theirs = theirs.requests;
        cell.oursLatency = ours.latencyMs;
        cell.non2xx += ours.non2xx;
        std::fprintf(stderr, "web_bench: %s, %d conns: %.0f against %.0f req/s\n", one.name.c_str(),
                     kLevels[l].connections, ours.requests, theirs.requests);
      }
    }
  }
  std::printf("| case | against |");
  for (const Level& level : kLevels)
    std::printf(" %d conn%s |", level.connections, level.connections == 1 ? "" : "s");
  std::printf("\n|---|---|");
  for (size_t l = 0; l < std::size(kLevels); ++l) std::printf("---|");
  std::printf("\n");
  for (size_t c = 0; c < cases.size(); ++c) {
    std::printf("| %s | %s |", cases[c].name.c_str(), cases[c].against.c_str());
    for (const Cell& cell : cells[c]) {
      std::printf(" %s (%.0f / %.0f", RatioText(cell.ratios).c_str(), cell.ours, cell.theirs);
      if (cell.non2xx != 0) std::printf(", %ld non-2xx", cell.non2xx);
      std::printf(") |");
    }
    std::printf("\n");
  }
  std::printf(
      "\nCells: ratio of good replies per second, ours / theirs (median and range over "
      "%d run%s), then the last run's req/s of both sides.\n",
      o.runs, o.runs == 1 ? "" : "s");
  std::fflush(stdout);
  return failures;
}

// The SOAP envelope of about 1 KB calling SoapJoin, and the Lua script that
// posts it; false when they cannot be written.
bool WriteSoapCall(const std::string& dir, std::string* envelope, std::string* script) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
      "<ns1:SoapJoin xmlns:ns1=\"urn:bench\">";
  const std::string tail = "</ns1:SoapJoin></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  const size_t room = 1024 - text.size() - tail.size() - 3 * 60;
  for (const char* name : {"first", "second", "third"})
    text += std::string("<") + name + " xsi:type=\"xsd:string\">" + std::string(room / 3, 'p') +
            "</" + name + ">";
  text += tail;
  const std::string lua =
      "wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = "
      "\"text/xml; charset=utf-8\"\nwrk.headers[\"SOAPAction\"] = "
      "'\"A_WebService#SoapJoin\"'\nwrk.body = [[" +
      text + "]]\n";
  *envelope = text;
  *script = dir + "/soap.lua";
  return WriteBytes(*script, lua) && WriteBytes(dir + "/soap.xml", text);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--seconds=", 0) == 0) o.seconds = std::max(1, std::atoi(a.c_str() + 10));
    if (a.rfind("--runs=", 0) == 0) o.runs = std::max(1, std::atoi(a.c_str() + 7));
    if (a.rfind("--server-cpus=", 0) == 0) o.serverCpus = a.substr(14);
    if (a.rfind("--client-cpus=", 0) == 0) o.clientCpus = a.substr(14);
    if (a.rfind("--only=", 0) == 0) o.only = a.substr(7);
  }
  const char* source = std::getenv("Q7_SOURCE_DIR");
  const std::string sourceDir = source ? source : Q7_SOURCE_DIR;
  char pattern[] = "/tmp/q7webbench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  chmod(dir.c_str(), 0755);
  // The sample's methods with the benchmark's own: a 12-byte answer, the
  // method page's 200 bytes (text constants hold at most 80 characters).
  fs::copy(sourceDir + "/samples/methods", dir + "/methods", fs::copy_options::recursive);
  const std::string eighty = "\"" + std::string(80, 'm') + "\"";
  const std::string method = "$0:=" + eighty + "+" + eighty + "+\"" + std::string(40, 'm') + "\"\n";
  const std::string twelve = "hello world!";
  if (!WriteBytes(dir + "/methods/Bench200.txt", method) ||
      !WriteBytes(dir + "/methods/Bench12.txt", "SEND HTML TEXT(\"" + twelve + "\")\n")) {
    std::fprintf(stderr, "web_bench: the methods cannot be written\n");
    return 1;
  }
  // Two copies of the sample: the default settings and the tuned ones.
  const std::string copies[] = {dir + "/defaults", dir + "/tuned"};
  const std::string oneK = HtmlOfSize(1024);
  std::string image = "GIF89a";
  for (unsigned x = 7; image.size() < 65536; x = x * 1103515245u + 12345u) image += char(x >> 16);
  const std::string tags =
      HtmlOfSize(1024,
                 "<p><!--Q7VAR 6*7--></p>\n<p><!--Q7VAR Length(\"twelve bytes\")--></p>\n"
                 "<p><!--Q7SCRIPT/Bench200--></p>\n");
  for (const std::string& copy : copies) {
    fs::create_directories(copy + "/WebFolder");
    if (std::system(("'" + std::string(Q7SAMPLE_PATH) + "' --methods '" + dir + "/methods' '" +
                     copy + "' >/dev/null")
                        .c_str()) != 0 ||
        !WriteBytes(copy + "/WebFolder/1k.html", oneK) ||
        !WriteBytes(copy + "/WebFolder/64k.gif", image) ||
        !WriteBytes(copy + "/WebFolder/tags.shtml", tags) ||
        !apptest::SetWebServerStartsWithDatabase(copy + "/Sample.Q7B", true) ||
        (copy == copies[1] && !PrepareTuned(copy + "/Sample.Q7B"))) {
      std::fprintf(stderr, "web_bench: the sample copy %s cannot be made\n", copy.c_str());
      return 1;
    }
  }
  // nginx serves the defaults copy's folder, and the 12 bytes itself.
  const std::string web = copies[0] + "/WebFolder";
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
                 ";\n    root " + web +
                 ";\n    location = /Q7ACTION/Bench12 {\n      default_type text/html;\n"
                 "      return 200 \"" +
                 twelve + "\";\n    }\n  }\n}\n");
  const pid_t nginx =
      Spawn(Pinned(o.serverCpus, {"nginx", "-c", nginxConf, "-p", dir}), dir + "/nginx.log");
  pid_t q7[2] = {0, 0};
  int ports[2] = {0, 0};
  int failures = 0;
  for (int n = 0; n < 2; ++n) ports[n] = StartServer(o, copies[n], &q7[n]);
  const auto stop = [&] {
    kill(nginx, SIGTERM);
    for (pid_t pid : q7)
      if (pid > 0) kill(pid, SIGTERM);
    int status = 0;
    waitpid(nginx, &status, 0);
    for (pid_t pid : q7)
      if (pid > 0) waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
  };
  const auto base = [](int port) { return "http://127.0.0.1:" + std::to_string(port); };
  // What each case must answer, once with curl: the 12 bytes from both, the
  // template's tags replaced, the SOAP answer with the joined texts; nginx
  // up (it has had the servers' start to get there).
  std::string body, envelope, script;
  bool ready = ports[0] != 0 && ports[1] != 0 && WriteSoapCall(dir, &envelope, &script);
  for (int tries = 0; ready && tries < 50 && !Fetch("", base(nginxPort) + "/1k.html", dir, &body);
       ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ready = ready && body == oneK;
  if (ready && (!Fetch("", base(ports[0]) + "/Q7ACTION/Bench12", dir, &body) || body != twelve)) {
    std::fprintf(stderr, "web_bench: the method URL answered \"%s\"\n", body.c_str());
    ready = false;
  }
  std::string rendered;
  if (ready && (!Fetch("", base(ports[0]) + "/tags.shtml", dir, &rendered) ||
                rendered.find("<p>42</p>") == std::string::npos ||
                rendered.find(std::string(200, 'm')) == std::string::npos)) {
    std::fprintf(stderr, "web_bench: the template page rendered as: %s\n", rendered.c_str());
    ready = false;
  }
  std::string answer;
  if (ready && (!Fetch("-H 'Content-Type: text/xml' -H 'SOAPAction: \"A_WebService#SoapJoin\"' "
                       "--data-binary @'" +
                           dir + "/soap.xml'",
                       base(ports[0]) + "/Q7SOAP", dir, &answer) ||
                answer.find(std::string(40, 'p') + "-") == std::string::npos)) {
    std::fprintf(stderr, "web_bench: the SOAP call answered: %s\n", answer.c_str());
    ready = false;
  }
  if (!ready) {
    std::fprintf(stderr, "web_bench: a server is not ready (ports %d, %d, nginx %d)\n", ports[0],
                 ports[1], nginxPort);
    stop();
    return 1;
  }
  // Our static twins of the language's pages, of the same sizes.
  for (const std::string& copy : copies)
    if (!WriteBytes(copy + "/WebFolder/tags.html", rendered) ||
        !WriteBytes(copy + "/WebFolder/soap.html", HtmlOfSize(std::max<size_t>(answer.size(), 64))))
      ++failures;
  std::printf(
      "web_bench: %d s a load, %d run%s; q7server and nginx on cpus %s, wrk on %s; "
      "keep-alive unless said\n\n",
      o.seconds, o.runs, o.runs == 1 ? "" : "s",
      o.serverCpus.empty() ? "any" : o.serverCpus.c_str(),
      o.clientCpus.empty() ? "any" : o.clientCpus.c_str());
  std::vector<Case> cases = {
      MakeCase("1 KB file, defaults", ports[0], "/1k.html", "nginx", nginxPort, "/1k.html"),
      MakeCase("1 KB file, tuned (page cache on)", ports[1], "/1k.html", "nginx", nginxPort,
               "/1k.html"),
      MakeCase("64 KB file, defaults", ports[0], "/64k.gif", "nginx", nginxPort, "/64k.gif"),
      MakeCase("64 KB file, tuned", ports[1], "/64k.gif", "nginx", nginxPort, "/64k.gif"),
      MakeCase("/Q7ACTION/ 12-byte method reply, defaults", ports[0], "/Q7ACTION/Bench12",
               "nginx return 200", nginxPort, "/Q7ACTION/Bench12"),
      MakeCase("template page, 3 tags (1 KB), defaults", ports[0], "/tags.shtml",
               "our static copy of it", ports[0], "/tags.html"),
      MakeCase("SOAP call (1 KB envelope), defaults, close", ports[0], "/Q7SOAP",
               "our static file of its size, close", ports[0], "/soap.html", true, script),
  };
  std::erase_if(cases,
                [&o](const Case& one) { return one.name.find(o.only) == std::string::npos; });
  failures += RunCases(o, cases, dir);
  stop();
  return failures == 0 ? 0 : 1;
}

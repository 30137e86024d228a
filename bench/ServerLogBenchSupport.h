// Starting a server child for a benchmark in a scratch folder, and reading
// its log file. Header only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The whole of the file at `path` ("" when it cannot be read).
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits (polling the child's log file, for a minute at most) for a line
// holding text; what follows it on the line.
inline bool WaitForLogText(const std::string& file, const std::string& text, std::string* rest) {
  for (int i = 0; i < 600; ++i) {
    const std::string log = ReadBytes(file);
    const size_t at = log.find(text);
    if (at != std::string::npos) {
      const size_t end = log.find('\n', at);
      if (end != std::string::npos) {
        *rest = log.substr(at + text.size(), end - at - text.size());
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Writes the settings file `conf` (mode 0600, as q7server wants it) and
// starts `server` on `structure` with it, its output in `log` and its data
// home at `home`; the child's pid, -1 when fork failed.
inline pid_t StartServerChild(const std::string& server, const std::string& structure,
                              const std::string& conf, const std::string& settings,
                              const std::string& log, const std::string& home) {
  {
    std::ofstream out(conf, std::ios::trunc);
    out << settings;
  }
  chmod(conf.c_str(), 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    close(0);
    setenv("Q7SERVER_CONF", conf.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    execl(server.c_str(), server.c_str(), structure.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The port of the log's "listening on 127.0.0.1:" line (waited for as
// WaitForLogText does), 0 when none came.
inline int WaitForListeningPort(const std::string& log) {
  std::string rest;
  return WaitForLogText(log, "listening on 127.0.0.1:", &rest) ? std::atoi(rest.c_str()) : 0;
}

// A scratch folder `parent`/`prefix`.XXXXXX holding a copy of the regular
// files of `samples` (the bundled sample), and the server child started on
// that copy. However the benchmark leaves, a child still running is killed
// and the folder removed, so no run leaves a server or a copy behind.
class SampleServerFolder {
 public:
  SampleServerFolder(const std::string& parent, const std::string& prefix,
                     const std::string& samples) {
    std::string pattern = parent + "/" + prefix + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      error_ = "cannot make a folder " + pattern;
      return;
    }
    path_ = pattern;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(samples, ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_regular_file() &&
          !std::filesystem::copy_file(it->path(), path_ + "/" + it->path().filename().string(), ec))
        break;
    if (ec) error_ = "cannot copy the sample of " + samples + ": " + ec.message();
  }
  ~SampleServerFolder() {
    StopServer(SIGKILL);
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  SampleServerFolder(const SampleServerFolder&) = delete;
  SampleServerFolder& operator=(const SampleServerFolder&) = delete;

  // "" when the folder was made and the sample copied, else what failed.
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  pid_t server() const { return server_; }

  // Starts `server` on the copy's Sample.Q7B with `settings` written to
  // q7server.conf here (StartServerChild); false when fork failed.
  bool StartServer(const std::string& server, const std::string& settings, const std::string& log,
                   const std::string& home) {
    StopServer(SIGKILL);
    server_ = StartServerChild(server, path_ + "/Sample.Q7B", path_ + "/q7server.conf", settings,
                               log, home);
    return server_ > 0;
  }

  // Sends `signal` to the child started here and waits for it to end.
  void StopServer(int signal) {
    if (server_ <= 0) return;
    kill(server_, signal);
    waitpid(server_, nullptr, 0);
    server_ = -1;
  }

 private:
  std::string path_;
  std::string error_;
  pid_t server_ = -1;
};

// The cap on client machines a started server's log names, or -1 when it
// names none: a server that does not log its cap keeps the documented 512
// unless told. On a line of the message part (past the time, the program
// and the level) that says "peers", the count just before the word ("at
// most: 4000 (tcp-max-peers"), else the first one after it ("tcp-max-peers
// 4000"); commas in a count are allowed.
inline long LoggedPeerCap(const std::string& log) {
  auto counts = [](const std::string& text) {
    std::vector<long> found;
    std::string digits;
    for (size_t i = 0; i <= text.size(); ++i) {
      const char c = i < text.size() ? text[i] : ' ';
      if (std::isdigit(static_cast<unsigned char>(c)))
        digits += c;
      else if (c != ',' || digits.empty()) {
        if (!digits.empty()) found.push_back(std::atol(digits.c_str()));
        digits.clear();
      }
    }
    return found;
  };
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t message = line.find(": ");
    const size_t at = line.find("peers");
    if (at == std::string::npos) continue;
    const size_t from = message != std::string::npos && message < at ? message + 2 : 0;
    const std::vector<long> before = counts(line.substr(from, at - from));
    if (!before.empty()) return before.back();
    const std::vector<long> after = counts(line.substr(at));
    if (!after.empty()) return after.front();
  }
  return -1;
}

// Running /bin/cat over 1 MB as the external-program command does (its
// command line split, the framework's launcher feeding the input while both
// outputs drain) against a bare posix_spawn with a poll loop over the same
// pipes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VProcessLauncher.h"
#include "language/commands/ExternalProgramCommands.h"

// Times one round trip of a 1 MB buffer through a cat child per iteration, in two ways. Both
// benchmarks share the buffer from Input, and each pass covers starting the child, feeding its
// input, collecting its output and reaping it. A pass counts only if the child's wait result is
// zero and the output has the input's length; the contents are not compared.
extern char** environ;

namespace {

constexpr size_t kBytes = 1 << 20;

const std::string& Input() {
  static const std::string input = [] {
    std::string s(kBytes, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char('a' + i % 26);
    return s;
  }();
  return input;
}

void NoHost(SInt32, HostParamBlock* block) { block->error = -1; }

void BM_LaunchCommandCat(benchmark::State& state) {
  InitFramework(&NoHost, 0);
  for (auto _ : state) {
    std::string line = "/bin/cat";
    line.push_back('\0');
    // The split runs twice: with a null array it only yields the count that sizes the vector, then
    // it fills in the pointers.
    const SInt32 count = language::commands::SplitCommandLine(line.data(), nullptr);
    std::vector<char*> arguments(size_t(count) + 1);
    language::commands::SplitCommandLine(line.data(), arguments.data());
    VProcessLauncher launcher;
    launcher.SetProgramPathC(arguments[0]);
    for (SInt32 a = 0; a < count; ++a) launcher.AddArgument(arguments[size_t(a)]);
    if (launcher.Launch() != 0) state.SkipWithError("launch failed");
    std::string output, errors;
    launcher.ExchangeWithChild(Input().data(), Input().size(), &output, &errors);
    if (launcher.WaitForChild() != 0 || output.size() != kBytes) state.SkipWithError("short");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_LaunchCommandCat)->Unit(benchmark::kMillisecond);

void BM_BarePosixSpawnCat(benchmark::State& state) {
  for (auto _ : state) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from inheriting the original pipe ends. With a copy of in[1]
    // open, cat would never see its input end. The dup2 copies on 0, 1 and 2 stay open.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
      state.SkipWithError("pipe");
      break;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    char* argv[] = {const_cast<char*>("/bin/cat"), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, "/bin/cat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends, or its own copies of the write ends would keep read
    // from ever returning 0.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // The loop tries every open descriptor without checking revents, so one that isn't ready must
    // give EAGAIN instead of blocking.
    for (int fd : {in[1], out[0], err[0]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int writeFd = in[1], outFd = out[0], errFd = err[0];
    size_t sent = 0;
    std::string output;
    char piece[1023];
    while (writeFd >= 0 || outFd >= 0 || errFd >= 0) {
      pollfd p[3];
      nfds_t n = 0;
      if (writeFd >= 0) p[n++] = {writeFd, POLLOUT, 0};
      if (outFd >= 0) p[n++] = {outFd, POLLIN, 0};
      if (errFd >= 0) p[n++] = {errFd, POLLIN, 0};
      poll(p, n, 250);
      if (writeFd >= 0) {
        const ssize_t w = write(writeFd, Input().data() + sent, kBytes - sent);
        if (w > 0) sent += size_t(w);
        // Closing the pipe is what tells cat its input has ended.
        if (sent == kBytes || (w < 0 && errno != EAGAIN)) {
          close(writeFd);
          writeFd = -1;
        }
      }
      for (int* fd : {&outFd, &errFd}) {
        if (*fd < 0) continue;
        // One read per pass takes at most 1023 bytes, so the 1,048,576 bytes need at least 1026
        // reads.
        const ssize_t r = read(*fd, piece, sizeof piece);
        if (r > 0 && fd == &outFd) output.append(piece, size_t(r));
        if (r == 0 || (r < 0 && errno != EAGAIN)) {
          close(*fd);
          *fd = -1;
        }
      }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (status != 0 || output.size() != kBytes) state.SkipWithError("short");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_BarePosixSpawnCat)->Unit(benchmark::kMillisecond);

}  // namespace

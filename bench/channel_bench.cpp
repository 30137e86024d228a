// Variables through a document channel as a method moves them: N variables
// (default 10,000; a third longints, a third reals, a third texts of 20
// characters) sent with SEND VARIABLE over a new channel document, then
// received into other variables with RECEIVE VARIABLE, 100 variables a line.
// Against the same bytes written and read back with stdio in the same run
// (the floor any channel pays for the file), so the figure holds the
// command layer's cost per variable.
//
// Usage: channel_bench [variables]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/DocumentTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace {

class OurSide : public language::commands::test::DocumentFixture {
 public:
  void TestBody() override {}
  void Start(long n) {
    SetUp();
    for (int i = 0; i < 256; ++i)
      shell::CurrentProcessRecord()->inputMap[i] = shell::CurrentProcessRecord()->outputMap[i] =
          UInt8(i);
    for (long i = 0; i < n; ++i) {
      const std::string name = "v" + std::to_string(i);
      switch (i % 3) {
        case 0: Put(name, language::test::MakeLongint(SInt32(i))); break;
        case 1: Put(name, language::test::MakeReal(double(i) / 7)); break;
        default: Put(name, language::test::MakeText("text of twenty chars")); break;
      }
    }
    for (long first = 0; first < n; first += 100) {
      std::string send = "SEND VARIABLE(", receive = "RECEIVE VARIABLE(";
      for (long i = first; i < std::min(n, first + 100); ++i) {
        const char* sep = i == first ? "" : ";";
        send += sep + ("v" + std::to_string(i));
        receive += sep + ("w" + std::to_string(i));
      }
      sends_.push_back(send + ")");
      receives_.push_back(receive + ")");
    }
  }
  void Stop() { TearDown(); }
  void Send() {
    bench::Check(Run("CHOOSE CHANNEL(12;\"bench.bin\")") == 0, "choose");
    for (const auto& line : sends_) bench::Check(Run(line) == 0, "send");
    bench::Check(Run("CHOOSE CHANNEL(11)") == 0, "close");
  }
  void Receive() {
    bench::Check(Run("CHOOSE CHANNEL(10;\"bench.bin\")") == 0, "choose");
    for (const auto& line : receives_) bench::Check(Run(line) == 0, "receive");
    bench::Check(Run("CHOOSE CHANNEL(11)") == 0, "close");
  }
  std::string Sent() const { return ReadFile("bench.bin"); }
  std::string Path() const { return Posix("stdio.bin"); }

 private:
  std::vector<std::string> sends_, receives_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
  setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
  const long n = argc > 1 ? std::atol(argv[1]) : 10000;
  OurSide ours;
  ours.Start(n);
  bench::Stopwatch send;
  ours.Send();
  const bench::Span sent = send.Elapsed();
  bench::Stopwatch receive;
  ours.Receive();
  const bench::Span received = receive.Elapsed();
  const std::string bytes = ours.Sent();

  // The floor: the same bytes through stdio, written, flushed and read.
  bench::Stopwatch floor;
  FILE* f = std::fopen(ours.Path().c_str(), "wb");
  bench::Check(f != nullptr, "stdio open");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
  std::fclose(f);
  std::string back(bytes.size(), '\0');
  f = std::fopen(ours.Path().c_str(), "rb");
  bench::Check(f != nullptr && std::fread(back.data(), 1, back.size(), f) == back.size(),
               "stdio read");
  std::fclose(f);
  const bench::Span plain = floor.Elapsed();
  ours.Stop();

  std::printf("%ld variables, %zu bytes on the channel\n", n, bytes.size());
  std::printf("SEND VARIABLE (80):    %.4f s wall, %.4f s cpu\n", sent.wall, sent.cpu);
  std::printf("RECEIVE VARIABLE (81): %.4f s wall, %.4f s cpu\n", received.wall, received.cpu);
  std::printf("stdio write and read:  %.4f s wall, %.4f s cpu\n", plain.wall, plain.cpu);
  return 0;
}

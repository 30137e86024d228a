/*
 * Exercises the progress calls and the client ping against a fake client indicator that turns each
 * call it gets into a line of text, and the dial call against a recording callback. ProgressTest
 * installs captureless lambdas as the progress services; they reach the running test through
 * current_, and the tests compare the logged lines and the live and made counts with what the
 * nesting should produce. The nesting count is shared by the whole program, so the fixture zeroes
 * it and resets the main fiber's progress before and after each test.
 */
#include "shell/Progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

std::string S(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
// Builds a Pascal string, the length in byte 0 and the characters after it. The text must have at
// most 255 characters, which is all the buffer and the one-byte length can hold.
struct P {
  explicit P(const std::string& s) {
    b[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), b + 1);
  }
  // The pointer leads into the object itself, so a temporary P is good only until the end of the
  // full expression that makes it.
  operator ConstStr255Param() const { return b; }
  Str255 b;
};

// Records what an indicator is told; counts the live ones.
struct Log {
  std::vector<std::string> lines;
  int live = 0;
  int made = 0;
};

// Writes to a Log it does not own, so the log must outlive the indicator: even the destructor adds
// a line, which lets a test see that "finish" came before the deletion.
class RecordingIndicator : public ProgressIndicator {
 public:
  RecordingIndicator(Log* log, const std::string& first) : log_(log) {
    ++log_->live;
    ++log_->made;
    log_->lines.push_back(first);
  }
  ~RecordingIndicator() override {
    --log_->live;
    log_->lines.push_back("deleted");
  }
  void Relabel(ConstStr255Param m, UInt8 mode, UInt32 flags) override {
    log_->lines.push_back("relabel " + S(m) + " " + std::to_string(mode) + " " +
                          std::to_string(flags));
  }
  void SetProgress(SInt32 current, SInt32 maximum, UInt8 option) override {
    log_->lines.push_back("progress " + std::to_string(current) + "/" + std::to_string(maximum) +
                          " " + std::to_string(option));
  }
  void PushMessage(ConstStr255Param m) override { log_->lines.push_back("push " + S(m)); }
  void RestoreMessage() override { log_->lines.push_back("restore"); }
  void Finish() override { log_->lines.push_back("finish"); }

 private:
  Log* log_;
};

class ProgressTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ProgressNesting = 0;
    ResetMainProgress();
    current_ = this;
    CurrentProgressServices().servesClient = [] { return current_->serving; };
    CurrentProgressServices().newClientIndicator = [](ConstStr255Param m, UInt8 mode,
                                                      UInt32 flags) -> ProgressIndicator* {
      return new RecordingIndicator(&current_->log, "client " + S(m) + " " + std::to_string(mode) +
                                                        " " + std::to_string(flags));
    };
    CurrentProgressServices().sendEmptyClientReply = [] { ++current_->pings; };
  }
  void TearDown() override {
    ResetMainProgress();
    // Emptied before current_ is cleared, because the installed lambdas dereference it.
    CurrentProgressServices() = ProgressServices{};
    ProgressNesting = 0;
    SchedulerFixture::TearDown();
    current_ = nullptr;
  }
  bool serving = true;
  int pings = 0;
  Log log;
  // The test running, for the progress services (plain functions).
  static inline ProgressTest* current_ = nullptr;
};

TEST_F(ProgressTest, NestedPairsMakeOneIndicator) {
  // Bit 0x40 is meant for the screen alone, so the client must see 0x41 as 1 and, in the inner
  // call, 0x43 as 3.
  BeginProgress(P("Sorting"), 2, 0x41, 7);
  BeginProgress(P("Inner"), 3, 0x43, 7);
  EXPECT_EQ(CurrentProgressCount(), 2);
  EXPECT_EQ(ProgressNesting, 2);
  UpdateProgress(5, 10, 1);
  PushProgressMessage(P("Step"));
  PopProgressMessage();
  EndProgress();
  EXPECT_EQ(log.live, 1) << "inner end keeps the indicator";
  EndProgress();
  EXPECT_EQ(log.live, 0);
  EXPECT_EQ(CurrentProgressIndicator(), nullptr);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"client Sorting 2 1", "relabel Inner 3 3", "progress 5/10 1",
                                      "push Step", "restore", "finish", "deleted"}));
  EXPECT_EQ(ProgressNesting, 0);

  // An extra end leaves the process's count at 0.
  EndProgress();
  EXPECT_EQ(CurrentProgressCount(), 0);
  // Had the extra end taken the count to -1, this begin would not count as the outermost one. From
  // 0 it goes to 1 and a new indicator is made, as the "client" line shows.
  BeginProgressMessage(P("Again"), 1);
  EXPECT_EQ(CurrentProgressCount(), 1);
  EXPECT_EQ(log.lines.back(), "client Again 1 3") << "mode 1 gives flags 3";
  EndProgress();
}

TEST_F(ProgressTest, WithoutIndicatorUpdatesOnlyYield) {
  serving = false;  // and no screen: the main fiber has no context
  BeginProgress(P("Quiet"), 0, 0, 0);
  EXPECT_EQ(CurrentProgressIndicator(), nullptr);
  UpdateProgress(1, 2, 0);  // a pass of the main loop on the main fiber
  PushProgressMessage(P("x"));
  PopProgressMessage();
  EndProgress();
  EXPECT_TRUE(log.lines.empty());
  PingClient();
  EXPECT_EQ(pings, 0);
  // The ping depends on whether the process serves a client at the time of the call, not on an
  // indicator: no progress is running here, yet the reply is sent.
  serving = true;
  PingClient();
  EXPECT_EQ(pings, 1);
}

TEST_F(ProgressTest, SixtyFourBitValuesAreHalvedTogether) {
  // The first case needs ten halvings because nine leave a maximum of 2^31, one more than 31 bits
  // hold; the tenth gives 2^30 = 1073741824, and the current value falls from 2^39 to 2^29 =
  // 536870912. The case starting at 2^31 needs just one.
  struct Case {
    SInt64 current, maximum;
    const char* passed;
  } cases[] = {
      {SInt64(1) << 39, SInt64(1) << 40, "progress 536870912/1073741824 0"},  // halved ten times
      {5, 100, "progress 5/100 0"},
      {0x7FFFFFFF, 0x7FFFFFFF, "progress 2147483647/2147483647 0"},  // already fits
      {SInt64(1) << 31, SInt64(1) << 31, "progress 1073741824/1073741824 0"},
      {3, -1, "progress 3/-1 0"},  // the maximum is kept
  };
  BeginProgress(P("Big"), 0, 0, 0);
  for (const Case& c : cases) {
    UpdateProgress64(c.current, c.maximum, 0);
    EXPECT_EQ(log.lines.back(), c.passed);
  }
  EndProgress();
}

TEST_F(ProgressTest, EachProcessHasItsOwnIndicator) {
  ProgressIndicator* seen[2] = {nullptr, nullptr};
  bool release = false;
  auto body = [&](int i) {
    // The index is copied because body's parameter is gone when the process runs later; seen and
    // release are shared by reference, so both processes watch the same flag.
    return [&, i] {
      BeginProgress(P("P" + std::to_string(i)), 0, 0, 0);
      BeginProgress(P("inner"), 0, 0, 0);
      seen[i] = CurrentProgressIndicator();
      while (!release) YieldToMainFiber();
      EndProgress();
      EndProgress();
      // Keeps the process alive after its work, so that the indicator's disappearance is due to
      // EndProgress and not to the process ending.
      for (;;) YieldToMainFiber();
    };
  };
  // The checks below come without a Walk, so they count on each process having run up to its first
  // yield when NewProcessEntry returns.
  const SInt16 a = NewProcessEntry(body(0), 1, 0, 0);
  const SInt16 b = NewProcessEntry(body(1), 1, 0, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_NE(seen[1], nullptr);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(log.live, 2);
  EXPECT_EQ(CurrentProgressIndicator(), nullptr) << "the main fiber has none";
  // Two processes with two open begins each: the count spans all processes, while each pair of
  // begins made only one indicator.
  EXPECT_EQ(ProgressNesting, 4);

  // A process ended in the middle of its work leaves no indicator behind.
  DestroyProcessEntry(b);
  EXPECT_EQ(log.live, 1);
  release = true;
  Walk(2);
  EXPECT_EQ(log.live, 0);
  EXPECT_EQ(log.made, 2);
}

TEST_F(ProgressTest, DialCallsPassTheirBlockWithTheApplicationsResourcesCurrent) {
  FakeResourceStore application;
  const SInt16 applicationFile = CurResFile();
  // Created second so that its file is the current one when the dial call starts; the call then
  // has to switch files and switch back.
  FakeResourceStore other;
  const SInt16 otherFile = CurResFile();
  ASSERT_NE(applicationFile, otherFile);
  AppGlobals().applicationResFile = applicationFile;
  Handle dialCode = NewHandle(4);
  DialCodeResource = dialCode;

  // Without external code nothing is called.
  CallDialResourceProc(1, 2, P("x"), 3, 4, 5, 6);

  // Static because the callback is a plain function pointer: its lambda can capture nothing but
  // may use a static local. It is cleared below since it would otherwise keep values from a
  // repeated run.
  static struct Seen {
    SInt32 request = 0;
    SInt16 file = 0;
    SInt32 values[7] = {};
    std::string title;
    const UInt8* titleAddress = nullptr;
    Handle code = nullptr;
  } seen;
  seen = Seen{};
  CurrentProgressServices().invokeExternalCallback = [](void* raw, SInt32 request) {
    const DialCallBlock* b = static_cast<const DialCallBlock*>(raw);
    seen.request = request;
    seen.file = CurResFile();
    seen.values[0] = b->first;
    seen.values[1] = b->second;
    // The third, fourth and fifth values arrive as pointers and are read during the call, as the
    // title is, whose copy is freed afterwards. The title's address is kept only for comparison
    // and must not be followed later.
    seen.values[2] = *b->third;
    seen.values[3] = *b->fourth;
    seen.values[4] = *b->fifth;
    seen.values[5] = b->last;
    seen.title = S(b->title);
    seen.titleAddress = b->title;
    seen.code = b->dialCode;
  };
  const P title("Indexing");
  CallDialResourceProc(11, -12, title, 13, 14, 15, 16);
  EXPECT_EQ(seen.request, kDialCallbackRequest);
  EXPECT_EQ(seen.file, applicationFile);
  EXPECT_EQ(CurResFile(), otherFile);  // given back
  EXPECT_EQ((std::vector<SInt32>(seen.values, seen.values + 6)),
            (std::vector<SInt32>{11, -12, 13, 14, 15, 16}));
  EXPECT_EQ(seen.title, "Indexing");
  EXPECT_NE(seen.titleAddress, title.b);  // the code gets a copy
  EXPECT_EQ(seen.code, dialCode);

  CurrentProgressServices().invokeExternalCallback = nullptr;
  // Cleared before the handle is disposed of, so the program-wide variable does not hold a dead
  // handle.
  DialCodeResource = nullptr;
  DisposeHandle(dialCode);
  ResetApplicationGlobals();
}

}  // namespace
}  // namespace shell

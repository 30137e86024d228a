/*
 * Runs one child program at a time and talks to it through up to three pipes. The setters only
 * store the path, arguments, folder and environment; Launch turns them into C vectors, makes the
 * pipes, spawns the child and keeps just the application's pipe ends. From then on fRunning and
 * the descriptors are the shared state: a negative descriptor means that pipe is absent or closed.
 * Callers either write and read piece by piece or let ExchangeWithChild do both at once, and
 * WaitForChild ends the run so that Launch can be called again.
 */
#include "framework/system/VProcessLauncher.h"

#include <cstring>
#include <utility>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFolder.h"
#include "platform/Clock.h"
#include "platform/Processes.h"

namespace {

// Candidates of this length or more are not tried.
constexpr size_t kMaxCandidatePath = 1024;
// The pause between two tries, in ticks, and its length when nothing else runs.
constexpr SInt32 kPauseTicks = 15;
// 15 * 1000 / 60 = 250 ms. The product comes first because 15 / 60 in integers would be 0.
constexpr SInt32 kPauseMilliseconds = kPauseTicks * 1000 / 60;

// Text of a string in a character set, three bytes per character at most.
std::string ConvertedText(const VString& text, SInt32 charSet) {
  // A text of 4 characters gets 13 bytes; the extra one keeps the buffer non-empty for an empty
  // text.
  std::string out(size_t(text.GetLength()) * 3 + 1, '\0');
  const SInt32 n = text.ToBlock(out.data(), SInt32(out.size()), charSet);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

std::string MacTextToUTF8(const char* macText) {
  VText text;
  text.FromMacCString(macText ? macText : "");
  return ConvertedText(text, kCharSetUTF8);
}

// True when the running code is a process that can give way to others.
bool InProcess() { return Framework().engine && Framework().engine->GetCurrentProcessNumber() > 0; }

}  // namespace

VProcessLauncher::VProcessLauncher() = default;

VProcessLauncher::~VProcessLauncher() {
  // Must come before ClosePipes only finishes the job: a child reading its input ends once
  // WaitForChild closes that pipe, and is then collected.
  if (fRunning) WaitForChild();
  ClosePipes();
}

void VProcessLauncher::SetProgramPathC(const char* macText) {
  fProgramPath = MacTextToUTF8(macText);
}

void VProcessLauncher::SetProgramPath(const VString& path) {
  fProgramPath = ConvertedText(path, kCharSetUTF8);
}

void VProcessLauncher::AddArgument(const char* macText) {
  fArguments.push_back(MacTextToUTF8(macText));
  fHasArguments = true;
}

void VProcessLauncher::SetEnvironment(const VArrayString* names, const VArrayString* values) {
  fEnvironment.clear();
  fEnvironmentVector.clear();
  const SInt32 count = names ? names->GetCount() : 0;
  const SInt32 valueCount = values ? values->GetCount() : 0;
  for (SInt32 i = 1; i <= count; ++i) {
    VText name;
    names->GetString(name, i);
    if (name.GetLength() == 0) continue;
    VText value;
    if (i <= valueCount) values->GetString(value, i);
    fEnvironment.push_back(ConvertedText(name, kCharSetWindowsLatin) + "=" +
                           ConvertedText(value, kCharSetWindowsLatin));
  }
  // Pointers are taken in a second pass, since a push_back above can move the strings and leave
  // earlier pointers dangling.
  for (std::string& entry : fEnvironment) fEnvironmentVector.push_back(entry.data());
  // An empty vector gets no terminator, because Launch takes emptiness to mean that the child
  // inherits the environment.
  if (!fEnvironmentVector.empty()) fEnvironmentVector.push_back(nullptr);
}

void VProcessLauncher::ResolveProgramPath() {
  // Only a leading slash skips the search: "bin/sh" is joined to each directory too.
  if (fProgramPath.empty() || fProgramPath[0] == '/') return;
  const char* entry = platform::FindEnvironmentEntry("PATH=", "path=");
  if (!entry) return;
  if (platform::IsRegularFilePath(fProgramPath.c_str())) return;
  // Skips the five characters of "PATH=" or "path=".
  const char* list = entry + 5;
  for (;;) {
    const char* end = std::strchr(list, ':');
    const size_t length = end ? size_t(end - list) : std::strlen(list);
    std::string candidate(list, length);
    candidate += '/';
    candidate += fProgramPath;
    if (candidate.size() < kMaxCandidatePath && platform::IsRegularFilePath(candidate.c_str())) {
      fProgramPath = candidate;
      return;
    }
    if (!end) return;
    list = end + 1;
  }
}

void VProcessLauncher::ClosePipes() {
  for (int* fd :
       {&fInputRead, &fInputWrite, &fOutputRead, &fOutputWrite, &fErrorRead, &fErrorWrite})
    platform::CloseDescriptor(fd);
}

SInt32 VProcessLauncher::Launch(char* const* environment) {
  if (fRunning) return -1;  // one child per launcher: the first keeps its pipes
  ResolveProgramPath();

  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  bool made = true;
  if (fRedirectInput) made = platform::MakeChildPipe(input, false);
  if (made && fRedirectOutput)
    made = platform::MakeChildPipe(output, true) && platform::MakeChildPipe(errors, true);
  // Stored before the check, so that when a later pipe fails ClosePipes can release those already
  // made.
  fInputRead = input[0], fInputWrite = input[1];
  fOutputRead = output[0], fOutputWrite = output[1];
  fErrorRead = errors[0], fErrorWrite = errors[1];
  if (!made) {
    ClosePipes();
    return -1;
  }

  char* const* argv = fCallerArgv;
  if (fHasArguments) {
    // Rebuilt at each launch, as the arguments stay for the next one and a second list must not
    // follow the old terminator. The pointers lead into fArguments, which must not change until
    // the spawn is done.
    fArgumentVector.clear();
    for (std::string& a : fArguments) fArgumentVector.push_back(a.data());
    fArgumentVector.push_back(nullptr);
    argv = fArgumentVector.data();
  }

  std::string directory;
  if (!fWorkingDirectory.empty()) VFolder(fWorkingDirectory).GetPosixPath(&directory);

  platform::ChildLaunch launch;
  launch.path = fProgramPath.empty() ? nullptr : fProgramPath.c_str();
  launch.argv = argv;
  launch.envp = environment                   ? environment
                : !fEnvironmentVector.empty() ? fEnvironmentVector.data()
                                              : nullptr;
  launch.workingDirectory = directory.empty() ? nullptr : directory.c_str();
  launch.stdinFd = fInputRead;
  launch.stdoutFd = fOutputWrite;
  launch.stderrFd = fErrorWrite;
  launch.parentEnds[0] = fInputWrite;
  launch.parentEnds[1] = fOutputRead;
  launch.parentEnds[2] = fErrorRead;
  launch.ownProcessGroup = fOwnProcessGroup;
  const pid_t pid = platform::SpawnChild(launch);
  if (pid < 0) {
    ClosePipes();
    return -1;
  }
  // The child has its own copies of these ends. If the write ends stayed open here, reads would
  // never reach end of file after the child exits; with the read end open, writes to a dead child
  // would not fail.
  platform::CloseDescriptor(&fInputRead);
  platform::CloseDescriptor(&fOutputWrite);
  platform::CloseDescriptor(&fErrorWrite);
  fChildId = SInt32(pid);
  fRunning = true;
  return 0;
}

SInt32 VProcessLauncher::WriteToChild(const void* bytes, SInt32 count) {
  if (!fRunning || fInputWrite < 0) return -1;
  if (Framework().engine) Framework().engine->Yield(-1);
  return platform::WriteChildPipe(fInputWrite, bytes, count);
}

void VProcessLauncher::CloseChildInput() { platform::CloseDescriptor(&fInputWrite); }

void VProcessLauncher::Pause(int fd) {
  // Process number 0 stands for the calling process. WaitForChild passes -1 as `fd` only on this
  // branch, so the other one gets a real pipe.
  if (InProcess()) {
    Framework().engine->DelayProcess(kPauseTicks, 0);
    Framework().engine->Yield(-1);
  } else {
    platform::AwaitChildPipe(fd, kPauseMilliseconds);
  }
}

SInt32 VProcessLauncher::ReadPipe(int fd, void* buffer, SInt32 size) {
  if (!fRunning || fd < 0) return -1;
  const SInt32 n = platform::ReadChildPipe(fd, buffer, size);
  // Pauses once and still returns 0 without trying again; the caller's loop makes the next read.
  if (n == 0) Pause(fd);
  return n;
}

SInt32 VProcessLauncher::ReadFromChild(void* buffer, SInt32 size) {
  return ReadPipe(fOutputRead, buffer, size);
}

SInt32 VProcessLauncher::ReadErrorsFromChild(void* buffer, SInt32 size) {
  return ReadPipe(fErrorRead, buffer, size);
}

void VProcessLauncher::PauseForPipes() {
  if (InProcess()) {
    Framework().engine->DelayProcess(1, 0);
    Framework().engine->Yield(-1);
  } else {
    platform::AwaitChildPipes(fInputWrite, fOutputRead, fErrorRead, kPauseMilliseconds);
  }
}

bool VProcessLauncher::ExchangeWithChild(const void* input, size_t count, std::string* output,
                                         std::string* errors) {
  // The default limits can't be reached: no count exceeds size_t(-1), and there is no deadline.
  return ExchangeWithChild(input, count, output, errors, ExchangeLimits{}) !=
         ExchangeEnd::kNotRunning;
}

VProcessLauncher::ExchangeEnd VProcessLauncher::ExchangeWithChild(const void* input, size_t count,
                                                                  std::string* output,
                                                                  std::string* errors,
                                                                  const ExchangeLimits& limits) {
  if (!fRunning) return ExchangeEnd::kNotRunning;
  size_t outputRead = 0;
  // Pieces as the reads of the language's command take them.
  constexpr SInt32 kPiece = 1023;
  const char* next = static_cast<const char*>(input);
  size_t left = input ? count : 0;
  // With a blocking pipe, a large write could wait for a child that is itself waiting for its
  // output to be read. If the pipe can't be made non-blocking, the input is therefore closed and
  // not sent.
  if (left == 0 || !platform::MakeWritesNonBlocking(fInputWrite))
    platform::CloseDescriptor(&fInputWrite);
  char piece[kPiece];
  while (fInputWrite >= 0 || fOutputRead >= 0 || fErrorRead >= 0) {
    bool moved = false;
    if (fInputWrite >= 0) {
      // At most 1048576 bytes are offered at a time, so a size_t count always fits the SInt32
      // parameter.
      const SInt32 n = platform::WriteChildPipe(
          fInputWrite, next, SInt32(left < size_t(1) << 20 ? left : size_t(1) << 20));
      if (n > 0) {
        next += n;
        left -= size_t(n);
        moved = true;
      }
      // A child that stopped reading takes no more; its outputs still count.
      if (n < 0 || left == 0) {
        platform::CloseDescriptor(&fInputWrite);
        moved = true;
      }
    }
    for (auto [fd, into] : {std::pair{&fOutputRead, output}, std::pair{&fErrorRead, errors}}) {
      if (*fd < 0) continue;
      const SInt32 n = platform::ReadChildPipe(*fd, piece, kPiece);
      if (n > 0 && into) into->append(piece, size_t(n));
      // Counted even when `output` is null, so the limit holds for dropped output as well;
      // standard error does not count.
      if (n > 0 && fd == &fOutputRead) outputRead += size_t(n);
      if (n < 0) platform::CloseDescriptor(fd);
      // Reaching an end also counts as movement, so the loop condition is tested again without a
      // pause.
      if (n != 0) moved = true;
    }
    // Checked after the append, so the string can pass the limit by up to 1023 bytes: at most
    // 101023 for a limit of 100000. Exactly the limit is allowed, as with "done\n" and a limit of
    // 5.
    if (outputRead > limits.outputLimit) return ExchangeEnd::kOutputLimit;
    // Modulo 2^32, as every tick comparison.
    if (limits.hasDeadline && SInt32(UInt32(TickCount()) - limits.deadline) >= 0)
      return ExchangeEnd::kDeadline;
    if (!moved) PauseForPipes();
  }
  return ExchangeEnd::kFinished;
}

void VProcessLauncher::KillChild() {
  // fChildId keeps its value after the wait, when the system may reuse that number; the test of
  // fRunning keeps the signal from reaching another process. fRunning stays set so that
  // WaitForChild still collects the child.
  if (fRunning) platform::KillChildGroup(pid_t(fChildId), fOwnProcessGroup);
}

SInt32 VProcessLauncher::WaitForChild() {
  if (!fRunning) return 0;
  // All ends close before the wait: a child reading input sees end of file, and one stuck on a
  // full output pipe gets an error where it would otherwise block forever. Output not read by now
  // is lost.
  platform::CloseDescriptor(&fInputWrite);
  platform::CloseDescriptor(&fOutputRead);
  platform::CloseDescriptor(&fErrorRead);
  fRunning = false;
  // The child is left uncollected here; whoever turned the wait off can collect it through
  // GetChildId.
  if (!fWaitAtEnd) return 0;
  int status = -1;
  int reaped;
  // A blocking wait would stop every cooperative process, so the child is polled, with 0 meaning
  // it has not ended yet.
  if (InProcess()) {
    while ((reaped = platform::ReapChild(pid_t(fChildId), false, &status)) == 0) Pause(-1);
  } else {
    reaped = platform::ReapChild(pid_t(fChildId), true, &status);
  }
  // A failed collection, a non-zero exit such as "exit 3" and a death by signal all give -1.
  return reaped == 1 && status == 0 ? 0 : -1;
}

// VProcessLauncher: runs an external program as a child of the application,
// feeds its standard input and collects its standard output and error
// through pipes, then waits for its end. The language's command for external
// programs and the web server's CGI support use it.
//
// Everything runs inside one cooperative process, so nothing may block the
// others: a read that finds nothing pauses the calling process for 15 ticks
// and yields, and the final wait polls the child between such pauses. On the
// main fiber, with no process to yield to, the pause waits on the pipe itself
// (and the final wait on the child), returning as soon as the child acts.
//
// Typical use: set the path; add the arguments (the program path first, it
// is the child's argv[0]) or set a vector; set the environment; clear
// redirect input or output when not wanted; Launch; write the input and
// CloseChildInput; read in chunks until -1; WaitForChild.
//
// Paths, arguments and the working directory go to the system in UTF-8;
// environment entries in Windows Latin (character set 1).
#pragma once

#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VArrayString;
class VString;

class VProcessLauncher : public VObject {
 public:
  VProcessLauncher();
  // Waits for a child still running, then frees what the launcher owns,
  // including the argument vector it built (a vector given by SetArgv stays
  // the caller's).
  ~VProcessLauncher() override;

  // Replace the program path: Mac Roman text, or any string, kept in UTF-8.
  void SetProgramPathC(const char* macText);
  void SetProgramPath(const VString& path);
  const std::string& GetProgramPath() const { return fProgramPath; }
  // A POSIX path already in UTF-8, taken as it is.
  void SetProgramPosixPath(const std::string& path) { fProgramPath = path; }

  // Appends one argument (Mac Roman). The first is the child's argv[0].
  void AddArgument(const char* macText);
  // Uses the caller's nil-terminated vector when no argument was added; the
  // caller keeps it alive until Launch and frees it.
  void SetArgv(char** argv) { fCallerArgv = argv; }

  // The colon path of the folder the child starts in; empty: the
  // application's own working directory.
  void SetWorkingDirectory(const std::string& colonPath) { fWorkingDirectory = colonPath; }

  // Rebuilds the environment: "name=value" for each position whose name is
  // not empty (a missing value counts as empty). With no such name the child
  // inherits the application's environment. Either array may be null.
  void SetEnvironment(const VArrayString* names, const VArrayString* values);
  // The built entries, in order (empty when inherited).
  const std::vector<std::string>& GetEnvironment() const { return fEnvironment; }

  // A path with no '/' is looked up as the shell would, except that an
  // existing regular file of that name in the current directory wins over
  // PATH. Without PATH (or path) in the environment the path stays as given.
  void ResolveProgramPath();

  // Starts the child; 0 when it was started (even if the program turns out
  // not to exist: the child then reports on its standard error and exits
  // with 1), -1 when no pipe or no process could be made or a child launched
  // before is still running. `environment`, when
  // given, replaces the launcher's environment for this launch.
  SInt32 Launch(char* const* environment = nullptr);

  // Writes to the child's standard input after one yield; the count
  // written, or -1 when not running or without an input pipe.
  SInt32 WriteToChild(const void* bytes, SInt32 count);
  // Closes the input pipe so the child reads end of file.
  void CloseChildInput();

  // What the child wrote to its standard output (or error): the count read;
  // 0 when nothing is there yet (after the pause); -1 at end of file, on an
  // error, or when not running or without that pipe.
  SInt32 ReadFromChild(void* buffer, SInt32 size);
  SInt32 ReadErrorsFromChild(void* buffer, SInt32 size);

  // Writes `input` to the child's standard input (closing it after the last
  // byte) while reading both outputs, each to its end, into the strings (nil:
  // that output is still drained and dropped). Every piece that can move
  // moves; when none can the calling process yields, so a child that fills
  // one pipe while the application feeds the other cannot stall. False when
  // not running.
  bool ExchangeWithChild(const void* input, size_t count, std::string* output, std::string* errors);

  // The same exchange with bounds: it stops as soon as the standard output
  // holds more than `outputLimit` bytes or TickCount() reaches `deadline`
  // (with hasDeadline), leaving the child running for KillChild.
  struct ExchangeLimits {
    size_t outputLimit = size_t(-1);
    bool hasDeadline = false;
    UInt32 deadline = 0;
  };
  enum class ExchangeEnd { kFinished, kOutputLimit, kDeadline, kNotRunning };
  ExchangeEnd ExchangeWithChild(const void* input, size_t count, std::string* output,
                                std::string* errors, const ExchangeLimits& limits);
  // Ends the child at once, with everything it started when it has a process
  // group of its own; WaitForChild then collects it.
  void KillChild();
  // Set before Launch: the child leads a process group of its own.
  void SetOwnProcessGroup(bool on) { fOwnProcessGroup = on; }

  // Closes the application's pipe ends and, with wait at the end, waits for
  // the child: 0 for an exit status of 0 (or when not waiting, or when not
  // running), -1 otherwise. The launcher is no longer running afterwards.
  SInt32 WaitForChild();

  void SetRedirectInput(bool on) { fRedirectInput = on; }
  void SetRedirectOutput(bool on) { fRedirectOutput = on; }
  void SetWaitAtEnd(bool on) { fWaitAtEnd = on; }
  // Kept for the language command; nothing to hide on this platform.
  void SetHideConsole(bool on) { fHideConsole = on; }
  bool IsRunning() const { return fRunning; }
  SInt32 GetChildId() const { return fChildId; }

 private:
  SInt32 ReadPipe(int fd, void* buffer, SInt32 size);
  // Lets the other processes run for a while; `fd` is the pipe to wait on
  // when there are none (-1: none).
  void Pause(int fd);
  // The exchange's pause: a tick when other processes can run, else until a
  // pipe can move.
  void PauseForPipes();
  void ClosePipes();

  bool fRunning = false;
  std::string fProgramPath;
  bool fRedirectInput = true;
  bool fRedirectOutput = true;
  bool fWaitAtEnd = true;
  bool fHideConsole = false;
  bool fOwnProcessGroup = false;
  std::string fWorkingDirectory;
  std::vector<std::string> fArguments;
  bool fHasArguments = false;
  std::vector<std::string> fEnvironment;
  std::vector<char*> fEnvironmentVector;
  std::vector<char*> fArgumentVector;
  char** fCallerArgv = nullptr;
  int fInputRead = -1, fInputWrite = -1;
  int fOutputRead = -1, fOutputWrite = -1;
  int fErrorRead = -1, fErrorWrite = -1;
  SInt32 fChildId = 0;
};

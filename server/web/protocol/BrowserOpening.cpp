/*
 * Hands a URL or a document path to the desktop's opener program as a child process and returns
 * without waiting for it. Calls share a list of child ids still to be collected: OpenInBrowser
 * sweeps it without blocking before it starts another opener, and WaitForBrowserOpeners sweeps it
 * with blocking.
 */
#include "server/web/protocol/BrowserOpening.h"

#include <sys/types.h>

#include <vector>

#include "framework/system/VProcessLauncher.h"
#include "platform/Log.h"
#include "platform/Processes.h"

namespace server {

namespace {

// Openers started and not yet collected: each call collects those that
// ended, so none stays a zombie for long.
struct BrowserOpeningState {
  std::vector<pid_t> openers;
};

BrowserOpeningState& BrowserOpening() {
  static BrowserOpeningState state;
  return state;
}

void CollectOpeners(bool wait) {
  std::vector<pid_t>& openers = BrowserOpening().openers;
  std::vector<pid_t> running;
  for (pid_t pid : openers) {
    int status = 0;
    // An answer of 0 means the child is still running, so its id is kept for the next sweep; any
    // other answer drops it.
    if (platform::ReapChild(pid, wait, &status) == 0) running.push_back(pid);
  }
  openers.swap(running);
}

bool HasDisplay() {
  return platform::FindEnvironmentEntry("DISPLAY=", "WAYLAND_DISPLAY=") != nullptr;
}

}  // namespace

OSErr OpenUrlInBrowser(const std::string& url) { return OpenInBrowser(url, std::string()); }

OSErr OpenInBrowser(const std::string& url, const std::string& documentPosixPath) {
  CollectOpeners(false);
  // The URL wins when both are given.
  const std::string& target = url.empty() ? documentPosixPath : url;
  if (target.empty()) return paramErr;
  if (!HasDisplay()) {
    platform::Logf(platform::LogLevel::kInfo,
                   "no display to open a browser on (neither DISPLAY nor WAYLAND_DISPLAY): %s",
                   target.c_str());
    return kNoBrowserError;
  }
  VProcessLauncher launcher;
  launcher.SetProgramPosixPath(kBrowserOpener);
  launcher.ResolveProgramPath();
  // A name that still has no "/" after the resolving was not found on PATH.
  if (launcher.GetProgramPath().find('/') == std::string::npos) {
    platform::Logf(platform::LogLevel::kWarning, "no %s on PATH to open %s", kBrowserOpener,
                   target.c_str());
    return kNoBrowserError;
  }
  // argv wants writable characters, so both strings are copied into locals that last until the
  // launch is done.
  std::string program = launcher.GetProgramPath(), argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  launcher.SetArgv(argv);
  launcher.SetRedirectInput(false);
  launcher.SetRedirectOutput(false);
  // Nothing waits for the browser: the opener is collected by a later call.
  launcher.SetWaitAtEnd(false);
  if (launcher.Launch() != 0) return kNoBrowserError;
  BrowserOpening().openers.push_back(pid_t(launcher.GetChildId()));
  (void)launcher.WaitForChild();
  return noErr;
}

void WaitForBrowserOpeners() { CollectOpeners(true); }

}  // namespace server

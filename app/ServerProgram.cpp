#include "app/ServerProgram.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/BackupRestoreServices.h"
#include "app/ServerStartup.h"
#include "backup/engine/BackupModule.h"
#include "platform/Files.h"
#include "shell/CommandLine.h"

namespace app {

int RunServerProgram(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // A test that starts the server may have every call that changes a file
  // recorded, to show what an opening wrote.
  platform::sim::RecordFileChangesNamedByEnvironment();

  std::vector<std::string> args(argv, argv + argc);
  const std::string program = argc > 0 ? argv[0] : "q7server";
  shell::CommandLine commandLine;
  std::string error;
  switch (shell::ParseCommandLine(args, &commandLine, &error)) {
    case shell::CommandLineResult::kHelp:
      std::fputs(shell::UsageText(program).c_str(), stdout);
      return 0;
    case shell::CommandLineResult::kError:
      std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
      std::fputs(shell::UsageText(program).c_str(), stderr);
      return 2;
    case shell::CommandLineResult::kOk: break;
  }
  const int exitCode = RunServer(commandLine);
  // Once, at the program's end: the backup module outlives every session.
  DisposeBackupModule();
  // A restore's folder alone on the last line, on standard output, so that
  // a script can take it.
  if (const RestoreInsteadOfOpening& restore = RestoreGivenAsDataFile();
      exitCode == 0 && restore.ran && restore.status == 0) {
    std::printf("%s\n", restore.folder.c_str());
    std::fflush(stdout);
  }
  return exitCode;
}

}  // namespace app

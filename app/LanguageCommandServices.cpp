#include "app/LanguageCommandServices.h"

#include "app/HostEntryPoint.h"
#include "app/ServerShutdown.h"
#include "language/commands/AdminCommands.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/compression/Codecs.h"
#include "server/clients/ClientServerState.h"
#include "shell/ApplicationSteps.h"

namespace app {

namespace {

// A method's quit request: the server window process takes it on its next
// pass, as it takes the quit signal's, and runs QuitServer with the mode.
bool RequestServerQuitFromMethod(SInt16 mode) {
  if (ServerQuitRequested || ServerShuttingDown || server::ServerWindowProcessNumber == 0)
    return false;
  ServerQuitMode = mode;
  ServerQuitRequested = 1;
  server::SignalServerActivity(0);
  return true;
}

}  // namespace

void InstallLanguageCommands() {
  language::commands::RegisterLanguageCommands();
  // The command families' seams are filled here as the families need them.
  language::commands::AdminHooks().requestServerQuit = &RequestServerQuitFromMethod;
  // The serial channel goes through the serial driver.
  language::commands::UseSerialDriver();
  // An ending process's channel document is closed with what it wrote.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kCloseOpenDocument,
      [](shell::taskuser* context, SInt16) { language::commands::CloseChannelOf(context); });

  // The plug-in host's compression selector runs the raw codecs.
  namespace compression = language::compression;
  CurrentCompressionCodecs() =
      CompressionCodecs{compression::LZ3aCompress, compression::LZ3aExpand,
                        compression::LZSSCompress, compression::LZSSExpand};
}

}  // namespace app

#include "app/LanguageCommandServices.h"

#include "app/DatabaseFiles.h"
#include "app/OdbcServices.h"
#include "app/OpeningSteps.h"
#include "app/ServerShutdown.h"
#include "app/XmlStreamServices.h"
#include "language/commands/AdminCommands.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/commands/SoundCommands.h"
#include "language/commands/WebCommandServices.h"
#include "language/commands/compression/Codecs.h"
#include "language/commands/serial/SerialDriver.h"
#include "language/commands/ui/UiCommands.h"
#include "language/commands/ui/WindowManagementCommands.h"
#include "language/core/InlineCommands.h"
#include "language/ui/ProcessWindowStack.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/ClientRegistry.h"
#include "server/clients/ClientServerState.h"
#include "shell/ApplicationSteps.h"
#include "shell/ui/AppToolBar.h"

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
  language::commands::RegisterLanguageUiCommands();
  InstallXmlStreamServices();
  InstallOdbcCommands();
  // The command families' seams are filled here as the families need them.
  // The web commands reach the web server and the plug-in host through one
  // table, filled anew from empty.
  language::commands::WebServices() = language::commands::WebCommandServices{};
  FillWebReplyServices(language::commands::WebServices());
  FillWebRequestServices(language::commands::WebServices());
  language::commands::AdminHooks().requestServerQuit = &RequestServerQuitFromMethod;
  // The process commands list the clients registered with the server.
  language::commands::ClientRegistryCalls().connectedClients = &server::ClientRegistrationList;
  // EXECUTE ON CLIENT posts its message to the clients registered under the
  // name, as request 176 posts one.
  language::commands::ClientRegistryCalls().queueClientProcedure = [](const UInt8* message,
                                                                      SInt32 length) {
    if (length >= server::kClientMessageMinBytes) (void)server::PostClientMessage(message, length);
  };

  // The resource files methods open: a stack made once the database is
  // open, the structure's resource file below it, every file written and
  // closed at quit.
  language::commands::CurrentResourceFileHooks().structureResFile = [] {
    return OpenFiles().structureResFile;
  };
  SetOpeningStep(OpeningStep::kInitResourceFileStack, language::commands::InitResourceFileStack);
  shell::SetQuitStep(shell::QuitStep::kCloseLanguageResFiles,
                     [](bool) { language::commands::CloseLanguageResourceFiles(); });
  // PLAY SOUND looks for its sound from the language's resource file.
  language::commands::SoundHooks().useCurrentResourceFile =
      &language::commands::UseCurrentResourceFile;
  // The dispatcher's tool bar commands and window drag act on the screen
  // models.
  language::InlineCommandSeams().showToolBar = &shell::ShowToolBarDialog;
  language::InlineCommandSeams().closeToolBar = &shell::CloseToolBarWindow;
  language::InlineCommandSeams().dragWindowUnderMouse = &language::commands::DragWindowUnderMouse;
  // An ending process's channel document is closed with what it wrote.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kCloseOpenDocument,
      [](shell::taskuser* context, SInt16) { language::commands::CloseChannelOf(context); });

  // An ending process's windows close with it and its window stack goes.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kDisposeProcessWindows,
      [](shell::taskuser* context, SInt16) { language::DisposeProcessWindows(context); });

  // The plug-in host's compression selector runs the raw codecs.
  namespace compression = language::compression;
  plugins::CurrentCompressionCodecs() =
      plugins::CompressionCodecs{compression::LZ3aCompress, compression::LZ3aExpand,
                                 compression::LZSSCompress, compression::LZSSExpand};

  // The serial facility lives from start-up to the quit sequence.
  shell::SetStartupStep(shell::StartupStep::kStartSerialSupport,
                        language::serial::StartSerialSupport);
  shell::SetQuitStep(shell::QuitStep::kStopSerialSupport,
                     [](bool) { language::serial::StopSerialSupport(); });
  // The channels methods left in the slots go at quit.
  shell::SetQuitStep(shell::QuitStep::kDisposeSoundChannels,
                     [](bool) { language::commands::DisposeSoundChannels(); });
}

}  // namespace app

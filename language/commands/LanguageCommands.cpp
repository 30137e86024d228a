#include "language/commands/LanguageCommands.h"

#include "language/commands/AdminCommands.h"
#include "language/commands/AggregateCommands.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/HierarchicalListCommands.h"
#include "language/commands/HierarchicalListHooks.h"
#include "language/commands/PrintOptionCommands.h"
#include "language/commands/PrintingHooks.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/QuickReportHooks.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/commands/SoundCommands.h"
#include "language/commands/UserCommands.h"
#include "language/commands/WebCommandServices.h"
#include "language/commands/WebRequestCommands.h"

namespace language::commands {

void RegisterLanguageCommands() {
  RegisterPointerCommands();
  RegisterInternalOperatorCommands();
  RegisterTextCommands();
  RegisterRecordCommands();
  RegisterNumberDateCommands();
  RegisterStructureCommands();
  RegisterVariableCommands();
  RegisterArrayCommands();
  RegisterQueryCommands();
  RegisterFormObjectCommands();
  RegisterIndexSearchCommands();
  RegisterAggregateCommands();
  RegisterSelectionArrayCommands();
  RegisterRelationCommands();
  RegisterSubrecordCommands();
  RegisterDocumentCommands();
  RegisterFolderLocationCommands();
  RegisterSystemInfoCommands();
  RegisterAdminCommands();
  RegisterLogFileCommands();
  RegisterSetCommands();
  RegisterSelectDocumentCommands();
  RegisterBlobCommands();
  RegisterBlobVariableCommands();
  RegisterFolderCommands();
  RegisterFilePropertyCommands();
  RegisterFileCopyCommands();
  RegisterSerialCommands();
  RegisterPictureLibraryCommands();
  RegisterSoundCommands();
  RegisterClipboardCommands();
  RegisterPictureCommands();
  RegisterUserCommands();
  RegisterResourceFileCommands();
  RegisterResourceCommands();
  RegisterExternalProgramCommands();
  RegisterProcessCommands();
  RegisterChannelCommands();
  RegisterVariableChannelCommands();
  RegisterSelectionListCommands();
  RegisterCharacterSetCommands();
  RegisterWebReplyCommands();
  RegisterWebRequestCommands();
  RegisterHierarchicalListCommands();
  // -- the printing commands --
  RegisterPrintingCommands();
  // -- end of the printing commands --
  // Print options and printers.
  RegisterPrintOptionCommands();
  // -- the quick report commands --
  RegisterQuickReportCommands();
  // -- end of the quick report commands --
}

void ResetForTests() {
  // The aggregate family's calls into the engine go back to the engine's own.
  AggregateEngine() = AggregateEngineCalls{};
  AdminHooks() = AdminCommandHooks{};
  DisposeSoundChannels();
  SoundHooks() = SoundCommandHooks{};
  ResetUserCommandsForTests();
  ResetResourceFileStackForTests();
  ClientRegistryCalls() = ClientRegistryHooks{};
  WebServices() = WebCommandServices{};
  GetHierarchicalListHooks() = HierarchicalListHooks{};
  // -- the printing commands --
  GetPrintingHooks() = PrintingHooks{};
  // -- end of the printing commands --
  // Print options and printers.
  ResetPrintOptionsForTests();
  // -- the quick report commands --
  GetQuickReportHooks() = QuickReportHooks{};
  // -- end of the quick report commands --
}

}  // namespace language::commands

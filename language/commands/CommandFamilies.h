// The registration function of each command family's file; only
// RegisterLanguageCommands calls them.
#pragma once

namespace language::commands {

void RegisterPointerCommands();
void RegisterInternalOperatorCommands();
void RegisterTextCommands();
void RegisterRecordCommands();
void RegisterNumberDateCommands();
void RegisterStructureCommands();
void RegisterVariableCommands();
void RegisterArrayCommands();
void RegisterQueryCommands();
void RegisterFormObjectCommands();
void RegisterIndexSearchCommands();
void RegisterAggregateCommands();
void RegisterSelectionArrayCommands();
void RegisterRelationCommands();
void RegisterSubrecordCommands();
void RegisterDocumentCommands();
void RegisterFolderLocationCommands();
void RegisterSystemInfoCommands();
void RegisterAdminCommands();
void RegisterLogFileCommands();
void RegisterSetCommands();
void RegisterSelectDocumentCommands();
void RegisterBlobCommands();
void RegisterBlobVariableCommands();
void RegisterFolderCommands();
void RegisterFilePropertyCommands();
void RegisterFileCopyCommands();
void RegisterSerialCommands();
void RegisterPictureLibraryCommands();
void RegisterSoundCommands();
void RegisterClipboardCommands();
void RegisterPictureCommands();
void RegisterUserCommands();
void RegisterResourceFileCommands();
void RegisterResourceCommands();
void RegisterExternalProgramCommands();
void RegisterProcessCommands();
void RegisterChannelCommands();
void RegisterVariableChannelCommands();
void RegisterSelectionListCommands();
void RegisterCharacterSetCommands();
void RegisterWebReplyCommands();
// Print options and printers (PrintOptionCommands.cpp).
void RegisterPrintOptionCommands();

// -- the printing commands (PrintingCommands.cpp) --
void RegisterPrintingCommands();
// -- end of the printing commands --

// -- the quick report commands (QuickReportCommands.cpp) --
void RegisterQuickReportCommands();
// -- end of the quick report commands --

}  // namespace language::commands

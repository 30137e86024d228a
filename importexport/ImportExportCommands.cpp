/*
 * Carries out the language commands that import or export a table's records as SYLK, DIF or text.
 * The dispatcher at the end reads the table and document name from the arguments, then picks
 * direction and format from the command's constant. Either direction fills a local IE_Settings,
 * which holds the document, the columns and the format object that does the run. The result goes
 * back through ProcessOKValue, cleared at the start of a run and set to 1 only when it succeeds.
 */
#include "importexport/ImportExportCommands.h"

#include <string>

#include "debugger/LineBreaks.h"
#include "framework/system/VFile.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/ImportRefusals.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandPaths.h"
#include "language/core/CommandParams.h"
#include "language/core/VariableAccess.h"
#include "shell/ApplicationGlobals.h"

namespace {

constexpr OSType kCommandDocumentCreator = shell::kApplicationCreator;
constexpr SInt16 kCommandNothingToExport = 1;

// The file type an import gives its document, so that the reader is chosen
// by the command's format and not by what the file says of itself.
OSType CommandImportFileType(UInt8 format) {
  switch (format) {
    case kIEFormatDIF: return 'DIFF';
    case kIEFormatSYLK: return 'SYLK';
    default: return 'TEXT';
  }
}

// The document a command names: a bare name in the database's folder, a
// full path as it stands. Null when no file can be named by it.
VFile* CommandDocumentFile(ConstStr255Param name, OSType type, OSType creator) {
  // Byte 0 of a Str255 is its length and the text starts at byte 1, so the length is passed
  // explicitly.
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  FSSpec spec{};
  const OSErr err = language::commands::ResolveCommandPath(text, &spec);
  // A file not found still passes if its parent folder was resolved, because an export may name a
  // file that doesn't exist yet.
  if (err != noErr && !(err == fnfErr && spec.parID != 0)) return nullptr;
  return new VFile(spec, type, creator);
}

// Columns made before the engine object of the run point at that object.
void CommandAdoptColumns(IE_Field* list, IE* engine) {
  for (IE_Field* c = list; c != nullptr; c = c->next) c->owner = engine;
}

}  // namespace

void ExportRecordsCommand(ConstStr255Param documentName, SInt16 table, UInt8 format) {
  IE_Settings settings(true);
  ProcessOKValue() = 0;
  settings.MakeWriter();
  if (documentName[0] != 0) {
    settings.documentFile = CommandDocumentFile(documentName, 0, 0);
    IE_Settings::GetDocumentPath(settings.documentFile, settings.documentPath);
  }
  settings.table = table;
  settings.ColumnsFromOutputForm();
  settings.format = format;
  settings.allRecords = 0;
  // Only an empty name brings up the file dialog. A name that couldn't be resolved leaves
  // documentFile null, so the export is skipped and OK stays 0.
  if (settings.documentFile != nullptr ||
      (documentName[0] == 0 && settings.ChooseExportFile(nullptr, false))) {
    delete settings.formatObject;
    settings.formatObject = MakeImportExportFormat(format, &settings, 0);
    if (IE* engine = settings.formatObject) {
      CommandAdoptColumns(settings.exportColumns, engine);
      engine->Reset();
      if (engine->total == 0)
        ShowImportExportAlert(kCommandNothingToExport);
      else
        ProcessOKValue() = engine->RunExport() ? 1 : 0;
    }
    delete settings.formatObject;
    // settings outlives the engine, so the pointer is cleared before the calls below can meet a
    // deleted object.
    settings.formatObject = nullptr;
  }
  settings.SetDocumentVariable();
  settings.CloseDocumentFile();
}

void ImportRecordsCommand(ConstStr255Param documentName, SInt16 table, UInt8 format) {
  IE_Settings settings(true);
  ProcessOKValue() = 0;
  if (documentName[0] != 0) {
    if (VFile* file = CommandDocumentFile(documentName, CommandImportFileType(format),
                                          kCommandDocumentCreator))
      settings.OpenImportDocument(file);
    else
      ReportUnopenedImport(documentName, fnfErr);
  } else {
    settings.ChooseImportFile(nullptr, false);
  }
  // No engine is made here: the run uses the one found in settings after the document is opened or
  // chosen. Without one, OK stays 0.
  if (IE* engine = settings.formatObject) {
    settings.table = table;
    settings.BindColumnsToInputForm();
    settings.format = format;
    ProcessOKValue() = engine->RunImport() ? 1 : 0;
  }
  settings.SetDocumentVariable();
  settings.CloseDocument();
}

void ImportExportByFormatCommand(language::CommandArgs* args,
                                 const language::CommandConstants& constants) {
  SInt16 next = 1;
  const SInt16 table = language::commands::LeadingTable(args, &next);
  // Leaving here doesn't reset OK, since only the two record commands clear it.
  if (table == 0) return;
  Str255 name = {0};
  language::ParamText(args, next, name, 255);
  debugger::DismissDebugWindow();
  // An empty constant list counts as mode 0, so values[0] isn't read when it doesn't exist.
  switch (constants.count > 0 ? constants.values[0] : 0) {
    case kImportSylkMode: ImportRecordsCommand(name, table, kIEFormatSYLK); break;
    case kImportDifMode: ImportRecordsCommand(name, table, kIEFormatDIF); break;
    case kImportTextMode: ImportRecordsCommand(name, table, kIEFormatText); break;
    case kExportSylkMode: ExportRecordsCommand(name, table, kIEFormatSYLK); break;
    case kExportDifMode: ExportRecordsCommand(name, table, kIEFormatDIF); break;
    case kExportTextMode: ExportRecordsCommand(name, table, kIEFormatText); break;
    default: break;
  }
}

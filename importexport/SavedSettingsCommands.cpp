/*
 * Runs imports and exports from stored settings, without a dialog, against either a document or an
 * ODBC table. The command routine at the end turns the arguments into a name, a private copy of
 * the settings BLOB and a manual flag, picks the operation by command number, and hands the copy
 * back when the operation returns true. Each operation builds its settings object on the stack and
 * sets OK to 0 before anything can fail, so OK becomes 1 only after a run. The order is fixed:
 * open or connect, read the stored settings over the opened state, settle the columns, then run
 * the format object. The closing steps follow even when nothing was opened or moved.
 */
#include "importexport/SavedSettingsCommands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/structure/StructureUpgrade.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VFile.h"
#include "framework/system/VHandleStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/ImportExportFileTypes.h"
#include "importexport/ImportExportServerHooks.h"
#include "importexport/ImportRefusals.h"
#include "importexport/ODBC_IE_Settings.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandPaths.h"
#include "language/core/CommandParams.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "server/services/odbc/OdbcApi.h"
#include "shell/InitApplication.h"

namespace {

constexpr SInt16 kCompiledNewTableMessage = 16;
constexpr SInt16 kNothingToExportAlert = 1;
constexpr UInt8 kStarMarker = 3;
// Highest format number for which the document export makes a writer; with a format above it
// nothing is written and OK stays 0.
constexpr UInt8 kLastWriterFormat = kIEFormatXML;

// The alert of a missing driver manager.
void ShowNoDriverManagerAlert() {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "alert";
  q.source = "STR# 49 item 13";
  q.texts = {shell::ApplicationStringText(49, 13)};
  (void)platform::Ask(q);
}

// True means the caller must stop: the error has been raised, because the name is empty (length
// byte 0) or the manual flag is set.
bool SavedRefuse(ConstStr255Param name, bool manual) {
  if (name[0] != 0 && !manual) return false;
  language::RaiseArgumentError(kSavedSettingsManualError);
  return true;
}

// The operations tell three handles apart: null asks for the default columns, an empty handle asks
// for neither stored nor default columns, and only one with bytes is read. This test picks out the
// last case; the null test is made separately.
bool HandleHoldsData(Handle h) { return h != nullptr && GetHandleSize(h) > 0; }

// Puts the settings as they stand after a run into the caller's handle. With a null handle there
// is nowhere to put them, and if the stream can't be opened nothing is written.
void SavedWrite(IE_Settings* settings, Handle h) {
  if (h == nullptr) return;
  Handle block = h;
  VHandleStream stream(&block);
  if (stream.DoOpenWriting() != 0) return;
  settings->WriteToStream(&stream);
  stream.DoCloseWriting(true);
}

// The document variable is set while the settings still have their document, so this call comes
// before the closing one. Imports and exports close through different methods, hence the flag.
void SavedClosingSteps(IE_Settings* settings, bool importing) {
  settings->SetDocumentVariable();
  if (importing)
    settings->CloseDocument();
  else
    settings->CloseDocumentFile();
}

// The server hook may be unset, so it is tested before the call. The operations come here on each
// way out once their refusal checks are passed.
void SavedEnableMenus() {
  if (ImportExportServer().enableAllMenus) ImportExportServer().enableAllMenus();
}

// The document a command names: a bare name in the database's folder, a
// path as it stands. The resolution's result is the last file error.
std::string SavedDocumentPath(ConstStr255Param name) {
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  FSSpec spec{};
  const OSErr err = language::commands::ResolveCommandPath(text, &spec);
  LastFileError() = err;
  // A missing file is accepted as long as its folder was resolved (parID is set), since an export
  // may name a document that doesn't exist yet. Any other error gives an empty path, with the
  // cause left in LastFileError.
  if (err != noErr && !(err == fnfErr && spec.parID != 0)) return {};
  VFile file(spec);
  std::string path;
  file.CopyPath(&path);
  return path;
}

// A compiled structure takes no new table: the message, nothing imported.
bool SavedRefuseCompiledNewTable(IE_Settings* settings) {
  if (!settings->createTable || !IsStructureCompiled()) return false;
  ShowImportExportMessage(kCompiledNewTableMessage, 0, nullptr);
  settings->createTable = 0;
  return true;
}

// Makes the table an import asks for, through the server's one path that
// adds tables; false (the refusal reported, OK 0) when it cannot be made.
bool SavedMakeNewTable(IE_Settings* settings) {
  if (!settings->createTable) return true;
  SInt16 table = 0;
  const OSErr err = ImportExportServer().addTable
                        ? ImportExportServer().addTable(settings->newTableName, &table)
                        : OSErr(kIENoCreateRight);
  // A call that reports no error but gives no positive table number counts as a failure too, and
  // is reported as kIENoCreateRight, the same code used when the server has no addTable hook.
  if (err != noErr || table <= 0) {
    language::ReportRuntimeError(err != noErr ? err : kIENoCreateRight, 0, nullptr, -1, nullptr, 0);
    ProcessOKValue() = 0;
    return false;
  }
  // The import that follows goes into the table just made, so this has to be set before RunImport.
  settings->table = table;
  return true;
}

// Points each column of the linked list at the engine that is to use it. The document export calls
// it twice, around the life of its temporary writer.
void SavedAdoptColumns(IE_Field* list, IE* engine) {
  for (IE_Field* c = list; c != nullptr; c = c->next) c->owner = engine;
}

// The opening both ODBC commands share; false when the command cannot run.
bool SavedOdbcConnect(ODBC_IE_Settings* settings, ConstStr255Param name, bool manual) {
  // The checks come before Connect, so a refused call never touches a connection. True means only
  // that connecting was tried: its result is dropped, and callers test formatObject after choosing
  // the table.
  if (SavedRefuse(name, manual)) return false;
  if (!OdbcDriverManagerPresent()) {
    ShowNoDriverManagerAlert();
    return false;
  }
  (void)settings->Connect(true);
  return true;
}

}  // namespace

bool RunImportDataCommand(ConstStr255Param name, Handle handle, bool manual) {
  IE_Settings settings(false);
  ProcessOKValue() = 0;
  if (SavedRefuse(name, manual)) return false;
  const std::string path = SavedDocumentPath(name);
  if (!path.empty()) {
    auto* file = new VFile(path);
    if (file->GetType() == 0) {
      // A document without a file type gets one derived from its extension before it is opened;
      // the creator is kept as it was.
      const OSType type = ImportExportTypeFromExtension(*file);
      if (type != 0) file->SetTypeAndCreator(type, file->GetCreator());
    }
    settings.OpenImportDocument(file);
  } else {
    ReportUnopenedImport(name, LastFileError() != noErr ? LastFileError() : OSErr(fnfErr));
  }
  bool result = true;
  // No format object means the document wasn't opened. The run is skipped, but the result stays
  // true and OK stays 0.
  if (settings.formatObject != nullptr) {
    bool run = true;
    if (HandleHoldsData(handle)) {
      // The format and path of the opened document are noted here because ReadFromStream may
      // replace them with the stored ones; both are needed afterwards.
      const UInt8 chosen = settings.format;
      Str255 opened;
      IE_Settings::GetDocumentPath(settings.documentFile, opened);
      Handle block = handle;
      VHandleStream stream(&block);
      if (stream.DoOpenReading() == 0) {
        const bool loaded = settings.ReadFromStream(&stream);
        if (!loaded) {
          stream.DoCloseReading();
          ProcessOKValue() = 0;
          SavedClosingSteps(&settings, true);
          SavedEnableMenus();
          return false;
        }
        if (settings.format != chosen) {
          const UInt8 asked = settings.format;
          // The two text formats are switched in place, while any other format needs a different
          // reader, which can refuse the document.
          if (asked == kIEFormatText || asked == kIEFormatFixedText) {
            settings.SwitchTextFormat(asked);
          } else if (!settings.SwitchReader(asked)) {
            // The settings name the format: the document is read as that
            // format or not at all.
            stream.DoCloseReading();
            ReportRefusedImport(opened, settings.refusedFormat, settings.refusal);
            SavedClosingSteps(&settings, true);
            SavedEnableMenus();
            return false;
          }
        }
        if (SavedRefuseCompiledNewTable(&settings)) {
          run = false;
          result = true;
        } else {
          // The order matters: old columns go first, the structure is read again for the settings
          // just loaded, and then the stored columns are read from the same stream, which must
          // still be open after ReadFromStream.
          settings.ClearImportColumns();
          settings.RereadStructure();
          settings.ReadImportColumns(&stream);
          // The document is the one the command names, never the saved one.
          std::memcpy(settings.documentPath, opened, size_t(opened[0]) + 1);
        }
        stream.DoCloseReading();
        if (!run) {
          SavedClosingSteps(&settings, true);
          SavedEnableMenus();
          return true;
        }
      }
    }
    // Tests for null, not for emptiness: a zero-byte handle skips this and also skipped the
    // reading above, so it runs without either set of bindings.
    if (handle == nullptr) settings.BindColumnsToAllFields();
    if (SavedMakeNewTable(&settings)) {
      ProcessOKValue() = settings.formatObject->RunImport() ? 1 : 0;
      // Written back even when RunImport fails, but not when the new table couldn't be made; the
      // handle then keeps the bytes it came with.
      SavedWrite(&settings, handle);
    }
  }
  SavedClosingSteps(&settings, true);
  SavedEnableMenus();
  return result;
}

bool RunExportDataCommand(ConstStr255Param name, Handle handle, bool manual) {
  IE_Settings settings(false);
  ProcessOKValue() = 0;
  if (SavedRefuse(name, manual)) return false;
  settings.MakeWriter();
  if (HandleHoldsData(handle)) {
    Handle block = handle;
    VHandleStream stream(&block);
    if (stream.DoOpenReading() == 0) {
      // Whatever could be read is used.
      (void)settings.ReadFromStream(&stream);
      stream.DoCloseReading();
    }
  }
  const std::string path = SavedDocumentPath(name);
  Str255 documentPath = {0};
  // Builds a Pascal string: the length goes in byte 0 and is capped at 255, the most that byte can
  // hold. A path of 40 bytes gives 40 in byte 0 and text in bytes 1 to 40.
  documentPath[0] = UInt8(std::min<size_t>(path.size(), 255));
  std::memcpy(documentPath + 1, path.data(), documentPath[0]);
  // Whatever document the stored settings brought along is dropped, so that the export goes to the
  // one named in the command.
  settings.CloseDocumentFile();
  settings.documentPath[0] = 0;
  settings.SetDocumentPath(documentPath);
  if (IE* counter = settings.formatObject) {
    if (handle == nullptr) settings.ColumnsFromAllFields();
    // The object from MakeWriter serves here to count: after Reset, a total of 0 ends the export
    // with an alert before any writer is made. The columns must be in place by then.
    counter->Reset();
    if (counter->total == 0) {
      ShowImportExportAlert(kNothingToExportAlert);
    } else if (settings.documentFile != nullptr || settings.ChooseExportFile(nullptr, false)) {
      IE* writer = settings.format <= kLastWriterFormat
                       ? MakeImportExportFormat(settings.format, &settings, 0)
                       : nullptr;
      if (writer != nullptr) {
        // The writer stands in for the format object during the run, and the columns are pointed
        // at it. Both are set back before the delete; otherwise the settings and columns would be
        // left pointing at a freed object.
        IE* plain = settings.formatObject;
        settings.formatObject = writer;
        SavedAdoptColumns(settings.exportColumns, writer);
        (void)writer->RunExport();
        ProcessOKValue() = 1;
        SavedAdoptColumns(settings.exportColumns, plain);
        settings.formatObject = plain;
        delete writer;
      }
    }
  }
  SavedClosingSteps(&settings, false);
  SavedEnableMenus();
  return true;
}

bool RunODBCImportCommand(ConstStr255Param name, Handle handle, bool manual) {
  ODBC_IE_Settings settings;
  ProcessOKValue() = 0;
  if (!SavedOdbcConnect(&settings, name, manual)) return false;
  settings.ChooseImportTable(name);
  if (settings.formatObject != nullptr) {
    bool run = true;
    if (HandleHoldsData(handle)) {
      Handle block = handle;
      VHandleStream stream(&block);
      if (stream.DoOpenReading() == 0) {
        if (!settings.ReadFromStream(&stream)) {
          stream.DoCloseReading();
          ProcessOKValue() = 0;
          settings.SetDocumentVariable();
          SavedEnableMenus();
          return false;
        }
        if (SavedRefuseCompiledNewTable(&settings)) {
          run = false;
        } else {
          // Same sequence as in the document import, and for the same reason: the stored columns
          // follow the settings in the stream, so it is closed only afterwards.
          settings.ClearImportColumns();
          settings.RereadStructure();
          settings.ReadImportColumns(&stream);
        }
        stream.DoCloseReading();
        if (!run) {
          settings.SetDocumentVariable();
          SavedEnableMenus();
          return true;
        }
      }
    }
    if (handle == nullptr) settings.BindColumnsToAllFields();
    if (SavedMakeNewTable(&settings)) {
      (void)settings.formatObject->RunImport();
      ProcessOKValue() = 1;
      SavedWrite(&settings, handle);
    }
  }
  SavedClosingSteps(&settings, true);
  SavedEnableMenus();
  return true;
}

bool RunODBCExportCommand(ConstStr255Param name, Handle handle, bool manual) {
  ODBC_IE_Settings settings;
  ProcessOKValue() = 0;
  if (!SavedOdbcConnect(&settings, name, manual)) return false;
  settings.ChooseExportTable(name);
  // Unlike the document export, the settings' own format object both counts and runs, so no
  // columns change owner. The handle is only read, never written.
  if (IE* engine = settings.formatObject) {
    if (HandleHoldsData(handle)) {
      Handle block = handle;
      VHandleStream stream(&block);
      if (stream.DoOpenReading() == 0) {
        (void)settings.ReadFromStream(&stream);
        stream.DoCloseReading();
      }
    }
    if (handle == nullptr) settings.ColumnsFromAllFields();
    engine->Reset();
    if (engine->total == 0) {
      ShowImportExportAlert(kNothingToExportAlert);
    } else {
      (void)engine->RunExport();
      ProcessOKValue() = 1;
    }
  }
  SavedClosingSteps(&settings, false);
  SavedEnableMenus();
  return true;
}

void SavedSettingsCommand(language::CommandArgs* args, const language::CommandConstants&) {
  const SInt16 count = args->count;
  Str255 name = {0};
  language::ParamText(args, 1, name, 255);
  const bool secondIsStar =
      count >= 2 && language::commands::OperatorMarker(args, 2) == kStarMarker;
  const bool thirdIsStar = count >= 3 && language::commands::OperatorMarker(args, 3) == kStarMarker;
  // A name alone, or a star in second or third place, sets the flag that makes the operations
  // refuse.
  const bool manual = count <= 1 || secondIsStar || (count >= 3 && thirdIsStar);

  // The method's BLOB is worked on as a copy of its own, so that a refused
  // or failed run leaves the variable as it was.
  Handle settings = nullptr;
  if (count >= 2 && !secondIsStar) {
    LangValue buffer;
    if (Handle blob = language::GetArgumentBlob(*args, 2, &buffer)) {
      settings = blob;
      if (HandToHand(&settings) != noErr) settings = nullptr;
    } else if (language::GetArgumentType(*args, 2) == kBlobType) {
      // A BLOB without bytes has no handle: it still is a BLOB given.
      settings = NewHandle(0);
    }
  }
  // For 880, an undefined second argument becomes an empty handle instead of null. The import then
  // skips the default bindings, and the handle can take the settings written after the run and go
  // back into the argument. For 665 the same argument stays null, so all fields are bound and
  // nothing is handed back.
  if (args->command == 880 && settings == nullptr && !secondIsStar &&
      (count == 1 || language::GetArgumentType(*args, 2) == kUndefinedType ||
       language::GetArgumentType(*args, 2) == kBlobType))
    settings = NewHandle(0);

  bool result = false;
  switch (args->command) {
    case 665: result = RunImportDataCommand(name, settings, manual); break;
    case 666: result = RunExportDataCommand(name, settings, manual); break;
    case 880: result = RunODBCImportCommand(name, settings, manual); break;
    case 881: result = RunODBCExportCommand(name, settings, manual); break;
    default: break;
  }
  // Only a true result replaces the argument. After a refusal the copy is still held here and is
  // disposed of below; clearing the pointer keeps a copy already handed over from being freed.
  if (result && settings != nullptr && count >= 2) {
    language::SetArgumentBlob(*args, 2, settings);  // the argument owns it now
    settings = nullptr;
  }
  if (settings != nullptr) DisposeHandle(settings);
}

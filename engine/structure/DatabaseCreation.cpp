/*
 * Builds a new, empty database from a chosen name and leaves it open. CreateDatabase drives the
 * work in a fixed order: structure file, companion resource file, resources of an empty structure,
 * table structures, data file, then the first table and default settings. The steps share
 * CreationState, which holds the open file references and the data file path that
 * ChooseProposedDataFile hands on. Errors travel through LastFileError. Once the structure file is
 * current, a failure up to and including the data file goes through Undo, which closes before it
 * deletes.
 */
#include "engine/structure/DatabaseCreation.h"

#include <cstring>

#include "engine/data/DataResources.h"
#include "engine/data/base/FileExtension.h"
#include "engine/structure/CPseudoCustResFile.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DefaultMenuBar.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/ResourceFileOpening.h"
#include "framework/system/StringLists.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/CacheMemory.h"
#include "shell/ErrorReporting.h"
#include "shell/InitApplication.h"
#include "shell/QuitApplication.h"
#include "shell/SchedulerSettings.h"

namespace {

// With the four bytes of ".Q7B" added, a structure's file name is at most 30 bytes long.
constexpr size_t kStructureNameBytes = 26;
constexpr SInt16 kCreationErrorIndex = 8;  // STR# 91 item 8
// Stands in LastFileError only while CreateDataFile runs; CreateDatabase then replaces it with the
// data file's error or with noErr.
constexpr OSErr kCreateRequest = 9876;
constexpr UInt8 kDefaultKeys[12] = {0x2C, 0x2F, 0x03, 0x00, 0x4C, 0x03,
                                    0x00, 0x00, 0x35, 0x1B, 0x00, 0x00};
constexpr const char* kDefaultPublicationName = "Q7 Server";

// Gives a null handle when memory runs out and a zero-length handle for an empty vector, so
// resources without content can still be added.
Handle HandleOf(const std::vector<UInt8>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// The name as a Pascal string, for the error reports.
void PascalName(const std::string& name, Str255 out) {
  // The length byte of a Pascal string can count no further than 255, so a name of 300 bytes keeps
  // its first 255.
  const size_t n = name.size() < 255 ? name.size() : 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, name.data(), n);
}

std::string ColonPathOf(const FSRef& ref) { return platform::ColonPathFromPosix(ref.posixPath); }

// The creation's files, so that a failure removes what it made and only that.
struct MadeFiles {
  FSRef structure;
  FSRef resourceFile;
  bool resourceFileMade = false;
};

// Closes first, because the files are still open and the shared state still refers to them. The
// structure is deleted without a check since callers get here only after this creation made it;
// the companion may have existed before, so it needs the flag.
void Undo(const MadeFiles& made) {
  CloseCreatedDatabase();
  OpenTableStructures().Clear();
  IgnoreError(FSDeleteObject(made.structure), "the structure is gone or was never written");
  if (made.resourceFileMade)
    IgnoreError(FSDeleteObject(made.resourceFile), "made by this creation; nothing else lost");
}

// Adds a resource to the current structure; the error of the storage.
OSErr AddStructureResource(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
  AddPseudoResource(HandleOf(bytes), type, id);
  return PseudoResError();
}

// The first bytes of an application resource, or empty.
std::vector<UInt8> ApplicationResource(ResType type, SInt16 id) {
  // The current resource file is global state that the caller relies on, so it is put back
  // whatever was found. The bytes are copied out, and the handle stays with its resource file.
  const SInt16 saved = CurResFile();
  const SInt16 app = shell::AppGlobals().applicationResFile;
  if (app > 0) UseResFile(app);
  // Get1Resource searches the current file alone, so a resource of the same type and number in
  // another open file cannot answer instead.
  Handle h = app > 0 ? Get1Resource(type, id) : nullptr;
  std::vector<UInt8> bytes;
  if (h && *h) bytes.assign(*h, *h + GetHandleSize(h));
  UseResFile(saved);
  return bytes;
}

// Step 8: the resources of an empty structure, in their order.
OSErr WriteNewStructureResources() {
  // 'Look', 'INQ7' and 'PRQ7' are each saved at once.
  const std::vector<std::pair<std::vector<UInt8>, std::pair<ResType, SInt16>>> first = {
      {{0xFF}, {'Look', 128}},
      {ApplicationResource('INQ7', 1), {'INQ7', 0}},
      {NewStructurePrefsImage(), {'PRQ7', 0}},
  };
  OSErr err = noErr;
  for (const auto& [bytes, at] : first) {
    // Without 'INQ7' 1 in the application the vector is empty, and the structure gets an 'INQ7' 0
    // of no bytes.
    Handle h = HandleOf(bytes);
    AddPseudoResource(h, at.first, at.second);
    if (PseudoResError() != noErr) return PseudoResError();
    err = SaveStructureObject(h, false);
  }
  if (err != noErr) return err;
  // From here the first nonzero error ends the writing, and the caller undoes the whole creation,
  // so a partly filled structure is not kept.
  if (OSErr e = AddStructureResource({}, 'WNQ7', 0)) return e;
  if (OSErr e = AddStructureResource(std::vector<UInt8>(4, 0), 'PAQ7', 0)) return e;
  if (OSErr e = AddStructureResource(std::vector<UInt8>(4, 0), 'PAQ7', 1)) return e;
  if (OSErr e = SaveUsersAndGroups()) return e;
  if (OSErr e = AddStructureResource(std::vector<UInt8>(20, 0xFF), 'DBPR', 0)) return e;
  SInt32 ticks = 0, base = 0, maximum = 0;
  shell::GetSchedulerPreset(1, &ticks, &base, &maximum);
  if (OSErr e = shell::WriteSchedulerSettings(2, ticks, base, maximum)) return e;
  if (OSErr e = WriteFontSettings()) return e;
  if (OSErr e = AddStructureResource({0, 0}, 'LIBA', 0)) return e;
  if (OSErr e = AddStructureResource({}, 'TPQ7', 0)) return e;
  if (OSErr e = AddStructureResource(std::vector<UInt8>(50, 0), 'LEQ7', 0)) return e;
  if (OSErr e = AddStructureResource({0}, 'LiHe', 0)) return e;
  return noErr;
}

// Step 13: table 1 with its data table header, then the defaults.
void AddFirstTable() {
  // The list's count ends the loop: a structure that already has a table gets no further one. An
  // error also ends it and stays in LastFileError, while the defaults below are still written.
  while (OpenTableStructures().Count() == 0) {
    if (const OSErr err = AddTableHeader(); err != noErr) {
      LastFileError() = err;
      break;
    }
    NewTableInfo info;
    if (const OSErr err = CreateTable(nullptr, &info); err != noErr) {
      LastFileError() = err;
      break;
    }
  }
  // CreateDatabase quits the application if this mark is still set at its end, so a mark left by
  // making the table is cleared here.
  OpeningAbortMark() = false;
  IgnoreError(FlushVolumes(), "the data file's own writes report their errors");
  WriteDefaultPreferences();
  if (!CreateDefaultMenuBar())
    platform::Logf(platform::LogLevel::kWarning, "the new database has no default menu bar");
  IgnoreError(WritePrefByte('QATZ', -1, 0), "a missing setting reads as its default");
  shell::AppGlobals().databaseOpen = 1;
}

// The settings written at the end of every call; most need the structure.
void WriteEndOfCallSettings(bool made) {
  IgnoreError(WritePrefLong('wvar', -1, 1), "without a structure there is nothing to set");
  if (made) IgnoreError(WritePrefLong('creg', -1, 0), "as above");
  IgnoreError(WritePrefLong('AUre', -1, 0), "as above");
  IgnoreError(WritePrefLong('FEc3', -1, 0), "as above");
  IgnoreError(WritePrefLong('FEsu', -1, 1), "as above");
  // Reads the setting with 0 as default and writes it back: an existing value survives, and a
  // missing one becomes an explicit 0.
  IgnoreError(WritePrefLong('RWDB', -1, ReadPrefLong('RWDB', -1, 0)), "as above");
  IgnoreError(WritePrefLong('RWDB', -2, 0), "as above");
}

}  // namespace

void SizeCacheForCreation() {
  if (!shell::SizeCacheForOpening())
    platform::Logf(platform::LogLevel::kWarning, "the new database runs on a smaller cache");
}

DatabaseCreationHooks& CreationHooks() {
  static DatabaseCreationHooks hooks;
  return hooks;
}

// One state for the whole process, made on first use. CloseCreatedDatabase resets its two file
// references but leaves proposedDataFile as it was.
DatabaseCreationState& CreationState() {
  static DatabaseCreationState state;
  return state;
}

std::string NewStructureName(const std::string& chosen) {
  std::string name = DropShortExtension(chosen);
  if (name.size() > kStructureNameBytes) {
    // name[cut] is the first byte to be dropped. If a two-byte UTF-8 character fills bytes 25 and
    // 26, name[26] is a continuation byte, so cut moves back to 25 and the result has 29 bytes
    // with the extension.
    size_t cut = kStructureNameBytes;
    // Back to the start of a character: never keep half of one.
    while (cut > 0 && (UInt8(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name + ".Q7B";
}

// Starts from zeros and sets only the fields that differ. Numbers go in big-endian whatever the
// machine, so the image can be stored as it is.
std::vector<UInt8> NewStructurePrefsImage() {
  std::vector<UInt8> p(kStructurePrefsHeaderSize, 0);
  p[kPrOptions2] = 25;
  p[kPrOptions3] = 14;
  p[kPrFormatVersion] = kStructureFormatVersion;
  p[5] = 15;
  platform::WriteBE16(&p[kPrSignature], UInt16(kStructurePrefsSignature));
  // Each group gets four 0xFF bytes at its offsets 4 to 7; for the group at 12 these are bytes 16
  // to 19.
  for (const size_t at : {12, 20, 28, 36, 58}) {
    platform::WriteBE16(&p[at + 4], 0xFFFF);
    platform::WriteBE16(&p[at + 6], 0xFFFF);
  }
  // 54000 is 0xD2F0, so bytes 44 to 47 become 00 00 D2 F0.
  platform::WriteBE32(&p[44], 54000);
  platform::WriteBE16(&p[68], 8080);
  for (size_t at = 70; at < 78; ++at) p[at] = 1;
  return p;
}

std::string DefaultTableNamePrefix() {
  Str255 text{};
  const SInt16 saved = CurResFile();
  // GetIndStringText names no file, so the application's file is made current first and the old
  // one restored afterwards.
  if (shell::AppGlobals().applicationResFile > 0)
    UseResFile(shell::AppGlobals().applicationResFile);
  GetIndStringText(text, 22, 15);
  UseResFile(saved);
  if (text[0] == 0) return "Table ";
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

OSErr ChooseProposedDataFile(std::vector<NewSegmentSpec>* segments) {
  const FSRef& file = CreationState().proposedDataFile;
  // Only fnfErr proves the path is free. Success or another error from the check cancels, as does
  // an empty path, and segments is then left untouched.
  if (file.posixPath.empty() || FSRefExists(file) != fnfErr) {
    platform::Logf(platform::LogLevel::kWarning,
                   "no data file is created at %s: a file of that name exists and is kept",
                   file.posixPath.c_str());
    return kOpenCancelled;
  }
  segments->assign(1, NewSegmentSpec{file, 0});
  return noErr;
}

void WriteDefaultPreferences() {
  IgnoreError(WritePrefWord('DICS', -1, 0), "a missing setting reads as its default");
  IgnoreError(WritePrefLong('RTOL', -1, 1), "as above");
  GetTextDirectionSetting();
  const std::vector<UInt8> sort = ApplicationResource('TRI2', 3);
  // The first two bytes are read as a big-endian number; a missing or shorter resource falls back
  // to 0x4444.
  const SInt16 sortDefault = sort.size() >= 2 ? SInt16(platform::ReadBE16(sort.data())) : 0x4444;
  IgnoreError(WritePrefWord('TRI2', -3, ReadPrefWord('TRI2', 3, sortDefault)), "as above");
  IgnoreError(WritePrefByte('SHCW', -1, 1), "as above");
  UInt8 keys[12];
  std::memcpy(keys, kDefaultKeys, sizeof keys);
  const std::vector<UInt8> appKeys = ApplicationResource('KEYS', 1);
  // All twelve bytes come from one source: a longer application resource is cut to twelve, a
  // shorter one is ignored entirely.
  if (appKeys.size() >= sizeof keys) std::memcpy(keys, appKeys.data(), sizeof keys);
  IgnoreError(WritePrefResource('KEYS', -1, keys, sizeof keys, true), "as above");
  UInt8 addresses[34] = {0x2B, 0x00, 0x01, 0x2A};
  IgnoreError(WritePrefResource('ALDN', -1, addresses, sizeof addresses, true), "as above");
  Str255 name{};
  IgnoreError(ReadPrefString('PBNM', -1, name), "an unreadable name counts as empty");
  // A name already in the structure is kept; the default fills only an empty one.
  if (name[0] == 0) {
    PascalName(kDefaultPublicationName, name);
    IgnoreError(WritePrefString('PBNM', -1, name), "as above");
  }
}

// Resets what an earlier database left behind before making anything. databaseOpen is 0 from the
// start and becomes 1 only after the data file exists, so callers can take it as the result.
void CreateDatabase(const FSRef& chosen) {
  DatabaseCreationState& s = CreationState();
  shell::SetPluginFolderNames();
  shell::AppGlobals().databaseOpen = 0;
  OpenTableStructures().Clear();
  ForgetMenuBars();
  VSecurityManager& security = SecurityManager();
  if (security.InstallProvider(true) == noErr) {
    if (VSecurityToken* designer = security.GetToken(kDesignerUser, nullptr, false)) {
      security.SetCurrentToken(designer);
      // Gives back the reference obtained from GetToken; this relies on SetCurrentToken holding
      // one of its own.
      designer->Release();
    }
  }

  FSRef folder;
  MadeFiles made;
  bool databaseMade = false;
  if (OSErr err = FSGetParentRef(chosen, &folder); err != noErr) {
    LastFileError() = err;
  } else if (OSErr e =
                 FSMakeChildRef(folder, NewStructureName(FSRefGetName(chosen)), &made.structure);
             e != noErr) {
    LastFileError() = e;
  } else if (!OpeningAbortMark()) {
    const std::string name = FSRefGetName(made.structure);
    Str255 pname;
    PascalName(name, pname);
    // A structure of that name is somebody's database: never replaced.
    if (FSRefExists(made.structure) != fnfErr) {
      // Reached for any answer other than fnfErr, so a failed check also counts as an existing
      // file. Nothing has been made yet, hence no Undo.
      LastFileError() = dupFNErr;
      shell::ShowFileErrorMessage(kCreationErrorIndex, dupFNErr, pname);
    } else {
      s.structureRef =
          CreatePseudoResFile(ColonPathOf(made.structure), shell::kApplicationCreator, 'BAS5');
      LastFileError() = PseudoResError();
      if (LastFileError() != noErr || s.structureRef <= 0) {
        // A reference of 0 or less without an error would otherwise be reported as success.
        if (LastFileError() == noErr) LastFileError() = ioErr;
        shell::ShowFileErrorMessage(kCreationErrorIndex, LastFileError(), pname);
        if (s.structureRef > 0) ClosePseudoResFile(s.structureRef, false);
        s.structureRef = 0;
        IgnoreError(FSDeleteObject(made.structure), "nothing usable was made");
      } else {
        // The new file must be current before resources are added, since AddPseudoResource is not
        // told which file to use.
        SetBaseFile(FindPseudoResFile(s.structureRef));
        UsePseudoResFile(s.structureRef);
        databaseMade = [&] {
          // The companion resource file: an existing file keeps its data.
          if (OSErr e = ReplaceFileExtension(made.structure, "RSR", &made.resourceFile)) {
            LastFileError() = e;
          } else {
            // Must be asked before the file is created; afterwards it would always exist, and Undo
            // would leave it behind.
            made.resourceFileMade = FSRefExists(made.resourceFile) == fnfErr;
            OSErr e2 = CreateResourceFileSpec(made.resourceFile, shell::kApplicationCreator, 'BAS5',
                                              false);
            if (e2 == noErr) {
              s.structureResFile = OpenResourceFileSpec(made.resourceFile, fsRdWrPerm);
              if (s.structureResFile == -1) e2 = ResError() != noErr ? ResError() : OSErr(ioErr);
            }
            LastFileError() = e2;
          }
          if (LastFileError() != noErr) {
            shell::ShowFileErrorMessage(kCreationErrorIndex, LastFileError(), pname);
            Undo(made);
            return false;
          }
          SetStructureResFile(s.structureResFile);
          OSErr err = WriteNewStructureResources();
          if (err == noErr) err = PseudoResError();
          if (err != noErr) {
            LastFileError() = err;
            shell::ShowErrorMessage(kCreationErrorIndex, err);
            Undo(made);
            return false;
          }
          // Reads the resources just written, so it has to follow them.
          if (OSErr e = LoadTableStructures(); e != noErr) {
            LastFileError() = e;
            Undo(made);
            return false;
          }
          CreationHooks().sizeCache();
          if (ReplaceFileExtension(made.structure, "Q7D", &s.proposedDataFile) != noErr)
            s.proposedDataFile = FSRef{};
          LastFileError() = kCreateRequest;
          s.createRequested = true;
          const OSErr dataErr = CreateDataFile();
          // Cleared before the error is looked at, so neither outcome leaves later data file calls
          // in create mode.
          s.createRequested = false;
          if (dataErr != noErr) {
            LastFileError() = dataErr;
            Undo(made);
            return false;
          }
          IgnoreError(RecordDataPath(s.proposedDataFile), "the data path is found again by name");
          IgnoreError(RecordStructurePath(), "the structure path is found again by name");
          return true;
        }();
      }
    }
  }

  if (databaseMade) {
    // Step 12: the database comes up as after an opening. Its alternate
    // file is made now that nothing undoes the creation. The services an
    // opening brings up beside it (plug-ins, constants, XML, tips...) are
    // not started here: the server closes what it created and opens it
    // again through the opening (app/DatabaseChoice.cpp), which starts them
    // once, as on every later run.
    TakeAlternateFile(FindPseudoResFile(s.structureRef), shell::kApplicationCreator);
    shell::AppGlobals().databaseOpen = 1;
    OpeningAbortMark() = false;
    PrepareTableStructures(OpenTableStructures());
    // Removes kCreateRequest before AddFirstTable, which records its own errors in the same place.
    LastFileError() = noErr;
    AddFirstTable();
  }
  // A mark already set on entry skips the creation and ends here, without services or settings.
  if (OpeningAbortMark()) {
    shell::QuitApplication(0);
    return;
  }
  CreationHooks().endOfCallServices(shell::AppGlobals().databaseOpen != 0);
  WriteEndOfCallSettings(databaseMade);
  // Comes last so that the settings just written are included. After an undone creation
  // structureRef is 0 and there is nothing to update.
  if (s.structureRef > 0) UpdatePseudoResFile(s.structureRef);
}

// Can be called repeatedly, since each reference is reset to its own "none" value: -1 for the
// resource file, 0 for the structure.
void CloseCreatedDatabase() {
  DatabaseCreationState& s = CreationState();
  if (s.structureResFile != -1) CloseResFile(s.structureResFile);
  s.structureResFile = -1;
  SetStructureResFile(-1);
  // The base file is let go before the structure closes, so the engine does not keep pointing at a
  // closed file.
  SetBaseFile(nullptr);
  if (s.structureRef > 0) ClosePseudoResFile(s.structureRef, true);
  s.structureRef = 0;
}

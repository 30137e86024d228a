/*
 * Takes a structure through its opening: checks that can refuse it, default records for what it
 * lacks, and the settings the open database runs with. The checks read the current structure's
 * pseudo-resources and answer noErr or a code that stops the opening, whereas a default that
 * cannot be stored is only logged or ignored. The comparison modes and run settings live in one
 * shared record, gRunSettings, so PrepareDataFileOpening must have read the modes before
 * RecordComparisonMode compares and stores them. Work that belongs to higher layers is reached
 * through hooks, which may be null and are tested before each call.
 */
#include "engine/structure/DatabaseOpening.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/base/FileExtension.h"
#include "engine/structure/CPseudoCustResFile.h"
#include "engine/structure/ConversionCheck.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/SortOrderSettings.h"
#include "engine/structure/StructureConversion.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/StructureUpgrade.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/ResourceFileOpening.h"
#include "framework/system/StringLists.h"
#include "framework/system/TextSettings.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "shell/ErrorReporting.h"
#include "shell/FormulaFilter.h"
#include "shell/InitApplication.h"
#include "shell/OffscreenDrawing.h"
#include "shell/SchedulerSettings.h"
#include "shell/ServerSettings.h"

namespace {

constexpr SInt16 kOpeningCheckTexts = 400;
// STR# 91: the first line of the opening's error messages.
constexpr SInt16 kOpeningErrorIndex = 1;
constexpr SInt16 kStructureChangeTexts = 1012;
constexpr UInt8 kConfirmBeforeUseBit = 0x10;
constexpr UInt8 kConvertedFormat = 9;
constexpr OSType kStructureCreator = 'Q706';
constexpr Size kDatabaseMethodIdsBytes = 20;
// A choice-list table below this size is treated like a missing one and replaced by the larger
// zeroed table.
constexpr Size kShortestChoiceListTable = 10;
constexpr Size kNewChoiceListTableBytes = 50;

// Reads a text from the application's own resource file. Lookups start at the current resource
// file, which may be another one during an opening, so the application's is selected for the read
// and the former one put back before returning. The result is built from a Pascal string, whose
// first byte is its length.
std::string OpeningCheckText(SInt16 list, SInt16 item) {
  Str255 text{};
  const SInt16 saved = CurResFile();
  if (shell::AppGlobals().applicationResFile > 0)
    UseResFile(shell::AppGlobals().applicationResFile);
  GetIndStringText(text, list, item);
  UseResFile(saved);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// STR# 400 item 9: the structure asks to be confirmed before its first use.
bool ConfirmStructureBeforeUse() {
  // Only the exact value "yes" counts as permission; a missing setting reads as "no". The value
  // does not answer the question here, it only decides whether accepting is marked as destructive.
  const bool allowed = shell::ServerSettingOr(kConfirmStructureSetting, "no") == "yes";
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "STR# 400 item 9";
  q.texts = {OpeningCheckText(kOpeningCheckTexts, 9)};
  q.defaultItem = 1;
  q.cancelItem = 2;
  // Accepting opens a structure whose author wanted someone to look first.
  q.destroysData = !allowed;
  const platform::Answer answer = platform::Ask(q);
  // Both conditions are needed: an answer that is neither a cancel nor the default item still
  // declines.
  const bool accepted = !platform::IsCancelAnswer(q, answer) && answer.item == q.defaultItem;
  // The log line names the setting value that would give the opposite answer next time, so an
  // operator can change the outcome without seeing the question.
  platform::Logf(platform::LogLevel::kInfo,
                 "confirming the structure before use: %s; set %s = %s in the server's settings "
                 "to %s",
                 accepted ? "accepted" : "declined", kConfirmStructureSetting,
                 accepted ? "no" : "yes", accepted ? "decline" : "accept");
  return accepted;
}

// 'Look' 128 of a current structure: one byte, 5 when it was missing.
void EnsureStructureLook() {
  // A look that exists is left alone, whatever its value. When memory runs out the structure
  // simply goes on without one.
  if (Get1PseudoResource('Look', 128) != nullptr) return;
  Handle look = NewHandle(1);
  if (!look) return;
  **look = 5;
  AddPseudoResource(look, 'Look', 128);
  IgnoreError(SaveStructureObject(look, false),
              "the look is a default; the structure opens without it");
}

// Checks a structure already in the current format, in an order that matters: the refusal by
// writer version comes before the question, so nobody is asked to confirm a structure that would
// be refused anyway.
OSErr CheckCurrentFormat(Handle prefs) {
  const Size size = GetHandleSize(prefs);
  if (size >= 2) {
    Handle writer = Get1PseudoResource('XXQ7', 256);
    // A missing or too short record gives version 0, which passes. With the limit at 1664, a
    // structure written by 1664 is refused and one written by 1665 goes on.
    const UInt16 version =
        writer && GetHandleSize(writer) >= 2 ? platform::ReadBE16(*writer) : UInt16(0);
    if (version != 0 && version <= kNewestRefusedWriterVersion) {
      shell::ShowApplicationNote(kOpeningCheckTexts, 17);
      return kOpenRefusedReported;
    }
  }
  // The size test comes first because a shorter record has no such byte to read.
  if (size > kPrOptions3 && ((*prefs)[kPrOptions3] & kConfirmBeforeUseBit) != 0) {
    if (!ConfirmStructureBeforeUse()) return kOpenRefusedReported;
    (*prefs)[kPrOptions3] = char((*prefs)[kPrOptions3] & ~kConfirmBeforeUseBit);
    // The cleared mark is stored at once, so an accepted structure does not ask again at its next
    // opening. If it cannot be stored, the opening stops with that error.
    if (const OSErr err = SaveStructureObject(prefs, true); err != noErr) return err;
  }
  EnsureStructureLook();
  // Nothing of a database is reached without a token: the opening process
  // must hold the Designer's before the opening goes on.
  if (!StructurePairingServices().ensureToken()) {
    platform::Log(platform::LogLevel::kError,
                  "the opening process holds no security token: the structure is not opened");
    return kOpenRefusedReported;
  }
  return noErr;
}

// Upgrades any format other than the current one. Both the token and the user's authority are
// required, but only missing authority shows a note here. Any failure of the upgrade becomes
// kOpenRefusedReported, and *upgraded is set only after success.
OSErr UpgradeOlderFormat(bool* upgraded) {
  PairingServices& s = StructurePairingServices();
  const bool token = s.ensureToken();
  const bool entitled = s.userIsDesignerOrAdmin();
  if (!token || !entitled) {
    if (!entitled) shell::ShowApplicationNote(kStructureChangeTexts, 23);
    return kOpenRefusedReported;
  }
  if (UpgradeStructure(false) != noErr) return kOpenRefusedReported;
  *upgraded = true;
  return noErr;
}

}  // namespace

OSErr CheckStructureNotProtected() {
  // The presence of the resource is the whole test; its size and content are not looked at.
  if (Get1PseudoResource('CPRO', 0) == nullptr) return noErr;
  constexpr OSErr kProtected = -1;
  shell::ShowErrorMessage(kOpeningErrorIndex, kProtected);
  return kProtected;
}

OSErr CheckStructureVersionRange() {
  Handle range = Get1PseudoResource('VEQ7', 128);
  if (range == nullptr) {
    // The resource file is consulted only when the structure itself holds no range, so a range in
    // the structure wins. A reference number of -1 means there is no file to ask.
    AUseRsrcFile use(2);
    if (use.RefNum() != -1) range = Get1Resource('VEQ7', 128);
  }
  if (range == nullptr || GetHandleSize(range) < 4) return noErr;
  const UInt16 lowest = platform::ReadBE16(*range);
  const UInt16 highest = platform::ReadBE16(*range + 2);
  // Both ends are included: a range whose two numbers equal this version allows just this version.
  // If the lowest is above the highest, every version is refused.
  if (kStructureApplicationVersion >= lowest && kStructureApplicationVersion <= highest)
    return noErr;
  shell::ShowApplicationNote(kOpeningCheckTexts, 10);
  return kOpenVersionRefused;
}

// Reads the format, converts format 9 first, then sends the result either to the current-format
// checks or to the upgrade, and last verifies the signature. *upgraded can be true even when an
// error is returned, because the signature is tested after the upgrade.
OSErr CheckStructureFormat(bool* upgraded) {
  *upgraded = false;
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  // The comparison is "not larger than" because the format byte sits at this offset: a record of
  // exactly that many bytes ends just before it.
  if (prefs == nullptr || GetHandleSize(prefs) <= kPrFormatVersion) {
    shell::ShowApplicationNote(kOpeningCheckTexts, 1);
    return kOpenRefusedReported;
  }
  const UInt8 format = UInt8((*prefs)[kPrFormatVersion]);
  OSErr err = noErr;
  if (format == kConvertedFormat) {
    const CPseudoResFile* file = GetBaseFile();
    // The conversion rewrites the structure, so one that is read-only is turned away before
    // anything is changed.
    if (file == nullptr || !file->IsWritable()) {
      shell::ShowApplicationNote(kOpeningCheckTexts, 3);
      return kOpenCannotConvert;
    }
    // Its users were loaded with the older key; the conversion rescrambles
    // them and the lists in memory stay as they are.
    const SInt16 converted = ConvertStructure(OpenStructurePath(), false);
    // The conversion's own code takes precedence; the last file error is looked at only when that
    // code is 0. This err is local to the block and hides the outer one, which stays noErr for the
    // steps below.
    const OSErr err = converted != 0 ? OSErr(converted) : LastFileError();
    if (err != noErr) return err == kConversionRefused ? OSErr(kOpenRefusedReported) : err;
    SetConvertedStructureFileType(OpenStructurePath());
    // The record is fetched and measured again, since the conversion may have replaced the one the
    // old handle refers to.
    prefs = Get1PseudoResource('PRQ7', 0);
    if (prefs == nullptr || GetHandleSize(prefs) <= kPrFormatVersion) {
      shell::ShowApplicationNote(kOpeningCheckTexts, 1);
      return kOpenRefusedReported;
    }
  }
  // The format is read anew because a converted structure no longer has to be format 9. Any number
  // but the current one goes to the upgrade, a higher one included.
  const UInt8 now = UInt8((*prefs)[kPrFormatVersion]);
  if (now == kStructureFormatVersion)
    err = CheckCurrentFormat(prefs);
  else
    err = UpgradeOlderFormat(upgraded);
  if (err != noErr) return err;
  // Fetched once more, because the steps above can store a new record. The signature takes two
  // bytes, hence the size test before they are read.
  prefs = Get1PseudoResource('PRQ7', 0);
  if (prefs == nullptr || GetHandleSize(prefs) < kPrSignature + 2 ||
      SInt16(platform::ReadBE16(*prefs + kPrSignature)) != kStructurePrefsSignature) {
    shell::ShowErrorMessage(kOpeningErrorIndex, kErrDamagedTableStructure);
    return kErrDamagedTableStructure;
  }
  return noErr;
}

namespace {

// Adds `bytes` as the structure's (type, id), replacing what was there.
void AddOpeningDefault(ResType type, SInt16 id, Handle bytes, Handle replaced) {
  // The old record goes first, so that the structure never holds two with the same type and id. A
  // failed save below is only logged: the record stays added for this opening.
  if (replaced != nullptr) RemovePseudoResource(replaced);
  AddPseudoResource(bytes, type, id);
  if (const OSErr err = SaveStructureObject(bytes, false); err != noErr)
    platform::Logf(platform::LogLevel::kWarning,
                   "the default '%c%c%c%c' %d cannot be stored in the structure (error %d)",
                   char(type >> 24), char(type >> 16), char(type >> 8), char(type), int(id),
                   int(err));
}

void EnsureDatabaseMethodIds() {
  Handle ids = Get1PseudoResource('DBPR', 0);
  const Size size = ids ? GetHandleSize(ids) : 0;
  if (ids != nullptr && size >= kDatabaseMethodIdsBytes) return;
  // The new handle is made before the old record is touched, so running out of memory leaves the
  // structure as it was.
  Handle grown = NewHandle(kDatabaseMethodIdsBytes);
  if (!grown) return;
  // The entries kept whole stay; the rest, a cut one included, are none.
  const Size kept = size / 2 * 2;
  // The copy must precede AddOpeningDefault, which removes the old record. With nothing kept, the
  // old handle may be null and is not read.
  if (kept > 0) std::memcpy(*grown, *ids, size_t(kept));
  std::memset(*grown + kept, 0xFF, size_t(kDatabaseMethodIdsBytes - kept));
  AddOpeningDefault('DBPR', 0, grown, ids);
}

void EnsureChoiceListTable() {
  Handle table = Get1PseudoResource('LEQ7', 0);
  if (table != nullptr && GetHandleSize(table) >= kShortestChoiceListTable) return;
  Handle empty = NewHandleClear(kNewChoiceListTableBytes);
  if (empty) AddOpeningDefault('LEQ7', 0, empty, table);
}

// A current-format structure has normally been given the value 5 by EnsureStructureLook already,
// so this -1 is for structures that reach this point without a look, such as after an upgrade.
void EnsureInterfaceLook() {
  if (Get1PseudoResource('Look', 128) != nullptr) return;
  Handle look = NewHandle(1);
  if (!look) return;
  **look = char(-1);
  AddOpeningDefault('Look', 128, look, nullptr);
}

}  // namespace

void EnsureOpeningDefaults() {
  EnsureDatabaseMethodIds();
  EnsureChoiceListTable();
  // The older choice lists become 'List's once the choice-list layer is in.
  ConvertOldChoiceLists();
  EnsureInterfaceLook();
  // Missing settings come back as preset 1, which is written back.
  IgnoreError(shell::LoadSchedulerSettings(),
              "unreadable settings were replaced by preset 1 and written back");
  // A failed read leaves the fonts now in use as the settings, and these are stored so that the
  // next opening finds them.
  if (ReadFontSettings() != noErr)
    IgnoreError(WriteFontSettings(), "the fonts in use stay; only the stored copy is missing");
}

void TakeStructureFilesIntoUse() {
  // The alternate file beside the structure, opened, or made when missing.
  // A failure is said by the call and leaves the structure without one.
  TakeAlternateFile(GetBaseFile(), kStructureCreator);
  // The structure file carries the server's creator.
  FSRef ref;
  FSCatalogInfo info;
  // The last condition spares a structure that already has the right creator a needless write to
  // its file information.
  if (FSMakeRefFromColonPath(OpenStructurePath(), &ref) != noErr ||
      FSGetCatalogInfo(ref, &info) != noErr || info.fileCreator == kStructureCreator)
    return;
  // The type and flags just read are passed back unchanged, so only the creator differs.
  if (const OSErr err = FSSetFinderInfo(ref, info.fileType, kStructureCreator, info.finderFlags))
    platform::Logf(platform::LogLevel::kWarning,
                   "the creator of the structure %s cannot be set (error %d); it opens all the "
                   "same",
                   OpenStructurePath().c_str(), int(err));
}

// ---------------------------------------------------------------------------

namespace {

constexpr SInt16 kModuleTexts = 444;

// One record for the whole process. It outlives a database, so each opening has to set every field
// again and not rely on the initial values.
DatabaseRunSettings gRunSettings;

}  // namespace

OpeningStepHooks& CurrentOpeningStepHooks() {
  // Made at the first call, so code that installs a hook during program start does not depend on
  // the order in which files are initialized.
  static OpeningStepHooks hooks;
  return hooks;
}

OSErr CheckStructureFileKind(const std::string& posixPath) {
  if (!IsOlderKindStructure(posixPath)) return noErr;
  // The hook takes a colon path, while this function's caller passes a POSIX one.
  if (auto& convert = CurrentOpeningStepHooks().convertStructure)
    return convert(platform::ColonPathFromPosix(posixPath));
  platform::Logf(platform::LogLevel::kError,
                 "%s is a structure of an older kind, which this server cannot convert yet",
                 posixPath.c_str());
  return kOpenVersionRefused;
}

OSErr OpenStructureResourceFile(const std::string& structurePosix, SInt16* refNum) {
  *refNum = -1;
  // Beside the structure itself, behind a symbolic link its path ends in,
  // so that the link and the file opened by its own path find the same one.
  FSRef structure{structurePosix}, companion;
  // If the link cannot be followed, the path as given is used, so that the error shown later
  // concerns the resource file.
  if (FSItemBehindLink(FSRef{structurePosix}, &structure) != noErr)
    structure = FSRef{structurePosix};
  OSErr err = ReplaceFileExtension(structure, "RSR", &companion);
  if (err == noErr) {
    // The permission is chosen before opening: asking to write to a read-only file could make the
    // open fail although reading would do.
    const SInt8 permission = IsFileForkReadOnly(companion) ? fsRdPerm : fsRdWrPerm;
    // The structure's own file never carries a resource map beside its
    // data here, so it is not tried in its place.
    *refNum = OpenResourceFileSpec(companion, permission);
    // The open can fail without leaving a resource error. ioErr then stands in, so that a failure
    // is never returned as noErr.
    if (*refNum == -1) err = ResError() != noErr ? ResError() : OSErr(ioErr);
  }
  if (err != noErr) {
    // Keeps what follows the last slash. Without a slash rfind gives npos, and adding 1 wraps to
    // 0, which keeps the whole string.
    const std::string name = companion.posixPath.substr(companion.posixPath.rfind('/') + 1);
    Str255 pname{};
    // A Pascal string holds at most 255 bytes; a longer name is cut for the message only.
    pname[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(pname + 1, name.data(), pname[0]);
    shell::ShowFileErrorMessage(kOpeningErrorIndex, err, pname);
    return err;
  }
  SetStructureResFile(*refNum);
  return noErr;
}

void ReadComparisonModes() {
  gRunSettings.comparisonModeBuilt = ReadPrefLong('cmps', -1, 0);
  gRunSettings.comparisonModeWanted = ReadPrefLong('cmps', -2, 0);
  // Missing values read as 0, so a structure with neither record counts as unchanged. With only
  // 130 stored as the wanted mode, 0 differs from 130 and the flag is set.
  ComparisonModeChanged() = gRunSettings.comparisonModeBuilt != gRunSettings.comparisonModeWanted;
}

void PrepareDataFileOpening() {
  ReadComparisonModes();
  ApplySortOrderPreference();
  // Stays false when the call below does not supply a value. The two null arguments are results
  // this step does not need.
  bool shortDates = false;
  ReadNumberFormSettings(nullptr, nullptr, &shortDates);
  TextSettings().database.shortDateRange = shortDates;
  // The comparison mode ('DICS'), not the sort order's code: 128 and 130
  // choose how texts compare, and the case commands look at it.
  TextSettings().database.sortOrderCode = ReadComparisonMode();
}

void RecordComparisonMode() {
  // The second read defaults to -1 to tell a missing record from a stored 0. When both modes are 0
  // but nothing is stored, it gives -1, differs from 0, and the mode is written.
  if (gRunSettings.comparisonModeBuilt == gRunSettings.comparisonModeWanted &&
      ReadPrefLong('cmps', -1, -1) == gRunSettings.comparisonModeWanted)
    return;
  if (const OSErr err = WritePrefLong('cmps', -1, gRunSettings.comparisonModeWanted); err != noErr)
    platform::Logf(platform::LogLevel::kWarning,
                   "the comparison mode of the index keys cannot be recorded (error %d): the "
                   "next opening rebuilds them again",
                   int(err));
  // Done even if the write failed: for this run the keys do match the wanted mode, and only the
  // stored note is out of date.
  gRunSettings.comparisonModeBuilt = gRunSettings.comparisonModeWanted;
  ComparisonModeChanged() = false;
}

DatabaseRunSettings& RunSettings() { return gRunSettings; }

namespace {

// Gives "/a" for "/a/b", "/" for "/b", and "." for a name without a slash.
std::string FolderOfPosix(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// 'tmpf' as a place: a colon path (or an absolute POSIX one) that can be
// made into a reference, whether something exists there yet or not. Empty
// when it cannot.
std::string TemporaryFolderOf(const std::string& stored) {
  // A value of one character or none counts as not set, so a lone "/" or ":" does not choose a
  // folder.
  if (stored.size() <= 1) return "";
  FSRef ref;
  // An absolute path is taken without asking whether it exists. Trailing slashes are then dropped,
  // "/tmp/x//" becoming "/tmp/x", so that callers can append a slash and a name.
  if (stored.front() == '/')
    ref.posixPath = stored;
  else if (FSMakeRefFromColonPath(stored, &ref) != noErr)
    return "";
  while (ref.posixPath.size() > 1 && ref.posixPath.back() == '/') ref.posixPath.pop_back();
  return ref.posixPath;
}

}  // namespace

void ReadDatabaseRunSettings() {
  DatabaseRunSettings& s = gRunSettings;
  s.defaultUser = ReadPrefLong('dusr', -1, 0);
  s.userMode = ReadPrefLong('umod', -1, 0);
  s.clientRegistration = ReadPrefLong('creg', -1, 0);
  s.autoReconnect = ReadPrefLong('AUre', -1, 0) != 0;
  shell::FormulaSettings().allowEverything = ReadPrefLong('FEc3', -1, 0) != 0 ? 1 : 0;
  shell::FormulaSettings().allowEverythingToAdmins = ReadPrefLong('FEsu', -1, 0) != 0 ? 1 : 0;
  // Whatever the database's 'offs' says, a server draws no window through
  // a buffer.
  shell::SetOffscreenDrawingMode(shell::kOffscreenModeOff);
  s.runtimeOption = ReadPrefLong('afgn', -1, 2);
  s.useTemporaryFolder = ReadPrefLong('tmpm', -1, 0) != 0;
  Str255 stored{};
  // The length is reset on failure, so that nothing a failed read left in the buffer is taken for
  // a path.
  if (ReadPrefString('tmpf', -1, stored) != noErr) stored[0] = 0;
  s.temporaryFolder.assign(reinterpret_cast<const char*>(stored + 1), stored[0]);
  s.publish = ReadPrefLong('PUBL', -1, 1) != 0;
  s.port = UInt16(ReadPrefLong('SEpo', -1, 19813));

  // Cleared first, since an earlier database may have set it. The structure's own folder is put in
  // place before the temporary folder is considered, and so remains whenever that one is unusable.
  s.defaultFolderFromSetting = false;
  const std::string structure = OpenStructurePath();
  FSRef structureRef;
  s.defaultFolder = FSMakeRefFromColonPath(structure, &structureRef) == noErr
                        ? FolderOfPosix(structureRef.posixPath)
                        : std::string();
  if (s.useTemporaryFolder) {
    const std::string folder = TemporaryFolderOf(s.temporaryFolder);
    if (!folder.empty()) {
      s.defaultFolder = folder;
      s.defaultFolderFromSetting = true;
    } else if (s.temporaryFolder.size() > 1) {
      platform::Logf(platform::LogLevel::kWarning,
                     "the temporary folder \"%s\" of the database names no place: the "
                     "structure's folder serves",
                     s.temporaryFolder.c_str());
    }
  }
  // Comes last, when the reconnection, publish and port values have all been read.
  if (auto& options = CurrentOpeningStepHooks().setBuiltInComponentOptions)
    options(s.autoReconnect, s.publish, s.port);
}

SInt16 LoadStructureModules() {
  auto& load = CurrentOpeningStepHooks().loadModules;
  const SInt16 result = load ? load() : SInt16(0);
  // Indexed by the result: 1 shows item 4, 2 shows item 5 and 3 shows item 3. Entry 0 is only a
  // filler.
  static constexpr SInt16 kItems[] = {0, 4, 5, 3};
  // The range test keeps the index inside the table. A result outside 1 to 3 shows nothing but is
  // still returned to the caller unchanged.
  if (result >= 1 && result <= 3) shell::ShowApplicationNote(kModuleTexts, kItems[result]);
  return result;
}

void ApplySortOrderPreference() { SelectSortOrder(true); }

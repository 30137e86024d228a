#include "engine/structure/StructureConversion.h"

#include <cstring>
#include <set>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/FileExtension.h"
#include "engine/structure/ConversionCheck.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/OlderLayouts.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureUpgrade.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/ResourceFileOpening.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"
#include "shell/ServerSettings.h"

namespace {

using olderlayouts::Bytes;
using olderlayouts::Converted;

constexpr SInt16 kScOpeningTexts = 400;
constexpr SInt16 kScChangeTexts = 1012;
constexpr OSType kScCreator = 'Q706';
constexpr OSType kScTypedCreator = 'Q705';
constexpr OSType kScStructureType = 'BAS5';
constexpr OSType kScCompiledStructureType = 'BASY';

std::string ScTypeName(ResType type) {
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

// The form "ConvertDatabase": accepted by the daemon only when the setting
// says so, since the structure cannot go back to older versions.
bool ScAskToConvert(const std::string& colonPath) {
  const bool allowed = shell::ServerSettingOr(kConvertStructureSetting, "no") == "yes";
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.label = "confirm";
  q.source = "ConvertDatabase";
  q.texts = {"convert the structure " + colonPath + " to the current format"};
  q.defaultItem = 1;
  q.cancelItem = 2;
  q.destroysData = !allowed;
  const platform::Answer answer = platform::Ask(q);
  const bool accepted = !platform::IsCancelAnswer(q, answer) && answer.item == q.defaultItem;
  platform::Logf(platform::LogLevel::kInfo,
                 "converting the structure %s: %s; set %s = %s in the server's settings to %s",
                 colonPath.c_str(), accepted ? "accepted" : "declined", kConvertStructureSetting,
                 accepted ? "no" : "yes", accepted ? "decline" : "accept");
  return accepted;
}

Bytes ScBytes(Handle h) {
  if (h == nullptr || *h == nullptr) return {};
  return Bytes(reinterpret_cast<const UInt8*>(*h),
               reinterpret_cast<const UInt8*>(*h) + GetHandleSize(h));
}

// Puts the bytes in place of the resource's, recorded as changed for the
// write-back.
OSErr ScReplace(Handle data, const Bytes& bytes) {
  SetHandleSize(data, Size(bytes.size()));
  if (const OSErr err = MemError(); err != noErr) return err;
  if (!bytes.empty()) std::memcpy(*data, bytes.data(), bytes.size());
  ChangedPseudoResource(data);
  return PseudoResError();
}

OSErr ScAdd(ResType type, SInt16 id, const Bytes& bytes) {
  Handle data = NewHandle(Size(bytes.size()));
  if (data == nullptr) return MemError();
  if (!bytes.empty()) std::memcpy(*data, bytes.data(), bytes.size());
  AddPseudoResource(data, type, id);
  return PseudoResError();
}

void ScNoteClamped(ResType type, SInt16 id) {
  platform::Logf(platform::LogLevel::kWarning,
                 "the structure's '%s' %d claims more records than it holds: only those it holds "
                 "were converted",
                 ScTypeName(type).c_str(), int(id));
}

// The ids of a type in the current structure file.
std::vector<SInt16> ScIds(ResType type) {
  CPseudoResFile* file = FindPseudoResFile(CurPseudoResFile());
  return file ? file->GetResourceIds(type) : std::vector<SInt16>{};
}

// Rewrites every resource of the type with the converter.
template <typename Convert>
OSErr ScConvertEvery(ResType type, Convert convert) {
  for (SInt16 id : ScIds(type)) {
    Handle data = Get1PseudoResource(type, id);
    if (data == nullptr) return PseudoResError() != noErr ? PseudoResError() : OSErr(-5);
    const Converted c = convert(ScBytes(data));
    if (c.clamped) ScNoteClamped(type, id);
    if (const OSErr err = ScReplace(data, c.bytes); err != noErr) return err;
  }
  return noErr;
}

// The structure's resource file of the older kind: 'INQ7' 0 leaves it and a
// copy of the application's 'INQ7' 1 becomes the structure's 'INQ7' 0.
void ScMoveInfoResource(SInt16 resourceFile) {
  const SInt16 saved = CurResFile();
  UseResFile(resourceFile);
  if (Handle old = Get1Resource('INQ7', 0)) {
    RemoveResource(old);
    DisposeHandle(old);
    UpdateResFile(resourceFile);
  }
  Bytes info;
  if (shell::AppGlobals().applicationResFile > 0) {
    UseResFile(shell::AppGlobals().applicationResFile);
    info = ScBytes(Get1Resource('INQ7', 1));
  }
  UseResFile(saved);
  if (info.empty()) return;
  RemovePseudoResourceById('INQ7', 0, true);
  IgnoreError(ScAdd('INQ7', 0, info), "the information resource is descriptive only");
}

// Steps of the older record: the typed preparation and the new 'PRQ7' 0.
OSErr ScConvertOlderPrefs(bool typed) {
  Handle old = Get1PseudoResource('PRQ7', 0);
  Bytes record = ScBytes(old);
  if (typed) {
    // The old menu bars, when they are converted at the opening, count on
    // the number the record held.
    MenuBarCount() = olderlayouts::PrepareTypedOlderPrefsFor(
        &record, Get1PseudoResource('PRQ7', 1) != nullptr, ScBytes(Get1PseudoResource('PAQ7', 0)));
  }
  const Converted c = olderlayouts::ConvertOlderPrefs(record);
  if (c.clamped) ScNoteClamped('PRQ7', 0);
  if (old != nullptr) return ScReplace(old, c.bytes);
  return ScAdd('PRQ7', 0, c.bytes);
}

// Each field's 'FiQ7' companion loses its first byte, once: several tables
// name the same companion ids, and stripping one again would eat its data.
OSErr ScStripCompanions(SInt16 fields, std::set<SInt16>* stripped) {
  for (SInt16 j = 1; j <= fields; ++j) {
    if (!stripped->insert(j).second) continue;
    Handle companion = Get1PseudoResource('FiQ7', j);
    if (companion == nullptr) continue;
    Bytes bytes = ScBytes(companion);
    if (bytes.empty()) continue;
    bytes.erase(bytes.begin());
    if (const OSErr err = ScReplace(companion, bytes); err != noErr) return err;
  }
  return noErr;
}

OSErr ScConvertTables() {
  std::set<SInt16> stripped;
  for (SInt16 id : ScIds('FIQ7')) {
    Handle data = Get1PseudoResource('FIQ7', id);
    if (data == nullptr) return PseudoResError() != noErr ? PseudoResError() : OSErr(-5);
    const Converted c = olderlayouts::ConvertOlderTableStructure(ScBytes(data));
    if (c.clamped) ScNoteClamped('FIQ7', id);
    if (const OSErr err = ScReplace(data, c.bytes); err != noErr) return err;
    const SInt16 fields = SInt16((c.bytes[0] << 8) | c.bytes[1]);
    if (const OSErr err = ScStripCompanions(fields, &stripped); err != noErr) return err;
  }
  return noErr;
}

OSErr ScConvertMethods() {
  for (SInt16 id : ScIds('CCQ7'))
    if (const OSErr err = CurrentConversionLanguageHooks().convertOlderMethod(id); err != noErr)
      return err;
  return noErr;
}

OSErr ScConvertSingle(ResType type, Converted (*convert)(const Bytes&)) {
  Handle data = Get1PseudoResource(type, 0);
  if (data == nullptr) return noErr;
  const Converted c = convert(ScBytes(data));
  if (c.clamped) ScNoteClamped(type, 0);
  return ScReplace(data, c.bytes);
}

OSErr ScConvertTableNames() {
  Handle names = Get1PseudoResource('WNQ7', 0);
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  if (names == nullptr) return noErr;
  const SInt32 tables = prefs && GetHandleSize(prefs) >= 2
                            ? SInt16((UInt8((*prefs)[0]) << 8) | UInt8((*prefs)[1]))
                            : 0;
  const Converted c = olderlayouts::ConvertOlderTableNames(ScBytes(names), tables);
  if (c.clamped) ScNoteClamped('WNQ7', 0);
  return ScReplace(names, c.bytes);
}

// 'PAQ7' 0 and 1 from the older key to the resource key, which the loader
// uses for every structure of the current format.
OSErr ScRescrambleUsers() {
  for (SInt16 id : {SInt16(0), SInt16(1)}) {
    Handle data = Get1PseudoResource('PAQ7', id);
    if (data == nullptr) continue;
    if (const OSErr err = ScReplace(data, olderlayouts::RescrambleOlderUsers(ScBytes(data)));
        err != noErr)
      return err;
  }
  return noErr;
}

// Steps 8 to 16 on the current structure file, in memory; the caller
// writes them back at once.
OSErr ScRewrite(bool olderKind, bool typed, SInt16 resourceFile) {
  OSErr err = noErr;
  if (olderKind) {
    ScMoveInfoResource(resourceFile);
    err = ScConvertOlderPrefs(typed);
  }
  if (err == noErr) {
    Handle prefs = Get1PseudoResource('PRQ7', 0);
    if (prefs == nullptr) return PseudoResError() != noErr ? PseudoResError() : OSErr(-5);
    Bytes bytes = ScBytes(prefs);
    olderlayouts::SetConvertedPrefsOptions(&bytes);
    err = ScReplace(prefs, bytes);
  }
  if (err == noErr) err = ScConvertTables();
  if (err == noErr) err = ScConvertEvery('TFQ7', olderlayouts::ConvertOlderFormList);
  if (err == noErr) err = ScConvertMethods();
  if (err == noErr) err = ScConvertSingle('TPQ7', olderlayouts::ConvertOlderProjectMethods);
  if (err == noErr) err = ScConvertTableNames();
  if (err == noErr) err = ScConvertEvery('MENQ', olderlayouts::ConvertOlderMenu);
  if (err == noErr) err = ScRescrambleUsers();
  if (err == noErr) {
    Handle prefs = Get1PseudoResource('PRQ7', 0);
    if (prefs == nullptr) return PseudoResError() != noErr ? PseudoResError() : OSErr(-5);
    (*prefs)[4] = char(kStructureFormatVersion);
    ChangedPseudoResource(prefs);
    err = PseudoResError();
  }
  return err;
}

}  // namespace

SInt16 ConvertStructure(const std::string& colonPath, bool olderKind) {
  LastFileError() = noErr;
  SInt16 structureFile = 0;
  SInt16 resourceFile = -1;
  // A refusal leaves the file as it was: nothing was changed in memory yet,
  // and the older file is closed without its closing header.
  auto refuse = [&](OSErr code) -> SInt16 {
    if (resourceFile != -1) CloseResFile(resourceFile);
    if (structureFile != 0) {
      if (CPseudoResFile* file = FindPseudoResFile(structureFile)) file->SetWriteBack(false);
      ClosePseudoResFile(structureFile, false);
    }
    LastFileError() = code;
    return 0;
  };
  if (CurrentConversionLanguageHooks().convertOlderMethod == nullptr) {
    platform::Log(platform::LogLevel::kError,
                  "the structure's methods cannot be converted by this server: the structure "
                  "is not converted");
    return refuse(kConversionRefused);
  }
  // 1. The older typed structures.
  FSRef ref;
  bool typed = false;
  if (olderKind && FSMakeRefFromColonPath(colonPath, &ref) == noErr) {
    FSCatalogInfo info;
    if (FSGetCatalogInfo(ref, &info) == noErr)
      typed = olderlayouts::IsTypedOlderFileType(info.fileType);
  }
  // 2. The users' authority. The older kind converts before the security
  // provider is installed, where no token can be given: its users are
  // checked with the rest, and the Designer's token is given after the
  // reopening.
  if (!olderKind && OlderUsersAndGroupsAreSound()) {
    if (!StructurePairingServices().ensureToken()) {
      shell::ShowApplicationNote(kScChangeTexts, 22);
      return refuse(kConversionRefused);
    }
    if (!StructurePairingServices().userIsDesignerOrAdmin()) {
      shell::ShowApplicationNote(kScChangeTexts, 23);
      return refuse(kConversionRefused);
    }
  }
  // 3. Agreement.
  if (!ScAskToConvert(colonPath)) return refuse(kConversionRefused);
  // 4. The older file and its resource file.
  if (olderKind) {
    structureFile = OpenOldPseudoResFile(colonPath);
    if (structureFile == 0) {
      const OSErr err = PseudoResError();
      LastFileError() = err != noErr ? err : OSErr(-1);
      return -1;
    }
    UsePseudoResFile(structureFile);
    FSRef companion;
    OSErr err = ReplaceFileExtension(ref, "RSR", &companion);
    if (err == noErr) {
      resourceFile =
          OpenResourceFileSpec(companion, IsFileForkReadOnly(companion) ? fsRdPerm : fsRdWrPerm);
      if (resourceFile == -1) err = ResError();
    }
    if (resourceFile == -1) {
      platform::Logf(platform::LogLevel::kError,
                     "the resource file %s of the structure cannot be opened (error %d): the "
                     "structure is not converted",
                     companion.posixPath.c_str(), int(err));
      return refuse(err != noErr ? err : kConversionRefused);
    }
  }
  // 5. The structure must take writes.
  const CPseudoResFile* file = FindPseudoResFile(CurPseudoResFile());
  if (file == nullptr || !file->IsWritable()) {
    shell::ShowApplicationNote(kScOpeningTexts, 6);
    return refuse(kConversionRefused);
  }
  // 6. Compiled structures cannot be converted.
  if (IsStructureCompiled()) {
    shell::ShowApplicationNote(kScOpeningTexts, 5);
    return refuse(kConversionRefused);
  }
  // 7. The verification.
  if (!ConfirmConversion()) return refuse(kConversionRefused);
  // 8 to 16.
  const SInt16 current = CurPseudoResFile();
  OSErr err = ScRewrite(olderKind, typed, resourceFile);
  if (err == noErr) {
    UpdatePseudoResFile(current);
    err = PseudoResError();
  }
  if (err == noErr) err = FlushVolumes();
  if (err != noErr) {
    platform::Logf(platform::LogLevel::kError,
                   "the structure %s could not be converted (error %d); it is left as it was",
                   colonPath.c_str(), int(err));
    // Nothing of the half-done rewrite may reach the file: the structure
    // is closed by the failed opening without its write-back.
    if (!olderKind)
      if (CPseudoResFile* open = FindPseudoResFile(current)) open->SetWriteBack(false);
    return refuse(err);
  }
  if (olderKind) {
    CloseResFile(resourceFile);
    ClosePseudoResFile(structureFile, true);
    if (typed) {
      StructureConvertedFromTyped() = true;
      FSCatalogInfo info;
      if (FSGetCatalogInfo(ref, &info) == noErr)
        IgnoreError(FSSetFinderInfo(ref, kScStructureType, kScTypedCreator, info.finderFlags),
                    "the type is set again by the opening");
    }
  }
  ResetOldStructureRule();
  LastFileError() = noErr;
  platform::Logf(platform::LogLevel::kInfo, "the structure %s was converted to the current format",
                 colonPath.c_str());
  return 0;
}

void SetConvertedStructureFileType(const std::string& colonPath) {
  FSRef ref;
  FSCatalogInfo info;
  if (FSMakeRefFromColonPath(colonPath, &ref) != noErr || FSGetCatalogInfo(ref, &info) != noErr)
    return;
  const OSType type = IsStructureCompiled() ? kScCompiledStructureType : kScStructureType;
  IgnoreError(FSSetFinderInfo(ref, type, kScCreator, info.finderFlags),
              "the file type only tags the file; the structure opens without it");
}

OSErr ConvertOlderKindStructure(const std::string& colonPath) {
  const SInt16 result = ConvertStructure(colonPath, true);
  if (result != 0) return result;
  if (const OSErr err = LastFileError(); err != noErr) return err;
  SetConvertedStructureFileType(colonPath);
  return noErr;
}

#include "engine/structure/DatabaseOpening.h"

#include <cstring>
#include <string>

#include "engine/data/DataResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/StructureUpgrade.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StringLists.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "shell/SchedulerSettings.h"
#include "shell/ServerSettings.h"

namespace {

constexpr SInt16 kOpeningCheckTexts = 400;
constexpr SInt16 kStructureChangeTexts = 1012;
constexpr UInt8 kConfirmBeforeUseBit = 0x10;
constexpr UInt8 kConvertedFormat = 9;
constexpr OSType kStructureCreator = 'Q706';
constexpr Size kDatabaseMethodIdsBytes = 20;
constexpr Size kShortestChoiceListTable = 10;
constexpr Size kNewChoiceListTableBytes = 50;

std::string OpeningCheckText(SInt16 list, SInt16 item) {
  Str255 text{};
  const SInt16 saved = CurResFile();
  if (shell::AppGlobals().applicationResFile > 0)
    UseResFile(shell::AppGlobals().applicationResFile);
  GetIndStringText(text, list, item);
  UseResFile(saved);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void OpeningCheckAlert(SInt16 list, SInt16 item) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "note";
  q.source = "STR# " + std::to_string(list) + " item " + std::to_string(item);
  q.texts = {OpeningCheckText(list, item)};
  IgnoreStatus(platform::Ask(q).result, "a note has only its OK button");
}

// STR# 400 item 9: the structure asks to be confirmed before its first use.
bool ConfirmStructureBeforeUse() {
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
  const bool accepted = !platform::IsCancelAnswer(q, answer) && answer.item == q.defaultItem;
  platform::Logf(platform::LogLevel::kInfo,
                 "confirming the structure before use: %s; set %s = %s in the server's settings "
                 "to %s",
                 accepted ? "accepted" : "declined", kConfirmStructureSetting,
                 accepted ? "no" : "yes", accepted ? "decline" : "accept");
  return accepted;
}

void SetStructureCreator() {
  FSRef ref;
  FSCatalogInfo info;
  if (FSMakeRefFromColonPath(OpenStructurePath(), &ref) != noErr ||
      FSGetCatalogInfo(ref, &info) != noErr || info.fileCreator == kStructureCreator)
    return;
  IgnoreError(FSSetFinderInfo(ref, info.fileType, kStructureCreator, info.finderFlags),
              "the creator only tags the file; the structure opens without it");
}

// 'Look' 128 of a current structure: one byte, 5 when it was missing.
void EnsureStructureLook() {
  if (Get1PseudoResource('Look', 128) != nullptr) return;
  Handle look = NewHandle(1);
  if (!look) return;
  **look = 5;
  AddPseudoResource(look, 'Look', 128);
  IgnoreError(SaveStructureObject(look, false),
              "the look is a default; the structure opens without it");
}

OSErr CheckCurrentFormat(Handle prefs) {
  const Size size = GetHandleSize(prefs);
  if (size >= 2) {
    Handle writer = Get1PseudoResource('XXQ7', 256);
    const UInt16 version =
        writer && GetHandleSize(writer) >= 2 ? platform::ReadBE16(*writer) : UInt16(0);
    if (version != 0 && version <= kNewestRefusedWriterVersion) {
      OpeningCheckAlert(kOpeningCheckTexts, 17);
      return kOpenRefusedReported;
    }
  }
  if (size > kPrOptions3 && ((*prefs)[kPrOptions3] & kConfirmBeforeUseBit) != 0) {
    if (!ConfirmStructureBeforeUse()) return kOpenRefusedReported;
    (*prefs)[kPrOptions3] = char((*prefs)[kPrOptions3] & ~kConfirmBeforeUseBit);
    if (const OSErr err = SaveStructureObject(prefs, true); err != noErr) return err;
    SetStructureCreator();
  }
  EnsureStructureLook();
  StructurePairingServices().ensureToken();
  return noErr;
}

OSErr UpgradeOlderFormat(bool* upgraded) {
  PairingServices& s = StructurePairingServices();
  const bool token = s.ensureToken();
  const bool entitled = s.userIsDesignerOrAdmin();
  if (!token || !entitled) {
    if (!entitled) OpeningCheckAlert(kStructureChangeTexts, 23);
    return kOpenRefusedReported;
  }
  if (UpgradeStructure(false) != noErr) return kOpenRefusedReported;
  *upgraded = true;
  return noErr;
}

}  // namespace

OSErr CheckStructureNotProtected() {
  Handle h = Get1PseudoResource('CPRO', 0);
  return h != nullptr ? OSErr(-1) : OSErr(noErr);
}

OSErr CheckStructureVersionRange() {
  Handle range = Get1PseudoResource('VEQ7', 128);
  if (range == nullptr) {
    AUseRsrcFile use(2);
    if (use.RefNum() != -1) range = Get1Resource('VEQ7', 128);
  }
  if (range == nullptr || GetHandleSize(range) < 4) return noErr;
  const UInt16 lowest = platform::ReadBE16(*range);
  const UInt16 highest = platform::ReadBE16(*range + 2);
  if (kStructureApplicationVersion >= lowest && kStructureApplicationVersion <= highest)
    return noErr;
  OpeningCheckAlert(kOpeningCheckTexts, 10);
  return kOpenVersionRefused;
}

OSErr CheckStructureFormat(bool* upgraded) {
  *upgraded = false;
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  if (prefs == nullptr || GetHandleSize(prefs) <= kPrFormatVersion) {
    OpeningCheckAlert(kOpeningCheckTexts, 1);
    return kOpenRefusedReported;
  }
  const UInt8 format = UInt8((*prefs)[kPrFormatVersion]);
  OSErr err = noErr;
  if (format == kConvertedFormat) {
    const CPseudoResFile* file = GetBaseFile();
    if (file == nullptr || !file->IsWritable()) {
      OpeningCheckAlert(kOpeningCheckTexts, 3);
      return kOpenCannotConvert;
    }
    // Structures of format 9 are converted by a step of its own, which this
    // server does not have yet.
    platform::Log(platform::LogLevel::kError,
                  "the structure is of format 9, which this server cannot convert yet");
    return kOpenVersionRefused;
  }
  if (format == kStructureFormatVersion)
    err = CheckCurrentFormat(prefs);
  else
    err = UpgradeOlderFormat(upgraded);
  if (err != noErr) return err;
  prefs = Get1PseudoResource('PRQ7', 0);
  if (prefs == nullptr || GetHandleSize(prefs) < kPrSignature + 2 ||
      SInt16(platform::ReadBE16(*prefs + kPrSignature)) != kStructurePrefsSignature)
    return kErrDamagedTableStructure;
  return noErr;
}

namespace {

// Adds `bytes` as the structure's (type, id), replacing what was there.
void AddOpeningDefault(ResType type, SInt16 id, Handle bytes, Handle replaced) {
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
  Handle grown = NewHandle(kDatabaseMethodIdsBytes);
  if (!grown) return;
  // The entries kept whole stay; the rest, a cut one included, are none.
  const Size kept = size / 2 * 2;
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
  EnsureInterfaceLook();
  // Missing settings come back as preset 1, which is written back.
  IgnoreError(shell::LoadSchedulerSettings(),
              "unreadable settings were replaced by preset 1 and written back");
  if (ReadFontSettings() != noErr)
    IgnoreError(WriteFontSettings(), "the fonts in use stay; only the stored copy is missing");
}

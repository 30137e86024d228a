#include "engine/structure/ConversionCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/ConversionReportFile.h"
#include "engine/structure/OlderLayouts.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureUpgrade.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleBuffer.h"
#include "framework/system/VFile.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "shell/InitApplication.h"
#include "shell/Progress.h"

namespace {

constexpr OSType kOlderStructureTag = 'DDUU';
constexpr SInt64 kStructureHeaderBytes = 20;
constexpr SInt32 kOlderTypeEntryBytes = 16;
constexpr SInt32 kTypeEntryBytes = 20;

// Whether a type list of `length` bytes walks whole with entries of
// `entryBytes`: the count, then per type its entry count, the type and the
// entries, ending exactly at the length.
bool TypeListWalksWhole(const std::vector<UInt8>& list, SInt64 length, SInt32 entryBytes) {
  if (length < 2 || SInt64(list.size()) < length) return false;
  const SInt16 types = SInt16(platform::ReadBE16(list.data()));
  if (types < 0) return false;
  SInt64 at = 2;
  for (SInt16 t = 0; t < types; ++t) {
    if (at + 6 > length) return false;
    const SInt16 entries = SInt16(platform::ReadBE16(list.data() + at));
    if (entries < 0) return false;
    at += 6 + SInt64(entries) * entryBytes;
    if (at > length) return false;
  }
  return at == length;
}

// Old layouts, as the previous generation stored them.
// 'PRQ7' 0 of the older file kind: the table count at 0, the 'FIQ7' id of
// table t at 12 + 2t; at least 1,066 bytes, and a count above 100 would
// reach the signature at 214.
constexpr SInt32 kCcOldPrefsLeast = 1066;
constexpr SInt32 kCcOldPrefsTableIds = 12;
constexpr SInt32 kCcOldPrefsMostTables = 100;
// 'FIQ7': a 24-byte header (the 'TFQ7' id at 4) and 46-byte fields (the name
// in 16 bytes, the type at 16, a subtable's 'FIQ7' id at 30), stored with
// one spare field record.
constexpr SInt32 kCcOldTableHead = 24;
constexpr SInt32 kCcOldTableFormList = 4;
constexpr SInt32 kCcOldFieldSize = 46;
constexpr SInt32 kCcOldFieldType = 16;
constexpr SInt32 kCcOldFieldSubtableId = 30;
// 'WNQ7' 0: 16 bytes a table.
constexpr SInt32 kCcOldTableNameSize = 16;
// 'TFQ7': int16 count and two more words, then 254-byte entries (the name
// in 16 bytes, the form id at 16).
constexpr SInt32 kCcOldFormListHead = 6;
constexpr SInt32 kCcOldFormEntrySize = 254;
constexpr SInt32 kCcOldFormEntryId = 16;
// 'TPQ7' 0: 28-byte entries (the name in 16 bytes, the 'CCQ7' id at 16).
constexpr SInt32 kCcOldMethodEntrySize = 28;
constexpr SInt32 kCcOldMethodEntryId = 16;
// 'MENQ': int16 item count, the title at 2, a 24-byte header, 70-byte items.
constexpr SInt32 kCcOldMenuHead = 24;
constexpr SInt32 kCcOldMenuTitle = 2;
constexpr SInt32 kCcOldMenuItemSize = 70;
// Names of the old layouts take 16 bytes.
constexpr SInt32 kCcOldNameMost = 15;
// 'FON#': int16 count, then per font an int16 number and a name whose
// record takes (length div 2) x 2 + 4 bytes.
constexpr SInt32 kCcFontNameMost = 55;

constexpr ResType kCcPrefsType = 'PRQ7';
constexpr ResType kCcTableType = 'FIQ7';
constexpr ResType kCcNamesType = 'WNQ7';
constexpr ResType kCcFormListType = 'TFQ7';
constexpr ResType kCcFormType = 'FOQ7';
constexpr ResType kCcFontListType = 'FON#';
constexpr ResType kCcMethodListType = 'TPQ7';
constexpr ResType kCcMethodType = 'CCQ7';
constexpr ResType kCcMenuType = 'MENQ';
constexpr ResType kCcChoiceListType = 'ENQ7';
constexpr ResType kCcUsersType = 'PAQ7';

using CcBytes = std::vector<UInt8>;

CcBytes CcBytesOf(Handle h) {
  if (h == nullptr || *h == nullptr) return {};
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  return CcBytes(p, p + GetHandleSize(h));
}

// An int16 inside the bytes; 0 past their end.
SInt16 CcWord(const CcBytes& b, SInt64 at) {
  return at >= 0 && at + 2 <= SInt64(b.size()) ? SInt16(platform::ReadBE16(&b[size_t(at)])) : 0;
}

// A length-prefixed name of a field of `room` bytes, cut to the field.
std::string CcName(const CcBytes& b, SInt64 at, SInt32 room) {
  if (at < 0 || at >= SInt64(b.size())) return {};
  const SInt64 most = std::min<SInt64>(room - 1, SInt64(b.size()) - at - 1);
  const SInt64 length = std::min<SInt64>(b[size_t(at)], most);
  return std::string(reinterpret_cast<const char*>(&b[size_t(at) + 1]), size_t(length));
}

// Records of `size` bytes after `head` bytes that the bytes hold whole, of
// the `count` claimed (a negative count holds none).
SInt64 CcRecordsHeld(const CcBytes& b, SInt64 head, SInt64 size, SInt64 count) {
  if (count <= 0 || SInt64(b.size()) < head) return 0;
  return std::min<SInt64>(count, (SInt64(b.size()) - head) / size);
}

bool CcFontListIsSound(const CcBytes& b) {
  if (b.size() < 2) return false;
  const SInt16 count = CcWord(b, 0);
  if (count < 0) return false;
  SInt64 at = 2;
  for (SInt32 i = 0; i < count; ++i) {
    if (at + 3 > SInt64(b.size())) return false;
    const SInt32 length = b[size_t(at + 2)];
    if (length > kCcFontNameMost) return false;
    at += SInt64(length / 2) * 2 + 4;
  }
  return at == SInt64(b.size());
}

// The older users stream: int16 user count, int16 group count, 96-byte
// users, then per group its int16 prefix and a 36 + 2n-byte record whose
// count at +32 is the prefix; nothing after the last group. Without users
// nothing else is looked at. Missing: not sound; 0 bytes: an empty list.
bool CcOlderUsersContentIsSound(Handle stored) {
  if (stored == nullptr) return false;
  CcBytes copy = CcBytesOf(stored);
  if (copy.empty()) return true;
  ScrambleBytes(copy.data(), SInt32(copy.size()), OlderUsersResourceScrambleKey());
  if (copy.size() < 4) return false;
  const SInt16 users = CcWord(copy, 0);
  const SInt16 groups = CcWord(copy, 2);
  if (users < 0 || groups < 0) return false;
  if (users == 0) return true;
  // The loader's reader walks the same form and refuses a group whose two
  // counts differ; what it leaves unread is the check's own.
  Handle h = NewHandle(Size(copy.size()));
  if (h == nullptr) return false;
  std::copy(copy.begin(), copy.end(), reinterpret_cast<UInt8*>(*h));
  HandleBuffer buffer;
  AttachHandleBuffer(&buffer, 0, h);
  UserGroupTable read;
  const OSErr err = ReadUsersAndGroupsStream(&buffer, &read);
  const bool whole = err == noErr && buffer.position == buffer.length;
  FreeUserGroupTable(&read);
  DisposeHandleBuffer(&buffer);
  return whole;
}

void CcPascal(Str255 out, const std::string& text) {
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::copy_n(text.begin(), out[0], out + 1);
}

CPseudoResFile* CcStructureFile() { return FindPseudoResFile(CurPseudoResFile()); }

Handle CcLoad(CPseudoResFile* file, ResType type, SInt16 id) {
  return file ? file->GetResource(type, id, true) : nullptr;
}

// The verification's state: the report, the progress and the names met.
bool CcIsTyped(const CPseudoResFile* file) {
  FSRef ref;
  FSCatalogInfo info;
  return FSMakeRefFromColonPath(file->Path(), &ref) == noErr &&
         FSGetCatalogInfo(ref, &info) == noErr && olderlayouts::IsTypedOlderFileType(info.fileType);
}

class CcVerifier {
 public:
  CcVerifier(CPseudoResFile* file, OlderStructureKind kind) : file_(file), kind_(kind) {}

  ConversionReport Run() {
    if (file_ == nullptr) {
      Add(kReportTableListItem, 0, {});
      return report_;
    }
    maximum_ = 2 * Count(kCcMethodType) + Count(kCcTableType) + Count(kCcFormListType) +
               Count(kCcFormType) + Count(kCcMenuType) + Count(kCcChoiceListType);
    Str255 message = {0};
    CcPascal(message, shell::ApplicationStringText(kConversionTexts, kConversionProgressItem));
    shell::InterruptFlag = 0;
    shell::BeginProgress(message, 0, 0, 255);
    CheckTables();
    if (!report_.aborted) CheckForms();
    if (!report_.aborted) CheckMethods();
    if (!report_.aborted) CheckMenusAndChoiceLists();
    if (!report_.aborted) CheckUsers();
    shell::EndProgress();
    // The stop was for the check: the conversion that may follow is asked on
    // its own.
    shell::InterruptFlag = 0;
    return std::move(report_);
  }

 private:
  SInt32 Count(ResType type) { return SInt32(Ids(type).size()); }
  std::vector<SInt16> Ids(ResType type) {
    std::vector<SInt16> ids = file_->GetResourceIds(type);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  bool Has(ResType type, SInt16 id) { return file_->GetResourceSize(type, id) >= 0; }
  std::string ResourceName(ResType type, SInt16 id) {
    Str255 name = {0};
    if (!file_->GetResourceName(type, id, name)) return {};
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }

  void Add(SInt16 item, SInt32 number, std::string name) {
    report_.lines.push_back({item, number, std::move(name)});
  }

  // One item of the progress; false (with the report's stop line) once an
  // abort was asked.
  bool Step() {
    if (report_.aborted) return false;
    ++done_;
    shell::UpdateProgress(std::min(done_, maximum_), maximum_, 0);
    if (shell::InterruptFlag == 0) return true;
    report_.aborted = true;
    Add(kReportStoppedItem, 0, {});
    return false;
  }

  // 'PRQ7' 0's table list: the 'FIQ7' ids of the tables it holds.
  std::vector<SInt16> TableIds() {
    Handle prefs = CcLoad(file_, kCcPrefsType, 0);
    if (prefs == nullptr) {
      Add(kReportTableListItem, 0, {});
      return {};
    }
    CcBytes b = CcBytesOf(prefs);
    // A typed older file scrambled the record with its first user's
    // password: read it as the conversion will, once prepared.
    if (kind_ == OlderStructureKind::kOlderFile && CcIsTyped(file_))
      olderlayouts::PrepareTypedOlderPrefsFor(&b, CcLoad(file_, kCcPrefsType, 1) != nullptr,
                                              CcBytesOf(CcLoad(file_, 'PAQ7', 0)));
    const SInt32 claimed = CcWord(b, 0);
    std::vector<SInt16> ids;
    if (kind_ == OlderStructureKind::kOlderFile) {
      // Per-table bytes past the record's end read as 0, as the converter
      // takes them.
      if (SInt64(b.size()) < kCcOldPrefsLeast || claimed < 0 || claimed > kCcOldPrefsMostTables)
        Add(kReportTableListItem, claimed, {});
      const SInt32 n = std::clamp<SInt32>(claimed, 0, kCcOldPrefsMostTables);
      for (SInt32 t = 1; t <= n; ++t) ids.push_back(CcWord(b, kCcOldPrefsTableIds + 2 * t));
      return ids;
    }
    SInt32 n = TableListCount(b.data(), SInt64(b.size()));
    if (n < 0) {
      Add(kReportTableListItem, claimed, {});
      n = SInt32(CcRecordsHeld(b, kStructurePrefsHeaderSize, kTableListEntrySize, claimed));
    }
    for (SInt32 t = 1; t <= n; ++t) ids.push_back(CcWord(b, TableListEntryOffset(t)));
    return ids;
  }

  std::vector<std::string> TableNames(SInt32 tables) {
    Handle names = CcLoad(file_, kCcNamesType, 0);
    const CcBytes b = CcBytesOf(names);
    const SInt64 held = CcRecordsHeld(b, 0, kCcOldTableNameSize, tables);
    if (names == nullptr || held < tables) Add(kReportTableNamesItem, SInt32(held + 1), {});
    std::vector<std::string> out(static_cast<size_t>(tables));
    for (SInt64 t = 0; t < held; ++t)
      out[size_t(t)] = CcName(b, t * kCcOldTableNameSize, kCcOldTableNameSize);
    return out;
  }

  void CheckTables() {
    const std::vector<SInt16> ids = TableIds();
    const std::vector<std::string> names = TableNames(SInt32(ids.size()));
    for (size_t t = 0; t < ids.size() && !report_.aborted; ++t)
      CheckTable(ids[t], SInt32(t + 1), names[t], names[t], 0);
    // Every 'FIQ7' is converted, named by a table or not: those no table
    // reaches are reported by their id.
    for (SInt16 id : Ids(kCcTableType)) {
      if (report_.aborted) return;
      if (checkedTables_.count(id) == 0) CheckTable(id, id, {}, {}, 0);
    }
  }

  // The 'FIQ7' of a table or subtable: 70 + 46 x fields bytes, then its
  // subtables the same way. `path` holds the ids above it: a subtable that
  // leads back to one of them could never be loaded.
  void CheckTable(SInt16 id, SInt32 number, const std::string& table, const std::string& label,
                  SInt32 depth) {
    if (std::find(path_.begin(), path_.end(), id) != path_.end() || depth > kMaxSubtableDepth) {
      Add(kReportTableItem, number, label);
      return;
    }
    if (!checkedTables_.insert(id).second) return;
    if (!Step()) return;
    Handle h = CcLoad(file_, kCcTableType, id);
    if (h == nullptr) {
      Add(kReportTableItem, number, label);
      return;
    }
    const CcBytes b = CcBytesOf(h);
    const SInt32 fields = b.size() >= 2 ? CcWord(b, 0) : -1;
    if (fields < 0 || fields > kMaxFieldsPerTable ||
        SInt64(b.size()) != kCcOldTableHead + kCcOldFieldSize * (SInt64(fields) + 1))
      Add(kReportTableItem, number, label);
    if (depth == 0) formListTables_.emplace(CcWord(b, kCcOldTableFormList), table);
    const SInt64 held = CcRecordsHeld(b, kCcOldTableHead, kCcOldFieldSize, fields);
    path_.push_back(id);
    for (SInt64 f = 0; f < held && !report_.aborted; ++f) {
      const SInt64 at = kCcOldTableHead + kCcOldFieldSize * f;
      if (b[size_t(at + kCcOldFieldType)] != kFieldSubtable) continue;
      const std::string field = CcName(b, at, kCcOldNameMost + 1);
      CheckTable(CcWord(b, at + kCcOldFieldSubtableId), number, table, "[" + table + "]" + field,
                 depth + 1);
    }
    path_.pop_back();
  }

  void CheckForms() {
    for (SInt16 id : Ids(kCcFormListType)) {
      if (!Step()) return;
      const auto owner = formListTables_.find(id);
      const std::string table = owner != formListTables_.end() ? owner->second : std::string();
      Handle h = CcLoad(file_, kCcFormListType, id);
      const CcBytes b = CcBytesOf(h);
      const SInt32 count = b.size() >= 2 ? CcWord(b, 0) : -1;
      const SInt64 held = CcRecordsHeld(b, kCcOldFormListHead, kCcOldFormEntrySize, count);
      if (h == nullptr || SInt64(b.size()) < kCcOldFormListHead || count < 0 || held < count)
        Add(kReportFormListItem, id, table);
      for (SInt64 e = 0; e < held; ++e) {
        const SInt64 at = kCcOldFormListHead + kCcOldFormEntrySize * e;
        formNames_.emplace(CcWord(b, at + kCcOldFormEntryId), CcName(b, at, kCcOldNameMost + 1));
      }
    }
    // The object records of a form are not walked: forms are not rewritten
    // by the conversion, and every form that loads is accepted until the
    // form format is read here.
    for (SInt16 id : Ids(kCcFormType)) {
      if (!Step()) return;
      if (CcLoad(file_, kCcFormType, id) == nullptr) Add(kReportFormItem, id, FormName(id));
      if (!Has(kCcFontListType, id)) continue;
      Handle fonts = CcLoad(file_, kCcFontListType, id);
      if (fonts == nullptr || !CcFontListIsSound(CcBytesOf(fonts)))
        Add(kReportFontListItem, id, FormName(id));
    }
  }

  std::string FormName(SInt16 id) {
    const auto found = formNames_.find(id);
    return found != formNames_.end() ? found->second : ResourceName(kCcFormType, id);
  }

  std::string MethodName(SInt16 id) {
    if (const auto m = methodNames_.find(id); m != methodNames_.end()) return m->second;
    if (const auto f = formNames_.find(id); f != formNames_.end()) return f->second;
    return shell::ApplicationStringText(kConversionTexts, kReportUnnamedMethodItem);
  }

  void CheckMethods() {
    if (Handle list = CcLoad(file_, kCcMethodListType, 0)) {
      const CcBytes b = CcBytesOf(list);
      const SInt64 entries = SInt64(b.size()) / kCcOldMethodEntrySize;
      if (SInt64(b.size()) % kCcOldMethodEntrySize != 0)
        Add(kReportMethodListItem, SInt32(entries), {});
      for (SInt64 e = 0; e < entries; ++e) {
        if (!Step()) return;
        const SInt64 at = kCcOldMethodEntrySize * e;
        const SInt16 id = CcWord(b, at + kCcOldMethodEntryId);
        const std::string name = CcName(b, at, kCcOldNameMost + 1);
        methodNames_.emplace(id, name);
        if (!Has(kCcMethodType, id)) Add(kReportMethodItem, id, name);
      }
    }
    const auto sound = CurrentConversionLanguageHooks().olderMethodIsSound;
    for (SInt16 id : Ids(kCcMethodType)) {
      if (!Step()) return;
      Handle h = CcLoad(file_, kCcMethodType, id);
      if (h == nullptr || (sound != nullptr && !sound(h)))
        Add(kReportMethodItem, id, MethodName(id));
    }
  }

  void CheckMenusAndChoiceLists() {
    for (SInt16 id : Ids(kCcMenuType)) {
      if (!Step()) return;
      Handle h = CcLoad(file_, kCcMenuType, id);
      const CcBytes b = CcBytesOf(h);
      const SInt32 items = b.size() >= 2 ? CcWord(b, 0) : -1;
      const SInt64 held = CcRecordsHeld(b, kCcOldMenuHead, kCcOldMenuItemSize, items);
      if (h == nullptr || SInt64(b.size()) < kCcOldMenuHead || items < 0 || held < items)
        Add(kReportMenuItem, id,
            h != nullptr ? CcName(b, kCcOldMenuTitle, kCcOldNameMost + 1)
                         : ResourceName(kCcMenuType, id));
    }
    for (SInt16 id : Ids(kCcChoiceListType)) {
      if (!Step()) return;
      if (CcLoad(file_, kCcChoiceListType, id) == nullptr)
        Add(kReportChoiceListItem, id, ResourceName(kCcChoiceListType, id));
    }
  }

  void CheckUsers() {
    for (SInt16 id : {SInt16(0), SInt16(1)})
      if (!CcOlderUsersContentIsSound(CcLoad(file_, kCcUsersType, id)))
        Add(kReportUsersItem, id, {});
  }

  CPseudoResFile* file_;
  OlderStructureKind kind_;
  ConversionReport report_;
  SInt32 done_ = 0;
  SInt32 maximum_ = 0;
  std::set<SInt16> checkedTables_;
  std::vector<SInt16> path_;
  std::map<SInt16, std::string> formListTables_;  // 'TFQ7' id -> its table's name
  std::map<SInt16, std::string> formNames_;       // form id -> name
  std::map<SInt16, std::string> methodNames_;     // 'CCQ7' id -> project method name
};

// Appends the report to the file beside the structure: its lines, then a
// line of one space.
void CcWriteReportFile(CPseudoResFile* structure, const std::string& text) {
  if (!OpenConversionReport(structure)) return;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    WriteConversionReportLine(text.substr(start, end - start));
    start = end + 1;
  }
  WriteConversionReportLine(" ");
  CloseConversionReport();
}

// 'CvV6' 0 := the report, the file written back and the volumes flushed.
// An older-kind file is not written here: a write-back lays it out with the
// current type entries while its resources still hold the older layouts, and
// a crash before the conversion's own write would leave a file that no longer
// reads as older and is never converted. The conversion's one write at its
// end stores the report with everything else.
OSErr CcKeepReport(CPseudoResFile* structure, const std::string& text, bool writeBack) {
  Handle kept = NewHandle(Size(text.size()));
  if (kept == nullptr) return memFullErr;
  std::copy(text.begin(), text.end(), reinterpret_cast<char*>(*kept));
  if (!structure->AddResource(kept, kConversionReportType, 0)) {
    const OSErr err = PseudoResError();
    // Once its entry is made the file owns the data, even after a failure.
    SInt32 typeIndex = 0, entryIndex = 0;
    if (!structure->FindHandle(kept, &typeIndex, &entryIndex)) DisposeHandle(kept);
    return err;
  }
  if (!writeBack) return noErr;
  UpdatePseudoResFile(structure->RefNum());
  if (OSErr err = PseudoResError()) return err;
  return FlushVolumes();
}

}  // namespace

ConversionLanguageHooks& CurrentConversionLanguageHooks() {
  static ConversionLanguageHooks hooks;
  return hooks;
}

std::string ConversionReport::Text() const {
  std::string text;
  for (const ConversionReportLine& line : lines) {
    text += shell::ApplicationStringText(kConversionTexts, line.item);
    if (line.item != kReportStoppedItem) text += " " + std::to_string(line.number);
    if (!line.name.empty()) text += " " + line.name;
    text += '\n';
  }
  return text;
}

bool OlderUsersAndGroupsAreSound() {
  CPseudoResFile* file = CcStructureFile();
  return CcOlderUsersContentIsSound(CcLoad(file, kCcUsersType, 0)) &&
         CcOlderUsersContentIsSound(CcLoad(file, kCcUsersType, 1));
}

bool IsOlderKindStructure(const std::string& posixPath) {
  SInt16 file = 0;
  if (FSOpenFork(FSRef{posixPath}, fsRdPerm, &file) != noErr) return false;
  bool older = false;
  UInt8 header[kStructureHeaderBytes];
  SInt32 read = 0;
  SInt64 size = 0;
  if (FSGetForkSize(file, &size) == noErr &&
      FSReadFork(file, fsFromStart, 0, SInt32(sizeof header), header, &read) == noErr &&
      read == SInt32(sizeof header) && platform::ReadBE32(header) == kOlderStructureTag) {
    const SInt64 offset = platform::ReadBE32(header + 8);
    const SInt64 length = platform::ReadBE32(header + 16);
    if (length >= 2 && offset + length <= size) {
      std::vector<UInt8> list(static_cast<size_t>(length));
      if (FSReadFork(file, fsFromStart, offset, SInt32(length), list.data(), &read) == noErr &&
          read == SInt32(length))
        older = TypeListWalksWhole(list, length, kOlderTypeEntryBytes) &&
                !TypeListWalksWhole(list, length, kTypeEntryBytes);
    }
  }
  IgnoreError(FSCloseFork(file), "read only: nothing to lose");
  return older;
}

OlderStructureKind CurrentOlderStructureKind() {
  CPseudoResFile* file = CcStructureFile();
  FSRef ref;
  if (file != nullptr && FSMakeRefFromColonPath(file->Path(), &ref) == noErr &&
      IsOlderKindStructure(ref.posixPath))
    return OlderStructureKind::kOlderFile;
  return OlderStructureKind::kFormatNine;
}

ConversionReport VerifyOlderStructure(OlderStructureKind kind) {
  return CcVerifier(CcStructureFile(), kind).Run();
}

bool ConfirmConversion() { return ConfirmConversionOf(CurrentOlderStructureKind()); }

bool ConfirmConversionOf(OlderStructureKind kind) {
  CPseudoResFile* structure = CcStructureFile();
  const ConversionReport report = VerifyOlderStructure(kind);
  if (report.Empty()) return true;
  const std::string text = report.Text();
  if (structure == nullptr) {
    platform::Logf(platform::LogLevel::kError, "no structure to convert is open");
    return false;
  }
  platform::Logf(platform::LogLevel::kWarning, "the structure %s to be converted has problems:\n%s",
                 structure->Path().c_str(), text.c_str());
  CcWriteReportFile(structure, text);
  const SInt16 message = report.aborted ? kConversionAbortedItem : kConversionProblemsItem;
  if (!ConfirmStructureChange(shell::ApplicationStringText(kConversionTexts, message),
                              kConvertStructureSetting)) {
    shell::ShowApplicationNote(kConversionTexts, kConversionDeclinedItem);
    return false;
  }
  if (OSErr err = CcKeepReport(structure, text, kind != OlderStructureKind::kOlderFile)) {
    platform::Logf(platform::LogLevel::kError,
                   "the conversion report could not be kept in %s (error %d): not converted",
                   structure->Path().c_str(), int(err));
    return false;
  }
  return true;
}

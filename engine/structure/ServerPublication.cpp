/*
 * Reads and stores the settings under which a server is published, and the address lists that
 * allow or refuse clients. Names and the publish option pass between preference resources and the
 * dialog's settings; a name that reads as empty is replaced by a default, which is usually stored
 * at once. Address lists are kept as fixed-size entries and are unpacked either into C strings for
 * the network hook or into parallel rows for the dialog. A separate XML preferences document is
 * looked for once and then held in shared state.
 */
#include "engine/structure/ServerPublication.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/Memory.h"
#include "shell/AppFolders.h"

namespace {

PublicationHooks gPublicationHooks;

constexpr ResType kAddressListType = 'ALDN';
constexpr const char kDefaultServerPublicationName[] = "Q7 Server";
constexpr const char kStructureExtension[] = ".Q7B";
constexpr const char kEnginedServerPrefsName[] = "EnginedServer.xml";

// The held document keeps the file it was read from.
class EnginedServerPrefsFile : public VXmlPrefsFile {
 public:
  // The base class is initialised before the member, so file.get() is read while the parameter
  // still owns the file; the move comes after.
  explicit EnginedServerPrefsFile(std::unique_ptr<VFile> file)
      : VXmlPrefsFile(file.get()), fOwnedFile(std::move(file)) {}

 private:
  std::unique_ptr<VFile> fOwnedFile;
};

std::string PublicationText(ConstStringPtr s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The buffer must have room for the length byte and up to 255 characters. Longer text is cut,
// since one byte cannot hold a larger length, and no closing zero is written.
void SetPublicationText(StringPtr buffer, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  buffer[0] = UInt8(n);
  std::memcpy(buffer + 1, text.data(), n);
}

void StorePublicationName(ResType type, const std::string& text) {
  Str255 buffer;
  SetPublicationText(buffer, text);
  IgnoreError(WritePrefString(type, -1, buffer),
              "the name is answered either way; a read-only structure stores it another time");
}

// The open structure's file name, its extension and what follows dropped.
std::string StructureBaseName() {
  CPseudoResFile* base = GetBaseFile();
  if (!base) return {};
  const std::string& path = base->Path();
  // Keeps what follows the last colon, or the whole path when there is none.
  std::string name = path.substr(path.rfind(':') == std::string::npos ? 0 : path.rfind(':') + 1);
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  // The search runs on an upper-case copy of equal length, so the position also fits the original
  // name. "HD:Data:Sales.q7b" gives "Sales", and "Sales.q7b.old" does too, because the first match
  // cuts the name.
  const size_t at = upper.find(kStructureExtension);
  if (at != std::string::npos) name.resize(at);
  return name;
}

// The entries of a list preference, or false when it cannot be read or is
// not a whole number of entries.
bool ReadEntries(ResType type, SInt16 id, bool inStructure, std::string* bytes, OSErr* err) {
  Handle h = nullptr;
  *err = ReadPrefHandle(type, id, &h, inStructure);
  if (*err != noErr || !h) return false;
  bytes->assign(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return !bytes->empty() && bytes->size() % kAddressEntryBytes == 0;
}

// An entry's pattern, its length byte held to its field.
std::string EntryPattern(const char* entry) {
  // Byte 0 of an entry is its sign, byte 2 the pattern's length, and the characters start at byte
  // 3.
  const size_t n = std::min<size_t>(UInt8(entry[2]), kMaxAddressPattern);
  return std::string(entry + 3, n);
}

}  // namespace

SInt32 ReadPublishOption(SInt32* option) {
  const SInt32 value = ReadPrefLong('PUBL', -1, 1);
  if (option) *option = value;
  return value;
}

void GetPublicationName(StringPtr buffer) {
  IgnoreError(ReadPrefString('PBNM', -1, buffer), "a missing name reads as empty");
  if (buffer[0] != 0) return;
  SetPublicationText(buffer, kDefaultServerPublicationName);
  // Storing the default means that a later read finds a name and does not come through here again.
  StorePublicationName('PBNM', kDefaultServerPublicationName);
}

void GetServerName(StringPtr buffer) {
  IgnoreError(ReadPrefString('SENM', -1, buffer), "a missing name reads as empty");
  if (buffer[0] != 0) return;
  std::string name = StructureBaseName();
  // Only the name derived from the file is cut here; a stored one is returned as it was read.
  if (name.size() > size_t(kMaxServerName)) name.resize(kMaxServerName);
  SetPublicationText(buffer, name);
  // With no open structure the name is empty, and it is not stored, so the next call tries again.
  if (!name.empty()) StorePublicationName('SENM', name);
}

OSErr WriteDefaultAddressList(ResType type, SInt16 id, bool inStructure) {
  // A single entry with the sign '+' and the one-character pattern "*"; the remaining bytes are
  // zero.
  UInt8 entry[kAddressEntryBytes] = {'+', 0, 1, '*'};
  return WritePrefResource(type, id, entry, kAddressEntryBytes, inStructure);
}

// Makes an array of C strings, each the sign followed by the pattern, which the caller releases
// with FreeAddressList and the same count. An entry without a pattern leaves a null slot that
// still counts: three entries with an empty middle one give a count of 3 and a null list[1]. A
// misshapen list returns noErr with a null list and a count of 0.
OSErr ReadAddressList(char*** list, SInt32* count, ResType type, SInt16 id, bool inStructure) {
  *list = nullptr;
  *count = 0;
  std::string bytes;
  OSErr err = noErr;
  if (!ReadEntries(type, id, inStructure, &bytes, &err)) return err;
  const SInt32 n = SInt32(bytes.size() / kAddressEntryBytes);
  // The closing parentheses set the slots to null, which lets FreeAddressList clear a half-filled
  // array after a failed allocation.
  char** made = new (std::nothrow) char*[size_t(n)]();
  if (!made) return memFullErr;
  for (SInt32 i = 0; i < n; ++i) {
    const char* entry = bytes.data() + size_t(i) * kAddressEntryBytes;
    const std::string pattern = EntryPattern(entry);
    if (pattern.empty()) continue;  // no pattern: the entry is skipped
    // Two more bytes hold the sign and the closing zero: "10.*" takes 6 and becomes "+10.*".
    made[i] = new (std::nothrow) char[pattern.size() + 2];
    if (!made[i]) {
      FreeAddressList(made, n);
      return memFullErr;
    }
    made[i][0] = entry[0];
    std::memcpy(made[i] + 1, pattern.data(), pattern.size());
    made[i][pattern.size() + 1] = 0;
  }
  *list = made;
  *count = n;
  return noErr;
}

void FreeAddressList(char** list, SInt32 count) {
  if (!list) return;
  for (SInt32 i = 0; i < count; ++i) delete[] list[i];
  delete[] list;
}

OSErr LoadAddressListIntoDialog(AddressListRows* rows, ResType type, SInt16 id, bool inStructure) {
  rows->allow.clear();
  rows->patterns.clear();
  std::string bytes;
  OSErr err = noErr;
  const bool whole = ReadEntries(type, id, inStructure, &bytes, &err);
  // Only a failed read is an error for the dialog; a list that was read but is empty or misshapen
  // shows no rows.
  if (err != noErr) return kAddressListUnavailable;
  if (!whole) return noErr;
  for (size_t at = 0; at < bytes.size(); at += kAddressEntryBytes) {
    const std::string pattern = EntryPattern(bytes.data() + at);
    if (pattern.empty()) continue;
    // Both vectors grow together, after the empty patterns are skipped, so an index means the same
    // entry in each. A sign other than '+' counts as a refusal.
    rows->allow.push_back(bytes[at] == '+');
    rows->patterns.push_back(pattern);
  }
  return noErr;
}

OSErr SaveAddressListFromDialog(const AddressListRows& rows, ResType type, SInt16 id,
                                bool inStructure) {
  // If the two vectors differ in length, the surplus rows are left out.
  const size_t n = std::min(rows.allow.size(), rows.patterns.size());
  // The cleared handle leaves byte 1 and the space after each pattern zero. No rows make a handle
  // of size 0, which is still written and so empties the list.
  Handle h = NewHandleClear(Size(n * kAddressEntryBytes));
  if (!h) return kAddressListUnavailable;
  for (size_t i = 0; i < n; ++i) {
    UInt8* entry = reinterpret_cast<UInt8*>(*h) + i * kAddressEntryBytes;
    const size_t length = std::min<size_t>(rows.patterns[i].size(), kMaxAddressPattern);
    entry[0] = rows.allow[i] ? '+' : '-';
    entry[2] = UInt8(length);
    std::memcpy(entry + 3, rows.patterns[i].data(), length);
  }
  const OSErr err = WritePrefHandle(type, id, h, inStructure);
  DisposeHandle(h);
  return err;
}

// Filling the dialog can also write preferences, because both name getters may store a default.
// They share one buffer, so the first name is copied out before the second call overwrites it.
PublicationSettings LoadPublicationIntoDialog() {
  LoadEnginedServerPrefs();
  PublicationSettings settings;
  Str255 name;
  settings.publish = ReadPublishOption(nullptr);
  GetPublicationName(name);
  settings.publicationName = PublicationText(name);
  GetServerName(name);
  settings.serverName = PublicationText(name);
  settings.showPublicationName = settings.publish != 0;
  return settings;
}

// Tries all three writes even after one fails and returns the first error in the order option,
// publication name, server name. A publication name saved empty is replaced by the default at the
// next GetPublicationName.
OSErr SavePublicationFromDialog(const PublicationSettings& settings) {
  Str255 text;
  OSErr err = WritePrefLong('PUBL', -1, settings.publish);
  SetPublicationText(text, settings.publicationName);
  const OSErr nameErr = WritePrefString('PBNM', -1, text);
  SetPublicationText(text, settings.serverName.substr(0, kMaxServerName));
  const OSErr serverErr = WritePrefString('SENM', -1, text);
  if (err == noErr) err = nameErr;
  return err != noErr ? err : serverErr;
}

PublicationHooks& ServerPublicationHooks() { return gPublicationHooks; }

OSErr HandAddressListToNetwork() {
  char** list = nullptr;
  SInt32 count = 0;
  const OSErr err = ReadAddressList(&list, &count, kAddressListType, -1, true);
  // The hook is called even after a failed read, then with a null list and a count of 0. The list
  // is freed right afterwards, so the hook must copy whatever it wants to keep.
  if (gPublicationHooks.setNetComponentsAddressList)
    gPublicationHooks.setNetComponentsAddressList(list, count);
  FreeAddressList(list, count);
  return err;
}

EnginedServerPrefsState& EnginedServerPrefs() {
  static EnginedServerPrefsState state;
  return state;
}

void LoadEnginedServerPrefs() {
  EnginedServerPrefsState& state = EnginedServerPrefs();
  if (state.loadTried) return;
  // Set before the work starts, so a missing folder or file is not looked for again on later
  // calls.
  state.loadTried = true;
  const std::unique_ptr<VFolder> folder = shell::GetAppFolder(shell::kAppFolderExtensions, false);
  if (!folder) return;
  auto file = std::make_unique<VFile>(*folder, kEnginedServerPrefsName);
  // A missing file would load as an empty document: it is not held either.
  if (!file->CheckExists()) return;
  auto prefs = std::make_shared<EnginedServerPrefsFile>(std::move(file));
  // The document is published only once it has loaded and has content; otherwise the state's prefs
  // stay as they were.
  if (prefs->LoadFromFile() && prefs->HasDocument()) state.prefs = std::move(prefs);
}

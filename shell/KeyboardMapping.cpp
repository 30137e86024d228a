// The forced dialect is read by hand from the parsed document (its element
// may sit under a document element of any name, matched in any letter case);
// the settings go through the XML preference files. A "ForceDialect" that is
// not a decimal number counts as absent: a hand-edited file must never stop
// the program from starting.
#include "shell/KeyboardMapping.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VKeyboardManager.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "shell/AppFolders.h"

namespace {

constexpr char kFileName[] = "KeyboardMapping.xml";
constexpr OSType kFileType = 'QXML';
// The program's own namespace, given when reading (it only takes effect on a
// document element that is created, which reading never does).
constexpr char kNamespace[] = "urn:q7server:keyboard-mapping";
// Paths from the document element down. Reading and saving share those of the version, the
// switching flag, the sync value and the mapping, so a changed path leaves the values in existing
// files unread.
constexpr char kRoot[] = "/KeyboardMapping";
constexpr char kVersion[] = "/KeyboardMapping/Version";
constexpr char kSwitching[] = "/KeyboardMapping/Enable_Keyboard_Switching";
constexpr char kSync[] = "/KeyboardMapping/KeyBoardSync";
constexpr char kMapping[] = "/KeyboardMapping/Mapping";
constexpr char kKeyboard[] = "Keyboard";
// The answer when the file gives no usable number. ParseDecimal also accepts a written -2, so a
// caller cannot tell that value from an absent one.
constexpr SInt16 kNoForcedDialect = -2;

// A static inside a function is built on first use, so it is ready even for a call made during
// static initialisation. Empty means no override.
std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

// Decimal text with optional surrounding white space and sign; false for
// anything else or a value outside 16 bits.
bool ParseDecimal(const std::string& text, SInt32* out) {
  // b and e close in on the text without its outer white space: " -7 " ends with b = 1 and e = 3.
  // The casts to unsigned char matter because isspace and isdigit are undefined for negative
  // values, which bytes above 127 can be.
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  if (b == e) return false;
  size_t i = b;
  if (text[i] == '+' || text[i] == '-') ++i;
  // A sign with no digits after it is refused.
  if (i == e) return false;
  for (size_t j = i; j < e; ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
  // strtoll stops at the ends of its range when there are too many digits, so even a number of
  // thirty digits fails the 16-bit check below, just as 40000 does.
  const long long v = std::strtoll(text.substr(b, e - b).c_str(), nullptr, 10);
  if (v < SHRT_MIN || v > SHRT_MAX) return false;
  *out = SInt32(v);
  return true;
}

// transcode allocates its result in the local code page, so the text is copied before release
// frees it. A null input gives an empty string.
std::string Utf8(const XMLCh* s) {
  if (!s) return {};
  char* t = xercesc::XMLString::transcode(s);
  std::string out = t ? t : "";
  xercesc::XMLString::release(&t);
  return out;
}

// The parsed document's root, for the forced dialect's own walk.
class MappingDocument : public VXmlPrefs {
 public:
  // The class is derived only to reach fDocument. Null when there is no document.
  xercesc::DOMElement* Root() const {
    return fDocument ? fDocument->getDocumentElement() : nullptr;
  }
};

// The lengths are compared first, which keeps a[i] in range and stops a mere prefix from matching.
// Letters are folded byte by byte.
bool EqualNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The comment of the document element: the built-in dialects, one a line.
std::string DialectListComment() {
  SInt32 count = 0;
  const BuiltInKeyboard* table = BuiltInKeyboardTable(&count);
  std::string text;
  for (SInt32 i = 0; i < count; ++i)
    text += std::string(table[i].dialectName) + " = " + std::to_string(table[i].dialect) + "\r\n";
  return text;
}

}  // namespace

// The result ends with a colon, so a file name can be appended directly. The override wins;
// without one it is the extensions folder, or "/Q7 Extensions" when that place has no path.
std::string KeyboardMappingFolder() {
  if (!FolderOverride().empty()) return FolderOverride();
  const FSRef folder = shell::AppFolderPlace(shell::kAppFolderExtensions);
  return platform::ColonPathFromPosix(folder.posixPath.empty() ? "/Q7 Extensions"
                                                               : folder.posixPath) +
         ":";
}

// An empty string removes the override. Otherwise the closing colon is added when missing, so
// "Disk:Prefs" is kept as "Disk:Prefs:".
void SetKeyboardMappingFolder(const std::string& colonFolder) {
  FolderOverride() = colonFolder;
  if (!colonFolder.empty() && colonFolder.back() != ':') FolderOverride() += ':';
}

// Reads the whole file into memory and closes it, then parses the bytes and searches the direct
// children of the document element. A failure at any stage gives kNoForcedDialect and no error.
SInt16 ReadForcedDialect() {
  FSRef ref;
  if (FSMakeRefFromColonPath(KeyboardMappingFolder() + kFileName, &ref) != noErr)
    return kNoForcedDialect;
  SInt16 fork = 0;
  if (FSOpenFork(ref, fsRdPerm, &fork) != noErr) return kNoForcedDialect;
  SInt64 size = 0;
  std::string bytes;
  // From here on a failure is kept in err and not returned at once, so the fork is closed on every
  // path.
  OSErr err = FSGetForkSize(fork, &size);
  // Checked before the buffer is sized and before the size is narrowed to 32 bits for the read.
  if (err == noErr && (size < 0 || size > 16 * 1024 * 1024))
    err = ioErr;  // no settings file is that big
  if (err == noErr) {
    bytes.resize(size_t(size));
    SInt32 read = 0;
    err = FSReadFork(fork, fsFromStart, 0, SInt32(size), bytes.data(), &read);
    // A short read is a failure too, so a document cut off in the middle is not parsed.
    if (err == noErr && read != size) err = eofErr;
  }
  IgnoreError(FSCloseFork(fork), "read-only: the read's result decides");
  if (err != noErr) return kNoForcedDialect;

  MappingDocument doc;
  if (!doc.ParseBuffer(bytes.data(), SInt32(bytes.size()))) return kNoForcedDialect;
  xercesc::DOMElement* root = doc.Root();
  if (!root) return kNoForcedDialect;
  for (xercesc::DOMNode* c = root->getFirstChild(); c; c = c->getNextSibling()) {
    if (c->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    if (!EqualNoCase(Utf8(c->getNodeName()), "ForceDialect")) continue;
    xercesc::DOMNode* text = c->getFirstChild();
    // An empty element, or one that starts with something other than text, is passed over and a
    // later one may still count. The first with text decides, even when that text is not a number.
    if (!text || text->getNodeType() != xercesc::DOMNode::TEXT_NODE) continue;
    SInt32 dialect = 0;
    // ParseDecimal has kept the value within 16 bits, so the cast loses nothing.
    if (ParseDecimal(Utf8(text->getNodeValue()), &dialect)) return SInt16(dialect);
    return kNoForcedDialect;
  }
  return kNoForcedDialect;
}

// The result belongs to the caller, who disposes it with DisposeKeyboardMappingHandle because the
// entries sit in a second handle. A missing or unloadable file gives the defaults; nil comes back
// only when the settings handle itself cannot be made.
Handle ReadKeyboardMappingHandle() {
  KeyboardSettingsHeader header;  // version -1, switching 1, sync -1
  Handle settings = NewKeyboardSettingsHandle(header);
  if (!settings) return nullptr;
  VFolder folder(KeyboardMappingFolder());
  VFile file(folder, kFileName, kFileType, 0);
  if (!file.CheckExists()) return settings;
  VXmlPrefsFile prefs(&file, kNamespace);
  if (!prefs.LoadFromFile()) return settings;

  std::vector<VXmlComplexNode*> list;
  VXmlKeyboardMapping prototype;
  // The nodes returned belong to this function, which deletes them once they are copied. The cast
  // below relies on their having the prototype's type.
  prefs.GetList(kMapping, kKeyboard, prototype, &list);
  if (!list.empty()) {
    header.entryCount = SInt32(list.size());
    header.entries = NewHandleClear(Size(list.size()) * kKeyboardEntrySize);
    // Without a block for the entries the count returns to 0, so no reader walks a nil handle; the
    // other settings are still read.
    if (!header.entries) header.entryCount = 0;
    for (size_t i = 0; header.entries && i < list.size(); ++i) {
      const auto* m = static_cast<const VXmlKeyboardMapping*>(list[i]);
      VKeyboardInfo info(m->keyboardName, m->keyboardId, m->dialect, m->dialectName, m->mode);
      WriteKeyboardEntry(reinterpret_cast<UInt8*>(*header.entries) + i * kKeyboardEntrySize, info);
    }
  }
  for (VXmlComplexNode* n : list) delete n;
  SInt32 value;
  // A value that the file lacks leaves the header's default in place.
  if (prefs.GetLong(kVersion, &value)) header.version = value;
  if (prefs.GetLong(kSwitching, &value)) header.switchingEnabled = value;
  if (prefs.GetLong(kSync, &value)) header.keyboardSync = value;
  // The handle has held the defaults since it was made, which is what the early returns hand out.
  // The header is written again here, now that the entries and values are known.
  WriteKeyboardSettingsHeader(settings, header);
  return settings;
}

void DisposeKeyboardMappingHandle(Handle settings) {
  if (!settings) return;
  // The entries can be reached only through the header, so it is read before the settings handle
  // is disposed.
  const KeyboardSettingsHeader header = ReadKeyboardSettingsHeader(settings);
  if (header.entries) DisposeHandle(header.entries);
  DisposeHandle(settings);
}

// Goes through the handle form: reads it, copies the version, the switching flag and the entries
// into a new object, then disposes it. The caller owns the object, which keeps its constructed
// state when no handle could be made.
VKeyboardSettings* NewKeyboardSettingsObject() {
  auto* object = new VKeyboardSettings;
  Handle settings = ReadKeyboardMappingHandle();
  if (!settings) return object;
  const KeyboardSettingsHeader header = ReadKeyboardSettingsHeader(settings);
  object->version = header.version;
  object->switchingEnabled = header.switchingEnabled;
  for (SInt32 i = 0; header.entries && i < header.entryCount; ++i) {
    // The entry read is freed at the end of each turn; the list gets an object of its own built
    // from the fields.
    std::unique_ptr<VKeyboardInfo> info(ReadKeyboardEntry(
        reinterpret_cast<const UInt8*>(*header.entries) + i * kKeyboardEntrySize));
    object->list.push_back(new VKeyboardInfo_old(info->keyboardName, info->keyboardId,
                                                 info->dialect, info->dialectName, info->mode));
  }
  DisposeKeyboardMappingHandle(settings);
  return object;
}

// Null settings count as success and touch no file. The file is loaded before any value is set,
// and a failed load ends the save with nothing written.
SInt16 SaveKeyboardMapping(const VKeyboardSettingsV2* settings) {
  if (!settings) return kFileNoError;
  VFolder folder(KeyboardMappingFolder());
  VFile file(folder, kFileName, kFileType, 0);
  VXmlPrefsFile prefs(&file);  // written without namespace
  if (!prefs.LoadFromFile()) return kFileCannotOpenErr;
  prefs.SetComment(kRoot, DialectListComment());
  prefs.SetLong(kVersion, settings->version);
  prefs.SetLong(kSwitching, settings->switchingEnabled);
  prefs.SetLong(kSync, settings->keyboardSync);
  std::vector<VXmlComplexNode*> list;
  for (const VKeyboardInfo* info : settings->GetList()) {
    auto* m = new VXmlKeyboardMapping;
    m->keyboardName = info->keyboardName;
    m->keyboardId = info->keyboardId;
    m->dialect = info->dialect;
    m->dialectName = info->dialectName;
    m->mode = info->mode;
    list.push_back(m);
  }
  prefs.SetList(kMapping, list);
  // The nodes are gone before the file is saved, so SetList must have taken over their values by
  // now.
  for (VXmlComplexNode* n : list) delete n;
  const SInt16 err = prefs.SaveToFile();
  if (err == kFileNoError) {
    std::string posix;
    FSRef ref;
    if (file.GetPosixPath(&posix)) {
      ref.posixPath = posix;
      IgnoreError(FSSetFinderInfo(ref, kFileType, 0, 0),
                  "the file type is a convenience; the mapping is written");
    }
  }
  return err;
}

// The sign of the selector is ignored. True says that the selector is one of the four handled
// here, not that the work succeeded.
bool ServeKeyboardMappingCall(SInt32 selector, HostParamBlock* block) {
  switch (selector < 0 ? -selector : selector) {
    case kHostSelNewKeyboardSettings: block->handleOrPtr = NewKeyboardSettingsObject(); return true;
    case kHostSelSaveKeyboardSettings:
      SaveKeyboardMapping(static_cast<const VKeyboardSettingsV2*>(block->handleOrPtr));
      return true;
    case kHostSelReadKeyboardMapping:
      block->handleOrPtr = ReadKeyboardMappingHandle();
      // Nil means a failed allocation, since a missing file still gives a handle with defaults.
      if (!block->handleOrPtr) block->error = memFullErr;
      return true;
    case kHostSelDisposeKeyboardMapping:
      DisposeKeyboardMappingHandle(static_cast<Handle>(block->handleOrPtr));
      // Keeps the caller's block from pointing at a disposed handle.
      block->handleOrPtr = nullptr;
      return true;
    default: return false;
  }
}

// ---- VXmlKeyboardMapping

VXmlKeyboardMapping::VXmlKeyboardMapping() : VXmlComplexNode(kKeyboard, 5) {}

VXmlKeyboardMapping::~VXmlKeyboardMapping() = default;

// Lets code that knows only the base class make another node of this type; the caller owns it.
VXmlComplexNode* VXmlKeyboardMapping::NewInstance() const { return new VXmlKeyboardMapping; }

// Fields count from 1, so field 1 is "DialectCode" at index 0. The order has to match the cases of
// GetFieldValue and SetFieldValue, and the number of names the 5 given to the base class.
bool VXmlKeyboardMapping::GetFieldName(SInt32 field, std::string* out) const {
  static const char* const kNames[] = {"DialectCode", "DialectName", "MappingMode", "KeyboardID",
                                       "KeyboardName"};
  if (field < 1 || field > 5) return false;
  *out = kNames[field - 1];
  return true;
}

bool VXmlKeyboardMapping::GetFieldValue(SInt32 field, std::string* out) const {
  switch (field) {
    case 1: *out = std::to_string(dialect); return true;
    case 2: *out = dialectName; return true;
    case 3:
      // SetFieldValue looks for the texts "By Name" and "By ID"; if one is changed here alone, a
      // saved mode reads back as kKeyboardMapNone.
      if (mode == kKeyboardMapNone) *out = "None";
      if (mode == kKeyboardMapByName) *out = "By Name";
      if (mode == kKeyboardMapById) *out = "By ID";
      return true;
    case 4: *out = std::to_string(keyboardId); return true;
    case 5: *out = keyboardName; return true;
    default: return false;
  }
}

bool VXmlKeyboardMapping::SetFieldValue(SInt32 field, const std::string& value) {
  // Numbers read as the C library reads them: up to 14 characters, leading
  // digits only, 0 when there are none.
  auto number = [&value]() { return SInt32(std::atol(value.substr(0, 14).c_str())); };
  switch (field) {
    case 1: dialect = number(); return true;
    case 2: dialectName = value; return true;
    case 3:
      // Set first, so "None", an empty text or an unknown word all end as no mapping. The two
      // known words match in any letter case.
      mode = kKeyboardMapNone;
      if (EqualNoCase(value, "By Name")) mode = kKeyboardMapByName;
      if (EqualNoCase(value, "By ID")) mode = kKeyboardMapById;
      return true;
    case 4: keyboardId = number(); return true;
    case 5: keyboardName = value; return true;
    default: return false;
  }
}

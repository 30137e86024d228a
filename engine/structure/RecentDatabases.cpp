/*
 * Keeps the list of recently used databases, latest first, in an XML preferences file in the
 * application data folder, and derives the default data file path from a structure path. Opening
 * the file loads it; each change then reads the whole list, edits it in memory, writes it back
 * into the document and saves. Paths are matched through a Mac Roman key, so adding a listed
 * database moves it to the front instead of entering it twice.
 */
#include "engine/structure/RecentDatabases.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/structure/XmlFileSaving.h"
#include "framework/system/SortOrder.h"
#include "framework/system/VFileError.h"
#include "framework/system/VFolder.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationFiles.h"

namespace {

constexpr const char* kRecentListPath = "/OpenDatabasePreferences/RecentItems";
constexpr size_t kMarkDigits = 15;

// Carries one list entry between the XML document and RecentDatabase. Fields are numbered from 1
// while fValues starts at 0, hence the field - 1. The field names are part of the file format:
// with other names, lists already saved could not be read.
class VXmlRecentDatabaseNode : public VXmlComplexNode {
 public:
  VXmlRecentDatabaseNode() : VXmlComplexNode("Database", 2) {}
  VXmlComplexNode* NewInstance() const override { return new VXmlRecentDatabaseNode; }
  bool GetFieldName(SInt32 field, std::string* out) const override {
    if (field < 1 || field > 2 || !out) return false;
    *out = field == 1 ? "DatabaseName" : "Favoris";
    return true;
  }
  bool GetFieldValue(SInt32 field, std::string* out) const override {
    if (field < 1 || field > 2 || !out) return false;
    *out = fValues[field - 1];
    return true;
  }
  bool SetFieldValue(SInt32 field, const std::string& value) override {
    if (field < 1 || field > 2) return false;
    fValues[field - 1] = value;
    return true;
  }

 private:
  std::string fValues[2];
};

// UTF-8 to Mac Roman, a character without a Mac Roman byte kept apart as
// 0xFF so it never meets a letter.
std::string RecentPathKey(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const UInt8 b = UInt8(utf8[i]);
    UInt32 code = b;
    // The lead byte tells how many bytes follow, and the mask drops its length bits. For "é", 0xC3
    // 0xA9: one extra byte, 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
    size_t extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    if (extra) code = b & (0x3F >> extra);
    // The size check ends the loop early when the text stops in the middle of a character.
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k)
      code = (code << 6) | (UInt8(utf8[i + k]) & 0x3F);
    i += extra + 1;
    UInt8 roman = 0xFF;
    // Codes above 0xFFFF don't fit a UniChar and would be cut to some other character, so they are
    // sorted out before the conversion.
    if (code > 0xFFFF || !UnicodeToMacRoman(UniChar(code), &roman)) roman = 0xFF;
    out.push_back(char(roman));
  }
  return out;
}

}  // namespace

bool SameRecentDatabasePath(const std::string& a, const std::string& b) {
  const std::string ka = RecentPathKey(a), kb = RecentPathKey(b);
  // The comparison takes 16-bit lengths; longer keys would overflow them, so such paths must match
  // byte for byte.
  if (ka.size() > 32767 || kb.size() > 32767) return a == b;
  return CompareTextKeys(ka.data(), kb.data(), SInt16(ka.size()), SInt16(kb.size())) ==
         kCompareEqual;
}

// The base class is initialised before fOwnedFile, so file.get() is read while `file` still holds
// the pointer.
VXmlQ7PrefsFile::VXmlQ7PrefsFile(std::unique_ptr<VFile> file)
    : VXmlPrefsFile(file.get(), kRecentDatabasesNamespace), fOwnedFile(std::move(file)) {
  fReadable = LoadFromFile();
  if (!fReadable) Dispose();
}

std::vector<RecentDatabase> VXmlQ7PrefsFile::ReadRecentList() {
  std::vector<RecentDatabase> out;
  std::vector<VXmlComplexNode*> nodes;
  GetList(kRecentListPath, "Database", VXmlRecentDatabaseNode(), &nodes);
  for (VXmlComplexNode* node : nodes) {
    RecentDatabase item;
    node->GetFieldValue(1, &item.path);
    std::string mark;
    node->GetFieldValue(2, &mark);
    // Text that doesn't start with a number gives mark 0, and characters past the fifteenth are
    // ignored.
    item.mark = SInt32(std::strtol(mark.substr(0, kMarkDigits).c_str(), nullptr, 10));
    out.push_back(item);
    delete node;
  }
  return out;
}

void VXmlQ7PrefsFile::WriteRecentList(const std::vector<RecentDatabase>& list) {
  std::vector<VXmlComplexNode*> nodes;
  for (const RecentDatabase& item : list) {
    auto* node = new VXmlRecentDatabaseNode;
    node->SetFieldValue(1, item.path);
    node->SetFieldValue(2, std::to_string(item.mark));
    nodes.push_back(node);
  }
  // The whole list is written again: earlier items beyond it must go.
  Dispose();
  SetList(kRecentListPath, nodes);
  // SetList leaves the nodes to the caller, so they are freed here.
  for (VXmlComplexNode* node : nodes) delete node;
}

bool VXmlQ7PrefsFile::AddRecentDatabase(const std::string& path, SInt32 mark) {
  std::vector<RecentDatabase> list = ReadRecentList();
  const auto found = std::find_if(list.begin(), list.end(), [&](const RecentDatabase& item) {
    return SameRecentDatabasePath(item.path, path);
  });
  // The second test matters for an empty list, where begin and end are equal and the path must
  // still be added. False thus means either already first or not saved.
  if (found == list.begin() && found != list.end()) return false;
  if (found != list.end()) {
    // Moves the entry to the front and keeps the order of the others: A, B, C with C found becomes
    // C, A, B. The entry keeps its old mark; the one passed in is used only for a new entry.
    std::rotate(list.begin(), found, found + 1);
  } else {
    list.insert(list.begin(), RecentDatabase{path, mark});
    if (list.size() > kMostRecentDatabases) list.resize(kMostRecentDatabases);
  }
  WriteRecentList(list);
  return Save() == 0;
}

bool VXmlQ7PrefsFile::RemoveRecentDatabase(const std::string& path) {
  std::vector<RecentDatabase> list = ReadRecentList();
  const auto found = std::find_if(list.begin(), list.end(), [&](const RecentDatabase& item) {
    return SameRecentDatabasePath(item.path, path);
  });
  // An unlisted path leaves the file unwritten and gives the same false as a failed save.
  if (found == list.end()) return false;
  list.erase(found);
  WriteRecentList(list);
  return Save() == 0;
}

SInt16 VXmlQ7PrefsFile::Save() {
  const SInt16 err = SaveXmlFileOwnerOnly(*this, *fOwnedFile);
  // After a successful save the file holds the document in memory, even if it could not be loaded
  // at first.
  if (err == 0) fReadable = true;
  return err;
}

std::string RecentDatabasesFileName() {
  Str255 name;
  GetIndString(name, 2, 3);
  if (name[0] == 0) {
    const char fallback[] = "Q7 Server Databases";
    // sizeof counts the closing zero, which a Pascal string doesn't have: the length is 19, not
    // 20.
    name[0] = UInt8(sizeof fallback - 1);
    std::memcpy(name + 1, fallback, sizeof fallback - 1);
  }
  AppendFileExtension(name, "XML");
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::unique_ptr<VXmlQ7PrefsFile> OpenRecentDatabasesFile() {
  std::unique_ptr<VFolder> folder = shell::GetAppDataFolder(true);
  // Null means only that there is no folder. A file that could not be loaded still gives an
  // object, with an empty list.
  if (!folder) return nullptr;
  return std::make_unique<VXmlQ7PrefsFile>(
      std::make_unique<VFile>(*folder, RecentDatabasesFileName()));
}

// Failure is silent here: neither a missing folder nor a failed save reaches the caller.
void AddRecentDatabase(const std::string& path) {
  if (std::unique_ptr<VXmlQ7PrefsFile> file = OpenRecentDatabasesFile())
    file->AddRecentDatabase(path, 0);
}

std::string DefaultDataPath(const std::string& structurePath) {
  static constexpr std::string_view kStructureExtension = ".Q7B";
  // "Base.Q7B" becomes "Base.Q7D". The name must be longer than the extension, and the match is
  // case-sensitive, so "Base.q7b" keeps its ending and gets the suffix added.
  if (structurePath.size() > kStructureExtension.size() &&
      structurePath.compare(structurePath.size() - kStructureExtension.size(),
                            kStructureExtension.size(), kStructureExtension) == 0)
    return structurePath.substr(0, structurePath.size() - kStructureExtension.size()) + ".Q7D";
  Str255 suffix;
  GetIndString(suffix, 14, 2);
  if (suffix[0] == 0) return structurePath + ".Q7D";
  return structurePath + std::string(reinterpret_cast<const char*>(suffix + 1), suffix[0]);
}

/*
 * Finds the open database's help file in the application's folders, keeps a separator and an item
 * for it in the Help menu, and reacts to that item and to the help keys. Building the items runs
 * the search in check-only mode, HTML first, and leaves the entries and the file's location in the
 * shared state, from which the menu items are made. A later choice or key repeats the search,
 * narrowed to the recorded kind and folder and no longer check-only. Initialization drops the
 * cached menu, so the next insertion fetches it again.
 */
#include "shell/ui/Help.h"

#include <cstdio>
#include <vector>

#include "framework/system/StringLists.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"

namespace shell {
namespace {

HelpHooks gHooks;
HelpState gHelp;

// Indexed by folder index minus 1, so index 3 means kind 10; the order is also the order of the
// search.
constexpr SInt32 kFolderKinds[5] = {0, 3, 10, 12, 8};
constexpr SInt16 kHelpTextList = 13;
constexpr SInt16 kHelpTextItem = 12;

// The browser is outside the program: it gets the file's POSIX path, which
// names the file wherever the colon path's volume lies.
std::string BrowserUrl(const std::string& colonPath, SInt32 anchor) {
  FSRef ref;
  if (FSMakeRefFromColonPath(colonPath, &ref) != noErr || ref.posixPath.empty())
    return MakeFileUrl(colonPath, anchor);
  // The prefix already ends with the root slash, so the path's own first character is dropped; the
  // empty test above keeps substr(1) in range.
  std::string url = std::string("file:///").append(UrlEncode(ref.posixPath.substr(1)));
  if (anchor != 0) url.append("#").append(std::to_string(anchor));
  return url;
}

bool FileExists(const std::string& colonPath, OSType* fileType) {
  FSRef ref;
  if (FSMakeRefFromColonPath(colonPath, &ref) != noErr) return false;
  FSCatalogInfo info;
  if (FSGetCatalogInfo(ref, &info) != noErr || info.isFolder) return false;
  if (fileType) *fileType = info.fileType;
  return true;
}

MenuItemIndex FirstProgramItem() {
  MenuItemIndex first = 1;
  HMGetHelpMenu(nullptr, &first);
  return first;
}

}  // namespace

HelpHooks& CurrentHelpHooks() { return gHooks; }
HelpState& Help() { return gHelp; }

OSErr RegisterHelpBook() { return fnfErr; }

OSErr InitHelp() {
  RegisterHelpBook();
  gHelp.helpMenu = nullptr;
  // The list and haveList are left alone here, so old items have to be removed before this call,
  // while the menu is still known.
  gHelp.rememberedCount = 0;
  SInt32 response = 0;
  return Gestalt(MakeOSType("help"), &response);
}

std::string NameWithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // The difference counts the dot itself: "Invoices.Q7B" gives 12 - 8 = 4 and is cut,
  // "Report.html5" gives 12 - 6 = 6 and stays whole.
  if (dot == std::string::npos || name.size() - dot > 4) return name;
  return name.substr(0, dot);
}

std::string HelpFilePath(const std::string& databaseName, SInt32 folderIndex) {
  if (folderIndex < 1 || folderIndex > 5 || !gHooks.appFolderPath) return std::string();
  std::string path = gHooks.appFolderPath(kFolderKinds[folderIndex - 1]);
  if (path.empty()) return path;
  path += NameWithoutExtension(databaseName);
  // The limit covers the base path only; FindHelpFile appends the four-character extension
  // afterwards.
  if (path.size() > 255) path.resize(255);
  return path;
}

std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes from 128 up positive, so the comparison and the shift below
  // work; a space, 0x20, becomes "%20".
  for (unsigned char c : text) {
    const bool escape = c == ' ' || c == '"' || c == '%' || c == '&' || c == ':' || c == '<' ||
                        c == '=' || c == '>' || c >= 127;
    if (escape) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string MakeFileUrl(const std::string& colonPath, SInt32 anchor) {
  std::string path = colonPath;
  // Colons must be replaced before encoding, which would otherwise turn them into "%3A".
  for (char& c : path)
    if (c == ':') c = '/';
  std::string url = std::string("file:///").append(UrlEncode(path));
  if (anchor != 0) url.append("#").append(std::to_string(anchor));
  return url;
}

// Both pointers are input and output: a nonzero value restricts the search to that kind or folder
// and is left unchanged, while 0 means try them in turn and receive what was found. A null pointer
// also searches in turn but reports nothing. The first existing file ends the search.
bool FindHelpFile(const std::string& databaseName, SInt32* kind, SInt32* folderIndex, SInt32 anchor,
                  bool checkOnly) {
  const SInt32 givenKind = kind ? *kind : 0, givenFolder = folderIndex ? *folderIndex : 0;
  for (SInt32 k = givenKind ? givenKind : 1; k <= (givenKind ? givenKind : 3); ++k) {
    for (SInt32 f = givenFolder ? givenFolder : 1; f <= (givenFolder ? givenFolder : 5); ++f) {
      const std::string base = HelpFilePath(databaseName, f);
      // A folder that is not available is passed over, and the search goes on with the next one.
      if (base.empty()) continue;
      const std::string path = base + (k == kHelpFileHTML ? ".htm" : ".hlp");
      OSType type = 0;
      if (!FileExists(path, &type)) continue;
      SInt32 found = k;
      // Kinds 1 and 3 share the ".hlp" extension, so when the caller left the kind open the file's
      // type decides which one is reported.
      if (k != kHelpFileHTML && givenKind == 0)
        found = type == MakeOSType("help") ? kHelpFileSystem : kHelpFileFinder;
      if (kind && givenKind == 0) *kind = found;
      if (folderIndex && givenFolder == 0) *folderIndex = f;
      if (!checkOnly) {
        if (k == kHelpFileFinder && gHooks.openInFinder) gHooks.openInFinder(path);
        if (k == kHelpFileHTML && gHooks.openUrl) gHooks.openUrl(BrowserUrl(path, anchor));
      }
      return true;
    }
  }
  return false;
}

void BuildHelpItems() {
  // This has to run while the list still holds the old entries, because their number tells how
  // many menu items to delete.
  RemoveHelpItems();
  gHelp.list.clear();
  gHelp.haveList = false;
  const std::string name = gHooks.databaseName ? gHooks.databaseName() : std::string();
  SInt32 kind = kHelpFileHTML, folder = 0;
  bool found = FindHelpFile(name, &kind, &folder, 0, true);
  if (!found) {
    kind = kHelpFileSystem;
    folder = 0;
    found = FindHelpFile(name, &kind, &folder, 0, true);
  }
  // Kind 0 records that there is no help file, and ShowHelpForKey then leaves the key alone.
  gHelp.locationKind = found ? kind : 0;
  gHelp.locationFolder = found ? folder : 0;
  gHelp.haveList = true;
  if (found) {
    std::string shortName = NameWithoutExtension(name);
    if (shortName.size() > 31) shortName.resize(31);
    // The list mirrors the menu: entry i sits at item FirstProgramItem() + i, which
    // HandleHelpMenuChoice relies on.
    gHelp.list.push_back({kHelpEntrySeparator, 0, 0, std::string()});
    gHelp.list.push_back({kHelpEntryDatabase, folder, kind, shortName});
  }
  InsertHelpItems();
}

void InsertHelpItems() {
  if (!gHelp.helpMenu) {
    HMGetHelpMenu(&gHelp.helpMenu, nullptr);
    gHelp.rememberedCount = SInt16(CountMenuItems(gHelp.helpMenu));
  }
  if (!gHelp.helpMenu) return;
  // A count that differs from the remembered one means the items are already in: with n remembered
  // and two added, a second call sees n + 2 and stops. A remembered count of 0 skips the test.
  if (gHelp.rememberedCount != 0 && CountMenuItems(gHelp.helpMenu) != gHelp.rememberedCount) return;
  for (const HelpEntry& e : gHelp.list) {
    if (e.kind == kHelpEntrySeparator) {
      // A Pascal string of length 2; AppendMenu reads "(" as disabled and "-" as a separator line.
      static const unsigned char kLine[] = "\x02(-";
      AppendMenu(gHelp.helpMenu, kLine);
      continue;
    }
    Str255 prefix;
    GetIndStringText(prefix, kHelpTextList, kHelpTextItem);
    std::string text(reinterpret_cast<const char*>(prefix + 1), prefix[0]);
    text += e.name;
    // The cut also guarantees that the length fits the single length byte of a Str255.
    if (text.size() > 78) text.resize(78);
    Str255 item;
    item[0] = UInt8(text.size());
    std::copy(text.begin(), text.end(), item + 1);
    AppendMenuItemText(gHelp.helpMenu, item);
  }
}

void RemoveHelpItems() {
  if (!gHelp.haveList) {
    gHelp.rememberedCount = 0;
    return;
  }
  // Deletes at the same position once per entry, since the following items move up after each
  // deletion.
  if (gHelp.helpMenu)
    for (size_t i = 0; i < gHelp.list.size(); ++i)
      DeleteMenuItem(gHelp.helpMenu, FirstProgramItem());
  gHelp.list.clear();
  gHelp.haveList = false;
}

bool HandleHelpMenuChoice(SInt32 menuChoice) {
  // The choice packs the menu ID in the high word and the item number in the low word.
  const SInt16 menu = SInt16(UInt32(menuChoice) >> 16);
  if ((menu != kHelpMenuID && menu != -kHelpMenuID) || !gHelp.haveList) return false;
  const SInt32 index = SInt32(menuChoice & 0xFFFF) - FirstProgramItem();
  // Index 0 is the separator and is refused; the database's entry is index 1.
  if (index < 0 || size_t(index) >= gHelp.list.size() ||
      gHelp.list[size_t(index)].kind != kHelpEntryDatabase)
    return false;
  const HelpEntry& e = gHelp.list[size_t(index)];
  SInt32 kind = e.fileKind, folder = e.folderIndex;
  FindHelpFile(e.name, &kind, &folder, 0, false);
  // The choice counts as handled whatever the search returned.
  return true;
}

bool ShowHelpForKey(UInt8 character, UInt8 keyCode, SInt32 anchor) {
  const bool helpKey = character == kHelpKeyCharacter ||
                       (character == kFunctionKeyCharacter && keyCode == kF1KeyCode);
  if (!helpKey || gHelp.locationKind == 0) return false;
  const std::string name = gHooks.databaseName ? gHooks.databaseName() : std::string();
  SInt32 kind = gHelp.locationKind, folder = gHelp.locationFolder;
  return FindHelpFile(NameWithoutExtension(name), &kind, &folder, anchor, false);
}

SInt16 CountHelpItems() {
  // Counts from the first program item to the menu's end: with first item 3 and 4 items in all, 4
  // - 2 = 2.
  return gHelp.helpMenu ? SInt16(CountMenuItems(gHelp.helpMenu) - (FirstProgramItem() - 1)) : 0;
}

}  // namespace shell

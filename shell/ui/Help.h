// Help: the database's own help file. When a database opens, the program
// looks for a file with the database's name and the extension ".htm" or
// ".hlp" in five of the application's folders; when there is one, the Help
// menu gets a separator and an item for it. Choosing the item, or asking for
// help on a form object, opens the file: an HTML file in the web browser as
// a "file:" URL (with the object's topic as anchor), a ".hlp" file through
// the Finder.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

namespace shell {

// Help file kinds: 1 ".hlp" opened through the Finder, 2 ".htm" opened in
// the browser, 3 ".hlp" of the system's help format (found, never opened).
enum : SInt32 { kHelpFileFinder = 1, kHelpFileHTML = 2, kHelpFileSystem = 3 };
// Entry kinds of the help list.
enum : SInt32 { kHelpEntrySeparator = 1, kHelpEntryDatabase = 2 };

// What help needs above the shell's windows: app/AppFolderServices.cpp installs appFolderPath,
// app/OpeningSteps.cpp databaseName, app/WebServerServices.cpp openUrl; openInFinder needs a
// desktop. Empty: no folder, no name, and nothing is opened.
struct HelpHooks {
  // The colon path of the application folder of a kind (0, 3, 10, 12, 8),
  // ending with ':'; empty when there is none.
  std::string (*appFolderPath)(SInt32 kind) = nullptr;
  // The open database's structure file name.
  std::string (*databaseName)() = nullptr;
  // Opens a URL in the browser and a file through the Finder.
  void (*openUrl)(const std::string& url) = nullptr;
  void (*openInFinder)(const std::string& colonPath) = nullptr;
};
HelpHooks& CurrentHelpHooks();

struct HelpEntry {
  SInt32 kind = 0;
  SInt32 folderIndex = 0;
  SInt32 fileKind = 0;
  std::string name;  // at most 31 characters, without extension
};

// The database's help list and where its items went in the Help menu.
struct HelpState {
  MenuRef helpMenu = nullptr;
  SInt16 rememberedCount = 0;  // the Help menu's items before the program's
  bool haveList = false;
  std::vector<HelpEntry> list;
  SInt32 locationFolder = 0;  // where the help file was found; kind 0 none
  SInt32 locationKind = 0;
};
HelpState& Help();

// -43 without a bundle to register (the headless server has none).
OSErr RegisterHelpBook();
OSErr InitHelp();
void BuildHelpItems();
void InsertHelpItems();
void RemoveHelpItems();
bool HandleHelpMenuChoice(SInt32 menuChoice);
// The help keys: the Help key (character 5, any key code) and F1 (the
// function-key character 16 with key code 122).
enum : UInt8 { kHelpKeyCharacter = 5, kFunctionKeyCharacter = 16, kF1KeyCode = 122 };
// For a help key, opens the database's help file found when the database
// opened, at the anchor (a form's help topic, 0 none); true when a help file
// was there to open, and the key is then taken. Other keys, or no help file:
// false and nothing opens.
bool ShowHelpForKey(UInt8 character, UInt8 keyCode, SInt32 anchor);
bool FindHelpFile(const std::string& databaseName, SInt32* kind, SInt32* folderIndex, SInt32 anchor,
                  bool checkOnly);
// The folder's path, the name without extension (no separator is added: the
// folder path ends with one), at most 255 characters.
std::string HelpFilePath(const std::string& databaseName, SInt32 folderIndex);
// "file:///path" or "file:///path#anchor"; colons become slashes, then the
// text is URL-encoded.
std::string MakeFileUrl(const std::string& colonPath, SInt32 anchor);
// Every byte but space, '"', '%', '&', ':', '<', '=', '>', 127 and 128-255 is
// kept; those become '%' and two upper-case hex digits.
std::string UrlEncode(const std::string& text);
// The name cut before its last '.' when that dot lies among its last four
// characters.
std::string NameWithoutExtension(const std::string& name);
// The number of items the program has put into the Help menu.
SInt16 CountHelpItems();

}  // namespace shell

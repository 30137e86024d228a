// Finding, loading and releasing the plug-ins of the open database.
//
// A plug-in is a bundle: "Name.bundle/Contents/Linux/Name.so" exporting
// "QsevenPack", "Contents/PkgInfo" (package type 'Q7CB' or 'BNDL') and
// "Contents/Resources/Name.rsrc", its resource file: 'QBNX' (id, name,
// names list), the 'STR#' of command names, and optionally 'THM#', 'FON#',
// 'ExtW', 'Q7SG' and 'Q7ID'. A plain 'Q7CB' file is code for another
// platform and is skipped.
//
// Folders, walked in this order: the "Plugins" folder beside the structure
// (kind 5) and the folder 'STR#' 10135 item 1 names beside it (kind 0), only
// with "database-plugins = yes"; then the application's "Plugins" folder and
// the trusted plug-in folder (kind 3). Every folder and bundle must pass the
// trust check (shell/PluginTrust.h). Every candidate refused says why in
// one log line, and loading goes on with the next.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace plugins {

// The folder kinds, as the plug-in interface numbers them.
enum : SInt16 {
  kLoadKindStructureNamed = 0,
  kLoadKindApplication = 3,
  kLoadKindStructurePlugins = 5,
};

// Errors of the loading.
enum : SInt16 {
  kErrDuplicatePlugin = -9983,
};

// Registers the built-in entries, then loads the plug-ins of every folder.
// Stops at the first step that fails: resNotFound when the chart module's
// command names are missing (alerted), kErrDuplicatePlugin when a folder
// held a plug-in registered before from a folder of the same family. The
// current resource file is kept.
[[nodiscard]] OSErr LoadPlugins();

// Reads the structure's plug-in list ('CPEL' 0: int32 count, 64-byte
// entries, a name at +0, the resource file of the plug-in of that name at
// +62) into the language's list variants, each -1 until a plug-in of that
// name loads. A list whose count runs past its bytes is read as far as it
// goes (logged).
void ReadPluginList();
// The names of the list read, in its order.
const std::vector<std::string>& PluginListNames();

// The plug-ins of one folder, in name order. False when one of them is a
// duplicate of a plug-in registered from the same family of folders (the
// walk stops there). A missing folder is no failure.
[[nodiscard]] bool LoadPluginsInFolder(const FSRef& folder, SInt16 kind);

enum class LoadOutcome {
  kLoaded,
  kNotLoaded,      // refused (logged); loading goes on
  kSkipped,        // the same id came from a folder of a smaller kind
  kAlreadyLoaded,  // a duplicate that ends its folder's walk
};
LoadOutcome LoadPlugin(const FSRef& item, const FSRef& folder, SInt16 kind);

// 0 when the plug-in's resource file may run with the application's; -5
// when the plug-in carries no signature (it loads all the same); -4 the
// application has none; -1 an unknown signature; -2 the plug-in is too old;
// -3 the application is too old; another resource error as it came.
SInt16 CheckPluginCompatibility(SInt16 applicationFile, SInt16 pluginFile);

// Request 132: every loaded entry with that id takes its access group again
// from the structure's 'grac' of the id (its first int32), when there is
// one; an entry keeps its group otherwise.
void ReloadPluginGroup(SInt16 pluginId);

// Releases every plug-in's code and resource file and empties the tables.
// The end message has been sent before (shell::UnloadPlugins).
void ReleasePlugins();

}  // namespace plugins

// Where code from outside the program may be loaded from, and the one check
// every loader of such code (the password plug-in, the plug-ins) applies.
//
// Code the server runs must be trusted as much as the server itself: a
// folder or a plug-in is taken only when it is owned by the server's user
// or by root, group and others may not write it, and no symbolic link in it
// leads out of the folder it was found in. Whoever could write it could
// otherwise run code inside the server. A refused item is logged and
// ignored; nothing else happens.
#pragma once

#include <string>

#include "platform/Files.h"

namespace shell {

// The server setting naming the folder trusted with plug-ins, and the one
// that lets the plug-in folders beside the structure be walked as well.
inline constexpr const char* kTrustedPluginFolderSetting = "trusted-plugin-folder";
inline constexpr const char* kDatabasePluginsSetting = "database-plugins";

// The folder that "trusted-plugin-folder" names: an absolute path to a
// trusted folder. An empty reference when none is named or the one named is
// refused (logged).
FSRef TrustedPluginFolder();

// Whether "database-plugins = yes" lets the folders beside the structure
// hold plug-ins.
bool DatabasePluginsAllowed();

// Whether the item (a folder of plug-ins, a bundle, a shared object) may be
// loaded. `folder` is the folder it was found in (an empty reference: the
// item is a folder checked on its own); with wholeTree everything inside a
// folder item is checked too. A refusal is logged as "<what> <path> is
// refused: <reason>".
bool IsTrustedPluginItem(const FSRef& item, const FSRef& folder, bool wholeTree, const char* what);

}  // namespace shell

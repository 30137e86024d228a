// The application's extra resource files: the extension files of the
// "Q7 Extensions" folder, which sit above the application's own resources in
// the chain so they can override them, and the companion resource file.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace shell {

// Finder type and name extension of an extension resource file.
inline constexpr OSType kExtensionResFileType = 'Q7RS';
inline constexpr const char* kExtensionResFileSuffix = ".qxr";

// The folder holding the application ("bin"), and the extensions folder:
// "Q7 Extensions" in the folder that holds the application's folder. Both
// are the application folders of kinds 0 and 6 (shell/AppFolders.h), where
// they are or would be; setting the application folder places the
// executable in it for every folder kind, setting the extensions folder
// overrides that one here only (tests), until it is set to an empty path.
FSRef ApplicationFolder();
FSRef ExtensionsFolder();
void SetApplicationFolder(const FSRef& folder);
void SetExtensionsFolder(const FSRef& folder);

// Opens every qualifying file of the extensions folder read-only, from the
// last name to the first, so the first name is searched first; each one
// opened becomes the application resource file. The application resource
// file is current afterwards. Answers the number of files opened.
SInt16 OpenExtensionResFiles();
// Opens "<'STR#' 2 item 2>.rsr" read-only from the extensions folder, the
// preferences file's folder or the application's folder, the first that
// opens; the reference is recorded (-1 when none opened).
SInt16 OpenCompanionResourceFile();
// Closes the companion file when it is open.
void CloseCompanionResourceFile();

}  // namespace shell

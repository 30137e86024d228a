// Saving the program's own XML documents ("Cache.xml", the recent-databases
// file): each save renames a new file over the old one, so the owner-only
// mode is set again after every save.
#pragma once

#include "framework/system/VFile.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/MacTypes.h"

// Saves `doc` to `file` and leaves the file readable and writable by its
// owner only; answers the save's error, or kFileNotFoundErr when the mode
// cannot be set.
[[nodiscard]] SInt16 SaveXmlFileOwnerOnly(VXmlPrefsFile& doc, VFile& file);

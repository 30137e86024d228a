// The package type and creator of a bundle, as the plug-in loader and the
// file dialogs ask for them: a bundle is a folder with a "Contents" folder,
// whose Contents/PkgInfo holds the type then the creator (see
// platform/CodeLibraries.h). The two names are the two ways the callers
// name the item; here both are file references.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

// True with the bundle's type and creator; false with both 0 when the item
// is no bundle.
bool GetSpecBundleInfo(const FSRef& item, OSType* type, OSType* creator);
bool GetBundlePackageInfo(const FSRef& item, OSType* type, OSType* creator);

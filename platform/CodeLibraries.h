// Code loaded at run time: the platform's two kinds of loadable code, a
// bundle (a folder "Name.bundle" whose Contents/Linux/Name.so is the code,
// beside Contents/Info.xml and Contents/Resources/) and a plain shared
// object (a code fragment of the desktop system). Both load with dlopen;
// only Linux shared objects ever run. Code built for another platform, or
// anything that does not load, counts as absent, and the reason is logged.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform {

// The shared object inside a bundle folder: Contents/Linux/<name>.so, the
// name being the folder's without ".bundle". Empty when the path is no folder.
std::string BundleExecutablePath(const std::string& bundlePosixPath);

// Whether a POSIX path names a folder.
bool IsFolderPath(const std::string& posixPath);

// The package type and creator of a bundle: a folder holding a "Contents"
// folder, whose Contents/PkgInfo gives 8 bytes, the type then the creator.
// A bundle without that file answers 'BNDL' and '????' (0x3F3F3F3F). False, with both
// outputs 0, for anything that is not a bundle.
bool GetBundlePackageInfo(const std::string& bundlePosixPath, OSType* type, OSType* creator);

// Whether code at posixPath may be loaded into the server: the item (and,
// with wholeTree, everything inside a folder) is owned by this process's
// user or by root, group and others may not write it, and every symbolic
// link met leads to somewhere inside `within` (the resolved folder the
// code was found in; empty: the item's own resolved path). False, with
// *why saying what was refused and for what reason, otherwise; a missing
// item is refused too.
bool IsTrustedCodeItem(const std::string& posixPath, const std::string& within, bool wholeTree,
                       std::string* why);
// The resolved absolute path (links followed); empty when it does not exist.
std::string ResolvedCodePath(const std::string& posixPath);

// Loads a shared object (symbols resolved at once, kept local to it); nil
// when it cannot be loaded. The handle is released with UnloadCodeLibrary.
void* LoadCodeLibrary(const std::string& posixPath);
// False when the system refused to unload it.
bool UnloadCodeLibrary(void* library);

// The address of an exported symbol, nil when the library has none. With
// codeOnly, a symbol that names data rather than a function answers nil.
void* FindCodeSymbol(void* library, const char* name, bool codeOnly);

}  // namespace platform

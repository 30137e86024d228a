/*
 * Loads a shared object through the platform's code-library calls and looks up symbols in it. Load
 * begins with Unload, so an object holds at most one library, and the kind says which of the two
 * pointers a lookup uses.
 */
#include "framework/system/VLibrary.h"

#include <string>

#include "framework/core/VUniString.h"
#include "framework/system/VFile.h"
#include "platform/CodeLibraries.h"

VLibrary::VLibrary(const VFile& file) { Load(file); }

VLibrary::~VLibrary() { Unload(); }

void VLibrary::Load(const VFile& file) {
  Unload();
  std::string path;
  // The old library is already gone here, so a file without a path leaves the object empty.
  if (!file.GetPosixPath(&path) || path.empty()) return;
  if (platform::IsFolderPath(path)) {
    const std::string code = platform::BundleExecutablePath(path);
    if (void* bundle = platform::LoadCodeLibrary(code)) {
      fBundle = bundle;
      fKind = kBundle;
    }
  } else if (void* connection = platform::LoadCodeLibrary(path)) {
    fConnection = connection;
    fKind = kFragment;
  }
  if (fKind != kNothing) {
    std::string colonPath;
    file.GetFullPath(&colonPath);
    // A VFile of its own, so the caller's may go away.
    fFile = std::make_unique<VFile>(colonPath);
  }
}

void VLibrary::Unload() {
  // Load passes through here too, so an error from closing the previous library can still be read
  // after a new one has loaded.
  fError = 0;
  if (fConnection && !platform::UnloadCodeLibrary(fConnection)) fError = kUnloadError;
  fConnection = nullptr;
  // A bundle's code may still be referenced by what it registered: it stays.
  fBundle = nullptr;
  fKind = kNothing;
  fFile.reset();
}

bool VLibrary::IsLoaded() const {
  return (fKind == kFragment && fConnection) || (fKind == kBundle && fBundle);
}

void* VLibrary::GetSymbol(const VString& name) const {
  if (!IsLoaded()) return nullptr;
  // Names are Mac Roman text of at most 255 characters, passed as UTF-8 (the
  // exported names of a shared object are plain ASCII in practice).
  Str255 mac = {0};
  name.ToPString(mac, 255, kCharSetMacRoman);
  VText text;
  text.FromPStringInCharSet(mac, kCharSetMacRoman);
  // A UTF-16 unit takes at most three bytes in UTF-8, and one more is for the terminator: 255
  // characters need 766.
  std::string symbol(size_t(text.GetLength()) * 3 + 1, '\0');
  const SInt32 n = text.ToBlock(symbol.data(), SInt32(symbol.size()), kCharSetUTF8);
  symbol.resize(n > 0 ? size_t(n) : 0);
  return platform::FindCodeSymbol(fKind == kFragment ? fConnection : fBundle, symbol.c_str(),
                                  fKind == kFragment);
}

void* VLibrary::GetSymbolByCName(const char* name) const {
  VText text;
  text.FromAnsiCString(name ? name : "");
  return GetSymbol(text);
}

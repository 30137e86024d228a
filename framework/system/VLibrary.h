// VLibrary: a code library loaded from a file at run time, handing out the
// addresses of its exported functions by name. The spell checker of the
// text framework loads its engine this way.
//
// A folder is a bundle (its code is Contents/Linux/<name>.so); a plain file
// is a code fragment (a shared object). Only Linux shared objects load;
// anything else leaves the library unloaded, which IsLoaded reports and
// every lookup answers with null.
#pragma once

#include <memory>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VFile;
class VString;

class VLibrary : public VObject {
 public:
  enum Kind : SInt32 { kBundle = 0, kFragment = 1, kNothing = 2 };
  // Closing a fragment failed.
  static constexpr SInt32 kUnloadError = 800;

  explicit VLibrary(const VFile& file);
  ~VLibrary() override;

  // Unloads what was loaded, then loads the file (see the header comment).
  void Load(const VFile& file);
  // A fragment is closed (error 800 when that fails); a bundle stays loaded
  // in the process but is forgotten; the kind becomes "nothing".
  void Unload();
  bool IsLoaded() const;
  SInt32 GetKind() const { return fKind; }
  SInt32 GetError() const { return fError; }
  // The library's file, or null when nothing was loaded.
  const VFile* GetFile() const { return fFile.get(); }

  // The address of an exported function (Mac Roman name, at most 255
  // characters); null for data symbols of a fragment, unknown names, or
  // when nothing is loaded.
  void* GetSymbol(const VString& name) const;
  // The same for a zero-terminated Windows Latin name.
  void* GetSymbolByCName(const char* name) const;

 private:
  std::unique_ptr<VFile> fFile;
  SInt32 fError = 0;
  void* fConnection = nullptr;  // a fragment's
  void* fBundle = nullptr;      // a bundle's code
  SInt32 fKind = kNothing;
};

// Read-only mappings of whole files, for tables that are looked up in place
// rather than read (conversion tables of the language-support folder).
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole file read-only; fnfErr, permErr, or ioErr when it cannot
  // be mapped (an empty file cannot).
  [[nodiscard]] OSErr Open(const FSRef& file);
  void Close();
  const UInt8* Data() const { return fData; }
  SInt64 Size() const { return fSize; }

 private:
  const UInt8* fData = nullptr;
  SInt64 fSize = 0;
  int fFd = -1;
};

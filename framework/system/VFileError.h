// File errors: the framework's own small set of file codes, the conversion of
// a platform error into one of them, and the records that files and streams
// keep of every failure (a VFileError each, stacked oldest first).
//
// The backup journal reads these records to explain an aborted backup, so a
// converted platform error keeps its number both as a field and in the text
// "OSErr =<number>".
#pragma once

#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

// Framework file codes, shared by files, folders and streams; 0 is success.
using FrameworkFileError = SInt16;
enum : FrameworkFileError {
  kFileNoError = 0,
  kFileMemoryErr = 100,
  kFileEndOfFileErr = 200,  // fewer bytes than asked
  kFileNotOpenErr = 201,
  kFileBusyErr = 202,  // already open, busy or permission refused
  kFileDiskFullErr = 203,
  kFileLockedErr = 204,    // file, volume or server access locked
  kFileNotFoundErr = 208,  // no such item, no reference, nothing to work on
  kFileCannotReplaceErr = 210,
  kFileCannotOpenErr = 211,  // no permission could open the file
  kFileCloseErr = 212,
  kFileNotOpenForWritingErr = 213,
  kFileTranslatorErr = 215,  // the file's translator refused to finish
  kFileExistsErr = 217,
  kFileCancelledErr = 218,
  kFileBadNameErr = 219,  // the name holds a colon
  kFileOtherErr = -1,     // any other platform error
};

// One recorded failure: the item it concerns (when known), a message, the
// platform number and the framework code.
class VFileError : public VObject {
 public:
  VFileError() = default;
  ~VFileError() override;

  void SetNativeCode(SInt32 code) { fNativeCode = code; }
  SInt32 GetNativeCode() const { return fNativeCode; }
  void SetCode(SInt32 code) { fCode = code; }
  SInt32 GetCode() const { return fCode; }
  void SetMessage(const std::string& message) { fMessage = message; }
  void GetMessage(std::string* out) const { *out = fMessage; }
  const std::string& Message() const { return fMessage; }
  void SetPath(const std::string& path) { fPath = path; }
  void GetPath(std::string* out) const { *out = fPath; }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
  std::string fMessage;
  SInt32 fNativeCode = 0;
  SInt32 fCode = 0;
};

// The failures of one file or stream, oldest first, positions from 1. The
// stack owns its errors; destroying it deletes what it still holds.
class VFileErrorStack : public VObject {
 public:
  VFileErrorStack() = default;
  ~VFileErrorStack() override;
  VFileErrorStack(const VFileErrorStack&) = delete;
  VFileErrorStack& operator=(const VFileErrorStack&) = delete;

  // Appends error; the stack takes it over.
  void Add(VFileError* error);
  // Appends a new error with the same codes, path and message as error.
  void PushCopy(const VFileError& error);
  SInt32 GetCount() const { return SInt32(fErrors.size()); }
  // The error at position (1-based), still owned by the stack; null outside.
  VFileError* GetError(SInt32 position) const;
  // The newest error, or null.
  VFileError* GetLast() const { return fErrors.empty() ? nullptr : fErrors.back(); }
  // Deletes every error, newest first, and empties the stack.
  void Clear();

 private:
  std::vector<VFileError*> fErrors;
};

// Converts a platform error by the code table; when stack is given and the
// answer is not 0, records a VFileError (message "OSErr =<n>") on it.
FrameworkFileError MapOSErrToFileError(OSErr error, VFileErrorStack* stack);

// The conversion answers the same code with or without a stack: the record is
// made only after it, so callers that keep no records (folder operations,
// name and path queries) see exactly what recording callers see.
#include "framework/system/VFileError.h"

VFileError::~VFileError() = default;

VFileErrorStack::~VFileErrorStack() { Clear(); }

void VFileErrorStack::Add(VFileError* error) {
  if (error) fErrors.push_back(error);
}

void VFileErrorStack::PushCopy(const VFileError& error) {
  auto* copy = new VFileError;
  copy->SetNativeCode(error.GetNativeCode());
  copy->SetCode(error.GetCode());
  copy->SetPath(error.Path());
  copy->SetMessage(error.Message());
  Add(copy);
}

VFileError* VFileErrorStack::GetError(SInt32 position) const {
  if (position < 1 || position > GetCount()) return nullptr;
  return fErrors[size_t(position - 1)];
}

void VFileErrorStack::Clear() {
  while (!fErrors.empty()) {
    delete fErrors.back();
    fErrors.pop_back();
  }
}

FrameworkFileError MapOSErrToFileError(OSErr error, VFileErrorStack* stack) {
  FrameworkFileError code;
  switch (error) {
    case noErr: code = kFileNoError; break;
    case eofErr: code = kFileEndOfFileErr; break;
    case fnfErr:
    case -1401:  // the item named by an FSRef is gone
      code = kFileNotFoundErr;
      break;
    case dskFulErr: code = kFileDiskFullErr; break;
    case fLckdErr:
    case vLckdErr:
    case afpAccessDenied: code = kFileLockedErr; break;
    case permErr: code = kFileBusyErr; break;
    case memFullErr: code = kFileMemoryErr; break;
    case userCanceledErr: code = kFileCancelledErr; break;
    default: code = kFileOtherErr; break;
  }
  if (stack && code != kFileNoError) {
    auto* record = new VFileError;
    record->SetNativeCode(error);
    record->SetCode(code);
    record->SetMessage("OSErr =" + std::to_string(error));
    stack->Add(record);
  }
  return code;
}

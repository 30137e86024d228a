// StHandleLocker: keeps a block in place for the life of a scope.
//
// Made on the stack around code that holds the address of a block's bytes:
// the constructor saves the block's state and locks it, the destructor puts
// the saved state back (so a block that was locked before stays locked).
#pragma once

#include "platform/MacTypes.h"

class StHandleLocker {
 public:
  explicit StHandleLocker(Handle block);
  virtual ~StHandleLocker();

  StHandleLocker(const StHandleLocker&) = delete;
  StHandleLocker& operator=(const StHandleLocker&) = delete;

 private:
  Handle fHandle;
  SInt8 fSavedState;
};

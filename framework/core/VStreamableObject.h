// VStreamableObject: a VObject that also saves its state on a typed stream
// (VStreamVIT): the base of VArray and of the debugger's descriptors.
#pragma once

#include "framework/core/VObject.h"

class VStreamVIT;

class VStreamableObject : public VObject {
 public:
  VStreamableObject() = default;
  ~VStreamableObject() override;

  // Reads the object's fields; answers the stream's error. 0 here.
  virtual SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag);
  // Writes the object's fields; answers the stream's error. 0 here.
  virtual SInt32 SaveToStreamVIT(VStreamVIT* stream);

  // Reads the object from a block written by SaveToHandleVIT (the typed
  // stream's header, then the record); answers the object's own load result.
  // The block stays the caller's, unchanged. (VHandleStreamVIT.cpp)
  SInt32 LoadFromHandleVIT(Handle block);
  // Writes the header and the object's record into a new block that *out
  // receives, trimmed to the bytes written (the caller owns it); answers the
  // object's save result. (VHandleStreamVIT.cpp)
  SInt32 SaveToHandleVIT(Handle* out);
};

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
};

// The byte encoding of language values and of variable descriptors in a
// HandleBuffer (framework/system/HandleBuffer.h). It is a wire and storage
// format: values and variables travel this way between client and server
// and are kept so in BLOBs and documents, so its bytes never change.
// docs/formats/value-encoding.md gives every byte.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

inline constexpr SInt32 kVariableDescriptorSize = 46;

// A language variable's descriptor as it travels: 46 bytes, of which the
// 32-bit integers at 32, 36 and 42 and the reference at 2 are ordered; the
// others are carried as they are.
struct VariableDescriptor {
  UInt8 bytes[kVariableDescriptorSize] = {0};
};

// One value: its type byte, then its payload. A two-dimensional array
// appends its type byte and answers -108.
[[nodiscard]] OSErr PutBufferValue(HandleBuffer* buffer, const LangValue* value);
// The descriptor, then the value when one is given.
[[nodiscard]] OSErr PutBufferVariable(HandleBuffer* buffer, const VariableDescriptor* descriptor,
                                      const LangValue* value);
// One value; on any error the value is left undefined, owning nothing.
[[nodiscard]] OSErr GetBufferValue(HandleBuffer* buffer, LangValue* value);
[[nodiscard]] OSErr GetBufferVariable(HandleBuffer* buffer, VariableDescriptor* descriptor,
                                      LangValue* value);

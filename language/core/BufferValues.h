// The byte encoding of language values and of variable descriptors in a
// HandleBuffer (framework/system/HandleBuffer.h). It is a wire and storage
// format: values and variables travel this way between client and server
// and are kept so in BLOBs and documents, so its bytes never change.
// docs/formats/value-encoding.md gives every byte.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/MacTypes.h"

inline constexpr SInt32 kVariableDescriptorSize = 46;

// A language variable's descriptor as it travels: 46 bytes, of which the
// 32-bit integers at 32, 36 and 42 and the reference at 2 are ordered; the
// others are carried as they are.
struct VariableDescriptor {
  UInt8 bytes[kVariableDescriptorSize] = {0};
};

// One value: its type byte, then its payload. A two-dimensional array
// appends its type byte and answers -108. Reals are never reversed by a
// swapping buffer; a picture's head words are, in the buffer's copy only.
[[nodiscard]] OSErr PutBufferValue(HandleBuffer* buffer, const LangValue* value);
// The descriptor, then the value when one is given. While a code runner is
// installed the descriptor is normalised first (RelocateVariableRef); the
// caller's descriptor is left as it was.
[[nodiscard]] OSErr PutBufferVariable(HandleBuffer* buffer, const VariableDescriptor* descriptor,
                                      const LangValue* value);
// One value; on any error the value is left undefined, owning nothing.
// The value is overwritten, not disposed: pass an empty one (or dispose it
// first). Errors: -1 past the end of the buffer (also for a count larger
// than what is left, found before anything is allocated), -108 for memory
// and for a two-dimensional array, paramErr for a negative count or size,
// a string slot size outside 1..256 or a declared length outside 1..255.
[[nodiscard]] OSErr GetBufferValue(HandleBuffer* buffer, LangValue* value);
// The descriptor (in the caller's order), then the value when one is asked
// for; the value is made empty first, as GetBufferValue does.
[[nodiscard]] OSErr GetBufferVariable(HandleBuffer* buffer, VariableDescriptor* descriptor,
                                      LangValue* value);

// A variable reference as a descriptor and back: the name's 32 bytes, the
// element indexes at 32 and 36, the scope at 40, a spare byte and the method
// run at 42, the 32-bit fields big-endian (the order of an unswapped buffer).
void VariableRefToDescriptor(const VariableRef& ref, VariableDescriptor* descriptor);
void DescriptorToVariableRef(const VariableDescriptor& descriptor, VariableRef* ref);

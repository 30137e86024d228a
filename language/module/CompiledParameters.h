// The parameters of a compiled method: the declaration its segment carries
// and the conversion of each value given to the declared type.
//
// A segment's ParameterDescriptor is a run of 16-bit words: the declared
// count h, the result's type word, the type word of parameters beyond h,
// then h parameter type words. A type word holds the value type in its high
// byte and, for a fixed-length string, the capacity in its low byte. The
// descriptor lies inside the segment's code, at the code's end plus the
// signed word just before the end.
//
// Values are module values in the model (type byte, flag byte, payload at
// +2): a real's double at +2, a longint's or time's word at +2, a text's
// length at +2, handle word at +4 and temporary block at +8, a fixed-length
// string's capacity at +2, length byte at +4 and characters from +5.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace language::module {

struct ParameterDescriptor {
  UInt16 resultType = 0;
  UInt16 extraType = 0;
  std::vector<UInt16> types;  // h declared parameter type words
};

// Reads the descriptor of a segment of size bytes. False when the segment's
// trailer is damaged or the descriptor does not lie inside its code.
[[nodiscard]] bool ReadParameterDescriptor(const UInt8* segment, UInt32 size,
                                           ParameterDescriptor* out);

// Converts the module value at address to the type of typeWord. *out gets
// the address the callee is to see: the value's own, or, for a text declared
// a fixed-length string, a temporary block holding the cut string (its
// address also kept at the text's +8). False when the value cannot take the
// type, lies outside the model, or memory runs out.
[[nodiscard]] bool ConvertToDeclaredType(UInt32 address, UInt16 typeWord, UInt32* out);

// Frees the temporary block a conversion left on a text value (its +8),
// after the call.
void ReleaseConvertedParameter(UInt32 address);

// Stride of the values in CompiledParamList: the result value, then each
// parameter.
inline constexpr UInt32 kCompiledParamStride = 260;
// Entries of 'TPQ7' 0: a routine's 32-byte name first.
inline constexpr UInt32 kRoutineNameEntryBytes = 44;

// Selector 8 for method number `method` at routine `position`: reads the
// method's declaration from its segment, gives an undefined result value the
// declared result type, converts the result and each of CompiledParamCount
// parameters (CompiledParamList is the model address of the result value)
// and frees the conversions' temporary blocks afterwards. A parameter that
// does not convert shows runtime error 8 naming the method from 'TPQ7' 0.
// Entering the method's code is the step this platform never takes: when
// everything converts, CompiledResultCode is -1 and the log says so.
void RunCompiledMethodWithParams(SInt16 method, UInt32 position);

}  // namespace language::module

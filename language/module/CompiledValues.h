// Access to the module's values in the model of its memory, shared by the
// runtime routines, the value transfers and the variables by name.
//
// A module value is a type byte, a flag byte and a payload at +2, big-endian,
// at a model address: a text's 16-bit length at +2 and handle word at +4, a
// fixed-length string's 16-bit capacity at +2, length byte at +4 and
// characters from +5, a BLOB's or module picture's 32-bit size at +2 and
// handle word at +6, a pointer's or picture field's handle word at +2, an
// array's count at +2, element data at +6 and selected element at +10. Handle
// words are ids of the host's CompiledHandleRegistry.
//
// Every read first resolves exactly the bytes it needs through the address
// map, and every length that a value carries is checked against the block
// or handle that holds the bytes, so a damaged value is refused instead of
// read past its end.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace language::module {

// How a runtime routine lets the module's code go on. The routines that
// would unwind the chain of compiled routines, or return early from the one
// that called them, answer so instead: this platform runs no module code.
enum class CompiledOutcome : UInt8 {
  kContinue = 0,
  kUnwindRequested,  // the chain of compiled routines is to be unwound
  kReturnRequested,  // the calling routine is to return at once
};

using CompiledBytes = std::vector<UInt8>;

// The bytes [address, address + length) of the model, or null.
UInt8* CompiledAt(UInt32 address, UInt32 length);
// Bit 31 of the loaded module's option word.
bool CompiledChecksOn();
// The model address a compiled name's kind and word designate: 1 the module
// base + word, 3 the word itself, 7 the running process's area + word
// (`area` when given). 0 for any other kind or without a base.
UInt32 CompiledNameTarget(UInt8 kind, UInt32 word);
UInt32 CompiledNameTargetInArea(UInt8 kind, UInt32 word, UInt32 area);

// Adds one to the change counter of the value at address when its flag byte
// is not 3; a value whose prefix lies outside the model is left alone.
void CountCompiledChange(UInt32 address);

// The handle a handle word names (null for 0 or an unknown id).
Handle CompiledHandle(const UInt8* word);
// Disposes of the handle a word names and sets the word to 0.
void DisposeCompiledHandleWord(UInt8* word);
// Puts the bytes into the handle the word names, resized, or into a new
// registered handle when it names none. False when memory runs out: the word
// and its handle are left as they were.
[[nodiscard]] bool StoreCompiledHandleBytes(UInt8* word, const UInt8* bytes, UInt32 length);

// The characters of a text payload whose 16-bit length lies at lengthWord
// and its handle word 2 bytes after it. False, with out empty, when the
// length runs past the handle (a damaged value); no handle reads as empty.
[[nodiscard]] bool ReadCompiledTextPayload(const UInt8* lengthWord, CompiledBytes* out);
// Stores characters into such a payload (handle resized or created, then the
// length set). False when memory runs out: the payload keeps its old length.
[[nodiscard]] bool WriteCompiledTextPayload(UInt8* lengthWord, const UInt8* bytes, UInt32 length);

// The characters of a text value (type 2) or fixed-length string (type 24)
// at address; false when it is neither or its bytes are damaged.
[[nodiscard]] bool ReadCompiledString(UInt32 address, CompiledBytes* out);
// The capacity of the fixed-length string at address (0 when it is not in
// the model); its characters are resolved for the whole capacity.
UInt8* CompiledFixedString(UInt32 address, UInt32* capacity);

// A real at a model address (an 8-byte big-endian double), and back.
[[nodiscard]] bool ReadCompiledReal(UInt32 address, double* out);
[[nodiscard]] bool WriteCompiledReal(UInt32 address, double value);

// Rounds to nearest (ties to even), as the module's conversions do; beyond
// the longint range, and for NaN, the answer saturates rather than being
// undefined.
SInt32 RoundCompiledReal(double real);

}  // namespace language::module

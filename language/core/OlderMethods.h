// Stored methods of the previous generation of structures: their soundness
// check and their rewriting into the current token layout, both reading
// the older token sizes (older variable names take 8 or 14 bytes, method
// and plug-in routine names 18, kinds above 35 end the line). The structure
// conversion reaches them through its language hooks, installed by app/.
#pragma once

#include "platform/MacTypes.h"

namespace language {

// Whether the 'CCQ7' bytes of an older method walk whole: the header, the
// line count, every line inside the bytes, and every line's tokens inside
// its own length. Null or short bytes are not sound.
bool OlderMethodIsSound(Handle ccq7);

// Rewrites the current structure's 'CCQ7' of this id in place (marked
// changed, written with the structure's next write-back). A method that
// cannot be rebuilt (a line longer than 16,000 bytes or negative, unreadable
// lines, a token that does not append) becomes the one empty line of a text
// method; that is not an error. Answers -5 for a missing method, or a memory
// or pseudo-resource error.
[[nodiscard]] OSErr ConvertOlderMethod(SInt16 id);

}  // namespace language

// The clipboard: one scrap for the whole program, holding at most one
// flavour of each four-character type. A server shares it with no other
// application; methods put data on it and read it back, and the calls keep
// the shape the language's clipboard commands were written against.
#pragma once

#include "platform/MacTypes.h"

// A type the scrap does not hold.
enum : OSErr { noScrapFlavorErr = -102 };

// Empties the scrap.
void ClearScrap();
// True when the scrap holds a flavour of the type.
bool ScrapHasFlavor(OSType type);
// The size in bytes of the flavour, or noScrapFlavorErr.
SInt32 GetScrapFlavorSizeOrError(OSType type);
// Resizes h to the flavour and copies it in; answers the size, or a negative
// error with h emptied (noScrapFlavorErr, a memory error, paramErr for no
// handle).
SInt32 GetScrapData(Handle h, OSType type);
// Puts size bytes under the type, replacing a flavour of that type; paramErr
// for a negative size or missing data, memFullErr when it cannot be kept
// (the scrap is left as it was).
OSErr PutScrapData(SInt32 size, OSType type, const void* data);

namespace platform::sim {

// Empties the scrap between test cases.
void ResetScrap();

}  // namespace platform::sim

// Saving structure objects. Every object of the structure (a table
// structure, a menu bar, the structure's preferences) is a pseudo-resource
// handle; saving one stores its bytes in the structure's storage, and a save
// with flush also writes the storage back to disk at once. Results go to
// LastFileError, as every storage call of the utility layer reports them.
#pragma once

#include "platform/MacTypes.h"

// Stores `object` (a data handle of a structure file) in its file; with
// `flush`, and only when that succeeded, writes the file back to disk.
// Answers and leaves in LastFileError the storage's result (-3 for a handle
// that belongs to no file).
[[nodiscard]] OSErr SaveStructureObject(Handle object, bool flush);

// Makes sure the open structure holds its second preferences resource
// ('PRQ7' 1, an empty 1-byte record when it is new), stores the structure's
// header record ('PRQ7' 0) and writes the file back to disk. The current
// structure file is the same afterwards. Answers LastFileError.
[[nodiscard]] OSErr TouchStructurePrefsResource();

// An unused resource id for `type` in the current structure file; the
// storage's error (-6 when every id of the type is taken) is left in
// PseudoResError.
SInt16 UniqueStructureResID(ResType type);

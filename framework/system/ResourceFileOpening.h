// Creating and opening resource files, and finding the file inside a
// plug-in folder: shared by the database engine and the plug-in loader.
//
// There are no resource forks on this platform: a resource map is the whole
// content of its file (the "in data fork" form of the desktop system), so a
// map can only be made in an empty or new file. A file that already holds
// other data is never overwritten to make room for one.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

// Creates the file with its type and creator in the Finder information.
OSErr CreateFileFromFSSpec(const FSRef& file, OSType creator, OSType fileType);

// Creates the file (an existing one is no error) and an empty resource map
// in it. With inDataFork an existing file is deleted and created again
// first. Without it, an existing file that is not empty keeps its data and
// dupFNErr is answered: its data cannot carry a map beside it.
OSErr CreateResourceFileSpec(const FSRef& file, OSType creator, OSType fileType, bool inDataFork);

// Opens the file's resource map: with permission 0 a file that is already
// open is reused, otherwise (or when not open yet) it is opened with the
// permission. The reference, or -1 (ResError tells why).
SInt16 OpenResourceFileSpec(const FSRef& file, SInt8 permission);

// Resolves an alias given as `item`; when the result is a folder, takes the
// first alias file among its items (in name order) or, failing that, the
// first visible item, and resolves that. True with *file set when the
// result is a file.
bool ResolveFirstItemInFolder(const FSRef& item, FSRef* file);

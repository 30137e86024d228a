// The application's preferences file: settings of the program itself (not of
// a database) kept as small typed resources in a resource file of the
// platform. The file is opened on demand with a nesting count, so a caller
// that needs several reads or writes in a row opens it once around them.
// Values are stored big-endian.
//
// Codes: 0 success; -1 the preferences file cannot be opened (or none is
// set); -2 no such resource; -3 the resource is shorter than the length
// asked for (nothing copied); on writes also the platform's resource or
// memory error.
#pragma once

#include <string>

#include "platform/MacTypes.h"

// Where the application's preferences file is (set at start-up once the
// file exists); empty: no preferences file, calls on it answer -1.
void SetPreferencesFilePath(const std::string& posixPath);
const std::string& PreferencesFilePath();

// The first open saves the current resource file, opens the preferences file
// with the permission and makes it current; later opens only count. False
// (count unchanged) when it cannot be opened.
bool OpenAuxResFile(SInt8 permission);
// Counts down; at 0 restores the saved current file and closes the file.
bool CloseAuxResFile();
// The nesting count (0 when closed).
SInt16 AuxResFileNesting();
// The open file's reference, -1 when closed.
SInt16 AuxResFileRef();

// Copies the first `length` bytes of a resource of the preferences file.
[[nodiscard]] OSErr ReadPreferencesFileResource(ResType type, SInt16 id, void* buffer,
                                                SInt32 length);
// *out is a new handle with a copy of the whole resource (null when absent).
[[nodiscard]] OSErr ReadPreferencesFileHandle(ResType type, SInt16 id, Handle* out);
// Replaces (or adds) the resource with `length` bytes and writes the file.
[[nodiscard]] OSErr WritePreferencesFileResource(ResType type, SInt16 id, const void* data,
                                                 SInt32 length);

// A big-endian 16-bit setting; the default when it cannot be read.
SInt16 ReadPreferencesFileWord(ResType type, SInt16 id, SInt16 defaultValue);

// The application's own files beside its databases: the preferences file
// (a resource file of the platform, named by item 1 of STR# 2 and kept in
// the application data folder), and the two small helpers their names and
// modes go through.
//
// The preferences file holds the application-side settings and the
// preference streams of a database, so it is readable and writable by its
// owner only: whoever shares the machine must not change what the server
// runs with. Every file the server keeps there is made the same way.
#pragma once

#include <string>

#include "platform/MacTypes.h"

// Appends "." and `extension` to a length-prefixed name, unless the name
// would then be longer than 251 characters (it is left as it is).
void AppendFileExtension(StringPtr name, const char* extension);

// Makes a file readable and writable by its owner only (mode 0600): no bit
// for the group or others is ever added, whatever the name says (the name
// is the one its callers know it by).
[[nodiscard]] OSErr MakeFileWritableByAll(const std::string& posixPath);

// The preferences file's name: STR# 2 item 1, or "Q7 Server Preferences"
// when the application lacks it.
std::string PreferencesFileName();

// Creates the preferences file in `folder` (made when missing) when it is
// not there yet: an empty resource file of type 'pref' and the
// application's creator. Then makes it owner-only and hands its path to
// SetPreferencesFilePath. Answers the first error (the path is then left
// unset and preferences of id 0 and above answer -1).
[[nodiscard]] OSErr SetUpPreferencesFile(const std::string& folder);

// Entry names of the folder pack: how a file's colon path becomes the name
// stored in an archive, and how a stored name becomes a path again.
//
// A name is "./" and a relative path whose separators are "/", optionally
// followed by "::", a marker and "::" ("./Base.Q7B::StructFile::"). Names
// are not escaped: a "/" or "::" inside a file's own name is taken apart by
// the same rules on the way back.
//
// A stored name is never trusted: it is used only when it starts with "./"
// and its path stays inside the folder it is unpacked into (no empty, "."
// or ".." component, no ":" and no zero character), so that an archive can
// write nowhere else, whatever its bytes.
#pragma once

#include <string>
#include <vector>

namespace archive {

// "./" and the last component of a colon path.
std::string MakeFlatEntryName(const std::string& path);

// The name of a file added by name: basePath (a folder path ending with
// ":", or empty) that begins the path becomes "./" and every ":" a "/";
// otherwise the flat name. A non-empty marker is appended as "::marker::".
std::string MakeNamedEntryName(const std::string& path, const std::string& basePath,
                               const std::string& marker);

// The name of a file listed from a folder: the base path as above; else the
// last of folders (paths ending with ":") that begins the path gives "./",
// that folder's own name and the path below it; else the flat name.
std::string MakeListedEntryName(const std::string& path, const std::string& basePath,
                                const std::vector<std::string>& folders);

// Takes a stored name apart: *relative receives its path as a relative
// colon path (no leading ":", marker cut off), *marked whether it carries
// a marker. False when the name is not safe to unpack (see above); both are
// then left empty and false.
bool SplitEntryName(const std::string& name, std::string* relative, bool* marked);

// True when prefix begins text, ignoring the case of ASCII letters, as the
// file system's own name lookup does.
bool PathBeginsWith(const std::string& text, const std::string& prefix);

}  // namespace archive

// Writing a report's whole file in one step: the bytes go into a file of
// their own beside the target, which takes the target's place once it is
// whole and flushed. A reader (a browser on the page, another process)
// sees the old file or the new one, never half of one, and a write that
// fails leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/MacTypes.h"

namespace quickreport {

// Writes bytes as the file at colonPath, typed type and creator where the
// file system keeps types. A symbolic link stays a link (its target takes
// the bytes); an existing file's mode, owner and group stay. noErr, or the
// first failure: fnfErr for a missing folder or a folder at the path, the
// file system's error otherwise; the written file is gone then.
[[nodiscard]] OSErr WriteFileReplacingInOneStep(const std::string& colonPath, OSType type,
                                                OSType creator, std::string_view bytes);

}  // namespace quickreport

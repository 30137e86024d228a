// Names of named sets and named selections: at most 80 characters, a name
// written with the "<>" pair gets the interprocess prefix, and a name that
// begins with that prefix lives in the program-wide list rather than the
// running process's own.
#pragma once

#include <string>

#include "platform/MacTypes.h"

constexpr SInt32 kMaxObjectNameLength = 80;

// The name as it is kept (prefix applied, cut to 80 characters); *shared
// tells whether it is an interprocess name. An empty name gives fallback.
std::string ObjectNameKey(ConstStringPtr name, bool* shared, const char* fallback = "");

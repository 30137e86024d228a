// Where q7cli's password comes from: the first line of a file, or the
// terminal with echo off. Never the command line (CliArguments.h).
#pragma once

#include <string>

namespace q7cli {

// The log-in body holds a password of at most this many bytes.
inline constexpr size_t kCliMaxPasswordLength = 31;

// Reads the first line of the file (without its line end); a pipe or
// /dev/null (an empty password) serves too. False, with a message naming the
// file and the reason, when it is missing, a folder, cannot be read, or its
// first line is longer than a password can be. A plain file that others may
// read still works; a warning says so.
bool ReadPasswordFile(const std::string& path, std::string* password, std::string* message,
                      std::string* warning);

// Asks on the controlling terminal (/dev/tty), echo off, and restores the
// terminal whatever happens. False, with a message, when the process has no
// terminal: a script then names a password file.
bool PromptPassword(const std::string& prompt, std::string* password, std::string* message);

}  // namespace q7cli

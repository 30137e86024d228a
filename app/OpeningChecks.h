// What the opening tells the operator and how far it checks a database:
// the data file's alerts said in their words, the depth of the checks an
// opening makes (the setting check-at-opening), and the check run from the
// command line (q7server --check), which opens the database as a server
// would, checks it in full, says what it found and serves nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace app {

inline constexpr const char* kCheckAtOpeningSetting = "check-at-opening";

// Registers the setting and installs the alerts' words in the data file's
// opening and its pairing. Safe to call more than once.
void ConnectOpeningChecks();

// The run only checks the database: it is opened as a server opens it,
// checked in full, and closed; nothing is created or converted and nothing
// is served. Set from the command line before the session starts.
void SetCheckOnly(bool checkOnly);
bool CheckOnly();

// The words of an alert made of items of an application 'STR#' list, with
// `text` in place of an item's "^0" (after the items when none has one).
std::string AlertText(SInt16 list, const std::vector<SInt16>& items, const std::string& text);

// The full check of the database being opened, when the setting or the
// command line asks for it: every index's pages walked, the structure
// file's allocation, and every action of the log the data file names read
// (tag, kind and length). noErr, else the damage's code with *why saying
// what was found. Reads only.
[[nodiscard]] OSErr FullCheckIfAsked(std::string* why);

}  // namespace app

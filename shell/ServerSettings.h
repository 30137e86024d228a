// The server's settings file: "key = value" lines, read once as the server
// starts, before its processes run. Blank lines and lines starting with '#'
// are skipped; spaces around key and value are dropped; a later line wins.
//
// The file is the one $Q7SERVER_CONF names, else "q7server.conf" in the
// application data folder (shell/AppFolders.h): the user domain's when this
// process may write it, else the local domain's. Reading never creates them. Since its values can
// point the server at code to load, a file that group or others may write is refused, and the
// server does not start on it.
//
// A subsystem that reads a key registers it (RegisterServerSettingKey); keys
// that nobody registered are logged once start-up is complete, so a typing
// error does not go unnoticed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace shell {

inline constexpr const char* kServerSettingsEnvironmentName = "Q7SERVER_CONF";
inline constexpr const char* kServerSettingsFileName = "q7server.conf";

// Makes key known; meaning is one line for the log. Registering twice is fine.
void RegisterServerSettingKey(std::string_view key, std::string_view meaning);
bool IsServerSettingKeyKnown(std::string_view key);

// The value of key; false (value untouched) when the file does not set it.
bool GetServerSetting(std::string_view key, std::string* value);
// The value of key, or fallback when it is not set.
std::string ServerSettingOr(std::string_view key, std::string_view fallback);

// Parses text as a settings file's content into the settings held (which it
// replaces). Lines without '=' or with an empty key are logged and skipped.
void ParseServerSettings(std::string_view text);
// Reads and parses one file. fnfErr when missing; permErr when group or
// others may write it (or the folder it is found through is a link that
// leads to such a file), nothing read then.
[[nodiscard]] OSErr ReadServerSettingsFile(const FSRef& file);
// Reads the settings file of the server (see above). A missing default file
// is no error (no settings); a missing file that $Q7SERVER_CONF names is.
// *used receives the POSIX path read, or empty.
[[nodiscard]] OSErr ReadServerSettings(std::string* used = nullptr);
// The settings file last read (an empty reference when none was).
FSRef ServerSettingsFile();
// Every value the settings hold, in key order (for what must not touch the
// files they name).
std::vector<std::string> ServerSettingValues();
// Logs each key set in the file that no subsystem registered; answers them.
std::vector<std::string> ReportUnknownServerSettings();

// True when group or others may write the item (mode bits 0022), following a
// link to what it leads to. A missing item answers false.
bool IsWritableByOthers(const FSRef& item);

// True when group or others may read the item (mode bits 0044), following a
// link; an item that cannot be looked at counts as readable.
bool IsReadableByOthers(const FSRef& item);
// A setting that holds a secret (a key or a password): answered only when it
// is set, not empty, and the settings file it came from may be read by its
// owner alone; otherwise logs why it is not used and answers false.
bool GetSecretServerSetting(std::string_view key, std::string* value);

// Forgets the settings and the registered keys.
void ResetServerSettingsForTests();
// Sets one value as if the file held it (tests).
void SetServerSettingForTests(std::string_view key, std::string_view value);

}  // namespace shell

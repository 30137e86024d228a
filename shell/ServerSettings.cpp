/*
 * Finds, checks and parses the server's settings file into one program-wide state, from which the
 * lookups answer. ReadServerSettings picks the file, ReadServerSettingsFile refuses or loads it,
 * and ParseServerSettings fills the values. The known keys are kept apart from the values, so
 * reading a file again does not forget them. Whether group or others may read the file is noted at
 * load time and consulted only for secrets.
 */
#include "shell/ServerSettings.h"

#include <cstdlib>
#include <map>

#include "platform/Log.h"
#include "shell/AppFolders.h"

namespace shell {
namespace {

struct ServerSettingsState {
  // The transparent comparison lets a string_view be looked up without making a string of it
  // first.
  std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, std::string, std::less<>> knownKeys;  // key -> meaning
  // The file read may be read by group or others: its secrets are not used.
  bool readableByOthers = false;
  FSRef file;  // the file read, empty when none
};

// Made on first use, so a key can be registered before main without depending on the order of
// static initialisation.
ServerSettingsState& Settings() {
  static ServerSettingsState state;
  return state;
}

// Drops blanks at both ends and keeps those inside. The carriage return counts as blank so that
// lines ending in CR LF parse like the others. The result is a view into the caller's text, not a
// copy.
std::string_view TrimSettingText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Everything the settings can hold fits in this; a larger file is not ours.
constexpr SInt64 kMaxSettingsFileBytes = 1 << 20;

}  // namespace

// A second registration replaces the meaning.
void RegisterServerSettingKey(std::string_view key, std::string_view meaning) {
  Settings().knownKeys[std::string(key)] = std::string(meaning);
}

bool IsServerSettingKeyKnown(std::string_view key) {
  return Settings().knownKeys.find(key) != Settings().knownKeys.end();
}

bool GetServerSetting(std::string_view key, std::string* value) {
  const auto it = Settings().values.find(key);
  if (it == Settings().values.end()) return false;
  *value = it->second;
  return true;
}

// The fallback stands in only for a key that is not set; a key set to nothing answers the empty
// string.
std::string ServerSettingOr(std::string_view key, std::string_view fallback) {
  std::string value;
  return GetServerSetting(key, &value) ? value : std::string(fallback);
}

// Touches the values only: the file reference and the readable mark stay as they were, and
// ReadServerSettingsFile sets them after parsing.
void ParseServerSettings(std::string_view text) {
  Settings().values.clear();
  SInt32 lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // The last line may lack a newline; end is then npos, the line takes all that is left, and the
    // text becomes empty, which ends the loop.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    line = TrimSettingText(line);
    if (line.empty() || line.front() == '#') continue;
    // Only the first equals sign divides the line, so "expression = a=b" gives the value "a=b".
    const size_t equals = line.find('=');
    const std::string_view key = equals == std::string_view::npos
                                     ? std::string_view()
                                     : TrimSettingText(line.substr(0, equals));
    // Covers both a line without an equals sign and one with nothing before it. The log gives the
    // line's number but not its text.
    if (key.empty()) {
      platform::Logf(platform::LogLevel::kWarning,
                     "server settings, line %d: not a \"key = value\" line, skipped", lineNumber);
      continue;
    }
    Settings().values[std::string(key)] = std::string(TrimSettingText(line.substr(equals + 1)));
  }
}

bool IsWritableByOthers(const FSRef& item) {
  FSRef target = item;
  bool isFolder = false;
  if (FSIsAliasFile(item) && FSResolveAliasFile(item, &target, &isFolder) != noErr) return false;
  FSCatalogInfo info;
  if (FSGetCatalogInfo(target, &info) != noErr) return false;
  // Either write bit is enough: 0620 & 0022 leaves 0020, so the item counts as writable, while
  // 0644 & 0022 leaves 0.
  return (info.permissions & 0022) != 0;
}

// Failed lookups answer true here, unlike in IsWritableByOthers, so that doubt about the mode
// withholds the secrets.
bool IsReadableByOthers(const FSRef& item) {
  FSRef target = item;
  bool isFolder = false;
  if (FSIsAliasFile(item) && FSResolveAliasFile(item, &target, &isFolder) != noErr) return true;
  FSCatalogInfo info;
  if (FSGetCatalogInfo(target, &info) != noErr) return true;
  return (info.permissions & 0044) != 0;
}

bool GetSecretServerSetting(std::string_view key, std::string* value) {
  // Read into a local first, so the caller's value stays untouched when the setting is refused.
  std::string text;
  if (!GetServerSetting(key, &text) || text.empty()) return false;
  if (Settings().readableByOthers) {
    // Logs the key but not the value. The key is a view without a terminating zero, hence the
    // explicit length.
    platform::Logf(platform::LogLevel::kError,
                   "the setting %.*s is not used: group or others may read the server settings "
                   "(make the file readable by its owner only, mode 0600)",
                   int(key.size()), key.data());
    return false;
  }
  *value = text;
  return true;
}

// Replaces the held settings only after the file has been checked, read whole and closed. On an
// error the earlier settings stay; ReadServerSettings clears them beforehand for that reason.
OSErr ReadServerSettingsFile(const FSRef& file) {
  bool isFolder = false;
  if (OSErr err = FSRefExists(file, &isFolder); err != noErr) return err;
  // A folder under that name is answered like a missing file.
  if (isFolder) return fnfErr;
  if (IsWritableByOthers(file)) {
    platform::Logf(platform::LogLevel::kError,
                   "the server settings %s are refused: group or others may write them",
                   file.posixPath.c_str());
    return permErr;
  }
  SInt16 fork = 0;
  if (OSErr err = FSOpenFork(file, fsRdPerm, &fork); err != noErr) return err;
  SInt64 size = 0;
  OSErr err = FSGetForkSize(fork, &size);
  // Tested before the buffer is made, so an oversized file costs no memory; the limit also keeps
  // the size within the SInt32 passed to the read.
  if (err == noErr && size > kMaxSettingsFileBytes) err = paramErr;
  std::string text(err == noErr ? size_t(size) : 0, '\0');
  SInt32 read = 0;
  if (err == noErr && size > 0)
    err = FSReadFork(fork, fsFromStart, 0, SInt32(size), text.data(), &read);
  // Closes the fork on the error paths too. A read error takes precedence over an error from
  // closing.
  const OSErr closeErr = FSCloseFork(fork);
  if (err == noErr) err = closeErr;
  if (err != noErr) return err;
  // Cuts the text to the bytes actually read, so that no zero padding reaches the parser.
  text.resize(size_t(read));
  ParseServerSettings(text);
  Settings().readableByOthers = IsReadableByOthers(file);
  Settings().file = file;
  return noErr;
}

OSErr ReadServerSettings(std::string* used) {
  if (used) used->clear();
  // Cleared before the search, so any failure or a missing default file leaves no settings from an
  // earlier read.
  Settings().values.clear();
  Settings().readableByOthers = false;
  Settings().file = FSRef{};
  FSRef file;
  const char* named = std::getenv(kServerSettingsEnvironmentName);
  // A variable set to nothing counts as not set.
  if (named && *named) {
    file.posixPath = named;
  } else {
    // The data folder as its choice would find it, but without making one:
    // reading the settings must not leave folders behind on a host that has
    // none.
    std::unique_ptr<VFolder> folder = FindAppSupportFolder(AppDomain::kUser, false);
    if (!IsAppDataFolderUsable(folder.get()))
      folder = FindAppSupportFolder(AppDomain::kLocal, false);
    std::string posix;
    if (!folder || !folder->GetPosixPath(&posix)) return noErr;
    if (OSErr err = FSMakeChildRef(FSRef{posix}, kServerSettingsFileName, &file); err != noErr)
      return err;
    // Only the default file may be absent without error. A named file skips this test, so
    // ReadServerSettingsFile answers fnfErr for it.
    if (FSRefExists(file) != noErr) return noErr;
  }
  const OSErr err = ReadServerSettingsFile(file);
  if (err == noErr && used) *used = file.posixPath;
  return err;
}

FSRef ServerSettingsFile() { return Settings().file; }

std::vector<std::string> ServerSettingValues() {
  std::vector<std::string> values;
  for (const auto& [key, value] : Settings().values) values.push_back(value);
  return values;
}

// Only meaningful once the subsystems have registered their keys. The unknown values stay in the
// settings and can still be read.
std::vector<std::string> ReportUnknownServerSettings() {
  std::vector<std::string> unknown;
  for (const auto& [key, value] : Settings().values) {
    if (IsServerSettingKeyKnown(key)) continue;
    unknown.push_back(key);
    platform::Logf(platform::LogLevel::kWarning, "server settings: unknown key \"%s\" ignored",
                   key.c_str());
  }
  return unknown;
}

void ResetServerSettingsForTests() { Settings() = ServerSettingsState{}; }

// Leaves the readable mark alone, so after a reset a secret set this way is answered.
void SetServerSettingForTests(std::string_view key, std::string_view value) {
  Settings().values[std::string(key)] = std::string(value);
}

}  // namespace shell

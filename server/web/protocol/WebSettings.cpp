// The web settings: what a database without web preferences gets, the
// clamps, the character tables and the operator's keys that win over the
// database.
#include "server/web/protocol/WebSettings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/PrefResources.h"
#include "framework/system/IntlDialects.h"
#include "framework/system/StringLists.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/clients/NetComponentHost.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "shell/ProcessContextTable.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

constexpr const char* kWebSwitchKey = "web";
constexpr const char* kWebPortKey = "web-port";
constexpr const char* kWebSecurePortKey = "web-secure-port";
constexpr const char* kWebPortFileKey = "web-port-file";
constexpr const char* kWebListenAddressKey = "web-listen-address";
constexpr const char* kWebMaxBodyKey = "web-max-body";
constexpr const char* kWebCredentialsKey = "web-credentials-over-tls";
constexpr const char* kWebFolderKey = "web-folder";
constexpr const char* kWebHomePageKey = "web-home-page";
constexpr const char* kWebContextualKey = "web-contextual";
constexpr const char* kWebPageCacheKey = "web-page-cache";

// The one settings record, built at first use with tables that map each byte to itself.
// CurrentWebSettings hands out this same object, so a reference to it sees later reads and resets.
WebSettings& WebSettingsRecord() {
  static WebSettings settings = [] {
    WebSettings s;
    for (int i = 0; i < 256; ++i) s.outgoing[i] = s.incoming[i] = UInt8(i);
    return s;
  }();
  return settings;
}

// A length-prefixed string preference, or the text already held when the
// database has none.
void ReadWebTextPref(ResType type, std::string* text) {
  // A Pascal string: byte 0 is the length and the text starts at byte 1. Since a missing
  // preference leaves the text alone, ReadWebSettings puts the default in place before it calls
  // this.
  Str255 value;
  if (ReadPrefString(type, -1, value) == noErr)
    text->assign(reinterpret_cast<char*>(value + 1), value[0]);
}

[[nodiscard]] OSErr WriteWebTextPref(ResType type, const std::string& text) {
  Str255 value;
  // The length has to fit in one byte, so a text of 300 bytes is stored as its first 255. The copy
  // takes its count from that byte, which keeps the two in step.
  value[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(value + 1, text.data(), value[0]);
  return WritePrefString(type, -1, value);
}

// 'webl': the four parts of the address in their written order.
UInt32 ReadWebListenAddress() {
  UInt8 bytes[4] = {};
  if (ReadPrefResource('webl', -1, bytes, 4, true) != noErr) return 0;
  // Joining the bytes by shifts gives the same number on any machine: 127, 0, 0, 1 becomes
  // 0x7F000001. A missing preference has already answered 0.
  return UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 | bytes[3];
}

// The first failure of a run of writes; the later writes are still made.
void KeepFirstWebError(OSErr* first, OSErr err) {
  if (*first == noErr) *first = err;
}

bool ParseWebCount(const std::string& text, SInt64 low, SInt64 high, SInt64* out) {
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so an older error
  // would make a good number look refused.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The number must fill the text: "80a" stops at the a and is refused. An empty text leaves *end
  // at 0 and would pass as the number 0 without its own test.
  if (text.empty() || *end != 0 || errno != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

bool ParseWebPort(const char* key, const std::string& text, SInt32* port) {
  SInt64 value = 0;
  // 0 passes, since it asks for a free port, and 65536 is refused. On a refusal *port keeps its
  // value, so callers may ignore the answer.
  if (!ParseWebCount(text, 0, 65535, &value)) {
    platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is no port; the database's is kept", key,
                   text.c_str());
    return false;
  }
  *port = SInt32(value);
  return true;
}

// The web-folder key: a folder relative to the database's folder, its names
// separated by "/" as the database's own setting writes them, or an absolute
// POSIX path, turned into that setting's form (its volume first).
bool ParseWebFolder(const std::string& text, std::string* folder) {
  // A relative name is taken as it stands without a look at the disk; only an empty one is
  // refused. The checks below are for absolute paths.
  if (text.empty() || text[0] != '/') {
    *folder = text;
    return !text.empty();
  }
  const std::string colon = platform::ColonPathFromPosix(text);
  // A POSIX name holding ':' would read as two names once turned.
  if (colon.empty() || colon.find('/') != std::string::npos) return false;
  FSRef ref;
  bool isFolder = false;
  // An absolute path must name a folder that exists when the settings are read; a missing name or
  // a plain file is refused, and the caller logs it.
  if (FSMakeRefFromColonPath(colon, &ref) != noErr || FSRefExists(ref, &isFolder) != noErr ||
      !isFolder)
    return false;
  // The leading "/" goes before the volume name: "Disk:Sites:web:" becomes "/Disk/Sites/web/" and
  // then loses its last slash. The size test there keeps a lone "/" from becoming empty, which
  // would read as no folder given.
  std::string path = "/" + colon;
  std::replace(path.begin(), path.end(), ':', '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  *folder = path;
  return true;
}

// The web-home-page key: names separated by "/", none empty, "." or "..",
// at most 255 bytes (the process keeps it as a Pascal string).
bool ParseWebHomePage(const std::string& text) {
  if (text.empty() || text.size() > 255) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = text.find('/', start);
    // When no slash is left, npos minus start is still longer than the rest, so substr takes the
    // last name whole. "pages/start.html" gives "pages" and then "start.html"; a leading, doubled
    // or trailing slash gives an empty name and is refused.
    const std::string name = text.substr(start, slash - start);
    if (name.empty() || name == "." || name == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// yesValue is what "yes" and "on" store, and the other two words store its opposite. The "web" key
// passes false because its flag means off, so "on" gives off = false. Case matters: "Yes" is
// logged as refused and *out stays untouched.
bool ParseWebSwitch(const char* key, const std::string& text, bool yesValue, bool* out) {
  if (text == "yes" || text == "on") {
    *out = yesValue;
    return true;
  }
  if (text == "no" || text == "off") {
    *out = !yesValue;
    return true;
  }
  platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is neither yes nor no; it is ignored", key,
                 text.c_str());
  return false;
}

}  // namespace

// The smaller limit wins, so neither source can raise the other: a database limit of 1000 holds
// even when the file allows 33554432.
SInt64 WebSettings::MaxBodyBytes() const { return std::min<SInt64>(maxRequest, file.maxBody); }

UInt32 WebSettings::ListenAddress() const {
  return file.hasListenAddress ? file.listenAddress : listenAddress;
}

// 0 in the file counts as given and asks for a free port; only a negative value falls back to the
// database's port.
SInt32 WebSettings::SecurePort() const { return file.securePort >= 0 ? file.securePort : sslport; }

// An empty name means the file gives none. The answer is a reference into the settings, so a later
// read or reset changes what it refers to.
const std::string& WebSettings::WebFolder() const {
  return file.folder.empty() ? WebPath : file.folder;
}

const std::string& WebSettings::HomePage() const {
  return file.homePage.empty() ? WebHomePage : file.homePage;
}

// The file's key asks the opposite of the database's setting: contextual 1 gives 0 and contextual
// 0 gives 1. A negative value leaves the database's number as it is.
SInt32 WebSettings::NonContextual() const {
  return file.contextual >= 0 ? (file.contextual != 0 ? 0 : 1) : nonContextual;
}

// As with contextual, a negative file value means not given, so a plain "off" in the file can
// still win over a database that says on.
bool WebSettings::PageCacheOn() const {
  return file.pageCache >= 0 ? file.pageCache != 0 : bAllowWebCache != 0;
}

WebSettings& CurrentWebSettings() { return WebSettingsRecord(); }

// Only the record goes back to its defaults; PublishWebSettings is not called, so the request
// limits stay as last published.
void ResetWebSettings() {
  WebSettings fresh;
  for (int i = 0; i < 256; ++i) fresh.outgoing[i] = fresh.incoming[i] = UInt8(i);
  WebSettingsRecord() = fresh;
}

// Copies the values into the process's context, the home page as a Pascal string cut at 255 bytes.
// A process therefore keeps its page life and home page when the settings are read again, until
// this is called for it once more.
void CopyWebSettingsToProcess(shell::taskuser* context) {
  const WebSettings& s = WebSettingsRecord();
  context->webSettings[0] = s.pageLife;
  context->webSettings[1] = s.WebExtChars;
  context->webSettings[2] = s.WebCookies;
  const std::string& home = s.HomePage();
  const size_t n = std::min<size_t>(home.size(), 255);
  context->webHomePage[0] = UInt8(n);
  std::memcpy(context->webHomePage + 1, home.data(), n);
}

void PublishWebSettings() {
  const WebSettings& s = WebSettingsRecord();
  WebRequestSettings& request = CurrentWebRequestSettings();
  request.maxRequest = s.maxRequest;
  // MaxBodyBytes works in 64 bits and the request field takes 32, so the cap keeps the narrowing
  // from changing the value.
  request.maxBody = SInt32(std::min<SInt64>(s.MaxBodyBytes(), 0x7FFFFFFF));
  request.keepAlive = s.WebUseKeepAlive != 0;
  request.keepAliveMaxRequests = s.WebKAMax;
  request.keepAliveTimeout = s.WebKATimeout;
  request.priority = s.WebPriority;
  request.pageLifeTicks = s.pageLife;
  request.credentialsOverTls = s.file.credentialsOverTls;
  WebCharacterSetState& sets = WebCharacterSets();
  sets.charSet = s.WebCharSet;
  sets.extChars = s.WebExtChars != 0 ? 1 : 0;
  sets.outgoing = s.outgoing;
  sets.incoming = s.incoming;
}

// Supplies the character set when the database stores none. Codes 9 and 10 share set 6, and a code
// without a case, such as 3, gives 0, which in ReadWebSettings also makes the default of
// WebExtChars 0.
SInt32 DefaultWebCharSet(SInt32 systemCode) {
  switch (systemCode) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 5: return 8;
    case 6: return 10;
    case 7: return 9;
    case 8: return 7;
    case 9:
    case 10: return 6;
    case 16: return 11;
    default: return 0;
  }
}

SInt32 SystemCharSetCode() { return GetConverterNumberForDialect(ResolveSystemDialect(-2)); }

// The limit is clamped first and the idle counts are then lowered to it. With WebMaxTasks 5 and
// idle counts of 12 and 20, the limit becomes 10 and both idle counts become 10.
void ClampWebProcessCounts(WebSettings* s) {
  s->WebMaxTasks = std::clamp<SInt32>(s->WebMaxTasks, 10, 32000);
  if (s->WebMaxTasks < s->maxIdleProcesses) {
    s->maxIdleProcesses = s->WebMaxTasks;
    if (s->WebMaxTasks < s->minIdleProcesses) s->minIdleProcesses = s->WebMaxTasks;
  }
}

bool WebCharTableIds(SInt32 code, SInt16* incoming, SInt16* outgoing) {
  // Each set has two neighbouring ids: set 4 gives -16 and -17, set 12 gives -32 and -33. Working
  // in 64 bits keeps the doubling of a large code from overflowing before the range test.
  const SInt64 in = -(2 * SInt64(code) + 8);
  const SInt64 out = in - 1;
  // -1 and -2 belong to the general tables, so no set may reach them. The other test keeps the
  // pair within SInt16: the last code that passes is 16379, with -32766 and -32767.
  if (in >= -2 || out < -32768) return false;
  *incoming = SInt16(in);
  *outgoing = SInt16(out);
  return true;
}

void LoadWebCharTables(SInt32 code, WebSettings* s) {
  // The tables are built in layers, each over the one before: every byte as itself, then the
  // application's upper halves, then for some sets a whole table from the database. A layer that
  // is missing leaves the earlier one showing.
  for (int i = 0; i < 256; ++i) s->outgoing[i] = s->incoming[i] = UInt8(i);
  // The upper halves of the application's tables.
  const auto upperHalf = [](SInt16 id, std::array<UInt8, 256>* table) {
    // A resource that is missing or shorter than 128 bytes is passed over, so the copy does not
    // read beyond its end and bytes 128 to 255 keep mapping to themselves.
    Handle h = GetResource('MapC', id);
    if (h && *h && GetHandleSize(h) >= 128) std::memcpy(table->data() + 128, *h, 128);
  };
  upperHalf(128, &s->incoming);
  upperHalf(129, &s->outgoing);
  // Only set 4 and the sets above 11 go on to the database's tables; the others, negative codes
  // included, are done here.
  if (code != 4 && code <= 11) return;
  // The database's own tables for this set, whole.
  SInt16 inId = 0, outId = 0;
  // A code too large for an id pair goes straight to the general table. The two directions fall
  // back separately, so one may come from the set's own table and the other from the general one.
  const bool ids = WebCharTableIds(code, &inId, &outId);
  if (!ids || ReadPrefResource('Webf', inId, s->incoming.data(), 256, true) != noErr)
    IgnoreError(ReadPrefResource('Webf', -1, s->incoming.data(), 256, true),
                "without a stored table the application's stays");
  if (!ids || ReadPrefResource('Webf', outId, s->outgoing.data(), 256, true) != noErr)
    IgnoreError(ReadPrefResource('Webf', -2, s->outgoing.data(), 256, true),
                "without a stored table the application's stays");
}

SInt32 ReadWebSettings() {
  // The preferences fill the record's own fields, while the settings file goes into s.file.
  // Keeping the two apart lets the accessors prefer the operator's value without WriteWebSettings
  // storing it in the database.
  WebSettings& s = WebSettingsRecord();
  s.pageLife = ReadPrefLong('tim!', -1, 18000);
  // This must come before WebExtChars, whose default is 1 only when the set is above 0.
  s.WebCharSet = ReadPrefLong('cset', -1, DefaultWebCharSet(SystemCharSetCode()));
  s.WebExtChars = ReadPrefLong('xchr', -1, s.WebCharSet > 0 ? 1 : 0);
  s.WebCookies = ReadPrefLong('cook', -1, 1);
  Str255 folder;
  GetIndStringText(folder, kWebTextList, kWebFolderNameItem);
  // The folder name from the string list is the default; a stored 'path' replaces it on the next
  // line.
  s.WebPath.assign(reinterpret_cast<char*>(folder + 1), folder[0]);
  ReadWebTextPref('path', &s.WebPath);
  s.WebVars = ReadPrefLong('wvar', -1, 1);
  s.WebCache = ReadPrefLong('wpgc', -1, 524288);
  s.bAllowWebCache = ReadPrefLong('wpgo', -1, 0);
  s.WebRemoveSlash = ReadPrefLong('wsla', -1, 0);
  s.WebHomePage = "index.html";
  ReadWebTextPref('hmpg', &s.WebHomePage);
  s.WebQsevenPass = ReadPrefLong('wpas', -1, 0);
  s.WebDvPass = ReadPrefLong('wpas', -2, 0);
  s.WebGenUser = ReadPrefLong('wgen', -1, 1);
  // These five keep the value in force when the database holds none.
  s.sslport = UInt16(ReadPrefLong('sslP', -1, s.sslport));
  s.WebUseKeepAlive = ReadPrefLong('keAl', -1, s.WebUseKeepAlive);
  // The value is widened before abs because the smallest 32-bit number has no positive 32-bit
  // counterpart. A stored -10 gives 10, and a stored 1 is raised to 3.
  s.WebKAMax = std::max<SInt64>(std::abs(SInt64(ReadPrefLong('keMR', -1, s.WebKAMax))), 3);
  s.WebKATimeout = ReadPrefLong('keTI', -1, s.WebKATimeout);
  s.WebPriority =
      SInt32(std::min<SInt64>(std::abs(SInt64(ReadPrefLong('wePR', -1, s.WebPriority))), 4));
  s.WebJSControl = ReadPrefLong('wjsc', -1, 0);
  s.nonContextual = ReadPrefLong('wcgi', -1, 1);
  s.WebLog = ReadPrefLong('wlog', -1, 0);
  s.listenAddress = ReadWebListenAddress();
  s.minIdleProcesses = ReadPrefLong('wprs', -1, 0);
  s.maxIdleProcesses = ReadPrefLong('wprs', -2, 10);
  s.WebMaxTasks = ReadPrefLong('wprs', -3, 100);
  // Needs all three process counts, so it follows the last of them.
  ClampWebProcessCounts(&s);
  s.maxRequest = ReadPrefLong('rmax', -1, 0x7FFFFFFF);
  s.vSoapAllow = ReadPrefLong('SOOK', -1, 1);
  s.vSoapServiceName = "A_WebService";
  ReadWebTextPref('SOse', &s.vSoapServiceName);
  s.vSoapNamespace = kDefaultSoapNamespace;
  ReadWebTextPref('SOna', &s.vSoapNamespace);
  s.vSoapPrefix = "proxy_";
  ReadWebTextPref('SOpr', &s.vSoapPrefix);
  s.WebAllowQ7Connect = ReadPrefLong('Q7Co', -1, 0);
  s.WebSSL = ReadPrefLong('eSSL', -1, 1) != 0 ? 1 : 0;
  LoadWebCharTables(s.WebCharSet, &s);
  ReadWebServerFileSettings(&s.file);

  // Must follow the character tables and the file settings: it passes on both tables, the body
  // limit that takes web-max-body into account, and the credentials rule from the file.
  PublishWebSettings();
  // The process that read them escapes as they say from now on.
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->webSettings[1] = s.WebExtChars;

  // The database parameters answer what is in force.
  DatabaseParameterState& p = DatabaseParameters();
  p.minWebProcesses = s.minIdleProcesses;
  p.maxWebProcesses = s.maxIdleProcesses;
  p.maxConcurrentWebProcesses = s.WebMaxTasks;
  p.webCharacterSet = s.WebCharSet;
  p.webLogOn = s.WebLog;
  p.maxRequestSize = s.maxRequest;

  // The secure port acts at once; without the TCP/IP component there is
  // nothing to hand it to yet (the start hands it again).
  IgnoreError(SetSecureWebPort(s.SecurePort()),
              "no TCP/IP component: the web server's start hands the port again");
  return s.WebSSL;
}

OSErr WriteWebSettings() {
  WebSettings& s = WebSettingsRecord();
  // Clamps the record itself, so the counts in force and the counts stored are the same
  // afterwards.
  ClampWebProcessCounts(&s);
  OSErr first = noErr;
  // Each write goes through put or KeepFirstWebError, so a failure in the middle does not stop the
  // rest and the answer is still the first error.
  const auto put = [&](ResType type, SInt16 id, SInt32 value) {
    KeepFirstWebError(&first, WritePrefLong(type, id, value));
  };
  put('tim!', -1, s.pageLife);
  put('cset', -1, s.WebCharSet);
  put('xchr', -1, s.WebExtChars);
  put('cook', -1, s.WebCookies);
  KeepFirstWebError(&first, WriteWebTextPref('path', s.WebPath));
  put('wvar', -1, s.WebVars);
  put('wpgc', -1, s.WebCache);
  put('wpgo', -1, s.bAllowWebCache);
  put('wsla', -1, s.WebRemoveSlash);
  KeepFirstWebError(&first, WriteWebTextPref('hmpg', s.WebHomePage));
  put('wpas', -1, s.WebQsevenPass);
  put('wpas', -2, s.WebDvPass);
  put('wgen', -1, s.WebGenUser);
  put('sslP', -1, s.sslport);
  put('keAl', -1, s.WebUseKeepAlive);
  put('keMR', -1, s.WebKAMax);
  put('keTI', -1, s.WebKATimeout);
  put('wePR', -1, s.WebPriority);
  put('wjsc', -1, s.WebJSControl);
  put('wcgi', -1, s.nonContextual);
  put('wlog', -1, s.WebLog);
  const UInt32 a = s.listenAddress;
  // Highest byte first, so 0x7F000001 is stored as 127, 0, 0, 1 and ReadWebListenAddress joins it
  // back to the same number.
  const UInt8 address[4] = {UInt8(a >> 24), UInt8(a >> 16), UInt8(a >> 8), UInt8(a)};
  KeepFirstWebError(&first, WritePrefResource('webl', -1, address, 4, true));
  put('wprs', -1, s.minIdleProcesses);
  put('wprs', -2, s.maxIdleProcesses);
  put('wprs', -3, s.WebMaxTasks);
  put('rmax', -1, s.maxRequest);
  put('SOOK', -1, s.vSoapAllow);
  KeepFirstWebError(&first, WriteWebTextPref('SOse', s.vSoapServiceName));
  KeepFirstWebError(&first, WriteWebTextPref('SOna', s.vSoapNamespace));
  KeepFirstWebError(&first, WriteWebTextPref('SOpr', s.vSoapPrefix));
  put('Q7Co', -1, s.WebAllowQ7Connect);
  SInt16 inId = 0, outId = 0;
  // The ids come from the same function LoadWebCharTables uses, so the tables written for set 12
  // are the ones it reads back. A code without an id pair stores no tables, and that is not
  // counted as an error.
  if (WebCharTableIds(s.WebCharSet, &inId, &outId)) {
    KeepFirstWebError(&first, WritePrefResource('Webf', inId, s.incoming.data(), 256, true));
    KeepFirstWebError(&first, WritePrefResource('Webf', outId, s.outgoing.data(), 256, true));
  }
  return first;
}

SInt32 WebSwitchInSettingsFile() {
  std::string text;
  // Asks the settings file directly instead of using the record, so the answer does not depend on
  // an earlier ReadWebSettings. -1 stands both for a missing key and for a word that is not one of
  // the four; nothing is logged here.
  if (!shell::GetServerSetting(kWebSwitchKey, &text)) return -1;
  if (text == "on" || text == "yes") return 1;
  if (text == "off" || text == "no") return 0;
  return -1;
}

void RegisterWebServerSettingKeys() {
  shell::RegisterServerSettingKey(kWebSwitchKey,
                                  "on: the web server starts as the database opens; off: it never "
                                  "starts (default: as the database says)");
  shell::RegisterServerSettingKey(kWebFolderKey,
                                  "the web folder, over the database's (relative to the "
                                  "database's folder, or an absolute path)");
  shell::RegisterServerSettingKey(kWebHomePageKey,
                                  "the page \"/\" answers, a file of the web folder, over the "
                                  "database's home page");
  shell::RegisterServerSettingKey(kWebContextualKey,
                                  "yes: requests that name no session open a contextual session; "
                                  "no: they are served without one (default: as the database "
                                  "says)");
  shell::RegisterServerSettingKey(kWebPageCacheKey,
                                  "on or off: the web server's page cache, over the database's "
                                  "setting");
  shell::RegisterServerSettingKey(
      kWebPortKey, "TCP port of the web server (0 a free port), over the database's");
  shell::RegisterServerSettingKey(kWebSecurePortKey,
                                  "TCP port of the secure web server (0 a free port), over the "
                                  "database's");
  shell::RegisterServerSettingKey(kWebPortFileKey, "file that receives the web server's ports");
  shell::RegisterServerSettingKey(kWebListenAddressKey,
                                  "IPv4 address the web server listens on, over the database's");
  shell::RegisterServerSettingKey(kWebMaxBodyKey,
                                  "largest request body the web server accepts, in bytes "
                                  "(default 33554432)");
  shell::RegisterServerSettingKey(kWebCredentialsKey,
                                  "yes: Basic credentials on a plain connection from another "
                                  "machine are refused (403); default no");
}

void ReadWebServerFileSettings(WebServerFileSettings* file) {
  // The keys are registered before they are looked up, and the record then starts afresh, so a key
  // taken out of the file loses its effect at the next read.
  RegisterWebServerSettingKeys();
  *file = WebServerFileSettings{};
  std::string text;
  if (shell::GetServerSetting(kWebSwitchKey, &text)) {
    bool off = false;
    // The two flags are set together and only for a usable word, so they cannot both be true after
    // this: "on" gives webOff false and webOn true.
    if (ParseWebSwitch(kWebSwitchKey, text, false, &off)) {
      file->webOff = off;
      file->webOn = !off;
    }
  }
  if (shell::GetServerSetting(kWebFolderKey, &text) && !ParseWebFolder(text, &file->folder)) {
    // WebFolder takes an empty name as not given, so clearing it is what puts the database's
    // folder back in force.
    file->folder.clear();
    platform::Logf(platform::LogLevel::kError,
                   "%s: \"%s\" names no folder the server can reach; the database's is kept",
                   kWebFolderKey, text.c_str());
  }
  if (shell::GetServerSetting(kWebHomePageKey, &text)) {
    // A name inside the web folder, as the database's own home page is: the
    // URL "/" has it appended.
    if (ParseWebHomePage(text))
      file->homePage = text;
    else
      platform::Logf(platform::LogLevel::kError,
                     "%s: \"%s\" is no file name inside the web folder (such as index.shtml or "
                     "pages/start.html); the database's home page is kept",
                     kWebHomePageKey, text.c_str());
  }
  if (shell::GetServerSetting(kWebContextualKey, &text)) {
    bool yes = false;
    // The word goes into a local first, and the field becomes 0 or 1 only when it was understood;
    // otherwise it keeps the default.
    if (ParseWebSwitch(kWebContextualKey, text, true, &yes)) file->contextual = yes ? 1 : 0;
  }
  if (shell::GetServerSetting(kWebPageCacheKey, &text)) {
    bool on = false;
    if (ParseWebSwitch(kWebPageCacheKey, text, true, &on)) file->pageCache = on ? 1 : 0;
  }
  // The answers of both port calls can be dropped: a refused port is logged inside and leaves the
  // field as it was.
  if (shell::GetServerSetting(kWebPortKey, &text)) ParseWebPort(kWebPortKey, text, &file->port);
  if (shell::GetServerSetting(kWebSecurePortKey, &text))
    ParseWebPort(kWebSecurePortKey, text, &file->securePort);
  if (shell::GetServerSetting(kWebPortFileKey, &text)) file->portFile = text;
  if (shell::GetServerSetting(kWebListenAddressKey, &text)) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) == 1) {
      file->hasListenAddress = true;
      // inet_pton fills the address in network order; ntohl gives the host-order form that
      // ReadWebListenAddress also returns, so ListenAddress answers in one form from either
      // source.
      file->listenAddress = ntohl(parsed.s_addr);
    } else {
      platform::Logf(platform::LogLevel::kError,
                     "%s: \"%s\" is no IPv4 address; the database's is kept", kWebListenAddressKey,
                     text.c_str());
    }
  }
  if (shell::GetServerSetting(kWebMaxBodyKey, &text)) {
    SInt64 value = 0;
    // The upper limit keeps the count within 32 bits. 0 is accepted and makes MaxBodyBytes 0 or
    // less.
    if (ParseWebCount(text, 0, 0x7FFFFFFF, &value))
      file->maxBody = value;
    else
      platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is no byte count; %lld is kept",
                     kWebMaxBodyKey, text.c_str(), static_cast<long long>(file->maxBody));
  }
  if (shell::GetServerSetting(kWebCredentialsKey, &text)) {
    bool yes = false;
    if (ParseWebSwitch(kWebCredentialsKey, text, true, &yes)) file->credentialsOverTls = yes;
  }
}

SInt32 ResolveWebPort(SInt32 databasePort) {
  // A file port of 0 wins over the database's, since it asks for a free port; only a negative one
  // means that the file names none.
  const SInt32 port = WebSettingsRecord().file.port;
  return port >= 0 ? port : databasePort;
}

bool WriteWebPortFile(SInt32 port, SInt32 securePort) {
  const std::string& path = WebSettingsRecord().file.portFile;
  // Having no port file set is a success, so false means that a wanted file could not be written.
  if (path.empty()) return true;
  std::ofstream out(path, std::ios::trunc);
  out << port << "\n" << securePort << "\n";
  // One test covers both failures: a file that did not open leaves the stream failed, and an error
  // in writing the buffered lines shows at the flush.
  if (out.flush()) return true;
  platform::Logf(platform::LogLevel::kError, "the web port file %s cannot be written",
                 path.c_str());
  return false;
}

}  // namespace server

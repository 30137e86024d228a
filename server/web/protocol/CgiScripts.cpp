/*
 * Answers a web request by running a CGI script below the web folder. RunCgiScript takes the
 * script's path from the request's context or, when the settings allow it, from a /cgi-bin/ URL.
 * The path must then resolve to a file and pass the checks of IsRunnableCgiScript, and a script
 * named by the URL also needs an accepted authentication. The output becomes the reply, its head
 * parsed unless the name begins with "nph-", and failures become status pages. Flags that last as
 * long as the process keep complaints about the settings to one each.
 */
#include "server/web/protocol/CgiScripts.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>

#include "engine/structure/SecurityManager.h"
#include "framework/system/PathConversions.h"
#include "platform/CodeLibraries.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/VolumeFolderIds.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/protocol/CgiEnvironment.h"
#include "server/web/protocol/StatusPages.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ServerSettings.h"

namespace server {

namespace {

// These are numbers of status pages, not HTTP statuses; StatusPageOf leads from one to the other,
// for example from 404 to 45.
constexpr SInt16 kCgiForbiddenPage = 54;
constexpr SInt16 kCgiNotFoundPage = 45;
constexpr SInt16 kCgiFailedPage = 51;
constexpr SInt16 kCgiTimedOutPage = 53;
constexpr SInt16 kCgiBadGatewayPage = 55;

struct CgiScriptsState {
  bool byUrlOffLogged = false;
  bool badSwitchLogged = false;
  bool badSecondsLogged = false;
};

CgiScriptsState& CgiScriptsGlobals() {
  static CgiScriptsState state;
  return state;
}

// A null handle, or one whose block is gone, reads as empty text, so callers can pass a context
// slot without checking it.
std::string CgiHandleText(Handle h) {
  return h == nullptr || *h == nullptr ? std::string() : std::string(*h, size_t(GetHandleSize(h)));
}

// The caller disposes the handle; null means there was no memory for it.
Handle NewCgiHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

std::string RealPosixPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails for a path that does not exist, and the empty answer tells callers so.
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The real POSIX path of a web folder; empty when it cannot be had.
std::string RealFolderPath(const WebFolder& folder) {
  FSRef ref;
  if (!folder.IsSet() || FSMakeRefFromFolderID(folder.volume, folder.directory, &ref) != noErr)
    return {};
  return RealPosixPath(ref.posixPath);
}

// The POSIX path a lookup path (relative to the web root) names when no
// link is followed: the root's real path and the names, "/" or "_" first
// meaning the root. Empty for a path that climbs ("..").
std::string ExpectedScriptPath(const std::string& rootReal, const std::string& lookup) {
  // With the root "/srv/web", both "/cgi-bin/a" and "_/cgi-bin/a" give "/srv/web/cgi-bin/a". "_"
  // is skipped only while no name has been added yet; further on it is an ordinary name.
  std::string path = rootReal;
  size_t start = 0;
  while (start <= lookup.size()) {
    size_t end = lookup.find('/', start);
    if (end == std::string::npos) end = lookup.size();
    const std::string segment = lookup.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == "." || (path == rootReal && segment == "_")) continue;
    // A climbing segment voids the whole path instead of being resolved. The empty result then
    // fails the comparison in IsRunnableCgiScript.
    if (segment == ".." || segment == "__") return {};
    path += "/" + segment;
  }
  return path;
}

// The file a lookup path names below the web root: its resolved POSIX path
// and the one expected without links; false when it is missing or refused
// by the lookup.
bool FindScript(const std::string& lookup, std::string* expected, std::string* real) {
  Handle path = NewCgiHandle(lookup);
  if (path == nullptr) return false;
  FSSpec spec;
  const OSErr err = FindWebFile(path, nullptr, &spec, nullptr, false);
  DisposeHandle(path);
  std::string found;
  if (err != noErr || !FSSpecToPosixPath(spec, &found)) return false;
  *real = RealPosixPath(found);
  *expected = ExpectedScriptPath(RealFolderPath(CurrentWebRoot()), lookup);
  // True says only that the file exists. *expected may be empty or differ from *real, and judging
  // that is left to the caller.
  return !real->empty();
}

SInt16 StatusPageOf(SInt16 status) {
  switch (status) {
    case 403: return kCgiForbiddenPage;
    case 404: return kCgiNotFoundPage;
    case kCgiOutputTooLarge: return kCgiBadGatewayPage;
    case kCgiTimedOut: return kCgiTimedOutPage;
    // 500, kCgiNotStarted and other statuses not listed share this page.
    default: return kCgiFailedPage;
  }
}

SInt16 AnswerWithStatus(WebTaskFields& web, SInt16 status) {
  (void)SendStatusPage(web, StatusPageOf(status));
  // 0 tells the caller that the request has been answered, whatever status the page shows.
  return 0;
}

// The record the environment is made from, out of the running request.
CgiRequest MakeCgiRequest(WebTaskFields& web, const char* method, const CgiUrlParts& parts,
                          const std::string& scriptName) {
  VWebContext& context = *web.context;
  CgiRequest r;
  // A missing slot leaves its field empty, which AddFormVariables takes as no form to read.
  if (Handle body = context.GetHandle(VWebContext::Slot::kBody)) r.body = CgiHandleText(body);
  if (Handle boundary = context.GetHandle(VWebContext::Slot::kBoundary))
    r.boundary = CgiHandleText(boundary);
  r.method = method;
  r.fullUrl = context.GetFullUrl();
  r.urlPath = context.GetPath();
  r.query = context.HasQuery() ? context.GetQuery() : std::string();
  r.pathInfo = parts.pathInfo;
  r.scriptName = scriptName;
  r.serverAddress = DottedText(UInt32(web.serverAddress));
  r.clientAddress = DottedText(UInt32(web.clientAddress));
  // Stays empty without credentials, and AddFieldVariables then names no user.
  if (context.HasCredentials()) r.remoteUser = context.GetUserName();
  r.secure = context.IsSecure(web);
  // The port the request came in on.
  r.serverPort =
      r.secure && WebServer().securePort != 0 ? WebServer().securePort : CurrentWebPort();
  std::string name, value;
  for (SInt32 i = 0; context.GetHeaderFieldAt(i, &name, &value); ++i)
    r.fields.emplace_back(name, value);
  const WebFolder folder = ProcessWebFolder().IsSet() ? ProcessWebFolder() : CurrentWebRoot();
  r.webFolderPosix = RealFolderPath(folder);
  return r;
}

// The document a stored script path is run on: the stored argument path,
// or the URL's path without its "/", when it names a file below the web
// root; empty otherwise.
std::string DocumentArgument(VWebContext& context) {
  std::string lookup = CgiHandleText(context.GetHandle(VWebContext::Slot::kCgiArgument));
  // On an empty path substr(1) would throw std::out_of_range, hence the 0. Otherwise
  // "/docs/a.html" is looked up as "docs/a.html".
  if (lookup.empty()) lookup = context.GetPath().substr(context.GetPath().empty() ? 0 : 1);
  std::string expected, real;
  return FindScript(lookup, &expected, &real) ? real : std::string();
}

bool IsNph(const std::string& name) {
  // Setting bit 0x20 lowers a letter, so "NPH-" counts too. The size test comes first because
  // name[3] is read.
  return name.size() > 3 && (name[0] | 0x20) == 'n' && (name[1] | 0x20) == 'p' &&
         (name[2] | 0x20) == 'h' && name[3] == '-';
}

// A script's output as the reply: whole for an "nph-" script, else its head
// made the reply's head.
SInt16 SendScriptOutput(WebTaskFields& web, const std::string& output, bool nph) {
  VWebContext& context = *web.context;
  web.replySent = 1;
  WebLogRecord& log = context.LogRecord();
  // Counts the whole output, head included, and stops at the largest SInt32.
  log.byteCount = SInt32(std::min<size_t>(output.size(), 0x7FFFFFFF));
  if (nph) {
    // The script writes its own status line, which is not parsed, so the log gets 200.
    log.status = 200;
    return SInt16(SendRaw(web, output.data(), SInt32(output.size())));
  }
  VHTTPHeader& head = context.ReplyHead();
  // A head of no fields is the empty line alone.
  const size_t emptyHead = output.rfind("\r\n", 0) == 0 ? 2 : output.rfind('\n', 0) == 0 ? 1 : 0;
  // How many bytes the head takes. Searching backwards from position 0 is a prefix test: "\r\nhi"
  // gives 2 and "\nhi" gives 1, leaving "hi" as the body. Any other start is measured by
  // ParseReplyHead, which also fills the reply's head.
  const SInt32 used = emptyHead != 0 ? SInt32(emptyHead)
                                     : head.ParseReplyHead(output.data(), SInt32(output.size()));
  const size_t rest = output.size() - size_t(std::max<SInt32>(used, 0));
  // The whole body is here: its length lets the connection be kept.
  if (!head.HasField("Content-Length")) head.SetContentLength(SInt32(rest));
  (void)ClearReplyBuffer(web);
  OSErr err = SendReplyHead(web);
  log.status = SInt16(head.GetStatus());
  // The body follows only when the head went out, and starts right after the bytes the head used.
  if (err == noErr && rest > 0) err = SendRaw(web, output.data() + used, SInt32(rest));
  return SInt16(err);
}

bool ParseSwitch(const std::string& text, bool* on) {
  // The match is exact, so "Yes" is refused. On false *on keeps its value, and with it the
  // default.
  if (text != "yes" && text != "on" && text != "no" && text != "off") return false;
  *on = text == "yes" || text == "on";
  return true;
}

}  // namespace

CgiSettings ReadCgiSettings() {
  CgiSettings settings;
  std::string text;
  CgiScriptsState& state = CgiScriptsGlobals();
  // The conditions run left to right, so the flag is raised only by a bad value, and a second bad
  // value finds it raised and logs nothing.
  if (shell::GetServerSetting(kWebCgiKey, &text) && !ParseSwitch(text, &settings.byUrl) &&
      !std::exchange(state.badSwitchLogged, true))
    platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is neither yes nor no; no is kept",
                   kWebCgiKey, text.c_str());
  if (shell::GetServerSetting(kWebCgiSecondsKey, &text)) {
    char* end = nullptr;
    const long seconds = std::strtol(text.c_str(), &end, 10);
    // The first test refuses text without digits, the second a tail such as in "60s", and the
    // range allows one second to one day. Numbers too large for strtol come back as the largest
    // long and fall outside the range.
    if (end != text.c_str() && *end == 0 && seconds >= 1 && seconds <= 86400)
      settings.seconds = SInt32(seconds);
    else if (!std::exchange(state.badSecondsLogged, true))
      platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is no count of seconds; %d is kept",
                     kWebCgiSecondsKey, text.c_str(), int(settings.seconds));
  }
  return settings;
}

bool SplitCgiUrl(const std::string& path, CgiUrlParts* parts) {
  const size_t at = path.find("/cgi-bin/");
  if (at == std::string::npos) return false;
  // 9 is the length of "/cgi-bin/". "/shop/cgi-bin/a.pl/x/y" splits into "/shop/cgi-bin/", "a.pl"
  // and "/x/y"; the first "/cgi-bin/" in the path counts.
  parts->folder = path.substr(0, at + 9);
  const std::string rest = path.substr(at + 9);
  const size_t slash = rest.find('/');
  // Without a slash the count is npos and the whole rest is the name. It can be empty, which
  // RunCgiScript answers with 404.
  parts->name = rest.substr(0, slash);
  parts->pathInfo = slash == std::string::npos ? std::string() : rest.substr(slash);
  return true;
}

// The tests run in order and the first that fails gives the reason for the log. The remaining
// tests look at the resolved path, so the link comparison has to come first.
bool IsRunnableCgiScript(const std::string& expectedPath, const std::string& realPath) {
  std::string why;
  struct stat info {};
  if (expectedPath.empty() || realPath != expectedPath)
    why = "it is reached through a symbolic link";
  else if (::stat(realPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    why = "it is no regular file";
  else if (::access(realPath.c_str(), X_OK) != 0)
    why = "it is not executable";
  else if (!platform::IsTrustedCodeItem(realPath, realPath.substr(0, realPath.rfind('/')), false,
                                        &why))
    ;  // why says it
  else
    return true;
  // The expected path is the one the request named, so it is preferred; it is empty for a climbing
  // path, and the resolved one is logged instead.
  platform::Logf(platform::LogLevel::kError, "the CGI script %s is refused: %s",
                 (expectedPath.empty() ? realPath : expectedPath).c_str(), why.c_str());
  return false;
}

SInt16 RunCgiScript(const char* method) {
  WebTaskFields* fields = CurrentWebFields();
  // Without a request there is nobody to send a page to, so the status itself is returned. The
  // later exits send their reply and answer 0.
  if (fields == nullptr || fields->context == nullptr) return kWebNotFound;
  WebTaskFields& web = *fields;
  VWebContext& context = *web.context;
  const CgiSettings settings = ReadCgiSettings();
  const std::string stored = CgiHandleText(context.GetHandle(VWebContext::Slot::kCgiPath));
  CgiUrlParts parts;
  // Split even when a stored path is used, because the path info is still checked and passed to
  // the script.
  const bool byUrl = SplitCgiUrl(context.GetPath(), &parts);
  // The setting governs only scripts named by the URL; a stored path runs whatever it says.
  if (stored.empty() && !(byUrl && settings.byUrl)) {
    if (!CgiScriptsGlobals().byUrlOffLogged)
      platform::Logf(platform::LogLevel::kInfo,
                     "a CGI URL is answered as not found: %s is not yes in the settings file",
                     kWebCgiKey);
    CgiScriptsGlobals().byUrlOffLogged = true;
    return AnswerWithStatus(web, 404);
  }
  const std::string lookup = stored.empty() ? parts.folder + parts.name : stored;
  // Without a "/" rfind answers npos, and adding 1 wraps to 0, so the whole lookup is the name.
  const std::string name = stored.empty() ? parts.name : lookup.substr(lookup.rfind('/') + 1);
  std::string expected, real;
  if (name.empty() || !FindScript(lookup, &expected, &real)) return AnswerWithStatus(web, 404);
  // PATH_TRANSLATED is the web folder joined with this text, so a ".." in it could name a place
  // outside the folder.
  if (parts.pathInfo.find("..") != std::string::npos ||
      parts.pathInfo.find("//") != std::string::npos)
    return AnswerWithStatus(web, 403);
  if (!IsRunnableCgiScript(expected, real)) return AnswerWithStatus(web, 403);
  if (stored.empty()) {
    VSecurityToken* token = nullptr;
    const bool accepted = AuthenticateWebRequest(context.GetFullUrl(), &token);
    // Only the yes or no is needed here, so the token is released on both outcomes.
    if (token != nullptr) token->Release();
    if (!accepted) return AnswerWithStatus(web, 500);
  }
  const AScriptEnv environment(MakeCgiRequest(web, method, parts, name), false);
  CgiRunLimits limits;
  limits.seconds = settings.seconds;
  // A negative limit is raised to 0 first, as the cast to size_t would turn it into a huge one.
  limits.outputBytes = size_t(std::max<SInt64>(CurrentWebSettings().MaxBodyBytes(), 0));
  std::string output;
  // Only a stored script gets a document as its argument; one named by the URL runs without.
  const SInt16 status =
      RunCgiProcess(real, stored.empty() ? std::string() : DocumentArgument(context), environment,
                    limits, &output);
  if (status == kCgiTimedOut || status == kCgiOutputTooLarge)
    platform::Logf(platform::LogLevel::kError, "the CGI script %s was killed: %s", real.c_str(),
                   status == kCgiTimedOut ? "it ran past web-cgi-seconds"
                                          : "it wrote more than a request body may hold");
  // A script that succeeds without writing anything has given no reply, not even a head, and is
  // answered like a failed one.
  if (status != 0 || output.empty()) return AnswerWithStatus(web, status != 0 ? status : 500);
  (void)SendScriptOutput(web, output, IsNph(name));
  // A sending error is not passed on: part of the reply may already be out, and no status page
  // could follow it.
  return 0;
}

// Only makes the two keys and their help texts known; ReadCgiSettings fetches the values when a
// script is asked for.
void InstallCgiScripts() {
  shell::RegisterServerSettingKey(kWebCgiKey,
                                  "yes: URLs holding /cgi-bin/ run the scripts of the web "
                                  "folder's cgi-bin folders (default no)");
  shell::RegisterServerSettingKey(kWebCgiSecondsKey,
                                  "seconds a CGI script may run before it is killed (60)");
}

}  // namespace server

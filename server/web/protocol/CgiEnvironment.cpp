/*
 * Builds the variables a CGI script sees from a request record, then runs the script and collects
 * its output. The AScriptEnv constructor appends pairs in three steps, and since both GetValue and
 * Entries walk the list backwards, a later pair takes precedence over an earlier one of the same
 * name. RunCgiProcess points an envp at those entries, starts the child, exchanges body and output
 * within the limits, and ends the child before it returns. One counter, shared by the whole
 * process, numbers the environments.
 */
#include "server/web/protocol/CgiEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "framework/system/VProcessLauncher.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebPostedForms.h"

namespace server {

namespace {

struct CgiEnvironmentState {
  // UNIQUE_ID: one more for every environment the program makes.
  SInt32 uniqueId = 0;
};

CgiEnvironmentState& CgiEnvironmentGlobals() {
  static CgiEnvironmentState state;
  return state;
}

// Equal lengths are checked first, so one index serves both. The casts to UInt8 are needed because
// std::tolower is undefined for negative values, which bytes from 0x80 up are where char is
// signed.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(UInt8(a[i])) != std::tolower(UInt8(b[i]))) return false;
  return true;
}

// Fields that carry credentials: never handed to a script.
bool IsCredentialField(std::string_view name) {
  return SameNameNoCase(name, "Authorization") || SameNameNoCase(name, "Proxy-Authorization");
}

// `replaced` is a set of characters, not a word: with "-", "User-Agent" becomes "USER_AGENT".
std::string UpperWithUnderscores(std::string_view name, std::string_view replaced) {
  std::string out(name);
  for (char& c : out) {
    if (replaced.find(c) != std::string_view::npos) c = '_';
    c = char(std::toupper(UInt8(c)));
  }
  return out;
}

// The request's field lines, those with credentials left out, as the head
// carries them.
std::string HeadWithoutCredentials(const CgiRequest& request) {
  std::string head;
  for (const auto& [name, value] : request.fields) {
    if (IsCredentialField(name)) continue;
    head += name + ": " + value + "\r\n";
  }
  return head;
}

std::string LocalDateText() {
  const time_t now = time_t(platform::CurrentClock().UnixSeconds());
  struct tm local {};
  localtime_r(&now, &local);
  char text[121];
  // strftime answers 0 when the text does not fit, and the result is then an empty string.
  const size_t length = strftime(text, sizeof text, "%A, %d-%b-%Y %H:%M:%S %Z", &local);
  return std::string(text, length);
}

// Called by ParseMultipartForm for the parts of the form; userData is the address of the
// environment's own list. File parts become no variable, so a script finds them only in the body
// on its standard input.
void AddFormField(const std::string& name, const std::string& value, bool isFile, void* userData) {
  if (isFile) return;
  auto* pairs = static_cast<std::vector<EnvPair>*>(userData);
  // The browser's character set, as the script reads the rest of the request.
  std::string converted;
  // If no handle could be made, the variable is still added, with an empty value.
  if (Handle h = WebConvertOutgoing(value.data(), SInt32(value.size()))) {
    converted.assign(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
  }
  // A "=" left in the name would end it early in a "name=value" entry: "a=b" becomes FORMVAR_A_B.
  pairs->push_back({"FORMVAR_" + UpperWithUnderscores(name, "=,"), converted});
}

}  // namespace

// The request is copied, so the caller's record need not outlive this object. The order of the
// three calls decides which of two equal names wins.
AScriptEnv::AScriptEnv(const CgiRequest& request, bool rawHead) : request_(request) {
  AddProtocolVariables(rawHead);
  AddFieldVariables();
  AddFormVariables();
}

void AScriptEnv::Add(std::string name, std::string value) {
  pairs_.push_back({std::move(name), std::move(value)});
}

void AScriptEnv::AddProtocolVariables(bool rawHead) {
  const CgiRequest& r = request_;
  Add("GATEWAY_INTERFACE", "CGI/1.1");
  Add("DOCUMENT_NAME", r.scriptName);
  Add("SERVER_SOFTWARE", r.serverSoftware);
  Add("SERVER_PROTOCOL", "HTTP/1.1");
  Add("SERVER_PORT", std::to_string(r.serverPort));
  Add("SERVER_ADDR", r.serverAddress);
  Add("SCRIPT_NAME", r.urlPath);
  Add("DOCUMENT_URI", r.fullUrl);
  Add("REQUEST_URI", r.fullUrl);
  Add("SCRIPT_URL", r.urlPath);
  Add("SERVER_NAME", r.serverAddress);
  Add("SERVER_PORT_SECURE", r.secure ? "1" : "0");
  Add("REMOTE_ADDR", r.clientAddress);
  if (!rawHead) {
    const std::string head = HeadWithoutCredentials(r);
    Add("ALL_HTTP", head);
    Add("ALL_RAW", head);
  }
  Add("REQUEST_METHOD", r.method);
  Add("QUERY_STRING", r.query);
  Add("PATH_INFO", r.pathInfo);
  // POSIX paths, which scripts on this platform can open.
  if (!r.pathInfo.empty() && !r.webFolderPosix.empty())
    Add("PATH_TRANSLATED", r.webFolderPosix + (r.pathInfo[0] == '/' ? "" : "/") + r.pathInfo);
  // The first such field counts, cut to 511 characters; a request without one gets "0".
  std::string length = "0";
  for (const auto& [name, value] : r.fields)
    if (SameNameNoCase(name, "Content-length")) {
      length = value.substr(0, 511);
      break;
    }
  Add("CONTENT_LENGTH", length);
  for (const auto& [name, value] : r.fields)
    if (SameNameNoCase(name, "Host")) {
      Add("HTTP_HOST", value);
      break;
    }
  // Raised before use, so the first environment is number 1.
  Add("UNIQUE_ID", std::to_string(++CgiEnvironmentGlobals().uniqueId));
  for (const auto& [name, value] : r.fields)
    if (SameNameNoCase(name, "Referer")) {
      Add("HTTP_REFERER", value);
      break;
    }
  Add("DATE_LOCAL", LocalDateText());
  if (!r.webFolderPosix.empty()) Add("DOCUMENT_ROOT", r.webFolderPosix.substr(0, 511));
}

void AScriptEnv::AddFieldVariables() {
  bool authorizationSeen = false;
  for (const auto& [name, value] : request_.fields) {
    if (SameNameNoCase(name, "Proxy-Authorization")) continue;
    // HTTP_PROXY is where scripts' HTTP libraries look for the proxy of
    // their own requests: set from a request, a visitor would choose it.
    if (SameNameNoCase(name, "Proxy")) continue;
    if (SameNameNoCase(name, "Authorization")) {
      // Who was authenticated, never the credentials themselves.
      authorizationSeen = true;
      // With the field and a known user both variables are set; with the field but no user neither
      // is; without the field both are added empty after the loop.
      if (!request_.remoteUser.empty()) {
        Add("AUTH_TYPE", "Basic");
        Add("REMOTE_USER", request_.remoteUser);
      }
      continue;
    }
    // CGI names the content type without the HTTP_ prefix. Other fields get it: "Accept-Language"
    // becomes HTTP_ACCEPT_LANGUAGE.
    if (SameNameNoCase(name, "Content-Type"))
      Add("CONTENT_TYPE", value);
    else
      Add("HTTP_" + UpperWithUnderscores(name, "-"), value);
  }
  if (!authorizationSeen) {
    Add("AUTH_TYPE", "");
    Add("REMOTE_USER", "");
  }
}

void AScriptEnv::AddFormVariables() {
  // Without a boundary the body is no multipart form, and there is nothing to split.
  if (request_.boundary.empty() || request_.body.empty()) return;
  Handle boundary = NewHandle(Size(request_.boundary.size()));
  if (boundary == nullptr) return;
  std::memcpy(*boundary, request_.boundary.data(), request_.boundary.size());
  // AddFormField runs during this call and appends to pairs_, so the boundary handle is disposed
  // only afterwards.
  ParseMultipartForm(request_.body, boundary, AddFormField, &pairs_);
  DisposeHandle(boundary);
}

bool AScriptEnv::GetValue(std::string_view name, std::string* value) const {
  // From the back, so the last pair added is met first. *value is left alone when the name is
  // missing.
  for (auto pair = pairs_.rbegin(); pair != pairs_.rend(); ++pair)
    if (pair->name == name) {
      *value = pair->value;
      return true;
    }
  return false;
}

std::vector<std::string> AScriptEnv::Entries() const {
  std::vector<std::string> entries;
  entries.reserve(pairs_.size());
  for (auto pair = pairs_.rbegin(); pair != pairs_.rend(); ++pair)
    entries.push_back(pair->name + "=" + pair->value);
  return entries;
}

SInt16 RunCgiProcess(const std::string& program, const std::string& argument,
                     const AScriptEnv& environment, const CgiRunLimits& limits,
                     std::string* output) {
  output->clear();
  // envp points into these strings, so they must neither change nor go away before the launch.
  std::vector<std::string> entries = environment.Entries();
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Copies, because argv needs writable characters and the parameters are const.
  std::string programArgument = program, documentArgument = argument;
  std::vector<char*> argv = {programArgument.data()};
  if (!documentArgument.empty()) argv.push_back(documentArgument.data());
  argv.push_back(nullptr);

  VProcessLauncher launcher;
  launcher.SetProgramPosixPath(program);
  launcher.SetArgv(argv.data());
  // Whatever the script starts is ended with it.
  launcher.SetOwnProcessGroup(true);
  if (launcher.Launch(envp.data()) != 0) return kCgiNotStarted;
  VProcessLauncher::ExchangeLimits bounds;
  bounds.outputLimit = limits.outputBytes;
  bounds.hasDeadline = true;
  // TickCount runs at 60 ticks a second, so 60 seconds are 3,600 ticks. A limit of zero or less
  // counts as one second.
  bounds.deadline = TickCount() + UInt32(std::max<SInt32>(limits.seconds, 1)) * 60;
  const std::string& body = environment.Request().body;
  const auto end = launcher.ExchangeWithChild(body.data(), body.size(), output, nullptr, bounds);
  // Whatever the script left running ends with the request: a child that
  // closed its output and went on would otherwise hold the web process in
  // the wait. The exit status says nothing to the browser.
  launcher.KillChild();
  (void)launcher.WaitForChild();
  if (end == VProcessLauncher::ExchangeEnd::kFinished) return 0;
  // A partial output is dropped, so the caller cannot take it for a reply.
  output->clear();
  return end == VProcessLauncher::ExchangeEnd::kDeadline ? kCgiTimedOut : kCgiOutputTooLarge;
}

void ResetCgiEnvironmentForTests() { CgiEnvironmentGlobals() = CgiEnvironmentState{}; }

}  // namespace server

// CGI scripts: a request whose URL holds "/cgi-bin/" (or for which a method
// stored a script's path) runs a script of the web folder, and the script's
// output is the reply.
//
// A script is code the server runs, so it is trusted as the server's own
// code is: by URL only while the settings file says `web-cgi = yes`, only a
// regular executable file directly in the "cgi-bin" folder the URL names,
// owned by the server's user or root, writable by neither group nor others,
// reached through no symbolic link. A path a method stored needs neither
// the switch nor the folder, but the same file checks. A script runs at
// most `web-cgi-seconds` (60) and writes at most a request body's limit;
// past either it is killed and the browser gets page 53 or 55.
//
// The URL: the script's name follows the first "/cgi-bin/"; the path info
// runs from the next "/" to the query. A path info holding ".." or "//" is
// answered with page 54, a missing script with page 45, a refused one with
// page 54, a refused request (AuthenticateWebRequest) or a script that
// gives nothing with page 51. A script whose name starts with "nph-" sends
// the whole reply itself; any other writes a head (fields, optionally
// "Status:" or a status line) that becomes the reply's.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

// The settings-file keys.
inline constexpr const char* kWebCgiKey = "web-cgi";
inline constexpr const char* kWebCgiSecondsKey = "web-cgi-seconds";
inline constexpr SInt32 kDefaultCgiSeconds = 60;

struct CgiSettings {
  bool byUrl = false;  // web-cgi = yes
  SInt32 seconds = kDefaultCgiSeconds;
};
// Read from the settings file (logged once when a value is refused).
CgiSettings ReadCgiSettings();

// The parts of a CGI URL path (decoded): false when it holds no "/cgi-bin/".
struct CgiUrlParts {
  std::string folder;  // up to and including "cgi-bin/"
  std::string name;    // the script's name
  std::string pathInfo;
};
bool SplitCgiUrl(const std::string& path, CgiUrlParts* parts);

// Whether the script at the POSIX path may run: a regular file the server
// may execute, owned by its user or root, writable by neither group nor
// others, and `realPath` (every link resolved) equal to `expectedPath` (the
// web root's real path and the names walked), so no symbolic link led
// there. A refusal is logged with its reason.
bool IsRunnableCgiScript(const std::string& expectedPath, const std::string& realPath);

// Serves the running web process's CGI request ("GET" or "POST"): always
// answers it (0), with the script's output or a status page.
SInt16 RunCgiScript(const char* method);

// Registers the CGI settings' keys.
void InstallCgiScripts();

}  // namespace server

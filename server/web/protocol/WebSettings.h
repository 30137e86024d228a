// The web server's settings: the database's web preferences (small typed
// preferences of the structure, engine/structure/PrefResources.h) held in
// one program-wide record while the database is open, with the two
// character tables between the program's set and the browser's, and the
// operator's web keys of the settings file (shell/ServerSettings.h), which
// win over what the database says.
//
// ReadWebSettings fills the record when the web server starts and again
// after the database properties change it; WriteWebSettings stores it back.
// Both clamp the pool sizes the same way, so a record that was read and
// written again is unchanged. The keep-alive switch, its request count and
// time-out, the priority and the secure port keep the value already in force
// when the database holds none (they start as the server's own defaults),
// and act at once: the request and reply code reads them at each use, and
// the secure port goes to the TCP/IP component as it is read.
#pragma once

#include <array>
#include <string>

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

// The namespace of the published SOAP methods when the database names none.
inline constexpr const char* kDefaultSoapNamespace = "http://q7server.invalid/ns/soap";
// 'STR#' 401: the web server's own texts (item 5 the web log's name, item 30
// the default web folder).
inline constexpr SInt16 kWebTextList = 401;
inline constexpr SInt16 kWebLogNameItem = 5;
inline constexpr SInt16 kWebFolderNameItem = 30;

// The operator's web keys, read from the settings file by ReadWebSettings.
struct WebServerFileSettings {
  bool webOff = false;              // web = off: the database cannot start its web server
  bool webOn = false;               // web = on: it starts as the database opens
  std::string folder;               // web-folder, in the database's 'path' form; empty unset
  std::string homePage;             // web-home-page: a file of the web folder; empty unset
  SInt32 contextual = -1;           // web-contextual: 1 yes, 0 no, -1 unset
  SInt32 pageCache = -1;            // web-page-cache: 1 on, 0 off, -1 unset
  SInt32 port = -1;                 // web-port: 0 to 65535, -1 when unset
  SInt32 securePort = -1;           // web-secure-port, the same
  std::string portFile;             // web-port-file: receives both ports
  bool hasListenAddress = false;    // web-listen-address set and valid
  UInt32 listenAddress = 0;         // host order
  SInt64 maxBody = 32LL << 20;      // web-max-body: largest request body, bytes
  bool credentialsOverTls = false;  // web-credentials-over-tls = yes
};

struct WebSettings {
  SInt32 pageLife = 18000;                        // 'tim!' -1: ticks; 0x7FFFFFFE = unlimited
  SInt32 WebCharSet = 0;                          // 'cset' -1: the browser's character set code
  SInt32 WebExtChars = 0;                         // 'xchr' -1: HTML escaping leaves bytes above 126
  SInt32 WebCookies = 1;                          // 'cook' -1
  std::string WebPath;                            // 'path' -1: the web folder (at most 255)
  SInt32 WebVars = 1;                             // 'wvar' -1: 1 comment tags, 0 bracket tags
  SInt32 WebCache = 524288;                       // 'wpgc' -1: page cache bytes
  SInt32 bAllowWebCache = 0;                      // 'wpgo' -1: page cache on
  SInt32 WebRemoveSlash = 0;                      // 'wsla' -1
  std::string WebHomePage = "index.html";         // 'hmpg' -1
  SInt32 WebQsevenPass = 0;                       // 'wpas' -1: check credentials against the users
  SInt32 WebDvPass = 0;                           // 'wpas' -2: use Basic credentials at all
  SInt32 WebGenUser = 1;                          // 'wgen' -1: user of unauthenticated requests
  SInt32 sslport = 443;                           // 'sslP' -1: 16-bit; 0 means 443
  SInt32 WebUseKeepAlive = 1;                     // 'keAl' -1
  SInt32 WebKAMax = 100;                          // 'keMR' -1: magnitude, at least 3
  SInt32 WebKATimeout = 15;                       // 'keTI' -1: seconds
  SInt32 WebPriority = 4;                         // 'wePR' -1: magnitude, at most 4
  SInt32 WebJSControl = 0;                        // 'wjsc' -1
  SInt32 nonContextual = 1;                       // 'wcgi' -1
  SInt32 WebLog = 0;                              // 'wlog' -1
  UInt32 listenAddress = 0;                       // 'webl' -1 (host order): 0 = every address
  SInt32 minIdleProcesses = 0;                    // 'wprs' -1
  SInt32 maxIdleProcesses = 10;                   // 'wprs' -2
  SInt32 WebMaxTasks = 100;                       // 'wprs' -3: 10 to 32,000
  SInt32 maxRequest = 0x7FFFFFFF;                 // 'rmax' -1: largest request, bytes
  SInt32 vSoapAllow = 1;                          // 'SOOK' -1
  std::string vSoapServiceName = "A_WebService";  // 'SOse' -1
  std::string vSoapNamespace = kDefaultSoapNamespace;  // 'SOna' -1
  std::string vSoapPrefix = "proxy_";                  // 'SOpr' -1
  SInt32 WebAllowQ7Connect = 0;                        // 'Q7Co' -1
  SInt32 WebSSL = 1;                                   // 'eSSL' -1: read, never written here
  // Program set to web set, and web set to program set.
  std::array<UInt8, 256> outgoing{};
  std::array<UInt8, 256> incoming{};
  WebServerFileSettings file;

  // The largest request body accepted: the smaller of 'rmax' and web-max-body.
  SInt64 MaxBodyBytes() const;
  // Where the server listens and its secure port: the settings file's keys
  // when set, else the database's, which WriteWebSettings stores unchanged.
  // (SetSecureWebPort takes 0 as 443: a free port from the settings file
  // needs the component's option set directly.)
  UInt32 ListenAddress() const;
  SInt32 SecurePort() const;
  // The same for the web folder, the mode of requests that name no session
  // ('wcgi': 1 non-contextual) and the page cache ('wpgo').
  const std::string& WebFolder() const;
  // The page "/" answers: the settings file's web-home-page over the
  // database's 'hmpg'.
  const std::string& HomePage() const;
  SInt32 NonContextual() const;
  bool PageCacheOn() const;
};

// The record in force. Its defaults are those of a database that holds no
// web preference, with identity tables.
WebSettings& CurrentWebSettings();
// Back to the defaults (the database closed; tests).
void ResetWebSettings();
// A new process's copy: page life, WebExtChars and WebCookies in its three
// web settings, and the home page (ShellServices::copyWebSettings).
void CopyWebSettingsToProcess(shell::taskuser* context);

// Hands the record to what reads it at each use: the request and reply
// settings (WebRequestSettings.h) and the browser's character set
// (WebTextConversions.h). ReadWebSettings calls it; so does whoever changes
// the record in place.
void PublishWebSettings();

// The default browser character set for the system's converter number.
SInt32 DefaultWebCharSet(SInt32 systemCode);
// The converter number of the system's own dialect.
SInt32 SystemCharSetCode();

// Raises the most web processes to 10 or lowers it to 32,000, then lowers
// the most idle processes to it, and the fewest idle processes too when they
// are also above it.
void ClampWebProcessCounts(WebSettings* settings);

// Reads the database's web preferences and the settings file's web keys into
// the record, builds the character tables and hands the secure port to the
// TCP/IP component. Answers the HTTPS flag 'eSSL' (0 or 1).
SInt32 ReadWebSettings();
// Clamps as above and writes every setting but 'eSSL' into the structure,
// the character tables under the ids of the current character set code.
// Answers the first write error (the others are still tried).
[[nodiscard]] OSErr WriteWebSettings();

// Builds both character tables for a character set code: identity, the
// upper halves from the application's 'MapC' 128 (incoming) and 129
// (outgoing), then, for code 4 and codes above 11, the whole tables from the
// database's 'Webf' preferences of that code, else 'Webf' -1 and -2.
void LoadWebCharTables(SInt32 code, WebSettings* settings);
// The 'Webf' ids of a code's incoming and outgoing tables; false when they
// are no structure preference ids (below -2 and within 16 bits).
bool WebCharTableIds(SInt32 code, SInt16* incoming, SInt16* outgoing);

// What the settings file's "web" key says, read quietly (ReadWebServerFile-
// Settings logs a value that is neither): 1 on, 0 off, -1 unset or neither.
SInt32 WebSwitchInSettingsFile();

// Registers the web keys of the settings file (once at start-up).
void RegisterWebServerSettingKeys();
// Reads the web keys into *file (registering them), logging each value that
// is refused.
void ReadWebServerFileSettings(WebServerFileSettings* file);
// The web port in force: web-port when set, else the database's port.
SInt32 ResolveWebPort(SInt32 databasePort);
// Writes both ports, one line each, into the web-port-file when one is set;
// false when it cannot be written (logged).
bool WriteWebPortFile(SInt32 port, SInt32 securePort);

}  // namespace server

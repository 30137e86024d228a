// Web methods: how a web request reaches the database's code.
//
// Three roads lead there. The database's web-authentication method decides
// whether a request may run code at all (CheckWebAuthentication); the
// database's web-connection method answers the URLs nothing else answers
// (RunWebConnection); project methods are called by action URLs
// ("/Q7ACTION/<name>..."), by the contextual "Q7Method" keyword, by the
// template tags and by SOAP (RunWebMethod). Each of them receives the six
// web parameters: $1 the URL, $2 the request text, $3 and $4 the client's
// and the server's address in dotted decimal, $5 and $6 the user name and
// password (empty unless the authentication kept them); $0 is the result.
//
// A request nobody authenticated runs as the web's default user
// (VSecurityManager::GetWebDefaultToken); InstallWebMethods makes that user
// the one the settings allow (WebDefaultUserNumber), never one with design
// rights.
//
// Every token a method run takes is released when the run ends, whatever
// the outcome; a language error other than 2000 in the authentication
// method aborts the process, and the abort mark -1000 is always cleared.
#pragma once

#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VSecurityToken;
struct LangValue;

namespace server {

struct WebTaskFields;

// The number of web parameters ($1 to $6); the handle holds one more, $0.
inline constexpr SInt16 kWebMethodParameterCount = 6;

// A new handle of seven language values: $0 true (boolean), $1 to $6 as the
// file's comment says, from the running process's request (empty texts for
// what it lacks). Null, and *count 0, when memory is short.
Handle BuildWebMethodParameters(const std::string& url, SInt16* count);
// Disposes the values and the handle (null: nothing).
void DisposeWebMethodParameters(Handle parameters);

// Whether a request with these credentials may run code; see the rules in
// WebMethods.cpp. On acceptance *token (when token is not null) receives a
// token the caller releases, or null when the request runs as nobody; when
// token is null the token is released here. $5 and $6 of `parameters` are
// set as far as the credentials were kept. A refused request is counted
// when it named a known user with a wrong password.
bool CheckWebAuthentication(const std::string& userName, const std::string& password,
                            Handle parameters, SInt16 count, VSecurityToken** token);

// A Basic user name and password checked against the database's users, for
// the browser at the running web request's address. Failed checks are
// counted and slowed with the client log-in's own throttle
// (server/clients/ClientLogin.h), under the same address and user name, so
// guesses through the web and over the wire count together and slow only
// that user from that address: the waiting web process yields meanwhile.
// Answers the user's token (the caller releases it) or null.
VSecurityToken* AuthenticateWebUser(const std::string& userName, const std::string& password);

// CheckWebAuthentication for the running web process's request, its
// credentials taken from the request context; in a contextual session
// (ServedSessionProcess) the check runs with the session's token.
// Sets "method ran".
bool AuthenticateWebRequest(const std::string& url, VSecurityToken** token);

// Makes `token` (what an authentication accepted) the running process's
// user; with none, the process runs as nobody, not as the user whose token
// it was made with (a web process takes its creator's). The caller keeps
// its reference.
void RunAsAcceptedUser(VSecurityToken* token);

// Whether the running web request's visitor reads a table (its load group):
// the user its authentication accepts, or the web's default user; nobody
// when neither. A web process's own token is its creator's and says nothing
// about the visitor. Outside a web request, the running process's user.
// Runs the authentication as AuthenticateWebRequest does; a refusal is
// logged.
bool WebVisitorReadsTable(SInt16 table);

// Results of RunWebMethod besides 0.
inline constexpr SInt16 kWebMethodRefused = -43;

// Runs the project method an action URL names ("/Q7ACTION/<name>/rest?q",
// or a tag's text of that form): authenticates, finds the method among
// those the user may use, checks its web flags and access group, runs it
// with $1 = the rest of the URL after the name. `resultText` null: no
// result wanted. Otherwise it receives the result as web text (its first
// byte 1 when the method asked for HTML) or, on an error or a refusal, the
// comment "<!--" URL "--> : " and the message; *resultType (may be null)
// the result's language type. Answers 0, or -43 when the method is missing
// or refused. A refused authentication answers 0 with the request marked
// for 401.
SInt16 RunWebMethod(const std::string& url, std::string* resultText, SInt16* resultType);

// Runs project method `position` (1-based in the structure's list) with
// `parameters` ($0 to $count, or null) inside its call-chain entry; answers
// the language error it left.
SInt16 RunWebProjectMethod(SInt16 position, SInt16 count, Handle parameters);

// The name of the variable a pointer value points to (at most 31
// characters); empty for any other pointer or value.
std::string WebPointerTargetName(const LangValue* value);

// Runs the project method "COMPILER_WEB" when the structure has it and the
// running user may run it (its access group, if any); no parameters.
void RunCompilerWebMethod();

// An action URL or a posted form: OK set to 0, "COMPILER_WEB", the form
// data parsed into process variables (AssignFormVariable), then mode 1
// RunWebMethod (url), mode 0 RunWebConnection (url) (the process kind back
// to a web process's; -1 when the method was aborted), mode 2 nothing. -109
// without a URL. `boundary` (may be null) is the multipart boundary.
SInt16 RunActionUrl(const std::string& url, const std::string& formData, Handle boundary,
                    SInt16 mode);

// The web-connection method for a URL. In a non-contextual request it runs
// in the running web process (authentication, then the method) and answers
// 0; a contextual request hands the parameters to StartSessionProcess
// (WebSessionDispatch.h), which answers the new session process's number
// (or -108).
SInt32 RunWebConnection(const std::string& url);

// The web-connection method of the database with the six parameters, in the
// running process, inside its call-chain entry and the debug log's
// "onWebConnectionCall" lines; nothing when the database has none. Answers
// whether the database has one. Sessions call it once they authenticated.
bool RunWebConnectionMethod(const std::string& url, Handle parameters, SInt16 count);

// Scoped switch of the running process's security token to that of a live
// process (retained for the scope); a number naming no live process
// changes nothing.
class PrivilegeSwitcher : public VObject {
 public:
  explicit PrivilegeSwitcher(SInt32 processNumber);
  ~PrivilegeSwitcher() override;
  PrivilegeSwitcher(const PrivilegeSwitcher&) = delete;
  PrivilegeSwitcher& operator=(const PrivilegeSwitcher&) = delete;

 private:
  bool switched_ = false;
  void* savedToken_ = nullptr;
  void* borrowedToken_ = nullptr;
  bool savedFlag_ = false;
};
// Set while some PrivilegeSwitcher is in force; the depth of nesting.
bool PrivilegesSwitched();
SInt32 PrivilegeSwitchDepth();

// The entries of the database method table ('DBPR' 0, from 0) of the two
// web database methods.
inline constexpr SInt16 kWebConnectionMethodEntry = 2;
inline constexpr SInt16 kWebAuthenticationMethodEntry = 7;

// What the web methods need from above and beside them: app/WebMethodServices.cpp installs
// databaseMethodId, server/services/soap/SoapServer.cpp runSoapCall. Empty members do what each
// one's comment says: no database method, SOAP calls refused, and no native code.
struct WebMethodHooks {
  // The code id of database method `entry` of 'DBPR' 0; -1 or 0 none.
  SInt16 (*databaseMethodId)(SInt16 entry) = nullptr;
  // A SOAP call of a published method: binds the call's parameters and runs
  // the method (RunWebProjectMethod), leaving $0's SOAP text in *resultText
  // and its type in *resultType; answers the language error. Null: refused
  // as missing.
  SInt16 (*runSoapCall)(SInt16 methodPosition, std::string* resultText,
                        SInt16* resultType) = nullptr;
  // Whether a native code module is loaded (an undefined variable then
  // takes no posted value).
  bool (*nativeCodeLoaded)() = nullptr;
};
WebMethodHooks& CurrentWebMethodHooks();

// The user number of the web's default user: the settings file's
// `web-guest-user` when it names a user, else 'wgen' unless it names the
// Designer or an administrator, else the user "Guest", else none (0).
// Never a user with design access.
SInt16 WebDefaultUserNumber();
// Says in the log which user that is (the web server's start calls it),
// and, on a database with passwords, the project methods a method URL
// without credentials can run as that user (LogMethodsOpenToTheWeb).
void LogWebDefaultUser();
// The project methods a URL without credentials can run: not reserved from
// the web, and of no access group or one the default user belongs to. The
// log gets their count and the first kOpenWebMethodsNamed names.
inline constexpr size_t kOpenWebMethodsNamed = 8;
std::vector<std::string> MethodsOpenToTheWeb();
void LogMethodsOpenToTheWeb();

// Fills the web dispatch's method seams and the security manager's default
// web user.
void InstallWebMethods();
void RemoveWebMethods();

}  // namespace server

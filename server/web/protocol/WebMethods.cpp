// Web methods: the six parameters, the authentication rule, the method an
// action URL names and the web-connection method.
//
// The authentication rule, in the order it is applied:
// 1. 'wpas' -2 off: the Basic credentials are not used at all; the
//    web-authentication method (when there is one) sees $5 and $6 empty.
// 2. 'wpas' -2 on and the program's passwords apply ('wpas' -1 on, the
//    database has users and its passwords are in use, no password plug-in):
//    a good name and password give the user's token and $6 stays empty; a
//    known user with a wrong password is refused and counted; a name that is
//    no user goes on to the method.
// 3. 'wpas' -2 on, no web-authentication method and no token: refused, but
//    an empty name is accepted while 'wpas' -1 is on and the program's
//    passwords do not apply.
// 4. No token so far: the web's default user (WebDefaultUserNumber).
// 5. The web-authentication method, when there is one, decides by its $0.
//
// The web's default user is never one with design rights: without a usable
// 'wgen' the user named "Guest" stands in, and `web-guest-user` in the
// settings file names another.
#include "server/web/protocol/WebMethods.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <string_view>

#include "debugger/ProcessDebugger.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleBuffer.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/clients/ClientLogin.h"
#include "server/clients/DebugLog.h"
#include "server/web/pages/TemplateTags.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebPostedForms.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSessionDispatch.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// The language error a web-authentication method may leave without its
// process being aborted, and the abort mark of an interrupted wait.
constexpr SInt16 kTolerableAuthenticationError = 2000;
// Whoever gets this code back from a run sets the process's language error to 0 again, so the
// interrupted wait is not reported against whatever runs next.
constexpr SInt16 kAbortedWaitError = -1000;
// The call-chain kinds of the two web database methods.
constexpr SInt16 kWebConnectionChainKind = kWebConnectionMethodEntry + 1;
constexpr SInt16 kWebAuthenticationChainKind = kWebAuthenticationMethodEntry + 1;
// Method attribute bits (language/core/MethodLookup.h).
constexpr UInt8 kOfferedAsWebService = language::kMethodOfferedAsWebService;
// Tested for plain URL calls; a SOAP call looks at the other bit instead.
constexpr UInt8 kReservedFromWeb = language::kMethodReservedFromWeb;
// The longest URL part a method name is cut from, and the name itself.
constexpr size_t kMethodUrlLimit = 80;
// As many characters as a Str31 holds after its length byte.
constexpr size_t kMethodNameLimit = 31;
// Why a method did not run.
constexpr SInt16 kReasonNotCallable = 4;
constexpr SInt16 kReasonNotAllowed = 5;
// 'STR#' 90: item 1 the prefix of a code without a text, item 31 access
// refused.
constexpr SInt16 kErrorCodeTexts = 90;
constexpr SInt16 kAnyCodeItem = 1;
constexpr SInt16 kAccessRefusedItem = 31;
// An item of language::kLanguageErrorTexts, unlike the two items above, which belong to list 90.
constexpr SInt16 kMethodNotFoundItem = 21;
constexpr const char* kCompilerWebMethod = "COMPILER_WEB";
constexpr const char* kGuestUserName = "Guest";
constexpr const char* kGuestUserKey = "web-guest-user";
constexpr SInt16 kDesignerUser = 1;

// One instance serves the whole program, and RemoveWebMethods puts it back to these defaults.
// WebDefaultUserNumber answers 0 or a positive number, so the -2 in loggedDefaultUser differs from
// every answer and the first lookup gets logged.
struct WebMethodsState {
  // PrivilegeSwitcher's program-wide flag and nesting count.
  bool switched = false;
  SInt32 switchDepth = 0;
  // The default user said once in the log.
  SInt16 loggedDefaultUser = -2;
};
WebMethodsState& MethodsState() {
  static WebMethodsState state;
  return state;
}

// Index 0 is the method's result $0 and the parameters follow from 1. The index is not checked
// against the handle's size, so the caller must know how many slots there are.
LangValue* ParameterAt(Handle parameters, SInt16 index) {
  return reinterpret_cast<LangValue*>(*parameters) + index;
}

// The slot must already hold a constructed LangValue, because its old content is disposed before
// the new text goes in. Text beyond kTextMaxLength is cut.
void SetParameterText(Handle parameters, SInt16 index, std::string_view text) {
  LangValue* value = ParameterAt(parameters, index);
  DisposeValue(value);
  const SInt32 length = SInt32(std::min<size_t>(text.size(), kTextMaxLength));
  (void)MakeTextValue(value, text.data(), length);
}

std::string AddressText(SInt32 address) {
  Str255 text;
  IPAddressToText(UInt32(address), text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The length byte can say 255 at most, so a 300-character text keeps its first 255 characters.
void ToPString(std::string_view text, Str255 out) {
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

std::string IndexedText(SInt16 list, SInt16 item) {
  Str255 text;
  GetIndString(text, list, item);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Answers 0 for "no such method", whether the hook is not installed or the lookup gives zero or a
// negative id. Callers therefore test against 0 alone.
SInt16 DatabaseMethod(SInt16 entry) {
  auto* lookup = CurrentWebMethodHooks().databaseMethodId;
  const SInt16 id = lookup ? lookup(entry) : -1;
  return id > 0 ? id : 0;
}

// The Basic credentials of the running request; empty outside one.
void RequestCredentials(std::string* user, std::string* password) {
  user->clear();
  password->clear();
  WebTaskFields* web = CurrentWebFields();
  if (web == nullptr || web->context == nullptr) return;
  *user = web->context->GetUserName();
  *password = web->context->GetPassword();
}

// The password plug-in of rule 2 is deliberately not part of this answer: CheckWebAuthentication
// tests it separately, since rule 3 needs the answer without it.
bool ProgramPasswordsApply() {
  return CurrentWebSettings().WebQsevenPass != 0 && !UsersAndGroups().main.users.empty() &&
         !PasswordsOff();
}

// Whether a user would run with design rights: the Designer, an
// administrator or a member of the design access group.
bool HasDesignRights(SInt16 userNumber) {
  // Decided by number, before any token is fetched, so the answer for this user does not depend on
  // GetToken succeeding.
  if (userNumber == kDesignerUser) return true;
  VSecurityToken* token = SecurityManager().GetToken(userNumber, nullptr, false);
  // A number without a token reports no rights. WebDefaultUserNumber asks about a number after it
  // has found that the user exists.
  if (token == nullptr) return false;
  bool rights = token->IsDesigner() || token->IsAdministrator();
  SInt32 group = 0;
  // Group 0 means that no design access group is set, so membership is not tested at all then.
  if (!rights && GetDesignAccessGroup(&group) && group != 0)
    rights = CurrentUserBelongsToGroup(SInt16(group), token);
  token->Release();
  return rights;
}

// An unknown name gives -1, so callers take a number above 0 as found.
SInt16 UserNamed(std::string_view name) {
  Str255 text;
  ToPString(name, text);
  SInt16 number = 0;
  return FindUserByName(text, &number) ? number : -1;
}

// Runs a database method with the web parameters between its call-chain
// entry; the language error it left.
SInt16 RunWebDatabaseMethod(SInt16 methodId, SInt16 chainKind, Handle parameters, SInt16 count) {
  SInt16 lineCount = 0;
  Handle code = language::LoadMethodResource(methodId, &lineCount, nullptr);
  // Cleared first, so that the code returned below comes from this run and not from an earlier
  // one.
  shell::LanguageErrorCode() = 0;
  debugger::PushDBProcDesc(chainKind);
  language::CallMethodChecked(code, lineCount, count, parameters, methodId);
  debugger::PopCodeDesc();
  if (code != nullptr) language::DisposeMethodLines(code);
  return shell::LanguageErrorCode();
}

// The caller disposes the handle. It is used for the debug log alone: when it cannot be allocated,
// the callers skip the log entries and still run the method.
Handle UrlHandle(const std::string& url) {
  Handle h = NewHandle(Size(url.size()));
  if (h != nullptr && !url.empty()) std::memcpy(*h, url.data(), url.size());
  return h;
}

// Undefined counts as yes, and a Boolean counts by its value. Any other type refuses, so a method
// that puts a text or a number into $0 turns the visitor away.
bool ResultAccepts(const LangValue* result) {
  switch (result->type) {
    case kBooleanType: return result->boolean != 0;
    case kUndefinedType: return true;
    default: return false;
  }
}

// Sets a flag and returns; the running code goes on. CheckWebAuthentication reads the flag back
// through RunningProcessAborted to refuse the request.
void AbortRunningProcess() {
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->abortRequested = 1;
}

bool RunningProcessAborted() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->abortRequested != 0;
}

void MarkMethodRan() {
  if (WebTaskFields* web = CurrentWebFields()) web->methodRan = 1;
}

// The method's name and the rest of an action URL: the segment after the
// first one ("/Q7ACTION/name/rest?query", "Q7SCRIPT/name/rest").
void SplitMethodUrl(const std::string& url, std::string* name, std::string* rest) {
  // For "/Q7ACTION/name/rest?query" start is 1, the next slash is at 9 and the name runs from 10
  // up to the slash at 14. That gives the name "name" and the rest "/rest?query".
  size_t start = url.find_first_not_of('/');
  if (start == std::string::npos) start = url.size();
  size_t after = url.find('/', start);
  const size_t query = url.find('?');
  // A slash behind the question mark belongs to the query and does not start a name:
  // "/Q7ACTION?x/y" gives an empty name and the rest "?x/y". RunWebMethod treats an empty name as
  // not callable.
  if (after == std::string::npos || (query != std::string::npos && after > query)) {
    name->clear();
    *rest = query == std::string::npos ? std::string() : url.substr(query);
    return;
  }
  ++after;
  size_t end = url.find_first_of("/?", after);
  if (end == std::string::npos) end = url.size();
  *rest = url.substr(end);
  // The rest was taken from the end of the whole segment, so shortening an overlong name does not
  // push its tail into the rest.
  std::string cut = url.substr(after, end - after);
  if (cut.size() > kMethodUrlLimit) cut.resize(kMethodUrlLimit);
  if (cut.size() > kMethodNameLimit) cut.resize(kMethodNameLimit);
  *name = cut;
}

UInt8 MethodAttributes(SInt16 position) { return language::ProjectMethodAttributes(position); }

// The position in the project method list and the id of the code resource are different numbers; 0
// means the position has no method.
SInt16 MethodCodeId(SInt16 position) {
  SInt16 codeId = 0;
  Str31 name;
  return language::ProjectMethodAt(position, &codeId, name) ? codeId : 0;
}

// A method's result as a variable tag without a format shows it.
std::string ResultWebText(const LangValue* value) {
  // The handle from the conversion belongs to this function, so its bytes are copied out before it
  // is disposed. No handle gives an empty string.
  Handle text = ValueToWebText(value, false, {});
  if (text == nullptr) return {};
  std::string out(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
  return out;
}

// The comment a tag shows in place of a method that did not run.
std::string ErrorComment(const std::string& url, SInt16 error, SInt16 reason) {
  std::string text = "<!--" + url + "--> : ";
  // A reason outranks the error code. Without a reason, a positive code has its own text in the
  // language error list, while others are written as a number: -108 gives the prefix text followed
  // by "-108".
  if (reason == kReasonNotCallable)
    text += IndexedText(language::kLanguageErrorTexts, kMethodNotFoundItem);
  else if (reason == kReasonNotAllowed)
    text += IndexedText(kErrorCodeTexts, kAccessRefusedItem);
  else if (error > 0)
    text += IndexedText(language::kLanguageErrorTexts, error);
  else
    text += IndexedText(kErrorCodeTexts, kAnyCodeItem) + std::to_string(error);
  return text;
}

}  // namespace

// Takes the position in the method list, not a code id: the id is looked up for loading, while the
// call chain records the position. The result stays in slot 0 of the parameters, which the caller
// keeps and disposes. With a count of 0 the handle may be null, as RunCompilerWebMethod passes it.
SInt16 RunWebProjectMethod(SInt16 position, SInt16 count, Handle parameters) {
  const SInt16 codeId = MethodCodeId(position);
  SInt16 lineCount = 0;
  Handle code = language::LoadMethodResource(codeId, &lineCount, nullptr);
  shell::LanguageErrorCode() = 0;
  debugger::PushProcDesc(position, false);
  language::CallMethodChecked(code, lineCount, count, parameters, codeId);
  debugger::PopCodeDesc();
  if (code != nullptr) language::DisposeMethodLines(code);
  return shell::LanguageErrorCode();
}

// Gives an empty string for a value that is no pointer and for a pointer to something other than a
// variable. The stored length byte is capped at 31 before the name is copied.
std::string WebPointerTargetName(const LangValue* value) {
  if (value->type != kPointerType) return {};
  const language::PointerTarget target = language::ReadPointerRecord(PointerValueRecord(value));
  if (target.kind != language::kVariablePointerKind) return {};
  return std::string(reinterpret_cast<const char*>(target.name + 1),
                     std::min<size_t>(target.name[0], kMethodNameLimit));
}

// The hooks start out unset, so the code here tests databaseMethodId and runSoapCall for null
// before calling them.
WebMethodHooks& CurrentWebMethodHooks() {
  static WebMethodHooks hooks;
  return hooks;
}

// Builds $0 to $6: $1 is the URL, $2 the request text, $3 the client's address and $4 the
// server's. The caller owns the handle and releases it with DisposeWebMethodParameters. When
// memory runs out it returns null and the count stays 0.
Handle BuildWebMethodParameters(const std::string& url, SInt16* count) {
  *count = 0;
  // One slot more than there are parameters, because slot 0 carries $0.
  const SInt16 slots = kWebMethodParameterCount + 1;
  Handle parameters = NewHandleClear(Size(slots) * Size(sizeof(LangValue)));
  if (parameters == nullptr) return nullptr;
  LangValue* values = reinterpret_cast<LangValue*>(*parameters);
  // The handle holds zeroed bytes, not objects; each LangValue must be constructed in place before
  // a text is set or the slot is disposed.
  for (SInt16 i = 0; i < slots; ++i) new (values + i) LangValue();
  // $0 starts as True, so an authentication method that does not touch its result accepts the
  // request.
  values[0].type = kBooleanType;
  values[0].boolean = 1;
  SetParameterText(parameters, 1, url);
  // Outside a web request these stay empty and the method still gets its full set of parameters.
  std::string request, client, server;
  if (WebTaskFields* web = CurrentWebFields()) {
    if (web->context != nullptr)
      request = web->context->GetRequestText(LockBufferData(&web->request),
                                             GetBufferLength(&web->request));
    client = AddressText(web->clientAddress);
    server = AddressText(web->serverAddress);
  }
  SetParameterText(parameters, 2, request);
  SetParameterText(parameters, 3, client);
  SetParameterText(parameters, 4, server);
  // $5 and $6 stay empty until CheckWebAuthentication fills them, which it does when there is a
  // web-authentication method. Without one, the web-connection method sees them empty as well.
  SetParameterText(parameters, 5, "");
  SetParameterText(parameters, 6, "");
  *count = kWebMethodParameterCount;
  return parameters;
}

void DisposeWebMethodParameters(Handle parameters) {
  if (parameters == nullptr) return;
  // The number of slots comes from the handle's size, so this also serves the two-slot set that
  // RunWebMethod builds.
  const SInt16 slots = SInt16(GetHandleSize(parameters) / Size(sizeof(LangValue)));
  for (SInt16 i = 0; i < slots; ++i) {
    // First the content of the value is released, then the object that was constructed in place is
    // ended; the block itself goes last.
    DisposeValue(ParameterAt(parameters, i));
    ParameterAt(parameters, i)->~LangValue();
  }
  DisposeHandle(parameters);
}

// Checks a name and password against the program's users and returns a token the caller must
// release, or null. Name and password are cut to 255 characters.
VSecurityToken* AuthenticateWebUser(const std::string& userName, const std::string& password) {
  Str255 name, secret;
  ToPString(userName, name);
  ToPString(password, secret);
  // The browser's address: a session process checks for the web process
  // that hands it the request, whose address is the opener's.
  SInt32 address = 0;
  if (const WebTaskFields* web = CurrentWebFields()) address = web->clientAddress;
  if (address == 0)
    if (const shell::taskuser* self = shell::CurrentProcessRecord()) address = self->clientAddress;
  // The wait, the pass and the failure all use the same address and key, so a recorded failure is
  // found again by the next attempt's wait.
  const std::string key = LoginCheckKey(name);
  // Must come before Authenticate: a delay after the check would no longer hold back the guess
  // itself.
  WaitBeforePasswordCheck(address, key);
  VSecurityToken* token = SecurityManager().Authenticate(name, secret, false);
  SInt16 number = 0;
  if (token != nullptr) {
    NotePasswordCheckPassed(address, key);
  } else if (!userName.empty() && SecurityManager().FindByName(name, &number)) {
    // A name that is no user is no guess at a password: the
    // web-authentication method may know it.
    NoteFailedPasswordCheck(address, key);
  }
  return token;
}

// Applies the rule at the top of the file and returns whether the request is accepted. On
// acceptance the caller gets the token with a reference to release; with a null tokenOut it is
// released here. The token can be null even when the answer is true, namely when there is no
// default user to run as.
bool CheckWebAuthentication(const std::string& userName, const std::string& password,
                            Handle parameters, SInt16 count, VSecurityToken** tokenOut) {
  if (tokenOut != nullptr) *tokenOut = nullptr;
  const WebSettings& settings = CurrentWebSettings();
  const SInt16 methodId = DatabaseMethod(kWebAuthenticationMethodEntry);
  VSecurityToken* token = nullptr;
  bool keepName = false;
  bool keepPassword = false;
  bool refused = false;
  if (settings.WebDvPass != 0) {
    keepName = keepPassword = true;
    const bool programPasswords = ProgramPasswordsApply();
    // With a password plug-in loaded nothing is checked here, but programPasswords stays true. So
    // without a web-authentication method, the test further down refuses even an empty name.
    if (programPasswords && !PasswordPluginLoaded()) {
      Str255 name;
      ToPString(userName, name);
      token = AuthenticateWebUser(userName, password);
      SInt16 number = 0;
      if (token != nullptr)
        keepPassword = false;
      else if (!userName.empty() && SecurityManager().FindByName(name, &number)) {
        // This refusal is final: the web-authentication method is not asked about a known user
        // with a wrong password.
        ++WebServer().statistics.failedAuthentications;
        refused = true;
      }
    }
    // Suppose the database has no users and 'wpas' -1 is on: an empty name passes and goes on as
    // the default user, while the name "x" is refused. With 'wpas' -1 off, the empty name is
    // refused too.
    if (!refused && methodId == 0 && token == nullptr)
      refused = !(userName.empty() && settings.WebQsevenPass != 0 && !programPasswords);
  }
  if (refused) {
    if (token != nullptr) token->Release();
    return false;
  }
  if (token == nullptr) token = SecurityManager().GetWebDefaultToken();
  bool accepted = true;
  // A short parameter set skips the method, since $5 and $6 would lie outside it, and the request
  // then stays accepted.
  if (methodId != 0 && parameters != nullptr && count >= kWebMethodParameterCount) {
    // After a good program password the method sees the name and an empty $6. For a name that is
    // no user it sees both and can judge them itself.
    SetParameterText(parameters, 5, keepName ? userName : std::string());
    SetParameterText(parameters, 6, keepPassword ? password : std::string());
    std::string url;
    // The URL is not an argument of this function, so it is read back from $1 for the debug log.
    if (ParameterAt(parameters, 1)->type == kTextType)
      url = ResultWebText(ParameterAt(parameters, 1));
    Handle logged = UrlHandle(url);
    if (logged != nullptr) VDebugLogger::BeginWebAuthenticationCall(logged);
    const SInt16 error =
        RunWebDatabaseMethod(methodId, kWebAuthenticationChainKind, parameters, count);
    if (logged != nullptr) {
      VDebugLogger::EndWebAuthenticationCall();
      DisposeHandle(logged);
    }
    // Codes 0 and 2000 leave the process running; any other code aborts it. An interrupted wait
    // (-1000) therefore aborts too, and has its language error cleared as well.
    if (error != 0 && error != kTolerableAuthenticationError) AbortRunningProcess();
    if (error == kAbortedWaitError) shell::LanguageErrorCode() = 0;
    accepted = ResultAccepts(ParameterAt(parameters, 0));
  }
  // An aborted process refuses the request even when $0 is still True, as it would be if the
  // method failed before setting it.
  accepted = accepted && !RunningProcessAborted();
  if (!accepted || tokenOut == nullptr) {
    if (token != nullptr) token->Release();
    return accepted;
  }
  *tokenOut = token;
  return true;
}

// Authenticates the running request with its own Basic credentials, using a parameter set that
// lives for this call. The token follows the contract of CheckWebAuthentication. Without memory
// for the parameters the request is refused.
bool AuthenticateWebRequest(const std::string& url, VSecurityToken** token) {
  if (token != nullptr) *token = nullptr;
  SInt16 count = 0;
  Handle parameters = BuildWebMethodParameters(url, &count);
  if (parameters == nullptr) return false;
  std::string user, password;
  RequestCredentials(&user, &password);
  MarkMethodRan();
  bool accepted = false;
  const SInt32 sessionNumber = ServedSessionProcess();
  if (sessionNumber > 0) {
    // For a session, the web-authentication method runs under the session's token. The switch ends
    // with this block, before the caller acts on the answer.
    PrivilegeSwitcher privileges(sessionNumber);
    accepted = CheckWebAuthentication(user, password, parameters, count, token);
  } else {
    accepted = CheckWebAuthentication(user, password, parameters, count, token);
  }
  DisposeWebMethodParameters(parameters);
  return accepted;
}

// The caller keeps its own reference to the token and releases it afterwards. A null token means
// running as nobody, so whoever was logged in before is logged out.
void RunAsAcceptedUser(VSecurityToken* token) {
  if (token != nullptr)
    (void)SecurityManager().SetCurrentToken(token);
  else
    SecurityManager().Logout();
}

// Outside a web request the current user decides. Inside one the visitor is authenticated again,
// which runs the web-authentication method once more, and the visitor's token is tested rather
// than the current user's.
bool WebVisitorReadsTable(SInt16 table) {
  const SInt16 group = language::TableLoadGroup(table);
  WebTaskFields* web = CurrentWebFields();
  if (web == nullptr) return CurrentUserBelongsToGroup(group);
  VSecurityToken* token = nullptr;
  const std::string url = web->context ? web->context->GetFullUrl() : std::string();
  bool reader = AuthenticateWebRequest(url, &token);
  // An accepted visitor without a token belongs to no group and can read a table only if its load
  // group is 0.
  if (reader) reader = token != nullptr ? CurrentUserBelongsToGroup(group, token) : group == 0;
  if (token != nullptr) token->Release();
  if (!reader)
    platform::Logf(platform::LogLevel::kInfo,
                   "web: table %d refused: the user is outside its load group", int(table));
  return reader;
}

// Authenticates, takes on the user, finds the method and runs it if it is allowed. The return
// value is 0 or kWebMethodRefused: failed authentication also returns 0 and is signalled by
// authenticationRequired, and a language error shows up in resultText alone. Either output pointer
// may be null.
SInt16 RunWebMethod(const std::string& url, std::string* resultText, SInt16* resultType) {
  if (resultText != nullptr) resultText->clear();
  if (resultType != nullptr) *resultType = 0;
  VSecurityToken* token = nullptr;
  if (!AuthenticateWebRequest(url, &token)) {
    if (WebTaskFields* web = CurrentWebFields()) web->authenticationRequired = 1;
    if (resultText != nullptr) *resultText = ErrorComment(url, 0, kReasonNotAllowed);
    return 0;
  }
  const SInt32 sessionNumber = ServedSessionProcess();
  // A session's methods run with the session's own user; a web process
  // takes the user the authentication gave.
  PrivilegeSwitcher privileges(sessionNumber);
  // For a session the switcher above has already put its token in place; logging in here would
  // replace it.
  if (sessionNumber <= 0) RunAsAcceptedUser(token);
  if (token != nullptr) token->Release();

  std::string name, rest;
  SplitMethodUrl(url, &name, &rest);
  Str255 methodName;
  ToPString(name, methodName);
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const SInt16 position =
      name.empty() ? 0 : language::FindMethodByName(list.table, list.count, methodName, false);
  bool soap = false;
  if (WebTaskFields* web = CurrentWebFields(); web != nullptr && web->context != nullptr)
    soap = web->context->IsSoapRequest();
  SInt16 reason = 0;
  if (position <= 0) {
    reason = kReasonNotCallable;
  } else {
    // SOAP and plain calls test different bits. A method with neither bit runs from a URL but not
    // through SOAP; with both bits it is the other way round.
    const UInt8 attributes = MethodAttributes(position);
    const bool callable =
        soap ? (attributes & kOfferedAsWebService) != 0 : (attributes & kReservedFromWeb) == 0;
    const SInt16 group = language::ProjectMethodAccessGroup(position);
    // A reserved method gets the same reason as a name that does not exist; a method outside the
    // user's group gets its own text. Group 0 is open to everyone.
    if (!callable)
      reason = kReasonNotCallable;
    else if (group != 0 && !CurrentUserBelongsToGroup(group))
      reason = kReasonNotAllowed;
  }
  SInt16 result = 0;
  SInt16 error = 0;
  if (reason != 0) {
    result = kWebMethodRefused;
  } else if (soap) {
    // The SOAP branch runs this itself, just before the call. For action URLs, RunActionUrl has
    // already run it before reading the form.
    RunCompilerWebMethod();
    auto* runSoap = CurrentWebMethodHooks().runSoapCall;
    if (runSoap == nullptr) {
      reason = kReasonNotCallable;
      result = kWebMethodRefused;
    } else {
      std::string xml;
      SInt16 type = 0;
      error = runSoap(position, &xml, &type);
      if (error == kAbortedWaitError) shell::LanguageErrorCode() = 0;
      if (resultText != nullptr && error == 0) *resultText = xml;
      if (resultType != nullptr && error == 0) *resultType = type;
    }
  } else {
    // Two slots: $0 for the result and $1 for the rest of the URL.
    Handle parameters = NewHandleClear(Size(2) * Size(sizeof(LangValue)));
    if (parameters == nullptr) {
      error = -108;
    } else {
      LangValue* values = reinterpret_cast<LangValue*>(*parameters);
      new (values) LangValue();
      new (values + 1) LangValue();
      // When the caller wants a text, $0 starts as an empty text, so a method that sets no result
      // does not leave an unset value behind.
      if (resultText != nullptr) (void)MakeTextValue(values, "", 0);
      (void)MakeTextValue(values + 1, rest.data(), SInt32(std::min<size_t>(rest.size(), 32000)));
      MarkMethodRan();
      error = RunWebProjectMethod(position, 1, parameters);
      if (error == kAbortedWaitError) shell::LanguageErrorCode() = 0;
      // After an error the result is ignored; the error comment written at the end takes its
      // place.
      if (resultText != nullptr && error == 0) {
        if (resultType != nullptr) *resultType = values[0].type;
        *resultText = ResultWebText(values);
        // A pointer answers with the name of the variable it points to.
        if (values[0].type == kPointerType) *resultText = WebPointerTargetName(values);
      }
      DisposeWebMethodParameters(parameters);
    }
  }
  // Undoes RunAsAcceptedUser in a web process. In a session, the switcher's destructor puts the
  // former token back instead.
  if (sessionNumber <= 0) SecurityManager().Logout();
  if (resultText != nullptr && (reason != 0 || error != 0))
    *resultText = ErrorComment(url, error, reason);
  return result;
}

// Runs the optional COMPILER_WEB method without parameters. A missing method, or one whose group
// the current user is not in, is passed over silently, and an error in it does not stop the
// request.
void RunCompilerWebMethod() {
  Str255 name;
  ToPString(kCompilerWebMethod, name);
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const SInt16 position = language::FindMethodByName(list.table, list.count, name, false);
  if (position <= 0) return;
  const SInt16 group = language::ProjectMethodAccessGroup(position);
  if (group != 0 && !CurrentUserBelongsToGroup(group)) return;
  MarkMethodRan();
  if (RunWebProjectMethod(position, 0, nullptr) == kAbortedWaitError)
    shell::LanguageErrorCode() = 0;
}

// Handles a posted action URL: form first, then the target. Mode 1 runs a project method and drops
// its result, mode 0 goes to the web connection, and any other mode stops after the form. An empty
// URL returns -109 before anything runs.
SInt16 RunActionUrl(const std::string& url, const std::string& formData, Handle boundary,
                    SInt16 mode) {
  if (url.empty()) return -109;
  ProcessOKValue() = 0;
  // Must run before the form is parsed, so that whatever the method sets up is in place when the
  // posted fields are assigned to variables.
  RunCompilerWebMethod();
  ParseMultipartForm(formData, boundary, AssignFormVariable, nullptr);
  SetOKVariable();
  switch (mode) {
    case 1: return RunWebMethod(url, nullptr, nullptr);
    case 0: {
      const SInt32 result = RunWebConnection(url);
      if (shell::taskuser* self = shell::CurrentProcessRecord())
        self->kind = shell::kWebProcessKind;
      // An abort outranks the result and gives -1. Otherwise negative codes are passed on, and
      // zero or a positive number becomes 0.
      if (RunningProcessAborted()) return -1;
      return result < 0 ? SInt16(result) : SInt16(0);
    }
    default: return 0;
  }
}

// False means there is no web-connection method; true means it was run, not that it ended without
// an error. The parameters still belong to the caller.
bool RunWebConnectionMethod(const std::string& url, Handle parameters, SInt16 count) {
  const SInt16 methodId = DatabaseMethod(kWebConnectionMethodEntry);
  if (methodId == 0) return false;
  MarkMethodRan();
  Handle logged = UrlHandle(url);
  if (logged != nullptr) VDebugLogger::BeginWebConnectionCall(logged);
  if (RunWebDatabaseMethod(methodId, kWebConnectionChainKind, parameters, count) ==
      kAbortedWaitError)
    shell::LanguageErrorCode() = 0;
  if (logged != nullptr) {
    VDebugLogger::EndWebConnectionCall();
    DisposeHandle(logged);
  }
  return true;
}

// Starts a session process for the URL, or runs the connection method right here for a one-shot
// call. Without web fields it also takes the one-shot way. Returns -108 when the parameters cannot
// be built.
SInt32 RunWebConnection(const std::string& url) {
  SInt16 count = 0;
  Handle parameters = BuildWebMethodParameters(url, &count);
  if (parameters == nullptr) return -108;
  WebTaskFields* web = CurrentWebFields();
  // From here on the parameter handle is left to the session start; this function does not dispose
  // it on this path.
  if (web != nullptr && web->nonContextual == 0) return StartSessionProcess(url, parameters, count);
  // A one-shot call: the web process itself authenticates and runs the
  // method, as a session would at its start.
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->kind = shell::kWebProcessKind;
  MarkMethodRan();
  std::string user, password;
  RequestCredentials(&user, &password);
  VSecurityToken* token = nullptr;
  // The same parameters then go to the connection method, so it sees $5 and $6 as the
  // authentication step left them.
  if (CheckWebAuthentication(user, password, parameters, count, &token)) {
    RunAsAcceptedUser(token);
    if (token != nullptr) token->Release();
    (void)RunWebConnectionMethod(url, parameters, count);
    SecurityManager().Logout();
  } else if (web != nullptr) {
    // A refusal is signalled by this flag; the return value is still 0.
    web->authenticationRequired = 1;
  }
  DisposeWebMethodParameters(parameters);
  return 0;
}

// Lends the current process the token of another process until the object goes out of scope. A
// number outside 1 to 32767, or a process that does not exist or has ended, leaves everything as
// it was, and the destructor then does nothing.
PrivilegeSwitcher::PrivilegeSwitcher(SInt32 processNumber) {
  if (processNumber <= 0 || processNumber > 32767) return;
  shell::taskuser* target = shell::GetContextAt(SInt16(processNumber));
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (target == nullptr || self == nullptr || target->ended != 0) return;
  WebMethodsState& state = MethodsState();
  switched_ = true;
  savedToken_ = self->securityToken;
  borrowedToken_ = target->securityToken;
  // The extra reference keeps the borrowed token alive even if the other process ends or changes
  // its user in the meantime.
  if (target->securityToken != nullptr) target->securityToken->Retain();
  self->securityToken = target->securityToken;
  // Saving the flag makes nesting work: an inner switch saves true and restores true, and the
  // outermost one brings back false. The depth meanwhile goes 1, 2, 1, 0.
  savedFlag_ = state.switched;
  state.switched = true;
  ++state.switchDepth;
}

PrivilegeSwitcher::~PrivilegeSwitcher() {
  if (!switched_) return;
  WebMethodsState& state = MethodsState();
  // The process gets its own token back before the borrowed one is released, so it does not point
  // at a token that may just have been freed.
  if (shell::taskuser* self = shell::CurrentProcessRecord()) {
    self->securityToken = static_cast<IRefCountable*>(savedToken_);
  }
  if (borrowedToken_ != nullptr) static_cast<IRefCountable*>(borrowedToken_)->Release();
  state.switched = savedFlag_;
  --state.switchDepth;
}

// Lists the methods a plain URL could start as the web's default user, by the same attribute and
// group tests as RunWebMethod. What the web-authentication method would decide is not taken into
// account.
std::vector<std::string> MethodsOpenToTheWeb() {
  std::vector<std::string> names;
  VSecurityToken* guest = SecurityManager().GetWebDefaultToken();
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  // Positions in the method list start at 1; RunWebMethod takes 0 as not found.
  for (SInt16 position = 1; position <= list.count; ++position) {
    if ((MethodAttributes(position) & kReservedFromWeb) != 0) continue;
    // Nobody to run as belongs to no group.
    const SInt16 group = language::ProjectMethodAccessGroup(position);
    if (group != 0 && (guest == nullptr || !CurrentUserBelongsToGroup(group, guest))) continue;
    SInt16 codeId = 0;
    Str31 name;
    if (!language::ProjectMethodAt(position, &codeId, name)) continue;
    names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  if (guest != nullptr) guest->Release();
  return names;
}

void LogMethodsOpenToTheWeb() {
  const VSecurityProvider* provider = SecurityManager().GetProvider();
  // While passwords are off, or without a security provider, nothing is logged.
  if (provider == nullptr || provider->PasswordsOff()) return;
  const std::vector<std::string> names = MethodsOpenToTheWeb();
  if (names.empty()) {
    platform::Log(platform::LogLevel::kInfo,
                  "web URLs without credentials can run no project method");
    return;
  }
  std::string first;
  // The text names at most kOpenWebMethodsNamed methods and ends in ", ..." when there are more;
  // the count in the message covers all of them.
  for (size_t i = 0; i < names.size() && i < kOpenWebMethodsNamed; ++i)
    first += (i == 0 ? "" : ", ") + platform::LogTextFromStructure(names[i]);
  if (names.size() > kOpenWebMethodsNamed) first += ", ...";
  // The database has passwords, yet these run for any browser: the rule
  // stays (databases rely on it), the operator is told and shown the way out.
  const bool decided = DatabaseMethod(kWebAuthenticationMethodEntry) != 0;
  platform::Logf(decided ? platform::LogLevel::kInfo : platform::LogLevel::kWarning,
                 "web URLs without credentials can run %zu project method%s%s: %s (mark a "
                 "method \"never from the web\", or refuse such requests in the "
                 "web-authentication method; docs/running.md, \"Publishing a database on the "
                 "web\")",
                 names.size(), names.size() == 1 ? "" : "s",
                 decided ? " where the web-authentication method lets them" : "", first.c_str());
}

void LogWebDefaultUser() {
  const SInt16 number = WebDefaultUserNumber();
  // Recorded before anything is logged. The method list below asks for the default token; should
  // that come back through the webDefaultUser hook, the number already matches and the logging
  // does not start over.
  MethodsState().loggedDefaultUser = number;
  Str255 name = {0};
  if (number > 0) {
    // Without a record the name stays empty and the number alone identifies the user. The copy
    // includes the length byte, hence the + 1.
    if (Handle user = GetUserOrGroupRecord(number))
      std::memcpy(name, UserName(user), size_t(UserName(user)[0]) + 1);
    platform::Logf(platform::LogLevel::kInfo,
                   "web requests nobody authenticated run as user %d \"%s\"", int(number),
                   platform::LogTextFromStructure(
                       std::string_view(reinterpret_cast<const char*>(name + 1), name[0]))
                       .c_str());
  } else {
    platform::Log(platform::LogLevel::kInfo,
                  "web requests nobody authenticated run as nobody: no user without design "
                  "rights is named for them");
  }
  LogMethodsOpenToTheWeb();
}

bool PrivilegesSwitched() { return MethodsState().switched; }
SInt32 PrivilegeSwitchDepth() { return MethodsState().switchDepth; }

// Worked out afresh at each call, so changed settings or rights count from the next request on. A
// candidate that is unknown or has design rights is skipped: if 'wgen' is 1, the Designer, the
// search goes on to "Guest". The answer 0 means nobody.
SInt16 WebDefaultUserNumber() {
  std::string named;
  if (shell::GetServerSetting(kGuestUserKey, &named) && !named.empty()) {
    const SInt16 number = UserNamed(named);
    if (number > 0 && !HasDesignRights(number)) return number;
  }
  const SInt16 stored = SInt16(CurrentWebSettings().WebGenUser);
  if (stored > 0 && SecurityManager().IsValidId(stored) && !HasDesignRights(stored)) return stored;
  const SInt16 guest = UserNamed(kGuestUserName);
  if (guest > 0 && !HasDesignRights(guest)) return guest;
  return 0;
}

void InstallWebMethods() {
  shell::RegisterServerSettingKey(kGuestUserKey,
                                  "user that unauthenticated web requests run as (default: 'wgen' "
                                  "unless it has design rights, else \"Guest\")");
  // The hook logs the default user when it differs from the one logged last, not at every request.
  CurrentSecurityManagerHooks().webDefaultUser = [] {
    const SInt16 number = WebDefaultUserNumber();
    if (MethodsState().loggedDefaultUser != number) LogWebDefaultUser();
    return number;
  };
}

// Call this while no PrivilegeSwitcher is alive: the reset sets the depth to 0, and a destructor
// running later would take it to -1. Forgetting the logged user makes the next installation log it
// again.
void RemoveWebMethods() {
  CurrentSecurityManagerHooks().webDefaultUser = nullptr;
  MethodsState() = WebMethodsState{};
}

}  // namespace server

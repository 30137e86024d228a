// Web methods in process: a structure of the case's own with project and
// database methods tokenized by the language pack, the sample's users, and
// a web process's request parsed from bytes. Methods show what they saw in
// interprocess variables.
#include "server/web/protocol/WebMethods.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleBuffer.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

using language::test::MakeText;
using language::test::TextOf;

// User numbers count from 1 in the order MakeUsers appends its records: Designer 1, Administrator
// 2, Clerk 3, Guest 4. Reordering that list changes who these constants name.
constexpr SInt16 kClerk = 3;
// Guest has to stay last in the list, because two tests take this user away by dropping the last
// record.
constexpr SInt16 kGuest = 4;
// Groups are numbered from 1 as well; MakeUsers appends a single group, so Sales is 1.
constexpr SInt16 kSalesGroup = 1;  // Clerk's

// One row for StoreProjectMethods. The name must fit in 34 bytes: the table entry holds its length
// in byte 0, the characters from byte 1 and the attributes in byte 35.
struct TestMethod {
  const char* name;
  std::vector<std::string> lines;
  // The web flags, copied as they are into the entry. In the cases below 0x08 makes RunWebMethod
  // answer as if the method were missing, while a method with 0x02 still runs.
  UInt8 attributes = 0;
  // 0 means no access group, so no membership is asked for.
  SInt16 group = 0;
};

// The database methods the hook names, by entry.
SInt16 gConnectionMethod = 0;
// These ids are kept at file scope because the hook is a plain function pointer: the lambda
// installed in SetUp cannot capture the fixture.
SInt16 gAuthenticationMethod = 0;

// Each test drives process_, the running process of the base fixture, and reads results from its
// web fields and from interprocess variables. The settings, hooks, users and statistics are
// global, so whatever a test changes there has to be put back in TearDown.
class WebMethodsTest : public language::commands::test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    // The volume comes first, so that the structure file created below lives in memory and not on
    // disk.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    // Each method leaves a trace that shows whether it ran and with what. "Fails" adds a text to a
    // number to raise a language error, "Pointing" returns a pointer, and "COMPILER_WEB" gives
    // vName a value that a posted field must then replace.
    StoreProjectMethods({
        {"Echo", {"<>vEcho:=$1", "<>vEchoName:=vName", "<>vEchoOK:=OK", "$0:=\"got \"+$1"}},
        {"Reserved", {"<>vReserved:=1"}, 0x08},
        {"Service", {"<>vService:=1"}, 0x02},
        {"Grouped", {"<>vGrouped:=1", "$0:=\"in\""}, 0, kSalesGroup},
        {"Fails", {"$0:=1+\"a\""}},
        {"Pointing", {"$0:=->vTarget"}},
        {"COMPILER_WEB", {"<>vCompiled:=<>vCompiled+1", "vName:=\"compiler\""}},
    });
    // Database methods have no entry in the project list; they are reached by the code id that
    // StoreMethod answers and the hook hands out.
    connection_ = StoreMethod({"<>vConnection:=$1+\"|\"+$3+\"|\"+$4"});
    // Refuses the user name "bad" and accepts any other. Saving $5 and $6 first shows which
    // credentials reached the method even when it refuses.
    allowsGood_ = StoreMethod({"<>vSaw5:=$5", "<>vSaw6:=$6", "$0:=($5#\"bad\")"});
    failing_ = StoreMethod({"$0:=1+\"a\""});
    // Both start at 0, which means no database method, so a test opts in by assigning one of the
    // stored ids.
    gConnectionMethod = gAuthenticationMethod = 0;
    CurrentWebMethodHooks().databaseMethodId = [](SInt16 entry) -> SInt16 {
      if (entry == kWebConnectionMethodEntry) return gConnectionMethod;
      if (entry == kWebAuthenticationMethodEntry) return gAuthenticationMethod;
      return -1;
    };
    MakeUsers("design");
    // COMPILER_WEB adds 1 to this, so it needs a number to start from; a later reading of 1 proves
    // exactly one run.
    Put("vCompiled", language::test::MakeReal(0), kInterprocessScope);
    InstallWebMethods();
    // The default request carries no Authorization header, so tests that do not call RequestAs run
    // without credentials.
    Request("GET /Q7ACTION/Echo HTTP/1.1\r\nHost: h\r\n\r\n");
  }
  // Runs even when an assertion stopped SetUp halfway, so each step must cope with state that was
  // not built.
  void TearDown() override {
    RemoveWebMethods();
    CurrentWebMethodHooks() = WebMethodHooks{};
    ReleaseWebFields(&process_);
    ResetWebSettings();
    WebServer().statistics = WebStatistics{};
    shell::ResetServerSettingsForTests();
    SecurityManager().UninstallSecurityProvider();
    language::BuildMethodIndex(false);
    // The list's table is the same handle as methods_, so the list lets go of it before the handle
    // is disposed.
    language::ProjectMethodList() = language::ProjectMethodListState{};
    // Null when SetUp stopped before StoreProjectMethods.
    if (methods_ != nullptr) DisposeHandle(methods_);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    // volume_ dies with the fixture; the global pointer to it must not outlive it.
    SetPseudoResVolume(nullptr);
    PackCommandFixture::TearDown();
  }

  SInt16 StoreMethod(const std::vector<std::string>& text) {
    return language::test::StorePackMethod(text);
  }
  // Works in two passes over one table: names, flags and groups first, then the code. Until the
  // second pass reaches an entry, its code id is the 0 that NewHandleClear left.
  void StoreProjectMethods(const std::vector<TestMethod>& methods) {
    std::vector<SInt16> ids;
    // Every name first, so that the methods' lines resolve each other.
    methods_ = NewHandleClear(Size(methods.size()) * language::kMethodEntrySize);
    for (size_t i = 0; i < methods.size(); ++i) {
      UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + i * language::kMethodEntrySize;
      entry[0] = UInt8(std::strlen(methods[i].name));
      std::memcpy(entry + 1, methods[i].name, entry[0]);
      entry[35] = methods[i].attributes;
      // Numbers in the table are big-endian whatever the host's byte order, hence WriteBE16 and no
      // plain store.
      platform::WriteBE16(entry + language::kMethodEntryAccessGroup, UInt16(methods[i].group));
    }
    // The list shares the handle and takes no copy, so the code ids written by the second pass
    // show up in it without another assignment.
    language::ProjectMethodList().table = methods_;
    language::ProjectMethodList().count = SInt16(methods.size());
    // The index is built from the names before any line is tokenized, so a method may call one
    // that stands later in the list.
    language::BuildMethodIndex(true);
    for (size_t i = 0; i < methods.size(); ++i) {
      const SInt16 id = StoreMethod(methods[i].lines);
      // The handle is dereferenced afresh after StoreMethod: storing may allocate, and a
      // relocatable block can move, so a pointer taken earlier could be stale.
      platform::WriteBE16(reinterpret_cast<UInt8*>(*methods_) + i * language::kMethodEntrySize +
                              language::kMethodEntryCodeId,
                          UInt16(id));
    }
  }
  // The sample's users (Designer, Administrator, Clerk "clerk", Guest
  // without a password) and its group Sales of Clerk.
  void MakeUsers(const std::string& designerPassword) {
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_EQ(SecurityManager().InstallProvider(true), noErr);
    UserGroupTable& main = UsersAndGroups().main;
    const std::pair<const char*, std::string> users[] = {{"Designer", designerPassword},
                                                         {"Administrator", "admin"},
                                                         {"Clerk", "clerk"},
                                                         {"Guest", ""}};
    for (const auto& [name, password] : users) {
      Handle user = NewUserRecord(language::test::PStr(name));
      ASSERT_NE(user, nullptr);
      Str255 scrambled;
      ScramblePassword(scrambled, language::test::PStr(password));
      // The record keeps the scrambled password as a Pascal string, so the length byte is copied
      // along with the characters: scrambled[0] + 1 bytes.
      std::memcpy(*user + kUserPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
      // The table takes over the handle; a test that removes a user must dispose it as well as
      // drop the entry.
      main.users.push_back(user);
    }
    Handle group = NewGroupRecord(language::test::PStr("Sales"), 1);
    // Two bytes after the head make room for one 16-bit user number. The count written next must
    // agree with this size.
    SetHandleSize(group, kGroupRecordHeadSize + 2);
    platform::WriteBE16(reinterpret_cast<UInt8*>(*group) + kGroupCountOffset, 1);
    platform::WriteBE16(reinterpret_cast<UInt8*>(*group) + kGroupMembersOffset, kClerk);
    main.groups.push_back(group);
  }
  // The running process's request, parsed as a web process parses it.
  void Request(const std::string& bytes) {
    // The web fields belong to the process, so a second Request in one test replaces the first
    // one's request.
    WebTaskFields* web = WebFieldsOf(&process_);
    ASSERT_NE(web, nullptr);
    VWebContext& context = PrepareWebContext(*web);
    if (web->request.data == nullptr) {
      ASSERT_EQ(InitHandleBuffer(&web->request, 0, 1), noErr);
    }
    // Rewinds the buffer kept from an earlier request; otherwise the new bytes would follow the
    // old ones.
    web->request.length = web->request.position = 0;
    ASSERT_EQ(PutBufferBytes(&web->request, bytes.data(), SInt32(bytes.size())), noErr);
    ASSERT_TRUE(context.ParseRequest(LockBufferData(&web->request), SInt32(bytes.size())));
    web->clientAddress = 0x0A000002;
    web->serverAddress = 0x7F000001;
    // Both marks are cleared so that a test sees what its own call set, not what an earlier
    // request left.
    web->authenticationRequired = 0;
    web->methodRan = 0;
  }
  // Builds the Basic form of the credentials: "Clerk" and "clerk" are joined as "Clerk:clerk" and
  // encoded in base64. The user name must not contain a colon, since the first one ends it.
  void RequestAs(const std::string& user, const std::string& password) {
    std::string credentials = user + ":" + password;
    Handle plain = NewHandle(Size(credentials.size()));
    std::memcpy(*plain, credentials.data(), credentials.size());
    Handle encoded = EncodeBase64Handle(plain);
    // The string copies the encoded bytes, so both handles can be disposed before the request is
    // built.
    const std::string basic(*encoded, size_t(GetHandleSize(encoded)));
    DisposeHandle(plain);
    DisposeHandle(encoded);
    Request("GET /Q7ACTION/Echo HTTP/1.1\r\nHost: h\r\nAuthorization: Basic " + basic + "\r\n\r\n");
  }
  WebTaskFields& Web() { return *WebFieldsOf(&process_); }
  // Interprocess variables are named without their "<>" in the table.
  std::string Shared(const char* name) { return TextOf(Get(name + 2, kInterprocessScope)); }
  SInt16 ProcessUser() {
    auto* token = static_cast<VSecurityToken*>(process_.securityToken);
    return token ? token->GetUserNumber() : SInt16(-1);
  }

  MemoryPseudoResVolume volume_;
  Handle methods_ = nullptr;
  SInt16 connection_ = 0, allowsGood_ = 0, failing_ = 0;
};

TEST_F(WebMethodsTest, TheSixParametersComeFromTheRequest) {
  Request("POST /Q7ACTION/Echo HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
  SInt16 count = 0;
  Handle parameters = BuildWebMethodParameters("/Q7ACTION/Echo/x", &count);
  ASSERT_NE(parameters, nullptr);
  // The count leaves out $0, so a count of 6 goes with seven values, indexed 0 to 6.
  ASSERT_EQ(count, 6);
  const LangValue* values = reinterpret_cast<const LangValue*>(*parameters);
  EXPECT_EQ(values[0].type, kBooleanType);
  EXPECT_EQ(values[0].boolean, 1);
  EXPECT_EQ(TextOf(values[1]), "/Q7ACTION/Echo/x");
  // $2 is the whole request with its request line and headers, not just a body.
  EXPECT_EQ(TextOf(values[2]), "POST /Q7ACTION/Echo HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(TextOf(values[3]), "10.0.0.2");
  EXPECT_EQ(TextOf(values[4]), "127.0.0.1");
  // Without credentials the values are still texts, so a method can compare $5 without meeting an
  // undefined value.
  EXPECT_EQ(values[5].type, kTextType);
  EXPECT_EQ(TextOf(values[5]), "");
  EXPECT_EQ(TextOf(values[6]), "");
  DisposeWebMethodParameters(parameters);
}

// One table over 'wpas' -1 and -2, the program's passwords and the
// web-authentication method.
TEST_F(WebMethodsTest, TheAuthenticationRule) {
  struct Case {
    const char* what;
    // dvPass is 'wpas' -2 and qsevenPass is 'wpas' -1. With both on, Clerk's good password gives
    // token 3 and the method sees an empty $6; with -1 off, the same credentials give Guest's
    // token 4 and the method sees name and password.
    bool dvPass, qsevenPass;
    std::string designerPassword;  // empty: the program's passwords are off
    // Null leaves the database without an authentication method.
    SInt16* method;
    std::string user, password;
    bool accepted;
    SInt16 tokenUser;  // -1 none
    const char* saw5;  // what the method saw; nullptr: it did not run
    const char* saw6;
    // Becomes 1 for a known user with a wrong password. An unknown name, or a refusal by the
    // method, counts nothing.
    SInt32 failures;
  } const cases[] = {
      {"'wpas' -2 off: the credentials are not used", false, true, "design", &allowsGood_, "Clerk",
       "clerk", true, kGuest, "", "", 0},
      {"a good password gives the user and keeps $6 empty", true, true, "design", &allowsGood_,
       "Clerk", "clerk", true, kClerk, "Clerk", "", 0},
      {"a wrong password is refused and counted", true, true, "design", &allowsGood_, "Clerk",
       "nope", false, -1, nullptr, nullptr, 1},
      {"an unknown name goes on to the method", true, true, "design", &allowsGood_, "stranger",
       "pw", true, kGuest, "stranger", "pw", 0},
      {"the method's $0 refuses", true, true, "design", &allowsGood_, "bad", "pw", false, -1, "bad",
       "pw", 0},
      {"no method, no token: refused", true, true, "design", nullptr, "stranger", "pw", false, -1,
       nullptr, nullptr, 0},
      {"no method, an empty name while the passwords apply: refused", true, true, "design", nullptr,
       "", "", false, -1, nullptr, nullptr, 0},
      {"no method, an empty name, passwords off and 'wpas' -1 on: accepted", true, true, "",
       nullptr, "", "", true, kGuest, nullptr, nullptr, 0},
      {"no method, an empty name, 'wpas' -1 off: refused", true, false, "", nullptr, "", "", false,
       -1, nullptr, nullptr, 0},
      {"no method, a good password: accepted", true, true, "design", nullptr, "Clerk", "clerk",
       true, kClerk, nullptr, nullptr, 0},
      {"'wpas' -1 off: the method sees both", true, false, "design", &allowsGood_, "Clerk", "clerk",
       true, kGuest, "Clerk", "clerk", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecurityManager().UninstallSecurityProvider();
    // MakeUsers appends to the table, so it is emptied first; user numbers would otherwise depend
    // on the rows before.
    ResetUsersAndGroups();
    MakeUsers(c.designerPassword);
    CurrentWebSettings().WebDvPass = c.dvPass;
    CurrentWebSettings().WebQsevenPass = c.qsevenPass;
    // User 1 is the Designer, who may not be the default user, so accepted rows without a checked
    // user expect Guest.
    CurrentWebSettings().WebGenUser = 1;
    gAuthenticationMethod = c.method ? *c.method : 0;
    WebServer().statistics.failedAuthentications = 0;
    // A marker and not an empty text, because the first row expects the method to run and see two
    // empty texts.
    Put("vSaw5", MakeText("(not run)"), kInterprocessScope);
    Put("vSaw6", MakeText("(not run)"), kInterprocessScope);
    SInt16 count = 0;
    Handle parameters = BuildWebMethodParameters("/x", &count);
    VSecurityToken* token = nullptr;
    EXPECT_EQ(CheckWebAuthentication(c.user, c.password, parameters, count, &token), c.accepted);
    DisposeWebMethodParameters(parameters);
    EXPECT_EQ(token ? token->GetUserNumber() : SInt16(-1), c.tokenUser);
    // A token handed out through the last argument belongs to the caller.
    if (token != nullptr) token->Release();
    EXPECT_EQ(Shared("<>vSaw5"), c.saw5 ? c.saw5 : "(not run)");
    EXPECT_EQ(Shared("<>vSaw6"), c.saw6 ? c.saw6 : "(not run)");
    EXPECT_EQ(WebServer().statistics.failedAuthentications, c.failures);
    // A refusal is an ordinary outcome and must not abort the process, unlike a language error in
    // the method.
    EXPECT_EQ(process_.abortRequested, 0);
  }
}

TEST_F(WebMethodsTest, AnErrorInTheAuthenticationMethodAbortsTheProcess) {
  gAuthenticationMethod = failing_;
  SInt16 count = 0;
  Handle parameters = BuildWebMethodParameters("/x", &count);
  VSecurityToken* token = nullptr;
  EXPECT_FALSE(CheckWebAuthentication("", "", parameters, count, &token));
  EXPECT_EQ(token, nullptr);
  // The error both refuses the request and marks the process for abort; no token comes out.
  EXPECT_EQ(process_.abortRequested, 1);
  DisposeWebMethodParameters(parameters);
  // Clears the mark so that the rest of the fixture's work is not done in a process asked to
  // abort.
  process_.abortRequested = 0;
}

// Action URLs as a method and as a tag call them: the method the URL names,
// its $1, the checks, the error comment; the token is released each time.
TEST_F(WebMethodsTest, RunWebMethodRunsWhatTheUrlNamesAndExplainsRefusals) {
  // A reserved method, an unknown name and an empty name share this message, so the answer does
  // not tell a visitor that a reserved method exists.
  const std::string notFound = "The method or plug-in routine cannot be found.";
  struct Case {
    std::string url;
    // 0 does not mean success: "Fails" answers 0 although its text is an error comment. -43 stands
    // for a method that is missing or refused.
    SInt16 result;
    std::string text;
    const char* echo;  // <>vEcho afterwards
  } const cases[] = {
      {"/Q7ACTION/Echo/seg/more?a=1&b", 0, "got /seg/more?a=1&b", "/seg/more?a=1&b"},
      {"/Q7ACTION/Echo?q", 0, "got ?q", "?q"},
      {"Q7SCRIPT/Echo", 0, "got ", ""},
      {"/#Q7SCRIPT /Echo/x", 0, "got /x", "/x"},  // a tag's text behind the "/" a tag call adds
      {"/Q7ACTION/echo/x", 0, "got /x", "/x"},    // names compare as the language compares them
      {"/Q7ACTION/Reserved", -43, "<!--/Q7ACTION/Reserved--> : " + notFound, "-"},
      {"/Q7ACTION/Service", 0, "", "-"},
      {"/Q7ACTION/Grouped", -43,
       "<!--/Q7ACTION/Grouped--> : Access refused: you are not allowed to do this.", "-"},
      {"/Q7ACTION/NoSuchMethod/x", -43, "<!--/Q7ACTION/NoSuchMethod/x--> : " + notFound, "-"},
      {"/Q7ACTION/", -43, "<!--/Q7ACTION/--> : " + notFound, "-"},
      {"/Q7ACTION/Pointing", 0, "vTarget", "-"},
      {"/Q7ACTION/Fails", 0,
       "<!--/Q7ACTION/Fails--> : The operator cannot combine values of these two types.", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The markers are set again for each row, so a "-" afterwards proves that this URL did not run
    // the method.
    Put("vEcho", MakeText("-"), kInterprocessScope);
    Put("vReserved", MakeText("-"), kInterprocessScope);
    Put("vGrouped", MakeText("-"), kInterprocessScope);
    std::string text = "(none)";
    SInt16 type = -1;
    EXPECT_EQ(RunWebMethod(c.url, &text, &type), c.result);
    EXPECT_EQ(text, c.text);
    // The name ends at the next "/" or "?", and that character stays in $1: "/Q7ACTION/Echo?q"
    // gives "?q", while a URL ending after the name gives an empty text.
    EXPECT_EQ(Shared("<>vEcho"), c.echo);
    EXPECT_EQ(Shared("<>vReserved"), "-");
    EXPECT_EQ(Shared("<>vGrouped"), "-");
    EXPECT_EQ(process_.securityToken, nullptr) << "the token is released";
    // Being refused one method is not a failed authentication, so the browser is not asked for a
    // password.
    EXPECT_EQ(Web().authenticationRequired, 0);
  }
}

TEST_F(WebMethodsTest, TheMethodsGroupAdmitsItsMembers) {
  CurrentWebSettings().WebDvPass = 1;
  CurrentWebSettings().WebQsevenPass = 1;
  // Clerk is the one member of Sales, the group of "Grouped", so here the method that refuses the
  // default user runs.
  RequestAs("Clerk", "clerk");
  std::string text;
  EXPECT_EQ(RunWebMethod("/Q7ACTION/Grouped", &text, nullptr), 0);
  EXPECT_EQ(text, "in");
  EXPECT_EQ(Get("vGrouped", kInterprocessScope).real, 1);
  EXPECT_EQ(process_.securityToken, nullptr);
}

TEST_F(WebMethodsTest, ARefusedRequestIsAnsweredForAuthentication) {
  CurrentWebSettings().WebDvPass = 1;
  CurrentWebSettings().WebQsevenPass = 1;
  RequestAs("Clerk", "wrong");
  Put("vEcho", MakeText("-"), kInterprocessScope);
  // A failed authentication answers 0 and not -43; the refusal shows in the mark for 401 and in
  // the method not having run.
  EXPECT_EQ(RunWebMethod("/Q7ACTION/Echo", nullptr, nullptr), 0);
  EXPECT_EQ(Web().authenticationRequired, 1);
  EXPECT_EQ(Shared("<>vEcho"), "-");
  EXPECT_EQ(WebServer().statistics.failedAuthentications, 1);
  // Through the dispatch's seam, as "/Q7ACTION/" without form data.
  Web().authenticationRequired = 0;
  // The credentials stay in the request, so a second call checks them again and must set the mark
  // once more.
  EXPECT_EQ(RunWebMethod("/Q7ACTION/Echo", nullptr, nullptr), 0);
  EXPECT_EQ(Web().authenticationRequired, 1);
}

// "COMPILER_WEB" runs first, then the posted fields are assigned, then the
// method runs with OK as the form left it.
TEST_F(WebMethodsTest, RunActionUrlAssignsTheFormBetweenCompilerWebAndTheMethod) {
  Put("vEchoName", MakeText("-"), kInterprocessScope);
  // Three writers touch vName in turn: COMPILER_WEB sets "compiler", the form sets "Ann", and Echo
  // then copies what it finds. Reading "Ann" therefore proves the order.
  EXPECT_EQ(RunActionUrl("/Q7ACTION/Echo/a", "vName=Ann&OK=", nullptr, 1), 0);
  EXPECT_EQ(Get("vCompiled", kInterprocessScope).real, 1);
  EXPECT_EQ(Shared("<>vEchoName"), "Ann");
  EXPECT_EQ(Shared("<>vEcho"), "/a");
  // OK was set to 0 at the start, and the empty posted value leaves it there.
  EXPECT_EQ(Get("vEchoOK", kInterprocessScope).real, 0);
  EXPECT_EQ(Web().methodRan, 1);

  // Mode 2 assigns and runs nothing more; no URL is refused.
  EXPECT_EQ(RunActionUrl("/Q7ACTION/Echo/b", "vName=Bob&OK=1", nullptr, 2), 0);
  EXPECT_EQ(TextOf(Get("vName")), "Bob");
  // Still the value of the first call: mode 2 stopped after the form.
  EXPECT_EQ(Shared("<>vEcho"), "/a");
  EXPECT_EQ(RunActionUrl("", "vName=Cy", nullptr, 1), -109);
  // An empty URL is refused before the form is parsed, so "Cy" is not assigned.
  EXPECT_EQ(TextOf(Get("vName")), "Bob");
}

TEST_F(WebMethodsTest, TheWebConnectionMethodRunsInTheWebProcess) {
  // Set to another value beforehand, so that the later check shows the call putting the web
  // process's kind back.
  process_.kind = 0;
  gConnectionMethod = connection_;
  EXPECT_EQ(RunWebConnection("/some/page.html"), 0);
  // The method joins $1, $3 and $4 with bars, which shows the URL and both addresses arriving in
  // their places.
  EXPECT_EQ(Shared("<>vConnection"), "/some/page.html|10.0.0.2|127.0.0.1");
  EXPECT_EQ(process_.kind, shell::kWebProcessKind);
  EXPECT_EQ(Web().methodRan, 1);
  EXPECT_EQ(process_.securityToken, nullptr);

  // Without one nothing runs and nothing is sent: the dispatch answers 404.
  gConnectionMethod = 0;
  Put("vConnection", MakeText("-"), kInterprocessScope);
  // 0 is also the answer when no method exists, so the dispatch has to look at whether a reply was
  // sent.
  EXPECT_EQ(RunWebConnection("/other"), 0);
  EXPECT_EQ(Shared("<>vConnection"), "-");
  EXPECT_EQ(Web().replySent, 0);
  EXPECT_EQ(StatusPageForResult(SendPendingReply(Web()), Web().replySent != 0), 45);
}

TEST_F(WebMethodsTest, TheWebConnectionMethodWaitsForTheAuthentication) {
  gConnectionMethod = connection_;
  gAuthenticationMethod = allowsGood_;
  CurrentWebSettings().WebDvPass = 1;
  // "bad" names none of the four users, so the password check does not settle it; the
  // authentication method decides and refuses, and the connection method must then stay unrun.
  RequestAs("bad", "x");
  Put("vConnection", MakeText("-"), kInterprocessScope);
  EXPECT_EQ(RunWebConnection("/page"), 0);
  EXPECT_EQ(Shared("<>vConnection"), "-");
  EXPECT_EQ(Web().authenticationRequired, 1);
}

// The web's default user never has design rights.
TEST_F(WebMethodsTest, TheDefaultWebUser) {
  struct Case {
    const char* what;
    SInt32 wgen;
    // This key goes before 'wgen'. When it names an administrator it is passed over and 'wgen' is
    // tried: with "Administrator" here and 'wgen' 3, the answer is Clerk.
    const char* guestKey;  // web-guest-user, nullptr unset
    bool guestExists;
    SInt16 user;
  } const cases[] = {
      {"'wgen' names the Designer: Guest", 1, nullptr, true, kGuest},
      {"'wgen' names an administrator: Guest", 2, nullptr, true, kGuest},
      {"'wgen' names Clerk", kClerk, nullptr, true, kClerk},
      {"'wgen' names no user: Guest", 99, nullptr, true, kGuest},
      {"the settings file names Clerk", 1, "Clerk", true, kClerk},
      {"the settings file cannot name the Administrator", kClerk, "Administrator", true, kClerk},
      {"no Guest: nobody", 1, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecurityManager().UninstallSecurityProvider();
    ResetUsersAndGroups();
    MakeUsers("design");
    if (!c.guestExists) {
      // Dropping the entry from the vector would not free the record, so the handle is disposed
      // first.
      DisposeHandle(UsersAndGroups().main.users.back());
      UsersAndGroups().main.users.pop_back();
    }
    // Removes the previous row's key, which would otherwise take precedence over this row's
    // 'wgen'.
    shell::ResetServerSettingsForTests();
    if (c.guestKey != nullptr) shell::SetServerSettingForTests("web-guest-user", c.guestKey);
    CurrentWebSettings().WebGenUser = c.wgen;
    EXPECT_EQ(WebDefaultUserNumber(), c.user);
    VSecurityToken* token = SecurityManager().GetWebDefaultToken();
    // The security manager's token must name the same user as the number; no token counts as 0,
    // nobody.
    EXPECT_EQ(token ? token->GetUserNumber() : SInt16(0), c.user);
    if (token != nullptr) token->Release();
  }
}

// A web process is made with its creator's token. A request nobody
// authenticated, on a database that names no user for such requests, runs
// as nobody: not as the user the process was made with.
TEST_F(WebMethodsTest, ARequestNobodyAuthenticatedNeverRunsAsTheProcesssCreator) {
  // Guest is the last fallback, so without this record no default user is left.
  DisposeHandle(UsersAndGroups().main.users.back());  // no Guest
  UsersAndGroups().main.users.pop_back();
  ASSERT_EQ(WebDefaultUserNumber(), 0);
  Put("vGrouped", MakeText("-"), kInterprocessScope);
  Request("GET /Q7ACTION/Grouped HTTP/1.1\r\nHost: h\r\n\r\n");
  // A web process, made by a process that ran as Clerk, a member of the
  // method's group.
  process_.webProcess = 1;
  // Clerk's membership would open "Grouped". If the process kept this token the method would run,
  // so the refusal below shows that it was set aside.
  process_.securityToken = SecurityManager().GetToken(kClerk, nullptr, false);
  ASSERT_NE(process_.securityToken, nullptr);
  std::string text;
  EXPECT_EQ(RunWebMethod("/Q7ACTION/Grouped", &text, nullptr), kWebMethodRefused);
  EXPECT_EQ(text, "<!--/Q7ACTION/Grouped--> : Access refused: you are not allowed to do this.");
  EXPECT_EQ(Shared("<>vGrouped"), "-");
  // The creator's token is not put back after the run; the process is left with none.
  EXPECT_EQ(process_.securityToken, nullptr);
}

TEST_F(WebMethodsTest, APrivilegeSwitchToNoProcessChangesNothing) {
  EXPECT_FALSE(PrivilegesSwitched());
  {
    // The inner block makes the destructor run before the last check, so both ends of a switch
    // that borrowed nothing are covered.
    PrivilegeSwitcher none(4000);
    EXPECT_FALSE(PrivilegesSwitched());
    EXPECT_EQ(PrivilegeSwitchDepth(), 0);
  }
  EXPECT_EQ(process_.securityToken, nullptr);
}

}  // namespace
}  // namespace server

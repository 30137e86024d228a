// Action URLs of the real q7server: a sample generated from method texts of
// the test's own (its web methods, "COMPILER_WEB" and the web's two
// database methods), curl as the browser, and what the methods saw read
// back with q7cli getvar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/WebPreferencesForTests.h"
#include "app/WebServerForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::RunProgram;

// Project methods called by URL receive the rest of the URL as $1; the
// web's database methods receive all six parameters.
const std::map<std::string, std::string> kMethods = {
    {"OnServerStartup",
     "CountTables\n<>vWebNote:=\"\"\n<>vWebName:=\"\"\n<>vWebHidden:=False\n"
     "<>vConnected:=\"\"\n<>vCompiled:=0\n<>vAuth:=\"\"\n<>vWho:=\"\"\n"},
    {"COMPILER_WEB", "<>vCompiled:=<>vCompiled+1\nvName:=\"(none)\"\n"},
    {"WebNote", "<>vWebNote:=$1\n<>vWebName:=vName\n"},
    {"WebHidden", "` attributes 8\n<>vWebHidden:=True\n"},
    {"OnWebAuthentication",
     "<>vAuth:=$1+\"|\"+$3+\"|\"+$4+\"|[\"+$5+\"]|[\"+$6+\"]\"\nIf($5=\"crash\")\n"
     "$0:=1+\"a\"\nEnd if\n$0:=($5#\"intruder\")\n"},
    {"OnWebConnection", "<>vConnected:=$1\n"},
    {"WebWho", "<>vWho:=CURRENT USER\n"},
};

class WebMethodsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7webmethods.");
    ASSERT_FALSE(dir_.empty());
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir_ + "/methods", ec);
    fs::copy(apptest::HarnessSampleFolder() + "/methods", dir_ + "/methods",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    for (const auto& [name, text] : kMethods)
      std::ofstream(dir_ + "/methods/" + name + ".txt", std::ios::binary) << text;
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(dir_ + "/methods", dir_ + "/sample"));
    password_ = dir_ + "/password";
    std::ofstream(password_) << "design\n";
    chmod(password_.c_str(), 0600);
  }
  // Serves the sample with the settings file's `settings`; the Basic
  // credentials are used ('wpas' -2) and checked against the users ('wpas'
  // -1); `webUser` is stored as 'wgen' when not 0 (the sample names Guest).
  void Serve(const std::string& settings = "", SInt32 webUser = 0) {
    web_ = std::make_unique<apptest::WebServerHarness>(settings, dir_ + "/sample");
    web_->PrepareCopy([webUser](const std::string& folder) {
      const std::string structure = folder + "/Sample.Q7B";
      return apptest::SetStructurePreference(structure, 'wpas', -1, 1) &&
             apptest::SetStructurePreference(structure, 'wpas', -2, 1) &&
             (webUser == 0 || apptest::SetStructurePreference(structure, 'wgen', -1, webUser));
    });
    ASSERT_TRUE(web_->Start());
  }
  void TearDown() override {
    if (web_ != nullptr) {
      EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    }
    web_.reset();
    platform::test::RemoveTempFolder(dir_);
  }

  // The value getvar reads of an interprocess variable, from process 1.
  std::string Value(const std::string& name) {
    const apptest::CliOutcome got =
        apptest::RunQ7cli({"--port", std::to_string(web_->harness().port()), "--user", "Designer",
                           "--password-file", password_, "getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    return apptest::GetvarValue(got);
  }
  // curl's status code and reply head for a request.
  std::string Curl(std::vector<std::string> args, std::string* head = nullptr) {
    std::vector<std::string> line = {"curl", "-s",        "-D", "-",
                                     "-o",   "/dev/null", "-w", "%{http_code}"};
    line.insert(line.end(), args.begin(), args.end());
    const auto run = RunProgram(line);
    EXPECT_EQ(run.exit, 0) << run.err;
    if (head != nullptr) *head = run.out;
    return run.out.size() >= 3 ? run.out.substr(run.out.size() - 3) : run.out;
  }

  std::string dir_, password_;
  std::unique_ptr<apptest::WebServerHarness> web_;
};

TEST_F(WebMethodsEndToEnd, ActionUrlsRunTheirMethodWithTheSixParametersAndTheRules) {
  Serve();
  // A good password: the web-authentication method sees the name, not the
  // password; the query's fields were assigned after "COMPILER_WEB", and
  // the method received the rest of its URL. Nothing is sent until the web
  // reply commands exist: page 45.
  EXPECT_EQ(Curl({"-u", "Clerk:clerk", web_->url("/Q7ACTION/WebNote/seg?vName=Ann")}), "404")
      << web_->server().output();
  EXPECT_EQ(Value("<>vAuth"), "/Q7ACTION/WebNote/seg?vName=Ann|127.0.0.1|127.0.0.1|[Clerk]|[]");
  EXPECT_EQ(Value("<>vWebNote"), "/seg?vName=Ann");
  EXPECT_EQ(Value("<>vWebName"), "Ann");
  EXPECT_EQ(Value("<>vCompiled"), "1");

  // A name that is no user reaches the method with its password.
  EXPECT_EQ(Curl({"-u", "visitor:secret", web_->url("/Q7ACTION/WebNote/v")}), "404");
  EXPECT_EQ(Value("<>vAuth"), "/Q7ACTION/WebNote/v|127.0.0.1|127.0.0.1|[visitor]|[secret]");
  EXPECT_EQ(Value("<>vWebNote"), "/v");

  // A wrong password, and a name the web-authentication method refuses:
  // 401 with the realm, and the method does not run.
  for (const char* user : {"Clerk:wrong", "intruder:x"}) {
    SCOPED_TRACE(user);
    std::string head;
    EXPECT_EQ(Curl({"-u", user, web_->url("/Q7ACTION/WebNote/other")}, &head), "401");
    EXPECT_NE(head.find("WWW-Authenticate: Basic realm="), std::string::npos) << head;
    EXPECT_EQ(Value("<>vWebNote"), "/v");
  }

  // A language error in the web-authentication method aborts the web
  // process: no credentials would help, so the answer is page 50, not 401.
  EXPECT_EQ(Curl({"-u", "crash:x", web_->url("/Q7ACTION/WebNote/crashed")}), "500");
  EXPECT_EQ(Value("<>vWebNote"), "/v");

  // A posted form without credentials: the method sees the posted process
  // variable; an interprocess variable in the form is left alone.
  EXPECT_EQ(
      Curl({"--data", "vName=Bob&%3C%3EvWebNote=hacked", web_->url("/Q7ACTION/WebNote/posted")}),
      "404");
  EXPECT_EQ(Value("<>vWebNote"), "/posted");
  EXPECT_EQ(Value("<>vWebName"), "Bob");
  EXPECT_EQ(Value("<>vAuth"), "/Q7ACTION/WebNote/posted|127.0.0.1|127.0.0.1|[]|[]");
  EXPECT_TRUE(web_->server().WaitFor("names no process variable: it is ignored"))
      << web_->server().output();

  // A method reserved from the web does not run.
  EXPECT_EQ(Curl({web_->url("/Q7ACTION/WebHidden")}), "404");
  EXPECT_EQ(Value("<>vWebHidden"), "false");

  // A page that does not exist goes to the web-connection method.
  EXPECT_EQ(Curl({web_->url("/missing.html?a=1")}), "404");
  EXPECT_EQ(Value("<>vConnected"), "/missing.html?a=1");
  EXPECT_TRUE(web_->server().WaitFor("web requests nobody authenticated run as user 4 \"Guest\""))
      << web_->server().output();
}

// Requests nobody authenticated never run with design rights: a 'wgen'
// naming the Designer, or a settings file naming the Administrator, leave
// them to Guest; the settings file may name a user without those rights.
TEST_F(WebMethodsEndToEnd, RequestsNobodyAuthenticatedRunAsAUserWithoutDesignRights) {
  struct Case {
    const char* what;
    std::string settings;
    SInt32 webUser;
    const char* runsAs;
    const char* logged;
  } const cases[] = {
      {"'wgen' names the Designer", "", 1, "Guest", "run as user 4 \"Guest\""},
      {"the settings file names the Administrator", "web-guest-user = Administrator\n", 0, "Guest",
       "run as user 4 \"Guest\""},
      {"the settings file names Clerk", "web-guest-user = Clerk\n", 1, "Clerk",
       "run as user 3 \"Clerk\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Serve(c.settings, c.webUser);
    EXPECT_TRUE(
        web_->server().WaitFor(std::string("web requests nobody authenticated ") + c.logged))
        << web_->server().output();
    EXPECT_EQ(Curl({web_->url("/Q7ACTION/WebWho")}), "404");
    EXPECT_EQ(Value("<>vWho"), c.runsAs);
    // An authenticated request runs as its own user.
    EXPECT_EQ(Curl({"-u", "Administrator:admin", web_->url("/Q7ACTION/WebWho")}), "404");
    EXPECT_EQ(Value("<>vWho"), "Administrator");
    EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    web_.reset();
  }
}

// Basic passwords are guessed no faster through the web than over the wire:
// past five failures of one user from one address, each further check of
// that user from that address waits first (1 s, then 2 s, ...), while
// another user from the same address and the same user from another
// address are answered at once; the right password, checked after its wait,
// ends the wait. Python's http.client is the browser, a fresh connection
// per request, each request timed.
TEST_F(WebMethodsEndToEnd, FailedBasicLogInsSlowOnlyThatUserFromThatAddress) {
  Serve();
  static const char* kScript = R"(
import base64, http.client, sys, time
port = int(sys.argv[1])
def ask(credentials, source='127.0.0.1'):
    connection = http.client.HTTPConnection('127.0.0.1', port, timeout=60,
                                            source_address=(source, 0))
    token = base64.b64encode(credentials.encode()).decode()
    start = time.monotonic()
    connection.request('GET', '/Q7ACTION/WebNote/guess', headers={'Authorization': 'Basic ' + token})
    status = connection.getresponse().status
    connection.close()
    print('%s %s %d %.3f' % (credentials, source, status, time.monotonic() - start), flush=True)
for guess in range(7):
    ask('Clerk:guess%d' % guess)
ask('Administrator:admin')
ask('Clerk:guess7', '127.0.0.2')
ask('Clerk:clerk')
ask('Clerk:guess8')
)";
  const auto run = RunProgram({"python3", "-c", kScript, std::to_string(web_->port())}, 120000);
  ASSERT_EQ(run.exit, 0) << run.err << web_->server().output();
  std::vector<std::pair<int, double>> replies;
  std::istringstream lines(run.out);
  for (std::string credentials, source; lines >> credentials >> source;) {
    int status = 0;
    double seconds = 0;
    lines >> status >> seconds;
    replies.emplace_back(status, seconds);
  }
  ASSERT_EQ(replies.size(), 11u) << run.out;
  // The answers are those of an unthrottled server.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(replies[i].first, 401) << run.out;
  EXPECT_EQ(replies[7].first, 404) << run.out;  // page 45: the method ran
  EXPECT_EQ(replies[8].first, 401) << run.out;
  EXPECT_EQ(replies[9].first, 404) << run.out;
  EXPECT_EQ(replies[10].first, 401) << run.out;
  // Five free guesses, then 1 s and 2 s.
  for (size_t i = 0; i < 5; ++i) EXPECT_LT(replies[i].second, 0.9) << run.out;
  EXPECT_GE(replies[5].second, 0.95) << run.out;
  EXPECT_GE(replies[6].second, 1.95) << run.out;
  // Nobody else waits; the right password waits its turn (4 s) and ends it.
  EXPECT_LT(replies[7].second, 0.9) << run.out;
  EXPECT_LT(replies[8].second, 0.9) << run.out;
  EXPECT_GE(replies[9].second, 3.95) << run.out;
  EXPECT_LT(replies[10].second, 0.9) << run.out;
}

// Every project method not reserved from the web runs for a URL without
// credentials, as the web's default user: the rule stays, and the log of a
// database with passwords counts those methods and names the first ones
// (here with the web-authentication method that decides before them).
TEST_F(WebMethodsEndToEnd, TheLogNamesTheMethodsAUrlWithoutCredentialsCanRun) {
  Serve();
  std::string rest;
  ASSERT_TRUE(web_->server().WaitForLine("info: web URLs without credentials can run ", &rest))
      << web_->server().output();
  EXPECT_EQ(rest.rfind("14 project methods where the web-authentication method lets them: ", 0), 0u)
      << rest;
  EXPECT_NE(rest.find(", ... (mark a method \"never from the web\""), std::string::npos) << rest;
  EXPECT_EQ(rest.find("WebHidden"), std::string::npos) << rest;
  EXPECT_EQ(Curl({web_->url("/Q7ACTION/WebNote/open")}), "404");
  EXPECT_EQ(Value("<>vWebNote"), "/open");
}

}  // namespace

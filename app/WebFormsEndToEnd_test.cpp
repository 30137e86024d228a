// Forms of the real q7server served to real browsers: the sample with the
// forms of app/web-form-forms and the methods of app/web-form-methods
// (q7sample --methods --forms), its web server on in contextual mode with
// the session's suffix in every URL and the entry checks on, and the C test
// plug-in Walk in its trusted folder. One server serves every case of this
// file; each case opens sessions of its own, closes them, and puts the three
// customers back first.
//
// A method of a session that shows a form waits for the browser: its form
// page is the reply of the request that is waiting, a post of that page is
// its answer, and the method goes on when the form is done. curl reads the
// bytes, Python's http.client posts what no page's script would let through,
// headless Chromium (selenium over chromedriver) shows the page as a person
// sees it. What the methods stored is read back with q7cli.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/WebServerForTests.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PlayedPictureForTests.h"

namespace {

using apptest::RunProgram;

// The picture object of WebEntry, as its form text holds it: a red left and
// a blue right half, 24 by 16.
constexpr const char* kEntryPictureHex =
    "00000000000000100018001102FF0C00FFFE000000480000004800000000000000100018000000000001000A00"
    "00000000100018001AFFFF000000000031000000000010000C001A00000000FFFF00310000000C0010001800FF";

// The objects of WebEntry (app/web-form-forms/WebEntry.form): each one's
// form rectangle, which the HTML 4.0 page places its block at.
struct FormBox {
  SInt16 top, left, bottom, right;
};
const std::vector<FormBox>& EntryBoxes() {
  static const std::vector<FormBox> boxes = {{5, 5, 20, 55},    {5, 60, 20, 200},  {25, 5, 40, 55},
                                             {25, 60, 40, 140}, {5, 210, 21, 234}, {50, 5, 70, 65},
                                             {50, 70, 70, 130}, {50, 135, 70, 195}};
  return boxes;
}

// The server the cases share: started by the first case that needs it,
// stopped when the program's cases have run.
struct SharedWebFormsServer {
  bool tried = false;
  bool started = false;
  std::string dir;
  std::unique_ptr<apptest::WebServerHarness> web;
};

SharedWebFormsServer& SharedWebForms() {
  static SharedWebFormsServer* shared = new SharedWebFormsServer;
  return *shared;
}

class StopSharedWebFormsServer : public ::testing::Environment {
 public:
  void TearDown() override {
    SharedWebFormsServer& shared = SharedWebForms();
    if (shared.web != nullptr && shared.started) {
      EXPECT_TRUE(shared.web->harness().StopWithInterrupt()) << shared.web->server().output();
    }
    shared.web.reset();
    if (!shared.dir.empty()) platform::test::RemoveTempFolder(shared.dir);
    shared.dir.clear();
  }
};

[[maybe_unused]] ::testing::Environment* const kStopSharedWebFormsServer =
    ::testing::AddGlobalTestEnvironment(new StopSharedWebFormsServer);

// A session as the browser holds it: its key and the page counter its next
// request names.
struct BrowserSession {
  std::string key;
  int counter = 0;
  std::string Suffix() const { return "/%23%23" + key + "." + std::to_string(counter); }
};

std::string FormReplyBody(const std::string& reply) {
  const size_t body = reply.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

std::string FormReplyField(const std::string& reply, const std::string& name) {
  const size_t at = reply.find("\r\n" + name + ": ");
  if (at == std::string::npos) return std::string();
  const size_t from = at + name.size() + 4;
  return reply.substr(from, reply.find("\r\n", from) - from);
}

// The page with the session's key written as "KEY" and the unique number
// of each picture object (which changes with every loading of the form, so
// that no browser shows an old copy) as "NUMBER", the way its golden is
// written.
std::string MaskedKey(std::string page, const std::string& key) {
  const std::string named = "%23%23" + key + ".";
  for (size_t at = page.find(named); at != std::string::npos; at = page.find(named, at))
    page.replace(at, named.size(), "%23%23KEY."), at += 10;
  static const std::regex picture("/Q7layout/([0-9]+)/%23%23KEY\\.\\1\"");
  return std::regex_replace(page, picture, "/Q7layout/NUMBER/%23%23KEY.NUMBER\"");
}

// The value of the first attribute `name` (written Name="...") after `from`.
std::string AttributeAfter(const std::string& page, const std::string& from,
                           const std::string& name) {
  const size_t at = page.find(from);
  if (at == std::string::npos) return std::string();
  const size_t attribute = page.find(name + "=\"", at);
  if (attribute == std::string::npos) return std::string();
  const size_t value = attribute + name.size() + 2;
  return page.substr(value, page.find('"', value) - value);
}

class WebFormsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedWebFormsServer& shared = SharedWebForms();
    if (!shared.tried) {
      shared.tried = true;
      StartServer(shared);
      shared.started = !HasFatalFailure();
    }
    ASSERT_TRUE(shared.started && shared.web != nullptr) << "the shared server did not start";
    web_ = shared.web.get();
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ResetCustomers"));
  }
  void TearDown() override {
    for (BrowserSession& session : opened_)
      (void)Curl({web_->url("/Q7Process" + session.Suffix())});
    opened_.clear();
  }

  static void StartServer(SharedWebFormsServer& shared) {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    shared.dir = platform::test::MakeTempFolder("q7webforms.");
    ASSERT_FALSE(shared.dir.empty());
    chmod(shared.dir.c_str(), 0755);
    const std::string trusted = shared.dir + "/trusted";
    std::filesystem::create_directories(trusted);
    chmod(trusted.c_str(), 0700);
    std::filesystem::copy(std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle",
                          trusted + "/WalkPlugin.bundle", std::filesystem::copy_options::recursive);
    const std::string sample = shared.dir + "/db";
    ASSERT_TRUE(
        apptest::RunQ7sample({"--methods", std::string(source) + "/app/web-form-methods", "--forms",
                              std::string(source) + "/app/web-form-forms", sample}));
    shared.web = std::make_unique<apptest::WebServerHarness>(
        "trusted-plugin-folder = " + trusted + "\n", sample);
    shared.web->PrepareCopy([](const std::string& folder) {
      const std::string structure = folder + "/Sample.Q7B";
      // Contextual mode, the session's suffix in every URL, the entry
      // checks in the pages.
      return apptest::SetStructurePreference(structure, 'wcgi', -1, 0) &&
             apptest::SetStructurePreference(structure, 'cook', -1, 0) &&
             apptest::SetStructurePreference(structure, 'wjsc', -1, 1);
    });
    ASSERT_TRUE(shared.web->Start());
    ASSERT_TRUE(shared.web->server().WaitFor("the customers are saved"))
        << shared.web->server().output();
  }

  const std::string& Log() { return web_->server().output(); }

  apptest::CliOutcome Cli(std::vector<std::string> rest) {
    const std::string password = SharedWebForms().dir + "/password";
    std::ofstream(password) << "design\n";
    chmod(password.c_str(), 0600);
    std::vector<std::string> args = {"--port",          std::to_string(web_->harness().port()),
                                     "--user",          "Designer",
                                     "--password-file", password};
    args.insert(args.end(), rest.begin(), rest.end());
    return apptest::RunQ7cli(args);
  }
  void RunToItsEnd(const std::string& method) {
    const apptest::CliOutcome run = Cli({"run", method, "--wait", "600"});
    ASSERT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
  }
  // getvar's value of an interprocess variable, without its line end.
  std::string Value(const std::string& name) {
    const apptest::CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    return apptest::GetvarValue(got);
  }
  // The customers as ReadCustomers writes them ("1:Ann:10;2:Bob:20;...").
  std::string Customers() {
    RunToItsEnd("ReadCustomers");
    return Value("<>vCustomers");
  }

  apptest::ProgramOutcome Curl(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"curl", "-s", "-i", "--max-time", "300"};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(args, 310000);
  }

  // Opens a session whose method is `method` and runs it: the reply is what
  // the method left for the browser once it waits (a form page, a list).
  std::string OpenSession(const std::string& method, BrowserSession* session) {
    const auto opened = Curl({web_->url("/Q7Method/" + method)});
    const std::string location = FormReplyField(opened.out, "Location");
    const size_t suffix = location.find("/%23%23");
    if (suffix == std::string::npos) {
      ADD_FAILURE() << opened.out << Log();
      return std::string();
    }
    session->key = location.substr(suffix + 7, location.find('.', suffix) - suffix - 7);
    session->counter = std::atoi(location.c_str() + location.find('.', suffix) + 1);
    opened_.push_back(*session);
    return Follow(Curl({web_->url(location)}).out, session);
  }
  // Notes the highest page counter the reply's URLs carry: the next request
  // names it.
  std::string Follow(const std::string& reply, BrowserSession* session) {
    const std::regex counter("%23%23" + session->key + "\\.([0-9]+)");
    for (auto it = std::sregex_iterator(reply.begin(), reply.end(), counter);
         it != std::sregex_iterator(); ++it)
      session->counter = std::max(session->counter, std::atoi((*it)[1].str().c_str()));
    for (BrowserSession& open : opened_)
      if (open.key == session->key) open.counter = session->counter;
    return reply;
  }
  // A list page of the selection opens the row's record; the first row's
  // link is followed.
  std::string OpenFirstRowIfListed(const std::string& reply, BrowserSession* session) {
    const size_t row = reply.find("<A Href=\"/Q7disprec/");
    if (row == std::string::npos) return reply;
    const size_t from = row + 9;
    const std::string link = reply.substr(from, reply.find('"', from) - from);
    return Follow(Curl({web_->url(link)}).out, session);
  }
  // Posts `body` to the action of the form page `page`.
  std::string Post(const std::string& page, const std::string& body, BrowserSession* session) {
    const std::string action = AttributeAfter(page, "<FORM Method=\"POST\"", "Action");
    if (action.empty()) {
      ADD_FAILURE() << "no form in the page:\n" << page;
      return std::string();
    }
    return Follow(Curl({"--data-binary", body, web_->url(action)}).out, session);
  }
  // The form page of Ann, the first customer, in a new session of
  // EditCustomers.
  std::string FirstCustomersPage(BrowserSession* session) {
    const std::string first = OpenSession("EditCustomers", session);
    return OpenFirstRowIfListed(first, session);
  }

  apptest::WebServerHarness* web_ = nullptr;
  std::vector<BrowserSession> opened_;
};

// The input form over the first customer, its next-record button, a field
// posted with the accept button and a field of a table the form does not
// show.
TEST_F(WebFormsEndToEnd, CurlMovesThroughTheCustomersAndStoresWhatItPosts) {
  BrowserSession session;
  const std::string first = FirstCustomersPage(&session);
  ASSERT_EQ(first.rfind("HTTP/1.1 200 ", 0), 0u) << first << Log();
  EXPECT_EQ(FormReplyField(first, "Pragma"), "no-cache") << first;
  EXPECT_EQ(FormReplyField(first, "Content-Type").rfind("text/html", 0), 0u) << first;
  EXPECT_NE(FormReplyField(first, "Expires"), "") << first;
  EXPECT_EQ(FormReplyField(first, "Content-Length"), std::to_string(FormReplyBody(first).size()))
      << first;
  const std::string golden = platform::test::ReadWholeFile(
      std::string(std::getenv("Q7_SOURCE_DIR")) + "/app/testdata/web-form-pages/entry32.html");
  EXPECT_EQ(MaskedKey(FormReplyBody(first), session.key), golden) << FormReplyBody(first);

  // Next record: Ann is saved with the credit posted, Bob's page comes.
  const std::string second = Post(first, "Q7Field-1-4=15&Q7Var.bNext=Next", &session);
  EXPECT_NE(second.find("Value=\"Bob\""), std::string::npos) << second << Log();
  // Bob's credit changed with a field of the invoices (table 2) that the
  // form does not show, then accepted: the credit is stored, the invoice
  // field ignored and logged.
  const std::string accepted = Post(second, "Q7Field-1-4=250&Q7Field-2-5=7&Q7Var.bOK=OK", &session);
  EXPECT_EQ(accepted.rfind("HTTP/1.1 ", 0), 0u) << accepted;
  EXPECT_EQ(Customers(), "1:Ann:15;2:Bob:250;3:Cid:30;") << Log();
  EXPECT_TRUE(web_->server().WaitFor("a posted value for field 5 of table 2 is ignored")) << Log();
  // Back in the list, whose accept ends the command with OK 1.
  ASSERT_NE(accepted.find("<TITLE>Display Selection: WebRows</TITLE>"), std::string::npos)
      << accepted;
  EXPECT_EQ(Value("<>vEditOK"), "-1") << "the list waits for the browser";
  (void)Post(accepted, "Q7Var.zzzdone=Accept", &session);
  EXPECT_EQ(Value("<>vEditOK"), "1") << Log();
}

// Two windows of one session ask for the shown form at once: the second
// waits until the first has its page, then gets a rendering of its own.
TEST_F(WebFormsEndToEnd, TwoWindowsOfOneSessionEachGetTheFormPage) {
  BrowserSession session;
  const std::string first = FirstCustomersPage(&session);
  ASSERT_NE(first.find("<TITLE>Data Entry: WebEntry</TITLE>"), std::string::npos) << first;
  const std::string url = web_->url("/" + session.Suffix());
  const auto both =
      RunProgram({"sh", "-c",
                  "curl -s --max-time 300 \"$1\" > \"$2/one\" & curl -s --max-time 300 \"$1\" > "
                  "\"$2/two\" & wait",
                  "sh", url, SharedWebForms().dir},
                 310000);
  ASSERT_EQ(both.exit, 0) << both.err;
  for (const char* window : {"one", "two"}) {
    SCOPED_TRACE(window);
    const std::string page = platform::test::ReadWholeFile(SharedWebForms().dir + "/" + window);
    EXPECT_NE(page.find("<TITLE>Data Entry: WebEntry</TITLE>"), std::string::npos) << page;
    EXPECT_NE(page.find("Value=\"Ann\""), std::string::npos) << page;
    EXPECT_NE(page.find("</HTML>"), std::string::npos) << "a whole page each";
  }
}

// The method's ALERT is a page of the browser ("runAlert"); its OK lets the
// method go on with OK 1.
TEST_F(WebFormsEndToEnd, TheMethodsAlertIsAPageWhoseAnswerLetsTheMethodGoOn) {
  BrowserSession session;
  const std::string alert = OpenSession("AlertThenGo", &session);
  ASSERT_EQ(alert.rfind("HTTP/1.1 200 ", 0), 0u) << alert << Log();
  EXPECT_NE(alert.find("Hello from the method"), std::string::npos) << alert;
  EXPECT_NE(alert.find("<TITLE>Q7 Dialog</TITLE>"), std::string::npos) << alert;
  EXPECT_EQ(Value("<>vAfterAlert"), "-1") << "the method waits for the answer";
  const std::string name = AttributeAfter(alert, "<INPUT Type=\"submit\"", "Name");
  ASSERT_FALSE(name.empty()) << alert;
  (void)Post(alert, name + "=OK", &session);
  EXPECT_EQ(Value("<>vAfterAlert"), "1") << Log();
  EXPECT_TRUE(web_->server().WaitFor("form \"runAlert\" ran as the alert's dialog: accepted"))
      << Log();
}

// A dialog of a table form: the answer typed in its variable comes back
// through the posted values; cancel leaves OK 0.
TEST_F(WebFormsEndToEnd, ADialogsAnswerComesBackThroughThePostedValues) {
  struct Case {
    const char* body;
    const char* ok;
    const char* answer;
  };
  for (const Case& c : {Case{"Q7Var.vAnswer=Yes+please&Q7Var.bOK=OK", "1", "Yes please"},
                        Case{"Q7Var.vAnswer=No&Q7Var.bCancel=Cancel", "0", ""}}) {
    SCOPED_TRACE(c.body);
    BrowserSession session;
    const std::string page = OpenSession("AskDialog", &session);
    ASSERT_NE(page.find("Name=\"Q7Var.vAnswer\""), std::string::npos) << page << Log();
    (void)Post(page, c.body, &session);
    EXPECT_EQ(Value("<>vAskOK"), c.ok) << Log();
    if (std::string(c.ok) == "1") {
      EXPECT_EQ(Value("<>vAnswer"), c.answer) << Log();
    }
  }
}

// What no page's script lets through, posted by Python's http.client: the
// entry validation refuses it on the server and the record stays as it was.
TEST_F(WebFormsEndToEnd, PostsWithoutTheEntryChecksAreRefusedByTheValidation) {
  constexpr const char* kPost = R"(
import http.client, sys
connection = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]), timeout=300)
connection.request('POST', sys.argv[2], body=sys.argv[3].encode(),
                   headers={'Content-Type': 'application/x-www-form-urlencoded'})
reply = connection.getresponse()
print(reply.status)
sys.stdout.write(reply.read().decode('latin-1'))
)";
  for (const char* body : {"Q7Field-1-4=5001&Q7Var.bOK=OK",  // above the maximum
                           "Q7Field-1-4=-1&Q7Var.bOK=OK",    // below the minimum
                           "Q7Field-1-2=&Q7Var.bOK=OK",      // a mandatory field left empty
                           "Q7Field-1-4=9999&Q7Var.bNext=Next"}) {
    SCOPED_TRACE(body);
    BrowserSession session;
    const std::string page = FirstCustomersPage(&session);
    const std::string action = AttributeAfter(page, "<FORM Method=\"POST\"", "Action");
    ASSERT_FALSE(action.empty()) << page << Log();
    const auto posted =
        RunProgram({"python3", "-c", kPost, std::to_string(web_->port()), action, body}, 310000);
    ASSERT_EQ(posted.exit, 0) << posted.err;
    EXPECT_EQ(posted.out.rfind("200\n", 0), 0u) << posted.out;
    // The form stays open, and Ann's record as it was; a refusal the
    // validation tells in an alert shows that first, as a page whose OK
    // goes back to the form.
    std::string form = posted.out;
    if (form.find("<TITLE>Q7 Dialog</TITLE>") != std::string::npos) {
      BrowserSession same = session;
      form = Post(Follow(form, &same), "Q7Var.bOK=OK", &same);
    }
    EXPECT_NE(form.find("<TITLE>Data Entry: WebEntry</TITLE>"), std::string::npos) << form << Log();
    EXPECT_EQ(Customers(), "1:Ann:10;2:Bob:20;3:Cid:30;") << Log();
  }
}

// "Q7layout" of the form's picture object: the picture as the browser's
// image, decoded by the drawing layer's decoders, pixel for pixel the
// picture played into a world.
TEST_F(WebFormsEndToEnd, TheFormsPictureObjectIsSentAsItsImage) {
  BrowserSession session;
  const std::string page = FirstCustomersPage(&session);
  const size_t tag = page.find("/Q7img/Q7layout/");
  ASSERT_NE(tag, std::string::npos) << page << Log();
  const std::string url = page.substr(tag, page.find('"', tag) - tag);
  const auto reply = Curl({web_->url(url)});
  ASSERT_EQ(reply.out.rfind("HTTP/1.1 200 ", 0), 0u) << reply.out;
  const std::string image = FormReplyBody(reply.out);
  ASSERT_EQ(FormReplyField(reply.out, "Content-Length"), std::to_string(image.size()));
  EXPECT_TRUE(FormReplyField(reply.out, "Content-Type") == "image/gif" ||
              FormReplyField(reply.out, "Content-Type") == "image/jpeg")
      << reply.out;
  platform::RGBImage decoded;
  ASSERT_EQ(platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(image.data()),
                                              SInt64(image.size()), &decoded),
            noErr);

  const std::string hex = kEntryPictureHex;
  Handle picture = NewHandle(Size(hex.size() / 2));
  ASSERT_NE(picture, nullptr);
  for (size_t i = 0; i < hex.size() / 2; ++i)
    (*picture)[i] = char(std::strtol(hex.substr(2 * i, 2).c_str(), nullptr, 16));
  platform::RGBImage played;
  ASSERT_EQ(platform::test::PlayPicture(picture, &played), noErr);
  DisposeHandle(picture);
  ASSERT_EQ(played.width, 24);
  ASSERT_EQ(played.height, 16);
  EXPECT_EQ(decoded.width, played.width);
  EXPECT_EQ(decoded.height, played.height);
  EXPECT_EQ(decoded.rgb, played.rgb);
  // The played picture itself: red on the left, blue on the right.
  EXPECT_EQ(std::vector<UInt8>(played.rgb.begin(), played.rgb.begin() + 3),
            (std::vector<UInt8>{0xFF, 0, 0}));
  EXPECT_EQ(std::vector<UInt8>(played.rgb.end() - 3, played.rgb.end()),
            (std::vector<UInt8>{0, 0, 0xFF}));
}

// A dialog the plug-in Walk opens through the host (201) and steps (203)
// reaches the browser as a form page; the posted answer ends the step, and
// the plug-in reads whether it was accepted.
TEST_F(WebFormsEndToEnd, APluginsDialogIsAFormPageWhoseAnswerThePluginReads) {
  struct Case {
    const char* answer;
    const char* outcome;
  };
  for (const Case& c : {Case{"Q7Var.bOK=OK", "1"}, Case{"bCancel=Cancel", "0"}}) {
    SCOPED_TRACE(c.answer);
    BrowserSession session;
    const std::string page = OpenSession("PluginDialog", &session);
    ASSERT_NE(page.find("Hello from a plug-in"), std::string::npos) << page << Log();
    EXPECT_NE(page.find("<TITLE>Q7 Dialog</TITLE>"), std::string::npos) << page;
    EXPECT_EQ(Value("<>vOutcome"), "-9") << "the plug-in's step waits for the browser";
    (void)Post(page, c.answer, &session);
    EXPECT_EQ(Value("<>vOutcome"), c.outcome) << Log();
  }
}

// The browser's own view: Chromium's page of the first customer is the
// HTML 4.0 page, every object's block at its form rectangle; leaving the
// credit field with a value above its maximum raises the entry check's
// alert with its 'STR#' text; a dialog with a timer reloads its refresh URL.
TEST_F(WebFormsEndToEnd, ChromiumPlacesTheObjectsChecksTheEntryAndRefreshes) {
  if (const std::string missing = apptest::BrowserMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  const std::string browse = std::string(apptest::kSeleniumStart) + R"(
driver.set_page_load_timeout(240)
try:
    driver.get(base + '/Q7Method/EditCustomers')
    print('session', re.search(r'/%23%23([0-9]+)\.', driver.current_url).group(1))
    rows = driver.find_elements(By.XPATH, '//a[contains(@href, "/Q7disprec/")]')
    if rows:
        rows[0].click()
        WebDriverWait(driver, 240).until(lambda d: d.find_elements(By.TAG_NAME, 'form'))
    print('doctype', driver.execute_script('return document.doctype.publicId'))
    for block in driver.find_elements(By.XPATH, '//div[starts-with(@class, "x")]'):
        r = block.rect
        print('box %d,%d,%d,%d' % (r['y'], r['x'], r['y'] + r['height'], r['x'] + r['width']))
    credit = driver.find_element(By.NAME, 'Q7Field-1-4')
    credit.clear()
    credit.send_keys('9999')
    credit.send_keys(Keys.TAB)
    WebDriverWait(driver, 30).until(expected_conditions.alert_is_present())
    alert = driver.switch_to.alert
    print('alert', alert.text)
    alert.accept()
    driver.get(base + '/Q7Method/TickDialog')
    print('session', re.search(r'/%23%23([0-9]+)\.', driver.current_url).group(1))
    WebDriverWait(driver, 240).until(lambda d: d.find_elements(By.NAME, 'Q7Var.vAnswer'))
    print('refresh', '/Q7REFRESH/' in driver.page_source)
    # The page's timer asks for the refresh URL, whose timer event counts in
    # <>vTicks: waited for through q7cli, the page left open meanwhile.
    deadline = time.monotonic() + 120
    ticks = '0'
    while ticks == '0' and time.monotonic() < deadline:
        got = subprocess.run(sys.argv[4:] + ['getvar', '1', '<>vTicks'], capture_output=True,
                             text=True).stdout
        ticks = got.split('value: ')[-1].strip() if 'value: ' in got else '0'
        if ticks == '0':
            time.sleep(0.2)
    print('ticks', ticks)
)" + std::string(apptest::kSeleniumEnd);
  const std::string driver = apptest::ChromeDriverPath();
  const apptest::BrowserScratch scratch;
  const std::string password = SharedWebForms().dir + "/password";
  std::ofstream(password) << "design\n";
  chmod(password.c_str(), 0600);
  const auto browsed = RunProgram(
      scratch.Command({"/usr/bin/python3", "-c", browse, web_->url(""), scratch.profile(), driver,
                       Q7CLI_PATH, "--port", std::to_string(web_->harness().port()), "--user",
                       "Designer", "--password-file", password}),
      600000);
  // The browser's sessions are closed with the case's own.
  for (size_t at = browsed.out.find("session "); at != std::string::npos;
       at = browsed.out.find("session ", at + 1))
    opened_.push_back(
        BrowserSession{browsed.out.substr(at + 8, browsed.out.find('\n', at) - at - 8), 0});
  ASSERT_EQ(browsed.exit, 0) << browsed.out << browsed.err;
  EXPECT_EQ(browsed.out.find("failed"), std::string::npos) << browsed.out << Log();
  EXPECT_NE(browsed.out.find("doctype -//W3C//DTD HTML 4.0 Final//EN\n"), std::string::npos)
      << browsed.out;
  // Every object's block at its form rectangle (the body's margin off).
  std::vector<std::string> boxes;
  for (size_t at = browsed.out.find("box "); at != std::string::npos;
       at = browsed.out.find("box ", at + 1))
    boxes.push_back(browsed.out.substr(at + 4, browsed.out.find('\n', at) - at - 4));
  std::vector<std::string> expected;
  for (const FormBox& b : EntryBoxes())
    expected.push_back(std::to_string(b.top) + "," + std::to_string(b.left) + "," +
                       std::to_string(b.bottom) + "," + std::to_string(b.right));
  std::sort(boxes.begin(), boxes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(boxes, expected) << browsed.out;
  EXPECT_NE(browsed.out.find("alert The value must not be greater than 5000\n"), std::string::npos)
      << browsed.out;
  EXPECT_NE(browsed.out.find("refresh True\n"), std::string::npos) << browsed.out;
  // The page's timer asked for the refresh URL: the form's timer event ran.
  EXPECT_EQ(browsed.out.find("ticks 0\n"), std::string::npos) << browsed.out << Log();
  EXPECT_NE(browsed.out.find("ticks "), std::string::npos) << browsed.out;
}

}  // namespace

// Contextual sessions of the real q7server, walked by real browsers: curl
// for the bytes of each step, and headless Chromium driven through
// chromedriver by Python's selenium, which opens "/", follows the links the
// server rewrote into the session (cookies off: every link carries the
// session's suffix), posts a form to a method and closes the session. What
// the method did is read back with q7cli's getvar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/WebPicturesForTests.h"
#include "app/WebServerForTests.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/ImageCodecs.h"

namespace {

using apptest::RunProgram;
using apptest::StripesGif;
using apptest::StripesImage;

// The web folder's pages of the walk: a page linking another, which holds
// the form that posts to the method.
constexpr const char* kFirstPage =
    "<html><body><p id=\"first\">First page</p><a id=\"next\" href=\"other.html\">Other</a>"
    "</body></html>";
constexpr const char* kShownPage = "<html><body><p>[<!--Q7VAR vName-->]</p></body></html>";
// A page showing a customer's photo, and one showing the session's three
// pictures (the bar's, a variable, a field) to the browser.
constexpr const char* kPhotoPage =
    "<html><body><!--Q7VAR SelectCustomers--><p><!--Q7VAR Records in selection([Customers])--></p>"
    "<!--Q7LOOP [Customers]--><!--Q7VAR [Customers]Photo--><!--Q7ENDLOOP--></body></html>";
// The bar's picture is named by its whole URL, which a session's page
// keeps as it is.
std::string PicturesPage(const std::string& barPicture) {
  return "<html><body><img src=\"" + barPicture +
         "\"><!--Q7VAR vPic--><!--Q7VAR SelectCustomers--><!--Q7LOOP [Customers]-->"
         "<!--Q7VAR [Customers]Photo--><!--Q7ENDLOOP-->" +
         apptest::kImagePixelsScript + "</body></html>";
}
// A page of a sub-folder linking a file beside it, which the web folder
// itself does not hold.
constexpr const char* kDeepPage = "<html><body><a href=\"near.html\">Near</a></body></html>";
constexpr const char* kOtherPage =
    "<html><body><p id=\"other\">Other page</p>"
    "<form method=\"post\" action=\"/Q7METHOD/SetName\">"
    "<input id=\"name\" name=\"vName\" value=\"\"><input id=\"send\" type=\"submit\" value=\"Go\">"
    "</form></body></html>";

// A 1x1 GIF, stored as a bar's picture as it came.
const std::string& TinyGif() {
  static const unsigned char kGif[] = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
      0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  static const std::string gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
  return gif;
}

// Menu bar 1 of the copy, which the sample has none of: one menu "Site"
// whose item "Mark" runs the project method Mark, and the bar's picture
// ('MEPI' 501), a picture of the drawing layer's kind showing the stripes;
// 'MEPI' 502 holds a GIF as it came.
bool AddWebMenuBar(const std::string& structure) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  if (ref <= 0) return false;
  UsePseudoResFile(ref);
  constexpr SInt16 kId = 300;
  Handle menu = NewHandleClear(24 + 86);
  Handle bar = NewHandleClear(18);
  Handle list = NewHandleClear(4);
  auto* m = reinterpret_cast<UInt8*>(*menu);
  platform::WriteBE16(m, 1);
  m[2] = 4;
  std::memcpy(m + 3, "Site", 4);
  UInt8* item = m + 24;
  item[0] = 4;
  std::memcpy(item + 1, "Mark", 4);
  item[32] = 4;
  std::memcpy(item + 33, "Mark", 4);
  item[64] = 0x01;  // enabled
  auto* b = reinterpret_cast<UInt8*>(*bar);
  platform::WriteBE16(b, 1);
  platform::WriteBE16(b + 12, kId);
  auto* l = reinterpret_cast<UInt8*>(*list);
  platform::WriteBE16(l, 1);
  platform::WriteBE16(l + 2, kId);
  std::vector<UInt8> document;
  if (platform::draw::EncodeImageBytes(MakeOSType("PICT"), StripesImage(), -1, &document) != noErr)
    return false;
  const Size pictSize = Size(document.size()) - platform::draw::kPictDocumentHeaderSize;
  Handle picture = NewHandle(pictSize);
  std::memcpy(*picture, document.data() + platform::draw::kPictDocumentHeaderSize,
              size_t(pictSize));
  AddPseudoResource(picture, 'MEPI', 501);
  Handle gif = NewHandle(Size(TinyGif().size()));
  std::memcpy(*gif, TinyGif().data(), TinyGif().size());
  AddPseudoResource(gif, 'MEPI', 502);
  AddPseudoResource(menu, 'MENQ', kId);
  AddPseudoResource(bar, 'BAQ7', kId);
  if (Handle old = GetPseudoResource('LIBA', 0, true)) {
    SetHandleSize(old, 4);
    std::memcpy(*old, *list, 4);
    ChangedPseudoResource(old);
    DisposeHandle(list);
  } else {
    AddPseudoResource(list, 'LIBA', 0);
  }
  ClosePseudoResFile(ref, true);
  return true;
}

// The browser's walk. Prints one line per step for the test to check.
const std::string kSeleniumWalk = std::string(apptest::kSeleniumStart) + R"(
driver.set_page_load_timeout(60)
try:
    driver.get(base + '/')
    home = driver.current_url
    print('home', re.sub(r'[0-9]+', 'N', home[len(base):]))
    key, counter = re.search(r'/%23%23([0-9]+)\.([0-9]+)', home).groups()
    driver.get(base + '/Q7file/first.html/%23%23' + key + '.' + counter)
    print('first', driver.find_element(By.ID, 'first').text)
    link = driver.find_element(By.ID, 'next').get_attribute('href')
    print('link', re.sub(r'[0-9]+', 'N', link[len(base):]))
    driver.find_element(By.ID, 'next').click()
    # A click returns before the page it asks for may have come: wait for
    # the page, not the click.
    WebDriverWait(driver, 60).until(lambda d: d.find_elements(By.ID, 'other'))
    print('other', driver.find_element(By.ID, 'other').text)
    print('action', re.sub(r'[0-9]+', 'N', driver.find_element(By.TAG_NAME, 'form').get_attribute('action')[len(base):]))
    driver.find_element(By.ID, 'name').send_keys('Selenium')
    driver.find_element(By.ID, 'send').click()
    WebDriverWait(driver, 60).until(lambda d: '/Q7METHOD/' in d.current_url)
    print('posted', re.sub(r'[0-9]+', 'N', driver.current_url[len(base):]))
    counter = re.search(r'/%23%23[0-9]+\.([0-9]+)', driver.page_source)
    counter = counter.group(1) if counter else '0'
    driver.get(base + '/Q7Process/%23%23' + key + '.' + counter)
    print('closed', 'window.close' in driver.page_source or len(driver.window_handles) == 0)
)" + std::string(apptest::kSeleniumEnd) +
                                  "print('key', key)\n";

class WebSessionsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7websessions.");
    ASSERT_FALSE(dir_.empty());
    const std::string methods = dir_ + "/methods";
    ASSERT_EQ(::mkdir(methods.c_str(), 0755), 0);
    std::ofstream(methods + "/SetName.txt") << "<>vWebName:=vName\n";
    std::ofstream(methods + "/Mark.txt") << "<>vWebMark:=\"menu\"\n";
    std::ofstream(methods + "/MoveFolder.txt") << "SET WEB FOLDER(\"away\")\n<>vMoved:=1\n";
    std::ofstream(methods + "/SelectCustomers.txt") << "ALL RECORDS([Customers])\n$0:=\"\"\n";
    std::ofstream(methods + "/LoadPic.txt") << "READ PICTURE FILE(\"pic.gif\";vPic)\n"
                                            << "<>vPicOK:=OK\n";
    // One customer with the stripes as their photo, the current record of
    // the pages that show it.
    std::ofstream(methods + "/OnServerStartup.txt")
        << "READ PICTURE FILE(\"pic.gif\";vStripes)\n"
        << "CREATE "
           "RECORD([Customers])\n[Customers]ID:=1\n[Customers]Name:=\"Ann\"\n[Customers]Photo:="
           "vStripes\n"
        << "SAVE RECORD([Customers])\nUNLOAD RECORD([Customers])\n"
        << "LOG EVENT(\"the photo is saved\")\n";
    sample_ = dir_ + "/sample";
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(methods, sample_));
    web_ = std::make_unique<apptest::WebServerHarness>("", sample_);
    web_->PrepareCopy([](const std::string& folder) {
      const std::string structure = folder + "/Sample.Q7B";
      // Contextual mode, and the session's suffix in every URL.
      return AddWebMenuBar(structure) &&
             apptest::SetStructurePreference(structure, 'wcgi', -1, 0) &&
             apptest::SetStructurePreference(structure, 'cook', -1, 0) &&
             apptest::WriteFileBytes(folder + "/WebFolder/first.html", kFirstPage) &&
             apptest::WriteFileBytes(folder + "/WebFolder/other.html", kOtherPage) &&
             apptest::WriteFileBytes(folder + "/WebFolder/shown.html", kShownPage) &&
             apptest::WriteFileBytes(folder + "/WebFolder/photo.html", kPhotoPage) &&
             ::mkdir((folder + "/WebFolder/pages").c_str(), 0755) == 0 &&
             ::mkdir((folder + "/WebFolder/pages/away").c_str(), 0755) == 0 &&
             apptest::WriteFileBytes(folder + "/WebFolder/pages/deep.html", kDeepPage) &&
             apptest::WriteFileBytes(folder + "/WebFolder/pages/near.html", "near in sub") &&
             apptest::WriteFileBytes(folder + "/WebFolder/pages/away/near.html", "near away") &&

             apptest::WriteFileBytes(folder + "/pic.gif", StripesGif());
    });
    ASSERT_TRUE(web_->Start());
    // The start-up method runs beside the web server, which is already
    // serving.
    ASSERT_TRUE(web_->server().WaitFor("the photo is saved")) << web_->server().output();
  }
  void TearDown() override {
    if (web_ != nullptr) {
      EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    }
    web_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    dir_.clear();
  }
  // getvar through q7cli against the served copy.
  std::string WebName() { return Variable("<>vWebName"); }
  std::string Variable(const std::string& name) {
    const std::string password = dir_ + "/password";
    std::ofstream(password) << "design\n";
    chmod(password.c_str(), 0600);
    const auto got =
        apptest::RunQ7cli({"--port", std::to_string(web_->harness().port()), "--user", "Designer",
                           "--password-file", password, "getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    return apptest::GetvarValue(got);
  }
  // The curl reply's head and body, following nothing.
  apptest::ProgramOutcome Curl(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"curl", "-s", "-i"};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(args);
  }
  // A session opened by the method LoadPic, which reads the stripes into
  // its picture variable vPic; its key.
  std::string OpenSessionWithPicture() {
    const auto opened = Curl({web_->url("/Q7Method/LoadPic")});
    const std::string location = Field(opened.out, "Location");
    if (location.find("/%23%23") == std::string::npos) {
      ADD_FAILURE() << opened.out;
      return std::string();
    }
    const std::string suffix = location.substr(location.find("/%23%23"));
    (void)Curl({web_->url(location)});
    EXPECT_EQ(Variable("<>vPicOK"), "1");
    return suffix.substr(7, suffix.find('.') - 7);
  }
  static std::string Body(const std::string& reply) {
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
  }
  static std::string Field(const std::string& reply, const std::string& name) {
    const size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos) return std::string();
    const size_t from = at + name.size() + 4;
    return reply.substr(from, reply.find("\r\n", from) - from);
  }

  std::string dir_;
  std::string sample_;
  std::unique_ptr<apptest::WebServerHarness> web_;
};

TEST_F(WebSessionsEndToEnd, CurlWalksASessionByItsSuffixAndPostsToAMethod) {
  const auto root = Curl({web_->url("/")});
  ASSERT_EQ(root.exit, 0) << root.err;
  ASSERT_EQ(root.out.rfind("HTTP/1.1 302 ", 0), 0u) << root.out << web_->server().output();
  const std::string home = Field(root.out, "Location");
  ASSERT_EQ(home.rfind("/Q7Home/%23%23", 0), 0u) << home;
  const std::string suffix = home.substr(7);  // "/%23%23key.0"
  const std::string key = suffix.substr(7, suffix.find('.') - 7);

  // The home page: the database's first menu bar, its links in the session;
  // its item runs its method in the session.
  const auto page = Curl({web_->url(home)});
  EXPECT_NE(page.out.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << page.out;
  EXPECT_EQ(page.out.find("<BASE"), std::string::npos);
  const std::string item = "/Q7menu/1-1-1/%23%23" + key + ".0";
  EXPECT_NE(page.out.find("<A Href=\"" + item + "\">Mark</A>"), std::string::npos) << page.out;
  // The bar's picture, which needs no session: a structure's picture is
  // played and goes out as the GIF of its pixels (white transparent); a GIF
  // stored as it came goes out as it is.
  EXPECT_NE(page.out.find("<IMG SRC=\"/Q7img/Q7mbarpict/501\" ALT=\"Image\">"), std::string::npos);
  const auto picture = Curl({web_->url("/Q7img/Q7mbarpict/501")});
  EXPECT_EQ(picture.out.rfind("HTTP/1.1 200 ", 0), 0u) << picture.out;
  EXPECT_EQ(Field(picture.out, "Content-Type"), "image/gif") << picture.out;
  // A structure's picture changes only with the structure: no "Expires".
  EXPECT_NE(Field(picture.out, "Last-Modified"), "") << picture.out;
  EXPECT_EQ(Field(picture.out, "Expires"), "") << picture.out;
  EXPECT_TRUE(apptest::ShowsStripes(Body(picture.out)));
  const auto gif = Curl({web_->url("/Q7img/Q7mbarpict/502")});
  EXPECT_EQ(Field(gif.out, "Content-Type"), "image/gif") << gif.out;
  EXPECT_EQ(Body(gif.out), TinyGif());
  const auto marked = Curl({web_->url(item)});
  EXPECT_EQ(marked.out.rfind("HTTP/1.1 200 ", 0), 0u) << marked.out;
  EXPECT_EQ(Variable("<>vWebMark"), "menu");

  // A page of the web folder shown in the session: its link rewritten into it.
  const auto first = Curl({web_->url("/Q7file/first.html/%23%23" + key + ".1")});
  EXPECT_NE(first.out.find("First page"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("/Q7file/other.html/%23%23" + key + ".2"), std::string::npos)
      << first.out;

  // The form posts to the method through the session: the posted value is
  // the method's process variable.
  const auto posted =
      Curl({"--data", "vName=Curl", web_->url("/Q7METHOD/SetName/%23%23" + key + ".2")});
  EXPECT_EQ(posted.out.rfind("HTTP/1.1 200 ", 0), 0u) << posted.out;
  EXPECT_EQ(WebName(), "Curl");
  // A page of the session shows the session's own variables.
  const auto shown = Curl({web_->url("/Q7file/shown.html/%23%23" + key + ".3")});
  EXPECT_NE(shown.out.find("<p>[Curl]</p>"), std::string::npos) << shown.out;

  // Another address than the opener's is refused (loopback's 127.0.0.2).
  const auto other = Curl({"--interface", "127.0.0.2", web_->url(home)});
  EXPECT_EQ(other.out.rfind("HTTP/1.1 403 ", 0), 0u) << other.out;

  // Closing: the window closes and the key names no session any more.
  const auto closed = Curl({web_->url("/Q7Process/%23%23" + key + ".4")});
  EXPECT_NE(closed.out.find("window.close();"), std::string::npos) << closed.out;
  const auto again = Curl({web_->url("/Q7Home/%23%23" + key + ".4")});
  EXPECT_EQ(Field(again.out, "Location").find("/%23%23" + key + "."), std::string::npos)
      << again.out;
}

// A session's files are looked up from the folder of the last page it
// showed: a page of a sub-folder links a file beside it, which the web
// folder does not hold. A method of the session cannot move that folder.
TEST_F(WebSessionsEndToEnd, ASessionsFilesComeFromTheFolderOfItsPage) {
  const auto root = Curl({web_->url("/")});
  const std::string home = Field(root.out, "Location");
  ASSERT_EQ(home.rfind("/Q7Home/%23%23", 0), 0u) << root.out << web_->server().output();
  const std::string key = home.substr(14, home.find('.') - 14);
  const auto at = [&](const std::string& path, int counter) {
    return web_->url(path + "/%23%23" + key + "." + std::to_string(counter));
  };
  (void)Curl({web_->url(home)});
  const auto deep = Curl({at("/Q7file/pages/deep.html", 0)});
  // The link as the server rewrote it, and the name beside the page.
  const std::string href = "<a href=\"";
  const size_t from = deep.out.find(href);
  ASSERT_NE(from, std::string::npos) << deep.out;
  const std::string link = deep.out.substr(
      from + href.size(), deep.out.find('"', from + href.size()) - from - href.size());
  EXPECT_NE(link.find("/%23%23" + key + ".1"), std::string::npos) << link;
  for (const std::string& url : {web_->url(link), at("/Q7file/near.html", 2)}) {
    const auto near = Curl({url});
    EXPECT_EQ(near.out.rfind("HTTP/1.1 200 ", 0), 0u) << url << "\n" << near.out;
    EXPECT_EQ(Body(near.out).rfind("near in sub", 0), 0u) << url << "\n" << near.out;
  }

  const auto moved = Curl({at("/Q7METHOD/MoveFolder", 3)});
  EXPECT_EQ(moved.out.rfind("HTTP/1.1 200 ", 0), 0u) << moved.out;
  EXPECT_EQ(Variable("<>vMoved"), "1");
  const auto still = Curl({at("/Q7file/near.html", 4)});
  EXPECT_EQ(Body(still.out).rfind("near in sub", 0), 0u) << still.out;
}

// One address opening session after session (200 bare requests for "/" at
// once) takes neither the pool nor the sessions of others: it holds at most
// web-max-sessions-per-address (16) and the rest get page 56 with a 503,
// logged once for the address; a session of another address (loopback's
// 127.0.0.2) keeps getting its pages, and the web folder's files are served
// to the flooding address without a session.
TEST_F(WebSessionsEndToEnd, OneAddressFloodingSessionsLeavesOthersTheirPages) {
  const auto root = Curl({"--interface", "127.0.0.2", web_->url("/")});
  const std::string home = Field(root.out, "Location");
  ASSERT_EQ(home.rfind("/Q7Home/%23%23", 0), 0u) << root.out;
  const std::string key = home.substr(14, home.find('.') - 14);

  const std::string script =
      "import socket, selectors, sys\n"
      "port = int(sys.argv[1])\n"
      "sel = selectors.DefaultSelector()\n"
      "data, status = {}, {}\n"
      "for i in range(200):\n"
      "    s = socket.create_connection(('127.0.0.1', port))\n"
      "    s.sendall(b'GET / HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\nConnection: close\\r\\n\\r\\n')\n"
      "    data[s] = b''\n"
      "    sel.register(s, selectors.EVENT_READ)\n"
      "left = 200\n"
      "while left:\n"
      "    ready = sel.select(60)\n"
      "    if not ready: break\n"
      "    for key, _ in ready:\n"
      "        s = key.fileobj\n"
      "        chunk = s.recv(65536)\n"
      "        data[s] += chunk\n"
      "        if not chunk:\n"
      "            code = data[s][9:12].decode() or 'none'\n"
      "            status[code] = status.get(code, 0) + 1\n"
      "            sel.unregister(s)\n"
      "            left -= 1\n"
      "print(status.get('302', 0), status.get('503', 0), left)\n";
  const auto flood = RunProgram({"python3", "-c", script, std::to_string(web_->port())}, 240000);
  ASSERT_EQ(flood.exit, 0) << flood.err;
  int opened = 0, refused = 0, unanswered = 0;
  ASSERT_EQ(std::sscanf(flood.out.c_str(), "%d %d %d", &opened, &refused, &unanswered), 3)
      << flood.out;
  EXPECT_EQ(opened, 16) << flood.out;
  EXPECT_EQ(refused, 184) << flood.out;
  EXPECT_EQ(unanswered, 0) << flood.out;

  // The other address's session goes on: its home page and a page of it.
  const auto page = Curl({"--interface", "127.0.0.2", web_->url(home)});
  EXPECT_EQ(page.out.rfind("HTTP/1.1 200 ", 0), 0u) << page.out;
  EXPECT_NE(page.out.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << page.out;
  // The page's links carry the counter the next page must name.
  const std::string link = "/%23%23" + key + ".";
  const size_t at = page.out.find(link);
  ASSERT_NE(at, std::string::npos) << page.out;
  const std::string counter =
      std::to_string(std::strtol(page.out.c_str() + at + link.size(), nullptr, 10));
  const auto first = Curl(
      {"--interface", "127.0.0.2", web_->url("/Q7file/first.html/%23%23" + key + "." + counter)});
  EXPECT_NE(first.out.find("First page"), std::string::npos) << first.out;
  // A file of the web folder needs no session, even for the address at its
  // limit; a new address still opens one.
  const auto style = Curl({web_->url("/style.css")});
  EXPECT_EQ(style.out.rfind("HTTP/1.1 200 ", 0), 0u) << style.out;
  const auto third = Curl({"--interface", "127.0.0.3", web_->url("/")});
  EXPECT_EQ(third.out.rfind("HTTP/1.1 302 ", 0), 0u) << third.out;

  ASSERT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
  const std::string log = web_->server().output();
  size_t lines = 0;
  for (size_t at = log.find("refused for 127.0.0.1"); at != std::string::npos;
       at = log.find("refused for 127.0.0.1", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_EQ(log.find("web connection refused"), std::string::npos) << log;
  web_.reset();
}

// Menu URLs name an item; one beyond the bar, its menu or its items runs
// nothing, whatever the counter.
TEST_F(WebSessionsEndToEnd, AMenuUrlBeyondTheBarRunsNothing) {
  const auto root = Curl({web_->url("/")});
  const std::string home = Field(root.out, "Location");
  ASSERT_EQ(home.rfind("/Q7Home/%23%23", 0), 0u) << root.out;
  const std::string key = home.substr(14, home.find('.') - 14);
  int counter = 0;
  for (const char* beyond : {"1-1-2", "1-2-1", "2-1-1", "0-1-1", "1-1"}) {
    SCOPED_TRACE(beyond);
    const auto reply = Curl({web_->url(std::string("/Q7menu/") + beyond + "/%23%23" + key + "." +
                                       std::to_string(counter++))});
    EXPECT_EQ(reply.out.rfind("HTTP/1.1 200 ", 0), 0u) << reply.out;
    EXPECT_NE(reply.out.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << reply.out;
  }
  EXPECT_NE(Variable("<>vWebMark"), "menu");
  (void)Curl({web_->url("/Q7menu/1-1-1/%23%23" + key + "." + std::to_string(counter))});
  EXPECT_EQ(Variable("<>vWebMark"), "menu");
}

// A picture variable of the session, named after "Q7Var.", goes out as
// the GIF of the picture it holds (the variable holds the GIF the method
// read as a picture), to come again no sooner than tomorrow; a variable the
// session does not have is an empty JPEG.
TEST_F(WebSessionsEndToEnd, APictureVariableOfTheSessionIsItsPagesImage) {
  const std::string key = OpenSessionWithPicture();
  ASSERT_FALSE(key.empty());
  const auto held = Curl({web_->url("/Q7img/Q7Var.vPic/%23%23" + key + ".1")});
  EXPECT_EQ(Field(held.out, "Content-Type"), "image/gif") << held.out;
  EXPECT_NE(Field(held.out, "Expires"), "") << held.out;
  const std::string gif = Body(held.out);
  EXPECT_EQ(Field(held.out, "Content-Length"), std::to_string(gif.size()));
  EXPECT_TRUE(apptest::ShowsStripes(gif));
  const auto missing = Curl({web_->url("/Q7img/Q7Var.vNone/%23%23" + key + ".1")});
  EXPECT_EQ(Field(missing.out, "Content-Type"), "image/jpeg") << missing.out;
  EXPECT_EQ(Field(missing.out, "Content-Length"), "0") << missing.out;
}

// A record's picture field shown in a session's page: its tag names the
// record, whose picture goes out as GIF.
TEST_F(WebSessionsEndToEnd, APictureFieldInASessionsPageIsItsRecordsPicture) {
  const std::string key = OpenSessionWithPicture();
  ASSERT_FALSE(key.empty());
  const auto page = Curl({web_->url("/Q7file/photo.html/%23%23" + key + ".1")});
  const size_t at = page.out.find("<IMG Src=\"/Q7img/Q7Field-1-7*");
  ASSERT_NE(at, std::string::npos) << page.out;
  const size_t from = page.out.find('"', at) + 1;
  const std::string url = page.out.substr(from, page.out.find('"', from) - from);
  EXPECT_NE(url.find("/%23%23" + key + "."), std::string::npos) << url;
  const auto photo = Curl({web_->url(url)});
  EXPECT_EQ(Field(photo.out, "Content-Type"), "image/gif") << photo.out;
  EXPECT_NE(Field(photo.out, "Expires"), "") << photo.out;
  EXPECT_TRUE(apptest::ShowsStripes(Body(photo.out)));
}

// What the browser shows of a session's pictures: the menu bar's picture,
// a picture variable and a record's picture field, each with the stripes'
// every pixel.
TEST_F(WebSessionsEndToEnd, ChromiumShowsTheSessionsPictures) {
  if (!apptest::HaveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
  ASSERT_TRUE(apptest::WriteFileBytes(web_->servedFolder() + "/WebFolder/pictures.html",
                                      PicturesPage(web_->url("/Q7img/Q7mbarpict/501"))));
  const std::string key = OpenSessionWithPicture();
  ASSERT_FALSE(key.empty());
  std::string dom;
  const auto lines =
      apptest::ImagePixelLines(web_->url("/Q7file/pictures.html/%23%23" + key + ".2"), &dom);
  const std::vector<std::string> expected = {
      apptest::StripesPixelLine(0), apptest::StripesPixelLine(1), apptest::StripesPixelLine(2)};
  EXPECT_EQ(lines, expected) << dom << web_->server().output();
}

TEST_F(WebSessionsEndToEnd, ChromiumFollowsTheRewrittenLinksPostsAndClosesTheSession) {
  if (const std::string missing = apptest::BrowserMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  const std::string driver = apptest::ChromeDriverPath();
  const apptest::BrowserScratch scratch;
  const auto walk = RunProgram(scratch.Command({"/usr/bin/python3", "-c", kSeleniumWalk,
                                                web_->url(""), scratch.profile(), driver}),
                               240000);
  ASSERT_EQ(walk.exit, 0) << walk.out << walk.err;
  EXPECT_EQ(walk.out.find("failed"), std::string::npos) << walk.out << web_->server().output();
  EXPECT_NE(walk.out.find("home /QNHome/%N%N.N\n"), std::string::npos) << walk.out;
  EXPECT_NE(walk.out.find("first First page\n"), std::string::npos) << walk.out;
  EXPECT_NE(walk.out.find("link /QNfile/other.html/%N%N.N\n"), std::string::npos) << walk.out;
  EXPECT_NE(walk.out.find("other Other page\n"), std::string::npos) << walk.out;
  EXPECT_NE(walk.out.find("action /QNMETHOD/SetName/%N%N.N\n"), std::string::npos) << walk.out;
  EXPECT_NE(walk.out.find("posted /QNMETHOD/SetName/%N%N.N\n"), std::string::npos) << walk.out;
  EXPECT_NE(walk.out.find("closed True\n"), std::string::npos) << walk.out;
  EXPECT_EQ(WebName(), "Selenium");
}

}  // namespace

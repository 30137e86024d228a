// Contextual sessions served whole: the web server's listener and pool on
// 127.0.0.1 through the TCP/IP component, the real request dispatch, the
// session processes and their waits, on virtual time. The database's side
// is the test's: the session's start (its credentials and web-connection
// method) and the project methods are small functions that record what
// they were given.
#include "server/web/protocol/WebSessions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/SecurityManager.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/clients/NetComponentHost.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/StatusPages.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebFilters.h"
#include "server/web/protocol/WebPictures.h"
#include "server/web/protocol/WebProcess.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSessionDispatch.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ServerSettings.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

// A user who belongs to every group but 9.
class SessionTestToken : public VSecurityToken {
 public:
  SessionTestToken() : VSecurityToken(5, nullptr) {}
  bool IsDesigner() const override { return false; }
  bool IsAdministrator() const override { return false; }
  SInt32 GetDefaultOwner() const override { return 0; }
  bool CheckPassword(ConstStr255Param, bool) const override { return true; }
  bool SetPassword(ConstStr255Param) override { return true; }
  bool BelongsToGroup(SInt16 group) override { return group != 9; }
};

// What the database side saw and does.
struct SessionWorld {
  bool acceptStart = true;
  int starts = 0;
  std::string startUrl;
  std::string currentPage;            // set by the web-connection method
  std::vector<std::string> ran;       // "method:$1"
  std::vector<std::string> assigned;  // "name=value"
  SInt16 holdMethod = 0;              // while set, a method waits (a long method)
  std::string sendText;               // a method's page text
  int showForm = 0;                   // the next methods to run show a form and wait
  std::vector<SInt16> answers;        // what ended their form waits
  std::vector<SInt32> okAfterForm;    // the OK value each form wait left
  int rendered = 0;
  int sendPage = 0;             // the next methods send a page and wait until it went out
  int pageSent = 0;             // how many of those waits ended
  std::vector<SInt32> numbers;  // the suffix numbers a method's process sees
  std::string dialogFlags;      // dialogsAllowed and interfaceFlag a method ran with
};
SessionWorld gWorld;

bool TestStart(WebTaskFields&, const std::string& url, Handle, SInt16) {
  ++gWorld.starts;
  gWorld.startUrl = url;
  if (!gWorld.acceptStart) return false;
  shell::CurrentProcessRecord()->securityToken = new SessionTestToken;
  if (!gWorld.currentPage.empty()) CurrentSession()->currentPage = gWorld.currentPage;
  return true;
}

void TestRunMethod(SInt16 method, SInt16 count, Handle parameters) {
  std::string text;
  if (count >= 1 && parameters != nullptr) {
    const auto* v = reinterpret_cast<const LangValue*>(*parameters);
    if (v[1].type == kTextType && v[1].handle != nullptr)
      text.assign(*v[1].handle, size_t(GetHandleSize(v[1].handle)));
  }
  gWorld.ran.push_back(std::to_string(method) + ":" + text);
  if (const shell::taskuser* self = shell::CurrentProcessRecord())
    gWorld.dialogFlags = std::to_string(self->dialogsAllowed) + std::to_string(self->interfaceFlag);
  SInt32 key = 0, counter = 0;
  if (ServedSessionNumbers(&key, &counter)) gWorld.numbers = {key, counter};
  while (gWorld.holdMethod != 0) (void)WaitOnSessionFlag(&gWorld.holdMethod, 0);
  if (gWorld.sendPage > 0) {
    --gWorld.sendPage;
    Handle page = NewHandle(9);
    std::memcpy(*page, "page.html", 9);
    WaitWhilePagePending(page);
    ++gWorld.pageSent;
  }
  if (gWorld.showForm > 0) {
    --gWorld.showForm;
    static int form;
    gWorld.answers.push_back(WaitWebFormAnswer(&form));
    gWorld.okAfterForm.push_back(ProcessOKValue());
  }
  if (!gWorld.sendText.empty()) {
    WebTaskFields* own = CurrentWebFields();
    own->pendingText = NewHandle(Size(gWorld.sendText.size()));
    std::memcpy(*own->pendingText, gWorld.sendText.data(), gWorld.sendText.size());
    own->pendingTextType = "text/html";
  }
}

void TestAssign(const std::string& name, const std::string& value) {
  gWorld.assigned.push_back(name + "=" + value);
}

void TestRenderForm(void*, HandleBuffer* page) {
  const std::string body = "<form>" + std::to_string(++gWorld.rendered) + "</form>";
  const std::string text =
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  (void)PutBufferBytes(page, text.data(), SInt32(text.size()));
}

Handle TestRender(std::string_view name) {
  const std::string text = "<p>" + std::string(name) + "</p>";
  Handle h = NewHandle(Size(text.size()));
  std::memcpy(*h, text.data(), text.size());
  return h;
}

// The project methods: 1 "Hello", 2 "Secret" (reserved from the web), 3
// "Staff" (group 9).
Handle MakeMethodList() {
  struct Row {
    const char* name;
    UInt8 attributes;
    SInt16 group;
  } rows[] = {{"Hello", 0, 0}, {"Secret", 0x08, 0}, {"Staff", 0, 9}};
  Handle list = NewHandleClear(Size(sizeof rows / sizeof rows[0]) * language::kMethodEntrySize);
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    UInt8* e = reinterpret_cast<UInt8*>(*list) + i * language::kMethodEntrySize;
    e[0] = UInt8(std::strlen(rows[i].name));
    std::memcpy(e + 1, rows[i].name, e[0]);
    platform::WriteBE16(e + language::kMethodEntryCodeId, UInt16(100 + i));
    e[language::kMethodEntryAttributes] = rows[i].attributes;
    platform::WriteBE16(e + language::kMethodEntryAccessGroup, UInt16(rows[i].group));
  }
  return list;
}

struct Reply {
  int status = 0;
  std::string head;
  std::string body;
  std::string Field(const std::string& name) const {
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == head.npos) return std::string();
    const size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

class WebSessionTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    // The status pages and the session's name come from the application's
    // resources.
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    gWorld = SessionWorld{};
    // The session's own page, which every reply without another shows.
    gWorld.currentPage = "home.html";
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, TcpComponentEntry, nullptr, nullptr), 0);
    InstallNetworkHost();
    shell::ParseServerSettings("web-port = 0\nweb-listen-address = 127.0.0.1\n" + Settings());
    InstallWebSessions();
    InstallWebFormWaits();
    CurrentWebSessionHooks().startSession = TestStart;
    CurrentWebFormHooks().runMethod = TestRunMethod;
    CurrentWebFormHooks().assignVariable = TestAssign;
    CurrentWebFormHooks().renderFormPage = TestRenderForm;
    CurrentWebRequestHooks().renderPageByName = TestRender;
    language::ProjectMethodList().table = MakeMethodList();
    language::ProjectMethodList().count = 3;
    language::BuildMethodIndex(true);
    ASSERT_TRUE(RunInProcess([] { (void)StartWebServer(false); }));
    ASSERT_NE(WebServer().port, 0);
    CurrentWebSettings().nonContextual = 0;
  }
  void TearDown() override {
    gWorld.holdMethod = 0;
    if (WebServer().listenerProcess != 0) RunInProcess([] { StopWebServer(); });
    EXPECT_EQ(CountLiveSessions(), 0);
    for (int fd : clients_) ::close(fd);
    language::BuildMethodIndex(false);
    DisposeHandle(language::ProjectMethodList().table);
    language::ProjectMethodList() = language::ProjectMethodListState{};
    ResetWebSessionsForTests();
    CurrentWebFormHooks() = WebFormHooks{};
    CurrentWebDispatchSeams() = WebDispatchSeams{};
    CurrentWebRequestHooks() = WebRequestHooks{};
    ResetWebServerForTests();
    WebProcessHooks() = WebProcessHookSet{};
    ResetWebSettings();
    shell::ParseServerSettings("");
    UnloadNetComponents();
    RemoveNetworkHost();
    ResetNetComponentHostForTests();
    ResetTcpComponentForTests();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    platform::CloseAllResFiles();
    SchedulerFixture::TearDown();
  }
  virtual std::string Settings() { return ""; }

  void Pass() {
    const UInt64 before = clock_.MonotonicMicroseconds();
    shell::RunMainLoopPass(1);
    if (clock_.MonotonicMicroseconds() == before) clock_.AdvanceMicroseconds(1000);
  }
  template <typename Done>
  bool PassUntil(Done done, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Pass();
    }
    return done();
  }
  bool RunInProcess(std::function<void()> body) {
    static bool finished;
    static std::function<void()>* pending;
    finished = false;
    pending = &body;
    static const unsigned char kName[] = "\4Test";
    if (shell::StartProcess(
            [] {
              (*pending)();
              finished = true;
            },
            -1, 256 * 1024, kName, 0, shell::kDefaultProcessKind) == 0)
      return false;
    return PassUntil([] { return finished; });
  }

  // A connection from `source` (host order) with the request sent.
  int Send(const std::string& request, UInt32 source = 0x7F000001) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    clients_.push_back(fd);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(UInt16(WebServer().port));
    to.sin_addr.s_addr = htonl(0x7F000001);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    EXPECT_EQ(::send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
    return fd;
  }
  // The reply on fd, read until the server closes it.
  bool Read(int fd, Reply* reply) {
    std::string bytes;
    const bool closed = PassUntil([&] {
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) bytes.append(buf, size_t(n));
      return n == 0;
    });
    const size_t end = bytes.find("\r\n\r\n");
    if (!closed || end == bytes.npos) return false;
    reply->head = bytes.substr(0, end + 2);
    reply->body = bytes.substr(end + 4);
    reply->status = std::atoi(bytes.substr(9, 3).c_str());
    return true;
  }
  Reply Get(const std::string& url, UInt32 source = 0x7F000001) {
    Reply reply;
    EXPECT_TRUE(Read(Send("GET " + url + " HTTP/1.0\r\nHost: localhost\r\n\r\n", source), &reply))
        << url;
    return reply;
  }
  Reply Post(const std::string& url, const std::string& body) {
    Reply reply;
    EXPECT_TRUE(Read(Send("POST " + url +
                          " HTTP/1.0\r\nHost: localhost\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body),
                     &reply));
    return reply;
  }
  // Opens a session with "/Q7Method/Hello": its suffix ("/%23%23key.counter").
  std::string OpenSession() {
    const Reply opened = Get("/Q7Method/Hello");
    EXPECT_EQ(opened.status, 302) << opened.head;
    const std::string location = opened.Field("Location");
    const size_t at = location.find("/%23%23");
    EXPECT_NE(at, std::string::npos) << location;
    return at == std::string::npos ? std::string() : location.substr(at);
  }
  static SInt32 KeyOf(const std::string& suffix) { return std::atoi(suffix.c_str() + 7); }
  static std::string Page(const std::string& suffix, SInt32 counter) {
    return suffix.substr(0, suffix.find('.') + 1) + std::to_string(counter);
  }
  static std::string StatusPageText(SInt16 page) {
    Handle h = CopyStatusPage(page);
    EXPECT_NE(h, nullptr) << "no status page " << page;
    if (h == nullptr) return std::string();
    std::string text(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return text;
  }

  std::vector<int> clients_;
};

TEST_F(WebSessionTest, AMethodUrlOpensASessionThatRunsTheMethodKeyedByItsSuffix) {
  const Reply opened = Get("/Q7Method/Hello/more");
  ASSERT_EQ(opened.status, 302) << opened.head;
  const std::string location = opened.Field("Location");
  // The same URL, the session's key and its page counter.
  ASSERT_EQ(location.rfind("/Q7Method/Hello/more/%23%23", 0), 0u) << location;
  const std::string suffix = location.substr(std::string("/Q7Method/Hello/more").size());
  const SInt32 key = KeyOf(suffix);
  EXPECT_GT(key, 0);
  EXPECT_EQ(suffix, "/%23%23" + std::to_string(key) + ".0");
  EXPECT_EQ(gWorld.starts, 1);
  EXPECT_EQ(CountLiveSessions(), 1);
  const WebSession* session = FindSessionByKey(key);
  ASSERT_NE(session, nullptr);
  const shell::taskuser* context = shell::GetContextAt(session->process);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(shell::GetProcessKind(context->processNumber), kSessionProcessKind);
  const std::string name(reinterpret_cast<const char*>(context->name + 1), context->name[0]);
  EXPECT_EQ(name, ("Web Session " + std::to_string(key)).substr(0, 30));
  EXPECT_TRUE(gWorld.ran.empty());

  // Following the redirect runs Hello in the session with $1 the rest of
  // the path; what it sends is the reply.
  gWorld.sendText = "<p>hello</p>";
  const Reply ran = Get(location);
  EXPECT_EQ(ran.status, 200) << ran.head;
  EXPECT_EQ(ran.body, "<p>hello</p>");
  EXPECT_EQ(gWorld.ran, (std::vector<std::string>{"1:/more"}));
  // What a plug-in called by the method reads of its session.
  EXPECT_EQ(gWorld.numbers, (std::vector<SInt32>{key, 1}));
  // The session shows its forms as pages: 40, 59 and 204 run them.
  EXPECT_EQ(gWorld.dialogFlags, "11");
  EXPECT_EQ(gWorld.starts, 1);  // the same session
  EXPECT_EQ(FindSessionByKey(key)->pageCounter, 1);
}

TEST_F(WebSessionTest, TheRootOfANewSessionRedirectsHomeOrEndsWithPage49) {
  // Without a page and without menu bars there is nothing to show.
  gWorld.currentPage.clear();
  const Reply nothing = Get("/");
  EXPECT_EQ(nothing.status, 200);
  EXPECT_EQ(nothing.body, StatusPageText(kNoMenuBarPage));
  ASSERT_TRUE(PassUntil([] { return CountLiveSessions() == 0; }));

  // A session whose web-connection method set a current page is sent home.
  gWorld.currentPage = "start.html";
  const Reply root = Get("/");
  ASSERT_EQ(root.status, 302) << root.head;
  const std::string home = root.Field("Location");
  ASSERT_EQ(home.rfind("/Q7Home/%23%23", 0), 0u) << home;
  const SInt32 key = KeyOf(home.substr(7));
  ASSERT_NE(FindSessionByKey(key), nullptr);
  EXPECT_EQ(gWorld.startUrl, "/");
  const Reply page = Get(home);
  EXPECT_EQ(page.status, 200) << page.head;
  EXPECT_EQ(page.body, "<p>start.html</p>");
  EXPECT_NE(FindSessionByKey(key), nullptr);
}

TEST_F(WebSessionTest, AStalePageCounterIsRefusedExceptForMethodsWithinTheOldestAccepted) {
  const std::string suffix = OpenSession();
  WebSession* s = FindSessionByKey(KeyOf(suffix));
  ASSERT_NE(s, nullptr);
  s->pageCounter = 7;
  s->oldestAccepted = 5;
  struct Case {
    const char* url;
    SInt32 counter;
    bool runs;
  } cases[] = {
      {"/Q7menu/1-1-1", 5, false},    // strict
      {"/Q7disprec/3", 5, false},     // strict
      {"/Q7Method/Hello", 4, false},  // below the oldest accepted
      {"/Q7Method/Hello", 5, true},   // lenient: both counters move to 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + std::string(" ") + std::to_string(c.counter));
    gWorld.ran.clear();
    const Reply reply = Get(c.url + Page(suffix, c.counter));
    if (c.runs) {
      EXPECT_EQ(gWorld.ran.size(), 1u);
      EXPECT_EQ(s->pageCounter, 8);
    } else {
      EXPECT_TRUE(gWorld.ran.empty());
      EXPECT_EQ(reply.body, StatusPageText(kStaleSessionPage));
      EXPECT_EQ(s->pageCounter, 7);
    }
  }
}

TEST_F(WebSessionTest, MethodsTheSessionMayNotRunAreRefusedWithoutRunning) {
  struct Case {
    const char* method;
    int status;
  } cases[] = {{"Secret", 404}, {"Staff", 404}, {"Nothing", 404}, {"Hello", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    gWorld.ran.clear();
    const std::string suffix = OpenSession();
    const Reply reply = Get(std::string("/Q7Method/") + c.method + Page(suffix, 0));
    EXPECT_EQ(reply.status, c.status) << reply.head;
    EXPECT_EQ(gWorld.ran.empty(), c.status != 200);
    // A refused request ends its session.
    EXPECT_EQ(FindSessionByKey(KeyOf(suffix)) != nullptr ||
                  !PassUntil([&] { return FindSessionByKey(KeyOf(suffix)) == nullptr; }),
              c.status == 200);
  }
}

TEST_F(WebSessionTest, ASecondRequestWaitsWhileTheFirstHoldsTheSession) {
  const std::string suffix = OpenSession();
  gWorld.holdMethod = 1;
  const int first = Send("GET /Q7Method/Hello/a" + Page(suffix, 0) + " HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(PassUntil([] { return gWorld.ran.size() == 1; }));
  // The second counts 1: the first moved the counter.
  const int second = Send("GET /Q7Method/Hello/b" + Page(suffix, 1) + " HTTP/1.0\r\n\r\n");
  for (int i = 0; i < 200; ++i) Pass();
  EXPECT_EQ(gWorld.ran, (std::vector<std::string>{"1:/a"}));
  gWorld.holdMethod = 0;
  Reply a, b;
  ASSERT_TRUE(Read(first, &a));
  ASSERT_TRUE(Read(second, &b));
  EXPECT_EQ(gWorld.ran, (std::vector<std::string>{"1:/a", "1:/b"}));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(b.status, 200);
}

TEST_F(WebSessionTest, ASecondRequestGivesUpAfter18000TicksWithPage51) {
  const std::string suffix = OpenSession();
  gWorld.holdMethod = 1;
  const int first = Send("GET /Q7Method/Hello/a" + Page(suffix, 0) + " HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(PassUntil([] { return gWorld.ran.size() == 1; }));
  const int second = Send("GET /Q7Method/Hello/b" + Page(suffix, 1) + " HTTP/1.0\r\n\r\n");
  for (int i = 0; i < 50; ++i) Pass();
  clock_.AdvanceTicks(17990);
  for (int i = 0; i < 50; ++i) Pass();
  EXPECT_EQ(gWorld.ran.size(), 1u);
  clock_.AdvanceTicks(20);
  Reply b;
  ASSERT_TRUE(Read(second, &b));
  EXPECT_EQ(b.status, 500);
  EXPECT_EQ(b.body, StatusPageText(kSessionLostPage));
  gWorld.holdMethod = 0;
  Reply a;
  ASSERT_TRUE(Read(first, &a));
  EXPECT_EQ(gWorld.ran, (std::vector<std::string>{"1:/a"}));
}

TEST_F(WebSessionTest, ASessionLeftAloneEndsAtItsTimeOut) {
  const std::string suffix = OpenSession();
  const WebSession* s = FindSessionByKey(KeyOf(suffix));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->timeoutTicks, 18000);
  clock_.AdvanceTicks(17990);
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_EQ(CountLiveSessions(), 1);
  clock_.AdvanceTicks(20);
  ASSERT_TRUE(PassUntil([] { return CountLiveSessions() == 0; }));
  // Its URLs now open a new session at its home instead.
  const Reply again = Get("/Q7Method/Hello" + Page(suffix, 0));
  EXPECT_EQ(again.status, 302);
  EXPECT_EQ(again.Field("Location").rfind("/Q7Home/%23%23", 0), 0u);
  EXPECT_EQ(gWorld.starts, 2);
  EXPECT_TRUE(gWorld.ran.empty());
}

TEST_F(WebSessionTest, ARefusedStartAnswers401AndTheSessionIsForgotten) {
  gWorld.acceptStart = false;
  const Reply refused = Get("/Q7Method/Hello");
  EXPECT_EQ(refused.status, 401) << refused.head;
  EXPECT_EQ(refused.Field("WWW-Authenticate").rfind("Basic realm=", 0), 0u) << refused.head;
  ASSERT_TRUE(PassUntil([] { return CountLiveSessions() == 0; }));
  EXPECT_TRUE(gWorld.ran.empty());
}

TEST_F(WebSessionTest, AnActionUrlLeavesTheSessionAndQ7ProcessClosesIt) {
  std::string suffix = OpenSession();
  const Reply action = Get("/Q7ACTION/Other/x" + Page(suffix, 0));
  EXPECT_EQ(action.status, 302);
  EXPECT_EQ(action.Field("Location"), "/Q7ACTION/Other/x");
  ASSERT_TRUE(PassUntil([] { return CountLiveSessions() == 0; }));

  suffix = OpenSession();
  const Reply closed = Get("/Q7Process" + Page(suffix, 0));
  EXPECT_EQ(closed.status, 200);
  EXPECT_EQ(closed.body, "<HTML>\r\n<BODY onload=\"window.close();\">\r\n</BODY>\r\n</HTML>\r\n");
  EXPECT_EQ(closed.Field("Pragma"), "no-cache");
  ASSERT_TRUE(PassUntil([] { return CountLiveSessions() == 0; }));
}

TEST_F(WebSessionTest, APostedFormReachesProcessVariablesAndRunsTheMethod) {
  const std::string suffix = OpenSession();
  const Reply posted =
      Post("/Q7Method/Hello" + Page(suffix, 0),
           "vName=Smith&my.name=x&Q7var.v=2&%3C%3Eshared=1&Q7radio.r=r2&bad-name.x=3\r\n");
  EXPECT_EQ(posted.status, 200) << posted.head;
  EXPECT_EQ(gWorld.ran, (std::vector<std::string>{"1:"}));
  // The prefixed names of form pages mean nothing without a form; "<>" goes
  // to the variables' own check, which refuses everything but process
  // variables.
  EXPECT_EQ(gWorld.assigned,
            (std::vector<std::string>{"vName=Smith", "my_name=x", "<>shared=1", "bad-name_x=3"}));
}

TEST_F(WebSessionTest, AForgedKeyGetsANewSessionNeverTheOneItGuessed) {
  const std::string suffix = OpenSession();
  const SInt32 key = KeyOf(suffix);
  const Reply forged = Get("/Q7Method/Hello/%23%23" + std::to_string(key ^ 0x1234) + ".0");
  // A session of its own, sent to its home; the guessed one saw nothing.
  EXPECT_EQ(forged.status, 302);
  EXPECT_EQ(forged.Field("Location").rfind("/Q7Home/%23%23", 0), 0u);
  EXPECT_NE(forged.Field("Location").find("/%23%23" + std::to_string(key) + "."), 7u);
  EXPECT_TRUE(gWorld.ran.empty());
  EXPECT_EQ(FindSessionByKey(key)->pageCounter, 0);
  EXPECT_EQ(CountLiveSessions(), 2);
}

TEST_F(WebSessionTest, ASessionAnswersOnlyTheAddressThatOpenedIt) {
  const std::string suffix = OpenSession();
  const Reply other = Get("/Q7Method/Hello" + Page(suffix, 0), 0x7F000002);
  EXPECT_EQ(other.status, 403);
  EXPECT_TRUE(gWorld.ran.empty());
  // The opener is still served.
  const Reply own = Get("/Q7Method/Hello" + Page(suffix, 0));
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(gWorld.ran.size(), 1u);
}

TEST_F(WebSessionTest, AFormWaitsForItsAnswerWhileMethodsRunAndItsPageIsAsked) {
  const std::string suffix = OpenSession();
  gWorld.showForm = 1;
  // Hello shows a form: the reply is the form's page, rendered by the
  // session into this connection's reply.
  Reply shown = Get("/Q7Method/Hello/1" + Page(suffix, 0));
  EXPECT_EQ(shown.status, 200) << shown.head;
  EXPECT_EQ(shown.body, "<form>1</form>");
  // A method handed over while the form waits runs, and the form still
  // waits: its page is sent again.
  shown = Get("/Q7Method/Hello/2" + Page(suffix, 1));
  EXPECT_EQ(shown.body, "<form>2</form>");
  EXPECT_EQ(gWorld.ran, (std::vector<std::string>{"1:/1", "1:/2"}));
  EXPECT_TRUE(gWorld.answers.empty());
  // The form's answer (command 3) ends the wait.
  const Reply answered = Post("/Q7dataentry" + Page(suffix, 2), "OK=1");
  EXPECT_EQ(answered.status, 200) << answered.head;
  ASSERT_TRUE(PassUntil([] { return !gWorld.answers.empty(); }));
  EXPECT_EQ(gWorld.answers, (std::vector<SInt16>{kSessionFormAnswer}));
  // The form is gone: the session's own page again.
  EXPECT_EQ(Get("/Q7Home" + Page(suffix, 3)).body, "<p>home.html</p>");
}

// The image-map clicks "Q7map" hands to the shown form's area.
struct AreaClick {
  std::string name;
  UInt8 scope;
  SInt16 h, v;
};
std::vector<AreaClick> gAreaClicks;
bool RecordAreaClick(ConstStr255Param name, UInt8 scope, SInt16 h, SInt16 v, UInt32) {
  gAreaClicks.push_back(
      AreaClick{std::string(reinterpret_cast<const char*>(name + 1), name[0]), scope, h, v});
  return true;
}

// A click in a plug-in area of the shown form ("Q7map", as the area's image
// map links it) reaches the area with the point the browser appended, and
// the form's page goes out again; a link followed without a point clicks
// nothing.
TEST_F(WebSessionTest, AnImageMapClickInTheShownFormReachesItsAreaAndThePageGoesOutAgain) {
  const std::string suffix = OpenSession();
  gWorld.showForm = 1;
  EXPECT_EQ(Get("/Q7Method/Hello" + Page(suffix, 0)).body, "<form>1</form>");
  gAreaClicks.clear();
  SessionPictures().clickArea = RecordAreaClick;
  const Reply clicked = Get("/Q7map/Q7Var.vArea/5123" + Page(suffix, 1) + "/?30,40");
  EXPECT_EQ(clicked.status, 200) << clicked.head;
  EXPECT_EQ(clicked.body, "<form>2</form>");
  ASSERT_EQ(gAreaClicks.size(), 1u);
  EXPECT_EQ(gAreaClicks[0].name, "vArea");
  EXPECT_EQ(gAreaClicks[0].scope, 1);
  EXPECT_EQ(gAreaClicks[0].h, 30);
  EXPECT_EQ(gAreaClicks[0].v, 40);
  EXPECT_EQ(Get("/Q7map/Q7Var-gArea/5123" + Page(suffix, 1) + "/").body, "<form>3</form>");
  EXPECT_EQ(gAreaClicks.size(), 1u);
  SessionPictures() = SessionPictureHooks{};
}

TEST_F(WebSessionTest, AFormLeftWaitingPastTheTimeOutEndsItsSession) {
  const std::string suffix = OpenSession();
  gWorld.showForm = 1;
  EXPECT_EQ(Get("/Q7Method/Hello" + Page(suffix, 0)).body, "<form>1</form>");
  clock_.AdvanceTicks(18001);
  ASSERT_TRUE(PassUntil([] { return CountLiveSessions() == 0; }));
  EXPECT_EQ(gWorld.answers, (std::vector<SInt16>{0}));
  EXPECT_EQ(gWorld.okAfterForm, (std::vector<SInt32>{0})) << "the form ends with OK 0";
}

// A web process may show forms as pages while it serves a request, but a
// SOAP call has no browser to show one to: it runs with both flags clear,
// and they are back for the next request.
std::string gSoapFlags;
SInt16 RecordSoapFlags(WebTaskFields& web, const std::string&, OSErr*) {
  if (const shell::taskuser* self = shell::CurrentProcessRecord())
    gSoapFlags += std::to_string(self->dialogsAllowed) + std::to_string(self->interfaceFlag);
  const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
  (void)PutBufferBytes(&web.reply, reply.data(), SInt32(reply.size()));
  return 0;
}

TEST_F(WebSessionTest, ASoapCallRunsWithoutDialogsInAWebProcessThatAllowsThem) {
  gSoapFlags.clear();
  CurrentWebDispatchSeams().handleSoapRequest = RecordSoapFlags;
  const Reply soap = Post("/Q7SOAP", "<Envelope/>");
  EXPECT_EQ(soap.status, 200) << soap.head;
  EXPECT_EQ(gSoapFlags, "00");
  // A session's method on the next request runs with both set.
  const std::string suffix = OpenSession();
  EXPECT_EQ(Get("/Q7Method/Hello" + Page(suffix, 0)).status, 200);
  EXPECT_EQ(gWorld.dialogFlags, "11");
}

// A dialog opened by a method that runs for a request without a session
// goes out once as the request's reply; the wait ends at once with the
// abort code -1000, as does any form wait outside a session.
TEST_F(WebSessionTest, AFormWaitWithoutASessionSendsADialogOnceAndAborts) {
  struct Case {
    const char* what;
    bool dialog;
    int rendered;
  };
  const Case cases[] = {{"a dialog", true, 1}, {"a table form", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gWorld.rendered = 0;
    static bool dialog;
    static SInt16 answer, error;
    static std::string reply;
    dialog = c.dialog;
    ASSERT_TRUE(RunInProcess([] {
      WebTaskFields* own = CurrentWebFields();
      ASSERT_NE(own, nullptr);
      own->nonContextual = 1;
      static int form;
      answer = WaitWebFormAnswer(&form, dialog);
      error = shell::LanguageErrorCode();
      reply.assign(reinterpret_cast<const char*>(LockBufferData(&own->reply)),
                   size_t(GetBufferLength(&own->reply)));
      shell::LanguageErrorCode() = 0;
      ReleaseWebFields(shell::CurrentProcessRecord());
    }));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(error, kWebWaitAborted);
    EXPECT_EQ(gWorld.rendered, c.rendered);
    EXPECT_EQ(reply.find("<form>1</form>") != std::string::npos, c.dialog) << reply;
  }
}

// Two windows of one session ask for the shown form's page at once: the
// second waits until the session has rendered the first and gets a
// rendering of its own.
TEST_F(WebSessionTest, TwoWindowsAskingForTheFormAtOnceEachGetTheirOwnPage) {
  const std::string suffix = OpenSession();
  gWorld.showForm = 1;
  EXPECT_EQ(Get("/Q7Method/Hello" + Page(suffix, 0)).body, "<form>1</form>");
  const std::string request = "GET /" + Page(suffix, 1) + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
  const int first = Send(request);
  const int second = Send(request);
  Reply a, b;
  ASSERT_TRUE(Read(first, &a));
  ASSERT_TRUE(Read(second, &b));
  EXPECT_EQ(a.status, 200) << a.head;
  EXPECT_EQ(b.status, 200) << b.head;
  std::vector<std::string> bodies = {a.body, b.body};
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"<form>2</form>", "<form>3</form>"}));
  EXPECT_TRUE(gWorld.answers.empty()) << "the form still waits";
}

TEST_F(WebSessionTest, ARequestForASessionThatIsEndingGetsPage51) {
  const std::string suffix = OpenSession();
  WebSession* s = FindSessionByKey(KeyOf(suffix));
  ASSERT_NE(s, nullptr);
  s->ending = true;  // aborted, not yet woken
  const Reply lost = Get("/Q7Method/Hello" + Page(suffix, 0));
  EXPECT_EQ(lost.status, 500);
  EXPECT_EQ(lost.body, StatusPageText(kSessionLostPage));
  EXPECT_TRUE(gWorld.ran.empty());
}

TEST_F(WebSessionTest, AMethodThatSendsAPageWaitsUntilItWentOutServingMethodsMeanwhile) {
  const std::string suffix = OpenSession();
  gWorld.sendPage = 1;
  EXPECT_EQ(Get("/Q7Method/Hello/1" + Page(suffix, 0)).body, "<p>page.html</p>");
  // The page went out; the method still waits for the session's next work.
  EXPECT_EQ(gWorld.pageSent, 0);
  EXPECT_EQ(Get("/Q7Method/Hello/2" + Page(suffix, 1)).body, "<p>home.html</p>");
  EXPECT_EQ(gWorld.ran, (std::vector<std::string>{"1:/1", "1:/2"}));
  EXPECT_EQ(gWorld.pageSent, 1);
}

TEST_F(WebSessionTest, TheFirstKeywordOfTheTableDecidesASegmentNamingSeveral) {
  const std::string suffix = OpenSession();
  struct Case {
    const char* url;
    bool runs;
  } cases[] = {
      {"/Q7HomeQ7Method/Hello", false},  // Q7Home comes first
      {"/xQ7MethodQ7menu/Hello", true},  // Q7Method before Q7menu
      {"/q7method/Hello", true},         // any letter case
      {"/Q7Nothing/Hello", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    gWorld.ran.clear();
    const WebSession* s = FindSessionByKey(KeyOf(suffix));
    ASSERT_NE(s, nullptr);
    const Reply reply = Get(c.url + Page(suffix, s->pageCounter));
    EXPECT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(gWorld.ran.empty(), !c.runs);
  }
}

class WebSessionSettingsTest : public WebSessionTest {
  std::string Settings() override {
    return "web-max-sessions = 1\nweb-session-bind-address = no\n";
  }
};

TEST_F(WebSessionSettingsTest, PastTheMostSessionsPage56AndUnboundSessionsAnswerAnyAddress) {
  const std::string suffix = OpenSession();
  const Reply full = Get("/Q7Method/Hello");
  EXPECT_EQ(full.status, 503);
  EXPECT_EQ(full.body, StatusPageText(kNoRoomForSessionPage));
  EXPECT_EQ(CountLiveSessions(), 1);
  const Reply other = Get("/Q7Method/Hello" + Page(suffix, 0), 0x7F000002);
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(gWorld.ran.size(), 1u);
}

// A plug-in's filters, as C procedures: each answers by its script and
// records what it saw and whether it ran as the session it filters for.
struct FilterScript {
  enum Answer { kRewrite, kNull, kLength };
  Answer answer = kNull;
  std::string from, to;  // kRewrite: the first `from` becomes `to`
  SInt32 length = 0;     // kLength: the length answered with a real buffer
  std::vector<std::string> seen;
  int asSession = 0;        // calls with kind -3 and the session's token
  std::string dialogFlags;  // dialogsAllowed and interfaceFlag of each call
  std::vector<const char*> given;
};
FilterScript gRequestScript, gReplyScript;
std::vector<const char*> gReleased;
WebFilterHooks gInstalledFilters;

template <FilterScript* S>
char* ScriptedFilter(const char* bytes, SInt32 length, SInt32* newLength) {
  FilterScript& script = *S;
  std::string text(bytes, size_t(length));
  script.seen.push_back(text);
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self != nullptr)
    script.dialogFlags +=
        std::to_string(self->dialogsAllowed) + std::to_string(self->interfaceFlag);
  const WebSession* session = ServedSession();
  const shell::taskuser* owner =
      session != nullptr ? shell::GetContextAt(session->process) : nullptr;
  if (self != nullptr && owner != nullptr && self->kind == -3 && self->securityToken != nullptr &&
      self->securityToken == owner->securityToken)
    ++script.asSession;
  if (script.answer == FilterScript::kNull) return nullptr;
  if (script.answer == FilterScript::kRewrite) {
    const size_t at = text.find(script.from);
    if (at != std::string::npos) text.replace(at, script.from.size(), script.to);
  }
  char* out = new char[text.size()];
  std::memcpy(out, text.data(), text.size());
  *newLength = script.answer == FilterScript::kLength ? script.length : SInt32(text.size());
  script.given.push_back(out);
  return out;
}

void ReleaseFiltered(char* bytes) {
  gReleased.push_back(bytes);
  delete[] bytes;
}

class WebFilterTest : public WebSessionTest {
 protected:
  void SetUp() override {
    WebSessionTest::SetUp();
    gRequestScript = FilterScript{};
    gReplyScript = FilterScript{};
    gReleased.clear();
    gInstalledFilters = WebFilterHooks{};
    gInstalledFilters.release = ReleaseFiltered;
    CurrentWebFilterSeams().current = [] { return gInstalledFilters; };
  }
  void TearDown() override {
    CurrentWebFilterSeams() = WebFilterSeams{};
    ResetWebCharacterSets();
    WebSessionTest::TearDown();
  }
  // Every buffer a filter gave went back to the release call, once.
  static void ExpectAllReleased() {
    std::vector<const char*> given = gRequestScript.given;
    given.insert(given.end(), gReplyScript.given.begin(), gReplyScript.given.end());
    EXPECT_EQ(gReleased, given);
  }
};

TEST_F(WebFilterTest, TheRequestFilterRunsAsTheSessionAndWhatItAnswersIsTheRequest) {
  const std::string suffix = OpenSession();
  gInstalledFilters.requestFilter = ScriptedFilter<&gRequestScript>;
  const SInt32 beyondLimit = SInt32(CurrentWebSettings().MaxBodyBytes() + 1);
  struct Case {
    const char* name;
    FilterScript::Answer answer;
    SInt32 length;
    const char* to;
    int status;
    std::vector<std::string> ran;
  } cases[] = {
      {"other bytes replace the request", FilterScript::kRewrite, 0, "/Hello/b/", 200, {"1:/b"}},
      {"null leaves it", FilterScript::kNull, 0, "", 200, {"1:/a"}},
      {"a negative length is not believed", FilterScript::kLength, -1, "", 200, {"1:/a"}},
      {"nor one past the body limit", FilterScript::kLength, beyondLimit, "", 200, {"1:/a"}},
      {"bytes that are no request refuse it", FilterScript::kRewrite, 0, "\r\n", 500, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gWorld.ran.clear();
    gRequestScript.seen.clear();
    gRequestScript.asSession = 0;
    gRequestScript.answer = c.answer;
    gRequestScript.length = c.length;
    gRequestScript.from = "/Hello/a/";
    gRequestScript.to = c.to;
    const WebSession* s = FindSessionByKey(KeyOf(suffix));
    ASSERT_NE(s, nullptr);
    const std::string url = "/Q7Method/Hello/a" + Page(suffix, s->pageCounter);
    const Reply reply = Get(url);
    EXPECT_EQ(reply.status, c.status) << reply.head;
    EXPECT_EQ(gWorld.ran, c.ran);
    ASSERT_EQ(gRequestScript.seen.size(), 1u);
    EXPECT_EQ(gRequestScript.seen[0].rfind("GET " + url + " HTTP/1.0\r\n", 0), 0u)
        << gRequestScript.seen[0];
    EXPECT_EQ(gRequestScript.asSession, 1);
    // A filter never shows a form, in a web process that otherwise may.
    EXPECT_EQ(gRequestScript.dialogFlags, "00");
    gRequestScript.dialogFlags.clear();
  }
  ExpectAllReleased();
  EXPECT_EQ(gReleased.size(), 4u);
}

TEST_F(WebFilterTest, TheReplyFilterSeesTheConvertedHeadUnlessRawAndItsBytesGoOut) {
  // The browser's set writes "Q" as "q": what the filter saw and what went
  // out show on which side of the conversion it ran.
  WebCharacterSetState& sets = WebCharacterSets();
  sets.charSet = 5;
  for (int i = 0; i < 256; ++i) sets.outgoing[size_t(i)] = sets.incoming[size_t(i)] = UInt8(i);
  sets.outgoing['Q'] = 'q';
  gInstalledFilters.replyFilter = ScriptedFilter<&gReplyScript>;
  struct Case {
    bool raw;
    FilterScript::Answer answer;
    const char* seenServer;  // the start of the Server field the filter got
    const char* sentField;   // "X-Filter" in the reply; empty: none
  } cases[] = {
      {false, FilterScript::kRewrite, "q7_", "Q"},
      {true, FilterScript::kRewrite, "Q7_", "q"},
      {false, FilterScript::kNull, "q7_", ""},
      {true, FilterScript::kLength, "Q7_", ""},
  };
  const std::string suffix = OpenSession();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw << ", answer " << c.answer);
    gInstalledFilters.raw = c.raw;
    gReplyScript.seen.clear();
    gReplyScript.asSession = 0;
    gReplyScript.answer = c.answer;
    gReplyScript.length = -1;
    gReplyScript.from = "\r\n\r\n";
    gReplyScript.to = "\r\nX-Filter: Q\r\n\r\n";
    const Reply page = Get("/Q7Home" + Page(suffix, FindSessionByKey(KeyOf(suffix))->pageCounter));
    EXPECT_EQ(page.status, 200) << page.head;
    EXPECT_EQ(page.body, "<p>home.html</p>");
    // The head is converted whatever the filter did.
    EXPECT_EQ(page.Field("Server").rfind("q7_", 0), 0u) << page.head;
    EXPECT_EQ(page.Field("X-Filter"), c.sentField) << page.head;
    ASSERT_EQ(gReplyScript.seen.size(), 1u);
    EXPECT_NE(gReplyScript.seen[0].find(std::string("\r\nServer: ") + c.seenServer),
              std::string::npos)
        << gReplyScript.seen[0];
    EXPECT_EQ(gReplyScript.asSession, 1);
  }
  // A head-only reply of a session: the redirect that opens one.
  gInstalledFilters.raw = false;
  gReplyScript.answer = FilterScript::kRewrite;
  const Reply opened = Get("/Q7Method/Hello");
  EXPECT_EQ(opened.status, 302) << opened.head;
  EXPECT_EQ(opened.Field("Location").rfind("/q7Method/Hello/%23%23", 0), 0u) << opened.head;
  EXPECT_EQ(opened.Field("X-Filter"), "Q") << opened.head;
  ExpectAllReleased();
  EXPECT_EQ(gReleased.size(), 4u);
}

TEST_F(WebFilterTest, RequestsOfNoSessionAreNeverFiltered) {
  gInstalledFilters.requestFilter = ScriptedFilter<&gRequestScript>;
  gInstalledFilters.replyFilter = ScriptedFilter<&gReplyScript>;
  gRequestScript.answer = gReplyScript.answer = FilterScript::kRewrite;
  const std::string suffix = OpenSession();
  gRequestScript.seen.clear();
  gReplyScript.seen.clear();
  // Non-contextual URLs, though they carry the session's suffix: a CGI
  // script's, and a page while the server serves pages non-contextually.
  (void)Get("/cgi-bin/script" + Page(suffix, 1));
  CurrentWebSettings().nonContextual = 1;
  // No such file: its status page goes out through the reply path.
  const Reply page = Get("/page.html" + Page(suffix, 1));
  EXPECT_EQ(page.status, 404) << page.head;
  EXPECT_EQ(gRequestScript.seen, std::vector<std::string>{});
  EXPECT_EQ(gReplyScript.seen, std::vector<std::string>{});
  ExpectAllReleased();
}

}  // namespace
}  // namespace server

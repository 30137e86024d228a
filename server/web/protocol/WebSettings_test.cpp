// The web settings: a database without web preferences, the clamps, the
// settings that keep the value in force, the character tables, writing
// back, and the settings file's keys over the database.
#include "server/web/protocol/WebSettings.h"

#include <fstream>

#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/PreferenceSettingsTestSupport.h"
#include "platform/Log.h"
#include "server/clients/LoopbackComponent.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/ResetForTests.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

// These tests share program-wide state: the settings record, the settings file's keys, the log
// sink and the places the record is published to. The fixture puts all of these back around each
// test, so a test can store preferences and keys, call ReadWebSettings and compare the record
// without seeing what an earlier test left.
class WebSettingsTest : public prefsettingstest::PreferenceSettingsTest {
 protected:
  void SetUp() override {
    PreferenceSettingsTest::SetUp();
    ResetWebSettings();
    shell::ResetServerSettingsForTests();
    // The sink captures the fixture itself, so it must not outlive the test; TearDown takes it out
    // before anything else.
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view m) { log_ += m, log_ += '\n'; });
  }
  // Resetting the record is not enough, because ReadWebSettings also publishes into the request
  // settings, the character sets and the database parameters. Each of those is put back here,
  // before the base class ends its own part.
  void TearDown() override {
    platform::SetLogSink(nullptr);
    shell::ResetServerSettingsForTests();
    ResetWebSettings();
    CurrentWebRequestSettings() = WebRequestSettings{};
    ResetWebCharacterSets();
    DatabaseParameters() = DatabaseParameterState{};
    PreferenceSettingsTest::TearDown();
  }
  // ASSERT needs a function without a result, and its failure leaves only this helper: the calling
  // test runs on with the preference unset.
  static void Store(ResType type, SInt16 id, SInt32 value) {
    ASSERT_EQ(WritePrefLong(type, id, value), noErr);
  }
  // Messages are only appended, one per line, so a later check in the same test still finds what
  // an earlier read logged.
  std::string log_;
};

// With one value in every byte, any byte looked up tells which stored table it came from.
std::vector<UInt8> FilledTable(UInt8 value, size_t n) { return std::vector<UInt8>(n, value); }

TEST_F(WebSettingsTest, ADatabaseWithoutWebPreferencesGetsTheDefaults) {
  OpenShippedResources();
  // The answer is the HTTPS flag, 1 here because no 'eSSL' preference is stored.
  EXPECT_EQ(ReadWebSettings(), 1);
  const WebSettings& s = CurrentWebSettings();
  EXPECT_EQ(s.WebVars, 1);  // comment tags
  EXPECT_EQ(s.WebHomePage, "index.html");
  EXPECT_EQ(s.WebCache, 524288);
  EXPECT_EQ(s.bAllowWebCache, 0);
  EXPECT_EQ(s.vSoapAllow, 1);
  EXPECT_EQ(s.vSoapServiceName, "A_WebService");
  EXPECT_EQ(s.vSoapPrefix, "proxy_");
  EXPECT_EQ(s.vSoapNamespace, "http://q7server.invalid/ns/soap");
  EXPECT_EQ(s.WebMaxTasks, 100);
  EXPECT_EQ(s.maxIdleProcesses, 10);
  EXPECT_EQ(s.minIdleProcesses, 0);
  // The record's own default is an empty path; the name comes from the shipped text list, so this
  // needs the resources opened above.
  EXPECT_EQ(s.WebPath, "WebFolder");  // 'STR#' 401 item 30
  EXPECT_EQ(s.pageLife, 18000);
  EXPECT_EQ(s.maxRequest, 0x7FFFFFFF);
  EXPECT_EQ(s.WebLog, 0);
  EXPECT_EQ(s.listenAddress, 0u);
  EXPECT_EQ(s.WebGenUser, 1);
  EXPECT_EQ(s.nonContextual, 1);
  // The test runs with LC_ALL=C: the Western set, so no extended characters.
  EXPECT_EQ(s.WebCharSet, 0);
  EXPECT_EQ(s.WebExtChars, 0);
  // The server's own start-up values.
  EXPECT_EQ(s.WebUseKeepAlive, 1);
  EXPECT_EQ(s.WebKAMax, 100);
  EXPECT_EQ(s.WebKATimeout, 15);
  EXPECT_EQ(s.WebPriority, 4);
  EXPECT_EQ(s.sslport, 443);
  // The smaller limit counts: 'rmax' is 0x7FFFFFFF, while web-max-body is unset and keeps 32 *
  // 1,048,576 = 33,554,432 bytes.
  EXPECT_EQ(s.MaxBodyBytes(), 32 << 20);
  // The shipped 'MapC' halves: Mac Roman e-acute (142) is Latin 0xE9.
  EXPECT_EQ(s.outgoing[142], 0xE9);
  // The two tables must be inverses for this letter: 142 goes out as 0xE9 and 0xE9 comes back as
  // 142.
  EXPECT_EQ(s.incoming[0xE9], 142);
  // Bytes below 128 lie outside the 'MapC' halves, so for this character set they keep their
  // identity.
  EXPECT_EQ(s.outgoing['a'], 'a');
}

// Each row goes through the clamp twice, once from stored preferences and once from the record.
// For {20, 30, 25}, 20 is within 10 to 32,000, 30 is lowered to 20, and then 25 is lowered to 20.
// For {20, 15, 25}, 15 is not above 20, so the fewest idle is not looked at and stays 25, above
// both others.
TEST_F(WebSettingsTest, TheProcessCountsAreClampedWhenReadAndWhenWritten) {
  struct Case {
    SInt32 most, mostIdle, fewestIdle;
    SInt32 wantMost, wantMostIdle, wantFewestIdle;
  } cases[] = {
      {5, 10, 0, 10, 10, 0},         // raised to 10
      {50000, 10, 0, 32000, 10, 0},  // lowered to 32,000
      {20, 30, 5, 20, 20, 5},        // the idle maximum follows, the minimum is below
      {20, 30, 25, 20, 20, 20},      // both follow
      {20, 15, 25, 20, 15, 25},      // the maximum is not below: nothing moves
      {100, 10, 0, 100, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.most);
    Store('wprs', -3, c.most);
    Store('wprs', -2, c.mostIdle);
    Store('wprs', -1, c.fewestIdle);
    ReadWebSettings();
    WebSettings& s = CurrentWebSettings();
    EXPECT_EQ(s.WebMaxTasks, c.wantMost);
    EXPECT_EQ(s.maxIdleProcesses, c.wantMostIdle);
    EXPECT_EQ(s.minIdleProcesses, c.wantFewestIdle);
    // Writing clamps the same way.
    s.WebMaxTasks = c.most;
    // The read has already clamped the record, so the raw counts are put back; otherwise the write
    // would receive values that need no clamping and prove nothing.
    s.maxIdleProcesses = c.mostIdle;
    s.minIdleProcesses = c.fewestIdle;
    ASSERT_EQ(WriteWebSettings(), noErr);
    // The fallback 0 cannot pass for a stored count here, since the clamped maximum is at least
    // 10.
    EXPECT_EQ(ReadPrefLong('wprs', -3, 0), c.wantMost);
    EXPECT_EQ(ReadPrefLong('wprs', -2, 0), c.wantMostIdle);
    EXPECT_EQ(ReadPrefLong('wprs', -1, 0), c.wantFewestIdle);
  }
}

// The sign is dropped before the limit applies: 'keMR' -2 becomes 2 and is raised to 3, -150
// becomes 150, and 'wePR' -7 becomes 7 and is lowered to 4. A priority of 0 is kept, as only its
// upper end is limited.
TEST_F(WebSettingsTest, KeepAliveAndPriorityTakeMagnitudesAndKeepTheValueInForce) {
  struct Case {
    ResType type;
    SInt32 stored;
    SInt32 want;
  } cases[] = {
      {'keMR', 1, 3},  {'keMR', -2, 3}, {'keMR', -150, 150}, {'keMR', 7, 7},
      {'wePR', -7, 4}, {'wePR', -2, 2}, {'wePR', 0, 0},      {'wePR', 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(c.type, -1, c.stored);
    ReadWebSettings();
    const WebSettings& s = CurrentWebSettings();
    // One table of cases serves both settings; the preference type picks the field to compare.
    EXPECT_EQ(c.type == 'keMR' ? s.WebKAMax : s.WebPriority, c.want);
  }
  // Without a preference the value in force stays (it is not the default).
  ResetWebSettings();
  // This refers to the one record in force, so the values set here are what ReadWebSettings finds,
  // and its results show through the same name.
  WebSettings& s = CurrentWebSettings();
  // The values differ from the defaults 100, 15, 1 and 443, so a read that fell back to the
  // defaults would be noticed.
  s.WebKAMax = 42;
  s.WebKATimeout = 7;
  s.WebUseKeepAlive = 0;
  s.sslport = 8443;
  // The rows above stored these two types. They have to go, or the read would take the last stored
  // values instead of keeping 42 and 2.
  RemovePseudoResourceById('keMR', -1, true);
  RemovePseudoResourceById('wePR', -1, true);
  s.WebPriority = 2;
  ReadWebSettings();
  EXPECT_EQ(s.WebKAMax, 42);
  EXPECT_EQ(s.WebKATimeout, 7);
  EXPECT_EQ(s.WebUseKeepAlive, 0);
  EXPECT_EQ(s.sslport, 8443);
  EXPECT_EQ(s.WebPriority, 2);
}

// Converter numbers without a web set of their own, such as 3 and 11, and those outside the range,
// such as -1 and 17, give set 0. Numbers 9 and 10 share set 6, so the mapping cannot be reversed.
TEST_F(WebSettingsTest, TheDefaultCharacterSetFollowsTheSystemsConverter) {
  struct Case {
    SInt32 system, web;
  } cases[] = {{0, 0}, {1, 1}, {2, 2},  {3, 0},  {4, 3},   {5, 8},  {6, 10}, {7, 9},
               {8, 7}, {9, 6}, {10, 6}, {11, 0}, {16, 11}, {-1, 0}, {17, 0}};
  for (const Case& c : cases) EXPECT_EQ(DefaultWebCharSet(c.system), c.web) << c.system;
  // A stored set above 0 turns the extended characters on unless 'xchr' says.
  Store('cset', -1, 6);
  ReadWebSettings();
  EXPECT_EQ(CurrentWebSettings().WebExtChars, 1);
  // A stored 0 is not the same as no preference: it turns the extended characters off although the
  // set is still 6.
  Store('xchr', -1, 0);
  ReadWebSettings();
  EXPECT_EQ(CurrentWebSettings().WebExtChars, 0);
}

// Every source has its own fill value, so a row shows which one won: 0x11 and 0x22 for the
// application's halves, 0x44 and 0x55 for set 4, 0x66 and 0x77 for the fallback pair. The ids step
// down by two for each code: -16 and -17 belong to 4, -32 and -33 to 12. Code 20000 would need ids
// near -40,000, below the 16-bit limit of -32,768, and so takes the fallback.
TEST_F(WebSettingsTest, CharacterTablesComeFromMapCThenFromTheDatabaseForSet4AndAbove11) {
  OpenEmptyApplication();
  // A half holds 128 bytes for the characters 128 to 255, so character 200 takes its entry 72.
  Add('MapC', 128, FilledTable(0x11, 128));
  Add('MapC', 129, FilledTable(0x22, 128));
  ASSERT_EQ(WritePrefResource('Webf', -16, FilledTable(0x44, 256).data(), 256, true),
            noErr);  // 4 in
  ASSERT_EQ(WritePrefResource('Webf', -17, FilledTable(0x55, 256).data(), 256, true),
            noErr);  // 4 out
  ASSERT_EQ(WritePrefResource('Webf', -1, FilledTable(0x66, 256).data(), 256, true), noErr);
  ASSERT_EQ(WritePrefResource('Webf', -2, FilledTable(0x77, 256).data(), 256, true), noErr);
  struct Case {
    SInt32 code;
    UInt8 lowIn, highIn, lowOut, highOut;  // bytes 'A' and 200 of each table
  } cases[] = {
      {6, 'A', 0x11, 'A', 0x22},                                     // the application's halves
      {11, 'A', 0x11, 'A', 0x22},      {4, 0x44, 0x44, 0x55, 0x55},  // the set's own tables
      {12, 0x66, 0x66, 0x77, 0x77},     // none of its own: 'Webf' -1 and -2
      {20000, 0x66, 0x66, 0x77, 0x77},  // ids past 16 bits: the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh record for each row keeps one row's tables from showing in the next; the record in
    // force is not touched.
    WebSettings s;
    LoadWebCharTables(c.code, &s);
    EXPECT_EQ(s.incoming['A'], c.lowIn);
    EXPECT_EQ(s.incoming[200], c.highIn);
    EXPECT_EQ(s.outgoing['A'], c.lowOut);
    EXPECT_EQ(s.outgoing[200], c.highOut);
  }
  // Without 'MapC' both tables are the identity.
  platform::CloseAllResFiles();
  WebSettings s;
  // Code 6 never consults 'Webf', so the preferences stored above cannot stand in for the closed
  // application's halves.
  LoadWebCharTables(6, &s);
  EXPECT_EQ(s.incoming[200], 200);
  EXPECT_EQ(s.outgoing[200], 200);
}

// The fields set here are given values other than their defaults and inside their limits, so each
// must come back exactly and none can match by default. The three process counts are left alone,
// as they have their own test.
TEST_F(WebSettingsTest, WrittenSettingsReadBackTheSameButTheHttpsFlagIsNotWritten) {
  WebSettings& s = CurrentWebSettings();
  s.pageLife = 600;
  // A code above 11 is needed for the tables to come back: a set such as 6 would rebuild them from
  // 'MapC' and ignore the stored ones.
  s.WebCharSet = 12;
  s.WebExtChars = 1;
  s.WebCookies = 0;
  s.WebPath = "site";
  s.WebVars = 0;
  s.WebCache = 100000;
  s.bAllowWebCache = 1;
  s.WebRemoveSlash = 1;
  s.WebHomePage = "home.htm";
  s.WebQsevenPass = 1;
  s.WebDvPass = 1;
  s.WebGenUser = 3;
  s.sslport = 8443;
  s.WebUseKeepAlive = 0;
  s.WebKAMax = 20;
  s.WebKATimeout = 9;
  s.WebPriority = 2;
  s.WebJSControl = 1;
  s.nonContextual = 0;
  s.WebLog = 1;
  s.listenAddress = 0x7F000001;
  s.maxRequest = 65536;
  s.vSoapAllow = 0;
  s.vSoapServiceName = "Service";
  s.vSoapNamespace = "urn:x";
  s.vSoapPrefix = "p_";
  s.WebAllowQ7Connect = 1;
  // Had the write stored this 0, the check below would read 0 instead of its fallback 77.
  s.WebSSL = 0;
  s.incoming.fill(0x31);
  s.outgoing.fill(0x32);
  // This is a copy, not a reference, because the record behind s is reset before the comparison.
  const WebSettings written = s;
  ASSERT_EQ(WriteWebSettings(), noErr);
  EXPECT_EQ(ReadPrefLong('eSSL', -1, 77), 77);
  // The tables went under the ids of set 12, and the address in its order.
  EXPECT_EQ(StructureBytes('Webf', -32), FilledTable(0x31, 256));
  EXPECT_EQ(StructureBytes('Webf', -33), FilledTable(0x32, 256));
  // The address is kept in host order in the record and stored with its highest byte first, so
  // 0x7F000001 becomes 127, 0, 0, 1.
  EXPECT_EQ(StructureBytes('webl', -1), (std::vector<UInt8>{0x7F, 0, 0, 1}));

  // Without this reset the settings that keep the value in force, such as the keep-alive ones and
  // the secure port, would match even if they had never been written.
  ResetWebSettings();
  EXPECT_EQ(ReadWebSettings(), 1);  // 'eSSL' absent
  const WebSettings& r = CurrentWebSettings();
  EXPECT_EQ(r.pageLife, written.pageLife);
  EXPECT_EQ(r.WebCharSet, written.WebCharSet);
  EXPECT_EQ(r.WebExtChars, written.WebExtChars);
  EXPECT_EQ(r.WebCookies, written.WebCookies);
  EXPECT_EQ(r.WebPath, written.WebPath);
  EXPECT_EQ(r.WebVars, written.WebVars);
  EXPECT_EQ(r.WebCache, written.WebCache);
  EXPECT_EQ(r.bAllowWebCache, written.bAllowWebCache);
  EXPECT_EQ(r.WebRemoveSlash, written.WebRemoveSlash);
  EXPECT_EQ(r.WebHomePage, written.WebHomePage);
  EXPECT_EQ(r.WebQsevenPass, written.WebQsevenPass);
  EXPECT_EQ(r.WebDvPass, written.WebDvPass);
  EXPECT_EQ(r.WebGenUser, written.WebGenUser);
  EXPECT_EQ(r.sslport, written.sslport);
  EXPECT_EQ(r.WebUseKeepAlive, written.WebUseKeepAlive);
  EXPECT_EQ(r.WebKAMax, written.WebKAMax);
  EXPECT_EQ(r.WebKATimeout, written.WebKATimeout);
  EXPECT_EQ(r.WebPriority, written.WebPriority);
  EXPECT_EQ(r.WebJSControl, written.WebJSControl);
  EXPECT_EQ(r.nonContextual, written.nonContextual);
  EXPECT_EQ(r.WebLog, written.WebLog);
  EXPECT_EQ(r.listenAddress, written.listenAddress);
  EXPECT_EQ(r.maxRequest, written.maxRequest);
  EXPECT_EQ(r.vSoapAllow, written.vSoapAllow);
  EXPECT_EQ(r.vSoapServiceName, written.vSoapServiceName);
  EXPECT_EQ(r.vSoapNamespace, written.vSoapNamespace);
  EXPECT_EQ(r.vSoapPrefix, written.vSoapPrefix);
  EXPECT_EQ(r.WebAllowQ7Connect, written.WebAllowQ7Connect);
  EXPECT_EQ(r.incoming, written.incoming);
  EXPECT_EQ(r.outgoing, written.outgoing);
  EXPECT_EQ(r.MaxBodyBytes(), 65536);  // 'rmax' below web-max-body
}

// The record holds both sides: plain fields such as sslport keep the database's value, while
// functions such as SecurePort answer the file's key when it is set. The test checks the pairs,
// writes back, and then repeats the reading with an absolute folder and with values that are
// refused.
TEST_F(WebSettingsTest, TheSettingsFileWinsOverTheDatabaseWithoutBeingWrittenBack) {
  const UInt8 address[4] = {10, 0, 0, 1};
  ASSERT_EQ(WritePrefResource('webl', -1, address, 4, true), noErr);
  Store('sslP', -1, 1443);
  shell::SetServerSettingForTests("web", "off");
  // Port 0 is a valid value, distinct from -1 for unset, so ResolveWebPort must answer 0 and not
  // fall through to the database's 8080.
  shell::SetServerSettingForTests("web-port", "0");
  shell::SetServerSettingForTests("web-secure-port", "9443");
  shell::SetServerSettingForTests("web-listen-address", "127.0.0.1");
  shell::SetServerSettingForTests("web-max-body", "1000");
  shell::SetServerSettingForTests("web-credentials-over-tls", "yes");
  Store('wcgi', -1, 1);
  Store('wpgo', -1, 0);
  Str255 site = "\004Site";
  ASSERT_EQ(WritePrefString('path', -1, site), noErr);
  shell::SetServerSettingForTests("web-contextual", "yes");
  shell::SetServerSettingForTests("web-page-cache", "on");
  shell::SetServerSettingForTests("web-folder", "site/public");
  // The first byte is the length, 10. A hex escape takes in every hex digit that follows, so it
  // ends here only because 'i' is none; a name starting with a to f or a digit would need the
  // literal split.
  Str255 home = "\x0Aindex.html";
  ASSERT_EQ(WritePrefString('hmpg', -1, home), noErr);
  shell::SetServerSettingForTests("web-home-page", "pages/start.shtml");
  ReadWebSettings();
  WebSettings& s = CurrentWebSettings();
  EXPECT_EQ(s.HomePage(), "pages/start.shtml");
  EXPECT_EQ(s.WebHomePage, "index.html");
  EXPECT_TRUE(s.file.webOff);
  EXPECT_FALSE(s.file.webOn);
  EXPECT_EQ(s.NonContextual(), 0);
  EXPECT_EQ(s.nonContextual, 1);
  EXPECT_TRUE(s.PageCacheOn());
  EXPECT_EQ(s.bAllowWebCache, 0);
  EXPECT_EQ(s.WebFolder(), "site/public");
  EXPECT_EQ(s.WebPath, "Site");
  EXPECT_EQ(ResolveWebPort(8080), 0);
  EXPECT_EQ(s.SecurePort(), 9443);
  EXPECT_EQ(s.sslport, 1443);
  EXPECT_EQ(s.ListenAddress(), 0x7F000001u);
  EXPECT_EQ(s.listenAddress, 0x0A000001u);
  EXPECT_EQ(s.MaxBodyBytes(), 1000);
  EXPECT_TRUE(s.file.credentialsOverTls);
  // The write must store the plain fields. Storing what the functions answer would make the
  // operator's keys permanent in the database.
  ASSERT_EQ(WriteWebSettings(), noErr);
  EXPECT_EQ(StructureBytes('webl', -1), (std::vector<UInt8>{10, 0, 0, 1}));
  EXPECT_EQ(ReadPrefLong('sslP', -1, 0), 1443);
  EXPECT_EQ(ReadPrefLong('wcgi', -1, 0), 1);
  // The fallback is 1, so reading 0 shows that the database's own value is stored and not the
  // file's "on".
  EXPECT_EQ(ReadPrefLong('wpgo', -1, 1), 0);
  Str255 storedPath;
  ASSERT_EQ(ReadPrefString('path', -1, storedPath), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(storedPath + 1), storedPath[0]), "Site");
  Str255 storedHome;
  ASSERT_EQ(ReadPrefString('hmpg', -1, storedHome), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(storedHome + 1), storedHome[0]), "index.html");
  // An absolute folder takes the database setting's form, its volume first.
  shell::SetServerSettingForTests("web", "on");
  shell::SetServerSettingForTests("web-folder", folder_);
  ReadWebSettings();
  EXPECT_TRUE(s.file.webOn);
  EXPECT_FALSE(s.file.webOff);
  EXPECT_EQ(s.WebFolder().front(), '/');
  // Only the last part of the path is compared, since the front now has the volume form.
  EXPECT_TRUE(s.WebFolder().ends_with(folder_.substr(folder_.rfind('/')))) << s.WebFolder();

  // Values that are no port, address, count or answer are logged and leave
  // the database's.
  shell::ResetServerSettingsForTests();
  shell::SetServerSettingForTests("web", "maybe");
  // One above the highest port, 65535.
  shell::SetServerSettingForTests("web-port", "65536");
  shell::SetServerSettingForTests("web-secure-port", "-1");
  shell::SetServerSettingForTests("web-listen-address", "localhost");
  shell::SetServerSettingForTests("web-max-body", "12k");
  shell::SetServerSettingForTests("web-contextual", "sometimes");
  shell::SetServerSettingForTests("web-page-cache", "1");
  shell::SetServerSettingForTests("web-folder", "/no/such/folder");
  shell::SetServerSettingForTests("web-home-page", "../secret.txt");
  ReadWebSettings();
  EXPECT_EQ(s.HomePage(), "index.html");
  // Each page breaks the form of a name inside the web folder: a leading slash, an empty part, a
  // "." part, a trailing slash, and no name at all. A subfolder by itself is allowed, as
  // "pages/start.shtml" was above.
  for (const char* page : {"/index.shtml", "a//b.html", "a/./b.html", "pages/", ""}) {
    shell::SetServerSettingForTests("web-home-page", page);
    ReadWebSettings();
    EXPECT_EQ(s.HomePage(), "index.html") << page;
  }
  EXPECT_FALSE(s.file.webOff);
  EXPECT_FALSE(s.file.webOn);
  EXPECT_EQ(s.NonContextual(), 1);
  EXPECT_FALSE(s.PageCacheOn());
  EXPECT_EQ(s.WebFolder(), "Site");
  EXPECT_EQ(ResolveWebPort(8080), 8080);
  EXPECT_EQ(s.SecurePort(), 1443);
  EXPECT_EQ(s.ListenAddress(), 0x0A000001u);
  EXPECT_EQ(s.MaxBodyBytes(), 32 << 20);
  // The message about "../secret.txt" comes from the first of these reads; it is still found
  // because the log is never emptied within the test.
  for (const char* key : {"web:", "web-port:", "web-secure-port:", "web-listen-address:",
                          "web-max-body:", "web-contextual:", "web-page-cache:", "web-folder:",
                          "web-home-page: \"../secret.txt\" is no file name inside the web folder"})
    EXPECT_NE(log_.find(key), std::string::npos) << key << "\n" << log_;
}

TEST_F(WebSettingsTest, ThePortFileReceivesBothPorts) {
  const std::string path = folder_ + "/ports";
  shell::SetServerSettingForTests("web-port-file", path);
  // The port file's path is taken from the record, so each change of the key needs a new read
  // before WriteWebPortFile sees it.
  ReadWebSettings();
  ASSERT_TRUE(WriteWebPortFile(8080, 8443));
  std::ifstream in(path);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "8080\n8443\n");
  // The folder is missing, so the file cannot be created; the failure must be both answered and
  // logged.
  shell::SetServerSettingForTests("web-port-file", folder_ + "/missing/ports");
  ReadWebSettings();
  EXPECT_FALSE(WriteWebPortFile(1, 2));
  EXPECT_NE(log_.find("cannot be written"), std::string::npos);
}

TEST_F(WebSettingsTest, TheSecurePortGoesToTheTcpComponentAsItIsRead) {
  server::ResetForTests();
  // The component has to be registered before the read, because the secure port is handed over
  // during ReadWebSettings.
  ASSERT_EQ(RegisterNetComponent(kNetComponentKind, LoopbackComponentEntry, nullptr, nullptr),
            noErr);
  Store('sslP', -1, 1443);
  ReadWebSettings();
  EXPECT_EQ(LoopbackOption('sslp', -1), 1443);
  shell::SetServerSettingForTests("web-secure-port", "9443");
  ReadWebSettings();
  EXPECT_EQ(LoopbackOption('sslp', -1), 9443);
  // The database's 0 is the standard port.
  shell::ResetServerSettingsForTests();
  Store('sslP', -1, 0);
  ReadWebSettings();
  // The component still held 9443 from the read before, so 443 shows that the stored 0 was
  // translated and passed on.
  EXPECT_EQ(LoopbackOption('sslp', -1), 443);
  server::ResetForTests();
}

// One read has to reach several consumers without any further call: the request settings, the
// conversion tables and the database parameters. Each is checked through its own accessor.
TEST_F(WebSettingsTest, WhatIsReadActsAtOnceOnRequestsRepliesAndConversions) {
  Store('keAl', -1, 0);
  Store('keMR', -1, -20);
  Store('keTI', -1, 30);
  Store('wePR', -1, -2);
  Store('tim!', -1, 600);
  Store('rmax', -1, 5000);
  Store('cset', -1, 12);
  ASSERT_EQ(WritePrefResource('Webf', -32, FilledTable(0x41, 256).data(), 256, true), noErr);
  shell::SetServerSettingForTests("web-credentials-over-tls", "yes");
  ReadWebSettings();
  const WebRequestSettings& r = CurrentWebRequestSettings();
  EXPECT_FALSE(r.keepAlive);
  EXPECT_EQ(KeepAliveRequestLimit(), 20);
  EXPECT_EQ(r.keepAliveTimeout, 30);
  EXPECT_EQ(WebPriority(), 2);
  EXPECT_EQ(r.pageLifeTicks, 600);
  EXPECT_EQ(r.maxRequest, 5000);
  // The body limit is the smaller of 'rmax', 5000, and the default web-max-body of 32 MB.
  EXPECT_EQ(r.maxBody, 5000);
  EXPECT_TRUE(r.credentialsOverTls);
  EXPECT_EQ(WebCharacterSets().charSet, 12);
  // No 'xchr' is stored, so the flag follows from the set 12 being above 0.
  EXPECT_EQ(WebCharacterSets().extChars, 1);
  EXPECT_EQ(DatabaseParameters().maxRequestSize, 5000);
  EXPECT_EQ(DatabaseParameters().webCharacterSet, 12);
  // The set's own incoming table converts what the browser sends.
  Handle in = NewHandle(2);
  std::memcpy(*in, "xy", 2);
  Handle converted = WebConvertIncoming(in);
  ASSERT_NE(converted, nullptr);
  // Every entry of the stored incoming table is 0x41, the letter A, so any two bytes come out as
  // "AA".
  EXPECT_EQ(std::string(*converted, 2), "AA");
  DisposeHandle(in);
  DisposeHandle(converted);
}

// The process has its own copy, so a later read of the settings reaches it only when
// CopyWebSettingsToProcess is called again, as the second half does. The home page copied is the
// one in force, with the file's key first.
TEST_F(WebSettingsTest, ANewProcessCopiesPageLifeFlagsAndHomePage) {
  Store('tim!', -1, 1200);
  Store('xchr', -1, 1);
  Store('cook', -1, 0);
  Str255 home = "\x08home.htm";
  ASSERT_EQ(WritePrefString('hmpg', -1, home), noErr);
  ReadWebSettings();
  shell::taskuser context;
  CopyWebSettingsToProcess(&context);
  // The order of the three slots is fixed: page life, extended characters, cookies. The last two
  // are stored as 1 and 0, against their defaults, so swapped slots would show.
  EXPECT_EQ(context.webSettings[0], 1200);
  EXPECT_EQ(context.webSettings[1], 1);
  EXPECT_EQ(context.webSettings[2], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(context.webHomePage + 1), context.webHomePage[0]),
            "home.htm");
  // The settings file's home page reaches the process over the database's.
  shell::SetServerSettingForTests("web-home-page", "index.shtml");
  ReadWebSettings();
  CopyWebSettingsToProcess(&context);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(context.webHomePage + 1), context.webHomePage[0]),
            "index.shtml");
}

}  // namespace
}  // namespace server

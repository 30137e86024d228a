/*
 * Checks the web file lookup against a real folder tree made afresh in a temporary folder for the
 * tests. The fixture plants the database files, links and look-alike names, and points the shell's
 * structure hook at the planted structure. Tests then set the web root with UseSetting and look
 * paths up with Find, which also reads and closes the fork it gets. A file's text names its own
 * path, so the bytes that come back show which file was reached. Root, hooks, remembered lookups
 * and page cache are program-wide, so set-up and tear-down both reset them, and a test installs
 * its own hooks only after set-up.
 */
#include "server/web/pages/WebFileLookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/VolumeFolderIds.h"
#include "server/web/pages/WebPageCache.h"
#include "shell/AppFolders.h"

namespace {

// Global because the structure hook is a plain function pointer: its lambda can capture nothing
// and has to read the path from here.
std::string gWebLookupStructure;

// The handle holds exactly the text's bytes with no terminator, so a zero byte inside the text
// stays part of the path. The test that makes it disposes of it.
Handle PathHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  std::memcpy(*h, text.data(), text.size());
  return h;
}

std::string HandleBytes(Handle h) {
  return h == nullptr ? "<none>" : std::string(*h, size_t(GetHandleSize(h)));
}

// A database folder holding the structure and its companions, the server's
// key pair, a plug-in folder and a site folder; a folder outside it all.
class WebFileLookupTest : public AppResourcesTest {
 protected:
  // Also called by the table tests between cases, after TearDown, to give each case an untouched
  // tree.
  void SetUp() override {
    AppResourcesTest::SetUp();
    // Taken before the test opens anything; TearDown compares with it to catch a fork left open.
    forksAtStart_ = platform::OpenForkCount();
    top_ = platform::test::MakeTempFolder("q7weblookup");
    ASSERT_FALSE(top_.empty());
    db_ = top_ + "/db";
    site_ = db_ + "/Site";
    // Parent folders are made along the way, so "/db" and "/db/Site" need no entry of their own.
    for (const char* folder :
         {"/db/Plugins", "/db/Site/sub", "/db/Site/images", "/db/Site/Plugins", "/outside"})
      std::filesystem::create_directories(top_ + folder);
    // Each file's text is "contents of " and its path below the top folder, which the tables
    // compare with their expected file.
    for (const char* file :
         {"/db/Base.Q7S", "/db/Base.Q7D", "/db/Base.RSR", "/db/Base.Q7L", "/db/key.pem",
          "/db/cert.pem", "/db/Plugins/p.html", "/db/beside.html", "/db/Site/index.html",
          "/db/Site/sub/page.html", "/db/Site/images/logo.gif", "/db/Site/Plugins/x.html",
          "/db/Site/key.pem", "/db/Site/a\\b.html", "/db/Site/Base.Q7W.set-aside",
          "/outside/secret.txt"})
      std::ofstream(top_ + file) << "contents of " << file;
    // The four links cover a file outside the database folder, a whole folder outside it, a page
    // inside the site, and the data file, which is outside Site but inside the database folder.
    std::filesystem::create_symlink(top_ + "/outside/secret.txt", site_ + "/link-out");
    std::filesystem::create_symlink(top_ + "/outside", site_ + "/folder-out");
    std::filesystem::create_symlink(site_ + "/sub/page.html", site_ + "/link-in");
    std::filesystem::create_symlink(top_ + "/db/Base.Q7D", site_ + "/data-link");

    // Set before any lookup, since the hook reads it at the time it is called.
    gWebLookupStructure = db_ + "/Base.Q7S";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gWebLookupStructure};
      return true;
    };
    // Clears the web hooks too, so a test that sets databaseFiles or a session hook must do it
    // after this point.
    ResetWebFolders();
    WebPageCache() = WebPageCacheState();
  }
  // Everything program-wide goes back to its default here, so that no hook still answers with a
  // path inside the removed folder.
  void TearDown() override {
    ResetWebFolders();
    PurgeWebCache();
    WebPageCache() = WebPageCacheState();
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks();
    platform::sim::ResetFileIDs();
    // Holds for every test of this fixture: each fork that a lookup opened must have been closed
    // by now.
    EXPECT_EQ(platform::OpenForkCount(), forksAtStart_);
    platform::test::RemoveTempFolder(top_);
    AppResourcesTest::TearDown();
  }

  // Prepares with create, so a missing folder is made beside the database. A failed ASSERT leaves
  // only this helper, not the test that called it.
  void UseSetting(const std::string& path) {
    WebFolders().settings.webPath = path;
    ASSERT_EQ(PrepareWebRoot(true), noErr);
  }

  // The lookup's answer and, on success, the bytes of the opened fork.
  OSErr Find(const std::string& path, std::string* contents = nullptr, bool strict = false) {
    Handle h = PathHandle(path);
    SInt16 fork = 0;
    FSSpec spec;
    UInt32 date = 0;
    // Asks for all three outputs at once, so each successful lookup also checks the fork and the
    // date.
    const OSErr err = FindWebFile(h, &fork, &spec, &date, strict);
    DisposeHandle(h);
    if (err == noErr) {
      EXPECT_NE(fork, 0) << path;
      EXPECT_GT(date, 0u) << path;
      char buffer[256];
      // Goes in as the room in the buffer and comes back as the number of bytes read; the text is
      // taken by that count because the buffer has no terminator.
      SInt32 count = sizeof buffer;
      (void)FSRead(fork, &count, buffer);  // eofErr: the whole file is shorter
      if (contents != nullptr) contents->assign(buffer, size_t(count));
      EXPECT_EQ(FSCloseFork(fork), noErr);
    } else {
      // A refused lookup must hand out no fork, since the caller would not know to close it. The
      // caller's contents stay untouched in this branch.
      EXPECT_EQ(fork, 0) << path;
    }
    return err;
  }

  std::string top_, db_, site_;
  SInt32 forksAtStart_ = 0;
};

// One row of a lookup table; file is empty where the lookup must fail, as no contents are compared
// then.
struct LookupCase {
  std::string path;
  OSErr expected;
  std::string file;  // the file whose contents come back
};

TEST_F(WebFileLookupTest, EveryLookupStaysInsideTheSiteFolder) {
  UseSetting("Site");
  // Refused rows mostly name files that do exist, so the refusal comes from a rule:
  // "../beside.html" would reach /db/beside.html if the climb above Site counted. The row with the
  // zero byte passes its length, 10 + 1 + 4 = 15, because a plain literal would end at
  // "index.html" and be found.
  const std::vector<LookupCase> cases = {
      {"index.html", noErr, "/db/Site/index.html"},
      {"/index.html", noErr, "/db/Site/index.html"},
      {"_x/index.html", noErr, "/db/Site/index.html"},
      {"sub/page.html", noErr, "/db/Site/sub/page.html"},
      {"SUB/Page.HTML", noErr, "/db/Site/sub/page.html"},
      {"sub/../index.html", noErr, "/db/Site/index.html"},
      {"sub//./page.html", noErr, "/db/Site/sub/page.html"},
      {"link-in", noErr, "/db/Site/sub/page.html"},
      // Climbing above the root is ignored, so the name is looked for there.
      {"../beside.html", fnfErr, ""},
      {"../../outside/secret.txt", fnfErr, ""},
      {"sub/../../beside.html", fnfErr, ""},
      {"__/beside.html", fnfErr, ""},
      // A leading "/" or "_" is the root, never a volume.
      {"/Startup" + top_ + "/outside/secret.txt", fnfErr, ""},
      {"_/Startup/etc/hostname", fnfErr, ""},
      // Symbolic links are followed only to places inside the root.
      {"link-out", fnfErr, ""},
      {"folder-out/secret.txt", fnfErr, ""},
      {"data-link", fnfErr, ""},
      // Never served, wherever they are.
      {"key.pem", fnfErr, ""},
      {"Plugins/x.html", fnfErr, ""},
      {"Base.Q7W.set-aside", fnfErr, ""},
      // A folder is not a file; nor is an empty name.
      {"sub", fnfErr, ""},
      {"sub/", fnfErr, ""},
      {"", fnfErr, ""},
      // Control bytes (a decoded %00 or %0A) name nothing.
      {std::string("index.html\0.gif", 15), fnfErr, ""},
      {"index\n.html", fnfErr, ""},
      {"missing.html", fnfErr, ""},
  };
  for (const LookupCase& c : cases) {
    std::string contents;
    EXPECT_EQ(Find(c.path, &contents), c.expected) << c.path;
    if (c.expected == noErr) {
      EXPECT_EQ(contents, "contents of " + c.file) << c.path;
    }
  }
}

// With the database's folder as root its files lie inside the root, so containment no longer
// refuses them and the name and identity rules must. "Site/data-link" shows the difference: its
// target, /db/Base.Q7D, is now within the root and must still be refused.
TEST_F(WebFileLookupTest, TheDatabaseFolderAsRootKeepsTheDatabaseFilesBack) {
  UseSetting("");
  const std::vector<LookupCase> cases = {
      {"beside.html", noErr, "/db/beside.html"},
      {"Site/index.html", noErr, "/db/Site/index.html"},
      {"Base.Q7S", fnfErr, ""},
      {"base.q7d", fnfErr, ""},
      {"Base.RSR", fnfErr, ""},
      {"Base.Q7L", fnfErr, ""},
      {"key.pem", fnfErr, ""},
      {"CERT.PEM", fnfErr, ""},
      {"Plugins/p.html", fnfErr, ""},
      {"Site/data-link", fnfErr, ""},
  };
  for (const LookupCase& c : cases) {
    std::string contents;
    EXPECT_EQ(Find(c.path, &contents), c.expected) << c.path;
    if (c.expected == noErr) {
      EXPECT_EQ(contents, "contents of " + c.file) << c.path;
    }
  }
  // "/" alone means the database's folder too.
  UseSetting("/");
  EXPECT_EQ(Find("beside.html"), noErr);
}

// The reserved names and the plug-in folders are told apart by ASCII
// letters in any case; a name that only resembles one is a site's own.
TEST_F(WebFileLookupTest, ReservedNamesAndPluginFoldersMatchInAnyCaseAndNothingElse) {
  // Made first, since opening a file for writing does not make its folder.
  for (const char* folder :
       {"/db/Site/zoro7z", "/db/Site/WINQ7X", "/db/Site/plugins-not", "/db/Site/sub/PlugIns"})
    std::filesystem::create_directories(top_ + folder);
  // served tells whether the lookup must give the file or answer fnfErr; every file in the table
  // really exists.
  struct NameCase {
    std::string name;  // made inside the site folder
    bool served;
  };
  // Pairs of near names mark the edges. "page.Q7x" is refused but "page.q7" and "page.q71" are
  // served, as a letter must follow the 7; "x.q7s.html" shows that such an ending counts in
  // mid-name too. "notes.RsR" is refused, while "rsr" without a dot and the longer "x.rsrc" are
  // served.
  const std::vector<NameCase> cases = {
      {"Q7SERVER.CONF", false}, {"q7server.conf.txt", true},  {"KEY.PEM", false},
      {"key.pem2", true},       {"Cert.Pem", false},          {"page.Q7x", false},
      {"page.q7", true},        {"page.q71", true},           {"a.q7.b", true},
      {"a.Q7Ã©.html", true},  // a letter of another script is none of ours
      {"x.q7s.html", false},    {"notes.RsR", false},         {"rsr", true},
      {"x.rsrc", true},         {"naÃ¯ve.html", true},        {"zoro7z/x.html", false},
      {"WINQ7X/x.html", false}, {"plugins-not/x.html", true}, {"sub/PlugIns/x.html", false},
  };
  for (const NameCase& c : cases) std::ofstream(site_ + "/" + c.name) << "contents of " << c.name;
  UseSetting("Site");
  for (const NameCase& c : cases) {
    std::string contents;
    EXPECT_EQ(Find(c.name, &contents), c.served ? noErr : fnfErr) << c.name;
    if (c.served) {
      EXPECT_EQ(contents, "contents of " + c.name);
    }
  }
}

TEST_F(WebFileLookupTest, TheDatabaseFilesHookAddsFilesByIdentity) {
  std::ofstream(site_ + "/settings.txt") << "secret settings";
  static std::string settingsPath;
  // Assigned apart from the declaration: a static's initialiser runs only once, while the
  // temporary folder may differ when the test is repeated in one process.
  settingsPath = site_ + "/settings.txt";
  // Replaces the default refusal through the shell's folders. The file's name matches no reserved
  // name, so only this list can hold it back.
  WebFolders().hooks.databaseFiles = [](std::vector<FSRef>* files) {
    files->push_back(FSRef{settingsPath});
  };
  UseSetting("Site");
  EXPECT_EQ(Find("settings.txt"), fnfErr);
  // A hard link has no target to resolve: its real path is inside the site and its name is
  // harmless. Only comparing the file itself with the listed one refuses it.
  std::filesystem::create_hard_link(settingsPath, site_ + "/other-name.txt");
  EXPECT_EQ(Find("other-name.txt"), fnfErr);
}

TEST_F(WebFileLookupTest, TheOpenStructureAndDataFileAreKeptBackByIdentity) {
  static std::string dataPath;
  // Named unlike the structure on purpose: with the base name "Base" it would be refused for
  // sharing that name, before the data file hook is set.
  dataPath = db_ + "/data.bin";
  std::ofstream(dataPath) << "data";
  // Gives the structure and the data file a second name inside the site, so neither the folder nor
  // the name gives them away.
  std::filesystem::create_hard_link(gWebLookupStructure, site_ + "/s.html");
  std::filesystem::create_hard_link(dataPath, site_ + "/d.html");
  UseSetting("Site");
  // The structure alone (the fixture's hook), then the data file as well.
  EXPECT_EQ(Find("s.html"), fnfErr);
  // Served for now, because no hook names data.bin yet; the same lookup must fail once the hook
  // below is in place.
  EXPECT_EQ(Find("d.html"), noErr);
  shell::CurrentAppFolderHooks().dataFile = [](FSRef* file) {
    *file = FSRef{dataPath};
    return true;
  };
  // Setting the second hook must not lose the first: both files are refused now, and an ordinary
  // page is still found.
  EXPECT_EQ(Find("s.html"), fnfErr);
  EXPECT_EQ(Find("d.html"), fnfErr);
  EXPECT_EQ(Find("index.html"), noErr);
  // Both naming one file: it is still kept back, the other one served.
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{dataPath};
    return true;
  };
  EXPECT_EQ(Find("d.html"), fnfErr);
  EXPECT_EQ(Find("s.html"), noErr);
  // No database open: the name rules alone.
  shell::CurrentAppFolderHooks() = shell::AppFolderHooks();
  // The hooks are read again at each lookup, so dropping them frees the linked file at once,
  // although the place it led to may be remembered. The root prepared earlier stays in use.
  EXPECT_EQ(Find("d.html"), noErr);
  EXPECT_EQ(Find("key.pem"), fnfErr);
}

TEST_F(WebFileLookupTest, StrictModeWantsPlainNames) {
  UseSetting("Site");
  // The same existing file is asked for twice, so the strict flag alone makes the difference.
  EXPECT_EQ(Find("a\\b.html", nullptr, false), noErr);
  EXPECT_EQ(Find("a\\b.html", nullptr, true), fnfErr);
  EXPECT_EQ(Find("a:b.html", nullptr, true), fnfErr);
  EXPECT_EQ(Find("sub/page.html", nullptr, true), noErr);  // folders are walked, not names
}

TEST_F(WebFileLookupTest, AMissingFolderIsLookedForWhereTheLastOneWasFound) {
  UseSetting("Site");
  // Finds "images" in Site, which makes Site the retry folder. The next path walks into "sub",
  // misses "images" there, tries Site and so reaches /db/Site/images/logo.gif.
  EXPECT_EQ(Find("images/logo.gif"), noErr);
  // "images" is not in "sub": it is found where "images" was found last.
  EXPECT_EQ(Find("sub/images/logo.gif"), noErr);
  // Neither "sub" nor Site holds a folder "outside", and the retry goes no higher than the root.
  EXPECT_EQ(Find("sub/outside/secret.txt"), fnfErr);
}

TEST_F(WebFileLookupTest, TheWebFolderIsMadeAtStartWhenMissing) {
  UseSetting("NewSite");
  EXPECT_TRUE(std::filesystem::is_directory(db_ + "/NewSite"));
  std::ofstream(db_ + "/NewSite/page.html") << "contents of new";
  std::string contents;
  EXPECT_EQ(Find("page.html", &contents), noErr);
  EXPECT_EQ(contents, "contents of new");
  EXPECT_EQ(Find("../beside.html"), fnfErr);

  // A folder name is cut to 63 characters: of the 80 letters given, the first 63 name the folder
  // that is made.
  const std::string longName(80, 'n');
  UseSetting(longName);
  EXPECT_TRUE(std::filesystem::is_directory(db_ + "/" + longName.substr(0, 63)));
}

TEST_F(WebFileLookupTest, AWebFolderThatCannotBeHadServesNothing) {
  // Set directly because UseSetting asserts success. A name holding "/" is never created, even
  // with create, so not even its first part "no" may appear on disk.
  WebFolders().settings.webPath = "no/such/folder";
  EXPECT_NE(PrepareWebRoot(true), noErr);
  EXPECT_FALSE(std::filesystem::exists(db_ + "/no"));
  EXPECT_EQ(CurrentWebRoot(), kNoWebFolder);
  EXPECT_EQ(Find("index.html"), fnfErr);
  // This path would be found from the database's folder, so the refusal shows that a failed root
  // does not fall back to it.
  EXPECT_EQ(Find("Site/index.html"), fnfErr);
}

TEST_F(WebFileLookupTest, AChangedSettingPreparesTheRootAgainAndEmptiesTheCache) {
  UseSetting("Site");
  WebPageCache().settings.enabled = true;
  ResetWebCache();
  WebCacheKey key;
  // The name is length-prefixed: byte 0 holds the length 1 and byte 1 the only letter.
  key.name[0] = 1;
  key.name[1] = 'a';
  WebCacheStore(key, "page", 4);
  // Proves that the page went in; without it a count of 0 further down would say nothing.
  ASSERT_EQ(WebPageCache().count, 1);
  // Changes only the setting, with no call of PrepareWebRoot.
  WebFolders().settings.webPath = "Site/sub";
  // The lookup notices the change itself.
  EXPECT_EQ(Find("page.html"), noErr);
  EXPECT_EQ(WebPageCache().count, 0);
  // index.html lies in Site but not in Site/sub, so finding it would mean the old root was still
  // used.
  EXPECT_EQ(Find("index.html"), fnfErr);
}

TEST_F(WebFileLookupTest, ProcessWebFolderFollowsThePath) {
  UseSetting("Site");
  const WebFolder root = CurrentWebRoot();
  Handle sub = PathHandle("sub");
  ASSERT_EQ(SetProcessWebFolder(sub), noErr);
  // A length-prefixed string: text[0] is the length and the characters start at text + 1.
  Str255 text;
  FolderPathText(ProcessWebFolder(), text);
  const std::string path(reinterpret_cast<char*>(text + 1), text[0]);
  EXPECT_EQ(path, "Startup" + site_ + "/sub/");

  // Relative to the folder just set, not to the root: from Site/sub up to Site, then down to
  // images.
  Handle up = PathHandle("../images");
  ASSERT_EQ(SetProcessWebFolder(up), noErr);
  FolderPathText(ProcessWebFolder(), text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]),
            "Startup" + site_ + "/images/");

  const WebFolder before = ProcessWebFolder();
  Handle missing = PathHandle("nowhere");
  EXPECT_NE(SetProcessWebFolder(missing), noErr);
  EXPECT_EQ(ProcessWebFolder(), before);

  // An absolute path names the volume first, here "Startup", unlike a URL path whose leading "/"
  // means the web root.
  Handle absolute = PathHandle("/Startup" + site_ + "/sub");
  ASSERT_EQ(SetProcessWebFolder(absolute), noErr);
  FolderPathText(ProcessWebFolder(), text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Startup" + site_ + "/sub/");

  // A missing path stores the root's own numbers, so the folder is set and not (0, 0).
  ASSERT_EQ(SetProcessWebFolder(nullptr), noErr);
  EXPECT_EQ(ProcessWebFolder(), root);

  // The command keeps a method's folder inside the site.
  Handle inside = PathHandle("/Startup" + site_ + "/images");
  EXPECT_EQ(SetProcessWebFolderCommand(inside), noErr);
  const WebFolder images = ProcessWebFolder();
  Handle outside = PathHandle("/Startup" + top_ + "/outside");
  // Starting from images, the first ".." reaches Site, which is still allowed, and the second the
  // database's folder, which is not.
  Handle climb = PathHandle("../..");
  EXPECT_EQ(SetProcessWebFolderCommand(outside), fnfErr);
  EXPECT_EQ(SetProcessWebFolderCommand(climb), fnfErr);
  EXPECT_EQ(ProcessWebFolder(), images);
  ASSERT_EQ(SetProcessWebFolder(nullptr), noErr);
  for (Handle h : {inside, outside, climb}) DisposeHandle(h);

  // In a contextual session the command leaves the folder alone.
  WebFolders().hooks.inContextualSession = [] { return true; };
  // "sub" exists below the root and would be taken outside a session, so the unchanged folder
  // shows that nothing was done, though the answer is noErr.
  EXPECT_EQ(SetProcessWebFolderCommand(sub), noErr);
  EXPECT_EQ(ProcessWebFolder(), root);
  for (Handle h : {sub, up, missing, absolute}) DisposeHandle(h);
}

TEST_F(WebFileLookupTest, SessionFoldersStartTheWalkButNotTheContainment) {
  UseSetting("Site");
  // Static so that the hook's lambda, which cannot capture, can read it.
  static WebFolder sessionFolder;
  FSRef sub;
  ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(site_ + "/sub"), &sub), noErr);
  ASSERT_EQ(FSGetFolderID(sub, &sessionFolder.volume, &sessionFolder.directory), noErr);
  WebFolders().hooks.sessionStartFolder = [](WebFolder* folder) {
    *folder = sessionFolder;
    return true;
  };
  EXPECT_EQ(Find("page.html"), noErr);
  // Without a session ".." at the start is ignored; here the walk starts in Site/sub and may climb
  // to Site.
  EXPECT_EQ(Find("../index.html"), noErr);
  // The walk does reach the existing /db/beside.html, but its real path lies outside the root, so
  // the containment check refuses it.
  EXPECT_EQ(Find("../../beside.html"), fnfErr);
  EXPECT_EQ(Find("/index.html"), noErr);  // from the root
  // Climbing out and back in finds the file, but the folder it passed
  // outside the site never becomes the retry folder.
  EXPECT_EQ(Find("../../Site/index.html"), noErr);
  FSRef db;
  WebFolder dbFolder;
  ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(db_), &db), noErr);
  ASSERT_EQ(FSGetFolderID(db, &dbFolder.volume, &dbFolder.directory), noErr);
  // That walk found the sub-folder Site in the database's folder, which would make this folder the
  // retry folder if it did not lie outside the root.
  EXPECT_NE(WebFolders().retryFolder, dbFolder);
}

TEST_F(WebFileLookupTest, PathSegmentsAndPlainNames) {
  Handle path = PathHandle("/a/bc/");
  // Moves 0, 2, 5, 6: the "/" at 0 is passed over, "a" ends at the "/" at 2 and "bc" at the one at
  // 5, then the empty rest ends at the length, 6.
  SInt32 position = 0;
  std::vector<std::string> segments;
  for (int i = 0; i < 3; ++i) {
    Handle segment = NextPathSegment(path, &position);
    segments.push_back(HandleBytes(segment));
    DisposeHandle(segment);
  }
  EXPECT_EQ(segments, (std::vector<std::string>{"a", "bc", ""}));
  EXPECT_EQ(position, 6);
  DisposeHandle(path);

  EXPECT_TRUE(IsPlainFileName(nullptr));
  const std::vector<std::pair<std::string, bool>> names = {
      {"page.html", true}, {"", false}, {"a/b", false}, {"a:b", false}, {"a\\b", false}};
  for (const auto& [name, plain] : names) {
    Handle h = PathHandle(name);
    EXPECT_EQ(IsPlainFileName(h), plain) << name;
    DisposeHandle(h);
  }
}

TEST_F(WebFileLookupTest, AbsolutePathsForRewrittenUrls) {
  UseSetting("Site");
  OSErr err = noErr;
  // Names no existing file: a path with a leading "/" only loses it and is not looked up.
  Handle slash = PathHandle("/x/y.html");
  Handle result = AbsoluteWebPath(slash, &err, {});
  EXPECT_EQ(HandleBytes(result), "x/y.html");
  DisposeHandle(result);

  Handle page = PathHandle("sub/page.html");
  // The empty session folder is (0, 0), not set, so the answer is the full path from the volume's
  // name.
  result = AbsoluteWebPath(page, &err, {});
  EXPECT_EQ(err, noErr);
  EXPECT_EQ(HandleBytes(result), "/Startup" + site_ + "/sub/page.html");
  DisposeHandle(result);

  Handle missing = PathHandle("gone.html");
  // A failure still gives a new handle holding the path, which must be disposed of like any other
  // answer.
  result = AbsoluteWebPath(missing, &err, {});
  EXPECT_EQ(err, fnfErr);
  EXPECT_EQ(HandleBytes(result), "gone.html");
  DisposeHandle(result);

  char cgi[512];
  // The length byte is 0x10 = 16, counting "%20" as three characters. It stands in a literal of
  // its own because the hex escape would otherwise take the "c" of "cgi" as another digit.
  const unsigned char url[] =
      "\x10"
      "cgi-bin/a%20b.pl";
  CgiScriptPath(url, cgi, sizeof cgi);
  // No process web folder is set here, so the root's path comes first; "%20" has become a space.
  std::string expected = "Startup" + site_ + "/cgi-bin/a b.pl";
  std::replace(expected.begin(), expected.end(), '/', ':');
  EXPECT_EQ(std::string(cgi), expected);
  // Eight bytes leave room for seven characters and the zero, exactly "Startup"; the rest is cut.
  char small[8];
  CgiScriptPath(url, small, sizeof small);
  EXPECT_EQ(std::string(small), "Startup");
  for (Handle h : {slash, page, missing}) DisposeHandle(h);
}

// The dispatch finds a page and hands it on; the renderer's lookup a moment
// later takes that place instead of walking the path again. Whatever happened
// in between, it must answer what a fresh lookup would.
TEST_F(WebFileLookupTest, AHandedOnPageIsFoundAsItIsWhenTakenUp) {
  // meanwhile is a plain function pointer, so it gets the folders as parameters instead of
  // capturing the fixture's members.
  struct Case {
    const char* what;
    std::string handedOn;
    void (*meanwhile)(const std::string& top, const std::string& site);
    std::string lookedUp;
    OSErr expected;
    std::string file;  // whose contents come back
  };
  // The kept place may serve only the same path from the same root, hence the last two rows. A
  // link now standing in the page's place cannot be opened there, so the path is walked again: a
  // link to a page inside the site is then followed, one leading outside is refused.
  const std::vector<Case> cases = {
      {"nothing changed", "sub/page.html", [](const std::string&, const std::string&) {},
       "sub/page.html", noErr, "/db/Site/sub/page.html"},
      {"rewritten", "sub/page.html",
       [](const std::string&, const std::string& site) {
         std::ofstream(site + "/sub/page.html") << "rewritten";
       },
       "sub/page.html", noErr, ""},
      {"removed", "sub/page.html",
       [](const std::string&, const std::string& site) {
         std::filesystem::remove(site + "/sub/page.html");
       },
       "sub/page.html", fnfErr, ""},
      {"a link out in its place", "index.html",
       [](const std::string& top, const std::string& site) {
         // Removed first, because a link cannot be made under a name that is taken.
         std::filesystem::remove(site + "/index.html");
         std::filesystem::create_symlink(top + "/outside/secret.txt", site + "/index.html");
       },
       "index.html", fnfErr, ""},
      {"a link inside the site in its place", "index.html",
       [](const std::string&, const std::string& site) {
         std::filesystem::remove(site + "/index.html");
         std::filesystem::create_symlink(site + "/sub/page.html", site + "/index.html");
       },
       "index.html", noErr, "/db/Site/sub/page.html"},
      {"its folder a link out", "sub/page.html",
       [](const std::string& top, const std::string& site) {
         // The page moves outside but stays reachable under its old path through the link, so
         // checking only that the file exists would not be enough.
         std::filesystem::rename(site + "/sub", top + "/outside/sub");
         std::filesystem::create_symlink(top + "/outside/sub", site + "/sub");
       },
       "sub/page.html", fnfErr, ""},
      {"another path", "index.html", [](const std::string&, const std::string&) {}, "sub/page.html",
       noErr, "/db/Site/sub/page.html"},
      {"another root", "index.html",
       [](const std::string&, const std::string&) {
         WebFolders().settings.webPath = "Site/sub";
         ASSERT_EQ(PrepareWebRoot(false), noErr);
       },
       "index.html", fnfErr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp once, so each round starts by undoing it; the last
    // SetUp is undone by the framework's own TearDown.
    TearDown();
    SetUp();
    UseSetting("Site");
    Handle h = PathHandle(c.handedOn);
    SInt16 fork = 0;
    ASSERT_EQ(FindWebFileToHandOn(h, &fork), noErr);
    DisposeHandle(h);
    ASSERT_NE(fork, 0);
    // Closing this fork does not drop the kept place; the next lookup opens one of its own.
    EXPECT_EQ(FSCloseFork(fork), noErr);
    c.meanwhile(top_, site_);
    std::string contents;
    EXPECT_EQ(Find(c.lookedUp, &contents), c.expected);
    if (c.expected != noErr) continue;
    // An empty file marks the row whose page was overwritten and so no longer names its path.
    if (c.file.empty())
      EXPECT_EQ(contents, "rewritten");
    else
      EXPECT_EQ(contents, "contents of " + c.file);
  }
}

// The page cache's date check sees the date of the file as it is when the
// renderer reads it, not as it was when the dispatch found it.
TEST_F(WebFileLookupTest, AHandedOnPageGivesTheDateOfTheFileAsItIsNow) {
  UseSetting("Site");
  const std::string file = site_ + "/index.html";
  // Two hours back, so that the date set later, one hour on, still lies in the past.
  const auto then = std::filesystem::last_write_time(file) - std::chrono::hours(2);
  std::filesystem::last_write_time(file, then);
  Handle h = PathHandle("index.html");
  FSSpec spec;
  UInt32 before = 0, after = 0;
  // No fork is asked for, so none has to be closed; only the outputs given are filled.
  ASSERT_EQ(FindWebFile(h, nullptr, &spec, &before, false), noErr);
  ASSERT_EQ(FindWebFileToHandOn(h, nullptr), noErr);
  std::filesystem::last_write_time(file, then + std::chrono::hours(1));
  ASSERT_EQ(FindWebFile(h, nullptr, &spec, &after, false), noErr);
  DisposeHandle(h);
  // Modification dates count seconds, so one hour more is 3600. The old date would mean that it
  // was kept along with the place.
  EXPECT_EQ(after, before + 3600);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "index.html");
}

// A path looked up again within the second is not walked again: its place
// is read afresh, so a file rewritten, removed, put behind a link or moved
// out of the site is seen at once, and a new root walks anew.
TEST_F(WebFileLookupTest, APathFoundWithinTheSecondIsReadAfreshAtItsPlace) {
  // contents holds the expected text itself and is compared only where the lookup succeeds.
  struct Case {
    const char* what;
    std::string path;
    void (*meanwhile)(const std::string& top, const std::string& site);
    OSErr expected;
    std::string contents;
  };
  const std::vector<Case> cases = {
      {"nothing changed", "sub/page.html", [](const std::string&, const std::string&) {}, noErr,
       "contents of /db/Site/sub/page.html"},
      {"rewritten", "sub/page.html",
       [](const std::string&, const std::string& site) {
         std::ofstream(site + "/sub/page.html") << "rewritten";
       },
       noErr, "rewritten"},
      {"removed", "sub/page.html",
       [](const std::string&, const std::string& site) {
         std::filesystem::remove(site + "/sub/page.html");
       },
       fnfErr, ""},
      {"a link out in its place", "index.html",
       [](const std::string& top, const std::string& site) {
         std::filesystem::remove(site + "/index.html");
         std::filesystem::create_symlink(top + "/outside/secret.txt", site + "/index.html");
       },
       fnfErr, ""},
      {"its folder a link out", "sub/page.html",
       [](const std::string& top, const std::string& site) {
         std::filesystem::rename(site + "/sub", top + "/outside/sub");
         std::filesystem::create_symlink(top + "/outside/sub", site + "/sub");
       },
       fnfErr, ""},
      {"another root", "index.html",
       [](const std::string&, const std::string&) {
         WebFolders().settings.webPath = "Site/sub";
         ASSERT_EQ(PrepareWebRoot(false), noErr);
       },
       fnfErr, ""},
      {"become one of the database's files", "sub/page.html",
       [](const std::string&, const std::string&) {
         // The page was allowed when its place was remembered; the refusal must be decided anew at
         // each lookup, not stored with the place.
         WebFolders().hooks.databaseFiles = [](std::vector<FSRef>* files) {
           // Cuts the structure's path at its last "/" to get the database's folder, since the
           // lambda cannot reach site_.
           files->push_back(FSRef{gWebLookupStructure.substr(0, gWebLookupStructure.rfind('/')) +
                                  "/Site/sub/page.html"});
         };
       },
       fnfErr, ""},
  };
  // Time moves only by AdvanceTicks, so the slowness of the file system cannot let a remembered
  // lookup run out.
  platform::ManualClock clock;
  platform::SetClock(&clock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    UseSetting("Site");
    ASSERT_EQ(Find(c.path), noErr);
    c.meanwhile(top_, site_);
    // 59 of the 60 ticks: the last moment at which the remembered place is still used.
    clock.AdvanceTicks(kRecentWebLookupTicks - 1);
    std::string contents;
    EXPECT_EQ(Find(c.path, &contents), c.expected);
    if (c.expected == noErr) {
      EXPECT_EQ(contents, c.contents);
    }
  }
  // The clock is a local variable, so the program must stop using it before the test returns.
  platform::SetClock(nullptr);
}

// What the remembered place hides: a file newly put where the walk finds it
// before the one found through the retry folder, for a second at most.
TEST_F(WebFileLookupTest, AFileNewlyPutFirstOnThePathIsFoundOnceTheSecondIsOver) {
  platform::ManualClock clock;
  platform::SetClock(&clock);
  UseSetting("Site");
  // Makes Site the retry folder, through which the next path finds its "images".
  ASSERT_EQ(Find("images/logo.gif"), noErr);
  std::string contents;
  ASSERT_EQ(Find("sub/images/logo.gif", &contents), noErr);
  EXPECT_EQ(contents, "contents of /db/Site/images/logo.gif");
  std::filesystem::create_directories(site_ + "/sub/images");
  std::ofstream(site_ + "/sub/images/logo.gif") << "the new one";
  // At 59 ticks the old place still answers, although a walk would now find "images" in "sub"
  // first.
  clock.AdvanceTicks(kRecentWebLookupTicks - 1);
  ASSERT_EQ(Find("sub/images/logo.gif", &contents), noErr);
  EXPECT_EQ(contents, "contents of /db/Site/images/logo.gif");
  // At 60 ticks the place has run out. Its use one tick earlier did not renew it, or the old file
  // would still come back.
  clock.AdvanceTicks(1);
  ASSERT_EQ(Find("sub/images/logo.gif", &contents), noErr);
  EXPECT_EQ(contents, "the new one");
  // Forgetting them all walks at once.
  std::ofstream(site_ + "/sub/images/logo.gif") << "the new one";
  // The clock has not moved since the last lookup, so only this call can make the next one walk
  // again.
  ForgetRecentWebLookups();
  ASSERT_EQ(Find("sub/images/logo.gif", &contents), noErr);
  EXPECT_EQ(contents, "the new one");
  platform::SetClock(nullptr);
}

}  // namespace

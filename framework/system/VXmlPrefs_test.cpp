/*
 * Checks the XML preference store on documents held in memory and on files saved to and reloaded
 * from a scratch folder. Many tests write through a typed call and read back through a plainer
 * one, so the stored text is pinned down as well as the round trip. Tests of time and date arrays
 * use the fixture that starts the framework first. The power-loss test runs each save in a forked
 * child and judges the file left behind.
 */
#include "framework/system/VXmlPrefs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VHour.h"
#include "framework/core/VScalarArrays.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"

using XmlPrefsFiles = FileTestFolder;

// A scratch folder and the framework started (the value arrays need it),
// without the application's resources: times are written with the fallback
// separator.
class XmlPrefsValues : public FileTestFolder {
 protected:
  // Everything is reset before the start as well as after the test, so earlier state cannot leak
  // in. If the framework fails to start, gtest skips the test body.
  void SetUp() override {
    FileTestFolder::SetUp();
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetIntlResources();
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetIntlResources();
    framework::ResetForTests();
    FileTestFolder::TearDown();
  }
};

namespace {

// A minimal structured node with two string fields. Its node name is also its element name in a
// list, so GetList has to be given the same word as childName.
class Pair : public VXmlComplexNode {
 public:
  Pair() : VXmlComplexNode("Pair", 2) {}
  VXmlComplexNode* NewInstance() const override { return new Pair; }
  bool GetFieldName(SInt32 f, std::string* out) const override {
    if (f < 1 || f > 2) return false;
    *out = f == 1 ? "Key" : "Value";
    return true;
  }
  bool GetFieldValue(SInt32 f, std::string* out) const override {
    if (f < 1 || f > 2) return false;
    *out = f == 1 ? key : value;
    return true;
  }
  bool SetFieldValue(SInt32 f, const std::string& v) override {
    if (f == 1)
      key = v;
    else if (f == 2)
      value = v;
    else
      return false;
    return true;
  }
  std::string key, value;
};

}  // namespace

TEST(XmlPrefs, PathsCreateElementsAndIndexesCount) {
  VXmlPrefs prefs;
  EXPECT_FALSE(prefs.GetString("/Prefs/Window/Title", nullptr));
  ASSERT_TRUE(prefs.SetString("/Prefs/Window/Title", "Main"));
  std::string s;
  EXPECT_TRUE(prefs.GetString("Prefs/Window/Title", &s));
  EXPECT_EQ(s, "Main");
  // Asking for the third Item under a parent that has none also makes the first two, empty. So
  // Item[1] then reads as an empty string with success, while Item[4] is a missing node and
  // answers false.
  ASSERT_TRUE(prefs.SetLong("/Prefs/Item[3]", 42));
  SInt32 n = -1;
  EXPECT_TRUE(prefs.GetLong("/Prefs/Item[3]", &n));
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(prefs.GetString("/Prefs/Item[1]", &s));
  EXPECT_EQ(s, "");
  EXPECT_FALSE(prefs.GetString("/Prefs/Item[4]", &s));
  // No second document element.
  EXPECT_FALSE(prefs.GetString("/Other/X", &s));
  EXPECT_FALSE(prefs.SetString("/Other/X", "y"));
}

TEST(XmlPrefs, ListsKeepAStaleTailAndBooleansReadInAnyCase) {
  VXmlPrefs prefs;
  ASSERT_TRUE(prefs.SetStringArray("/R/List", {"a", "b"}));
  // The shorter write sets ItemsCount to 1 and overwrites Item1, but Item2 keeps its text b. Array
  // reads go by the count and so answer just c; a direct path still finds the leftover.
  ASSERT_TRUE(prefs.SetStringArray("/R/List", {"c"}));
  std::vector<std::string> items;
  EXPECT_TRUE(prefs.GetStringArray("/R/List", &items));
  EXPECT_EQ(items, std::vector<std::string>{"c"});
  std::string s;
  EXPECT_TRUE(prefs.GetString("/R/List/Item2", &s));
  EXPECT_EQ(s, "b");

  ASSERT_TRUE(prefs.SetBoolean("/R/Flag", true));
  EXPECT_TRUE(prefs.GetString("/R/Flag", &s));
  EXPECT_EQ(s, "True");
  struct Case {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {{"TRUE", true, true},
               {"true", true, true},
               {"False", true, false},
               {"yes", false, false},
               {"", false, false}};
  for (const Case& c : cases) {
    prefs.SetString("/R/Flag", c.text);
    // Starting from the opposite value proves that the call writes its result: for yes, v starts
    // true and must come back false although the read is refused.
    bool v = !c.value;
    EXPECT_EQ(prefs.GetBoolean("/R/Flag", &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(XmlPrefs, StructuredListsRoundTrip) {
  VXmlPrefs prefs;
  Pair a, b;
  a.key = "k1";
  a.value = "v1";
  b.key = "k2";
  b.value = "v2";
  ASSERT_TRUE(prefs.SetList("/Root/Map", {&a, &b}));
  std::vector<VXmlComplexNode*> list;
  Pair proto;
  ASSERT_TRUE(prefs.GetList("/Root/Map", "Pair", proto, &list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(static_cast<Pair*>(list[1])->value, "v2");
  // The nodes belong to the caller; clearing the list afterwards removes the dangling pointers
  // before its next use.
  for (auto* n : list) delete n;
  list.clear();
  EXPECT_FALSE(prefs.GetList("/Root/None", "Pair", proto, &list));
}

TEST(XmlPrefs, ParseErrorsDoctypesAndComments) {
  VXmlPrefs prefs;
  EXPECT_TRUE(prefs.ParseCString("<A><B>x</B></A>"));
  std::string s;
  EXPECT_TRUE(prefs.GetString("/A/B", &s));
  EXPECT_EQ(s, "x");
  // A parse does not free the document already held, so each further parse in this test is
  // preceded by a release, after a failed parse too.
  prefs.Release();
  EXPECT_FALSE(prefs.ParseCString("<A><B></A>"));
  EXPECT_NE(prefs.GetLastError().find("[line: "), std::string::npos);
  prefs.Release();
  // An external entity is never fetched: the whole doctype is refused.
  EXPECT_FALSE(
      prefs.ParseCString("<!DOCTYPE A [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><A>&e;</A>"));
  prefs.Release();
  EXPECT_TRUE(prefs.ParseCString(nullptr));
  EXPECT_FALSE(prefs.HasDocument());
  ASSERT_TRUE(prefs.SetComment("/A", "first"));
  ASSERT_TRUE(prefs.SetString("/A/B", "x"));
  // The second comment replaces the first, and it stands before B although B was added in between.
  // Serialising without pretty printing keeps the two adjacent, which the search for the joined
  // text depends on.
  ASSERT_TRUE(prefs.SetComment("/A", "second"));
  prefs.Serialize(false);
  EXPECT_EQ(prefs.GetText().find("first"), std::string::npos);
  EXPECT_NE(prefs.GetText().find("<!--second--><B>x</B>"), std::string::npos);
}

TEST_F(XmlPrefsFiles, SaveUsesCrLfAndLoadStopsAtAZeroByte) {
  VFile file(Colon("Prefs.xml"));
  {
    VXmlPrefsFile prefs(&file);
    EXPECT_TRUE(prefs.LoadFromFile());  // missing: empty
    ASSERT_TRUE(prefs.SetString("/P/Name", "value"));
    ASSERT_TRUE(prefs.SetLong("/P/Count", 7));
    EXPECT_EQ(prefs.SaveToFile(), 0);
  }
  std::string saved = ReadFile("Prefs.xml");
  EXPECT_NE(saved.find("\r\n"), std::string::npos);
  EXPECT_FALSE(Exists("Prefs.xml.saving"));
  {
    VXmlPrefsFile prefs(&file);
    ASSERT_TRUE(prefs.LoadFromFile());
    SInt32 n = 0;
    EXPECT_TRUE(prefs.GetLong("/P/Count", &n));
    EXPECT_EQ(n, 7);
  }
  // The explicit length is needed because the text holds a zero byte: 15 bytes of XML, the zero, 8
  // bytes that would not parse, and the literal's own terminator make 25. Loading succeeds only if
  // parsing ends at the first zero.
  WriteFile("Prefs.xml", std::string("<P><A>1</A></P>\0garbage<", 25));
  VXmlPrefsFile prefs(&file);
  file.ResetStatus();
  EXPECT_TRUE(prefs.LoadFromFile());
  SInt32 n = 0;
  EXPECT_TRUE(prefs.GetLong("/P/A", &n));
  EXPECT_EQ(n, 1);
}

TEST_F(XmlPrefsFiles, AFailedSaveKeepsTheOldFile) {
  WriteFile("Prefs.xml", "<P><A>old</A></P>");
  VFile file(Colon("Prefs.xml"));
  VXmlPrefsFile prefs(&file);
  ASSERT_TRUE(prefs.LoadFromFile());
  ASSERT_TRUE(prefs.SetString("/P/A", "new"));
  // Cuts the save off after 5 bytes, far fewer than the new text needs, so the failure comes while
  // the temporary file is being written and before the rename.
  platform::sim::StopWritingAfterBytes(5);
  EXPECT_NE(prefs.SaveToFile(), 0);
  platform::sim::StopWritingAfterBytes(-1);
  EXPECT_EQ(ReadFile("Prefs.xml"), "<P><A>old</A></P>");
  EXPECT_FALSE(Exists("Prefs.xml.saving"));
}

// A save at every crash point, and a power cut just after it: the child
// saves, says so, and writes one more file; it is ended by a power loss at
// its n-th write. The file is the old one or the new one, whole, and the new
// one once the save was reported done.
TEST_F(XmlPrefsFiles, APowerLossDuringOrAfterASaveLeavesTheOldOrTheNewFile) {
  const std::string before = "<P><A>old</A></P>";
  // Each round moves the power loss one write later. The loop has no bound of its own: it ends
  // when a child finishes with no write left to lose, on a failure, or past the cap of 20.
  for (SInt32 n = 1;; ++n) {
    SCOPED_TRACE("power lost at write " + std::to_string(n));
    WriteFile("Prefs.xml", before);
    std::remove(Posix("other").c_str());
    // The pipe carries one byte from the child once SaveToFile has answered 0. It tells the parent
    // whether the save had been reported as done when the power went.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    // The child leaves through _exit, so it never returns into the parent's test run or flushes
    // output buffers copied by the fork.
    if (pid == 0) {
      close(fds[0]);
      VFile file(Colon("Prefs.xml"));
      VXmlPrefsFile prefs(&file);
      if (!prefs.LoadFromFile() || !prefs.SetString("/P/A", "new")) _exit(4);
      // Armed after the load and the change, so that the first counted write belongs to the save.
      platform::sim::EndProcessAfterWrites(n, platform::sim::CrashMode::kPowerLoss, UInt32(n));
      if (prefs.SaveToFile() != 0) _exit(5);
      const char saved = 1;
      if (write(fds[1], &saved, 1) != 1) _exit(6);
      // One write more, at which the power may go.
      FSRef other;
      SInt16 fork = 0;
      SInt32 actual = 0;
      if (FSMakeRefFromColonPath(Colon("other"), &other) != noErr ||
          FSCreateFile(other, 0, 0) != noErr || FSOpenFork(other, fsRdWrPerm, &fork) != noErr ||
          FSWriteFork(fork, fsFromStart, 0, 1, &saved, &actual) != noErr)
        _exit(7);
      _exit(0);
    }
    // The parent has to close its own copy of the write end. Otherwise the read below would wait
    // for ever when the child dies before sending its byte; with it closed, the read meets the end
    // of the pipe and answers 0.
    close(fds[1]);
    char saved = 0;
    const bool acknowledged = read(fds[0], &saved, 1) == 1;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string found = ReadFile("Prefs.xml");
    // A child that exits with 0 got through the save and the extra write, so it had fewer than n
    // writes and the earlier rounds have covered each crash point.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      EXPECT_NE(found, before);
      break;  // no write was left to lose the power at
    }
    EXPECT_TRUE(found == before || (found.find(">new<") != std::string::npos &&
                                    found.find(">old<") == std::string::npos))
        << found;
    if (acknowledged) {
      EXPECT_NE(found.find(">new<"), std::string::npos) << found;
    }
    if (HasFailure() || n > 20) break;
  }
}

TEST_F(XmlPrefsValues, TimesAndDatesSurviveASaveAndAReopen) {
  // Both ends of the range and two cases between: 45005 is 12 * 3600 + 30 * 60 + 5, or 12:30:05;
  // 86399 is the last second of a day; the last is 99:59:59, or 359999 seconds, the largest count
  // the text can hold.
  const SInt32 times[] = {0, 45005, 86399, 99 * 3600 + 59 * 60 + 59};
  const DateRecord dates[] = {{29, 2, 2024}, {}, {1, 1, 1}, {31, 12, 9999}};
  VFile file(Colon("Times.xml"));
  {
    VXmlPrefsFile prefs(&file);
    ASSERT_TRUE(prefs.LoadFromFile());
    ASSERT_TRUE(prefs.SetHour("/P/Start", VHour(45005)));
    VArrayHour hours;
    for (SInt32 t : times) hours.AppendHour(t, false);
    ASSERT_TRUE(prefs.SetHourArray("/P/Hours", hours));
    VArrayDate days;
    for (const DateRecord& d : dates) days.AppendDate(d, false);
    ASSERT_TRUE(prefs.SetDateArray("/P/Days", days));
    ASSERT_EQ(prefs.SaveToFile(), 0);
  }
  const std::string saved = ReadFile("Times.xml");
  EXPECT_NE(saved.find("<Start>00-00-0000T12:30:05</Start>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Item1>2024-02-29T00:00:00</Item1>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Item2>0000-00-00T00:00:00</Item2>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("00-00-0000T99:59:59"), std::string::npos) << saved;

  VXmlPrefsFile prefs(&file);
  ASSERT_TRUE(prefs.LoadFromFile());
  VHour start;
  EXPECT_TRUE(prefs.GetHour("/P/Start", &start));
  EXPECT_EQ(start.GetHour(), 45005);
  VArrayHour hours;
  EXPECT_TRUE(prefs.GetHourArray("/P/Hours", &hours));
  ASSERT_EQ(hours.GetCount(), 4);
  for (SInt32 i = 1; i <= 4; ++i) EXPECT_EQ(hours.GetHour(i), times[i - 1]) << i;
  VArrayDate days;
  EXPECT_TRUE(prefs.GetDateArray("/P/Days", &days));
  ASSERT_EQ(days.GetCount(), 4);
  for (SInt32 i = 1; i <= 4; ++i) {
    DateRecord d;
    days.GetDate(d, i);
    EXPECT_EQ(d, dates[i - 1]) << i;
  }
}

// Texts a person or another program may have left in the file: only the
// written form reads as a time, and a missing node reads as 0.
TEST_F(XmlPrefsValues, TimeTextsThatAreNotTimesAreRefused) {
  VXmlPrefs prefs;
  struct Case {
    const char* text;
    bool ok;
    SInt32 seconds;
  } cases[] = {{"00-00-0000T12:30:05", true, 45005},
               {"2024-05-01T01:00:00", true, 3600},   // the date part is not read
               {"00-00-0000T25:00:00", true, 90000},  // a count past a day is a time value too
               {"00-00-0000T12:60:00", false, 0},
               {"00-00-0000T12:30:61", false, 0},
               {"00-00-0000T1:30:05", false, 0},
               {"00-00-0000T12:30", false, 0},
               {"12:30:05", false, 0},
               {"", false, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(prefs.SetString("/P/T", c.text));
    // The start value of -7 differs from each expected result, so a refused text must have stored
    // the 0 itself.
    VHour t(-7);
    EXPECT_EQ(prefs.GetHour("/P/T", &t), c.ok) << c.text;
    EXPECT_EQ(t.GetHour(), c.seconds) << c.text;
  }
  VHour t(-7);
  EXPECT_FALSE(prefs.GetHour("/P/Missing", &t));
  EXPECT_EQ(t.GetHour(), 0);
}

TEST_F(XmlPrefsValues, ValuesWithoutATextAreNotWritten) {
  VXmlPrefs prefs;
  ASSERT_TRUE(prefs.SetHour("/P/T", VHour(60)));
  for (SInt32 bad : {-1, 100 * 3600}) {
    EXPECT_FALSE(prefs.SetHour("/P/T", VHour(bad))) << bad;
    VArrayHour hours;
    // The good item stands before the bad one, so a setter that wrote as it went would leave
    // traces, which the ItemsCount reads below would find.
    hours.AppendHour(1, false);
    hours.AppendHour(bad, false);
    EXPECT_FALSE(prefs.SetHourArray("/P/H", hours)) << bad;
  }
  VHour t;
  EXPECT_TRUE(prefs.GetHour("/P/T", &t));
  EXPECT_EQ(t.GetHour(), 60);
  const DateRecord badDates[] = {{30, 2, 2024}, {1, 1, 10000}, {1, 13, 2024}, {0, 1, 2024}};
  for (const DateRecord& bad : badDates) {
    VArrayDate days;
    days.AppendDate({1, 1, 2000}, false);
    days.AppendDate(bad, false);
    EXPECT_FALSE(prefs.SetDateArray("/P/D", days))
        << bad.day << "/" << bad.month << "/" << bad.year;
  }
  // A refused array writes nothing, not even its count.
  std::string text;
  EXPECT_FALSE(prefs.GetString("/P/H/ItemsCount", &text));
  EXPECT_FALSE(prefs.GetString("/P/D/ItemsCount", &text));
}

// A list read stops at the first item that is not a date or time, as at a
// missing one, keeping what came before.
TEST_F(XmlPrefsValues, ListReadsStopAtTheFirstUnreadableItem) {
  VXmlPrefs prefs;
  // The third item is a well-formed text of a day that does not exist and ends the read. The
  // fourth, which has no time part, is never reached.
  ASSERT_TRUE(prefs.SetStringArray(
      "/P/D", {"2024-01-31T00:00:00", "0000-00-00T00:00:00", "2024-02-30T00:00:00", "2024-03-01"}));
  VArrayDate days;
  // Left in the array beforehand: a count of 2 afterwards shows that the read replaces the
  // contents rather than appending.
  days.AppendDate({5, 5, 2005}, false);
  EXPECT_FALSE(prefs.GetDateArray("/P/D", &days));
  ASSERT_EQ(days.GetCount(), 2);
  DateRecord d;
  days.GetDate(d, 1);
  EXPECT_EQ(d, (DateRecord{31, 1, 2024}));
  days.GetDate(d, 2);
  EXPECT_TRUE(d.IsEmpty());

  ASSERT_TRUE(prefs.SetStringArray("/P/H", {"00-00-0000T00:00:01", "noon"}));
  VArrayHour hours;
  EXPECT_FALSE(prefs.GetHourArray("/P/H", &hours));
  ASSERT_EQ(hours.GetCount(), 1);
  EXPECT_EQ(hours.GetHour(1), 1);
  EXPECT_FALSE(prefs.GetHourArray("/P/None", &hours));
  EXPECT_EQ(hours.GetCount(), 0);
  ASSERT_TRUE(prefs.SetStringArray("/P/Empty", {}));
  EXPECT_TRUE(prefs.GetDateArray("/P/Empty", &days));
  EXPECT_EQ(days.GetCount(), 0);
}

// A document made elsewhere becomes the object's own: its paths read, and a
// release or the destructor frees it.
TEST(XmlPrefs, AdoptedDocumentsAreOwnedAndDisposeEmptiesAll) {
  VXmlPrefs prefs;
  using namespace xercesc;
  DOMImplementation* core = DOMImplementationRegistry::getDOMImplementation(u"Core");
  ASSERT_NE(core, nullptr);
  // The document element Cache comes from the name passed here. No builder is involved, so a
  // release has to free the created document itself.
  DOMDocument* doc = core->createDocument(nullptr, u"Cache", nullptr);
  DOMElement* size = doc->createElement(u"Size");
  size->appendChild(doc->createTextNode(u"12"));
  doc->getDocumentElement()->appendChild(size);
  EXPECT_TRUE(prefs.AdoptDocument(doc));
  SInt32 n = 0;
  EXPECT_TRUE(prefs.GetLong("/Cache/Size", &n));
  EXPECT_EQ(n, 12);
  ASSERT_TRUE(prefs.SetString("/Cache/Name", "c"));
  prefs.Serialize(false);
  EXPECT_NE(prefs.GetText().find("<Name>c</Name>"), std::string::npos);

  prefs.Dispose();
  EXPECT_FALSE(prefs.HasDocument());
  EXPECT_TRUE(prefs.GetText().empty());
  EXPECT_FALSE(prefs.GetLong("/Cache/Size", &n));

  // A document without an element is taken (and freed) but answers false.
  EXPECT_FALSE(prefs.AdoptDocument(core->createDocument()));
  EXPECT_TRUE(prefs.HasDocument());
  // Needed before the next adoption, which would replace the pointer without freeing the document
  // still held.
  prefs.Release();
  EXPECT_TRUE(prefs.AdoptDocument(nullptr));
  EXPECT_FALSE(prefs.HasDocument());
  // The emptied object starts a new document from a path.
  ASSERT_TRUE(prefs.SetString("/New/A", "x"));
  std::string s;
  EXPECT_TRUE(prefs.GetString("/New/A", &s));
  EXPECT_EQ(s, "x");
}

#include "framework/system/VXmlPrefs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"

using XmlPrefsFiles = FileTestFolder;

namespace {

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
  for (SInt32 n = 1;; ++n) {
    SCOPED_TRACE("power lost at write " + std::to_string(n));
    WriteFile("Prefs.xml", before);
    std::remove(Posix("other").c_str());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      VFile file(Colon("Prefs.xml"));
      VXmlPrefsFile prefs(&file);
      if (!prefs.LoadFromFile() || !prefs.SetString("/P/A", "new")) _exit(4);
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
    close(fds[1]);
    char saved = 0;
    const bool acknowledged = read(fds[0], &saved, 1) == 1;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string found = ReadFile("Prefs.xml");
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

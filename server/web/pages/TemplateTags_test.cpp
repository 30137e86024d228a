/*
 * Feeds small pages to the tag expander and compares the whole resulting text, so a stray or lost
 * byte fails a case. Most tests put variables into the fixture's process, list input and expected
 * output in a table and run each row through Render, which calls ProcessTemplateTags on a fresh
 * handle. Expected error texts are read from the application's resources, so that file must be
 * open before a case asks for one. Hooks, settings and display characters are program-wide: SetUp
 * puts the hooks and settings at their defaults, and tests that change them rely on TearDown to
 * reset them.
 */
#include "server/web/pages/TemplateTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/records/RecordTestSupport.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/AppResourcesFixture.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/WebPictureTags.h"
#include "server/web/pages/WebTextConversions.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

// The application's compiled resources, as the other page tests open them.
struct ResourcePath : AppResourcesTest {
  // Derived just to reach the base's static path function; no object of this type is made.
  static std::string Get() { return ResourceFilePath(); }
};

// The hook is a plain function pointer without a context argument, so the recorder and the test
// exchange the call and the reply through these two globals.
std::string gLastCall;
std::string gMethodReply;

// An empty gMethodReply gives a handle of length zero, not nil, so the "nothing sent" case covers
// a method that answers with empty text.
Handle RecordingWebMethod(Handle call) {
  gLastCall.assign(*call, size_t(GetHandleSize(call)));
  Handle reply = NewHandle(Size(gMethodReply.size()));
  std::memcpy(*reply, gMethodReply.data(), gMethodReply.size());
  return reply;
}

// Tags over a process with its own variables, the application's texts and
// the tag hooks back to their defaults after each case.
class TemplateTagsTest : public language::test::ProcessLanguageFixture {
 protected:
  // The assertion on the resource file ends SetUp early and skips the test body, but TearDown
  // still runs.
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    resFile_ = platform::OpenResFileAtPath(ResourcePath::Get(), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    ResetTemplateTags();
    ResetWebCharacterSets();
    gLastCall.clear();
    gMethodReply.clear();
    // The display format characters ('COM#' 8) that the start-up installs.
    const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
    // Index 8 holds a zero byte on purpose, so the loop counts to ten instead of stopping at a
    // terminator.
    for (int i = 0; i < 10; ++i)
      shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
  }
  void TearDown() override {
    ResetTemplateTags();
    ResetPageRendering();
    ResetWebPictureNumbers();
    ResetWebCharacterSets();
    platform::CloseAllResFiles();
    ProcessLanguageFixture::TearDown();
  }

  // The expander rewrites the handle in place, so the length is taken again after the call. The
  // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  std::string Render(const std::string& page) {
    Handle h = NewHandle(Size(page.size()));
    std::memcpy(*h, page.data(), page.size());
    EXPECT_EQ(ProcessTemplateTags(h, TemplateIncludeContext{}), noErr);
    std::string out(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return out;
  }

  // Byte 0 of the Pascal string is its length and the text starts at byte 1.
  static std::string Text(SInt16 list, SInt16 item) {
    Str255 s;
    GetIndStringText(s, list, item);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
  }

  void PutText(const char* name, const std::string& text) {
    Put(name, language::test::MakeText(text));
  }

  SInt16 resFile_ = -1;
};

struct PageCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST_F(TemplateTagsTest, VariableTagsInsertEscapedOrHtmlText) {
  PutText("vBold", "<b>");
  // The hex escape ends at "<" because that is no hex digit; a letter from a to f right after it
  // would be taken into the number.
  PutText("vRaw", "\x01<b>");
  PutText("vName", "Bob");
  Put("vNum", language::test::MakeReal(3.5));
  // Message 13 counts only up to its "%". The part before it, from "&lt;" to the blank after the
  // colon, is 19 characters long, which is why the last case below cuts with substr(19) to get the
  // message alone.
  const std::string unclosed =
      "&lt;!--Q7VAR ... : " + Text(872, 13).substr(0, Text(872, 13).find('%')) + "--&gt;";
  // Two escapes occur in the expected texts: a value shows "<" as "&#60;", while a faulty tag
  // quoted in front of its message shows "&lt;". In the unclosed cases the original text follows
  // the message unchanged.
  const PageCase cases[] = {
      {"no comment at all", "plain <b>page</b>", "plain <b>page</b>"},
      {"an ordinary comment passes whole, a tag inside it too",
       "<!-- note <!--Q7VAR vBold--> after", "<!-- note <!--Q7VAR vBold--> after"},
      {"escaped value", "[<!--Q7VAR vBold-->]", "[&#60;b&#62;]"},
      {"letter case does not count", "<!--q7var vBold-->", "&#60;b&#62;"},
      {"the # form", "<!--#Q7VAR vBold-->", "&#60;b&#62;"},
      {"byte 1 makes it HTML", "<!--Q7VAR vRaw-->", "<b>"},
      {"an HTML variable", "<!--Q7HTMLVAR vBold-->", "<b>"},
      {"blanks before the end", "<!--Q7VAR vName   -->!", "Bob!"},
      {"display format after a parenthesis", "<!--Q7VAR (vNum);##0.00-->", "3.50"},
      {"too short to hold an expression", "a<!--Q7VAR -->b", "ab"},
      {"a boolean has no web text", "[<!--Q7VAR 1=1-->]", "[]"},
      {"no end", "x<!--Q7VAR vName and the rest", "x" + unclosed + "<!--Q7VAR vName and the rest"},
      {"an ordinary comment without end", "x<!-- open",
       "x... : " + unclosed.substr(19) + "<!-- open"},
  };
  for (const PageCase& c : cases) EXPECT_EQ(Render(c.in), c.out) << c.name;
}

TEST_F(TemplateTagsTest, AnExpressionThatFailsShowsItselfAndTheMessage) {
  struct Case {
    const char* in;
    const char* start;
  } cases[] = {
      {"<!--Q7VAR 1+\"a\"-->", "&lt;!--Q7VAR 1+\"a\"--&gt; : "},
      {"<!--Q7HTMLVAR vNothing-->", "&lt;!--Q7HTMLVAR vNothing--&gt; : "},
  };
  for (const Case& c : cases) {
    const std::string out = Render(c.in);
    // rfind limited to position 0 is a "starts with" test. The message itself is not compared; the
    // next check only asks that something follows the quoted tag.
    EXPECT_EQ(out.rfind(c.start, 0), 0U) << out;
    EXPECT_GT(out.size(), std::strlen(c.start)) << "the message follows: " << out;
  }
}

TEST_F(TemplateTagsTest, ConditionsChooseTheirBranch) {
  const std::string notBoolean = Text(29, 55);
  // The message's first two characters give way to the name of the missing tag. A text shorter
  // than two characters would make substr throw.
  const std::string missingEnd = "Q7ENDIF" + Text(872, 14).substr(2);
  // The two faults treat the body differently: a condition that is not a boolean drops "A" and
  // resumes after the end tag, while a missing end tag keeps "A" as ordinary text. In the nested
  // case the inner else and end belong to the inner condition, so x, w and z remain.
  const PageCase cases[] = {
      {"false with else", "<!--Q7IF 1=2-->A<!--Q7ELSE-->B<!--Q7ENDIF-->", "B"},
      {"true with else", "<!--Q7IF 1=1-->A<!--Q7ELSE-->B<!--Q7ENDIF-->", "A"},
      {"false without else", "x<!--Q7IF 1=2-->A<!--Q7ENDIF-->y", "xy"},
      {"nested", "<!--#Q7IF 1=1-->x<!--Q7IF 1=2-->y<!--Q7ELSE-->w<!--Q7ENDIF-->z<!--Q7ENDIF-->",
       "xwz"},
      {"not a boolean", "<!--Q7IF 3-->A<!--Q7ENDIF-->.",
       "&lt;!--Q7IF 3--&gt; : " + notBoolean + "."},
      {"no end", "pre<!--Q7IF 1=1-->A", "pre&lt;!--Q7IF 1=1--&gt; : " + missingEnd + "A"},
  };
  for (const PageCase& c : cases) EXPECT_EQ(Render(c.in), c.out) << c.name;
}

TEST_F(TemplateTagsTest, LoopsRepeatTheirBodyOverArrays) {
  Put("vFive", language::test::MakeLongintArray({10, 20, 30, 40, 50}));
  Put("vNone", language::test::MakeLongintArray({}));
  Put("vNum", language::test::MakeReal(3));
  const std::string missingEnd = "Q7ENDLOOP" + Text(872, 14).substr(2);
  // Inside the loop the array's own name gives the current index, so vFive{vFive} is the element:
  // in round 2 that is 2 and 20. With vFive>3 rounds 1 to 3 write "-" and rounds 4 and 5 write
  // "+".
  const PageCase cases[] = {
      {"five elements, each selected in turn",
       "<!--Q7LOOP vFive-->[<!--Q7VAR vFive-->:<!--Q7VAR vFive{vFive}-->]<!--Q7ENDLOOP-->",
       "[1:10][2:20][3:30][4:40][5:50]"},
      {"an empty array writes nothing", "a<!--Q7LOOP vNone-->x<!--Q7ENDLOOP-->b", "ab"},
      {"nested loop and condition",
       "<!--Q7LOOP vFive--><!--Q7IF vFive>3-->+<!--Q7ELSE-->-<!--Q7ENDIF--><!--Q7ENDLOOP-->",
       "---++"},
      {"a condition around a loop, false",
       "<!--Q7IF 1=2-->A<!--Q7LOOP vFive-->x<!--Q7ENDLOOP--><!--Q7ELSE-->B<!--Q7ENDIF-->", "B"},
      {"a condition around a loop, true",
       "<!--Q7IF 1=1--><!--Q7LOOP vFive-->x<!--Q7ENDLOOP--><!--Q7ELSE-->B<!--Q7ENDIF-->", "xxxxx"},
      {"not an array", "<!--Q7LOOP vNum-->x<!--Q7ENDLOOP-->",
       "&lt;!--Q7LOOP vNum--&gt; : " + Text(29, 52)},
      {"nothing to loop over", "<!--Q7LOOP 1+-->x<!--Q7ENDLOOP-->",
       "&lt;!--Q7LOOP 1+--&gt; : " + Text(29, 59)},
      {"no end", "a<!--Q7LOOP vFive-->b", "a&lt;!--Q7LOOP vFive--&gt; : " + missingEnd + "b"},
  };
  for (const PageCase& c : cases) EXPECT_EQ(Render(c.in), c.out) << c.name;
  // A finished loop leaves the last element selected, neither back at 0 nor one past the end.
  EXPECT_EQ(Get("vFive").array.current, 5);
}

// A web user who belongs to every group but 9.
class NotInGroupNine : public VSecurityToken {
 public:
  NotInGroupNine() : VSecurityToken(5, nullptr) {}
  bool IsDesigner() const override { return false; }
  bool IsAdministrator() const override { return false; }
  SInt32 GetDefaultOwner() const override { return 0; }
  bool CheckPassword(ConstStr255Param, bool) const override { return true; }
  bool SetPassword(ConstStr255Param) override { return true; }
  bool BelongsToGroup(SInt16 group) override { return group != 9; }
};

// A structure in memory whose table list gives a table its load group.
class TableListStructure {
 public:
  // The volume must be in place before the file is created on it. The cleared block ends where
  // entry 8 would begin, so SetLoadGroup takes table numbers below 8 only.
  TableListStructure() {
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ref_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    SetBaseFile(FindPseudoResFile(ref_));
    list_ = NewHandleClear(TableListEntryOffset(8));
    AddPseudoResource(list_, 'PRQ7', 0);
  }
  // The program-wide pointers are taken back before volume_ is destroyed with the object, as they
  // would dangle otherwise.
  ~TableListStructure() {
    SetBaseFile(nullptr);
    ClosePseudoResFile(ref_, false);
    SetPseudoResVolume(nullptr);
  }
  // Writes the big-endian field straight into the list, so a new group counts from the next Render
  // on.
  void SetLoadGroup(SInt16 table, SInt16 group) {
    platform::WriteBE16(
        reinterpret_cast<UInt8*>(*list_) + TableListEntryOffset(table) + kTleLoadGroup,
        UInt16(group));
  }
  SInt16 ref() const { return ref_; }

 private:
  MemoryPseudoResVolume volume_;
  SInt16 ref_ = 0;
  Handle list_ = nullptr;
};

// A table of the open structure without records: its selection is empty;
// a user outside its load group gets the refusal.
TEST_F(TemplateTagsTest, LoopsOverTablesAskForTheLoadGroupFirst) {
  TableListStructure structure;
  ASSERT_GT(structure.ref(), 0);
  const SInt16 table = OpenTableStructures().Append(recordtest::SixFieldTable(0), "Shelf");
  ASSERT_GT(table, 0);
  NotInGroupNine* user = new NotInGroupNine;
  // The mayReadTable hook is empty after the reset, so the decision falls to this token.
  process_.securityToken = user;
  structure.SetLoadGroup(table, 4);
  EXPECT_EQ(Render("a<!--Q7LOOP [Shelf]-->x<!--Q7ENDLOOP-->b"), "ab");
  structure.SetLoadGroup(table, 9);
  EXPECT_EQ(Render("<!--Q7LOOP [Shelf]-->x<!--Q7ENDLOOP-->"),
            "&lt;!--Q7LOOP [Shelf]--&gt; : " + Text(90, 31));
  // A field is no loop subject: the answer is the "not an array" text, although the table's group
  // still refuses this user.
  EXPECT_EQ(Render("<!--Q7LOOP [Shelf]Name-->x<!--Q7ENDLOOP-->"),
            "&lt;!--Q7LOOP [Shelf]Name--&gt; : " + Text(29, 52));
  // Cleared before the release so that the process does not keep a pointer to a token that may be
  // gone.
  process_.securityToken = nullptr;
  user->Release();
  OpenTableStructures().Clear();
}

TEST_F(TemplateTagsTest, ScriptTagsInsertWhatTheMethodSent) {
  // The "#" of a tag stays in the text the hook receives. "<!--Q7ACTION/-->" is exactly 16 bytes,
  // and there the hook is not called at all: the recorded call stays empty and the reply "never"
  // does not appear.
  TemplateTags().runWebMethod = &RecordingWebMethod;
  struct Case {
    const char* name;
    const char* in;
    std::string reply;
    const char* out;
    const char* call;
  } cases[] = {
      {"escaped text", "<!--Q7SCRIPT/Show/1-->", "<i>", "&#60;i&#62;", "Q7SCRIPT/Show/1"},
      {"byte 1 makes HTML", "<!--#Q7SCRIPT/Show-->", "\x01<i>", "<i>", "#Q7SCRIPT/Show"},
      {"an action tag", "<!--Q7ACTION/Go/x-->", "ok", "ok", "Q7ACTION/Go/x"},
      {"16 bytes name no method", "a<!--Q7ACTION/-->b", "never", "ab", ""},
      {"nothing sent", "a<!--Q7SCRIPT/Quiet-->b", "", "ab", "Q7SCRIPT/Quiet"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so a call left from the row before cannot pass for this one.
    gLastCall.clear();
    gMethodReply = c.reply;
    EXPECT_EQ(Render(c.in), c.out) << c.name;
    EXPECT_EQ(gLastCall, c.call) << c.name;
  }
  TemplateTags().runWebMethod = nullptr;
  EXPECT_EQ(Render("a<!--Q7SCRIPT/Show/1-->b"), "ab");
}

// A value shown as HTML that is itself a tag: left as text with one pass,
// expanded again with more, and a chain stops at the 65th pass.
TEST_F(TemplateTagsTest, InsertedTagsExpandOnlyWithMorePasses) {
  PutText("vInner", "done");
  PutText("vOuter", "<!--Q7VAR vInner-->");
  EXPECT_EQ(Render("<!--Q7HTMLVAR vOuter-->"), "<!--Q7VAR vInner-->");
  // The first pass now inserts the inner tag and the second turns it into "done".
  TemplateTagSettingsRecord().passes = 65;
  EXPECT_EQ(Render("<!--Q7HTMLVAR vOuter-->"), "done");

  // Pass n replaces link n by the tag for link n + 1, so 65 passes leave the tag for link 66.
  // Seventy links keep the chain longer than the limit, so the limit is what stops it.
  for (int i = 1; i <= 70; ++i)
    PutText(("vLink" + std::to_string(i)).c_str(),
            "<!--Q7HTMLVAR vLink" + std::to_string(i + 1) + "-->");
  EXPECT_EQ(Render("<!--Q7HTMLVAR vLink1-->"), "<!--Q7HTMLVAR vLink66-->");
}

TEST_F(TemplateTagsTest, BracketSyntaxSkipsScriptsAndApplets) {
  // Only the insertion of values changes with the syntax: Q7VAR passes through as text, while Q7IF
  // still works.
  TemplateTagSettingsRecord().syntax = 0;
  PutText("vName", "Bob");
  const PageCase cases[] = {
      {"an expression", "Hi [vName]!", "Hi Bob!"},
      {"inside a script", "<SCRIPT>a[vName]</script>[vName]", "<SCRIPT>a[vName]</script>Bob"},
      {"inside an applet", "<applet>[vName]</applet>", "<applet>[vName]</applet>"},
      {"comment tags are plain text", "<!--Q7VAR vName-->", "<!--Q7VAR vName-->"},
      {"conditions keep their comments", "<!--Q7IF 1=1-->[vName]<!--Q7ENDIF-->", "Bob"},
  };
  for (const PageCase& c : cases) EXPECT_EQ(Render(c.in), c.out) << c.name;
  const std::string open = Render("x[vName");
  EXPECT_EQ(open.rfind("x... : ", 0), 0U) << open;
  // The last six characters are the unclosed "[vName" itself, kept after the message.
  EXPECT_EQ(open.substr(open.size() - 6), "[vName");
}

TEST_F(TemplateTagsTest, PassesSettingAcceptsOneToSixtyFive) {
  struct Case {
    const char* text;
    SInt32 passes;
  } cases[] = {{"65", 65}, {"7", 7}, {"0", 1}, {"66", 1}, {"many", 1}};
  for (const Case& c : cases) {
    shell::SetServerSettingForTests("web-template-passes", c.text);
    ReadTemplateTagSettings();
    EXPECT_EQ(TemplateTagSettingsRecord().passes, c.passes) << c.text;
  }
  // TearDown does not reset the server settings, so the key would otherwise stay set for later
  // tests.
  shell::ResetServerSettingsForTests();
}

}  // namespace
}  // namespace server

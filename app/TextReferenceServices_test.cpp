// References in texts read by the language once the server's services are
// installed: expressions over the current record's fields, shown as display
// texts; what the language cannot read stays as written.
#include "app/TextReferenceServices.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/index/relations/TextReferences.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StringLists.h"
#include "language/core/DisplayTexts.h"
#include "language/core/ResetForTests.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

class TextReferenceServicesTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    // The dialog would be allowed: resolving must not ask it.
    process_.mayInteract = 1;
    platform::gProcessGlobals.processContext = &process_;
    InstallTextReferenceServices();
    // The application's words (the boolean ones among them).
    const std::string resources =
        std::string(Q7SERVER_PATH).substr(0, std::string(Q7SERVER_PATH).rfind("/app/")) +
        "/resources/Q7Server.rsrc";
    appFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(appFile_, 0) << resources;
    records_ = Fill(3);
  }
  void TearDown() override {
    RemoveTextReferenceServices();
    if (appFile_ > 0) CloseResFile(appFile_);
    ResetStringListCache();
    shell::LanguageErrorCode() = 0;
    platform::gProcessGlobals.processContext = nullptr;
    language::ResetForTests();
    KeyTableTest::TearDown();
  }

  shell::taskuser process_;
  std::vector<SInt32> records_;
  SInt16 appFile_ = 0;
};

TEST_F(TextReferenceServicesTest, ReferencesAreReadAsExpressionsOfTheLanguage) {
  // ValueOf goes to the record: the buffer is taken after it.
  const std::string count = std::to_string(ValueOf(records_[1], keytest::kCount).longValue);
  ASSERT_EQ(GotoRecord(records_[1], table_, false, false), noErr);
  const RecordBuffer* record = GetTableState(table_)->record;
  const std::string table = "[" + OpenTableStructures().Name(table_) + "]";
  Str255 word = {0};
  GetIndStringText(word, language::kValueWordTexts, 7);
  const std::string trueWord(reinterpret_cast<const char*>(word) + 1, word[0]);
  ASSERT_FALSE(trueWord.empty());
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"a field with its table", "n=<" + table + "Count>", "n=" + count},
      {"a field of the text's table", "<Count>!", count + "!"},
      {"an expression", "<Count+1>", std::to_string(std::stol(count) + 1)},
      {"a text", "<\"ab\"+\"cd\">", "abcd"},
      {"a boolean, in the words of the values", "<1=1>", trueWord},
      {"an unknown table stays", "<[Nowhere]Count>", "<[Nowhere]Count>"},
      {"an assignment stays", "<vX:=1>", "<vX:=1>"},
      {"an error stays", "<Count+\"a\">", "<Count+\"a\">"},
      {"an empty reference stays", "< >", "< >"},
  };
  platform::test::ScriptedResponder responder;  // nothing may be asked
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 77;
    EXPECT_EQ(ResolveReferences(c.text, table_, record, nullptr), c.shown);
    EXPECT_EQ(shell::LanguageErrorCode(), 77);
    EXPECT_EQ(process_.errorDialogSuppression, 0);
  }
  responder.Check();

  // Without the services the engine reads field references alone.
  RemoveTextReferenceServices();
  EXPECT_EQ(ResolveReferences("<Count+1>", table_, record, nullptr), "<Count+1>");
  EXPECT_EQ(ResolveReferences("<Count>", table_, record, nullptr), count);
  UnloadCurrentRecord(table_);
}

}  // namespace
}  // namespace app

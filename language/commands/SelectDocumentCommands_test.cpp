#include "language/commands/SelectDocumentCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFileObject_Mac.h"
#include "framework/system/VSystem.h"
#include "language/commands/DocumentTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/TableFormRefs.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"

namespace language::commands {
namespace {

using platform::Answer;
using platform::QuestionKind;

// Every way a type list is read: types until the first "." item, then
// extensions; any-document patterns; long extension texts kept whole.
TEST(SelectDocumentTypeListTest, ItemsAreSortedIntoTypesExtensionsAndPatterns) {
  struct Case {
    std::string list;
    std::vector<OSType> types;
    std::vector<OSType> extensions;
    std::vector<std::string> longExtensions;
    bool any;
  } cases[] = {
      {"TEXT;.txt", {'TEXT'}, {'txt '}, {}, false},
      {"****", {}, {}, {}, true},
      {"TEXT;.txt;csv;JPEG", {'TEXT'}, {'txt ', 'csv ', 'JPEG'}, {}, false},
      {"ab;.*;PICT", {'ab  '}, {'PICT'}, {}, true},
      {"**;PICT", {'PICT'}, {}, {}, true},
      {"TEXT;.markdown;.md", {'TEXT'}, {'md  '}, {"markdown"}, false},
      {"*.markdown;;??^", {'*.ma'}, {}, {}, true},
      {"", {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const SelectDocumentTypes parsed = ParseSelectDocumentTypes(c.list);
    EXPECT_EQ(parsed.types, c.types);
    EXPECT_EQ(parsed.extensions, c.extensions);
    EXPECT_EQ(parsed.longExtensions, c.longExtensions);
    EXPECT_EQ(parsed.anyDocument, c.any);
  }
}

TEST(ResetTableFormRefTest, ClearsTheReferenceAndAnswersIt) {
  TableFormDescriptor descriptor{3, nullptr};
  TableFormRef ref;
  InitTableFormRef(&ref, &descriptor);
  ref.formId = 7;
  ref.name[0] = 1;
  ref.name[1] = 'F';
  EXPECT_EQ(ResetTableFormRef(&ref), &ref);
  EXPECT_EQ(ref.descriptor, nullptr);
  EXPECT_EQ(ref.formId, 0);
  EXPECT_EQ(ref.name[0], 0);
}

// SELECT DOCUMENT over the scratch database folder, with the framework's
// file-type registry and system folders of its own.
class SelectDocumentTest : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    if (HasFatalFailure()) return;
    MakeFolder("Docs");
    MakeFolder("Scratch");
    MakeFolder("In");
    for (const char* name : {"In/a.txt", "In/b.txt", "In/c.txt"}) WriteFile(name, "x");
    platform::sim::SetSystemFolders(Posix("Docs"), Posix("Scratch"));
    if (Framework().system == nullptr) {
      Framework().system = new VSystem;
      ownSystem_ = true;
    }
    (void)platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    if (ownSystem_) {
      delete Framework().system;
      Framework().system = nullptr;
    }
    platform::sim::SetSystemFolders("", "");
    DocumentFixture::TearDown();
  }
  // The texts of the one file dialog asked since the last call.
  std::vector<std::string> AskedTexts() {
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    EXPECT_EQ(asked.size(), 1u);
    return asked.empty() ? std::vector<std::string>{} : asked.back().texts;
  }
  static bool Holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  std::vector<std::string> Paths() {
    const LangValue paths = Get("paths");
    std::vector<std::string> out;
    EXPECT_EQ(paths.type, kTextArrayType);
    for (SInt32 i = 1; i <= paths.array.count; ++i)
      out.push_back(language::test::ElementText(paths, i));
    return out;
  }

  bool ownSystem_ = false;
};

// A cancel empties the array, the result and DOCUMENT; several documents
// chosen fill the array in order, the first one's name is the result and
// its path DOCUMENT.
TEST_F(SelectDocumentTest, TheChosenDocumentsReachTheArrayResultAndDocument) {
  Put("DOCUMENT", language::test::MakeText("before"));
  Put("paths", language::test::MakeTextArray({"x", "y"}));
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "SelectDocument", platform::CancelAnswer());
    ASSERT_EQ(Run(R"(r:=SELECT DOCUMENT(":In";"TEXT";"Pick";0;paths))"), 0);
  }
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Paths(), std::vector<std::string>{});
  EXPECT_EQ(language::test::TextOf(Get("r")), "");
  EXPECT_EQ(Document(), "");

  const std::vector<std::string> three = {Colon("In:b.txt"), Colon("In:a.txt"), Colon("In:c.txt")};
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "SelectDocument",
                  Answer{noErr, 0, three[0] + "\n" + three[1] + "\n" + three[2]});
    ASSERT_EQ(Run(R"(r:=SELECT DOCUMENT(":In";"";"";1;paths))"), 0);
  }
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Paths(), three);
  EXPECT_EQ(language::test::TextOf(Get("r")), "b.txt");
  EXPECT_EQ(Document(), three[0]);

  // Without option 1 the dialog takes one document only.
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "SelectDocument",
                  Answer{noErr, 0, three[0] + "\n" + three[1]});
    ASSERT_EQ(Run(R"(r:=SELECT DOCUMENT(":In";"";"";0;paths))"), 0);
  }
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Paths(), std::vector<std::string>{});
}

// Where the dialog starts: the folder a path names, the default folder for
// a missing or empty path, the system folder a number names.
TEST_F(SelectDocumentTest, TheDialogStartsWhereTheFirstParameterSays) {
  struct Case {
    const char* line;
    std::string start;
  } cases[] = {
      {R"(SELECT DOCUMENT(":In"))", Colon("In:")},
      {R"(SELECT DOCUMENT(":Nowhere"))", Colon("Docs:")},
      {R"(SELECT DOCUMENT(""))", Colon("Docs:")},
      {R"(SELECT DOCUMENT)", Colon("Docs:")},
      {R"(SELECT DOCUMENT(1))", Colon("Scratch:")},
      {R"(SELECT DOCUMENT(0.6))", Colon("Scratch:")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);  // the daemon cancels
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_TRUE(Holds(AskedTexts(), c.start));
  }
}

// Each type gets a filter named by the file-type table, or, for a code the
// registry lacks, "Document ( code ) ", registered for the dialog alone;
// extensions share one filter; any-document patterns give one "All
// documents" filter.
TEST_F(SelectDocumentTest, FiltersNameEveryTypeAndUnknownTypesAreRegisteredForTheDialogOnly) {
  VSystem* system = Framework().system;
  ASSERT_FALSE(system->IsRegisteredType('QZQZ'));
  const OSType csvBefore = system->GetTypeForExtension('CSV\0');
  ASSERT_EQ(Run(R"(SELECT DOCUMENT("";"QZQZ;TEXT;.txt;csv;****";"Choose"))"), 0);
  const std::vector<std::string> texts = AskedTexts();
  EXPECT_TRUE(Holds(texts, "Choose"));
  EXPECT_TRUE(Holds(texts, "Document ( QZQZ ) "));
  EXPECT_TRUE(Holds(texts, "All documents"));
  EXPECT_TRUE(Holds(texts, ".TXT;.CSV"));
  EXPECT_FALSE(system->IsRegisteredType('QZQZ'));
  EXPECT_EQ(system->GetTypeForExtension('CSV\0'), csvBefore);
}

}  // namespace
}  // namespace language::commands

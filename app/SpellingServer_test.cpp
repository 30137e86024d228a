// The spelling state in the real q7server over the spelling folder the
// build puts beside it: command 904 opens the dictionaries of a language
// (the personal dictionary made beside the structure), refuses a language
// it has no dictionaries for, switches to the Norwegian bundle and back,
// and the quit sequence unloads the bundle before a clean exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

class SpellingServerTest : public apptest::MethodsServerFixture {};

TEST_F(SpellingServerTest, TheSpellingLanguageCommandOpensTheDictionariesOfTheLanguage) {
  ASSERT_TRUE(apptest::GenerateFromTestMethods("spelling-methods", "q7spelling.", &dir_));
  ASSERT_NO_FATAL_FAILURE(ServeFolder());
  const apptest::CliOutcome run = Cli({"run", "SpellLanguages"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  const struct {
    const char* variable;
    const char* value;
  } expected[] = {
      {"<>vEnglish", "1"},
      // No Italian dictionary is in the spelling folder.
      {"<>vItalian", "0"},
      {"<>vNorwegian", std::filesystem::exists(Q7_SPELL_FOLDER "/nlsapinb.bundle") ? "1" : "0"},
      {"<>vBack", "1"},
  };
  for (const auto& e : expected) {
    const apptest::CliOutcome value = Cli({"getvar", "1", e.variable});
    EXPECT_NE(value.out.find(std::string("value: ") + e.value + "\n"), std::string::npos)
        << e.variable << ": " << value.out << value.err;
  }
  const std::filesystem::path folder = std::filesystem::path(harness_->structure()).parent_path();
  EXPECT_TRUE(std::filesystem::exists(folder / "perso65536.dic")) << folder;
  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  harness_.reset();
}

}  // namespace

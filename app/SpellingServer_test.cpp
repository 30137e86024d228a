// The spelling state in the real q7server over the spelling folder the
// build puts beside it: command 904 opens the dictionaries of a language
// (the personal dictionary made beside the structure), refuses a language
// it does not know, switches to the Norwegian bundle and back; a
// plug-in asking selector 565 loads the default bundle or gets the loaded
// state; the quit sequence
// unloads the bundle before a clean exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"

namespace {

class SpellingServerTest : public apptest::MethodsServerFixture {
 protected:
  void TearDown() override {
    MethodsServerFixture::TearDown();
    unsetenv("Q7_TEST_PLUGIN_RECORD");
  }
};

TEST_F(SpellingServerTest, TheSpellingLanguageCommandAndAPluginReachTheSpellingState) {
  MakeFolderWithTrustedPlugin("q7spelling.",
                              std::string(Q7_TEST_PLUGIN_FOLDER) + "/SumPlugin.bundle");
  const std::string record = dir_ + "/record.txt";
  setenv("Q7_TEST_PLUGIN_RECORD", record.c_str(), 1);
  ASSERT_TRUE(apptest::GenerateFromMethodsFolder(
      std::string(std::getenv("Q7_SOURCE_DIR")) + "/app/spelling-methods", dir_ + "/db"));
  ASSERT_NO_FATAL_FAILURE(ServeFolder("trusted-plugin-folder = " + trusted_ + "\n", dir_ + "/db"));
  // The plug-in's first request loads the default bundle; its second finds
  // the state the language commands left.
  for (const char* method : {"AskSpellState", "SpellLanguages", "AskSpellState"}) {
    const apptest::CliOutcome run = Cli({"run", method});
    ASSERT_EQ(run.exit, 0) << run.err << Log();
    ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  const bool norwegian = std::filesystem::exists(Q7_SPELL_FOLDER "/nlsapinb.bundle");
  const struct {
    const char* variable;
    const char* value;
  } expected[] = {
      {"<>vEnglish", "1"},
      // Italian is no language of the spell checker: the English ones stay.
      {"<>vItalian", "0"},
      {"<>vNorwegian", norwegian ? "1" : "0"},
      {"<>vBack", "1"},
      // The plug-in's answer: the current language.
      {"<>vState", "65536"},
  };
  for (const auto& e : expected) {
    const apptest::CliOutcome value = Cli({"getvar", "1", e.variable});
    EXPECT_NE(value.out.find(std::string("value: ") + e.value + "\n"), std::string::npos)
        << e.variable << ": " << value.out << value.err;
  }
  const std::filesystem::path folder = std::filesystem::path(harness_->structure()).parent_path();
  EXPECT_TRUE(std::filesystem::exists(folder / "perso65536.dic")) << folder;
  EXPECT_EQ(std::filesystem::exists(folder / "perso589824.dic"), norwegian) << folder;
  std::ifstream in(record);
  const std::string lines((std::istreambuf_iterator<char>(in)), {});
  const size_t first = lines.find("spell-state 1 1 1 65536\n");
  ASSERT_NE(first, std::string::npos) << lines;
  EXPECT_NE(lines.find("spell-state 1 1 1 65536\n", first + 1), std::string::npos) << lines;

  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  EXPECT_NE(Log().find("the spelling bundle is unloaded"), std::string::npos) << Log();
  harness_.reset();
}

}  // namespace

// The spelling state in the real q7server over the spelling folder the
// build puts beside it: command 904 opens the dictionaries of a language
// (the personal dictionary made beside the structure), refuses a language
// it does not know, switches to the Norwegian bundle and back; a
// plug-in asking selector 565 loads the default bundle or gets the loaded
// state; the quit sequence
// unloads the bundle before a clean exit. A copy of the program tree with
// a spelling folder of its own shows the server without the Norwegian
// bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"

namespace {

namespace fs = std::filesystem;

class SpellingServerTest : public apptest::MethodsServerFixture {
 protected:
  void TearDown() override {
    MethodsServerFixture::TearDown();
    unsetenv("Q7_TEST_PLUGIN_RECORD");
  }

  // dir_ with the recording plug-in trusted and the sample of the spelling
  // methods generated into dir_/db.
  void PrepareSpellingMethods() {
    MakeFolderWithTrustedPlugin("q7spelling.",
                                std::string(Q7_TEST_PLUGIN_FOLDER) + "/SumPlugin.bundle");
    record_ = dir_ + "/record.txt";
    setenv("Q7_TEST_PLUGIN_RECORD", record_.c_str(), 1);
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(
        std::string(std::getenv("Q7_SOURCE_DIR")) + "/app/spelling-methods", dir_ + "/db"));
  }
  // Serves it with the built q7server or another copy of it.
  void ServeSpellingMethods(const std::string& program = Q7SERVER_PATH) {
    harness_ = std::make_unique<apptest::ServerHarness>(
        "trusted-plugin-folder = " + trusted_ + "\n", apptest::HarnessDatabase::kSample);
    harness_->ServeFixtureFolder(dir_ + "/db");
    harness_->UseProgram(program);
    ASSERT_TRUE(harness_->Start());
    ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();
  }

  // A copy of the built program tree under dir_ (the executable linked,
  // its resources and the extensions folder beside it), whose spelling
  // folder holds only `spelling`'s items of the built one: the server finds
  // its extensions where it lies. Answers the copied executable.
  std::string CopyProgramTree(const std::vector<std::string>& spelling) {
    const fs::path built = fs::path(Q7SERVER_PATH).parent_path().parent_path();
    const fs::path tree = fs::path(dir_) / "program";
    fs::create_directories(tree / "app");
    std::error_code linked;
    fs::create_hard_link(Q7SERVER_PATH, tree / "app/q7server", linked);
    if (linked) fs::copy_file(Q7SERVER_PATH, tree / "app/q7server");
    fs::create_directories(tree / "resources");
    for (const char* name : {"Q7Server.rsrc", "Q7Framework.rsrc", "ByteSwap.txt"})
      fs::copy_file(built / "resources" / name, tree / "resources" / name);
    const fs::path folder = tree / "Q7 Extensions/Spelling";
    fs::create_directories(folder);
    for (const std::string& item : spelling)
      fs::copy(fs::path(Q7_SPELL_FOLDER) / item, folder / item, fs::copy_options::recursive);
    return (tree / "app/q7server").string();
  }

  // Runs the methods in turn, then reads an interprocess variable.
  std::string RunAndRead(const std::vector<const char*>& methods, const char* variable) {
    for (const char* method : methods) {
      const apptest::CliOutcome run = Cli({"run", method});
      EXPECT_EQ(run.exit, 0) << run.err << Log();
      EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
    }
    return Value(variable);
  }

  std::string Recorded() {
    std::ifstream in(record_);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  std::string record_;
};

TEST_F(SpellingServerTest, TheSpellingLanguageCommandAndAPluginReachTheSpellingState) {
  ASSERT_NO_FATAL_FAILURE(PrepareSpellingMethods());
  ASSERT_NO_FATAL_FAILURE(ServeSpellingMethods());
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
  const std::string lines = Recorded();
  const size_t first = lines.find("spell-state 1 1 1 65536\n");
  ASSERT_NE(first, std::string::npos) << lines;
  EXPECT_NE(lines.find("spell-state 1 1 1 65536\n", first + 1), std::string::npos) << lines;

  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  EXPECT_NE(Log().find("the spelling bundle is unloaded"), std::string::npos) << Log();
  harness_.reset();
}

TEST_F(SpellingServerTest, WithoutTheNorwegianBundleItsLanguageLeavesNoBundleUntilThePluginAsks) {
  ASSERT_NO_FATAL_FAILURE(PrepareSpellingMethods());
  const std::string program = CopyProgramTree({"Q7Spell.bundle", "English.dic", "Hunspell"});
  ASSERT_NO_FATAL_FAILURE(ServeSpellingMethods(program));
  // English is taken, Italian refused with the English dictionaries kept;
  // the Norwegian language finds no bundle and unloads the English one, so
  // English is refused too until a bundle is loaded again.
  EXPECT_EQ(RunAndRead({"LanguageWithoutBundle"}, "<>vEnglish"), "1\n");
  EXPECT_EQ(Value("<>vItalian"), "0\n");
  EXPECT_EQ(Value("<>vNorwegian"), "0\n");
  EXPECT_EQ(Value("<>vNone"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(harness_->structure()).parent_path() /
                                       "perso589824.dic"));
  EXPECT_EQ(Recorded().find("spell-state"), std::string::npos) << Recorded();
  // The plug-in's request loads the default bundle for the default
  // language, and English is taken again.
  EXPECT_EQ(RunAndRead({"AskSpellState", "EnglishAgain"}, "<>vBack"), "1\n");
  EXPECT_NE(Recorded().find("spell-state 1 1 1 65536\n"), std::string::npos) << Recorded();
  EXPECT_EQ(Value("<>vState"), "65536\n");
  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  EXPECT_NE(Log().find("the spelling bundle is unloaded"), std::string::npos) << Log();
  harness_.reset();
}

TEST_F(SpellingServerTest, AfterADefaultBundleThatFailsToStartTheNorwegianLanguageLoadsItsOwn) {
  if (!fs::exists(Q7_SPELL_FOLDER "/nlsapinb.bundle"))
    GTEST_SKIP() << "the Norwegian bundle is built with nb_NO only";
  ASSERT_NO_FATAL_FAILURE(PrepareSpellingMethods());
  const std::string program =
      CopyProgramTree({"English.dic", "Hunspell", "nlsapinb.bundle", "Q7Spell.bundle"});
  // A default bundle with every entry point whose session never starts.
  fs::copy_file(Q7_FAILING_SPELL_BUNDLE,
                fs::path(program).parent_path().parent_path() /
                    "Q7 Extensions/Spelling/Q7Spell.bundle/Contents/Linux/Q7Spell.so",
                fs::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(ServeSpellingMethods(program));
  EXPECT_EQ(RunAndRead({"NorwegianAfterAFailedLoad"}, "<>vEnglish"), "0\n");
  EXPECT_EQ(Value("<>vNorwegian"), "1\n");
  EXPECT_TRUE(fs::exists(fs::path(harness_->structure()).parent_path() / "perso589824.dic"));
  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  EXPECT_NE(Log().find("the spelling bundle is unloaded"), std::string::npos) << Log();
  harness_.reset();
}

}  // namespace

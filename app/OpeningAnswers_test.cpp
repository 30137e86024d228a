// The daemon's answers to the opening's questions, decided by the settings.
#include "app/OpeningAnswers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/StructureDataPairing.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ServerSettings.h"

namespace {

using platform::QuestionKind;

class OpeningAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7answers.");
    ASSERT_FALSE(dir_.empty());
    const std::string resources =
        std::string(Q7SERVER_PATH).substr(0, std::string(Q7SERVER_PATH).rfind("/app/")) +
        "/resources/Q7Server.rsrc";
    shell::AppGlobals().applicationResFile = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(shell::AppGlobals().applicationResFile, 0) << resources;
    InitPseudoResources();
    shell::ResetServerSettingsForTests();
    app::ConnectOpeningAnswers();
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_.append(line).append("\n"); });
    IgnoreStatus(OSStatus(platform::sim::TakeAskedQuestions().size()), "forget earlier ones");
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    SetBaseFile(nullptr);
    if (structure_ > 0) ClosePseudoResFile(structure_, false);
    StructurePairingServices() = PairingServices{};
    DataFileChoiceServices() = ChoiceServices{};
    StructureIndexServices() = IndexServices{};
    engine_structure::ResetForTests();
    DataFileIOHooks().locateSegment = nullptr;
    LogOpeningAnswers() = LogOpeningHooks{};
    SetFindMovedSegmentsByName(false);
    shell::ResetServerSettingsForTests();
    shell::AppGlobals().serviceMode = 0;
    platform::CloseAllResFiles();
    shell::AppGlobals().applicationResFile = 0;
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  void Set(const char* key, const char* value) {
    shell::ResetServerSettingsForTests();
    app::ConnectOpeningAnswers();
    if (value) shell::SetServerSettingForTests(key, value);
  }
  // Opens "Base.Q7B" of the folder as the structure being opened.
  void OpenStructure() {
    const std::string path = platform::ColonPathFromPosix(dir_ + "/Base.Q7B");
    ASSERT_TRUE(apptest::MakeNewStructure(path));
    structure_ = OpenPseudoResFile(path, false);
    ASSERT_GT(structure_, 0);
    SetBaseFile(FindPseudoResFile(structure_));
  }
  size_t Asked() { return platform::sim::TakeAskedQuestions().size(); }

  std::string dir_;
  std::string log_;
  SInt16 structure_ = 0;
};

// Every question with its setting unset, "yes" and "no": only "yes" lets
// the daemon take the answer that changes something, and the log names the
// setting either way.
TEST_F(OpeningAnswersTest, EachQuestionFollowsItsSetting) {
  OpenStructure();
  struct Question {
    const char* name;
    const char* setting;
    bool (*ask)();
  } questions[] = {
      {"ConvertConfirm", app::kConvertDataFileSetting,
       [] { return OpeningHooks().confirmConversion(2); }},
      {"ConvertDatafile", app::kConvertDataFileSetting,
       [] { return OpeningHooks().confirmConversion(0); }},
      {"AskForDataFile", app::kCreateDataFileSetting,
       [] {
         FSRef file;
         return DataFileChoiceServices().askForDataFile(&file) == kDataFileCreate;
       }},
      {"RIndex", app::kRebuildIndexesSetting,
       [] { return StructureIndexServices().askReindex() == kReindexRebuild; }},
      {"OlderLogAlert", app::kNewLogBesideOlderSetting,
       [] { return LogOpeningAnswers().confirmNewLogBesideOlder(FSRef{"/a/Base.Q7L"}, 5, 10); }},
  };
  struct Value {
    const char* value;  // null: unset
    bool accepted;
  } values[] = {{nullptr, false}, {"no", false}, {"yes", true}};
  for (const Question& q : questions) {
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(q.name) + " " + (v.value ? v.value : "unset"));
      Set(q.setting, v.value);
      log_.clear();
      EXPECT_EQ(q.ask(), v.accepted);
      const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].source, q.name);
      EXPECT_NE(log_.find(q.setting), std::string::npos) << log_;
    }
  }
}

// The key is typed from the setting; the confirmation before it is accepted
// only with a key to type. The key never reaches the log.
TEST_F(OpeningAnswersTest, PairingTypesTheKeyOfTheSettingAndNeverLogsIt) {
  struct Case {
    const char* key;  // null: unset
    bool confirmed;
    std::optional<std::string> typed;
  } cases[] = {
      {nullptr, false, std::nullopt},
      {"", false, std::nullopt},
      {"Sesame-42", true, "Sesame-42"},
      {"Other-17", true, "Other-17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "unset");
    Set(app::kPairingKeySetting, c.key);
    log_.clear();
    EXPECT_EQ(StructurePairingServices().confirmPairing(), c.confirmed);
    EXPECT_EQ(StructurePairingServices().askDataKey("Sesame-42", ""), c.typed);
    EXPECT_EQ(Asked(), 2u);
    EXPECT_NE(log_.find("pairing-key"), std::string::npos) << log_;
    if (c.key && *c.key) {
      EXPECT_EQ(log_.find(c.key), std::string::npos) << log_;
    }
    EXPECT_EQ(log_.find("Sesame-42"), std::string::npos) << log_;
  }
  // Whoever scripts the dialog types their own text.
  platform::test::ScriptedResponder responder;
  responder.Expect(QuestionKind::kModalDialog, "DataWEDD", platform::Answer{noErr, 1, "typed"});
  EXPECT_EQ(StructurePairingServices().askDataKey("Sesame-42", ""), "typed");
}

// A service of an application holding 'TRUC' 128 converts a data file of
// format 1 or 2 without asking; format 0 has no such rule.
TEST_F(OpeningAnswersTest, AServiceConvertsFormatsOneAndTwoWithoutAsking) {
  shell::AppGlobals().serviceMode = 1;
  EXPECT_TRUE(OpeningHooks().confirmConversion(1));
  EXPECT_EQ(Asked(), 0u);
  EXPECT_FALSE(OpeningHooks().confirmConversion(0));
  EXPECT_EQ(Asked(), 1u);
}

// Nothing is created over a file that stands at the default data path,
// whatever the setting; a script may also pick a file to open.
TEST_F(OpeningAnswersTest, TheDataFileIsCreatedOnlyWhereNothingIs) {
  OpenStructure();
  Set(app::kCreateDataFileSetting, "yes");
  std::ofstream(dir_ + "/Base.Q7D") << "somebody's data";
  FSRef file;
  log_.clear();
  EXPECT_EQ(DataFileChoiceServices().askForDataFile(&file), kDataFileCancelled);
  EXPECT_NE(log_.find(dir_ + "/Base.Q7D"), std::string::npos) << log_;

  const std::string chosen = platform::ColonPathFromPosix(dir_ + "/Base.Q7D");
  platform::test::ScriptedResponder responder;
  responder.Expect(QuestionKind::kModalDialog, "AskForDataFile",
                   platform::Answer{noErr, kDataFileOpenChosen, chosen});
  EXPECT_EQ(DataFileChoiceServices().askForDataFile(&file), kDataFileOpenChosen);
  EXPECT_EQ(file.posixPath, dir_ + "/Base.Q7D");
}

// Questions no setting answers: a pending restore and a missing segment
// are cancelled.
TEST_F(OpeningAnswersTest, ARestoreAndAMissingSegmentAreCancelled) {
  Set(app::kConvertDataFileSetting, "yes");
  EXPECT_FALSE(OpeningHooks().confirmRestore());
  EXPECT_EQ(Asked(), 1u);
  FSRef file;
  ASSERT_NE(DataFileIOHooks().locateSegment, nullptr);
  EXPECT_FALSE(DataFileIOHooks().locateSegment(2, &file));
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].source, "STR# 179 item 1");
  EXPECT_EQ(asked[1].kind, QuestionKind::kFileDialog);
}

// The application holds 'TRUC' 129: a segment moved beside its data file is
// found there without a question; one that is nowhere is asked for, and the
// daemon's answer cancels.
TEST_F(OpeningAnswersTest, AMovedSegmentIsFoundBesideTheDataFileAndAMissingOneCancels) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string error;
  ASSERT_EQ(LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}, &error),
            noErr)
      << error;
  ASSERT_EQ(mkdir((dir_ + "/far").c_str(), 0700), 0);
  const FSRef data{dir_ + "/Base.Q7D"};
  ASSERT_EQ(FormatNewDataFile({{data, 0}}, 0, 12345), noErr);
  ASSERT_EQ(AddDataSegmentFile(FSRef{dir_ + "/far/Base.Q7S"}, 0), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(std::rename((dir_ + "/far/Base.Q7S").c_str(), (dir_ + "/Base.Q7S").c_str()), 0);
  EXPECT_EQ(AttachDataFile(data, false), noErr);
  EXPECT_EQ(Asked(), 0u);
  ASSERT_EQ(CloseDataSegments(), noErr);

  ASSERT_EQ(std::rename((dir_ + "/Base.Q7S").c_str(), (dir_ + "/Gone.Q7S").c_str()), 0);
  EXPECT_EQ(AttachDataFile(data, false), fnfErr);
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].source, "STR# 179 item 1");
  EXPECT_EQ(asked[1].kind, QuestionKind::kFileDialog);
}

}  // namespace

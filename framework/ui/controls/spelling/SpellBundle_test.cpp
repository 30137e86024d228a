// The built default bundle on its own, through its entry points: the
// personal dictionary is written whole and renamed over the old one, so a
// child process killed while it adds words leaves a complete list, the old
// one or a newer one; an addition is read back by the next session.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/system/FileTestFolder.h"
#include "framework/ui/controls/spelling/SpellBundleApi.h"
#include "platform/CodeLibraries.h"

namespace {

class SpellBundleFileTest : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    library_ =
        platform::LoadCodeLibrary(Q7_SPELL_TEST_FOLDER "/Q7Spell.bundle/Contents/Linux/Q7Spell.so");
    ASSERT_NE(library_, nullptr);
    const auto find = [this](SpellEntry e) {
      return platform::FindCodeSymbol(library_, kSpellEncodedNames[e], true);
    };
    init_ = reinterpret_cast<SpellInitializeProc>(find(kSpellInitialize));
    open_ = reinterpret_cast<SpellOpenUserProc>(find(kSpellOpenUserDictionary));
    add_ = reinterpret_cast<SpellAddUserProc>(find(kSpellAddUserDictionary));
    close_ = reinterpret_cast<SpellCloseUserProc>(find(kSpellCloseUserDictionary));
    terminate_ = reinterpret_cast<SpellTerminateProc>(find(kSpellTerminate));
    ASSERT_TRUE(init_ && open_ && add_ && close_ && terminate_);
  }
  void TearDown() override {
    if (library_) platform::UnloadCodeLibrary(library_);
    FileTestFolder::TearDown();
  }
  // Opens the word list in a new session; false when the bundle refused.
  bool OpenList(uint32_t* session, uint16_t* id) {
    const std::string path = Posix("perso65536.dic");
    const SpellFileRef ref{path.c_str()};
    return init_(session, 'Q7SV') == 0 && open_(*session, 0x10000, &ref, 1, 0xFFFE, id) == 0;
  }
  static std::string Word(int i) { return "word" + std::to_string(i); }

  void* library_ = nullptr;
  SpellInitializeProc init_ = nullptr;
  SpellOpenUserProc open_ = nullptr;
  SpellAddUserProc add_ = nullptr;
  SpellCloseUserProc close_ = nullptr;
  SpellTerminateProc terminate_ = nullptr;
};

TEST_F(SpellBundleFileTest, AKillWhileWordsAreAddedLeavesAWholeList) {
  WriteFile("perso65536.dic", "word0\nword1\n");
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      uint32_t session = 0;
      uint16_t id = 0;
      if (!OpenList(&session, &id)) _exit(3);
      // Adds words for ever, telling the parent after the first one.
      for (int i = 2;; ++i) {
        std::string w = Word(round * 100000 + i);
        if (add_(session, id, reinterpret_cast<uint8_t*>(w.data()), nullptr) != 0) _exit(4);
        if (i == 2 + round) (void)!write(progress[1], "x", 1);
      }
    }
    close(progress[1]);
    char c = 0;
    ASSERT_EQ(read(progress[0], &c, 1), 1);
    close(progress[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // Every line is a whole word, the first two kept, nothing cut.
    const std::string list = ReadFile("perso65536.dic");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), '\n');
    EXPECT_EQ(list.rfind("word0\nword1\n", 0), 0u);
    std::ifstream in(Posix("perso65536.dic"));
    for (std::string line; std::getline(in, line);) EXPECT_EQ(line.rfind("word", 0), 0u) << line;
  }
}

TEST_F(SpellBundleFileTest, AnAddedWordIsThereForTheNextSession) {
  WriteFile("perso65536.dic", "");
  uint32_t session = 0;
  uint16_t id = 0;
  ASSERT_TRUE(OpenList(&session, &id));
  std::string w = "qzxjvwq";
  ASSERT_EQ(add_(session, id, reinterpret_cast<uint8_t*>(w.data()), nullptr), 0);
  // A word twice is kept once; a word with a line break is refused.
  ASSERT_EQ(add_(session, id, reinterpret_cast<uint8_t*>(w.data()), nullptr), 0);
  std::string broken = "a\nb";
  EXPECT_NE(add_(session, id, reinterpret_cast<uint8_t*>(broken.data()), nullptr), 0);
  EXPECT_EQ(close_(session, id, 0), 0);
  EXPECT_EQ(terminate_(session), 0);
  EXPECT_EQ(ReadFile("perso65536.dic"), "qzxjvwq\n");
  EXPECT_FALSE(Exists("perso65536.dic.tmp"));
}

}  // namespace

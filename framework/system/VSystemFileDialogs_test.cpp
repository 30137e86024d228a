/*
 * Runs the file dialogs of VSystem against hand-built dialog resources and a scripted Responder,
 * checking the item that comes back, the type reported and the texts of the question. Byte
 * builders turn a message, a position and filters into resource data, the fixture stores that data
 * in a scratch resource file, and the dialog call reads it by id or by name. Answers name items in
 * a scratch folder made anew for each case. A script has to exist before the dialog it answers is
 * run; without one, the dialogs cancel. Asked questions outlive a case, so the fixture empties
 * their list before each one.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/DialogResourceBytes.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"

namespace {

using platform::Answer;
using platform::QuestionKind;

using namespace dialogbytes;

// The dialog header: flags, location, message, default position, count.
std::vector<UInt8> Header(const std::string& message, SInt16 position, SInt16 count) {
  std::vector<UInt8> bytes = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  Append(bytes, StringRef(message));
  // The cast keeps the bits of a negative position: -3 is stored as 0xFFFD, which reads back as -3
  // in a signed 16-bit field.
  Append16(bytes, UInt16(position));
  Append16(bytes, UInt16(count));
  return bytes;
}

// An open-dialog resource whose filters have the main types given (each
// with one further type 'ZZZZ').
std::vector<UInt8> OpenResource(const std::string& message, SInt16 position,
                                const std::vector<OSType>& mainTypes) {
  // The count is taken from the list, so it agrees with the filters that follow; a case that wants
  // damaged data has to alter the finished bytes.
  std::vector<UInt8> bytes = Header(message, position, SInt16(mainTypes.size()));
  for (OSType t : mainTypes) {
    Append(bytes, StringRef("filter"));
    Append32(bytes, t);
    // The number of further types, which must match the single code appended after it.
    Append16(bytes, 1);
    Append32(bytes, 'ZZZZ');
  }
  return bytes;
}

// A save-dialog resource of (default type, type) filters.
std::vector<UInt8> SaveResource(const std::string& message, SInt16 position,
                                const std::vector<std::pair<OSType, OSType>>& filters) {
  std::vector<UInt8> bytes = Header(message, position, SInt16(filters.size()));
  for (const auto& [defaultType, type] : filters) {
    Append(bytes, StringRef("filter"));
    Append32(bytes, defaultType);
    Append32(bytes, type);
    Append32(bytes, 'Q706');
  }
  return bytes;
}

// Gives each case an open, empty resource file and a folder of real items, since an answer is
// accepted only when it names something the dialog could offer.
class VSystemFileDialogsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    // The base class goes first because the type registration below needs the framework's system
    // object.
    FrameworkTest::SetUp();
    // The process id keeps test programs running at the same time apart; the unlink then clears a
    // file left behind under the same name, so that creation starts afresh.
    path_ = platform::test::TempRoot() + "/q7-fdlg-" + std::to_string(getpid()) + ".rsrc";
    unlink(path_.c_str());
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    refNum_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(refNum_, 0);
    file_ = new VMacResFile(refNum_);
    platform::sim::TakeAskedQuestions();  // forget earlier cases' questions
    // The items the dialogs can offer: a scratch folder holding a file that
    // every filter of the resources below shows, and a subfolder.
    Framework().system->RegisterFileType('ZZZZ', 'ZZZ\0', 'ZZZZ');
    folder_ = platform::test::MakeTempFolder("q7fdlg.");
    ASSERT_FALSE(folder_.empty());
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before any dialog looks for it.
    std::ofstream(folder_ + "/x.zzz") << "x";
    std::filesystem::create_directory(folder_ + "/backups");
  }
  void TearDown() override {
    // The wrapper goes before the reference number it was built on is closed, and the file is
    // removed last.
    delete file_;
    CloseResFile(refNum_);
    unlink(path_.c_str());
    // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    FrameworkTest::TearDown();
  }
  // Answers use colon paths, so the POSIX folder is converted first. A folder is named with a
  // closing colon, as in "backups:".
  std::string Colon(const std::string& name) const {
    return platform::ColonPathFromPosix(folder_) + ":" + name;
  }
  void Add(ResType type, SInt16 id, const char* name, const std::vector<UInt8>& bytes) {
    Str255 pname = {0};
    if (name) {
      // The name becomes a length byte followed by its characters, so it can have at most 255 of
      // them.
      pname[0] = UInt8(std::strlen(name));
      std::memcpy(pname + 1, name, pname[0]);
    }
    // AddResource must give back the very id asked for. A failed assertion here leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(
        file_->AddResource(type, id, name ? pname : nullptr, bytes.data(), SInt32(bytes.size())),
        id);
  }

  std::string path_;
  SInt16 refNum_ = -1;
  // Null until SetUp has opened the file, so the delete in TearDown does nothing if SetUp stopped
  // earlier.
  VMacResFile* file_ = nullptr;
  std::string folder_;
};

TEST_F(VSystemFileDialogsTest, TheDaemonCancelsEveryDialog) {
  // The case depends on no script being active; otherwise the answers would not come from the
  // daemon's policy.
  ASSERT_FALSE(platform::sim::ResponderScriptActive());
  Add('FGET', 128, nullptr, OpenResource("Open what?", 1, {'TEXT'}));
  OSType chosen = 0;
  EXPECT_EQ(VSystem::GetFileDialog("Open", nullptr), nullptr);
  EXPECT_EQ(VSystem::PutFileDialog("Save", "Untitled", nullptr), nullptr);
  EXPECT_EQ(VSystem::GetFolderDialog("Where?", nullptr), nullptr);
  EXPECT_EQ(VSystem::GetFileDialogFromResource(file_, 128, &chosen, nullptr), nullptr);
  // The cancelled dialog still reports a type, here that of filter 1, the resource's default
  // position.
  EXPECT_EQ(chosen, OSType('TEXT'));
  const auto asked = platform::sim::TakeAskedQuestions();
  // One question for each of the four calls: a cancelled dialog has still asked.
  ASSERT_EQ(asked.size(), 4u);
  for (const auto& q : asked) EXPECT_EQ(q.kind, QuestionKind::kFileDialog) << q.source;
}

TEST_F(VSystemFileDialogsTest, AnAnsweredDialogGivesTheChosenItem) {
  platform::test::ScriptedResponder script;
  // "x.zzz" and "backups" exist in the scratch folder, but "b.txt" does not: a save dialog may be
  // answered with a new file, an open dialog needs an existing one.
  script.Expect(QuestionKind::kFileDialog, "Pick a log", Answer{noErr, 0, Colon("x.zzz")})
      .Expect(QuestionKind::kFileDialog, "Export as", Answer{noErr, 0, Colon("b.txt")})
      .Expect(QuestionKind::kFileDialog, "Backups", Answer{noErr, 0, Colon("backups:")});
  std::unique_ptr<VFile> open(VSystem::GetFileDialog("Pick a log", nullptr));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->GetPath(), Colon("x.zzz"));
  std::unique_ptr<VFile> save(VSystem::PutFileDialog("Export as", "b.txt", nullptr));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->GetPath(), Colon("b.txt"));
  std::unique_ptr<VFolder> folder(VSystem::GetFolderDialog("Backups", nullptr));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->GetPath(), Colon("backups:"));
}

TEST_F(VSystemFileDialogsTest, AnAnswerNamingNothingTheDialogOffersIsRefused) {
  platform::test::ScriptedResponder script;
  // The answers carry noErr, so the null results come from the check on the path. The first two
  // name places outside the scratch folder, and the third names a file where a folder is wanted.
  script.Expect(QuestionKind::kFileDialog, "Pick a log", Answer{noErr, 0, "Disk:logs:a.txt"})
      .Expect(QuestionKind::kFileDialog, "Export as", Answer{noErr, 0, "Disk:out:b.txt"})
      .Expect(QuestionKind::kFileDialog, "Backups", Answer{noErr, 0, Colon("x.zzz")});
  EXPECT_EQ(VSystem::GetFileDialog("Pick a log", nullptr), nullptr);
  EXPECT_EQ(VSystem::PutFileDialog("Export as", "b.txt", nullptr), nullptr);
  EXPECT_EQ(VSystem::GetFolderDialog("Backups", nullptr), nullptr);
}

// Positions count from 1: with 'TEXT' and 'PICT', position 2 gives 'PICT', while 9 and -3 fall
// back to the first filter and 0 selects none. A filter whose leading type is 0 reports its other
// type.
TEST_F(VSystemFileDialogsTest, TheResourceGivesTheMessageAndTheChosenType) {
  struct Case {
    const char* what;
    ResType type;
    std::vector<UInt8> bytes;
    OSType chosen;
  } cases[] = {
      {"open, filter 2", 'FGET', OpenResource("Open it", 2, {'TEXT', 'PICT'}), 'PICT'},
      {"open, position above the count", 'FGET', OpenResource("Open it", 9, {'TEXT', 'PICT'}),
       'TEXT'},
      {"open, negative position", 'FGET', OpenResource("Open it", -3, {'TEXT'}), 'TEXT'},
      {"open, position 0 chooses no filter", 'FGET', OpenResource("Open it", 0, {'TEXT'}), 0},
      {"open, no main type: the further one", 'FGET', OpenResource("Open it", 1, {0}), 'ZZZZ'},
      {"open, cut short", 'FGET',
       [] {
         auto b = OpenResource("Open it", 2, {'TEXT', 'PICT'});
         // Dropping three bytes leaves one byte of the last filter's 'ZZZZ'. The expected type is
         // 0, so the first filter, though whole, does not count either.
         b.resize(b.size() - 3);
         return b;
       }(),
       0},
      {"save, default type", 'FPUT', SaveResource("Save it", 1, {{'DFLT', 'TYPE'}}), 'DFLT'},
      {"save, no default type", 'FPUT', SaveResource("Save it", 2, {{'DFLT', 'TYPE'}, {0, 'TWO '}}),
       'TWO '},
  };
  SInt16 id = 200;
  // Each row gets its own id, from 201 up, because all the resources stay in the same file. The
  // script is made anew on each pass and ends with it.
  for (const Case& c : cases) {
    Add(c.type, ++id, nullptr, c.bytes);
    platform::test::ScriptedResponder script;
    const char* message = c.type == 'FGET' ? "Open it" : "Save it";
    script.Expect(QuestionKind::kFileDialog, message,
                  Answer{noErr, 0, Colon(c.type == 'FGET' ? "x.zzz" : "new.txt")});
    // Starts at 1, which no row expects, so an expected 0 proves that the call wrote the value.
    OSType chosen = 1;
    std::unique_ptr<VFile> f(
        c.type == 'FGET' ? VSystem::GetFileDialogFromResource(file_, id, &chosen, nullptr)
                         : VSystem::PutFileDialogFromResource("x", file_, id, &chosen, nullptr));
    EXPECT_NE(f, nullptr) << c.what;
    EXPECT_EQ(chosen, c.chosen) << c.what;
  }
  // A missing resource makes an empty filter set: no message, no type.
  platform::test::ScriptedResponder script;
  // With no message to match, the question is recognised by the resource's type and id.
  script.Expect(QuestionKind::kFileDialog, "FGET 999", platform::CancelAnswer());
  OSType chosen = 1;
  EXPECT_EQ(VSystem::GetFileDialogFromResource(file_, 999, &chosen, nullptr), nullptr);
  EXPECT_EQ(chosen, 0u);
}

TEST_F(VSystemFileDialogsTest, NamedResourcesAndDefaultsThatExist) {
  Add('FPUT', 300, "Export", SaveResource("Export records", 1, {{'TEXT', 'TEXT'}}));
  Add('FGET', 301, "Import", OpenResource("Import records", 1, {'PICT'}));
  VFolder here(platform::ColonPathFromPosix(platform::test::TempRoot()) + ":");
  // Names a volume that is not there, so the existence check fails and the location is left out of
  // the question.
  VFolder missing("NoSuchVolume:nowhere:");
  platform::test::ScriptedResponder script;
  script.Expect(QuestionKind::kFileDialog, "Export records", platform::CancelAnswer())
      .Expect(QuestionKind::kFileDialog, "Import records", Answer{noErr, 0, Colon("x.zzz")})
      .Expect(QuestionKind::kFileDialog, "Import records", platform::CancelAnswer());
  OSType chosen = 0;
  EXPECT_EQ(VSystem::PutFileDialogFromNamedResource("out.txt", file_, "Export", &chosen, nullptr),
            nullptr);
  EXPECT_EQ(chosen, OSType('TEXT'));
  std::unique_ptr<VFile> in(
      VSystem::GetFileDialogFromNamedResource(file_, "Import", &chosen, &here));
  EXPECT_NE(in, nullptr);
  EXPECT_EQ(chosen, OSType('PICT'));
  // The result can be dropped because the third expectation cancels, leaving no object to delete.
  VSystem::GetFileDialogFromNamedResource(file_, "Import", &chosen, &missing);
  // The existing default location is offered, the missing one is not.
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 3u);
  // The message comes first, then the proposed name for a save or the start folder for an open. No
  // folder follows "out.txt" because the default file was null.
  EXPECT_EQ(asked[0].texts, (std::vector<std::string>{"Export records", "out.txt"}));
  EXPECT_EQ(asked[1].texts, (std::vector<std::string>{"Import records", here.GetPath()}));
  EXPECT_EQ(asked[2].texts, (std::vector<std::string>{"Import records"}));
}

}  // namespace

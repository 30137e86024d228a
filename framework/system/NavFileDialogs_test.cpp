#include "framework/system/NavFileDialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VFolder.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"

namespace {

using platform::Answer;
using platform::QuestionKind;

// A scratch folder holding a text file, a database, a picture and a
// subfolder, and a file-type map that knows their types.
class NavFileDialogsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    VSystem* system = Framework().system;
    ASSERT_NE(system, nullptr);
    system->RegisterFileType('TEXT', 'TXT\0', 'TEXT');
    system->RegisterFileType('PICT', 'PICT', 'PICT');
    system->RegisterFileType('Q7DB', 'Q7D\0', 'Q7DB');
    posix_ = platform::test::MakeTempFolder("q7nav.");
    ASSERT_FALSE(posix_.empty());
    colon_ = platform::ColonPathFromPosix(posix_) + ":";
    for (const char* name : {"notes.txt", "Base.q7d", "pic.pict"})
      std::ofstream(posix_ + "/" + name) << "x";
    std::filesystem::create_directory(posix_ + "/sub");
    platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(posix_, ec);
    FrameworkTest::TearDown();
  }
  std::string Colon(const std::string& name) const { return colon_ + name; }
  FSRef Ref(const std::string& name) const {
    FSRef ref;
    EXPECT_EQ(FSMakeRefFromColonPath(Colon(name), &ref), noErr);
    return ref;
  }
  // An open set of one entry per type list.
  static std::unique_ptr<VFileDialogFilter> OpenSet(
      const std::vector<std::vector<OSType>>& entries) {
    auto set = std::make_unique<VFileDialogFilter>();
    int n = 0;
    for (const auto& types : entries) {
      auto* f = new VFileFilter("entry " + std::to_string(++n), 0, 0);
      for (OSType t : types) f->AddType(t, 0);
      set->AddFileFilter(f);
    }
    return set;
  }

  std::string posix_;
  std::string colon_;
};

TEST_F(NavFileDialogsTest, OptionsFollowTheSet) {
  auto one = OpenSet({{'TEXT'}});
  NavDialogOptions o = FillNavDialogOptions(*one, NavDialogKind::kOpen, nullptr);
  EXPECT_EQ(o.flags, UInt32(kNavNoTypePopup | kNavDontAddTranslateItems | kNavDontAutoTranslate));
  EXPECT_TRUE(o.popupExtension.empty());
  EXPECT_FALSE(o.objectFilter);

  auto two = OpenSet({{'TEXT'}, {'PICT'}});
  two->allowTranslation = true;
  two->allowSeveralFiles = true;
  two->allowPreviews = true;
  two->SetMessage("Pick");
  two->SetParentWindow(two.get());
  o = FillNavDialogOptions(*two, NavDialogKind::kOpen, nullptr);
  EXPECT_EQ(o.flags, UInt32(kNavAllowMultipleFiles | kNavAllowPreviews));
  EXPECT_EQ(o.popupExtension, (std::vector<std::string>{"entry 1", "entry 2"}));
  EXPECT_TRUE(o.objectFilter);
  EXPECT_TRUE(o.windowModal);
  EXPECT_EQ(o.message, "Pick");

  const std::string name = "Untitled.txt";
  o = FillNavDialogOptions(*two, NavDialogKind::kSave, &name);
  EXPECT_EQ(o.flags & (kNavAllowStationery | kNavPreserveSaveFileExtension),
            UInt32(kNavAllowStationery | kNavPreserveSaveFileExtension));
  EXPECT_EQ(o.saveFileName, name);

  // One entry with type identifiers needs the object filter too.
  one->GetFileFilterAt(1)->AddTypeIdentifier("public.plain-text");
  EXPECT_TRUE(FillNavDialogOptions(*one, NavDialogKind::kOpen, nullptr).objectFilter);
}

TEST_F(NavFileDialogsTest, TheTypeListOfTheDefaultEntry) {
  auto any = OpenSet({{'????'}});
  EXPECT_EQ(MakeNavTypeList(*any), nullptr);
  auto none = OpenSet({{}});
  EXPECT_EQ(MakeNavTypeList(*none), nullptr);
  auto two = OpenSet({{'TEXT', 'Q7DB'}});
  Handle h = MakeNavTypeList(*two);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetHandleSize(h), 16);
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  EXPECT_EQ(platform::ReadBE32(p), OSType('****'));
  EXPECT_EQ(platform::ReadBE16(p + 4), 0);
  EXPECT_EQ(platform::ReadBE16(p + 6), 2);
  EXPECT_EQ(platform::ReadBE32(p + 8), OSType('TEXT'));
  EXPECT_EQ(platform::ReadBE32(p + 12), OSType('Q7DB'));
  DisposeHandle(h);
}

TEST_F(NavFileDialogsTest, TheObjectFilterShowsWhatTheEntriesMatch) {
  auto set = OpenSet({{'TEXT'}, {'Q7DB'}});
  EXPECT_TRUE(NavObjectFilter(*set, Ref("notes.txt")));
  EXPECT_TRUE(NavObjectFilter(*set, Ref("Base.q7d")));
  EXPECT_FALSE(NavObjectFilter(*set, Ref("pic.pict")));
  EXPECT_TRUE(NavObjectFilter(*set, Ref("sub")));      // folders are listed
  EXPECT_TRUE(NavObjectFilter(*set, Ref("missing")));  // what cannot be read too
  set->SetChosenFilter(2);
  EXPECT_FALSE(NavObjectFilter(*set, Ref("notes.txt")));
  EXPECT_TRUE(NavObjectFilter(*set, Ref("Base.q7d")));
}

TEST_F(NavFileDialogsTest, TheDaemonCancelsAndNoSetIsAnError) {
  ASSERT_FALSE(platform::sim::ResponderScriptActive());
  auto set = OpenSet({{'TEXT'}});
  NavDialogReply reply;
  EXPECT_EQ(RunGetFileDialog(nullptr, &reply), paramErr);
  EXPECT_EQ(RunGetFileDialog(set.get(), &reply), userCanceledErr);
  EXPECT_EQ(RunPutFileDialog(set.get(), nullptr, &reply), userCanceledErr);
  EXPECT_EQ(RunChooseFolderDialog(set.get(), &reply), userCanceledErr);
  EXPECT_EQ(GetFileDialog(set.get(), nullptr), nullptr);
  EXPECT_EQ(set->GetPressedButton(), 0);
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 4u);
  for (const auto& q : asked) EXPECT_EQ(q.kind, QuestionKind::kFileDialog);
}

TEST_F(NavFileDialogsTest, AnswersTheDialogCouldNotHaveGivenAreRefused) {
  auto set = OpenSet({{'TEXT'}, {'Q7DB'}});
  struct Case {
    const char* what;
    Answer answer;
    bool several;
    std::vector<std::string> chosen;  // empty: refused
  } cases[] = {
      {"a file the filters show", Answer{noErr, 0, Colon("Base.q7d")}, false, {"Base.q7d"}},
      {"a file the filters hide", Answer{noErr, 0, Colon("pic.pict")}, false, {}},
      {"a file outside the entry picked", Answer{noErr, 2, Colon("notes.txt")}, false, {}},
      {"a file of the entry picked", Answer{noErr, 1, Colon("notes.txt")}, false, {"notes.txt"}},
      {"an entry that does not exist", Answer{noErr, 3, Colon("notes.txt")}, false, {}},
      {"a missing file", Answer{noErr, 0, Colon("gone.txt")}, false, {}},
      {"a folder", Answer{noErr, 0, Colon("sub:")}, false, {}},
      {"nothing", Answer{noErr, 0, ""}, false, {}},
      {"two files, one allowed",
       Answer{noErr, 0, Colon("notes.txt") + "\n" + Colon("Base.q7d")},
       false,
       {}},
      {"two files, several allowed",
       Answer{noErr, 0, Colon("notes.txt") + "\n" + Colon("Base.q7d")},
       true,
       {"notes.txt", "Base.q7d"}},
      {"several, one hidden",
       Answer{noErr, 0, Colon("notes.txt") + "\n" + Colon("pic.pict")},
       true,
       {}},
  };
  for (const Case& c : cases) {
    set->SetChosenFilter(0);
    set->allowSeveralFiles = c.several;
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "GetFileDialog", c.answer);
    std::vector<VFile*> chosen;
    std::unique_ptr<VFile> file(GetFileDialog(set.get(), &chosen));
    std::vector<std::string> names;
    for (VFile* f : chosen) {
      std::string name;
      f->GetName(&name);
      names.push_back(name);
      delete f;
    }
    EXPECT_EQ(names, c.chosen) << c.what;
    EXPECT_EQ(file != nullptr, !c.chosen.empty()) << c.what;
  }
}

TEST_F(NavFileDialogsTest, AnExtraButtonEndsTheDialog) {
  auto set = OpenSet({{'TEXT'}});
  set->SetCustomButtons("Create", "Skip");
  set->SetMessage("Which log?");
  platform::test::ScriptedResponder script;
  script.Expect(QuestionKind::kFileDialog, "Skip", Answer{userCanceledErr, 2, ""})
      .Expect(QuestionKind::kFileDialog, "Which log?", platform::CancelAnswer());
  EXPECT_EQ(GetFileDialog(set.get(), nullptr), nullptr);
  EXPECT_EQ(set->GetPressedButton(), 2);
  EXPECT_EQ(GetFileDialog(set.get(), nullptr), nullptr);
  EXPECT_EQ(set->GetPressedButton(), 0);
}

TEST_F(NavFileDialogsTest, SavingNamesAFileInAnExistingFolder) {
  VPutFileDialogFilter set({'TEXT', 'Q7DB'}, {"Text", "Database"}, 2, 'Q7SV');
  const std::string proposed = "Export.txt";
  struct Case {
    const char* what;
    Answer answer;
    bool accepted;
  } cases[] = {
      {"a new name", Answer{noErr, 2, Colon("out.q7d")}, true},
      {"an existing file is replaced", Answer{noErr, 0, Colon("notes.txt")}, true},
      {"a missing folder", Answer{noErr, 0, Colon("nowhere:out.txt")}, false},
      {"no name", Answer{noErr, 0, Colon("sub:")}, false},
      {"the name of a folder", Answer{noErr, 0, Colon("sub")}, false},
  };
  for (const Case& c : cases) {
    set.SetChosenFilter(0);
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "Export.txt", c.answer);
    std::unique_ptr<VFile> file(PutFileDialog(&proposed, &set));
    EXPECT_EQ(file != nullptr, c.accepted) << c.what;
    if (file) {
      EXPECT_EQ(file->GetPath(), c.answer.text) << c.what;
    }
  }
  // The entry picked types the reply.
  platform::test::ScriptedResponder script;
  script.Expect(QuestionKind::kFileDialog, "PutFileDialog", Answer{noErr, 2, Colon("b.q7d")});
  NavDialogReply reply;
  ASSERT_EQ(RunPutFileDialog(&set, nullptr, &reply), noErr);
  EXPECT_EQ(reply.saveName, "b.q7d");
  EXPECT_EQ(reply.type, OSType('Q7DB'));
  EXPECT_EQ(reply.creator, OSType('Q7SV'));
  EXPECT_EQ(set.GetChosenType(), OSType('Q7DB'));
}

TEST_F(NavFileDialogsTest, ChoosingAFolder) {
  VGetFolderDialogFilter set;
  platform::test::ScriptedResponder script;
  script.Expect(QuestionKind::kFileDialog, "ChooseFolderDialog", Answer{noErr, 0, Colon("sub:")})
      .Expect(QuestionKind::kFileDialog, "ChooseFolderDialog",
              Answer{noErr, 0, Colon("notes.txt")});
  std::unique_ptr<VFolder> folder(ChooseFolderDialog(&set));
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->CheckExists());
  EXPECT_EQ(ChooseFolderDialog(&set), nullptr);  // a file is not a folder
}

TEST_F(NavFileDialogsTest, WithoutMemoryNoDialogIsShown) {
  auto set = OpenSet({{'TEXT'}});
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(GetFileDialog(set.get(), nullptr), nullptr);
  platform::sim::ResetMemoryHooks();
  EXPECT_TRUE(platform::sim::TakeAskedQuestions().empty());
}

TEST_F(NavFileDialogsTest, TheHostHoldsUpdatesAroundADialog) {
  auto set = OpenSet({{'TEXT'}});
  FakeHost::Instance().calls.clear();
  EXPECT_EQ(GetFileDialog(set.get(), nullptr), nullptr);
  EXPECT_EQ(FakeHost::Instance().calls, (std::vector<SInt32>{-147, -148}));
}

}  // namespace

#include "chart/area/ChartFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartDocumentTestSupport.h"
#include "chart/area/ChartFileTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Printing.h"

namespace chart_files_test {

using chart::doctest::BytesOf;
using chart::doctest::HandWrittenDocument;
using chart::doctest::ReadWhole;
using chart::doctest::WriteWhole;

// A module started over the host, a hidden area holding the hand-written
// document, and a folder of its own for the files.
class ChartFilesTest : public chart::area_test::ChartAreaTest {
 protected:
  void SetUp() override {
    ChartAreaTest::SetUp();
    platform::sim::ResetFileHooks();
    forks_ = platform::OpenForkCount();
    folder_ = testing::TempDir() + "chartfilesXXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
    gChartGlobals = Globals();
    ASSERT_EQ(ChartNewHiddenArea(&handle_), noErr);
    Handle doc = NewHandle(0);
    const std::vector<UInt8> bytes = HandWrittenDocument(false);
    PtrAndHand(bytes.data(), doc, Size(bytes.size()));
    ASSERT_EQ(ReadChartDocument(area(), doc, 0), noErr);
    DisposeHandle(doc);
  }
  void TearDown() override {
    platform::sim::ResetFileHooks();
    platform::draw::PrintingPlaces() = platform::draw::PrintingPlaceHooks{};
    gChartGlobals = Globals();
    if (ChartAreaIsOpen(handle_)) {
      if (area()->privateWindow) DisposeWindow(area()->privateWindow);
      area()->privateWindow = nullptr;
      ChartCloseArea(handle_);
    }
    std::filesystem::remove_all(folder_);
    EXPECT_EQ(platform::OpenForkCount(), forks_);
    ChartAreaTest::TearDown();
  }
  ChartArea* area() { return *handle_; }
  std::string Path(const std::string& name) { return folder_ + "/" + name; }
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    const OSErr err = FSMakeFSSpec(0, 0, platform::ColonPathFromPosix(folder_) + ":" + name, &spec);
    EXPECT_TRUE(err == noErr || err == fnfErr) << err;
    return spec;
  }
  std::vector<UInt8> DocumentBytes() {
    Handle h = NewHandle(0);
    EXPECT_EQ(WriteChartDocument(area(), h, 0), noErr);
    std::vector<UInt8> bytes = BytesOf(h);
    DisposeHandle(h);
    return bytes;
  }
  // Saves and takes the reference as the area's document, as the callers do.
  OSErr Save(const std::string& name) {
    SInt16 ref = 0;
    const OSErr err = SaveChartDocumentAs(area(), Spec(name), &ref);
    if (err == noErr && ref != area()->fileRef) {
      IgnoreError(CloseChartFile(area(), &area()->fileRef), "test");
      area()->fileRef = ref;
    }
    return err;
  }
  bool NoLeftovers() {
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      if (entry.path().filename().string().find(".q7new") != std::string::npos) return false;
    return true;
  }

  std::string folder_;
  SInt32 forks_ = 0;
  ChartAreaHandle handle_ = nullptr;
};

// Saving over another file: the file holds exactly the document's bytes
// (no tail of the longer file), typed as a chart document, and stays open
// for the area.
TEST_F(ChartFilesTest, SavingOverAnotherFileReplacesItWhole) {
  WriteWhole(Path("Sales.QCT"), std::vector<UInt8>(20000, 0x5A));
  ASSERT_EQ(Save("Sales.QCT"), noErr);
  EXPECT_NE(area()->fileRef, 0);
  EXPECT_EQ(ReadWhole(Path("Sales.QCT")), DocumentBytes());
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(Path("Sales.QCT")), &ref), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  EXPECT_EQ(info.fileType, kChartDocumentTag);
  EXPECT_EQ(info.fileCreator, kChartCreator);
  EXPECT_TRUE(NoLeftovers());
}

// The area's own file is replaced in one step too: the area has the new
// document open afterwards, and a write that fails leaves the old one, open
// for the area again.
TEST_F(ChartFilesTest, SavingIntoTheOpenFileKeepsItOpen) {
  ASSERT_EQ(Save("Sales.QCT"), noErr);
  const std::vector<UInt8> first = ReadWhole(Path("Sales.QCT"));
  // One object fewer: another document.
  Handle last = ObjectArrayAt(area()->objects, 3);
  ASSERT_EQ(SetObjectArrayCount(area(), 3, area()->objects), noErr);
  DisposeChartObject(area(), &last);
  platform::sim::FailFileIOAfter(1, 1000);
  SInt16 ref = 0;
  EXPECT_NE(SaveChartDocumentAs(area(), Spec("Sales.QCT"), &ref), noErr);
  platform::sim::FailFileIOAfter(0);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(ReadWhole(Path("Sales.QCT")), first);
  EXPECT_TRUE(ChartIsAreaDocumentFile(area(), Spec("Sales.QCT")));
  EXPECT_TRUE(NoLeftovers());

  ASSERT_EQ(Save("Sales.QCT"), noErr);
  EXPECT_EQ(ReadWhole(Path("Sales.QCT")), DocumentBytes());
  EXPECT_TRUE(ChartIsAreaDocumentFile(area(), Spec("Sales.QCT")));
}

// Every way a save over another file can fail leaves that file byte for
// byte, reports the failure, and leaves nothing beside it.
TEST_F(ChartFilesTest, AFailedSaveLeavesTheFileThatWasThere) {
  const std::vector<UInt8> old(3000, 0x33);
  // A failed sync of the folder comes after the rename: the new file is in
  // place then, but the save still reports that it may not survive.
  struct Case {
    const char* what;
    void (*arm)();
    bool oldKept;
  } cases[] = {
      {"a write fails", [] { platform::sim::FailFileIOAfter(1, 1000); }, true},
      {"the disk fills", [] { platform::sim::DiskFullAfterBytes(100); }, true},
      {"the file's sync fails", [] { platform::sim::FailSyncAfter(1); }, true},
      {"the folder's sync fails", [] { platform::sim::FailSyncAfter(2); }, false},
  };
  for (const Case& c : cases) {
    WriteWhole(Path("Other.QCT"), old);
    c.arm();
    SInt16 ref = 0;
    EXPECT_NE(SaveChartDocumentAs(area(), Spec("Other.QCT"), &ref), noErr) << c.what;
    platform::sim::ResetFileHooks();
    EXPECT_EQ(ref, 0) << c.what;
    if (c.oldKept) {
      EXPECT_EQ(ReadWhole(Path("Other.QCT")), old) << c.what;
    }
    EXPECT_TRUE(NoLeftovers()) << c.what;
  }
}

// A save that answered 0 survives a power cut: whatever the cut undoes of
// unsynced writes, the file reads back as the document.
TEST_F(ChartFilesTest, ASavedDocumentSurvivesAPowerCut) {
  const std::vector<UInt8> expected = DocumentBytes();
  for (UInt32 seed : {1u, 2u, 3u, 4u, 5u}) {
    const std::string name = "Cut" + std::to_string(seed) + ".QCT";
    WriteWhole(Path(name), std::vector<UInt8>(9000, 0x44));
    platform::sim::TrackUnsyncedChanges(true);
    SInt16 ref = 0;
    ASSERT_EQ(SaveChartDocumentAs(area(), Spec(name), &ref), noErr);
    IgnoreError(FSClose(ref), "test");
    platform::sim::SimulatePowerLoss(seed);
    platform::sim::TrackUnsyncedChanges(false);
    EXPECT_EQ(ReadWhole(Path(name)), expected) << "seed " << seed;
  }
}

// A process that ends at any step of a save, killed or by a power cut,
// leaves the file whole: the old document or the new one, and the new one
// whenever the save had answered 0.
TEST_F(ChartFilesTest, ASaveEndedAtAnyStepLeavesOneWholeDocument) {
  const std::vector<UInt8> old(5000, 0x66);
  const std::vector<UInt8> fresh = DocumentBytes();
  for (auto mode :
       {platform::sim::CrashMode::kProcessDeath, platform::sim::CrashMode::kPowerLoss}) {
    bool finished = false;
    SInt32 ended = 0;
    for (SInt32 step = 1; step < 40 && !finished; ++step) {
      SCOPED_TRACE("step " + std::to_string(step) +
                   (mode == platform::sim::CrashMode::kPowerLoss ? " power" : ""));
      WriteWhole(Path("Crash.QCT"), old);
      FSRef ref;
      ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(Path("Crash.QCT")), &ref),
                noErr);
      SInt16 file = 0;
      ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &file), noErr);
      ASSERT_EQ(FSFlushFork(file), noErr);
      ASSERT_EQ(FSClose(file), noErr);
      ASSERT_EQ(FSSyncParentFolder(ref), noErr);
      const FSSpec spec = Spec("Crash.QCT");
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        platform::sim::EndProcessAfterChanges(step, mode, UInt32(step));
        SInt16 kept = 0;
        const OSErr err = SaveChartDocumentAs(area(), spec, &kept);
        if (err != noErr) _exit(1);
        // Answered: a cut now must not undo it.
        if (mode == platform::sim::CrashMode::kPowerLoss) platform::sim::SimulatePowerLoss(7);
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      const int code = WEXITSTATUS(status);
      ASSERT_TRUE(code == 0 || code == 77) << code;
      const std::vector<UInt8> now = ReadWhole(Path("Crash.QCT"));
      if (code == 0) {
        EXPECT_EQ(now, fresh);
        finished = true;
      } else {
        ++ended;
        EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
      }
    }
    EXPECT_TRUE(finished) << "the save needs more steps than tried";
    EXPECT_GE(ended, 5) << "every step of the save was ended at";
  }
}

// The database's own files are never written, replaced or read as
// documents, whatever names them.
TEST_F(ChartFilesTest, TheDatabaseOwnFilesAreRefused) {
  static std::string guarded;
  guarded = Path("Base.Q7D");
  WriteWhole(guarded, {1, 2, 3});
  platform::draw::PrintingPlaces().isProtectedFile = [](const FSRef& f) {
    return f.posixPath == guarded;
  };
  SInt16 ref = 0;
  EXPECT_EQ(SaveChartDocumentAs(area(), Spec("Base.Q7D"), &ref), wrPermErr);
  EXPECT_EQ(WritePictureFile(area(), 0, Spec("Base.Q7D"), area()->objects), wrPermErr);
  Handle picture = nullptr;
  EXPECT_EQ(ReadPictureFile(area(), Spec("Base.Q7D"), &picture), wrPermErr);
  EXPECT_EQ(OpenChartDocumentFile(Spec("Base.Q7D"), &ref), wrPermErr);
  // Through a link too.
  ASSERT_EQ(symlink(guarded.c_str(), Path("Alias.QCT").c_str()), 0);
  EXPECT_EQ(SaveChartDocumentAs(area(), Spec("Alias.QCT"), &ref), wrPermErr);
  FSSpec spec;
  EXPECT_EQ(ChartResolveDocumentName(platform::ColonPathFromPosix(guarded), true, &spec),
            wrPermErr);
  EXPECT_EQ(ReadWhole(guarded), (std::vector<UInt8>{1, 2, 3}));
}

// A method's names: a missing file is an error only where it must exist.
TEST_F(ChartFilesTest, NamesResolveToFiles) {
  WriteWhole(Path("There.QCT"), {1});
  const std::string colon = platform::ColonPathFromPosix(folder_) + ":";
  FSSpec spec;
  EXPECT_EQ(ChartResolveDocumentName(colon + "There.QCT", true, &spec), noErr);
  EXPECT_EQ(ChartResolveDocumentName(colon + "Missing.QCT", true, &spec), fnfErr);
  EXPECT_EQ(ChartResolveDocumentName(colon + "Missing.QCT", false, &spec), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "Missing.QCT");
  EXPECT_EQ(ChartResolveDocumentName(colon + "NoFolder:Missing.QCT", false, &spec), fnfErr);
  EXPECT_NE(ChartResolveDocumentName(colon + "..:x", false, &spec), noErr);
}

// Picture files: 512 zero bytes, then the picture; read back the same. A
// file of 512 bytes holds no picture; a smaller picture over a larger file
// leaves no stale bytes.
TEST_F(ChartFilesTest, PictureFilesCarryTheirHeader) {
  WriteWhole(Path("Sales.PICT"), std::vector<UInt8>(100000, 0x77));
  ASSERT_EQ(WritePictureFile(area(), 0, Spec("Sales.PICT"), area()->objects), noErr);
  PicHandle expected = nullptr;
  ASSERT_EQ(RecordObjectsPicture(area(), area()->objects, &expected, true), noErr);
  const std::vector<UInt8> picture = BytesOf(reinterpret_cast<Handle>(expected));
  KillPicture(expected);
  const std::vector<UInt8> file = ReadWhole(Path("Sales.PICT"));
  ASSERT_EQ(file.size(), 512 + picture.size());
  EXPECT_EQ(std::vector<UInt8>(file.begin(), file.begin() + 512), std::vector<UInt8>(512, 0));
  EXPECT_EQ(std::vector<UInt8>(file.begin() + 512, file.end()), picture);
  OSType type = 0;
  ASSERT_EQ(ChartGetFileType(Spec("Sales.PICT"), &type), noErr);
  EXPECT_EQ(type, kChartPictureType);

  Handle read = nullptr;
  ASSERT_EQ(ReadPictureFile(area(), Spec("Sales.PICT"), &read), noErr);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(BytesOf(read), picture);
  DisposeHandle(read);

  WriteWhole(Path("Empty.PICT"), std::vector<UInt8>(512, 0));
  read = reinterpret_cast<Handle>(1);
  EXPECT_EQ(ReadPictureFile(area(), Spec("Empty.PICT"), &read), noErr);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(WritePictureFile(area(), 1, Spec("Sales.PICT"), area()->objects),
            kChartErrUnknownFileType);
}

// Types: the Finder information first, else the extension.
TEST_F(ChartFilesTest, FileTypesComeFromFinderInfoOrExtension) {
  struct Case {
    const char* name;
    OSType finderType;
    OSType expected;
  } cases[] = {
      {"a.QCT", 0, kChartDocumentTag},
      {"b.qct", 0, kChartDocumentTag},
      {"c.pct", 0, kChartPictureType},
      {"d.txt", 0, 0},
      {"e.txt", kChartDocumentTag, kChartDocumentTag},
  };
  for (const Case& c : cases) {
    WriteWhole(Path(c.name), {0});
    if (c.finderType != 0) {
      FSRef ref;
      ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(Path(c.name)), &ref), noErr);
      ASSERT_EQ(FSSetFinderInfo(ref, c.finderType, kChartCreator, 0), noErr);
    }
    OSType type = 1;
    ASSERT_EQ(ChartGetFileType(Spec(c.name), &type), noErr) << c.name;
    EXPECT_EQ(type, c.expected) << c.name;
  }
  OSType type = 0;
  EXPECT_EQ(ChartGetFileType(Spec("missing"), &type), fnfErr);
  EXPECT_TRUE(ChartFileExists(area(), Spec("a.QCT")));
  EXPECT_FALSE(ChartFileExists(area(), Spec("missing")));
}

// The dialogs ask the Responder: an answer names the file, the daemon's
// cancel answers false with nothing chosen.
TEST_F(ChartFilesTest, DialogsAskTheResponder) {
  WriteWhole(Path("Chosen.QCT"), HandWrittenDocument(false));
  const std::string folder = platform::ColonPathFromPosix(folder_);
  OSType type = 0;
  FSSpec spec;
  {
    platform::test::ScriptedResponder responder;
    responder
        .Expect(platform::QuestionKind::kFileDialog, "",
                platform::Answer{noErr, 0, folder + ":Chosen.QCT"})
        .Expect(platform::QuestionKind::kFileDialog, "",
                platform::Answer{noErr, 0, folder + ":New.QCT"})
        .Expect(platform::QuestionKind::kFileDialog, "", platform::CancelAnswer());
    ASSERT_TRUE(ChooseChartDocumentToOpen(area(), &type, &spec));
    EXPECT_EQ(type, kChartDocumentTag);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]),
              "Chosen.QCT");
    ASSERT_TRUE(ChooseChartDocumentToSave(area(), &type, &spec));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "New.QCT");
    EXPECT_FALSE(std::filesystem::exists(Path("New.QCT")));
    EXPECT_FALSE(ChoosePictureToSave(area(), &type, &spec));
  }
}

}  // namespace chart_files_test

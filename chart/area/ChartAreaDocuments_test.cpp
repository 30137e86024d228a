#include "chart/area/ChartAreaDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartDocumentTestSupport.h"
#include "chart/area/ChartFileTestSupport.h"
#include "chart/area/ChartFiles.h"
#include "chart/area/ChartPrinting.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "platform/DamagedInputs.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "shell/AppFolders.h"

namespace chart_area_documents_test {

using chart::doctest::BytesOf;
using chart::doctest::HandWrittenDocument;
using chart::doctest::ReadWhole;
using chart::doctest::WriteWhole;

Handle HandleOf(const std::vector<UInt8>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Where two documents first differ (-1: nowhere), so a failure names the
// field.
long FirstDifference(const std::vector<UInt8>& a, const std::vector<UInt8>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return long(k);
  return a.size() == b.size() ? -1 : long(n);
}

std::string NameOf(ConstStr255Param name) {
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::string gStructurePath;
bool TestStructureFile(FSRef* file) {
  return FSMakeRefFromColonPath(platform::ColonPathFromPosix(gStructurePath), file) == noErr;
}

// The module over the host, hidden areas made as command 10 makes them,
// and a folder that holds the database's structure file (the host's
// documents folder then).
class ChartAreaDocumentsTest : public chart::area_test::ChartAreaTest {
 protected:
  void SetUp() override {
    ChartAreaTest::SetUp();
    platform::sim::ResetFileHooks();
    forks_ = platform::OpenForkCount();
    folder_ = testing::TempDir() + "chartareadocsXXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
    gStructurePath = folder_ + "/Base.Q7S";
    WriteWhole(gStructurePath, {0});
    savedHooks_ = shell::CurrentAppFolderHooks();
    shell::CurrentAppFolderHooks().structureFile = TestStructureFile;
  }
  void TearDown() override {
    gChartGlobals = Globals();
    for (ChartAreaHandle h : areas_) {
      if (!ChartAreaIsOpen(h)) continue;
      if ((*h)->privateWindow) DisposeWindow((*h)->privateWindow);
      (*h)->privateWindow = nullptr;
      ChartCloseArea(h);
    }
    shell::CurrentAppFolderHooks() = savedHooks_;
    platform::sim::ResetFileHooks();
    std::filesystem::remove_all(folder_);
    EXPECT_EQ(platform::OpenForkCount(), forks_);
    ChartAreaTest::TearDown();
  }
  ChartAreaHandle NewArea(const char* name = "") {
    gChartGlobals = Globals();
    ChartAreaHandle h = nullptr;
    EXPECT_EQ(ChartNewHiddenArea(&h), noErr);
    if (h == nullptr) return nullptr;
    (*h)->name[0] = UInt8(std::strlen(name));
    std::memcpy((*h)->name + 1, name, (*h)->name[0]);
    areas_.push_back(h);
    return h;
  }
  // An area holding the hand-written document.
  ChartAreaHandle AreaWithDocument(const char* name = "") {
    ChartAreaHandle h = NewArea(name);
    Handle doc = HandleOf(HandWrittenDocument(false));
    EXPECT_EQ(ReadChartDocument(*h, doc, 0), noErr);
    DisposeHandle(doc);
    return h;
  }
  std::string Path(const std::string& name) { return folder_ + "/" + name; }
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    const OSErr err = FSMakeFSSpec(0, 0, platform::ColonPathFromPosix(Path(name)), &spec);
    EXPECT_TRUE(err == noErr || err == fnfErr) << err;
    return spec;
  }
  static std::vector<UInt8> Written(ChartArea* area) {
    Handle h = NewHandle(0);
    EXPECT_EQ(WriteChartDocument(area, h, 0), noErr);
    std::vector<UInt8> bytes = BytesOf(h);
    DisposeHandle(h);
    return bytes;
  }

  std::string folder_;
  SInt32 forks_ = 0;
  std::vector<ChartAreaHandle> areas_;
  shell::AppFolderHooks savedHooks_;
};

// A document saved from one area opens in another (in either byte order)
// and writes the same bytes; the file stays the second area's.
TEST_F(ChartAreaDocumentsTest, ASavedDocumentOpensInAnotherArea) {
  ChartAreaHandle first = AreaWithDocument();
  ASSERT_EQ(ChartSaveToFile(first, true, false, kChartDocumentTag, Spec("Sales.QCT")), noErr);
  EXPECT_NE((*first)->fileRef, 0);
  EXPECT_EQ(NameOf((*first)->docName), "Sales.QCT");
  EXPECT_EQ((*first)->dirty, 0);
  EXPECT_EQ(ReadWhole(Path("Sales.QCT")), Written(*first));

  WriteWhole(Path("Reversed.QCT"), HandWrittenDocument(true));
  for (const char* name : {"Sales.QCT", "Reversed.QCT"}) {
    ChartAreaHandle second = NewArea();
    (*second)->dirty = 1;
    // The first area holds Sales.QCT open for writing: the second reads it.
    ASSERT_EQ(ChartLoadDocumentFile(second, true, true, nullptr, Spec(name)), noErr) << name;
    EXPECT_EQ(FirstDifference(Written(*second), Written(*first)), -1) << name;
    EXPECT_NE((*second)->fileRef, 0) << name;
    EXPECT_EQ(NameOf((*second)->docName), name);
    EXPECT_EQ((*second)->dirty, 0) << name;
    EXPECT_EQ(ObjectArrayCount((*second)->objects), 4) << name;
  }
}

// A file that cannot be read leaves the area's document as it was (the
// read went into a record of its own) and no file open.
TEST_F(ChartAreaDocumentsTest, AnUnreadableFileLeavesTheDocument) {
  std::vector<UInt8> truncated = HandWrittenDocument(false);
  truncated.resize(truncated.size() / 2);
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    OSErr expected;
  } cases[] = {
      {"cut in half", truncated, OSErr(0)},
      {"not a document", std::vector<UInt8>(200, 0x41), kChartDocBadTag},
      {"empty", {}, OSErr(0)},
  };
  ChartAreaHandle area = AreaWithDocument();
  const std::vector<UInt8> before = Written(*area);
  const SInt32 forks = platform::OpenForkCount();
  for (const Case& c : cases) {
    WriteWhole(Path("Bad.QCT"), c.bytes);
    const OSErr err = ChartLoadDocumentFile(area, true, true, nullptr, Spec("Bad.QCT"));
    EXPECT_NE(err, noErr) << c.what;
    if (c.expected != 0) {
      EXPECT_EQ(err, c.expected) << c.what;
    }
    EXPECT_EQ(Written(*area), before) << c.what;
    EXPECT_EQ((*area)->fileRef, 0) << c.what;
    EXPECT_EQ(platform::OpenForkCount(), forks) << c.what;
  }
  EXPECT_EQ(ChartLoadDocumentFile(area, true, true, nullptr, Spec("Missing.QCT")), fnfErr);
}

// Other file types: a picture file becomes a picture object; anything else
// answers 17 after the reset (unless added).
TEST_F(ChartAreaDocumentsTest, OtherFileTypesOpenAsPicturesOrNotAtAll) {
  ChartAreaHandle source = AreaWithDocument();
  ASSERT_EQ(ChartSaveToFile(source, false, false, kChartPictureType, Spec("Sales.PICT")), noErr);
  WriteWhole(Path("Notes.txt"), {'h', 'i'});

  ChartAreaHandle area = AreaWithDocument();
  EXPECT_EQ(ChartOpenFileByType(area, 'TEXT', Spec("Notes.txt"), false), kChartErrUnknownFileType);
  EXPECT_EQ(ObjectArrayCount((*area)->objects), 0);
  EXPECT_EQ((*area)->replaced, 1);

  ASSERT_EQ(ChartOpenFileByType(area, kChartPictureType, Spec("Sales.PICT"), true), noErr);
  ASSERT_EQ(ObjectArrayCount((*area)->objects), 1);
  Handle object = ObjectArrayAt((*area)->objects, 0);
  EXPECT_EQ(ObjectKind(object), kChartPictureObject);
  EXPECT_EQ((*area)->dirty, 1);
  // The picture is the file's, byte for byte.
  const std::vector<UInt8> file = ReadWhole(Path("Sales.PICT"));
  EXPECT_EQ(BytesOf(ObjectData(object)), std::vector<UInt8>(file.begin() + 512, file.end()));
}

// Saving as a picture: 15 without a selection, 16 for an empty document,
// 17 for a type that is no picture.
TEST_F(ChartAreaDocumentsTest, SavingAsAPictureChecksWhatIsSaved) {
  ChartAreaHandle area = AreaWithDocument();
  EXPECT_EQ(ChartSaveToFile(area, false, true, kChartPictureType, Spec("Sel.PICT")), 15);
  EXPECT_EQ(ChartSaveToFile(area, false, false, 'TEXT', Spec("Sel.txt")), 17);
  ChartAreaHandle empty = NewArea();
  EXPECT_EQ(ChartSaveToFile(empty, false, false, kChartPictureType, Spec("E.PICT")), 16);
  EXPECT_FALSE(std::filesystem::exists(Path("Sel.PICT")));
  EXPECT_FALSE(std::filesystem::exists(Path("E.PICT")));
}

// Data from a field or a picture: an embedded document replaces the
// area's, a plain picture becomes a picture object, a damaged block is
// shown and leaves the document.
TEST_F(ChartAreaDocumentsTest, DataLoadsAsDocumentOrPicture) {
  ChartAreaHandle source = AreaWithDocument();
  PicHandle picture = nullptr;
  ASSERT_EQ(RecordObjectsPicture(*source, (*source)->objects, &picture, true), noErr);
  Handle plain = reinterpret_cast<Handle>(picture);
  Handle carrying = plain;
  ASSERT_EQ(HandToHand(&carrying), noErr);
  ASSERT_EQ(AppendEmbeddedChartDocument(*source, true, (*source)->objects, carrying), noErr);

  ChartAreaHandle area = NewArea();
  ASSERT_EQ(ChartAreaLoadFromData(area, false, carrying), noErr);
  EXPECT_EQ(FirstDifference(Written(*area), Written(*source)), -1);

  ChartAreaHandle other = NewArea();
  ASSERT_EQ(ChartAreaLoadFromData(other, false, plain), noErr);
  ASSERT_EQ(ObjectArrayCount((*other)->objects), 1);
  EXPECT_EQ(ObjectKind(ObjectArrayAt((*other)->objects, 0)), kChartPictureObject);

  // A clipping (objects without the settings) is added to the document,
  // every object with a new id, its box's top left at the view's origin.
  Handle clipping = plain;
  ASSERT_EQ(HandToHand(&clipping), noErr);
  ASSERT_EQ(AppendEmbeddedChartDocument(*source, false, (*source)->objects, clipping), noErr);
  ChartAreaHandle pasted = NewArea();
  const SInt32 lastId = (*pasted)->nextObjectId;
  ASSERT_EQ(ChartAreaLoadFromData(pasted, false, clipping), noErr);
  ASSERT_EQ(ObjectArrayCount((*pasted)->objects), 4);
  ChartDocRect box{INT32_MIN, INT32_MAX, 0, 0};
  for (SInt16 k = 0; k < 4; ++k) {
    Handle object = ObjectArrayAt((*pasted)->objects, k);
    EXPECT_GT(ObjectId(object), lastId);
    ChartDocRect r;
    ObjectBounds(*pasted, &r, object);
    box.top = std::max(box.top, r.top);
    box.left = std::min(box.left, r.left);
  }
  SInt32 x = 0;
  SInt32 y = 0;
  ChartGetDocOrigin(*pasted, &x, &y);
  EXPECT_EQ(box.left, x);
  EXPECT_EQ(box.top, y);
  DisposeHandle(clipping);

  // A block whose stated version is out of range.
  Handle damaged = carrying;
  ASSERT_EQ(HandToHand(&damaged), noErr);
  const Size at = GetHandleSize(plain);
  (*damaged)[at + 7] = 3;
  const std::vector<UInt8> before = Written(*area);
  EXPECT_EQ(ChartAreaLoadFromData(area, false, damaged), kChartDocTooOld);
  EXPECT_EQ(Written(*area), before);
  DisposeHandle(damaged);
  DisposeHandle(carrying);
  DisposeHandle(plain);
}

// The picture queries read documents through the reader: the entry the
// key names gives its picture, a key naming none -1, an unreadable
// document 0.
TEST_F(ChartAreaDocumentsTest, PictureQueriesReadTheirDocuments) {
  ChartAreaHandle source = AreaWithDocument();
  Handle document = HandleOf(Written(*source));
  WriteWhole(Path("Sales.QCT"), BytesOf(document));
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(Path("Sales.QCT")), &ref), noErr);
  SInt16 fileRef = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdPerm, &fileRef), noErr);
  Handle garbage = HandleOf(std::vector<UInt8>(300, 0x41));

  ChartLinkKey sales;
  sales.name[0] = 5;
  std::memcpy(sales.name + 1, "sales", 5);
  ChartLinkKey nobody;
  nobody.name[0] = 6;
  std::memcpy(nobody.name + 1, "Nobody", 6);
  ChartLinkKey first;
  first.number = 1;
  struct Case {
    const char* what;
    SInt32 selector;
    Handle document;
    SInt32 fileRef;
    const ChartLinkKey* key;
    SInt32 expected;
  } cases[] = {
      {"data, by name", kChartSelPictureFromData, document, 0, &sales, 1},
      {"data, by place", kChartSelPictureFromData, document, 0, &first, 1},
      {"data, no entry", kChartSelPictureFromData, document, 0, &nobody, -1},
      {"data, unreadable", kChartSelPictureFromData, garbage, 0, &sales, 0},
      {"file, by name", kChartSelPictureFromFile, nullptr, fileRef, &sales, 1},
      {"file, no entry", kChartSelPictureFromFile, nullptr, fileRef, &nobody, -1},
      {"file, not open", kChartSelPictureFromFile, nullptr, 999, &sales, 0},
  };
  for (const Case& c : cases) {
    ChartPictureQueryBlock block;
    block.document = c.document;
    block.fileRef = c.fileRef;
    block.key = c.key;
    EXPECT_EQ(Query(c.selector, &block), c.expected) << c.what;
    EXPECT_EQ(block.picture != nullptr, c.expected == 1) << c.what;
    if (block.picture != nullptr) KillPicture(block.picture);
  }
  SInt32 mark = -1;
  ASSERT_EQ(GetFPos(fileRef, &mark), noErr);
  EXPECT_EQ(mark, 0);
  IgnoreError(FSClose(fileRef), "test");
  DisposeHandle(document);
  DisposeHandle(garbage);
}

// The default chart of an area named Sales: "Sales_.QCT" beside the
// structure, or "Sales_" when only that exists; saving over an existing
// default needs the user's yes.
TEST_F(ChartAreaDocumentsTest, TheDefaultChartLivesBesideTheDatabase) {
  ChartAreaHandle source = AreaWithDocument("Sales");
  WriteWhole(Path("Sales_"), Written(*source));
  ChartAreaHandle area = NewArea("Sales");
  ASSERT_EQ(ChartLoadDefaultDocument(area), noErr);
  EXPECT_EQ(FirstDifference(Written(*area), Written(*source)), -1);
  EXPECT_EQ((*area)->fileRef, 0);

  ChartAreaHandle nameless = NewArea("Nobody");
  EXPECT_NE(ChartLoadDefaultDocument(nameless), noErr);

  ASSERT_EQ(ChartSaveDefaultToFile(source), noErr);
  EXPECT_EQ(ReadWhole(Path("Sales_.QCT")), Written(*source));
  const std::vector<UInt8> old = ReadWhole(Path("Sales_.QCT"));
  // The confirmation goes to the host, which asks nobody: the old default
  // stays.
  ChartAreaHandle empty = NewArea("Sales");
  ASSERT_EQ(ChartSaveDefaultToFile(empty), noErr);
  EXPECT_EQ(ReadWhole(Path("Sales_.QCT")), old);
  ChartAreaHandle unnamed = NewArea("");
  EXPECT_EQ(ChartSaveDefaultToFile(unnamed), noErr);
}

// "New" on a changed document asks first; a question nobody can answer
// (the form is not there) keeps the document, and cancelled dialogs answer
// 20 without an alert.
TEST_F(ChartAreaDocumentsTest, TheFileMenuAsksBeforeDroppingADocument) {
  ChartAreaHandle area = AreaWithDocument();
  SetAreaSetting8(*area, kChartSettingAskToSave, 1);
  (*area)->dirty = 1;
  const std::vector<UInt8> before = Written(*area);
  EXPECT_EQ(ChartFileMenuCommand(area, kChartFileNew), noErr);
  EXPECT_EQ(Written(*area), before);
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kFileDialog, "", platform::CancelAnswer());
    EXPECT_EQ(ChartFileMenuCommand(area, kChartFileSaveAs), kChartErrCancelled);
  }
  (*area)->dirty = 0;
  EXPECT_EQ(ChartFileMenuCommand(area, kChartFileNew), noErr);
  EXPECT_EQ(ObjectArrayCount((*area)->objects), 0);
  EXPECT_EQ((*area)->replaced, 1);
}

// Page setup and the print items put their dialogs to the Responder, which
// cancels them for the daemon: 20, and the print record as it was.
TEST_F(ChartAreaDocumentsTest, ThePrintItemsAnswerTheirCancelledDialogs) {
  ChartAreaHandle area = AreaWithDocument();
  ASSERT_NE((*area)->printRecord, nullptr);
  const std::vector<UInt8> record = BytesOf((*area)->printRecord);
  for (SInt16 item : {kChartFilePageSetup, kChartFilePrint, kChartFilePrintMerged})
    EXPECT_EQ(ChartFileMenuCommand(area, item), kChartErrCancelled) << item;
  EXPECT_EQ(BytesOf((*area)->printRecord), record);
}

// Seeded damaged document files opened into an area, and the same bytes
// asked of the picture query: a read that fails leaves the area's document
// and no file open; one that succeeds writes and reads again; the query
// answers without reading outside the bytes.
TEST_F(ChartAreaDocumentsTest, DamagedDocumentFilesNeverCrashOrLeak) {
  ChartAreaHandle area = AreaWithDocument();
  const std::vector<UInt8> before = Written(*area);
  const std::vector<platform::damage::LengthWord> words = {
      {4, 4}, {14, 4}, {18 + 762, 2}, {18 + 762 + 2 + 120, 2}, {18 + 762 + 2 + 120 + 2, 4}};
  const platform::damage::InputDamager damager(HandWrittenDocument(false), words, 105);
  const SInt32 forks = platform::OpenForkCount();
  ChartLinkKey sales;
  sales.name[0] = 5;
  std::memcpy(sales.name + 1, "Sales", 5);
  for (UInt32 n = 0; n < 1500; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    WriteWhole(Path("Damaged.QCT"), bytes);
    const OSErr err = ChartLoadDocumentFile(area, false, false, nullptr, Spec("Damaged.QCT"));
    ASSERT_EQ(platform::OpenForkCount(), forks) << "copy " << n << ": " << what;
    if (err != noErr) {
      ASSERT_EQ(FirstDifference(Written(*area), before), -1) << "copy " << n << ": " << what;
    } else {
      const std::vector<UInt8> again = Written(*area);
      Handle h = HandleOf(again);
      ASSERT_EQ(ChartLoadDocumentFile(area, false, false, h, Spec("Damaged.QCT")), noErr)
          << "copy " << n << ": " << what;
      DisposeHandle(h);
      ASSERT_EQ(FirstDifference(Written(*area), again), -1) << "copy " << n << ": " << what;
      Handle sound = HandleOf(before);
      ASSERT_EQ(ChartLoadDocumentFile(area, false, false, sound, Spec("Damaged.QCT")), noErr);
      DisposeHandle(sound);
    }
    Handle data = HandleOf(bytes);
    ChartPictureQueryBlock block;
    block.document = data;
    block.key = &sales;
    const SInt32 answer = Query(kChartSelPictureFromData, &block);
    ASSERT_TRUE(answer == 0 || answer == 1 || answer == -1) << "copy " << n << ": " << what;
    if (block.picture != nullptr) KillPicture(block.picture);
    DisposeHandle(data);
  }
}

}  // namespace chart_area_documents_test

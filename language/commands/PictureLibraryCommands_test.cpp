// The picture library commands over a structure's 'PIC#' 128 and 'PICT'
// resources: the listing into both arrays, pictures by number and by name
// with the trailer added, and a structure without a library.
#include "language/commands/PictureLibraryCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/structure/PictureLibrary.h"
#include "engine/structure/PictureLibraryTestSupport.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"

namespace language::commands::picture_library_test {

using language::test::MakeData;
using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::MakeTextArray;

// Exactly as long as kPictureLibraryNameCut, so text appended to it is cut off again before the
// lookup.
const std::string kLongName = "A picture name of thirty chars";  // 30 characters

// Gives each test its own resource file on volume_, with no library in it until AddLibrary runs. A
// test can thus leave the library out and check the commands without an index.
class PictureLibraryCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    test::PackCommandFixture::SetUp();
    // The volume has to be in place before the resource file is created on it.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  }
  void TearDown() override {
    // Drops the loaded index, so the next test cannot list this test's pictures.
    ClearPictureLibraryIndex();
    // Also covers a test that stops at a failed assertion while allocations are still set to fail.
    platform::sim::ResetMemoryHooks();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    // volume_ is destroyed with the fixture, so the global pointer to it is cleared here, once the
    // files are deleted.
    SetPseudoResVolume(nullptr);
    test::PackCommandFixture::TearDown();
  }
  // The index and the resources differ on purpose: entry 20 has an empty name and no 'PICT'
  // resource, while 'PICT' 40 exists without an index entry. The listing must show 20, and a fetch
  // by number must still find 40.
  static void AddLibrary() {
    AddResource(
        ::picture_library_test::IndexBytes({{"Logo", 3}, {"Banner", 7}, {kLongName, 12}, {"", 20}}),
        kPictureLibraryIndexType, kPictureLibraryIndexId);
    AddResource({'L', 'O', 'G', 'O'}, kPictureResourceType, 3);
    AddResource({'B', 'A', 'N'}, kPictureResourceType, 7);
    AddResource({'L', 'O', 'N', 'G'}, kPictureResourceType, 12);
    AddResource({'F', 'R', 'E', 'E'}, kPictureResourceType, 40);
  }
  static void AddResource(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
    AddPseudoResource(pseudorestest::NewHandleWith(bytes), type, id);
    // A failure here ends only this helper; the calling test goes on.
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // A value of another type gives a marker text, so it cannot be mistaken for an empty picture in
  // a comparison.
  std::string PictureOf(std::string_view name) {
    const LangValue v = Get(name);
    if (v.type != kPictureType) return "<not a picture>";
    return v.handle == nullptr ? "" : std::string(*v.handle, size_t(GetHandleSize(v.handle)));
  }
  // Reads elements 1 to count; element 0 is left out, here and in Numbers.
  std::vector<std::string> Texts(std::string_view name) {
    const LangValue v = Get(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(language::test::ElementText(v, i));
    return out;
  }
  std::vector<double> Numbers(std::string_view name) {
    const LangValue v = Get(name);
    std::vector<double> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(GetArrayElementAsReal(&v, i));
    return out;
  }

  MemoryPseudoResVolume volume_;
};

TEST_F(PictureLibraryCommandsTest, TheListFillsBothArraysInIndexOrder) {
  AddLibrary();
  // The arrays start with one and two elements, so both must be resized to the index's four and
  // lose their old contents.
  Put("n", MakeLongintArray({9}));
  Put("t", MakeTextArray({"old", "older"}));
  // 5 is neither of the values 565 sets, so a write of 0 or 1 to OK would show.
  ProcessOKValue() = 5;
  ASSERT_EQ(Run("GET PICTURE LIBRARY LIST(n;t)"), 0);
  EXPECT_EQ(Numbers("n"), (std::vector<double>{3, 7, 12, 20}));
  EXPECT_EQ(Get("n").type, kLongintArrayType);
  EXPECT_EQ(Texts("t"), (std::vector<std::string>{"Logo", "Banner", kLongName, ""}));
  EXPECT_EQ(ProcessOKValue(), 5) << "564 leaves OK";
}

TEST_F(PictureLibraryCommandsTest, WithoutALibraryTheListEmptiesBothArrays) {
  Put("n", MakeLongintArray({1, 2}));
  Put("t", MakeTextArray({"a", "b"}));
  ASSERT_EQ(Run("GET PICTURE LIBRARY LIST(n;t)"), 0);
  EXPECT_TRUE(Numbers("n").empty());
  EXPECT_TRUE(Texts("t").empty());
}

TEST_F(PictureLibraryCommandsTest, PicturesComeByNumberOrNameWithATrailer) {
  AddLibrary();
  // An empty want means that nothing is fetched. The text "3" is looked up as a name, not
  // converted, so it does not find Logo. 65536 + 3 would become 3 if cut to 16 bits and fetch
  // Logo; the command's range check refuses it first.
  const struct {
    const char* what;
    LangValue key;
    std::string want;
  } cases[] = {
      {"a number", MakeLongint(7), "BAN"},
      {"a real, rounded", MakeReal(6.6), "BAN"},
      {"a name", MakeText("Logo"), "LOGO"},
      {"a name in other case", MakeText("banner"), "BAN"},
      {"a name past 30 characters", MakeText(kLongName + " and more"), "LONG"},
      {"a number outside the index", MakeLongint(40), "FREE"},
      {"a number as text names no picture", MakeText("3"), ""},
      {"a number past 16 bits", MakeLongint(65536 + 3), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("k", c.key);
    // Set again for each case, so a picture left by the case before cannot pass for this one's.
    Put("p", MakeData(kPictureType, "unchanged"));
    ASSERT_EQ(Run("GET PICTURE FROM LIBRARY(k;p)"), 0);
    if (c.want.empty()) {
      EXPECT_EQ(test::OK(), 0);
      EXPECT_EQ(PictureOf("p"), "unchanged");
    } else {
      EXPECT_EQ(test::OK(), 1);
      // The copy is the resource's bytes followed by an empty trailer of six zero bytes: "BAN"
      // comes back nine bytes long.
      EXPECT_EQ(PictureOf("p"), c.want + std::string(6, '\0'));
    }
  }
}

// Only names go through the index. A number goes straight to the resource, so 'PICT' 40 is found
// although no index was added.
TEST_F(PictureLibraryCommandsTest, WithoutALibraryNamesFindNothingButNumbersStillFetch) {
  AddResource({'F', 'R', 'E', 'E'}, kPictureResourceType, 40);
  Put("p", MakeData(kPictureType, "unchanged"));
  ASSERT_EQ(Run("GET PICTURE FROM LIBRARY(\"Logo\";p)"), 0);
  // The failed lookup gives -1, which is in the 16-bit range, so the command does ask for 'PICT'
  // -1 and finds none.
  EXPECT_EQ(test::OK(), 0);
  EXPECT_EQ(PictureOf("p"), "unchanged");
  ASSERT_EQ(Run("GET PICTURE FROM LIBRARY(40;p)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(PictureOf("p"), std::string("FREE") + std::string(6, '\0'));
}

// A picture a component module withholds is not fetched; the others are.
TEST_F(PictureLibraryCommandsTest, AWithheldPictureIsNotFetched) {
  AddLibrary();
  WebServices().isObjectAvailable = [](ResType kind, SInt16 id) {
    return !(kind == 'PICT' && id == 7);
  };
  // The name is turned into its number before the module is asked, so "banner" is withheld just as
  // 7 is. Logo shows that the same hook lets other pictures through.
  for (const auto& [key, ok, want] : std::vector<std::tuple<LangValue, SInt32, std::string>>{
           {MakeLongint(7), 0, "unchanged"},
           {MakeText("banner"), 0, "unchanged"},
           {MakeText("Logo"), 1, "LOGO" + std::string(6, '\0')}}) {
    Put("k", key);
    Put("p", MakeData(kPictureType, "unchanged"));
    ASSERT_EQ(Run("GET PICTURE FROM LIBRARY(k;p)"), 0);
    EXPECT_EQ(test::OK(), ok);
    EXPECT_EQ(PictureOf("p"), want);
  }
}

TEST_F(PictureLibraryCommandsTest, AFailedCopyStopsTheMethodWithMemoryFull) {
  AddLibrary();
  Put("p", MakeData(kPictureType, "unchanged"));
  // The first run replaced p with the Logo picture, so it gets its old content back for the last
  // check.
  ASSERT_EQ(Run("GET PICTURE FROM LIBRARY(3;p)"), 0) << "the index and picture are loaded";
  Put("p", MakeData(kPictureType, "unchanged"));
  test::CaseSlots slot;
  std::vector<CommandSlot> slots{slot(MakeLongint(3)), slot(language::test::VariableParam("p"))};
  // Armed only after the variable and the slots are set up, so that their allocations do not use
  // up the count.
  platform::sim::FailAllocationAfter(1);
  // Calls the routine directly instead of through Run, which keeps the handling of the statement's
  // text out of the failing stretch.
  EXPECT_EQ(test::CallRegisteredRoutine(565, slots, nullptr, &frame_), memFullErr);
  // Memory works again before the checks below read the variable.
  platform::sim::ResetMemoryHooks();
  // The command sets OK to 0 before it copies and to 1 only after storing the picture, so a failed
  // copy leaves 0.
  EXPECT_EQ(test::OK(), 0);
  EXPECT_EQ(PictureOf("p"), "unchanged");
}

}  // namespace language::commands::picture_library_test

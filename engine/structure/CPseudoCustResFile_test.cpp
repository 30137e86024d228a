// The alternate resource file beside a structure.
#include "engine/structure/CPseudoCustResFile.h"

#include "engine/structure/PseudoResTestSupport.h"

using namespace pseudorestest;

namespace {

// Checks the path rule of the alternate file, its life beside an open structure, and its answers
// when its file cannot be read. One resource is followed from being added, through a chain search
// that must miss it, to being read again after the structure was closed and reopened.
class AlternateFileTest : public PseudoResTest {};

TEST_F(AlternateFileTest, NameIsTheStructureNameWithQ7A) {
  struct Case {
    const char* structure;
    const char* alternate;
  };
  for (Case c :
       {Case{"Disk:Folder:Sales.Q7B", "Disk:Folder:Sales.Q7A"},
        Case{"Disk:My.Base.v2.Q7B", "Disk:My.Base.v2.Q7A"}, Case{"Disk:NoPeriod", "Disk:Q7A"}})
    EXPECT_EQ(CPseudoCustResFile::AlternatePath(c.structure), c.alternate) << c.structure;
  // The name has 74 characters before the cut: 70 letters and the four of the ending.
  EXPECT_EQ(CPseudoCustResFile::AlternatePath("Disk:" + std::string(70, 'n') + ".Q7B").size(),
            std::string("Disk:").size() + 63);
}

TEST_F(AlternateFileTest, CreatedAtOpenWhenMissingAndNeverFoundByTheChain) {
  const SInt16 ref = CreatePseudoResFile("Disk:Sales.Q7B", 'Q706', 'BAS5');
  CPseudoResFile* structure = FindPseudoResFile(ref);
  CPseudoCustResFile* alternate = GetAlternateFile(structure, 'Q706');
  ASSERT_NE(alternate, nullptr);
  EXPECT_EQ(GetAlternateFile(structure, 'Q706'), alternate);
  EXPECT_TRUE(volume_.Exists("Disk:Sales.Q7A"));
  EXPECT_EQ(volume_.FileType("Disk:Sales.Q7A"), OSType('BASA'));
  // The size is 89 units of 64 bytes: a new file's whole image goes to disk at creation, before a
  // first write-back.
  EXPECT_EQ(volume_.FileSize("Disk:Sales.Q7A"), 5696);
  EXPECT_EQ(alternate->KindTag(), OSType('AlDB'));
  EXPECT_EQ(CurPseudoResFile(), ref);
  EXPECT_FALSE(PseudoResManager().InChain(alternate));

  ASSERT_TRUE(alternate->AddResource(NewHandleWith(Bytes("aside")), 'ALTR', 1));
  EXPECT_EQ(GetPseudoResource('ALTR', 1, true), nullptr);
  UsePseudoResFile(alternate->RefNum());  // not in the chain: nothing changes
  EXPECT_EQ(PseudoResError(), noErr);
  EXPECT_EQ(CurPseudoResFile(), ref);

  // Closing the structure writes the alternate file back first.
  ClosePseudoResFile(ref, true);
  // Closing the structure also closed and deleted the alternate, so the pointer from above is dead
  // and must be fetched again.
  EXPECT_TRUE(PseudoResManager().AllFiles().empty());
  const SInt16 again = OpenPseudoResFile("Disk:Sales.Q7B", false);
  alternate = GetAlternateFile(FindPseudoResFile(again), 'Q706');
  ASSERT_NE(alternate, nullptr);
  EXPECT_EQ(HandleBytes(alternate->GetResource('ALTR', 1, false)), Bytes("aside"));
}

TEST_F(AlternateFileTest, AnUnreadableAlternateFileAnswersNothingUntilWritten) {
  const SInt16 ref = CreatePseudoResFile("Disk:Sales.Q7B", 'Q706', 'BAS5');
  // The bytes must be there before the first GetAlternateFile call, which would otherwise create a
  // good file at this path.
  volume_.SetContents("Disk:Sales.Q7A", Bytes("not a pseudo-resource file"));
  CPseudoCustResFile* alternate = GetAlternateFile(FindPseudoResFile(ref), 'Q706');
  ASSERT_NE(alternate, nullptr);
  EXPECT_FALSE(alternate->IsOpen());
  SetPseudoResError(noErr);
  EXPECT_EQ(alternate->GetResource('ALTR', 1, true), nullptr);
  EXPECT_EQ(alternate->CountTypes(), 0);
  EXPECT_EQ(alternate->GetIndType(1), pseudores::kUnknownType);
  EXPECT_EQ(PseudoResError(), noErr);  // reads leave the code alone
  // The first write tries to open or create it, and fails: the file exists.
  Handle h = NewHandleWith(Bytes("x"));
  EXPECT_FALSE(alternate->AddResource(h, 'ALTR', 1));
  EXPECT_EQ(PseudoResError(), dupFNErr);
  // The add failed before an entry was made, so the handle still belongs to the test.
  DisposeHandle(h);
}

}  // namespace

/*
 * Tests folder objects and the iterator beneath them on a real directory tree, where the expected
 * state is set up and checked through the standard library and not through the code under test.
 * Items from an iterator belong to the caller, so the walks here free each one. The disk's own
 * listing order is not fixed; the tests therefore compare sets, counts or relative order. The last
 * fixture also starts the framework, because a listing yields only when an engine is running.
 */
#include "framework/system/VFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileIterator.h"

using Folders = FileTestFolder;

namespace {
// The names an iterator hands out, in order.
std::vector<std::string> Walk(VFileIterator& it) {
  std::vector<std::string> names;
  for (VPath* p = it.First(); p; p = it.Next()) {
    std::string name;
    p->GetName(&name);
    // The added colon keeps folders and files apart in the expected names.
    names.push_back(p->IsFolder() ? name + ":" : name);
    delete p;
  }
  return names;
}
// A set drops the listing order, but also duplicates, so a name that may come twice has to be
// counted separately.
std::set<std::string> Sorted(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }
}  // namespace

// In the table 2 brings folders, 4 files, and 14 adds the hidden items to both. 52 and 62 are 4
// and 14 with 48 added, and with that the link counts as the folder it points at: it leaves the
// files-only walk and joins the full one.
TEST_F(Folders, IteratorOptionsAndTypeFilters) {
  std::filesystem::create_directory(Posix("sub"));
  std::filesystem::create_directory(Posix(".hiddenDir"));
  WriteFile("a.txt", "a");
  WriteFile(".hidden", "h");
  VFile typed(Colon("typed"), 'TEXT', 'Q7Q7');
  ASSERT_EQ(typed.Create(false), 0);
  ASSERT_EQ(typed.Close(true), 0);
  std::filesystem::create_directory_symlink(Posix("sub"), Posix("link"));
  VFolder folder(colon_);

  struct Case {
    SInt32 options;
    OSType type;
    std::set<std::string> names;
  } cases[] = {
      {2, 0, {"sub:"}},
      {4, 0, {"a.txt", "typed", "link"}},  // an unresolved link is an item of its own
      {14, 0, {"sub:", ".hiddenDir:", "a.txt", ".hidden", "typed", "link"}},
      {52, 0, {"a.txt", "typed"}},
      // The link comes out as the folder it points at.
      {62, 0, {"sub:", ".hiddenDir:", "a.txt", ".hidden", "typed"}},
      {4, kAnyFileType, {"a.txt", "typed", "link"}},
      {4, 'TEXT', {"typed"}},
      {4, 'NONE', {}},
  };
  for (const Case& c : cases) {
    // The type narrows the files: 'TEXT' leaves just the one created with that type, while 0 and
    // kAnyFileType let all three through.
    VFileIterator it(folder, c.options, c.type);
    std::vector<std::string> names = Walk(it);
    EXPECT_EQ(Sorted(names), c.names) << "options " << c.options;
    if (c.options == 62) {
      // "sub:" comes once as itself and once through the link, which the set comparison cannot
      // show.
      EXPECT_EQ(std::count(names.begin(), names.end(), "sub:"), 2);
    }
    EXPECT_TRUE(it.IsAtEnd());
    // An iterator that has run out stays at its end and does not start over.
    EXPECT_EQ(it.Next(), nullptr);
  }
  VFileIterator filtered(folder, 4, 0);
  filtered.SetFilter({kAnyFileType});
  EXPECT_EQ(Walk(filtered).size(), 3u);
}

TEST_F(Folders, IteratorOnEmptyAndMissingFolders) {
  VFolder folder(colon_);
  VFileIterator it(folder, 14, 0);
  EXPECT_EQ(it.Next(), nullptr);  // Next on a fresh iterator is First
  EXPECT_EQ(it.GetPosition(), 0);
  EXPECT_TRUE(it.IsAtEnd());
  WriteFile("one", "1");
  // First begins a new walk, so it finds a file written after the iterator had reached its end.
  std::unique_ptr<VPath> first(it.First());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(it.GetPosition(), 1);
  // The end is noticed only by a further Next, not on handing out the last item.
  EXPECT_FALSE(it.IsAtEnd());

  VFolder missing(Colon("missing"));
  VFileIterator none(missing, 14, 0);
  EXPECT_EQ(none.First(), nullptr);
  // A link whose target is gone ends a walk that resolves aliases.
  std::filesystem::create_symlink(Posix("gone"), Posix("dangling"));
  VFileIterator resolving(folder, 62, 0);
  std::vector<std::string> names = Walk(resolving);
  // The order of "one" and "dangling" is not fixed: the walk gives one name if the file comes
  // first and none if the link does.
  EXPECT_LE(names.size(), 1u);
}

// Deleting shifts what is left in the folder. An iterator that only counted positions would skip
// items, so the 50 names must each turn up exactly once.
TEST_F(Folders, DeletingEachItemDuringTheWalkSeesEveryItemOnce) {
  for (int i = 0; i < 50; ++i) WriteFile(std::string("f").append(std::to_string(i)), "x");
  VFolder folder(colon_);
  VFileIterator it(folder, 14, 0);
  std::set<std::string> seen;
  for (VPath* p = it.First(); p; p = it.Next()) {
    std::string name;
    p->GetName(&name);
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(static_cast<VFile*>(p)->Delete(), 0);
    delete p;
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(Folders, CreatePathMakesWhatIsMissingAndStopsAtAFile) {
  // None of the three folders exists, so each has to be made before the next.
  std::unique_ptr<VFolder> made(VFolder::CreatePath(Colon("A:B:C")));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(Posix("A/B/C")));
  EXPECT_EQ(made->GetPath(), Colon("A:B:C:"));
  // Here both folders exist already, and the call just returns the last of them.
  std::unique_ptr<VFolder> again(VFolder::CreatePath(Colon("A:B")));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetStatus(), kPathPresent);
  WriteFile("F", "file");
  // "F" is a file, so nothing can be made below it and the result is null.
  EXPECT_EQ(VFolder::CreatePath(Colon("F:G")), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Posix("F/G")));
}

TEST_F(Folders, CreateAndTheDifferentDeletes) {
  VFolder f(Colon("dir"));
  EXPECT_EQ(f.GetPath(), Colon("dir:"));
  EXPECT_EQ(f.GetStatus(), kPathMissing);
  EXPECT_EQ(f.Create(false), 0);
  EXPECT_EQ(f.GetStatus(), kPathPresent);
  EXPECT_EQ(f.Create(false), kFileExistsErr);
  WriteFile("dir/x", "1");
  std::filesystem::create_directories(Posix("dir/sub/deeper"));
  WriteFile("dir/sub/deeper/y", "2");
  // A link out of the folder is removed as a link; what it points at stays.
  WriteFile("outside", "keep");
  std::filesystem::create_symlink(Posix("outside"), Posix("dir/toOutside"));
  // This link leads back to the test's root. Following it during the delete would take "outside"
  // and everything else with it.
  std::filesystem::create_directory_symlink(posix_, Posix("dir/sub/toRoot"));

  // The order of the walk decides whether x and the link are already gone when sub fails, so only
  // the failure itself is checked.
  EXPECT_NE(f.DeleteContents(false), 0);  // sub is not empty
  // With contentsOnly the folder itself remains, empty; the later call with false removes it as
  // well.
  EXPECT_EQ(f.DeleteAll(true), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Posix("dir")));
  EXPECT_TRUE(std::filesystem::is_empty(Posix("dir")));
  EXPECT_EQ(ReadFile("outside"), "keep");
  WriteFile("dir/z", "3");
  EXPECT_EQ(f.DeleteAll(false), 0);
  EXPECT_FALSE(Exists("dir"));
  EXPECT_EQ(f.GetStatus(), kPathMissing);
  // The folder is looked up again on each call, so deleting it twice reports not found instead of
  // succeeding quietly.
  EXPECT_EQ(f.DeleteAll(false), kFileNotFoundErr);
  EXPECT_EQ(f.DeleteContents(true), kFileNotFoundErr);
  // The pending form lets the same object make the folder again.
  EXPECT_EQ(f.Create(false), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Posix("dir")));
}

TEST_F(Folders, ListFilePathsAppendsSubfoldersReversedAndStopsAtLoops) {
  VFolder root(colon_);
  EXPECT_TRUE(root.ListFilePaths(true).empty());
  std::filesystem::create_directory(Posix("sub"));
  for (const char* n : {"s1", "s2", "s3"}) WriteFile(std::string("sub/") + n, "x");
  WriteFile("top", "x");
  // The loop leads from sub to the root, where the listing began. Without the record of visited
  // folders the recursion would go round until paths or memory ran out.
  std::filesystem::create_directory_symlink(posix_, Posix("sub/loop"));

  // The subfolder's own order, as the iterator gives it.
  VFolder sub(Colon("sub"));
  std::vector<std::string> own = sub.ListFilePaths(false);
  ASSERT_EQ(own.size(), 3u);

  std::vector<std::string> all = root.ListFilePaths(true);
  // Three files in sub and one at the top, each listed once in spite of the loop.
  ASSERT_EQ(all.size(), 4u);
  std::vector<std::string> flat = root.ListFilePaths(false);
  ASSERT_EQ(flat, std::vector<std::string>{Colon("top")});
  auto at = std::find(all.begin(), all.end(), Colon("sub:") + "s1");
  ASSERT_NE(at, all.end());
  // The root holds just sub and top, in either order. If top comes first, sub's three entries
  // start at index 1, otherwise at 0.
  size_t start = std::find(all.begin(), all.end(), Colon("top")) == all.begin() ? 1 : 0;
  std::vector<std::string> subPart(all.begin() + start, all.begin() + start + 3);
  std::vector<std::string> reversed(own.rbegin(), own.rend());
  EXPECT_EQ(subPart, reversed);
  // The path given here ends with a colon, which must not change the result.
  std::string text = colon_;
  EXPECT_EQ(root.ListFilePaths(false, &text), flat);
}

TEST_F(Folders, SystemFoldersAndNames) {
  // Only Docs is created here; asking for kind 1 has to make Scratch itself.
  platform::sim::SetSystemFolders(Posix("Docs"), Posix("Scratch"));
  std::filesystem::create_directory(Posix("Docs"));
  VFolder docs(SInt32(0));
  EXPECT_EQ(docs.GetStatus(), kPathPresent);
  std::string name;
  docs.GetName(&name);
  EXPECT_EQ(name, "Docs");
  VFolder scratch(SInt32(1));
  EXPECT_TRUE(std::filesystem::is_directory(Posix("Scratch")));
  // An unknown kind still gives a usable object, one that tests missing.
  VFolder other(SInt32(5));
  EXPECT_EQ(other.GetStatus(), kPathMissing);
  platform::sim::SetSystemFolders("", "");

  std::unique_ptr<VFolder> parent(docs.NewParentFolder());
  ASSERT_NE(parent, nullptr);
  std::string full;
  parent->GetFullPath(&full);
  EXPECT_EQ(full, colon_);
  // Starting from -1 shows that both values were written, even if the free space is 0.
  SInt64 freeBytes = -1, total = -1;
  EXPECT_EQ(docs.GetVolumeSizes(&freeBytes, &total), 0);
  EXPECT_GT(total, 0);
  EXPECT_GE(freeBytes, 0);
}

// A folder walk with the framework running, so its yields reach the host.
class FolderWalkYields : public FileTestFolder {
 protected:
  // The folder comes first and the framework second; TearDown undoes them in the opposite order.
  // The host's record is reset before InitFramework, so calls from an earlier test are not
  // counted.
  void SetUp() override {
    FileTestFolder::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    TermFramework();
    FileTestFolder::TearDown();
  }
};

TEST_F(FolderWalkYields, ListingYieldsAfterEveryItem) {
  std::filesystem::create_directory(Posix("sub"));
  for (const char* n : {"a", "b", "sub/c", "sub/d"}) WriteFile(n, "x");
  VFolder root(colon_);
  struct Case {
    bool recursive;
    size_t files;
    // Without recursion the items are a, b and sub, which makes 3 yields for 2 files, since a
    // skipped folder still yields. With it c and d are added: 5 yields for 4 files.
    size_t yields;  // one per item met: files and folders, at every level
  } cases[] = {{false, 2, 3}, {true, 4, 5}};
  for (const Case& c : cases) {
    // The record is emptied before each listing, so the count covers that listing alone.
    FakeHost::Instance().calls.clear();
    EXPECT_EQ(root.ListFilePaths(c.recursive).size(), c.files);
    const auto& calls = FakeHost::Instance().calls;
    EXPECT_EQ(size_t(std::count(calls.begin(), calls.end(), -kHostSelYield)), c.yields)
        << "recursive " << c.recursive;
  }
}

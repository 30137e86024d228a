// The resource caches: sharing by count, unloading at zero or on purge, the
// pinned count, and the two program caches over real resources (colour
// icons of a resource file, pictures found through GetPictureResource).
#include "framework/core/ACachedResourceArray.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/IconCache.h"
#include "framework/core/PictureCache.h"
#include "framework/core/ResListeners.h"
#include "framework/system/IconTestResources.h"
#include "framework/system/PictureResources.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

namespace {

// A cache of plain handles of id bytes each (id 0 and below: none), logging
// loads and releases.
class CountingCache : public ACachedResourceArray {
 public:
  explicit CountingCache(bool releaseAtZero) : ACachedResourceArray(5, releaseAtZero) {}
  // Emptied here and not left to the base: once this destructor has ended, virtual calls no longer
  // reach the ReleaseResource below, so its log entry and its DisposeHandle would be lost.
  ~CountingCache() override { RemoveAll(); }
  // The block size equals the id, so byte totals answered by Purge read as sums of ids. A null
  // result stands for a resource that is missing.
  Handle LoadResource(SInt16 id, const void*) override {
    log.push_back("load " + std::to_string(id));
    return id > 0 ? NewHandleClear(id) : nullptr;
  }
  // The size is taken before the handle goes, since it is the number of freed bytes that the purge
  // tests compare with.
  SInt32 ReleaseResource(Handle h, SInt16 id) override {
    log.push_back("release " + std::to_string(id));
    const SInt32 size = SInt32(GetHandleSize(h));
    DisposeHandle(h);
    return size;
  }
  SInt16 Count(SInt16 id) const { return EntryAt(IndexOfId(id)).useCount; }
  bool Loaded(SInt16 id) const { return EntryAt(IndexOfId(id)).handle != nullptr; }
  std::vector<std::string> log;
};

class CachedResourceArrayTest : public FrameworkTest {
 protected:
  // A simulated allocation failure left armed would hit the next test, also when an assertion
  // ended this one early.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    FrameworkTest::TearDown();
  }
};

// The second 10 finds the entry of the first and only raises its count, so five calls cause four
// loads. -3 yields no handle and leaves three entries.
TEST_F(CachedResourceArrayTest, UsersShareOneLoadAndEntriesStaySortedById) {
  CountingCache cache(false);
  const SInt16 ids[] = {30, 10, 20, 10, -3};
  for (SInt16 id : ids) (void)cache.Acquire(id, nullptr);
  EXPECT_EQ(cache.log, (std::vector<std::string>{"load 30", "load 10", "load 20", "load -3"}));
  ASSERT_EQ(cache.GetCount(), 3) << "a resource that is missing makes no entry";
  EXPECT_EQ(cache.EntryAt(0).id, 10);
  EXPECT_EQ(cache.EntryAt(1).id, 20);
  EXPECT_EQ(cache.EntryAt(2).id, 30);
  EXPECT_EQ(cache.Count(10), 2);
  EXPECT_EQ(cache.Acquire(-3, nullptr), -1);
  EXPECT_EQ(cache.GetCachedHandle(20, nullptr), cache.EntryAt(1).handle);
}

TEST_F(CachedResourceArrayTest, IdleEntriesAreKeptUntilAPurgeOrReleasedAtZero) {
  struct Case {
    const char* what;
    bool releaseAtZero;
    bool loadedWhenIdle;
  };
  const Case cases[] = {{"kept until purged", false, true}, {"released at zero", true, false}};
  for (const Case& c : cases) {
    CountingCache cache(c.releaseAtZero);
    (void)cache.Acquire(8, nullptr);
    (void)cache.Acquire(8, nullptr);
    cache.Release(8, nullptr);
    EXPECT_TRUE(cache.Loaded(8)) << c.what << ": one user is left";
    cache.Release(8, nullptr);
    EXPECT_EQ(cache.Count(8), 0) << c.what;
    EXPECT_EQ(cache.Loaded(8), c.loadedWhenIdle) << c.what;
    // Kept: the purge frees the 8 bytes of the idle entry. Released at zero: they are gone
    // already, so there is nothing to free.
    EXPECT_EQ(cache.Purge(0), c.loadedWhenIdle ? 8 : 0) << c.what;
    EXPECT_FALSE(cache.Loaded(8)) << c.what;
    EXPECT_EQ(cache.GetCount(), 1) << c.what << ": the entry stays";
    // The next user loads it again.
    cache.log.clear();
    (void)cache.Acquire(8, nullptr);
    // The entry survived with an empty handle, so this one load fills it again and its count
    // restarts at 1.
    EXPECT_EQ(cache.log, (std::vector<std::string>{"load 8"})) << c.what;
    EXPECT_EQ(cache.Count(8), 1) << c.what;
  }
}

TEST_F(CachedResourceArrayTest, APurgeStopsOnceItFreedWhatWasAsked) {
  CountingCache cache(false);
  for (SInt16 id : {4, 5, 6}) {
    (void)cache.Acquire(id, nullptr);
    cache.Release(id, nullptr);
  }
  (void)cache.Acquire(7, nullptr);  // in use: never purged
  EXPECT_EQ(cache.Purge(6), 9);     // 4, then 5 reaches 6
  EXPECT_FALSE(cache.Loaded(5));
  EXPECT_TRUE(cache.Loaded(6));
  // With 0 the purge has no target to stop at: it frees the remaining idle 6 and passes over 7,
  // which has a user.
  EXPECT_EQ(cache.Purge(0), 6);
  EXPECT_TRUE(cache.Loaded(7));
}

TEST_F(CachedResourceArrayTest, APinnedEntryIsNeverCountedNorReleased) {
  CountingCache cache(true);
  const SInt32 index = cache.Acquire(9, nullptr);
  // Acquire gave the entry the count 1. Without pinning, one more Acquire and two releases would
  // bring it to 0 and free the handle, as this cache releases at zero.
  cache.EntryAt(index).useCount = ACachedResourceArray::kPinnedUseCount;
  (void)cache.Acquire(9, nullptr);
  cache.Release(9, nullptr);
  cache.Release(9, nullptr);
  EXPECT_EQ(cache.Count(9), ACachedResourceArray::kPinnedUseCount);
  EXPECT_EQ(cache.Purge(0), 0);
  EXPECT_TRUE(cache.Loaded(9));
}

TEST_F(CachedResourceArrayTest, AReleaseByHandleFindsTheEntryWhoseIdIsUnknown) {
  CountingCache cache(true);
  Handle h = cache.GetCachedHandle(12, nullptr);
  // No entry has the id 99, so only the handle can lead to the entry. Its one use came from
  // GetCachedHandle, hence this release reaches zero and logs the entry's own id.
  cache.Release(99, h);
  EXPECT_FALSE(cache.Loaded(12));
  EXPECT_EQ(cache.log.back(), "release 12");
}

TEST_F(CachedResourceArrayTest, AFailedInsertionReleasesTheLoadAndEmptyingReleasesEverything) {
  CountingCache cache(false);
  // The resource's own handle is the first allocation, the array's growth
  // the second.
  platform::sim::FailAllocationAfter(2);
  // The load succeeds and the insertion fails, so Acquire must give the handle back before it
  // answers -1; the log shows both steps.
  EXPECT_EQ(cache.Acquire(3, nullptr), -1);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(cache.log, (std::vector<std::string>{"load 3", "release 3"}));
  EXPECT_EQ(cache.GetCount(), 0);

  (void)cache.Acquire(1, nullptr);
  (void)cache.Acquire(2, nullptr);
  cache.log.clear();
  // Both entries still have a user: emptying does not look at the counts.
  cache.RemoveAll();
  EXPECT_EQ(cache.log, (std::vector<std::string>{"release 1", "release 2"}));
  EXPECT_EQ(cache.GetCount(), 0);
}

// The program's caches over a resource file of the test's own.
class ProgramCachesTest : public IconResourcesTest {
 protected:
  // The picture cache is reached through free functions and outlasts a test's own objects, so it
  // is dropped here before the next test asks for pictures.
  void TearDown() override {
    DisposePictureCache();
    framework::ResetResListenersForTests();
    IconResourcesTest::TearDown();
  }
  static std::vector<UInt8> SolidIcon(RGBColor color) { return Icon({color}); }
};

TEST_F(ProgramCachesTest, IconsAreSharedKeptWhenIdleAndFreedByThePurge) {
  Add('cicn', 140, SolidIcon({0xFFFF, 0, 0}), "red");
  MakeIconList();
  // Heap objects, so the test can end each use at a chosen moment; each destructor gives one use
  // back.
  auto* first = new AIcon(140, false);
  auto* second = new AIcon(140, false);
  ASSERT_NE(first->GetIcon(), nullptr);
  EXPECT_EQ(first->GetIcon(), second->GetIcon());
  const SInt32 size = SInt32(GetHandleSize(reinterpret_cast<Handle>(first->GetIcon())));
  AIconArray& icons = GetIconList()->Icons();
  EXPECT_EQ(icons.EntryAt(icons.IndexOfId(140)).useCount, 2);
  delete first;
  delete second;
  EXPECT_EQ(icons.EntryAt(icons.IndexOfId(140)).useCount, 0);
  EXPECT_NE(icons.EntryAt(icons.IndexOfId(140)).handle, nullptr) << "idle icons stay";
  EXPECT_EQ(PurgeIconCache(), size);
  EXPECT_EQ(icons.EntryAt(icons.IndexOfId(140)).handle, nullptr);
  AIcon third(140, false);
  EXPECT_NE(third.GetIcon(), nullptr);
  SInt16 width = 0, height = 0;
  third.GetSize(&width, &height);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 4);
}

TEST_F(ProgramCachesTest, IconsDrawFromTheCacheOrTheirPlainFallback) {
  Add('cicn', 140, SolidIcon({0xFFFF, 0, 0}), "red");
  // 32 rows of 32 one-bit pixels are 32 * 4 = 128 bytes.
  std::vector<UInt8> plain(128, 0xFF);  // a black 32 x 32 'ICON'
  Add('ICON', 141, plain, "plain");
  MakeIconList();
  const Rect r{0, 0, 32, 32};
  struct Case {
    const char* what;
    SInt16 id;
    bool fallback;
    RGBColor at1x1;
  };
  const Case cases[] = {
      {"the colour icon at its own size", 140, false, {0xFFFF, 0, 0}},
      {"a missing colour icon draws its 'ICON'", 141, true, {0, 0, 0}},
      {"without the fallback nothing", 141, false, {0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const Case& c : cases) {
    // Back to white each time, or the last case would see the black pixels of the one before.
    EraseRect(&r);
    AIcon icon(c.id, c.fallback);
    icon.Draw(&r, false, false);
    const RGBColor got = Pixel(1, 1);
    EXPECT_EQ(got.red, c.at1x1.red) << c.what;
    EXPECT_EQ(got.green, c.at1x1.green) << c.what;
    EXPECT_EQ(got.blue, c.at1x1.blue) << c.what;
  }
  // Centred in a 12 x 12 rectangle, the 4 x 4 icon starts at 4, 4.
  EraseRect(&r);
  const Rect box{0, 0, 12, 12};
  DrawIconById(&box, 140, false, true);
  // Green tells the icon from the background: red has none of it, white has it in full.
  EXPECT_EQ(Pixel(3, 3).green, 0xFFFF);
  EXPECT_EQ(Pixel(4, 4).green, 0);
  // The answer is the icon's index in the cache, or -1 when no icon with that id can be loaded.
  EXPECT_EQ(PlotCachedIcon(&r, 140), GetIconList()->Icons().IndexOfId(140));
  EXPECT_EQ(PlotCachedIcon(&r, 999), -1);
}

TEST_F(ProgramCachesTest, PicturesAreReleasedByTheirLastUser) {
  std::vector<UInt8> picture(40, 0x11);
  Add('PICT', 5, picture, "five");
  // The entry is kept under the id asked for, -5, while the picture comes from the 'PICT' resource
  // 5.
  Handle first = GetCachedPicture(-5, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetCachedPicture(-5, nullptr), first);
  APictArray* cache = ExistingPictureCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_TRUE(cache->ReleasesAtZero());
  ReleaseCachedPicture(-5, first);
  EXPECT_EQ(cache->EntryAt(cache->IndexOfId(-5)).handle, first);
  ReleaseCachedPicture(-5, first);
  EXPECT_EQ(cache->EntryAt(cache->IndexOfId(-5)).handle, nullptr);
  // The handle is the resource's: the cache never disposes of it.
  EXPECT_EQ(GetResource('PICT', 5), first);
  EXPECT_EQ(GetCachedPicture(-6, nullptr), nullptr);
  EXPECT_EQ(PurgeCachedPictures(0), 0);
}

// A form object record as the fake forms layer keeps it.
struct FakeFormObject {
  UInt8 kind;
  SInt16 id;
  Str255 name;
  Handle picture;
};
// Follows the master pointer anew at each call; the reference holds only as long as the block does
// not move.
FakeFormObject& ObjectOf(Handle h) { return *reinterpret_cast<FakeFormObject*>(*h); }

TEST_F(ProgramCachesTest, PictureObjectsHoldTheirCachedPictureUntilReleased) {
  Add('PICT', 5, std::vector<UInt8>(40, 0x11), "five");
  FormObjectPictureAccess& access = CurrentFormObjectPictureAccess();
  access.kind = [](Handle h) { return ObjectOf(h).kind; };
  access.pictureReference = [](Handle h, SInt16* id, Str255 name) {
    *id = ObjectOf(h).id;
    std::memcpy(name, ObjectOf(h).name, size_t(ObjectOf(h).name[0]) + 1);
  };
  access.pictureField = [](Handle h) { return &ObjectOf(h).picture; };
  Handle picture = NewHandleClear(sizeof(FakeFormObject));
  Handle button = NewHandleClear(sizeof(FakeFormObject));
  ObjectOf(picture) = FakeFormObject{kPictureObjectKind, -5, {0}, nullptr};
  // Same picture id but another kind, so that only the kind can make the difference.
  ObjectOf(button) = FakeFormObject{4, -5, {0}, nullptr};

  AttachObjectPicture(picture);
  AttachObjectPicture(button);
  EXPECT_EQ(ObjectOf(picture).picture, GetResource('PICT', 5));
  EXPECT_EQ(ObjectOf(button).picture, nullptr) << "only picture objects";
  APictArray* cache = ExistingPictureCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->EntryAt(cache->IndexOfId(-5)).useCount, 1);
  ReleaseObjectPicture(picture);
  EXPECT_EQ(cache->EntryAt(cache->IndexOfId(-5)).handle, nullptr);
  DisposeHandle(picture);
  DisposeHandle(button);
  // The accessors are shared program state; the empty set keeps these lambdas out of later tests.
  access = FormObjectPictureAccess{};
}

}  // namespace

/*
 * Exercises VDesignResFile against a host that keeps the structure's resources in memory.
 * FakeStructureResources answers both routes to the host, the numbered selectors registered in
 * FakeHost and the entry operations installed through HostHooks, and both work on one map keyed by
 * type and id. Its counters and lists record what the host was asked, so the tests can check calls
 * that leave no other trace. A test that needs a structure creates the store before the
 * VDesignResFile, because the constructor asks the host for the file.
 */
#include "framework/system/VDesignResFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VLongArray.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VEngine.h"
#include "platform/Memory.h"

namespace {

// Takes the length from the first byte, so zero bytes inside the text survive: the bytes 3, 't',
// 'w', 'o' give "two".
std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Builds a length-prefixed string, cutting the input at 255 bytes because the length must fit in
// one byte. The conversion hands out a pointer into the object itself, so a temporary written as a
// call argument is good until that call's full expression ends.
struct P {
  explicit P(const std::string& s) {
    b[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(b + 1, s.data(), b[0]);
  }
  operator ConstStringPtr() const { return b; }
  Str255 b;
};

// The structure's resources as the host keeps them: in memory, with the
// numbered selectors and the entry operations answering over them.
class FakeStructureResources {
 public:
  // The store owns data and disposes of it on removal or in its destructor. Detaching is the
  // exception: it gives the handle away.
  struct Resource {
    std::string name;
    Handle data = nullptr;
  };
  using Key = std::pair<ResType, SInt16>;

  // The entry lambdas capture nothing and find the store through this pointer. One store may
  // therefore exist at a time: a second would take the pointer over, and its destructor would
  // clear it.
  static FakeStructureResources* current;

  // Registers the answers. A handler reports failure by setting the block's error word and reports
  // success by leaving it alone.
  FakeStructureResources() {
    current = this;
    FakeHost& host = FakeHost::Instance();
    host.handlers[kHostSelCurrentStructureResFile] = [](HostParamBlock* b) {
      b->resFile = 7;
      b->resFork = 8;
    };
    host.handlers[kHostSelAddStructureResource] = [this](HostParamBlock* b) {
      SInt16 id = SInt16(b->resId);
      // A set byte8 lets the host choose the id. For a type with no resources the first choice is
      // 128 and the next, once 128 is stored, is 129; the id used goes back in resId.
      if (b->byte8) id = Unique(b->resType);
      if (items.count({b->resType, id})) {
        b->error = -1;
        return;
      }
      // The handle is stored as it came, without a copy, so from here on the store is responsible
      // for disposing of it.
      items[{b->resType, id}] = {S(b->text), static_cast<Handle>(b->handleOrPtr)};
      b->resId = id;
    };
    host.handlers[kHostSelReleaseStructureResource] = [this](HostParamBlock*) { ++releases; };
    // Erases the entry but leaves the handle alive, since it now belongs to the caller.
    // removeResource below disposes of it instead.
    host.handlers[kHostSelDetachStructureResource] = [this](HostParamBlock* b) {
      auto it = Find(static_cast<Handle>(b->handleOrPtr));
      if (it == items.end()) {
        b->error = -1;
        return;
      }
      items.erase(it);
    };
    host.handlers[kHostSelWriteStructureResource] = [this](HostParamBlock*) { ++writes; };
    host.handlers[kHostSelLockStructureResource] = [](HostParamBlock* b) {
      Handle h = static_cast<Handle>(b->handleOrPtr);
      if (b->byte8)
        HLock(h);
      else
        HUnlock(h);
    };
    // Swaps the setting and answers the previous one in byte8, which lets the caller put it back.
    // Every change is also logged in order.
    host.handlers[kHostSelStructureResLoad] = [this](HostParamBlock* b) {
      const UInt8 previous = loading ? 1 : 0;
      loading = b->byte8 != 0;
      loadSettings.push_back(loading);
      b->byte8 = previous;
    };
    // The set reduces many resources to one entry per type. The answer is a new handle of packed
    // four-byte types to which the store keeps no reference.
    host.handlers[kHostSelStructureResourceTypes] = [this](HostParamBlock* b) {
      std::set<ResType> types;
      for (const auto& [key, r] : items) types.insert(key.first);
      Handle h = NewHandle(Size(types.size() * 4));
      size_t i = 0;
      for (ResType t : types) std::memcpy(*h + 4 * i++, &t, 4);
      b->handleOrPtr = h;
    };
    host.handlers[kHostSelUpdateStructureResFile] = [this](HostParamBlock*) { ++updates; };
    // Answers the file that was current before the switch. BeginUse on file 7 gets 1 back, and
    // EndUse needs that value to restore it.
    host.handlers[kHostSelUseStructureResFile] = [this](HostParamBlock* b) {
      const SInt16 previous = currentFile;
      currentFile = b->resFile;
      b->resFile = previous;
    };
    host.handlers[kHostSelUniqueStructureResId] = [this](HostParamBlock* b) {
      b->resId = Unique(b->resType);
    };
    host.handlers[kHostSelDropResourceEditLock] = [this](HostParamBlock* b) {
      unlocked.push_back(static_cast<Handle>(b->handleOrPtr));
    };

    entries.countResources = [](HostParamBlock* b) {
      b->resCount = 0;
      for (const auto& [key, r] : current->items) b->resCount += key.first == b->resType;
    };
    // A handle takes precedence, then a zero resId means a search by type and name, and otherwise
    // type and id decide. Several resources with the same name resolve to the lowest id, because
    // the map is ordered by id within a type.
    entries.getResourceIdName = [](HostParamBlock* b) {
      auto& items = current->items;
      auto it = items.end();
      if (b->handleOrPtr)
        it = current->Find(static_cast<Handle>(b->handleOrPtr));
      else if (b->resId == 0)
        it = std::find_if(items.begin(), items.end(), [b](const auto& e) {
          return e.first.first == b->resType && e.second.name == S(b->text);
        });
      else
        it = items.find({b->resType, SInt16(b->resId)});
      if (it == items.end()) {
        b->error = -192;
        return;
      }
      // One call answers id, name and size together. Here resCount carries the data size in bytes,
      // 3 for "abc", and not a number of resources as in countResources.
      b->resId = it->first.second;
      const P name(it->second.name);
      std::memcpy(b->text, name.b, size_t(name.b[0]) + 1);
      b->resCount = SInt32(GetHandleSize(it->second.data));
    };
    entries.setResourceName = [](HostParamBlock* b) {
      auto it = current->items.find({b->resType, SInt16(b->resId)});
      if (it == current->items.end()) {
        b->error = -192;
        return;
      }
      it->second.name = S(b->text);
    };
    // Uses the same addressing order as getResourceIdName. The data is disposed of too, so a
    // handle fetched earlier must not be used after this.
    entries.removeResource = [](HostParamBlock* b) {
      auto& items = current->items;
      auto it = items.end();
      if (b->handleOrPtr)
        it = current->Find(static_cast<Handle>(b->handleOrPtr));
      else if (b->resId == 0)
        it = std::find_if(items.begin(), items.end(), [b](const auto& e) {
          return e.first.first == b->resType && e.second.name == S(b->text);
        });
      else
        it = items.find({b->resType, SInt16(b->resId)});
      if (it == items.end()) {
        b->error = -192;
        return;
      }
      DisposeHandle(it->second.data);
      items.erase(it);
    };
    // Hands out the stored handle itself, so two fetches of one resource give equal handles; the
    // editing test relies on that.
    entries.getResource = [](HostParamBlock* b) {
      auto it = current->items.find({b->resType, SInt16(b->resId)});
      if (it == current->items.end()) {
        b->error = -192;
        return;
      }
      b->handleOrPtr = it->second.data;
      b->byte8 = current->heldElsewhere.count(it->first) ? 1 : 0;
    };
    // The index counts from 1 within the type, in id order. With 'DATA' 128 and 129 stored, index
    // 2 gives 129; resources of other types do not advance the counter.
    entries.getIndexedResource = [](HostParamBlock* b) {
      SInt32 index = 0;
      for (auto& [key, r] : current->items)
        if (key.first == b->resType && ++index == b->resId) {
          b->handleOrPtr = r.data;
          b->byte8 = 0;
          return;
        }
      b->error = -192;
    };
    // Ids come packed two bytes each in ascending order. A type without resources answers an empty
    // handle and no error, which is why removing all of 'NONE' succeeds.
    entries.getResourceIds = [](HostParamBlock* b) {
      std::vector<SInt16> ids;
      for (const auto& [key, r] : current->items)
        if (key.first == b->resType) ids.push_back(key.second);
      Handle h = NewHandle(Size(ids.size() * 2));
      if (!ids.empty()) std::memcpy(*h, ids.data(), ids.size() * 2);
      b->handleOrPtr = h;
    };
    // Names follow the same order as the ids above, so equal positions describe the same resource.
    entries.getResourceNames = [](HostParamBlock* b) {
      std::vector<std::string> names;
      for (const auto& [key, r] : current->items)
        if (key.first == b->resType) names.push_back(r.name);
      Handle h = NewHandleClear(Size(names.size() * 32));
      for (size_t i = 0; i < names.size(); ++i) {
        // A slot is 32 bytes: one for the length and 31 for the characters, so longer names are
        // cut here.
        const P name(names[i].substr(0, 31));
        std::memcpy(*h + 32 * i, name.b, size_t(name.b[0]) + 1);
      }
      b->handleOrPtr = h;
    };
    HostHooks().designResources = &entries;
  }
  // The hook points into this object and must be cleared before it goes. Detached handles have
  // already left the map, so they are not disposed of a second time.
  ~FakeStructureResources() {
    HostHooks().designResources = nullptr;
    for (auto& [key, r] : items) DisposeHandle(r.data);
    current = nullptr;
  }

  SInt16 Unique(ResType type) {
    SInt16 id = 128;
    while (items.count({type, id})) ++id;
    return id;
  }
  std::map<Key, Resource>::iterator Find(Handle h) {
    return std::find_if(items.begin(), items.end(),
                        [h](const auto& e) { return e.second.data == h; });
  }

  std::map<Key, Resource> items;
  std::set<Key> heldElsewhere;
  DesignResourceEntries entries;
  bool loading = true;
  std::vector<bool> loadSettings;
  std::vector<Handle> unlocked;
  // Starts at a value other than the structure's 7, so that a switch and its undoing are both
  // visible.
  SInt16 currentFile = 1;
  int releases = 0, writes = 0, updates = 0;
};
FakeStructureResources* FakeStructureResources::current = nullptr;

class VDesignResFileTest : public FrameworkTest {};

// No store is created, so the structure reference stays -1. The neutral answer differs by
// operation: -1 for adding, 0 for ids and counts, null for handles and arrays, and an error code
// for UpdateFile.
TEST_F(VDesignResFileTest, WithoutAStructureFileEveryOperationIsNeutral) {
  VDesignResFile f;  // the host gives no structure resource file
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.AddResource('DATA', 5, nullptr, "x", 1), -1);
  EXPECT_EQ(f.UpdateFile(), kResFileNoFileErr);
  EXPECT_EQ(f.GetResource('DATA', 5, nullptr), nullptr);
  EXPECT_EQ(f.GetIdByName('DATA', P("x")), 0);
  EXPECT_EQ(f.GetIndResourceId('DATA', 1), 0);
  EXPECT_EQ(f.CountResources('DATA'), 0);
  EXPECT_FALSE(f.RemoveAllResources('DATA'));
  EXPECT_EQ(f.GetTypes(), nullptr);
  EXPECT_EQ(f.GetResourceNames('DATA'), nullptr);
  EXPECT_FALSE(f.HasResource('DATA', 5));
  // Its texts are Mac Roman, as every resource file's.
  EXPECT_EQ(f.GetCharSet(), kCharSetMacRoman);
}

TEST_F(VDesignResFileTest, ResourcesThroughTheHost) {
  FakeStructureResources store;
  VDesignResFile f;
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetStructureReference(), 7);

  // An id of -1 leaves the choice to the host. The test asks just for a positive id and for two
  // different ones.
  const SInt16 a = f.AddResource('DATA', -1, P("first"), "abc", 3);
  const SInt16 b = f.AddResource('DATA', -1, nullptr, "de", 2);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(f.AddResource('DATA', a, nullptr, "x", 1), -1);  // the host refused
  EXPECT_EQ(f.AddResource('TEXT', 12, P(std::string(100, 'n')), "t", 1), 12);
  const FakeStructureResources::Key text12{'TEXT', 12};
  EXPECT_EQ(store.items[text12].name.size(), 80u);  // names cut to 80

  EXPECT_EQ(f.CountResources('DATA'), 2);
  EXPECT_EQ(f.GetIdByName('DATA', P("first")), a);
  // With an open file a missing name gives -1, while the same question without a file gives 0 in
  // the test above.
  EXPECT_EQ(f.GetIdByName('DATA', P("none")), -1);
  EXPECT_EQ(f.GetResourceSizeOnDisk('DATA', a), 3);
  Handle h = f.GetResource('DATA', a, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(f.GetResourceId(h), a);
  Str255 name;
  f.GetResourceNameOf(h, name);
  EXPECT_EQ(S(name), "first");
  EXPECT_EQ(f.GetIndResourceId('DATA', 2), b);
  // "12" is read as the id 12. The leading zero in "012" makes it a name, and no 'TEXT' resource
  // is called that.
  EXPECT_NE(f.GetResourceByText('TEXT', P("12"), nullptr), nullptr);
  EXPECT_EQ(f.GetResourceByText('TEXT', P("012"), nullptr), nullptr);  // a name
  f.SetResourceName('DATA', b, P("second"));
  // The returned arrays belong to the caller, hence the unique_ptr around each of them.
  std::unique_ptr<VArrayString> names(f.GetResourceNames('DATA'));
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->GetCount(), 2);
  EXPECT_EQ(names->GetStringAt(1)->CompareWithCString("first", kCharSetMacRoman, true), 0);
  EXPECT_EQ(names->GetStringAt(2)->CompareWithCString("second", kCharSetMacRoman, true), 0);
  std::unique_ptr<VWordArray> ids(f.GetResourceIds('DATA'));
  ASSERT_EQ(ids->GetCount(), 2);
  std::unique_ptr<VLongArray> types(f.GetTypes());
  EXPECT_EQ(types->GetCount(), 2);
  EXPECT_TRUE(f.HasResource('DATA', b));
  EXPECT_EQ(f.UpdateFile(), noErr);
  EXPECT_EQ(store.updates, 1);

  // Strings of 'STR#' lists resolve through the host too.
  const char list[] = "\0\2\3one\3two";
  // The list holds a two-byte count of 2, then each string behind its own length byte. The length
  // passed leaves out the terminating zero that the literal adds.
  f.AddResource('STR#', 130, nullptr, list, sizeof list - 1);
  Str255 out;
  f.ResolveStringRef(out, P(":130,2"));
  EXPECT_EQ(S(out), "two");

  EXPECT_TRUE(f.RemoveNamedResource('DATA', P("second")));
  EXPECT_TRUE(f.RemoveAllResources('DATA'));
  EXPECT_EQ(f.CountResources('DATA'), 0);
  EXPECT_TRUE(f.RemoveAllResources('NONE'));  // none to remove
  Handle t = f.GetResource('TEXT', 12, nullptr);
  Handle detached = f.DetachResource(t);
  ASSERT_EQ(detached, t);
  DisposeHandle(detached);  // the caller's now
  EXPECT_FALSE(f.HasResource('TEXT', 12));
}

TEST_F(VDesignResFileTest, EditedResourcesDropTheirLockOnRelease) {
  FakeStructureResources store;
  VDesignResFile f;
  const SInt16 mine = f.AddResource('FORM', 1, nullptr, "m", 1);
  const SInt16 theirs = f.AddResource('FORM', 2, nullptr, "t", 1);
  store.heldElsewhere.insert({'FORM', theirs});

  // Starts as true so that the false expected below must have been written by the fetch.
  bool held = true;
  Handle h = f.GetResource('FORM', mine, &held);
  EXPECT_FALSE(held);
  EXPECT_TRUE(f.IsEdited(h));
  // A second entry for the same handle could outlast the single release below and leave it marked
  // as edited.
  Handle again = f.GetResource('FORM', mine, &held);
  EXPECT_EQ(again, h);  // listed once
  // A resource held elsewhere still comes back for reading, but it is not remembered, because
  // there is no lock of ours to drop.
  Handle other = f.GetResource('FORM', theirs, &held);
  EXPECT_TRUE(held);
  EXPECT_FALSE(f.IsEdited(other));

  f.ReleaseResource(h);
  EXPECT_EQ(store.unlocked, std::vector<Handle>{h});
  EXPECT_FALSE(f.IsEdited(h));

  // By id: found without loading (loading turned off, then back on).
  h = f.GetResource('FORM', mine, &held);
  f.ReleaseResourceById('FORM', mine);
  EXPECT_EQ(store.loadSettings, (std::vector<bool>{false, true}));
  EXPECT_EQ(store.unlocked.size(), 2u);
  EXPECT_FALSE(f.IsEdited(h));
  // Nothing edited: no search at all.
  f.ReleaseResourceById('FORM', theirs);
  EXPECT_EQ(store.loadSettings.size(), 2u);
}

TEST_F(VDesignResFileTest, UseNestsAndWithoutEntriesCallsFail) {
  FakeStructureResources store;
  VDesignResFile f;
  f.BeginUse();
  EXPECT_EQ(store.currentFile, 7);
  f.EndUse();
  EXPECT_EQ(store.currentFile, 1);
  f.EndUse();  // nothing saved: nothing happens
  EXPECT_EQ(store.currentFile, 1);

  f.AddResource('DATA', 3, nullptr, "x", 1);
  // The selector handlers stay registered and the file stays open, so what fails below is what
  // goes through the entry operations, although the resource still exists in the store.
  HostHooks().designResources = nullptr;
  EXPECT_EQ(f.GetResource('DATA', 3, nullptr), nullptr);
  EXPECT_EQ(f.CountResources('DATA'), 0);
  EXPECT_FALSE(f.RemoveResource('DATA', 3));
}

TEST_F(VDesignResFileTest, AStructureWithoutForkIsOpenAllTheSame) {
  FakeStructureResources store;
  // Replaces the store's own answer, so it has to come after the store and before the file object
  // that asks the question.
  FakeHost::Instance().handlers[kHostSelCurrentStructureResFile] = [](HostParamBlock* b) {
    b->resFile = 7;
    b->resFork = -1;
  };
  VDesignResFile f;
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetForkReference(), -1);
  ASSERT_EQ(f.AddResource('DATA', 4, nullptr, "abc", 3), 4);
  EXPECT_TRUE(f.HasResource('DATA', 4));
}

// The reload deletes the old object and makes a new one, so the pointer is fetched again after it
// and must not be kept across it.
TEST_F(VDesignResFileTest, TheEngineRemakesItOnEveryReload) {
  EXPECT_FALSE(Framework().engine->GetDesignResFile()->IsOpen());  // no structure at start
  FakeStructureResources store;
  Framework().engine->ReloadEnvironment();
  ASSERT_NE(Framework().engine->GetDesignResFile(), nullptr);
  EXPECT_TRUE(Framework().engine->GetDesignResFile()->IsOpen());
}

}  // namespace

// The program-wide resource calls over the chain of pseudo-resource files:
// chain searches, the current file, names, edit locks, loading, purging and
// the neutral answers and codes of each call.
#include "engine/structure/PseudoResources.h"

#include "engine/structure/PseudoResTestSupport.h"
#include "framework/core/ResListeners.h"

using namespace pseudorestest;

namespace {

// The fixture adds one helper to PseudoResTest. Tests rely on a newly made file becoming the
// current one, so an add right after NewFile goes into that file.
class PseudoResCallsTest : public PseudoResTest {
 protected:
  // The name is put on the volume "Disk:", so NewFile("Lazy") and a later open of "Disk:Lazy" mean
  // the same file. The result is the reference number, 0 on failure.
  SInt16 NewFile(const std::string& name) {
    return CreatePseudoResFile("Disk:" + name, 'Q706', 'BAS5');
  }
};

TEST_F(PseudoResCallsTest, NoFileGivesTheDocumentedCodes) {
  struct Case {
    const char* call;
    std::function<void()> run;
    OSErr code;
  };
  // The cases run with no file open. The codes differ by call for this same state: counting
  // resources and asking for a free id give -3, while counting types gives -4. A null handle gives
  // -3 from ChangedPseudoResource but -5 from GetPseudoResInfo.
  const std::vector<Case> cases = {
      {"CountPseudoResources", [] { EXPECT_EQ(CountPseudoResources('TEST', false), 0); }, -3},
      {"UniquePseudoResID", [] { EXPECT_EQ(UniquePseudoResID('TEST'), 0); }, -3},
      {"CurPseudoResFile", [] { EXPECT_EQ(CurPseudoResFile(), 0); }, -4},
      {"Get1PseudoResource", [] { EXPECT_EQ(Get1PseudoResource('TEST', 1), nullptr); }, -4},
      {"AddPseudoResource", [] { AddPseudoResource(nullptr, 'TEST', 1); }, -4},
      {"CountPseudoResourceTypes", [] { EXPECT_EQ(CountPseudoResourceTypes(), 0); }, -4},
      {"GetIndPseudoResourceType",
       [] { EXPECT_EQ(GetIndPseudoResourceType(1), pseudores::kUnknownType); }, -4},
      {"UsePseudoResFile", [] { UsePseudoResFile(99); }, -4},
      {"UpdatePseudoResFile", [] { UpdatePseudoResFile(99); }, -4},
      {"GetPseudoResource", [] { EXPECT_EQ(GetPseudoResource('TEST', 1, true), nullptr); }, -5},
      {"ChangedPseudoResource", [] { ChangedPseudoResource(nullptr); }, -3},
      {"GetPseudoResInfo",
       [] {
         // Both start at 0, so the neutral values below can only come from the call writing them
         // on failure.
         SInt16 id = 0;
         ResType type = 0;
         GetPseudoResInfo(nullptr, &id, &type);
         EXPECT_EQ(id, -10000);
         EXPECT_EQ(type, ResType('!!!!'));
       },
       -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The code is program-wide and outlives a call. Without this reset, a call that set nothing
    // could pass on the code its predecessor left.
    SetPseudoResError(noErr);
    c.run();
    EXPECT_EQ(PseudoResError(), c.code);
  }
}

TEST_F(PseudoResCallsTest, ChainSearchStartsAtTheCurrentFile) {
  // The search runs from the newer file to the older one. With the plug-in current, both files are
  // searched; with the structure current, the plug-in is out of reach, which is why 'PLUG' 1 is
  // then not found.
  const SInt16 structure = NewFile("Base.Q7B");
  AddPseudoResource(NewHandleWith(Bytes("structure")), 'BOTH', 1);
  const SInt16 plugin = NewFile("Plugin.rsr");
  EXPECT_EQ(CurPseudoResFile(), plugin);
  AddPseudoResource(NewHandleWith(Bytes("plugin")), 'BOTH', 1);
  AddPseudoResource(NewHandleWith(Bytes("only here")), 'PLUG', 1);

  EXPECT_EQ(HandleBytes(GetPseudoResource('BOTH', 1, false)), Bytes("plugin"));
  EXPECT_EQ(HandleBytes(GetPseudoResource('PLUG', 1, false)), Bytes("only here"));
  UsePseudoResFile(structure);
  EXPECT_EQ(HandleBytes(GetPseudoResource('BOTH', 1, false)), Bytes("structure"));
  EXPECT_EQ(GetPseudoResource('PLUG', 1, false), nullptr);
  EXPECT_EQ(PseudoResError(), kPseudoResNotFoundErr);
  // For the same absence the program-wide call answers 0 and the file's own method -1, so the two
  // results can't be tested alike.
  EXPECT_EQ(GetPseudoResourceSize('PLUG', 1), 0);
  EXPECT_EQ(FindPseudoResFile(plugin)->GetResourceSize('NONE', 1), -1);
  UsePseudoResFile(plugin);
  EXPECT_EQ(GetPseudoResourceSize('PLUG', 1), 9);

  // The holder of a handle is found whatever file is current.
  Handle h = GetPseudoResource('PLUG', 1, false);
  // The handle belongs to the plug-in, which a search from the structure does not reach. The call
  // must therefore look for the holder of the handle and not follow the chain.
  UsePseudoResFile(structure);
  SInt16 id = 0;
  ResType type = 0;
  GetPseudoResInfo(h, &id, &type);
  EXPECT_EQ(type, ResType('PLUG'));
  EXPECT_EQ(id, 1);

  // Closing the current file that is last in the chain makes the previous
  // one current.
  ClosePseudoResFile(structure, true);
  EXPECT_EQ(CurPseudoResFile(), plugin);
  ClosePseudoResFile(plugin, true);
  EXPECT_EQ(CurPseudoResFile(), 0);
}

TEST_F(PseudoResCallsTest, ListsCountsAndIndexes) {
  const SInt16 ref = NewFile("Lists");
  // The ids are out of order and one is negative, so the checks below show that resources keep the
  // order in which they were added and that ids are signed.
  for (SInt16 id : {5, -2, 9}) AddPseudoResource(NewHandleWith(Bytes("x")), 'LIST', id);
  AddPseudoResource(NewHandleWith(Bytes("y")), 'OTHR', 1);
  EXPECT_EQ(CountPseudoResourceTypes(), 2);
  EXPECT_EQ(GetIndPseudoResourceType(2), ResType('OTHR'));
  EXPECT_EQ(GetIndPseudoResourceType(3), pseudores::kUnknownType);
  SInt32 count = 0;
  Handle ids = GetPseudoResourceIds('LIST', &count);
  ASSERT_EQ(count, 3);
  // Ids take 2 bytes each, so offset 2 is the second one. The cast matters: -2 is stored as 0xFFFE
  // and would read as 65534 unsigned.
  EXPECT_EQ(SInt16(platform::ReadBE16(*ids + 2)), -2);
  DisposeHandle(ids);
  Handle types = GetPseudoResourceTypes();
  EXPECT_EQ(platform::ReadBE32(*types + 4), UInt32('OTHR'));
  DisposeHandle(types);
  Handle catalog = FindPseudoResFile(ref)->GetCatalog();
  // 2 types; 'LIST': count 3, type, 3 ids, 3 stamps.
  EXPECT_EQ(GetHandleSize(catalog), 2 + (6 + 3 * 6) + (6 + 6));
  // The first type comes after the 2-byte number of types and the 2-byte count of its group.
  EXPECT_EQ(platform::ReadBE32(*catalog + 4), UInt32('LIST'));
  DisposeHandle(catalog);
  std::vector<Handle> handles;
  std::vector<SInt16> list;
  // Four are asked for and three exist. The answer is the count asked for, and the lists are
  // padded with a null handle and id 0, so callers must check the entries and not the result.
  EXPECT_EQ(ListPseudoResources('LIST', 4, &handles, &list, nullptr), 4);
  EXPECT_EQ(list, (std::vector<SInt16>{5, -2, 9, 0}));
  EXPECT_EQ(handles[3], nullptr);
  SInt16 id = 0;
  // Indexes start at 1, so index 2 is the second resource added, id -2.
  EXPECT_FALSE(IsIndPseudoResourceScrambled('LIST', 2, &id));
  EXPECT_EQ(id, -2);
}

TEST_F(PseudoResCallsTest, NamesAreKeptInTheNamesListAndCut) {
  const SInt16 ref = NewFile("Names");
  AddPseudoResource(NewHandleWith(Bytes("a")), 'FORM', 3);
  AddPseudoResource(NewHandleWith(Bytes("b")), 'FORM', 4);
  // The length byte 0x28 announces 40 characters. It stands in a literal of its own because a hex
  // escape takes every hex digit after it, and the name starts with A to F.
  const unsigned char longName[] =
      "\x28"
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  SetPseudoResourceName('FORM', 3, longName);
  SetPseudoResourceName('FORM', 4, reinterpret_cast<ConstStringPtr>("\x05Input"));
  SetPseudoResourceName('NONE', 1, reinterpret_cast<ConstStringPtr>("\x01x"));
  EXPECT_EQ(PseudoResError(), kPseudoResNotFoundErr);
  // A Str31 holds a length byte and 31 characters, so of the 40 given, the 26 capitals and "abcde"
  // remain.
  Str31 name;
  GetPseudoResourceName('FORM', 3, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  // The name was set as "Input" and is found as "INPUT": the lookup ignores case.
  EXPECT_EQ(GetNamedPseudoResource('FORM', reinterpret_cast<ConstStringPtr>("\x05INPUT"), false),
            4);
  Handle names = GetPseudoResourceNames('FORM');
  // Each name takes a fixed record of 32 bytes, the length byte and room for 31 characters. Two
  // names make 64 bytes, and the second length is at offset 32.
  ASSERT_EQ(GetHandleSize(names), 64);
  EXPECT_EQ((*names)[32], 5);

  // Writing, closing and opening again shows that the names are stored in the file and don't live
  // only in memory.
  UpdatePseudoResFile(ref);
  ClosePseudoResFile(ref, true);
  NewFile("Names");  // exists: opened instead
  GetPseudoResourceName('FORM', 4, name);
  EXPECT_EQ(name[0], 5);
  // Removing a resource removes its name; removing the last of a type
  // removes the type.
  RemovePseudoResourceById('FORM', 4, false);
  EXPECT_EQ(GetNamedPseudoResource('FORM', reinterpret_cast<ConstStringPtr>("\x05Input"), true), 0);
  // The names are themselves a resource, 'NAM#' 128. This handle is read again at the end of the
  // test, after the last 'FORM' has gone, so the list is edited in place and stays a resource even
  // with no group in it.
  Handle nameList = GetPseudoResource('NAM#', 128, true);
  ASSERT_NE(nameList, nullptr);
  EXPECT_EQ(platform::ReadBE32(*nameList + 8), 1u);  // one record left in the 'FORM' group
  Handle three = GetPseudoResource('FORM', 3, false);
  RemovePseudoResource(three);
  DisposeHandle(three);  // the caller owns a removed resource's handle
  std::vector<ResType> types = FindPseudoResFile(CurPseudoResFile())->GetTypes();
  EXPECT_EQ(types, (std::vector<ResType>{'NAM#'}));
  EXPECT_EQ(platform::ReadBE32(*nameList), 0u);  // no group left
}

TEST_F(PseudoResCallsTest, EditLocksBelongToProcesses) {
  // The hook's lambda captures nothing, so the variable must be static to be seen there. Assigning
  // it switches the process on whose behalf the next calls run.
  static SInt16 process = 3;
  YieldHooks().processNumber = [] { return process; };
  NewFile("Locks");
  AddPseudoResource(NewHandleWith(Bytes("prefs")), 'PRQ7', 0);
  // Starts as true so that the false expected below must have been written by the call.
  bool lockedByOther = true;
  Handle mine = GetPseudoResourceForEditing('PRQ7', 0, &lockedByOther, false);
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(lockedByOther);

  process = 5;
  // A second process still gets the data, and the same handle as the holder. Only the flag tells
  // it about the lock; the refusal comes when it reports a change.
  Handle theirs = GetPseudoResourceForEditing('PRQ7', 0, &lockedByOther, false);
  EXPECT_EQ(theirs, mine);
  EXPECT_TRUE(lockedByOther);
  const SInt32 stamp = GetPseudoResourceStamp('PRQ7', 0, false);
  // Three seconds pass so that a new stamp would differ from the old one. Equal stamps then show
  // that the refused change did not touch it.
  clock_.AdvanceMicroseconds(3'000'000);
  // The shared handle is resized before the refusal and is not put back. Once the lock is gone,
  // the same handle is accepted with its 200 bytes.
  SetHandleSize(theirs, 200);
  ChangedPseudoResource(theirs);
  EXPECT_EQ(PseudoResError(), kPseudoResLockedByOtherErr);
  EXPECT_EQ(GetPseudoResourceStamp('PRQ7', 0, false), stamp);
  ReleasePseudoResourceLock('PRQ7', 0);  // not the holder: nothing changes
  EXPECT_EQ(FindPseudoResFile(CurPseudoResFile())->GetEditLockOwner('PRQ7', 0), 3);

  ReleaseEditLocksOfProcess(3);  // process 3 ends
  // Owner 0 means that nobody holds the lock.
  EXPECT_EQ(FindPseudoResFile(CurPseudoResFile())->GetEditLockOwner('PRQ7', 0), 0);
  ChangedPseudoResource(theirs);
  EXPECT_EQ(PseudoResError(), noErr);
  EXPECT_EQ(GetPseudoResourceSize('PRQ7', 0), 200);
}

TEST_F(PseudoResCallsTest, LoadingOffGivesEmptyHandlesWithoutReading) {
  const SInt16 ref = NewFile("Lazy");
  AddPseudoResource(NewHandleWith(Bytes("lazy data")), 'LAZY', 1);
  // The file is written and closed so that the data must come from the volume after reopening,
  // where the read counter can show it.
  UpdatePseudoResFile(ref);
  ClosePseudoResFile(ref, true);
  OpenPseudoResFile("Disk:Lazy", false);
  // The call answers the previous setting: true here, and false when loading is switched on again
  // below.
  EXPECT_TRUE(SetPseudoResLoad(false));
  const SInt64 reads = volume_.reads;
  Handle h = GetPseudoResource('LAZY', 1, false);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 0);
  EXPECT_EQ(volume_.reads, reads);
  EXPECT_FALSE(SetPseudoResLoad(true));
  // A get by index reads the data the empty handle stands for.
  EXPECT_EQ(HandleBytes(GetIndPseudoResource('LAZY', 1)), Bytes("lazy data"));
}

TEST_F(PseudoResCallsTest, PurgeReleasesOnlyPurgeableUnchangedData) {
  const SInt16 ref = NewFile("Purge");
  AddPseudoResource(NewHandleWith(std::vector<UInt8>(1000, 1)), 'BIG ', 1);
  AddPseudoResource(NewHandleWith(std::vector<UInt8>(1000, 2)), 'BIG ', 2);
  // New resources count as changed until they are written, and changed data is not purged. This
  // write makes both eligible.
  UpdatePseudoResFile(ref);
  Handle one = GetPseudoResource('BIG ', 1, false);
  Handle two = GetPseudoResource('BIG ', 2, false);
  MakePseudoResourcePurgeable(one);
  MakePseudoResourcePurgeable(two);
  (*two)[0] = 9;
  ChangedPseudoResource(two);  // changed data stays until written
  // Asking for 10 bytes sets the limit at 40, which the single block of 1000 passes at once.
  EXPECT_EQ(PurgePseudoResources(10), 1000);
  EXPECT_EQ(GetLoadedPseudoResource('BIG ', 1), nullptr);
  EXPECT_EQ(GetLoadedPseudoResource('BIG ', 2), two);
  // Purging drops only the data in memory; the next get reads it from the file again.
  Handle again = GetPseudoResource('BIG ', 1, false);
  EXPECT_EQ(HandleBytes(again), std::vector<UInt8>(1000, 1));
  EXPECT_TRUE(FindPseudoResFile(ref)->WasFetched(again));
}

TEST_F(PseudoResCallsTest, ListenersHearAddsChangesAndRemovals) {
  ResListenerHooks& hooks = CurrentResListenerHooks();
  hooks.currentProcess = [] { return SInt16(1); };
  hooks.processCount = [] { return SInt16(1); };
  static std::vector<std::pair<SInt16, structure::ResourceEvent>> heard;
  // The list is static because the listener can't capture, so it would keep entries from an
  // earlier run of this test.
  heard.clear();
  RegisterResListener('LSTN', [](ResType, SInt16 id, SInt16 change) {
    heard.push_back({id, structure::ResourceEvent(change)});
  });
  NewFile("Listen");
  AddPseudoResource(NewHandleWith(Bytes("a")), 'LSTN', 7);
  Handle h = GetPseudoResource('LSTN', 7, false);
  ChangedPseudoResource(h);
  RemovePseudoResource(h);
  DisposeHandle(h);
  // Events wait in a queue until this call and arrive in the order they happened. The listener
  // gets an id and no handle, so the removal can be reported after the data is disposed.
  DispatchResMessages();
  framework::ResetResListenersForTests();
  EXPECT_EQ(heard, (std::vector<std::pair<SInt16, structure::ResourceEvent>>{
                       {7, structure::kResourceAdded},
                       {7, structure::kResourceChanged},
                       {7, structure::kResourceRemoved}}));
}

// With no other listener installed, changes go to the framework's
// registry, which queues them for the processes listening to the type.
TEST_F(PseudoResCallsTest, ChangesReachTheFrameworkListenersByDefault) {
  ResListenerHooks& hooks = CurrentResListenerHooks();
  // Process 2 of 3 registers the listener and is still the current one at the dispatch, so its
  // queue is the one delivered.
  hooks.currentProcess = [] { return SInt16(2); };
  hooks.processCount = [] { return SInt16(3); };
  static std::vector<std::pair<SInt16, SInt16>> heard;
  heard.clear();
  RegisterResListener('LSTN',
                      [](ResType, SInt16 id, SInt16 change) { heard.emplace_back(id, change); });
  NewFile("Registry");
  AddPseudoResource(NewHandleWith(Bytes("a")), 'LSTN', 4);
  // Same id but another type: it must not show up in what the 'LSTN' listener hears.
  AddPseudoResource(NewHandleWith(Bytes("b")), 'OTHR', 4);
  Handle h = GetPseudoResource('LSTN', 4, false);
  RemovePseudoResource(h);
  DisposeHandle(h);
  EXPECT_TRUE(heard.empty()) << "queued for process 2, not called";
  DispatchResMessages();
  EXPECT_EQ(heard, (std::vector<std::pair<SInt16, SInt16>>{{4, kResAdded}, {4, kResRemoved}}));
  // The registry is program-wide; a listener left in it would hear the events of later tests.
  framework::ResetResListenersForTests();
}

TEST_F(PseudoResCallsTest, UniqueIdsAreFreeAndAFullTypeIsAnError) {
  ImgType full{'FULL', {}};
  // The counter is 32 bits wide because a 16-bit one could never exceed 32767 and end the loop.
  // Entries without data keep the image small.
  for (SInt32 id = 1; id <= 32767; ++id) {
    ImgEntry e;
    e.id = SInt16(id);
    e.noData = true;
    full.entries.push_back(e);
  }
  ImgType most{'MOST', {}};
  // Starting at 2 leaves 1 as the only free positive id, so the answer below is certain however
  // the search proceeds.
  for (SInt32 id = 2; id <= 32767; ++id) {
    ImgEntry e;
    e.id = SInt16(id);
    e.noData = true;
    most.entries.push_back(e);
  }
  volume_.SetContents("Disk:Ids", BuildImage({full, most}));
  ASSERT_NE(OpenPseudoResFile("Disk:Ids", true), 0) << PseudoResError();
  EXPECT_EQ(UniquePseudoResID('FULL'), 0);
  EXPECT_EQ(PseudoResError(), kPseudoResTypeFullErr);
  EXPECT_EQ(UniquePseudoResID('MOST'), 1);
  const SInt16 fresh = UniquePseudoResID('NEW ');
  EXPECT_GE(fresh, 1);
  EXPECT_EQ(PseudoResError(), noErr);
}

TEST_F(PseudoResCallsTest, AlternateAndOutsideFilesAreNotInTheChain) {
  const SInt16 structure = NewFile("Base.Q7B");
  CPseudoResFile* file = FindPseudoResFile(structure);
  auto* outside = new CPseudoResFile("Disk:Outside", false);  // registered, never opened
  // Choosing a file that is registered but not in the chain is no error, yet the current file
  // stays as it was.
  UsePseudoResFile(outside->RefNum());
  EXPECT_EQ(PseudoResError(), noErr);
  EXPECT_EQ(CurPseudoResFile(), structure);
  EXPECT_TRUE(IsOpenPseudoResFile(outside));
  // Deleting the object also takes it off the register, so the description below counts one file.
  delete outside;
  EXPECT_FALSE(IsOpenPseudoResFile(outside));
  SetBaseFile(file);
  EXPECT_EQ(file->KindTag(), OSType('BAS5'));
  // A path that ends in a colon names a folder, hence -1. The next path does name a file, but
  // opening it fails, hence 0.
  EXPECT_EQ(OpenPseudoResFileByPath("Disk:Folder:"), -1);
  EXPECT_EQ(OpenPseudoResFileByPath("Disk:Missing"), 0);
  Handle described = DescribePseudoResFiles();
  EXPECT_EQ(platform::ReadBE16(*described), 1);
  // The kind tag follows the 2-byte count and the 4-byte identity of the first file.
  EXPECT_EQ(platform::ReadBE32(*described + 6), UInt32('BAS5'));
  DisposeHandle(described);
}

}  // namespace

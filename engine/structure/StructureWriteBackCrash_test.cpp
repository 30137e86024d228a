// The structure file's write-back at every crash point: a child process
// changes the resources of a structure file on disk (data changed, added,
// removed, written at once, enough new entries to move the type list) and
// writes it back twice, and is ended at its n-th write. The parent reopens
// the file and checks it holds the resources of one of those states, whole,
// at least the last one whose write-back the child saw succeed, with a
// consistent allocation map.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "platform/Memory.h"

namespace {

using Contents = std::map<std::pair<ResType, SInt16>, std::string>;

using Message = DurableMessage;

// Each padding letter depends on its position, so data shifted by a few bytes compares unequal.
// Text("shrunk", 2, 20) starts with the 9 characters "shrunk 2 " and adds 11 letters from 'j' on.
// A prefix longer than size is kept whole.
std::string Text(const char* what, int n, size_t size) {
  std::string s = std::string(what) + " " + std::to_string(n) + " ";
  while (s.size() < size) s += char('a' + s.size() % 26);
  return s;
}

// What the file holds after state 0 (as it starts), 1 and 2.
Contents Expected(int state) {
  // The states build on each other: state 2 contains the changes of state 1 too. They hold 6, 7
  // and 67 entries and no two are equal, so a file can match one of them at most.
  Contents c;
  for (SInt16 id = 1; id <= 6; ++id) c[{'RSRC', id}] = Text("base", id, size_t(40 + 90 * id));
  if (state >= 1) {
    c[{'RSRC', 1}] = Text("grown", 1, 900);
    c[{'RSRC', 7}] = Text("added", 7, 300);
    c.erase({'RSRC', 3});
    c[{'NOW ', 1}] = Text("at once", 1, 200);
  }
  if (state >= 2) {
    for (SInt16 id = 1; id <= 60; ++id) c[{'MANY', id}] = Text("many", id, 70);
    c[{'RSRC', 2}] = Text("shrunk", 2, 20);
  }
  return c;
}

Handle HandleOf(const std::string& s) {
  Handle h = NewHandle(Size(s.size()));
  std::memcpy(*h, s.data(), s.size());
  return h;
}

// An entry that exists is changed in its own handle, and otherwise a new one is added, so the same
// call grows, shrinks and adds. *h is read only after SetHandleSize, because resizing can move the
// block.
void Put(ResType type, SInt16 id, const std::string& s) {
  if (Handle h = GetPseudoResource(type, id, false)) {
    SetHandleSize(h, Size(s.size()));
    std::memcpy(*h, s.data(), s.size());
    ChangedPseudoResource(h);
  } else {
    AddPseudoResource(HandleOf(s), type, id);
  }
}

class StructureWriteBackCrashTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    InitPseudoResources();
    path_ = FSRefGetColonPath(Ref("Base.Q7S"));
  }
  // Deletes the files a case left registered before the module is reset. The loop relies on a
  // deleted file leaving AllFiles; otherwise it would not end.
  void TearDown() override {
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    DataFileTest::TearDown();
  }

  // The file as state 0, closed.
  bool MakeStartingFile() {
    const SInt16 ref = CreatePseudoResFile(path_, 'Q706', 'BAS5');
    if (ref == 0) return false;
    for (const auto& [key, text] : Expected(0)) Put(key.first, key.second, text);
    ClosePseudoResFile(ref, true);
    return PseudoResError() == noErr;
  }

  // The child's whole life: never returns.
  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites, platform::sim::CrashMode mode) {
    // Each failing step ends the child with its own exit code, 4 to 9, so the code alone tells how
    // far it came.
    if (!MakeStartingFile()) _exit(4);
    const SInt16 ref = OpenPseudoResFile(path_, false);
    if (ref == 0) _exit(5);
    // The crash is armed only once the starting file is written and closed, so every crash point
    // falls on the changes to a complete state 0. With crashAfterWrites 0 none is armed and the
    // child runs to its end.
    platform::sim::ResetFileHooks();
    if (crashAfterWrites > 0)
      platform::sim::EndProcessAfterWrites(crashAfterWrites, mode, UInt32(crashAfterWrites));
    const Contents one = Expected(1);
    Put('RSRC', 1, one.at({'RSRC', 1}));
    Put('RSRC', 7, one.at({'RSRC', 7}));
    RemovePseudoResourceById('RSRC', 3, false);
    const std::string now = one.at({'NOW ', 1});
    // This entry is handed over as plain bytes instead of a handle, which covers a second way of
    // adding beside Put.
    if (!FindPseudoResFile(ref)->WriteResourceData(now.data(), SInt32(now.size()), 'NOW ', 1, 0))
      _exit(6);
    UpdatePseudoResFile(ref);
    if (PseudoResError() != noErr) _exit(7);
    // Sent only after the write-back reported no error. A crash between the last write and this
    // message leaves state 1 on disk unreported, so what the parent receives is a lower bound.
    SendToParent(fd, Message{kChildDurable, 1});
    const Contents two = Expected(2);
    for (SInt16 id = 1; id <= 60; ++id) Put('MANY', id, two.at({'MANY', id}));
    Put('RSRC', 2, two.at({'RSRC', 2}));
    UpdatePseudoResFile(ref);
    if (PseudoResError() != noErr) _exit(8);
    SendToParent(fd, Message{kChildDurable, 2});
    ClosePseudoResFile(ref, true);
    if (PseudoResError() != noErr) _exit(9);
    // Taken after the close, so that writes made while closing also become crash points.
    SendToParent(fd, Message{kChildTotalWrites, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  using Outcome = DurableOutcome;

  Outcome RunCase(SInt32 crashAfterWrites,
                  platform::sim::CrashMode mode = platform::sim::CrashMode::kProcessDeath) {
    // Both files of the previous case must go, or the child would start beside the leftovers of
    // another crash.
    for (const char* name : {"Base.Q7S", "Base.Q7S.saving"})
      std::remove(Ref(name).posixPath.c_str());
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunChild(fd, crashAfterWrites, mode); });
    return CollectDurableOutcome(run);
  }

  // Reopens the file; answers the state it holds (-1 none).
  int Verify(const Outcome& out) {
    const SInt16 ref = OpenPseudoResFile(path_, false);
    EXPECT_NE(ref, 0) << "the file does not open: " << PseudoResError();
    if (ref == 0) return -1;
    Contents found;
    for (ResType type : {ResType('RSRC'), ResType('NOW '), ResType('MANY')}) {
      SInt32 count = 0;
      Handle ids = GetPseudoResourceIds(type, &count);
      for (SInt32 i = 0; ids && i < count; ++i) {
        // The id list is an array of big-endian 16-bit values, so entry i lies at byte 2 * i.
        const SInt16 id = SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*ids) + 2 * i));
        Handle h = GetPseudoResource(type, id, false);
        EXPECT_NE(h, nullptr) << "an entry without readable data";
        if (h) found[{type, id}] = std::string(*h, size_t(GetHandleSize(h)));
      }
      if (ids) DisposeHandle(ids);
    }
    int state = -1;
    // The comparison covers ids, sizes and bytes together. A mixture, such as the grown 'RSRC' 1
    // with 'RSRC' 3 still there, matches no state and leaves -1.
    for (int s = 0; s <= 2; ++s)
      if (found == Expected(s)) state = s;
    EXPECT_NE(state, -1) << "the resources are of no whole state (" << found.size() << " found)";
    // A newer state than the reported one is accepted, because the child may end before it can
    // send its message.
    EXPECT_GE(state, out.lastDurable) << "a write-back the child saw succeed is missing";
    EXPECT_TRUE(FindPseudoResFile(ref)->CheckAllocation(nullptr, nullptr))
        << "the allocation map does not match the entries";
    ClosePseudoResFile(ref, false);
    return state;
  }

  std::string path_;
};

// A run without a crash comes first: it shows that the whole sequence works and counts its writes.
// That count then bounds the crash points tried in both modes, each on a freshly made file.
TEST_F(StructureWriteBackCrashTest, EveryWriteLeavesTheOldOrTheNewStructureWhole) {
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_EQ(full.lastDurable, 2);
  ASSERT_GT(full.totalWrites, 3);
  EXPECT_EQ(Verify(full), 2);

  using platform::sim::CrashMode;
  for (CrashMode mode : {CrashMode::kProcessDeath, CrashMode::kPowerLoss}) {
    const char* name = mode == CrashMode::kPowerLoss ? "power loss" : "process death";
    SCOPED_TRACE(name);
    int seen[3] = {};
    for (SInt32 n = 1; n <= full.totalWrites; ++n) {
      SCOPED_TRACE("crash after write " + std::to_string(n));
      const int state = Verify(RunCase(n, mode));
      if (state >= 0) ++seen[state];
      // Stops at the first failing crash point, so the trace names the smallest n that fails.
      if (HasFailure()) break;
    }
    std::printf("structure write-back crash matrix: %d crash points (%s)\n", full.totalWrites,
                name);
    // Every state must turn up at least once; otherwise the crash points would not have fallen
    // before, between and after the two write-backs.
    for (int s = 0; s <= 2; ++s) EXPECT_GT(seen[s], 0) << "state " << s;
  }
}

}  // namespace

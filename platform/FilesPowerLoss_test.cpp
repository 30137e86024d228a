// The power-loss and sync-failure hooks of platform::sim.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "platform/FilesTestSupport.h"
#include "platform/SyncWorker.h"

namespace {

using platform::sim::CrashMode;
using platform::sim::FailSyncAfter;
using platform::sim::FailSyncsOf;
using platform::sim::SimulatePowerLoss;
using platform::sim::TrackUnsyncedChanges;

// Checks what the file layer leaves on disk when the power is cut or a sync fails. A typical test
// makes a file whose bytes and name are synced, turns tracking on, changes something through a
// fork or the folder, calls SimulatePowerLoss and then reads the result back outside the file
// layer. Tracking has to start after the synced file is made, because that moment becomes the
// state a power loss returns to. Two tests fork a child that cuts its own power or just dies at a
// chosen step, while the parent looks at what remains. The last tests put the syncs on a separate
// thread and follow them by ticket. The hooks are shared by the whole process, so tests switch off
// what they set.
constexpr SInt32 kSector = 512;

class PowerLossTest : public TempFolderTest {
 public:
  FSRef Ref(const std::string& name) {
    FSRef ref;
    // The POSIX path is set directly, not through a colon path, so the same reference serves the
    // file layer and the standard library calls that check it.
    ref.posixPath = dir_ + "/" + name;
    return ref;
  }
  FSRef Folder() { return FSRef{dir_}; }
  // Takes the exclusive writer's lock, so a second fork on the same file has to be opened with
  // fsRdWrShPerm. If the open fails the test is marked failed but goes on, with 0 as the fork
  // number.
  SInt16 Open(const FSRef& ref) {
    SInt16 fork = 0;
    EXPECT_EQ(FSOpenFork(ref, fsRdWrPerm, &fork), noErr);
    return fork;
  }
  // A failed assertion here returns from this helper only; the calling test carries on with its
  // next line.
  static void Write(SInt16 fork, SInt64 at, const std::string& bytes) {
    SInt32 done = 0;
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, at, SInt32(bytes.size()), bytes.data(), &done), noErr);
  }
  // A synced file that holds `bytes`, in a synced folder, with tracking on.
  FSRef SyncedFile(const std::string& name, const std::string& bytes) {
    const FSRef ref = Ref(name);
    EXPECT_EQ(FSCreateFile(ref, 0, 0), noErr);
    const SInt16 fork = Open(ref);
    Write(fork, 0, bytes);
    // Two syncs are needed: this one makes the bytes durable, and the folder sync below makes the
    // file's name durable.
    EXPECT_EQ(FSFlushFork(fork), noErr);
    EXPECT_EQ(FSClose(fork), noErr);
    EXPECT_EQ(FSSyncFolder(Folder()), noErr);
    return ref;
  }
  // Reads through a stream rather than a fork, so it needs no reference number and works while a
  // fork is still open or cut off. A missing file also gives an empty string, so an empty result
  // does not prove that the file exists.
  static std::string Contents(const FSRef& ref) {
    std::ifstream in(ref.posixPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const FSRef& ref) { return FSRefExists(ref) == noErr; }
};

// What a file holds after a power loss, sector by sector: each sector is
// either its synced bytes or its new bytes.
enum class Outcome { kSynced, kNew, kTorn };
// Sorts a result by comparing it with both candidates one sector at a time. A sector that is the
// same in both proves nothing and is not counted. With synced "aaaa" and written "bbbb", one
// letter per sector, "abba" is kTorn, "bbbb" is kNew and "aaaa" is kSynced.
Outcome Classify(const std::string& got, const std::string& synced, const std::string& written) {
  EXPECT_EQ(got.size(), synced.size());
  bool anySynced = false, anyNew = false;
  for (size_t at = 0; at < got.size(); at += kSector) {
    const std::string s = got.substr(at, kSector);
    const bool isSynced = s == synced.substr(at, kSector);
    const bool isNew = s == written.substr(at, kSector);
    EXPECT_TRUE(isSynced || isNew) << "sector at " << at << " is neither";
    if (isSynced && !isNew) anySynced = true;
    if (isNew && !isSynced) anyNew = true;
  }
  if (anySynced && anyNew) return Outcome::kTorn;
  // Reached when at most one kind was seen; if no sector told the two apart, the answer is
  // kSynced.
  return anyNew ? Outcome::kNew : Outcome::kSynced;
}

TEST_F(PowerLossTest, UnsyncedWritesComeBackOldNewOrTornBySector) {
  // Over synced bytes, an unsynced write spanning four sectors (unaligned at
  // both ends) comes back whole, gone, or torn at sector boundaries; across
  // seeds every one of the three is seen.
  const std::string synced(4 * kSector, 'a');
  std::string written = synced;
  // Replaces 1536 bytes by as many, so the length stays 2048. Bytes 100 to 1635 become 'b', which
  // touches all four sectors and fills only the middle two; every sector therefore differs from
  // its synced form and can be classified.
  written.replace(100, 3 * kSector, 3 * kSector, 'b');
  // Indexed by the value of Outcome: synced, new, torn.
  int seen[3] = {};
  // The generator is seeded, so these 48 runs give the same outcomes each time and the counts
  // below do not vary by chance.
  for (UInt32 seed = 0; seed < 48; ++seed) {
    const FSRef ref = SyncedFile(std::string("f").append(std::to_string(seed)), synced);
    TrackUnsyncedChanges(true);
    const SInt16 fork = Open(ref);
    Write(fork, 100, std::string(3 * kSector, 'b'));
    ASSERT_EQ(Contents(ref), written);  // the kernel has it until the power goes
    SimulatePowerLoss(seed);
    // The power loss cuts the fork off but leaves its number taken; closing is still the owner's
    // job and succeeds.
    EXPECT_EQ(FSClose(fork), noErr);
    ++seen[int(Classify(Contents(ref), synced, written))];
    // Drops the kept changes, so that making the next seed's file is not tracked.
    TrackUnsyncedChanges(false);
  }
  EXPECT_GT(seen[int(Outcome::kSynced)], 0);
  EXPECT_GT(seen[int(Outcome::kNew)], 0);
  EXPECT_GT(seen[int(Outcome::kTorn)], 0);
}

TEST_F(PowerLossTest, WhatSurvivesAPowerLoss) {
  const std::string synced(3 * kSector, 'a');
  struct Case {
    const char* name;
    // Runs between the opening of the fork and the power loss, and may open further forks on the
    // same file.
    std::function<void(SInt16 fork, const FSRef& ref)> change;
    std::string expected;  // the same for every seed
  } cases[] = {
      {"a write synced with FSFlushFork stays",
       [](SInt16 f, const FSRef&) {
         Write(f, 0, std::string(kSector, 'x'));
         ASSERT_EQ(FSFlushFork(f), noErr);
       },
       std::string(kSector, 'x') + std::string(2 * kSector, 'a')},
      {"FSFlushForkData syncs too",
       [](SInt16 f, const FSRef&) {
         Write(f, kSector, std::string(kSector, 'x'));
         ASSERT_EQ(FSFlushForkData(f), noErr);
       },
       std::string(kSector, 'a') + std::string(kSector, 'x') + std::string(kSector, 'a')},
      {"so does FlushVolumes",
       [](SInt16 f, const FSRef&) {
         // Changes 3 bytes of the last sector; the other 509 must come back as they were.
         Write(f, 2 * kSector, "xyz");
         ASSERT_EQ(FlushVolumes(), noErr);
       },
       std::string(2 * kSector, 'a').append("xyz").append(kSector - 3, 'a')},
      {"growth is cut back to the synced size",
       [](SInt16 f, const FSRef&) {
         // The write takes the file from 1536 to 6536 bytes and the extension to 65536. Neither is
         // synced, so the size falls back to 1536.
         Write(f, 3 * kSector, std::string(5000, 'g'));
         ASSERT_EQ(FSExtendFork(f, 64 * 1024), noErr);
       },
       synced},
      {"growth synced stays, a later growth goes",
       [](SInt16 f, const FSRef&) {
         Write(f, 3 * kSector, "gg");
         ASSERT_EQ(FSFlushFork(f), noErr);
         // The sync before this fixed the size at 1538 bytes. This growth to 2048 comes after it
         // and is cut back to 1538, not to the original 1536.
         ASSERT_EQ(FSSetForkSize(f, fsFromStart, 4 * kSector), noErr);
       },
       synced + "gg"},
      {"a shrink comes back with the bytes it dropped",
       [](SInt16 f, const FSRef&) { ASSERT_EQ(FSSetForkSize(f, fsFromStart, 700), noErr); },
       synced},
      {"closing a fork syncs nothing",
       [](SInt16, const FSRef& ref) {
         SInt16 other = 0;
         // The test's own fork holds the exclusive lock, so this one must ask for shared writing
         // or it would get opWrErr.
         ASSERT_EQ(FSOpenFork(ref, fsRdWrShPerm, &other), noErr);
         Write(other, 0, std::string(3 * kSector, 'z'));
         ASSERT_EQ(FSSetForkSize(other, fsFromStart, 10), noErr);
         ASSERT_EQ(FSClose(other), noErr);
       },
       synced},
      {"a sync through another fork of the file covers it",
       [](SInt16 f, const FSRef& ref) {
         Write(f, 0, std::string(kSector, 'x'));
         SInt16 other = 0;
         ASSERT_EQ(FSOpenFork(ref, fsRdWrShPerm, &other), noErr);
         // This fork wrote nothing itself. Unsynced changes are kept by file, not by fork, so its
         // sync covers the first fork's write.
         ASSERT_EQ(FSFlushFork(other), noErr);
         ASSERT_EQ(FSClose(other), noErr);
       },
       std::string(kSector, 'x') + std::string(2 * kSector, 'a')},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (UInt32 seed : {1u, 2u, 3u, 4u, 5u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      // The running number gives every pair of case and seed a new file, c0 to c39, since creating
      // a name that exists would fail with dupFNErr.
      const FSRef ref = SyncedFile(std::string("c").append(std::to_string(n++)), synced);
      TrackUnsyncedChanges(true);
      const SInt16 fork = Open(ref);
      c.change(fork, ref);
      SimulatePowerLoss(seed);
      EXPECT_EQ(FSClose(fork), noErr);
      EXPECT_EQ(Contents(ref), c.expected);
      TrackUnsyncedChanges(false);
    }
  }
}

TEST_F(PowerLossTest, UnsyncedFolderChangesAreUndone) {
  struct Case {
    const char* name;
    // The lambdas capture nothing and reach the fixture's helpers through this argument.
    std::function<void(PowerLossTest&)> change;
    std::function<void(PowerLossTest&)> check;
  } cases[] = {
      {"a created file vanishes",
       [](PowerLossTest& t) {
         ASSERT_EQ(FSCreateFile(t.Ref("new"), 0, 0), noErr);
         const SInt16 f = t.Open(t.Ref("new"));
         Write(f, 0, "data");
         ASSERT_EQ(FSFlushFork(f), noErr);  // its bytes are synced, its name is not
         ASSERT_EQ(FSClose(f), noErr);
       },
       [](PowerLossTest& t) { EXPECT_FALSE(Exists(t.Ref("new"))); }},
      {"a created file stays once its folder is synced",
       [](PowerLossTest& t) {
         ASSERT_EQ(FSCreateFile(t.Ref("new"), 0, 0), noErr);
         const SInt16 f = t.Open(t.Ref("new"));
         Write(f, 0, "data");
         ASSERT_EQ(FSFlushFork(f), noErr);
         ASSERT_EQ(FSClose(f), noErr);
         ASSERT_EQ(FSSyncParentFolder(t.Ref("new")), noErr);
       },
       [](PowerLossTest& t) { EXPECT_EQ(Contents(t.Ref("new")), "data"); }},
      {"a removed file returns as last synced",
       [](PowerLossTest& t) {
         const SInt16 f = t.Open(t.Ref("old"));
         // If the undone deletion simply put back the file as it was when deleted, these bytes
         // would show; the check below wants the last synced ones.
         Write(f, 0, "CHANGED");  // never synced
         ASSERT_EQ(FSClose(f), noErr);
         ASSERT_EQ(FSDeleteObject(t.Ref("old")), noErr);
       },
       [](PowerLossTest& t) {
         EXPECT_EQ(Contents(t.Ref("old")), "old bytes");
         FSCatalogInfo info;
         ASSERT_EQ(FSGetCatalogInfo(t.Ref("old"), &info), noErr);
         // A file system without extended attributes answers 0 for the type, so the type is
         // compared only where it could be stored.
         if (info.fileType) {
           EXPECT_EQ(info.fileType, OSType('TEXT'));
         }
       }},
      {"a removal stays once its folder is synced",
       [](PowerLossTest& t) {
         ASSERT_EQ(FSDeleteObject(t.Ref("old")), noErr);
         ASSERT_EQ(FSSyncFolder(t.Folder()), noErr);
       },
       [](PowerLossTest& t) { EXPECT_FALSE(Exists(t.Ref("old"))); }},
      {"a rename goes back",
       [](PowerLossTest& t) {
         FSRef renamed;
         ASSERT_EQ(FSRenameObject(t.Ref("old"), "renamed", &renamed), noErr);
       },
       [](PowerLossTest& t) {
         EXPECT_FALSE(Exists(t.Ref("renamed")));
         EXPECT_EQ(Contents(t.Ref("old")), "old bytes");
       }},
      {"a file written, synced and moved over another: both come back",
       [](PowerLossTest& t) {
         ASSERT_EQ(FSCreateFile(t.Ref("old.tmp"), 0, 0), noErr);
         const SInt16 f = t.Open(t.Ref("old.tmp"));
         Write(f, 0, "new bytes");
         ASSERT_EQ(FSFlushFork(f), noErr);
         ASSERT_EQ(FSClose(f), noErr);
         // Two folder changes are now unsynced, the creation of old.tmp and this move. They are
         // undone last first: the move goes back, restoring both names, and then the creation is
         // undone, so old.tmp vanishes although its bytes were flushed.
         ASSERT_EQ(FSReplaceObject(t.Ref("old.tmp"), t.Ref("old")), noErr);
       },
       [](PowerLossTest& t) {
         EXPECT_EQ(Contents(t.Ref("old")), "old bytes");
         EXPECT_FALSE(Exists(t.Ref("old.tmp")));
       }},
      {"the same, with the folder synced: the new file stays",
       [](PowerLossTest& t) {
         ASSERT_EQ(FSCreateFile(t.Ref("old.tmp"), 0, 0), noErr);
         const SInt16 f = t.Open(t.Ref("old.tmp"));
         Write(f, 0, "new bytes");
         ASSERT_EQ(FSFlushFork(f), noErr);
         ASSERT_EQ(FSClose(f), noErr);
         ASSERT_EQ(FSReplaceObject(t.Ref("old.tmp"), t.Ref("old")), noErr);
         // One sync is enough for the creation and the move, since both happened in the same
         // folder.
         ASSERT_EQ(FSSyncParentFolder(t.Ref("old")), noErr);
       },
       [](PowerLossTest& t) {
         EXPECT_EQ(Contents(t.Ref("old")), "new bytes");
         EXPECT_FALSE(Exists(t.Ref("old.tmp")));
       }},
      {"a folder sync that failed made nothing durable",
       [](PowerLossTest& t) {
         ASSERT_EQ(FSCreateFile(t.Ref("new"), 0, 0), noErr);
         FailSyncsOf(t.Folder());
         EXPECT_EQ(FSSyncFolder(t.Folder()), ioErr);
         // Clears the failure by name; left on, it would also fail the later folder syncs that
         // SyncedFile makes.
         FailSyncsOf(FSRef{});
       },
       [](PowerLossTest& t) { EXPECT_FALSE(Exists(t.Ref("new"))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FSRef old = SyncedFile("old", "old bytes");
    // Done before tracking starts, so the type belongs to the state that the removed-file case
    // expects to get back.
    ASSERT_EQ(FSSetFinderInfo(old, 'TEXT', 'Q7Sv', 0), noErr);
    TrackUnsyncedChanges(true);
    c.change(*this);
    // One seed will do here, because the seed only chooses the fate of unsynced writes, while
    // unsynced folder changes are always undone.
    SimulatePowerLoss(7);
    c.check(*this);
    TrackUnsyncedChanges(false);
    // Empties the folder, since the next case creates "old" again and expects no file of that
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      ASSERT_TRUE(std::filesystem::remove(entry.path()));
  }
}

TEST_F(PowerLossTest, AFailedSyncIsLostEvenWhenTheNextSyncSucceeds) {
  const std::string synced(2 * kSector, 'a');
  const std::string written = std::string(kSector, 'b') + std::string(kSector, 'a');
  struct Case {
    const char* name;
    std::function<void(SInt16 fork, const FSRef& ref)> afterFailure;
    std::string expected;
  } cases[] = {
      {"the lying second sync", [](SInt16 f, const FSRef&) { ASSERT_EQ(FSFlushFork(f), noErr); },
       synced},
      {"written again after the failure, then synced",
       [](SInt16 f, const FSRef&) {
         // Writing the same bytes again makes the sector unsynced once more, so the next sync
         // really covers it.
         Write(f, 0, std::string(kSector, 'b'));
         ASSERT_EQ(FSFlushForkData(f), noErr);
       },
       written},
      {"another write after the failure does not save the lost one",
       [](SInt16 f, const FSRef&) {
         // Touches only the second sector. The sync after it makes that 'c' durable but does not
         // bring back the first sector, which returns as 'a'.
         Write(f, kSector, std::string(kSector, 'c'));
         ASSERT_EQ(FlushVolumes(), noErr);
       },
       std::string(kSector, 'a') + std::string(kSector, 'c')},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (UInt32 seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      const FSRef ref = SyncedFile(std::string("s").append(std::to_string(n++)), synced);
      TrackUnsyncedChanges(true);
      const SInt16 fork = Open(ref);
      Write(fork, 0, std::string(kSector, 'b'));
      const SInt64 before = platform::sim::SyncCalls();
      // Set only now because SyncedFile makes syncs of its own, which would have used up the
      // failure.
      FailSyncAfter(1);
      EXPECT_EQ(FSFlushFork(fork), ioErr);
      // A sync that fails is counted like any other.
      EXPECT_EQ(platform::sim::SyncCalls(), before + 1);
      c.afterFailure(fork, ref);
      SimulatePowerLoss(seed);
      EXPECT_EQ(FSClose(fork), noErr);
      EXPECT_EQ(Contents(ref), c.expected);
      TrackUnsyncedChanges(false);
    }
  }
}

TEST_F(PowerLossTest, SyncFailuresByCountAndByFile) {
  const FSRef one = SyncedFile("one", "1");
  const FSRef two = SyncedFile("two", "2");
  const SInt16 a = Open(one), b = Open(two);
  // The second sync from now fails, and the one after it.
  FailSyncAfter(2, 2);
  // Counted from the hook: this is sync 1 and passes, syncs 2 and 3 fail, and sync 4 passes again.
  // A folder sync takes its place in the count like a fork's.
  EXPECT_EQ(FSFlushFork(a), noErr);
  EXPECT_EQ(FSFlushForkData(b), ioErr);
  EXPECT_EQ(FSSyncFolder(Folder()), ioErr);
  EXPECT_EQ(FSFlushFork(a), noErr);
  // FlushVolumes syncs two forks: the second one's failure is its answer.
  // Its owner hears of it at its own next sync, once.
  FailSyncAfter(2);
  // Covers a first and then b, so the count of 2 falls on b.
  EXPECT_EQ(FlushVolumes(), ioErr);
  // This success does not clear b's failure: b still answers ioErr once below, at its own sync,
  // and noErr after that.
  EXPECT_EQ(FlushVolumes(), noErr);
  EXPECT_EQ(FSFlushFork(a), noErr);
  EXPECT_EQ(FSFlushForkData(b), ioErr);
  EXPECT_EQ(FSFlushForkData(b), noErr);
  // Every sync of one file fails, whichever call makes it, until turned off.
  FailSyncsOf(two);
  EXPECT_EQ(FSFlushFork(a), noErr);
  EXPECT_EQ(FSFlushFork(b), ioErr);
  EXPECT_EQ(FSFlushForkData(b), ioErr);
  // Leaves a failure noted for b, which outlasts the switching off of the hook.
  EXPECT_EQ(FlushVolumes(), ioErr);
  FailSyncsOf(FSRef{});
  EXPECT_EQ(FSFlushFork(b), ioErr);  // the failure FlushVolumes met
  EXPECT_EQ(FSFlushFork(b), noErr);
  EXPECT_EQ(FSClose(a), noErr);
  EXPECT_EQ(FSClose(b), noErr);
}

TEST_F(PowerLossTest, APowerLossCutsOffOpenForks) {
  const FSRef ref = SyncedFile("f", "synced");
  TrackUnsyncedChanges(true);
  const SInt16 fork = Open(ref);
  const SInt32 openBefore = platform::OpenForkCount();
  SimulatePowerLoss(1);
  char buffer[8];
  SInt32 got = 0;
  EXPECT_EQ(FSReadFork(fork, fsFromStart, 0, 6, buffer, &got), ioErr);
  SInt32 count = 1;
  EXPECT_EQ(FSWrite(fork, &count, "x"), ioErr);
  EXPECT_EQ(FSFlushFork(fork), ioErr);
  // A fork that was cut off still counts as open until it is closed.
  EXPECT_EQ(platform::OpenForkCount(), openBefore);  // still its owner's to close
  // Its lock went with the machine: the file opens for writing again, and a
  // new fork never takes the dead one's number.
  const SInt16 again = Open(ref);
  EXPECT_NE(again, fork);
  EXPECT_EQ(FSClose(fork), noErr);
  // The first close freed the number, so the second finds no fork behind it.
  EXPECT_EQ(FSClose(fork), rfNumErr);
  EXPECT_TRUE(platform::sim::TrackingUnsyncedChanges());
  Write(again, 0, "X");  // tracked from the new baseline
  SimulatePowerLoss(2);
  EXPECT_EQ(FSClose(again), noErr);
  // Only the size is certain. The 1-byte write was never synced, so the seed decides whether the
  // first letter is 'X' or 's'.
  EXPECT_EQ(Contents(ref).size(), 6u);
}

TEST_F(PowerLossTest, TrackingOffKeepsEverything) {
  const FSRef ref = SyncedFile("f", "synced");
  const SInt16 fork = Open(ref);
  // Eight bytes over six: with tracking off, both the overwrite and the growth must stay.
  Write(fork, 0, "CHANGED!");
  ASSERT_EQ(FSCreateFile(Ref("new"), 0, 0), noErr);
  // Also shows that no earlier test in this process left tracking on.
  EXPECT_FALSE(platform::sim::TrackingUnsyncedChanges());
  SimulatePowerLoss(3);
  EXPECT_EQ(FSClose(fork), noErr);
  EXPECT_EQ(Contents(ref), "CHANGED!");
  EXPECT_TRUE(Exists(Ref("new")));
}

// The crash matrices' mode: the child puts back what is unsynced just
// before it ends at its n-th write, and the parent finds the files as after
// a reboot.
TEST_F(PowerLossTest, AChildEndsWithAPowerLossAtItsNthWrite) {
  const std::string synced(2 * kSector, 'a');
  const FSRef ref = SyncedFile("f", synced);
  for (UInt32 seed = 0; seed < 8; ++seed) {
    // The simulated crash ends the whole process, so it has to happen in a child. The hook is set
    // there too, which leaves the parent's counters and tracking alone.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Counts successful writes only, so the flush and the creation below do not bring the end
      // closer. Turning tracking on here makes the file's present content the synced state.
      platform::sim::EndProcessAfterWrites(3, CrashMode::kPowerLoss, seed);
      SInt16 f = 0;
      // Each step has its own exit code, so the status printed on failure tells how far the child
      // came. _exit skips the exit handlers and the flushing of stream buffers copied from the
      // parent.
      if (FSOpenFork(ref, fsRdWrPerm, &f) != noErr) _exit(1);
      SInt32 n = kSector;
      const std::string b(kSector, 'b'), c(kSector, 'c');
      if (FSWriteFork(f, fsFromStart, 0, n, b.data(), &n) != noErr) _exit(2);
      if (FSFlushFork(f) != noErr) _exit(3);                   // the first sector is durable
      if (FSCreateFile(Ref("made"), 0, 0) != noErr) _exit(4);  // its folder never synced
      if (FSWriteFork(f, fsFromStart, kSector, n, c.data(), &n) != noErr) _exit(5);
      IgnoreError(FSWriteFork(f, fsFromStart, 2 * kSector, n, c.data(), &n),
                  "the power goes during this write");
      // Reached only if the crash did not happen; the parent then sees 0 instead of 77 and fails.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77) << status;
    const std::string got = Contents(ref);
    EXPECT_EQ(got.substr(0, kSector), std::string(kSector, 'b'));
    EXPECT_EQ(got.size(), synced.size());  // the third write's growth is cut
    const std::string tail = got.substr(kSector);
    // The second write fills exactly one sector, so it can survive or vanish but cannot be torn.
    EXPECT_TRUE(tail == std::string(kSector, 'a') || tail == std::string(kSector, 'c')) << seed;
    EXPECT_FALSE(Exists(Ref("made")));
    // The next run starts from what the power loss left.
    const SInt16 f = Open(ref);
    // Puts the 'a' bytes back for the next seed; the size is already the synced 1024.
    Write(f, 0, synced);
    ASSERT_EQ(FSFlushFork(f), noErr);
    ASSERT_EQ(FSClose(f), noErr);
  }
}

// The end counted in steps that change files or make them durable, so that
// it falls between a rename and what follows it: a file set aside, its
// folder synced, a new file made under its name and written. A power loss
// keeps a rename only once the folder's sync has made it durable.
TEST_F(PowerLossTest, AChildEndsAtItsNthChangeBetweenARenameAndTheNextWrite) {
  struct Case {
    // In the child, step 1 is the rename, 2 the folder's sync, 3 the creation and 4 the write.
    // Opening the fork is not a step.
    SInt32 step;
    CrashMode mode;
    bool setAside;  // "a.old" there
    bool made;      // a new "a" there
  };
  const Case cases[] = {
      {1, CrashMode::kProcessDeath, true, false},  // after the rename
      {1, CrashMode::kPowerLoss, false, false},    // the unsynced rename undone
      {2, CrashMode::kPowerLoss, true, false},     // after the folder's sync
      {3, CrashMode::kProcessDeath, true, true},   // after the creation
      {3, CrashMode::kPowerLoss, true, false},     // the unsynced creation undone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step) +
                 (c.mode == CrashMode::kPowerLoss ? " power" : ""));
    // Clears what the previous row left. Removing a path that does not exist is no error, so the
    // first row passes too.
    std::filesystem::remove(Ref("a").posixPath);
    std::filesystem::remove(Ref("a.old").posixPath);
    const FSRef a = SyncedFile("a", "old");
    TrackUnsyncedChanges(false);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Set after the fork, so the steps SyncedFile took in the parent are not counted.
      platform::sim::EndProcessAfterChanges(c.step, c.mode, 1);
      FSRef aside;
      if (FSRenameObject(a, "a.old", &aside) != noErr) _exit(1);
      if (FSSyncFolder(Folder()) != noErr) _exit(2);
      if (FSCreateFile(a, 0, 0) != noErr) _exit(3);
      const SInt16 fork = Open(a);
      SInt32 n = 3;
      IgnoreError(FSWriteFork(fork, fsFromStart, 0, n, "new", &n), "the end comes before");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77) << status;
    EXPECT_EQ(Exists(Ref("a.old")), c.setAside);
    // The name "a" exists in two ways: the rename was undone, or the new file was made and kept.
    EXPECT_EQ(Exists(a), !c.setAside || c.made);
    if (c.made) {
      // The process ended before the write, so the new file is empty.
      EXPECT_EQ(Contents(a), "");
    }
    // In every row the old bytes must be found under exactly one of the two names.
    EXPECT_EQ(Contents(c.setAside ? Ref("a.old") : a), "old");
  }
}

// ---- Syncs on the platform's sync thread (FSStartForkSync).

class ForkSyncTest : public PowerLossTest {
 protected:
  // Syncs would otherwise stay held for the next test, either because a test never releases them
  // or because an assertion ended it early.
  void TearDown() override {
    platform::sim::HoldDescriptorSyncs(false);
    PowerLossTest::TearDown();
  }
};

TEST_F(ForkSyncTest, WhatWasWrittenBeforeTheStartSurvivesAPowerLoss) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "fsync" : "fdatasync");
    const std::string synced(2 * kSector, 'a');
    const FSRef ref = SyncedFile(full ? "full" : "data", synced);
    TrackUnsyncedChanges(true);
    const SInt16 fork = Open(ref);
    Write(fork, 0, std::string(kSector, 'b'));
    // Growth too: a full sync makes the new size durable.
    if (full) Write(fork, 2 * kSector, std::string(kSector, 'b'));
    // Without the hold the thread might finish at any moment, and the check that the sync has not
    // ended would depend on timing.
    platform::sim::HoldDescriptorSyncs(true);
    ForkSyncTicket ticket = 0;
    ASSERT_EQ(FSStartForkSync(fork, full, &ticket), noErr);
    EXPECT_FALSE(FSForkSyncEnded(ticket));
    EXPECT_EQ(FSFinishForkSync(ticket), noErr);  // runs here, although held
    ASSERT_EQ(FSClose(fork), noErr);
    SimulatePowerLoss(7);
    const std::string got = Contents(ref);
    EXPECT_EQ(got.substr(0, kSector), std::string(kSector, 'b'));
    // The full run had grown the file to 1536 bytes and synced that size; the other run never
    // changed its 1024.
    EXPECT_EQ(got.size(), full ? 3u * kSector : 2u * kSector);
    TrackUnsyncedChanges(false);
  }
}

TEST_F(ForkSyncTest, AFailedSyncIsNeverAnsweredAsDone) {
  const FSRef ref = SyncedFile("f", std::string(kSector, 'a'));
  const SInt16 fork = Open(ref);
  const FSRef other = SyncedFile("g", std::string(kSector, 'a'));
  // Gives FlushVolumes a second fork open for writing beside the one whose sync fails.
  const SInt16 second = Open(other);
  const struct {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"an injected failure", [] { FailSyncAfter(1); }},
      {"a failure of this file by name", [&] { FailSyncsOf(ref); }},
      // FlushVolumes met it first: the fork's owner has not heard yet.
      {"a failure FlushVolumes met",
       [&] {
         FailSyncsOf(ref);
         EXPECT_EQ(FlushVolumes(), ioErr);
         FailSyncsOf(FSRef{});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(fork, 0, std::string(kSector, 'b'));
    // Comes after the write and directly before the start, so that the injected failure meets this
    // sync and no other.
    c.arrange();
    ForkSyncTicket ticket = 0;
    // Starting succeeds even when the sync is going to fail; the failure is the answer of
    // FSFinishForkSync.
    ASSERT_EQ(FSStartForkSync(fork, false, &ticket), noErr);
    EXPECT_EQ(FSFinishForkSync(ticket), ioErr);
    FailSyncsOf(FSRef{});
    ASSERT_EQ(FSStartForkSync(fork, false, &ticket), noErr);
    // A failure is reported once. With its cause cleared, a fresh sync of the same fork succeeds.
    EXPECT_EQ(FSFinishForkSync(ticket), noErr);
  }
  ASSERT_EQ(FSClose(second), noErr);
  ASSERT_EQ(FSClose(fork), noErr);
}

TEST_F(ForkSyncTest, TheThreadEndsASyncOfAForkClosedMeanwhileAndKeepsNoLock) {
  const FSRef ref = SyncedFile("f", std::string(kSector, 'a'));
  SInt16 fork = Open(ref);
  Write(fork, 0, std::string(kSector, 'b'));
  // Held so that the close below surely comes before the thread gets to the sync.
  platform::sim::HoldDescriptorSyncs(true);
  ForkSyncTicket ticket = 0;
  ASSERT_EQ(FSStartForkSync(fork, false, &ticket), noErr);
  ASSERT_EQ(FSClose(fork), noErr);
  platform::sim::HoldDescriptorSyncs(false);
  while (!FSForkSyncEnded(ticket)) std::this_thread::yield();
  EXPECT_EQ(FSFinishForkSync(ticket), noErr);
  EXPECT_EQ(platform::sim::UnfinishedDescriptorSyncs(), 0);
  // Finished once: the ticket is forgotten.
  EXPECT_EQ(FSFinishForkSync(ticket), paramErr);
  // The duplicate the thread synced is closed: a writer can open the file.
  fork = Open(ref);
  // Open returns 0 when it fails, so this stops the test before a bad number is closed.
  ASSERT_NE(fork, 0);
  ASSERT_EQ(FSClose(fork), noErr);
}

TEST_F(ForkSyncTest, AForkedChildOfAParentWithTheThreadSyncsWithoutStartingOne) {
  const FSRef ref = SyncedFile("f", std::string(kSector, 'a'));
  // The parent's thread exists before the fork.
  const SInt16 parentFork = Open(ref);
  ForkSyncTicket ticket = 0;
  ASSERT_EQ(FSStartForkSync(parentFork, false, &ticket), noErr);
  ASSERT_EQ(FSFinishForkSync(ticket), noErr);
  // Closed before the fork, because the parent's exclusive lock would make the child's open fail
  // with opWrErr.
  ASSERT_EQ(FSClose(parentFork), noErr);
  // A forked child has only the thread that called fork. The parent's sync thread does not exist
  // there, and a sync left to it would never end.
  const pid_t child = fork();
  if (child == 0) {
    SInt16 f = 0;
    if (FSOpenFork(ref, fsRdWrPerm, &f) != noErr) _exit(1);
    ForkSyncTicket t = 0;
    if (FSStartForkSync(f, true, &t) != noErr) _exit(2);
    // Synced on this thread: ended as soon as it was started.
    if (!FSForkSyncEnded(t)) _exit(4);
    // The child ends normally here, so the parent expects status 0; 2, 3 or 4 names the step that
    // failed.
    _exit(FSFinishForkSync(t) == noErr ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

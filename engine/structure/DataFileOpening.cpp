// The order of the checks follows what a damaged or foreign file can do: the
// header is trusted only after its magic and version, the segments only
// after their numbers, and nothing is written back to a file until the
// checks that may refuse it have passed. Conversions of an older format
// change the file only after the user (or the server's policy) agreed and a
// write test showed the file can take it.
#include "engine/structure/DataFileOpening.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataResources.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/structure/DataFileConversion.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/SortOrderSettings.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/VPrefsXMLData.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

constexpr SInt16 kHeaderTemplate = 44;
// Item of the opening's alert list: a read-only opening met a journal with
// changes to bring in (the text names the file and the remedy).
constexpr SInt16 kJournalToReplayItem = 19;
// Item of the same list: a data file refused as damaged (the text names
// the file, the fault and the remedy).
constexpr SInt16 kDamagedDataFileItem = 20;
// Item of the same list: a data file of format 0 whose conversion was
// declined (the text names the file and what converts it).
constexpr SInt16 kVersion0DataFileItem = 21;
// Item of the same list: a data file another program (another server) holds
// open for writing (the text names the file and the remedy).
constexpr SInt16 kDataFileInUseItem = 31;

OSErr Result(OSErr err) { return LastFileError() = err; }

void Alert(SInt16 list, std::vector<SInt16> items, const std::string& text = {}) {
  auto& hooks = OpeningHooks();
  if (hooks.alert) {
    hooks.alert(list, std::move(items), text);
    return;
  }
  std::string line = "data file alert STR# ";
  line.append(std::to_string(list)).append(" items");
  for (SInt16 i : items) line.append(" ").append(std::to_string(i));
  if (!text.empty()) line += ": " + text;
  platform::Log(platform::LogLevel::kWarning, line);
}

// Brings a header of format 1 or 2 to format 3 in place, in the file's own
// byte order, after a write test.
[[nodiscard]] OSErr UpgradeHeader(const FSRef& file) {
  SInt16 ref = 0;
  if (OSErr err = FSOpenFork(file, fsRdWrPerm, &ref)) return err;
  UInt8 h[kDataFileHeaderSize];
  SInt32 got = 0;
  OSErr err = FSReadFork(ref, fsFromStart, 0, kDataFileHeaderSize, h, &got);
  if (err == noErr) err = FSWriteFork(ref, fsFromStart, 0, 4, h, &got);  // the write test
  if (err == noErr) {
    bool native = SInt32(platform::ReadBE32(h)) == -1;
    if (!native) err = SwapByTemplate(kHeaderTemplate, h, 1, nullptr, kDataFileHeaderSize);
    platform::WriteBE16(h + kHdrVersion, kDataFileVersion);
    platform::WriteBE32(h + kHdrPrefsAddress, UInt32(-1));
    platform::WriteBE32(h + kHdrPrefsLength, 0);
    if (!native) err = SwapToFileOrder(kHeaderTemplate, h, 1, nullptr, kDataFileHeaderSize);
    if (err == noErr) err = FSWriteFork(ref, fsFromStart, 0, kDataFileHeaderSize, h, &got);
    if (err == noErr) err = FSFlushFork(ref);
  }
  if (OSErr closed = FSCloseFork(ref); err == noErr) err = closed;
  return err;
}

bool SameFile(const FSRef& a, const FSRef& b) { return a == b; }

// Every change of a writable data file goes through its journal from now on.
[[nodiscard]] OSErr StartJournal(const FSRef& file) {
  if (DataFile().segments.empty() || DataFile().segments[0].readOnly) return noErr;
  if (OSErr err = OpenCacheJournal(file)) {
    IgnoreError(CloseDataSegments(), "cleaning up after a failure the caller hears");
    return err;
  }
  return noErr;
}

// While the opening checks the file: it is read as the journal's pending
// writes will leave it, and nothing is written to it. Ended by the replay
// or when the opening returns.
class CheckingWithoutWriting {
 public:
  explicit CheckingWithoutWriting(const JournalReplayPlan& plan) {
    SetPendingDataFileWrites(&plan.writes);
    SetJournalPlanBeingChecked(&plan);
    HoldDataFileWrites(true);
  }
  ~CheckingWithoutWriting() { End(); }
  static void End() {
    SetPendingDataFileWrites(nullptr);
    SetJournalPlanBeingChecked(nullptr);
    HoldDataFileWrites(false);
  }
  CheckingWithoutWriting(const CheckingWithoutWriting&) = delete;
  CheckingWithoutWriting& operator=(const CheckingWithoutWriting&) = delete;
};

// Says what the state word tells of an interrupted operation (its alert)
// and decides whether the opening goes on: noErr, else kOpenCancelled.
// Nothing is written; the caller resets the word once it writes.
[[nodiscard]] OSErr InterruptedOperationGoesOn(SInt16* interruptedIndex) {
  const UInt8 state = DataFile().header[kHdrState];
  const SInt16 value = SInt16(platform::ReadBE16(DataFile().header + kHdrStateValue));
  bool goOn = false;
  switch (state) {
    case 0: return Result(noErr);
    case 1: Alert(30, {1, 2, 6}); break;
    case 2:
      Alert(30, {1, 3, 9});
      goOn = true;
      break;
    case 3: {
      Alert(30, {1, 4, 10});
      // The index is deleted by the opening unless it is a kind-5 header.
      SInt32 count = SInt32(DataFile().indexHeaders.size()) / kIndexHeaderSize;
      if (value >= 1 && value <= count) {
        if (DataFile().indexHeaders[size_t(value - 1) * kIndexHeaderSize + 12] != 5)
          *interruptedIndex = value;
      }
      goOn = true;
      break;
    }
    case 4: Alert(144, {7}, OpeningHooks().tableName(value)); break;
    case 5:
    case 6:
    case 7: Alert(171, {5}); break;
    case 8:
      Alert(30, {11});
      goOn = true;
      break;
    default: Alert(30, {1, 2, 6}); break;
  }
  return Result(goOn ? OSErr(noErr) : OSErr(kOpenCancelled));
}

// Whether a structure is open to pair the data file with; without one (a
// data file opened on its own) there is nothing to check or record.
bool StructureIsOpen() { return !OpenStructurePath().empty(); }

// After a conversion: moves the key into the data file's preferences.
void RecordPairing(const FSRef& file) {
  if (!StructureIsOpen()) return;
  IgnoreError(RecordStructureDataPairing(file),
              "the opening goes on as before: the key stays where it was");
}

// A new data file: stores the structure's key and identity in it.
void StorePairingKey() {
  if (!StructureIsOpen()) return;
  std::string key;
  if (ReadPairingKey(&key) == noErr)
    IgnoreError(SetDataPairingKey(key),
                "the creation goes on as before: the new data file has no key");
  if (OSErr err = RecordStructureIdentity())
    platform::Logf(platform::LogLevel::kWarning,
                   "the new data file does not record its structure's identity (error %d); "
                   "the next opening records it",
                   int(err));
}

// Records the structure's path in the data file's preferences.
void RecordPathAndIdentity() {
  if (!StructureIsOpen()) return;
  IgnoreError(RecordStructurePath(),
              "the opening goes on as before: the path is recorded at a later opening");
  // Only a data file that passed every check gets here: from now on its
  // identity proves it belongs to this structure.
  if (OSErr err = RecordStructureIdentity())
    platform::Logf(platform::LogLevel::kWarning,
                   "the data file does not record its structure's identity (error %d); the "
                   "next opening records it",
                   int(err));
}

// Keeps the base name derived when none was stored, so later segments'
// names follow the first one's rather than each other's.
void StoreSegmentBaseName(const std::string& base) {
  if (!StructureIsOpen()) return;
  Str255 name;
  name[0] = UInt8(std::min<size_t>(base.size(), 255));
  std::memcpy(name + 1, base.data(), name[0]);
  if (OSErr err = WritePrefString('SGAN', -1, name))
    platform::Logf(platform::LogLevel::kWarning,
                   "the base name of new segment files is not kept (error %d): the next "
                   "segment's name is derived again",
                   int(err));
}

// A converted file's keys were built with the sort order its table header
// block names: a structure without a sort order of its own yet ('TRI2' -3
// at -1) takes that one, so the keys need no rebuilding.
void AdoptSortOrder(SInt16 sortOrder) {
  if (CurrentSortOrderCode(true) != -1) return;
  if (OSErr err = WritePrefWord('TRI2', -3, sortOrder)) {
    platform::Logf(platform::LogLevel::kWarning,
                   "the structure does not keep the converted data file's sort order %d (error "
                   "%d)",
                   int(sortOrder), int(err));
    return;
  }
  SelectSortOrder(true);
}

}  // namespace

DataFileOpeningHooks& OpeningHooks() {
  static DataFileOpeningHooks hooks;
  return hooks;
}

OSErr CheckPairingWithStructure(bool oldFormat, const FSRef& file) {
  if (!StructureIsOpen()) return noErr;
  return CheckStructureDataPairing(oldFormat, file) ? OSErr(noErr) : LastFileError();
}

SInt16 CheckSortOrderWithStructure(bool dataFileConverted) {
  return StructureIsOpen() ? CheckSortOrderChange(dataFileConverted) : SInt16(0);
}

// The database's own settings: whether a full data file may grow by a new
// segment (off unless set), and the base name of new segment files.
bool StructureAllowsNewSegment() { return StructureIsOpen() && ReadPrefByte('SGGA', -1, 0) != 0; }

std::string StructureSegmentBaseName() {
  Str255 name;
  if (!StructureIsOpen() || ReadPrefString('SGAN', -1, name) != noErr) return std::string();
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

OSErr OpenDataFile(const FSRef& file, bool interactive, bool* rebuildAllIndexes,
                   SInt16* interruptedIndex) {
  auto& hooks = OpeningHooks();
  LastFileError() = noErr;
  *interruptedIndex = 0;
  if (OSErr err = FSRefExists(file)) return Result(err);
  const bool readOnly = IsFileForkReadOnly(file);

  // What a crash left in the journal goes into the segments before the
  // opening writes anything of its own, and only once the file passed every
  // check; until then the checks read the segments as the replay will leave
  // them, so a damaged or foreign file is refused with its journal intact.
  // A read-only opening cannot write them there, and the segments alone are
  // stale: it is refused, naming the remedy, rather than serve an older file.
  JournalReplayPlan journal;
  if (readOnly) {
    // Held open for writing by another program (another server): it is in
    // use, not left behind by a crash, and its journal is that program's.
    if (SInt16 probe = 0; FSOpenFork(file, fsRdWrPerm, &probe) == opWrErr) {
      Alert(400, {kDataFileInUseItem},
            "The data file \"" + FSRefGetColonPath(file) +
                "\" is in use by another server, which holds it open for writing: it is not "
                "opened. Stop that server first, or open a copy of the data file.");
      return Result(kOpenRefused);
    } else if (probe != 0)
      IgnoreError(FSCloseFork(probe), "a write probe: the open decides");
    bool pending = false;
    if (OSErr err = DataFileJournalHoldsChanges(file, &pending)) return Result(err);
    if (pending) {
      Alert(400, {kJournalToReplayItem},
            "The data file \"" + FSRefGetName(file) +
                "\" was not closed properly and its journal holds changes that are not in it "
                "yet. Open it once with write access to bring them in; it can then be opened "
                "read-only.");
      return Result(kOpenRefused);
    }
  } else if (OSErr err = ReadDataFileJournal(file, &journal)) {
    // A journal of another data file, or of another state of this one, was
    // refused and said why: the opening is refused, not asked again.
    return Result(err == kErrJournalOfOtherFile ? OSErr(kOpenRefused) : err);
  }
  CheckingWithoutWriting checking(journal);
  // A refusal after the attach closes the file as it was.
  const auto refuse = [](OSErr err) {
    ForgetDataFileUnchanged();
    return Result(err);
  };

  // The journal's writes, once, through the forks the attach holds (when it
  // does).
  bool replayed = false;
  const auto replayJournal = [&journal, &replayed]() -> OSErr {
    CheckingWithoutWriting::End();
    if (std::exchange(replayed, true)) return noErr;
    return ReplayDataFileJournal(journal, [](const FSRef& f) -> SInt16 {
      for (const DataSegmentDescriptor& d : DataFile().segments)
        if (d.file == f && d.openFile && !d.readOnly) return d.openFile;
      return 0;
    });
  };

  SInt16 version = -1;
  OSErr err = AttachDataFile(file, readOnly, &version);
  bool pairingChecked = false;
  bool converted = false;
  // Format 0: agreed to, the file is checked as it stands and converted
  // once every check passed, as the opening's first write.
  bool convertVersion0 = false;
  if (err == kErrRefusedDataFile && version == 0) {
    OSErr pairing = hooks.checkPairing(true, file);
    if (pairing != noErr) return Result(pairing);
    pairingChecked = true;
    if (!hooks.confirmConversion(0)) {
      Alert(400, {kVersion0DataFileItem},
            "The data file \"" + FSRefGetColonPath(file) +
                "\" is a data file of format 0, which is served only once converted to the "
                "current format, and its conversion was declined: nothing was changed in it. " +
                hooks.conversionRemedy());
      return Result(kOpenRefused);
    }
    err = AttachVersion0DataFile(file, readOnly);
    // The conversion rewrites every segment: each must take a write.
    if (err == noErr)
      for (const DataSegmentDescriptor& d : DataFile().segments)
        if (d.readOnly) {
          Alert(400, {7});
          return refuse(kOpenRefused);
        }
    if (err == noErr && CheckVersion0DataFile() != noErr) {
      Alert(400, {kDamagedDataFileItem},
            "The data file \"" + FSRefGetColonPath(file) +
                "\" of format 0 is damaged: its record or index addresses name space outside "
                "it. Nothing was changed in it. Restore it from a backup before it is converted "
                "(error " +
                std::to_string(kErrDamagedDataFile) + ").");
      return refuse(kOpenRefused);
    }
    convertVersion0 = converted = err == noErr;
  } else if (err == kErrRefusedDataFile && version > 0 && version < kDataFileVersion) {
    OSErr pairing = hooks.checkPairing(true, file);
    if (pairing != noErr) return Result(pairing);
    pairingChecked = true;
    if (readOnly || !hooks.confirmConversion(version)) return Result(kOpenRefused);
    // Agreed to: the conversion is the opening's first write (after what a
    // journal owes), and what it changes is recorded at once (the sort
    // order check reads it).
    if ((err = replayJournal()) != noErr) return Result(err);
    if (UpgradeHeader(file) != noErr) {
      Alert(400, {7});
      return Result(kOpenRefused);
    }
    converted = true;
    err = AttachDataFile(file, readOnly, &version);
  }
  if (err == kErrDamagedDataFile) {
    Alert(400, {kDamagedDataFileItem},
          "The data file \"" + FSRefGetColonPath(file) + "\" is damaged: " + DataFileDamage() +
              ". Nothing was changed in it. Restore it from a backup, or open it with a "
              "repair tool, before it is served (error " +
              std::to_string(kErrDamagedDataFile) + ").");
    return Result(kOpenRefused);
  }
  if (err != noErr) return Result(err);

  // A data file of another structure is refused before anything is written to it.
  if (!pairingChecked)
    if (OSErr pairing = hooks.checkPairing(false, file); pairing != noErr) return refuse(pairing);

  const bool indexesInvalid = platform::ReadBE16(DataFile().header + kHdrIndexValidity) != 1;
  if (indexesInvalid) *rebuildAllIndexes = true;

  if (pairingChecked && !convertVersion0) RecordPairing(file);
  if (converted) AdoptSortOrder(SInt16(platform::ReadBE16(DataFile().tableHeaders.data() + 12)));

  switch (hooks.checkSortOrderChange(converted)) {
    case 1: return refuse(kOpenRefused);
    case 2: *rebuildAllIndexes = true; break;
    default: break;
  }

  const UInt8 state = DataFile().header[kHdrState];
  bool resetState = false;
  if (state != 0) {
    const PendingRestore pending =
        state != 2 && state != 3 ? hooks.pendingRestore() : kNoPendingRestore;
    if (pending == kPendingRestoreToConfirm && !hooks.confirmRestore())
      return refuse(kOpenRestoreDeclined);
    if (pending != kNoPendingRestore) {
      // The restore writes the data file: the journal's commits go in first.
      if ((err = replayJournal()) != noErr) return refuse(err);
      if (hooks.integratePendingRestore()) {
        IgnoreError(CloseDataSegments(), "cleaning up after a failure the caller hears");
        return OpenDataFile(file, interactive, rebuildAllIndexes, interruptedIndex);
      }
    }
    if ((err = InterruptedOperationGoesOn(interruptedIndex)) != noErr) return refuse(err);
    resetState = true;
  }

  // The structure's 'RWDB' -1 at 0 refuses a data file with a segment that
  // opened read-only (no such preference: allowed).
  if (ReadPrefLong('RWDB', -1, 1) == 0) {
    for (const DataSegmentDescriptor& d : DataFile().segments)
      if (d.readOnly) {
        Alert(400, {18});
        return refuse(kOpenRefused);
      }
  }
  if ((err = hooks.checkBeforeWriting()) != noErr) return refuse(err);

  // Every check passed: the file is this structure's and the opening goes
  // on. From here on it writes, the journal's commits first.
  const auto failAfterWriting = [](OSErr e) {
    IgnoreError(CloseDataSegments(), "cleaning up after a failure the caller hears");
    return Result(e);
  };
  if ((err = replayJournal()) != noErr) return refuse(err);
  if (!readOnly && (err = HoldRoomOfUsedBlocks()) != noErr) return failAfterWriting(err);
  if (convertVersion0) {
    // The conversion commits through the journal, whole or not at all.
    if ((err = StartJournal(file)) != noErr) return Result(err);
    if ((err = ConvertVersion0DataFile()) != noErr) return Result(err);
    // Whatever was read of preferences through the old header is dropped:
    // the converted file has none yet, and the pairing goes there now.
    AdoptDataFilePrefsObject(nullptr);
    RecordPairing(file);
    // Its index pages were made for another page layout: every index is
    // built again.
    *rebuildAllIndexes = true;
  }
  if (indexesInvalid) {
    SetDataFileHeaderWord(kHdrIndexValidity, 1);
    if (!readOnly && (err = WriteDataFileHeader()) != noErr) return failAfterWriting(err);
  }
  if (DataFile().segmentTableChanged && !readOnly) {
    if ((err = WriteSegmentTable()) == noErr) err = FlushVolumes();
    if (err != noErr) return failAfterWriting(err);
  }
  if (resetState && !DataFile().segments.empty() && !DataFile().segments[0].readOnly)
    if ((err = SetDataFileState(0, -1)) != noErr) return failAfterWriting(err);
  RecordPathAndIdentity();
  return Result(CacheJournalIsOpen() ? OSErr(noErr) : StartJournal(file));
}

OSErr ReportInterruptedOperation(SInt16* interruptedIndex) {
  if (OSErr err = InterruptedOperationGoesOn(interruptedIndex)) return Result(err);
  if (DataFile().header[kHdrState] != 0 && !DataFile().segments.empty() &&
      !DataFile().segments[0].readOnly)
    if (OSErr err = SetDataFileState(0, -1)) return Result(err);
  return Result(noErr);
}

OSErr CreateDataFile() {
  auto& hooks = OpeningHooks();
  std::vector<NewSegmentSpec> segments;
  if (!hooks.chooseNewDataFile) return Result(kOpenCancelled);
  if (OSErr err = hooks.chooseNewDataFile(&segments)) return Result(err);
  if (segments.empty()) return Result(OSErr(-1));
  if (DataFile().open)
    for (const NewSegmentSpec& s : segments)
      for (const DataSegmentDescriptor& d : DataFile().segments)
        if (SameFile(s.file, d.file)) return Result(dupFNErr);
  // The identifier: the tick count times a random number, as stored files expect.
  SInt32 identifier = SInt32(UInt32(TickCount()) * UInt32(0x9E3779B1u ^ UInt32(UpTime())));
  if (OSErr err = FormatNewDataFile(segments, 0, identifier)) return Result(err);
  // A companion left by an older data file of this name would carry its
  // damage registers and log names: the new file gets a fresh one.
  FSRef companion;
  if (DataResFileRefFor(segments[0].file, &companion) == noErr)
    IgnoreError(FSDeleteObject(companion),
                "a companion that stays is replaced by the creation below");
  SInt16 res = CreateDataResFile(segments[0].file);
  if (res == -1) {
    OSErr err = LastFileError();
    IgnoreError(CloseDataSegments(), "cleaning up after a failure the caller hears");
    return Result(err);
  }
  CloseResFile(res);
  StorePairingKey();
  if (OSErr err = FlushVolumes()) return Result(err);
  return Result(StartJournal(segments[0].file));
}

OSErr NewSegmentFilePath(SInt32 n, FSRef* path) {
  if (n < 1 || n > SInt32(DataFile().segments.size())) return Result(paramErr);
  FSRef folder;
  if (OSErr err = FSGetParentRef(DataFileItself(DataFile().segments[n - 1].file), &folder))
    return Result(err);
  if (OSErr err = FSCreateFolderPath(folder)) return Result(err);
  std::string base = OpeningHooks().segmentBaseName();
  if (base.empty()) {
    base = FSRefGetName(DataFileItself(DataFile().segments.back().file));
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    StoreSegmentBaseName(base);
  }
  for (SInt32 i = n; i < n + 10000; ++i) {
    std::string name = base + (i > 1 ? std::to_string(i) : std::string()) + ".Q7S";
    if (OSErr err = FSMakeChildRef(folder, name, path)) return Result(err);
    if (FSRefExists(*path) == fnfErr) return Result(noErr);
  }
  return Result(dupFNErr);
}

bool AddDataSegment() {
  if (!DataFile().open || SInt32(DataFile().segments.size()) >= kMaxSegments) return false;
  FSRef path;
  if (NewSegmentFilePath(SInt32(DataFile().segments.size()), &path) != noErr) return false;
  OSErr err = noErr;
  {
    // The new segment table and the header pointing to it commit with the
    // allocation that takes the table's block, as one step; the new file's
    // own structures are written before that, while nothing names it.
    EngineStep step;
    DataFileWritesJoinStep join;
    err = AddDataSegmentFile(path, 0);
    // The file and its name are durable before the table that names it.
    if (err == noErr) err = FSFlushFork(DataFile().segments.back().openFile);
    if (err == noErr) err = FSSyncParentFolder(path);
  }
  if (err == noErr) err = WaitForDurableCommit(RunningProcessLastCommit());
  if (err != noErr) {
    Alert(180, {3}, FSRefGetColonPath(path));
    LastFileError() = err;
    return false;
  }
  return true;
}

void InstallSegmentGrowth() {
  AllocationHooks().segmentGrowth = []() -> bool {
    // A volume without room takes no new segment either: that is said as
    // what it is, so the operator frees space rather than allows segments.
    const bool volumeFull = AllocationMetAFullVolume();
    if (!volumeFull && OpeningHooks().growByNewSegment()) return AddDataSegment();
    // Every save that needs room now fails with dskFulErr: the operator
    // hears once why, and what to do.
    static bool told = false;
    if (!told) {
      told = true;
      const std::string path =
          DataFile().segments.empty() ? "" : FSRefGetColonPath(DataFile().segments[0].file);
      if (volumeFull)
        platform::Logf(platform::LogLevel::kError,
                       "the disk (volume) holding the data file %s is full: saves fail with "
                       "error %d until space is freed on it",
                       DataFile().segments[0].file.posixPath.c_str(), int(dskFulErr));
      else
        platform::Logf(platform::LogLevel::kError,
                       "the data file %s is full and may not grow by a new segment: saves fail "
                       "with error %d until the database allows new segments or space is freed",
                       path.c_str(), int(dskFulErr));
    }
    return false;
  };
}

// Open forks live in a table indexed by reference number. Numbers are handed
// out round-robin from 1 to 32767 so that a stale number kept by a careless
// caller meets rfNumErr rather than a file opened since.
//
// The writer's exclusive lock is an open-file-description lock (F_OFD_SETLK):
// unlike classic fcntl locks it belongs to the open file, not the process, so
// it also refuses a second writer inside this process and is not dropped when
// some other descriptor of the same file is closed.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Endian.h"
#include "platform/FileCopy.h"
#include "platform/FileNameLookup.h"
#include "platform/SyncWorker.h"

namespace {

struct OpenFork {
  int fd = -1;
  SInt64 mark = 0;
  SInt8 permission = 0;
  bool canWrite = false;
  // Cut off by a simulated power loss: every call but close answers ioErr.
  bool dead = false;
  // A sync of it failed inside FlushVolumes: its owner has not heard yet.
  bool syncErrorUnseen = false;
  UInt64 device = 0;
  UInt64 inode = 0;
  FSRef ref;
};

constexpr SInt32 kMaxRefNum = 32767;

std::vector<OpenFork>& Forks() {
  static std::vector<OpenFork> forks(kMaxRefNum + 1);
  return forks;
}
// The numbers of the forks with a descriptor (fd >= 0), ascending: the calls
// that look for a file among the open forks (a delete, a rename, a flush of
// every volume) walk these rather than all 32,767 numbers, which a server
// that renames and syncs at every step would pay each time.
std::set<SInt16>& OpenRefNums() {
  static std::set<SInt16> open;
  return open;
}
SInt32 gNextRefNum = 1;
SInt32 gOpenCount = 0;

// Fault injection state.
SInt32 gFailCountdown = 0;
SInt32 gFailTimes = 0;
SInt64 gWriteBudget = -1;
// Bytes of growth the volume still has room for (DiskFullAfterBytes); -1: no limit.
SInt64 gDiskRoom = -1;
SInt32 gCrashCountdown = 0;
// EndProcessAfterChanges: the steps left before the end, and the steps made.
SInt32 gChangeCountdown = 0;
SInt64 gChangeCalls = 0;
SInt64 gReadCalls = 0;
SInt64 gWriteCalls = 0;
bool gRefuseWrites = false;
std::string gWriteAccessDenied;  // FSCanWrite refuses this POSIX path
// The folder holding every volume but the start-up one (sim::SetVolumesFolder).
std::string gVolumesFolder = "/Volumes";

// The Finder information attribute as stored: type, creator, flags, then the
// lock and kept-creation bits and the kept creation moment. An attribute
// written before the bits existed is 12 bytes long and reads as unlocked.
constexpr const char* kFinderAttrName = "user.q7.FinderInfo";
constexpr size_t kFinderShortSize = 12;
constexpr size_t kFinderFullSize = 20;
enum : UInt16 { kAttrLocked = 0x0001, kAttrCreationKept = 0x0002 };
struct FinderAttr {
  unsigned char bytes[kFinderFullSize] = {};
  size_t size = 0;  // 0: the item has none
  UInt16 Bits() const { return size >= kFinderShortSize ? platform::ReadBE16(bytes + 10) : 0; }
};

// The attribute of the item at path itself (a link's own), or of the open
// file when fd is not negative.
FinderAttr ReadFinderAttr(const std::string& path, int fd = -1) {
  FinderAttr a;
  const ssize_t n = fd >= 0 ? fgetxattr(fd, kFinderAttrName, a.bytes, sizeof a.bytes)
                            : lgetxattr(path.c_str(), kFinderAttrName, a.bytes, sizeof a.bytes);
  if (n >= ssize_t(kFinderShortSize)) a.size = size_t(n);
  return a;
}

// Stores the attribute whole: the short form while no lock or kept moment
// needs the rest. A file system without user attributes keeps nothing and
// the item itself is fine, so only a missing item is an error.
OSErr WriteFinderAttr(const std::string& path, FinderAttr a) {
  const size_t size = platform::ReadBE16(a.bytes + 10) != 0 ? kFinderFullSize : kFinderShortSize;
  if (lsetxattr(path.c_str(), kFinderAttrName, a.bytes, size, 0) == 0) return noErr;
  if (errno == ENOTSUP || errno == EPERM) return noErr;
  return platform::OSErrFromErrno(errno, true);
}

bool LockedItem(const std::string& path) { return ReadFinderAttr(path).Bits() & kAttrLocked; }

// The calls that change files, while recorded (platform::sim::RecordFileChanges).
struct ChangeRecord {
  bool recording = false;
  std::vector<platform::sim::FileChange> calls;
  // The file the environment named, appended to at each call; -1 when none.
  int fd = -1;
};
ChangeRecord& Changes() {
  static ChangeRecord record;
  return record;
}
std::string AbsolutePosix(const std::string& p);
void NoteChangeCall(const char* call, const std::string& path, const std::string& to = {}) {
  ChangeRecord& r = Changes();
  if (!r.recording && r.fd < 0) return;
  platform::sim::FileChange change{call, AbsolutePosix(path), to.empty() ? to : AbsolutePosix(to)};
  if (r.fd >= 0) {
    std::string line = change.call + "\t" + change.path;
    if (!change.to.empty()) line += "\t" + change.to;
    line += "\n";
    // One write per line on a file opened for appending: lines of a process
    // never interleave, and each is there when the process ends.
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(r.fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
  }
  if (r.recording) r.calls.push_back(std::move(change));
}

OpenFork* ForkOf(SInt16 refNum) {
  if (refNum <= 0) return nullptr;
  OpenFork& f = Forks()[refNum];
  return f.fd >= 0 ? &f : nullptr;
}

// What a call on a reference that names no open fork answers: a fork a
// simulated power loss cut off fails like the disk it stood for.
OSErr NoFork(SInt16 refNum) {
  return refNum > 0 && Forks()[refNum].dead ? OSErr(ioErr) : OSErr(rfNumErr);
}

// ---- What a power loss would undo (platform::sim::TrackUnsyncedChanges).
//
// Files are known by device and inode, so a change follows its file through
// close, rename and delete. Contents are kept in 512-byte sectors, the unit a
// disk writes whole: a sector's bytes as last synced are saved before its
// first unsynced change. A folder's changes are kept in the order they came.

constexpr SInt64 kSectorSize = 512;

struct FileKey {
  UInt64 device = 0;
  UInt64 inode = 0;
  auto operator<=>(const FileKey&) const = default;
};

struct SavedSector {
  std::array<char, kSectorSize> synced{};  // zeros past the synced size
  // A failed sync covered it and nothing rewrote it since: Linux marked the
  // page clean, so no later sync will write it and a power loss loses it.
  bool lost = false;
  // An unsynced shrink dropped it: it comes back whole with the size.
  bool cut = false;
};

struct UnsyncedFile {
  int fd = -1;  // our own descriptor: reaches the file after close, rename and delete
  SInt64 syncedSize = 0;
  std::map<SInt64, SavedSector> sectors;          // by sector number
  std::vector<std::pair<SInt64, SInt64>> writes;  // (offset, length), in order
};

struct FolderChange {
  enum Kind { kCreated, kRemoved, kRenamed } kind = kCreated;
  FileKey folder;    // the folder whose sync makes it durable
  std::string path;  // the entry made, removed, or renamed to
  std::string from;  // kRenamed: the old name
  int fd = -1;       // kRemoved: the file as it was
};

struct UnsyncedState {
  bool tracking = false;
  std::map<FileKey, UnsyncedFile> files;
  std::vector<FolderChange> folderChanges;
  // Sync failures.
  SInt32 syncFailCountdown = 0;
  SInt32 syncFailTimes = 0;
  std::string failingSyncPath;
  SInt64 syncCalls = 0;
  // EndProcessAfterWrites in the power-loss mode.
  bool crashWithPowerLoss = false;
  UInt32 crashSeed = 0;
};

UnsyncedState& Unsynced() {
  static UnsyncedState state;
  return state;
}

void DropUnsyncedState() {
  UnsyncedState& u = Unsynced();
  for (auto& [key, file] : u.files) close(file.fd);
  for (FolderChange& c : u.folderChanges)
    if (c.fd >= 0) close(c.fd);
  u.files.clear();
  u.folderChanges.clear();
}

std::string ParentPosix(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool KeyOfPath(const std::string& path, FileKey* key) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *key = FileKey{UInt64(st.st_dev), UInt64(st.st_ino)};
  return true;
}

void NoteFolderChange(FolderChange change) {
  if (!KeyOfPath(ParentPosix(change.path), &change.folder)) {
    if (change.fd >= 0) close(change.fd);
    return;
  }
  Unsynced().folderChanges.push_back(std::move(change));
}

// The record of a fork's file, made at its first unsynced change, when the
// file's size is still its synced size.
UnsyncedFile* TrackedFile(OpenFork& f) {
  auto [it, fresh] = Unsynced().files.try_emplace(FileKey{f.device, f.inode});
  UnsyncedFile& u = it->second;
  if (fresh) {
    // A fresh open file description: a dup would share, and so keep, the
    // fork's exclusive lock after the fork is closed.
    const std::string self = "/proc/self/fd/" + std::to_string(f.fd);
    u.fd = open(self.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st;
    u.syncedSize = u.fd >= 0 && fstat(u.fd, &st) == 0 ? st.st_size : 0;
    if (u.fd < 0) {
      Unsynced().files.erase(it);
      return nullptr;
    }
  }
  return &u;
}

// Saves the synced bytes of the sectors [from, to) touches; a write makes a
// lost or cut sector dirty again, so a later sync writes it.
void SaveSectors(UnsyncedFile& u, SInt64 from, SInt64 to, bool cut) {
  if (to <= from) return;
  for (SInt64 s = from / kSectorSize; s <= (to - 1) / kSectorSize; ++s) {
    auto [it, fresh] = u.sectors.try_emplace(s);
    SavedSector& sector = it->second;
    if (fresh) {
      const SInt64 at = s * kSectorSize;
      const SInt64 want = std::clamp<SInt64>(u.syncedSize - at, 0, kSectorSize);
      SInt64 got = 0;
      while (got < want) {
        ssize_t n = pread(u.fd, sector.synced.data() + got, size_t(want - got), at + got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
      }
    }
    if (cut) {
      sector.cut = true;
    } else {
      sector.lost = false;
      sector.cut = false;
    }
  }
}

void NoteWrite(OpenFork& f, SInt64 offset, SInt32 count) {
  if (count <= 0) return;
  if (UnsyncedFile* u = TrackedFile(f)) SaveSectors(*u, offset, offset + count, false);
}

void NoteWritten(OpenFork& f, SInt64 offset, SInt32 count) {
  if (count <= 0) return;
  auto it = Unsynced().files.find(FileKey{f.device, f.inode});
  if (it != Unsynced().files.end()) it->second.writes.emplace_back(offset, count);
}

void NoteSizeChange(OpenFork& f, SInt64 newSize) {
  UnsyncedFile* u = TrackedFile(f);
  if (!u) return;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return;
  if (newSize < st.st_size)
    SaveSectors(*u, newSize, std::min<SInt64>(st.st_size, u->syncedSize), true);
}

// The result of one sync of a file: what it covered is durable, or, when it
// failed, lost for good unless written again.
void NoteFileSync(FileKey key, bool ok) {
  UnsyncedState& state = Unsynced();
  auto it = state.files.find(key);
  if (it == state.files.end()) return;
  UnsyncedFile& u = it->second;
  u.writes.clear();
  if (!ok) {
    for (auto& [n, sector] : u.sectors) sector.lost = true;
    return;
  }
  struct stat st;
  if (fstat(u.fd, &st) == 0) u.syncedSize = st.st_size;
  std::erase_if(u.sectors, [](const auto& entry) { return !entry.second.lost; });
  if (u.sectors.empty()) {
    close(u.fd);
    state.files.erase(it);
  }
}

void NoteFolderSync(FileKey folder) {
  std::erase_if(Unsynced().folderChanges, [&](const FolderChange& c) {
    if (c.folder != folder) return false;
    if (c.fd >= 0) close(c.fd);
    return true;
  });
}

// True when the injected sync failure hits this sync of `posixPath`.
bool InjectedSyncFailure(const std::string& posixPath) {
  UnsyncedState& u = Unsynced();
  ++u.syncCalls;
  if (!u.failingSyncPath.empty() && u.failingSyncPath == posixPath) return true;
  if (u.syncFailCountdown > 0 && --u.syncFailCountdown == 0) {
    if (--u.syncFailTimes > 0) u.syncFailCountdown = 1;
    return true;
  }
  return false;
}

// One sync of a fork's file (fsync or fdatasync), as FSFlushFork,
// FSFlushForkData and FlushVolumes do it.
// A call that changed a file or a folder, or made one durable, succeeded:
// a step of EndProcessAfterChanges.
void ChangeStepMade();

OSErr SyncFork(OpenFork& f, bool dataOnly) {
  const bool tracking = Unsynced().tracking;
  OSErr err = noErr;
  if (InjectedSyncFailure(f.ref.posixPath))
    err = ioErr;
  else if ((dataOnly ? fdatasync(f.fd) : fsync(f.fd)) != 0)
    err = platform::OSErrFromErrno(errno, true);
  if (tracking) NoteFileSync(FileKey{f.device, f.inode}, err == noErr);
  if (err == noErr) ChangeStepMade();
  return err;
}

// The fork's own sync: a failure that FlushVolumes met on it is the owner's
// to hear too, since the kernel reports it once and the data is gone.
OSErr SyncForkForOwner(OpenFork& f, bool dataOnly) {
  OSErr err = SyncFork(f, dataOnly);
  if (f.syncErrorUnseen) {
    f.syncErrorUnseen = false;
    if (err == noErr) err = ioErr;
  }
  return err;
}

// A small seeded generator (splitmix64): the same seed undoes the same way.
struct PowerLossRandom {
  UInt64 state;
  UInt64 Next() {
    UInt64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

void WriteAll(int fd, const char* p, SInt64 count, SInt64 offset) {
  while (count > 0) {
    ssize_t n = pwrite(fd, p, size_t(count), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    count -= n;
    offset += n;
  }
}

// Puts a file back as a power cut would leave it: the synced size, and for
// each unsynced write the synced bytes, the new ones, or a mix by sector.
void RevertFile(UnsyncedFile& u, PowerLossRandom& random) {
  std::map<SInt64, bool> keepNew;  // by sector
  for (const auto& [offset, length] : u.writes) {
    const UInt64 fate = random.Next() % 3;  // 0 synced bytes, 1 new bytes, 2 torn
    for (SInt64 s = offset / kSectorSize; s <= (offset + length - 1) / kSectorSize; ++s)
      keepNew[s] = fate == 1 || (fate == 2 && (random.Next() & 1));
  }
  if (ftruncate(u.fd, u.syncedSize) != 0) return;
  for (const auto& [s, sector] : u.sectors) {
    auto fate = keepNew.find(s);
    const bool isNew = fate != keepNew.end() && fate->second && !sector.lost && !sector.cut;
    const SInt64 at = s * kSectorSize;
    if (isNew || at >= u.syncedSize) continue;
    WriteAll(u.fd, sector.synced.data(), std::min<SInt64>(kSectorSize, u.syncedSize - at), at);
  }
}

// Makes a removed file again at its old name from the descriptor kept of it.
void RestoreRemovedFile(const FolderChange& c) {
  struct stat st;
  if (lstat(c.path.c_str(), &st) == 0 || fstat(c.fd, &st) != 0) return;
  const int out = open(c.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) return;
  std::vector<char> buffer(1 << 16);
  SInt64 at = 0;
  while (true) {
    ssize_t n = pread(c.fd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    WriteAll(out, buffer.data(), n, at);
    at += n;
  }
  char info[64];
  const ssize_t infoSize = fgetxattr(c.fd, "user.q7.FinderInfo", info, sizeof info);
  // Without user attributes the restored file keeps its bytes only, as the
  // removed one did.
  if (infoSize > 0) fsetxattr(out, "user.q7.FinderInfo", info, size_t(infoSize), 0);
  close(out);
}

void UndoFolderChange(const FolderChange& c) {
  struct stat st;
  switch (c.kind) {
    case FolderChange::kCreated:
      if (lstat(c.path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(c.path.c_str());
      break;
    case FolderChange::kRemoved: RestoreRemovedFile(c); break;
    case FolderChange::kRenamed:
      if (lstat(c.path.c_str(), &st) == 0 && lstat(c.from.c_str(), &st) != 0)
        rename(c.path.c_str(), c.from.c_str());
      break;
  }
}

void PowerLoss(UInt32 seed) {
  UnsyncedState& state = Unsynced();
  PowerLossRandom random{seed};
  for (auto& [key, file] : state.files) RevertFile(file, random);
  for (auto c = state.folderChanges.rbegin(); c != state.folderChanges.rend(); ++c)
    UndoFolderChange(*c);
  DropUnsyncedState();
}

// True when the injected failure hits this call.
bool InjectedFailure() {
  if (gFailCountdown > 0 && --gFailCountdown == 0) {
    if (--gFailTimes > 0) gFailCountdown = 1;
    return true;
  }
  return false;
}

bool ValidComponent(std::string_view c) {
  return !c.empty() && c != "." && c != ".." && c.size() <= 255;
}

// A colon component as a POSIX name: '/' cannot stand in a POSIX name.
std::string PosixName(std::string_view c) {
  std::string s(c);
  for (char& ch : s)
    if (ch == '/') ch = ':';
  return s;
}

std::string ColonName(std::string_view c) {
  std::string s(c);
  for (char& ch : s)
    if (ch == ':') ch = '/';
  return s;
}

std::string AbsolutePosix(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char buf[PATH_MAX];
  std::string cwd = getcwd(buf, sizeof buf) ? buf : ".";
  if (cwd == "/") return "/" + p;
  return p.empty() ? cwd : cwd + "/" + p;
}

OSErr ReadAt(OpenFork& f, SInt64 offset, SInt32 count, void* buffer, SInt32* actual) {
  ++gReadCalls;
  *actual = 0;
  if (InjectedFailure()) return ioErr;
  char* p = static_cast<char*>(buffer);
  SInt32 done = 0;
  while (done < count) {
    ssize_t n = pread(f.fd, p + done, size_t(count - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *actual = done;
      return platform::OSErrFromErrno(errno);
    }
    if (n == 0) break;
    done += SInt32(n);
  }
  *actual = done;
  f.mark = offset + done;
  return done < count ? eofErr : noErr;
}

OSErr WriteAt(OpenFork& f, SInt64 offset, SInt32 count, const void* buffer, SInt32* actual) {
  ++gWriteCalls;
  NoteChangeCall("write", f.ref.posixPath);
  *actual = 0;
  if (!f.canWrite) return wrPermErr;
  if (InjectedFailure()) return ioErr;
  SInt32 allowed = count;
  OSErr shortErr = noErr;  // what a write cut short by a hook answers
  if (gWriteBudget >= 0 && gWriteBudget < count) {
    allowed = SInt32(gWriteBudget);
    shortErr = ioErr;
  }
  // A full volume takes what lies inside the file and what the room holds;
  // a hole left before the bytes takes room too.
  SInt64 sizeBefore = 0;
  if (gDiskRoom >= 0) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return platform::OSErrFromErrno(errno, true);
    sizeBefore = st.st_size;
    const SInt64 fits = std::clamp<SInt64>(sizeBefore + gDiskRoom - offset, 0, count);
    if (fits < allowed) {
      allowed = SInt32(fits);
      shortErr = dskFulErr;
    }
  }
  const bool tracking = Unsynced().tracking;
  if (tracking) NoteWrite(f, offset, allowed);
  const char* p = static_cast<const char*>(buffer);
  SInt32 done = 0;
  while (done < allowed) {
    ssize_t n = pwrite(f.fd, p + done, size_t(allowed - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      *actual = done;
      f.mark = offset + done;
      if (gWriteBudget >= 0) gWriteBudget -= done;
      if (gDiskRoom >= 0 && done > 0) gDiskRoom -= std::max<SInt64>(0, offset + done - sizeBefore);
      if (tracking) NoteWritten(f, offset, done);
      return platform::OSErrFromErrno(error, true);
    }
    done += SInt32(n);
  }
  *actual = done;
  f.mark = offset + done;
  if (tracking) NoteWritten(f, offset, done);
  if (gWriteBudget >= 0) gWriteBudget -= done;
  // Nothing written leaves the file as it was, a hole included.
  if (gDiskRoom >= 0 && done > 0) gDiskRoom -= std::max<SInt64>(0, offset + done - sizeBefore);
  if (done < count) return shortErr;
  if (gCrashCountdown > 0 && --gCrashCountdown == 0) {
    if (Unsynced().crashWithPowerLoss) PowerLoss(Unsynced().crashSeed);
    _exit(77);
  }
  ChangeStepMade();
  return noErr;
}

void ChangeStepMade() {
  ++gChangeCalls;
  if (gChangeCountdown > 0 && --gChangeCountdown == 0) {
    if (Unsynced().crashWithPowerLoss) PowerLoss(Unsynced().crashSeed);
    _exit(77);
  }
}

OSErr Position(OpenFork& f, UInt16 posMode, SInt64 offset, SInt64* result) {
  SInt64 base = 0;
  switch (posMode & 3) {
    case fsAtMark: *result = f.mark; return noErr;
    case fsFromStart: base = 0; break;
    case fsFromMark: base = f.mark; break;
    case fsFromLEOF: {
      struct stat st;
      if (fstat(f.fd, &st) != 0) return platform::OSErrFromErrno(errno);
      base = st.st_size;
      break;
    }
  }
  *result = base + offset;
  return *result < 0 ? posErr : noErr;
}

}  // namespace

OSErr platform::OSErrFromErrno(int error, bool writing) {
  switch (error) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EEXIST: return dupFNErr;
    case EACCES:
    case EPERM: return writing ? wrPermErr : permErr;
    case EROFS: return wPrErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dskFulErr;
    case ENAMETOOLONG: return bdNamErr;
    case EMFILE:
    case ENFILE: return tmfoErr;
    case EBUSY:
    case ETXTBSY: return fBsyErr;
    case EAGAIN: return opWrErr;
    case EISDIR: return fnfErr;
    case ENOTEMPTY: return fBsyErr;
    case EINVAL: return paramErr;
    default: return ioErr;
  }
}

OSErr FSMakeRefFromColonPath(std::string_view colonPath, FSRef* ref) {
  if (colonPath.empty()) return bdNamErr;
  // The start-up volume's name alone stands for its root.
  if (colonPath == platform::kStartupVolumeName) {
    ref->posixPath = "/";
    return noErr;
  }
  bool relative = colonPath.find(':') == std::string_view::npos || colonPath[0] == ':';
  std::string_view rest = colonPath[0] == ':' ? colonPath.substr(1) : colonPath;
  if (!rest.empty() && rest.back() == ':') rest.remove_suffix(1);  // a folder's trailing colon
  std::string posix;
  if (!relative) {
    // The first component names the volume: the start-up volume is the POSIX
    // root, every other one is mounted under /Volumes.
    const size_t colon = rest.find(':');
    const std::string_view volume = rest.substr(0, colon);
    if (!ValidComponent(volume)) return bdNamErr;
    posix = volume == platform::kStartupVolumeName ? "/" : gVolumesFolder + "/" + PosixName(volume);
    if (colon == std::string_view::npos) {
      ref->posixPath = posix;
      return noErr;
    }
    rest = rest.substr(colon + 1);
    if (posix.back() != '/') posix += '/';
  }
  bool first = true;
  while (true) {
    size_t colon = rest.find(':');
    std::string_view comp = rest.substr(0, colon);
    if (rest.empty() && relative && first) break;  // ":" alone: the working folder
    if (!ValidComponent(comp)) return bdNamErr;
    if (!first) posix += '/';
    posix += PosixName(comp);
    first = false;
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  std::string path = AbsolutePosix(posix);
  if (OSErr err = platform::LookUpPath(&path)) return err;
  ref->posixPath = std::move(path);
  return noErr;
}

std::string FSRefGetColonPath(const FSRef& ref) {
  return platform::ColonPathFromPosix(ref.posixPath);
}

std::string platform::ColonPathFromPosix(std::string_view posixPath) {
  std::string abs = AbsolutePosix(std::string(posixPath));
  std::vector<std::string_view> comps;
  for (size_t i = 1; i <= abs.size();) {
    size_t slash = abs.find('/', i);
    if (slash == std::string::npos) slash = abs.size();
    if (slash > i) comps.emplace_back(abs.data() + i, slash - i);
    i = slash + 1;
  }
  // /Volumes/<name>/... is the volume <name>, unless that name is the start-up
  // volume's own, which the colon form could not tell from the root.
  std::vector<std::string_view> volumes;
  for (size_t i = 1; i <= gVolumesFolder.size();) {
    size_t slash = gVolumesFolder.find('/', i);
    if (slash == std::string::npos) slash = gVolumesFolder.size();
    if (slash > i) volumes.emplace_back(gVolumesFolder.data() + i, slash - i);
    i = slash + 1;
  }
  std::string out;
  size_t from = 0;
  const size_t at = volumes.size();
  if (comps.size() >= at + 1 && std::equal(volumes.begin(), volumes.end(), comps.begin()) &&
      ColonName(comps[at]) != kStartupVolumeName) {
    out = ColonName(comps[at]);
    from = at + 1;
  } else {
    out = kStartupVolumeName;
  }
  for (size_t i = from; i < comps.size(); ++i) {
    out += ':';
    out += ColonName(comps[i]);
  }
  return out;
}

std::string FSRefGetName(const FSRef& ref) {
  size_t slash = ref.posixPath.rfind('/');
  return ColonName(slash == std::string::npos ? ref.posixPath : ref.posixPath.substr(slash + 1));
}

namespace {

// How the components of `prefix` stand to those of `path` (both absolute
// POSIX paths; empty components, as of "//" or a trailing "/", are none):
// 0 no prefix, 1 the same components, 2 a prefix with more behind it.
int PosixComponentPrefix(std::string_view prefix, std::string_view path) {
  size_t i = 0, j = 0;
  const auto next = [](std::string_view text, size_t* at) {
    while (*at < text.size() && text[*at] == '/') ++*at;
    const size_t start = *at;
    while (*at < text.size() && text[*at] != '/') ++*at;
    return text.substr(start, *at - start);
  };
  for (;;) {
    const std::string_view want = next(prefix, &i);
    const std::string_view have = next(path, &j);
    if (want.empty()) return have.empty() ? 1 : 2;
    if (want != have) return 0;
  }
}

}  // namespace

bool FSRefIsInside(const FSRef& item, const FSRef& folder) {
  std::string itemAbsolute, folderAbsolute;  // only for a relative path
  std::string_view itemPath = item.posixPath, folderPath = folder.posixPath;
  if (itemPath.empty() || itemPath[0] != '/')
    itemPath = itemAbsolute = AbsolutePosix(item.posixPath);
  if (folderPath.empty() || folderPath[0] != '/')
    folderPath = folderAbsolute = AbsolutePosix(folder.posixPath);
  // Below the volumes folder the colon form starts at the volume's name
  // (ColonPathFromPosix), which a comparison of components would not see:
  // such paths are compared as colon paths.
  if (PosixComponentPrefix(gVolumesFolder, itemPath) != 0 ||
      PosixComponentPrefix(gVolumesFolder, folderPath) != 0) {
    const std::string inner = platform::ColonPathFromPosix(itemPath);
    std::string outer = platform::ColonPathFromPosix(folderPath);
    if (outer.empty() || outer.back() != ':') outer += ':';
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
  }
  // Elsewhere every component becomes one colon component by itself (a ':'
  // shown as '/', which no POSIX name holds), behind the start-up volume.
  return PosixComponentPrefix(folderPath, itemPath) == 2;
}

OSErr FSGetParentRef(const FSRef& ref, FSRef* parent) {
  size_t slash = ref.posixPath.rfind('/');
  if (slash == std::string::npos || ref.posixPath == "/") return fnfErr;
  parent->posixPath = slash == 0 ? "/" : ref.posixPath.substr(0, slash);
  return noErr;
}

OSErr FSMakeChildRef(const FSRef& folder, std::string_view name, FSRef* child) {
  if (!ValidComponent(name) || name.find(':') != std::string_view::npos) return bdNamErr;
  std::string found;
  if (OSErr err = platform::LookUpName(folder.posixPath, PosixName(name), &found)) return err;
  std::string base = folder.posixPath;
  if (base.empty() || base.back() != '/') base += '/';
  child->posixPath = base + found;
  return noErr;
}

OSErr FSRefExists(const FSRef& ref, bool* isFolder) {
  struct stat st;
  // A link whose target is gone is still an item (an alias to resolve or delete).
  if (stat(ref.posixPath.c_str(), &st) != 0 && lstat(ref.posixPath.c_str(), &st) != 0)
    return platform::OSErrFromErrno(errno);
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return noErr;
}

bool FSRefIsSpecialFile(const FSRef& ref) {
  struct stat st;
  return stat(ref.posixPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

OSErr FSGetFolderItem(const FSRef& folder, SInt32 index, FSRef* item) {
  DIR* dir = opendir(folder.posixPath.c_str());
  if (!dir)
    return errno == ENOENT || errno == ENOTDIR ? OSErr(dirNFErr) : platform::OSErrFromErrno(errno);
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  if (index < 1 || size_t(index) > names.size()) return fnfErr;
  std::sort(names.begin(), names.end());
  item->posixPath = folder.posixPath + "/" + names[size_t(index - 1)];
  return noErr;
}

OSErr FSCreateFile(const FSRef& ref, OSType creator, OSType fileType) {
  NoteChangeCall("create", ref.posixPath);
  int fd = open(ref.posixPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ENOENT ? OSErr(dirNFErr) : platform::OSErrFromErrno(errno, true);
  close(fd);
  if (Unsynced().tracking) NoteFolderChange({FolderChange::kCreated, {}, ref.posixPath, {}, -1});
  ChangeStepMade();
  if (creator || fileType) return FSSetFinderInfo(ref, fileType, creator, 0);
  return noErr;
}

OSErr FSCreateReplacementFile(const FSRef& original, const FSRef& ref) {
  FSRef target;
  if (OSErr err = FSItemBehindLink(original, &target)) return err;
  struct stat model;
  if (stat(target.posixPath.c_str(), &model) != 0) return platform::OSErrFromErrno(errno);
  FSCatalogInfo info;
  if (OSErr err = FSGetCatalogInfo(target, &info)) return err;
  if (unlink(ref.posixPath.c_str()) != 0 && errno != ENOENT)
    return platform::OSErrFromErrno(errno, true);
  // Owner-only until it has the target's owner and mode, so that no one
  // else ever reaches the bytes being written.
  const int fd = open(ref.posixPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ENOENT ? OSErr(dirNFErr) : platform::OSErrFromErrno(errno, true);
  // The owner only root (or the owner itself) may give; the group any of
  // the process's groups. What cannot be kept stays the process's own.
  if (fchown(fd, model.st_uid, model.st_gid) != 0)
    IgnoreStatus(fchown(fd, uid_t(-1), model.st_gid),
                 "a group the process is not in stays its own");
  // After the owner, whose change clears the set-id bits.
  const int moded = fchmod(fd, model.st_mode & 07777);
  const int error = errno;
  close(fd);
  if (Unsynced().tracking) NoteFolderChange({FolderChange::kCreated, {}, ref.posixPath, {}, -1});
  if (moded != 0) return platform::OSErrFromErrno(error, true);
  if (info.fileCreator || info.fileType)
    return FSSetFinderInfo(ref, info.fileType, info.fileCreator, 0);
  return noErr;
}

OSErr FSItemBehindLink(const FSRef& ref, FSRef* item) {
  if (!FSIsAliasFile(ref)) {
    *item = ref;
    return noErr;
  }
  return FSResolveAliasFile(ref, item, nullptr);
}

OSErr FSCreateFolderPath(const FSRef& ref) {
  const std::string& p = ref.posixPath;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      struct stat st;
      if (lstat(part.c_str(), &st) == 0) continue;
      NoteChangeCall("create", part);
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        return platform::OSErrFromErrno(errno, true);
    }
  }
  return noErr;
}

OSErr FSDeleteObject(const FSRef& ref) {
  for (const SInt16 i : OpenRefNums())
    if (Forks()[i].ref == ref) return fBsyErr;
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  if (LockedItem(ref.posixPath)) return fLckdErr;
  NoteChangeCall("delete", ref.posixPath);
  // A power loss before the folder's sync brings a removed file back: keep it.
  const int kept = Unsynced().tracking && S_ISREG(st.st_mode)
                       ? open(ref.posixPath.c_str(), O_RDONLY | O_CLOEXEC)
                       : -1;
  int rc = S_ISDIR(st.st_mode) ? rmdir(ref.posixPath.c_str()) : unlink(ref.posixPath.c_str());
  if (rc != 0) {
    const int error = errno;
    if (kept >= 0) close(kept);
    return platform::OSErrFromErrno(error, true);
  }
  if (kept >= 0) NoteFolderChange({FolderChange::kRemoved, {}, ref.posixPath, {}, kept});
  if (gDiskRoom >= 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) gDiskRoom += st.st_size;
  ChangeStepMade();
  return noErr;
}

namespace {

// The components of item's path below folder; false when it does not lie
// below it.
bool ComponentsBeneath(const FSRef& folder, const FSRef& item, std::vector<std::string>* parts) {
  const std::string& base = folder.posixPath;
  const std::string& path = item.posixPath;
  if (base.empty() || path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
      path[base.size()] != '/')
    return false;
  size_t at = base.size() + 1;
  while (at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, slash - at);
    if (part.empty() || part == "." || part == "..") return false;
    parts->push_back(part);
    at = slash + 1;
  }
  return !parts->empty();
}

// Opens item below folder one step at a time, no step through a symbolic
// link (the openat walk with O_NOFOLLOW); the last step with `flags`. -1
// with errno set: ELOOP for a link, EXDEV for an item not below the folder.
int OpenBeneath(const FSRef& folder, const FSRef& item, int flags) {
  std::vector<std::string> parts;
  if (!ComponentsBeneath(folder, item, &parts)) {
    errno = EXDEV;
    return -1;
  }
  int dir = open(folder.posixPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; dir >= 0 && i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const int next = openat(
        dir, parts[i].c_str(),
        last ? flags | O_NOFOLLOW | O_CLOEXEC : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    close(dir);
    errno = saved;
    dir = next;
  }
  // A link as the last step opened with O_NOFOLLOW fails with ELOOP; one
  // as a folder step fails with ENOTDIR.
  if (dir < 0 && errno == ENOTDIR) errno = ELOOP;
  return dir;
}

OSErr OpenForkBy(const FSRef& ref, SInt8 permission, SInt16* refNum, const FSRef* beneath) {
  *refNum = 0;
  if (gOpenCount >= kMaxRefNum) return tmfoErr;
  bool wantWrite = permission != fsRdPerm;
  bool exclusive = permission == fsWrPerm || permission == fsRdWrPerm || permission == fsCurPerm;
  if (wantWrite && gRefuseWrites) {
    if (permission != fsCurPerm) return wrPermErr;
    wantWrite = exclusive = false;
  }
  auto openAs = [&](int flags) {
    return beneath != nullptr ? OpenBeneath(*beneath, ref, flags)
                              : open(ref.posixPath.c_str(), flags | O_CLOEXEC);
  };
  int fd = openAs(wantWrite ? O_RDWR : O_RDONLY);
  if (fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EROFS)) {
    wantWrite = exclusive = false;
    fd = openAs(O_RDONLY);
  }
  if (fd < 0 && (errno == ELOOP || errno == EXDEV)) return bdNamErr;
  if (fd < 0) return platform::OSErrFromErrno(errno, wantWrite);
  struct stat st = {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return fnfErr;
  }
  if (wantWrite && (ReadFinderAttr(ref.posixPath, fd).Bits() & kAttrLocked)) {
    close(fd);
    // As on a write-protected file, the current permission settles for reading.
    if (permission == fsCurPerm) return OpenForkBy(ref, fsRdPerm, refNum, beneath);
    return fLckdErr;
  }
  if (exclusive) {
    struct flock lk = {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lk) != 0) {
      int e = errno;
      close(fd);
      if (permission == fsCurPerm && (e == EAGAIN || e == EACCES)) {
        // Another writer has it: the toolbox gave read access instead.
        return OpenForkBy(ref, fsRdPerm, refNum, beneath);
      }
      return e == EAGAIN || e == EACCES ? OSErr(opWrErr) : platform::OSErrFromErrno(e);
    }
  }
  // A fork cut off by a power loss keeps its number until its owner closes it.
  while (Forks()[gNextRefNum].fd >= 0 || Forks()[gNextRefNum].dead)
    gNextRefNum = gNextRefNum % kMaxRefNum + 1;
  OpenFork& f = Forks()[gNextRefNum];
  f.fd = fd;
  f.device = UInt64(st.st_dev);
  f.inode = UInt64(st.st_ino);
  f.syncErrorUnseen = false;
  f.mark = 0;
  f.permission = permission;
  f.canWrite = wantWrite;
  f.ref = ref;
  *refNum = SInt16(gNextRefNum);
  OpenRefNums().insert(*refNum);
  gNextRefNum = gNextRefNum % kMaxRefNum + 1;
  ++gOpenCount;
  return noErr;
}

}  // namespace

OSErr FSOpenFork(const FSRef& ref, SInt8 permission, SInt16* refNum) {
  return OpenForkBy(ref, permission, refNum, nullptr);
}

OSErr FSOpenForkBeneath(const FSRef& folder, const FSRef& ref, SInt8 permission, SInt16* refNum) {
  return OpenForkBy(ref, permission, refNum, &folder);
}

OSErr FSCheckFolderBeneath(const FSRef& folder, const FSRef& item) {
  if (item == folder) return noErr;
  const int fd = OpenBeneath(folder, item, O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return errno == ELOOP || errno == EXDEV ? OSErr(bdNamErr) : platform::OSErrFromErrno(errno);
  close(fd);
  return noErr;
}

bool FSIsOpenForkFile(const FSRef& ref) {
  struct stat st = {};
  if (stat(ref.posixPath.c_str(), &st) != 0) return false;
  for (const SInt16 n : OpenRefNums()) {
    const OpenFork& f = Forks()[n];
    if (f.device == UInt64(st.st_dev) && f.inode == UInt64(st.st_ino)) return true;
  }
  return false;
}

OSErr FSCloseFork(SInt16 refNum) {
  if (refNum > 0 && Forks()[refNum].dead) {
    Forks()[refNum].dead = false;
    --gOpenCount;
    return noErr;
  }
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  int rc = close(f->fd);
  f->fd = -1;
  f->ref = FSRef{};
  OpenRefNums().erase(refNum);
  --gOpenCount;
  return rc == 0 ? OSErr(noErr) : platform::OSErrFromErrno(errno);
}

OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (*count < 0) return paramErr;
  return ReadAt(*f, f->mark, *count, buffer, count);
}

OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (*count < 0) return paramErr;
  return WriteAt(*f, f->mark, *count, buffer, count);
}

OSErr FSSetForkPosition(SInt16 refNum, UInt16 posMode, SInt64 offset) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  SInt64 target = 0;
  if (OSErr err = Position(*f, posMode, offset, &target)) return err;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return platform::OSErrFromErrno(errno);
  if (target > st.st_size) {
    f->mark = st.st_size;
    return eofErr;
  }
  f->mark = target;
  return noErr;
}

OSErr SetFPos(SInt16 refNum, UInt16 posMode, SInt32 offset) {
  return FSSetForkPosition(refNum, posMode, offset);
}

OSErr FSGetForkPosition(SInt16 refNum, SInt64* position) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  *position = f->mark;
  return noErr;
}

OSErr GetFPos(SInt16 refNum, SInt32* position) {
  SInt64 p = 0;
  OSErr err = FSGetForkPosition(refNum, &p);
  *position = p > INT32_MAX ? INT32_MAX : SInt32(p);
  return err;
}

OSErr FSGetForkSize(SInt16 refNum, SInt64* size) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return platform::OSErrFromErrno(errno);
  *size = st.st_size;
  return noErr;
}

OSErr GetEOF(SInt16 refNum, SInt32* logicalEOF) {
  SInt64 s = 0;
  OSErr err = FSGetForkSize(refNum, &s);
  *logicalEOF = s > INT32_MAX ? INT32_MAX : SInt32(s);
  return err;
}

OSErr FSSetForkSize(SInt16 refNum, UInt16 posMode, SInt64 size) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  NoteChangeCall("size", f->ref.posixPath);
  if (!f->canWrite) return wrPermErr;
  SInt64 target = 0;
  if (OSErr err = Position(*f, posMode, size, &target)) return err;
  if (InjectedFailure()) return ioErr;
  SInt64 sizeBefore = 0;
  if (gDiskRoom >= 0) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return platform::OSErrFromErrno(errno);
    sizeBefore = st.st_size;
    if (target - sizeBefore > gDiskRoom) return dskFulErr;
  }
  if (Unsynced().tracking) NoteSizeChange(*f, target);
  if (ftruncate(f->fd, target) != 0) return platform::OSErrFromErrno(errno, true);
  if (gDiskRoom >= 0) gDiskRoom -= target - sizeBefore;  // a cut gives its bytes back
  if (f->mark > target) f->mark = target;
  ChangeStepMade();
  return noErr;
}

OSErr FSExtendFork(SInt16 refNum, SInt64 size) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  NoteChangeCall("size", f->ref.posixPath);
  if (!f->canWrite) return wrPermErr;
  if (size < 0) return paramErr;
  if (InjectedFailure()) return ioErr;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return platform::OSErrFromErrno(errno);
  if (size <= st.st_size) return noErr;
  if (gDiskRoom >= 0 && size - st.st_size > gDiskRoom) return dskFulErr;
  if (Unsynced().tracking) NoteSizeChange(*f, size);
  int rc;
  do rc = fallocate(f->fd, 0, st.st_size, size - st.st_size);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno != EOPNOTSUPP) return platform::OSErrFromErrno(errno, true);
  if (rc != 0 && ftruncate(f->fd, size) != 0) return platform::OSErrFromErrno(errno, true);
  if (gDiskRoom >= 0) gDiskRoom -= size - st.st_size;
  ChangeStepMade();
  return noErr;
}

OSErr SetEOF(SInt16 refNum, SInt32 logicalEOF) {
  return FSSetForkSize(refNum, fsFromStart, logicalEOF);
}

OSErr FSReadFork(SInt16 refNum, UInt16 posMode, SInt64 offset, SInt32 requestCount, void* buffer,
                 SInt32* actualCount) {
  SInt32 ignored;
  SInt32* actual = actualCount ? actualCount : &ignored;
  *actual = 0;
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (requestCount < 0) return paramErr;
  SInt64 at = 0;
  if (OSErr err = Position(*f, posMode, offset, &at)) return err;
  return ReadAt(*f, at, requestCount, buffer, actual);
}

OSErr FSWriteFork(SInt16 refNum, UInt16 posMode, SInt64 offset, SInt32 requestCount,
                  const void* buffer, SInt32* actualCount) {
  SInt32 ignored;
  SInt32* actual = actualCount ? actualCount : &ignored;
  *actual = 0;
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (requestCount < 0) return paramErr;
  SInt64 at = 0;
  if (OSErr err = Position(*f, posMode, offset, &at)) return err;
  return WriteAt(*f, at, requestCount, buffer, actual);
}

namespace {

// Whether a test armed a hook that must see every byte a copy writes.
bool FileHooksArmed() {
  return gFailCountdown > 0 || gWriteBudget >= 0 || gDiskRoom >= 0 || gCrashCountdown > 0 ||
         gChangeCountdown > 0 || gRefuseWrites || Unsynced().tracking || Changes().recording;
}

// The copy through the ordinary fork calls, piece by piece.
OSErr CopyByForkWrites(int from, SInt64 size, const FSRef& copy) {
  constexpr SInt32 kPiece = 1 << 20;
  if (OSErr err = FSCreateFile(copy, 0, 0)) return err;
  SInt16 refNum = 0;
  OSErr err = FSOpenFork(copy, fsWrPerm, &refNum);
  std::vector<char> buffer(size_t(std::min<SInt64>(std::max<SInt64>(size, 1), kPiece)));
  for (SInt64 at = 0; err == noErr && at < size;) {
    const SInt32 want = SInt32(std::min<SInt64>(size - at, kPiece));
    ++gReadCalls;
    const ssize_t got = pread(from, buffer.data(), size_t(want), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) err = platform::OSErrFromErrno(errno);
    if (got == 0) err = eofErr;
    if (err) break;
    SInt32 written = 0;
    err = FSWriteFork(refNum, fsFromStart, at, SInt32(got), buffer.data(), &written);
    at += got;
  }
  if (refNum != 0) {
    const OSErr closed = FSCloseFork(refNum);
    if (!err) err = closed;
  }
  return err;
}

// The copy in the kernel: a reflink, else copy_file_range, else read and
// write. 1 (not an OSErr) when neither kernel way applies.
OSErr CopyInKernel(int from, SInt64 size, int to) {
  if (ioctl(to, FICLONE, from) == 0) return noErr;
  loff_t in = 0, out = 0;
  bool kernelCopies = true;
  std::vector<char> buffer;
  while (in < size) {
    if (kernelCopies) {
      const ssize_t n = copy_file_range(from, &in, to, &out, size_t(size - in), 0);
      if (n > 0) continue;
      if (n == 0) return eofErr;
      if (errno == EINTR) continue;
      // Across file systems on older kernels, or file systems that take no
      // part: the bytes pass through here instead.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return platform::OSErrFromErrno(errno, true);
      kernelCopies = false;
      buffer.resize(size_t(1) << 20);
    }
    const ssize_t got = pread(from, buffer.data(), buffer.size(), in);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return platform::OSErrFromErrno(errno);
    if (got == 0) return eofErr;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(to, buffer.data() + done, size_t(got - done), out + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return platform::OSErrFromErrno(put < 0 ? errno : ENOSPC, true);
      done += put;
    }
    in += got;
    out += got;
  }
  return noErr;
}

}  // namespace

OSErr FSCopyFileData(const FSRef& source, const FSRef& copy, SInt64* bytes) {
  *bytes = 0;
  const int from = open(source.posixPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return platform::OSErrFromErrno(errno);
  struct stat st;
  if (fstat(from, &st) != 0) {
    const int error = errno;
    close(from);
    return platform::OSErrFromErrno(error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(from);
    return fnfErr;
  }
  const SInt64 size = st.st_size;
  OSErr err = noErr;
  if (FileHooksArmed()) {
    err = CopyByForkWrites(from, size, copy);
    if (err && err != dupFNErr && err != dirNFErr)
      IgnoreError(FSDeleteObject(copy), "the copy's own failure is the answer");
  } else {
    const int to = open(copy.posixPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to < 0) {
      err = errno == ENOENT ? OSErr(dirNFErr) : platform::OSErrFromErrno(errno, true);
    } else {
      NoteChangeCall("create", copy.posixPath);
      err = CopyInKernel(from, size, to);
      if (close(to) != 0 && !err) err = platform::OSErrFromErrno(errno, true);
      if (err) unlink(copy.posixPath.c_str());
      if (!err) ChangeStepMade();
    }
  }
  close(from);
  if (!err) *bytes = size;
  return err;
}

OSErr FSFlushFork(SInt16 refNum) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (!f->canWrite) return noErr;
  return SyncForkForOwner(*f, false);
}

OSErr FSFlushForkData(SInt16 refNum) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (!f->canWrite) return noErr;
  return SyncForkForOwner(*f, true);
}

OSErr FSStartForkSync(SInt16 refNum, bool full, ForkSyncTicket* ticket) {
  *ticket = 0;
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (!f->canWrite) {
    *ticket = platform::EndedDescriptorSync(0);
    return noErr;
  }
  // What the owner has not heard yet, and an injected failure, end the sync
  // before it starts: a failed sync must never be taken for one that worked.
  const bool failed = InjectedSyncFailure(f->ref.posixPath) || f->syncErrorUnseen;
  f->syncErrorUnseen = false;
  if (Unsynced().tracking) NoteFileSync(FileKey{f->device, f->inode}, !failed);
  if (failed) {
    *ticket = platform::EndedDescriptorSync(EIO);
    return noErr;
  }
  // The thread syncs a duplicate, which shares the open file (and so its
  // lock) and stays valid when the fork is closed before the sync ends.
  const int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return platform::OSErrFromErrno(errno, true);
  *ticket = platform::QueueDescriptorSync(fd, full);
  return noErr;
}

bool FSForkSyncEnded(ForkSyncTicket ticket) { return platform::DescriptorSyncEnded(ticket); }

OSErr FSFinishForkSync(ForkSyncTicket ticket) {
  const int err = platform::FinishDescriptorSync(ticket);
  if (err == EINVAL) return paramErr;
  return err == 0 ? OSErr(noErr) : platform::OSErrFromErrno(err, true);
}

OSErr FlushVolumes() {
  OSErr result = noErr;
  for (const SInt16 i : OpenRefNums()) {
    OpenFork& f = Forks()[i];
    if (!f.canWrite) continue;
    if (OSErr err = SyncFork(f, false); err != noErr) {
      f.syncErrorUnseen = true;
      if (result == noErr) result = err;
    }
  }
  return result;
}

OSErr FSSyncFolder(const FSRef& folder) {
  int fd = open(folder.posixPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return platform::OSErrFromErrno(errno, false);
  OSErr result = noErr;
  if (InjectedSyncFailure(folder.posixPath))
    result = ioErr;
  else if (fsync(fd) != 0)
    result = platform::OSErrFromErrno(errno, true);
  struct stat st;
  if (result == noErr && Unsynced().tracking && fstat(fd, &st) == 0)
    NoteFolderSync(FileKey{UInt64(st.st_dev), UInt64(st.st_ino)});
  close(fd);
  if (result == noErr) ChangeStepMade();
  return result;
}

OSErr FSSyncParentFolder(const FSRef& ref) {
  FSRef parent;
  if (OSErr err = FSGetParentRef(ref, &parent)) return err;
  return FSSyncFolder(parent);
}

OSErr FSGetForkRef(SInt16 refNum, FSRef* ref, SInt8* permission) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return NoFork(refNum);
  if (ref) *ref = f->ref;
  if (permission) *permission = f->permission;
  return noErr;
}

SInt32 platform::OpenForkCount() { return gOpenCount; }

namespace {

// What lstat gives of an item, as FSGetCatalogInfo reports it.
OSErr ItemStatus(const FSRef& ref, FSCatalogInfo* info, struct stat* st) {
  if (lstat(ref.posixPath.c_str(), st) != 0) return platform::OSErrFromErrno(errno);
  *info = FSCatalogInfo{};
  info->isFolder = S_ISDIR(st->st_mode);
  info->dataLogicalSize = S_ISREG(st->st_mode) ? st->st_size : 0;
  info->permissions = UInt16(st->st_mode & 07777);
  info->createDate = st->st_ctime < st->st_mtime ? st->st_ctime : st->st_mtime;
  info->contentModDate = st->st_mtime;
  info->volumeID = UInt64(st->st_dev);
  info->nodeID = UInt64(st->st_ino);
  return noErr;
}

}  // namespace

OSErr FSGetItemStatus(const FSRef& ref, FSCatalogInfo* info) {
  struct stat st;
  return ItemStatus(ref, info, &st);
}

OSErr FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo* info) {
  struct stat st;
  if (OSErr err = ItemStatus(ref, info, &st)) return err;
  const FinderAttr fi = ReadFinderAttr(ref.posixPath);
  if (fi.size != 0) {
    info->fileType = platform::ReadBE32(fi.bytes);
    info->fileCreator = platform::ReadBE32(fi.bytes + 4);
    info->finderFlags = platform::ReadBE16(fi.bytes + 8);
    info->locked = (fi.Bits() & kAttrLocked) != 0;
    if ((fi.Bits() & kAttrCreationKept) && fi.size >= kFinderFullSize)
      info->createDate = SInt64(platform::ReadBE64(fi.bytes + 12));
  }
  size_t slash = ref.posixPath.rfind('/');
  std::string_view name(ref.posixPath);
  if (slash != std::string::npos) name.remove_prefix(slash + 1);
  if (!name.empty() && name[0] == '.') info->finderFlags |= kIsInvisible;
  if (S_ISLNK(st.st_mode)) info->finderFlags |= kIsAlias;
  return noErr;
}

OSErr FSSetFinderInfo(const FSRef& ref, OSType fileType, OSType fileCreator, UInt16 finderFlags) {
  NoteChangeCall("finder-info", ref.posixPath);
  // The lock and a kept creation moment stay as they are.
  FinderAttr fi = ReadFinderAttr(ref.posixPath);
  platform::WriteBE32(fi.bytes, fileType);
  platform::WriteBE32(fi.bytes + 4, fileCreator);
  platform::WriteBE16(fi.bytes + 8, UInt16(finderFlags & ~kIsAlias));
  return WriteFinderAttr(ref.posixPath, fi);
}

OSErr FSSetPermissionMode(const FSRef& ref, UInt16 mode) {
  NoteChangeCall("mode", ref.posixPath);
  if (chmod(ref.posixPath.c_str(), mode & 07777) != 0) return platform::OSErrFromErrno(errno, true);
  return noErr;
}

bool FSCanWrite(const FSRef& ref) {
  if (!gWriteAccessDenied.empty() && ref.posixPath == gWriteAccessDenied) return false;
  return faccessat(AT_FDCWD, ref.posixPath.c_str(), W_OK, AT_EACCESS) == 0;
}

OSErr FSRenameObject(const FSRef& ref, std::string_view newName, FSRef* newRef) {
  FSRef parent, target;
  if (OSErr err = FSGetParentRef(ref, &parent)) return err;
  if (OSErr err = FSMakeChildRef(parent, newName, &target)) return err;
  // A new name that differs from the old one only in case finds the item
  // itself: the item takes the new spelling.
  if (target == ref) {
    std::string folder = ParentPosix(ref.posixPath);
    if (folder.back() != '/') folder += '/';
    target.posixPath = folder + PosixName(newName);
  }
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  if (LockedItem(ref.posixPath)) return fLckdErr;
  // renameat2 with RENAME_NOREPLACE would be atomic, but not every file
  // system has it; a second look is enough for one cooperative program.
  if (target.posixPath != ref.posixPath && lstat(target.posixPath.c_str(), &st) == 0)
    return dupFNErr;
  NoteChangeCall("rename", ref.posixPath, target.posixPath);
  if (rename(ref.posixPath.c_str(), target.posixPath.c_str()) != 0)
    return platform::OSErrFromErrno(errno, true);
  if (Unsynced().tracking && target.posixPath != ref.posixPath)
    NoteFolderChange({FolderChange::kRenamed, {}, target.posixPath, ref.posixPath, -1});
  for (const SInt16 i : OpenRefNums())
    if (Forks()[i].ref == ref) Forks()[i].ref = target;
  if (newRef) *newRef = target;
  ChangeStepMade();
  return noErr;
}

OSErr FSReplaceObject(const FSRef& source, const FSRef& target) {
  for (const SInt16 i : OpenRefNums())
    if (Forks()[i].ref == source || Forks()[i].ref == target) return fBsyErr;
  if (LockedItem(target.posixPath)) return fLckdErr;
  NoteChangeCall("rename", source.posixPath, target.posixPath);
  struct stat st;
  const int replaced =
      Unsynced().tracking && lstat(target.posixPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)
          ? open(target.posixPath.c_str(), O_RDONLY | O_CLOEXEC)
          : -1;
  if (rename(source.posixPath.c_str(), target.posixPath.c_str()) != 0) {
    const int error = errno;
    if (replaced >= 0) close(replaced);
    return platform::OSErrFromErrno(error, true);
  }
  if (Unsynced().tracking) {
    if (replaced >= 0)
      NoteFolderChange({FolderChange::kRemoved, {}, target.posixPath, {}, replaced});
    NoteFolderChange({FolderChange::kRenamed, {}, target.posixPath, source.posixPath, -1});
  }
  ChangeStepMade();
  return noErr;
}

bool FSIsAliasFile(const FSRef& ref) {
  struct stat st;
  return lstat(ref.posixPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

OSErr FSResolveAliasFile(const FSRef& ref, FSRef* target, bool* isFolder) {
  char buf[PATH_MAX];
  if (!realpath(ref.posixPath.c_str(), buf)) return platform::OSErrFromErrno(errno);
  target->posixPath = buf;
  struct stat st;
  if (stat(buf, &st) != 0) return platform::OSErrFromErrno(errno);
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return noErr;
}

OSErr FSMakeAlias(const FSRef& ref, const FSRef& target) {
  NoteChangeCall("create", ref.posixPath);
  if (symlink(target.posixPath.c_str(), ref.posixPath.c_str()) != 0)
    return platform::OSErrFromErrno(errno, true);
  return noErr;
}

struct FSIterator {
  DIR* dir = nullptr;
  std::string folder;
};

OSErr FSOpenIterator(const FSRef& folder, FSIterator** iterator) {
  *iterator = nullptr;
  DIR* d = opendir(folder.posixPath.c_str());
  if (!d) return platform::OSErrFromErrno(errno);
  *iterator = new FSIterator{d, folder.posixPath};
  return noErr;
}

OSErr FSGetNextItem(FSIterator* iterator, FSRef* item) {
  if (!iterator || !iterator->dir) return paramErr;
  while (true) {
    errno = 0;
    struct dirent* e = readdir(iterator->dir);
    if (!e) return errno ? platform::OSErrFromErrno(errno) : OSErr(errFSNoMoreItems);
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    item->posixPath = iterator->folder == "/" ? "/" + std::string(name)
                                              : iterator->folder + "/" + std::string(name);
    return noErr;
  }
}

void FSCloseIterator(FSIterator* iterator) {
  if (!iterator) return;
  if (iterator->dir) closedir(iterator->dir);
  delete iterator;
}

OSErr FSFindTemporaryFolder(FSRef* folder) {
  if (!folder) return paramErr;
  const char* dir = std::getenv("TMPDIR");
  struct stat st;
  if (dir && *dir == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
    folder->posixPath = dir;
  else
    folder->posixPath = "/tmp";
  while (folder->posixPath.size() > 1 && folder->posixPath.back() == '/')
    folder->posixPath.pop_back();
  return noErr;
}

namespace {

std::string& WellKnownFolderRoot() {
  static std::string root;
  return root;
}

// An XDG base folder: the variable when it holds an absolute path, else
// $HOME followed by the default; "" when neither is absolute.
std::string XdgBaseFolder(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + underHome;
}

// Where a well-known folder lives; "" when it has no place.
std::string WellKnownFolderPosixPath(SInt16 domain, OSType folderType) {
  const auto local = [](const char* path) { return WellKnownFolderRoot() + path; };
  const auto user = [](const char* variable, const char* underHome, const char* inside) {
    const std::string base = XdgBaseFolder(variable, underHome);
    return base.empty() ? base : base + inside;
  };
  if (domain == kLocalDomain) {
    switch (folderType) {
      case kSystemFolderType: return local("/etc");
      case kFontsFolderType: return local("/usr/share/fonts");
      case kPreferencesFolderType: return local("/etc/xdg");
      case kStartupFolderType: return local("/etc/xdg/autostart");
      case kApplicationSupportFolderType: return local("/usr/local/share");
      default: return std::string();
    }
  }
  if (domain == kUserDomain) {
    switch (folderType) {
      case kFontsFolderType: return user("XDG_DATA_HOME", "/.local/share", "/fonts");
      case kPreferencesFolderType: return user("XDG_CONFIG_HOME", "/.config", "");
      case kStartupFolderType: return user("XDG_CONFIG_HOME", "/.config", "/autostart");
      case kApplicationSupportFolderType: return user("XDG_DATA_HOME", "/.local/share", "");
      default: return std::string();
    }
  }
  return std::string();
}

}  // namespace

OSErr FSFindFolder(SInt16 domain, OSType folderType, bool createFolder, FSRef* folder) {
  if (!folder) return paramErr;
  if (folderType == kTemporaryFolderType) return FSFindTemporaryFolder(folder);
  std::string path = WellKnownFolderPosixPath(domain, folderType);
  if (path.empty()) return fnfErr;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const FSRef found{path};
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return dirNFErr;
    *folder = found;
    return noErr;
  }
  if (errno != ENOENT) return platform::OSErrFromErrno(errno);
  if (!createFolder) return fnfErr;
  if (const OSErr err = FSCreateFolderPath(found); err != noErr) return err;
  // A user's own settings are nobody else's business; the local domain's
  // folders are read by every account, so they keep the usual mode.
  if (domain == kUserDomain && chmod(path.c_str(), 0700) != 0)
    return platform::OSErrFromErrno(errno, true);
  *folder = found;
  return noErr;
}

void platform::sim::SetWellKnownFolderRoot(std::string_view prefix) {
  std::string root(prefix);
  while (!root.empty() && root.back() == '/') root.pop_back();
  WellKnownFolderRoot() = root;
}

OSErr FSGetVolumeSizes(const FSRef& ref, SInt64* freeBytes, SInt64* totalBytes) {
  struct statvfs vs;
  if (statvfs(ref.posixPath.c_str(), &vs) != 0) return platform::OSErrFromErrno(errno);
  if (freeBytes) *freeBytes = SInt64(vs.f_bavail) * SInt64(vs.f_frsize);
  if (totalBytes) *totalBytes = SInt64(vs.f_blocks) * SInt64(vs.f_frsize);
  return noErr;
}

OSErr FSSetLocked(const FSRef& ref, bool locked) {
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  NoteChangeCall("finder-info", ref.posixPath);
  FinderAttr fi = ReadFinderAttr(ref.posixPath);
  const UInt16 bits = fi.Bits();
  platform::WriteBE16(fi.bytes + 10, locked ? bits | kAttrLocked : bits & ~kAttrLocked);
  return WriteFinderAttr(ref.posixPath, fi);
}

OSErr FSSetCatalogDates(const FSRef& ref, SInt64 createDate, SInt64 contentModDate) {
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  NoteChangeCall("dates", ref.posixPath);
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(contentModDate);
  if (utimensat(AT_FDCWD, ref.posixPath.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return platform::OSErrFromErrno(errno, true);
  FinderAttr fi = ReadFinderAttr(ref.posixPath);
  platform::WriteBE16(fi.bytes + 10, UInt16(fi.Bits() | kAttrCreationKept));
  platform::WriteBE64(fi.bytes + 12, UInt64(createDate));
  return WriteFinderAttr(ref.posixPath, fi);
}

OSErr FSGetIndexedVolumeName(SInt32 index, std::string* name) {
  if (index < 1) return nsvErr;
  if (index == 1) {
    *name = std::string(platform::kStartupVolumeName);
    return noErr;
  }
  std::vector<std::string> names;
  if (DIR* d = opendir(gVolumesFolder.c_str())) {
    while (const struct dirent* e = readdir(d)) {
      const std::string entry = e->d_name;
      struct stat st;
      if (entry == "." || entry == ".." || ColonName(entry) == platform::kStartupVolumeName ||
          stat((gVolumesFolder + "/" + entry).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        continue;
      names.push_back(ColonName(entry));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  if (size_t(index - 2) >= names.size()) return nsvErr;
  *name = names[size_t(index - 2)];
  return noErr;
}

OSErr FSMoveObject(const FSRef& ref, const FSRef& folder, FSRef* newRef) {
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  struct stat into;
  if (stat(folder.posixPath.c_str(), &into) != 0 || !S_ISDIR(into.st_mode)) return dirNFErr;
  // Volumes are those of colon paths: the first component of each.
  auto volumeOf = [](const FSRef& r) {
    const std::string colon = platform::ColonPathFromPosix(r.posixPath);
    return colon.substr(0, colon.find(':'));
  };
  if (volumeOf(ref) != volumeOf(folder)) return diffVolErr;
  const std::string& from = ref.posixPath;
  const std::string& to = folder.posixPath;
  if (S_ISDIR(st.st_mode) &&
      (to == from || (to.size() > from.size() && to.compare(0, from.size(), from) == 0 &&
                      to[from.size()] == '/')))
    return badMovErr;
  FSRef target;
  target.posixPath = (to == "/" ? "" : to) + from.substr(from.rfind('/'));
  if (target == ref) {
    if (newRef) *newRef = target;
    return noErr;
  }
  struct stat taken;
  if (lstat(target.posixPath.c_str(), &taken) == 0) return dupFNErr;
  NoteChangeCall("rename", ref.posixPath, target.posixPath);
  if (rename(ref.posixPath.c_str(), target.posixPath.c_str()) != 0)
    return errno == EXDEV ? OSErr(diffVolErr) : platform::OSErrFromErrno(errno, true);
  if (Unsynced().tracking)
    NoteFolderChange({FolderChange::kRenamed, {}, target.posixPath, ref.posixPath, -1});
  for (const SInt16 i : OpenRefNums())
    if (Forks()[i].ref == ref) Forks()[i].ref = target;
  if (newRef) *newRef = target;
  return noErr;
}

namespace platform::sim {

void SetVolumesFolder(std::string_view posixFolder) {
  gVolumesFolder = posixFolder.empty() ? "/Volumes" : std::string(posixFolder);
  while (gVolumesFolder.size() > 1 && gVolumesFolder.back() == '/') gVolumesFolder.pop_back();
}

void FailFileIOAfter(SInt32 n, SInt32 times) {
  gFailCountdown = n > 0 ? n : 0;
  gFailTimes = n > 0 ? (times > 0 ? times : 1) : 0;
}
void StopWritingAfterBytes(SInt64 bytes) { gWriteBudget = bytes < 0 ? -1 : bytes; }
void DiskFullAfterBytes(SInt64 bytes) { gDiskRoom = bytes < 0 ? -1 : bytes; }
SInt64 DiskRoomLeft() { return gDiskRoom; }
// How the armed crash ends the process: with a power loss, what was not
// synced is tracked from now on so that it can be dropped.
static void ArmCrashMode(SInt32 n, CrashMode mode, UInt32 seed) {
  UnsyncedState& u = Unsynced();
  u.crashWithPowerLoss = n > 0 && mode == CrashMode::kPowerLoss;
  u.crashSeed = seed;
  if (u.crashWithPowerLoss) u.tracking = true;
}
void EndProcessAfterWrites(SInt32 n, CrashMode mode, UInt32 seed) {
  gCrashCountdown = n > 0 ? n : 0;
  ArmCrashMode(n, mode, seed);
}
void EndProcessAfterChanges(SInt32 n, CrashMode mode, UInt32 seed) {
  gChangeCountdown = n > 0 ? n : 0;
  ArmCrashMode(n, mode, seed);
}
SInt64 FileChangeCalls() { return gChangeCalls; }
void TrackUnsyncedChanges(bool on) {
  if (!on) DropUnsyncedState();
  Unsynced().tracking = on;
}
bool TrackingUnsyncedChanges() { return Unsynced().tracking; }
void SimulatePowerLoss(UInt32 seed) {
  PowerLoss(seed);
  // The machine went away: what it had open is gone with it. The numbers stay
  // taken until their owners close them, so no stale close hits a new fork.
  for (const SInt16 i : OpenRefNums()) {
    OpenFork& f = Forks()[i];
    close(f.fd);
    f.fd = -1;
    f.dead = true;
    f.ref = FSRef{};
  }
  OpenRefNums().clear();
}
void FailSyncAfter(SInt32 n, SInt32 times) {
  UnsyncedState& u = Unsynced();
  u.syncFailCountdown = n > 0 ? n : 0;
  u.syncFailTimes = n > 0 ? (times > 0 ? times : 1) : 0;
}
void FailSyncsOf(const FSRef& ref) { Unsynced().failingSyncPath = ref.posixPath; }
SInt64 SyncCalls() { return Unsynced().syncCalls; }
SInt64 FileReadCalls() { return gReadCalls; }
SInt64 FileWriteCalls() { return gWriteCalls; }
void ResetFileHooks() {
  gFailCountdown = gFailTimes = 0;
  gWriteBudget = -1;
  gDiskRoom = -1;
  gCrashCountdown = 0;
  gChangeCountdown = 0;
  gReadCalls = gWriteCalls = 0;
  gChangeCalls = 0;
  gRefuseWrites = false;
  gWriteAccessDenied.clear();
  gVolumesFolder = "/Volumes";
  Changes().recording = false;
  Changes().calls.clear();
  DropUnsyncedState();
  Unsynced() = UnsyncedState{};
  WellKnownFolderRoot().clear();
}
void RefuseWriteOpens(bool refuse) { gRefuseWrites = refuse; }

void RecordFileChanges(bool on) {
  Changes().recording = on;
  Changes().calls.clear();
}
std::vector<FileChange> RecordedFileChanges() { return Changes().calls; }

void RecordFileChangesNamedByEnvironment() {
  ChangeRecord& r = Changes();
  if (r.fd >= 0) close(r.fd);
  r.fd = -1;
  const char* named = std::getenv(kFileChangeRecordVariable);
  if (named == nullptr || named[0] == '\0') return;
  r.fd = open(named, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

std::vector<FileChange> ReadFileChangeRecord(const std::string& posixPath) {
  std::vector<FileChange> calls;
  std::FILE* in = std::fopen(posixPath.c_str(), "r");
  if (in == nullptr) return calls;
  std::string line;
  for (int c = std::fgetc(in);; c = std::fgetc(in)) {
    if (c != EOF && c != '\n') {
      line += char(c);
      continue;
    }
    if (!line.empty()) {
      FileChange change;
      const size_t first = line.find('\t');
      const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
      change.call = line.substr(0, first);
      if (first != std::string::npos) change.path = line.substr(first + 1, second - first - 1);
      if (second != std::string::npos) change.to = line.substr(second + 1);
      calls.push_back(std::move(change));
    }
    line.clear();
    if (c == EOF) break;
  }
  std::fclose(in);
  return calls;
}
void DenyWriteAccessTo(const FSRef& ref) { gWriteAccessDenied = ref.posixPath; }

}  // namespace platform::sim

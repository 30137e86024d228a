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
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Endian.h"

namespace {

struct OpenFork {
  int fd = -1;
  SInt64 mark = 0;
  SInt8 permission = 0;
  bool canWrite = false;
  FSRef ref;
};

constexpr SInt32 kMaxRefNum = 32767;

std::vector<OpenFork>& Forks() {
  static std::vector<OpenFork> forks(kMaxRefNum + 1);
  return forks;
}
SInt32 gNextRefNum = 1;
SInt32 gOpenCount = 0;

// Fault injection state.
SInt32 gFailCountdown = 0;
SInt32 gFailTimes = 0;
SInt64 gWriteBudget = -1;
SInt32 gCrashCountdown = 0;
SInt64 gReadCalls = 0;
SInt64 gWriteCalls = 0;
bool gRefuseWrites = false;

OpenFork* ForkOf(SInt16 refNum) {
  if (refNum <= 0) return nullptr;
  OpenFork& f = Forks()[refNum];
  return f.fd >= 0 ? &f : nullptr;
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
  *actual = 0;
  if (!f.canWrite) return wrPermErr;
  if (InjectedFailure()) return ioErr;
  SInt32 allowed = count;
  if (gWriteBudget >= 0 && gWriteBudget < count) allowed = SInt32(gWriteBudget);
  const char* p = static_cast<const char*>(buffer);
  SInt32 done = 0;
  while (done < allowed) {
    ssize_t n = pwrite(f.fd, p + done, size_t(allowed - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *actual = done;
      f.mark = offset + done;
      if (gWriteBudget >= 0) gWriteBudget -= done;
      return platform::OSErrFromErrno(errno, true);
    }
    done += SInt32(n);
  }
  *actual = done;
  f.mark = offset + done;
  if (gWriteBudget >= 0) {
    gWriteBudget -= done;
    if (done < count) return ioErr;
  }
  if (gCrashCountdown > 0 && --gCrashCountdown == 0) _exit(77);
  return noErr;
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
    posix = volume == platform::kStartupVolumeName ? "/" : "/Volumes/" + PosixName(volume);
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
  ref->posixPath = AbsolutePosix(posix);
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
  std::string out;
  size_t from = 0;
  if (comps.size() >= 2 && comps[0] == "Volumes" && ColonName(comps[1]) != kStartupVolumeName) {
    out = ColonName(comps[1]);
    from = 2;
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

OSErr FSGetParentRef(const FSRef& ref, FSRef* parent) {
  size_t slash = ref.posixPath.rfind('/');
  if (slash == std::string::npos || ref.posixPath == "/") return fnfErr;
  parent->posixPath = slash == 0 ? "/" : ref.posixPath.substr(0, slash);
  return noErr;
}

OSErr FSMakeChildRef(const FSRef& folder, std::string_view name, FSRef* child) {
  if (!ValidComponent(name) || name.find(':') != std::string_view::npos) return bdNamErr;
  std::string base = folder.posixPath;
  if (base.empty() || base.back() != '/') base += '/';
  child->posixPath = base + PosixName(name);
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
  int fd = open(ref.posixPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ENOENT ? OSErr(dirNFErr) : platform::OSErrFromErrno(errno, true);
  close(fd);
  if (creator || fileType) return FSSetFinderInfo(ref, fileType, creator, 0);
  return noErr;
}

OSErr FSCreateFolderPath(const FSRef& ref) {
  const std::string& p = ref.posixPath;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        return platform::OSErrFromErrno(errno, true);
    }
  }
  return noErr;
}

OSErr FSDeleteObject(const FSRef& ref) {
  for (SInt32 i = 1; i <= kMaxRefNum; ++i)
    if (Forks()[i].fd >= 0 && Forks()[i].ref == ref) return fBsyErr;
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  int rc = S_ISDIR(st.st_mode) ? rmdir(ref.posixPath.c_str()) : unlink(ref.posixPath.c_str());
  return rc == 0 ? OSErr(noErr) : platform::OSErrFromErrno(errno, true);
}

OSErr FSOpenFork(const FSRef& ref, SInt8 permission, SInt16* refNum) {
  *refNum = 0;
  if (gOpenCount >= kMaxRefNum) return tmfoErr;
  bool wantWrite = permission != fsRdPerm;
  bool exclusive = permission == fsWrPerm || permission == fsRdWrPerm || permission == fsCurPerm;
  if (wantWrite && gRefuseWrites) {
    if (permission != fsCurPerm) return wrPermErr;
    wantWrite = exclusive = false;
  }
  int fd = open(ref.posixPath.c_str(), (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EROFS)) {
    wantWrite = exclusive = false;
    fd = open(ref.posixPath.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return platform::OSErrFromErrno(errno, wantWrite);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return fnfErr;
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
        return FSOpenFork(ref, fsRdPerm, refNum);
      }
      return e == EAGAIN || e == EACCES ? OSErr(opWrErr) : platform::OSErrFromErrno(e);
    }
  }
  while (Forks()[gNextRefNum].fd >= 0) gNextRefNum = gNextRefNum % kMaxRefNum + 1;
  OpenFork& f = Forks()[gNextRefNum];
  f.fd = fd;
  f.mark = 0;
  f.permission = permission;
  f.canWrite = wantWrite;
  f.ref = ref;
  *refNum = SInt16(gNextRefNum);
  gNextRefNum = gNextRefNum % kMaxRefNum + 1;
  ++gOpenCount;
  return noErr;
}

OSErr FSCloseFork(SInt16 refNum) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
  int rc = close(f->fd);
  f->fd = -1;
  f->ref = FSRef{};
  --gOpenCount;
  return rc == 0 ? OSErr(noErr) : platform::OSErrFromErrno(errno);
}

OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
  if (*count < 0) return paramErr;
  return ReadAt(*f, f->mark, *count, buffer, count);
}

OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
  if (*count < 0) return paramErr;
  return WriteAt(*f, f->mark, *count, buffer, count);
}

OSErr FSSetForkPosition(SInt16 refNum, UInt16 posMode, SInt64 offset) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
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
  if (!f) return rfNumErr;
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
  if (!f) return rfNumErr;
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
  if (!f) return rfNumErr;
  if (!f->canWrite) return wrPermErr;
  SInt64 target = 0;
  if (OSErr err = Position(*f, posMode, size, &target)) return err;
  if (InjectedFailure()) return ioErr;
  if (ftruncate(f->fd, target) != 0) return platform::OSErrFromErrno(errno, true);
  if (f->mark > target) f->mark = target;
  return noErr;
}

OSErr FSExtendFork(SInt16 refNum, SInt64 size) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
  if (!f->canWrite) return wrPermErr;
  if (size < 0) return paramErr;
  if (InjectedFailure()) return ioErr;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return platform::OSErrFromErrno(errno);
  if (size <= st.st_size) return noErr;
  int rc;
  do rc = fallocate(f->fd, 0, st.st_size, size - st.st_size);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return noErr;
  if (errno != EOPNOTSUPP) return platform::OSErrFromErrno(errno, true);
  if (ftruncate(f->fd, size) != 0) return platform::OSErrFromErrno(errno, true);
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
  if (!f) return rfNumErr;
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
  if (!f) return rfNumErr;
  if (requestCount < 0) return paramErr;
  SInt64 at = 0;
  if (OSErr err = Position(*f, posMode, offset, &at)) return err;
  return WriteAt(*f, at, requestCount, buffer, actual);
}

OSErr FSFlushFork(SInt16 refNum) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
  if (!f->canWrite) return noErr;
  return fsync(f->fd) == 0 ? OSErr(noErr) : platform::OSErrFromErrno(errno, true);
}

OSErr FSFlushForkData(SInt16 refNum) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
  if (!f->canWrite) return noErr;
  return fdatasync(f->fd) == 0 ? OSErr(noErr) : platform::OSErrFromErrno(errno, true);
}

OSErr FlushVolumes() {
  OSErr result = noErr;
  for (SInt32 i = 1; i <= kMaxRefNum; ++i) {
    OpenFork& f = Forks()[i];
    if (f.fd >= 0 && f.canWrite && fsync(f.fd) != 0 && result == noErr)
      result = platform::OSErrFromErrno(errno, true);
  }
  return result;
}

OSErr FSSyncFolder(const FSRef& folder) {
  int fd = open(folder.posixPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return platform::OSErrFromErrno(errno, false);
  OSErr result = fsync(fd) == 0 ? OSErr(noErr) : platform::OSErrFromErrno(errno, true);
  close(fd);
  return result;
}

OSErr FSSyncParentFolder(const FSRef& ref) {
  FSRef parent;
  if (OSErr err = FSGetParentRef(ref, &parent)) return err;
  return FSSyncFolder(parent);
}

OSErr FSGetForkRef(SInt16 refNum, FSRef* ref, SInt8* permission) {
  OpenFork* f = ForkOf(refNum);
  if (!f) return rfNumErr;
  if (ref) *ref = f->ref;
  if (permission) *permission = f->permission;
  return noErr;
}

SInt32 platform::OpenForkCount() { return gOpenCount; }

namespace {
constexpr const char* kFinderInfoAttr = "user.q7.FinderInfo";
}

OSErr FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo* info) {
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  *info = FSCatalogInfo{};
  info->isFolder = S_ISDIR(st.st_mode);
  info->dataLogicalSize = S_ISREG(st.st_mode) ? st.st_size : 0;
  info->permissions = UInt16(st.st_mode & 07777);
  info->createDate = st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime;
  info->contentModDate = st.st_mtime;
  info->volumeID = UInt64(st.st_dev);
  info->nodeID = UInt64(st.st_ino);
  unsigned char fi[12];
  if (lgetxattr(ref.posixPath.c_str(), kFinderInfoAttr, fi, sizeof fi) == ssize_t(sizeof fi)) {
    info->fileType = platform::ReadBE32(fi);
    info->fileCreator = platform::ReadBE32(fi + 4);
    info->finderFlags = platform::ReadBE16(fi + 8);
  }
  size_t slash = ref.posixPath.rfind('/');
  std::string_view name(ref.posixPath);
  if (slash != std::string::npos) name.remove_prefix(slash + 1);
  if (!name.empty() && name[0] == '.') info->finderFlags |= kIsInvisible;
  if (S_ISLNK(st.st_mode)) info->finderFlags |= kIsAlias;
  return noErr;
}

OSErr FSSetFinderInfo(const FSRef& ref, OSType fileType, OSType fileCreator, UInt16 finderFlags) {
  unsigned char fi[12] = {};
  platform::WriteBE32(fi, fileType);
  platform::WriteBE32(fi + 4, fileCreator);
  platform::WriteBE16(fi + 8, UInt16(finderFlags & ~kIsAlias));
  if (lsetxattr(ref.posixPath.c_str(), kFinderInfoAttr, fi, sizeof fi, 0) == 0) return noErr;
  // A file system without user attributes keeps no Finder information; the
  // item itself is fine, so only a missing item is an error.
  if (errno == ENOTSUP || errno == EPERM) return noErr;
  return platform::OSErrFromErrno(errno, true);
}

OSErr FSSetPermissionMode(const FSRef& ref, UInt16 mode) {
  if (chmod(ref.posixPath.c_str(), mode & 07777) != 0) return platform::OSErrFromErrno(errno, true);
  return noErr;
}

OSErr FSRenameObject(const FSRef& ref, std::string_view newName, FSRef* newRef) {
  FSRef parent, target;
  if (OSErr err = FSGetParentRef(ref, &parent)) return err;
  if (OSErr err = FSMakeChildRef(parent, newName, &target)) return err;
  struct stat st;
  if (lstat(ref.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  // renameat2 with RENAME_NOREPLACE would be atomic, but not every file
  // system has it; a second look is enough for one cooperative program.
  if (target.posixPath != ref.posixPath && lstat(target.posixPath.c_str(), &st) == 0)
    return dupFNErr;
  if (rename(ref.posixPath.c_str(), target.posixPath.c_str()) != 0)
    return platform::OSErrFromErrno(errno, true);
  for (SInt32 i = 1; i <= kMaxRefNum; ++i)
    if (Forks()[i].fd >= 0 && Forks()[i].ref == ref) Forks()[i].ref = target;
  if (newRef) *newRef = target;
  return noErr;
}

OSErr FSReplaceObject(const FSRef& source, const FSRef& target) {
  for (SInt32 i = 1; i <= kMaxRefNum; ++i)
    if (Forks()[i].fd >= 0 && (Forks()[i].ref == source || Forks()[i].ref == target))
      return fBsyErr;
  if (rename(source.posixPath.c_str(), target.posixPath.c_str()) != 0)
    return platform::OSErrFromErrno(errno, true);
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

OSErr FSGetVolumeSizes(const FSRef& ref, SInt64* freeBytes, SInt64* totalBytes) {
  struct statvfs vs;
  if (statvfs(ref.posixPath.c_str(), &vs) != 0) return platform::OSErrFromErrno(errno);
  if (freeBytes) *freeBytes = SInt64(vs.f_bavail) * SInt64(vs.f_frsize);
  if (totalBytes) *totalBytes = SInt64(vs.f_blocks) * SInt64(vs.f_frsize);
  return noErr;
}

namespace platform::sim {

void FailFileIOAfter(SInt32 n, SInt32 times) {
  gFailCountdown = n > 0 ? n : 0;
  gFailTimes = n > 0 ? (times > 0 ? times : 1) : 0;
}
void StopWritingAfterBytes(SInt64 bytes) { gWriteBudget = bytes < 0 ? -1 : bytes; }
void EndProcessAfterWrites(SInt32 n) { gCrashCountdown = n > 0 ? n : 0; }
SInt64 FileReadCalls() { return gReadCalls; }
SInt64 FileWriteCalls() { return gWriteCalls; }
void ResetFileHooks() {
  gFailCountdown = gFailTimes = 0;
  gWriteBudget = -1;
  gCrashCountdown = 0;
  gReadCalls = gWriteCalls = 0;
  gRefuseWrites = false;
}
void RefuseWriteOpens(bool refuse) { gRefuseWrites = refuse; }

}  // namespace platform::sim

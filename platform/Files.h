// The File Manager the program was written against, over POSIX files.
//
// Inside the program a file is named by a colon path: "Volume:Folder:File" is
// absolute, ":Folder:File" and a bare "File" are relative to the working
// directory. The start-up volume (kStartupVolumeName) is the POSIX root, so
// "Startup:Users:me" is /Users/me and the name alone is "/"; every other
// volume lies under /Volumes ("Backup:Data:" is /Volumes/Backup/Data).
// Only this module knows POSIX paths. A '/' inside a colon component is a ':'
// in the POSIX name (and the reverse), so no component can climb out of its
// folder; components "." and ".." and the up-level form "::" are refused with
// bdNamErr. Each component is looked up as FileNameLookup.h says: the exact
// name, else the one name that matches ignoring case (dupFNErr when several
// do).
//
// An open fork is a 16-bit reference number over one file descriptor with its
// own mark; reads and writes go through pread/pwrite at that mark, so two
// references to one file never disturb each other. Opening for writing
// (fsWrPerm, fsRdWrPerm) takes an exclusive lock on the whole file that holds
// across processes and inside this one, as the toolbox's single-writer rule
// did: a second writer gets opWrErr, so two servers never write one database.
// "Flushing the volumes" is an fsync of every fork open for writing.
//
// POSIX errors come back as the toolbox's codes (OSErrFromErrno). The sim
// hooks at the end inject I/O failures, torn writes, failed syncs, crashes
// and power loss for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/MacTypes.h"

// Access permissions of FSOpenFork (fsCurPerm .. fsRdWrShPerm, MacTypes.h):
// fsCurPerm is read-write when it can be had, else read-only; fsRdPerm never
// conflicts with a writer; fsWrPerm and fsRdWrPerm are exclusive;
// fsRdWrShPerm writes without the exclusive lock.

// Positioning modes of SetFPos and FSSetForkPosition.
enum : UInt16 {
  fsAtMark = 0,
  fsFromStart = 1,
  fsFromLEOF = 2,
  fsFromMark = 3,
};

// A file or folder, existing or not. The POSIX path inside is the platform's
// business: callers build references from colon paths and ask for names.
struct FSRef {
  std::string posixPath;
  bool operator==(const FSRef&) const = default;
};

// Makes a reference from a colon path; the object need not exist. bdNamErr
// for an empty path, "::", a "." or ".." component or one over 255 bytes.
[[nodiscard]] OSErr FSMakeRefFromColonPath(std::string_view colonPath, FSRef* ref);
// The absolute colon path of a reference ("Startup:tmp:db:Base.Q7D").
std::string FSRefGetColonPath(const FSRef& ref);
// The last component's name, with any ':' of the POSIX name shown as '/'.
std::string FSRefGetName(const FSRef& ref);
// The reference of the folder that holds ref; fnfErr at the root.
[[nodiscard]] OSErr FSGetParentRef(const FSRef& ref, FSRef* parent);
// Whether item lies strictly inside folder: the colon path of folder, with
// a ':' behind it, begins the longer colon path of item. Neither needs to
// exist; no link is resolved. Answered from the POSIX paths without making
// the colon paths (the web lookup asks it for every folder on a file's way,
// at every request) except where the colon form names a volume of its own.
bool FSRefIsInside(const FSRef& item, const FSRef& folder);
// The reference of name inside folder (name is one colon component).
[[nodiscard]] OSErr FSMakeChildRef(const FSRef& folder, std::string_view name, FSRef* child);
// noErr when the object exists, fnfErr when it does not.
[[nodiscard]] OSErr FSRefExists(const FSRef& ref, bool* isFolder = nullptr);
// True when the item exists (links followed) and is neither a file nor a
// folder: a device, a FIFO or a socket. Such an item is no document: reading
// a device never ends, opening a FIFO waits for a writer.
bool FSRefIsSpecialFile(const FSRef& ref);

// The index-th item (from 1) of a folder, in name order so every run visits
// the same way; fnfErr past the last item, dirNFErr when the folder is
// missing. "." and ".." are not items.
[[nodiscard]] OSErr FSGetFolderItem(const FSRef& folder, SInt32 index, FSRef* item);
// Creates an empty file: dupFNErr when one exists, dirNFErr when the folder
// is missing. Type and creator go to the file's Finder information
// (FSSetFinderInfo below).
[[nodiscard]] OSErr FSCreateFile(const FSRef& ref, OSType creator, OSType fileType);
// Creates the empty file a copy-and-rename fills before it moves it over
// `original`: like FSCreateFile (a file left at ref is replaced), with the
// Finder information, the mode bits and the owner and group of the file
// `original` names (a symbolic link is followed: the copy takes its target's,
// never the link's own 0777). The owner stays the target's when this process
// may give the file away (it runs as root or as that owner); the group too
// when it is one of this process's groups. The file is never more open than
// the target while it is made (it starts as 0600).
[[nodiscard]] OSErr FSCreateReplacementFile(const FSRef& original, const FSRef& ref);
// The item a write must reach: the target of ref when ref is a symbolic link
// (followed to its end), else ref itself. A copy-and-rename moves its copy
// over this, so a link stays a link and its target takes the new bytes.
// fnfErr when a link's target is missing.
[[nodiscard]] OSErr FSItemBehindLink(const FSRef& ref, FSRef* item);
// Creates a folder and every missing folder above it.
[[nodiscard]] OSErr FSCreateFolderPath(const FSRef& ref);
// Deletes a file or an empty folder; fBsyErr while a fork of it is open here.
[[nodiscard]] OSErr FSDeleteObject(const FSRef& ref);

// Opens the data fork; *refNum receives a reference with its mark at 0.
// fnfErr, permErr (or wrPermErr for a write-protected file asked for
// writing), opWrErr when another writer holds the file, tmfoErr when every
// reference number is taken.
[[nodiscard]] OSErr FSOpenFork(const FSRef& ref, SInt8 permission, SInt16* refNum);
// FSOpenFork for an item that must lie below folder, reached one step at a
// time without following a symbolic link on the way or at the end: bdNamErr
// for a link or an item outside the folder.
[[nodiscard]] OSErr FSOpenForkBeneath(const FSRef& folder, const FSRef& ref, SInt8 permission,
                                      SInt16* refNum);
// noErr when item is folder or an existing folder below it reached without
// a symbolic link; bdNamErr for a link or an item outside it.
[[nodiscard]] OSErr FSCheckFolderBeneath(const FSRef& folder, const FSRef& item);
// Whether a fork of this file is open in this process (whatever path it was
// opened by).
bool FSIsOpenForkFile(const FSRef& ref);
[[nodiscard]] OSErr FSCloseFork(SInt16 refNum);
// The classic spellings of close, read and write at the mark.
[[nodiscard]] inline OSErr FSClose(SInt16 refNum) { return FSCloseFork(refNum); }
// Reads *count bytes at the mark and advances it; at the end of file *count
// holds what was read and the result is eofErr.
[[nodiscard]] OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer);
// Writes *count bytes at the mark (growing the file) and advances it; on a
// failure *count holds what reached the file. wrPermErr on a read-only fork.
[[nodiscard]] OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer);

// Moves the mark. Before the start: posErr; past the end: the mark stops at
// the end and the result is eofErr (callers that want growth set the EOF).
[[nodiscard]] OSErr SetFPos(SInt16 refNum, UInt16 posMode, SInt32 offset);
[[nodiscard]] OSErr GetFPos(SInt16 refNum, SInt32* position);
[[nodiscard]] OSErr GetEOF(SInt16 refNum, SInt32* logicalEOF);
// Grows (with zero bytes) or cuts the file; the mark is kept within the end.
[[nodiscard]] OSErr SetEOF(SInt16 refNum, SInt32 logicalEOF);

// 64-bit forms of the same calls.
[[nodiscard]] OSErr FSSetForkPosition(SInt16 refNum, UInt16 posMode, SInt64 offset);
[[nodiscard]] OSErr FSGetForkPosition(SInt16 refNum, SInt64* position);
[[nodiscard]] OSErr FSGetForkSize(SInt16 refNum, SInt64* size);
[[nodiscard]] OSErr FSSetForkSize(SInt16 refNum, UInt16 posMode, SInt64 size);
// Makes the fork at least size bytes long with the space taken on the volume,
// so writes inside it cannot meet a full disk (dskFulErr here instead); never
// shortens it. On a volume that cannot reserve space the fork just grows.
[[nodiscard]] OSErr FSExtendFork(SInt16 refNum, SInt64 size);
// Reads or writes at (posMode, offset) and leaves the mark after the bytes.
[[nodiscard]] OSErr FSReadFork(SInt16 refNum, UInt16 posMode, SInt64 offset, SInt32 requestCount,
                               void* buffer, SInt32* actualCount);
[[nodiscard]] OSErr FSWriteFork(SInt16 refNum, UInt16 posMode, SInt64 offset, SInt32 requestCount,
                                const void* buffer, SInt32* actualCount);

// Makes the fork's written bytes durable (fsync).
[[nodiscard]] OSErr FSFlushFork(SInt16 refNum);
// Makes the fork's written bytes durable without waiting for metadata that
// reading them back does not need (fdatasync): for files written in place
// within their size, such as a journal with room set aside.
[[nodiscard]] OSErr FSFlushForkData(SInt16 refNum);
// "Flush the volumes": every fork open for writing is made durable. A fork
// whose sync fails here answers ioErr at its own next FSFlushFork or
// FSFlushForkData as well: its owner must hear that its bytes may be lost
// (the kernel reports a failed write-back once, and a sync after it answers
// success without the lost data).
[[nodiscard]] OSErr FlushVolumes();
// Makes a folder's entries durable (fsync of the folder): a file created,
// removed or renamed inside it survives a power cut only once this returned
// noErr. fnfErr/dirNFErr when the folder is missing.
[[nodiscard]] OSErr FSSyncFolder(const FSRef& folder);
// The same for the folder that holds ref (ref itself need not exist).
[[nodiscard]] OSErr FSSyncParentFolder(const FSRef& ref);
// The file and the permission a reference was opened with; rfNumErr if none.
[[nodiscard]] OSErr FSGetForkRef(SInt16 refNum, FSRef* ref, SInt8* permission = nullptr);

// ---- Catalog information, renaming, permissions, aliases and folder walks.

// Finder flags kept with a file.
enum : UInt16 {
  kHasCustomIcon = 0x0400,
  kIsStationery = 0x0800,
  kIsInvisible = 0x4000,
  kIsAlias = 0x8000,
};

// What the catalog knows of one item. Dates are seconds since 1 January 1970
// in universal time. Type, creator and Finder flags are kept in the extended
// attribute "user.q7.FinderInfo" (12 bytes, big-endian); a file system without
// extended attributes answers 0 for them. A name starting with "." counts as
// invisible, as the Finder hid such names.
struct FSCatalogInfo {
  bool isFolder = false;
  SInt64 dataLogicalSize = 0;
  SInt64 rsrcLogicalSize = 0;  // resource maps live in the data fork: always 0
  UInt16 permissions = 0;      // the POSIX mode bits (07777)
  SInt64 createDate = 0;
  SInt64 contentModDate = 0;
  OSType fileType = 0;
  OSType fileCreator = 0;
  UInt16 finderFlags = 0;
  UInt64 volumeID = 0;  // st_dev
  UInt64 nodeID = 0;    // st_ino: with volumeID, names the item whatever its path
  bool locked = false;  // FSSetLocked below
};

// Catalog information of an existing item (a link is reported as itself).
[[nodiscard]] OSErr FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo* info);
// The fields of FSGetCatalogInfo that the item's own status gives (folder
// or not, data size, permissions, modification date, identity), the others
// left at their defaults: one call to the file system, where the Finder
// information costs another. For lookups made at every request.
[[nodiscard]] OSErr FSGetItemStatus(const FSRef& ref, FSCatalogInfo* info);
// Stores type, creator and Finder flags of an existing item.
[[nodiscard]] OSErr FSSetFinderInfo(const FSRef& ref, OSType fileType, OSType fileCreator,
                                    UInt16 finderFlags);
// Sets the POSIX mode bits (07777) of an item.
[[nodiscard]] OSErr FSSetPermissionMode(const FSRef& ref, UInt16 mode);
// Renames an item inside its folder; *newRef receives the renamed item.
// bdNamErr for a name holding ':' or "."/"..", dupFNErr when the name is taken.
[[nodiscard]] OSErr FSRenameObject(const FSRef& ref, std::string_view newName, FSRef* newRef);
// Moves source over target in one step (a rename in the same folder), so a
// reader sees either the old or the new file, never a half-written one.
[[nodiscard]] OSErr FSReplaceObject(const FSRef& source, const FSRef& target);
// Aliases are symbolic links. True when ref itself is one.
bool FSIsAliasFile(const FSRef& ref);
// Follows an alias chain to its end: fnfErr when the target is missing.
[[nodiscard]] OSErr FSResolveAliasFile(const FSRef& ref, FSRef* target, bool* isFolder);
// Makes an alias (a symbolic link holding the target's absolute path) at ref.
[[nodiscard]] OSErr FSMakeAlias(const FSRef& ref, const FSRef& target);
// Whether this process may write the item (create and delete inside a
// folder): the kernel's access check for the effective user, not the mode
// bits, so a folder of another owner counts as closed.
bool FSCanWrite(const FSRef& ref);

// A flat walk over the items of one folder, in the order the directory
// gives them. Items named "." and ".." never appear. Deleting an item already
// handed out does not disturb the walk.
struct FSIterator;
[[nodiscard]] OSErr FSOpenIterator(const FSRef& folder, FSIterator** iterator);
// The next item: errFSNoMoreItems at the end.
[[nodiscard]] OSErr FSGetNextItem(FSIterator* iterator, FSRef* item);
void FSCloseIterator(FSIterator* iterator);
enum : OSErr { errFSNoMoreItems = -1417 };

// Free and total bytes of the file system that holds ref (statvfs).
[[nodiscard]] OSErr FSGetVolumeSizes(const FSRef& ref, SInt64* freeBytes, SInt64* totalBytes);

// The folder for the program's temporary files (the host's temporary
// directory: $TMPDIR when it names an existing folder, else /tmp).
[[nodiscard]] OSErr FSFindTemporaryFolder(FSRef* folder);

// ---- Well-known folders.
//
// The folder manager's well-known folders, by folder type and domain, as a
// Linux host keeps them:
//   'macs' system folder   local /etc
//   'font' fonts           local /usr/share/fonts, user $XDG_DATA_HOME/fonts
//   'pref' preferences     local /etc/xdg, user $XDG_CONFIG_HOME
//   'strt' start-up items  local /etc/xdg/autostart, user $XDG_CONFIG_HOME/autostart
//   'asup' support files   local /usr/local/share, user $XDG_DATA_HOME
//   'temp' temporary items FSFindTemporaryFolder, in either domain
// $XDG_CONFIG_HOME defaults to $HOME/.config and $XDG_DATA_HOME to
// $HOME/.local/share (a relative value is ignored, as the XDG rules say).
// Shut-down items, menu items, extensions and control panels have no place
// here: fnfErr. The local folders lie under the root prefix tests may set
// (platform::sim::SetWellKnownFolderRoot).
enum : SInt16 { kLocalDomain = -32765, kUserDomain = -32763 };
enum : OSType {
  kSystemFolderType = 'macs',
  kFontsFolderType = 'font',
  kPreferencesFolderType = 'pref',
  kStartupFolderType = 'strt',
  kShutdownFolderType = 'shdf',
  kAppleMenuFolderType = 'amnu',
  kExtensionFolderType = 'extn',
  kControlPanelFolderType = 'ctrl',
  kApplicationSupportFolderType = 'asup',
  kTemporaryFolderType = 'temp',
};
// The folder of a type in a domain. A missing folder is fnfErr unless
// createFolder is set: then it is made with every missing folder above it
// (the user domain's last level for its owner only, 0700), and a failure
// to make it is that error. fnfErr for a type or domain with no place, and
// for a user folder when neither its XDG variable nor $HOME is absolute.
[[nodiscard]] OSErr FSFindFolder(SInt16 domain, OSType folderType, bool createFolder,
                                 FSRef* folder);

namespace platform::sim {
// The POSIX folder the local domain's folders lie under ("" for the root,
// as ResetFileHooks leaves it).
void SetWellKnownFolderRoot(std::string_view prefix);
}  // namespace platform::sim

// ---- Locked files, settable dates, the volume list and moves.
//
// The lock and a creation moment set by FSSetCatalogDates are kept in the
// same extended attribute as type and creator (bytes 10-11: bit 0 locked,
// bit 1 creation kept; bytes 12-19: the creation moment, big-endian), so
// they travel with the file through renames and copies of the attribute.
// The file layer refuses to open a locked file for writing (fsCurPerm gets
// read access instead), to delete it, to rename it or to replace it
// (FSReplaceObject onto it) with fLckdErr.

enum : OSErr {
  badMovErr = -122,   // a folder moved into itself or below itself
  diffVolErr = -123,  // source and destination on different volumes
};

// Locks or unlocks an existing item.
[[nodiscard]] OSErr FSSetLocked(const FSRef& ref, bool locked);
// Sets the item's creation and content-modification moments (seconds since
// 1970, universal time): the modification moment goes to the file itself,
// the creation moment into the attribute, where FSGetCatalogInfo prefers it
// to the kernel's.
[[nodiscard]] OSErr FSSetCatalogDates(const FSRef& ref, SInt64 createDate, SInt64 contentModDate);
// The name of the index-th mounted volume (from 1): the start-up volume
// first, then every folder of the volumes folder (/Volumes) in name order;
// nsvErr past the last.
[[nodiscard]] OSErr FSGetIndexedVolumeName(SInt32 index, std::string* name);
// Moves an item into another folder of the same volume, keeping its name;
// *newRef receives the moved item. dirNFErr when the folder is missing,
// dupFNErr when its name is taken there, badMovErr for a folder moved into
// itself, diffVolErr when the folder lies on another volume.
[[nodiscard]] OSErr FSMoveObject(const FSRef& ref, const FSRef& folder, FSRef* newRef);

namespace platform::sim {
// The POSIX folder whose folders are the volumes other than the start-up
// volume (colon paths and the volume list alike); empty puts back
// /Volumes, as ResetFileHooks does.
void SetVolumesFolder(std::string_view posixFolder);
}  // namespace platform::sim

namespace platform {

// The name under which the POSIX root appears as a volume.
inline constexpr std::string_view kStartupVolumeName = "Startup";

// The toolbox code for a POSIX errno; `writing` turns access errors into
// wrPermErr instead of permErr.
[[nodiscard]] OSErr OSErrFromErrno(int error, bool writing = false);
// The colon path that names an existing POSIX path (absolute or relative).
std::string ColonPathFromPosix(std::string_view posixPath);
// The number of forks open now (tests check that nothing leaks).
SInt32 OpenForkCount();

}  // namespace platform

namespace platform::sim {

// The nth read or write call from now (1 = the next) fails with ioErr without
// touching the file, and so do the calls after it until `times` have failed
// in all. 0 turns it off.
void FailFileIOAfter(SInt32 n, SInt32 times = 1);
// From now on only `bytes` more bytes reach any file: the write that crosses
// the limit writes its first part and fails with ioErr, later writes fail
// whole. Negative turns it off. Models a machine that stopped mid-write.
void StopWritingAfterBytes(SInt64 bytes);
// From now on only `bytes` more bytes of growth fit on the volume, as on a
// disk that fills: a write that would grow its file past the room writes
// what fits (what lies inside the file's size and what the room holds) and
// fails with dskFulErr as ENOSPC does, so once the room is gone a write at
// or past the end fails whole; writes inside a file's size still succeed.
// SetEOF, FSSetForkSize and FSExtendFork that would grow past the room fail
// with dskFulErr and change nothing. Creating an empty file takes no room;
// cutting a file short or deleting it gives its bytes back. Negative turns
// it off.
void DiskFullAfterBytes(SInt64 bytes);
// The room DiskFullAfterBytes left: what the writes since took shows how
// much a piece of work grows the files. Negative when there is no limit.
SInt64 DiskRoomLeft();
// How EndProcessAfterWrites ends the process.
enum class CrashMode {
  kProcessDeath,  // the kernel keeps every byte written: only unwritten data is lost
  kPowerLoss,     // the machine loses power: SimulatePowerLoss(seed) runs first
};
// After n more successful writes the process ends at once (_exit(77)) with
// nothing flushed, for crash tests run in a child process. 0 turns it off.
// In kPowerLoss mode the call also turns tracking on (TrackUnsyncedChanges):
// what the files hold at that moment counts as synced, and at the crash the
// child itself puts back everything unsynced since, so the parent reopens
// the files as a rebooted machine would find them.
void EndProcessAfterWrites(SInt32 n, CrashMode mode = CrashMode::kProcessDeath, UInt32 seed = 0);
// The same, counting as a step every call that succeeded in changing a file
// or a folder or in making one durable: writes, size changes, creations,
// deletions, renames and syncs (of a fork or a folder), so that the end can
// fall between a rename and the next write, or just after a folder's sync.
void EndProcessAfterChanges(SInt32 n, CrashMode mode = CrashMode::kProcessDeath, UInt32 seed = 0);
// Counts of read and write calls since the last reset (failed ones included).
SInt64 FileReadCalls();
SInt64 FileWriteCalls();
// The steps EndProcessAfterChanges counts, made since the last reset.
SInt64 FileChangeCalls();

// ---- Power loss.
//
// While tracking is on, the platform keeps what a power cut could still
// undo: for every file written through a fork (known by device and inode, so
// closing, renaming or deleting it changes nothing), the bytes and the size
// changed since the file's last successful sync (FSFlushFork,
// FSFlushForkData, FlushVolumes; closing a fork syncs nothing), with each
// 512-byte sector's synced bytes saved before its first change; and for every
// folder the files created (FSCreateFile), removed (FSDeleteObject) and
// renamed (FSRenameObject, FSReplaceObject) since its last FSSyncFolder. A
// rename counts as a change of the folder that holds the new name. Folders
// made or removed are not tracked. Off by default; off, it costs one test of
// a flag per call.
void TrackUnsyncedChanges(bool on);  // off drops what was kept
bool TrackingUnsyncedChanges();
// Does to the files what a power cut does: every unsynced write comes back,
// chosen per write by a generator seeded with `seed`, as the synced bytes,
// the new bytes, or a mix of the two torn at 512-byte boundaries; a file's
// size goes back to its synced size (growth is cut, a shrink is undone with
// the bytes it dropped); unsynced folder changes are undone, last first (a
// created file vanishes, a removed one comes back as last synced, a rename
// goes back). Every open fork is cut off: each call on it answers ioErr and
// FSClose frees its number, so the owner can tear down before reopening.
// Tracking stays on, with the files as they now are counting as synced.
void SimulatePowerLoss(UInt32 seed);

// ---- Sync failures. A failed sync answers ioErr. As on Linux, the pages it
// covered are marked clean all the same: the next sync answers noErr although
// they never reached the disk, and a power loss (above) loses them unless they
// were written again after the failure.

// The nth sync from now (1 = the next), and the `times` after it, fail. Every
// file a sync covers counts as one: FlushVolumes counts one per fork open for
// writing; FSSyncFolder counts too. 0 turns it off.
void FailSyncAfter(SInt32 n, SInt32 times = 1);
// Every sync of this file (or folder, for FSSyncFolder), by its path when
// synced, fails until turned off with an empty FSRef{}.
void FailSyncsOf(const FSRef& ref);
// Syncs asked since the last reset (failed ones included).
SInt64 SyncCalls();
// Restores the defaults: no failures, no limits, no tracking, counters at 0.
void ResetFileHooks();
// While set, every open for writing answers wrPermErr as on a write-protected
// disk (tests run as root, where file modes refuse nothing).
void RefuseWriteOpens(bool refuse);

// ---- Recording the calls that change files.
//
// While recording, every call that would change a file or folder is noted,
// failed ones included, with the absolute POSIX path it acts on: "write"
// (FSWrite, FSWriteFork), "size" (SetEOF, FSSetForkSize, FSExtendFork),
// "create" (FSCreateFile, each folder FSCreateFolderPath makes, FSMakeAlias),
// "delete", "rename" (FSRenameObject, FSReplaceObject: the path moved and,
// in `to`, where it went; FSMoveObject), "mode" (FSSetPermissionMode),
// "finder-info" (FSSetFinderInfo, FSSetLocked) and "dates"
// (FSSetCatalogDates). Reads, opens and syncs change nothing and are not noted.
struct FileChange {
  std::string call;
  std::string path;
  std::string to = {};  // a rename's new path; empty otherwise
};
// Starts (with an empty record) or stops recording.
void RecordFileChanges(bool on);
// What was recorded since recording started.
std::vector<FileChange> RecordedFileChanges();
// The environment variable that records a whole process, for a test that
// starts the real server: it names a file to which every call is appended
// as one line "call<TAB>path[<TAB>to]" the moment it is made, so that the
// record outlives the process however it ends.
inline constexpr const char* kFileChangeRecordVariable = "Q7_RECORD_FILE_CHANGES";
// Opens the file that variable names (nothing when it is unset); called once
// at the start of the program.
void RecordFileChangesNamedByEnvironment();
// The record a process left in such a file, a line per call.
std::vector<FileChange> ReadFileChangeRecord(const std::string& posixPath);
// FSCanWrite answers false for this item until cleared with an empty FSRef{}
// (tests run as root, where the access check passes everywhere).
void DenyWriteAccessTo(const FSRef& ref);

}  // namespace platform::sim

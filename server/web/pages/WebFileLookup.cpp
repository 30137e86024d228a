// The web folder and the lookup of files below it. The walk follows the
// URL's segments as the server always has (climb allowance, the retry
// folder, names matched ignoring case by the file layer), but what decides
// whether a file may be sent is the place it really is: the real path of
// the file, every symbolic link resolved, must lie inside the real path of
// the root, and the fork is then opened by that real path with no link
// allowed on the way (FSOpenForkBeneath), so a link planted or swapped in
// between cannot lead out of the root.
#include "server/web/pages/WebFileLookup.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/pages/WebTextConversions.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace {

// Longest name of a web folder made at start (the file system's old limit,
// kept so the setting means the same folder everywhere).
constexpr size_t kMaxCreatedFolderName = 63;
constexpr const char* kHomePageName = "index.html";
constexpr ResType kHtmlResourceType = 'Html';

std::string TextOfHandle(Handle h) {
  if (h == nullptr) return {};
  return std::string(*h, size_t(GetHandleSize(h)));
}

Handle NewTextHandleOf(const std::string& text) {
  Handle h = AllocHandleQuiet(Size(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

bool FolderRef(const WebFolder& folder, FSRef* ref) {
  if (!folder.IsSet()) return false;
  return FSMakeRefFromFolderID(folder.volume, folder.directory, ref) == noErr;
}

WebFolder FolderOf(const FSRef& ref) {
  WebFolder folder;
  if (FSGetFolderID(ref, &folder.volume, &folder.directory) != noErr) return {};
  return folder;
}

// The real place of an existing item: every link resolved.
bool RealItem(const FSRef& ref, FSRef* real, bool* isFolder) {
  return FSResolveAliasFile(ref, real, isFolder) == noErr;
}

// Whether real (resolved) lies strictly inside realRoot (resolved).
bool IsInside(const FSRef& real, const FSRef& realRoot) { return FSRefIsInside(real, realRoot); }

// ASCII letters folded, as the C library's tolower folds them in the C
// locale the server keeps (it never sets another): the names compared
// below are ASCII, and a letter of another script never stands for one.
char FoldedAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameFoldedAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldedAscii(a[i]) != FoldedAscii(b[i])) return false;
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Names that belong to the database or to the server, never to a site:
// every database file kind carries an extension ".Q7" and a letter (the
// structure, data, segment, log and journal files, and what is set aside
// from them), the structure's resources ".RSR", the server's settings file,
// and the TLS key and certificate. Asked of every file sent, so the name is
// compared folded in place rather than lowered into a copy.
bool IsReservedName(std::string_view name) {
  if (SameFoldedAscii(name, "key.pem") || SameFoldedAscii(name, "cert.pem") ||
      SameFoldedAscii(name, "q7server.conf"))
    return true;
  for (size_t at = 0; at + 3 < name.size(); ++at)
    if (name[at] == '.' && FoldedAscii(name[at + 1]) == 'q' && name[at + 2] == '7' &&
        IsAsciiLetter(name[at + 3]))
      return true;
  return name.size() >= 4 && SameFoldedAscii(name.substr(name.size() - 4), ".rsr");
}

bool IsPluginFolderName(std::string_view name) {
  const shell::ApplicationGlobals& app = shell::AppGlobals();
  return SameFoldedAscii(name, "plugins") || SameFoldedAscii(name, app.pluginFolderMac) ||
         SameFoldedAscii(name, app.pluginFolderWin);
}

// The files a site may never send, by identity: those the server's hook
// names, the open structure and the open data file. Each is asked for
// afresh (they change as the server runs); the room they are made in is
// kept from one request to the next, as this is asked of every file sent.
bool IsDatabaseFile(const FSRef& real) {
  static std::vector<FSRef> files;
  static FSRef structure, data;
  files.clear();
  const WebFileHooks& hooks = WebFolders().hooks;
  if (hooks.databaseFiles != nullptr) hooks.databaseFiles(&files);
  const shell::AppFolderHooks& folders = shell::CurrentAppFolderHooks();
  const bool haveStructure = folders.structureFile != nullptr && folders.structureFile(&structure);
  const bool haveData = folders.dataFile != nullptr && folders.dataFile(&data);
  if (files.empty() && !haveStructure && !haveData) return false;
  // The same item by identity, whatever path names it; the file's own
  // identity read once, each database file's once.
  FSCatalogInfo item;
  if (FSGetItemStatus(real, &item) != noErr) return false;
  std::array<const FSRef*, 2> own{};
  size_t ownCount = 0;
  if (haveStructure) own[ownCount++] = &structure;
  if (haveData) own[ownCount++] = &data;
  const size_t count = files.size() + ownCount;
  const auto candidateAt = [&](size_t i) -> const FSRef& {
    return i < files.size() ? files[i] : *own[i - files.size()];
  };
  for (size_t i = 0; i < count; ++i) {
    const FSRef& candidate = candidateAt(i);
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = candidateAt(j) == candidate;
    if (seen) continue;
    FSCatalogInfo info;
    if (FSGetItemStatus(candidate, &info) == noErr && info.volumeID == item.volumeID &&
        info.nodeID == item.nodeID)
      return true;
  }
  return false;
}

// Whether a file found inside the root may be sent: not a database or server
// file, and not inside a plug-in folder below the root. The walk up stops
// at the root itself (no item is inside itself) without asking.
bool MayServe(const FSRef& real, const FSRef& realRoot) {
  if (IsReservedName(FSRefGetName(real)) || IsDatabaseFile(real)) return false;
  FSRef folder = real;
  while (FSGetParentRef(folder, &folder) == noErr && folder != realRoot &&
         IsInside(folder, realRoot))
    if (IsPluginFolderName(FSRefGetName(folder))) return false;
  return true;
}

bool IsUpSegment(const std::string& segment) { return segment == ".." || segment == "__"; }

// The child folder named segment of folder, when there is one.
bool ChildFolder(const FSRef& folder, const std::string& segment, FSRef* child) {
  bool isFolder = false;
  return FSMakeChildRef(folder, segment, child) == noErr &&
         FSRefExists(*child, &isFolder) == noErr && isFolder;
}

bool ChildFile(const FSRef& folder, const std::string& name, FSRef* child) {
  bool isFolder = false;
  return FSMakeChildRef(folder, name, child) == noErr && FSRefExists(*child, &isFolder) == noErr &&
         !isFolder;
}

std::vector<std::string> SplitSegments(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    segments.push_back(
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return segments;
    start = slash + 1;
  }
}

UInt32 LocalMacSeconds(SInt64 unixSeconds) {
  const SInt64 local = unixSeconds + platform::CurrentClock().LocalOffsetSeconds(unixSeconds);
  return UInt32(local + platform::kMacEpochOffset);
}

// Where a lookup starts: everything besides the path and the files that
// decides where the walk leads.
struct LookupStart {
  const shell::taskuser* process = nullptr;
  WebFolder root;
  bool inSession = false;
  WebFolder sessionFolder;
  WebFolder retryFolder;
  bool strict = false;
  bool operator==(const LookupStart&) const = default;
};

// Where a lookup led: the file's real path and the root's.
struct FoundWebFile {
  FSRef realRoot;
  FSRef real;
};

// The dispatch's lookup of a page it hands on to the renderer, kept for the
// same process's next lookup of the same path from the same start.
struct KeptLookup {
  bool kept = false;
  std::string path;
  LookupStart start;
  FoundWebFile found;
};

KeptLookup& KeptWebLookup() {
  static KeptLookup kept;
  return kept;
}

// The places the latest walks led to, program-wide, each for a second: a
// file asked for again and again (a site's page, its images) is found by
// its place instead of walking the path again, where the walk costs dozens
// of calls to the file system. The place is read afresh as by the kept
// lookup above (the date now, the fork opened by the real path with no link
// on the way), so a file changed is sent as it is and one removed or put
// behind a link is looked for again; only a file newly put where the walk
// would have found it first is seen up to a second late. Whether the place
// may be served is asked again each time. Lookups of a session's folder
// walk every time.
struct RecentLookup {
  std::string path;
  LookupStart start;  // without the process: the place is everyone's
  FoundWebFile found;
  UInt32 tick = 0;
  bool used = false;
};

struct RecentLookups {
  std::array<RecentLookup, kRecentWebLookups> entries;
  size_t next = 0;  // the entry the next walk replaces
};

RecentLookups& RecentWebLookups() {
  static RecentLookups recent;
  return recent;
}

LookupStart SharedStart(LookupStart start) {
  start.process = nullptr;
  return start;
}

RecentLookup* FindRecentLookup(const std::string& text, const LookupStart& start) {
  if (start.inSession) return nullptr;
  const LookupStart shared = SharedStart(start);
  const UInt32 now = TickCount();
  for (RecentLookup& entry : RecentWebLookups().entries) {
    if (!entry.used || entry.path != text || !(entry.start == shared)) continue;
    // Ticks wrap: the age is their difference.
    if (UInt32(now - entry.tick) < kRecentWebLookupTicks) return &entry;
    entry.used = false;
    return nullptr;
  }
  return nullptr;
}

void RememberLookup(const std::string& text, const LookupStart& start, const FoundWebFile& found) {
  if (start.inSession) return;
  RecentLookups& recent = RecentWebLookups();
  const LookupStart shared = SharedStart(start);
  RecentLookup* slot = nullptr;
  for (RecentLookup& entry : recent.entries)
    if (entry.used && entry.path == text && entry.start == shared) slot = &entry;
  if (slot == nullptr) {
    slot = &recent.entries[recent.next];
    recent.next = (recent.next + 1) % recent.entries.size();
  }
  slot->path = text;  // the string keeps its room from one use to the next
  slot->start = shared;
  slot->found = found;
  slot->tick = TickCount();
  slot->used = true;
}

}  // namespace

WebFolderState& WebFolders() {
  static WebFolderState state;
  return state;
}

void ResetWebFolders() {
  WebFolders() = WebFolderState();
  KeptWebLookup() = KeptLookup();
  ForgetRecentWebLookups();
}

void ForgetRecentWebLookups() { RecentWebLookups() = RecentLookups(); }

WebFolder DatabaseWebFolder() {
  WebFolder folder;
  shell::DefaultFolderForFileName("", &folder.volume, &folder.directory);
  return folder;
}

WebFolder CurrentWebRoot() {
  const WebFolderState& state = WebFolders();
  return state.rootPrepared ? state.root : DatabaseWebFolder();
}

WebFolder ProcessWebFolder() {
  if (const shell::taskuser* process = shell::CurrentProcessRecord())
    return {process->webFolderVolume, process->webFolderDirectory};
  return WebFolders().mainProcessFolder;
}

void SetProcessWebFolderValue(const WebFolder& folder) {
  if (shell::taskuser* process = shell::CurrentProcessRecord()) {
    process->webFolderVolume = folder.volume;
    process->webFolderDirectory = folder.directory;
    return;
  }
  WebFolders().mainProcessFolder = folder;
}

Handle NextPathSegment(Handle path, SInt32* position) {
  const std::string text = TextOfHandle(path);
  size_t start = size_t(std::max<SInt32>(*position, 0));
  if (start < text.size() && text[start] == '/') ++start;
  const size_t slash = std::min(text.find('/', start), text.size());
  *position = SInt32(slash);
  return NewTextHandleOf(start < slash ? text.substr(start, slash - start) : std::string());
}

OSErr SetProcessWebFolder(Handle path) {
  const std::string text = TextOfHandle(path);
  if (text.empty()) {
    SetProcessWebFolderValue(CurrentWebRoot());
    return noErr;
  }
  FSRef folder;
  std::vector<std::string> segments = SplitSegments(text);
  size_t first = 0;
  if (text[0] == '/') {
    // An absolute path: the first name is a volume.
    if (segments.size() < 2 || segments[1].empty()) return bdNamErr;
    if (OSErr err = FSMakeRefFromColonPath(segments[1] + ":", &folder)) return err;
    bool isFolder = false;
    if (FSRefExists(folder, &isFolder) != noErr || !isFolder) return nsvErr;
    first = 2;
  } else {
    const WebFolder start = ProcessWebFolder().IsSet() ? ProcessWebFolder() : CurrentWebRoot();
    if (!FolderRef(start, &folder)) return dirNFErr;
  }
  for (size_t i = first; i < segments.size(); ++i) {
    const std::string& segment = segments[i];
    if (segment.empty()) continue;
    if (IsUpSegment(segment)) {
      if (OSErr err = FSGetParentRef(folder, &folder)) return err;
      continue;
    }
    FSRef child;
    if (!ChildFolder(folder, segment, &child)) return dirNFErr;
    folder = child;
  }
  const WebFolder reached = FolderOf(folder);
  if (!reached.IsSet()) return dirNFErr;
  SetProcessWebFolderValue(reached);
  return noErr;
}

OSErr SetProcessWebFolderCommand(Handle path) {
  const WebFileHooks& hooks = WebFolders().hooks;
  if (hooks.inContextualSession != nullptr && hooks.inContextualSession()) return noErr;
  const WebFolder before = ProcessWebFolder();
  if (OSErr err = SetProcessWebFolder(path)) return err;
  // A method's folder, absolute or reached by "..", stays within the site.
  FSRef root, realRoot, folder, realFolder;
  bool isFolder = false;
  if (FolderRef(CurrentWebRoot(), &root) && RealItem(root, &realRoot, &isFolder) &&
      FolderRef(ProcessWebFolder(), &folder) && RealItem(folder, &realFolder, &isFolder) &&
      (realFolder == realRoot || IsInside(realFolder, realRoot)))
    return noErr;
  SetProcessWebFolderValue(before);
  return fnfErr;
}

namespace {

// Makes the folder named by a setting beside the database, with the
// application's home page in it when it has none.
OSErr CreateWebFolder(const std::string& name) {
  FSRef database, folder;
  if (!FolderRef(DatabaseWebFolder(), &database)) return dirNFErr;
  if (OSErr err = FSMakeChildRef(database, name.substr(0, kMaxCreatedFolderName), &folder))
    return err;
  if (OSErr err = FSCreateFolderPath(folder)) return err;
  (void)FSSyncParentFolder(folder);  // the folder is only a convenience: a lost one is made again
  FSRef home;
  if (FSMakeChildRef(folder, kHomePageName, &home) != noErr || FSRefExists(home) == noErr)
    return noErr;
  Handle page = GetResource(kHtmlResourceType, 1);
  if (page == nullptr) return noErr;
  if (FSCreateFile(home, 'ttxt', 'TEXT') != noErr) return noErr;
  SInt16 fork = 0;
  if (FSOpenFork(home, fsWrPerm, &fork) == noErr) {
    SInt32 count = SInt32(GetHandleSize(page));
    HLock(page);
    (void)FSWrite(fork, &count, *page);  // a short page is still a page; the site replaces it
    HUnlock(page);
    (void)FSFlushFork(fork);
    (void)FSCloseFork(fork);
  }
  return noErr;
}

}  // namespace

OSErr PrepareWebRoot(bool create) {
  WebFolderState& state = WebFolders();
  const std::string setting = state.settings.webPath;
  if (state.rootPrepared && setting == state.rememberedPath) return noErr;
  ForgetRecentWebLookups();
  state.rememberedPath = setting;
  state.rootPrepared = true;
  // The setting names a folder relative to the database, whatever root was
  // in force before.
  state.root = DatabaseWebFolder();
  OSErr result = noErr;
  if (!setting.empty() && setting != "/") {
    SetProcessWebFolderValue({});
    Handle path = NewTextHandleOf(setting);
    result = SetProcessWebFolder(path);
    if (result != noErr && create && setting.find('/') == std::string::npos &&
        CreateWebFolder(setting) == noErr) {
      // The folder was made under the name cut as the file system of old
      // allowed; look for it under that name.
      Handle created = NewTextHandleOf(setting.substr(0, kMaxCreatedFolderName));
      SetProcessWebFolderValue({});
      result = SetProcessWebFolder(created);
      if (created != nullptr) DisposeHandle(created);
    }
    if (path != nullptr) DisposeHandle(path);
    if (result != noErr) SetProcessWebFolderValue(kNoWebFolder);
    state.root = ProcessWebFolder();
  }
  state.retryFolder = {};
  if (!create) ResetWebCache();
  return result;
}

namespace {

LookupStart CurrentLookupStart(bool strict) {
  const WebFolderState& state = WebFolders();
  LookupStart start;
  start.process = shell::CurrentProcessRecord();
  start.root = CurrentWebRoot();
  start.inSession = state.hooks.sessionStartFolder != nullptr &&
                    state.hooks.sessionStartFolder(&start.sessionFolder);
  if (!start.inSession) start.sessionFolder = {};
  start.retryFolder = state.retryFolder;
  start.strict = strict;
  return start;
}

// The walk from the start down the path's segments, and the checks that
// decide whether the file reached may be sent.
OSErr ResolveWebFile(const std::string& text, const LookupStart& start, FoundWebFile* found) {
  WebFolderState& state = WebFolders();
  FSRef root, realRoot;
  bool rootIsFolder = false;
  if (!FolderRef(start.root, &root) || !RealItem(root, &realRoot, &rootIsFolder) || !rootIsFolder)
    return fnfErr;

  FSRef current = root;
  bool climbFreely = false;
  if (start.inSession && FolderRef(start.sessionFolder, &current)) climbFreely = true;

  std::vector<std::string> segments = SplitSegments(text);
  // A leading "/" (an empty first segment) or "_" segment starts at the root
  // itself; no path reaches another volume.
  size_t first = 0;
  if (!text.empty() && (text[0] == '/' || text[0] == '_')) {
    current = root;
    climbFreely = false;
    first = 1;
  }
  SInt32 allowance = 0;
  WebFolder foundIn;
  FSRef retry;
  const bool haveRetry = FolderRef(start.retryFolder, &retry);
  for (size_t i = first; i + 1 < segments.size(); ++i) {
    const std::string& segment = segments[i];
    if (segment.empty() || segment == ".") continue;
    if (IsUpSegment(segment)) {
      if (climbFreely || allowance > 0) {
        if (FSGetParentRef(current, &current) != noErr) return fnfErr;
        --allowance;
      }
      continue;
    }
    FSRef child;
    if (ChildFolder(current, segment, &child)) {
      foundIn = FolderOf(current);
    } else if (!(haveRetry && ChildFolder(retry, segment, &child))) {
      return fnfErr;
    }
    current = child;
    ++allowance;
  }
  const std::string name = segments.back();
  if (name.empty() || name == "." || IsUpSegment(name)) return fnfErr;
  if (start.strict && name.find_first_of(":\\") != std::string::npos) return fnfErr;

  FSRef file;
  if (!ChildFile(current, name, &file) && !(haveRetry && ChildFile(retry, name, &file)))
    return fnfErr;
  FSRef real;
  bool isFolder = false;
  if (!RealItem(file, &real, &isFolder) || isFolder || !IsInside(real, realRoot) ||
      !MayServe(real, realRoot))
    return fnfErr;
  // The retry folder is only ever a folder of the site.
  FSRef foundRef, realFound;
  bool foundIsFolder = false;
  if (foundIn.IsSet() && FolderRef(foundIn, &foundRef) &&
      RealItem(foundRef, &realFound, &foundIsFolder) &&
      (realFound == realRoot || IsInside(realFound, realRoot)))
    state.retryFolder = foundIn;
  found->realRoot = realRoot;
  found->real = real;
  return noErr;
}

// The outputs of a lookup from the place it led to, read now: the date is
// the file's as it is, and the fork is opened by the real path with no link
// allowed on the way, so what was checked is what is opened.
OSErr FinishWebFile(const FoundWebFile& found, SInt16* refNum, FSSpec* spec, UInt32* modDate) {
  if (spec != nullptr) {
    if (OSErr err = FSGetFSSpec(found.real, spec)) return err;
  }
  if (modDate != nullptr) {
    FSCatalogInfo info;
    if (OSErr err = FSGetItemStatus(found.real, &info)) return err;
    *modDate = LocalMacSeconds(info.contentModDate);
  }
  if (refNum != nullptr) {
    const OSErr err = FSOpenForkBeneath(found.realRoot, found.real, fsRdPerm, refNum);
    if (err != noErr) {
      *refNum = 0;
      return err == bdNamErr ? OSErr(fnfErr) : err;
    }
  }
  return noErr;
}

OSErr LookUpWebFile(Handle path, SInt16* refNum, FSSpec* spec, UInt32* modDate, bool strict,
                    bool keep) {
  if (refNum != nullptr) *refNum = 0;
  WebFolderState& state = WebFolders();
  const std::string text = TextOfHandle(path);
  // Control bytes (a decoded "%00" among them) never name a file.
  if (std::any_of(text.begin(), text.end(), [](char c) { return UInt8(c) < 32; })) return fnfErr;
  if (!state.settings.webPath.empty()) (void)PrepareWebRoot(false);

  KeptLookup& kept = KeptWebLookup();
  LookupStart start = CurrentLookupStart(strict);
  FoundWebFile found;
  if (kept.kept && kept.path == text && kept.start == start) {
    // Taken once: a later lookup of the same path walks again, and so does
    // this one when the place cannot be read as it was (the file removed,
    // or a link put on its way, which a walk may follow).
    found = kept.found;
    kept = KeptLookup();
    if (FinishWebFile(found, refNum, spec, modDate) == noErr) return noErr;
  }
  if (RecentLookup* recent = FindRecentLookup(text, start)) {
    found = recent->found;
    // What may be served changes as it runs (the database's files, the
    // settings file named): asked again, as the walk would.
    if (MayServe(found.real, found.realRoot) &&
        FinishWebFile(found, refNum, spec, modDate) == noErr) {
      if (keep) kept = KeptLookup{true, text, start, found};
      return noErr;
    }
    recent->used = false;
    if (refNum != nullptr) *refNum = 0;
  }
  const LookupStart walked = start;
  if (OSErr err = ResolveWebFile(text, start, &found)) return err;
  // From where the walk left the retry folder, as the next lookup sees it.
  start.retryFolder = state.retryFolder;
  // Remembered only when the walk left the retry folder as it found it: a
  // lookup from the folder as it is now would walk as this one did.
  if (start.retryFolder == walked.retryFolder) RememberLookup(text, start, found);
  if (keep) kept = KeptLookup{true, text, start, found};
  return FinishWebFile(found, refNum, spec, modDate);
}

}  // namespace

OSErr FindWebFile(Handle path, SInt16* refNum, FSSpec* spec, UInt32* modDate, bool strict) {
  return LookUpWebFile(path, refNum, spec, modDate, strict, false);
}

OSErr FindWebFileToHandOn(Handle path, SInt16* refNum) {
  return LookUpWebFile(path, refNum, nullptr, nullptr, false, true);
}

void ForgetHandedOnWebFile() {
  KeptLookup& kept = KeptWebLookup();
  if (kept.start.process == shell::CurrentProcessRecord()) kept = KeptLookup();
}

void FolderPathText(const WebFolder& folder, StringPtr out) {
  out[0] = 0;
  FSRef ref;
  if (!FolderRef(folder, &ref)) return;
  std::string text = FSRefGetColonPath(ref);
  if (!text.empty() && text.back() != ':') text += ':';
  std::replace(text.begin(), text.end(), ':', '/');
  MakePString(text.data(), out, SInt16(std::min<size_t>(text.size(), 255)));
}

Handle AbsoluteWebPath(Handle path, OSErr* error, const WebFolder& sessionFolder) {
  *error = noErr;
  const std::string text = TextOfHandle(path);
  if (!text.empty() && text[0] == '/')
    return text.size() > 1 ? NewTextHandleOf(text.substr(1)) : nullptr;
  FSSpec spec;
  *error = FindWebFile(path, nullptr, &spec, nullptr, false);
  if (*error != noErr) return NewTextHandleOf(text);
  const std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  const WebFolder fileFolder{spec.vRefNum, spec.parID};
  if (sessionFolder.IsSet()) {
    // The folders from the session's folder down to the file's.
    FSRef from, to;
    if (!FolderRef(sessionFolder, &from) || !FolderRef(fileFolder, &to))
      return NewTextHandleOf(text);
    std::string fromPath = FSRefGetColonPath(from), toPath = FSRefGetColonPath(to);
    if (fromPath.empty() || fromPath.back() != ':') fromPath += ':';
    if (toPath.empty() || toPath.back() != ':') toPath += ':';
    std::string relative;
    if (toPath.compare(0, fromPath.size(), fromPath) == 0)
      relative = toPath.substr(fromPath.size());
    std::replace(relative.begin(), relative.end(), ':', '/');
    return NewTextHandleOf(relative + name);
  }
  Str255 folderText;
  FolderPathText(fileFolder, folderText);
  return NewTextHandleOf(
      "/" + std::string(reinterpret_cast<const char*>(folderText + 1), folderText[0]) + name);
}

void CgiScriptPath(ConstStr255Param urlText, char* buffer, SInt32 bufferLength) {
  if (bufferLength <= 0) return;
  const WebFolder folder = ProcessWebFolder().IsSet() ? ProcessWebFolder() : CurrentWebRoot();
  Str255 folderText;
  FolderPathText(folder, folderText);
  Handle url = NewTextHandleOf(std::string(reinterpret_cast<const char*>(urlText + 1), urlText[0]));
  Handle decoded = url != nullptr ? URLDecode(url) : nullptr;
  std::string text(reinterpret_cast<const char*>(folderText + 1), folderText[0]);
  text += TextOfHandle(decoded);
  if (decoded != nullptr) DisposeHandle(decoded);
  if (url != nullptr) DisposeHandle(url);
  std::replace(text.begin(), text.end(), '/', ':');
  const size_t count = std::min<size_t>(text.size(), size_t(bufferLength - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = 0;
}

bool IsPlainFileName(Handle name) {
  if (name == nullptr) return true;
  const std::string text = TextOfHandle(name);
  return !text.empty() && text.find_first_of("/:\\") == std::string::npos;
}

/*
 * Keeps one archive per visible top-level item of a source folder and redoes those whose source
 * changed. BringClientCacheUpToDate turns a request kind into its two folders and lets one process
 * at a time do the work. UpdateClientCacheFolder then reads the old lists, drops stale files,
 * passes the items through CacheHandleItem and saves the fresh lists. Dropping has to come before
 * archiving, because it deletes files the old lists don't name, and a newly written archive would
 * be one of them. Progress per kind and the archive counter outlive a call in CacheUpkeepGlobals.
 */
#include "server/clients/ClientCacheUpkeep.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/VClientServerCache.h"
#include "framework/core/VUniString.h"
#include "framework/system/VFile.h"
#include "server/clients/BackupSeam.h"
#include "shell/AppFolders.h"
#include "shell/ProcessControl.h"

namespace server {

namespace {

// Stored in the description and compared when it is read back. With another spelling, folder
// entries of an existing description would be looked up as files and their archives dropped.
constexpr const char* kCacheFolderType = "Folder";
constexpr const char* kCacheFileType = "File";

// One list per field of "Cache.xml", entries at the same position.
struct CacheLists {
  std::vector<std::string> archives, names, types, contents;

  void Add(const std::string& archive, const std::string& name, const std::string& type,
           const std::string& signature) {
    archives.push_back(archive);
    names.push_back(name);
    types.push_back(type);
    contents.push_back(signature);
  }
  // Takes position i out of all four lists at once, since entries belong together by position
  // alone; i must be below their common length.
  void Remove(size_t i) {
    archives.erase(archives.begin() + long(i));
    names.erase(names.begin() + long(i));
    types.erase(types.begin() + long(i));
    contents.erase(contents.begin() + long(i));
  }
  bool HasArchive(const std::string& archive) const {
    return std::find(archives.begin(), archives.end(), archive) != archives.end();
  }
};

// kNotRun has to stay the zero value: the map's operator[] creates a missing kind with it.
enum class CacheKindState { kNotRun, kRunning, kDone };

struct CacheUpkeepState {
  std::map<SInt32, CacheKindState> kinds;
  // The last number handed out, shared by the request kinds.
  SInt32 archiveCounter = 0;
};
CacheUpkeepState& CacheUpkeepGlobals() {
  static CacheUpkeepState state;
  return state;
}

void CacheYield() { ClientCacheUpkeep().yield(); }

// Names compared as the file system of the workstations did: both through
// the lower-case table.
std::u16string CacheMappedName(const std::string& name) {
  VText text;
  text.FromMacCString(name.c_str());
  text.MapCharsThroughTable(false);
  // One unit more than the text leaves room for the terminator, which the resize below cuts off
  // again.
  std::u16string out(size_t(text.GetLength()) + 1, u'\0');
  text.ToUniCString(reinterpret_cast<UniChar*>(out.data()), text.GetLength() + 1);
  out.resize(size_t(text.GetLength()));
  return out;
}

bool CacheHiddenItem(const FSRef& item, const FSCatalogInfo& info) {
  const std::string name = FSRefGetName(item);
  return name.empty() || name[0] == '.' || (info.finderFlags & kIsInvisible) != 0;
}

struct CacheSums {
  SInt64 modified = 0, created = 0, size = 0;
};

// Adds up the files at every depth. A folder's own stamps don't count, and an item whose
// information can't be read adds nothing. Hidden files inside the folder do count, as
// CacheHiddenItem is asked for top-level items only.
void CacheSumFolder(const FSRef& folder, CacheSums* sums) {
  FSIterator* items = nullptr;
  if (FSOpenIterator(folder, &items) != noErr) return;
  FSRef item;
  while (FSGetNextItem(items, &item) == noErr) {
    FSCatalogInfo info;
    if (FSGetCatalogInfo(item, &info) != noErr) continue;
    if (info.isFolder) {
      CacheSumFolder(item, sums);
      continue;
    }
    sums->modified += info.contentModDate;
    sums->created += info.createDate;
    sums->size += info.dataLogicalSize + info.rsrcLogicalSize;
    CacheYield();
  }
  FSCloseIterator(items);
}

// The three sums as decimal numbers, a space between them so that no two
// different triples read the same.
std::string CacheSignature(const FSRef& item, const FSCatalogInfo& info) {
  // Files of 4 and 2 bytes in a folder, one of them in a subfolder, give a size sum of 6. Sums
  // don't depend on the order in which the iterator delivers the files.
  CacheSums sums;
  if (info.isFolder) {
    CacheSumFolder(item, &sums);
  } else {
    sums = {info.contentModDate, info.createDate, info.dataLogicalSize + info.rsrcLogicalSize};
    CacheYield();
  }
  return std::to_string(sums.modified) + " " + std::to_string(sums.created) + " " +
         std::to_string(sums.size);
}

std::string CacheSourceName(const FSRef& item) {
  std::string name = FSRefGetName(item);
  name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
  return name;
}

// False also when the name exists as the other sort of item, so a folder replaced by a file of the
// same name counts as gone.
bool CacheItemExists(const FSRef& folder, const std::string& name, bool wantFolder) {
  FSRef child;
  bool isFolder = false;
  return FSMakeChildRef(folder, name, &child) == noErr && FSRefExists(child, &isFolder) == noErr &&
         isFolder == wantFolder;
}

std::unique_ptr<VClientServerCache> CacheDescription(const FSRef& cache) {
  FSRef file;
  if (FSMakeChildRef(cache, kClientCacheFileName, &file) != noErr) return nullptr;
  return VClientServerCache::NewForFile(std::make_unique<VFile>(file));
}

// Deletes the files of the cache folder that are no archive of the lists,
// and the archives whose source is gone with their entries.
void CacheDropStale(const FSRef& source, const FSRef& cache, CacheLists* lists) {
  const std::u16string description = CacheMappedName(kClientCacheFileName);
  // The names are gathered before anything is deleted, so the iterator never walks a folder that
  // is changing under it.
  std::vector<FSRef> files;
  FSIterator* items = nullptr;
  if (FSOpenIterator(cache, &items) != noErr) return;
  FSRef item;
  while (FSGetNextItem(items, &item) == noErr) {
    bool isFolder = false;
    if (FSRefExists(item, &isFolder) == noErr && !isFolder) files.push_back(item);
  }
  FSCloseIterator(items);
  for (const FSRef& file : files) {
    const std::string name = FSRefGetName(file);
    // The description is in no archive list and would otherwise be deleted as a stray file.
    if (CacheMappedName(name) == description) continue;
    const auto at = std::find(lists->archives.begin(), lists->archives.end(), name);
    if (at == lists->archives.end()) {
      IgnoreError(FSDeleteObject(file), "a stray file of the cache folder");
      continue;
    }
    const size_t i = size_t(at - lists->archives.begin());
    if (CacheItemExists(source, lists->names[i], lists->types[i] == kCacheFolderType)) continue;
    IgnoreError(FSDeleteObject(file), "an archive of a removed plug-in");
    // Later entries move down one place, so each file looks up its position anew.
    lists->Remove(i);
  }
}

// The next "<n>.tmp" that neither list uses.
std::string CacheNewArchiveName(const CacheLists& old, const CacheLists& fresh) {
  for (;;) {
    // With the counter at 0 and "1.tmp" and "2.tmp" in the lists, this passes over both and
    // answers "3.tmp". The old list counts too, because an item handled later may still keep its
    // archive from there.
    const std::string name = std::to_string(++CacheUpkeepGlobals().archiveCounter) + ".tmp";
    if (!old.HasArchive(name) && !fresh.HasArchive(name)) return name;
  }
}

void CacheHandleItem(const FSRef& item, const FSCatalogInfo& info, const FSRef& cache,
                     const CacheLists& old, CacheLists* fresh) {
  const std::string name = CacheSourceName(item);
  const std::string type = info.isFolder ? kCacheFolderType : kCacheFileType;
  // Taken before the archive is written. If the source changes during the writing, the stored
  // signature no longer matches and the next upkeep archives the item again.
  const std::string signature = CacheSignature(item, info);
  const auto at = std::find(old.names.begin(), old.names.end(), name);
  const bool known = at != old.names.end();
  // The 0 for an unknown item is only a filler; i may be used only where known is true.
  const size_t i = known ? size_t(at - old.names.begin()) : 0;
  // An unchanged item keeps its archive, unless that archive went missing.
  if (known && old.contents[i] == signature && !old.archives[i].empty() &&
      CacheItemExists(cache, old.archives[i], false)) {
    fresh->Add(old.archives[i], old.names[i], old.types[i], old.contents[i]);
    return;
  }
  // An entry left by a failed attempt has an empty archive name, so its item gets a new one here.
  const std::string archive =
      known && !old.archives[i].empty() ? old.archives[i] : CacheNewArchiveName(old, *fresh);
  FSRef destination;
  OSErr err = FSMakeChildRef(cache, archive, &destination);
  if (err == noErr) {
    // A missing writer takes the same path as a failing one, through unimpErr.
    OSErr (*write)(const FSRef&, const FSRef&, void (*)()) = ArchiveWriter().writeArchive;
    err = write != nullptr ? write(item, destination, &CacheYield) : OSErr(unimpErr);
  }
  if (err != noErr) {
    // For a changed item the destination is its earlier archive's name, so after a failure that
    // file goes too and no outdated archive stays behind.
    if (FSRefExists(destination) == noErr)
      IgnoreError(FSDeleteObject(destination), "a failed archive");
    // The empty archive name keeps the item listed and makes the next upkeep try it again, even if
    // its source hasn't changed.
    fresh->Add("", name, type, "");
    return;
  }
  fresh->Add(archive, name, type, signature);
}

}  // namespace

ClientCacheUpkeepHooks& ClientCacheUpkeep() {
  static ClientCacheUpkeepHooks hooks;
  return hooks;
}

void UpdateClientCacheFolder(const FSRef& source, const FSRef& cache) {
  // Stays empty when there is no cache folder or no description object; in an existing cache
  // folder the plain files other than the description then count as strays, and the items are
  // archived afresh.
  CacheLists old;
  bool isFolder = false;
  const bool cacheExists = FSRefExists(cache, &isFolder) == noErr && isFolder;
  if (cacheExists) {
    if (auto description = CacheDescription(cache))
      description->ReadEntries(&old.archives, &old.names, &old.types, &old.contents);
    CacheDropStale(source, cache, &old);
  }
  FSCatalogInfo cacheInfo;
  const bool cacheKnown = cacheExists && FSGetCatalogInfo(cache, &cacheInfo) == noErr;
  std::vector<std::pair<FSRef, FSCatalogInfo>> folders, files;
  // In name order, so that every run hands out new archive names alike.
  FSRef item;
  for (SInt32 index = 1; FSGetFolderItem(source, index, &item) == noErr; ++index) {
    FSCatalogInfo info;
    if (item == cache || FSGetCatalogInfo(item, &info) != noErr || CacheHiddenItem(item, info))
      continue;
    // The cache folder may lie inside the source. Volume and node recognise it even when its path
    // is spelled differently from the listed item's, so it is not archived into itself.
    if (cacheKnown && info.volumeID == cacheInfo.volumeID && info.nodeID == cacheInfo.nodeID)
      continue;
    (info.isFolder ? folders : files).emplace_back(item, info);
  }
  // An existing cache folder goes on even without items, so that its description is rewritten with
  // empty lists.
  if (folders.empty() && files.empty() && !cacheExists) return;
  if (!cacheExists && FSCreateFolderPath(cache) != noErr) return;
  CacheLists fresh;
  // Walking backwards, new folders Alpha and Beta and a file single.bundle get "2.tmp", "1.tmp"
  // and "3.tmp" when the counter starts at 0.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    CacheHandleItem(it->first, it->second, cache, old, &fresh);
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    CacheHandleItem(it->first, it->second, cache, old, &fresh);
  auto description = CacheDescription(cache);
  if (!description) return;
  description->WriteEntries(fresh.archives, fresh.names, fresh.types, fresh.contents);
  IgnoreError(description->Save(), "the listing goes on without the description");
}

void BringClientCacheUpToDate(SInt32 requestKind) {
  SInt32 sourceKind = 0, cacheKind = 0;
  switch (requestKind) {
    case 5:
      sourceKind = shell::kAppFolderStructurePlugins2;
      cacheKind = shell::kAppFolderStructurePluginCache;
      break;
    case 3:
      sourceKind = shell::kAppFolderPlugins2;
      cacheKind = shell::kAppFolderPluginCache;
      break;
    case 8:
      sourceKind = shell::kAppFolderInsideStructure;
      cacheKind = shell::kAppFolderInsideStructureCache;
      break;
    default: return;
  }
  // A map reference stays valid while other kinds are inserted, so it can be read again after each
  // yield.
  CacheKindState& state = CacheUpkeepGlobals().kinds[requestKind];
  while (state == CacheKindState::kRunning) shell::YieldProcess();
  // Tested after the wait: a waiter leaves if the other process finished, and takes over if that
  // one was cut short. Nothing yields between this test and the next assignment, so only one
  // waiter takes over.
  if (state == CacheKindState::kDone) return;
  state = CacheKindState::kRunning;
  // A process ended during the upkeep (its fiber unwound) leaves the kind
  // to run again rather than "running" for good, which would hold every
  // later listing of the kind in its wait.
  struct Mark {
    SInt32 kind;
    CacheKindState end = CacheKindState::kNotRun;
    ~Mark() { CacheUpkeepGlobals().kinds[kind] = end; }
  } mark{requestKind};
  const FSRef source = shell::AppFolderPlace(sourceKind);
  const FSRef cache = shell::AppFolderPlace(cacheKind);
  if (!source.posixPath.empty() && !cache.posixPath.empty()) UpdateClientCacheFolder(source, cache);
  // Reached as well when a path was empty or UpdateClientCacheFolder returned early; such a kind
  // is not tried again in this run.
  mark.end = CacheKindState::kDone;
}

// No upkeep may be in progress, because BringClientCacheUpToDate holds a reference into the map
// replaced here.
void ResetClientCacheUpkeepForTests() { CacheUpkeepGlobals() = CacheUpkeepState(); }

}  // namespace server

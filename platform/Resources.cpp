// Each open resource file keeps its parsed map as plain objects; a resource's
// data stays on disk until someone asks for it. Writing always lays out the
// whole file anew in memory (BuildResourceFileImage) and then replaces the
// file's bytes in place, keeping the inode, so extended attributes that the
// File Manager keeps on it (type, creator) survive. Data that was never
// loaded is read back from the old bytes before they are overwritten.
// All file access goes through the File Manager's forks, so its
// single-writer lock and its fault injection apply to resource files too.
#include "platform/Resources.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResourceFileFormat.h"
#include "platform/TextUtils.h"

namespace {

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ResourceFileHeader;

struct ResFile;

// A handle of nullptr means the resource was never fetched or its handle was given up. A handle
// whose master pointer is nil is registered but holds no data. onDisk false marks a resource added
// in memory that no write has stored yet, so its block is the only copy.
struct Resource {
  ResFile* file = nullptr;
  ResType type = 0;
  SInt16 id = 0;
  UInt8 attributes = 0;
  bool hasName = false;
  std::string name;
  bool onDisk = false;
  UInt32 diskOffset = 0;  // from the start of the data area
  Handle handle = nullptr;
};

// Resources keep a raw pointer back to their ResFile, so the object must stay at one address.
// Chain() holds it by unique_ptr, which lets the vector shift its elements without moving the file
// itself.
struct ResFile {
  SInt16 refNum = 0;
  SInt16 fork = 0;  // the File Manager reference of the open file
  std::string path;
  // Device and inode identify the file whatever path leads to it. FSOpenResourceFile compares them
  // to find a file that is already open, and ReplaceWithImage must refresh them because the moved
  // copy has its own inode.
  dev_t device = 0;
  ino_t inode = 0;
  bool writable = false;
  // mapChanged is working state: MarkMapChanged sets it, a successful WriteFile clears it, and
  // LoadMap masks it out of what the file stored.
  UInt16 attributes = 0;
  ResourceFileHeader header;
  // Bytes that follow the header in the file. They are carried from LoadMap into each new image,
  // so a rewrite does not lose them.
  std::array<UInt8, platform::kResourceReservedSize> reserved{};
  // Types in map order; the resources of each type in map order.
  std::vector<std::pair<ResType, std::vector<std::unique_ptr<Resource>>>> types;
};

OSErr gResErr = noErr;
SInt16 gCurResFile = 0;
bool gResLoad = true;
// Top of the chain first.
std::vector<std::unique_ptr<ResFile>>& Chain() {
  static std::vector<std::unique_ptr<ResFile>> chain;
  return chain;
}
// This is how a public call tells a resource handle from an ordinary one. Each handle stored in a
// Resource must be entered here, and DropHandle must take it out before the handle is disposed or
// given away.
std::unordered_map<Handle, Resource*>& HandleIndex() {
  static std::unordered_map<Handle, Resource*> index;
  return index;
}

ResFile* FindFile(SInt16 refNum) {
  for (auto& f : Chain())
    if (f->refNum == refNum) return f.get();
  return nullptr;
}

// Position of the current file in the chain; Chain().size() when none.
size_t CurrentIndex() {
  auto& chain = Chain();
  for (size_t i = 0; i < chain.size(); ++i)
    if (chain[i]->refNum == gCurResFile) return i;
  // The size as answer makes the loop in ForEachSearchedFile visit no file, so searches without a
  // current file end as not found instead of needing a check of their own.
  return chain.size();
}

// The handle is only used as a key and not dereferenced, so a handle unknown to the index simply
// gives nullptr.
Resource* ResourceOf(Handle h) {
  if (!h) return nullptr;
  auto it = HandleIndex().find(h);
  return it == HandleIndex().end() ? nullptr : it->second;
}

// The result points into f->types. Adding a type can move those elements, so a pointer taken
// earlier must be fetched again, as LoadMap and AddResource do with back(). The list may be empty,
// since removing the last resource keeps its type entry.
std::vector<std::unique_ptr<Resource>>* TypeList(ResFile* f, ResType type) {
  for (auto& t : f->types)
    if (t.first == type) return &t.second;
  return nullptr;
}

// Names match as the toolbox matched them: case does not count, marks do.
bool NamesEqual(const std::string& a, ConstStr255Param b) {
  Str255 pa;
  pa[0] = UInt8(std::min<size_t>(a.size(), 255));
  std::memcpy(pa + 1, a.data(), pa[0]);
  return EqualString(pa, b, false, true);
}

// Reads or writes n bytes at an offset of the file through the File Manager.
OSErr ReadAt(SInt16 fork, UInt64 offset, void* dest, size_t n) {
  SInt32 actual = 0;
  OSErr err = FSReadFork(fork, fsFromStart, SInt64(offset), SInt32(n), dest, &actual);
  // A short read counts as a failure, so callers may rely on the whole buffer being filled when
  // they see noErr.
  if (err == noErr && actual != SInt32(n)) err = eofErr;
  return err;
}

OSErr WriteAt(SInt16 fork, UInt64 offset, const void* src, size_t n) {
  SInt32 actual = 0;
  return FSWriteFork(fork, fsFromStart, SInt64(offset), SInt32(n), src, &actual);
}

// Length of a resource's data in the file, checked against the data area.
OSErr DiskLength(const Resource& r, UInt32* length) {
  const ResFile& f = *r.file;
  UInt8 len[4];
  // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap to a small number.
  // With a data area of 100 bytes, offset 96 just leaves room for the four length bytes and 97
  // gives mapReadErr.
  if (UInt64(r.diskOffset) + 4 > f.header.dataLength) return mapReadErr;
  if (OSErr err = ReadAt(f.fork, UInt64(f.header.dataOffset) + r.diskOffset, len, 4)) return err;
  const UInt32 n = ReadBE32(len);
  // With a data area of 100 bytes and offset 40, a stored length of 56 ends exactly at 100 and
  // passes; 57 gives mapReadErr. Callers allocate from this length, so it has to be checked before
  // it is handed out.
  if (UInt64(r.diskOffset) + 4 + n > f.header.dataLength) return mapReadErr;
  *length = n;
  return noErr;
}

// Reads the resource's data from the file into a block of h (h's master
// pointer may be nil).
OSErr ReadIntoHandle(const Resource& r, Handle h) {
  UInt32 length = 0;
  OSErr err = DiskLength(r, &length);
  if (err) return err;
  // A handle that has a block is resized; one with a nil master pointer needs a new block, which
  // only ReallocateHandle is used for here. Either way the handle value stays the same, so the
  // index entry remains right.
  if (*h) {
    SetHandleSize(h, Size(length));
  } else {
    ReallocateHandle(h, Size(length));
  }
  if (MemError()) return MemError();
  // An empty resource still gets its zero-length block, but there is nothing to read from the
  // file.
  if (length == 0) return noErr;
  return ReadAt(r.file->fork, UInt64(r.file->header.dataOffset) + r.diskOffset + 4, *h, length);
}

// These states belong to the block, so they are set after a load and nothing happens while the
// master pointer is nil.
void ApplyHandleAttributes(const Resource& r) {
  if (!r.handle || !*r.handle) return;
  HSetRBit(r.handle);
  if (r.attributes & resPurgeable) HPurge(r.handle);
  if (r.attributes & resLocked) HLock(r.handle);
}

// The handle of a found resource, loading its data when loading is on.
Handle Materialize(Resource* r) {
  // The handle is created once and then reused, which is why fetching a resource twice gives the
  // same handle.
  if (!r->handle) {
    Handle h = NewEmptyHandle();
    if (!h) {
      gResErr = memFullErr;
      return nullptr;
    }
    r->handle = h;
    HandleIndex()[h] = r;
  }
  // Data is read only when loading is on, the block is missing and the file has a copy. A handle
  // emptied since its first load is therefore filled again by the next Get call, while with
  // loading off the empty handle is returned with noErr.
  if (gResLoad && !*r->handle && r->onDisk) {
    OSErr err = ReadIntoHandle(*r, r->handle);
    if (err) {
      gResErr = err;
      return nullptr;
    }
    ApplyHandleAttributes(*r);
  }
  gResErr = noErr;
  return r->handle;
}

// Ids are not forced to be unique within a type, so with duplicates the first one in map order
// wins.
Resource* FindInFile(ResFile* f, ResType type, SInt16 id) {
  if (auto* list = TypeList(f, type))
    for (auto& r : *list)
      if (r->id == id) return r.get();
  return nullptr;
}

// A resource without a name is passed over, even when the name asked for is empty.
Resource* FindNamedInFile(ResFile* f, ResType type, ConstStr255Param name) {
  if (auto* list = TypeList(f, type))
    for (auto& r : *list)
      if (r->hasName && NamesEqual(r->name, name)) return r.get();
  return nullptr;
}

// Files searched by a chain call (oneFile false) or a "1" call.
template <typename Fn>
void ForEachSearchedFile(bool oneFile, Fn fn) {
  // fn returns true to stop the walk. The walk starts at the current file, so files opened above
  // it are not seen, and with oneFile it ends after the first file whatever fn said.
  auto& chain = Chain();
  const size_t first = CurrentIndex();
  for (size_t i = first; i < chain.size(); ++i) {
    if (fn(chain[i].get())) return;
    if (oneFile) return;
  }
}

Handle GetResourceIn(bool oneFile, ResType type, SInt16 id) {
  Resource* found = nullptr;
  // The walk stops at the first hit, so a resource in a file nearer the current one hides those
  // with the same type and id further down.
  ForEachSearchedFile(oneFile,
                      [&](ResFile* f) { return (found = FindInFile(f, type, id)) != nullptr; });
  if (!found) {
    gResErr = resNotFound;
    return nullptr;
  }
  return Materialize(found);
}

Handle GetNamedIn(bool oneFile, ResType type, ConstStr255Param name) {
  Resource* found = nullptr;
  // A null name skips the search and ends as resNotFound.
  if (name)
    ForEachSearchedFile(
        oneFile, [&](ResFile* f) { return (found = FindNamedInFile(f, type, name)) != nullptr; });
  if (!found) {
    gResErr = resNotFound;
    return nullptr;
  }
  return Materialize(found);
}

Handle GetIndIn(bool oneFile, ResType type, SInt16 index) {
  Resource* found = nullptr;
  // left is the index still to be used up as files are passed. With 3 resources of the type in the
  // first file and 4 in the next, index 5 becomes 2 after the first file and picks element 1, the
  // second, of the next.
  SInt32 left = index;
  if (index >= 1)
    ForEachSearchedFile(oneFile, [&](ResFile* f) {
      auto* list = TypeList(f, type);
      if (!list) return false;
      if (left <= SInt32(list->size())) {
        found = (*list)[size_t(left - 1)].get();
        return true;
      }
      left -= SInt32(list->size());
      return false;
    });
  if (!found) {
    gResErr = resNotFound;
    return nullptr;
  }
  return Materialize(found);
}

// The callback returns false so that no file is skipped. A type and id present in two files counts
// twice, which matches the numbering GetIndIn uses, so a loop from 1 to the count reaches them
// all.
SInt16 CountIn(bool oneFile, ResType type) {
  SInt32 n = 0;
  ForEachSearchedFile(oneFile, [&](ResFile* f) {
    if (auto* list = TypeList(f, type)) n += SInt32(list->size());
    return false;
  });
  gResErr = noErr;
  // Limited to what SInt16 holds: 40000 resources are reported as 32767 and not as a negative
  // number.
  return SInt16(std::min<SInt32>(n, 32767));
}

// Types come in the order they are first met, each once. Empty lists are left out because
// RemoveResource keeps the type entry after its last resource is gone. gResErr is left to the
// callers.
std::vector<ResType> TypesIn(bool oneFile) {
  std::vector<ResType> types;
  ForEachSearchedFile(oneFile, [&](ResFile* f) {
    for (auto& t : f->types)
      if (!t.second.empty() && std::find(types.begin(), types.end(), t.first) == types.end())
        types.push_back(t.first);
    return false;
  });
  return types;
}

SInt16 UniqueIn(bool oneFile, ResType type) {
  // The counter is wider than an id so that stepping past 32767 ends the loop; a 16-bit counter
  // could not exceed the limit.
  for (SInt32 id = 128; id <= 32767; ++id) {
    bool used = false;
    ForEachSearchedFile(
        oneFile, [&](ResFile* f) { return used = FindInFile(f, type, SInt16(id)) != nullptr; });
    if (!used) {
      gResErr = noErr;
      return SInt16(id);
    }
  }
  // Reached only when each id from 128 to 32767 is taken in the searched files.
  gResErr = addResFailed;
  return 0;
}

// Both levels must be checked: renaming or removing marks only the map, while a resource's own
// resChanged bit says that its data must come from memory.
bool HasChanges(const ResFile& f) {
  if (f.attributes & mapChanged) return true;
  for (auto& t : f.types)
    for (auto& r : t.second)
      if (r->attributes & resChanged) return true;
  return false;
}

// Replaces the file by the image: a copy is written beside it (its name and
// ".saving"), made durable and moved over it, and the folder is synced. A
// crash at any point leaves the old file or the new one, whole; on failure
// the old file stays. The file's fork is open again afterwards (on the new
// file), even when the move failed.
[[nodiscard]] OSErr ReplaceWithImage(ResFile* f, const std::vector<UInt8>& image) {
  const FSRef target{f->path};
  const FSRef copy{f->path + ".saving"};
  FSCatalogInfo info;
  OSErr err = FSGetCatalogInfo(target, &info);
  if (!err) {
    // A copy left by an interrupted save would stand in the way, so it is removed first. Finding
    // none is the usual case and no error.
    err = FSDeleteObject(copy);
    if (err == fnfErr) err = noErr;
  }
  if (!err) err = FSCreateReplacementFile(target, copy);
  SInt16 fork = 0;
  if (!err) err = FSOpenFork(copy, fsRdWrPerm, &fork);
  if (!err) err = WriteAt(fork, 0, image.data(), image.size());
  // Flushed before the move, so that the file's name does not come to stand for bytes that have
  // not reached the disk.
  if (!err) err = FSFlushFork(fork);
  // The close runs whenever the open succeeded, but its error counts only if nothing failed
  // earlier, so the caller hears the first cause.
  if (fork)
    if (OSErr closed = FSCloseFork(fork); !err) err = closed;
  if (!err) {
    // Neither file may be open while one moves over the other.
    FSRef held;
    // The replacement is opened again with the permission of the old fork. This start value stands
    // when that permission cannot be learned.
    SInt8 permission = fsRdWrPerm;
    IgnoreError(FSGetForkRef(f->fork, &held, &permission),
                "a fork that cannot say how it was opened is opened again for writing");
    IgnoreError(FSCloseFork(f->fork), "the file is replaced; its old fork has nothing to write");
    err = FSReplaceObject(copy, target);
    if (!err) err = FSSyncParentFolder(target);
    SInt16 reopened = 0;
    const OSErr opened = FSOpenFork(target, permission, &reopened);
    // Zero records that no fork is open; CloseFile tests for it before closing.
    f->fork = opened ? SInt16(0) : reopened;
    struct stat st;
    if (!opened && stat(f->path.c_str(), &st) == 0) {
      f->device = st.st_dev;
      f->inode = st.st_ino;
    }
    // A failed reopening is reported only when the move and the folder sync went well, since their
    // error comes first.
    if (!err) err = opened;
  }
  // Once the move has happened the copy's name is gone, so this deletes something only when an
  // earlier step failed.
  if (err && FSRefExists(copy) == noErr)
    IgnoreError(FSDeleteObject(copy), "a copy left behind is replaced by the next write's");
  return err;
}

// Writes the whole file compacted. Nothing is touched on failure before the
// new image is complete; a failed write leaves ioErr or dskFulErr.
OSErr WriteFile(ResFile* f) {
  // Tested before the permission, so closing or updating an unchanged read-only file gives noErr
  // and not wrPermErr.
  if (!HasChanges(*f)) return noErr;
  if (!f->writable || (f->attributes & mapReadOnly)) return wrPermErr;

  // Data that stays as stored is read back first: the write replaces it.
  std::vector<std::vector<UInt8>> keep;
  std::vector<platform::ResourceImageType> types;
  // Holds the resources in the same walk order as the items in types. The later loops pair the two
  // by the counter n alone, so nothing may reorder or skip entries between them.
  std::vector<Resource*> order;
  for (auto& t : f->types) {
    // Types whose last resource was removed are dropped from the file here.
    if (t.second.empty()) continue;
    platform::ResourceImageType it;
    it.type = t.first;
    for (auto& r : t.second) {
      platform::ResourceImageItem item;
      item.id = r->id;
      item.attributes = r->attributes;
      item.name = r->hasName ? &r->name : nullptr;
      // Memory supplies the data only for a resource marked changed or never stored. Edits to a
      // loaded block without ChangedResource are not written: the stored bytes are used. A changed
      // resource whose block was emptied also falls back to its stored bytes.
      const bool fromMemory =
          r->handle && *r->handle && ((r->attributes & resChanged) || !r->onDisk);
      if (fromMemory) {
        // The block's address is kept until the image is built, so no handle of this file may be
        // resized or moved before then.
        item.data = reinterpret_cast<const UInt8*>(*r->handle);
        item.length = UInt32(GetHandleSize(r->handle));
      } else if (r->onDisk) {
        UInt32 length = 0;
        OSErr err = DiskLength(*r, &length);
        if (err) return err;
        keep.emplace_back(length);
        if (length) {
          // The four bytes skipped are the length that DiskLength has just read; the data follows
          // them.
          err = ReadAt(f->fork, UInt64(f->header.dataOffset) + r->diskOffset + 4,
                       keep.back().data(), length);
          if (err) return err;
        }
      } else {
        // A new resource whose block was emptied: it holds nothing.
        item.length = 0;
      }
      it.items.push_back(item);
      order.push_back(r.get());
    }
    types.push_back(std::move(it));
  }
  // The kept buffers are complete now, so their addresses are stable.
  size_t k = 0, n = 0;
  for (auto& it : types)
    for (auto& item : it.items) {
      Resource* r = order[n++];
      // Must be the same test as in the first loop, because keep holds buffers only for resources
      // read from disk. With A changed and B and C stored, n runs 0, 1, 2 while k gives buffer 0
      // to B and buffer 1 to C.
      const bool fromMemory =
          r->handle && *r->handle && ((r->attributes & resChanged) || !r->onDisk);
      if (!fromMemory && r->onDisk) {
        item.data = keep[k].data();
        item.length = UInt32(keep[k].size());
        ++k;
      }
    }

  std::vector<UInt8> image;
  ResourceFileHeader header;
  OSErr err =
      platform::BuildResourceFileImage(f->reserved.data(), f->attributes, types, &image, &header);
  if (err) return err;
  if ((err = ReplaceWithImage(f, image))) return err;

  // The bookkeeping follows the file only after the replacement succeeded. An earlier return
  // leaves the change flags set, so a later update attempts the write again.
  f->header = header;
  f->attributes = UInt16(f->attributes & ~mapChanged);
  n = 0;
  for (auto& it : types)
    for (auto& item : it.items) {
      Resource* r = order[n++];
      r->onDisk = true;
      // The compacted layout moves data, so each resource takes its new offset, which belongs with
      // the new header stored above. Using one with the old other would read the wrong bytes.
      r->diskOffset = item.dataOffset;
      r->attributes = UInt8(r->attributes & ~resChanged);
    }
  return noErr;
}

// Cuts the link between resource and handle without freeing the block; the caller decides who owns
// it next. The resource stays in the map, and a later Get call makes it a new handle.
void DropHandle(Resource* r) {
  if (!r->handle) return;
  HandleIndex().erase(r->handle);
  HClrRBit(r->handle);
  r->handle = nullptr;
}

void CloseFile(ResFile* f) {
  // A failed write does not stop the close. The error is kept for ResError, and the changes still
  // in memory are then gone with the file.
  OSErr err = WriteFile(f);
  for (auto& t : f->types)
    for (auto& r : t.second) {
      if (!r->handle) continue;
      // Copied first because DropHandle clears the field.
      Handle h = r->handle;
      DropHandle(r.get());
      DisposeHandle(h);
    }
  if (f->fork) IgnoreError(FSCloseFork(f->fork), "the file is forgotten whatever its close says");
  auto& chain = Chain();
  const size_t at =
      size_t(std::find_if(chain.begin(), chain.end(), [&](auto& p) { return p.get() == f; }) -
             chain.begin());
  // Read before the erase, which destroys f.
  const bool wasCurrent = f->refNum == gCurResFile;
  chain.erase(chain.begin() + ptrdiff_t(at));
  // After the erase, at is the position of the next file down. In a chain 5, 3, 1, closing the
  // current 3 makes 1 current; closing the current 1 leaves nothing below, so the top file 5 is
  // chosen. An emptied chain gives 0.
  if (wasCurrent)
    gCurResFile =
        at < chain.size() ? chain[at]->refNum : (chain.empty() ? 0 : chain.front()->refNum);
  gResErr = err;
}

SInt16 NewRefNum() {
  // The lowest free number is taken, so a closed file's number can be given out again. Zero is
  // left out because it means no current file, and in UseResFile the bottom of the chain.
  for (SInt16 ref = 1; ref < 32767; ++ref)
    if (!FindFile(ref)) return ref;
  return -1;
}

OSErr LoadMap(ResFile* f) {
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(f->fork, &size)) return err;
  const UInt64 fileSize = UInt64(size);
  UInt8 head[platform::kResourceHeaderSize];
  if (fileSize < platform::kResourceHeaderSize) return mapReadErr;
  if (OSErr err = ReadAt(f->fork, 0, head, sizeof head)) return err;
  ResourceFileHeader header;
  if (OSErr err = platform::ParseResourceHeader(head, fileSize, &header)) return err;
  std::vector<UInt8> mapBytes(header.mapLength);
  if (OSErr err = ReadAt(f->fork, header.mapOffset, mapBytes.data(), mapBytes.size())) return err;
  platform::ResourceMap map;
  if (OSErr err = platform::ParseResourceMap(mapBytes.data(), header.mapLength, header, &map))
    return err;
  // Read only when the data begins beyond this area. In a file whose data starts sooner these
  // bytes belong to something else, and reserved stays zero.
  if (header.dataOffset >= platform::kResourceDataStart)
    if (OSErr err =
            ReadAt(f->fork, platform::kResourceHeaderSize, f->reserved.data(), f->reserved.size()))
      return err;
  f->header = header;
  // A stored mapChanged bit would make a file look edited as soon as it was opened and cause a
  // needless rewrite.
  f->attributes = UInt16(map.attributes & ~mapChanged);
  for (auto& t : map.types) {
    // If a map lists the same type twice, the entries are joined in one list; TypeList finds only
    // the first list of a type, so a second would be out of reach.
    std::vector<std::unique_ptr<Resource>>* list = TypeList(f, t.type);
    if (!list) {
      f->types.emplace_back(t.type, std::vector<std::unique_ptr<Resource>>{});
      list = &f->types.back().second;
    }
    for (auto& e : t.entries) {
      auto r = std::make_unique<Resource>();
      r->file = f;
      r->type = t.type;
      r->id = e.id;
      r->attributes = e.attributes;
      r->hasName = e.hasName;
      r->name = e.name;
      r->onDisk = true;
      r->diskOffset = e.dataOffset;
      list->push_back(std::move(r));
    }
  }
  return noErr;
}

void MarkMapChanged(ResFile* f) { f->attributes = UInt16(f->attributes | mapChanged); }

// The current file, ResError and the load flag belong to the running process:
// packed into one value for the process switch.
SInt64 SaveResourceState() {
  const platform::ResourceGlobals g = platform::SaveResourceGlobals();
  // Bits 0 to 15 hold the file, 16 to 31 the error and 32 the load flag. File 2, error -192 and
  // loading on give 0x1FF400002. The casts to UInt16 keep the sign of a negative error from
  // spreading into the higher bits.
  return SInt64(UInt16(g.curResFile)) | (SInt64(UInt16(g.resErr)) << 16) |
         (SInt64(g.resLoad) << 32);
}
void RestoreResourceState(SInt64 v) {
  // The reverse of the packing: 0xFF40 in the middle field becomes -192 again through the signed
  // OSErr.
  platform::RestoreResourceGlobals(
      platform::ResourceGlobals{SInt16(UInt16(v)), OSErr(UInt16(v >> 16)), Boolean((v >> 32) & 1)});
}
// The initializer is what performs the registration, so it happens during static initialization
// and needs no call from the program.
const int gResourceState = platform::RegisterProcessState(SaveResourceState, RestoreResourceState);

}  // namespace

// Reading the error does not clear it; it stays until another call sets it.
OSErr ResError() { return gResErr; }

SInt16 CurResFile() {
  gResErr = noErr;
  return gCurResFile;
}

void UseResFile(SInt16 refNum) {
  // With an empty chain, 0 goes on to the lookup below, which finds nothing because reference
  // numbers start at 1, and the result is resFNotFound.
  if (refNum == 0 && !Chain().empty()) {
    gCurResFile = Chain().back()->refNum;
    gResErr = noErr;
    return;
  }
  // An unknown reference leaves the current file as it was.
  if (!FindFile(refNum)) {
    gResErr = resFNotFound;
    return;
  }
  gCurResFile = refNum;
  gResErr = noErr;
}

SInt16 HomeResFile(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return -1;
  }
  gResErr = noErr;
  return r->file->refNum;
}

void CloseResFile(SInt16 refNum) {
  ResFile* f = FindFile(refNum);
  if (!f) {
    gResErr = resFNotFound;
    return;
  }
  CloseFile(f);
}

void UpdateResFile(SInt16 refNum) {
  ResFile* f = FindFile(refNum);
  if (!f) {
    gResErr = resFNotFound;
    return;
  }
  gResErr = WriteFile(f);
}

SInt16 GetResFileAttrs(SInt16 refNum) {
  ResFile* f = FindFile(refNum);
  if (!f) {
    gResErr = resFNotFound;
    return 0;
  }
  gResErr = noErr;
  return SInt16(f->attributes);
}

void SetResFileAttrs(SInt16 refNum, SInt16 attrs) {
  ResFile* f = FindFile(refNum);
  if (!f) {
    gResErr = resFNotFound;
    return;
  }
  // Callers can neither set nor clear mapChanged. If the file has it (32) and attrs is 64, the
  // result is 96, so unwritten changes are not forgotten.
  f->attributes = UInt16((attrs & ~mapChanged) | (f->attributes & mapChanged));
  gResErr = noErr;
}

// Affects only the calls that go through Materialize; LoadResource reads the data whatever this
// flag says.
void SetResLoad(Boolean load) { gResLoad = load; }
Boolean GetResLoad() { return gResLoad; }

Handle GetResource(ResType theType, SInt16 theID) { return GetResourceIn(false, theType, theID); }
Handle Get1Resource(ResType theType, SInt16 theID) { return GetResourceIn(true, theType, theID); }
Handle GetNamedResource(ResType theType, ConstStr255Param name) {
  return GetNamedIn(false, theType, name);
}
Handle Get1NamedResource(ResType theType, ConstStr255Param name) {
  return GetNamedIn(true, theType, name);
}
Handle GetIndResource(ResType theType, SInt16 index) { return GetIndIn(false, theType, index); }
Handle Get1IndResource(ResType theType, SInt16 index) { return GetIndIn(true, theType, index); }
SInt16 CountResources(ResType theType) { return CountIn(false, theType); }
SInt16 Count1Resources(ResType theType) { return CountIn(true, theType); }

SInt16 CountTypes() {
  gResErr = noErr;
  return SInt16(TypesIn(false).size());
}

SInt16 Count1Types() {
  gResErr = noErr;
  return SInt16(TypesIn(true).size());
}

static void GetIndTypeIn(bool oneFile, ResType* theType, SInt16 index) {
  // The list is built anew on each call, so an index keeps its meaning only while no file or
  // resource of the searched files comes or goes.
  std::vector<ResType> types = TypesIn(oneFile);
  // The test for less than 1 comes first, so a negative index is never converted to a huge
  // unsigned number.
  if (index < 1 || size_t(index) > types.size()) {
    if (theType) *theType = 0;
    gResErr = resNotFound;
    return;
  }
  if (theType) *theType = types[size_t(index - 1)];
  gResErr = noErr;
}

void GetIndType(ResType* theType, SInt16 index) { GetIndTypeIn(false, theType, index); }
void Get1IndType(ResType* theType, SInt16 index) { GetIndTypeIn(true, theType, index); }

SInt16 UniqueID(ResType theType) { return UniqueIn(false, theType); }
SInt16 Unique1ID(ResType theType) { return UniqueIn(true, theType); }

void LoadResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  // A block already present is left alone, so edits made to it are not overwritten. A resource
  // never written has no stored data to read.
  if (*theResource || !r->onDisk) {
    gResErr = noErr;
    return;
  }
  gResErr = ReadIntoHandle(*r, theResource);
  if (!gResErr) ApplyHandleAttributes(*r);
}

void GetResInfo(Handle theResource, SInt16* theID, ResType* theType, Str255 name) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  if (theID) *theID = r->id;
  if (theType) *theType = r->type;
  // The name goes out as a length byte and up to 255 characters, so the caller's buffer needs 256
  // bytes.
  if (name) {
    const size_t len = std::min<size_t>(r->name.size(), 255);
    name[0] = UInt8(r->hasName ? len : 0);
    if (r->hasName) std::memcpy(name + 1, r->name.data(), len);
  }
  gResErr = noErr;
}

void SetResInfo(Handle theResource, SInt16 theID, ConstStr255Param name) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  if (r->attributes & resProtected) {
    gResErr = resAttrErr;
    return;
  }
  r->id = theID;
  if (name) {
    r->hasName = name[0] > 0;
    r->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  // Only the map is marked, not the resource. The new id and name are written next time, but the
  // data of a stored resource still comes from the file unless ChangedResource was called.
  MarkMapChanged(r->file);
  gResErr = noErr;
}

SInt16 GetResAttrs(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return 0;
  }
  gResErr = noErr;
  return r->attributes;
}

void SetResAttrs(Handle theResource, SInt16 attrs) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  // Protection is not checked here, which is how resProtected can be taken off again. Lock and
  // purge bits reach the block only at its next load, and resChanged is set or cleared exactly as
  // attrs says.
  r->attributes = UInt8(attrs);
  MarkMapChanged(r->file);
  gResErr = noErr;
}

SInt32 GetResourceSizeOnDisk(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return -1;
  }
  if (!r->onDisk) {
    gResErr = noErr;
    // A resource never written has no size on disk, so its block stands in; an emptied block
    // counts as 0.
    return *theResource ? GetHandleSize(theResource) : 0;
  }
  UInt32 length = 0;
  // Only the four length bytes are read, so asking for the size loads no data.
  gResErr = DiskLength(*r, &length);
  return gResErr ? -1 : SInt32(length);
}

SInt32 GetMaxResourceSize(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return -1;
  }
  if (*theResource) {
    gResErr = noErr;
    return GetHandleSize(theResource);
  }
  return GetResourceSizeOnDisk(theResource);
}

void AddResource(Handle theData, ResType theType, SInt16 theID, ConstStr255Param name) {
  ResFile* f = FindFile(gCurResFile);
  // A handle already in the index is refused because one handle can lead to only one resource. The
  // checks all come before any change, so a refusal leaves handle and file untouched.
  if (!theData || !*theData || ResourceOf(theData) || !f || !f->writable) {
    gResErr = addResFailed;
    return;
  }
  auto r = std::make_unique<Resource>();
  r->file = f;
  r->type = theType;
  r->id = theID;
  // Marked changed from the start, so Detach and Release refuse the handle until its data has been
  // written.
  r->attributes = resChanged;
  if (name && name[0]) {
    r->hasName = true;
    r->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  r->handle = theData;
  // The pointer stays good after r is moved into the list, since moving a unique_ptr does not move
  // the object.
  HandleIndex()[theData] = r.get();
  HSetRBit(theData);
  std::vector<std::unique_ptr<Resource>>* list = TypeList(f, theType);
  if (!list) {
    f->types.emplace_back(theType, std::vector<std::unique_ptr<Resource>>{});
    list = &f->types.back().second;
  }
  list->push_back(std::move(r));
  MarkMapChanged(f);
  gResErr = noErr;
}

void RemoveResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r || r->file->refNum != gCurResFile || (r->attributes & resProtected) ||
      !r->file->writable) {
    gResErr = rmvResFailed;
    return;
  }
  // Kept aside because the erase below destroys r, and the file must still be marked afterwards.
  ResFile* f = r->file;
  DropHandle(r);
  auto* list = TypeList(f, r->type);
  list->erase(std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == r; }));
  MarkMapChanged(f);
  gResErr = noErr;
}

void ChangedResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  if (r->attributes & resProtected) {
    gResErr = resAttrErr;
    return;
  }
  // From now on the next write takes the data from the block, and the handle cannot be released or
  // detached until that write succeeds.
  r->attributes = UInt8(r->attributes | resChanged);
  MarkMapChanged(r->file);
  gResErr = noErr;
}

void WriteResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  // The whole file is written, including changes to its other resources. A resource with only a
  // new id or name is not marked itself, so that change waits for UpdateResFile, the close, or
  // another resource's write.
  gResErr = (r->attributes & resChanged) ? WriteFile(r->file) : OSErr(noErr);
}

void DetachResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  if (r->attributes & resChanged) {
    gResErr = resAttrErr;
    return;
  }
  // Only the handle leaves; the resource remains in the file's map, and the next Get call loads a
  // separate copy.
  DropHandle(r);
  gResErr = noErr;
}

void ReleaseResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) {
    gResErr = resNotFound;
    return;
  }
  if (r->attributes & resChanged) {
    gResErr = resAttrErr;
    return;
  }
  // The index entry goes before the block is freed. An entry left behind could match a later,
  // unrelated handle at the same address and make it pass for a resource.
  DropHandle(r);
  DisposeHandle(theResource);
  gResErr = noErr;
}

StringHandle GetString(SInt16 stringID) {
  return reinterpret_cast<StringHandle>(GetResource(MakeOSType("STR "), stringID));
}

void GetIndString(Str255 theString, SInt16 strListID, SInt16 index) {
  (void)GetIndStringItem(theString, strListID, index);
}

// The list is a two-byte count followed by length-prefixed strings without gaps, so an item is
// reached by stepping over those before it. For the bytes 0 2, 3 a b c, 1 z and index 2, at goes
// from 2 to 6, and the item ends at 8, the size of the block.
bool GetIndStringItem(Str255 theString, SInt16 strListID, SInt16 index) {
  // Cleared first, so each return of false leaves the empty string.
  theString[0] = 0;
  Handle list = GetResource(MakeOSType("STR#"), strListID);
  if (!list || !*list) return false;
  const Size size = GetHandleSize(list);
  const UInt8* p = reinterpret_cast<const UInt8*>(*list);
  if (size < 2 || index < 1 || index > SInt16(ReadBE16(p))) return false;
  Size at = 2;
  for (SInt16 i = 1; i < index; ++i) {
    // Checked before p[at] is read, since a count may promise more items than the block holds.
    if (at >= size) return false;
    at += 1 + p[at];
  }
  // Both the length byte and all characters it announces must lie inside the block before anything
  // is copied.
  if (at >= size || at + 1 + p[at] > size) return false;
  std::memcpy(theString, p + at, size_t(1 + p[at]));
  return true;
}

OSErr FSOpenResourceFile(const FSRef& ref, SInt8 permissions, SInt16* refNum) {
  *refNum = -1;
  struct stat st;
  // stat follows symbolic links, so a link and its target give the same device and inode and are
  // recognised as one file.
  if (stat(ref.posixPath.c_str(), &st) != 0) return gResErr = platform::OSErrFromErrno(errno);
  // A file already open keeps its permissions, and the current file does not change; only the
  // reference is returned.
  for (auto& f : Chain())
    if (f->device == st.st_dev && f->inode == st.st_ino) {
      *refNum = f->refNum;
      return gResErr = noErr;
    }
  const SInt16 newRef = NewRefNum();
  if (newRef < 0) return gResErr = tmfoErr;
  // fsCurPerm: writing when it can be had, else reading.
  SInt16 fork = 0;
  bool writable = permissions != fsRdPerm;
  OSErr err = FSOpenFork(ref, permissions == fsCurPerm ? SInt8(fsRdWrPerm) : permissions, &fork);
  // With fsCurPerm, any failure to open for writing leads to a second try for reading, and the
  // error of that second try is the one reported.
  if (err && permissions == fsCurPerm) {
    writable = false;
    err = FSOpenFork(ref, fsRdPerm, &fork);
  }
  if (err) return gResErr = err;
  // Written back by copy and rename: a file reached through a symbolic link
  // is written where the link points, once resolved here, and the link stays.
  FSRef behind = ref;
  IgnoreError(FSItemBehindLink(ref, &behind), "the fork opened: its link resolves");
  auto f = std::make_unique<ResFile>();
  f->refNum = newRef;
  f->fork = fork;
  f->path = behind.posixPath;
  f->device = st.st_dev;
  f->inode = st.st_ino;
  f->writable = writable;
  // The map is read before the file joins the chain, so a bad file leaves the chain and the
  // current file as they were, and *refNum stays -1.
  if ((err = LoadMap(f.get()))) {
    IgnoreError(FSCloseFork(fork), "cleaning up after a failure the caller hears");
    return gResErr = err;
  }
  // Lets callers see the read-only state in GetResFileAttrs; writable remains the deciding field,
  // so clearing this bit does not permit writing.
  if (!writable) f->attributes = UInt16(f->attributes | mapReadOnly);
  Chain().insert(Chain().begin(), std::move(f));
  gCurResFile = newRef;
  *refNum = newRef;
  return gResErr = noErr;
}

OSErr FSCreateResourceFile(const FSRef& ref) {
  OSErr err = FSCreateFile(ref, 0, 0);
  // An existing file is let through here; its size decides below whether it may be used.
  if (err && err != dupFNErr) return gResErr = err;
  SInt16 fork = 0;
  // A file that another writer holds is reported as existing, since its contents cannot be judged
  // or replaced.
  if ((err = FSOpenFork(ref, fsRdWrPerm, &fork)))
    return gResErr = err == opWrErr ? OSErr(dupFNErr) : err;
  SInt64 size = 0;
  err = FSGetForkSize(fork, &size);
  if (!err && size != 0) err = dupFNErr;
  if (!err) {
    std::vector<platform::ResourceImageType> none;
    std::vector<UInt8> image;
    ResourceFileHeader header;
    err = platform::BuildResourceFileImage(nullptr, 0, none, &image, &header);
    if (!err) err = WriteAt(fork, 0, image.data(), image.size());
    if (!err) err = FSFlushFork(fork);
  }
  // The fork is closed on success and failure alike, and an earlier error is kept over the
  // close's. The new file is not put in the chain; opening it is a separate call.
  if (OSErr closed = FSCloseFork(fork); !err) err = closed;
  return gResErr = err;
}

Boolean FSResourceFileAlreadyOpen(const FSRef& ref, Boolean* inChain, SInt16* refNum) {
  struct stat st;
  *inChain = false;
  // *refNum is written only on a match, so a caller that wants -1 for a closed file sets it
  // beforehand, as ResFileRefAtPath does.
  if (stat(ref.posixPath.c_str(), &st) == 0)
    for (auto& f : Chain())
      if (f->device == st.st_dev && f->inode == st.st_ino) {
        *inChain = true;
        *refNum = f->refNum;
        return true;
      }
  return false;
}

namespace platform {

SInt16 OpenResFileAtPath(const std::string& posixPath, SInt8 permission) {
  SInt16 refNum = -1;
  return FSOpenResourceFile(FSRef{posixPath}, permission, &refNum) == noErr ? refNum : SInt16(-1);
}

OSErr CreateResFileAtPath(const std::string& posixPath) {
  return FSCreateResourceFile(FSRef{posixPath});
}

SInt16 ResFileRefAtPath(const std::string& posixPath) {
  Boolean inChain = false;
  SInt16 refNum = -1;
  return FSResourceFileAlreadyOpen(FSRef{posixPath}, &inChain, &refNum) ? refNum : SInt16(-1);
}

// CloseFile removes the file from the chain even when its write fails, so the loop ends. ResError
// then tells only about the last file closed.
void CloseAllResFiles() {
  while (!Chain().empty()) CloseFile(Chain().front().get());
}

ResourceGlobals SaveResourceGlobals() {
  (void)gResourceState;
  return ResourceGlobals{gCurResFile, gResErr, gResLoad};
}

void RestoreResourceGlobals(const ResourceGlobals& saved) {
  // A saved 0 matches no file either, so if files were opened meanwhile the top one becomes
  // current; with an empty chain it stays 0.
  gCurResFile = FindFile(saved.curResFile)
                    ? saved.curResFile
                    : (Chain().empty() ? SInt16(0) : Chain().front()->refNum);
  gResErr = saved.resErr;
  gResLoad = saved.resLoad;
}

}  // namespace platform

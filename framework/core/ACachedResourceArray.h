// ACachedResourceArray: a cache of loaded resources shared by reference
// count, kept sorted by resource id. Users Acquire an id (loading it on the
// first request) and Release it; an entry whose count falls to 0 keeps its
// resource until a Purge, or loses it at once when the array releases at
// zero. Entries are never removed, only unloaded: the next Acquire loads
// them again. An entry whose count is kPinnedUseCount is never counted up
// or down, so neither a release nor a purge ever unloads it.
//
// The icon cache (IconCache.h) and the picture cache (PictureCache.h) are
// the two kinds; they say how a resource is loaded and released.
#pragma once

#include "framework/core/VArray.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class ACachedResourceArray : public VArray {
 public:
  // One cached resource. The stored entry of 12 bytes held the handle and
  // the companion in 4 bytes each; in memory they take a pointer's width.
  struct Entry {
    SInt16 id;
    SInt16 useCount;
    Handle handle;       // null while not loaded
    VObject* companion;  // owned; deleted whenever the handle is released
  };
  static constexpr SInt16 kPinnedUseCount = -32000;

  ACachedResourceArray(SInt16 growthStep, bool releaseAtZero);
  ~ACachedResourceArray() override;

  // The resource of the id (context: what the kind needs to find it), or
  // null when there is none.
  virtual Handle LoadResource(SInt16 id, const void* context) = 0;
  // Gives a loaded resource back; answers the bytes freed.
  virtual SInt32 ReleaseResource(Handle handle, SInt16 id) = 0;

  // By id, signed.
  SInt32 Compare(const void* a, const void* b) const override;
  // Releases every loaded resource and deletes every companion, then empties.
  void RemoveAll() override;

  // The entry's index after counting one more use, loading the resource
  // when needed; -1 when it cannot be loaded or kept.
  SInt32 Acquire(SInt16 id, const void* context);
  // Acquire, then the entry's handle (null when -1).
  Handle GetCachedHandle(SInt16 id, const void* context);
  // One use fewer of the id's entry (or, when no entry has the id, of the
  // one holding the handle).
  void Release(SInt16 id, Handle handle);
  // Unloads idle entries in order until bytesWanted are freed (0: all);
  // answers the bytes freed.
  SInt32 Purge(SInt32 bytesWanted);

  // The entry at an index (0 <= index < count), and the index of an id or -1.
  Entry& EntryAt(SInt32 index) const { return *reinterpret_cast<Entry*>(ElementAt(index)); }
  SInt32 IndexOfId(SInt16 id) const;
  bool ReleasesAtZero() const { return fReleaseAtZero; }

 protected:
  // Unloads one entry: its handle and count cleared, its companion deleted,
  // its resource released; answers the bytes freed.
  SInt32 Unload(SInt32 index);

 private:
  bool fReleaseAtZero;
};

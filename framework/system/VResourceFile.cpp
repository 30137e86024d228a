/*
 * Builds string reading, string lists and lookups by name on a few storage calls such as
 * GetResource and AddResource, which find nothing here. A name is first turned into an id, and the
 * resource is then fetched by id. Reading a string locks the handle, checks the stored lengths
 * against the handle's size, copies and unlocks. GetString keeps the last string list in
 * fCachedList with its id, so a list that is released elsewhere has to be dropped from that cache
 * first.
 */
#include "framework/system/VResourceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"

namespace {

void SetEmpty(StringPtr out) { out[0] = 0; }

// Copies the length byte with the text, so `out` needs room for up to 256 bytes.
void CopyPString(StringPtr out, ConstStringPtr in) { std::memcpy(out, in, size_t(in[0]) + 1); }

// Reads a non-negative decimal number of at most five digits from
// text[from..to); -1 when the range holds anything else.
SInt32 ParseDecimal(ConstStringPtr text, int from, int to) {
  // Five digits give at most 99,999, which cannot overflow; the callers check for the 16-bit id
  // range themselves.
  if (from >= to || to - from > 5) return -1;
  SInt32 n = 0;
  for (int i = from; i < to; ++i) {
    const UInt8 c = text[i];
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

VResourceFile::~VResourceFile() = default;

// The base class has no storage: it answers as a file without resources.
SInt16 VResourceFile::AddResource(ResType, SInt16, ConstStringPtr, const void*, SInt32) {
  return 0;
}
bool VResourceFile::RemoveResource(ResType, SInt16) { return false; }
bool VResourceFile::RemoveResourceHandle(Handle) { return false; }
Handle VResourceFile::GetResource(ResType, SInt16, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  return nullptr;
}
SInt16 VResourceFile::GetIdByName(ResType, ConstStringPtr) { return -1; }
// The lookup goes through a MacRoman Pascal string of at most 255 bytes and then uses the Pascal
// form, whose -1 means not found.
SInt32 VResourceFile::GetIdByName(ResType type, const VString& name) {
  Str255 pname;
  name.ToPString(pname, 255, kCharSetMacRoman);
  return GetIdByName(type, static_cast<ConstStringPtr>(pname));
}
SInt16 VResourceFile::GetIndResourceId(ResType, SInt16) { return -1; }
SInt16 VResourceFile::GetResourceId(Handle) { return 0; }
VLongArray* VResourceFile::GetTypes() { return nullptr; }
VWordArray* VResourceFile::GetResourceIds(ResType) { return nullptr; }
VArrayString* VResourceFile::GetResourceNames(ResType) { return nullptr; }
SInt16 VResourceFile::GetUniqueId(ResType) { return 0; }
void VResourceFile::ReleaseResource(Handle resource) { ForgetCachedListIf(resource); }
void VResourceFile::ReleaseResourceById(ResType, SInt16) {}
OSErr VResourceFile::UpdateFile() { return kResFileNoFileErr; }
Handle VResourceFile::GetIndResource(ResType, SInt16, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  return nullptr;
}
void VResourceFile::GetResourceNameOf(Handle, StringPtr name) { name[0] = 0; }
void VResourceFile::GetResourceName(ResType, SInt16, StringPtr name) { name[0] = 0; }
SInt16 VResourceFile::CountResources(ResType) { return 0; }
// A handle whose block is gone gives null, as a null handle does. The pointer holds only while the
// handle stays locked, because the Memory Manager may move an unlocked block.
void* VResourceFile::LockResource(Handle resource) {
  if (!resource || !*resource) return nullptr;
  HLock(resource);
  return *resource;
}
void VResourceFile::UnlockResource(Handle resource) {
  if (resource) HUnlock(resource);
}
bool VResourceFile::SetResourceSize(Handle, SInt32) { return false; }
Handle VResourceFile::DetachResource(Handle) { return nullptr; }
void VResourceFile::WriteResource(Handle) {}
SInt32 VResourceFile::GetResourceSizeOnDisk(ResType, SInt16) { return 0; }
void VResourceFile::SetResourceName(ResType, SInt16, ConstStringPtr) {}
bool VResourceFile::HasResource(ResType, SInt16) { return false; }
void VResourceFile::BeginUse() {}
void VResourceFile::EndUse() {}

SInt32 VResourceFile::SetTag(SInt32 tag) {
  const SInt32 old = fTag;
  fTag = tag;
  return old;
}

void VResourceFile::ForgetCachedList() {
  fCachedList = nullptr;
  // An id of -1 is also a legal resource id, which is why GetString tests the null list as well as
  // the id.
  fCachedListId = -1;
}

SInt16 VResourceFile::AddResourceHandle(Handle* handle, ResType type, SInt16 id,
                                        ConstStringPtr name) {
  // With nothing to add the caller's handle is left as it is, and the answer is -1 for an open
  // file and 0 for a closed one.
  if (!handle || !*handle) return IsOpen() ? -1 : 0;
  // AddResource gets a bare pointer into the block, so the block must not move during the call.
  // Afterwards the handle is disposed of and nulled whatever the result, so the caller loses it
  // even when adding fails.
  HLock(*handle);
  const SInt16 result = AddResource(type, id, name, **handle, ::GetHandleSize(*handle));
  HUnlock(*handle);
  ::DisposeHandle(*handle);
  *handle = nullptr;
  return result;
}

bool VResourceFile::RemoveNamedResource(ResType type, ConstStringPtr name) {
  if (!IsOpen()) return false;
  return RemoveResource(type, GetIdByName(type, name));
}

Handle VResourceFile::GetResourceByText(ResType type, ConstStringPtr text, bool* heldElsewhere) {
  if (!IsOpen()) return nullptr;
  // Only the canonical decimal text of a number is an id: "012" is a name.
  const SInt32 n = ParseDecimal(text, 1, text[0] + 1);
  // The number is printed back and compared with the text. "128" comes back the same and is
  // fetched by id; "012" comes back as "12", and "40000" is beyond the id range, so both are
  // looked up by name.
  if (n >= 0 && n <= 32767) {
    char canonical[8];
    std::snprintf(canonical, sizeof canonical, "%d", int(n));
    if (std::strlen(canonical) == text[0] && std::memcmp(canonical, text + 1, text[0]) == 0)
      return GetResource(type, SInt16(n), heldElsewhere);
  }
  return GetResource(type, GetIdByName(type, text), heldElsewhere);
}

SInt16 VResourceFile::GetIdByCName(ResType type, const char* name) {
  Str255 p;
  // The length has to fit in one byte, so a longer name is cut at 255 characters.
  const size_t n = std::min<size_t>(std::strlen(name), 255);
  p[0] = UInt8(n);
  std::memcpy(p + 1, name, n);
  return GetIdByName(type, p);
}

SInt32 VResourceFile::GetResourceSize(Handle resource) { return ::GetHandleSize(resource); }

Handle VResourceFile::GetNamedResource(ResType type, ConstStringPtr name, bool* heldElsewhere) {
  if (!IsOpen()) return nullptr;
  return GetResource(type, GetIdByPName(type, name), heldElsewhere);
}

Handle VResourceFile::GetResourceByCName(ResType type, const char* name, bool* heldElsewhere) {
  if (!IsOpen()) return nullptr;
  return GetResource(type, GetIdByCName(type, name), heldElsewhere);
}

bool VResourceFile::RemoveAllResources(ResType type) {
  if (!IsOpen()) return false;
  // Removing the first resource makes the next one the first, so index 1 is asked for each time. A
  // failed removal must end the loop, since the count would no longer fall.
  while (CountResources(type) > 0) {
    const SInt16 id = GetIndResourceId(type, 1);
    if (!RemoveResource(type, id)) return false;
  }
  return true;
}

void VResourceFile::GetString(StringPtr out, SInt16 id, SInt16 index) {
  // Emptied first, so that each early return below leaves an empty string. An index of 0 or less
  // reads a single 'STR ' resource; a positive one counts from 1 within a 'STR#' list.
  SetEmpty(out);
  if (index <= 0) {
    Handle h = GetResource('STR ', id, nullptr);
    if (!h) return;
    void* p = LockResource(h);
    const SInt32 size = ::GetHandleSize(h);
    const UInt8* s = static_cast<const UInt8*>(p);
    // A resource shorter than its length byte says gives what it holds.
    if (size > 0) {
      // A resource of 4 bytes whose length byte says 10 gives 3 characters.
      const SInt32 n = std::min<SInt32>(s[0], size - 1);
      out[0] = UInt8(n);
      std::memcpy(out + 1, s + 1, size_t(n));
    }
    UnlockResource(h);
    ReleaseResource(h);
    return;
  }
  // The list stays cached after the call, so reading one list item by item fetches it once. If
  // another list is not found, the cached one remains.
  if (fCachedListId != id || !fCachedList) {
    Handle list = GetResource('STR#', id, nullptr);
    if (!list) return;
    fCachedList = list;
    fCachedListId = id;
  }
  const UInt8* p = static_cast<const UInt8*>(LockResource(fCachedList));
  const SInt32 size = ::GetHandleSize(fCachedList);
  // Every length is checked against the list's size: a damaged list gives
  // an empty string rather than bytes from beyond it.
  if (p && size >= 2) {
    // The count is stored high byte first and is put together by hand, whatever the machine's byte
    // order.
    const SInt32 count = (SInt32(p[0]) << 8) | p[1];
    if (index <= count) {
      SInt32 at = 2;
      // Items have no index table, so the walk skips a length byte and its text at a time: with
      // "Hi" as the first item, item 2 starts at 2 + 1 + 2 = 5.
      for (SInt32 i = 1; i < index && at < size; ++i) at += 1 + p[at];
      if (at < size && at + 1 + p[at] <= size) std::memcpy(out, p + at, size_t(p[at]) + 1);
    }
  }
  UnlockResource(fCachedList);
}

void VResourceFile::GetStringByName(StringPtr out, ConstStringPtr name, SInt16 index) {
  // The index chooses the resource type here by the same rule as in GetString, so the id found
  // belongs to the type that is read.
  const SInt16 id = GetIdByName(index > 0 ? 'STR#' : 'STR ', name);
  GetString(out, id, index);
}

void VResourceFile::ResolveStringRef(StringPtr out, ConstStringPtr text) {
  const int len = text[0];
  // Text of the form ":id" or ":id,index" is a reference and other text is copied as it is.
  // ":128,3" has its comma at 5 and gives item 3 of list 128; ":128" has none, so the index is 0
  // and the single string 128 is read.
  if (len < 2 || text[1] != ':') {
    CopyPString(out, text);
    return;
  }
  int comma = 0;
  for (int i = 2; i <= len; ++i)
    if (text[i] == ',') {
      comma = i;
      break;
    }
  // Ids may be negative (":-4000"); indexes never are.
  const bool negative = len >= 2 && text[2] == '-';
  SInt32 id = ParseDecimal(text, negative ? 3 : 2, comma ? comma : len + 1);
  if (negative && id >= 0) id = -id;
  const SInt32 index = comma ? ParseDecimal(text, comma + 1, len + 1) : 0;
  // A reference that does not parse is passed through as plain text: in ":128,x" the index comes
  // back as -1, and ":40000" is beyond the id range.
  if ((id < 0 && !negative) || id > 32767 || id < -32768 || index < 0 || index > 32767) {
    CopyPString(out, text);
    return;
  }
  GetString(out, SInt16(id), SInt16(index));
}

void VResourceFile::AppendStringList(SInt16 id, VArrayString* list) {
  Handle h = GetResource('STR#', id, nullptr);
  if (!h) return;
  const UInt8* p = static_cast<const UInt8*>(LockResource(h));
  const SInt32 size = ::GetHandleSize(h);
  if (p && size >= 2) {
    const SInt32 count = (SInt32(p[0]) << 8) | p[1];
    SInt32 at = 2;
    // An item that runs past the resource ends the list.
    for (SInt32 i = 0; i < count && at < size && at + 1 + p[at] <= size; ++i) {
      auto* item = new VStr<255>;
      item->FromPStringInCharSet(p + at, GetCharSet());
      if (list->AppendStringObject(item, false) < 0) break;
      at += 1 + p[at];
    }
  }
  UnlockResource(h);
  // GetResource may have answered with the very handle that GetString cached. The cache must let
  // go of it before the release, or a later GetString would lock a released handle.
  if (h == fCachedList) ForgetCachedList();
  ReleaseResource(h);
  ForgetCachedList();
}

void VResourceFile::LoadStringList(SInt16 id, VArrayString* list) {
  // Emptied before the fetch, so a missing resource leaves an empty list and not the old items.
  list->SetCount(0, false);
  AppendStringList(id, list);
}

VArrayString* VResourceFile::NewStringList(SInt16 id) {
  auto list = std::make_unique<VArrayString>();
  AppendStringList(id, list.get());
  // A missing list and one without items both give null; otherwise the caller owns the new list.
  return list->GetCount() > 0 ? list.release() : nullptr;
}

VArrayString* VResourceFile::NewStringListByName(ConstStringPtr name) {
  const SInt16 id = GetIdByName('STR#', name);
  return id == -1 ? nullptr : NewStringList(id);
}

void VResourceFile::GetString(VString& out, SInt32 id, SInt32 index) {
  out.SetEmpty(false);
  // Checked before the cast to 16 bits, where 65,664 would turn into the id 128.
  if (id < -32768 || id > 32767) return;
  Str255 text;
  // The index is clamped, not rejected, which keeps its sign and so the choice between single
  // string and list: 70,000 becomes 32,767 and does not wrap to 4,464.
  GetString(text, SInt16(id), SInt16(std::clamp<SInt32>(index, -32768, 32767)));
  if (text[0]) out.FromPStringInCharSet(text, GetCharSet());
}

void VResourceFile::ResolveStringRef(VString& out, const unsigned char* text) {
  // Null text leaves `out` as it was, whereas text that resolves to nothing empties it.
  if (!text) return;
  Str255 resolved;
  ResolveStringRef(resolved, text);
  out.SetEmpty(false);
  if (resolved[0]) out.FromPStringInCharSet(resolved, GetCharSet());
}

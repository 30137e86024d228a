// VResourceFile: the framework's view of a file of typed resources (a
// four-character type and a 16-bit id per resource, optionally a name).
//
// Subclasses say where the resources live: VMacResFile over a file open in
// the platform's Resource Manager, VDesignResFile over the structure's own
// resources reached through the host. On top of the typed operations this
// class offers the string lookups of the framework: item n of an 'STR#'
// list, the 'STR ' resource of an id, and references written ":id" or
// ":id,index".
//
// Every operation that takes a resource handle expects one obtained from the
// same object. With no file behind the object, every operation answers the
// neutral value its comment names and touches nothing; those are also what
// this base class answers, so a subclass supplies only what its storage has.
// Length-prefixed strings here are in the file's character set (Mac Roman);
// the VString forms convert from it.
#pragma once

#include <string>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VArrayString;
class VLongArray;
class VString;
class VWordArray;

// Result of UpdateFile when there is no file.
enum : SInt16 { kResFileNoFileErr = 401 };

class VResourceFile : public VObject {
 public:
  VResourceFile() = default;
  ~VResourceFile() override;
  VResourceFile(const VResourceFile&) = delete;
  VResourceFile& operator=(const VResourceFile&) = delete;

  // Adds a copy of length bytes as resource (type, id); id -1 asks for a new
  // unique id. Answers the id, -1 on failure (no file: 0).
  virtual SInt16 AddResource(ResType type, SInt16 id, ConstStringPtr name, const void* bytes,
                             SInt32 length);
  // AddResource of the handle's bytes; the handle is disposed and *handle
  // cleared whatever the outcome.
  SInt16 AddResourceHandle(Handle* handle, ResType type, SInt16 id, ConstStringPtr name);
  virtual bool RemoveNamedResource(ResType type, ConstStringPtr name);
  // Removes the resource without loading it; true on success.
  virtual bool RemoveResource(ResType type, SInt16 id);
  virtual bool RemoveResourceHandle(Handle resource);
  // The loaded resource, or null. *heldElsewhere (when given) says whether
  // another process holds it for editing.
  virtual Handle GetResource(ResType type, SInt16 id, bool* heldElsewhere);
  // A text that is the decimal form of its own number ("12") is an id;
  // anything else ("012", "Main") is a name.
  Handle GetResourceByText(ResType type, ConstStringPtr text, bool* heldElsewhere);
  // The id of the named resource, -1 when none (no file: 0).
  virtual SInt16 GetIdByName(ResType type, ConstStringPtr name);
  // The same for a name given as a string (taken as Mac Roman).
  virtual SInt32 GetIdByName(ResType type, const VString& name);
  SInt16 GetIdByCName(ResType type, const char* name);
  SInt16 GetIdByPName(ResType type, ConstStringPtr name) { return GetIdByName(type, name); }
  // The id of the index-th (from 1) resource of the type, -1 when none.
  virtual SInt16 GetIndResourceId(ResType type, SInt16 index);
  virtual SInt16 GetResourceId(Handle resource);
  // New arrays the caller deletes, in the file's index order; null without a file.
  virtual VLongArray* GetTypes();
  virtual VWordArray* GetResourceIds(ResType type);
  // Each name a 255-character string from the file's character set (empty
  // for a resource without a name).
  virtual VArrayString* GetResourceNames(ResType type);
  // An id not yet used for the type (no file: 0).
  virtual SInt16 GetUniqueId(ResType type);
  // Frees the resource's memory; the handle becomes invalid.
  virtual void ReleaseResource(Handle resource);
  // Frees the resource if it is loaded.
  virtual void ReleaseResourceById(ResType type, SInt16 id);
  // Writes every change to disk; the platform's result (no file: 401).
  virtual OSErr UpdateFile();
  virtual Handle GetIndResource(ResType type, SInt16 index, bool* heldElsewhere);
  // *name receives the resource's name, empty when none.
  virtual void GetResourceNameOf(Handle resource, StringPtr name);
  virtual void GetResourceName(ResType type, SInt16 id, StringPtr name);
  virtual bool IsOpen() const { return true; }
  virtual SInt16 CountResources(ResType type);
  // Loads a purged resource, locks it and answers its bytes.
  virtual void* LockResource(Handle resource);
  virtual void UnlockResource(Handle resource);
  virtual SInt32 GetResourceSize(Handle resource);
  // Resizes and marks changed; true when the new size is at least size.
  virtual bool SetResourceSize(Handle resource, SInt32 size);
  // The handle, now the caller's, or null on failure.
  virtual Handle DetachResource(Handle resource);
  // Marks the resource changed and writes it.
  virtual void WriteResource(Handle resource);
  Handle GetNamedResource(ResType type, ConstStringPtr name, bool* heldElsewhere);
  Handle GetResourceByCName(ResType type, const char* name, bool* heldElsewhere);
  // The resource's size in the file, 0 when none.
  virtual SInt32 GetResourceSizeOnDisk(ResType type, SInt16 id);
  // Removes the type's resources first to last, stopping at the first
  // failure; true when none is left (also when there was none).
  virtual bool RemoveAllResources(ResType type);
  virtual void SetResourceName(ResType type, SInt16 id, ConstStringPtr name);
  virtual bool HasResource(ResType type, SInt16 id);
  // Makes this file current, remembering the one that was; EndUse restores
  // it. Calls nest.
  virtual void BeginUse();
  virtual void EndUse();
  // Character set of names and strings: 0, Mac Roman.
  virtual SInt32 GetCharSet() const { return 0; }
  // A value kept for the owner; answers the previous one.
  SInt32 SetTag(SInt32 tag);

  // Item index of 'STR#' id (index above 0) or the 'STR ' resource id (index
  // 0 or below) into *out; empty when missing. The last list read stays
  // cached, so a run of lookups in one list fetches it once.
  void GetString(StringPtr out, SInt16 id, SInt16 index);
  void GetStringByName(StringPtr out, ConstStringPtr name, SInt16 index);
  // ":id" gives 'STR ' id, ":id,index" item index of 'STR#' id; any other
  // text is copied unchanged.
  void ResolveStringRef(StringPtr out, ConstStringPtr text);
  // The same into a string, converted from the file's character set; out is
  // emptied first (not null).
  void GetString(VString& out, SInt32 id, SInt32 index);
  void ResolveStringRef(VString& out, const unsigned char* text);
  // Appends every item of 'STR#' id to *list as a new 255-character string
  // (nothing when missing), releases the list and forgets the cached one.
  void AppendStringList(SInt16 id, VArrayString* list);
  // Empties *list first.
  void LoadStringList(SInt16 id, VArrayString* list);
  // A new array (the caller's) of the items of 'STR#' id; null when the list
  // is missing or empty.
  VArrayString* NewStringList(SInt16 id);
  VArrayString* NewStringListByName(ConstStringPtr name);

 protected:
  // Drops the cached string list (its file changes or goes away).
  void ForgetCachedList();
  void ForgetCachedListIf(Handle h) {
    if (h && h == fCachedList) ForgetCachedList();
  }

 private:
  SInt32 fTag = 0;
  Handle fCachedList = nullptr;
  SInt16 fCachedListId = -1;
};

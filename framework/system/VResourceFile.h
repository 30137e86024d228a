// VResourceFile: the framework's interface to a file of typed resources (a
// four-character type and a 16-bit id per resource, optionally a name), and
// the string lookups built on it: string n of an 'STR#' list (a 16-bit
// big-endian count, then length-prefixed strings), the 'STR ' resource of an
// id, and string references (":id" or ":id,index").
//
// Only the part the strings need is built so far: GetResource, GetIdByName,
// GetCharSet and the string lookups. VMacResFile works on a file opened
// through the platform's Resource Manager.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VString;

class VResourceFile : public VObject {
 public:
  ~VResourceFile() override;

  // The loaded resource of that type and id, owned by the file, or null. The
  // out flag, when given, tells whether another process holds the resource.
  virtual Handle GetResource(ResType type, SInt16 id, bool* heldElsewhere);
  // The id of the resource of that type and name (taken as Mac Roman), -1
  // when there is none.
  virtual SInt32 GetIdByName(ResType type, const VString& name);
  // The character set of names and strings in the file: 0 (Mac Roman).
  virtual SInt32 GetCharSet() const { return 0; }

  // Index above 0: string index of 'STR#' list id; index 0 or below: the
  // 'STR ' resource id. out is emptied first and stays empty when the list,
  // the resource or the index is missing.
  void GetString(VString& out, SInt32 id, SInt32 index);
  // ":id" gives GetString(id, 0), ":id,index" GetString(id, index); any other
  // text is copied unchanged into out, in the file's character set.
  void ResolveStringRef(VString& out, const unsigned char* text);
};

// A resource file of the platform's Resource Manager, searched alone (not the
// whole chain of open files). The file stays open after the object ends
// unless the object opened it.
class VMacResFile : public VResourceFile {
 public:
  // Works on an already open file; not the owner.
  explicit VMacResFile(SInt16 reference);
  ~VMacResFile() override;

  SInt16 GetReference() const { return fReference; }
  Handle GetResource(ResType type, SInt16 id, bool* heldElsewhere) override;
  SInt32 GetIdByName(ResType type, const VString& name) override;

 private:
  SInt16 fReference;
};

// VResourceFile: base of the framework's resource files. A subclass gives
// access to the typed resources of one file; the base reads string lists out
// of them ('STR#': a 16-bit big-endian count, then length-prefixed strings;
// 'STR ': one length-prefixed string), decoded in the file's character set.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VString;

class VResourceFile : public VObject {
 public:
  ~VResourceFile() override;

  // The character set of the file's texts (0 Mac Roman, 1 Windows Latin).
  virtual SInt32 GetCharSet() const = 0;
  // The resource of that type and id as a block the file keeps owning, or
  // null when there is none. Valid until the next call on the file.
  virtual Handle GetResourceBlock(ResType type, SInt16 id) = 0;
  // The id of the resource of that type and name (taken as Mac Roman), -1
  // when there is none.
  virtual SInt32 GetIdByName(ResType type, const VString& name) = 0;

  // Item (1-based) of 'STR#' listId, or the 'STR ' resource listId for item
  // 0, into out; out is emptied (and stays so) when either is missing.
  void GetString(VString& out, SInt32 listId, SInt32 item);
  // A length-prefixed text that is not a string reference (its first
  // character is not ':') as a string of the file's character set.
  void ResolveStringRef(const unsigned char* text, VString& out);
};

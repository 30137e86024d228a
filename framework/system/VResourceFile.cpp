// String lists out of resource files, and the Resource Manager's files.
// Every count and length read from a resource is checked against the block's
// size before it is used.
#include "framework/system/VResourceFile.h"

#include "framework/core/VString.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

VResourceFile::~VResourceFile() = default;

Handle VResourceFile::GetResource(ResType, SInt16, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  return nullptr;
}

SInt32 VResourceFile::GetIdByName(ResType, const VString&) { return -1; }

void VResourceFile::GetString(VString& out, SInt32 id, SInt32 index) {
  out.SetEmpty(false);
  if (id < -32768 || id > 32767) return;
  Handle block = GetResource(index > 0 ? 'STR#' : 'STR ', SInt16(id), nullptr);
  if (!block || !*block) return;
  const SInt32 size = ::GetHandleSize(block);
  const UInt8* p = reinterpret_cast<const UInt8*>(*block);
  SInt32 at = 0;
  if (index > 0) {
    if (size < 2) return;
    const SInt32 count = (SInt32(p[0]) << 8) | p[1];
    if (index > count) return;
    at = 2;
    for (SInt32 k = 1; k < index; ++k) {
      if (at >= size) return;
      at += 1 + p[at];
    }
  }
  if (at >= size || at + 1 + p[at] > size) return;
  unsigned char text[256];
  for (SInt32 i = 0; i <= p[at]; ++i) text[i] = p[at + i];
  out.FromPStringInCharSet(text, GetCharSet());
}

void VResourceFile::ResolveStringRef(VString& out, const unsigned char* text) {
  if (!text) return;
  if (text[0] == 0 || text[1] != ':') {
    out.FromPStringInCharSet(text, GetCharSet());
    return;
  }
  SInt32 id = 0, index = 0;
  SInt32 i = 2;
  bool negative = false;
  if (i <= text[0] && text[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i <= text[0] && text[i] >= '0' && text[i] <= '9'; ++i) id = id * 10 + (text[i] - '0');
  if (i <= text[0] && text[i] == ',')
    for (++i; i <= text[0] && text[i] >= '0' && text[i] <= '9'; ++i)
      index = index * 10 + (text[i] - '0');
  GetString(out, negative ? -id : id, index);
}

// ---- VMacResFile.

namespace {

// Makes a file current for one operation and restores the previous one on
// every path.
class StUseResFile {
 public:
  explicit StUseResFile(SInt16 reference) : fSaved(CurResFile()) { UseResFile(reference); }
  ~StUseResFile() { UseResFile(fSaved); }
  StUseResFile(const StUseResFile&) = delete;
  StUseResFile& operator=(const StUseResFile&) = delete;

 private:
  SInt16 fSaved;
};

}  // namespace

VMacResFile::VMacResFile(SInt16 reference) : fReference(reference) {}

VMacResFile::~VMacResFile() = default;

Handle VMacResFile::GetResource(ResType type, SInt16 id, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  if (fReference == -1) return nullptr;
  StUseResFile use(fReference);
  Handle h = Get1Resource(type, id);
  return ResError() == noErr ? h : nullptr;
}

SInt32 VMacResFile::GetIdByName(ResType type, const VString& name) {
  if (fReference == -1) return -1;
  unsigned char pname[256];
  name.ToPString(pname, 255, kCharSetMacRoman);
  StUseResFile use(fReference);
  // Only locating: no need to read the resource's data.
  const Boolean loading = GetResLoad();
  SetResLoad(false);
  Handle h = Get1NamedResource(type, pname);
  SetResLoad(loading);
  if (!h) return -1;
  SInt16 id = 0;
  ResType found = 0;
  Str255 found_name;
  GetResInfo(h, &id, &found, found_name);
  return ResError() == noErr ? id : -1;
}

// String lists out of a resource file. Every count and length read from a
// resource is checked against the block's size before it is used.
#include "framework/system/VResourceFile.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"

VResourceFile::~VResourceFile() = default;

void VResourceFile::GetString(VString& out, SInt32 listId, SInt32 item) {
  out.SetEmpty(false);
  if (item < 0 || listId < -32768 || listId > 32767) return;
  Handle block = GetResourceBlock(item == 0 ? 'STR ' : 'STR#', SInt16(listId));
  if (!block || !*block) return;
  const SInt32 size = ::GetHandleSize(block);
  const UInt8* p = reinterpret_cast<const UInt8*>(*block);
  SInt32 at = 0;
  if (item > 0) {
    if (size < 2) return;
    const SInt32 count = (SInt32(p[0]) << 8) | p[1];
    if (item > count) return;
    at = 2;
    for (SInt32 k = 1; k < item; ++k) {
      if (at >= size) return;
      at += 1 + p[at];
    }
  }
  if (at >= size || at + 1 + p[at] > size) return;
  unsigned char text[256];
  for (SInt32 i = 0; i <= p[at]; ++i) text[i] = p[at + i];
  out.FromPStringInCharSet(text, GetCharSet());
}

void VResourceFile::ResolveStringRef(const unsigned char* text, VString& out) {
  if (text && text[0] > 0 && text[1] == ':') return;
  out.FromPStringInCharSet(text, GetCharSet());
}

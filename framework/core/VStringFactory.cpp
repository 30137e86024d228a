// The string factory and the loading of strings from resource string lists.
#include "framework/core/VStringFactory.h"

#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VResourceFile.h"

VString* NewStringOfClass(SInt32 classCode) {
  switch (classCode) {
    case kStringClassStr: return new VStr<255>;
    case kStringClassText: return new VText;
    case kStringClassMacStr: return new VMacStr<255>;
    case kStringClassMacText: return new VMacText;
    case kStringClassAnsiStr: return new VAnsiStr<255>;
    case kStringClassAnsiText: return new VAnsiText;
    default: return nullptr;
  }
}

// Clears the string before any lookup, so a null file or an unknown list name leaves it empty and
// not null instead of holding its old text.
void VString::LoadIndString(VResourceFile* file, SInt32 listId, SInt32 item,
                            const VString* listName) {
  SetEmpty(false);
  SetNull(false, -1);
  if (!file) return;
  // A name takes precedence: the id it finds replaces listId, and -1 means no such list, so the
  // string stays empty.
  if (listName) {
    listId = file->GetIdByName('STR#', *listName);
    if (listId == -1) return;
  }
  file->GetString(*this, listId, item);
}

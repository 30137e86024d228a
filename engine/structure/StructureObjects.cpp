#include "engine/structure/StructureObjects.h"

#include "engine/structure/PseudoResources.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"

namespace {

constexpr ResType kStructurePrefsType = 'PRQ7';

// The structure's own file: the one recorded as the structure, else the
// current one.
SInt16 StructureFileRefNum() {
  if (CPseudoResFile* base = GetBaseFile()) return base->RefNum();
  return CurPseudoResFile();
}

}  // namespace

OSErr SaveStructureObject(Handle object, bool flush) {
  ChangedPseudoResource(object);
  LastFileError() = PseudoResError();
  if (LastFileError() == noErr && flush) {
    CPseudoResFile* file = PseudoResManager().FindFileOfHandle(object);
    UpdatePseudoResFile(file ? file->RefNum() : 0);
    LastFileError() = PseudoResError();
  }
  return LastFileError();
}

OSErr TouchStructurePrefsResource() {
  const SInt16 saved = CurPseudoResFile();
  const SInt16 structure = StructureFileRefNum();
  UsePseudoResFile(structure);
  OSErr err = noErr;
  if (Get1PseudoResource(kStructurePrefsType, 1) == nullptr) {
    Handle empty = NewHandleClear(1);
    err = MemError();
    if (empty) {
      AddPseudoResource(empty, kStructurePrefsType, 1);
      err = PseudoResError();
      if (err != noErr) DisposeHandle(empty);
    }
  }
  if (err == noErr) {
    // The header record is always loaded while the structure is open; a
    // structure without one is damaged, and the error says so.
    if (Handle header = Get1PseudoResource(kStructurePrefsType, 0)) ChangedPseudoResource(header);
    err = PseudoResError();
  }
  if (err == noErr) {
    UpdatePseudoResFile(structure);
    err = PseudoResError();
  }
  if (saved != 0) UsePseudoResFile(saved);
  LastFileError() = err;
  return err;
}

SInt16 UniqueStructureResID(ResType type) { return UniquePseudoResID(type); }

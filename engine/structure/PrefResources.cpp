// Preference resources in the structure and in the application's
// preferences file.
#include "engine/structure/PrefResources.h"

#include <cstring>

#include "engine/structure/CPseudoResManager.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

std::string gPrefsPath;
SInt16 gNesting = 0;
SInt16 gPrefsRef = -1;
SInt16 gSavedResFile = 0;

bool InStructure(SInt16 id) { return id < 0; }

// The structure file the preference calls write back: the open structure,
// else the current file.
SInt16 StructureRefNum() {
  if (CPseudoResFile* base = GetBaseFile()) return base->RefNum();
  return PseudoResManager().Current() ? PseudoResManager().Current()->RefNum() : 0;
}

}  // namespace

void SetPreferencesFilePath(const std::string& posixPath) { gPrefsPath = posixPath; }
const std::string& PreferencesFilePath() { return gPrefsPath; }
SInt16 AuxResFileNesting() { return gNesting; }

bool OpenAuxResFile(SInt8 permission) {
  if (gNesting == 0) {
    if (gPrefsPath.empty()) return false;
    const SInt16 saved = CurResFile();
    const SInt16 ref = platform::OpenResFileAtPath(gPrefsPath, permission);
    if (ref == -1) return false;
    gSavedResFile = saved;
    gPrefsRef = ref;
    UseResFile(ref);
  }
  ++gNesting;
  return true;
}

bool CloseAuxResFile() {
  if (gNesting > 0 && --gNesting == 0 && gPrefsRef != -1) {
    UseResFile(gSavedResFile);
    CloseResFile(gPrefsRef);
    gPrefsRef = -1;
  }
  return true;
}

namespace {

// Finds the resource from the preferences file down and loads it; null when
// absent.
Handle GetPrefsFileResource(ResType type, SInt16 id) {
  Handle h = GetResource(type, id);
  if (h) LoadResource(h);
  return h && ResError() == noErr ? h : nullptr;
}

[[nodiscard]] OSErr ReadFromStructure(ResType type, SInt16 id, Handle* found) {
  *found = nullptr;
  if (!PseudoResManager().Current()) return -1;
  *found = GetPseudoResource(type, id, true);
  return *found ? OSErr(noErr) : OSErr(-2);
}

}  // namespace

OSErr ReadPrefResource(ResType type, SInt16 id, void* buffer, SInt32 length, bool inStructure) {
  if (length < 0) return paramErr;
  if (inStructure) {
    Handle h = nullptr;
    OSErr err = ReadFromStructure(type, id, &h);
    if (err != noErr) return err;
    if (GetHandleSize(h) < length)
      err = -3;
    else
      std::memcpy(buffer, *h, size_t(length));
    MakePseudoResourcePurgeable(h);
    return err;
  }
  if (!OpenAuxResFile(fsCurPerm)) return -1;
  OSErr err = noErr;
  Handle h = GetPrefsFileResource(type, id);
  if (!h)
    err = -2;
  else if (GetHandleSize(h) < length)
    err = -3;
  else
    std::memcpy(buffer, *h, size_t(length));
  if (h) HPurge(h);
  CloseAuxResFile();
  return err;
}

OSErr ReadPrefHandle(ResType type, SInt16 id, Handle* out, bool inStructure) {
  *out = nullptr;
  if (inStructure) {
    Handle h = nullptr;
    OSErr err = ReadFromStructure(type, id, &h);
    if (err != noErr) return err;
    err = PtrToHand(*h, out, GetHandleSize(h));
    MakePseudoResourcePurgeable(h);
    return err;
  }
  if (!OpenAuxResFile(fsCurPerm)) return -1;
  OSErr err = noErr;
  Handle h = GetPrefsFileResource(type, id);
  if (!h)
    err = -2;
  else
    err = PtrToHand(*h, out, GetHandleSize(h));
  if (h) HPurge(h);
  CloseAuxResFile();
  return err;
}

OSErr WritePrefResource(ResType type, SInt16 id, const void* data, SInt32 length,
                        bool inStructure) {
  if (length < 0) return paramErr;
  if (inStructure) {
    if (!PseudoResManager().Current()) return -1;
    Handle h = GetPseudoResource(type, id, true);
    if (h) {
      // A change refused under another process's editing lock is reported;
      // the write-back's own result stays in PseudoResError.
      SetHandleSize(h, length);
      if (MemError() != noErr) return MemError();
      std::memcpy(*h, data, size_t(length));
      ChangedPseudoResource(h);
    } else {
      OSErr err = PtrToHand(data, &h, length);
      if (err != noErr) return err;
      AddPseudoResource(h, type, id);
      if (PseudoResError() != noErr) {
        if (!PseudoResManager().FindFileOfHandle(h)) DisposeHandle(h);
        return PseudoResError();
      }
    }
    const OSErr changeErr = PseudoResError();
    if (changeErr != noErr) return changeErr;
    UpdatePseudoResFile(StructureRefNum());
    const OSErr writeErr = PseudoResError();
    MakePseudoResourcePurgeable(h);
    SetPseudoResError(writeErr);
    return noErr;
  }
  if (!OpenAuxResFile(fsCurPerm)) return -1;
  OSErr err = noErr;
  Handle h = GetResource(type, id);
  if (h && HomeResFile(h) != gPrefsRef) h = nullptr;  // another file's resource
  if (h) {
    LoadResource(h);
    err = ResError();
    if (err == noErr) {
      SetHandleSize(h, length);
      err = MemError();
    }
    if (err == noErr) {
      std::memcpy(*h, data, size_t(length));
      ChangedResource(h);
      err = ResError();
    }
    if (err == noErr) {
      UpdateResFile(gPrefsRef);
      err = ResError();
    }
  } else {
    err = PtrToHand(data, &h, length);
    if (err == noErr) {
      AddResource(h, type, id, reinterpret_cast<ConstStringPtr>("\0"));
      err = ResError();
      if (err != noErr) {
        DisposeHandle(h);
        h = nullptr;
      }
    }
    if (err == noErr) {
      UpdateResFile(gPrefsRef);
      err = ResError();
    }
  }
  if (h) HPurge(h);
  CloseAuxResFile();
  return err;
}

OSErr WritePrefHandle(ResType type, SInt16 id, Handle data, bool inStructure) {
  if (!data) return nilHandleErr;
  // The bytes are copied first: the handle may be the resource itself.
  std::string bytes(*data, size_t(GetHandleSize(data)));
  return WritePrefResource(type, id, bytes.data(), SInt32(bytes.size()), inStructure);
}

SInt32 ReadPrefLong(ResType type, SInt16 id, SInt32 defaultValue) {
  UInt8 b[4];
  return ReadPrefResource(type, id, b, 4, InStructure(id)) == noErr ? SInt32(platform::ReadBE32(b))
                                                                    : defaultValue;
}

SInt16 ReadPrefWord(ResType type, SInt16 id, SInt16 defaultValue) {
  UInt8 b[2];
  return ReadPrefResource(type, id, b, 2, InStructure(id)) == noErr ? SInt16(platform::ReadBE16(b))
                                                                    : defaultValue;
}

UInt8 ReadPrefByte(ResType type, SInt16 id, UInt8 defaultValue) {
  UInt8 b = 0;
  return ReadPrefResource(type, id, &b, 1, InStructure(id)) == noErr ? b : defaultValue;
}

OSErr WritePrefLong(ResType type, SInt16 id, SInt32 value) {
  UInt8 b[4];
  platform::WriteBE32(b, UInt32(value));
  return WritePrefResource(type, id, b, 4, InStructure(id));
}

OSErr WritePrefWord(ResType type, SInt16 id, SInt16 value) {
  UInt8 b[2];
  platform::WriteBE16(b, UInt16(value));
  return WritePrefResource(type, id, b, 2, InStructure(id));
}

OSErr WritePrefByte(ResType type, SInt16 id, UInt8 value) {
  return WritePrefResource(type, id, &value, 1, InStructure(id));
}

OSErr ReadPrefString(ResType type, SInt16 id, StringPtr buffer256) {
  UInt8 length = 0;
  OSErr err = ReadPrefResource(type, id, &length, 1, InStructure(id));
  if (err == noErr) err = ReadPrefResource(type, id, buffer256, length + 1, InStructure(id));
  if (err != noErr) buffer256[0] = 0;
  return err;
}

OSErr WritePrefString(ResType type, SInt16 id, ConstStringPtr string) {
  return WritePrefResource(type, id, string, string[0] + 1, InStructure(id));
}

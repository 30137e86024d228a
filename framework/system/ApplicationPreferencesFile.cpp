/*
 * Reads and writes resources in a preferences file that is opened on demand. Each operation
 * brackets its work with OpenAuxResFile and CloseAuxResFile, which share a nesting count, so a
 * caller can hold the file open across several operations. The first open makes the file current,
 * and the last close restores the earlier current file.
 */
#include "framework/system/ApplicationPreferencesFile.h"

#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

std::string gPrefsPath;
SInt16 gNesting = 0;
SInt16 gPrefsRef = -1;
SInt16 gSavedResFile = 0;

// Finds the resource from the preferences file down and loads it; null when
// absent.
Handle GetPrefsFileResource(ResType type, SInt16 id) {
  Handle h = GetResource(type, id);
  if (h) LoadResource(h);
  return h && ResError() == noErr ? h : nullptr;
}

}  // namespace

// A new path counts from the next outermost open; a file already open stays in use.
void SetPreferencesFilePath(const std::string& posixPath) { gPrefsPath = posixPath; }
const std::string& PreferencesFilePath() { return gPrefsPath; }
SInt16 AuxResFileNesting() { return gNesting; }
SInt16 AuxResFileRef() { return gPrefsRef; }

bool OpenAuxResFile(SInt8 permission) {
  // Only the outermost open touches the file. Nested opens just raise the count, and their
  // permission is ignored.
  if (gNesting == 0) {
    if (gPrefsPath.empty()) return false;
    // Taken before the open, because opening a resource file makes it the current one.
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
  // With a count of 2 the first close only lowers it to 1. A close without an open does nothing
  // and still answers true.
  if (gNesting > 0 && --gNesting == 0 && gPrefsRef != -1) {
    UseResFile(gSavedResFile);
    CloseResFile(gPrefsRef);
    gPrefsRef = -1;
  }
  return true;
}

OSErr ReadPreferencesFileResource(ResType type, SInt16 id, void* buffer, SInt32 length) {
  if (length < 0) return paramErr;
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

OSErr ReadPreferencesFileHandle(ResType type, SInt16 id, Handle* out) {
  *out = nullptr;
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

OSErr WritePreferencesFileResource(ResType type, SInt16 id, const void* data, SInt32 length) {
  if (length < 0) return paramErr;
  if (!OpenAuxResFile(fsCurPerm)) return -1;
  OSErr err = noErr;
  Handle h = GetResource(type, id);
  // The search continues into other open files. Treating such a match as absent adds a new
  // resource to the preferences file instead of changing the other file.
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
      // On success the resource file takes over the handle. On failure it still belongs to this
      // function and is disposed.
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

SInt16 ReadPreferencesFileWord(ResType type, SInt16 id, SInt16 defaultValue) {
  UInt8 b[2];
  // Stored big-endian, so bytes 1 and 2 read as 258. Any failure, including a resource under two
  // bytes, gives the default.
  return ReadPreferencesFileResource(type, id, b, 2) == noErr ? SInt16(platform::ReadBE16(b))
                                                              : defaultValue;
}

/*
 * Picks, checks, reads and writes chart document and picture files for an area. A dialog or a
 * typed name yields an FSSpec, and the opening, saving and picture functions put that spec through
 * ChartCheckDocumentPlace before they touch the file. Writes build the complete contents in a
 * handle first and then replace the file in one step. An area's open file is held as a fork number
 * in which 0 means none, so closing, saving and the own-file test depend on that number being
 * current.
 */
#include "chart/area/ChartFiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "chart/area/ChartAreas.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartPictureField.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "framework/system/NavFileDialogs.h"
#include "framework/system/VFileDialogFilter.h"
#include "language/commands/CommandPaths.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Printing.h"

namespace {

// The largest block a handle holds (sizes from files are checked against
// it in 64 bits).
constexpr SInt64 kLargestBlock = 0x7FFFFFFF;

// The first byte of a Str255 is its length and no terminator follows, so the bytes 3, 'a', 'b',
// 'c' give "abc" and a length of 0 gives an empty string.
std::string NameOf(ConstStr255Param name) {
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The name a save dialog proposes: the document's, else the untitled one.
std::string ProposedName(ChartArea* area) {
  if (area != nullptr && area->docName[0] != 0) return NameOf(area->docName);
  Str255 untitled = {0};
  GetIndString(untitled, kChartAreaMessagesList, kChartUntitledItem);
  return NameOf(untitled);
}

bool ChooseFileToOpen(const char* logName, OSType* fileType, FSSpec* spec) {
  // No type filter: the caller looks at the type of what was chosen and
  // refuses what it cannot read (17), as the File menu reports it.
  VFileDialogFilter set;
  set.SetLogName(logName);
  NavDialogReply reply;
  if (RunGetFileDialog(&set, &reply) != noErr || reply.items.empty()) return false;
  FSSpec chosen;
  if (FSGetFSSpec(reply.items[0], &chosen) != noErr) return false;
  OSType type = 0;
  // The caller's type and spec are assigned only after the last step that can fail, so a false
  // answer leaves both as they were.
  if (ChartGetFileType(chosen, &type) != noErr) return false;
  *fileType = type;
  *spec = chosen;
  return true;
}

bool ChooseFileToSave(ChartArea* area, const char* logName, OSType type, OSType* fileType,
                      FSSpec* spec) {
  VFileDialogFilter set;
  set.SetLogName(logName);
  const std::string proposed = ProposedName(area);
  NavDialogReply reply;
  if (RunPutFileDialog(&set, &proposed, &reply) != noErr || reply.items.empty()) return false;
  FSRef target;
  if (FSMakeChildRef(reply.items[0], reply.saveName, &target) != noErr) return false;
  FSSpec chosen;
  const OSErr err = FSGetFSSpec(target, &chosen);
  // fnfErr is accepted because the file about to be saved need not exist yet.
  if (err != noErr && err != fnfErr) return false;
  *fileType = type;
  *spec = chosen;
  return true;
}

// The same file, whatever path names it.
bool SameFile(const FSRef& a, const FSRef& b) {
  FSCatalogInfo ia;
  FSCatalogInfo ib;
  // When either file's status cannot be had, the refs themselves are compared. Otherwise both
  // numbers must agree, since a node number is unique only within its volume.
  if (FSGetItemStatus(a, &ia) != noErr || FSGetItemStatus(b, &ib) != noErr) return a == b;
  return ia.volumeID == ib.volumeID && ia.nodeID == ib.nodeID;
}

// Only the letters of the name are folded to upper case, so the suffix must be given in upper
// case: "Sales.qct" matches ".QCT", but nothing matches ".qct".
bool EndsWith(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The whole of a handle's bytes as one file, in one step.
OSErr WriteHandleReplacing(const FSSpec& spec, Handle bytes, OSType fileType) {
  const Size size = GetHandleSize(bytes);
  // This limit also keeps the cast to SInt32 below from changing the size.
  if (size > kLargestBlock) return memFullErr;
  // The lock keeps the block in place while the write works from a plain pointer into it.
  HLock(bytes);
  const OSErr err = FSpWriteFileReplacing(spec, reinterpret_cast<const UInt8*>(*bytes),
                                          SInt32(size), fileType, kChartCreator);
  HUnlock(bytes);
  return err;
}

}  // namespace

// Answers an index, not a truth value: 0 is a match and -1 is none. Type 0 is turned away first,
// so a file without a type cannot match an empty table entry. The index 0 is the one
// WritePictureFile accepts.
SInt16 PictureTypeIndex(ChartArea*, OSType fileType) {
  if (gChartGlobals == nullptr) return -1;
  return fileType != 0 && fileType == gChartGlobals->pictureFileTypes[1] ? 0 : -1;
}

SInt16 IsOpenablePictureType(ChartArea*, OSType fileType) {
  if (gChartGlobals == nullptr) return -1;
  return fileType != 0 && fileType == gChartGlobals->pictureFileTypes[0] ? 0 : -1;
}

bool ChooseChartDocumentToOpen(ChartArea*, OSType* fileType, FSSpec* spec) {
  return ChooseFileToOpen("ChooseChartDocumentToOpen", fileType, spec);
}

bool ChoosePictureToOpen(ChartArea*, OSType* fileType, FSSpec* spec) {
  return ChooseFileToOpen("ChoosePictureToOpen", fileType, spec);
}

bool ChooseChartDocumentToSave(ChartArea* area, OSType* fileType, FSSpec* spec) {
  return ChooseFileToSave(area, "ChooseChartDocumentToSave", kChartDocumentTag, fileType, spec);
}

bool ChoosePictureToSave(ChartArea* area, OSType* fileType, FSSpec* spec) {
  const OSType type = gChartGlobals ? gChartGlobals->pictureFileTypes[1] : kChartPictureType;
  return ChooseFileToSave(area, "ChoosePictureToSave", type, fileType, spec);
}

// A stored type wins over the name's ending. A file with neither a stored type nor a known ending
// gives noErr with type 0, so callers must look at the type as well as the result. For example, an
// untyped "map.pct" is taken as a picture.
OSErr ChartGetFileType(const FSSpec& spec, OSType* fileType) {
  *fileType = 0;
  FSRef ref;
  if (const OSErr err = FSpMakeFSRef(spec, &ref); err != noErr) return err;
  FSCatalogInfo info;
  if (const OSErr err = FSGetCatalogInfo(ref, &info); err != noErr) return err;
  if (info.isFolder) return fnfErr;
  if (info.fileType != 0) {
    *fileType = info.fileType;
    return noErr;
  }
  const std::string name = NameOf(spec.name);
  if (EndsWith(name, ".QCT"))
    *fileType = kChartDocumentTag;
  else if (EndsWith(name, ".PICT") || EndsWith(name, ".PCT"))
    *fileType = kChartPictureType;
  return noErr;
}

bool ChartFileExists(ChartArea*, const FSSpec& spec) {
  FSRef ref;
  bool folder = false;
  return FSpMakeFSRef(spec, &ref) == noErr && FSRefExists(ref, &folder) == noErr && !folder;
}

OSErr ChartCheckDocumentPlace(const FSSpec& spec) {
  const platform::draw::PrintingPlaceHooks& places = platform::draw::PrintingPlaces();
  if (!places.isProtectedFile) return noErr;
  FSRef ref;
  const OSErr err = FSpMakeFSRef(spec, &ref);
  // A missing file goes on to the check, because a new document must not be created in a protected
  // place either.
  if (err != noErr && err != fnfErr) return err;
  if (places.isProtectedFile(ref)) return wrPermErr;
  // A link is written through to its target: the target must not be one
  // of the database's files either.
  FSRef behind;
  if (err == noErr && FSItemBehindLink(ref, &behind) == noErr && places.isProtectedFile(behind))
    return wrPermErr;
  return noErr;
}

OSErr ChartResolveDocumentName(std::string_view name, bool mustExist, FSSpec* spec) {
  FSSpec found;
  // The name is emptied so that, after fnfErr, a filled name means only the file is missing and an
  // empty one means its folder is.
  found.name[0] = 0;
  const OSErr err = language::commands::ResolveCommandPath(name, &found);
  if (err != noErr && err != fnfErr) return err;
  // fnfErr with nothing filled: the folder itself is missing.
  if (err == fnfErr && (mustExist || found.name[0] == 0)) return fnfErr;
  if (const OSErr place = ChartCheckDocumentPlace(found); place != noErr) return place;
  *spec = found;
  return noErr;
}

bool ChartIsAreaDocumentFile(ChartArea* area, const FSSpec& spec) {
  if (area == nullptr || area->fileRef == 0) return false;
  FSRef open;
  FSRef named;
  if (FSGetForkRef(area->fileRef, &open) != noErr || FSpMakeFSRef(spec, &named) != noErr)
    return false;
  return SameFile(open, named);
}

// The number is cleared even when the close fails, so a second call does nothing and a stale fork
// is not used again.
OSErr CloseChartFile(ChartArea*, SInt16* fileRef) {
  if (fileRef == nullptr || *fileRef == 0) return noErr;
  const OSErr err = FSClose(*fileRef);
  *fileRef = 0;
  return err;
}

OSErr OpenChartDocumentFile(const FSSpec& spec, SInt16* fileRef) {
  *fileRef = 0;
  if (const OSErr err = ChartCheckDocumentPlace(spec); err != noErr) return err;
  FSRef ref;
  if (const OSErr err = FSpMakeFSRef(spec, &ref); err != noErr) return err;
  if (FSRefIsSpecialFile(ref)) return fnfErr;
  return FSOpenFork(ref, fsCurPerm, fileRef);
}

// On success the caller receives the newly opened fork in fileRef; area->fileRef is not set to it
// here. fileRef must not point at area->fileRef, because it is zeroed first and the own-file test
// needs that number.
OSErr SaveChartDocumentAs(ChartArea* area, const FSSpec& spec, SInt16* fileRef) {
  *fileRef = 0;
  if (area == nullptr) return paramErr;
  if (const OSErr err = ChartCheckDocumentPlace(spec); err != noErr) return err;
  // The whole document first, in memory: nothing on disk changes until it
  // is complete.
  Handle bytes = NewHandle(0);
  if (bytes == nullptr) return memFullErr;
  OSErr err = WriteChartDocument(area, bytes, 0);
  if (err != noErr) {
    DisposeHandle(bytes);
    return err;
  }
  // The area's own file is replaced like any other: written over in place,
  // a failure or a crash part-way would leave neither the old document nor
  // the new one. The file cannot be replaced while it is open here, so the
  // area lets go of it and opens it again afterwards, the old document when
  // the save failed.
  const bool own = ChartIsAreaDocumentFile(area, spec);
  // The own-file test has to come before this close, which zeroes the number the test reads.
  if (own) IgnoreError(CloseChartFile(area, &area->fileRef), "opened again below");
  err = WriteHandleReplacing(spec, bytes, kChartDocumentTag);
  DisposeHandle(bytes);
  // The result is that of the reopening, so an error here can follow a file that was already
  // written.
  if (err == noErr) return OpenChartDocumentFile(spec, fileRef);
  if (own) IgnoreError(OpenChartDocumentFile(spec, &area->fileRef), "the save's error comes first");
  return err;
}

OSErr WritePictureFile(ChartArea* area, SInt16 typeIndex, const FSSpec& spec, Handle objects) {
  if (area == nullptr || gChartGlobals == nullptr) return paramErr;
  if (typeIndex != 0) return kChartErrUnknownFileType;
  const OSType type = gChartGlobals->pictureFileTypes[1];
  if (const OSErr err = ChartCheckDocumentPlace(spec); err != noErr) return err;
  PicHandle picture = nullptr;
  // A recording that succeeds but yields no picture is reported as kChartNoPicture, and no file is
  // written.
  if (const OSErr err = RecordObjectsPicture(area, objects, &picture, true);
      err != noErr || picture == nullptr)
    return err != noErr ? err : OSErr(kChartNoPicture);
  const SInt64 pictureSize = GetHandleSize(reinterpret_cast<Handle>(picture));
  // The sum is taken in 64 bits so that adding the header cannot wrap. A total over the limit ends
  // as memFullErr, like a failed allocation.
  const SInt64 total = SInt64(kChartPictureFileHeaderSize) + pictureSize;
  OSErr err = noErr;
  Handle bytes = total > kLargestBlock ? nullptr : NewHandleClear(Size(total));
  if (bytes == nullptr) {
    err = memFullErr;
  } else {
    // The cleared handle leaves the header as zeros, and the picture follows it at the offset
    // where ReadPictureFile starts reading.
    std::memcpy(*bytes + kChartPictureFileHeaderSize, *picture, size_t(pictureSize));
    err = WriteHandleReplacing(spec, bytes, type);
    DisposeHandle(bytes);
  }
  DisposeHandle(reinterpret_cast<Handle>(picture));
  return err;
}

// On success the caller owns the handle. A file no longer than the header gives noErr with a null
// picture, so both must be checked; one 10 bytes longer gives a 10-byte handle.
OSErr ReadPictureFile(ChartArea*, const FSSpec& spec, Handle* picture) {
  *picture = nullptr;
  if (const OSErr err = ChartCheckDocumentPlace(spec); err != noErr) return err;
  FSRef ref;
  if (const OSErr err = FSpMakeFSRef(spec, &ref); err != noErr) return err;
  if (FSRefIsSpecialFile(ref)) return fnfErr;
  SInt16 fork = 0;
  if (const OSErr err = FSOpenFork(ref, fsRdPerm, &fork); err != noErr) return err;
  SInt64 size = 0;
  OSErr err = FSGetForkSize(fork, &size);
  const SInt64 length = size - SInt64(kChartPictureFileHeaderSize);
  if (err == noErr && length > 0) {
    Handle h = length > kLargestBlock ? nullptr : NewHandleClear(Size(length));
    if (h == nullptr) {
      err = memFullErr;
    } else {
      SInt32 read = 0;
      err = FSReadFork(fork, fsFromStart, kChartPictureFileHeaderSize, SInt32(length), *h, &read);
      // A short read counts as a failure, otherwise the picture would end in the zeros the handle
      // was cleared to.
      if (err == noErr && read != length) err = eofErr;
      if (err == noErr)
        *picture = h;
      else
        DisposeHandle(h);
    }
  }
  IgnoreError(FSClose(fork), "the file was only read");
  return err;
}

// A VFile's open state lives in its status word (4 to 7 for the four
// permissions) and in the fork its platform file holds; the two always change
// together.
#include "framework/system/VFile.h"

#include <vector>

#include "framework/system/VFileStream.h"
#include "framework/system/VFolder.h"

VFileTranslator::~VFileTranslator() = default;

VFile::VFile(const std::string& colonPath, OSType type, OSType creator, SInt32 options)
    : VPath(colonPath) {
  // The path is kept twice, in the VPath base and in the platform file, and both must name the
  // same file.
  fPlatform.SetPath(colonPath);
  Init(type, creator, options);
}

VFile::VFile(const VFolder& folder, const std::string& name, OSType type, OSType creator,
             SInt32 options)
    : VPath(folder, name) {
  fPlatform.SetFolderAndName(folder, name);
  Init(type, creator, options);
}

// Works the other way round from the path constructors: the platform file gets the reference
// first, and the colon path is read back from it.
VFile::VFile(const FSRef& ref, OSType type, OSType creator, SInt32 options) {
  fPlatform.SetFSRef(ref);
  fPlatform.GetHFSPath(&fPath);
  Init(type, creator, options);
}

VFile::VFile(const FSSpec& spec, OSType type, OSType creator, SInt32 options) {
  IgnoreError(fPlatform.SetFSSpec(spec), "answers 0 in every case");
  fPlatform.GetHFSPath(&fPath);
  Init(type, creator, options);
}

// Type 0 asks for the type and creator of the file on disk. Both are then replaced together,
// including a creator the caller passed; if the read fails, both stay as passed.
void VFile::Init(OSType type, OSType creator, SInt32 options) {
  fPlatform.SetOwner(this);
  fPlatform.SetErrorStack(&fErrors);
  fType = type;
  fCreator = creator;
  fOptions = options;
  if (type == 0 && fPlatform.HasReference()) {
    OSType t = 0, c = 0;
    if (fPlatform.ReadTypeAndCreator(&t, &c) == kFileNoError) {
      fType = t;
      fCreator = c;
    }
  }
}

VFile::~VFile() {
  if (fOwnsListener) delete fListener;
}

// The disk is asked only while the status is untested, and the answer is kept. Methods that
// create, delete or retarget the file must therefore set the status back to untested. An open file
// counts as existing, since the open states lie above kPathPresent.
bool VFile::CheckExists() {
  if (fStatus == kPathNotTested) {
    bool isFolder = false;
    if (!fPlatform.Exists(&isFolder))
      fStatus = kPathMissing;
    else
      // An alias is a file of its own, whatever it points at.
      fStatus = isFolder && !fPlatform.IsAliasFile() ? kPathOtherKind : kPathPresent;
  }
  return fStatus >= kPathPresent;
}

void VFile::GetName(std::string* out) const { VPath::GetName(out); }

VFolder* VFile::NewParentFolder() const { return fPlatform.NewParentFolder(); }

OSErr VFile::GetFSSpec(FSSpec* spec) const { return fPlatform.GetFSSpec(spec); }

bool VFile::GetPosixPath(std::string* out) const { return fPlatform.GetPosixPath(out); }

// Octal 0222 is the write bit for owner, group and others; the bits are added to the present mode.
FrameworkFileError VFile::MakeWritable() { return fPlatform.SetMode(0222, true); }

UInt16 VFile::GetWriteBits() {
  // Starts at 0, so a mode that cannot be read gives no write bits.
  UInt16 mode = 0;
  fPlatform.GetMode(&mode);
  return mode & 0222;
}

// The size is the wanted count on entry and is set to 0 when the file is not open.
FrameworkFileError VFile::GetData(void* buffer, SInt32* size) {
  if (!IsOpen()) {
    *size = 0;
    return kFileNotOpenErr;
  }
  // The attached stream is flushed first so that the read does not run ahead of what it still
  // holds.
  if (fStream) fStream->Flush();
  return fPlatform.Read(buffer, size);
}

FrameworkFileError VFile::PutData(const void* data, SInt32 size) {
  if (!IsOpenForWriting()) return kFileNotOpenForWritingErr;
  return fPlatform.Write(data, size);
}

FrameworkFileError VFile::GetDataAt(SInt32 position, void* buffer, SInt32* size) {
  if (!IsOpen()) {
    *size = 0;
    return kFileNotOpenErr;
  }
  // The error tests of this form rely on kFileNoError being 0.
  if (FrameworkFileError err = fPlatform.SetPosition(position, true)) {
    *size = 0;
    return err;
  }
  return GetData(buffer, size);
}

FrameworkFileError VFile::PutDataAt(SInt32 position, const void* data, SInt32* size) {
  if (!IsOpen()) return kFileNotOpenErr;
  if (!IsOpenForWriting()) return kFileNotOpenForWritingErr;
  // Writing past the end grows the file: the mark may only stop at the end.
  SInt64 end = fPlatform.GetSize(0);
  // In a file of 10 bytes, a write at 25 first sets the size to 25 and then moves the mark there.
  // A negative size means it could not be read, and the growing step is skipped.
  if (end >= 0 && position > end) {
    if (FrameworkFileError err = fPlatform.SetSize(position)) return err;
  }
  if (FrameworkFileError err = fPlatform.SetPosition(position, true)) return err;
  return PutData(data, *size);
}

FrameworkFileError VFile::PutDataAtPos(SInt32 position, const void* data, SInt32 size) {
  return PutDataAt(position, data, &size);
}

FrameworkFileError VFile::Open(SInt16 permission, bool resourceFork) {
  // One VFile holds one open fork at a time, so a second open is refused in every mode.
  if (fStatus > kPathPresent) return kFileBusyErr;
  if (!CheckExists()) return kFileNotFoundErr;
  if (permission == fsCurPerm) {
    // With fsCurPerm the widest access that works is taken: permissions 4, 3, 2 and 1 are tried in
    // turn. The status records which one it was, so shared read and write gives 3 + 4 = 7.
    for (SInt16 p = fsRdWrShPerm; p >= fsRdPerm; --p) {
      if (fPlatform.OpenFork(p, resourceFork) == kFileNoError) {
        fStatus = kPathPresent + p;
        return kFileNoError;
      }
    }
    return kFileCannotOpenErr;
  }
  FrameworkFileError err = fPlatform.OpenFork(permission, resourceFork);
  if (err == kFileNoError) fStatus = kPathPresent + permission;
  return err;
}

FrameworkFileError VFile::Close(bool mustBeOpen) {
  if (fStatus < kPathOpenRead) return mustBeOpen ? kFileNotOpenErr : kFileNoError;
  // Read before the status changes, because IsOpenForWriting would no longer hold after the close.
  bool writing = IsOpenForWriting();
  FrameworkFileError flushErr = kFileNoError;
  if (writing) flushErr = fPlatform.FlushFork();
  FrameworkFileError closeErr = fPlatform.CloseFork();
  // Set even if the close failed, so the object does not stay open after an error. A close error
  // is reported before a flush error.
  fStatus = kPathPresent;
  if (closeErr != kFileNoError) return kFileCloseErr;
  // A failed flush means the bytes may not be on the disk: say so.
  if (flushErr != kFileNoError) return flushErr;
  // The listener runs last, when the fork is closed and the status says so, and only after both
  // the flush and the close succeeded.
  if (writing && fListener && !fListener->FinishWriting(this)) return kFileTranslatorErr;
  return kFileNoError;
}

FrameworkFileError VFile::Create(bool replace) {
  if (fStatus > kPathPresent) return kFileExistsErr;
  if (CheckExists()) {
    if (!replace) return kFileExistsErr;
    // Forgotten before the deletion, so a failed one makes the next check ask the disk again.
    fStatus = kPathNotTested;
    if (fPlatform.Delete() != kFileNoError) return kFileCannotReplaceErr;
  }
  fStatus = kPathNotTested;
  FrameworkFileError err = fPlatform.CreateAndOpen(true);
  // A created file is already open for reading and writing; the caller closes it.
  if (err == kFileNoError) fStatus = kPathOpenReadWrite;
  return err;
}

FrameworkFileError VFile::Delete() {
  if (fStatus > kPathPresent) return kFileBusyErr;
  if (!CheckExists()) return kFileNotFoundErr;
  fStatus = kPathNotTested;
  return fPlatform.Delete();
}

FrameworkFileError VFile::Rename(const std::string& newName) {
  if (fStatus > kPathPresent) return kFileBusyErr;
  if (!CheckExists()) return kFileNotFoundErr;
  // A colon separates the parts of a path, so it cannot be part of a name.
  if (newName.find(':') != std::string::npos) return kFileBadNameErr;
  return fPlatform.RenameAndRepath(newName, &fPath);
}

FrameworkFileError VFile::CopyTo(const std::string& destinationPath, bool replace,
                                 bool resourceFork) {
  if (!CheckExists()) return kFileNotFoundErr;
  VFile destination(destinationPath, fType, fCreator);
  return CopyToFile(destination, replace, resourceFork);
}

FrameworkFileError VFile::CopyToFile(VFile& destination, bool replace, bool resourceFork) {
  if (!CheckExists()) return kFileNotFoundErr;
  FrameworkFileError result = kFileNoError;
  // A resource fork is copied into a file that already exists, whose fork is emptied first; the
  // replace flag plays no part. A data fork gets a new file from Create.
  if (resourceFork) {
    if (!destination.CheckExists()) return kFileNotFoundErr;
    result = destination.Open(fsWrPerm, true);
    if (result == kFileNoError) {
      if (!destination.IsOpenForWriting())
        result = kFileNotOpenForWritingErr;
      else
        result = destination.SetSize(0);
      if (result != kFileNoError) destination.Close(false);
    }
  } else {
    result = destination.Create(replace);
  }
  if (result != kFileNoError) return result;

  VFileStream reader(this, resourceFork);
  VFileStream writer(&destination, resourceFork);
  result = FrameworkFileError(reader.DoOpenReading());
  if (result == kFileNoError) result = FrameworkFileError(writer.DoOpenWriting());
  if (result == kFileNoError) {
    // At most 32768 bytes go in one pass: 100000 bytes take three full passes and one of 1696. An
    // empty file gives a chunk of 0 and the loop does not run.
    SInt32 chunk = reader.GetSize() < 32768 ? reader.GetSize() : 32768;
    std::vector<char> buffer;
    if (chunk > 0) buffer.resize(size_t(chunk));
    SInt32 remaining = reader.GetSize();
    // Results from 0 up to kFileEndOfFileErr let the copy go on, since reaching the end is not a
    // failure here.
    while (remaining > 0 && result <= kFileEndOfFileErr && result >= 0) {
      SInt32 n = remaining < chunk ? remaining : chunk;
      result = FrameworkFileError(reader.DoGetData(buffer.data(), &n));
      // Without this a read that delivers nothing would leave the remaining count unchanged and
      // the loop would not end.
      if (n <= 0) break;
      FrameworkFileError w = FrameworkFileError(writer.DoPutData(buffer.data(), n));
      if (w != kFileNoError) result = w;
      remaining -= n;
    }
  }
  FrameworkFileError closeW = FrameworkFileError(writer.DoCloseWriting(true));
  // An error from closing is kept only if the copy had none before, so the first cause is the one
  // reported. A stream that was not open is no error here.
  if (closeW != kFileNotOpenErr && closeW != kFileNoError && result <= kFileEndOfFileErr &&
      result >= 0)
    result = closeW;
  FrameworkFileError closeR = FrameworkFileError(reader.DoCloseReading());
  if (closeR != kFileNotOpenErr && closeR != kFileNoError && result <= kFileEndOfFileErr &&
      result >= 0)
    result = closeR;
  destination.Close(false);
  // Reaching the end of the source is a completed copy.
  if (result == kFileEndOfFileErr) return kFileNoError;
  return result;
}

SInt32 VFile::GetSize(SInt16 forks) {
  if (!IsOpen() && !CheckExists()) return -1;
  // An attached stream's own size takes precedence over that of the platform file.
  if (fStream) return fStream->GetSize();
  // A failure of -1 is still -1 after the casts.
  return SInt32(UInt32(UInt64(fPlatform.GetSize(forks))));
}

FrameworkFileError VFile::SetSize(SInt32 size) {
  if (!IsOpenForWriting()) return kFileNotOpenForWritingErr;
  return fPlatform.SetSize(size);
}

SInt32 VFile::GetPos() {
  if (!IsOpen()) return -1;
  SInt64 p = fPlatform.GetPosition();
  return p < 0 ? -1 : SInt32(UInt32(UInt64(p)));
}

FrameworkFileError VFile::SetPos(SInt32 position) {
  if (!IsOpen()) return kFileNotOpenErr;
  return fPlatform.SetPosition(position, true);
}

FrameworkFileError VFile::AttachStream(VFileStream* stream) {
  // One stream at a time. Passing null detaches the present one, and attaching the same stream
  // again is allowed.
  if (fStream && stream && stream != fStream) return kFileBusyErr;
  fStream = stream;
  return kFileNoError;
}

void VFile::SetListener(VFileTranslator* listener, bool owned) {
  // An owned listener is freed when another takes its place. Passing the same pointer again only
  // changes who owns it.
  if (fOwnsListener && fListener != listener) delete fListener;
  fListener = listener;
  fOwnsListener = owned;
}

void VFile::AttachOpenFork(SInt16 fork) {
  // An adopted fork counts as open for reading only, so PutData and SetSize refuse it.
  fStatus = kPathOpenRead;
  fPlatform.AdoptFork(fork);
}

// Unlike Close, this neither flushes nor closes the fork here, and the listener is not told.
void VFile::MarkClosed() {
  fStatus = kPathPresent;
  fPlatform.ForgetFork();
}

VPath* VFile::ResolveAlias() {
  if (GetStatus() < kPathPresent) return nullptr;
  return fPlatform.ResolveAlias();
}

bool VFile::IsAliasFile() {
  if (GetStatus() < kPathPresent) return false;
  return fPlatform.IsAliasFile();
}

FrameworkFileError VFile::MakeAliasTo(const VPath& target) {
  if (fStatus >= kPathPresent) return kFileExistsErr;
  FrameworkFileError err = fPlatform.MakeAliasTo(target);
  // Forgotten on success and failure alike, so the next check asks the disk what is there now.
  fStatus = kPathNotTested;
  return err;
}

FrameworkFileError VFile::SetPermissions(UInt16 mode, bool add) {
  return fPlatform.SetMode(mode, add);
}

void VFile::GetNameWithExtension(std::string* out) const {
  GetName(out);
  // The extension is held by pointer; null and empty both add nothing. "Report" with "txt" gives
  // "Report.txt".
  if (fExtension && !fExtension->empty()) *out += "." + *fExtension;
}

FrameworkFileError VFile::SetFSSpec(const FSSpec& spec) {
  // An open file cannot be pointed elsewhere, because the platform file still holds its fork.
  if (IsOpen()) return kFileBusyErr;
  fStatus = kPathNotTested;
  IgnoreError(fPlatform.SetFSSpec(spec), "answers 0 in every case");
  fPlatform.GetHFSPath(&fPath);
  return kFileNoError;
}

FrameworkFileError VFile::GetCreationDate(VDateInMem* date, VHourInMem* time) const {
  return fPlatform.GetCreationDate(date, time);
}

FrameworkFileError VFile::GetModificationDate(VDateInMem* date, VHourInMem* time) const {
  return fPlatform.GetModificationDate(date, time);
}

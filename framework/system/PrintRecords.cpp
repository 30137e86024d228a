// Print records over the Printing Manager. Every call that may load printer
// resources (validation, conversion, dialogs) runs with the printer's
// resource file current and gives the caller's back. The record's fields
// are reached through PrintFields() at each use: a handle may move whenever
// memory is allocated, so no pointer into it is kept across a call that
// allocates.
#include "framework/system/PrintRecords.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// The state that the calls here share. The session lives while users is above 0;
// RetainPrintSession and ReleasePrintSession keep the two in step.
PrintingSessionState gPrinting;

// The record must not be null. The reference is good only until the next call that may allocate,
// so call this again afterwards instead of keeping the result.
PrintRecordFields& PrintFields(PrintRecord record) {
  return *reinterpret_cast<PrintRecordFields*>(*record);
}

// One handle type serves two layouts. With a nonzero first word the handle holds the bare classic
// bytes, and its other fields must not be read: what looks like a pointer there is just data.
bool IsClassicHandle(PrintRecord record) { return PrintFields(record).classicMarker != 0; }

// A record holds two printing objects, print settings and a page format, that are created,
// defaulted, validated, copied and flattened alike; the traits name each kind's calls so
// that one piece of code serves both.
template <class Object>
struct PrintObjectKind;

// The calls for print settings. kInvalid is the status at which ValidatePrintObject makes a new
// object instead of only resetting the held one.
template <>
struct PrintObjectKind<PMPrintSettings> {
  static constexpr OSStatus kInvalid = kPMInvalidPrintSettings;
  static PMPrintSettings& Slot(PrintRecord record) { return PrintFields(record).settings; }
  static OSStatus Create(PMPrintSettings* object) { return PMCreatePrintSettings(object); }
  static OSStatus Default(PMPrintSession session, PMPrintSettings object) {
    return PMSessionDefaultPrintSettings(session, object);
  }
  static OSStatus Validate(PMPrintSession session, PMPrintSettings object, Boolean* adjusted) {
    return PMSessionValidatePrintSettings(session, object, adjusted);
  }
  static OSStatus Copy(PMPrintSettings source, PMPrintSettings target) {
    return PMCopyPrintSettings(source, target);
  }
  static OSStatus Flatten(PMPrintSettings object, Handle* flat) {
    return PMFlattenPrintSettings(object, flat);
  }
  static OSStatus Unflatten(Handle flat, PMPrintSettings* object) {
    return PMUnflattenPrintSettings(flat, object);
  }
};

// The calls for the page format, with the same members as the settings' traits so that the
// templates below work with either.
template <>
struct PrintObjectKind<PMPageFormat> {
  static constexpr OSStatus kInvalid = kPMInvalidPageFormat;
  static PMPageFormat& Slot(PrintRecord record) { return PrintFields(record).pageFormat; }
  static OSStatus Create(PMPageFormat* object) { return PMCreatePageFormat(object); }
  static OSStatus Default(PMPrintSession session, PMPageFormat object) {
    return PMSessionDefaultPageFormat(session, object);
  }
  static OSStatus Validate(PMPrintSession session, PMPageFormat object, Boolean* adjusted) {
    return PMSessionValidatePageFormat(session, object, adjusted);
  }
  static OSStatus Copy(PMPageFormat source, PMPageFormat target) {
    return PMCopyPageFormat(source, target);
  }
  static OSStatus Flatten(PMPageFormat object, Handle* flat) {
    return PMFlattenPageFormat(object, flat);
  }
  static OSStatus Unflatten(Handle flat, PMPageFormat* object) {
    return PMUnflattenPageFormat(flat, object);
  }
};

// Gives the record a fresh object of the kind where it holds none; true when one was made.
template <class Object>
bool CreateMissingPrintObject(PrintRecord record) {
  using Kind = PrintObjectKind<Object>;
  if (Kind::Slot(record)) return false;
  Object object = nullptr;
  // A failed creation answers false like an object already present, and leaves the slot null.
  // DefaultMissingPrintObject then has nothing to set.
  if (Kind::Create(&object) != noErr) return false;
  Kind::Slot(record) = object;
  return true;
}

// Creates a missing object of the kind with the session's defaults and marks the record changed.
template <class Object>
void DefaultMissingPrintObject(PrintRecord record, PMPrintSession session) {
  using Kind = PrintObjectKind<Object>;
  // An object that is already held keeps its values, and the record's changed flag is left as it
  // was.
  if (!CreateMissingPrintObject<Object>(record)) return;
  IgnoreStatus(Kind::Default(session, Kind::Slot(record)), "fresh object");
  PrintFields(record).changed = 1;
}

// Replaces the record's object of the kind with one unflattened from flat.
template <class Object>
OSStatus SetPrintObjectFlat(PrintRecord record, Handle flat) {
  using Kind = PrintObjectKind<Object>;
  if (!record) return paramErr;
  // Having no flat data is not an error: the held object stays.
  if (!flat) return noErr;
  if (Kind::Slot(record)) IgnoreStatus(PMRelease(Kind::Slot(record)), "replaced");
  // Emptied at once so that the record does not point to a released object while the new one is
  // made.
  Kind::Slot(record) = nullptr;
  Object object = nullptr;
  const OSStatus err = Kind::Unflatten(flat, &object);
  // The old object is already gone here. If the unflattening failed without giving an object, the
  // slot is null, and EnsurePrintObjects later fills it with the session's defaults.
  Kind::Slot(record) = object;
  PrintFields(record).objectsValid = 1;
  return err;
}

// A flattened copy of the record's object of the kind; null when it cannot be flattened.
template <class Object>
Handle FlattenPrintObject(PrintRecord record) {
  if (!record) return nullptr;
  Handle flat = nullptr;
  // A failed call may still have handed back a handle; it is disposed here so that the caller gets
  // either complete data or null. A handle that is answered belongs to the caller.
  if (PrintObjectKind<Object>::Flatten(PrintObjectKind<Object>::Slot(record), &flat) != noErr &&
      flat) {
    DisposeHandle(flat);
    flat = nullptr;
  }
  return flat;
}

// Copies the source record's object of the kind into the target's.
template <class Object>
void CopyPrintObject(PrintRecord source, PrintRecord target) {
  using Kind = PrintObjectKind<Object>;
  // The target must hold an object already, since the copy goes into it; CopyPrintRecord creates
  // missing ones first. A source without an object leaves the target's as it is.
  if (Kind::Slot(source))
    IgnoreStatus(Kind::Copy(Kind::Slot(source), Kind::Slot(target)), "both present");
}

// Validates the record's object of the kind; an object the session refuses is replaced by a
// fresh one (when the kind says it is invalid) and reset to the session's defaults. True when
// the object changed.
template <class Object>
bool ValidatePrintObject(PrintRecord record, PMPrintSession session) {
  using Kind = PrintObjectKind<Object>;
  Boolean adjusted = false;
  const OSStatus err = Kind::Validate(session, Kind::Slot(record), &adjusted);
  // Accepted by the session: the record changed only if the session adjusted a value.
  if (err == noErr) return adjusted;
  if (err == Kind::kInvalid) {
    Object fresh = nullptr;
    // The new object is made before the old one is released. If none can be made, the record keeps
    // the old object and the default call below is tried on that.
    if (Kind::Create(&fresh) == noErr) {
      IgnoreStatus(PMRelease(Kind::Slot(record)), "replaced by a fresh object");
      Kind::Slot(record) = fresh;
    }
  }
  IgnoreStatus(Kind::Default(session, Kind::Slot(record)), "a held object");
  // A refused object counts as changed whether or not it was replaced, since its values were
  // reset.
  return true;
}

// The printer's resource file, current for the life of the object.
class PrinterResources {
 public:
  // A printerResFile of -1 means that no session is alive, and the current file then stays.
  // Callers make this object before their PrintSessionUse, so on return the session's use ends
  // first and the caller's file comes back last.
  PrinterResources() : saved_(CurResFile()) {
    if (gPrinting.printerResFile != -1) UseResFile(gPrinting.printerResFile);
  }
  ~PrinterResources() { UseResFile(saved_); }
  PrinterResources(const PrinterResources&) = delete;
  PrinterResources& operator=(const PrinterResources&) = delete;

 private:
  SInt16 saved_;
};

// A session for the length of one call: the program's, retained.
class PrintSessionUse {
 public:
  // Uses may nest: an inner one only raises the count, and the session goes with the outermost.
  // Session() is null when no session could be created.
  PrintSessionUse() { RetainPrintSession(); }
  ~PrintSessionUse() { ReleasePrintSession(); }
  PrintSessionUse(const PrintSessionUse&) = delete;
  PrintSessionUse& operator=(const PrintSessionUse&) = delete;
  PMPrintSession Session() const { return gPrinting.session; }
};

// A null record or port record: -50, left in the session.
OSStatus RefuseNullPrintRecord() {
  // The error goes into the session as well as to the caller, because functions that answer a bool
  // or a pointer can report it in no other way.
  SetPrintSessionError(paramErr);
  return paramErr;
}

CFStringRef NewUtf8PrintString(const char* text) {
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

std::string PrintRecordUtf8(CFStringRef text) {
  if (!text) return {};
  // A UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair needs four for its two
  // units. Three units thus get 3 * 3 + 1 = 10 bytes, the last for the terminator.
  std::string out(size_t(CFStringGetLength(text)) * 3 + 1, '\0');
  if (!CFStringGetCString(text, out.data(), CFIndex(out.size()), kCFStringEncodingUTF8)) return {};
  // Cuts the buffer to the bytes written: "abc" gets 10 bytes above and ends with 3.
  out.resize(std::strlen(out.c_str()));
  return out;
}

void ReplaceRetained(CFStringRef* slot, CFStringRef value) {
  // Retained before the old one is released: if both are the same string, releasing first could
  // free it. A null value just empties the slot.
  if (value) CFRetain(value);
  if (*slot) CFRelease(*slot);
  *slot = value;
}

void ReplacePrinter(PrintRecord record, PMPrinter printer) {
  // The new printer is retained before the old one is released, for the case that they are the
  // same. The caller keeps its own reference.
  if (printer) IgnoreStatus(PMRetain(printer), "a printer can always be retained");
  PMPrinter old = PrintFields(record).printer;
  PrintFields(record).printer = printer;
  if (old) IgnoreStatus(PMRelease(old), "the record gives its reference back");
}

// A new handle holding a copy of bytes; null when memory is short.
Handle PrintHandleOf(const void* bytes, Size size) {
  Handle h = NewHandle(size);
  if (h) std::memcpy(*h, bytes, size_t(size));
  return h;
}

// Sets the record's classic record to a copy of 120 bytes (created or resized).
bool PutClassicCopy(PrintRecord record, const void* bytes) {
  // On failure the record keeps the handle it had. The handle is stored in the record only once it
  // exists, so no null replaces it.
  Handle classic = PrintFields(record).classicRecord;
  if (classic) {
    SetHandleSize(classic, kClassicPrintRecordSize);
    if (MemError() != noErr) return false;
  } else {
    classic = NewHandle(kClassicPrintRecordSize);
    if (!classic) return false;
    PrintFields(record).classicRecord = classic;
  }
  std::memcpy(*classic, bytes, size_t(kClassicPrintRecordSize));
  return true;
}

// ---- PrintSheets ----

struct PrintSheetBlock {
  // Set by PrintSheetDone; it ends the loop in WaitForPrintSheet.
  UInt8 done = 0;
  // Stays 0 unless the sheet was accepted, so a sheet that did not finish reads as cancelled.
  UInt8 accepted = 0;
};
// The sheet state of each window that shows a print sheet now.
std::map<WindowRef, PrintSheetBlock>& PrintSheets() {
  // An entry exists from BeginPrintSheet to EndPrintSheet. Since the window is the key, a window
  // can have one sheet at a time.
  static std::map<WindowRef, PrintSheetBlock> sheets;
  return sheets;
}

void PrintSheetDone(PMPrintSession, WindowRef window, Boolean accepted) {
  auto it = PrintSheets().find(window);
  // A sheet that reports after EndPrintSheet has no entry any more and is ignored.
  if (it == PrintSheets().end()) return;
  it->second.done = 1;
  it->second.accepted = accepted ? 1 : 0;
}

void BeginPrintSheet(WindowRef window) {
  // The entry is made before the session learns of the window, so that PrintSheetDone finds it
  // however early it is called. It also wipes the result of an earlier sheet.
  PrintSheets()[window] = PrintSheetBlock{};
  IgnoreStatus(PMSessionUseSheets(gPrinting.session, window, NewPrintSheetDoneProc(PrintSheetDone)),
               "a live session takes sheets");
}

// Waits 120 ticks at a time, yielding, until the sheet is done. Without an
// engine no one could answer: the sheet counts as cancelled.
void WaitForPrintSheet(WindowRef window) {
  while (!PrintSheets()[window].done) {
    VEngine* engine = Framework().engine;
    if (!engine) break;
    // Other processes run during the delay and the yield, which gives the sheet its chance to
    // finish; the loop then looks the entry up anew.
    engine->DelayProcess(120, 0);
    engine->Yield(0);
  }
}

bool EndPrintSheet(WindowRef window) {
  // Read before the entry is erased.
  const bool accepted = PrintSheets()[window].accepted != 0;
  PrintSheets().erase(window);
  IgnoreStatus(PMSessionUseSheets(gPrinting.session, nullptr, nullptr), "turning sheets off");
  return accepted;
}

// Runs a page set-up or print dialog with the sheet rules; the accepted flag.
template <typename Call>
bool RunPrintDialog(PrintRecord record, Call call) {
  // Read once and kept: the same window must be used to begin, await and end the sheet, whatever
  // happens to the record in between.
  const WindowRef window = PrintFields(record).sheetWindow;
  if (window) BeginPrintSheet(window);
  // No port is current while the dialog runs; the caller's comes back.
  GrafPtr callersPort = nullptr;
  GetPort(&callersPort);
  SetPort(nullptr);
  Boolean accepted = false;
  const OSStatus err = call(&accepted);
  SetPort(callersPort);
  if (window) {
    // After a failed call no sheet will report, so waiting could go on without end. The entry is
    // still removed below.
    if (err == noErr) WaitForPrintSheet(window);
    const bool sheetAccepted = EndPrintSheet(window);
    // With a sheet, the flag that the call itself returned is dropped; what counts is the answer
    // that PrintSheetDone stored.
    accepted = err == noErr && sheetAccepted;
  }
  return accepted;
}

// ---- Stored blocks ----

void WriteStoredHeader(UInt8* b, UInt32 l1, UInt32 l2) {
  // The header is big-endian: the offset of the classic copy at 0, the format version at 4, the
  // lengths of the flat settings and the flat page format at 6 and 10, and at 14 the kind, where 1
  // means that flattened objects follow.
  platform::WriteBE32(b, UInt32(kStoredClassicOffset));
  platform::WriteBE16(b + 4, kStoredFormatVersion);
  platform::WriteBE32(b + 6, l1);
  platform::WriteBE32(b + 10, l2);
  platform::WriteBE16(b + 14, 1);
}

// The fields of the classic record that say whether two records print alike.
bool SameClassicFields(const UInt8* a, const UInt8* b) {
  // Compares the first 2 + 14 + 8 + 8 + 14 = 46 bytes in runs without gaps. A difference in bytes
  // 46 to 119 does not count.
  return std::memcmp(a, b, 2) == 0 && std::memcmp(a + 2, b + 2, 14) == 0 &&
         std::memcmp(a + 16, b + 16, 8) == 0 && std::memcmp(a + 24, b + 24, 8) == 0 &&
         std::memcmp(a + 32, b + 32, 14) == 0;
}

OSStatus ApplyClassicCopy(PrintRecord record, Handle block) {
  // The classic copy lies within the header, so a block with a full header has it whole.
  if (GetHandleSize(block) < kStoredHeaderSize) return paramErr;
  UInt8 copy[kClassicPrintRecordSize];
  // Goes through the stack because PutClassicCopy may allocate, which can move the block that a
  // direct pointer would lead into.
  std::memcpy(copy, *block + kStoredClassicOffset, sizeof copy);
  if (!PutClassicCopy(record, copy)) return memFullErr;
  // If the session refuses the conversion, the record keeps the objects it had, and the result is
  // still noErr.
  ConvertFromClassicHandle(record);
  return noErr;
}

OSStatus ApplyStoredValues(PrintRecord record, Handle block) {
  // Makes the objects that the values go into. It may allocate, so the block is dereferenced only
  // afterwards.
  EnsurePrintObjects(record);
  const auto* b = reinterpret_cast<const UInt8*>(*block);
  PMPrintSettings settings = PrintFields(record).settings;
  PMPageFormat format = PrintFields(record).pageFormat;
  if (!settings || !format) return memFullErr;
  // The offsets are those that StorePrintSettings writes: copies at 16, first and last page at 20
  // and 24, orientation at 28, the 8-byte scale at 30 and the colour mode at 38.
  IgnoreStatus(PMSetCopies(settings, platform::ReadBE32(b + 16), false), "held object");
  // The full range goes in before the stored pages so that a narrower range left in the object
  // does not stand against them.
  IgnoreStatus(PMSetPageRange(settings, 1, kPMPrintAllPages), "held object");
  IgnoreStatus(PMSetFirstPage(settings, platform::ReadBE32(b + 20), false), "held object");
  IgnoreStatus(PMSetLastPage(settings, platform::ReadBE32(b + 24), false), "held object");
  IgnoreStatus(PMSetColorMode(settings, platform::ReadBE16(b + 38)), "held object");
  IgnoreStatus(PMSetOrientation(format, platform::ReadBE16(b + 28), false), "held object");
  IgnoreStatus(PMSetScale(format, platform::ReadBEDouble(b + 30)), "held object");
  PrintFields(record).changed = 1;
  return noErr;
}

OSStatus ApplyFlattened(PrintRecord record, Handle block, UInt32 l1, UInt32 l2) {
  Handle flatSettings = l1 ? PrintHandleOf(*block + kStoredHeaderSize, Size(l1)) : nullptr;
  Handle flatFormat = l2 ? PrintHandleOf(*block + kStoredHeaderSize + l1, Size(l2)) : nullptr;
  // A null handle is a failure only where the length is nonzero. The one that was made is given
  // back.
  if ((l1 && !flatSettings) || (l2 && !flatFormat)) {
    if (flatSettings) DisposeHandle(flatSettings);
    if (flatFormat) DisposeHandle(flatFormat);
    return memFullErr;
  }
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  OSStatus err = flatSettings ? PMUnflattenPrintSettings(flatSettings, &settings) : noErr;
  // The format is tried only after the settings succeeded, so a failure here can leave settings to
  // release but no format.
  if (err == noErr && flatFormat) err = PMUnflattenPageFormat(flatFormat, &format);
  if (flatSettings) DisposeHandle(flatSettings);
  if (flatFormat) DisposeHandle(flatFormat);
  if (err != noErr) {
    // Objects flattened elsewhere: the classic copy is what the block means.
    if (settings) IgnoreStatus(PMRelease(settings), "not taken");
    platform::Logf(platform::LogLevel::kWarning,
                   "Printing: stored print settings of another origin (%d); the classic "
                   "record copy is applied",
                   int(err));
    // The kind is changed in the stored block itself, so the next apply goes straight to the
    // classic copy without trying the objects again.
    platform::WriteBE16(*block + 14, 0);
    return ApplyClassicCopy(record, block);
  }
  // The record's objects are replaced only now that both parts have been read. A part with length
  // 0 leaves the held object in place.
  if (settings) {
    if (PrintFields(record).settings)
      IgnoreStatus(PMRelease(PrintFields(record).settings), "replaced");
    PrintFields(record).settings = settings;
  }
  if (format) {
    if (PrintFields(record).pageFormat)
      IgnoreStatus(PMRelease(PrintFields(record).pageFormat), "replaced");
    PrintFields(record).pageFormat = format;
  }
  EnsurePrintObjects(record);
  // Makes the next line rebuild the classic record from the new objects, even if the record had
  // one; the comparison below needs one that matches them.
  PrintFields(record).changed = 1;
  SyncClassicRecord(record, true);
  Handle classic = PrintFields(record).classicRecord;
  // Equal fields mean that the stored classic copy still describes the stored objects, and the
  // objects stay.
  if (classic && SameClassicFields(reinterpret_cast<const UInt8*>(*classic),
                                   reinterpret_cast<const UInt8*>(*block + kStoredClassicOffset)))
    return noErr;
  // The stored classic record was edited after the objects were flattened:
  // it wins.
  platform::WriteBE16(*block + 14, 0);
  return ApplyClassicCopy(record, block);
}

}  // namespace

PrintingSessionState& PrintingSession() { return gPrinting; }

void ResetPrintingSessionForTests() {
  // The default record goes before the references to the session are dropped and the state is
  // reset.
  if (gPrinting.defaultRecord) DisposePrintHandle(&gPrinting.defaultRecord);
  // Every user's reference goes: a test that kept the session leaks nothing.
  for (SInt32 i = 0; gPrinting.session && i < std::max<SInt32>(gPrinting.users, 1); ++i)
    IgnoreStatus(PMRelease(gPrinting.session), "tests start over");
  gPrinting = PrintingSessionState{};
  PrintSheets().clear();
}

// ---- Session ----

void RetainPrintSession() {
  if (!gPrinting.session) {
    PMPrintSession session = nullptr;
    // A failed creation counts no user, and ReleasePrintSession does nothing while there is no
    // session, so callers may pair the two without checking.
    if (PMCreateSession(&session) != noErr) return;
    gPrinting.session = session;
    // The file that is current once the session exists is taken as the printer's; PrinterResources
    // switches to it later.
    gPrinting.printerResFile = CurResFile();
  } else {
    IgnoreStatus(PMRetain(gPrinting.session), "a live session");
  }
  // The creation gives the first user's reference and PMRetain gives those of later users, so
  // users equals the references held. Two users need two releases: the first brings the count from
  // 2 to 1, the second to 0.
  ++gPrinting.users;
}

void ReleasePrintSession() {
  if (!gPrinting.session || gPrinting.users <= 0) return;
  PMPrintSession session = gPrinting.session;
  // With the last user, the shared state is emptied before the session is released, so no one
  // finds a session that is going away.
  if (--gPrinting.users == 0) {
    gPrinting.session = nullptr;
    gPrinting.printerResFile = -1;
  }
  IgnoreStatus(PMRelease(session), "the user's reference");
}

SInt16 GetPrinterResFile() { return gPrinting.printerResFile; }

void SetPrintSessionError(OSStatus code) {
  IgnoreStatus(PMSessionSetError(gPrinting.session, code), "no session keeps no error");
}

SInt16 GetPrintSessionError() { return SInt16(PMSessionError(gPrinting.session)); }

void SetPrintNoDialogMode(bool flag) { gPrinting.noDialogMode = flag ? 1 : 0; }
// Any value other than 1 is stored as 0.
void SetPictPSDocumentFormat(SInt16 mode) { gPrinting.pictPSMode = mode == 1 ? 1 : 0; }
SInt16 GetPictPSDocumentFormat() { return gPrinting.pictPSMode; }

void SetPrintIdleProc(PrintRecord, PMIdleProcPtr procedure) {
  // One earlier procedure is remembered. A second call before a restore overwrites it, so calls
  // here and to RestorePrintIdleProc should alternate.
  gPrinting.previousIdleProc = gPrinting.idleProc;
  gPrinting.idleProc = procedure;
  IgnoreStatus(PMSessionSetIdleProc(gPrinting.session, procedure), "no session keeps no procedure");
}

void RestorePrintIdleProc(PrintRecord) {
  IgnoreStatus(PMSessionSetIdleProc(gPrinting.session, gPrinting.previousIdleProc),
               "no session keeps no procedure");
  // Swapping keeps the record of what is installed right: the earlier procedure becomes the
  // current one, and the one just taken out becomes the earlier one.
  std::swap(gPrinting.idleProc, gPrinting.previousIdleProc);
}

// ---- Records ----

void InitPrintRecord(PrintRecord record) {
  // Wipes the fields without releasing what they refer to. Use it on a new handle, on one that
  // held classic bytes, or after the references have been saved or released.
  std::memset(*record, 0, size_t(kPrintRecordSize));
  // Makes the first SyncClassicRecord build a classic record once the objects are valid.
  PrintFields(record).changed = 1;
  PrintFields(record).fresh = 1;
  PrintFields(record).destinationKind = kPrintDestinationPrinter;
}

PrintRecord NewPrintRecord() {
  PrintRecord record = NewHandle(kPrintRecordSize);
  if (record) InitPrintRecord(record);
  return record;
}

PrintRecord NewPrintRecordFromOld(const void* classicRecord) {
  if (!classicRecord) return nullptr;
  // The handle starts as bare classic bytes and is turned into a full record in place below.
  PrintRecord record = PrintHandleOf(classicRecord, kClassicPrintRecordSize);
  if (!record) return nullptr;
  // A first word of 0 would read as a PrintRecord: it counts as classic.
  if (platform::ReadBE16(*record) == 0) platform::WriteBE16(*record, 1);
  ConvertClassicPrintRecord(record);
  return record;
}

PrintRecord NewPrintRecordFromOldHandle(Handle classicRecord) {
  // A handle shorter than 120 bytes would be read past its end by the copy.
  if (!classicRecord || GetHandleSize(classicRecord) < kClassicPrintRecordSize) return nullptr;
  PrintRecord record = NewPrintRecord();
  if (!record) return nullptr;
  Handle copy = PrintHandleOf(*classicRecord, kClassicPrintRecordSize);
  if (!copy) {
    DisposeHandle(record);
    return nullptr;
  }
  PrintFields(record).classicRecord = copy;
  // The classic copy counts as up to date, so SyncClassicRecord will not replace it before
  // something changes.
  PrintFields(record).changed = 0;
  ConvertFromClassicHandle(record);
  return record;
}

PrintRecord ClonePrintRecord(PrintRecord record) {
  if (!record) return nullptr;
  PrintRecord clone = NewPrintRecord();
  // The clone has references and handles of its own and must be disposed separately.
  if (clone) CopyPrintRecord(record, clone);
  return clone;
}

void ReleasePrintObjects(PrintRecord record) {
  // The reference may be kept here, as the calls below release and dispose but do not allocate.
  // The record must not be a classic one, whose bytes would be taken for pointers.
  PrintRecordFields& f = PrintFields(record);
  if (f.settings) IgnoreStatus(PMRelease(f.settings), "owned");
  if (f.pageFormat) IgnoreStatus(PMRelease(f.pageFormat), "owned");
  if (f.printer) IgnoreStatus(PMRelease(f.printer), "retained");
  if (f.printerId) CFRelease(f.printerId);
  if (f.destinationPath) CFRelease(f.destinationPath);
  if (f.storedData) DisposeHandle(f.storedData);
  // Emptied so that a second call releases nothing twice and EnsurePrintObjects sees the objects
  // as missing.
  f.settings = nullptr;
  f.pageFormat = nullptr;
  f.printer = nullptr;
  f.printerId = nullptr;
  f.destinationPath = nullptr;
  f.storedData = nullptr;
  f.objectsValid = 0;
}

void ReleaseClassicRecord(PrintRecord record) {
  if (PrintFields(record).classicRecord) DisposeHandle(PrintFields(record).classicRecord);
  PrintFields(record).classicRecord = nullptr;
}

void DisposePrintHandle(PrintRecord* record) {
  if (!record || !*record) return;
  PrintRecord h = *record;
  *record = nullptr;
  // A classic handle owns nothing besides its bytes; only a full record has objects and inner
  // handles to release.
  if (!IsClassicHandle(h)) {
    ReleasePrintObjects(h);
    ReleaseClassicRecord(h);
  }
  DisposeHandle(h);
}

void CopyPrintRecord(PrintRecord source, PrintRecord target) {
  // Copying a record onto itself would dispose its stored data before copying it.
  if (!source || !target || source == target) return;
  if (IsClassicHandle(source)) {
    // The classic bytes are about to cover the target's fields, so whatever these own goes first.
    // The target then becomes a classic record itself.
    if (!IsClassicHandle(target)) {
      ReleasePrintObjects(target);
      ReleaseClassicRecord(target);
    }
    std::memcpy(*target, *source, size_t(kClassicPrintRecordSize));
    return;
  }
  // The old classic bytes are wiped first; otherwise the replacing calls below would release them
  // as if they were references.
  if (IsClassicHandle(target)) InitPrintRecord(target);
  {
    // Both references end with this block, before the calls that allocate.
    PrintRecordFields& t = PrintFields(target);
    const PrintRecordFields& s = PrintFields(source);
    t.classicMarker = 0;
    t.objectsValid = 1;
    t.storedDataCopied = 1;
    if (t.storedData) DisposeHandle(t.storedData);
    t.storedData = nullptr;
    t.changed = s.changed;
    t.reserved = s.reserved;
    t.printerChosen = s.printerChosen;
    t.destinationSet = s.destinationSet;
    t.destinationKind = s.destinationKind;
    ReplaceRetained(&t.printerId, s.printerId);
    ReplaceRetained(&t.destinationPath, s.destinationPath);
  }
  ReplacePrinter(target, PrintFields(source).printer);
  // PMCopyPrintSettings and PMCopyPageFormat fill an existing object, so the target needs one of
  // each kind beforehand.
  CreateMissingPrintObject<PMPrintSettings>(target);
  CreateMissingPrintObject<PMPageFormat>(target);
  CopyPrintObject<PMPrintSettings>(source, target);
  CopyPrintObject<PMPageFormat>(source, target);
  if (Handle stored = PrintFields(source).storedData) {
    // HandToHand puts a new handle into stored, so the source keeps its own. If memory is short,
    // the target ends up without stored data.
    if (HandToHand(&stored) == noErr) PrintFields(target).storedData = stored;
  }
  // An unchanged source has a classic record that matches its objects, so a copy saves rebuilding
  // it. If the copy fails, the target drops its own and SyncClassicRecord builds one. From a
  // changed source the target took changed = 1, with the same effect.
  if (!PrintFields(source).changed) {
    Handle classic = PrintFields(source).classicRecord;
    if (!classic || !PutClassicCopy(target, *classic)) ReleaseClassicRecord(target);
  }
}

// The object stays the record's and is not retained for the caller, unlike the printer from
// GetPrintRecordPrinter.
PMPrintSettings GetPrintRecordSettings(PrintRecord record) {
  return record ? PrintFields(record).settings : nullptr;
}

PMPageFormat GetPrintRecordPageFormat(PrintRecord record) {
  return record ? PrintFields(record).pageFormat : nullptr;
}

OSStatus SetPrintRecordSettingsFlat(PrintRecord record, Handle flat) {
  return SetPrintObjectFlat<PMPrintSettings>(record, flat);
}

OSStatus SetPrintRecordPageFormatFlat(PrintRecord record, Handle flat) {
  return SetPrintObjectFlat<PMPageFormat>(record, flat);
}

Handle FlattenPrintSettings(PrintRecord record) {
  return FlattenPrintObject<PMPrintSettings>(record);
}

Handle FlattenPageFormat(PrintRecord record) { return FlattenPrintObject<PMPageFormat>(record); }

void SyncClassicRecord(PrintRecord record, bool make) {
  if (!record || IsClassicHandle(record)) return;
  // The classic record is rebuilt when make is set, the objects are valid, and it is either
  // missing or out of date. One that is up to date is left alone, which keeps its handle and its
  // bytes.
  if (PrintFields(record).objectsValid && make &&
      (PrintFields(record).changed || !PrintFields(record).classicRecord)) {
    PrinterResources resources;
    PrintSessionUse use;
    ReleaseClassicRecord(record);
    Handle classic = nullptr;
    OSStatus err = PMSessionMakeOldPrintRecord(use.Session(), PrintFields(record).settings,
                                               PrintFields(record).pageFormat, &classic);
    if (err != noErr) {
      // The session's defaults make a record where the held objects cannot.
      PMPrintSettings settings = nullptr;
      PMPageFormat format = nullptr;
      // Each step runs only if the one before succeeded, so err keeps the first failure unless the
      // second attempt is reached.
      if (PMCreatePrintSettings(&settings) == noErr && PMCreatePageFormat(&format) == noErr &&
          PMSessionDefaultPrintSettings(use.Session(), settings) == noErr &&
          PMSessionDefaultPageFormat(use.Session(), format) == noErr)
        err = PMSessionMakeOldPrintRecord(use.Session(), settings, format, &classic);
      if (settings) IgnoreStatus(PMRelease(settings), "made for the fallback");
      if (format) IgnoreStatus(PMRelease(format), "made for the fallback");
    }
    PrintFields(record).classicRecord = err == noErr ? classic : nullptr;
    // Without a classic record the flag stays set, so the next sync tries again.
    PrintFields(record).changed = PrintFields(record).classicRecord ? 0 : 1;
    return;
  }
  // Reached when nothing was rebuilt. A missing record becomes 120 zero bytes, and the changed
  // flag makes a later sync replace them with real values.
  if (!PrintFields(record).classicRecord) {
    PrintFields(record).classicRecord = NewHandleClear(kClassicPrintRecordSize);
    PrintFields(record).changed = 1;
  }
}

// Turns classic bytes into a full record in the same handle, so the caller's handle stays good.
// When the first word is 1024 or more, bytes 82 to 119, the last 38 of 120, are zeroed in the copy
// before the session converts it. A full record is left alone.
void ConvertClassicPrintRecord(PrintRecord record) {
  if (!record || !IsClassicHandle(record)) return;
  PrinterResources resources;
  // The bytes are saved before InitPrintRecord wipes them. Without memory for that, the record
  // stays classic and unharmed.
  Handle copy = PrintHandleOf(*record, kClassicPrintRecordSize);
  if (!copy) return;
  InitPrintRecord(record);
  {
    PrintRecordFields& f = PrintFields(record);
    f.objectsValid = 1;
    // The copy came first and the objects follow from it, so it counts as up to date.
    f.changed = 0;
    f.classicRecord = copy;
  }
  // Records from later drivers keep their own data at the end.
  if (platform::ReadBE16(*copy) >= 1024) std::memset(*copy + 82, 0, 38);
  PrintSessionUse use;
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  // A refused conversion leaves both objects null in a record that is otherwise complete;
  // EnsurePrintObjects then gives them defaults.
  if (PMSessionConvertOldPrintRecord(use.Session(), copy, &settings, &format) == noErr) {
    PrintFields(record).settings = settings;
    PrintFields(record).pageFormat = format;
  }
}

void ConvertFromClassicHandle(PrintRecord record) {
  if (!record || IsClassicHandle(record) || !PrintFields(record).classicRecord) return;
  PrinterResources resources;
  PrintSessionUse use;
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  // The old objects are still in place here, so a refused conversion changes nothing in the
  // record.
  if (PMSessionConvertOldPrintRecord(use.Session(), PrintFields(record).classicRecord, &settings,
                                     &format) != noErr)
    return;
  if (PrintFields(record).settings)
    IgnoreStatus(PMRelease(PrintFields(record).settings), "replaced");
  if (PrintFields(record).pageFormat)
    IgnoreStatus(PMRelease(PrintFields(record).pageFormat), "replaced");
  // Taken only after the last call that may allocate.
  PrintRecordFields& f = PrintFields(record);
  f.settings = settings;
  f.pageFormat = format;
  f.classicMarker = 0;
  f.objectsValid = 1;
  f.changed = 0;
}

Handle GetOldPrintRecordHandle(PrintRecord record) {
  if (!record) return nullptr;
  // A classic record is its own old record, so the handle passed in comes back. In both cases the
  // result stays with the record and must not be disposed; CopyOldPrintRecordHandle gives a handle
  // that the caller owns.
  if (IsClassicHandle(record)) return record;
  SyncClassicRecord(record, true);
  return PrintFields(record).classicRecord;
}

Handle CopyOldPrintRecordHandle(PrintRecord record) {
  Handle classic = GetOldPrintRecordHandle(record);
  if (!classic) return nullptr;
  // HandToHand replaces the local handle with a copy, so the record's own is not handed out.
  return HandToHand(&classic) == noErr ? classic : nullptr;
}

void GetClassicPrintRecord(PrintRecord record, void* buffer120) {
  // In these cases the buffer is not written, so the caller should set it beforehand.
  if (!record || !buffer120 || IsClassicHandle(record)) return;
  SyncClassicRecord(record, true);
  if (Handle classic = PrintFields(record).classicRecord)
    std::memcpy(buffer120, *classic, size_t(kClassicPrintRecordSize));
}

namespace {
void AdjustedPrintRect(PrintRecord record, bool paper, Rect* rect) {
  *rect = Rect{0, 0, 0, 0};
  // The rectangle stays empty for a null or classic record or one without a page format.
  if (!record || IsClassicHandle(record) || !PrintFields(record).pageFormat) return;
  PMRect r{};
  const OSStatus err = paper ? PMGetAdjustedPaperRect(PrintFields(record).pageFormat, &r)
                             : PMGetAdjustedPageRect(PrintFields(record).pageFormat, &r);
  // The conversion to whole numbers drops the fraction: 783.9 becomes 783.
  if (err == noErr) *rect = Rect{SInt16(r.top), SInt16(r.left), SInt16(r.bottom), SInt16(r.right)};
}
}  // namespace

void GetPrintPageRect(PrintRecord record, Rect* rect) { AdjustedPrintRect(record, false, rect); }
void GetPrintPaperRect(PrintRecord record, Rect* rect) { AdjustedPrintRect(record, true, rect); }

// The record must not be null. The order matters: a classic record is converted first, so that
// defaults go only to what the conversion did not supply. When memory is short a slot can still be
// null afterwards, which ApplyStoredValues checks for.
void EnsurePrintObjects(PrintRecord record) {
  ConvertClassicPrintRecord(record);
  PrintSessionUse use;
  DefaultMissingPrintObject<PMPrintSettings>(record, use.Session());
  DefaultMissingPrintObject<PMPageFormat>(record, use.Session());
  PrintFields(record).objectsValid = 1;
}

// The answer says whether the record changed, not whether it is usable: false is the result both
// for a record that was fine and for a null one, which also leaves an error in the session.
bool ValidatePrintRecord(PrintRecord record) {
  if (!record) {
    RefuseNullPrintRecord();
    return false;
  }
  PrinterResources resources;
  EnsurePrintObjects(record);
  // Made current first so that the objects are validated for the record's own printer, not for
  // whichever the session had.
  SetCurrentPrinterFromRecord(record);
  PrintSessionUse use;
  // Both kinds are always validated: the second runs even when the first changed.
  const bool settingsChanged = ValidatePrintObject<PMPrintSettings>(record, use.Session());
  const bool formatChanged = ValidatePrintObject<PMPageFormat>(record, use.Session());
  const bool changed = settingsChanged || formatChanged;
  if (changed) PrintFields(record).changed = 1;
  return changed;
}

OSStatus ValidatePrintRecordNow(PrintRecord record) {
  if (!record) return RefuseNullPrintRecord();
  EnsurePrintObjects(record);
  // The session's validation calls are not made here. Marking the record changed makes the next
  // sync build its classic record anew.
  PrintFields(record).changed = 1;
  return noErr;
}

Handle GetPrintRecordStoredData(PrintRecord record) {
  return record && !IsClassicHandle(record) ? PrintFields(record).storedData : nullptr;
}

// The record takes the block over and disposes the one it had, unless it is the same handle. For a
// null or classic record nothing is taken, and the block stays the caller's.
void SetPrintRecordStoredData(PrintRecord record, Handle block) {
  if (!record || IsClassicHandle(record)) return;
  if (PrintFields(record).storedData && PrintFields(record).storedData != block)
    DisposeHandle(PrintFields(record).storedData);
  PrintFields(record).storedData = block;
  PrintFields(record).storedDataCopied = 0;
}

OSStatus StorePrintSettings(PrintRecord record) {
  if (!record) return paramErr;
  EnsurePrintObjects(record);
  // Brings the classic record in line with the objects before it goes into the block, because
  // ApplyFlattened compares the two when it reads the block back.
  SyncClassicRecord(record, true);
  Handle flatSettings = FlattenPrintSettings(record);
  Handle flatFormat = FlattenPageFormat(record);
  // A part that could not be flattened is stored with length 0, which ApplyFlattened reads as
  // absent.
  const UInt32 l1 = flatSettings ? UInt32(GetHandleSize(flatSettings)) : 0;
  const UInt32 l2 = flatFormat ? UInt32(GetHandleSize(flatFormat)) : 0;
  const Size size = kStoredHeaderSize + Size(l1) + Size(l2);
  Handle block = PrintFields(record).storedData;
  if (block) {
    SetHandleSize(block, size);
    // A block that cannot be resized is disposed; the record then holds null and the caller gets
    // memFullErr, not a block of outdated settings.
    if (MemError() != noErr) {
      DisposeHandle(block);
      block = nullptr;
    }
  } else {
    block = NewHandle(size);
  }
  PrintFields(record).storedData = block;
  OSStatus err = block ? noErr : memFullErr;
  if (block) {
    PrintFields(record).storedDataCopied = 0;
    auto* b = reinterpret_cast<UInt8*>(*block);
    std::memset(b, 0, size_t(kStoredHeaderSize));
    WriteStoredHeader(b, l1, l2);
    // These values are stored where the matching getter fails.
    UInt32 copies = 1, first = 1, last = kPMPrintAllPages;
    PMColorMode color = kPMColor;
    PMOrientation orientation = kPMPortrait;
    double scale = 100.0;
    PMPrintSettings settings = PrintFields(record).settings;
    PMPageFormat format = PrintFields(record).pageFormat;
    IgnoreStatus(PMGetCopies(settings, &copies), "held object");
    IgnoreStatus(PMGetFirstPage(settings, &first), "held object");
    IgnoreStatus(PMGetLastPage(settings, &last), "held object");
    IgnoreStatus(PMGetColorMode(settings, &color), "held object");
    IgnoreStatus(PMGetOrientation(format, &orientation), "held object");
    IgnoreStatus(PMGetScale(format, &scale), "held object");
    platform::WriteBE32(b + 16, copies);
    platform::WriteBE32(b + 20, first);
    platform::WriteBE32(b + 24, last);
    platform::WriteBE16(b + 28, orientation);
    platform::WriteBEDouble(b + 30, scale);
    platform::WriteBE16(b + 38, UInt16(color));
    platform::WriteBEDouble(b + 40, 300.0);
    platform::WriteBEDouble(b + 48, 300.0);
    if (Handle classic = PrintFields(record).classicRecord)
      std::memcpy(b + kStoredClassicOffset, *classic, size_t(kClassicPrintRecordSize));
    // The flat settings follow the header directly and the flat page format follows them. With l1
    // = 300, the format starts 300 bytes after the header's end, where ApplyFlattened looks for
    // it.
    if (l1) std::memcpy(b + kStoredHeaderSize, *flatSettings, l1);
    if (l2) std::memcpy(b + kStoredHeaderSize + l1, *flatFormat, l2);
  }
  if (flatSettings) DisposeHandle(flatSettings);
  if (flatFormat) DisposeHandle(flatFormat);
  return err;
}

OSStatus ApplyStoredPrintSettings(PrintRecord record) {
  if (!record) return paramErr;
  // The conversion clears the record's stored data, so a converted record leaves with noErr just
  // below.
  if (IsClassicHandle(record)) ConvertClassicPrintRecord(record);
  Handle block = PrintFields(record).storedData;
  if (!block) return noErr;
  const SInt64 size = GetHandleSize(block);
  if (size < SInt64(kStoredMinimumSize)) return paramErr;
  const auto* b = reinterpret_cast<const UInt8*>(*block);
  // Held in 64 bits so that the sums below cannot wrap: lengths of 0xFFFFFFFF and 1 would add up
  // to 0 in 32 bits and pass the size test.
  const SInt64 l1 = platform::ReadBE32(b + 6);
  const SInt64 l2 = platform::ReadBE32(b + 10);
  SInt16 kind = SInt16(platform::ReadBE16(b + 14));
  if (kind < 0 || kind > 2 || SInt64(kStoredHeaderSize) + l1 + l2 > size) return paramErr;
  // Without flattened data the block is treated as kind 0 whatever its kind word says, and the
  // classic copy is applied.
  if (l1 == 0 && l2 == 0) {
    platform::WriteBE16(*block + 14, 0);
    kind = 0;
  }
  OSStatus err = noErr;
  switch (kind) {
    case 1:
      // Flattened objects must fill the block exactly; the other kinds allow extra bytes at the
      // end.
      if (SInt64(kStoredHeaderSize) + l1 + l2 != size) return paramErr;
      err = ApplyFlattened(record, block, UInt32(l1), UInt32(l2));
      break;
    case 2: err = ApplyStoredValues(record, block); break;
    default: err = ApplyClassicCopy(record, block); break;
  }
  // Cleared only on success, so a record whose block was refused still counts as fresh.
  if (err == noErr) PrintFields(record).fresh = 0;
  return err;
}

// ---- Printer and destination ----

OSStatus SetPrintRecordPrinter(PrintRecord record, CFStringRef printerId) {
  if (!record) return paramErr;
  bool chosen = false;
  if (printerId) {
    // Set for the time being; the end of the function takes it back if the printer was not
    // accepted.
    PrintFields(record).printerChosen = 1;
    PrintSessionUse use;
    PMPrinter printer = nullptr;
    const OSStatus set = PMSessionSetCurrentPrinter(use.Session(), printerId);
    const OSStatus got = PMSessionGetCurrentPrinter(use.Session(), &printer);
    // The record holds whatever printer the session has now, even if that is not the one asked
    // for.
    ReplacePrinter(record, got == noErr ? printer : nullptr);
    // The id is read back from the session: the choice counts only if the current printer really
    // has the id that was asked for.
    chosen = set == noErr && got == noErr && printer &&
             PrintRecordUtf8(PMPrinterGetID(printer)) == PrintRecordUtf8(printerId);
  }
  if (chosen) {
    ReplaceRetained(&PrintFields(record).printerId, printerId);
    return noErr;
  }
  // Reached for a null id and for a refused one. Both end the record's choice, so from here on it
  // follows the session's printer, and both answer paramErr.
  ReplaceRetained(&PrintFields(record).printerId, nullptr);
  PrintFields(record).printerChosen = 0;
  return paramErr;
}

CFStringRef SyncPrinterFromSession(PrintRecord record) {
  if (!record) return nullptr;
  // A printer that was chosen for the record is kept; only a record without a choice takes over
  // the session's. The id that is answered belongs to the record, so a caller must not release it.
  if (!PrintFields(record).printerChosen) {
    PrintSessionUse use;
    PMPrinter printer = nullptr;
    if (PMSessionGetCurrentPrinter(use.Session(), &printer) == noErr && printer) {
      ReplacePrinter(record, printer);
      ReplaceRetained(&PrintFields(record).printerId, PMPrinterGetID(printer));
    }
  }
  return PrintFields(record).printerId;
}

PMPrinter GetPrintRecordPrinter(PrintRecord record) {
  if (!record) return nullptr;
  // A record without a choice asks the session at each call, so its answer follows a change of the
  // current printer.
  if (!PrintFields(record).printerChosen || !PrintFields(record).printer)
    SyncPrinterFromSession(record);
  PMPrinter printer = PrintFields(record).printer;
  // The caller gets a reference of its own and must release it.
  if (printer) IgnoreStatus(PMRetain(printer), "for the caller");
  return printer;
}

CFStringRef GetPrintRecordPrinterId(PrintRecord record) {
  if (!record) return nullptr;
  if (!PrintFields(record).printerChosen || !PrintFields(record).printerId)
    SyncPrinterFromSession(record);
  CFStringRef id = PrintFields(record).printerId;
  // Retained for the caller, who must release it, unlike the id from SyncPrinterFromSession.
  if (id) CFRetain(id);
  return id;
}

void SetCurrentPrinterFromRecord(PrintRecord record) {
  // A record that made no choice leaves the session's current printer as it is.
  if (!record || !PrintFields(record).printerChosen || !PrintFields(record).printerId) return;
  PrintSessionUse use;
  IgnoreStatus(PMSessionSetCurrentPrinter(use.Session(), PrintFields(record).printerId),
               "an id that names no printer leaves the current one");
}

OSStatus SetPrintDestinationKind(PrintRecord record, SInt32 kind) {
  if (!record) return paramErr;
  PrintFields(record).destinationKind = kind;
  // A kind of 0 or below switches the destination off, and ApplyPrintDestination then leaves the
  // session alone.
  PrintFields(record).destinationSet = kind > 0 ? 1 : 0;
  return noErr;
}

SInt32 GetPrintDestinationKind(PrintRecord record) {
  return record ? PrintFields(record).destinationKind : 0;
}

OSStatus SetPrintDestinationPath(PrintRecord record, CFStringRef colonPath) {
  if (!record) return paramErr;
  ReplaceRetained(&PrintFields(record).destinationPath, colonPath);
  // This writes the same flag as SetPrintDestinationKind: a null path also switches off a kind
  // that was set before. To print to a kind without a path, clear the path first and then set the
  // kind.
  PrintFields(record).destinationSet = colonPath ? 1 : 0;
  return noErr;
}

CFStringRef GetPrintDestinationPath(PrintRecord record) {
  if (!record) return nullptr;
  CFStringRef path = PrintFields(record).destinationPath;
  // The caller must release the path.
  if (path) CFRetain(path);
  return path;
}

void ReadPrintDestination(PrintRecord record) {
  if (!record) return;
  // The old destination is cleared first, so a session that cannot tell leaves none.
  // destinationSet stays 0 to the end, which keeps ApplyPrintDestination from setting again what
  // the settings already hold.
  ReplaceRetained(&PrintFields(record).destinationPath, nullptr);
  PrintFields(record).destinationKind = 0;
  PrintFields(record).destinationSet = 0;
  PrintSessionUse use;
  PMPrintSettings settings = PrintFields(record).settings;
  PMDestinationType type = kPMDestinationInvalid;
  if (PMSessionGetDestinationType(use.Session(), settings, &type) != noErr) return;
  // Stays for a destination type not listed below and for a file format that is none of the three.
  SInt32 kind = kPrintDestinationOther;
  switch (type) {
    case kPMDestinationPrinter: kind = kPrintDestinationPrinter; break;
    case kPMDestinationFax: kind = kPrintDestinationFax; break;
    case kPMDestinationPreview: kind = kPrintDestinationPreview; break;
    case kPMDestinationFile: {
      CFStringRef format = nullptr;
      IgnoreStatus(PMSessionCopyDestinationFormat(use.Session(), settings, &format),
                   "no format reads as another destination");
      const std::string name = PrintRecordUtf8(format);
      if (format) CFRelease(format);
      if (name == kPMDocumentFormatPostScript) kind = kPrintDestinationPostScript;
      if (name == kPMDocumentFormatPDF) kind = kPrintDestinationPdf;
      if (name == kPMDocumentFormatPICT) kind = kPrintDestinationPict;
      break;
    }
    default: break;
  }
  PrintFields(record).destinationKind = kind;
  FSRef location;
  if (PMSessionCopyDestinationLocation(use.Session(), settings, &location) == noErr) {
    CFStringRef path = NewUtf8PrintString(FSRefGetColonPath(location).c_str());
    ReplaceRetained(&PrintFields(record).destinationPath, path);
    // ReplaceRetained took a reference for the record, so the one from the creation is given back.
    if (path) CFRelease(path);
  }
}

OSStatus ApplyPrintDestination(PrintRecord record) {
  // Nothing to apply is success, and the settings keep their own destination.
  if (!record || !PrintFields(record).destinationSet) return noErr;
  PMDestinationType type = kPMDestinationInvalid;
  const char* format = nullptr;
  switch (PrintFields(record).destinationKind) {
    case kPrintDestinationPrinter: type = kPMDestinationPrinter; break;
    case kPrintDestinationPostScript:
      type = kPMDestinationFile;
      format = kPMDocumentFormatPostScript;
      break;
    case kPrintDestinationPdf:
      type = kPMDestinationFile;
      format = kPMDocumentFormatPDF;
      break;
    case kPrintDestinationPict:
      type = kPMDestinationFile;
      format = kPMDocumentFormatPICT;
      break;
    case kPrintDestinationPreview: type = kPMDestinationPreview; break;
    case kPrintDestinationFax: type = kPMDestinationFax; break;
    // A kind without a matching destination leaves the settings as they are.
    default: return noErr;
  }
  FSRef location;
  const bool hasPath = PrintFields(record).destinationPath != nullptr;
  if (hasPath) {
    // A path that cannot be resolved ends the call before the session's destination is touched.
    if (OSErr err =
            FSMakeRefFromColonPath(PrintRecordUtf8(PrintFields(record).destinationPath), &location))
      return err;
  }
  PrintSessionUse use;
  CFStringRef formatText = format ? NewUtf8PrintString(format) : nullptr;
  const OSStatus err = PMSessionSetDestination(use.Session(), PrintFields(record).settings, type,
                                               formatText, hasPath ? &location : nullptr);
  if (formatText) CFRelease(formatText);
  // Without a path there is no file to prepare.
  if (err != noErr || !hasPath) return err;
  // The file exists from here on; an earlier one is replaced, in one step,
  // only when the document has been written.
  if (FSRefExists(location) == fnfErr) return FSCreateFile(location, 'Q706', 'TEXT');
  return noErr;
}

void SetDocumentFormatGeneration(PrintRecord) {
  PrintSessionUse use;
  std::vector<std::string> formats;
  // The mode set by SetPictPSDocumentFormat takes effect only if the session lists that format;
  // otherwise the default format is asked for.
  bool takesPictPS = false;
  if (PMSessionGetDocumentFormatGeneration(use.Session(), &formats) == noErr)
    for (const std::string& f : formats) takesPictPS = takesPictPS || f == kPMDocumentFormatPICTPS;
  const char* format =
      gPrinting.pictPSMode == 1 && takesPictPS ? kPMDocumentFormatPICTPS : kPMDocumentFormatDefault;
  IgnoreStatus(
      PMSessionSetDocumentFormatGeneration(use.Session(), format, {kPMGraphicsContextQuickDraw}),
      "a live session");
}

OSStatus GetPrinterLists(PrintRecord, std::vector<CFStringRef>* ids,
                         std::vector<CFStringRef>* names) {
  // The results are added to the lists, whatever these held before. Each string has a reference of
  // its own, which ReleaseBoth gives back.
  if (!ids) return paramErr;
  PrintSessionUse use;
  std::vector<PMPrinter> printers;
  const OSStatus err = PMServerCreatePrinterList(kPMServerLocal, &printers);
  for (PMPrinter printer : printers) {
    CFStringRef id = PMPrinterGetID(printer);
    // The id belongs to the printer, which is released at the end of this pass, so it needs a
    // reference of its own to outlive it.
    CFRetain(id);
    ids->push_back(id);
    // When names are wanted, both lists grow together, so equal positions belong to the same
    // printer if the lists started equally long.
    if (names) {
      CFStringRef name = PMPrinterGetName(printer);
      CFRetain(name);
      names->push_back(name);
    }
    IgnoreStatus(PMRelease(printer), "the list's reference");
  }
  return err;
}

void ReleaseBoth(std::vector<CFStringRef>* ids, std::vector<CFStringRef>* names) {
  for (auto* list : {ids, names}) {
    // Either list may be null, as GetPrinterLists works without names.
    if (!list) continue;
    for (CFStringRef s : *list) CFRelease(s);
    // Emptied so that a second call does not release the strings again.
    list->clear();
  }
}

// ---- Documents and pages ----

PMPrintSession PreparePrintSession(PrintRecord record) {
  // Brings printer, destination and document format into the session in that order. The session
  // must already be held by the caller: the answer is not retained and is null without one.
  SetCurrentPrinterFromRecord(record);
  const OSStatus err = ApplyPrintDestination(record);
  // Only a failure is written; success leaves an earlier error standing.
  if (err != noErr) SetPrintSessionError(err);
  SetDocumentFormatGeneration(record);
  return gPrinting.session;
}

PrintPortRecord* BeginPrintSessionDocument(PrintRecord record) {
  if (!record) {
    RefuseNullPrintRecord();
    return nullptr;
  }
  // Handed back even when the document does not begin, so callers must look at the session's error
  // and still give the record back through DisposePrintPort. Its port stays null, which makes
  // GetPrintGraphicsContext ask the session.
  auto* port = new PrintPortRecord{0, nullptr};
  SetCurrentPrinterFromRecord(record);
  OSStatus err = ApplyPrintDestination(record);
  SetDocumentFormatGeneration(record);
  // A destination that could not be applied keeps the document from beginning, and its error goes
  // into the session.
  if (err == noErr) {
    PMPrintSettings settings = PrintFields(record).settings;
    PMPageFormat format = PrintFields(record).pageFormat;
    // The end and page calls pick their variant by the same flag, so SetPrintNoDialogMode must not
    // change it while a document is open.
    err = gPrinting.noDialogMode
              ? PMSessionBeginDocumentNoDialog(gPrinting.session, settings, format)
              : PMSessionBeginDocument(gPrinting.session, settings, format);
  }
  // Written on success too, which clears an error left from earlier work.
  SetPrintSessionError(err);
  gPrinting.documentOpen = err == noErr ? 1 : 0;
  return port;
}

void EndPrintSessionDocument(PrintPortRecord* portRecord) {
  if (!portRecord) {
    RefuseNullPrintRecord();
    return;
  }
  const OSStatus err = gPrinting.noDialogMode ? PMSessionEndDocumentNoDialog(gPrinting.session)
                                              : PMSessionEndDocument(gPrinting.session);
  (void)err;  // left in the session, where callers read it
  // The document counts as closed even if ending it failed.
  gPrinting.documentOpen = 0;
}

void BeginPrintSessionPage(PrintPortRecord* portRecord, const Rect* frame) {
  if (!portRecord) {
    RefuseNullPrintRecord();
    return;
  }
  PMRect pageFrame{};
  if (frame)
    pageFrame = PMRect{double(frame->top), double(frame->left), double(frame->bottom),
                       double(frame->right)};
  // A null frame is passed on as null, not as an empty rectangle, which leaves the page's frame to
  // the session.
  const PMRect* given = frame ? &pageFrame : nullptr;
  const OSStatus err = gPrinting.noDialogMode
                           ? PMSessionBeginPageNoDialog(gPrinting.session, nullptr, given)
                           : PMSessionBeginPage(gPrinting.session, nullptr, given);
  // The error is left in the session, where callers read it; a page that
  // did not begin is not open.
  gPrinting.pageOpen = err == noErr ? 1 : 0;
}

void EndPrintSessionPage(PrintPortRecord* portRecord) {
  if (!portRecord) {
    RefuseNullPrintRecord();
    return;
  }
  const OSStatus err = gPrinting.noDialogMode ? PMSessionEndPageNoDialog(gPrinting.session)
                                              : PMSessionEndPage(gPrinting.session);
  (void)err;  // left in the session, where callers read it
  // Cleared whatever the result; from now on GetPrintGraphicsContext no longer answers the
  // session's context.
  gPrinting.pageOpen = 0;
}

CGrafPtr GetPrintGraphicsContext(const PrintPortRecord* portRecord) {
  if (!portRecord) return nullptr;
  // A port made by CreatePrintPort comes first. Otherwise the session's context is used, which
  // exists only while a page is open, so it must be asked for anew on each page.
  if (portRecord->port) return portRecord->port;
  if (!gPrinting.pageOpen) return nullptr;
  void* context = nullptr;
  if (PMSessionGetGraphicsContext(gPrinting.session, kPMGraphicsContextDefault, &context) != noErr)
    return nullptr;
  return static_cast<CGrafPtr>(context);
}

void CreatePrintPort(PrintPortRecord** holder) {
  // Makes just what is missing: first the record, then its port. A second call with the same
  // holder changes nothing.
  if (!holder) return;
  if (!*holder) *holder = new PrintPortRecord{0, nullptr};
  if (!(*holder)->port) (*holder)->port = CreateNewPort();
}

void DisposePrintPort(PrintPortRecord** holder) {
  if (!holder || !*holder) return;
  // The port field is filled by CreatePrintPort alone; the session's context is not stored there,
  // so it is not disposed by mistake.
  if ((*holder)->port) DisposePort((*holder)->port);
  delete *holder;
  *holder = nullptr;
}

// ---- Dialogs ----

PMDialog PrintDialogInit(PrintRecord record) {
  if (!record) {
    RefuseNullPrintRecord();
    return nullptr;
  }
  PrinterResources resources;
  // Makes and checks the objects, so the dialog starts with values that suit the current printer.
  ValidatePrintRecord(record);
  PrintSessionUse use;
  PMDialog dialog = nullptr;
  IgnoreStatus(PMSessionPrintDialogInit(use.Session(), PrintFields(record).settings,
                                        PrintFields(record).pageFormat, &dialog),
               "no dialog answers null");
  return dialog;
}

bool PrintDialogMain(PrintRecord record, PMPrintDialogInitProcPtr init) {
  if (!record) {
    RefuseNullPrintRecord();
    return false;
  }
  PrinterResources resources;
  // With an init procedure the record is not validated here: PrintDialogInit has that step, and
  // the dialog it made was built from the record's objects as they are.
  if (!init) ValidatePrintRecord(record);
  PrintSessionUse use;
  Boolean accepted = false;
  IgnoreStatus(PMSessionPrintDialogMain(use.Session(), PrintFields(record).settings,
                                        PrintFields(record).pageFormat, &accepted, init),
               "a refused dialog is not accepted");
  // The dialog edits the held objects directly, so the classic record no longer matches them.
  if (accepted) PrintFields(record).changed = 1;
  return accepted;
}

bool PageSetupDialog(PrintRecord record) {
  if (!record) {
    RefuseNullPrintRecord();
    return false;
  }
  PrinterResources resources;
  EnsurePrintObjects(record);
  PrintSessionUse use;
  const bool accepted = RunPrintDialog(record, [&](Boolean* a) {
    return PMSessionPageSetupDialog(use.Session(), PrintFields(record).pageFormat, a);
  });
  if (accepted) {
    // A record without a chosen printer takes over the one that the session has after the dialog.
    SyncPrinterFromSession(record);
    PrintFields(record).changed = 1;
  }
  return accepted;
}

bool PrintDialog(PrintRecord record) {
  if (!record) {
    RefuseNullPrintRecord();
    return false;
  }
  PrinterResources resources;
  EnsurePrintObjects(record);
  PrintSessionUse use;
  const bool accepted = RunPrintDialog(record, [&](Boolean* a) {
    return PMSessionPrintDialog(use.Session(), PrintFields(record).settings,
                                PrintFields(record).pageFormat, a);
  });
  if (accepted) {
    PMPrinter printer = nullptr;
    if (PMSessionGetCurrentPrinter(use.Session(), &printer) == noErr && printer) {
      // Gives the record its own reference first, which keeps the printer, and with it the id
      // passed below, alive.
      ReplacePrinter(record, printer);
      IgnoreStatus(SetPrintRecordPrinter(record, PMPrinterGetID(printer)),
                   "the session's own printer");
    }
    // Comes after the printer is settled and replaces the kind and path that the record had with
    // what the user picked.
    ReadPrintDestination(record);
    PrintFields(record).changed = 1;
  }
  return accepted;
}

void SetPrintRecordSheetWindow(PrintRecord record, WindowRef window) {
  // A window makes the page set-up and print dialogs appear as its sheets; null goes back to plain
  // dialogs.
  if (record && !IsClassicHandle(record)) PrintFields(record).sheetWindow = window;
}

void* GetPrintDialogPtr(PMDialog dialog) {
  void* ptr = nullptr;
  IgnoreStatus(PMGetDialogPtr(dialog, &ptr), "no dialog has no window");
  return ptr;
}

void SetPrintItemProc(PMDialog dialog, PMItemProcPtr proc) {
  IgnoreStatus(PMSetItemProc(dialog, proc), "no dialog keeps nothing");
}

PMItemProcPtr GetPrintItemProc(PMDialog dialog) {
  PMItemProcPtr proc = nullptr;
  IgnoreStatus(PMGetItemProc(dialog, &proc), "no dialog has no procedure");
  return proc;
}

// Procedures are plain function pointers here: the makers answer them.
PMPrintDialogInitProcPtr NewPrintDialogInitProc(PMPrintDialogInitProcPtr proc) { return proc; }
PMItemProcPtr NewPrintItemProc(PMItemProcPtr proc) { return proc; }
PMIdleProcPtr NewPrintIdleProc(PMIdleProcPtr proc) { return proc; }
PMSheetDoneProcPtr NewPrintSheetDoneProc(PMSheetDoneProcPtr proc) { return proc; }

void InvokePrintItemProc(void* dialog, SInt16 item, PMItemProcPtr proc) {
  // A null procedure means that nothing handles the item, so the call does nothing.
  if (proc) proc(dialog, item);
}

// ---- Start-up ----

OSStatus MakeDefaultPrintRecord() {
  // Held over the whole function so that the nested uses share one session instead of each
  // creating and releasing its own.
  RetainPrintSession();
  // A repeated start-up replaces the default record and does not leak the earlier one.
  if (gPrinting.defaultRecord) DisposePrintHandle(&gPrinting.defaultRecord);
  gPrinting.defaultRecord = NewPrintRecord();
  const OSStatus err = gPrinting.defaultRecord ? ValidatePrintRecordNow(gPrinting.defaultRecord)
                                               : OSStatus(memFullErr);
  if (err != noErr)
    platform::Logf(platform::LogLevel::kError, "Printing: no default print record (%d)", int(err));
  // If no one else holds the session it ends here. The default record keeps its objects, as it has
  // references of its own.
  ReleasePrintSession();
  return err;
}

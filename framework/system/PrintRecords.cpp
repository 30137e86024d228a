// Print records over the Printing Manager. Every call that may load printer
// resources (validation, conversion, dialogs) runs with the printer's
// resource file current and gives the caller's back. The record's fields
// are reached through Fields() at each use: a handle may move whenever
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

PrintingSessionState gState;

PrintRecordFields& Fields(PrintRecord record) {
  return *reinterpret_cast<PrintRecordFields*>(*record);
}

bool IsClassic(PrintRecord record) { return Fields(record).classicMarker != 0; }

// The printer's resource file, current for the life of the object.
class PrinterResources {
 public:
  PrinterResources() : saved_(CurResFile()) {
    if (gState.printerResFile != -1) UseResFile(gState.printerResFile);
  }
  ~PrinterResources() { UseResFile(saved_); }
  PrinterResources(const PrinterResources&) = delete;
  PrinterResources& operator=(const PrinterResources&) = delete;

 private:
  SInt16 saved_;
};

// A session for the length of one call: the program's, retained.
class SessionUse {
 public:
  SessionUse() { RetainPrintSession(); }
  ~SessionUse() { ReleasePrintSession(); }
  SessionUse(const SessionUse&) = delete;
  SessionUse& operator=(const SessionUse&) = delete;
  PMPrintSession Session() const { return gState.session; }
};

// A null record or port record: -50, left in the session.
OSStatus RefuseNull() {
  SetPrintSessionError(paramErr);
  return paramErr;
}

CFStringRef Utf8String(const char* text) {
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

std::string Utf8(CFStringRef text) {
  if (!text) return {};
  std::string out(size_t(CFStringGetLength(text)) * 3 + 1, '\0');
  if (!CFStringGetCString(text, out.data(), CFIndex(out.size()), kCFStringEncodingUTF8)) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

void Replace(CFStringRef* slot, CFStringRef value) {
  if (value) CFRetain(value);
  if (*slot) CFRelease(*slot);
  *slot = value;
}

void ReplacePrinter(PrintRecord record, PMPrinter printer) {
  if (printer) IgnoreStatus(PMRetain(printer), "a printer can always be retained");
  PMPrinter old = Fields(record).printer;
  Fields(record).printer = printer;
  if (old) IgnoreStatus(PMRelease(old), "the record gives its reference back");
}

// A new handle holding a copy of bytes; null when memory is short.
Handle HandleOf(const void* bytes, Size size) {
  Handle h = NewHandle(size);
  if (h) std::memcpy(*h, bytes, size_t(size));
  return h;
}

// Sets the record's classic record to a copy of 120 bytes (created or resized).
bool PutClassicCopy(PrintRecord record, const void* bytes) {
  Handle classic = Fields(record).classicRecord;
  if (classic) {
    SetHandleSize(classic, kClassicPrintRecordSize);
    if (MemError() != noErr) return false;
  } else {
    classic = NewHandle(kClassicPrintRecordSize);
    if (!classic) return false;
    Fields(record).classicRecord = classic;
  }
  std::memcpy(*classic, bytes, size_t(kClassicPrintRecordSize));
  return true;
}

// ---- Sheets ----

struct SheetBlock {
  UInt8 done = 0;
  UInt8 accepted = 0;
};
// The sheet state of each window that shows a print sheet now.
std::map<WindowRef, SheetBlock>& Sheets() {
  static std::map<WindowRef, SheetBlock> sheets;
  return sheets;
}

void SheetDone(PMPrintSession, WindowRef window, Boolean accepted) {
  auto it = Sheets().find(window);
  if (it == Sheets().end()) return;
  it->second.done = 1;
  it->second.accepted = accepted ? 1 : 0;
}

void BeginPrintSheet(WindowRef window) {
  Sheets()[window] = SheetBlock{};
  IgnoreStatus(PMSessionUseSheets(gState.session, window, NewPrintSheetDoneProc(SheetDone)),
               "a live session takes sheets");
}

// Waits 120 ticks at a time, yielding, until the sheet is done. Without an
// engine no one could answer: the sheet counts as cancelled.
void WaitForPrintSheet(WindowRef window) {
  while (!Sheets()[window].done) {
    VEngine* engine = Framework().engine;
    if (!engine) break;
    engine->DelayProcess(120, 0);
    engine->Yield(0);
  }
}

bool EndPrintSheet(WindowRef window) {
  const bool accepted = Sheets()[window].accepted != 0;
  Sheets().erase(window);
  IgnoreStatus(PMSessionUseSheets(gState.session, nullptr, nullptr), "turning sheets off");
  return accepted;
}

// Runs a page set-up or print dialog with the sheet rules; the accepted flag.
template <typename Call>
bool RunPrintDialog(PrintRecord record, Call call) {
  const WindowRef window = Fields(record).sheetWindow;
  if (window) BeginPrintSheet(window);
  // No port is current while the dialog runs; the caller's comes back.
  GrafPtr callersPort = nullptr;
  GetPort(&callersPort);
  SetPort(nullptr);
  Boolean accepted = false;
  const OSStatus err = call(&accepted);
  SetPort(callersPort);
  if (window) {
    if (err == noErr) WaitForPrintSheet(window);
    const bool sheetAccepted = EndPrintSheet(window);
    accepted = err == noErr && sheetAccepted;
  }
  return accepted;
}

// ---- Stored blocks ----

void WriteStoredHeader(UInt8* b, UInt32 l1, UInt32 l2) {
  platform::WriteBE32(b, UInt32(kStoredClassicOffset));
  platform::WriteBE16(b + 4, kStoredFormatVersion);
  platform::WriteBE32(b + 6, l1);
  platform::WriteBE32(b + 10, l2);
  platform::WriteBE16(b + 14, 1);
}

// The fields of the classic record that say whether two records print alike.
bool SameClassicFields(const UInt8* a, const UInt8* b) {
  return std::memcmp(a, b, 2) == 0 && std::memcmp(a + 2, b + 2, 14) == 0 &&
         std::memcmp(a + 16, b + 16, 8) == 0 && std::memcmp(a + 24, b + 24, 8) == 0 &&
         std::memcmp(a + 32, b + 32, 14) == 0;
}

OSStatus ApplyClassicCopy(PrintRecord record, Handle block) {
  if (GetHandleSize(block) < kStoredHeaderSize) return paramErr;
  UInt8 copy[kClassicPrintRecordSize];
  std::memcpy(copy, *block + kStoredClassicOffset, sizeof copy);
  if (!PutClassicCopy(record, copy)) return memFullErr;
  ConvertFromClassicHandle(record);
  return noErr;
}

OSStatus ApplyStoredValues(PrintRecord record, Handle block) {
  EnsurePrintObjects(record);
  const auto* b = reinterpret_cast<const UInt8*>(*block);
  PMPrintSettings settings = Fields(record).settings;
  PMPageFormat format = Fields(record).pageFormat;
  if (!settings || !format) return memFullErr;
  IgnoreStatus(PMSetCopies(settings, platform::ReadBE32(b + 16), false), "held object");
  IgnoreStatus(PMSetPageRange(settings, 1, kPMPrintAllPages), "held object");
  IgnoreStatus(PMSetFirstPage(settings, platform::ReadBE32(b + 20), false), "held object");
  IgnoreStatus(PMSetLastPage(settings, platform::ReadBE32(b + 24), false), "held object");
  IgnoreStatus(PMSetColorMode(settings, platform::ReadBE16(b + 38)), "held object");
  IgnoreStatus(PMSetOrientation(format, platform::ReadBE16(b + 28), false), "held object");
  IgnoreStatus(PMSetScale(format, platform::ReadBEDouble(b + 30)), "held object");
  Fields(record).changed = 1;
  return noErr;
}

OSStatus ApplyFlattened(PrintRecord record, Handle block, UInt32 l1, UInt32 l2) {
  Handle flatSettings = l1 ? HandleOf(*block + kStoredHeaderSize, Size(l1)) : nullptr;
  Handle flatFormat = l2 ? HandleOf(*block + kStoredHeaderSize + l1, Size(l2)) : nullptr;
  if ((l1 && !flatSettings) || (l2 && !flatFormat)) {
    if (flatSettings) DisposeHandle(flatSettings);
    if (flatFormat) DisposeHandle(flatFormat);
    return memFullErr;
  }
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  OSStatus err = flatSettings ? PMUnflattenPrintSettings(flatSettings, &settings) : noErr;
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
    platform::WriteBE16(*block + 14, 0);
    return ApplyClassicCopy(record, block);
  }
  if (settings) {
    if (Fields(record).settings) IgnoreStatus(PMRelease(Fields(record).settings), "replaced");
    Fields(record).settings = settings;
  }
  if (format) {
    if (Fields(record).pageFormat) IgnoreStatus(PMRelease(Fields(record).pageFormat), "replaced");
    Fields(record).pageFormat = format;
  }
  EnsurePrintObjects(record);
  Fields(record).changed = 1;
  SyncClassicRecord(record, true);
  Handle classic = Fields(record).classicRecord;
  if (classic && SameClassicFields(reinterpret_cast<const UInt8*>(*classic),
                                   reinterpret_cast<const UInt8*>(*block + kStoredClassicOffset)))
    return noErr;
  // The stored classic record was edited after the objects were flattened:
  // it wins.
  platform::WriteBE16(*block + 14, 0);
  return ApplyClassicCopy(record, block);
}

}  // namespace

PrintingSessionState& PrintingSession() { return gState; }

void ResetPrintingSessionForTests() {
  if (gState.defaultRecord) DisposePrintHandle(&gState.defaultRecord);
  // Every user's reference goes: a test that kept the session leaks nothing.
  for (SInt32 i = 0; gState.session && i < std::max<SInt32>(gState.users, 1); ++i)
    IgnoreStatus(PMRelease(gState.session), "tests start over");
  gState = PrintingSessionState{};
  Sheets().clear();
}

// ---- Session ----

void RetainPrintSession() {
  if (!gState.session) {
    PMPrintSession session = nullptr;
    if (PMCreateSession(&session) != noErr) return;
    gState.session = session;
    gState.printerResFile = CurResFile();
  } else {
    IgnoreStatus(PMRetain(gState.session), "a live session");
  }
  ++gState.users;
}

void ReleasePrintSession() {
  if (!gState.session || gState.users <= 0) return;
  PMPrintSession session = gState.session;
  if (--gState.users == 0) {
    gState.session = nullptr;
    gState.printerResFile = -1;
  }
  IgnoreStatus(PMRelease(session), "the user's reference");
}

SInt16 GetPrinterResFile() { return gState.printerResFile; }

void SetPrintSessionError(OSStatus code) {
  IgnoreStatus(PMSessionSetError(gState.session, code), "no session keeps no error");
}

SInt16 GetPrintSessionError() { return SInt16(PMSessionError(gState.session)); }

void SetPrintNoDialogMode(bool flag) { gState.noDialogMode = flag ? 1 : 0; }
void SetPictPSDocumentFormat(SInt16 mode) { gState.pictPSMode = mode == 1 ? 1 : 0; }
SInt16 GetPictPSDocumentFormat() { return gState.pictPSMode; }

void SetPrintIdleProc(PrintRecord, PMIdleProcPtr procedure) {
  gState.previousIdleProc = gState.idleProc;
  gState.idleProc = procedure;
  IgnoreStatus(PMSessionSetIdleProc(gState.session, procedure), "no session keeps no procedure");
}

void RestorePrintIdleProc(PrintRecord) {
  IgnoreStatus(PMSessionSetIdleProc(gState.session, gState.previousIdleProc),
               "no session keeps no procedure");
  std::swap(gState.idleProc, gState.previousIdleProc);
}

// ---- Records ----

void InitPrintRecord(PrintRecord record) {
  std::memset(*record, 0, size_t(kPrintRecordSize));
  Fields(record).changed = 1;
  Fields(record).fresh = 1;
  Fields(record).destinationKind = kPrintDestinationPrinter;
}

PrintRecord NewPrintRecord() {
  PrintRecord record = NewHandle(kPrintRecordSize);
  if (record) InitPrintRecord(record);
  return record;
}

PrintRecord NewPrintRecordFromOld(const void* classicRecord) {
  if (!classicRecord) return nullptr;
  PrintRecord record = HandleOf(classicRecord, kClassicPrintRecordSize);
  if (!record) return nullptr;
  // A first word of 0 would read as a PrintRecord: it counts as classic.
  if (platform::ReadBE16(*record) == 0) platform::WriteBE16(*record, 1);
  ConvertClassicPrintRecord(record);
  return record;
}

PrintRecord NewPrintRecordFromOldHandle(Handle classicRecord) {
  if (!classicRecord || GetHandleSize(classicRecord) < kClassicPrintRecordSize) return nullptr;
  PrintRecord record = NewPrintRecord();
  if (!record) return nullptr;
  Handle copy = HandleOf(*classicRecord, kClassicPrintRecordSize);
  if (!copy) {
    DisposeHandle(record);
    return nullptr;
  }
  Fields(record).classicRecord = copy;
  Fields(record).changed = 0;
  ConvertFromClassicHandle(record);
  return record;
}

PrintRecord ClonePrintRecord(PrintRecord record) {
  if (!record) return nullptr;
  PrintRecord clone = NewPrintRecord();
  if (clone) CopyPrintRecord(record, clone);
  return clone;
}

void ReleasePrintObjects(PrintRecord record) {
  PrintRecordFields& f = Fields(record);
  if (f.settings) IgnoreStatus(PMRelease(f.settings), "owned");
  if (f.pageFormat) IgnoreStatus(PMRelease(f.pageFormat), "owned");
  if (f.printer) IgnoreStatus(PMRelease(f.printer), "retained");
  if (f.printerId) CFRelease(f.printerId);
  if (f.destinationPath) CFRelease(f.destinationPath);
  if (f.storedData) DisposeHandle(f.storedData);
  f.settings = nullptr;
  f.pageFormat = nullptr;
  f.printer = nullptr;
  f.printerId = nullptr;
  f.destinationPath = nullptr;
  f.storedData = nullptr;
  f.objectsValid = 0;
}

void ReleaseClassicRecord(PrintRecord record) {
  if (Fields(record).classicRecord) DisposeHandle(Fields(record).classicRecord);
  Fields(record).classicRecord = nullptr;
}

void DisposePrintHandle(PrintRecord* record) {
  if (!record || !*record) return;
  PrintRecord h = *record;
  *record = nullptr;
  if (!IsClassic(h)) {
    ReleasePrintObjects(h);
    ReleaseClassicRecord(h);
  }
  DisposeHandle(h);
}

void CopyPrintRecord(PrintRecord source, PrintRecord target) {
  if (!source || !target || source == target) return;
  if (IsClassic(source)) {
    if (!IsClassic(target)) {
      ReleasePrintObjects(target);
      ReleaseClassicRecord(target);
    }
    std::memcpy(*target, *source, size_t(kClassicPrintRecordSize));
    return;
  }
  if (IsClassic(target)) InitPrintRecord(target);
  {
    PrintRecordFields& t = Fields(target);
    const PrintRecordFields& s = Fields(source);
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
    Replace(&t.printerId, s.printerId);
    Replace(&t.destinationPath, s.destinationPath);
  }
  ReplacePrinter(target, Fields(source).printer);
  if (!Fields(target).settings) {
    PMPrintSettings settings = nullptr;
    if (PMCreatePrintSettings(&settings) == noErr) Fields(target).settings = settings;
  }
  if (!Fields(target).pageFormat) {
    PMPageFormat format = nullptr;
    if (PMCreatePageFormat(&format) == noErr) Fields(target).pageFormat = format;
  }
  if (Fields(source).settings)
    IgnoreStatus(PMCopyPrintSettings(Fields(source).settings, Fields(target).settings),
                 "both present");
  if (Fields(source).pageFormat)
    IgnoreStatus(PMCopyPageFormat(Fields(source).pageFormat, Fields(target).pageFormat),
                 "both present");
  if (Handle stored = Fields(source).storedData) {
    if (HandToHand(&stored) == noErr) Fields(target).storedData = stored;
  }
  if (!Fields(source).changed) {
    Handle classic = Fields(source).classicRecord;
    if (!classic || !PutClassicCopy(target, *classic)) ReleaseClassicRecord(target);
  }
}

PMPrintSettings GetPrintRecordSettings(PrintRecord record) {
  return record ? Fields(record).settings : nullptr;
}

PMPageFormat GetPrintRecordPageFormat(PrintRecord record) {
  return record ? Fields(record).pageFormat : nullptr;
}

OSStatus SetPrintRecordSettingsFlat(PrintRecord record, Handle flat) {
  if (!record) return paramErr;
  if (!flat) return noErr;
  if (Fields(record).settings) IgnoreStatus(PMRelease(Fields(record).settings), "replaced");
  Fields(record).settings = nullptr;
  PMPrintSettings settings = nullptr;
  const OSStatus err = PMUnflattenPrintSettings(flat, &settings);
  Fields(record).settings = settings;
  Fields(record).objectsValid = 1;
  return err;
}

OSStatus SetPrintRecordPageFormatFlat(PrintRecord record, Handle flat) {
  if (!record) return paramErr;
  if (!flat) return noErr;
  if (Fields(record).pageFormat) IgnoreStatus(PMRelease(Fields(record).pageFormat), "replaced");
  Fields(record).pageFormat = nullptr;
  PMPageFormat format = nullptr;
  const OSStatus err = PMUnflattenPageFormat(flat, &format);
  Fields(record).pageFormat = format;
  Fields(record).objectsValid = 1;
  return err;
}

Handle FlattenPrintSettings(PrintRecord record) {
  if (!record) return nullptr;
  Handle flat = nullptr;
  if (PMFlattenPrintSettings(Fields(record).settings, &flat) != noErr && flat) {
    DisposeHandle(flat);
    flat = nullptr;
  }
  return flat;
}

Handle FlattenPageFormat(PrintRecord record) {
  if (!record) return nullptr;
  Handle flat = nullptr;
  if (PMFlattenPageFormat(Fields(record).pageFormat, &flat) != noErr && flat) {
    DisposeHandle(flat);
    flat = nullptr;
  }
  return flat;
}

void SyncClassicRecord(PrintRecord record, bool make) {
  if (!record || IsClassic(record)) return;
  if (Fields(record).objectsValid && make &&
      (Fields(record).changed || !Fields(record).classicRecord)) {
    PrinterResources resources;
    SessionUse use;
    ReleaseClassicRecord(record);
    Handle classic = nullptr;
    OSStatus err = PMSessionMakeOldPrintRecord(use.Session(), Fields(record).settings,
                                               Fields(record).pageFormat, &classic);
    if (err != noErr) {
      // The session's defaults make a record where the held objects cannot.
      PMPrintSettings settings = nullptr;
      PMPageFormat format = nullptr;
      if (PMCreatePrintSettings(&settings) == noErr && PMCreatePageFormat(&format) == noErr &&
          PMSessionDefaultPrintSettings(use.Session(), settings) == noErr &&
          PMSessionDefaultPageFormat(use.Session(), format) == noErr)
        err = PMSessionMakeOldPrintRecord(use.Session(), settings, format, &classic);
      if (settings) IgnoreStatus(PMRelease(settings), "made for the fallback");
      if (format) IgnoreStatus(PMRelease(format), "made for the fallback");
    }
    Fields(record).classicRecord = err == noErr ? classic : nullptr;
    Fields(record).changed = Fields(record).classicRecord ? 0 : 1;
    return;
  }
  if (!Fields(record).classicRecord) {
    Fields(record).classicRecord = NewHandleClear(kClassicPrintRecordSize);
    Fields(record).changed = 1;
  }
}

void ConvertClassicPrintRecord(PrintRecord record) {
  if (!record || !IsClassic(record)) return;
  PrinterResources resources;
  Handle copy = HandleOf(*record, kClassicPrintRecordSize);
  if (!copy) return;
  InitPrintRecord(record);
  {
    PrintRecordFields& f = Fields(record);
    f.objectsValid = 1;
    f.changed = 0;
    f.classicRecord = copy;
  }
  // Records from later drivers keep their own data at the end.
  if (platform::ReadBE16(*copy) >= 1024) std::memset(*copy + 82, 0, 38);
  SessionUse use;
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  if (PMSessionConvertOldPrintRecord(use.Session(), copy, &settings, &format) == noErr) {
    Fields(record).settings = settings;
    Fields(record).pageFormat = format;
  }
}

void ConvertFromClassicHandle(PrintRecord record) {
  if (!record || IsClassic(record) || !Fields(record).classicRecord) return;
  PrinterResources resources;
  SessionUse use;
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  if (PMSessionConvertOldPrintRecord(use.Session(), Fields(record).classicRecord, &settings,
                                     &format) != noErr)
    return;
  if (Fields(record).settings) IgnoreStatus(PMRelease(Fields(record).settings), "replaced");
  if (Fields(record).pageFormat) IgnoreStatus(PMRelease(Fields(record).pageFormat), "replaced");
  PrintRecordFields& f = Fields(record);
  f.settings = settings;
  f.pageFormat = format;
  f.classicMarker = 0;
  f.objectsValid = 1;
  f.changed = 0;
}

Handle GetOldPrintRecordHandle(PrintRecord record) {
  if (!record) return nullptr;
  if (IsClassic(record)) return record;
  SyncClassicRecord(record, true);
  return Fields(record).classicRecord;
}

Handle CopyOldPrintRecordHandle(PrintRecord record) {
  Handle classic = GetOldPrintRecordHandle(record);
  if (!classic) return nullptr;
  return HandToHand(&classic) == noErr ? classic : nullptr;
}

void GetClassicPrintRecord(PrintRecord record, void* buffer120) {
  if (!record || !buffer120 || IsClassic(record)) return;
  SyncClassicRecord(record, true);
  if (Handle classic = Fields(record).classicRecord)
    std::memcpy(buffer120, *classic, size_t(kClassicPrintRecordSize));
}

namespace {
void AdjustedRect(PrintRecord record, bool paper, Rect* rect) {
  *rect = Rect{0, 0, 0, 0};
  if (!record || IsClassic(record) || !Fields(record).pageFormat) return;
  PMRect r{};
  const OSStatus err = paper ? PMGetAdjustedPaperRect(Fields(record).pageFormat, &r)
                             : PMGetAdjustedPageRect(Fields(record).pageFormat, &r);
  if (err == noErr) *rect = Rect{SInt16(r.top), SInt16(r.left), SInt16(r.bottom), SInt16(r.right)};
}
}  // namespace

void GetPrintPageRect(PrintRecord record, Rect* rect) { AdjustedRect(record, false, rect); }
void GetPrintPaperRect(PrintRecord record, Rect* rect) { AdjustedRect(record, true, rect); }

void EnsurePrintObjects(PrintRecord record) {
  ConvertClassicPrintRecord(record);
  SessionUse use;
  if (!Fields(record).settings) {
    PMPrintSettings settings = nullptr;
    if (PMCreatePrintSettings(&settings) == noErr) {
      IgnoreStatus(PMSessionDefaultPrintSettings(use.Session(), settings), "fresh object");
      Fields(record).settings = settings;
      Fields(record).changed = 1;
    }
  }
  if (!Fields(record).pageFormat) {
    PMPageFormat format = nullptr;
    if (PMCreatePageFormat(&format) == noErr) {
      IgnoreStatus(PMSessionDefaultPageFormat(use.Session(), format), "fresh object");
      Fields(record).pageFormat = format;
      Fields(record).changed = 1;
    }
  }
  Fields(record).objectsValid = 1;
}

bool ValidatePrintRecord(PrintRecord record) {
  if (!record) {
    RefuseNull();
    return false;
  }
  PrinterResources resources;
  EnsurePrintObjects(record);
  SetCurrentPrinterFromRecord(record);
  SessionUse use;
  bool changed = false;
  Boolean adjusted = false;
  OSStatus err = PMSessionValidatePrintSettings(use.Session(), Fields(record).settings, &adjusted);
  changed = changed || adjusted;
  if (err != noErr) {
    if (err == kPMInvalidPrintSettings) {
      PMPrintSettings fresh = nullptr;
      if (PMCreatePrintSettings(&fresh) == noErr) {
        IgnoreStatus(PMRelease(Fields(record).settings), "replaced by a fresh object");
        Fields(record).settings = fresh;
      }
    }
    IgnoreStatus(PMSessionDefaultPrintSettings(use.Session(), Fields(record).settings),
                 "a held object");
    changed = true;
  }
  adjusted = false;
  err = PMSessionValidatePageFormat(use.Session(), Fields(record).pageFormat, &adjusted);
  changed = changed || adjusted;
  if (err != noErr) {
    if (err == kPMInvalidPageFormat) {
      PMPageFormat fresh = nullptr;
      if (PMCreatePageFormat(&fresh) == noErr) {
        IgnoreStatus(PMRelease(Fields(record).pageFormat), "replaced by a fresh object");
        Fields(record).pageFormat = fresh;
      }
    }
    IgnoreStatus(PMSessionDefaultPageFormat(use.Session(), Fields(record).pageFormat),
                 "a held object");
    changed = true;
  }
  if (changed) Fields(record).changed = 1;
  return changed;
}

OSStatus ValidatePrintRecordNow(PrintRecord record) {
  if (!record) return RefuseNull();
  EnsurePrintObjects(record);
  Fields(record).changed = 1;
  return noErr;
}

Handle GetPrintRecordStoredData(PrintRecord record) {
  return record && !IsClassic(record) ? Fields(record).storedData : nullptr;
}

void SetPrintRecordStoredData(PrintRecord record, Handle block) {
  if (!record || IsClassic(record)) return;
  if (Fields(record).storedData && Fields(record).storedData != block)
    DisposeHandle(Fields(record).storedData);
  Fields(record).storedData = block;
  Fields(record).storedDataCopied = 0;
}

OSStatus StorePrintSettings(PrintRecord record) {
  if (!record) return paramErr;
  EnsurePrintObjects(record);
  SyncClassicRecord(record, true);
  Handle flatSettings = FlattenPrintSettings(record);
  Handle flatFormat = FlattenPageFormat(record);
  const UInt32 l1 = flatSettings ? UInt32(GetHandleSize(flatSettings)) : 0;
  const UInt32 l2 = flatFormat ? UInt32(GetHandleSize(flatFormat)) : 0;
  const Size size = kStoredHeaderSize + Size(l1) + Size(l2);
  Handle block = Fields(record).storedData;
  if (block) {
    SetHandleSize(block, size);
    if (MemError() != noErr) {
      DisposeHandle(block);
      block = nullptr;
    }
  } else {
    block = NewHandle(size);
  }
  Fields(record).storedData = block;
  OSStatus err = block ? noErr : memFullErr;
  if (block) {
    Fields(record).storedDataCopied = 0;
    auto* b = reinterpret_cast<UInt8*>(*block);
    std::memset(b, 0, size_t(kStoredHeaderSize));
    WriteStoredHeader(b, l1, l2);
    UInt32 copies = 1, first = 1, last = kPMPrintAllPages;
    PMColorMode color = kPMColor;
    PMOrientation orientation = kPMPortrait;
    double scale = 100.0;
    PMPrintSettings settings = Fields(record).settings;
    PMPageFormat format = Fields(record).pageFormat;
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
    if (Handle classic = Fields(record).classicRecord)
      std::memcpy(b + kStoredClassicOffset, *classic, size_t(kClassicPrintRecordSize));
    if (l1) std::memcpy(b + kStoredHeaderSize, *flatSettings, l1);
    if (l2) std::memcpy(b + kStoredHeaderSize + l1, *flatFormat, l2);
  }
  if (flatSettings) DisposeHandle(flatSettings);
  if (flatFormat) DisposeHandle(flatFormat);
  return err;
}

OSStatus ApplyStoredPrintSettings(PrintRecord record) {
  if (!record) return paramErr;
  if (IsClassic(record)) ConvertClassicPrintRecord(record);
  Handle block = Fields(record).storedData;
  if (!block) return noErr;
  const SInt64 size = GetHandleSize(block);
  if (size < SInt64(kStoredMinimumSize)) return paramErr;
  const auto* b = reinterpret_cast<const UInt8*>(*block);
  const SInt64 l1 = platform::ReadBE32(b + 6);
  const SInt64 l2 = platform::ReadBE32(b + 10);
  SInt16 kind = SInt16(platform::ReadBE16(b + 14));
  if (kind < 0 || kind > 2 || SInt64(kStoredHeaderSize) + l1 + l2 > size) return paramErr;
  if (l1 == 0 && l2 == 0) {
    platform::WriteBE16(*block + 14, 0);
    kind = 0;
  }
  OSStatus err = noErr;
  switch (kind) {
    case 1:
      if (SInt64(kStoredHeaderSize) + l1 + l2 != size) return paramErr;
      err = ApplyFlattened(record, block, UInt32(l1), UInt32(l2));
      break;
    case 2: err = ApplyStoredValues(record, block); break;
    default: err = ApplyClassicCopy(record, block); break;
  }
  if (err == noErr) Fields(record).fresh = 0;
  return err;
}

// ---- Printer and destination ----

OSStatus SetPrintRecordPrinter(PrintRecord record, CFStringRef printerId) {
  if (!record) return paramErr;
  bool chosen = false;
  if (printerId) {
    Fields(record).printerChosen = 1;
    SessionUse use;
    PMPrinter printer = nullptr;
    const OSStatus set = PMSessionSetCurrentPrinter(use.Session(), printerId);
    const OSStatus got = PMSessionGetCurrentPrinter(use.Session(), &printer);
    ReplacePrinter(record, got == noErr ? printer : nullptr);
    chosen =
        set == noErr && got == noErr && printer && Utf8(PMPrinterGetID(printer)) == Utf8(printerId);
  }
  if (chosen) {
    Replace(&Fields(record).printerId, printerId);
    return noErr;
  }
  Replace(&Fields(record).printerId, nullptr);
  Fields(record).printerChosen = 0;
  return paramErr;
}

CFStringRef SyncPrinterFromSession(PrintRecord record) {
  if (!record) return nullptr;
  if (!Fields(record).printerChosen) {
    SessionUse use;
    PMPrinter printer = nullptr;
    if (PMSessionGetCurrentPrinter(use.Session(), &printer) == noErr && printer) {
      ReplacePrinter(record, printer);
      Replace(&Fields(record).printerId, PMPrinterGetID(printer));
    }
  }
  return Fields(record).printerId;
}

PMPrinter GetPrintRecordPrinter(PrintRecord record) {
  if (!record) return nullptr;
  if (!Fields(record).printerChosen || !Fields(record).printer) SyncPrinterFromSession(record);
  PMPrinter printer = Fields(record).printer;
  if (printer) IgnoreStatus(PMRetain(printer), "for the caller");
  return printer;
}

CFStringRef GetPrintRecordPrinterId(PrintRecord record) {
  if (!record) return nullptr;
  if (!Fields(record).printerChosen || !Fields(record).printerId) SyncPrinterFromSession(record);
  CFStringRef id = Fields(record).printerId;
  if (id) CFRetain(id);
  return id;
}

void SetCurrentPrinterFromRecord(PrintRecord record) {
  if (!record || !Fields(record).printerChosen || !Fields(record).printerId) return;
  SessionUse use;
  IgnoreStatus(PMSessionSetCurrentPrinter(use.Session(), Fields(record).printerId),
               "an id that names no printer leaves the current one");
}

OSStatus SetPrintDestinationKind(PrintRecord record, SInt32 kind) {
  if (!record) return paramErr;
  Fields(record).destinationKind = kind;
  Fields(record).destinationSet = kind > 0 ? 1 : 0;
  return noErr;
}

SInt32 GetPrintDestinationKind(PrintRecord record) {
  return record ? Fields(record).destinationKind : 0;
}

OSStatus SetPrintDestinationPath(PrintRecord record, CFStringRef colonPath) {
  if (!record) return paramErr;
  Replace(&Fields(record).destinationPath, colonPath);
  Fields(record).destinationSet = colonPath ? 1 : 0;
  return noErr;
}

CFStringRef GetPrintDestinationPath(PrintRecord record) {
  if (!record) return nullptr;
  CFStringRef path = Fields(record).destinationPath;
  if (path) CFRetain(path);
  return path;
}

void ReadPrintDestination(PrintRecord record) {
  if (!record) return;
  Replace(&Fields(record).destinationPath, nullptr);
  Fields(record).destinationKind = 0;
  Fields(record).destinationSet = 0;
  SessionUse use;
  PMPrintSettings settings = Fields(record).settings;
  PMDestinationType type = kPMDestinationInvalid;
  if (PMSessionGetDestinationType(use.Session(), settings, &type) != noErr) return;
  SInt32 kind = kPrintDestinationOther;
  switch (type) {
    case kPMDestinationPrinter: kind = kPrintDestinationPrinter; break;
    case kPMDestinationFax: kind = kPrintDestinationFax; break;
    case kPMDestinationPreview: kind = kPrintDestinationPreview; break;
    case kPMDestinationFile: {
      CFStringRef format = nullptr;
      IgnoreStatus(PMSessionCopyDestinationFormat(use.Session(), settings, &format),
                   "no format reads as another destination");
      const std::string name = Utf8(format);
      if (format) CFRelease(format);
      if (name == kPMDocumentFormatPostScript) kind = kPrintDestinationPostScript;
      if (name == kPMDocumentFormatPDF) kind = kPrintDestinationPdf;
      if (name == kPMDocumentFormatPICT) kind = kPrintDestinationPict;
      break;
    }
    default: break;
  }
  Fields(record).destinationKind = kind;
  FSRef location;
  if (PMSessionCopyDestinationLocation(use.Session(), settings, &location) == noErr) {
    CFStringRef path = Utf8String(FSRefGetColonPath(location).c_str());
    Replace(&Fields(record).destinationPath, path);
    if (path) CFRelease(path);
  }
}

OSStatus ApplyPrintDestination(PrintRecord record) {
  if (!record || !Fields(record).destinationSet) return noErr;
  PMDestinationType type = kPMDestinationInvalid;
  const char* format = nullptr;
  switch (Fields(record).destinationKind) {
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
    default: return noErr;
  }
  FSRef location;
  const bool hasPath = Fields(record).destinationPath != nullptr;
  if (hasPath) {
    if (OSErr err = FSMakeRefFromColonPath(Utf8(Fields(record).destinationPath), &location))
      return err;
  }
  SessionUse use;
  CFStringRef formatText = format ? Utf8String(format) : nullptr;
  const OSStatus err = PMSessionSetDestination(use.Session(), Fields(record).settings, type,
                                               formatText, hasPath ? &location : nullptr);
  if (formatText) CFRelease(formatText);
  if (err != noErr || !hasPath) return err;
  // The file exists from here on; an earlier one is replaced, in one step,
  // only when the document has been written.
  if (FSRefExists(location) == fnfErr) return FSCreateFile(location, 'Q706', 'TEXT');
  return noErr;
}

void SetDocumentFormatGeneration(PrintRecord) {
  SessionUse use;
  std::vector<std::string> formats;
  bool takesPictPS = false;
  if (PMSessionGetDocumentFormatGeneration(use.Session(), &formats) == noErr)
    for (const std::string& f : formats) takesPictPS = takesPictPS || f == kPMDocumentFormatPICTPS;
  const char* format =
      gState.pictPSMode == 1 && takesPictPS ? kPMDocumentFormatPICTPS : kPMDocumentFormatDefault;
  IgnoreStatus(
      PMSessionSetDocumentFormatGeneration(use.Session(), format, {kPMGraphicsContextQuickDraw}),
      "a live session");
}

OSStatus GetPrinterLists(PrintRecord, std::vector<CFStringRef>* ids,
                         std::vector<CFStringRef>* names) {
  if (!ids) return paramErr;
  SessionUse use;
  std::vector<PMPrinter> printers;
  const OSStatus err = PMServerCreatePrinterList(kPMServerLocal, &printers);
  for (PMPrinter printer : printers) {
    CFStringRef id = PMPrinterGetID(printer);
    CFRetain(id);
    ids->push_back(id);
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
    if (!list) continue;
    for (CFStringRef s : *list) CFRelease(s);
    list->clear();
  }
}

// ---- Documents and pages ----

PMPrintSession PreparePrintSession(PrintRecord record) {
  SetCurrentPrinterFromRecord(record);
  const OSStatus err = ApplyPrintDestination(record);
  if (err != noErr) SetPrintSessionError(err);
  SetDocumentFormatGeneration(record);
  return gState.session;
}

PrintPortRecord* BeginPrintSessionDocument(PrintRecord record) {
  if (!record) {
    RefuseNull();
    return nullptr;
  }
  auto* port = new PrintPortRecord{0, nullptr};
  SetCurrentPrinterFromRecord(record);
  OSStatus err = ApplyPrintDestination(record);
  SetDocumentFormatGeneration(record);
  if (err == noErr) {
    PMPrintSettings settings = Fields(record).settings;
    PMPageFormat format = Fields(record).pageFormat;
    err = gState.noDialogMode ? PMSessionBeginDocumentNoDialog(gState.session, settings, format)
                              : PMSessionBeginDocument(gState.session, settings, format);
  }
  SetPrintSessionError(err);
  gState.documentOpen = err == noErr ? 1 : 0;
  return port;
}

void EndPrintSessionDocument(PrintPortRecord* portRecord) {
  if (!portRecord) {
    RefuseNull();
    return;
  }
  const OSStatus err = gState.noDialogMode ? PMSessionEndDocumentNoDialog(gState.session)
                                           : PMSessionEndDocument(gState.session);
  (void)err;  // left in the session, where callers read it
  gState.documentOpen = 0;
}

void BeginPrintSessionPage(PrintPortRecord* portRecord, const Rect* frame) {
  if (!portRecord) {
    RefuseNull();
    return;
  }
  PMRect pageFrame{};
  if (frame)
    pageFrame = PMRect{double(frame->top), double(frame->left), double(frame->bottom),
                       double(frame->right)};
  const PMRect* given = frame ? &pageFrame : nullptr;
  const OSStatus err = gState.noDialogMode
                           ? PMSessionBeginPageNoDialog(gState.session, nullptr, given)
                           : PMSessionBeginPage(gState.session, nullptr, given);
  (void)err;  // left in the session, where callers read it
  gState.pageOpen = 1;
}

void EndPrintSessionPage(PrintPortRecord* portRecord) {
  if (!portRecord) {
    RefuseNull();
    return;
  }
  const OSStatus err = gState.noDialogMode ? PMSessionEndPageNoDialog(gState.session)
                                           : PMSessionEndPage(gState.session);
  (void)err;  // left in the session, where callers read it
  gState.pageOpen = 0;
}

CGrafPtr GetPrintGraphicsContext(const PrintPortRecord* portRecord) {
  if (!portRecord) return nullptr;
  if (portRecord->port) return portRecord->port;
  if (!gState.pageOpen) return nullptr;
  void* context = nullptr;
  if (PMSessionGetGraphicsContext(gState.session, kPMGraphicsContextDefault, &context) != noErr)
    return nullptr;
  return static_cast<CGrafPtr>(context);
}

void CreatePrintPort(PrintPortRecord** holder) {
  if (!holder) return;
  if (!*holder) *holder = new PrintPortRecord{0, nullptr};
  if (!(*holder)->port) (*holder)->port = CreateNewPort();
}

void DisposePrintPort(PrintPortRecord** holder) {
  if (!holder || !*holder) return;
  if ((*holder)->port) DisposePort((*holder)->port);
  delete *holder;
  *holder = nullptr;
}

// ---- Dialogs ----

PMDialog PrintDialogInit(PrintRecord record) {
  if (!record) {
    RefuseNull();
    return nullptr;
  }
  PrinterResources resources;
  ValidatePrintRecord(record);
  SessionUse use;
  PMDialog dialog = nullptr;
  IgnoreStatus(PMSessionPrintDialogInit(use.Session(), Fields(record).settings,
                                        Fields(record).pageFormat, &dialog),
               "no dialog answers null");
  return dialog;
}

bool PrintDialogMain(PrintRecord record, PMPrintDialogInitProcPtr init) {
  if (!record) {
    RefuseNull();
    return false;
  }
  PrinterResources resources;
  if (!init) ValidatePrintRecord(record);
  SessionUse use;
  Boolean accepted = false;
  IgnoreStatus(PMSessionPrintDialogMain(use.Session(), Fields(record).settings,
                                        Fields(record).pageFormat, &accepted, init),
               "a refused dialog is not accepted");
  if (accepted) Fields(record).changed = 1;
  return accepted;
}

bool PageSetupDialog(PrintRecord record) {
  if (!record) {
    RefuseNull();
    return false;
  }
  PrinterResources resources;
  EnsurePrintObjects(record);
  SessionUse use;
  const bool accepted = RunPrintDialog(record, [&](Boolean* a) {
    return PMSessionPageSetupDialog(use.Session(), Fields(record).pageFormat, a);
  });
  if (accepted) {
    SyncPrinterFromSession(record);
    Fields(record).changed = 1;
  }
  return accepted;
}

bool PrintDialog(PrintRecord record) {
  if (!record) {
    RefuseNull();
    return false;
  }
  PrinterResources resources;
  EnsurePrintObjects(record);
  SessionUse use;
  const bool accepted = RunPrintDialog(record, [&](Boolean* a) {
    return PMSessionPrintDialog(use.Session(), Fields(record).settings, Fields(record).pageFormat,
                                a);
  });
  if (accepted) {
    PMPrinter printer = nullptr;
    if (PMSessionGetCurrentPrinter(use.Session(), &printer) == noErr && printer) {
      ReplacePrinter(record, printer);
      IgnoreStatus(SetPrintRecordPrinter(record, PMPrinterGetID(printer)),
                   "the session's own printer");
    }
    ReadPrintDestination(record);
    Fields(record).changed = 1;
  }
  return accepted;
}

void SetPrintRecordSheetWindow(PrintRecord record, WindowRef window) {
  if (record && !IsClassic(record)) Fields(record).sheetWindow = window;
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
  if (proc) proc(dialog, item);
}

// ---- Start-up ----

OSStatus MakeDefaultPrintRecord() {
  RetainPrintSession();
  if (gState.defaultRecord) DisposePrintHandle(&gState.defaultRecord);
  gState.defaultRecord = NewPrintRecord();
  const OSStatus err =
      gState.defaultRecord ? ValidatePrintRecordNow(gState.defaultRecord) : OSStatus(memFullErr);
  if (err != noErr)
    platform::Logf(platform::LogLevel::kError, "Printing: no default print record (%d)", int(err));
  ReleasePrintSession();
  return err;
}

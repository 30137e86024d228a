// Printing sessions and print records: the one thin layer everything that
// prints goes through, over the Printing Manager (platform/draw/Printing.h).
//
// The program keeps one printing session, shared by a user count. A print
// set-up is a PrintRecord: a relocatable handle of exactly 120 bytes, the
// size of a classic print record, so code written for classic records can
// still pass, store and recognise it. A handle whose first word is nonzero
// holds a classic record (that word is its version) and is converted in
// place at its first use. The record's fields are an in-memory layout
// (PrintRecordFields, native pointers); the bytes after them stay zero.
//
// A record can be stored with a form or report as a StoredPrintSettings
// block (big-endian, docs/formats/print-settings.md) and applied again.
// Blocks come from stored documents: a block too short for its header,
// lengths past its end, or a kind other than 0 to 2 change nothing and
// answer paramErr.
//
// Dialogs ask the Responder; the daemon cancels them (not accepted). With a
// sheet window set, the calling process waits for the sheet 120 ticks at a
// time, yielding between waits.
#pragma once

#include <vector>

#include "platform/CFString.h"
#include "platform/MacTypes.h"
#include "platform/draw/Printing.h"

// The fields of a PrintRecord, in order, at the start of its 120 bytes.
struct PrintRecordFields {
  SInt16 classicMarker;      // 0 in a PrintRecord; a classic record's version otherwise
  UInt8 objectsValid;        // the settings and page format are present and current
  UInt8 changed;             // the classic record must be remade at the next request
  PMPrintSettings settings;  // owned, or null
  PMPageFormat pageFormat;   // owned, or null
  Handle classicRecord;      // owned 120-byte classic record, or null
  Handle storedData;         // owned StoredPrintSettings block, or null
  SInt16 reserved;
  UInt8 fresh;                  // 1 until stored settings were loaded
  UInt8 storedDataCopied;       // the stored data is a clone's copy
  UInt8 printerChosen;          // SetPrintRecordPrinter chose the printer
  UInt8 destinationSet;         // kind and path are applied when a document begins
  PMPrinter printer;            // retained, or null
  CFStringRef printerId;        // retained, or null
  SInt32 destinationKind;       // PrintDestinationKind
  CFStringRef destinationPath;  // retained colon path, or null
  WindowRef sheetWindow;        // dialogs run as sheets of it when set
};
static_assert(sizeof(PrintRecordFields) <= 120);

using PrintRecord = Handle;

inline constexpr Size kPrintRecordSize = 120;

enum PrintDestinationKind : SInt32 {
  kPrintDestinationOther = -1,
  kPrintDestinationNone = 0,
  kPrintDestinationPrinter = 1,
  kPrintDestinationPostScript = 2,
  kPrintDestinationPdf = 3,
  kPrintDestinationPict = 4,
  kPrintDestinationPreview = 5,
  kPrintDestinationFax = 6,
};

// The record a document is printed through: the second word is the port
// pages are drawn into when the record has one of its own.
struct PrintPortRecord {
  UInt32 unused;
  CGrafPtr port;
};

// StoredPrintSettings: offsets of the stored block.
inline constexpr Size kStoredClassicOffset = 66;
inline constexpr Size kStoredHeaderSize = 186;  // 66 + the 120-byte classic copy
inline constexpr Size kStoredMinimumSize = 67;
inline constexpr UInt16 kStoredFormatVersion = 1;

// The program's printing state.
struct PrintingSessionState {
  PMPrintSession session = nullptr;
  SInt32 users = 0;
  // The resource file current when the session was made; -1 without one.
  SInt16 printerResFile = -1;
  UInt8 noDialogMode = 0;
  UInt8 documentOpen = 0;
  UInt8 pageOpen = 0;
  PMIdleProcPtr idleProc = nullptr;
  PMIdleProcPtr previousIdleProc = nullptr;
  UInt8 pictPSMode = 0;
  // The program-wide print record made at start-up; null before.
  PrintRecord defaultRecord = nullptr;
};
PrintingSessionState& PrintingSession();
// Tests: releases the default record and forgets the session.
void ResetPrintingSessionForTests();

// ---- Session ----
void RetainPrintSession();
void ReleasePrintSession();
SInt16 GetPrinterResFile();
void SetPrintSessionError(OSStatus code);
SInt16 GetPrintSessionError();
void SetPrintNoDialogMode(bool flag);
void SetPictPSDocumentFormat(SInt16 mode);
SInt16 GetPictPSDocumentFormat();
void SetPrintIdleProc(PrintRecord record, PMIdleProcPtr procedure);
void RestorePrintIdleProc(PrintRecord record);

// ---- Records ----
// Null when memory is short.
PrintRecord NewPrintRecord();
void InitPrintRecord(PrintRecord record);
PrintRecord NewPrintRecordFromOld(const void* classicRecord);
PrintRecord NewPrintRecordFromOldHandle(Handle classicRecord);
PrintRecord ClonePrintRecord(PrintRecord record);
void CopyPrintRecord(PrintRecord source, PrintRecord target);
// Clears *record first, then releases what it holds and disposes of it.
void DisposePrintHandle(PrintRecord* record);
void ReleasePrintObjects(PrintRecord record);
void ReleaseClassicRecord(PrintRecord record);
PMPrintSettings GetPrintRecordSettings(PrintRecord record);
PMPageFormat GetPrintRecordPageFormat(PrintRecord record);
OSStatus SetPrintRecordSettingsFlat(PrintRecord record, Handle flat);
OSStatus SetPrintRecordPageFormatFlat(PrintRecord record, Handle flat);
Handle FlattenPrintSettings(PrintRecord record);
Handle FlattenPageFormat(PrintRecord record);
void SyncClassicRecord(PrintRecord record, bool make);
void ConvertClassicPrintRecord(PrintRecord record);
void ConvertFromClassicHandle(PrintRecord record);
// The record's classic record (owned by the record); a copy the caller owns.
Handle GetOldPrintRecordHandle(PrintRecord record);
Handle CopyOldPrintRecordHandle(PrintRecord record);
void GetClassicPrintRecord(PrintRecord record, void* buffer120);
void GetPrintPageRect(PrintRecord record, Rect* rect);
void GetPrintPaperRect(PrintRecord record, Rect* rect);
void EnsurePrintObjects(PrintRecord record);
// Whether validation changed anything; false for a null record (-50 set).
bool ValidatePrintRecord(PrintRecord record);
OSStatus ValidatePrintRecordNow(PrintRecord record);
// The stored block the record holds (owned by it); setting one disposes of
// the old one.
Handle GetPrintRecordStoredData(PrintRecord record);
void SetPrintRecordStoredData(PrintRecord record, Handle block);
OSStatus ApplyStoredPrintSettings(PrintRecord record);
OSStatus StorePrintSettings(PrintRecord record);

// ---- Printer and destination ----
OSStatus SetPrintRecordPrinter(PrintRecord record, CFStringRef printerId);
PMPrinter GetPrintRecordPrinter(PrintRecord record);
CFStringRef GetPrintRecordPrinterId(PrintRecord record);
CFStringRef SyncPrinterFromSession(PrintRecord record);
void SetCurrentPrinterFromRecord(PrintRecord record);
OSStatus SetPrintDestinationKind(PrintRecord record, SInt32 kind);
SInt32 GetPrintDestinationKind(PrintRecord record);
OSStatus SetPrintDestinationPath(PrintRecord record, CFStringRef colonPath);
CFStringRef GetPrintDestinationPath(PrintRecord record);
void ReadPrintDestination(PrintRecord record);
OSStatus ApplyPrintDestination(PrintRecord record);
void SetDocumentFormatGeneration(PrintRecord record);
// The printers' ids and names (each retained; null names not asked for).
OSStatus GetPrinterLists(PrintRecord record, std::vector<CFStringRef>* ids,
                         std::vector<CFStringRef>* names);
void ReleaseBoth(std::vector<CFStringRef>* ids, std::vector<CFStringRef>* names);

// ---- Documents and pages ----
PMPrintSession PreparePrintSession(PrintRecord record);
// A new port record (the caller disposes of it with DisposePrintPort); read
// the outcome with GetPrintSessionError.
PrintPortRecord* BeginPrintSessionDocument(PrintRecord record);
void EndPrintSessionDocument(PrintPortRecord* portRecord);
void BeginPrintSessionPage(PrintPortRecord* portRecord, const Rect* frame);
void EndPrintSessionPage(PrintPortRecord* portRecord);
CGrafPtr GetPrintGraphicsContext(const PrintPortRecord* portRecord);
void CreatePrintPort(PrintPortRecord** holder);
void DisposePrintPort(PrintPortRecord** holder);

// ---- Dialogs ----
PMDialog PrintDialogInit(PrintRecord record);
bool PrintDialogMain(PrintRecord record, PMPrintDialogInitProcPtr init);
bool PageSetupDialog(PrintRecord record);
bool PrintDialog(PrintRecord record);
void SetPrintRecordSheetWindow(PrintRecord record, WindowRef window);
void* GetPrintDialogPtr(PMDialog dialog);
void SetPrintItemProc(PMDialog dialog, PMItemProcPtr proc);
PMItemProcPtr GetPrintItemProc(PMDialog dialog);
PMPrintDialogInitProcPtr NewPrintDialogInitProc(PMPrintDialogInitProcPtr proc);
PMItemProcPtr NewPrintItemProc(PMItemProcPtr proc);
PMIdleProcPtr NewPrintIdleProc(PMIdleProcPtr proc);
PMSheetDoneProcPtr NewPrintSheetDoneProc(PMSheetDoneProcPtr proc);
void InvokePrintItemProc(void* dialog, SInt16 item, PMItemProcPtr proc);

// ---- Start-up ----
// Makes the program's default print record through a retained session,
// validated, then releases the session. The validation's error.
OSStatus MakeDefaultPrintRecord();

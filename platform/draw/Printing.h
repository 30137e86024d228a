// The Printing Manager the program was written against, over one virtual
// printer: "Q7 Server Printer" (id "q7-printer"), US Letter paper of
// 612 x 792 points, an imageable area inset 18 points on every side, 72 dpi.
// A server prints into files, never onto paper, so the printer is a set of
// destinations:
//
//   printer (1)     the document as one PDF in the folder "Printed" of the
//                   application's data folder (the folder comes through
//                   PrintingPlaces(); made when missing), named after the
//                   job name and a counter: "<job name> <n>.pdf";
//   file            PostScript ("application/postscript") or PDF
//                   ("application/pdf") at the destination location, through
//                   cairo, each page an image of its world; or one picture
//                   document per page ("application/vnd.apple.printing-pict":
//                   512 zero bytes, then the picture) named "<stem> <n><ext>"
//                   beside the location;
//   preview (4)     the pages kept as pictures (PMSessionCopyPreviewPictures);
//   fax and others  refused with paramErr when the document begins.
//
// A page is a 32-bit world of the paper's size whose port
// PMSessionGetGraphicsContext answers while the page is open; what is drawn
// into it is recorded as a picture too. Outputs are written beside their
// destination and put in place in one step when the document ends, so a
// failed job never leaves half a file; a location inside a database's own
// files is refused (PrintingPlaces().isProtectedFile).
//
// Flattened settings and page formats are our own versioned blocks
// (docs/formats/print-settings.md); a block of another origin is refused
// with kPMInvalidParameter and creates nothing. The classic 120-byte print
// record is made from and read into the objects by one mapping, documented
// there as well.
//
// Dialogs never wait: they ask the Responder (a picker); the daemon's policy
// cancels them. An accepted print dialog's answer item is the destination
// the person picked, in the print record's kind numbers (1 printer,
// 2 PostScript file, 3 PDF file, 4 picture files, 5 preview), its text the
// file's colon path.
#pragma once

#include <string>
#include <vector>

#include "platform/CFString.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

struct OpaquePMPrintSession;
struct OpaquePMPrintSettings;
struct OpaquePMPageFormat;
struct OpaquePMPrinter;
struct OpaquePMDialog;
struct OpaqueWindowPtr;
using PMPrintSession = OpaquePMPrintSession*;
using PMPrintSettings = OpaquePMPrintSettings*;
using PMPageFormat = OpaquePMPageFormat*;
using PMPrinter = OpaquePMPrinter*;
using PMDialog = OpaquePMDialog*;
using PMObject = const void*;
using PMServer = void*;
using WindowRef = OpaqueWindowPtr*;
constexpr PMServer kPMServerLocal = nullptr;

inline constexpr OSStatus kPMNoError = noErr;
inline constexpr OSStatus kPMGeneralError = -30870;
inline constexpr OSStatus kPMInvalidParameter = paramErr;
// A page or document call out of its order.
inline constexpr OSStatus kPMOutOfScope = -30871;
inline constexpr OSStatus kPMInvalidPrintSettings = -30875;
inline constexpr OSStatus kPMInvalidPageFormat = -30876;

using PMDestinationType = UInt16;
enum : PMDestinationType {
  kPMDestinationInvalid = 0,
  kPMDestinationPrinter = 1,
  kPMDestinationFile = 2,
  kPMDestinationFax = 3,
  kPMDestinationPreview = 4,
};

using PMOrientation = UInt16;
enum : PMOrientation {
  kPMPortrait = 1,
  kPMLandscape = 2,
  kPMReversePortrait = 3,
  kPMReverseLandscape = 4,
};

using PMColorMode = UInt32;
// Duotone and special colour print in colour on the virtual printer; they
// are kept and carried for the methods that set them.
enum : PMColorMode {
  kPMBlackAndWhite = 1,
  kPMGray = 2,
  kPMColor = 3,
  kPMDuotone = 4,
  kPMSpecialColor = 5,
};

// The last page of a range that runs to the end of the document.
constexpr UInt32 kPMPrintAllPages = 0xFFFFFFFF;

struct PMRect {
  double top;
  double left;
  double bottom;
  double right;
};

// The destination formats and the graphics contexts, by their names.
inline constexpr const char* kPMDocumentFormatPostScript = "application/postscript";
inline constexpr const char* kPMDocumentFormatPDF = "application/pdf";
inline constexpr const char* kPMDocumentFormatPICT = "application/vnd.apple.printing-pict";
inline constexpr const char* kPMDocumentFormatPICTPS = "application/vnd.apple.printing-pict-ps";
inline constexpr const char* kPMDocumentFormatDefault = "com.apple.documentformat.default";
inline constexpr const char* kPMGraphicsContextDefault = "com.apple.graphicscontext.default";
inline constexpr const char* kPMGraphicsContextQuickDraw = "com.apple.graphicscontext.quickdraw";

inline constexpr const char* kQ7PrinterId = "q7-printer";
inline constexpr const char* kQ7PrinterName = "Q7 Server Printer";
// The paper and the imageable area's inset, in points (72 to the inch).
inline constexpr SInt16 kQ7PaperWidth = 612;
inline constexpr SInt16 kQ7PaperHeight = 792;
inline constexpr SInt16 kQ7PageInset = 18;
// The size of a classic print record.
inline constexpr Size kClassicPrintRecordSize = 120;

using PMIdleProcPtr = void (*)();
using PMSheetDoneProcPtr = void (*)(PMPrintSession session, WindowRef window, Boolean accepted);
using PMItemProcPtr = void (*)(void* dialog, SInt16 item);
using PMPrintDialogInitProcPtr = void (*)(PMPrintSettings settings, PMDialog* dialog);

// Objects: every object is made with one reference; the last release frees it.
OSStatus PMRetain(PMObject object);
OSStatus PMRelease(PMObject object);

// Sessions.
OSStatus PMCreateSession(PMPrintSession* session);
OSStatus PMSessionError(PMPrintSession session);
OSStatus PMSessionSetError(PMPrintSession session, OSStatus error);
OSStatus PMSessionSetIdleProc(PMPrintSession session, PMIdleProcPtr proc);
// The session's current printer (not retained for the caller).
OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer);
// kPMInvalidParameter for an id that names no printer; the current one stays.
OSStatus PMSessionSetCurrentPrinter(PMPrintSession session, CFStringRef printerId);
// The printer's id and name, owned by the printer.
CFStringRef PMPrinterGetID(PMPrinter printer);
CFStringRef PMPrinterGetName(PMPrinter printer);
// The printers of the server: a list the caller releases (each retained).
OSStatus PMServerCreatePrinterList(PMServer server, std::vector<PMPrinter>* printers);

// Print settings.
OSStatus PMCreatePrintSettings(PMPrintSettings* settings);
OSStatus PMSessionDefaultPrintSettings(PMPrintSession session, PMPrintSettings settings);
// kPMInvalidPrintSettings when the settings cannot be printed as they stand
// (no copies, a first page after the last); *changed stays false then.
OSStatus PMSessionValidatePrintSettings(PMPrintSession session, PMPrintSettings settings,
                                        Boolean* changed);
OSStatus PMCopyPrintSettings(PMPrintSettings source, PMPrintSettings dest);
OSStatus PMSetCopies(PMPrintSettings settings, UInt32 copies, Boolean lock);
OSStatus PMGetCopies(PMPrintSettings settings, UInt32* copies);
OSStatus PMSetPageRange(PMPrintSettings settings, UInt32 minPage, UInt32 maxPage);
OSStatus PMSetFirstPage(PMPrintSettings settings, UInt32 first, Boolean lock);
OSStatus PMGetFirstPage(PMPrintSettings settings, UInt32* first);
OSStatus PMSetLastPage(PMPrintSettings settings, UInt32 last, Boolean lock);
OSStatus PMGetLastPage(PMPrintSettings settings, UInt32* last);
OSStatus PMSetColorMode(PMPrintSettings settings, PMColorMode mode);
OSStatus PMGetColorMode(PMPrintSettings settings, PMColorMode* mode);
// The job's name names the printer destination's file; "Untitled" unset.
OSStatus PMPrintSettingsSetJobName(PMPrintSettings settings, CFStringRef name);
OSStatus PMPrintSettingsGetJobName(PMPrintSettings settings, CFStringRef* name);

// Page formats.
OSStatus PMCreatePageFormat(PMPageFormat* format);
OSStatus PMSessionDefaultPageFormat(PMPrintSession session, PMPageFormat format);
// kPMInvalidPageFormat for an unknown orientation or a scale of 0 or less.
OSStatus PMSessionValidatePageFormat(PMPrintSession session, PMPageFormat format, Boolean* changed);
OSStatus PMCopyPageFormat(PMPageFormat source, PMPageFormat dest);
OSStatus PMSetOrientation(PMPageFormat format, PMOrientation orientation, Boolean lock);
OSStatus PMGetOrientation(PMPageFormat format, PMOrientation* orientation);
// Scale in percent; kept and carried, the virtual printer prints at 100.
OSStatus PMSetScale(PMPageFormat format, double scale);
OSStatus PMGetScale(PMPageFormat format, double* scale);
// The imageable area and the paper, relative to the area's top left:
// portrait (0, 0, 756, 576) and (-18, -18, 774, 594); landscape turned.
OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* rect);
OSStatus PMGetAdjustedPaperRect(PMPageFormat format, PMRect* rect);
// The paper itself, unturned, its top left at (0, 0): (0, 0, 792, 612).
OSStatus PMGetUnadjustedPaperRect(PMPageFormat format, PMRect* rect);
// Chooses the paper of that size. The virtual printer has one paper, so any
// other size (more than 1 point off in either direction, or not finite) is
// kPMInvalidParameter and the format stays as it was.
OSStatus PMSetUnadjustedPaperRect(PMPageFormat format, const PMRect* rect);

// The printer's resolutions. The virtual printer answers 72 x 72 for every
// tag it knows (kPMMaxSquareResolution and kPMMaxResolutionRange; paramErr
// for another tag or a nil out pointer) unless a test set another;
// printer may be null for the current printer.
struct PMResolution {
  double hRes;
  double vRes;
};
using PMTag = OSType;
inline constexpr PMTag kPMMaxSquareResolution = 'mxsq';
inline constexpr PMTag kPMMaxResolutionRange = 'mxrg';
OSStatus PMGetPrinterResolution(PMPrinter printer, PMTag tag, PMResolution* resolution);

// Flattening: a new handle the caller owns; unflattening makes a new object
// (kPMInvalidParameter for a block that is not ours, memFullErr).
OSStatus PMFlattenPrintSettings(PMPrintSettings settings, Handle* flat);
OSStatus PMUnflattenPrintSettings(Handle flat, PMPrintSettings* settings);
OSStatus PMFlattenPageFormat(PMPageFormat format, Handle* flat);
OSStatus PMUnflattenPageFormat(Handle flat, PMPageFormat* format);

// Classic print records: a new 120-byte handle from the objects, and new
// objects from a classic record (of any origin: unknown values fall back to
// the defaults).
OSStatus PMSessionMakeOldPrintRecord(PMPrintSession session, PMPrintSettings settings,
                                     PMPageFormat format, Handle* record);
OSStatus PMSessionConvertOldPrintRecord(PMPrintSession session, Handle record,
                                        PMPrintSettings* settings, PMPageFormat* format);

// Destinations, held by the settings. location may be null; a file
// destination without one is refused when the document begins.
OSStatus PMSessionSetDestination(PMPrintSession session, PMPrintSettings settings,
                                 PMDestinationType type, CFStringRef format, const FSRef* location);
OSStatus PMSessionGetDestinationType(PMPrintSession session, PMPrintSettings settings,
                                     PMDestinationType* type);
// A new string the caller releases, null for a destination without format.
OSStatus PMSessionCopyDestinationFormat(PMPrintSession session, PMPrintSettings settings,
                                        CFStringRef* format);
// kPMInvalidParameter when the destination has no location.
OSStatus PMSessionCopyDestinationLocation(PMPrintSession session, PMPrintSettings settings,
                                          FSRef* location);

// Document formats: what the printer takes, and the session's choice.
OSStatus PMSessionGetDocumentFormatGeneration(PMPrintSession session,
                                              std::vector<std::string>* formats);
OSStatus PMSessionSetDocumentFormatGeneration(PMPrintSession session, const std::string& format,
                                              const std::vector<std::string>& graphicsContexts);

// Documents and pages. The NoDialog variants behave alike: nothing here
// ever shows progress. Beginning a document checks the destination
// (paramErr for fax, unknown kinds, a file without location and a
// location inside the database's files); ending it writes the output and
// answers the write's error. A page frame, when given, is kept as the
// picture's frame; the world is always the whole paper. An error set on
// the session while a document is open (PMSessionSetError: a cancel, 128)
// or a page that failed ends the document: every later page call answers
// that error and ending the document writes nothing.
OSStatus PMSessionBeginDocument(PMPrintSession session, PMPrintSettings settings,
                                PMPageFormat format);
OSStatus PMSessionBeginDocumentNoDialog(PMPrintSession session, PMPrintSettings settings,
                                        PMPageFormat format);
OSStatus PMSessionEndDocument(PMPrintSession session);
OSStatus PMSessionEndDocumentNoDialog(PMPrintSession session);
OSStatus PMSessionBeginPage(PMPrintSession session, PMPageFormat format, const PMRect* frame);
OSStatus PMSessionBeginPageNoDialog(PMPrintSession session, PMPageFormat format,
                                    const PMRect* frame);
OSStatus PMSessionEndPage(PMPrintSession session);
OSStatus PMSessionEndPageNoDialog(PMPrintSession session);
// The open page's port for kPMGraphicsContextDefault or
// kPMGraphicsContextQuickDraw; kPMOutOfScope (context null) without one.
OSStatus PMSessionGetGraphicsContext(PMPrintSession session, const char* type, void** context);
// The pages of the last preview document, as pictures the caller now owns.
std::vector<PicHandle> PMSessionCopyPreviewPictures(PMPrintSession session);
// The files the last document wrote, in order (the PDF, or one per page).
std::vector<FSRef> PMSessionCopyOutputFiles(PMPrintSession session);

// Dialogs. Without sheets they answer at once; with sheets the call answers
// noErr and the sheet-done procedure gets the answer (at once, or when
// platform::sim::CompleteHeldPrintSheet is called while sheets are held).
OSStatus PMSessionUseSheets(PMPrintSession session, WindowRef window, PMSheetDoneProcPtr done);
OSStatus PMSessionPageSetupDialog(PMPrintSession session, PMPageFormat format, Boolean* accepted);
OSStatus PMSessionPrintDialog(PMPrintSession session, PMPrintSettings settings, PMPageFormat format,
                              Boolean* accepted);
OSStatus PMSessionPrintDialogInit(PMPrintSession session, PMPrintSettings settings,
                                  PMPageFormat format, PMDialog* dialog);
OSStatus PMSessionPrintDialogMain(PMPrintSession session, PMPrintSettings settings,
                                  PMPageFormat format, Boolean* accepted,
                                  PMPrintDialogInitProcPtr init);
// The dialog's window (none: there is no screen) and its item procedure.
OSStatus PMGetDialogPtr(PMDialog dialog, void** dialogPtr);
OSStatus PMSetItemProc(PMDialog dialog, PMItemProcPtr proc);
OSStatus PMGetItemProc(PMDialog dialog, PMItemProcPtr* proc);

namespace platform::draw {

// Where the virtual printer writes: the folder for the printer destination (made when missing), and
// whether a file is one of the open database's own (never overwritten by a print job).
// app/PrintingServices.cpp installs both. Empty: no folder (fnfErr), and no file is protected.
struct PrintingPlaceHooks {
  bool (*printedFolder)(FSRef* folder) = nullptr;
  bool (*isProtectedFile)(const FSRef& file) = nullptr;
};
PrintingPlaceHooks& PrintingPlaces();

// Prints 32-bit worlds as a PDF job at the colon path, one page each, the
// world's top left at the paper's (a 612 x 792 world fills the page), through the calls above
// (session, validated objects, document, pages, end). The session's error.
[[nodiscard]] OSStatus PrintWorldsAsPdf(const std::vector<GWorldPtr>& pages,
                                        std::string_view colonPath);

// Tests: the resolution PMGetPrinterResolution answers (h, v), or its
// failure when error is not 0; ResetPrintingForTests puts 72 x 72 back.
void SetPrinterResolutionForTests(double hRes, double vRes, OSStatus error = noErr);

// Tests: forgets every session, printer state and place hook.
void ResetPrintingForTests();

}  // namespace platform::draw

namespace platform::sim {
// While held, sheet dialogs keep their answer until CompleteHeldPrintSheet
// calls the sheet-done procedure with it (false when none is held).
void HoldPrintSheets(bool hold);
bool CompleteHeldPrintSheet();
// Sessions alive now (tests check that nothing leaks).
SInt32 LivePrintObjects();
}  // namespace platform::sim

// The area, document and printing commands of the chart module: making and
// disposing hidden areas, resetting, opening, saving and copying documents,
// moving documents between areas, picture and BLOB fields and pictures,
// the area's callbacks, preferences, size and document access, printing,
// and the chart creation command.
//
// Every routine keeps the dispatcher's conventions (chart/area/ChartCommands.h):
// an area routine gets its area resolved and reads its own arguments from
// index 1; a module routine (6, 10, 11, 16) reads them from index 0 and
// validates the area references it is given itself. The answer is the
// command's 16-bit code, which becomes the calling process's last error.
//
// Picture results (command 9) cross in the host's result word, which is
// pointer-wide (the host hands the cell of a uintptr_t): ChartSetResultPicture
// writes the handle into it, never into a 32-bit cell. A picture argument's
// storage holds the value's handle.
//
// Documents that come from outside (a field, a picture, a file) are read
// into a new document beside the area's, which replaces it only when the
// read is complete: a damaged one leaves the area as it was.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

// Codes of this family beside the dispatcher's.
enum : SInt16 {
  kChartErrBadTable = 6,
  kChartErrBadField = 7,
  kChartErrNilPicture = 8,
  kChartErrPathTooLong = 53,
  kChartErrNotPictureField = 54,
};

// What commands 8 and 9 put into the picture.
enum : SInt16 {
  kChartContentPictureOnly = 1,  // the drawing of the objects alone
  kChartContentDataOnly = 2,     // an empty picture and the document data
};
// The object references of commands 8 and 9 beyond the dispatcher's: -2
// every object with the document settings; (9 only) -3 every object
// without any document data.
inline constexpr SInt32 kChartWholeDocumentRef = -2;
inline constexpr SInt32 kChartObjectsWithoutDataRef = -3;
// Command 107: the smallest side, 72 points in document units.
inline constexpr SInt32 kChartSmallestDocumentSide = 73728;

// Writes a picture handle (nil allowed) into the host's pointer-wide result
// word.
void ChartSetResultPicture(SInt32* result, Handle picture);
// The handle a picture argument holds (nil for none).
Handle ChartArgPicture(void** arguments, SInt16 index);

// The picture of commands 8 and 9: the objects `reference` names (-1 the
// document's, 0 the selection, positive one object, -2 the document with
// its settings, -3 (`allowBare`) the objects without data) drawn as a
// picture unless content is 2 (an empty picture then), followed unless
// content is 1 (or the reference is -3) by the embedded document of those
// objects (with the settings for -2 and, when the list is the whole
// document, its links), then the 6-byte trailer. 0 and *picture the
// caller's; otherwise the error with *picture nil and nothing left behind.
// *whole tells whether the list was the whole document.
[[nodiscard]] SInt16 ChartPictureWithDocument(ChartArea* area, SInt32 reference, SInt16 content,
                                              bool allowBare, const UInt8 trailer[6],
                                              PicHandle* picture, bool* whole);

// Command 6's copy, for every caller that copies one area's document into
// another (the reset of an area copies the default area's this way):
// `what` 1 the settings (the print record duplicated, the target keeping
// its own window state), 2 the objects (duplicated, with new ids in the
// target), 3 both. The target is marked changed, its view brought up to
// date and its visible bounds invalidated whatever `what` is. 0, 1 for
// another `what`, or the Memory Manager's error (the duplicates disposed).
[[nodiscard]] SInt16 ChartCopyAreaContents(ChartArea* source, ChartArea* target, SInt16 what);

// A table and field of commands 5 and 8: 6 for a table of 0 or less (or one
// the host does not have), 7 for a field of 0 or less (or one the table
// does not have), 54 for a field that is neither picture nor BLOB.
[[nodiscard]] SInt16 ChartCheckDocumentField(SInt16 table, SInt16 field);

// Command 2: string file name; int add. An empty name asks the open dialog
// (cancel 20); a chart document replaces the area's, another file type is
// imported as a picture object (17 for a type that is no picture; with add
// 0 the area is reset first).
SInt16 ChartCmdOpenDocument(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 3: string file name (in/out); string file type; int selection
// only. An empty name asks the save dialog (cancel 20) and gets the chosen
// file's full path back (53 past 255 characters).
SInt16 ChartCmdSaveDocument(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 4: the area reset to the default area's settings and objects.
SInt16 ChartCmdNewDocument(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 5: int table; int field. The document in the field of the
// table's current record replaces the area's (a plain picture becomes a
// picture object).
SInt16 ChartCmdLoadFromField(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 6 (module): area source; area target; int what (1 settings, 2
// objects, 3 both; another value copies nothing and answers 1). 1 when
// either reference names no open area.
SInt16 ChartCmdCopyArea(ChartAreaHandle defaultArea, SInt32* result, void** arguments);
// Command 7: picture. Nil (or shorter than 17 bytes): 8.
SInt16 ChartCmdLoadFromPicture(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 8: long object; int table; int field; int content.
SInt16 ChartCmdStoreInField(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 9: long object; the picture is the result (nil on failure).
SInt16 ChartCmdGetPicture(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 10 (module): a new hidden area; its reference is the result (0
// on failure: the memory error or 60).
SInt16 ChartCmdNewOffscreenArea(ChartAreaHandle defaultArea, SInt32* result, void** arguments);
// Command 11 (module): area (in/out). An area of command 10 is disposed and
// the argument set to 0; an open area of another kind is left alone (0); a
// reference that is not open gives 1.
SInt16 ChartCmdDisposeOffscreenArea(ChartAreaHandle defaultArea, SInt32* result, void** arguments);
// Command 12: int visible; real left, top, right, bottom out. visible 0: the
// page rectangle; otherwise the part of the document the view shows.
SInt16 ChartCmdGetDocumentRect(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 15: long mask.
SInt16 ChartCmdSetEventMask(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 16 (module): string method name (31 characters at most; empty
// switches the calls off).
SInt16 ChartCmdSetEventMethod(ChartAreaHandle defaultArea, SInt32* result, void** arguments);
// Command 17: the result is 1 << (eventCode - 1) for codes 1 to 32, else 0.
SInt16 ChartCmdGetLastEvent(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 18: string method name of the area's menu items.
SInt16 ChartCmdSetCommandMethod(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 25: int editing; int leave button mode.
SInt16 ChartCmdSetAreaFlags(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 56: int status window; int print dialog. 59 without a print
// record; 20 when the dialog is cancelled.
SInt16 ChartCmdPrint(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 57: int table; int status window; int print dialog. Table 0 asks
// the merge selection dialog (cancel 20); a table of 0 or less after it: 6.
SInt16 ChartCmdPrintMerge(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 104: int page order across, confirm type change, default type,
// ask to save out.
SInt16 ChartCmdGetPreferences(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 105: the same four in; a negative one leaves its setting, the
// type only 1-8 or 100-105; the document is marked changed.
SInt16 ChartCmdSetPreferences(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 106: real width, height out (the page, in points).
SInt16 ChartCmdGetDocumentSize(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 107: real width, height in points; sides outside 72 points to the
// largest extent change nothing and answer 0.
SInt16 ChartCmdSetDocumentSize(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 120: long which (0 save, else open); long value. Area -1 sets the
// module default that later areas inherit.
SInt16 ChartCmdSetDocumentAccess(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 121: long which; long value out (1 or 0).
SInt16 ChartCmdGetDocumentAccess(ChartAreaHandle area, SInt32* result, void** arguments);
// Command 500: int report errors. The creation command's code is the
// result; the command's own code is always 0.
SInt16 ChartCmdCreateChartDialog(ChartAreaHandle area, SInt32* result, void** arguments);

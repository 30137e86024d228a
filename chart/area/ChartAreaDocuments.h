// Where an area's document comes from and where it goes: the picture or
// BLOB field named after the area, the area's default chart (a file beside
// the database, or a document the host stores), documents opened from and
// saved to files, the question to save changes, the reset to a new
// document, and the module's File menu over all of them.
//
// A document read from anywhere is read beside the area's and replaces it
// only when complete (chart/area/ChartDocument.h); a read that fails leaves
// the area with an empty document when it was a reset or a file read, and
// as it was when it came from data. A save keeps the area's file and dirty
// flag when it fails.
//
// The routines the language commands use (2, 3, 5, 7) take a file
// specification or data and ask nothing; the File menu's items put their
// dialogs first (chart/area/ChartFiles.h). Code 20 is a cancelled dialog
// and is never reported.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

// The File menu's items (menu 2 of the module's menus).
enum : SInt16 {
  kChartFileNew = 1,
  kChartFileOpen = 2,
  kChartFileOpenPicture = 3,
  kChartFileSave = 4,
  kChartFileSaveAs = 5,
  kChartFileSaveAsPicture = 6,
  kChartFileSaveSelectionAsPicture = 7,
  kChartFileSaveAsDefault = 8,
  kChartFilePageSetup = 10,
  kChartFilePrint = 11,
  kChartFilePrintMerged = 12,
  kChartFileWindowMode = 14,
};
// Field types a document may live in.
inline constexpr SInt16 kChartDocumentPictureField = 3;
inline constexpr SInt16 kChartDocumentBlobField = 30;
// 'STR#' 14510 item 5: a document in data could not be read (^0 the error).
inline constexpr SInt16 kChartUnreadableDataItem = 5;

// The first document of a new area (reload false), or the document again
// on an update event whose `when` is 2 (reload true): the field of the
// form's table named after the area with "_" (picture or BLOB) of the
// current record, else the default chart, else (reload of a bound area)
// a new document. Sets `field` (0 when there is none).
void ChartAreaLoadInitialDocument(ChartAreaHandle area, bool reload);
// The area's default chart, from the host or the file as the area's flags
// say. 0 when one was loaded; a missing default is fnfErr (no alert).
OSErr ChartLoadDefaultDocument(ChartAreaHandle area);
// A document in data (a field's picture or BLOB, a picture argument):
// an embedded chart document replaces the area's; objects without a
// document (a clipping) are added with new ids at the view's origin; a
// plain picture becomes a picture object at (0, 0). A document that cannot
// be read is shown with the module's alert ('STR#' 14510 item 5) and the
// area keeps its document unless `resetOnFailure`. The data stays the
// caller's. Answers the reader's error (0 also for a plain picture).
OSErr ChartAreaLoadFromData(ChartAreaHandle area, bool resetOnFailure, Handle data);
// Reads a chart document into the area from `data` when given, else from
// the file: the area's document and file are given up first; on success
// the file is the area's (kept open when `keepOpen`, else closed), dirty
// 0, titles set when `setTitles`, the view and charts brought up to date.
// On a read error the area has a new empty document and no file. Answers
// the reader's or the File Manager's error.
OSErr ChartLoadDocumentFile(ChartAreaHandle area, bool setTitles, bool keepOpen, Handle data,
                            const FSSpec& spec);
// A file of another type than 'CTDC': unless `add`, the area is reset
// first; the openable picture type is read and placed as a picture object
// (the document marked changed), any other type answers 17.
OSErr ChartOpenFileByType(ChartAreaHandle area, OSType fileType, const FSSpec& spec, bool add);
// Writes the area as `fileType` to the file: 'CTDC' the document (the file
// becomes the area's, dirty 0, titles when `setTitles`); another type the
// objects (the selection when `selectionOnly`: 15 without one, 16 for an
// empty document, 17 for a type that is no picture) as a picture file.
OSErr ChartSaveToFile(ChartAreaHandle area, bool setTitles, bool selectionOnly, OSType fileType,
                      const FSSpec& spec);
// Asks the save dialog (proposing the document name) and saves there with
// titles: 20 when cancelled. *spec (may be nil) receives the chosen file.
OSErr ChartChooseSaveFile(ChartAreaHandle area, bool setTitles, FSSpec* spec);
// The File menu's "Save As": ChartChooseSaveFile with titles.
OSErr ChartSaveAsCommand(ChartAreaHandle area);
// Whether to go on with what would drop the document: asks "ct_SaveChanges"
// when the settings ask to save changes and the document is dirty (1 save,
// 2 cancel, else don't save). *cancelled tells a cancel (only when
// `cancelAllowed` does a cancelled save dialog count as one). When going on
// the area's file is closed.
bool ChartAskSaveChanges(ChartAreaHandle area, bool cancelAllowed, bool* cancelled);
// A new empty document: the file closed, the private window given up, the
// document set to the defaults and the default area's document copied in;
// replaced 1; title, view and menus brought up to date.
void ChartResetAreaDocument(ChartAreaHandle area);
// Saves the document as the area's default chart file (the area name, "_"
// and ".QCT" in the host's folder). An existing default is replaced only
// when alert 14531 is answered with its first button. Nothing without an
// area name. The error, reported with the module's alert.
OSErr ChartSaveDefaultToFile(ChartAreaHandle area);
// The same into the host's document store under 'Q706'/'CTDC'; the host's
// error (this host stores nothing: -1).
OSErr ChartSaveDefaultToHost(ChartAreaHandle area);
// Hands every object of the array (group members at any depth) whose link
// names a publication to the link service with the current area.
void ChartBindObjectLinks(ChartArea* area, Handle objects);
// One item of the File menu on the area; errors of items 2 to 7 other than
// 0 and 20 are reported with the module's alert. Page setup and the two
// print items run the printing dialogs (chart/area/ChartPrinting.h; the
// daemon cancels them: 20) and need the area's print record. Answers the
// item's code.
OSErr ChartFileMenuCommand(ChartAreaHandle area, SInt16 item);

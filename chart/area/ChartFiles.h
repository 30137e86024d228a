// The file side of an area's documents: the open and save dialogs for chart
// documents and pictures, creating or replacing a chart document file, the
// document file an area keeps open while it shows it, picture files, and the
// names a method gives for them.
//
// A chart document file is typed 'CTDC' with creator 'Q706' (in the
// file's Finder information) and named with ".QCT"; a file without Finder
// information is typed by its extension. A picture file holds 512 zero
// bytes and then the picture, as the drawing layer's picture documents do.
//
// Saves never leave half a file. The whole document is made in memory, then
// written beside its place, synced and put there in one step
// (FSpWriteFileReplacing), the area's own open file included: a failed
// write or sync leaves the file that was there, byte for byte, and reports
// the error. A save that answers 0 has its bytes and its folder entry on
// disk.
//
// The database's own files (structure, data, log, segments, as the printing
// layer knows them: PrintingPlaces().isProtectedFile) are never opened,
// written or replaced as documents: wrPermErr (-61).
//
// The dialogs are questions to the Responder (framework/system/
// NavFileDialogs.h): the daemon's policy cancels them, which answers false
// here and the silent code 20 to the File menu and the commands.
#pragma once

#include <string_view>

#include "chart/base/ChartGlobals.h"
#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

inline constexpr OSType kChartCreator = 0x51373036;      // 'Q706'
inline constexpr OSType kChartPictureType = 0x50494354;  // 'PICT'
inline constexpr Size kChartPictureFileHeaderSize = 512;
// A file type neither the reader nor the picture table takes.
inline constexpr OSErr kChartErrUnknownFileType = 17;

// The two picture file types of the globals (the openable one and entry 0
// of the save table) are set to 'PICT' by the module's start-up.
// 0 when the type is entry 0 of the picture save table, else -1.
SInt16 PictureTypeIndex(ChartArea* area, OSType fileType);
// 0 when the type is the openable picture type, else -1.
SInt16 IsOpenablePictureType(ChartArea* area, OSType fileType);

// The dialogs. True when the Responder chose a file: *spec names it and
// *fileType is its type (open: the file's own, by ChartGetFileType; save:
// 'CTDC' or 'PICT'). False, outputs untouched, when cancelled. The save
// dialogs propose the area's document name (docName; the untitled name when
// it has none); the chosen file is not made.
bool ChooseChartDocumentToOpen(ChartArea* area, OSType* fileType, FSSpec* spec);
bool ChoosePictureToOpen(ChartArea* area, OSType* fileType, FSSpec* spec);
bool ChooseChartDocumentToSave(ChartArea* area, OSType* fileType, FSSpec* spec);
bool ChoosePictureToSave(ChartArea* area, OSType* fileType, FSSpec* spec);

// The type of an existing file: its Finder type, else by its extension
// (".QCT" 'CTDC', ".PICT"/".PCT" 'PICT'), else 0. fnfErr when missing.
[[nodiscard]] OSErr ChartGetFileType(const FSSpec& spec, OSType* fileType);
// Whether the file exists.
bool ChartFileExists(ChartArea* area, const FSSpec& spec);
// wrPermErr when the specification names one of the open database's own
// files, else noErr (the file need not exist).
[[nodiscard]] OSErr ChartCheckDocumentPlace(const FSSpec& spec);
// A method's file name as a specification: the language's path resolver
// (a bare name lies in the database's folder), then ChartCheckDocumentPlace.
// fnfErr for a missing file when `mustExist`, otherwise a missing file is
// no error; bdNamErr for a name no path can be made of; wrPermErr for the
// database's own files.
[[nodiscard]] OSErr ChartResolveDocumentName(std::string_view name, bool mustExist, FSSpec* spec);
// Whether the specification names the file the area has open (same file
// whatever path names it).
bool ChartIsAreaDocumentFile(ChartArea* area, const FSSpec& spec);

// Closes the file of the reference cell and sets it to 0; an empty cell is
// no error. The close's error otherwise.
OSErr CloseChartFile(ChartArea* area, SInt16* fileRef);
// Opens a chart document file for an area to keep: read-write when that can
// be had, else read-only. *fileRef the reference, 0 on error.
[[nodiscard]] OSErr OpenChartDocumentFile(const FSSpec& spec, SInt16* fileRef);

// Writes the whole document of the area to the file, beside it and put in
// place in one step, typed 'CTDC'/'Q706', then opened for the area to keep:
// *fileRef the new reference, which the caller records as the area's
// document (closing the former one when another). Over the area's own file
// the area's reference is given up for the replacing; after a failure the
// area has the old file open again. Every error comes back as it came, with
// *fileRef 0, the file that was there left as it was.
[[nodiscard]] OSErr SaveChartDocumentAs(ChartArea* area, const FSSpec& spec, SInt16* fileRef);
// Writes the objects (an object array: the document's, the selection's) as
// a picture file of the save table's type `typeIndex`: 512 zero bytes, then
// the picture. 17 for an index outside the table, 8 when no picture could
// be made; written beside and put in place in one step as above.
[[nodiscard]] OSErr WritePictureFile(ChartArea* area, SInt16 typeIndex, const FSSpec& spec,
                                     Handle objects);
// The picture of a picture file: the bytes after the first 512 into a new
// handle the caller owns. A file of 512 bytes or fewer is no picture: noErr
// with *picture nil. File and memory errors as they come, *picture nil.
[[nodiscard]] OSErr ReadPictureFile(ChartArea* area, const FSSpec& spec, Handle* picture);

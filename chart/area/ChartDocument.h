// Chart documents: the persistent form of one area's content (its settings
// block, its print record, its tree of drawing objects with their charts
// and its linked records), docs/formats/chart-document.md byte by byte.
//
// The same stream is a ".QCT" file ('CTDC'), a memory block handed to the
// host, or an embedded block behind a 64-byte header appended to other
// data (a picture, the clipboard). Writers write big-endian. Readers take a
// document of either byte order, decided once from the tag; while a
// reversed document is read ChartDocumentSwapped is set, so the chart
// types swap their saved options too.
//
// Everything the stream states (counts, lengths, sizes) is checked against
// the bytes that remain before anything is allocated or copied, in 64-bit
// arithmetic. A read builds a new document beside the area's and puts it
// in place only when complete: after a failure the area keeps what it had.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartLinks.h"
#include "platform/MacTypes.h"

inline constexpr OSType kChartDocumentTag = 0x43544443;  // 'CTDC'
inline constexpr SInt32 kChartDocumentVersion = 9;
inline constexpr SInt32 kChartDocumentOldestVersion = 7;
inline constexpr Size kChartSettingsSize = 762;
inline constexpr Size kChartPrintRecordSize = 120;
inline constexpr Size kChartEmbeddedHeaderSize = 64;

// Result codes of the reader and writer, beside the Memory and File
// Managers' own.
inline constexpr OSErr kChartDocBadTag = 17;       // not a chart document, or a block that lies
inline constexpr OSErr kChartDocTooOld = 18;       // version below 7
inline constexpr OSErr kChartDocTooNew = 19;       // version above 9
inline constexpr OSErr kChartDocEmptyRead = 1000;  // a read of 0 or fewer bytes
inline constexpr OSErr kChartDocPastEnd = 1001;    // a read past the memory block's end
inline constexpr OSErr kChartDocEmptyWrite = 1002;
inline constexpr OSErr kChartDocMissingObject = -36;  // a link names no object

// One publication of the chain from ChartArea::links
// (chart/editor/ChartLinks.h): its objects belong to the document's object
// array, not to the publication.
using ChartDocumentLink = ChartPublication;
inline constexpr Size kChartLinkEntryHeadSize = 36;  // data kind and name as stored
SInt16 ChartLinkObjectCount(Handle link);
Handle ChartLinkObjectAt(Handle link, SInt16 index);  // 0-based; nil outside
[[nodiscard]] OSErr NewChartDocumentLink(OSType dataKind, ConstStr255Param name, SInt16 count,
                                         Handle* out);
void SetChartLinkObject(Handle link, SInt16 index, Handle object);
// Frees the chain (not the objects it names) and sets *chain nil.
void DisposeChartDocumentLinks(Handle* chain);
// Frees the area's document: print record, objects, links, zoom history.
void DisposeChartDocument(ChartArea* area);

// --- areacmds: the page in the settings block ---
// The printable page and the document bounds (offsets 61 to 81 of the
// settings block) into the area's own fields, where printing, the view and
// the size commands read them; a block without them (zeros, or bounds that
// are no rectangle) leaves the area's. Every reader that installs a read
// block calls it; the writer puts the area's values into the block.
void ChartTakePageFromSettings(ChartArea* area);
// --- end areacmds ---

// The two primitives every field passes through; the error is sticky (the
// first one stays and nothing more is read or written).
OSErr ChartReadBytes(ChartArea* area, SInt32 count, void* destination);
OSErr ChartWriteBytes(ChartArea* area, SInt32 count, const void* source);
// The stream's sticky errors; Set... keeps the first one.
OSErr ChartReadError(ChartArea* area);
OSErr ChartWriteError(ChartArea* area);
void ChartSetReadError(ChartArea* area, OSErr err);
void ChartSetWriteError(ChartArea* area, OSErr err);
// Bytes left to read in the open stream (0 without one).
SInt64 ChartReadRemaining(ChartArea* area);
// Whether the stream being read is byte-reversed.
bool ChartReadingSwapped(ChartArea* area);
// Numbers of the stream in its own order (converted when reversed).
SInt16 ChartReadInt16(ChartArea* area);
SInt32 ChartReadInt32(ChartArea* area);
void ChartWriteInt16(ChartArea* area, SInt16 value);
void ChartWriteInt32(ChartArea* area, SInt32 value);
// A blob: int32 length (-1: no handle) and the bytes. *out nil for -1, an
// empty handle for 0.
OSErr ChartReadBlob(ChartArea* area, Handle* out);
void ChartWriteBlob(ChartArea* area, Handle h);
// The version of the document being read (7 to 9).
SInt32 ChartReadVersion(ChartArea* area);

// The whole document: from the file (fileRef, at its current position)
// when source is nil, else from the block's offset 0; to the file from
// offset 0 (then cut at the end and flushed) or into target, which then
// holds exactly the document's bytes.
OSErr ReadChartDocument(ChartArea* area, Handle source, SInt16 fileRef);
OSErr WriteChartDocument(ChartArea* area, Handle target, SInt16 fileRef);

// Embedded blocks. Read: the first tag of either order anywhere in the
// holder; *targetArea (in-out, may be nil) receives settings, print record,
// objects and links and comes back nil when the block has no settings;
// *objects the array read (nil when none). No tag: 0 and both nil.
OSErr ReadEmbeddedChartDocument(ChartArea* area, Handle holder, ChartArea** targetArea,
                                Handle* objects);
// Removes the block from the holder when it lies above offset 0 and its
// stated length fits inside the holder.
void StripEmbeddedChartDocument(ChartArea* area, Handle holder);
// Appends header and sections (whole: settings, and links when objects is
// the area's own array); on failure the holder keeps its former size.
OSErr AppendEmbeddedChartDocument(ChartArea* area, bool whole, Handle objects, Handle holder);

// QUICK REPORT of a stored report document: the named file is read into a
// report document record, an offscreen report area for the table takes the
// document, and the report is computed to the document's output without
// the print dialog, whatever the document asks; the area is deleted
// afterwards. Nothing opens an editor.
#pragma once

#include "framework/core/VString.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace quickreport {

// The record: 834 bytes; bytes 0 to 3 hold "FAKE" when it carries a
// document file, bytes 606 to 609 the handle of the file's bytes.
constexpr Size kReportDocumentRecordSize = 834;
constexpr SInt32 kReportDocumentHandleOffset = 606;
// The file type of the older report format, which is never run.
constexpr OSType kOlderReportFileType = 'REPT';
// The runtime error message shown for a file that cannot be read.
constexpr SInt16 kReportFileErrorMessage = 69;

// Fills the record from the named document (a bare name in the database's
// folder). False for an empty name, a five-character name starting with
// the byte 1, a missing file (silently), another file error (message 69
// with the code and the name) and a handle that cannot be had. A file of
// the older type answers true with nothing read and no marker.
bool OpenReportDocumentFile(ConstStr255Param name, Handle record);
// A new record filled by OpenReportDocumentFile in *out; false (and *out
// null) without memory or when the file gives false.
bool LoadReportDocumentRecord(ConstStr255Param name, SInt16 table, Handle* out);
// Runs a record that carries a document file (others are left alone):
// area, load, run without the print dialog, area deleted; the file's
// handle and the record are released and *record becomes null in every
// case. Answers whether a report ran.
bool RunReportDocumentRecord(SInt16 table, Handle* record);
// The report command's run: load the record, run it. OK becomes 1 when a
// report ran.
void RunQuickReport(SInt16 table, const VString& documentName);

}  // namespace quickreport

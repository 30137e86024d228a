// The quick report document file: a 4-byte prefix (QuickReportFileHeader)
// and an IFF 85 FORM 'REPT' written and read through CIFF_File, in a file
// on disk or in a BLOB; files of versions 0 and 1 (fixed records,
// QROldDocument.h) are read and converted, never written. The layout, byte
// by byte, is docs/formats/quick-report-document.md. CQR_Document::Save and
// Load are the entry points; this header holds the reader class and what
// tests and the fuzz target share with them.
//
// Documents are outside input (files, and BLOBs from methods): every count
// and length is checked against its chunk or the stream before anything is
// allocated for it, groups nest at most kQRMaxGroupDepth deep, and what a
// reading leaves is made consistent (every sort entry names a column once,
// at most kQRMaxSortEntries of them; every column has one break line per
// sort entry plus the grand total) before anyone uses it.
#pragma once

#include "forms/layout/CIFF_File.h"
#include "platform/MacTypes.h"

class VStream;

namespace quickreport {

class CQR_Document;

// The document's file type, and the name extension ('.q7qr') that types a
// file written without Finder information (a method's BLOB TO DOCUMENT).
constexpr OSType kQRDocumentFileType = 'Q7SE';
constexpr OSType kQRDocumentExtension = 'Q7QR';
// Registers the type with the framework's file-type map (once; later calls
// do nothing).
void RegisterQuickReportFileType();

// Sort levels a document keeps: the older form's room, and more than any
// report needs.
constexpr SInt32 kQRMaxSortEntries = 20;

// A 'REPT' inside 'Col ' inside 'Brek' is three deep; deeper nesting is
// damage (-9) rather than a reason to recurse further.
constexpr SInt32 kQRMaxGroupDepth = 8;

// Reads one document: every FORM group goes to CQR_Document::ReadGroup;
// LIST and CAT groups keep the base behaviour (skipped).
class CQR_DocumentIFFReader : public forms::CIFF_File {
 public:
  // Neither is owned; both outlive the reader.
  CQR_DocumentIFFReader(VStream* stream, CQR_Document* document);

 protected:
  SInt32 GetForm(forms::IFFGroupContext* context) override;

 private:
  CQR_Document* document_;
  SInt32 depth_ = 0;
};

// What Save writes after opening the stream and before closing it: the
// prefix at the stream's position, then FORM 'REPT'. swapped writes the IFF
// part least significant byte first, as the other byte order's program did
// (tests and the fuzz seeds); the program always writes big-endian.
SInt32 WriteQuickReportDocument(CQR_Document& document, VStream& stream, bool swapped);

}  // namespace quickreport

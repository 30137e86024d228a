// Label documents: the page layout of a sheet of labels (label size, rows
// and columns, margins, gaps, fill order, copies, an optional method and
// form) and the elements drawn on every label (texts, shapes, pictures and
// blocks of record fields), held once for the whole program, and the two
// stored forms they are loaded from (docs/formats/label-documents.md):
//
// - a 986-byte label settings record (or the older 978-byte one), the same
//   bytes a table keeps as its own label settings (TableState::labelSettings);
// - an IFF 85 FORM 'ETIQ' in either byte order.
//
// The program only reads label files; tools/labels writes them for tests and
// samples. Label files are outside input: every count and size is checked
// against the bytes before anything is allocated, a count the file does not
// hold ends the reading with what was read, and field references to tables
// or fields the structure lacks give empty names ("?"), never a read
// outside the structure.
//
// The document and its elements live in handles, so running out of memory
// shows as it does everywhere else (MemError, the allocation fault hook of
// platform/Memory.h). Everything runs on the main thread in cooperative
// processes; nothing here yields.
#pragma once

#include "framework/system/PrintRecords.h"
#include "platform/MacTypes.h"

namespace forms {
struct IFFFile;
struct IFFGroupContext;
}  // namespace forms

namespace reports {

// ---- The label settings record (big-endian bytes, as stored) ----

// The file type of label files ("user.q7.FinderInfo").
inline constexpr OSType kLabelFileType = 'Q7ET';

inline constexpr Size kLabelSettingsSize = 986;
inline constexpr Size kOlderLabelSettingsSize = 978;
inline constexpr SInt16 kLabelSettingsMaxLines = 20;
inline constexpr SInt16 kLabelSettingsMaxFields = 10;
inline constexpr Size kLabelSettingsLineSize = 42;

// Offsets inside a LabelSettingsRecord.
enum : Size {
  kLsUsedLines = 0,      // int16, 0..20
  kLsPageSetupFlag = 2,  // byte: 1 = the record's print record is loaded too
  kLsKeptWord = 4,       // int16
  kLsPrintRecord = 6,    // 120-byte classic print record
  kLsLeftMargin = 126,
  kLsRightMargin = 128,
  kLsBottomMargin = 130,
  kLsTopMargin = 132,
  kLsRows = 134,
  kLsColumns = 136,
  kLsLines = 138,  // 20 lines of 42 bytes: count, 10 field numbers, 10 table numbers
  kLsFontNumber = 978,
  kLsFontSize = 980,
  kLsFontStyle = 982,
  kLsCopies = 984,
};

// A table's label settings: kLabelSettingsSize bytes in their stored order.
struct LabelSettingsRecord {
  UInt8 bytes[kLabelSettingsSize];
};

// Fills `record` with the defaults of a new record (0 lines, page setup 1,
// kept word -1, rows 7, columns 3, font 1 size 9 plain, 1 copy) and the
// current print settings' classic record (zeros when there are none).
void InitLabelSettingsRecord(LabelSettingsRecord* record);

// ---- The label document ----

inline constexpr SInt16 kLabelMaxElements = 499;
inline constexpr SInt16 kLabelTemplateLoadedKind = -9999;
inline constexpr SInt32 kLabelSettingsInvalid = -9999;  // LoadLabelDocumentFromHandle

enum LabelElementKind : SInt16 {
  kLabelText = 1,
  kLabelRectangle = 2,
  kLabelRoundRect = 3,
  kLabelOval = 4,
  kLabelLine = 5,
  kLabelPicture = 6,
  kLabelFieldBlock = 7,
};

// One element (host-order values; handles owned by the element).
struct LabelElement {
  UInt8 selected;
  UInt8 editorMark;
  Rect bounds;
  Pattern framePattern;
  Pattern fillPattern;
  UInt8 textStyle;
  SInt16 textLength;
  Handle text;  // kinds 1 and 7
  unsigned char displayFormat[42];
  unsigned char fontName[42];
  SInt16 fontNumber;
  SInt16 frameThickness;
  SInt16 frameColor;
  SInt16 frameBackColor;
  SInt16 keptWord;
  SInt16 textSize;
  SInt16 justification;  // or a line's direction (kind 5)
  SInt16 kind;
  SInt16 fillColor;
  SInt16 fillBackColor;
  SInt16 fieldType;
  SInt16 referenceCount;
  Handle references;  // referenceCount pairs (table, field) of host-order int16
  Handle pictureData;
  SInt32 keptWords[4];
};

// The program-wide document (host-order values). Element i (1..elementCount)
// is elementsOf(i); element 0 is the template.
struct LabelDocument {
  Rect reservedRects[2];
  Rect paperRect;
  Rect pageRect;
  Rect reservedRect;
  Rect labelFrame;
  Rect viewArea;
  double scales[2];
  UInt8 stateBytes[3];
  Handle picture;
  UInt8 flagBytes[2];
  UInt8 columnsFirst;
  UInt8 methodPerLabel;
  SInt16 stateWords[3];
  SInt16 labelWidth;
  SInt16 labelHeight;
  SInt16 firstLabel;
  SInt16 rows;
  SInt16 columns;
  SInt16 topMargin;
  SInt16 bottomMargin;
  SInt16 leftMargin;
  SInt16 rightMargin;
  UInt16 horizontalGap;
  UInt16 verticalGap;
  SInt16 copies;
  SInt16 labelForm;
  unsigned char names[2][42];
  unsigned char labelMethod[42];
  PrintRecord printSettings;  // owned, or null
  Handle fileData;            // the raw file while it is loaded
  SInt32 keptLongs[3];
  SInt32 keptLong;
  unsigned char documentText[256];
  SInt16 elementCount;
  Handle elements;  // elementCount + 1 LabelElement records
};

// The program-wide document, or null before NewLabelDocument made it.
LabelDocument* CurrentLabelDocument();
// Element `index` (0 the template) of the current document; null outside
// 0..elementCount or without a document.
LabelElement* LabelDocumentElement(SInt16 index);
// Tests and the program's end: releases the document and all it holds.
void DisposeLabelDocument();

// Creates the program-wide document with the defaults of a new one (one
// template element, a copy of the current print settings with their paper
// and page rectangles and margins). A document already there is replaced.
// False with LastFileError memFullErr (-108) when memory runs out; there is
// no document then.
[[nodiscard]] bool NewLabelDocument();

// Loads a label file. `name` is a length-prefixed name followed by the
// caller's loaded byte (name + 1 + name[0]), set to 1 when a file was
// loaded. A bare name is looked for in the database's folder, a colon path
// used as it stands. ":::" and a file that cannot be found or opened load
// nothing and answer true; an empty name, a read error (an IFF file's shows
// runtime error message 71) and an IFF file that cannot be read (the alert
// sound) answer false. `table` is the table being printed: a settings file
// replaces its LabelSettingsRecord.
[[nodiscard]] bool LoadLabelFile(unsigned char* name, SInt16 table);

// Reads a whole IFF label file into the document: the handle's size, or
// kLabelSettingsInvalid when the file was read but its print settings had
// to be replaced (the current ones are kept), or -1 when it could not be
// read. The template element's kind is kLabelTemplateLoadedKind afterwards.
SInt32 LoadLabelDocumentFromHandle(Handle file);
// Reads an IFF stream into the document: 0 or an IFF result code.
SInt32 ParseLabelDocument(forms::IFFFile* file);
// The FORM handler: reads a FORM 'ETIQ', passes over others (0).
SInt32 ReadLabelDocument(forms::IFFGroupContext* context);

// Rebuilds the document from a settings record (its print record, rows,
// columns, copies and text lines as field blocks).
void ConvertLabelSettings(const LabelSettingsRecord& record);

// Makes a field block element at `where` (extend 0) or appends the
// reference (table, field) to element `extend`; answers the element's
// index, 0 when the element limit or memory is reached (the alert sound).
// `text` (may be null) receives a copy of the element's new caption.
SInt16 AddLabelFieldElement(Handle text, SInt16 extend, Point where, SInt16 table, SInt16 field,
                            SInt16 fieldType);

// The caption of element `element`'s references, or, for element 0, of the
// one reference (table, field): "[Table]Field" pieces joined by "+", or by
// a return before a reference whose field number is negative. A new handle
// the caller disposes of (null when memory is short); *length its size.
Handle BuildFieldReferenceText(SInt16 element, SInt16 table, SInt16 field, SInt32* length);
// Appends one reference's caption (its separator first unless `text` is
// empty) to `text`, cut to 255 characters; `registered` takes the names of
// the table's display registration when it has a field list.
void AppendFieldReferenceName(SInt16 table, SInt16 field, Handle text, bool registered);

}  // namespace reports

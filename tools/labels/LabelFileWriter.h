// The writer of label files for tests and samples: label settings records of
// either size and IFF FORM 'ETIQ' files of versions 65 and 67 in either byte
// order, laid out as docs/formats/label-documents.md gives them. The
// program itself never writes label files; reports/printing/LabelDocuments.h
// reads them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/MacTypes.h"
#include "reports/printing/LabelDocuments.h"

namespace tools::labels {

// One element of an 'ETIQ' file. References are (table, field) pairs; a
// negative field number starts a new line before that field.
struct LabelFileElement {
  SInt16 kind = 1;  // 1 text .. 7 field block
  Rect bounds{0, 0, 20, 100};
  std::string text;  // kinds 1 and 7
  std::vector<std::pair<SInt16, SInt16>> references;
  std::vector<UInt8> picture;  // kind 6: a whole picture
  std::string displayFormat;
  std::string fontName = "Geneva";
  SInt16 fontNumber = 3;
  SInt16 textSize = 10;
  UInt8 textStyle = 0;
  SInt16 justification = 0;
  SInt16 frameThickness = 0;
  SInt16 frameColor = 0;
  SInt16 frameBackColor = -1;
  SInt16 fillColor = 0;
  SInt16 fillBackColor = -1;
  UInt8 framePattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  UInt8 fillPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// The header ('Bloc') of an 'ETIQ' file.
struct LabelFileLayout {
  SInt16 version = 65;  // 65 or 67
  Rect paperRect{0, 0, 792, 612};
  Rect pageRect{18, 18, 774, 594};
  Rect labelFrame{0, 0, 0, 0};
  bool columnsFirst = false;
  bool methodPerLabel = false;
  SInt16 labelWidth = 192;
  SInt16 labelHeight = 108;
  SInt16 firstLabel = 1;
  SInt16 rows = 7;
  SInt16 columns = 3;
  SInt16 topMargin = 18, bottomMargin = 18, leftMargin = 18, rightMargin = 18;
  UInt16 horizontalGap = 0, verticalGap = 0;
  SInt16 copies = 1;
  SInt16 labelForm = -1;
  std::string labelMethod;
  std::vector<UInt8> classicPrintRecord;  // 120 bytes for a 'PRNT', else none
};

// An 'ETIQ' file; `otherOrder` writes it least significant byte first
// (top id 'MROF').
std::vector<UInt8> WriteLabelIffFile(const LabelFileLayout& layout,
                                     const std::vector<LabelFileElement>& elements,
                                     bool otherOrder = false);

// One used line of a settings record: its (table, field) pairs, at most 10.
using LabelSettingsLine = std::vector<std::pair<SInt16, SInt16>>;

struct LabelSettingsContent {
  std::vector<LabelSettingsLine> lines;   // at most 20
  bool pageSetup = false;                 // the record's print record is loaded too
  std::vector<UInt8> classicPrintRecord;  // 120 bytes, else zeros
  SInt16 rows = 7;
  SInt16 columns = 3;
  SInt16 fontNumber = 1;
  SInt16 fontSize = 9;
  UInt8 fontStyle = 0;
  SInt16 copies = 1;
};

// A settings record of 986 bytes, or of the older 978 (whose font and
// copies are then not stored).
std::vector<UInt8> WriteLabelSettingsFile(const LabelSettingsContent& content, bool older = false);

// The file type of label files in "user.q7.FinderInfo".
using reports::kLabelFileType;

// Writes `bytes` as the label file at `colonPath` (replacing a file of that
// name), typed kLabelFileType with the program's creator. An error of the
// file calls.
[[nodiscard]] OSErr SaveLabelFile(std::string_view colonPath, const std::vector<UInt8>& bytes);

}  // namespace tools::labels

// FxTEXT_IE: fixed-length text (format 1). Every value fills its column's
// width with pad bytes (alpha and text values left-aligned, numbers, dates,
// times and booleans right-aligned); records end with the record delimiter
// and the field delimiter is normally empty. The probe accepts a document
// whose second line and the hundred lines after it have one length and hold
// no byte below 32; the length of the second line is the record length.
// A value read loses the pad bytes its kind's alignment put beside it.
#pragma once

#include "importexport/formats/TextIE.h"

class IE_Field;

class FxTEXT_IE : public TEXT_IE {
 public:
  FxTEXT_IE(IE_Settings* owner, SInt32 size);

  SInt16 BeginRead() override;
  SInt16 ReadRecord() override;
  SInt16 ReadStructure() override;
  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;

  // Lines measured by the probe after the first two.
  static constexpr SInt32 kProbeLines = 100;
  // Longest first or second line the probe measures.
  static constexpr SInt32 kProbeLineLimit = 1024;
  // Width of the line-number column.
  static constexpr SInt32 kLineNumberWidth = 8;

  SInt32 recordLength = 0;

 private:
  // Writes count copies of the pad byte, raw.
  void WritePad(UInt8 pad, SInt32 n);
  // The offset of a read value's first byte once the pads of its kind are
  // dropped (trailing alpha pads, leading number or date pads); *length
  // becomes the length of what is left.
  SInt32 UnpaddedValue(const IE_Field* column, const UInt8* bytes, SInt32* length) const;
};

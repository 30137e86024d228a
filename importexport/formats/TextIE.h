// TEXT_IE: delimited text (format 0). Values are separated by the settings'
// field delimiter and records ended by their record delimiter; the document
// may begin with header lines, the last of which can hold the column titles.
// The reader accepts every document (BeginRead only detects CR LF line
// ends), so it is the last candidate of every reader choice.
//
// Reading keeps the total negative (at least, or an estimate from the
// document's size) until the end of the document makes it exact; it never
// drops below the records read plus one while the document goes on, so the
// import loop, which runs while its position is below the total, always
// reaches the next chunk.
#pragma once

#include "importexport/IE.h"

class IE_Field;

class TEXT_IE : public IE {
 public:
  TEXT_IE(IE_Settings* owner, SInt32 size);

  SInt16 SkipRecord() override;
  SInt16 ReadRecord() override;
  SInt16 ReadStructure() override;
  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;
  SInt16 EndWrite() override;

  // Columns at most made from a document's titles or first record.
  static constexpr SInt32 kMaxColumns = 511;
  // A value holds at most this many bytes; the rest is read as the next value.
  static constexpr SInt32 kMaxValueLength = 32767;

 protected:
  // After a record was counted while the document goes on: a positive
  // total stays; otherwise it becomes minus the estimate from the source
  // size and the bytes per record so far, and at least count + 1.
  void UpdateTotalAfterRecord();
  // Skips the header lines before `firstLine`, leaving the title line (the
  // last header line, or line 1) unread when titles is set; false at the end.
  bool SkipHeaderLines(bool titles);
  // The next import column after `column` (the first when column is null).
  IE_Field* NextImportColumn(IE_Field* column) const;
  // The last import column, or null.
  IE_Field* LastImportColumn() const;
  // The chunk element of record `count`, or -1 when it lies outside the
  // columns' arrays.
  SInt32 ElementOfCount() const;
  void WriteFieldDelimiter();
  void WriteRecordDelimiter();
  // A value text, or the column's text handle when it gives one.
  void WriteColumnText(const IE_Field* column, SInt32 indexInChunk);

 protected:
  // One value as read: a short text, or a handle for a value of 255 bytes
  // and more (owned here until a column takes it).
  struct ReadText {
    Str255 text = {0};
    Handle handle = nullptr;
    SInt32 length = 0;
    ReadText() = default;
    ReadText(const ReadText&) = delete;
    ReadText& operator=(const ReadText&) = delete;
    ~ReadText() { Clear(); }
    void Clear();
  };
  // Reads one value (ReadToken, 255 bytes, field and record delimiter). A
  // value that reaches 255 bytes is measured (32,767 bytes at most) and,
  // with keep, read again whole into a handle. False at the end.
  bool ReadValue(bool keep, ReadText* value, SInt16* outEnding);
  // Gives the value to element `element` of the column; nothing when the
  // column is null or the element is -1.
  void StoreValue(IE_Field* column, SInt32 element, ReadText* value);
  // Whether one more byte can be read (the position is kept).
  bool ByteFollows();
  // ReadRecord (store) and SkipRecord share one reading so that both count
  // the same records.
  SInt16 ReadOrSkipRecord(bool store);
  // Steps over the rest of a value that reached 255 bytes; false at the end.
  bool SkipLongValueRest(SInt32 limit, SInt16* outEnding);
};

// Registers the delimited and fixed-length text makers with their probe
// places.
void RegisterTextFormats();

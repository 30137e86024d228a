/*
 * Splits a document into values at the field and record delimiters and hands them to the import
 * columns, and writes export columns with the same delimiters. ReadStructure comes first in an
 * import: it makes the columns, guesses their kinds from the first data record, sets the data
 * start and leaves the stream at 0, so the caller must move to the data start before reading.
 * ReadRecord and SkipRecord share one path that advances the count. The total is a negative
 * estimate until the end is met, then the exact count. It also registers both text formats.
 */
#include "importexport/formats/TextIE.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/system/NumberText.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/FixedTextIE.h"
#include "platform/Memory.h"
#include "shell/InitApplication.h"

namespace {

// The longest first record measured before the document is given up as
// having no record delimiter at all.
constexpr SInt32 kFirstRecordLimit = 2147483647;
// Bytes of a value ReadToken keeps; longer values take the long-value path.
constexpr SInt32 kShortValue = 255;
// Message kind of a first record that never ends.
constexpr SInt16 kNoRecordDelimiterMessage = 15;
// STR# 440 item 9: the title of the line-number column.
constexpr SInt16 kProgressList = 440;
constexpr SInt16 kLineNumberTitleItem = 9;

const UInt8 kNoDelimiter[4] = {0, 0, 0, 0};

IE* MakeTextIE(IE_Settings* settings, SInt32 size) { return new TEXT_IE(settings, size); }
IE* MakeFixedTextIE(IE_Settings* settings, SInt32 size) { return new FxTEXT_IE(settings, size); }

}  // namespace

TEXT_IE::TEXT_IE(IE_Settings* owner, SInt32 size) : IE(owner, size) {}

// A null column asks for the first one, so a walk can start from null. Stepping on from the last
// column gives null.
IE_Field* TEXT_IE::NextImportColumn(IE_Field* column) const {
  if (column != nullptr) return column->next;
  return settings != nullptr ? settings->importColumns : nullptr;
}

// Gives the place after which AddImportColumn appends, or null while the list is empty.
IE_Field* TEXT_IE::LastImportColumn() const {
  IE_Field* last = NextImportColumn(nullptr);
  while (last != nullptr && last->next != nullptr) last = last->next;
  return last;
}

// The place of the next record in the columns' arrays: with chunk start 200 and count 204 it is
// element 4. Without a chunk, or outside the arrays, it is -1, which StoreValue takes as "store
// nothing".
SInt32 TEXT_IE::ElementOfCount() const {
  if (chunkStart == kIENoChunk) return -1;
  const SInt64 element = SInt64(count) - chunkStart;
  return element >= 0 && element < kIEColumnArraySize ? SInt32(element) : -1;
}

// Refines the estimate from the average record size so far. With 10 records in 500 bytes and 2,000
// bytes of data the average is 50, so the total becomes -40. It is kept at count + 1 or more, so
// an open total stays ahead of the records read. A positive total is exact and isn't touched.
void TEXT_IE::UpdateTotalAfterRecord() {
  if (total > 0) return;
  SInt64 estimate = SInt64(count) + 1;
  const SInt64 bytesPerRecord = count > 0 ? (SInt64(inputStream->GetPos()) - dataStart) / count : 0;
  if (bytesPerRecord > 0)
    estimate = std::max(estimate, (SInt64(sourceSize) - dataStart) / bytesPerRecord);
  total = -SInt32(std::min<SInt64>(estimate, kFirstRecordLimit));
}

bool TEXT_IE::SkipHeaderLines(bool titles) {
  const SInt32 headerLines = std::max<SInt32>(settings->firstLine, 1) - 1;
  // With titles the last header line (line 1 when there is none) is read.
  const SInt32 skipped = titles ? std::max<SInt32>(headerLines, 1) - 1 : headerLines;
  for (SInt32 line = 0; line < skipped; ++line) {
    SInt32 length = 0;
    if (!SkipLine(&length, kFirstRecordLimit)) return false;
  }
  return true;
}

// Disposes of a handle the value still owns. StoreValue clears the pointer when a column takes the
// handle, so it isn't disposed of twice.
void TEXT_IE::ReadText::Clear() {
  if (handle != nullptr) DisposeHandle(handle);
  handle = nullptr;
  text[0] = 0;
  length = 0;
}

// Moves past what is left of a value after its first 255 bytes. Only the way it ended matters to
// the caller, which needs to know whether the record goes on.
bool TEXT_IE::SkipLongValueRest(SInt32 limit, SInt16* outEnding) {
  SInt32 start = 0, length = 0;
  return MeasureToken(&start, &length, outEnding, limit, settings->fieldDelimiter,
                      settings->recordDelimiter);
}

// Reads one value and its delimiter. Up to 255 bytes stay in text; a longer value goes to a
// handle, and only when keep is set, so skipped records and surplus values cost no memory. The
// length is set in either case, because the caller uses it to tell an empty value from a long one
// that was dropped.
bool TEXT_IE::ReadValue(bool keep, ReadText* value, SInt16* outEnding) {
  value->Clear();
  const SInt32 valueStart = inputStream->GetPos();
  SInt32 length = 0;
  const bool more = ReadToken(value->text + 1, &length, outEnding, kShortValue,
                              settings->fieldDelimiter, settings->recordDelimiter);
  value->length = length;
  if (!(more && *outEnding == kIEEndedOnMax)) {
    value->text[0] = UInt8(std::min<SInt32>(length, kShortValue));
    return more;
  }
  // The value reached 255 bytes: measure the rest, then read it again whole.
  SInt32 restStart = 0, rest = 0;
  // For a value of 300 bytes, ReadToken stops at 255 and this measures the other 45, so a handle
  // of 300 bytes can be made before the value is read again from its start.
  const bool moreAfter = MeasureToken(&restStart, &rest, outEnding, kMaxValueLength - kShortValue,
                                      settings->fieldDelimiter, settings->recordDelimiter);
  const SInt32 after = inputStream->GetPos();
  value->length = kShortValue + rest;
  if (keep) {
    value->handle = NewHandle(value->length);
    if (value->handle != nullptr) {
      inputStream->SetPos(valueStart);
      // The bytes are used through a plain pointer across calls, so the block mustn't move until
      // the handle is unlocked. Conversion can change the length, hence the resize afterwards.
      HLock(value->handle);
      auto* bytes = reinterpret_cast<UInt8*>(*value->handle);
      value->length =
          ReadLongValue(bytes, value->length) ? ConvertLongValue(bytes, value->length) : 0;
      HUnlock(value->handle);
      SetHandleSize(value->handle, value->length);
    }
  }
  // Reading the value again moved the stream, so it goes back to where the measuring ended and the
  // next read starts at the following value.
  inputStream->SetPos(after);
  return moreAfter;
}

void TEXT_IE::StoreValue(IE_Field* column, SInt32 element, ReadText* value) {
  if (column == nullptr || element < 0) return;
  if (value->handle == nullptr) {
    (void)column->StoreText(value->text, element, idle);
    return;
  }
  // A column that answers true owns the handle from then on. Otherwise it stays with the value and
  // the next Clear disposes of it.
  if (column->StoreHandle(value->handle, value->length, element, idle)) value->handle = nullptr;
}

bool TEXT_IE::ByteFollows() {
  const SInt32 at = inputStream->GetPos();
  UInt8 b = 0;
  const bool follows = inputStream->GetByte(&b) == 0;
  inputStream->SetPos(at);
  return follows;
}

SInt16 TEXT_IE::ReadStructure() {
  chunkStart = kIENoChunk;
  total = 0;
  inputStream->SetPos(0);
  // The first record is measured as one token: the record delimiter takes the first delimiter's
  // place and the second is empty, so field delimiters don't end it.
  SInt32 start = 0, length = 0;
  SInt16 ending = 0;
  (void)MeasureToken(&start, &length, &ending, kFirstRecordLimit, settings->recordDelimiter,
                     kNoDelimiter);
  if (ending == kIEEndedOnMax && length >= kFirstRecordLimit) {
    ShowImportExportMessage(kNoRecordDelimiterMessage, 0, nullptr);
    return 0;
  }
  inputStream->SetPos(0);
  count = 0;

  const bool titles = settings->columnTitles != 0;
  bool more = SkipHeaderLines(titles);
  SInt32 columns = 0;
  for (IE_Field* c = NextImportColumn(nullptr); c != nullptr; c = c->next) ++columns;
  if (more && titles) {
    // The title line: one alpha column per value.
    do {
      UInt8 bytes[kShortValue];
      more = ReadToken(bytes, &length, &ending, kShortValue, settings->fieldDelimiter,
                       settings->recordDelimiter);
      if (more && ending == kIEEndedOnMax) more = SkipLongValueRest(kFirstRecordLimit, &ending);
      // The end of the document with no bytes read is no value, but a last value without a
      // delimiter after it still counts.
      if (!more && length == 0) break;
      if (columns < kMaxColumns) {
        Str255 title;
        title[0] = UInt8(std::min<SInt32>(length, kShortValue));
        std::memcpy(title + 1, bytes, title[0]);
        settings->AddImportColumn(0, title, 0, LastImportColumn());
        ++columns;
      }
    } while (more && ending != kIEEndedOnB);
  }
  dataStart = inputStream->GetPos();

  // The first data record gives the kinds (and, without titles, the columns).
  IE_Field* column = nullptr;
  while (more) {
    UInt8 bytes[kShortValue];
    more = ReadToken(bytes, &length, &ending, kShortValue, settings->fieldDelimiter,
                     settings->recordDelimiter);
    if (more && ending == kIEEndedOnMax) more = SkipLongValueRest(kFirstRecordLimit, &ending);
    if (!more && length == 0) break;
    Str255 text;
    text[0] = UInt8(std::min<SInt32>(length, kShortValue));
    std::memcpy(text + 1, bytes, text[0]);
    const UInt8 kind = GuessValueType(text);
    if (titles) {
      column = NextImportColumn(column);
      if (column != nullptr) column->kind = kind;
    } else if (columns < kMaxColumns) {
      static const unsigned char kUnnamed[1] = {0};
      // An empty value says nothing about its column, so the column gets kind 0 whatever the guess
      // was.
      settings->AddImportColumn(length == 0 ? 0 : kind, kUnnamed, 0, LastImportColumn());
      ++columns;
    }
    if (ending == kIEEndedOnB) break;
  }
  const SInt32 afterFirst = inputStream->GetPos();
  // The first estimate divides the data by the position after the first record. With 1,000 bytes,
  // data from 20 and the first record ending at 60, 980 / 60 gives -16. Header lines make it low,
  // and UpdateTotalAfterRecord corrects it as records are read.
  if (total <= 0)
    total = afterFirst > 0
                ? -SInt32(std::clamp<SInt64>((SInt64(sourceSize) - dataStart) / afterFirst, 0,
                                             kFirstRecordLimit))
                : 0;
  inputStream->SetPos(0);
  return more ? 0 : kIEEndOfData;
}

SInt16 TEXT_IE::ReadRecord() { return ReadOrSkipRecord(true); }

SInt16 TEXT_IE::SkipRecord() { return ReadOrSkipRecord(false); }

// Skipping uses element -1, so values are split in the same way but nothing is kept or stored, and
// the count moves as it does for a record that is read.
SInt16 TEXT_IE::ReadOrSkipRecord(bool store) {
  const SInt32 element = store ? ElementOfCount() : -1;
  ReadText value;
  SInt16 ending = 0;
  bool more = ReadValue(element >= 0, &value, &ending);
  if (value.length == 0 && !more) {
    // Nothing left: no record.
    if (total <= 0) total = count;
    return kIEEndOfData;
  }
  IE_Field* column = NextImportColumn(nullptr);
  if (value.length == 0 && ending == kIEEndedOnB) {
    // An empty line: a record of empty values, unless it ends the document.
    if (!ByteFollows()) {
      total = count;
      return kIEEndOfData;
    }
    for (; column != nullptr; column = column->next) StoreValue(column, element, &value);
    ++count;
    UpdateTotalAfterRecord();
    return 0;
  }
  StoreValue(column, element, &value);
  while (more && ending != kIEEndedOnB) {
    // Values beyond the last column are read and dropped.
    column = column != nullptr ? column->next : nullptr;
    // Steps with column->next and not NextImportColumn, where null would mean the first column and
    // surplus values would overwrite the record.
    more = ReadValue(column != nullptr && element >= 0, &value, &ending);
    StoreValue(column, element, &value);
  }
  // Emptied first, so that columns the line didn't reach get an empty text and not the last value
  // again. A line with one value and three columns stores two empty texts.
  value.Clear();
  for (column = column != nullptr ? column->next : nullptr; column != nullptr;
       column = column->next)
    StoreValue(column, element, &value);
  ++count;
  // A last record without a record delimiter is stored and counted although the answer is
  // kIEEndOfData, so the caller must go by the count.
  if (!more) {
    total = count;
    return kIEEndOfData;
  }
  UpdateTotalAfterRecord();
  return 0;
}

void TEXT_IE::WriteFieldDelimiter() { WriteRaw(settings->fieldDelimiter, fieldDelimiterLength); }

void TEXT_IE::WriteRecordDelimiter() { WriteRaw(settings->recordDelimiter, recordDelimiterLength); }

void TEXT_IE::WriteColumnText(const IE_Field* column, SInt32 indexInChunk) {
  Str255 text;
  Handle handle = nullptr;
  SInt32 length = 0;
  column->GetValueText(text, indexInChunk, &handle, &length, false, false);
  if (handle == nullptr) {
    WriteConvertedText(text + 1, text[0]);
    return;
  }
  // The handle stays the column's: it is locked only for the write, then given back its earlier
  // state, since it may have been locked already.
  const SInt8 state = HGetState(handle);
  HLock(handle);
  WriteConvertedText(*handle, std::min<SInt32>(length, SInt32(GetHandleSize(handle))));
  HSetState(handle, state);
}

SInt16 TEXT_IE::BeginWrite() {
  if (settings->writeTitleText) {
    WriteConvertedText(settings->titleText + 1, settings->titleText[0]);
    WriteRecordDelimiter();
  }
  if (!settings->columnTitles) return 0;
  // The line-number title comes before the column titles, just as WriteRecord puts the number
  // before the values; the two must stay in step or the titles shift by one column.
  if (settings->lineNumbers) {
    const std::string title = shell::ApplicationStringText(kProgressList, kLineNumberTitleItem);
    WriteConvertedText(title.data(), SInt32(title.size()));
    WriteFieldDelimiter();
  }
  for (const IE_Field* column = Columns(); column != nullptr; column = column->next) {
    Str255 name;
    column->GetDisplayName(name);
    WriteConvertedText(name + 1, name[0]);
    if (column->next != nullptr) WriteFieldDelimiter();
  }
  WriteRecordDelimiter();
  return 0;
}

SInt16 TEXT_IE::WriteRecord(SInt32 indexInChunk) {
  if (settings->lineNumbers) {
    Str255 number;
    // Numbers run through the whole export and not per chunk: chunk start 200 and element 4 give
    // 205.
    NumToPString(chunkStart + indexInChunk + 1, number);
    WriteRaw(number + 1, number[0]);
    WriteFieldDelimiter();
  }
  for (const IE_Field* column = Columns(); column != nullptr; column = column->next) {
    WriteColumnText(column, indexInChunk);
    // The field delimiter stands only between columns, as one after the last would read back as an
    // extra empty value.
    if (column->next != nullptr) WriteFieldDelimiter();
  }
  WriteRecordDelimiter();
  return 0;
}

SInt16 TEXT_IE::EndWrite() {
  WriteRaw(settings->endOfFile, endOfFileLength);
  return 0;
}

void RegisterTextFormats() {
  RegisterImportExportFormat({kIEFormatText, MakeTextIE, 70});
  RegisterImportExportFormat({kIEFormatFixedText, MakeFixedTextIE, 60});
}

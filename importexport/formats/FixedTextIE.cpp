/*
 * Reads and writes text in which a column takes a fixed number of bytes, filled up with pad
 * characters. On import BeginRead probes for lines of one length, ReadStructure makes the columns
 * from the title line or the first record, and ReadRecord cuts lines by the column widths and
 * removes the pads. BeginRead must come first, since ReadStructure estimates the total from the
 * recordLength it measured. Export pads in BeginWrite and WriteRecord; reader and writer take the
 * side of the pads from the same FixedPadClass.
 */
#include "importexport/formats/FixedTextIE.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/system/NumberText.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Item.h"
#include "importexport/IE_Settings.h"
#include "platform/Memory.h"
#include "shell/InitApplication.h"

namespace {

// Also the most a Pascal string can hold, as its length is one byte.
constexpr SInt32 kFixedTitleLimit = 255;
// The largest signed 32-bit number; its negative still fits, which the estimate in ReadStructure
// needs.
constexpr SInt32 kWholeDocument = 2147483647;
// STR# 440 item 9: the title of the line-number column.
constexpr SInt16 kFixedProgressList = 440;
constexpr SInt16 kFixedLineNumberItem = 9;

// The pad byte of a kind, as written: 'a' alpha, 'n' number, 'd' date, or
// 0 for kinds that write nothing at all.
char FixedPadClass(UInt8 kind) {
  // The letter settles the side as well as the character: 'a' values are followed by their pads,
  // 'n' and 'd' values are preceded by them.
  switch (kind) {
    case 1:   // real
    case 8:   // integer
    case 9:   // longint
    case 25:  // 8-byte integer
      return 'n';
    case 4:   // date
    case 11:  // time
    case 6:   // boolean
      return 'd';
    case 3:   // picture
    case 30:  // BLOB
      return 0;
    default: return 'a';
  }
}

}  // namespace

// Returns the offset of the value and shortens *length; the bytes stay where they are. A number
// field "   42" gives offset 3 and length 2, and a field of nothing but pads gives length 0.
SInt32 FxTEXT_IE::UnpaddedValue(const IE_Field* column, const UInt8* bytes, SInt32* length) const {
  // The pads the writer put on the side its kind aligns away from: a value
  // that kept them would be another text ("Ann   "), or no value at all (a
  // boolean "  True" is no true word, a date "  01/02/2003" no date). The
  // bound field's kind decides, as the writer's column kind did.
  const char padClass =
      FixedPadClass(column->item != nullptr ? column->item->GetFieldKind() : column->kind);
  SInt32 begin = 0;
  if (padClass == 'a') {
    while (*length > 0 && bytes[*length - 1] == settings->alphaPad[0]) --*length;
  } else if (padClass != 0) {
    const UInt8 pad = padClass == 'n' ? settings->numberPad[0] : settings->datePad[0];
    while (begin < *length && bytes[begin] == pad) ++begin;
    *length -= begin;
  }
  return begin;
}

FxTEXT_IE::FxTEXT_IE(IE_Settings* owner, SInt32 size) : TEXT_IE(owner, size) {}

// The first line may differ in length, since it can be a heading. The second sets recordLength,
// and kProbeLines further lines must match it.
SInt16 FxTEXT_IE::BeginRead() {
  (void)IE::BeginRead();
  // Its own probe decides, and says why it refuses.
  refusal = IE_Refusal{};
  dataStart = inputStream->GetPos();
  SInt32 start = 0, firstLength = 0;
  SInt16 ending = 0;
  (void)MeasureToken(&start, &firstLength, &ending, kProbeLineLimit, settings->recordDelimiter,
                     nullptr);
  SInt16 result = 0;
  if (!MeasureToken(&start, &recordLength, &ending, kProbeLineLimit, settings->recordDelimiter,
                    nullptr) ||
      ending != kIEEndedOnA) {
    result = kIENotThisFormat;
  }
  // Control bytes are only noted in the loop and judged after it, so a document that ends too
  // early is reported as such even if it contains some.
  bool control = false;
  for (SInt32 line = 0; line < kProbeLines && result == 0; ++line) {
    UInt8 bytes[kFixedTitleLimit];
    SInt32 length = 0;
    if (!ReadToken(bytes, &length, &ending, kFixedTitleLimit, settings->recordDelimiter, nullptr))
      result = kIEEndOfData;
    else if (length != recordLength)
      result = kIENotThisFormat;
    else
      control = control || std::any_of(bytes, bytes + length, [](UInt8 b) { return b < 32; });
  }
  if (result == 0 && control) result = kIENotThisFormat;
  if (result != 0) {
    // The refusal names a damaged document where the return value says kIENotThisFormat. The
    // offset has to be taken before the stream is set back below.
    refusal.code = result == kIEEndOfData ? kIEEndOfData : kIEDamagedDocument;
    refusal.offset = inputStream->GetPos();
    refusal.expected = "lines of one length without control characters (" +
                       std::to_string(kProbeLines + 2) + " of them at least)";
  }
  inputStream->SetPos(dataStart);
  if (result == 0 && firstLength != recordLength) settings->firstLine = 2;
  return result;
}

SInt16 FxTEXT_IE::ReadStructure() {
  chunkStart = kIENoChunk;
  count = 0;
  inputStream->SetPos(0);
  const bool titles = settings->columnTitles != 0;
  bool more = SkipHeaderLines(titles);
  SInt32 columns = 0;
  // Columns that already exist count towards kMaxColumns.
  for (IE_Field* c = NextImportColumn(nullptr); c != nullptr; c = c->next) ++columns;
  SInt32 length = 0;
  SInt16 ending = 0;
  if (more && titles) {
    // Each non-empty title, with the pad bytes after it, gives a column as
    // wide as itself.
    do {
      Str255 title;
      // The record delimiter is passed second here, so the end of the line is kIEEndedOnB;
      // ReadRecord passes it first and tests for kIEEndedOnA.
      more = ReadFixedToken(title + 1, &length, &ending, kFixedTitleLimit, settings->fieldDelimiter,
                            settings->recordDelimiter);
      title[0] = UInt8(length);
      if (length > 0 && columns < kMaxColumns) {
        settings->AddImportColumn(0, title, SInt16(length), LastImportColumn());
        ++columns;
      }
    } while (more && ending != kIEEndedOnB);
  }
  // The first record is read below just to guess kinds and widths; the stream returns to this
  // position afterwards so that ReadRecord meets it again.
  dataStart = inputStream->GetPos();

  IE_Field* column = nullptr;
  while (more) {
    Str255 text;
    more = ReadFixedToken(text + 1, &length, &ending, kFixedTitleLimit, settings->fieldDelimiter,
                          settings->recordDelimiter);
    text[0] = UInt8(length);
    if (titles) {
      // With titles the columns exist already and get their kinds in order; values beyond the last
      // column are ignored.
      column = NextImportColumn(column);
      if (column != nullptr) column->kind = GuessValueType(text);
    } else if (length > 0 && columns < kMaxColumns) {
      static const unsigned char kUnnamedFixed[1] = {0};
      settings->AddImportColumn(GuessValueType(text), kUnnamedFixed, SInt16(length),
                                LastImportColumn());
      ++columns;
    }
    if (ending == kIEEndedOnB) break;
  }
  // Keeps a positive total. Otherwise 1000 bytes with data from 40 and lines of 32 give (1000 -
  // 40) / 32 = 30, stored as -30, the negative sign marking an estimate.
  if (total <= 0)
    total = recordLength > 0
                ? -SInt32(std::clamp<SInt64>((SInt64(sourceSize) - dataStart) / recordLength, 0,
                                             kWholeDocument))
                : 0;
  inputStream->SetPos(dataStart);
  return more ? 0 : kIEEndOfData;
}

SInt16 FxTEXT_IE::ReadRecord() {
  // A negative element means the record is read past and counted but not stored.
  const SInt32 element = ElementOfCount();
  bool more = true, delimiterMet = false, first = true;
  std::vector<UInt8> bytes;
  for (IE_Field* column = NextImportColumn(nullptr); column != nullptr; column = column->next) {
    // A column without width reads nothing.
    if (column->width <= 0) continue;
    bytes.resize(size_t(column->width));
    SInt32 length = 0;
    SInt16 ending = 0;
    more = ReadToken(bytes.data(), &length, &ending, column->width, settings->recordDelimiter,
                     nullptr);
    delimiterMet = more && ending == kIEEndedOnA;
    if (length == 0 && !more && first) {
      // Nothing left: no record.
      total = count;
      return kIEEndOfData;
    }
    first = false;
    // An empty line or the end of a short one: the remaining columns get nothing, yet the record
    // still counts.
    if (length == 0) break;
    if (element >= 0) {
      // Shortens length first, so a 300-byte field holding 12 characters still goes through the
      // Pascal string below.
      const SInt32 begin = UnpaddedValue(column, bytes.data(), &length);
      if (length <= 255) {
        Str255 text;
        text[0] = UInt8(length);
        std::memcpy(text + 1, bytes.data() + begin, size_t(length));
        (void)column->StoreText(text, element, idle);
      } else if (Handle h = NewHandle(length)) {
        std::memcpy(*h, bytes.data() + begin, size_t(length));
        // A handle that was not accepted is still ours to dispose of; an accepted one must not be
        // touched again.
        if (!column->StoreHandle(h, length, element, idle)) DisposeHandle(h);
      }
    }
    if (delimiterMet || !more) break;
  }
  // The columns were filled before the delimiter was met, so what is left of the line is passed
  // over without storing it.
  if (more && !delimiterMet) {
    SInt32 start = 0, rest = 0;
    SInt16 ending = 0;
    more =
        MeasureToken(&start, &rest, &ending, kFixedTitleLimit, settings->recordDelimiter, nullptr);
  }
  // Also counts a last record that has no delimiter; it is delivered together with kIEEndOfData.
  ++count;
  if (!more) {
    total = count;
    return kIEEndOfData;
  }
  UpdateTotalAfterRecord();
  return 0;
}

void FxTEXT_IE::WritePad(UInt8 pad, SInt32 n) {
  // A count of zero or less writes nothing. BeginWrite relies on this for titles wider than their
  // column, which are written uncut.
  for (SInt32 i = 0; i < n; ++i) WriteRaw(&pad, 1);
}

SInt16 FxTEXT_IE::BeginWrite() {
  if (settings->writeTitleText) {
    WriteConvertedText(settings->titleText + 1, settings->titleText[0]);
    WriteRecordDelimiter();
  }
  if (!settings->columnTitles) return 0;
  if (settings->lineNumbers) {
    const std::string title =
        shell::ApplicationStringText(kFixedProgressList, kFixedLineNumberItem);
    WriteConvertedText(title.data(), SInt32(title.size()));
    WritePad(settings->alphaPad[0], kLineNumberWidth - SInt32(title.size()));
    WriteFieldDelimiter();
  }
  for (const IE_Field* column = Columns(); column != nullptr; column = column->next) {
    Str255 name;
    column->GetDisplayName(name);
    WriteConvertedText(name + 1, name[0]);
    WritePad(settings->alphaPad[0], column->width - name[0]);
    if (column->next != nullptr) WriteFieldDelimiter();
  }
  WriteRecordDelimiter();
  return 0;
}

SInt16 FxTEXT_IE::WriteRecord(SInt32 indexInChunk) {
  if (settings->lineNumbers) {
    Str255 number;
    // Numbers continue across chunks: the first record of a chunk starting at 100 gets 101.
    NumToPString(chunkStart + indexInChunk + 1, number);
    WritePad(settings->numberPad[0], kLineNumberWidth - number[0]);
    WriteRaw(number + 1, number[0]);
    WriteFieldDelimiter();
  }
  for (const IE_Field* column = Columns(); column != nullptr; column = column->next) {
    const char padClass = FixedPadClass(column->kind);
    // Pictures and BLOBs leave no bytes and no pads, but the field delimiter after them is still
    // written.
    if (padClass != 0) {
      Str255 text;
      Handle handle = nullptr;
      SInt32 length = 0;
      column->GetValueText(text, indexInChunk, &handle, &length, false, false);
      const UInt8* bytes = text + 1;
      SInt8 state = 0;
      if (handle != nullptr) {
        // The lock keeps bytes valid while text is written, since an unlocked block may move. The
        // earlier state is put back afterwards.
        state = HGetState(handle);
        HLock(handle);
        bytes = reinterpret_cast<const UInt8*>(*handle);
        length = std::min<SInt32>(length, SInt32(GetHandleSize(handle)));
      } else {
        length = text[0];
      }
      // In a width of 5, "Toulouse" is cut to five bytes without pads and "Lyon" gets one. A
      // negative width counts as 0.
      const SInt32 n = std::min<SInt32>(length, std::max<SInt32>(column->width, 0));
      const SInt32 p = std::max<SInt32>(column->width, 0) - n;
      if (padClass == 'a') {
        WriteConvertedText(bytes, n);
        WritePad(settings->alphaPad[0], p);
      } else {
        WritePad(padClass == 'n' ? settings->numberPad[0] : settings->datePad[0], p);
        WriteConvertedText(bytes, n);
      }
      if (handle != nullptr) HSetState(handle, state);
    }
    if (column->next != nullptr) WriteFieldDelimiter();
  }
  WriteRecordDelimiter();
  return 0;
}

#include "importexport/formats/ExchangeIE.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/system/HandleBuffer.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "language/core/BufferValues.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"

namespace {

constexpr SInt32 kExchangeHeaderSize = 20;

// The array a value of this type is stored in; 0 for a type no column
// array takes as it is (alpha, which the encoding carries without its text,
// and the picture field's type code).
UInt8 ExchangeValueArray(UInt8 type) {
  switch (type) {
    case kFixedStringType:
    case kTextType: return kTextArrayType;
    case kRealType: return kRealArrayType;
    case kPictureType: return kPictureArrayType;
    case kDateType: return kDateArrayType;
    case kBooleanType: return kBooleanArrayType;
    case kIntegerType: return kIntegerArrayType;
    case kLongintType: return kLongintArrayType;
    case kTimeType: return kTimeArrayType;
    case kInt64Type: return kInt64ArrayType;
    case kBlobType: return kBlobArrayType;
    default: return 0;
  }
}

// The array of a column of this kind.
UInt8 ExchangeColumnArray(UInt8 kind) {
  if (kind == kAlphaType) return kTextArrayType;
  if (kind == kPictureFieldType) return kPictureArrayType;
  return ExchangeValueArray(kind);
}

// The buffer encoding gives 2-byte and 4-byte integers one form: a value of
// either fits a column of the other, within its range.
void FitExchangeInteger(LangValue* value, UInt8 columnKind) {
  if (value->type == kLongintType && columnKind == kIntegerArrayType && value->longint >= -32768 &&
      value->longint <= 32767) {
    value->integer = SInt16(value->longint);
    value->type = kIntegerType;
  } else if (value->type == kIntegerType && columnKind == kLongintArrayType) {
    value->longint = value->integer;
    value->type = kLongintType;
  }
}

IE* MakeExchangeEngine(IE_Settings* settings, SInt32 sourceSize) {
  return new Q7_IE(settings, sourceSize);
}

}  // namespace

void RegisterExchangeFormat() {
  RegisterImportExportFormat(IE_FormatMaker{kIEFormatExchange, MakeExchangeEngine, 40});
}

Q7_IE::Q7_IE(IE_Settings* owner, SInt32 size) : IE(owner, size) {}

// ---------------------------------------------------------------------------
// Reading

SInt16 Q7_IE::BeginRead() {
  inputStream->SetPos(0);
  inputStream->SetByteOrder(VStream::kBigEndian, -3);
  SInt32 signature = 0;
  SInt32 version = 0;
  SInt32 formatVersion = 0;
  if (inputStream->GetLong(&signature) != 0 || inputStream->GetLong(&version) != 0 ||
      inputStream->GetLong(&formatVersion) != 0 || UInt32(signature) != kExchangeSignature ||
      formatVersion != kExchangeFormatVersion) {
    return Refuse(kIENotThisFormat, 0, "the exchange format's signature and version", false);
  }
  // Every record the header counts must be whole: the walk over their sizes
  // finds a document cut short before any record is imported.
  UInt8 swapByte = 0;
  UInt8 reserved = 0;
  SInt32 records = 0;
  SInt16 columns = 0;
  const SInt32 size = inputStream->GetSize();
  if (inputStream->GetByte(&swapByte) != 0 || inputStream->GetByte(&reserved) != 0 ||
      inputStream->GetLong(&records) != 0 || inputStream->GetWord(&columns) != 0)
    return Refuse(kIEEndOfData, inputStream->GetPos(), "the record count and the column count",
                  true);
  for (SInt32 i = 0; i < UInt16(columns); ++i) {
    const SInt32 at = inputStream->GetPos();
    UInt8 length = 0;
    if (inputStream->GetByte(&length) != 0 || size - inputStream->GetPos() < length + 2)
      return Refuse(kIEEndOfData, at, "column entry " + std::to_string(i + 1), true);
    inputStream->SetPos(inputStream->GetPos() + length + 2);
  }
  for (SInt32 i = 0; records < 0 ? inputStream->GetPos() < size : i < records; ++i) {
    const SInt32 at = inputStream->GetPos();
    SInt32 recordSize = 0;
    if (inputStream->GetLong(&recordSize) != 0 || recordSize < 0 ||
        recordSize > size - inputStream->GetPos())
      return Refuse(kIEEndOfData, at,
                    "record " + std::to_string(i + 1) +
                        (records >= 0 ? " of the " + std::to_string(records) + " the header counts"
                                      : std::string()) +
                        " (the document is cut short)",
                    true);
    inputStream->SetPos(at + 4 + recordSize);
  }
  inputStream->SetPos(12);
  return 0;
}

SInt16 Q7_IE::ReadStructure() {
  chunkStart = kIENoChunk;
  count = 0;
  inputStream->SetPos(12);
  UInt8 swapByte = 0;
  UInt8 reserved = 0;
  SInt32 records = 0;
  SInt16 columns = 0;
  (void)inputStream->GetByte(&swapByte);
  (void)inputStream->GetByte(&reserved);
  (void)inputStream->GetLong(&records);
  const bool headerRead = inputStream->GetWord(&columns) == 0;
  swap = swapByte == 1 ? 1 : 0;
  IE_Field* last = settings->importColumns;
  while (last != nullptr && last->next != nullptr) last = last->next;
  bool entriesRead = headerRead;
  const SInt32 entries = UInt16(columns);
  for (SInt32 i = 0; i < entries && entriesRead; ++i) {
    Str255 name;
    SInt16 kind = 0;
    SInt32 n = 0;
    entriesRead = inputStream->GetByte(name) == 0;
    if (entriesRead) {
      n = name[0];
      entriesRead = inputStream->GetData(name + 1, &n) == 0 && n == name[0];
    }
    entriesRead = entriesRead && inputStream->GetWord(&kind) == 0;
    if (entriesRead && i < kExchangeMaxColumns)
      last = settings->AddImportColumn(UInt8(kind), name, 0, last);
  }
  const SInt32 size = inputStream->GetSize();
  // A column list cut by the end of the file leaves no data.
  dataStart = entriesRead ? inputStream->GetPos() : size;
  // Every record takes at least its 4-byte size: a count beyond that is not
  // believed. A negative count says the total is not known.
  const SInt32 room = std::max<SInt32>(0, size - dataStart) / 4;
  total = records >= 0 ? std::min(records, room) : -std::min(-std::max(records, -room), room);
  inputStream->SetPos(dataStart);
  return 0;
}

SInt16 Q7_IE::EndOfData() {
  total = count;
  return kIEEndOfData;
}

void Q7_IE::NoteRecordRead() {
  if (total < 0) total = -std::max<SInt32>(-total, count + 1);
}

bool Q7_IE::ReadRecordSize(SInt32* outSize) {
  SInt32 size = 0;
  if (inputStream->GetLong(&size) != 0) return false;
  const SInt32 at = inputStream->GetPos();
  const SInt32 left = inputStream->GetSize() - at;
  if (at < 0 || size < 0 || size > left) return false;
  *outSize = size;
  return true;
}

SInt16 Q7_IE::ReadRecord() {
  if (total >= 0 && count >= total) return kIEEndOfData;
  SInt32 size = 0;
  if (!ReadRecordSize(&size)) return EndOfData();
  Handle bytes = NewHandle(size);
  if (bytes == nullptr) return EndOfData();
  SInt32 got = size;
  if (size > 0 && (inputStream->GetData(*bytes, &got) != 0 || got != size)) {
    DisposeHandle(bytes);
    return EndOfData();
  }
  HandleBuffer buffer;
  (void)AttachHandleBuffer(&buffer, swap, bytes);
  const SInt32 element = count - chunkStart;
  const bool inChunk = element >= 0 && element < kIEColumnArraySize;
  for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next) {
    LangValue value;
    // A value the record does not hold, or one of another kind than the
    // column's (a damaged or foreign file), leaves the column's element as it
    // is: a column's values are all of one kind.
    const UInt8 columnKind =
        column->HasValues() ? column->values.type : ExchangeColumnArray(column->kind);
    const bool read = GetBufferValue(&buffer, &value) == noErr;
    if (read) FitExchangeInteger(&value, columnKind);
    if (read && inChunk && columnKind != 0 && ExchangeValueArray(value.type) == columnKind)
      column->StoreValue(&value, element);
    DisposeValue(&value);
  }
  DisposeHandleBuffer(&buffer);
  ++count;
  NoteRecordRead();
  return total >= 0 && count >= total ? kIEEndOfData : 0;
}

SInt16 Q7_IE::SkipRecord() {
  if (total >= 0 && count >= total) return kIEEndOfData;
  SInt32 size = 0;
  if (!ReadRecordSize(&size)) return EndOfData();
  inputStream->SetPos(inputStream->GetPos() + size);
  ++count;
  NoteRecordRead();
  return total >= 0 && count >= total ? kIEEndOfData : 0;
}

// ---------------------------------------------------------------------------
// Writing

SInt16 Q7_IE::BeginWrite() {
  outputStream->SetByteOrder(VStream::kBigEndian, -3);
  outputStream->PutLong(SInt32(kExchangeSignature));
  outputStream->PutLong(SInt32(shell::AppGlobals().versionWord));
  outputStream->PutLong(kExchangeFormatVersion);
  outputStream->PutByte(0);
  outputStream->PutByte(0);
  outputStream->PutLong(total < 0 ? -total : total);
  const SInt32 countAt = outputStream->GetPos();
  outputStream->PutWord(0);
  SInt16 columns = 0;
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    Str255 name;
    column->GetDisplayName(name);
    if (name[0] == 0) std::memcpy(name, column->name, size_t(column->name[0]) + 1);
    (void)WriteRaw(name, name[0] + 1);
    outputStream->PutWord(column->kind);
    ++columns;
  }
  // The count goes in once the entries are written, so it always matches them.
  const SInt32 end = outputStream->GetPos();
  outputStream->SetPos(countAt);
  outputStream->PutWord(columns);
  outputStream->SetPos(end);
  return 0;
}

SInt16 Q7_IE::WriteRecord(SInt32 indexInChunk) {
  const SInt32 sizeAt = outputStream->GetPos();
  outputStream->PutLong(0);
  HandleBuffer buffer;
  if (InitHandleBuffer(&buffer, swap, 1) != noErr) return memFullErr;
  bool whole = true;
  for (IE_Field* column = settings->exportColumns; column != nullptr && whole;
       column = column->next) {
    LangValue value;
    column->ReadElement(indexInChunk, &value);
    // An alpha value has no form of its own in the encoding: it travels as text.
    if (value.type == kAlphaType) {
      Str255 text;
      std::memcpy(text, value.string, size_t(value.string[0]) + 1);
      DisposeValue(&value);
      if (!MakeTextValue(&value, text + 1, text[0])) value.type = kAlphaType;
    }
    // A kind the encoding has no form for leaves its kind byte only; a memory
    // failure stops the record, whose size then stays 0.
    (void)PutBufferValue(&buffer, &value);
    DisposeValue(&value);
    whole = buffer.error == 0;
  }
  if (whole) {
    const SInt32 length = GetBufferLength(&buffer);
    (void)WriteRaw(LockBufferData(&buffer), length);
    const SInt32 end = outputStream->GetPos();
    outputStream->SetPos(sizeAt);
    outputStream->PutLong(length);
    outputStream->SetPos(end);
  }
  const SInt16 error = buffer.error;
  DisposeHandleBuffer(&buffer);
  return error;
}

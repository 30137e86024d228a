#include "importexport/IE.h"

#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"

const unsigned char ImportExportTempSetName[4] = {3, 1, 2, 3};

IE::IE(IE_Settings* owner, SInt32 size) : settings(owner), sourceSize(size) {
  if (owner != nullptr) inputStream = owner->inputStream;
}

IE::~IE() = default;

bool IE::RunExport() { return false; }
SInt16 IE::FetchChunk(SInt32, SInt32) { return kIEEndOfData; }
bool IE::RunImport() { return false; }
SInt16 IE::FetchRecord() { return kIEEndOfData; }
SInt16 IE::NextRecord() { return IsImporting() ? ReadRecord() : FetchRecord(); }
SInt16 IE::SkipRecord() { return 0; }
SInt16 IE::ReadRecord() { return 0; }
SInt16 IE::ReadStructure() { return 0; }
void IE::AnalyseColumns() {}
SInt16 IE::Reset() {
  chunkStart = kIENoChunk;
  count = 0;
  return 0;
}
SInt16 IE::GoToRecord(SInt32) { return 0; }
bool IE::IsImporting() const { return inputStream != nullptr; }
SInt16 IE::BeginWrite() { return 0; }
SInt16 IE::WriteRecord(SInt32) { return 0; }
SInt16 IE::EndWrite() { return 0; }
SInt16 IE::WriteEndOfRecord() { return 1; }
SInt16 IE::WriteFieldSeparator() { return 1; }
SInt16 IE::WriteConvertedText(const void*, SInt32) { return 1; }
SInt16 IE::WriteRaw(const void*, SInt32) { return 1; }

SInt32 IE::ChunkSize() const {
  if (idle) return 50;
  if (hasPictureColumn) return 20;
  if (hasTextColumn) return 50;
  return 200;
}

SInt16 IE::LoadChunk(SInt32 first, SInt32 n) {
  return IsImporting() ? LoadReadChunk(first, n) : LoadWriteChunk(first, n);
}
SInt16 IE::LoadReadChunk(SInt32, SInt32) { return 0; }
SInt16 IE::LoadWriteChunk(SInt32, SInt32) { return 0; }
void IE::OpenFormContext() {}
void IE::CloseFormContext() {}
SInt16 IE::AddTableField(SInt16, SInt16* outField, ConstStr255Param, UInt8, SInt16) {
  *outField = 0;
  return 0;
}
void IE::CreateRecordFromColumns(SInt32) {}
void IE::CreateRecordsFromChunk() {}
void IE::SaveImportedRecord() {}
void IE::MeasureDelimiters() {}
void IE::StoreElementInField(SInt16, IE_Field*, SInt32) {}

IE_Field* IE::Columns() const {
  if (settings == nullptr) return nullptr;
  return IsImporting() ? settings->importColumns : settings->exportColumns;
}

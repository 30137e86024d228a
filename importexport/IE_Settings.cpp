#include "importexport/IE_Settings.h"

#include "importexport/IE.h"
#include "importexport/IE_Field.h"

IE_Settings::IE_Settings(bool flag) : commandFlag(flag ? 1 : 0) {}

IE_Settings::~IE_Settings() {
  ClearImportColumns();
  ClearExportColumns();
  delete formatObject;
  formatObject = nullptr;
}

bool IE_Settings::ChooseImportFile(void*, bool) { return false; }

bool IE_Settings::MakeWriter() {
  delete formatObject;
  formatObject = new IE(this, 0);
  return true;
}

void IE_Settings::WriteColumns(VStream*) {}
void IE_Settings::ReadImportColumns(VStream*) {}
void IE_Settings::ReadExportColumns(VStream*) {}
void IE_Settings::WriteToStream(VStream*) {}
bool IE_Settings::ReadFromStream(VStream*) { return false; }
void IE_Settings::ResetDelimiters() {}
SInt16 IE_Settings::ChooseReader(SInt32, OSType) { return kIENotThisFormat; }
bool IE_Settings::OpenImportDocument(VFile*) { return false; }
void IE_Settings::RereadStructure() {}
void IE_Settings::SwitchTextFormat(UInt8) {}

IE_Field* IE_Settings::AddImportColumn(UInt8 kind, ConstStr255Param columnName, SInt16 columnWidth,
                                       IE_Field* after) {
  auto* column = new IE_StreamField(kind, columnName, formatObject);
  column->SetWidth(columnWidth);
  if (importColumns == nullptr || after == nullptr) {
    column->next = importColumns;
    importColumns = column;
    return column;
  }
  IE_Field* link = importColumns;
  while (link != after && link->next != nullptr) link = link->next;
  column->next = link->next;
  link->next = column;
  return column;
}

void IE_Settings::AddExportColumn(IE_Field* column) {
  column->next = nullptr;
  if (exportColumns == nullptr) {
    exportColumns = column;
    return;
  }
  IE_Field* last = exportColumns;
  while (last->next != nullptr) last = last->next;
  last->next = column;
}

namespace {
void DeleteColumnList(IE_Field** head) {
  IE_Field* column = *head;
  while (column != nullptr) {
    IE_Field* following = column->next;
    delete column;
    column = following;
  }
  *head = nullptr;
}
}  // namespace

void IE_Settings::ClearImportColumns() { DeleteColumnList(&importColumns); }
void IE_Settings::ClearExportColumns() { DeleteColumnList(&exportColumns); }
void IE_Settings::BindColumnsToInputForm() {}
void IE_Settings::BindColumnsToAllFields() {}
void IE_Settings::ColumnsFromOutputForm() {}
void IE_Settings::ColumnsFromAllFields() {}
bool IE_Settings::ChooseExportFile(void*, bool) { return false; }
bool IE_Settings::SetDocumentPath(ConstStr255Param) { return false; }
void IE_Settings::GetDocumentPath(VFile*, StringPtr out) { out[0] = 0; }
void IE_Settings::CloseDocument() {}
void IE_Settings::CloseDocumentFile() {}
void IE_Settings::SetDocumentVariable() {}

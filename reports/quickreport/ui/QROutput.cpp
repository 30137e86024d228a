#include "reports/quickreport/ui/QROutput.h"

#include <atomic>
#include <string>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "framework/core/VValue.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "framework/system/VFolder.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VSystem.h"
#include "language/core/CommandParams.h"
#include "language/core/TextDelimiters.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "reports/quickreport/QRDocument.h"

namespace quickreport {

namespace {

// The application's folder whose presence lets a given path be used (the
// open database's structure folder): without it the user is asked.
constexpr SInt32 kFileOutputFolderKind = 3;
// The save dialog of a report to a text file.
constexpr SInt16 kTextFileSaveDialog = 14901;

std::string MacRomanBytes(const VString& text) {
  std::vector<char> bytes(size_t(text.GetLength()) + 1, '\0');
  text.ToCString(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  return std::string(bytes.data(), size_t(text.GetLength()));
}

void SetMacRoman(VString& out, const std::string& bytes) {
  out.Clear();
  if (!bytes.empty()) out.FromBlock(bytes.data(), 0, SInt32(bytes.size()), kCharSetMacRoman, nullptr);
}

// Where a run writes before its file takes the target's place: a hidden
// name beside the target, unique within the program, so the one-step
// replace stays inside one folder.
std::string TemporaryPathBeside(const std::string& target) {
  static std::atomic<UInt32> counter{0};
  const size_t colon = target.rfind(':');
  const std::string folder = colon == std::string::npos ? std::string() : target.substr(0, colon + 1);
  const std::string name = colon == std::string::npos ? target : target.substr(colon + 1);
  return folder + "." + name + "-" + std::to_string(++counter) + ".q7new";
}

}  // namespace

// ---- The text file output.

CQR_FileOutput::CQR_FileOutput(CQR_Document* owner, const VString* given) : CQR_Output(owner) {
  if (given != nullptr && given->GetLength() > 0) {
    const std::string bytes = MacRomanBytes(*given);
    if (VEngine::IsFullPath(bytes)) {
      SetMacRoman(path, bytes);
    } else {
      Str255 folder = {0};
      if (VEngine* engine = Framework().engine) engine->GetDatabaseFolder(folder);
      SetMacRoman(path, std::string(reinterpret_cast<const char*>(folder + 1), folder[0]) + bytes);
    }
  }
  GetTextDelimiters(&fieldDelimiter, &recordDelimiter);
}

CQR_FileOutput::~CQR_FileOutput() {
  // A run that never reached EndDocument (the process ended by force) leaves
  // the previous file as it was.
  DropFile(false);
}

bool CQR_FileOutput::BeginDocument() {
  DropFile(false);
  linesWritten = 0;
  cellWritten = 0;
  writeFailed_ = false;
  abandoned = 0;
  bool usePath = false;
  if (path.GetLength() > 0) {
    if (VEngine* engine = Framework().engine) {
      std::unique_ptr<VFolder> folder(
          static_cast<VFolder*>(engine->GetSpecialFolder(kFileOutputFolderKind, false)));
      usePath = folder != nullptr;
    }
  }
  if (!usePath) {
    VEngine* engine = Framework().engine;
    VResourceFile* resources = engine ? engine->GetApplicationResFile() : nullptr;
    OSType chosenType = 0;
    std::unique_ptr<VFile> chosen(VSystem::PutFileDialogFromResource(
        std::string(), resources, kTextFileSaveDialog, &chosenType, nullptr));
    // A cancelled dialog writes nothing and leaves OK as it was.
    if (chosen == nullptr) return false;
    std::string chosenPath;
    chosen->CopyPath(&chosenPath);
    SetMacRoman(path, chosenPath);
  }
  const std::string target = MacRomanBytes(path);
  FSRef targetRef;
  bool isFolder = false;
  if (FSMakeRefFromColonPath(target, &targetRef) != noErr ||
      (FSRefExists(targetRef, &isFolder) == noErr && isFolder)) {
    language::SetOK(0);
    return false;
  }
  temporaryPath_.Clear();
  SetMacRoman(temporaryPath_, TemporaryPathBeside(target));
  file = new VFile(MacRomanBytes(temporaryPath_), 'TEXT', 0);
  if (file->Create(true) != 0) {
    DropFile(false);
    language::SetOK(0);
    return false;
  }
  if (file->Close(false) != 0 || file->Open(2) != 0) {
    DropFile(false);
    return false;
  }
  stream = new VFileStream(file);
  if (stream->DoOpenWriting() != 0) {
    DropFile(false);
    return false;
  }
  return true;
}

void CQR_FileOutput::EndDocument() { DropFile(abandoned == 0); }

void CQR_FileOutput::DropFile(bool keepWritten) {
  if (stream != nullptr) {
    if (stream->DoCloseWriting(true) != 0) writeFailed_ = true;
    delete stream;
    stream = nullptr;
  }
  if (file == nullptr) return;
  if (file->IsOpen() && file->Close(false) != 0) writeFailed_ = true;
  delete file;
  file = nullptr;
  const std::string temporary = MacRomanBytes(temporaryPath_);
  FSRef temporaryRef, targetRef;
  if (FSMakeRefFromColonPath(temporary, &temporaryRef) != noErr) return;
  OSErr err = noErr;
  if (keepWritten && !writeFailed_) {
    err = FSMakeRefFromColonPath(MacRomanBytes(path), &targetRef);
    if (err == noErr) err = FSReplaceObject(temporaryRef, targetRef);
    if (err == noErr) return;
    platform::Logf(platform::LogLevel::kError,
                   "the report could not replace its file (error %d): the old file stays",
                   int(err));
    language::SetOK(0);
  } else if (keepWritten) {
    platform::Log(platform::LogLevel::kError,
                  "the report's file could not be written in full: the old file stays");
    language::SetOK(0);
  }
  if (FSDeleteObject(temporaryRef) != noErr)
    platform::Logf(platform::LogLevel::kWarning, "a report's temporary file stays: %s",
                   temporary.c_str());
}

void CQR_FileOutput::WriteText(const VString& text) {
  if (stream == nullptr) return;
  const std::string bytes = MacRomanBytes(text);
  if (!bytes.empty() && stream->PutData(bytes.data(), SInt32(bytes.size())) != 0)
    writeFailed_ = true;
}

void CQR_FileOutput::WriteDelimiter(UInt8 delimiter) {
  if (stream != nullptr && stream->PutByte(delimiter) != 0) writeFailed_ = true;
}

void CQR_FileOutput::BeginTitleLine() { cellWritten = 0; }

void CQR_FileOutput::PutColumnTitle(VString* title, CQR_Column*, SInt32, bool, bool) {
  if (cellWritten) WriteDelimiter(fieldDelimiter);
  if (title != nullptr) {
    VText text;
    title->GetString(text);
    WriteText(text);
  }
  cellWritten = 1;
}

void CQR_FileOutput::EndTitleLine() { WriteDelimiter(recordDelimiter); }

void CQR_FileOutput::BeginLine(SInt32) { cellWritten = 0; }

void CQR_FileOutput::PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind,
                             bool repeated) {
  std::unique_ptr<CGenValueArray> owned(values);
  VText text;
  const VValue* first = values != nullptr ? values->At(0) : nullptr;
  if (first != nullptr && !(repeated && linesWritten > 0)) {
    VStr<255> format;
    if (column != nullptr) column->GetFormat(format, SInt16(kind - 2), true);
    first->GetFormattedString(text, format.GetLength() > 0 ? &format : nullptr);
  }
  if (cellWritten) WriteDelimiter(fieldDelimiter);
  WriteText(text);
  cellWritten = 1;
}

void CQR_FileOutput::EndLine() {
  WriteDelimiter(recordDelimiter);
  ++linesWritten;
}

void CQR_FileOutput::GetDocumentPath(VString& out) { out.AssignString(path); }

SInt32 CQR_FileOutput::ReadSettings(forms::CIFF_File& reader) {
  UInt8 bytes[2];
  const SInt32 result = reader.ReadBytes(bytes, 2);
  if (result != forms::kIFFOk) return result;
  recordDelimiter = bytes[0];
  fieldDelimiter = bytes[1];
  return 0;
}

SInt32 CQR_FileOutput::WriteSettings(forms::CIFF_File& writer) {
  const SInt32 result = writer.WriteByte(recordDelimiter);
  if (result != forms::kIFFOk) return result;
  return writer.WriteByte(fieldDelimiter);
}

// ---- The spreadsheet destination.

void CQR_TesseraOutput::PutCell(CGenValueArray* values, CQR_Column*, SInt32, bool) {
  delete values;
}

bool IsSpreadsheetPlugInAvailable() { return false; }

// ---- Making outputs.

std::unique_ptr<CQR_Output> MakeQuickReportOutput(CQR_Document* document, SInt32 kind) {
  switch (kind) {
    case kQROutputFile:
      return std::make_unique<CQR_FileOutput>(document, nullptr);
    case kQROutputSpreadsheet:
      return std::make_unique<CQR_TesseraOutput>(document);
    default:
      // The printer, preview, HTML and graph outputs are not built yet.
      return nullptr;
  }
}

std::unique_ptr<CQR_Output> NewOutputForDestination(CQR_Document* document, SInt32 destination,
                                                    const VString* argument) {
  switch (destination) {
    case kQRDestinationFile:
      return std::make_unique<CQR_FileOutput>(document, argument);
    case kQRDestinationSpreadsheet:
      if (!IsSpreadsheetPlugInAvailable()) return nullptr;
      return std::make_unique<CQR_TesseraOutput>(document);
    default:
      return MakeQuickReportOutput(document, QRKindOfDestination(destination));
  }
}

}  // namespace quickreport

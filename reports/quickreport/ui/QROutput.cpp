#include "reports/quickreport/ui/QROutput.h"

#include <atomic>
#include <string>
#include <typeinfo>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "framework/core/StringNumbers.h"
#include "framework/core/VLong.h"
#include "framework/core/VReal.h"
#include "framework/core/VValue.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LanguageBridge.h"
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
#include "reports/quickreport/ui/CEnvironmentRestorer.h"
#include "reports/quickreport/ui/QRFormatContext.h"
#include "reports/quickreport/ui/QRGraphOutput.h"
#include "reports/quickreport/ui/QRHTMLOutput.h"
#include "reports/quickreport/ui/QRPrinterOutput.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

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
  if (!bytes.empty())
    out.FromBlock(bytes.data(), 0, SInt32(bytes.size()), kCharSetMacRoman, nullptr);
}

// Where a run writes before its file takes the target's place: a hidden
// name beside the target, unique within the program, so the one-step
// replace stays inside one folder.
std::string TemporaryPathBeside(const std::string& target) {
  static std::atomic<UInt32> counter{0};
  const size_t colon = target.rfind(':');
  const std::string folder =
      colon == std::string::npos ? std::string() : target.substr(0, colon + 1);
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
  // Reading the process's variables leaves the report's table as it was.
  const CEnvironmentRestorer restorer(owner != nullptr ? owner->tableNumber : 0);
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
  replacedPath_.clear();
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
  // The run writes a file of its own beside the one it replaces (the file
  // a link leads to, so a link stays a link), made like the old one when
  // there is one: its mode and owner stay.
  FSRef targetRef, behind, temporaryRef;
  bool exists = false;
  if (FSMakeRefFromColonPath(MacRomanBytes(path), &targetRef) == noErr &&
      FSItemBehindLink(targetRef, &behind) == noErr) {
    bool isFolder = false;
    exists = FSRefExists(behind, &isFolder) == noErr;
    if (!isFolder) replacedPath_ = FSRefGetColonPath(behind);
  }
  if (replacedPath_.empty()) {
    language::SetOK(0);
    return false;
  }
  temporaryPath_ = TemporaryPathBeside(replacedPath_);
  file = new VFile(temporaryPath_, 'TEXT', 0);
  OSErr made = FSMakeRefFromColonPath(temporaryPath_, &temporaryRef);
  if (made == noErr && exists) {
    made = FSCreateReplacementFile(behind, temporaryRef);
    if (made == noErr)
      IgnoreError(FSSetFinderInfo(temporaryRef, 'TEXT', 0, 0),
                  "a file system without types keeps none: the file is text all the same");
  } else if (made == noErr) {
    made = file->Create(true) == 0 ? OSErr(noErr) : OSErr(ioErr);
    if (made == noErr && file->Close(false) != 0) made = ioErr;
  }
  if (made != noErr) {
    DropFile(false);
    language::SetOK(0);
    return false;
  }
  if (file->Open(2) != 0) {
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
  if (keepWritten) FlushLine();
  line_.clear();
  if (stream != nullptr) {
    if (stream->DoCloseWriting(true) != 0) writeFailed_ = true;
    delete stream;
    stream = nullptr;
  }
  if (file == nullptr) return;
  if (file->IsOpen() && file->Close(false) != 0) writeFailed_ = true;
  delete file;
  file = nullptr;
  FSRef temporaryRef, targetRef;
  if (temporaryPath_.empty() || FSMakeRefFromColonPath(temporaryPath_, &temporaryRef) != noErr)
    return;
  OSErr err = noErr;
  if (keepWritten && !writeFailed_) {
    err = FSMakeRefFromColonPath(replacedPath_, &targetRef);
    if (err == noErr) err = FSReplaceObject(temporaryRef, targetRef);
    if (err == noErr) {
      if (FSSyncParentFolder(targetRef) != noErr)
        platform::Log(platform::LogLevel::kWarning, "the report's folder could not be synced");
      temporaryPath_.clear();
      return;
    }
    platform::Logf(platform::LogLevel::kError,
                   "the report could not replace its file (error %d): the old file stays",
                   int(err));
    language::SetOK(0);
  } else if (keepWritten) {
    platform::Log(platform::LogLevel::kError,
                  "the report's file could not be written in full: the old file stays");
    language::SetOK(0);
  }
  if (FSRefExists(temporaryRef) == noErr && FSDeleteObject(temporaryRef) != noErr)
    platform::Logf(platform::LogLevel::kWarning, "a report's temporary file stays: %s",
                   temporaryPath_.c_str());
  temporaryPath_.clear();
}

void CQR_FileOutput::WriteBytes(const char* bytes, size_t count) {
  if (stream != nullptr) line_.append(bytes, count);
}

void CQR_FileOutput::FlushLine() {
  if (stream != nullptr && !line_.empty() &&
      stream->PutData(line_.data(), SInt32(line_.size())) != 0)
    writeFailed_ = true;
  line_.clear();
}

void CQR_FileOutput::WriteText(const VString& text) {
  if (stream == nullptr) return;
  const SInt32 length = text.GetLength();
  if (length <= 0) return;
  // Text below 128 is the same in Mac Roman: its units are its bytes. Any
  // other character takes the string's own conversion.
  bytes_.resize(size_t(length));
  bool plain = text.IsUniCode();
  if (plain) {
    const StStringLocker lock(text);
    const UniChar* units = lock.Units();
    for (SInt32 i = 0; i < length && plain; ++i) {
      plain = units[i] < 0x80;
      bytes_[size_t(i)] = char(units[i]);
    }
  }
  if (!plain) bytes_ = MacRomanBytes(text);
  WriteBytes(bytes_.data(), bytes_.size());
}

bool CQR_FileOutput::PlainCellBytes(const VValue& value) {
  // Exactly these classes: a subclass may format itself otherwise.
  Str255 text = {0};
  if (typeid(value) == typeid(VLong)) {
    // VLongInMem::GetFormattedString's text without a format (its null
    // flag aside, as there).
    stringNumbers::AppendInteger(text, value.GetLong(), 32, false, 0);
  } else if (typeid(value) == typeid(VReal)) {
    const double real = value.GetReal();
    RealToText(&real, text, false);
  } else {
    return false;
  }
  for (UInt8 i = 1; i <= text[0]; ++i)
    if (text[i] >= 0x80) return false;
  bytes_.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  return true;
}

void CQR_FileOutput::WriteDelimiter(UInt8 delimiter) {
  if (stream != nullptr) line_.push_back(char(delimiter));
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

void CQR_FileOutput::EndTitleLine() {
  WriteDelimiter(recordDelimiter);
  FlushLine();
}

void CQR_FileOutput::BeginLine(SInt32) { cellWritten = 0; }

void CQR_FileOutput::PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind,
                             bool repeated) {
  std::unique_ptr<CGenValueArray> owned(values);
  const VValue* first = values != nullptr ? values->At(0) : nullptr;
  const bool shown = first != nullptr && !(repeated && linesWritten > 0);
  VStr<255> format;
  if (shown && column != nullptr) column->GetFormat(format, SInt16(kind - 2), true);
  if (cellWritten) WriteDelimiter(fieldDelimiter);
  cellWritten = 1;
  if (!shown) return;
  // Most cells are numbers without a format: their text straight to bytes,
  // the same bytes the formatted string gives.
  if (format.GetLength() == 0 && PlainCellBytes(*first)) {
    WriteBytes(bytes_.data(), bytes_.size());
    return;
  }
  VText text;
  {
    const OwnContextForFormatting ownContext;
    first->GetFormattedString(text, format.GetLength() > 0 ? &format : nullptr);
  }
  WriteText(text);
}

void CQR_FileOutput::EndLine() {
  WriteDelimiter(recordDelimiter);
  FlushLine();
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
    case kQROutputFile: return std::make_unique<CQR_FileOutput>(document, nullptr);
    case kQROutputSpreadsheet: return std::make_unique<CQR_TesseraOutput>(document);
    // ---- The HTML and graph outputs.
    case kQROutputHTML: return std::make_unique<CQR_HTML_Output>(document, CUniString());
    case kQROutputGraph: return std::make_unique<CQR_Graph_Output>(document);
    // ---- (end of the HTML and graph outputs)
    // ---- The printer and preview output (QRPrinterOutput.h).
    case kQROutputPrinter: return std::make_unique<CQR_Printer_Output>(document, false);
    // ---- end of the printer output's block.
    default: return nullptr;
  }
}

std::unique_ptr<CQR_Output> NewOutputForDestination(CQR_Document* document, SInt32 destination,
                                                    const VString* argument) {
  switch (destination) {
    case kQRDestinationFile: return std::make_unique<CQR_FileOutput>(document, argument);
    case kQRDestinationHTML: {
      CUniString path;
      if (argument != nullptr && argument->GetLength() > 0) {
        std::vector<UniChar> units(size_t(argument->GetLength()) + 1, 0);
        path.FromUniChars(argument->ToUniBuffer(units.data(), 0, SInt32(units.size())),
                          units.data());
      }
      return std::make_unique<CQR_HTML_Output>(document, path);
    }
    // ---- The printer output: "*" prints without the print dialog.
    case kQRDestinationPrinter: {
      const bool noDialog = argument != nullptr && argument->GetLength() == 1 &&
                            argument->GetUniChar(1) == UniChar('*');
      return std::make_unique<CQR_Printer_Output>(document, noDialog);
    }
    // ---- end of the printer output's block.
    case kQRDestinationSpreadsheet:
      if (!IsSpreadsheetPlugInAvailable()) return nullptr;
      return std::make_unique<CQR_TesseraOutput>(document);
    default: return MakeQuickReportOutput(document, QRKindOfDestination(destination));
  }
}

SInt32 DestinationOfOutput(CQR_Output* output, VString* path) {
  if (path != nullptr) path->Clear();
  if (output == nullptr) return 0;
  const SInt32 kind = output->GetKind();
  if (path != nullptr && (kind == kQROutputFile || kind == kQROutputHTML))
    output->GetDocumentPath(*path);
  return QRDestinationOfKind(kind);
}

}  // namespace quickreport

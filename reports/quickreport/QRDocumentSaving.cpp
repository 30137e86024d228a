// The document on disk: saving to its file (asking for one when it has
// none), loading a file by path or by asking, and the editor's Save As and
// Revert over them. A save writes a file beside the old one and moves it
// over the old one in one step once it is whole and synced, so a save that
// fails (a full disk, a stream error) leaves the previous document as it
// was. File dialogs ask the Responder; the daemon's cancels them, and a
// cancelled dialog changes nothing.
#include <algorithm>
#include <string>
#include <string_view>

#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "framework/system/VFolder.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VSystem.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/DocumentDialogs.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRDocumentFile.h"
#include "reports/quickreport/QRReplacedFile.h"
#include "shell/ApplicationGlobals.h"

namespace quickreport {

namespace {

// The application's folder where a report named without a folder is looked
// for when the database's folder has none.
constexpr SInt32 kReportFolderKind = 3;

void PublishDocumentPath(const VFile& file) {
  Str255 path = {0};
  const std::string& text = file.GetPath();
  const size_t length = std::min<size_t>(text.size(), 255);
  path[0] = UInt8(length);
  std::copy(text.begin(), text.begin() + SInt32(length), path + 1);
  language::commands::SetDocumentVariable(path);
}

// Writes the document beside target and moves it over target in one step:
// 0, or the first failure (the old file then stays, and the written one
// goes).
SInt32 WriteDocumentFile(CQR_Document& document, VFile& target) {
  const std::string path = target.GetPath();
  Handle bytes = nullptr;
  SInt32 err = 0;
  {
    VHandleStream stream(&bytes);
    err = document.Save(stream);
  }
  if (err == 0 && bytes == nullptr) err = memFullErr;
  if (err == 0) {
    HLock(bytes);
    err = WriteFileReplacingInOneStep(path, kQRDocumentFileType, shell::kApplicationCreator,
                                      std::string_view(*bytes, size_t(GetHandleSize(bytes))));
  }
  if (bytes != nullptr) DisposeHandle(bytes);
  if (err != 0)
    platform::Logf(platform::LogLevel::kError,
                   "The quick report document %s could not be saved (error %d)", path.c_str(),
                   int(err));
  target.ResetStatus();
  return err;
}

// A report named where no file is: the same name in the application's
// folder of report files (special folder 3), when the host has one and the
// file is there.
bool FindInReportFolder(const FSSpec& spec, std::unique_ptr<VFile>& file) {
  VEngine* engine = Framework().engine;
  if (engine == nullptr) return false;
  std::unique_ptr<VFolder> folder(
      static_cast<VFolder*>(engine->GetSpecialFolder(kReportFolderKind, false)));
  if (folder == nullptr) return false;
  const std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  auto there =
      std::make_unique<VFile>(*folder, name, kQRDocumentFileType, shell::kApplicationCreator);
  if (!there->CheckExists()) return false;
  file = std::move(there);
  return true;
}

}  // namespace

void CQR_Document::SaveFile() {
  RegisterQuickReportFileType();
  if (documentFile == nullptr) {
    VFile* chosen = VSystem::PutFileDialog("Save the report as:", "Report", nullptr);
    if (chosen == nullptr) return;
    documentFile.reset(chosen);
    PublishDocumentPath(*documentFile);
  }
  documentFile->SetTypeAndCreator(kQRDocumentFileType, shell::kApplicationCreator);
  if (WriteDocumentFile(*this, *documentFile) == 0) modified = 0;
}

void CQR_Document::LoadFile(const VString& path) {
  RegisterQuickReportFileType();
  if (path.GetLength() > 0) {
    char text[1024];
    path.ToCString(text, sizeof text, kCharSetMacRoman);
    // A bare name lies in the database's folder, a colon path stands as it
    // is; a text no path can be made of, or whose folder is missing, loads
    // nothing.
    FSSpec spec;
    const OSErr found = language::commands::ResolveCommandPath(text, &spec);
    if (found != noErr && found != fnfErr) return;
    if (found == fnfErr && spec.name[0] == 0) return;
    documentFile = std::make_unique<VFile>(spec, kQRDocumentFileType, shell::kApplicationCreator);
    if (found != noErr && !FindInReportFolder(spec, documentFile)) return;
  } else {
    VFile* chosen = VSystem::GetFileDialog("Open a report:", nullptr, 'QkRt');
    if (chosen == nullptr) return;
    documentFile.reset(chosen);
    PublishDocumentPath(*documentFile);
  }
  if (documentFile->CheckExists()) {
    VFileStream stream(documentFile.get());
    if (Load(stream) != 0) Reset();
  }
  documentFile->ResetStatus();
  MarkStructureChanged();
  modified = 0;
}

void CQR_Document::SaveAs() {
  std::unique_ptr<VFile> previous = std::move(documentFile);
  SaveFile();
  if (documentFile == nullptr) documentFile = std::move(previous);
}

void CQR_Document::Revert() {
  if (documentFile == nullptr) return;
  VText path;
  path.FromCString(documentFile->GetPath().c_str(), kCharSetMacRoman);
  LoadFile(path);
}

}  // namespace quickreport

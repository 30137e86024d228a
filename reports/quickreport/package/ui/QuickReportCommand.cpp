#include "reports/quickreport/package/ui/QuickReportCommand.h"

#include <cstring>

#include "framework/system/PrintRecords.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/CommandParams.h"
#include "platform/CFString.h"
#include "platform/Files.h"
#include "platform/VolumeFolderIds.h"
#include "reports/printing/PrintJob.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRDocumentFile.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "reports/quickreport/package/ui/QuickReportInterface.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "shell/ErrorReporting.h"

namespace quickreport {

namespace {

constexpr char kRecordMarker[4] = {'F', 'A', 'K', 'E'};
// What a name without Finder information is typed by.
constexpr char kDocumentSuffix[] = ".q7qr";

bool HasMarker(Handle record) {
  return record != nullptr && GetHandleSize(record) >= kReportDocumentRecordSize &&
         std::memcmp(*record, kRecordMarker, 4) == 0;
}

// The record's field is 4 bytes wide in the stored layout; on this
// platform a handle needs 8, so the handle is kept beside the record's
// bytes: the record is made 8 bytes longer and the handle stored at the
// field's place.
void SetRecordFileHandle(Handle record, Handle file) {
  std::memcpy(*record + kReportDocumentHandleOffset, &file, sizeof(file));
}
Handle GetRecordFileHandle(Handle record) {
  Handle file = nullptr;
  std::memcpy(&file, *record + kReportDocumentHandleOffset, sizeof(file));
  return file;
}

// The file's type: its Finder information, or 'Q7SE' by its name's suffix
// when it has none.
OSType FileTypeOf(const FSRef& ref, ConstStr255Param name) {
  FSCatalogInfo info;
  if (FSGetCatalogInfo(ref, &info) == noErr && info.fileType != 0) return info.fileType;
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  const size_t n = sizeof(kDocumentSuffix) - 1;
  if (text.size() >= n) {
    std::string tail = text.substr(text.size() - n);
    for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (tail == kDocumentSuffix) return kQRDocumentFileType;
  }
  return 0;
}

// The whole data fork into a new handle; an error code otherwise.
OSErr ReadWholeFork(const FSRef& ref, Handle* out) {
  SInt16 refNum = 0;
  OSErr err = FSOpenFork(ref, fsRdPerm, &refNum);
  if (err != noErr) return err;
  SInt64 size = 0;
  err = FSGetForkSize(refNum, &size);
  if (err == noErr && (size < 0 || size > 0x7FFFFFFF)) err = memFullErr;
  Handle bytes = err == noErr ? NewHandle(Size(size)) : nullptr;
  if (err == noErr && bytes == nullptr) err = memFullErr;
  // A read that stops short is taken up again where it stopped.
  SInt64 done = 0;
  while (err == noErr && done < size) {
    SInt32 count = SInt32(size - done);
    err = FSRead(refNum, &count, *bytes + done);
    if (err == eofErr || count == 0) err = done + count == size ? OSErr(noErr) : OSErr(eofErr);
    done += count;
  }
  (void)FSCloseFork(refNum);
  if (err != noErr) {
    if (bytes != nullptr) DisposeHandle(bytes);
    return err;
  }
  *out = bytes;
  return noErr;
}

// A stored document keeps its page settings, not where it was printed: a
// printer output prints where the process's print record says (the PDF
// destination of the print options in the server).
void TakeProcessPrintDestination(CQR_BuilderPlugin& area) {
  CQR_Output* output = area.GetDocument() != nullptr ? area.GetDocument()->output.get() : nullptr;
  PrintRecord job = reports::JobPrintRecord();
  PrintRecord record = output != nullptr ? output->GetPrintRecord() : nullptr;
  if (job == nullptr || record == nullptr || record == job) return;
  // The record keeps its own reference; the one the getter gives is ours.
  CFStringRef path = GetPrintDestinationPath(job);
  (void)SetPrintDestinationPath(record, path);
  if (path != nullptr) CFRelease(path);
  (void)SetPrintDestinationKind(record, GetPrintDestinationKind(job));
}

}  // namespace

bool OpenReportDocumentFile(ConstStr255Param name, Handle record) {
  if (name[0] == 0 || (name[0] == 5 && name[1] == 1)) return false;
  Str255 path;
  std::memcpy(path, name, size_t(name[0]) + 1);
  language::commands::DocumentReply reply;
  OSErr error = noErr;
  language::commands::CreateDocumentDialog(path, nullptr, false, kQRDocumentFileType, true, &reply,
                                           false, false, &error);
  FSRef ref;
  OSErr err = reply.spec.parID == 0 ? OSErr(fnfErr) : FSpMakeFSRef(reply.spec, &ref);
  bool exists = false;
  if (err == noErr) {
    bool isFolder = false;
    err = FSRefExists(ref, &isFolder);
    exists = err == noErr && !isFolder;
    if (err == noErr && isFolder) err = fnfErr;
  }
  if (!exists) {
    if (err != fnfErr) shell::ShowFileErrorMessage(kReportFileErrorMessage, err, name);
    return false;
  }
  if (FileTypeOf(ref, name) == kOlderReportFileType) return true;
  Handle bytes = nullptr;
  err = ReadWholeFork(ref, &bytes);
  if (err == memFullErr) return false;
  if (err != noErr) {
    shell::ShowFileErrorMessage(kReportFileErrorMessage, err, name);
    return false;
  }
  std::memcpy(*record, kRecordMarker, 4);
  SetRecordFileHandle(record, bytes);
  return true;
}

bool LoadReportDocumentRecord(ConstStr255Param name, SInt16, Handle* out) {
  *out = nullptr;
  Handle record = NewHandleClear(kReportDocumentRecordSize + 8);
  if (record == nullptr) return false;
  if (!OpenReportDocumentFile(name, record)) {
    DisposeHandle(record);
    return false;
  }
  *out = record;
  return true;
}

bool RunReportDocumentRecord(SInt16 table, Handle* record) {
  if (*record == nullptr) return false;
  bool ran = false;
  if (HasMarker(*record)) {
    Handle bytes = GetRecordFileHandle(*record);
    const SInt32 number = NewOffscreenQuickReportArea(table);
    if (CQR_BuilderPlugin* area = FindProcessQuickReportArea(number)) {
      if (bytes != nullptr && LoadQuickReportFromHandle(*area, bytes) == 0) {
        if (table > 0) SetQuickReportTable(*area, table);
        SetQuickReportOption(*area, kQROptionShowPrintDialog, 0);
        TakeProcessPrintDestination(*area);
        // OK 1 unless the output says otherwise.
        language::SetOK(1);
        RunQuickReport(*area);
        ran = true;
      }
      (void)DeleteQuickReportArea(number);
    }
    if (bytes != nullptr) DisposeHandle(bytes);
  }
  DisposeHandle(*record);
  *record = nullptr;
  return ran;
}

void RunQuickReport(SInt16 table, const VString& documentName) {
  Str255 name = {0};
  documentName.ToPString(name, 255, kCharSetMacRoman);
  language::SetOK(0);
  Handle record = nullptr;
  if (LoadReportDocumentRecord(name, table, &record)) (void)RunReportDocumentRecord(table, &record);
}

}  // namespace quickreport

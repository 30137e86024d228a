/*
 * Appends the problems of a conversion to a text file in the structure's own folder. Opening first
 * ends a report still open, then finds or creates the file, moves to its end and writes the
 * header; later lines go to the one shared report object until it is closed. Writing or closing
 * with no report open does nothing, so callers need not check first.
 */
#include "engine/structure/ConversionReportFile.h"

#include <memory>

#include "engine/structure/CPseudoResFile.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/VFile.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "shell/InitApplication.h"

namespace {

// The open report; none between reports.
std::unique_ptr<VFile>& OpenReport() {
  static std::unique_ptr<VFile> report;
  return report;
}

std::string PascalText(ConstStr255Param s) {
  // Byte 0 is the length and the text starts at byte 1, so the bytes 3, 'a', 'b', 'c' give "abc".
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// The database's name: the structure file's, without its folder.
std::string DatabaseName(const std::string& colonPath) {
  const size_t colon = colonPath.rfind(':');
  // "Disk:Data:Base.Q7B" gives "Base.Q7B"; a path without a colon is already a bare name.
  return colon == std::string::npos ? colonPath : colonPath.substr(colon + 1);
}

}  // namespace

bool OpenConversionReport(CPseudoResFile* structure) {
  CloseConversionReport();
  const std::string name = shell::ApplicationStringText(kConversionReportNameList, 1);
  FSRef file, folder, reportRef;
  // A missing name or structure becomes an error here, so that every later step is skipped by the
  // same test.
  OSErr err = name.empty() || structure == nullptr ? OSErr(resNotFound) : OSErr(noErr);
  if (err == noErr) err = FSMakeRefFromColonPath(structure->Path(), &file);
  if (err == noErr) err = FSGetParentRef(file, &folder);
  if (err == noErr) err = FSMakeChildRef(folder, name.substr(0, 63), &reportRef);
  if (err != noErr) return false;
  auto report =
      std::make_unique<VFile>(reportRef, kConversionReportFileType, kConversionReportFileCreator);
  FrameworkFileError result;
  // Creating leaves the new file open for writing.
  result = report->CheckExists() ? report->Open(fsRdWrPerm) : report->Create(false);
  if (result == kFileNoError) result = report->SetPos(report->GetSize());
  if (result != kFileNoError) {
    platform::Logf(platform::LogLevel::kError,
                   "the conversion report of %s cannot be written (error %d)",
                   structure->Path().c_str(), int(result));
    report->Close(false);
    return false;
  }
  // Must come before the header, since WriteConversionReportLine writes only to the shared report.
  OpenReport() = std::move(report);
  UInt32 now = 0;
  GetDateTime(&now);
  Str255 date = {0};
  DateString(now, longDate, date, nullptr);
  Str255 time = {0};
  // The remainder is the seconds since midnight: 90061 leaves 3661, which is 1:01:01.
  TimeToText(SInt32(now % 86400), time, 1);
  WriteConversionReportLine("  ");
  WriteConversionReportLine("  ");
  WriteConversionReportLine(
      shell::ApplicationStringText(kConversionReportNameList, kConversionReportHeaderItem) +
      DatabaseName(structure->Path()) + ", " + PascalText(date) + " " + PascalText(time));
  WriteConversionReportLine("  ");
  return true;
}

void WriteConversionReportLine(const std::string& text) {
  VFile* report = OpenReport().get();
  if (!report) return;
  // Write errors leave the conversion going.
  std::string line = text.substr(0, 255);
  line += '\r';
  (void)report->PutData(line.data(), SInt32(line.size()));
}

void CloseConversionReport() {
  if (OpenReport()) OpenReport()->Close(false);
  OpenReport().reset();
}

bool ConversionReportOpen() { return OpenReport() != nullptr; }

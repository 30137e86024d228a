// What the printing tests of forms set up alike: forms kept loaded while a
// job runs, and the job's record sending its pages to a PDF file that the
// test reads back. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/structure/PseudoResources.h"
#include "framework/system/PrintRecords.h"
#include "platform/CFString.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "reports/printing/PrintJob.h"

namespace reports::test {

// A hand-built form has no stored form to be reloaded from, so the
// database's properties keep forms loaded while printing.
inline void KeepFormsLoadedWhilePrinting() {
  Handle properties = NewHandleClear(80);
  (*properties)[3] = 0x08;
  AddPseudoResource(properties, 'PRQ7', 0);
}

// Points `record` at the PDF file `posixPath`.
inline ::testing::AssertionResult SetPdfDestination(PrintRecord record,
                                                    const std::string& posixPath) {
  if (SetPrintDestinationKind(record, kPrintDestinationPdf) != noErr)
    return ::testing::AssertionFailure() << "the PDF destination kind was refused";
  CFStringRef path = CFStringCreateWithCString(
      nullptr, platform::ColonPathFromPosix(posixPath).c_str(), kCFStringEncodingUTF8);
  const OSStatus err = SetPrintDestinationPath(record, path);
  CFRelease(path);
  if (err != noErr)
    return ::testing::AssertionFailure() << "the destination " << posixPath << " was refused";
  return ::testing::AssertionSuccess();
}

// Gives the job a new, validated record printing into `posixPath`.
inline ::testing::AssertionResult PrintJobIntoPdf(const std::string& posixPath) {
  PrintRecord record = NewPrintRecord();
  if (record == nullptr) return ::testing::AssertionFailure() << "no print record";
  if (ValidatePrintRecordNow(record) != noErr)
    return ::testing::AssertionFailure() << "the new print record did not validate";
  ::testing::AssertionResult set = SetPdfDestination(record, posixPath);
  if (!set) return set;
  ReplaceJobPrintRecord(record);
  return ::testing::AssertionSuccess();
}

}  // namespace reports::test

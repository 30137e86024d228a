// Print settings from outside: stored blocks as forms and reports keep them,
// applied to a fresh print record (then stored and validated again), and the
// layouts inside them read on their own: flattened print settings, flattened
// page formats and classic print records. The first byte chooses the reader
// (0 stored block, 1 settings, 2 page format, 3 classic record). No read
// outside the bytes, no crash, nothing leaked.
//
// The seeds are the four layouts as this program writes them for a record
// printing three copies of pages 2 to 5 in landscape to a PDF file; the
// checked-in corpus was made from them by running this target on an empty
// folder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "framework/system/PrintRecords.h"
#include "platform/Memory.h"

namespace {

using fuzz::Tagged;

fuzz::NamedSeeds Seeds() {
  RetainPrintSession();
  PrintRecord record = NewPrintRecord();
  (void)ValidatePrintRecordNow(record);
  PMSetCopies(GetPrintRecordSettings(record), 3, false);
  PMSetFirstPage(GetPrintRecordSettings(record), 2, false);
  PMSetLastPage(GetPrintRecordSettings(record), 5, false);
  PMSetOrientation(GetPrintRecordPageFormat(record), kPMLandscape, false);
  FSRef location;
  (void)FSMakeRefFromColonPath("Startup:tmp:job.pdf", &location);
  CFStringRef pdf = CFStringCreateWithCString(nullptr, kPMDocumentFormatPDF, kCFStringEncodingUTF8);
  (void)PMSessionSetDestination(PrintingSession().session, GetPrintRecordSettings(record),
                                kPMDestinationFile, pdf, &location);
  CFRelease(pdf);
  (void)StorePrintSettings(record);
  fuzz::NamedSeeds seeds;
  seeds.emplace_back("stored-block", Tagged(0, GetPrintRecordStoredData(record)));
  Handle settings = FlattenPrintSettings(record);
  Handle format = FlattenPageFormat(record);
  seeds.emplace_back("flat-settings", Tagged(1, settings));
  seeds.emplace_back("flat-page-format", Tagged(2, format));
  seeds.emplace_back("classic-record", Tagged(3, GetOldPrintRecordHandle(record)));
  DisposeHandle(settings);
  DisposeHandle(format);
  DisposePrintHandle(&record);
  ReleasePrintSession();
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Handle h = fuzz::HandleAfterTag(data, size);
  if (!h) return 0;
  RetainPrintSession();
  switch (data[0] & 3) {
    case 0: {
      PrintRecord record = NewPrintRecord();
      SetPrintRecordStoredData(record, h);
      h = nullptr;
      (void)ApplyStoredPrintSettings(record);
      (void)ValidatePrintRecord(record);
      (void)StorePrintSettings(record);
      DisposePrintHandle(&record);
      break;
    }
    case 1: {
      PMPrintSettings settings = nullptr;
      if (PMUnflattenPrintSettings(h, &settings) == noErr) {
        Handle again = nullptr;
        if (PMFlattenPrintSettings(settings, &again) == noErr) DisposeHandle(again);
        PMRelease(settings);
      }
      break;
    }
    case 2: {
      PMPageFormat format = nullptr;
      if (PMUnflattenPageFormat(h, &format) == noErr) {
        PMRect rect{};
        (void)PMGetAdjustedPageRect(format, &rect);
        PMRelease(format);
      }
      break;
    }
    default: {
      // A handle that holds a classic record, converted at its first use.
      if (GetHandleSize(h) >= kPrintRecordSize && std::memcmp(*h, "\0\0", 2) != 0) {
        PrintRecord record = h;
        h = nullptr;
        (void)ValidatePrintRecord(record);
        DisposePrintHandle(&record);
      }
      break;
    }
  }
  if (h) DisposeHandle(h);
  ReleasePrintSession();
  return 0;
}

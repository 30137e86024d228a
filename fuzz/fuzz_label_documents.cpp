// Label files from outside: the first byte chooses the reader (even: the
// rest is an IFF file read into the program's label document; odd: the rest,
// cut or padded to 986 bytes, is a label settings record converted into
// it). Every element's captions are then built, so that field references
// are looked up. No read outside the bytes, no crash, nothing leaked, and
// the document never holds more elements, text or references than it
// counts.
//
// The seeds are files of the writer of tools/labels: 'ETIQ' files of
// versions 65 and 67 in both byte orders with a text, a field block and a
// picture, and a settings record of three lines; the checked-in corpus was
// made from them by running this target on an empty folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Memory.h"
#include "reports/printing/LabelDocuments.h"
#include "tools/labels/LabelFileWriter.h"

namespace {

std::vector<uint8_t> WithTag(uint8_t way, const std::vector<UInt8>& bytes) {
  std::vector<uint8_t> tagged{way};
  tagged.insert(tagged.end(), bytes.begin(), bytes.end());
  return tagged;
}

fuzz::NamedSeeds Seeds() {
  using namespace tools::labels;
  std::vector<LabelFileElement> elements(3);
  elements[0].text = "Ship to";
  elements[1].kind = 7;
  elements[1].references = {{1, 1}, {1, -2}, {9, 99}};
  elements[2].kind = 6;
  elements[2].picture = {0, 20, 0, 0, 0, 0, 0, 10, 0, 10, 0x00, 0x11, 0x02, 0xFF, 0x00, 0xFF};
  fuzz::NamedSeeds seeds;
  for (SInt16 version : {65, 67}) {
    LabelFileLayout layout;
    layout.version = version;
    layout.classicPrintRecord.assign(120, 0);
    layout.classicPrintRecord[1] = 3;
    for (bool other : {false, true})
      seeds.emplace_back("etiq-" + std::to_string(version) + (other ? "-other" : ""),
                         WithTag(0, WriteLabelIffFile(layout, elements, other)));
  }
  LabelSettingsContent settings;
  settings.lines = {{{1, 1}, {1, 2}}, {}, {{2, 7}}};
  seeds.emplace_back("settings", WithTag(1, WriteLabelSettingsFile(settings)));
  return seeds;
}

void Walk() {
  const reports::LabelDocument* d = reports::CurrentLabelDocument();
  if (!d) return;
  if (d->elementCount < 0 || d->elementCount > 500) std::abort();
  for (SInt16 i = 1; i <= d->elementCount; ++i) {
    const reports::LabelElement& e = *reports::LabelDocumentElement(i);
    if ((e.text ? GetHandleSize(e.text) : 0) != Size(e.textLength)) std::abort();
    if ((e.references ? GetHandleSize(e.references) : 0) != Size(e.referenceCount) * 4)
      std::abort();
    SInt32 length = 0;
    if (Handle caption = reports::BuildFieldReferenceText(i, 0, 0, &length)) DisposeHandle(caption);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!reports::NewLabelDocument()) return 0;
  if (data[0] % 2 == 0) {
    Handle h = fuzz::HandleAfterTag(data, size);
    if (h) {
      (void)reports::LoadLabelDocumentFromHandle(h);
      DisposeHandle(h);
    }
  } else {
    reports::LabelSettingsRecord record;
    std::memset(record.bytes, 0, sizeof record.bytes);
    std::memcpy(record.bytes, data + 1, std::min(size - 1, sizeof record.bytes));
    reports::ConvertLabelSettings(record);
  }
  Walk();
  reports::DisposeLabelDocument();
  return 0;
}

/*
 * Keeps one list of format makers for the whole program, filled by registration and searched by
 * format number, from which engine objects are made. A maker's address stays good only until the
 * list next changes.
 */
#include "importexport/IE_Formats.h"

#include <algorithm>

namespace {

std::vector<IE_FormatMaker>& FormatMakers() {
  // Created at the first call, so a registration during static initialisation finds it ready.
  static std::vector<IE_FormatMaker> makers;
  return makers;
}

}  // namespace

void RegisterImportExportFormat(const IE_FormatMaker& maker) {
  auto& makers = FormatMakers();
  for (auto& known : makers) {
    if (known.format == maker.format) {
      known = maker;
      return;
    }
  }
  makers.push_back(maker);
}

const IE_FormatMaker* FindImportExportFormat(UInt8 format) {
  for (const auto& known : FormatMakers()) {
    if (known.format == format) return &known;
  }
  return nullptr;
}

std::vector<IE_FormatMaker> ImportExportProbeOrder() {
  std::vector<IE_FormatMaker> probed;
  for (const auto& known : FormatMakers()) {
    if (known.probeOrder > 0) probed.push_back(known);
  }
  // Makers with an equal place keep their order of registration.
  std::stable_sort(
      probed.begin(), probed.end(),
      [](const IE_FormatMaker& a, const IE_FormatMaker& b) { return a.probeOrder < b.probeOrder; });
  return probed;
}

void ClearImportExportFormats() { FormatMakers().clear(); }

IE* MakeImportExportFormat(UInt8 format, IE_Settings* settings, SInt32 sourceSize) {
  const IE_FormatMaker* maker = FindImportExportFormat(format);
  if (maker == nullptr || maker->make == nullptr) return nullptr;
  return maker->make(settings, sourceSize);
}

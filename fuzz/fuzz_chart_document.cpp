// Chart documents from outside (".QCT" files, BLOBs, pictures carrying an
// embedded block): the bytes are read as a whole document and searched for
// an embedded block, with every chart type installed so each reads its
// own saved options. A document that reads must write and read again with
// 0 and as many objects; one that does not leaves the area's document as
// it was. No read outside the bytes, no crash, nothing leaked.
//
// The seeds are hand-written documents of versions 7 to 9 in both byte
// orders (settings, print record, a rectangle, a polygon, a group of a line
// and a picture, a 2D chart with its tables, a link), a document of one 3D
// chart in both orders, and the first document embedded behind a picture's
// bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartDocumentTestSupport.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartObject.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "chart/engine/types3d/Chart3DTypes.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"

namespace {

std::vector<uint8_t> HandleBytes(Handle h) {
  std::vector<uint8_t> bytes;
  if (h) bytes.assign(*h, *h + GetHandleSize(h));
  return bytes;
}

Handle NewHandleWith(const std::vector<uint8_t>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h == nullptr) std::abort();
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// The module's globals and a port for text records, made once.
void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  static ChartGlobals globals;
  globals.colorQD = 1;
  globals.displayDepth = 32;
  gChartGlobals = &globals;
  // Every chart type reads its own saved options from the document.
  InstallChart2DTypes();
  InstallChart3DTypes();
  static GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 32, 32};
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) std::abort();
  SetGWorld(world, nullptr);
}

std::vector<uint8_t> Write(ChartArea* area) {
  Handle h = NewHandle(0);
  if (WriteChartDocument(area, h, 0) != noErr) std::abort();
  std::vector<uint8_t> bytes = HandleBytes(h);
  DisposeHandle(h);
  return bytes;
}

fuzz::NamedSeeds Seeds() {
  fuzz::NamedSeeds seeds;
  for (SInt32 version : {7, 8, 9})
    for (bool reversed : {false, true})
      seeds.emplace_back(
          std::string("document-v") + char('0' + version) + (reversed ? "-reversed" : ""),
          chart::doctest::HandWrittenDocument(reversed, version));
  for (bool reversed : {false, true})
    seeds.emplace_back(reversed ? "document-3d-reversed" : "document-3d",
                       chart::doctest::HandWritten3DDocument(reversed));
  std::vector<uint8_t> embedded = {'P', 'I', 'C', 'T', 0, 10, 0, 0};
  Start();
  auto area = std::make_unique<ChartArea>();
  ChartInitCoordinates(area.get());
  Handle source = NewHandleWith(chart::doctest::HandWrittenDocument(false));
  if (ReadChartDocument(area.get(), source, 0) != noErr) std::abort();
  DisposeHandle(source);
  Handle holder = NewHandleWith(embedded);
  if (AppendEmbeddedChartDocument(area.get(), true, area->objects, holder) != noErr) std::abort();
  seeds.emplace_back("embedded", HandleBytes(holder));
  DisposeHandle(holder);
  DisposeChartDocument(area.get());
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  auto area = std::make_unique<ChartArea>();
  ChartInitCoordinates(area.get());
  Handle bytes = NewHandleWith(std::vector<uint8_t>(data, data + size));
  if (ReadChartDocument(area.get(), bytes, 0) == noErr) {
    // What was written reads again, with as many objects. (The bytes need
    // not be the same: a type lays its chart out when it takes its saved
    // options, which may move what the layout owns.)
    const std::vector<uint8_t> saved = Write(area.get());
    auto again = std::make_unique<ChartArea>();
    ChartInitCoordinates(again.get());
    Handle copy = NewHandleWith(saved);
    if (ReadChartDocument(again.get(), copy, 0) != noErr) std::abort();
    DisposeHandle(copy);
    if (ObjectArrayCount(again->objects) != ObjectArrayCount(area->objects)) std::abort();
    (void)Write(again.get());
    DisposeChartDocument(again.get());
  } else if (area->objects != nullptr || area->links != nullptr || area->printRecord != nullptr) {
    std::abort();
  }
  // The same bytes as a holder of an embedded block.
  auto target = std::make_unique<ChartArea>();
  ChartInitCoordinates(target.get());
  ChartArea* into = target.get();
  Handle objects = nullptr;
  const OSErr err = ReadEmbeddedChartDocument(area.get(), bytes, &into, &objects);
  if (err != noErr && (into != nullptr || objects != nullptr)) std::abort();
  if (into == nullptr && objects != nullptr) DisposeObjectArray(area.get(), &objects);
  StripEmbeddedChartDocument(area.get(), bytes);
  DisposeChartDocument(target.get());
  DisposeChartDocument(area.get());
  DisposeHandle(bytes);
  return 0;
}

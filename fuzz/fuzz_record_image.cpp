// Record images handed to the host entry point's selector 27, as a plug-in
// could hand them in: the input is the image. The table is one of every
// field type (a subtable with a subtable below it included), its current
// record a new one with known values.
//
// After every call: the caller's bytes are as given; an image refused
// answers -10502 (or -108) and leaves the current record as it was; an
// image taken gives a record whose own image (selector 26) is taken again
// the same way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordMarkingServices.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"

namespace {

SInt16 gTable = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_record_image: %s\n", what);
  std::abort();
}

// A new current record with a name and a number. There is no data file:
// the buffer is made here as the record layer makes a new record's.
void FreshRecord() {
  TableState* state = GetTableState(gTable);
  const TableStructure& structure = *OpenTableStructures().Structure(gTable);
  DisposeRecordBuffer(state->record);
  state->record = NewRecordBuffer(structure, true);
  Check(state->record != nullptr, "a new record");
  state->record->table = gTable;
  state->currentRecord = kNewCurrentRecord;
  state->loaded = state->isNew = 1;
  FieldValue v;
  v.alpha[0] = 3;
  std::memcpy(v.alpha + 1, "Ann", 3);
  v.longValue = 7;
  Check(SetRecordFieldValue(structure, *state->record, recordtest::kAlpha, v) == noErr, "name");
  Check(SetRecordFieldValue(structure, *state->record, recordtest::kLongint, v) == noErr, "number");
}

std::vector<uint8_t> ImageOfCurrent() {
  HostParamBlock block;
  block.tableNumber = gTable;
  plugins::HostEntryPoint(26, &block);
  Check(block.error == 0, "26 answers");
  Handle h = static_cast<Handle>(block.handleOrPtr);
  Check(h != nullptr, "26 gives an image");
  std::vector<uint8_t> bytes(*h, *h + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

SInt16 Apply(const uint8_t* data, size_t size) {
  Handle h = NewHandle(Size(size));
  Check(h != nullptr, "memory for the image");
  if (size > 0) std::memcpy(*h, data, size);
  HostParamBlock block;
  block.tableNumber = gTable;
  block.handleOrPtr = h;
  plugins::HostEntryPoint(27, &block);
  Check(size_t(GetHandleSize(h)) == size && (size == 0 || std::memcmp(*h, data, size) == 0),
        "the caller's image is left as given");
  DisposeHandle(h);
  return block.error;
}

// The table and the marking services, made once: the replay main of the
// plain build calls no initializer.
void SetUp() {
  if (gTable != 0) return;

  gTable = OpenTableStructures().Append(recordtest::EveryTypeTable(1), "People");
  InstallRecordMarkingServices();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  SetUp();
  FreshRecord();
  fuzz::SeedCorpus(argc, argv, ImageOfCurrent());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUp();
  FreshRecord();
  const std::vector<uint8_t> before = ImageOfCurrent();
  const SInt16 err = Apply(data, size);
  if (err != 0) {
    Check(err == -10502 || err == -108, "a refused image answers -10502 or -108");
    Check(ImageOfCurrent() == before, "a refused image leaves the record");
    return 0;
  }
  const std::vector<uint8_t> taken = ImageOfCurrent();
  FreshRecord();
  Check(Apply(taken.data(), taken.size()) == 0, "the record's own image is taken");
  Check(ImageOfCurrent() == taken, "and gives the same record");
  return 0;
}

// The automatic arrangement of table boxes on a structure of n tables in a
// chain of relations (table t's field related to table t - 1's), in an
// in-memory pseudo-resource file. Every table tries about 40,000 positions
// and measures its lines against every placed box at each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/TableArrangement.h"
#include "platform/Memory.h"
#include "shell/Scheduler.h"

namespace {

void ArrangementCheck(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "table_arrangement_bench: %s\n", what);
    std::exit(1);
  }
}

// A structure of `tables` tables, each with an ID and a field related to
// the previous table's ID.
SInt16 ChainedStructure(int tables) {
  static MemoryPseudoResVolume volume;
  SetPseudoResVolume(&volume);
  InitPseudoResources();
  CurrentStructureBuildingHooks().nameWidth = [](const UInt8*, SInt32 count, bool bold) {
    return SInt16(count * (bold ? 7 : 6));
  };
  const std::string path = "Disk:Chain" + std::to_string(tables) + ".Q7B";
  const SInt16 file = CreatePseudoResFile(path, 'Q706', 'BAS5');
  ArrangementCheck(file > 0, "the file");
  UsePseudoResFile(file);
  const std::vector<UInt8> prefs = NewStructurePrefsImage();
  Handle h = nullptr;
  ArrangementCheck(PtrToHand(prefs.data(), &h, Size(prefs.size())) == noErr, "memory");
  AddPseudoResource(h, 'PRQ7', 0);
  AddPseudoResource(NewHandle(0), 'WNQ7', 0);
  for (int t = 1; t <= tables; ++t) {
    SInt16 n = 0;
    ArrangementCheck(
        AddTableToFile(file, "Table " + std::to_string(t), false, false, 10, 10, &n) == noErr,
        "a table");
    ArrangementCheck(AddFieldToFile(file, "ID", n, 0, kFieldLongint, 0, 0, &n) == noErr, "ID");
    if (t == 1) continue;
    ArrangementCheck(
        AddFieldToFile(file, "Previous", SInt16(t), 0, kFieldLongint, 0, 0, &n) == noErr,
        "a field");
    ArrangementCheck(AddRelationToFile(file, SInt16(t), 2, SInt16(t - 1), 1) == noErr,
                     "a relation");
  }
  return file;
}

void BM_ArrangeChain(benchmark::State& state) {
  // Alone on the main fiber: no other process needs the yields.
  shell::Scheduler().noSliceYield = 1;
  const SInt16 file = ChainedStructure(int(state.range(0)));
  for (auto _ : state) ArrangementCheck(ArrangeTables(file) == noErr, "the arrangement");
  state.counters["tables"] = double(state.range(0));
}
BENCHMARK(BM_ArrangeChain)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

// Drag-and-drop tables from outside: the blocks plug-ins hand over (selector
// 524) taken as acceptance tables, and the same bytes written over a table's
// own block through GetBlock, as a plug-in holding the block could. Then
// every operation of the table runs: look-ups, counts, acceptance against a
// second table, growth, removals. The first byte chooses the way in (bit 0:
// written over the block). No read outside the block, no crash, nothing
// leaked.
//
// The seeds are a table of three entries with margins and actions, an empty
// table and one without room; the checked-in corpus was made from them by
// running this target on an empty folder.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "platform/Memory.h"

namespace {

using fuzz::Tagged;

fuzz::NamedSeeds Seeds() {
  fuzz::NamedSeeds seeds;
  VDragDropProperties table;
  table.AddFlavor(1, 0, VStr<32>("TEXT"));
  table.AddFlavor(0, 1, VStr<32>("__SCRAP__"));
  table.AddFlavor(1, 1, VStr<32>("PICT"));
  table.AddActions(2 | 16);
  const SInt32 margins[4] = {4, 0, 2, 8};
  std::memcpy(*table.GetBlock() + 2, margins, sizeof margins);
  seeds.emplace_back("three-entries", Tagged(0, table.GetBlock()));
  seeds.emplace_back("three-entries-written-over", Tagged(1, table.GetBlock()));
  VDragDropProperties empty;
  seeds.emplace_back("empty", Tagged(0, empty.GetBlock()));
  Handle bare = NewHandleClear(26);
  const SInt16 version = 1;
  std::memcpy(*bare, &version, 2);
  seeds.emplace_back("no-room", Tagged(0, bare));
  DisposeHandle(bare);
  return seeds;
}

void Exercise(VDragDropProperties& table) {
  VStr<32> name;
  const SInt32 count = table.GetCount();
  for (SInt32 n = 0; n <= count + 1; ++n) {
    table.GetFlavorName(n, name);
    (void)table.FindFlavor(name);
    (void)table.IsDragFlavor(name);
    (void)table.IsDropFlavor(name);
  }
  (void)table.CountFlavors(true, true);
  SInt32 l, t, r, b;
  table.GetMargins(&l, &t, &r, &b);
  VDragDropProperties other(table.GetBlock());
  (void)table.AcceptsTable(&other, 0xFFFFFFFFu);
  (void)other.AcceptsTable(&table, 2);
  table.AddFlavor(1, 1, VStr<32>("TEXT"));
  table.AddFlavor(0, 1, VStr<32>("utxt"));
  table.RemoveAllFlavors();
  table.RemoveAllDragFlavors();
  table.RemoveFlavorAt(1);
  table.AddActions(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Handle h = fuzz::HandleAfterTag(data, size);
  if (!h) return 0;
  if (data[0] & 1) {
    // A table of the same size whose bytes the plug-in then overwrote.
    VDragDropProperties table;
    const Size room = GetHandleSize(h);
    SInt32 entries = room > 26 ? (room - 26) / 70 : 0;
    for (SInt32 i = 0; i < entries; ++i) {
      VStr<32> name;
      name.AppendUniChar(UniChar('a' + i % 26));
      name.AppendUniChar(UniChar('0' + i / 26 % 10));
      if (!table.AddFlavor(1, 0, name)) break;
    }
    Handle own = table.GetBlock();
    if (own && GetHandleSize(own) > 0)
      std::memcpy(*own, *h, size_t(std::min<Size>(GetHandleSize(own), room)));
    Exercise(table);
  } else {
    VDragDropProperties table(h);
    Exercise(table);
  }
  DisposeHandle(h);
  return 0;
}

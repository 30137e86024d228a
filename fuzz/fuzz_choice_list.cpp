// Choice lists from a damaged or hostile structure or BLOB: the bytes of a
// 'List' resource (a 44-byte header, then levels of 50-byte item blocks with
// their long texts) read into a live hierarchical list, which is then
// rebuilt, counted, sorted, written back and read again. Whatever the bytes,
// the reader stays within them and nests no deeper than its limit; what it
// read writes out and reads back whole, to the same number of items; and
// nothing is left behind (every item and row handle freed, the list's
// registry id given back). The items of a 'BLLS' BLOB go through the same
// reader.
//
// The seeds are an empty list, a list of three levels with short and long
// texts, and a chain of 32 levels; the checked-in corpus holds them and
// damaged forms of them (a long text cut, lengths past the end or past the
// block's field, 40 levels, a marker other than 1, a header alone).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSorting.h"
#include "framework/system/HandleBuffer.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace {

void PutItem(std::vector<uint8_t>& out, const std::string& text, bool children) {
  out.push_back(0);
  out.push_back(1);
  uint8_t block[50] = {};
  platform::WriteBE32(block + 4, 7);
  block[9] = 1;
  const bool longText = text.size() >= 32;
  if (!longText) {
    block[10] = uint8_t(text.size());
    for (size_t i = 0; i < text.size(); ++i) block[11 + i] = uint8_t(text[i]);
  }
  block[46] = children ? 1 : 0;
  block[47] = longText ? 1 : 0;
  out.insert(out.end(), block, block + 50);
  if (longText) {
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
}

void PutEnd(std::vector<uint8_t>& out) {
  out.push_back(0);
  out.push_back(0);
}

std::vector<uint8_t> Header() {
  std::vector<uint8_t> out(44, 0);
  out[36] = 255;
  return out;
}

fuzz::NamedSeeds Seeds() {
  fuzz::NamedSeeds seeds;
  std::vector<uint8_t> empty = Header();
  PutEnd(empty);
  seeds.emplace_back("empty", empty);
  std::vector<uint8_t> tree = Header();
  PutItem(tree, "Fruit", true);
  PutItem(tree, "Apple", true);
  PutItem(tree, std::string(40, 'g'), false);
  PutEnd(tree);
  PutItem(tree, "Pear", false);
  PutEnd(tree);
  PutItem(tree, "Nuts", false);
  PutEnd(tree);
  seeds.emplace_back("three-levels", tree);
  std::vector<uint8_t> deep = Header();
  for (int d = 1; d <= forms::kChoiceListMaxDepth; ++d)
    PutItem(deep, "level " + std::to_string(d), d < forms::kChoiceListMaxDepth);
  for (int d = 1; d <= forms::kChoiceListMaxDepth; ++d) PutEnd(deep);
  seeds.emplace_back("deepest", deep);
  return seeds;
}

// Reads the list from the handle's bytes; the reading's error.
OSErr ReadInto(forms::HListRecord* list, Handle bytes) {
  HandleBuffer buffer;
  (void)AttachHandleBuffer(&buffer, 0, bytes);
  OSErr err = forms::ReadChoiceListHeader(&buffer, list, true);
  if (err != noErr) return err;
  forms::HListItemHandle last = nullptr;
  list->firstItem = forms::ReadChoiceListItems(&buffer, &last, &err);
  list->lastItem = forms::GetLastHListItem(list);
  forms::MarkHListDirty(list);
  return err;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  platform::SetLogLevel(platform::LogLevel::kWarning);
  platform::SetLogSink([](platform::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SInt32 handles = platform::sim::LiveHandleCount();
  const SInt32 ptrs = platform::sim::LivePtrCount();
  Handle bytes = nullptr;
  if (PtrToHand(data, &bytes, Size(size)) != noErr) return 0;
  forms::HListRecord* list = forms::NewHList(255);
  if (list == nullptr) std::abort();
  list->keepSublists = 0;
  const OSErr read = ReadInto(list, bytes);
  if (read != noErr && read != kHandleBufferReadPastEnd && read != memFullErr) std::abort();
  (void)forms::UpdateHListIfDirty(list);
  const SInt32 count = forms::CountHListItems(list);
  if (forms::SortHList(list, (size & 1) != 0) != noErr) std::abort();
  if (forms::CountHListItems(list) != count) std::abort();

  // What was read writes out and reads back whole.
  HandleBuffer out;
  if (InitHandleBuffer(&out, 0, 1) != noErr) std::abort();
  if (forms::WriteChoiceListHeader(&out, list) != noErr) std::abort();
  if (forms::WriteChoiceListItems(&out, list->firstItem) != noErr) std::abort();
  Handle written = TrimBufferHandle(&out);
  forms::HListRecord* again = forms::NewHList(255);
  if (again == nullptr) std::abort();
  if (ReadInto(again, written) != noErr) std::abort();
  if (forms::CountHListItems(again) != count) std::abort();

  forms::FreeHList(again);
  DisposeHandleBuffer(&out);
  forms::FreeHList(list);
  DisposeHandle(bytes);
  if (platform::sim::LiveHandleCount() != handles || platform::sim::LivePtrCount() != ptrs)
    std::abort();
  return 0;
}

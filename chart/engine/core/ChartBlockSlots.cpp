/*
 * Holds one process-wide table that leads from a block to its offsets and from an offset to a
 * handle, created on first use. ChartSetSlot is what adds blocks to it, while lookups leave it
 * unchanged. Removing or shifting entries also drops a block whose inner map has become empty, so
 * the block count reflects blocks that still have entries.
 */
#include "chart/engine/core/ChartBlockSlots.h"

#include <map>
#include <unordered_map>

namespace {

// Block -> (offset -> handle). The engine runs on the program's one thread.
std::unordered_map<Handle, std::map<Size, Handle>>& ChartSlotTable() {
  static auto* slots = new std::unordered_map<Handle, std::map<Size, Handle>>();
  return *slots;
}

}  // namespace

Handle ChartGetSlot(Handle block, Size offset) {
  if (!block) return nullptr;
  auto& slots = ChartSlotTable();
  const auto it = slots.find(block);
  if (it == slots.end()) return nullptr;
  const auto place = it->second.find(offset);
  return place == it->second.end() ? nullptr : place->second;
}

void ChartSetSlot(Handle block, Size offset, Handle h) {
  if (!block) return;
  auto& slots = ChartSlotTable();
  if (h) {
    slots[block][offset] = h;
    return;
  }
  const auto it = slots.find(block);
  if (it == slots.end()) return;
  it->second.erase(offset);
  if (it->second.empty()) slots.erase(it);
}

void ChartForgetSlots(Handle block) {
  if (block) ChartSlotTable().erase(block);
}

void ChartForgetSlotsFrom(Handle block, Size from) {
  auto& slots = ChartSlotTable();
  const auto it = slots.find(block);
  if (it == slots.end()) return;
  it->second.erase(it->second.lower_bound(from), it->second.end());
  if (it->second.empty()) slots.erase(it);
}

void ChartShiftSlots(Handle block, Size from, Size delta) {
  auto& slots = ChartSlotTable();
  const auto it = slots.find(block);
  if (it == slots.end() || delta == 0) return;
  // Shifted entries are collected apart so the loop cannot meet them again. With from 100 and
  // delta -20, offset 130 becomes 110, while 110 would become 90 and is dropped. What stays behind
  // lies below from, so the merge cannot collide.
  std::map<Size, Handle> moved;
  for (auto place = it->second.begin(); place != it->second.end();) {
    if (place->first < from) {
      ++place;
      continue;
    }
    const Size to = place->first + delta;
    if (to >= from) moved[to] = place->second;
    place = it->second.erase(place);
  }
  it->second.merge(moved);
  if (it->second.empty()) slots.erase(it);
}

Size ChartSlotBlockCount() { return Size(ChartSlotTable().size()); }

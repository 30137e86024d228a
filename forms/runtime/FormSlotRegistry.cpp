#include "forms/runtime/FormSlotRegistry.h"

#include <unordered_map>

#include "forms/runtime/FormsRuntimeState.h"

namespace forms {

// ---- FormSlotTable

size_t FormSlotTable::Home(SInt32 id) const {
  // Fibonacci hashing spreads the ids, which come in runs, over the table;
  // the id's low bits alone would pile runs that meet modulo the size.
  return size_t((UInt32(id) * 0x9E3779B9u) >> shift_);
}

void* FormSlotTable::Find(SInt32 id) const {
  if (count_ == 0 || id == 0) return nullptr;
  const size_t mask = entries_.size() - 1;
  for (size_t i = Home(id);; i = (i + 1) & mask) {
    const Entry& e = entries_[i];
    if (e.id == id) return e.object;
    if (e.id == 0) return nullptr;
  }
}

void FormSlotTable::Insert(SInt32 id, void* object) {
  if (size_t(count_ + 1) * 2 > entries_.size()) Grow();
  const size_t mask = entries_.size() - 1;
  size_t i = Home(id);
  while (entries_[i].id != 0) i = (i + 1) & mask;
  entries_[i] = Entry{id, object};
  ++count_;
}

void FormSlotTable::Erase(SInt32 id) {
  if (count_ == 0 || id == 0) return;
  const size_t mask = entries_.size() - 1;
  size_t hole = Home(id);
  while (entries_[hole].id != id) {
    if (entries_[hole].id == 0) return;
    hole = (hole + 1) & mask;
  }
  // Each later entry of the run that could not sit in the hole's place
  // moves back into it, so that no probe stops early at a free entry.
  for (size_t j = (hole + 1) & mask; entries_[j].id != 0; j = (j + 1) & mask) {
    const size_t home = Home(entries_[j].id);
    const bool staysAfterHole = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (staysAfterHole) continue;
    entries_[hole] = entries_[j];
    hole = j;
  }
  entries_[hole] = Entry{};
  --count_;
}

void FormSlotTable::Grow() {
  std::vector<Entry> old;
  old.swap(entries_);
  const size_t size = old.empty() ? 64 : old.size() * 2;
  entries_.assign(size, Entry{});
  shift_ = 32;
  for (size_t n = size; n > 1; n >>= 1) --shift_;
  count_ = 0;
  for (const Entry& e : old)
    if (e.id != 0) Insert(e.id, e.object);
}

// ---- the registry

SInt32 FormSlotId(void* object) {
  if (object == nullptr) return 0;
  FormSlotRegistryState& state = FormsRuntime().slots;
  const auto found = state.ids.find(object);
  if (found != state.ids.end()) return found->second;
  // Skips 0 and any id still live after the counter wraps.
  SInt32 id;
  do {
    id = state.nextId;
    state.nextId = state.nextId == 0x7FFFFFFF ? 1 : state.nextId + 1;
  } while (id == 0 || state.objects.Find(id) != nullptr);
  state.ids.emplace(object, id);
  state.objects.Insert(id, object);
  return id;
}

void* FormSlotObject(SInt32 id) {
  if (id == 0) return nullptr;
  return FormsRuntime().slots.objects.Find(id);
}

void ForgetFormSlotObject(void* object) {
  if (object == nullptr) return;
  FormSlotRegistryState& state = FormsRuntime().slots;
  const auto found = state.ids.find(object);
  if (found == state.ids.end()) return;
  state.objects.Erase(found->second);
  state.ids.erase(found);
}

SInt32 LiveFormSlotCount() { return FormsRuntime().slots.objects.Count(); }

void ResetFormSlotRegistry() { FormsRuntime().slots = FormSlotRegistryState{}; }

}  // namespace forms

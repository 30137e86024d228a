#include "forms/runtime/FormSlotRegistry.h"

#include <unordered_map>

#include "forms/runtime/FormsRuntimeState.h"

namespace forms {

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
  } while (id == 0 || state.objects.contains(id));
  state.ids.emplace(object, id);
  state.objects.emplace(id, object);
  return id;
}

void* FormSlotObject(SInt32 id) {
  if (id == 0) return nullptr;
  const auto& objects = FormsRuntime().slots.objects;
  const auto found = objects.find(id);
  return found == objects.end() ? nullptr : found->second;
}

void ForgetFormSlotObject(void* object) {
  if (object == nullptr) return;
  FormSlotRegistryState& state = FormsRuntime().slots;
  const auto found = state.ids.find(object);
  if (found == state.ids.end()) return;
  state.objects.erase(found->second);
  state.ids.erase(found);
}

SInt32 LiveFormSlotCount() { return SInt32(FormsRuntime().slots.objects.size()); }

void ResetFormSlotRegistry() { FormsRuntime().slots = FormSlotRegistryState{}; }

}  // namespace forms

/*
 * Keeps one code entry per plug-in id in a map made on first use; giving nil erases the id, so
 * looking it up answers nil again.
 */
#include "plugins/loading/BuiltInEntries.h"

#include <map>

namespace plugins {
namespace {

std::map<SInt16, PluginEntryPoint>& Entries() {
  static std::map<SInt16, PluginEntryPoint> entries;
  return entries;
}

}  // namespace

void SetBuiltInEntry(SInt16 pluginId, PluginEntryPoint entry) {
  if (entry == nullptr)
    Entries().erase(pluginId);
  else
    Entries()[pluginId] = entry;
}

PluginEntryPoint BuiltInEntry(SInt16 pluginId) {
  const auto found = Entries().find(pluginId);
  return found != Entries().end() ? found->second : nullptr;
}

}  // namespace plugins

/*
 * Answers a plug-in's questions about the call, user and process it runs under, writing each
 * answer from program state into the caller's block.
 */
#include "plugins/host/ProcessWords.h"

#include <cstring>

#include "language/commands/UserCommands.h"
#include "plugins/loading/PluginCalling.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"

namespace plugins {
namespace {

void CallingPluginId(HostParamBlock* block) {
  block->longs[0] = PluginCalls().currentPluginResourceId;
}

void RunningUserName(HostParamBlock* block) {
  Str255 name = {0};
  language::commands::CurrentUserName(name);
  // A Pascal string, copied with its length byte: a five-letter name takes 6 bytes, an empty one
  // 1.
  std::memcpy(block->text, name, size_t(name[0]) + 1);
}

void EventQueue(HostParamBlock* block) {
  const SInt16 self = shell::GetCurrentProcessNumber();
  // Without a positive process number no entry is looked up, and the answer is null.
  shell::ProcessEntry* entry = self > 0 ? shell::GetProcessEntry(self) : nullptr;
  // As the framework's node source, which VEngine::GetCurrentEventNode reads.
  ::VQ7EventNodeSource* queue = entry != nullptr ? entry->eventQueue : nullptr;
  block->handleOrPtr = queue;
}

}  // namespace

void RegisterProcessWords(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(23, CallingPluginId);
  add(403, RunningUserName);
  add(561, EventQueue);
}

}  // namespace plugins

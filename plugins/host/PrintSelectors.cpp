#include "plugins/host/PrintSelectors.h"

#include "language/core/CommandParams.h"

namespace plugins {
namespace {

// value1 to value4 from `first` (0-based) on, in both views.
void ClearPrintValues(HostParamBlock* block, int first) {
  for (int i = first; i < 4; ++i) {
    block->longs[i] = 0;
    block->longAddresses[i] = nullptr;
  }
}

void PrintObjects(HostParamBlock* block) {
  block->handleOrPtr = nullptr;
  ClearPrintValues(block, 0);
}

void FlattenedSettings(HostParamBlock* block) {
  block->handleOrPtr = nullptr;
  ClearPrintValues(block, 0);
  block->error = 0;
}

void SetSettings(HostParamBlock* block) {
  ClearPrintValues(block, 1);
  block->error = 0;
}

void ConvertSettings(HostParamBlock* block) {
  ClearPrintValues(block, 1);
  block->error = block->handleOrPtr == nullptr ? -1 : 0;
}

void CurrentPrinter(HostParamBlock* block) {
  block->text[0] = 0;
  language::SetOK(0);
}

void ChoosePrinter(HostParamBlock* block) {
  block->error = 1;
  language::SetOK(0);
}

}  // namespace

void RegisterPrintSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(130, PrintObjects);
  add(581, FlattenedSettings);
  add(582, SetSettings);
  add(583, [](HostParamBlock*) {});
  add(584, ConvertSettings);
  add(563, CurrentPrinter);
  add(564, ChoosePrinter);
}

}  // namespace plugins

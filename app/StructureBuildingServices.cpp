#include "app/StructureBuildingServices.h"

#include <cstdint>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/TableArrangement.h"
#include "platform/Memory.h"
#include "platform/ui/QuickDraw.h"
#include "platform/ui/TextMetrics.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/StructureRequests.h"

namespace app {

namespace {

// The host selectors of building a structure from outside. Every one but
// 167 names its pseudo-resource file in the block's table field.
enum : SInt32 {
  kHostSelAddTableFromDefinition = 167,
  kHostSelInitStructureFile = 346,
  kHostSelAddTableToFile = 349,
  kHostSelAddFieldToFile = 350,
  kHostSelAddRelationToFile = 351,
  kHostSelArrangeTables = 352,
};

std::string SbsName(const HostParamBlock* block) {
  return std::string(reinterpret_cast<const char*>(block->text) + 1, block->text[0]);
}

// A number the block carries in its handle field.
SInt16 SbsHandleNumber(const HostParamBlock* block) {
  return SInt16(reinterpret_cast<std::intptr_t>(block->handleOrPtr));
}

void ServeInitStructureFile(HostParamBlock* block) {
  block->answer = InitStructureFile(block->tableNumber) ? 1 : 0;
  block->error = noErr;
}

// Subtable mode and hidden come as the first two bytes of the procedure
// field (the block's int32 at 4, first in its stored order), left in the
// handle field and top in the first long.
void ServeAddTableToFile(HostParamBlock* block) {
  const bool subtableMode = ((UInt32(block->position) >> 24) & 0xFF) != 0;
  const bool hidden = ((UInt32(block->position) >> 16) & 0xFF) != 0;
  SInt16 number = 0;
  block->error = AddTableToFile(block->tableNumber, SbsName(block), subtableMode, hidden,
                                SbsHandleNumber(block), SInt16(block->longs[0]), &number);
  if (block->error == noErr) block->tableNumber = number;
}

void ServeAddFieldToFile(HostParamBlock* block) {
  SInt16 number = 0;
  block->error = AddFieldToFile(block->tableNumber, SbsName(block), SbsHandleNumber(block),
                                block->fieldNumber, UInt8(block->longs[0]), SInt16(block->longs[1]),
                                SInt16(block->longs[2]), &number);
  if (block->error == noErr) block->fieldNumber = number;
}

void ServeAddRelationToFile(HostParamBlock* block) {
  block->error =
      AddRelationToFile(block->tableNumber, SbsHandleNumber(block), SInt16(block->longs[0]),
                        SInt16(block->longs[1]), SInt16(block->longs[2]));
}

void ServeArrangeTables(HostParamBlock* block) { block->error = ArrangeTables(block->tableNumber); }

void ServeAddTableFromDefinition(HostParamBlock* block) {
  Handle definition = static_cast<Handle>(block->handleOrPtr);
  if (definition == nullptr || *definition == nullptr) {
    block->error = kErrFieldRefusedByStructure;
    return;
  }
  block->error = server::AddTableFromDefinition(reinterpret_cast<const UInt8*>(*definition),
                                                GetHandleSize(definition));
}

constexpr struct {
  SInt32 selector;
  void (*serve)(HostParamBlock*);
} kSbsSelectors[] = {
    {kHostSelAddTableFromDefinition, ServeAddTableFromDefinition},
    {kHostSelInitStructureFile, ServeInitStructureFile},
    {kHostSelAddTableToFile, ServeAddTableToFile},
    {kHostSelAddFieldToFile, ServeAddFieldToFile},
    {kHostSelAddRelationToFile, ServeAddRelationToFile},
    {kHostSelArrangeTables, ServeArrangeTables},
};

}  // namespace

void InstallStructureBuildingServices() {
  CurrentStructureBuildingHooks().nameWidth = [](const UInt8* text, SInt32 count, bool bold) {
    const StructureWindowMetrics& m = StructureMetrics();
    return SInt16(
        platform::TextWidthFor(m.font, m.size, bold ? Style(::bold) : Style(normal), text, count));
  };
  for (const auto& s : kSbsSelectors) plugins::SetHostSelector(s.selector, s.serve);
}

void RemoveStructureBuildingServices() {
  CurrentStructureBuildingHooks() = StructureBuildingHooks{};
  for (const auto& s : kSbsSelectors) plugins::SetHostSelector(s.selector, nullptr);
}

}  // namespace app

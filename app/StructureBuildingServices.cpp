#include "app/StructureBuildingServices.h"

#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/TableArrangement.h"
#include "engine/structure/TableStructure.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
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

void ServeInitStructureFile(HostParamBlock* block) {
  block->answer = InitStructureFile(block->tableNumber) ? 1 : 0;
  block->error = noErr;
}

// byte8 asks for the table's structure alone (a subtable's), byte9 for a
// visible table; the box's left and top come in the first two longs.
void ServeAddTableToFile(HostParamBlock* block) {
  const bool subtableMode = block->byte8 != 0;
  const bool hidden = block->byte9 == 0;
  SInt16 number = 0;
  block->error = AddTableToFile(block->tableNumber, SbsName(block), subtableMode, hidden,
                                SInt16(block->longs[0]), SInt16(block->longs[1]), &number);
  if (block->error == noErr) block->tableNumber = number;
}

// The table, the type, the length word and the flag word in the four longs;
// fieldNumber the subtable field to add to (0: the table itself).
void ServeAddFieldToFile(HostParamBlock* block) {
  SInt16 number = 0;
  block->error = AddFieldToFile(block->tableNumber, SbsName(block), SInt16(block->longs[0]),
                                block->fieldNumber, UInt8(block->longs[1]), SInt16(block->longs[2]),
                                SInt16(block->longs[3]), &number);
  if (block->error == noErr) block->fieldNumber = number;
}

// Table and field, then the table and field they relate to, in the four longs.
void ServeAddRelationToFile(HostParamBlock* block) {
  block->error =
      AddRelationToFile(block->tableNumber, SInt16(block->longs[0]), SInt16(block->longs[1]),
                        SInt16(block->longs[2]), SInt16(block->longs[3]));
}

void ServeArrangeTables(HostParamBlock* block) { block->error = ArrangeTables(block->tableNumber); }

void ServeAddTableFromDefinition(HostParamBlock* block) {
  Handle definition = static_cast<Handle>(block->handleOrPtr);
  if (definition == nullptr || *definition == nullptr) {
    block->error = kErrFieldRefusedByStructure;
    return;
  }
  // The field count comes first; a handle too short for the descriptions it
  // announces is refused before anything reads them.
  const Size size = GetHandleSize(definition);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*definition);
  const SInt64 count = size >= 2 ? SInt16(platform::ReadBE16(bytes)) : -1;
  if (size < kTableStructureHeaderSize || count < 0 ||
      size < kTableStructureHeaderSize + count * kFieldDescriptorSize) {
    block->error = paramErr;
    return;
  }
  block->error = server::AddTableFromDefinition(bytes, size);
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

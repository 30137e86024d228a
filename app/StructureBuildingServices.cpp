#include "app/StructureBuildingServices.h"

#include "engine/structure/StructureBuilding.h"
#include "platform/ui/QuickDraw.h"
#include "platform/ui/TextMetrics.h"

namespace app {

void InstallStructureBuildingServices() {
  CurrentStructureBuildingHooks().nameWidth = [](const UInt8* text, SInt32 count, bool bold) {
    const StructureWindowMetrics& m = StructureMetrics();
    return SInt16(
        platform::TextWidthFor(m.font, m.size, bold ? Style(::bold) : Style(normal), text, count));
  };
}

}  // namespace app

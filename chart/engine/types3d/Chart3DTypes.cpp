// The 3D types' installation. Each type's library member adds its line in
// a block of its own.
#include "chart/engine/types3d/Chart3DTypes.h"

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"

// --- 3D column, line and area (Chart3DColumn.h, Chart3DLine.h, Chart3DArea.h)
#include "chart/engine/types3d/Chart3DArea.h"
#include "chart/engine/types3d/Chart3DColumn.h"
#include "chart/engine/types3d/Chart3DLine.h"
// --- end 3D column, line and area

// --- 3D surface, triangle and spike (Chart3DSurface.h, Chart3DTriangle.h, Chart3DSpike.h)
#include "chart/engine/types3d/Chart3DSpike.h"
#include "chart/engine/types3d/Chart3DSurface.h"
#include "chart/engine/types3d/Chart3DTriangle.h"
// --- end 3D surface, triangle and spike

void InstallChart3DTypes() {
  // --- 3D column, line and area
  InstallChartType(kChartType3DColumn, Chart3DColumnHandler);
  InstallChartType(kChartType3DLine, Chart3DLineHandler);
  InstallChartType(kChartType3DArea, Chart3DAreaHandler);
  // --- end 3D column, line and area
  // --- 3D surface, triangle and spike
  InstallChartType(kChartType3DSurface, Chart3DSurfaceHandler);
  InstallChartType(kChartType3DTriangle, Chart3DTriangleHandler);
  InstallChartType(kChartType3DSpike, Chart3DSpikeHandler);
  // --- end 3D surface, triangle and spike
}

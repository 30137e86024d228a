// The chart types as the server installs them, for one case: the engine's
// type table is the program's, so a case that installs them gives the
// table back when it ends, and a later case of another suite reads its
// documents without the types, as its fixture expects.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "chart/engine/types3d/Chart3DTypes.h"

namespace chart::area_test {

class InstalledChartTypes {
 public:
  enum Which { k2D = 1, k3D = 2, kAll = 3 };
  explicit InstalledChartTypes(Which which = kAll) {
    if (which & k2D) InstallChart2DTypes();
    if (which & k3D) InstallChart3DTypes();
  }
  ~InstalledChartTypes() {
    for (int type = 1; type <= 255; ++type) InstallChartType(UInt8(type), nullptr);
  }
  InstalledChartTypes(const InstalledChartTypes&) = delete;
  InstalledChartTypes& operator=(const InstalledChartTypes&) = delete;
};

}  // namespace chart::area_test

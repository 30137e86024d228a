// The 3D chart types' entry into the chart engine: InstallChart3DTypes puts
// each type's handler into the engine's type table. Called once at the
// chart module's start-up, right after InitChartEngine and the 2D types
// (app/ChartServices.cpp).
#pragma once

// Installs the handlers of types 100 to 105 (3D column, line, area,
// surface, triangle, spike) as far as they are built.
void InstallChart3DTypes();

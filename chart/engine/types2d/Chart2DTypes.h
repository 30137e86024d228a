// The 2D chart types' installer.
//
// The chart engine dispatches every message through its type table
// (InstallChartType); the 2D types live above it, in this library, and are
// put into the table here when the chart module starts
// (app/ChartServices.cpp calls InstallChart2DTypes right after
// InitChartEngine).
#pragma once

// Installs the handlers of every 2D type this library builds (2: the
// column chart; the others in their own blocks of Chart2DTypes.cpp).
void InstallChart2DTypes();

// The quick report model's measure: documents made in the server measure
// their texts with the screen models' measuring painter.
#pragma once

namespace app {

void InstallQuickReportMeasureServices();
// Empties the hook and drops the measuring painter and the aggregate icons.
void RemoveQuickReportMeasureServices();

}  // namespace app

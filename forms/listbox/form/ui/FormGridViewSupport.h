// What the run-time list box view's source files share: the pane's header
// strip, the in-cell control of a column and the variable access of the
// list box's own arrays. Internal to this library.
#pragma once

#include "platform/MacTypes.h"

class VCellScrolledView;
class VGridColumn;
class VGridControl;
class VGridVarData;
class VSplittedPane;

namespace formgrid {

// The header strip above the pane's body; null without one.
VCellScrolledView* HeaderStripOf(const VSplittedPane* pane);
// The column's in-cell control (check box or drop-down), null without one.
VGridControl* ColumnControlOf(const VGridColumn* column);
// The control's command enabled or disabled.
void EnableColumnControl(VGridColumn* column, bool enabled);
// The elements the bound array holds now (0 when it is undefined or no
// array).
SInt32 HeldRows(VGridVarData* data);
// Whether the bound variable is an array now.
bool IsDefinedArray(VGridVarData* data);

}  // namespace formgrid

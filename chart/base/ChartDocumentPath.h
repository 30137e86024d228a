// The default file of an area's chart document: the host's folder, the area
// name, "_" and ".QCT".
#pragma once

#include "platform/MacTypes.h"

struct ChartArea;

// The path into *path (empty when the area has no name). The folder comes
// from the host: the structure file's folder (selector 335, cut after the
// last `separator`) when the host stores documents, else selector 411. A
// result longer than 255 characters is refused with bdNamErr (-37) and an
// empty path; a separator inside the area name stays inside its component.
[[nodiscard]] OSErr ChartDocumentPath(const ChartArea* area, StringPtr path, UInt8 separator);

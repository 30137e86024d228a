// The seven look handlers. Each draws with the base behaviour for now: the
// looks' own drawing overrides the base operations one by one.
#pragma once

#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Handler_MacOS.h"
#include "forms/looks/ui/VI_Handler_Printer.h"
// Look 3, grey 3D faces.
#include "forms/looks/ui/VI_Handler_2000.h"
// Look 2, black outlines on white.
#include "forms/looks/ui/VI_Handler_311.h"
#include "forms/looks/ui/VI_Handler_Platinum.h"
// Looks 5 and 6, the theme.
#include "forms/looks/ui/VI_Handler_MacTheme.h"

namespace forms {

// Look 2: forms/looks/ui/VI_Handler_311.h.
// Look 3: forms/looks/ui/VI_Handler_2000.h.
// Look 4: forms/looks/ui/VI_Handler_Platinum.h.
// Looks 5 and 6 (two instances, both saying 5): forms/looks/ui/VI_Handler_MacTheme.h.

}  // namespace forms

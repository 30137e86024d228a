// The host's structure and selection services: the names of the users and
// groups (112, 145), the translation between the structure's table and
// field numbers and their positions in the registered display list (302,
// 303, 382, 383), a field's relation (353) and keeping a table's selection
// under a name (354).
//
// The registered display list is list 0 of the display-name registrations
// (engine/data/records/DisplayNames.h): its tables in display order, each
// with all of its fields or an ordered list of them. Positions are 1-based.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

// Hands each structure service to `add` (selector, service).
void RegisterStructureSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins

// Moving compiled pack resources in and out of resource files, through the
// platform's one resource-file writer.
#pragma once

#include <string>
#include <vector>

#include "tools/pack/LanguagePack.h"

namespace pack {

// Adds the resources to the current resource file (the caller opened it for
// writing). False with a message when one cannot be added, or when a
// resource of the same type and id is already there.
bool AddPackResources(const std::vector<Resource>& resources, std::string* error);
// Writes the resources into a new resource file at a POSIX path.
bool WriteResourceFile(const std::string& path, const std::vector<Resource>& resources,
                       std::string* error);
// Reads every resource of the types the pack compiles from a resource file.
bool ReadPackResources(const std::string& path, std::vector<Resource>* resources,
                       std::string* error);
// The resource types a pack compiles into.
std::vector<ResType> PackResourceTypes();

}  // namespace pack

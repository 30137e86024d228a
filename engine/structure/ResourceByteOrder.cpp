// Byte-order converters of resource data (placeholder until the type table
// is filled in).
#include "engine/structure/ResourceByteOrder.h"

namespace {
bool gOverrun = false;
}

bool ConvertResourceFromFile(bool, ResType, SInt32, void*) {
  gOverrun = false;
  return false;
}
bool ConvertResourceToFile(bool, ResType, SInt32, void*) {
  gOverrun = false;
  return false;
}
bool ConversionOverrun() { return gOverrun; }

#include "framework/ui/views/VCursor.h"

VCursor* TheCursor() { return nullptr; }

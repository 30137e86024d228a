#include "framework/system/VTip.h"

VTip::~VTip() = default;

#include "framework/system/VTip.h"

VTip* FrameworkTip = nullptr;

VTip::~VTip() = default;

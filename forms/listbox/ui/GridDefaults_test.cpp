// The list boxes' program-wide defaults and the grid fonts.
#include "forms/listbox/ui/GridDefaults.h"

#include <gtest/gtest.h>

#include "forms/listbox/ui/VGridFont.h"

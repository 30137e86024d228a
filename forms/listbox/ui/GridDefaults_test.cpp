// The list boxes' program-wide defaults and the grid fonts.
#include <gtest/gtest.h>

#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridFont.h"

#include "forms/listbox/layout/ui/VLayoutGridView.h"

#include <gtest/gtest.h>

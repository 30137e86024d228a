#include "chart/area/ChartAreas.h"

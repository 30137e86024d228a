#include "chart/area/ChartAreaEvents.h"

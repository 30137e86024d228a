/*
 * Gives the trackers' shared base its destructor, which does nothing beyond the default.
 */
#include "forms/looks/VI_Tracker.h"

namespace forms {

VI_Tracker::~VI_Tracker() = default;

}  // namespace forms

// What the quick report's dialogs share when they answer their forms'
// objects.
#pragma once

#include "framework/core/VString.h"

namespace quickreport {

// True for the object whose name is exactly wanted (case counts: the forms'
// names are the dialogs' own).
inline bool IsObjectNamed(const VString& name, const char* wanted) {
  return name.CompareCStringExact(wanted) == 0;
}

}  // namespace quickreport

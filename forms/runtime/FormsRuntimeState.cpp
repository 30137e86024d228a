/*
 * Keeps the forms' state in one object that a reset overwrites in place, so references from the
 * accessor stay valid.
 */
#include "forms/runtime/FormsRuntimeState.h"

namespace forms {

namespace {
FormsRuntimeState gFormsRuntime;
}  // namespace

FormsRuntimeState& FormsRuntime() { return gFormsRuntime; }

void ResetFormsRuntime() { gFormsRuntime = FormsRuntimeState{}; }

}  // namespace forms

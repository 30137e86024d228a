// The form object commands' walk over a form context's form: the objects a
// command's object argument designates, as each run-time object decides
// (VFormObject::MatchesReference). app/ installs it as the language's
// MethodCallSeams().walkMatchingFormObjects; tests that run methods over a
// displayed form install it the same way.
#pragma once

#include "language/core/MethodCalls.h"

namespace forms {

// Page 0, then pages 1 to the count, each page's objects first to last,
// each record once; every object the reference designates goes to visit
// with its record, its run-time object (as a VObject), its kind and whether
// it lies on page 0 or the page the context shows. A false from visit ends
// the walk. Nothing for what is no form context or has no form.
void WalkMatchingFormObjects(void* formContext, const language::commands::VFormObjectRef* reference,
                             language::FormObjectWalkVisit visit, void* data);

}  // namespace forms

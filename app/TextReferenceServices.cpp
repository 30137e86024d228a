/*
 * Sets or clears the engine's resolver hook; a null resolver leaves the engine to its own reading
 * of references.
 */
#include "app/TextReferenceServices.h"

#include "engine/index/relations/TextReferences.h"
#include "language/core/TextReferenceResolver.h"

namespace app {

void InstallTextReferenceServices() { SetTextReferenceResolver(&language::ResolveTextReference); }

void RemoveTextReferenceServices() { SetTextReferenceResolver(nullptr); }

}  // namespace app

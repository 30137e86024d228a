// Gives the forms' run time what it reaches above its layer: the palette of
// the drawing framework for the colours of loaded objects, and the form
// check of the language's commands the forms' loader.
#pragma once

namespace app {

void InstallFormsRuntimeServices();
// Takes them out again (tests).
void RemoveFormsRuntimeServices();

}  // namespace app

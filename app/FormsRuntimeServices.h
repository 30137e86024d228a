// Gives the forms' run time what it reaches above its layer: the palette of
// the drawing framework for the colours of loaded objects, and the form
// check of the language's commands the forms' loader. Gives the method calls
// and the debug log the forms' contexts and objects: the form context and
// table a form or object method runs with, and the names the log writes.
#pragma once

namespace app {

void InstallFormsRuntimeServices();
// Takes them out again (tests).
void RemoveFormsRuntimeServices();

}  // namespace app

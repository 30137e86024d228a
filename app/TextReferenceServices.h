// Connects the references written into texts between '<' and '>' (window
// titles, static texts, help and tip texts) to the language: the engine
// hands each reference to the language's resolver, which reads it as method
// text and shows its value, in place of the engine's own reading of field
// references alone.
#pragma once

namespace app {

void InstallTextReferenceServices();
// Puts the engine's own reading back.
void RemoveTextReferenceServices();

}  // namespace app

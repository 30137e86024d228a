// What the layout objects of forms/layout need of the screen classes, given
// to them in the running server: the appearance handler of a look number
// and the styled text boxes that draw a text object's characters; and to
// the forms run time the reader of forms stored as layout chunk streams.
#pragma once

namespace app {

// Fills forms::GetLayoutObjectHooks(). Before shell::InitApplication.
void InstallLayoutObjectServices();
// Empties it again.
void RemoveLayoutObjectServices();

}  // namespace app

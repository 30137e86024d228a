// The list boxes of running forms as the language's list box commands and
// form object commands reach them.
//
// The language sits below the forms, so its commands call the list box
// operations through one table (language/commands/ListBoxCommands.h,
// ListBoxHooks). InstallListBoxLanguage fills every member of it with calls
// of VFormGrid's language interface and form object interface; app/ calls
// it when the server's forms start (and with false when they stop), and so
// do the tests that run methods over a displayed form.
#pragma once

namespace forms {

void InstallListBoxLanguage(bool on);

}  // namespace forms

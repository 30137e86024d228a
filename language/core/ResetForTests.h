// Puts the language core's program-wide state back as at start-up.
#pragma once

namespace language {

void ResetForTests();

}  // namespace language

// Gives the engine's formula levels of sorts, its queries by formula and its
// formulas applied to a selection the language's statement interpreter. A
// formula the engine hands over is the handle of its tokenized code; it runs
// for the table's current record with that table as its default table. A
// formula holding an assignment runs as a statement (ApplyFormulaToSelection's
// kind); any other is evaluated, and a query keeps the records for which it
// is True. The language error the formula leaves stops the engine's walk.
#pragma once

namespace app {

void InstallFormulaServices();
// Empties the engine's formula hooks again.
void RemoveFormulaServices();

}  // namespace app

#pragma once

// The menu function list (table gn) rebuilt from the main menu: numbered 1, 2, 3, ... in menu
// order, separators and hidden items included; every grant (yhgn) is removed. Runs in the
// caller's transaction when one is open; failures throw DatabaseError.
void RebuildMenuFunctions();
// Grants every function of gn to the operator.
void GrantAllMenuFunctions(int operatorId);
// An older database's gn lacks the functions the menu gained since it was made: each of them
// is added, numbered after the highest one and granted to nobody (operator 1 keeps what
// MenuCatalog::administratorItems() names), so that a new item is not open to every operator.
// Nothing is written when gn has them all. Failures throw DatabaseError.
void AddNewMenuFunctions();

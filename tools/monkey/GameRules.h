#pragma once

namespace monkey {

// Relative weight of pressing the button with this tag on a screen of this class (1 for any
// button the table does not name). The count panel's plus buttons weigh more than its exits,
// so that games with more than one or two items get played; a game's back button weighs
// little while play goes on, so that games reach their end.
double buttonWeight(const char* screenClass, const char* menuOwnerClass, int tag);

}  // namespace monkey

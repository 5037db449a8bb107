// The program's three menus and the administrator's password before the administrator menu.
#pragma once

#include "console/console.h"
#include "store/store.h"

namespace bank {

// Draws the main menu and runs its loop until the reader leaves it.
void main_menu(console& io, store& accounts);

// Runs the depositor menu until 0 is chosen or the input ends.
void depositor_menu(console& io, store& accounts);

// Runs the administrator menu until 0 is chosen or the input ends.
void admin_menu(console& io, store& accounts);

// Sets the administrator's password on first use, or checks it (three tries). True when the
// administrator menu may open.
bool authenticate_admin(console& io, store& accounts);

}  // namespace bank

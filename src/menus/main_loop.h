// The main menu and its loop.
#pragma once

namespace bank {

// Draws the main menu.
void menu();

// Sets up the console, runs the main menu until the reader leaves it, and gives the exit status.
int run();

}  // namespace bank

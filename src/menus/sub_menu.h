// What the depositor and administrator menus share: their opening, lines and prompt, the choice,
// the operation it runs, and the key wait before the menu shows itself again.
#pragma once

#include <span>
#include <string_view>

#include "console/console.h"
#include "store/store.h"

namespace bank {

using operation = void (*)(console& io, store& accounts);

struct sub_menu {
  std::string_view colours;                 // set on entry only
  std::span<const std::string_view> lines;  // written before every prompt
  std::span<const operation> operations;    // the choices 1, 2, ... in order
  std::string_view error_line;              // for any other number but 0
  bool cleared_between;                     // the screen is cleared before the menu comes back
};

// Runs the menu until 0 is chosen or the input ends. The menu comes back in the colours the
// operation left.
void run_sub_menu(console& io, store& accounts, const sub_menu& menu);

}  // namespace bank

// The loop of a sub-menu.
#include "menus/sub_menu.h"

#include <optional>

namespace bank {
namespace {

// Writes the menu's lines and the prompt (without a line end), then reads the choice. Nothing
// for the choice 0, which leaves the menu, and at the end of input.
std::optional<int> ask_choice(console& io, std::span<const std::string_view> lines) {
  for (std::string_view text : lines) io.line(text);
  io.write("\t\t请输入后，按回车键确认：");
  std::optional<int> choice = io.read_int();
  if (!choice || *choice == 0) return std::nullopt;
  return choice;
}

}  // namespace

void run_sub_menu(console& io, store& accounts, const sub_menu& menu) {
  io.set_colours(menu.colours);
  io.clear_screen();
  io.line("\n\n");
  for (;;) {
    std::optional<int> choice = ask_choice(io, menu.lines);
    if (!choice) return;
    if (*choice >= 1 && static_cast<std::size_t>(*choice) <= menu.operations.size()) {
      menu.operations[static_cast<std::size_t>(*choice - 1)](io, accounts);
    } else {
      io.line(menu.error_line);
    }
    if (io.input_ended()) return;
    io.wait_key();
    if (menu.cleared_between) io.clear_screen();
  }
}

}  // namespace bank

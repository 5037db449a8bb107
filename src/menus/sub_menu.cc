// The choice of a sub-menu.
#include "menus/sub_menu.h"

namespace bank {

std::optional<int> ask_choice(console& io, std::span<const std::string_view> lines) {
  for (std::string_view text : lines) io.line(text);
  io.write("\t\t请输入后，按回车键确认：");
  std::optional<int> choice = io.read_int();
  if (!choice || *choice == 0) return std::nullopt;
  return choice;
}

}  // namespace bank

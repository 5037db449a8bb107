// What the depositor and administrator menus share: their lines, their prompt and the choice.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"

namespace bank {

// Writes the menu's lines and the prompt "\t\t请输入后，按回车键确认：" (without a line end),
// then reads the choice. Nothing for the choice 0, which leaves the menu, and at the end of input.
std::optional<int> ask_choice(console& io, std::span<const std::string_view> lines);

}  // namespace bank

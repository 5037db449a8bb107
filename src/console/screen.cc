// The opening of every operation screen and the repeat question.
#include "console/screen.h"

namespace bank {

void open_screen(console& io, std::string_view colour_code) {
  io.set_colours(colour_code);
  io.clear_screen();
  io.line("\n\n");
}

bool ask_repeat(console& io, std::string_view question) {
  io.line(question);
  std::optional<int> answer = io.read_int();
  return answer && *answer != 2;
}

}  // namespace bank

// The opening of every operation screen and the repeat question.
#include "console/screen.h"

#include "console/input.h"
#include "console/output.h"
#include "console/terminal.h"

namespace bank {

void open_screen(std::string_view colour_code) {
  set_colours(colour_code);
  clear_screen();
  line("\n\n");
}

bool ask_repeat(std::string_view question) {
  line(question);
  std::optional<int> answer = input().read_int();
  return answer && *answer != 2;
}

}  // namespace bank

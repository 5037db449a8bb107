// The program's entry point.
#include "menus/main_loop.h"

int main() {
  return bank::run();
}

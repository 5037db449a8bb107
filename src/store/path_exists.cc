// Whether a path names anything at all.
#include <sys/stat.h>

#include "store/file.h"

namespace bank {

bool path_exists(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

}  // namespace bank

// The program's layers point down only: every #include of src/ is checked against the table of
// the modules each module may use, so that a forbidden include fails the build's tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The modules each module may include, besides itself. The platform and plain text are at the
// bottom; the menus at the top.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"text", {}},
    {"platform", {}},
    {"store", {"platform", "text"}},
    {"database", {"store", "platform", "text"}},
    {"console", {"platform", "text"}},
    {"reports", {"store", "console", "platform", "text"}},
    {"login", {"reports", "store", "console", "platform", "text"}},
    {"depositor", {"login", "reports", "store", "console", "platform", "text"}},
    {"admin", {"login", "reports", "store", "console", "platform", "text"}},
    {"commands", {"database", "store", "console", "platform", "text"}},
    {"menus",
     {"commands", "depositor", "admin", "login", "reports", "database", "store", "console",
      "platform", "text"}},
};

// The project's own includes of a file ("module/file.h"), in order.
std::vector<std::string> includes_of(const fs::path& file) {
  std::vector<std::string> found;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string directive = "#include \"";
    if (!line.starts_with(directive)) continue;
    std::size_t end = line.find('"', directive.size());
    if (end != std::string::npos)
      found.push_back(line.substr(directive.size(), end - directive.size()));
  }
  return found;
}

std::string module_of(const std::string& relative) {
  return relative.substr(0, relative.find('/'));
}

// Every include under `src` that the table forbids, as "file -> include"; `files` counts the
// files read.
std::vector<std::string> violations(const fs::path& src, int& files) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), src).generic_string();
    std::string from = module_of(relative);
    auto allowed = kAllowed.find(from);
    if (allowed == kAllowed.end()) {
      found.push_back(relative + " is in no known module");
      continue;
    }
    ++files;
    for (const std::string& included : includes_of(entry.path())) {
      std::string to = module_of(included);
      // Platform code is reached only through the platform's own headers; a system's own
      // folder may share a header of its own among its files.
      bool platform_inside =
          included.starts_with("platform/posix/") || included.starts_with("platform/windows/");
      bool same_folder = fs::path(included).parent_path() == fs::path(relative).parent_path();
      if ((to != from && !allowed->second.contains(to)) || (platform_inside && !same_folder)) {
        found.push_back(relative + " -> " + included);
      }
    }
  }
  return found;
}

TEST(Layering, EveryIncludePointsDownTheLayers) {
  const fs::path src = fs::path(BANK_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src));
  int files = 0;
  EXPECT_EQ(violations(src, files), std::vector<std::string>{});
  EXPECT_GT(files, 30);
}

TEST(Layering, ForbiddenIncludesAreFound) {
  const fs::path src = fs::temp_directory_path() / ("bank_layering_" + std::to_string(::getpid()));
  fs::create_directories(src / "depositor");
  fs::create_directories(src / "store");
  std::ofstream(src / "depositor/a.cc") << "#include <string>\n#include \"admin/x.h\"\n"
                                        << "#include \"login/y.h\"\n";
  std::ofstream(src / "store/b.cc") << "#include \"console/z.h\"\n"
                                    << "#include \"platform/posix/file.cc\"\n";
  fs::create_directories(src / "platform/windows");
  std::ofstream(src / "platform/windows/c.cc") << "#include \"platform/windows/own.h\"\n"
                                               << "#include \"platform/posix/other.h\"\n";
  int files = 0;
  std::vector<std::string> found = violations(src, files);
  fs::remove_all(src);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "depositor/a.cc -> admin/x.h", "platform/windows/c.cc -> platform/posix/other.h",
                "store/b.cc -> console/z.h", "store/b.cc -> platform/posix/file.cc"}));
  EXPECT_EQ(files, 3);
}

}  // namespace

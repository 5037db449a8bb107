// The program's layers point down only: every #include of src/ is checked against what each
// module may use, which is read from CMakeLists.txt, where each module is a library declared by
// bank_module(NAME SOURCES ... DEPENDS bank_OTHER ...): a module may include the modules its
// DEPENDS name, and what those may include in turn. The table is written once, there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using module_table = std::map<std::string, std::set<std::string>>;

// The modules CMake's text declares, each with the modules its DEPENDS name (bank_NAME), as
// written.
module_table declared_modules(const std::string& cmake) {
  module_table direct;
  const std::string call = "bank_module(";
  for (std::size_t at = cmake.find(call); at != std::string::npos; at = cmake.find(call, at)) {
    // A line that defines the function itself, or mentions it in a comment, is no call.
    const std::size_t line_start = cmake.rfind('\n', at) + 1;
    const std::string before = cmake.substr(line_start, at - line_start);
    at += call.size();
    if (before.find_first_not_of(" \t") != std::string::npos) continue;
    const std::size_t end = cmake.find(')', at);
    std::istringstream words(cmake.substr(at, end - at));
    std::string name;
    words >> name;
    if (name == "name") continue;  // the function's own definition
    std::set<std::string>& uses = direct[name];
    bool depends = false;
    for (std::string word; words >> word;) {
      if (word == "SOURCES" || word == "DEPENDS") {
        depends = word == "DEPENDS";
      } else if (depends && word.starts_with("bank_")) {
        uses.insert(word.substr(5));
      }
    }
    at = end;
  }
  // A module that uses another only in some builds (the database store, where libpq is found)
  // says so with a link of its own: that link is a use like those of its DEPENDS.
  const std::string link = "target_link_libraries(bank_";
  for (std::size_t at = cmake.find(link); at != std::string::npos; at = cmake.find(link, at)) {
    at += link.size();
    const std::size_t end = cmake.find(')', at);
    std::istringstream words(cmake.substr(at, end - at));
    std::string name;
    words >> name;
    auto module = direct.find(name);
    if (module == direct.end()) continue;  // a target that is no module
    for (std::string word; words >> word;) {
      if (word.starts_with("bank_")) module->second.insert(word.substr(5));
    }
    at = end;
  }
  return direct;
}

// What each module may include: the transitive closure of what it depends on.
module_table allowed_uses(const module_table& direct) {
  module_table allowed;
  for (const auto& [module, uses] : direct) {
    std::set<std::string>& all = allowed[module];
    std::vector<std::string> pending(uses.begin(), uses.end());
    while (!pending.empty()) {
      std::string next = pending.back();
      pending.pop_back();
      if (!all.insert(next).second) continue;
      if (auto further = direct.find(next); further != direct.end()) {
        pending.insert(pending.end(), further->second.begin(), further->second.end());
      }
    }
  }
  return allowed;
}

module_table allowed_by_cmake() {
  std::ifstream in(fs::path(BANK_SOURCE_DIR) / "CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  return allowed_uses(declared_modules(text.str()));
}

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
std::vector<std::string> violations(const fs::path& src, const module_table& table, int& files) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), src).generic_string();
    std::string from = module_of(relative);
    auto allowed = table.find(from);
    if (allowed == table.end()) {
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
  EXPECT_EQ(violations(src, allowed_by_cmake(), files), std::vector<std::string>{});
  EXPECT_GT(files, 30);
}

// The table as CMakeLists.txt declares it: a module for every folder of src/, the platform and
// plain text at the bottom, every use a module of the table, and none that reaches itself.
TEST(Layering, TheTableIsReadFromCMake) {
  const module_table allowed = allowed_by_cmake();
  for (const auto& entry : fs::directory_iterator(fs::path(BANK_SOURCE_DIR) / "src")) {
    if (entry.is_directory()) {
      EXPECT_TRUE(allowed.contains(entry.path().filename().string())) << entry.path();
    }
  }
  EXPECT_EQ(allowed.at("platform"), std::set<std::string>{});
  EXPECT_EQ(allowed.at("text"), std::set<std::string>{});
  for (const auto& [module, uses] : allowed) {
    EXPECT_FALSE(uses.contains(module)) << module << " reaches itself";
    for (const std::string& used : uses) {
      EXPECT_TRUE(allowed.contains(used)) << module << " uses " << used << ", no module";
    }
  }
}

// A call across lines, a dependency outside the project's modules, and a use of a use.
TEST(Layering, WhatAModuleMayUseIsTheClosureOfItsDepends) {
  const std::string cmake =
      "function(bank_module name)\n"
      "  add_library(bank_${name} STATIC ${arg_SOURCES})\n"
      "endfunction()\n"
      "# bank_module(commented SOURCES x.cc DEPENDS bank_menus)\n"
      "bank_module(low SOURCES a.cc)\n"
      "bank_module(middle SOURCES b.cc DEPENDS bank_low)\n"
      "bank_module(high\n"
      "  SOURCES c.cc d.cc\n"
      "  DEPENDS bank_middle Threads::Threads)\n"
      "bank_module(side SOURCES e.cc DEPENDS bank_low)\n";
  const module_table allowed = allowed_uses(declared_modules(cmake));
  EXPECT_EQ(allowed,
            (module_table{
                {"low", {}}, {"middle", {"low"}}, {"high", {"middle", "low"}}, {"side", {"low"}}}));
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
  std::vector<std::string> found = violations(src, allowed_by_cmake(), files);
  fs::remove_all(src);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "depositor/a.cc -> admin/x.h", "platform/windows/c.cc -> platform/posix/other.h",
                "store/b.cc -> console/z.h", "store/b.cc -> platform/posix/file.cc"}));
  EXPECT_EQ(files, 3);
}

}  // namespace

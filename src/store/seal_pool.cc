// Verifiers for many clear passwords at once, spread over as many workers as there are
// processors the process may use.
#include "store/seal_pool.h"

#include <algorithm>

#include "platform/processors.h"
#include "platform/spread_work.h"

namespace bank {

bool seal_all(std::span<password* const> passwords,
              const std::function<void(const seal_progress&)>& progress) {
  const int total = static_cast<int>(passwords.size());
  if (total == 0) return true;
  auto report = [&](int done, bool over) {
    if (progress) progress({done, total, over});
  };
  report(0, false);
  // Capped by the list's length too, so that no worker is without a password: 3 passwords on 8
  // processors take 3 workers.
  const int workers = std::min({usable_processors(), kMostSealWorkers, total});
  bool made = true;
  // Sealed in place one by one; after a failure the earlier ones stay sealed and the rest stay
  // clear.
  if (workers <= 1) {
    for (int i = 0; i < total && made; ++i) {
      made = passwords[i]->seal();
      if (made) report(i + 1, false);
    }
  } else {
    // Seals a copy and hands back its text, so the caller's passwords stay in the clear until the
    // whole batch has come back.
    auto seal_one = [&](int i) -> std::optional<std::string> {
      password sealed = *passwords[i];
      if (!sealed.seal()) return std::nullopt;
      return std::string(*sealed.verifier());
    };
    std::optional<std::vector<std::string>> verifiers =
        spread_work(total, workers, seal_one, [&](int done) { report(done, false); });
    made = verifiers.has_value();
    for (int i = 0; made && i < total; ++i) {
      std::optional<password> sealed = password::from_token((*verifiers)[i]);
      // from_token also takes a decimal number, as a clear password, so the form is tested before
      // the original is replaced.
      made = sealed && sealed->verifier();
      if (made) *passwords[i] = *sealed;
    }
  }
  // A failure ends with 0 done, whatever count was reported before it.
  report(made ? total : 0, true);
  return made;
}

std::vector<bool> verify_all(std::span<const verifier_test> tests) {
  const int total = static_cast<int>(tests.size());
  std::vector<bool> verified(tests.size(), false);
  const int workers = std::min({usable_processors(), kMostSealWorkers, total});
  std::optional<std::vector<std::string>> results;
  if (workers > 1) {
    results = spread_work(
        total, workers,
        [&](int i) -> std::optional<std::string> {
          // A mismatch is an answer, "0", and not an empty result, which seal_one uses for
          // failure.
          return std::string(tests[i].verifier->matches(tests[i].clear) ? "1" : "0");
        },
        [](int) {});
  }
  for (int i = 0; i < total; ++i) {
    // Without results, from a single worker or a spread that gave none, each test is made here in
    // turn.
    verified[i] = results ? (*results)[i] == "1" : tests[i].verifier->matches(tests[i].clear);
  }
  return verified;
}

}  // namespace bank

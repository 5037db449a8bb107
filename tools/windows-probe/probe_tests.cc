// Throwaway probe of the Windows cross-build: a GoogleTest executable, run by ctest under Wine.
// One test uses libsodium; the other the threads of the -posix MinGW-w64 libstdc++.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

TEST(ProbeSodium, PwhashStrVerifiesOnlyTheRightPassword) {
  ASSERT_GE(sodium_init(), 0);
  char hash[crypto_pwhash_STRBYTES];
  const char password[] = "correct horse";
  ASSERT_EQ(crypto_pwhash_str(hash, password, std::strlen(password),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE),
            0);
  EXPECT_EQ(std::strncmp(hash, "$argon2id$v=19$", 15), 0) << hash;
  EXPECT_EQ(crypto_pwhash_str_verify(hash, password, std::strlen(password)), 0);
  EXPECT_EQ(crypto_pwhash_str_verify(hash, "correct horsf", 13), -1);
}

TEST(ProbeThreads, MutexKeepsEveryIncrementOfFourThreads) {
  long counter = 0;
  std::mutex guard;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) {
        std::lock_guard<std::mutex> lock(guard);
        ++counter;
      }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(counter, 400000);
}

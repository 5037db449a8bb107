// Throwaway probe of the Windows cross-build: libsodium, the console's standard streams and the
// exit status, under Wine. check.sh drives it; the first argument picks what it does:
//   (none)         sodium_init, crypto_pwhash_str and crypto_pwhash_str_verify; prints one line
//   stdin-binary   _setmode(stdin, _O_BINARY), reads all of stdin, prints its bytes in hex
//   stdin-text     the same without _setmode: text mode ends at a 0x1A byte and drops CR of CR LF
//   stdout-text    writes "one\ntwo\n" in text mode, which turns each "\n" into CR LF
//   stdout-binary  writes "one\ntwo\n" after _setmode(stdout, _O_BINARY)
//   exit N         returns N
//   crash          writes through a null pointer
//   abort          calls std::abort
// It reads and writes with _read and _write on descriptors 0 and 1; stdio and iostreams sit on
// the same descriptors, whose mode is what _setmode sets.
#include <fcntl.h>
#include <io.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void write_all(const std::string &text) {
  const char *p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    int n = _write(1, p, static_cast<unsigned>(left));
    if (n <= 0) std::exit(3);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

int read_stdin_as_hex(bool binary) {
  if (binary && _setmode(_fileno(stdin), _O_BINARY) == -1) return 4;
  std::string line = "read";
  std::size_t count = 0;
  unsigned char buf[4096];
  for (;;) {
    int n = _read(0, buf, sizeof buf);
    if (n < 0) return 5;
    if (n == 0) break;
    for (int i = 0; i < n; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", buf[i]);
      line += hex;
    }
    count += static_cast<std::size_t>(n);
  }
  write_all(line + " (" + std::to_string(count) + " bytes)\n");
  return 0;
}

int sodium_check() {
  if (sodium_init() < 0) return 6;
  char hash[crypto_pwhash_STRBYTES];
  const char password[] = "correct horse";
  if (crypto_pwhash_str(hash, password, std::strlen(password), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return 7;
  if (crypto_pwhash_str_verify(hash, password, std::strlen(password)) != 0) return 8;
  if (crypto_pwhash_str_verify(hash, "wrong", 5) != -1) return 9;
  std::printf("sodium %s ok: %s\n", sodium_version_string(), hash);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode.empty()) return sodium_check();
  if (mode == "stdin-binary") return read_stdin_as_hex(true);
  if (mode == "stdin-text") return read_stdin_as_hex(false);
  if (mode == "stdout-text") {
    write_all("one\ntwo\n");
    return 0;
  }
  if (mode == "stdout-binary") {
    if (_setmode(_fileno(stdout), _O_BINARY) == -1) return 4;
    write_all("one\ntwo\n");
    return 0;
  }
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "crash") {
    // Both volatile: GCC's -O3 drops a plain store through a null pointer right before return.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
    return 0;
  }
  if (mode == "abort") std::abort();
  std::fprintf(stderr, "probe: unknown mode %s\n", mode.c_str());
  return 2;
}

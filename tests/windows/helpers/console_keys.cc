// Types keys at the console of a running program, as a person at its keyboard does, for the
// console test: Wine's console in a pty drops a Ctrl-Z typed there, but takes one written into
// its input as a key press.
//   console_keys.exe PROGRAM.exe KEY...
// PROGRAM.exe names the one running process whose console gets the keys; each KEY is "ctrl-z",
// "enter", or a text whose characters are typed one by one.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The one process of that name; 0 when there is none, or more than one.
DWORD process_named(const wchar_t* name) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  int count = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (::_wcsicmp(entry.szExeFile, name) == 0) {
      found = entry.th32ProcessID;
      ++count;
    }
  }
  ::CloseHandle(snapshot);
  return count == 1 ? found : 0;
}

void press(std::vector<INPUT_RECORD>& keys, wchar_t character, WORD virtual_key, DWORD state) {
  for (BOOL down : {TRUE, FALSE}) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    keys.push_back(record);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: console_keys PROGRAM.exe KEY...\n", stderr);
    return 2;
  }
  DWORD pid = process_named(argv[1]);
  if (pid == 0) {
    std::fputs("console_keys: not exactly one such process\n", stderr);
    return 1;
  }
  std::vector<INPUT_RECORD> keys;
  for (int i = 2; i < argc; ++i) {
    std::wstring key = argv[i];
    if (key == L"ctrl-z") {
      press(keys, L'\x1a', 'Z', LEFT_CTRL_PRESSED);
    } else if (key == L"enter") {
      press(keys, L'\r', VK_RETURN, 0);
    } else {
      for (wchar_t c : key) press(keys, c, 0, 0);
    }
  }
  ::FreeConsole();
  if (::AttachConsole(pid) == 0) {
    std::fputs("console_keys: cannot attach to its console\n", stderr);
    return 1;
  }
  HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD written = 0;
  if (in == INVALID_HANDLE_VALUE ||
      ::WriteConsoleInputW(in, keys.data(), static_cast<DWORD>(keys.size()), &written) == 0 ||
      written != keys.size()) {
    return 1;
  }
  return 0;
}

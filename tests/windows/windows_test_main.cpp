// The test program, and the helper process the command tests start through cmd.exe:
//   --helper print-bytes N        prints N bytes of 'x' on standard output
//   --helper sleep-with-child F   records its pid in F.parent, starts "sleep F", sleeps 60 s
//   --helper sleep F              records its pid in F.child, sleeps 60 s

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "windows_test_support.h"

namespace {

void write_pid_file(const std::wstring& path) {
    const std::wstring temp = path + L".tmp";
    {
        std::ofstream out(std::filesystem::path(temp), std::ios::binary);
        out << ::GetCurrentProcessId();
    }
    ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int run_helper(int argc, wchar_t** argv) {
    const std::wstring action = argc > 2 ? argv[2] : L"";
    const std::wstring argument = argc > 3 ? argv[3] : L"";
    if (action == L"print-bytes") {
        std::size_t left = std::wcstoull(argument.c_str(), nullptr, 10);
        const std::string chunk(65536, 'x');
        HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        while (left > 0) {
            const DWORD n = static_cast<DWORD>(std::min(left, chunk.size()));
            DWORD written = 0;
            if (!::WriteFile(out, chunk.data(), n, &written, nullptr)) return 2;
            left -= written;
        }
        std::fputs("noise on standard error", stderr);
        return 0;
    }
    if (action == L"sleep-with-child") {
        write_pid_file(argument + L".parent");
        std::wstring line = L"\"" + velmora_test::own_executable() + L"\" --helper sleep \"" +
                            argument + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &info)) {
            return 3;
        }
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        ::Sleep(60000);
        return 0;
    }
    if (action == L"sleep") {
        write_pid_file(argument + L".child");
        ::Sleep(60000);
        return 0;
    }
    return 4;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv != nullptr && argc > 1 && std::wstring(argv[1]) == L"--helper") {
        return run_helper(argc, argv);
    }
    ::LocalFree(argv);
    int gtest_argc = __argc;
    testing::InitGoogleTest(&gtest_argc, __argv);
    return RUN_ALL_TESTS();
}

/*
 * Converts text by calling the Win32 function twice, first for the length and then to fill a
 * string of that size; empty input or a failed length query gives an empty string. error_text()
 * trims the system's message as UTF-16 and passes it through narrow().
 */
#include "wide_text.h"

#include <windows.h>

namespace platform::win {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                          length);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(),
                                             static_cast<int>(utf16.size()), nullptr, 0, nullptr,
                                             nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(),
                          length, nullptr, nullptr);
    return out;
}

std::string error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer through the cast
    // argument. IGNORE_INSERTS leaves placeholders such as %1 alone, since no arguments are
    // supplied.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
    // The message is already copied into text, so the system's buffer can go.
    if (buffer != nullptr) ::LocalFree(buffer);
    // The system's messages end with a full stop and a line break; a reason is one line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    // A code without a system message still gives a readable reason, such as "error 12345".
    if (text.empty()) return "error " + std::to_string(code);
    return narrow(text);
}

}  // namespace platform::win

#pragma once
// UTF-8 <-> UTF-16 conversion and error texts for the Win32 calls, which speak UTF-16.

#include <string>
#include <string_view>

namespace platform::win {

// Invalid sequences become U+FFFD rather than failing: these texts are names and messages.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's one-line description of a GetLastError() code, as UTF-8.
std::string error_text(unsigned long code);

}  // namespace platform::win

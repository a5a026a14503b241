/*
 * Converts text between UTF-8 and the UTF-16 of the wide Windows API, and builds on that to
 * prepare paths for system calls and to word system errors. Both conversions call the API twice,
 * once to measure and once to fill a string of that length.
 */
#include "processing/files/windows_text.h"

#include <windows.h>

namespace tobelin {

std::wstring wide_of(std::string_view utf8)
{
    // The API treats a length of zero as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8_of_wide(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

std::wstring windows_path(const std::string& utf8)
{
    // Converted first, because the limit counts UTF-16 units, not UTF-8 bytes.
    std::wstring path = wide_of(utf8);
    // Below the limit (less room for a file name in a folder) the path goes
    // as it is; above it only the "\\?\" form reaches the file, and that
    // form takes no '/' and no relative parts.
    if (path.size() < 240 || path.starts_with(L"\\\\?\\"))
        return path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    // A share's two leading backslashes give way to the prefix: "\\server\share\x" becomes
    // "\\?\UNC\server\share\x".
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return path;  // relative: the system says what it thinks of it
}

std::wstring program_file()
{
    std::wstring path(32768, L'\0');
    // Cuts the buffer to the length reported; a failed call reports 0 and leaves an empty path.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::string windows_error_text(unsigned long error)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; LocalFree
    // must release it once the message is copied. On failure text stays null, which LocalFree
    // accepts.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
        nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"";
    LocalFree(text);
    // Drops the line end and full stop, so "Access is denied.\r\n" can end a longer message as
    // "Access is denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "Windows error " + std::to_string(error);
    return utf8_of_wide(message);
}

}  // namespace tobelin

// The program's manifest as Windows reads it. This test program carries the
// same manifest resource as tobelin.exe (checked byte for byte), so what
// the loader makes of it here is what it makes of it for the program. Wine
// honours the declarations but does not stretch unaware programs, so the
// window tests alone would pass without them.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

const wchar_t* const kSettings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
const wchar_t* const kSettings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

std::wstring setting(const wchar_t* ns, const wchar_t* name)
{
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, nullptr, ns, name, value, 64, &written))
        return L"(not set)";
    return value;
}

// The manifest resource (type 24, id 1) of a program file.
std::string manifest_of(const std::wstring& program)
{
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return "(cannot open)";
    std::string bytes = "(none)";
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        bytes.assign(data, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return bytes;
}

std::wstring this_program()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

TEST(WindowsManifest, TheProgramCarriesTheSameManifest)
{
    std::wstring folder = this_program();
    folder.resize(folder.find_last_of(L"\\/") + 1);
    const std::string mine = manifest_of(this_program());
    ASSERT_NE(mine.find("<assembly"), std::string::npos) << mine;
    EXPECT_EQ(manifest_of(folder + L"tobelin.exe"), mine);
}

TEST(WindowsManifest, DeclaresSystemDpiAwarenessAndLongPaths)
{
    EXPECT_EQ(setting(kSettings2005, L"dpiAware"), L"true");
    EXPECT_EQ(setting(kSettings2016, L"dpiAwareness"), L"system");
    EXPECT_EQ(setting(kSettings2016, L"longPathAware"), L"true");
}

TEST(WindowsManifest, NamesWindows10AndLaterAndRunsAsTheUser)
{
    const std::string manifest = manifest_of(this_program());
    for (std::string_view part : {std::string_view("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"),
                                  std::string_view("level=\"asInvoker\"")})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

// Themed message boxes and dialogs come from version 6 of the common
// controls: the program's activation context sends comctl32.dll there.
// (Wine's one comctl32 reports version 5 whichever assembly loads it, so
// the binding is read from the context, not from the DLL.)
TEST(WindowsManifest, BindsCommonControlsSix)
{
    ACTCTX_SECTION_KEYED_DATA found = {};
    found.cbSize = sizeof found;
    ASSERT_TRUE(FindActCtxSectionStringW(FIND_ACTCTX_SECTION_KEY_RETURN_HACTCTX, nullptr,
                                         ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                         &found))
        << "comctl32.dll is not redirected to an assembly";
    DWORD index = found.ulAssemblyRosterIndex;
    SIZE_T needed = 0;
    QueryActCtxW(0, found.hActCtx, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0,
                 &needed);
    std::string buffer(needed, '\0');
    ASSERT_TRUE(QueryActCtxW(0, found.hActCtx, &index, AssemblyDetailedInformationInActivationContext,
                             buffer.data(), buffer.size(), &needed));
    ReleaseActCtx(found.hActCtx);
    const auto* assembly =
        reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
    const std::wstring identity(assembly->lpAssemblyEncodedAssemblyIdentity);
    EXPECT_NE(identity.find(L"Microsoft.Windows.Common-Controls"), std::wstring::npos);
    EXPECT_NE(identity.find(L"version=\"6."), std::wstring::npos);
}

}  // namespace

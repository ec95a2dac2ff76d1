// vextupdate.exe as built and as shipped in dist-win/ (stripped): its application manifest,
// version resource and icon, read back with our PE reader and with the system's own readers:
// the side-by-side loader (which applies the manifest when the program starts), the version
// API behind the file's properties, and the resource loader Qt takes the window icon from.
// A setting in a wrong XML namespace is ignored by the system without a word, so each one is
// asked of the system, not only looked for in the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/pe_version.h"
#include "scratch_win.h"

namespace vx::platform {
namespace {

// The files under test and what they must carry (tests/windows/CMakeLists.txt).
const char* const kFiles[] = {VX_BUILT_EXE, VX_SHIPPED_EXE};

std::string Dotted(const std::optional<FileVersion>& v) {
    if (!v)
        return "none";
    return std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." +
           std::to_string((*v)[2]) + "." + std::to_string((*v)[3]);
}

constexpr std::uint32_t kRtManifest = 24;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kProcessManifestId = 1; // the one the loader applies to a program

TEST(ExeResources, VersionResourceAsFilePropertiesShowIt) {
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const std::string image = test::ReadAll(test::W(file));
        ASSERT_FALSE(image.empty()) << "missing (scripts/build-windows lays out dist-win/)";
        EXPECT_EQ(Dotted(ParsePeFileVersion(image)), VX_VERSION_DOTTED) << "ours";
        EXPECT_EQ(Dotted(ReadPeFileVersion(file)), VX_VERSION_DOTTED) << "GetFileVersionInfoW";
        ASSERT_TRUE(ParsePeResource(image, kRtVersion, 1)) << "ours: no version block";

        // The string table the properties dialog shows, in the language the block names.
        const std::wstring name = test::W(file);
        DWORD ignored = 0;
        std::vector<unsigned char> block(::GetFileVersionInfoSizeW(name.c_str(), &ignored));
        ASSERT_FALSE(block.empty());
        ASSERT_TRUE(::GetFileVersionInfoW(name.c_str(), 0, static_cast<DWORD>(block.size()),
                                          block.data()));
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
        ASSERT_GE(length, 4u);
        const auto* translation = static_cast<const WORD*>(value);
        wchar_t prefix[64];
        std::swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
        EXPECT_EQ(translation[0], 0x0407) << "German";
        auto text = [&](const wchar_t* key) -> std::string {
            const std::wstring path = prefix + std::wstring(key);
            void* v = nullptr;
            UINT n = 0;
            if (!::VerQueryValueW(block.data(), path.c_str(), &v, &n) || !v)
                return "(none)";
            return Narrow(std::wstring(static_cast<const wchar_t*>(v)));
        };
        EXPECT_EQ(text(L"FileDescription"), "Vextupdate");
        EXPECT_EQ(text(L"ProductName"), "Vextupdate");
        EXPECT_EQ(text(L"OriginalFilename"), "vextupdate.exe");
        EXPECT_EQ(text(L"FileVersion"), VX_VERSION_DOTTED);
        EXPECT_EQ(text(L"ProductVersion"), VX_PROJECT_VERSION);
        EXPECT_EQ(text(L"CompanyName"), VX_PUBLISHER);
        // The copyright sign arrives as itself: the script's strings are read as UTF-8.
        EXPECT_EQ(text(L"LegalCopyright"), VX_COPYRIGHT);
        EXPECT_EQ(text(L"LegalCopyright").rfind("\xC2\xA9 ", 0), 0u) << "starts with ©";
    }
}

// An activation context made from the program's manifest, as the loader makes it at start.
class ActCtx {
public:
    explicit ActCtx(const std::wstring& file) {
        ACTCTXW ctx{};
        ctx.cbSize = sizeof ctx;
        ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        ctx.lpSource = file.c_str();
        ctx.lpResourceName = MAKEINTRESOURCEW(kProcessManifestId);
        handle_ = ::CreateActCtxW(&ctx);
        error_ = ::GetLastError();
    }
    ~ActCtx() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::ReleaseActCtx(handle_);
    }
    ActCtx(const ActCtx&) = delete;
    ActCtx& operator=(const ActCtx&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD Error() const { return error_; }
    HANDLE Handle() const { return handle_; }

    // A windowsSettings value, or "(none)" when the manifest does not set it there.
    std::string Setting(const wchar_t* ns, const wchar_t* name) const {
        wchar_t buf[256] = {};
        SIZE_T written = 0;
        if (!::QueryActCtxSettingsW(0, handle_, ns, name, buf, 256, &written))
            return "(none)";
        return Narrow(std::wstring(buf));
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
};

TEST(ExeResources, ManifestAsTheLoaderAppliesIt) {
    const std::string expected = test::ReadAll(test::W(VX_MANIFEST_FILE));
    ASSERT_FALSE(expected.empty());
    // The identity's version has four numbers: Windows refuses to start a program whose
    // manifest gives fewer (wine does not mind).
    const std::string version = VX_VERSION_DOTTED;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    EXPECT_NE(expected.find("name=\"Vextorin.Vextupdate\" version=\"" + version + "\""),
              std::string::npos);
    // Our own reader finds it where the loader looks: resource 1 of type 24.
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const std::string image = test::ReadAll(test::W(file));
        ASSERT_FALSE(image.empty()) << "missing (scripts/build-windows lays out dist-win/)";
        EXPECT_EQ(ParsePeResource(image, kRtManifest, kProcessManifestId), expected) << "ours";

        // The system parses it (a malformed manifest keeps the program from starting at all)
        // and reads every setting from its namespace.
        const ActCtx ctx(test::W(file));
        ASSERT_TRUE(ctx.Valid()) << "CreateActCtxW: error " << ctx.Error();

        ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION run{};
        SIZE_T got = 0;
        ASSERT_TRUE(::QueryActCtxW(0, ctx.Handle(), nullptr, RunlevelInformationInActivationContext,
                                   &run, sizeof run, &got));
        EXPECT_EQ(run.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
        EXPECT_EQ(run.UiAccess, 0u);

        // One supported system: Windows 10 and 11 share the identifier. The element layout is
        // today's (with MaxVersionTested, as the system and wine write it); mingw-w64's header
        // still has the older, shorter one.
        struct Element {
            GUID id;
            DWORD type;
            ULONGLONG maxVersionTested;
        };
        struct Compatibility {
            DWORD count;
            Element elements[1];
        } compat{};
        ASSERT_TRUE(::QueryActCtxW(0, ctx.Handle(), nullptr,
                                   CompatibilityInformationInActivationContext, &compat,
                                   sizeof compat, &got));
        ASSERT_EQ(compat.count, 1u);
        const GUID windows10 = {0x8e0f7a12, 0xbfb3, 0x4fe8,
                                {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
        EXPECT_TRUE(::IsEqualGUID(compat.elements[0].id, windows10));
        EXPECT_EQ(compat.elements[0].type, DWORD{ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS});

        const wchar_t* const ns2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
        const wchar_t* const ns2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
        EXPECT_EQ(ctx.Setting(ns2016, L"dpiAwareness"), "PerMonitorV2, PerMonitor");
        EXPECT_EQ(ctx.Setting(ns2005, L"dpiAware"), "true/pm");
        EXPECT_EQ(ctx.Setting(ns2016, L"longPathAware"), "true");
        // The ANSI code page stays the user's (Windows-1252 for German): see the manifest.
        EXPECT_EQ(ctx.Setting(L"http://schemas.microsoft.com/SMI/2019/WindowsSettings",
                              L"activeCodePage"),
                  "(none)");
        // Set in the wrong namespace, a setting is not seen: the query does tell them apart.
        EXPECT_EQ(ctx.Setting(ns2005, L"longPathAware"), "(none)");
    }
}

TEST(ExeResources, IconForWindowsAndShell) {
    // Qt loads "IDI_ICON1" for its window class (title bar, task bar); the shell shows the
    // file's first icon group, which is the same one.
    const int wanted[] = {16, 20, 24, 32, 40, 48, 64, 256};
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const HMODULE module = ::LoadLibraryExW(
            test::W(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << ::GetLastError();
        const HRSRC group = ::FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14));
        ASSERT_NE(group, nullptr) << "no icon group IDI_ICON1";
        const auto* dir = static_cast<const unsigned char*>(::LockResource(::LoadResource(module, group)));
        const DWORD size = ::SizeofResource(module, group);
        ASSERT_NE(dir, nullptr);
        ASSERT_GE(size, 6u);
        // GRPICONDIR: reserved, type 1, count; then 14-byte entries whose first byte is the
        // width (0 for 256).
        const unsigned count = dir[4] | (dir[5] << 8);
        ASSERT_GE(size, 6u + 14u * count);
        std::vector<int> widths;
        for (unsigned i = 0; i < count; ++i)
            widths.push_back(dir[6 + 14 * i] == 0 ? 256 : dir[6 + 14 * i]);
        std::sort(widths.begin(), widths.end());
        EXPECT_EQ(widths, std::vector<int>(std::begin(wanted), std::end(wanted)));
        for (const int s : {16, 32, 256}) {
            const HANDLE icon = ::LoadImageW(module, L"IDI_ICON1", IMAGE_ICON, s, s, 0);
            EXPECT_NE(icon, nullptr) << s << " px";
            if (icon)
                ::DestroyIcon(static_cast<HICON>(icon));
        }
        ::FreeLibrary(module);
    }
}

} // namespace
} // namespace vx::platform

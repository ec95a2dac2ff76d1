// Sample host folders read back the way the wizard reads them: the program file's version,
// the settings file's lines and the side picture as a real JPEG.
#include <sys/wait.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "tools/make-sample-host/sample_host.h"
#include "tools/make-sample-host/sample_host_cli.h"
#include "tools/make-sample-host/sample_picture.h"
#include "transfer/file_version.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Decoded {
    bool ok = false;
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Decodes the whole picture; a damaged file comes back as ok == false instead of exiting.
Decoded DecodeJpeg(const std::string& path) {
    Decoded d;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return d;
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        d.width = cinfo.output_width;
        d.height = cinfo.output_height;
        d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &d.rgb[static_cast<std::size_t>(cinfo.output_scanline) * d.width * 3];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        d.ok = true;
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return d;
}

TEST(SampleHost, FolderReadsBack) {
    test::ScratchDir scratch;
    SampleHostOptions options;
    options.dir = scratch / "host/sub"; // missing parents are created
    options.version = platform::FileVersion{4, 49, 0, 0};
    options.picture = true;
    options.iniLines = {"[Proxy]", "useproxy=1", "proxyname=127.0.0.1"};
    std::string error;
    ASSERT_TRUE(MakeSampleHost(options, &error)) << error;

    const std::string dir = fs::canonical(options.dir).string() + "/";
    EXPECT_EQ(FileVersionText(dir + "vextorin4.exe"), "4.49.0.0");
    EXPECT_EQ(ReadAll(dir + "vextorin4.ini"),
              "[Data]\r\ndatapath=" + dir + "\r\n[Proxy]\r\nuseproxy=1\r\nproxyname=127.0.0.1\r\n");

    const Decoded pic = DecodeJpeg(dir + "wizards.jpg");
    ASSERT_TRUE(pic.ok);
    EXPECT_EQ(pic.width, 139u);
    EXPECT_EQ(pic.height, 380u);
    // Dark green at the top left, near white at the bottom.
    const unsigned char* top = &pic.rgb[0];
    const unsigned char* bottom = &pic.rgb[pic.rgb.size() - 3];
    EXPECT_LT(top[0], 30);
    EXPECT_NEAR(top[1], 103, 20);
    EXPECT_NEAR(top[2], 48, 20);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(bottom[c], 235);
}

TEST(SampleHost, ProgramFileChoices) {
    test::ScratchDir scratch;
    SampleHostOptions noVersion;
    noVersion.dir = scratch / "a";
    noVersion.version.reset();
    ASSERT_TRUE(MakeSampleHost(noVersion));
    EXPECT_TRUE(fs::is_regular_file(scratch / "a/vextorin4.exe"));
    EXPECT_EQ(FileVersionText(scratch / "a/vextorin4.exe"), "?");
    EXPECT_FALSE(fs::exists(scratch / "a/wizards.jpg"));

    SampleHostOptions noExe;
    noExe.dir = scratch / "b";
    noExe.exe = false;
    ASSERT_TRUE(MakeSampleHost(noExe));
    EXPECT_FALSE(fs::exists(scratch / "b/vextorin4.exe"));
    EXPECT_TRUE(fs::is_regular_file(scratch / "b/vextorin4.ini"));
}

TEST(SampleHost, UnwritableFolderFails) {
    test::ScratchDir scratch;
    std::ofstream(scratch / "file") << "x";
    SampleHostOptions options;
    options.dir = scratch / "file/host"; // below a regular file
    std::string error;
    EXPECT_FALSE(MakeSampleHost(options, &error));
    EXPECT_FALSE(error.empty());
}

TEST(SampleHost, ParseVersionText) {
    const struct {
        const char* text;
        const char* parsed; // "" for refused
    } cases[] = {
        {"4.5.0.12", "4.5.0.12"},   {"4.1000.0.0", "4.1000.0.0"}, {"65535.0.0.65535", "65535.0.0.65535"},
        {"65536.0.0.0", ""},        {"4.5.0", ""},                {"4.5.0.12.1", ""},
        {"4..0.1", ""},             {"4.5.0.12 ", ""},            {"-1.0.0.0", ""},
        {"a.b.c.d", ""},            {"", ""},                     {"000004.5.0.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = ParseVersionText(c.text);
        const std::string got =
            v ? std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." +
                    std::to_string((*v)[2]) + "." + std::to_string((*v)[3])
              : "";
        EXPECT_EQ(got, c.parsed);
    }
}

TEST(SampleHost, CommandLine) {
    std::string error;
    const auto full = ParseSampleHostArgs(
        {"/tmp/h", "--version", "4.1000.0.0", "--picture", "--ini-line", "a=1", "--ini-line", "b=2"},
        error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->dir, "/tmp/h");
    EXPECT_EQ(full->version, (platform::FileVersion{4, 1000, 0, 0}));
    EXPECT_TRUE(full->exe);
    EXPECT_TRUE(full->picture);
    EXPECT_EQ(full->iniLines, (std::vector<std::string>{"a=1", "b=2"}));

    const auto plain = ParseSampleHostArgs({"h", "--no-exe"}, error);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->exe);
    EXPECT_FALSE(plain->picture);

    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--picture"},
        {"h", "--version"},
        {"h", "--version", "4.5"},
        {"h", "--ini-line"},
        {"h", "--no-version", "--no-exe"},
        {"h", "--version", "4.5.0.12", "--no-version"},
        {"h", "other"},
        {"h", "--colour"},
    };
    for (const auto& args : refused) {
        error.clear();
        EXPECT_FALSE(ParseSampleHostArgs(args, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

TEST(SampleHost, CommandMakesTheFolder) {
    test::ScratchDir scratch;
    const std::string cmd = std::string(VX_MAKE_SAMPLE_HOST) + " '" + (scratch / "h") +
                            "' --version 4.5.0.12 --picture --ini-line 'x=1' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(FileVersionText(scratch / "h/vextorin4.exe"), "4.5.0.12");
    EXPECT_TRUE(DecodeJpeg(scratch / "h/wizards.jpg").ok);
    EXPECT_NE(ReadAll(scratch / "h/vextorin4.ini").find("x=1\r\n"), std::string::npos);

    const std::string bad = std::string(VX_MAKE_SAMPLE_HOST) + " --version 2>/dev/null";
    const int status = std::system(bad.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

} // namespace
} // namespace vx

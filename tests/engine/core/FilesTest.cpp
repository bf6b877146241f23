// Whole-file reads with a cap, and content names that must stay inside the content folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Files.h"

namespace tg::testing {
namespace {

namespace fs = std::filesystem;

TEST(Files, ReadCappedReadsRegularFilesUpToTheCapAndRefusesTheRest) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path dir = fs::path(::testing::TempDir()) / ("tg_files_" + std::to_string(getpid()));
    // Leftovers have to go first, because create_symlink throws when the link already exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "small.json") << "{\"a\": 1}";
    std::ofstream(dir / "at_cap.txt") << std::string(100, 'x');
    std::ofstream(dir / "over_cap.txt") << std::string(101, 'x');
    fs::create_symlink(dir / "small.json", dir / "link.json");
    // Reading this link's target would never reach an end, so the refusal has to come from the
    // kind of file it leads to, not from its name.
    fs::create_symlink("/dev/zero", dir / "zero.json");
    struct Case {
        const char* name;
        fs::path path;
        bool ok;
        const char* error;  // the end of the error text
    };
    const Case cases[] = {
        {"a small file", dir / "small.json", true, ""},
        {"a link to a small file", dir / "link.json", true, ""},
        {"exactly at the cap", dir / "at_cap.txt", true, ""},
        {"one byte over the cap", dir / "over_cap.txt", false, ": file is larger than 100 bytes"},
        {"a link to an endless device", dir / "zero.json", false, ": is not a regular file"},
        {"an endless device", "/dev/zero", false, ": is not a regular file"},
        {"a folder", dir, false, ": is a folder, not a file"},
        {"nothing there", dir / "missing.json", false, ": file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, error;
        EXPECT_EQ(files::ReadCapped(c.path.string(), 100, out, error), c.ok) << error;
        if (c.ok) {
            // file_size follows links, so the link's row expects the 8 bytes of small.json, not
            // the size of the link itself.
            EXPECT_EQ(out.size(), fs::file_size(c.path));
        } else {
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(error, c.path.string() + c.error);
        }
    }
    // remove_all deletes the links themselves and does not follow them, so /dev/zero is left
    // alone.
    fs::remove_all(dir);
}

TEST(Files, ContentNamesStayInsideTheContentFolder) {
    for (const char* good : {"sounds/engine.wav", "cars/hatchback", "x.wav"}) EXPECT_TRUE(files::SafeContentName(good)) << good;
    // "sounds/../../x.wav" goes one folder down and two up, ending outside although it starts with
    // a plain name. The last name needs its explicit length of 3, since a string built from the
    // bare literal would stop at the NUL and test only "a".
    const std::string bad[] = {"", "../../../../dev/zero", "/etc/passwd", "sounds/../../x.wav", "sounds\\engine.wav", std::string("a\0b", 3)};
    for (const std::string& b : bad) EXPECT_FALSE(files::SafeContentName(b)) << b;
}

} // namespace
} // namespace tg::testing

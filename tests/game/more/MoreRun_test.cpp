// The runner end to end with the more-games catalogue on a loopback server:
// the headless game downloads the index, the category and its images on the
// HTTP worker while the engine runs its frames (the thread-checking build
// runs this too).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/game/more/MoreTestWorld.h"

namespace {

class MoreRun : public ::testing::Test, public CatalogueServer {};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(MoreRun, AHeadlessRunDownloadsTheCatalogueWhileItPlays) {
    const std::vector<CatalogueGame> list = games(12);
    serveCategory(category(list));
    // The runner's host asks for WebP images; the decoder goes by the bytes.
    for (const char* name : {"bg_row", "bg_col", "gotit", "iconback", "more", "start", "x"})
        m_server.serve(std::string("/img/") + name + ".webp", {200, asText(pngBytes(8, 8))});
    for (const CatalogueGame& g : list)
        m_server.serve("/img/" + g.id + ".webp", {200, asText(pngBytes(8, 8))});

    testsupport::TempDir dir;
    const std::string writable = dir.path() + "save/";
    ASSERT_EQ(std::system(("mkdir -p " + writable).c_str()), 0);
    // Not the first launch, which never shows the catalogue.
    std::ofstream(writable + "quillorainfo.dat", std::ios::binary) << std::string("\0\1\0\0\0\0", 6);
    std::ofstream(dir.path() + "script.txt") << "frames 300\nscreenshot end\n";
    const std::string cmd = testsupport::quilloraCommand() + " --headless --cdn " + m_server.url("") +
                            " --country KR --script " + dir.path() + "script.txt --writable " + writable +
                            " --host-log " + dir.path() + "host.log --screenshots " + dir.path() +
                            " --content " + testsupport::contentDir() + " >" + dir.path() + "out.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir.path() + "out.txt");

    EXPECT_EQ(m_server.requestCount("/moregame/main.json"), 1);
    EXPECT_EQ(m_server.requestCount("/moregame/puzzle.json"), 1);
    int images = 0;
    for (const char* name : {"bg_row", "bg_col", "gotit", "iconback", "more", "start", "x"})
        images += m_server.requestCount(std::string("/img/") + name + ".webp");
    EXPECT_GE(images, 6);  // the six decorations of the screen's layout
    EXPECT_NE(slurp(dir.path() + "host.log").find("doAllAdOff"), std::string::npos);
}

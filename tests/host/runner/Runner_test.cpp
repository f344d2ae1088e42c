// The quillora executable, headless: a script drives the launch and the host
// callbacks, the host log shows what the game asked of the host, and bad
// scripts stop with their line number.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/TempDir.h"

namespace {

struct RunResult {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// `environment` comes before the command: variables to set (A=1) or `env -u NAME` to unset.
RunResult runQuillora(const testsupport::TempDir& dir, const std::string& args,
                      const std::string& environment = "") {
    // A window needs no real display here: SDL's offscreen driver stands in.
    const std::string env =
        environment.empty() ? "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " : environment;
    const std::string cmd = env + " " + testsupport::quilloraCommand() + " " + args + " >" + dir.path() +
                            "out.txt 2>" + dir.path() + "err.txt";
    RunResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir.path() + "out.txt");
    r.err = slurp(dir.path() + "err.txt");
    return r;
}

std::string writeScript(const testsupport::TempDir& dir, const std::string& text) {
    const std::string path = dir.path() + "script.txt";
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(Runner, AHeadlessScriptShowsTheLaunchInTheHostLog) {
    testsupport::TempDir dir;
    const std::string writable = dir.path() + "save/";
    std::ofstream(dir.path() + "photo.png") << "not really a png";
    const std::string script = writeScript(dir,
                                           "# the logo waits ten ticks\n"
                                           "frames 30\n"
                                           "screenshot logo\n"
                                           "frames 30\n"
                                           "\n"
                                           "host setCharge 500   # a purchase\n"
                                           "frames 1\n"
                                           "host setReward 0\n"
                                           "host setGooPlayMessage \"g\\u0001\"\n"
                                           "host picPngData 3 @photo.png\n"
                                           "answer ump_getConsentOn true\n"
                                           "frames 2\n"
                                           "tap 360 640\n"
                                           "drag 1 100 100 300 300 4\n"
                                           "back\n");
    const RunResult r = runQuillora(dir, "--headless --script " + script + " --writable " + writable +
                                             " --host-log " + dir.path() + "host.log --screenshots " +
                                             dir.path() + "shots --content " + testsupport::contentDir());
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> expected = {"agm_getLanguage", "ump_consentRequest"};
    for (int i = 0; i < 10; ++i) expected.push_back("ump_getConsentProcessEnd");
    expected.push_back("doAllAdOff");        // the title screen is created
    expected.push_back("ump_getConsentOn");  // and asks whether to offer privacy options
    expected.push_back("doGoldItemChanges 600 100 0");
    expected.push_back("doToastMessage \"No Reward\"");
    EXPECT_EQ(lines(slurp(dir.path() + "host.log")), expected);

    // The save files went to the writable folder; the photo to its import slot.
    EXPECT_EQ(apptest::readAll(writable + "quillorainfo.dat"), (apptest::Bytes{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(apptest::readAll(writable + "quilloraitem.dat"),
              (apptest::Bytes{0x58, 0x02, 0, 0, 100, 0, 0, 0}));
    // No import asked for a photo: the one the host sent anyway is not stored.
    EXPECT_FALSE(std::ifstream(writable + "importimg_tmp_03.png").good());

    eng::Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir.path() + "shots/logo.png")) << shot.error();
    EXPECT_EQ(shot.getWidth(), 720);
    EXPECT_EQ(shot.getHeight(), 1280);
    uint8_t p[4];
    shot.pixelAt(5, 5, p);
    EXPECT_EQ(p[0], 250);
    EXPECT_EQ(p[1], 250);
    EXPECT_EQ(p[2], 250);
}

TEST(Runner, BadScriptsStopWithTheirLineNumber) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"frames 2\n\ntapp 1 2\n", ":3: unknown command 'tapp'"},
        {"frames many\n", ":1: bad frame count 'many'"},
        {"# comment\ntap 1\n", ":2: 'tap' takes X Y"},
        {"host setCharge \"100\"\n", ":1: argument 1 of 'setCharge' must be a whole number"},
        {"host setCharges 100\n", ":1: the game has no callback 'setCharges'"},
        {"host setGooPlayMessage \"g\\x\"\n", ":1: bad escape"},
        {"host picPngData 1 @missing.png\n", ":1: cannot read"},
        {"host picPngData 1 @.\n", ":1: cannot read"},  // a directory
        {"host picPngData 1 @/dev/zero\n", ":1: cannot read"},
        {"answer doExit true\n", ":1: 'doExit' answers nothing"},
        {"answer ump_getConsentOn maybe\n", ":1: 'ump_getConsentOn' answers true or false"},
        {"screenshot ../up\n", ":1: bad screenshot name"},
        {"frames 1\nlose-context now\n", ":2: 'lose-context' takes no arguments"},
        {"tap 1 2 3\n", ":1: 'tap' takes X Y"},
        {"drag 1 0 0 5 5\n", ":1: 'drag' takes ID X0 Y0 X1 Y1 STEPS"},
        {"host\n", ":1: 'host' takes NAME ARG..."},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const std::string script = writeScript(dir, c.script);
        const RunResult r =
            runQuillora(dir, "--headless --host-log " + dir.path() + "host.log --script " + script);
        EXPECT_EQ(r.status, 1) << c.script;
        EXPECT_NE(r.err.find(script + c.message), std::string::npos) << r.err;
        // Nothing ran: the game was not launched.
        EXPECT_EQ(slurp(dir.path() + "host.log"), "") << c.script;
    }
}

TEST(Runner, OptionsAreCheckedAndExplained) {
    testsupport::TempDir dir;
    RunResult r = runQuillora(dir, "--help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--headless", "--content", "--writable", "--language", "--script",
                               "--screenshots", "--host-log", "--frames", "--cdn", "--policy-site",
                               "--device-language", "--country", "--more-layout", "--installed"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;

    r = runQuillora(dir, "--frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option '--frobnicate'"), std::string::npos) << r.err;
    r = runQuillora(dir, "--headless --frames -3");
    EXPECT_EQ(r.status, 2);
    r = runQuillora(dir, "--headless --script");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--script needs a value"), std::string::npos) << r.err;
    r = runQuillora(dir, "--headless --more-layout 2");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--more-layout takes 0 or 1"), std::string::npos) << r.err;
    r = runQuillora(dir, "--headless --cdn=");
    EXPECT_EQ(r.status, 2);
}

// Without a window only a script or a number of frames can end a run: a run
// with neither says why it cannot play and ends at once, instead of waiting
// for ever. (timeout ends a run that would hang; its status is 124.)
TEST(Runner, ARunWithNothingToDoWithoutAWindowSaysSoAndEnds) {
    // A photo for the gallery is no game to play either (any image file will do).
    const std::string photo = testsupport::contentDir() + "/etc/CI_vantrel.png";
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"--headless", 2, "--headless needs --script FILE or --frames N"},
        {"--headless --photo " + photo + " --device-language ko", 2,
         "--headless needs --script FILE or --frames N"},
        {"--device-language ko", 3,
         "cannot open a window (no display: neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"--board img/1/1_400_001", 3, "A headless run needs --script FILE or --frames N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        testsupport::TempDir dir;
        const RunResult r = runQuillora(dir, c.args + " --writable " + dir.path() + "save",
                                        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
    }
    // With frames to run, the same command without a display runs headless and ends.
    testsupport::TempDir dir;
    const RunResult r = runQuillora(dir, "--device-language ko --frames 2 --writable " + dir.path() + "save",
                                    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
}

// A Korean device starts with the agreement scene: the consent is asked for
// only once the player agrees, and the policy site is not asked before that.
TEST(Runner, AKoreanDeviceStartsWithTheAgreement) {
    testsupport::TempDir dir;
    const RunResult r = runQuillora(dir, "--headless --device-language ko --frames 30 --host-log " +
                                             dir.path() + "host.log --writable " + dir.path() + "save");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(slurp(dir.path() + "host.log")),
              (std::vector<std::string>{"agm_getLanguage", "agm_getPackage"}));
}

// In a window (SDL's offscreen driver here) the desktop host answers: its
// toast is drawn over the game.
TEST(Runner, InAWindowTheDesktopHostDrawsItsToast) {
    testsupport::TempDir dir;
    const std::string script = writeScript(dir, "frames 2\nhost setReward 0\nframes 2\nscreenshot toast\n");
    const RunResult r =
        runQuillora(dir, "--script " + script + " --writable " + dir.path() + "save --host-log " +
                             dir.path() + "host.log --screenshots " + dir.path() + " --device-language en");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
    const std::vector<std::string> log = lines(slurp(dir.path() + "host.log"));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "agm_getLanguage");
    EXPECT_EQ(log[1], "ump_consentRequest");
    EXPECT_EQ(log.back(), "doToastMessage \"No Reward\"");

    eng::Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir.path() + "toast.png")) << shot.error();
    uint8_t toast[4], background[4];
    shot.pixelAt(300, 1280 - 215, toast);  // inside the toast's box, above the bottom
    shot.pixelAt(300, 600, background);
    EXPECT_LT(toast[0], 120);
    EXPECT_EQ(background[0], 250);
}

// --board opens the colouring board on a picture at once (--type gives its kind).
// A first run shows the tutorial over the loaded board; the back key closes it.
TEST(Runner, TheBoardOptionOpensAPictureDirectly) {
    testsupport::TempDir dir;
    const std::string script = writeScript(dir, "frames 60\nback\nframes 2\nscreenshot board\n");
    const RunResult r =
        runQuillora(dir, "--headless --board img/1/1_400_001 --type 0 --script " + script +
                             " --screenshots " + dir.path() + " --content " + testsupport::contentDir());
    ASSERT_EQ(r.status, 0) << r.err;
    eng::Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir.path() + "board.png"));
    // The first palette button wears the picture's colour 1.
    const apptest::Bytes picture = apptest::readAll(testsupport::contentDir() + "/img/1/1_400_001.dat");
    ASSERT_GT(picture.size(), 6u);
    uint8_t p[4];
    shot.pixelAt(40, 1280 - 150, p);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], picture[3 + ch], 12) << ch;

    RunResult bad = runQuillora(dir, "--headless --board img/1/1_400_001 --type 7");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--type needs a picture kind from 0 to 6"), std::string::npos) << bad.err;
    bad = runQuillora(dir, "--headless --board=");
    EXPECT_EQ(bad.status, 2);
}

// lose-context destroys the GL context and makes a new one; the board is drawn
// the same in it, and the game goes on (a trim of memory too).
TEST(Runner, ABoardLooksTheSameAfterItsContextIsLost) {
    testsupport::TempDir dir;
    const std::string script = writeScript(dir,
                                           "frames 60\nback\nframes 2\nscreenshot before\n"
                                           "lose-context\nscreenshot after\n"
                                           "trim-memory\nframes 2\nlose-context\nframes 2\n");
    const RunResult r =
        runQuillora(dir, "--headless --board img/1/1_400_001 --type 0 --script " + script +
                             " --screenshots " + dir.path() + " --content " + testsupport::contentDir());
    ASSERT_EQ(r.status, 0) << r.err;
    eng::Image before, after;
    ASSERT_TRUE(before.initWithImageFile(dir.path() + "before.png"));
    ASSERT_TRUE(after.initWithImageFile(dir.path() + "after.png"));
    EXPECT_TRUE(before.pixels() == after.pixels());
}

// --content takes the pack as a folder or as its zip archive. A cut archive is
// refused before the game starts; one that lacks an entry runs, and says which.
TEST(Runner, TheContentPackMayBeAnArchiveAndABrokenOneIsNamed) {
    testsupport::TempDir dir;
    const std::string zip = QUILLORA_CONTENT_ZIP;
    RunResult r = runQuillora(dir, "--headless --frames 90 --content " + zip);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("E/"), std::string::npos) << r.err;

    std::ifstream in(zip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir.path() + "cut.zip", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    r = runQuillora(dir, "--headless --frames 1 --content " + dir.path() + "cut.zip");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--content: " + dir.path() + "cut.zip: Not a zip archive"), std::string::npos)
        << r.err;

    const std::string lacking = dir.path() + "lacking.zip";
    std::ofstream(lacking, std::ios::binary) << bytes;
    int code = 0;
    zip_t* archive = zip_open(lacking.c_str(), 0, &code);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_delete(archive, zip_uint64_t(zip_name_locate(archive, "gfx/mainmenu.plist", 0))), 0);
    ASSERT_EQ(zip_close(archive), 0);
    r = runQuillora(dir, "--headless --frames 90 --content " + lacking);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("atlas not found: gfx/mainmenu.plist"), std::string::npos) << r.err;
}

// Content that is no content pack is refused before the game starts, with
// status 2 and the reason; a damaged common atlas is named with its reason.
TEST(Runner, ContentThatIsNoPackIsRefusedAndADamagedAtlasIsNamed) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() + "empty");
    int code = 0;
    zip_t* archive = zip_open((dir.path() + "empty.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    zip_file_add(archive, "readme.txt", zip_source_buffer(archive, "x", 1, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    for (const char* source : {"empty", "empty.zip"}) {
        SCOPED_TRACE(source);
        const RunResult r = runQuillora(dir, "--headless --frames 1 --content " + dir.path() + source);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("holds no content pack (no gfx/common.plist)"), std::string::npos) << r.err;
    }

    // A copy of the pack whose common atlas nests deeper than any atlas.
    const std::string pack = dir.path() + "pack";
    std::filesystem::copy(testsupport::contentDir(), pack, std::filesystem::copy_options::recursive);
    std::string deep = "<?xml version=\"1.0\"?><plist><dict><key>frames</key>";
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    std::ofstream(pack + "/gfx/common.plist", std::ios::trunc) << deep << "</dict></plist>";
    const RunResult r = runQuillora(dir, "--headless --frames 1 --content " + pack);
    EXPECT_NE(r.err.find("atlas gfx/common.plist: malformed property list: nested more than"),
              std::string::npos)
        << r.err;
}

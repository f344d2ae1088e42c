// Scenario fixture for the import popup: the whole app booted headless with
// GL, run to the title screen, the import popup opened the way the title's
// import button opens it, and helpers that play the host's gallery and step
// an import to its end.
//
// An import is stepped frame by frame; while the worker runs (state 1) the
// fixture waits for it in real time before the next frame, so the frames an
// import takes do not depend on the machine's speed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/image/Image.h"
#include "engine/io/SaveWriter.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/import/ImportPopup.h"
#include "game/import/ImportWorker.h"
#include "game/popup/PopupStack.h"
#include "game/title/TitleLayer.h"
#include "tests/support/AppHarness.h"

namespace importtest {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

inline Bytes readFile(const std::string& path) {
    eng::SaveWriter::getInstance()->flush();  // what is on disk once the queued saves are written
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool fileExists(const std::string& path) {
    eng::SaveWriter::getInstance()->flush();  // what is on disk once the queued saves are written
    return std::ifstream(path).good();
}

// A w x h RGB PNG whose pixel (x, y) is f(x, y).
inline Bytes photoPng(int w, int h, const std::function<Rgb(int, int)>& f) {
    Bytes px(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = f(x, y);
            std::copy(c.begin(), c.end(), &px[(size_t(y) * size_t(w) + size_t(x)) * 3]);
        }
    return eng::Image(w, h, 3, std::move(px)).encodePNG(false);
}

// A photo-like 600 x 600 picture: smooth gradients, a disc and stripes, with
// every pixel of a block different from its neighbours.
inline Bytes gradientPhoto() {
    return photoPng(600, 600, [](int x, int y) {
        const int dx = x - 380, dy = y - 220;
        const bool disc = dx * dx + dy * dy < 120 * 120;
        const bool stripe = (x / 40) % 2 == 0 && y > 420;
        return Rgb{uint8_t(disc ? 240 : 30 + x * 200 / 600), uint8_t(stripe ? 20 : 40 + y * 180 / 600),
                   uint8_t(disc ? 60 : 200 - (x + y) * 150 / 1200)};
    });
}

class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::AppHarness::Options options;
        options.withGL = true;
        options.launch = false;
        m_app = std::make_unique<testsupport::AppHarness>(options);
        // Not the first launch: no tutorial, no full-screen advertisement.
        writeFile(m_app->writablePath("quillorainfo.dat"), {0, 1, 0, 0, 0, 0});
    }
    void TearDown() override {
        // A held worker is let go so that it ends (and frees its job) before the next test.
        ex_setImportWorkerHook({});
        EXPECT_TRUE(waitUntilWorkersEnd());
        m_app.reset();
    }

    testsupport::AppHarness& app() { return *m_app; }
    std::string path(const std::string& name) const { return m_app->writablePath(name); }

    // Launches, runs to the loaded title screen and opens the import popup;
    // `built` also steps the 50 frames that build the slot list.
    ImportPopup* openPopup(bool built = true) {
        m_app->launch();
        for (int i = 0; i < 600 && !title(); ++i) m_app->step();
        if (!title()) return nullptr;
        for (int i = 0; i < 200 && title()->isLoading(); ++i) m_app->step();
        m_app->step();
        m_popup = dynamic_cast<ImportPopup*>(title()->create_popup(11));
        if (m_popup && built) m_app->step(ImportPopup::kSlotCount);
        return m_popup;
    }
    TitleLayer* title() const { return m_app->layer<TitleLayer>(); }
    ImportPopup* popup() const { return m_popup; }

    // The slot button, scrolled into the middle of the list.
    eng::ui::Button* showSlot(int slot) {
        eng::ui::Button* button = m_popup->slotButton(slot);
        if (!button) return nullptr;
        const float middle = button->getPositionY() + ImportPopup::kSlotSide / 2.0f;
        m_popup->m_pScrollView->setInnerContainerPosition(eng::Vec2(0, 1042.0f / 2 - middle));
        return button;
    }
    void tapSlot(int slot) {
        eng::ui::Button* button = showSlot(slot);
        ASSERT_NE(button, nullptr);
        const eng::Size s = button->getContentSize();
        m_app->platform().tap(button->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2)));
        m_app->step();
    }
    // What the host's gallery does: the photo's bytes for the slot, from the host thread.
    void deliver(int slot, const Bytes& png) {
        m_app->callback([slot, &png] { setPicImage(slot, png.data(), int(png.size())); });
    }
    // Steps frames until the import has ended (or `maxFrames`); returns the frames stepped.
    int finishImport(int maxFrames = 2000) {
        int frames = 0;
        while (m_popup->m_cPhase == 2 && frames < maxFrames) {
            waitWhileWorkerRuns();
            m_app->step();
            ++frames;
        }
        return frames;
    }
    // Waits in real time (a minute at most) until no worker runs; false when one still does.
    static bool waitUntilWorkersEnd() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ex_importWorkersRunning() > 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ex_importWorkersRunning() == 0;
    }
    // Waits in real time while the state is 1 and a worker is running.
    static void waitWhileWorkerRuns() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ex_cImgproc.load(std::memory_order_acquire) == 1 && ex_importWorkersRunning() > 0 &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Touches empty slot `slot`, answers with `png` and steps the import to its end.
    void importInto(int slot, const Bytes& png) {
        tapSlot(slot);
        ASSERT_EQ(m_popup->m_cPhase, 2);
        deliver(slot, png);
        finishImport();
        ASSERT_EQ(m_popup->m_cPhase, 0);
    }
    size_t toasts() const { return m_app->host().callCount("doToastMessage"); }

    // The files a slot can have in the writable directory, in this order:
    // temporary photo, picture image, thumbnail, picture file.
    std::vector<bool> slotFiles(int slot) const {
        return {fileExists(ImportPopup::tempPhotoPath(slot)), fileExists(ImportPopup::slotPath(slot, ".png")),
                fileExists(ImportPopup::thumbnailPath(slot)),
                fileExists(ImportPopup::slotPath(slot, ".dat"))};
    }

    std::unique_ptr<testsupport::AppHarness> m_app;
    ImportPopup* m_popup = nullptr;
};

}  // namespace importtest

// The save writer's answers: whenWritten tells the engine thread, in a
// frame and never on the writer's own thread, whether a file's latest bytes
// reached the disk; once for all the writes queued before it, false for a
// failed write or a forgotten file, at once when nothing is left to write.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "tests/support/TempDir.h"

using eng::FileUtils;
using eng::SaveWriter;

namespace {

struct Answer {
    bool given = false;
    bool saved = false;
    std::thread::id thread;
};

class SaveWriterAnswerThreads : public ::testing::Test {
protected:
    void SetUp() override { eng::setUpEngine({}, dir.path()); }
    void TearDown() override {
        FileUtils::clearWriteFault();
        eng::shutDownEngine();
    }
    SaveWriter* writer() { return SaveWriter::getInstance(); }
    // Asks for the answer about `name`; it lands in `into` on the engine thread.
    void ask(const std::string& name, Answer& into) {
        writer()->whenWritten(path(name), [&into](bool saved) {
            into.given = true;
            into.saved = saved;
            into.thread = std::this_thread::get_id();
        });
    }
    // Lets the writer finish, then runs one frame (the posted answers run in it).
    void frameAfterWrites() {
        writer()->flush();
        eng::Director::getInstance()->mainLoop(1.0f / 60);
    }
    std::string path(const std::string& name) const { return dir.path() + name; }
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(SaveWriterAnswerThreads, AnAnswerComesInAFrameOnTheEngineThreadAfterTheLatestWrite) {
    const struct {
        const char* what;
        int writes;                   // writes of the file queued before the question
        FileUtils::WriteFault fault;  // error 0: none
        bool saved;
    } cases[] = {
        {"nothing queued", 0, {}, true},
        {"one write", 1, {}, true},
        {"three writes coalescing", 3, {}, true},
        {"a write the disk refuses", 1, {FileUtils::WriteStep::Write, 1, ENOSPC, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("file-") + std::to_string(&c - cases);
        if (c.fault.error != 0) FileUtils::injectWriteFault(c.fault);
        for (int i = 1; i <= c.writes; ++i) writer()->write(path(name), std::vector<uint8_t>(size_t(i), 'a'));
        Answer answer;
        ask(name, answer);
        writer()->flush();
        EXPECT_FALSE(answer.given) << "answers wait for a frame";
        frameAfterWrites();
        FileUtils::clearWriteFault();
        ASSERT_TRUE(answer.given);
        EXPECT_EQ(answer.saved, c.saved);
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
        if (c.saved && c.writes > 0) {
            EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(path(name)),
                      std::string(size_t(c.writes), 'a'));
        }
    }
}

// A write queued after the question, before the first is on disk, is waited
// for too: the answer never says "saved" while the file lacks the latest bytes.
TEST_F(SaveWriterAnswerThreads, TheAnswerWaitsForWritesQueuedWhileItWasPending) {
    FileUtils::injectWriteFault({FileUtils::WriteStep::Write, 1, ENOSPC, true});
    writer()->write(path("item"), {1});
    Answer answer;
    ask("item", answer);
    writer()->flush();
    frameAfterWrites();
    ASSERT_TRUE(answer.given);
    EXPECT_FALSE(answer.saved);  // the disk refused it

    FileUtils::clearWriteFault();
    Answer later;
    writer()->write(path("item"), {2});
    ask("item", later);
    writer()->write(path("item"), {3});
    frameAfterWrites();
    ASSERT_TRUE(later.given);
    EXPECT_TRUE(later.saved);
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(path("item")), "\x03");
}

// A file removed (forgotten) while its write is queued or failed is not
// saved: whoever waits hears so, and nothing of it is left to write.
TEST_F(SaveWriterAnswerThreads, AForgottenFileIsAnsweredNotSaved) {
    FileUtils::injectWriteFault({FileUtils::WriteStep::Write, 1, ENOSPC, true});
    writer()->write(path("gone"), {'x'});
    Answer answer;
    ask("gone", answer);
    writer()->forget(path("gone"));
    frameAfterWrites();
    ASSERT_TRUE(answer.given);
    EXPECT_FALSE(answer.saved);
    EXPECT_TRUE(writer()->unsavedFiles().empty());
}

// An answer asked for from another thread (a host callback) still runs on the engine thread.
TEST_F(SaveWriterAnswerThreads, AQuestionFromAnotherThreadIsAnsweredOnTheEngineThread) {
    Answer answer;
    std::thread([&] {
        writer()->write(path("host"), {'h'});
        ask("host", answer);
    }).join();
    frameAfterWrites();
    ASSERT_TRUE(answer.given);
    EXPECT_TRUE(answer.saved);
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
}

// landSaves: steps one frame (input and posted work queue their saves in a
// frame), waits until the save writer has tried every write queued so far,
// then steps one more frame, so that its answers (posted to the engine
// thread: the host's gold report once the item file holds the gold) have
// taken effect. A test that looks at a saved file or at the report right
// after an action calls it first.
//
//     app.callback([] { setChargeGold(500); });
//     testsupport::landSaves(app);
//     EXPECT_EQ(app.host().logLines().back(), "doGoldItemChanges 600 100 0");
#pragma once

#include "engine/io/SaveWriter.h"

namespace testsupport {

template <class App>
void landSaves(App& app) {
    app.step();
    eng::SaveWriter::getInstance()->flush();
    app.step();
}

}  // namespace testsupport

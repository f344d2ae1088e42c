// Test entry point: GoogleTest with the engine's log kept quiet unless a test fails.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

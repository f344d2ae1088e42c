// quillora: the game on this machine (desktop window or headless runner).
#include "host/runner/Runner.h"

int main(int argc, char** argv) {
    return runner::run(argc, argv);
}

// Prints the glue's table of host methods, one "class name signature" line
// each, for the release shrinking test (the table the JNI glue registers).
#include <cstdio>

#include "host/common/HostMethods.h"

int main() {
    for (const host::MethodSpec& m : host::hostMethods())
        std::printf("%s %s %s\n", m.cls.c_str(), m.name.c_str(), m.signature.c_str());
    return 0;
}

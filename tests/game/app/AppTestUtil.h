// Small helpers shared by the app tests: whole files as bytes, and calling a
// host callback with text arguments.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/io/SaveWriter.h"

namespace apptest {

using Bytes = std::vector<uint8_t>;

inline Bytes readAll(const std::string& path) {
    eng::SaveWriter::getInstance()->flush();  // what is on disk once the queued saves are written
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// True when `id` has the identifier's form: 8-4-4-4-12 upper-case hex digits,
// version digit 1, variant digit 8/9/A/B, the node's multicast bit set.
inline bool hasUuidForm(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    const std::string variants = "89AB", odd = "13579BDF";
    return id[14] == '1' && variants.find(id[19]) != std::string::npos &&
           odd.find(id[25]) != std::string::npos;
}

}  // namespace apptest

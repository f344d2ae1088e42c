// Atlas: named frames packed into one sheet image, written with a
// TexturePacker-style plist (format 2) that names the sheet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/contentgen/Canvas.h"

namespace contentgen {

struct Frame {
    std::string name;
    Pixels pixels;
    int x = 0, y = 0;  // place in the sheet, set by pack()
};

class Atlas {
public:
    explicit Atlas(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

    // Adds the canvas's current pixels under `name`.
    void add(const std::string& name, const Canvas& canvas);
    const std::vector<Frame>& frames() const { return m_frames; }

    // Packs the frames and writes <dir>/<name>.plist and <dir>/<name>.png.
    bool write(const std::string& dir);

private:
    void pack();
    std::string plistText(int sheetWidth, int sheetHeight) const;

    std::string m_name;
    std::vector<Frame> m_frames;
    int m_sheetWidth = 0, m_sheetHeight = 0;
};

}  // namespace contentgen

/*
 * Keeps a font list as one raw string, puts the real path of the CJK collection in place of each
 * @CJK@ marker and writes the result to a file.
 */
#include "tests/support/NotoFontsXml.h"

#include <fstream>

namespace testsupport {

// The replacing loop searches from the start each time and ends because kNotoCjk does not contain
// the marker. The index attribute tells the regional faces of the one collection apart: 0 for ja,
// 1 for ko, 2 for zh-Hans and 3 for zh-Hant.
void writeNotoFontsXml(const std::string& path) {
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<familyset version="23">
    <family name="sans-serif">
        <font weight="400" style="normal">NotoSans-Regular.ttf</font>
        <font weight="700" style="normal">NotoSans-Bold.ttf</font>
        <font weight="400" style="italic">NotoSans-Italic.ttf</font>
    </family>
    <alias name="arial" to="sans-serif" />
    <family lang="und-Thai" variant="elegant">
        <font weight="400" style="normal">NotoSerifThai-Regular.ttf</font>
    </family>
    <family lang="und-Thai" variant="compact">
        <font weight="400" style="normal">NotoSansThai-Regular.ttf</font>
    </family>
    <family lang="und-Deva">
        <font weight="400" style="normal">NotoSansDevanagari-Regular.ttf</font>
    </family>
    <family lang="zh-Hans">
        <font weight="400" style="normal" index="2">@CJK@</font>
        <font weight="400" style="normal" index="2" fallbackFor="serif">NotoSerifCJK-Regular.ttc</font>
    </family>
    <family lang="zh-Hant zh-Bopo">
        <font weight="400" style="normal" index="3">@CJK@</font>
    </family>
    <family lang="ja">
        <font weight="400" style="normal" index="0">@CJK@</font>
    </family>
    <family lang="ko">
        <font weight="400" style="normal" index="1">@CJK@</font>
    </family>
</familyset>
)";
    // The CJK collection lies elsewhere than the other fonts: named by its full path.
    for (size_t at; (at = xml.find("@CJK@")) != std::string::npos;) xml.replace(at, 5, kNotoCjk);
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    std::ofstream(path) << xml;
}

}  // namespace testsupport

// FontsXml: families, aliases and fallbacks of an Android fonts.xml.
#include "engine/render/FontsXml.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <pugixml.hpp>
#include <sstream>

#include "engine/io/FileUtils.h"

namespace eng {

namespace {

constexpr size_t kMaxFontsXmlBytes = 4u << 20;  // Android's is about 100 KB

std::string lower(std::string s) {
    // The cast matters because tolower is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Language and script subtags of a BCP 47 tag ("zh-Hant-TW" gives zh, hant).
void splitTag(const std::string& tag, std::string& language, std::string& script) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(tag);
    while (std::getline(in, part, '-')) parts.push_back(lower(part));
    // An empty tag yields no parts, so both outputs come back empty rather than keeping old
    // values.
    language = parts.empty() ? "" : parts[0];
    script.clear();
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // Four letters mark a script, so a region such as "TW" or a digit variant such as "1996"
        // is passed over.
        if (p.size() == 4 &&
            std::all_of(p.begin(), p.end(), [](char c) { return std::isalpha((unsigned char)c); }))
            script = p;
    }
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

// A missing script on either side matches any script: "zh-Hant" serves "zh-TW" and "zh", but not
// "zh-Hans". An empty language is served by no family.
bool fontLanguageServes(const std::string& familyTag, const std::string& language) {
    std::string fl, fs, l, s;
    splitTag(familyTag, fl, fs);
    splitTag(language, l, s);
    if (l.empty() || fl != l) return false;
    return fs.empty() || s.empty() || fs == s;
}

// Replaces the tables with those of the file at `path`. The old families are dropped before
// reading, so a failed load leaves none and chain() then returns an empty list.
bool FontsXml::load(const std::string& path, const std::string& fontDir, std::string& error) {
    m_families.clear();
    m_aliases.clear();
    // Read as a regular file only (a FIFO in its place would block the engine), and not without end.
    std::vector<uint8_t> bytes;
    if (!FileUtils::readRegularFile(path, kMaxFontsXmlBytes, bytes, error)) return false;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        error = path + ": " + parsed.description();
        return false;
    }
    std::string dir = fontDir;
    if (dir.empty()) {
        // /system/etc/fonts.xml keeps its fonts in /system/fonts.
        const size_t slash = path.rfind('/');
        // "/system/etc/fonts.xml" gives "/system/etc" here and "/system/fonts" below; a bare
        // "fonts.xml" gives "./fonts".
        const std::string etc = slash == std::string::npos ? "." : path.substr(0, slash);
        const size_t up = etc.rfind('/');
        dir = (up == std::string::npos ? "." : etc.substr(0, up)) + "/fonts";
    }
    if (dir.back() != '/') dir += '/';

    // Without a familyset element this is a null node, whose loops run zero times, so the load
    // ends in the "no font families" error.
    const pugi::xml_node set = doc.child("familyset");
    for (pugi::xml_node node : set.children("family")) {
        Family family;
        // An absent name reads as "", which is what marks a family as a fallback in chain().
        family.name = node.attribute("name").value();
        family.elegant = std::string(node.attribute("variant").value()) == "elegant";
        std::string langs = node.attribute("lang").value();
        // With commas turned into spaces, the stream splits lists written either way into single
        // tags.
        std::replace(langs.begin(), langs.end(), ',', ' ');
        std::istringstream in(langs);
        for (std::string tag; in >> tag;) family.languages.push_back(tag);
        // The upright font nearest to regular weight (400).
        int best = -1;
        for (pugi::xml_node font : node.children("font")) {
            if (!font.attribute("fallbackFor").empty()) continue;
            if (std::string(font.attribute("style").value()) == "italic") continue;
            const std::string file = trimmed(font.child_value());
            if (file.empty()) continue;
            const int weight = font.attribute("weight").as_int(400);
            const int distance = std::abs(weight - 400);
            // On a tie the font listed first stays: of weights 300 and 500, both 100 away, the
            // earlier one is used.
            if (best >= 0 && distance >= best) continue;
            best = distance;
            family.face.file = file.front() == '/' ? file : dir + file;
            family.face.index = font.attribute("index").as_int(0);
        }
        // A family with no usable upright font is dropped, so every stored family has a face that
        // chain() can take unchecked.
        if (best >= 0) m_families.push_back(family);
    }
    for (pugi::xml_node alias : set.children("alias")) {
        const std::string name = alias.attribute("name").value(), to = alias.attribute("to").value();
        if (!name.empty() && !to.empty()) m_aliases[name] = to;
    }
    if (m_families.empty()) {
        error = path + ": no font families";
        return false;
    }
    return true;
}

// An alias is looked up before the families and followed one step only. The pointer refers into
// m_families, so it must not be kept across a load().
const FontsXml::Family* FontsXml::named(const std::string& family) const {
    std::string name = family.empty() ? "sans-serif" : family;
    auto alias = m_aliases.find(name);
    if (alias != m_aliases.end()) name = alias->second;
    for (const Family& f : m_families)
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<FontFileFace> FontsXml::chain(const std::string& family, const std::string& language) const {
    std::vector<FontFileFace> faces;
    if (m_families.empty()) return faces;
    const Family* primary = named(family);
    if (!primary) primary = named("");
    // Even a file without the default family gives a primary face, its first family's.
    if (!primary) primary = &m_families.front();
    faces.push_back(primary->face);

    // Fallbacks by rank: meant for the language, then compact, then elegant variants.
    auto rank = [&](const Family& f) {
        const bool forLanguage =
            std::any_of(f.languages.begin(), f.languages.end(),
                        [&](const std::string& tag) { return fontLanguageServes(tag, language); });
        // Language is tested first, so an elegant family that serves the language still ranks 0.
        return forLanguage ? 0 : f.elegant ? 2 : 1;
    };
    for (int wanted = 0; wanted <= 2; ++wanted) {
        for (const Family& f : m_families) {
            // Named families are never fallbacks; within one rank the file's order is kept.
            if (!f.name.empty() || rank(f) != wanted) continue;
            if (std::find(faces.begin(), faces.end(), f.face) == faces.end()) faces.push_back(f.face);
        }
    }
    return faces;
}

}  // namespace eng

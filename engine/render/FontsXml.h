// FontsXml: the font list of an Android system, its fonts.xml
// (/system/etc/fonts.xml), read with pugixml. Labels use it where there is
// no fontconfig.
//
// A <family name="..."> is a named family ("sans-serif"); <alias name to>
// gives it more names; a <family> without a name is a fallback, tried in the
// file's order, and its lang attribute ("zh-Hant zh-Bopo", "und-Thai") says
// which languages it is meant for. Of each family the upright font closest
// to regular weight is used; fonts meant for another family (fallbackFor)
// are left out. A font's file is taken as given when absolute, otherwise in
// the fonts folder (by default "fonts" beside the file's folder, as
// /system/fonts for /system/etc/fonts.xml). Not here: weights other than
// regular, variable-font axes, older system_fonts.xml files.
//
//     FontsXml xml;
//     if (xml.load("/system/etc/fonts.xml", "", error)) faces = xml.chain("", "zh-Hant");
#pragma once

#include <map>
#include <string>
#include <vector>

namespace eng {

struct FontFileFace {
    std::string file;
    int index = 0;  // the face in a collection (.ttc)
    bool operator==(const FontFileFace& o) const { return file == o.file && index == o.index; }
};

class FontsXml {
public:
    // False with a reason when the file cannot be read or names no font.
    bool load(const std::string& path, const std::string& fontDir, std::string& error);
    // The named family (empty or unknown: "sans-serif", else the first family),
    // then the fallbacks: those meant for `language` (a BCP 47 tag such as "ja"
    // or "zh-Hant") first, then the others, each group in the file's order.
    std::vector<FontFileFace> chain(const std::string& family, const std::string& language) const;

private:
    struct Family {
        std::string name;
        std::vector<std::string> languages;
        bool elegant = false;  // the taller "elegant" variant; the compact one is preferred
        FontFileFace face;
    };
    const Family* named(const std::string& family) const;

    std::vector<Family> m_families;  // in the file's order
    std::map<std::string, std::string> m_aliases;
};

// Whether the language of a family (one of its lang tags) serves text in
// `language`: same language subtag and, when both name one, the same script
// ("zh-Hant" serves "zh-Hant", not "zh-Hans"; "ja" serves "ja").
bool fontLanguageServes(const std::string& familyTag, const std::string& language);

}  // namespace eng

// Plist: reads an XML property list (the format TexturePacker writes for
// atlases) into a small value tree. Only what atlases use: dict, array,
// string, integer, real, true and false; data and date are kept as text.
// Malformed XML or a document that is not a plist gives an error value.
// Internal to engine/render.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eng {

struct PlistValue {
    enum class Type { None, String, Number, Bool, Dict, Array };
    Type type = Type::None;
    std::string text;  // strings and numbers as written
    bool boolean = false;
    std::vector<std::pair<std::string, PlistValue>> dict;  // in document order
    std::vector<PlistValue> array;

    // The value of `key` in a dict; null when absent or not a dict.
    const PlistValue* find(const std::string& key) const;
    std::string asString(const std::string& fallback = "") const;
    int asInt(int fallback = 0) const;
    bool asBool(bool fallback = false) const;
};

// Parses the document; false with a reason in `error` when it is not a plist.
bool parsePlist(const std::string& xml, PlistValue& root, std::string& error);

// "{x,y}" and "{{x,y},{w,h}}" as TexturePacker writes them; false when malformed.
bool parsePlistPoint(const std::string& text, float& x, float& y);
bool parsePlistRect(const std::string& text, float& x, float& y, float& w, float& h);

}  // namespace eng

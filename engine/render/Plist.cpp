// Plist: XML property lists through pugixml.
#include "engine/render/Plist.h"

#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

namespace eng {

namespace {

constexpr int kMaxDepth = 32;  // atlases nest three levels; a deeper document is refused, not recursed into

// False with the reason in `error` when the value is not one a plist may hold.
bool readValue(const pugi::xml_node& node, PlistValue& out, int depth, std::string& error) {
    // The top value is read at depth 0, so a value at depth 32 still passes and one at depth 33 is
    // refused before its children are visited.
    if (depth > kMaxDepth) {
        error = "nested more than " + std::to_string(kMaxDepth) + " levels deep";
        return false;
    }
    const std::string name = node.name();
    if (name == "dict") {
        out.type = PlistValue::Type::Dict;
        std::string key;
        bool haveKey = false;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            // Text directly inside the dict is passed over; only elements count as keys or values.
            if (child.type() != pugi::node_element) continue;
            if (std::string(child.name()) == "key") {
                // The key waits here for the next element that is not a key. Of two keys in a row
                // the later one counts, and a key with nothing after it adds no entry.
                key = child.child_value();
                haveKey = true;
                continue;
            }
            if (!haveKey) {
                error = "a value without its key in a dict";
                return false;
            }
            PlistValue value;
            if (!readValue(child, value, depth + 1, error)) return false;
            // A repeated key is stored again rather than replaced; find() then returns the first
            // one.
            out.dict.emplace_back(key, std::move(value));
            haveKey = false;
        }
        return true;
    }
    if (name == "array") {
        out.type = PlistValue::Type::Array;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            PlistValue value;
            if (!readValue(child, value, depth + 1, error)) return false;
            out.array.push_back(std::move(value));
        }
        return true;
    }
    if (name == "true" || name == "false") {
        out.type = PlistValue::Type::Bool;
        out.boolean = name == "true";
        return true;
    }
    if (name == "integer" || name == "real") {
        out.type = PlistValue::Type::Number;
        // Kept as written and converted only on request: "1.50" stays "1.50" for asString, while
        // asInt makes 1 of it.
        out.text = node.child_value();
        return true;
    }
    if (name == "string" || name == "data" || name == "date") {
        out.type = PlistValue::Type::String;
        out.text = node.child_value();
        return true;
    }
    error = "<" + name + "> is no plist value";
    return false;
}

}  // namespace

// Searches in document order. The pointer leads into this value's own dict, so it holds only while
// that dict is alive and unchanged.
const PlistValue* PlistValue::find(const std::string& key) const {
    if (type != Type::Dict) return nullptr;
    for (const auto& entry : dict)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

std::string PlistValue::asString(const std::string& fallback) const {
    return type == Type::String || type == Type::Number ? text : fallback;
}

int PlistValue::asInt(int fallback) const {
    if (type == Type::Bool) return boolean ? 1 : 0;
    if (type != Type::Number && type != Type::String) return fallback;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12px" gives 12 and "-3.9" gives -3.
    // When it consumed nothing, as with "abc" or an empty text, the fallback is returned.
    return end == text.c_str() ? fallback : int(v);
}

bool PlistValue::asBool(bool fallback) const {
    if (type == Type::Bool) return boolean;
    if (type == Type::Number) return asInt() != 0;
    return fallback;
}

bool parsePlist(const std::string& xml, PlistValue& root, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = std::string("XML error: ") + parsed.description();
        return false;
    }
    pugi::xml_node plist = doc.child("plist");
    pugi::xml_node top;
    // Without a <plist> element the node is null and has no children, so the loop does not run and
    // the check below reports it.
    for (pugi::xml_node child = plist.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) {
            top = child;
            break;
        }
    if (!plist || !top) {
        error = "not a property list";
        return false;
    }
    // Old content is dropped only once a top element is found; earlier failures leave root
    // untouched. When readValue fails, root keeps whatever was read up to that point.
    root = PlistValue();
    std::string why;
    if (!readValue(top, root, 0, why)) {
        error = "malformed property list: " + why;
        return false;
    }
    return true;
}

// The count must be exactly 2: "{3,4}" gives 2, but "{3,4}x" fills tail as well and gives 3, so it
// is refused. Spaces around the parts are accepted. After a failure x may already be overwritten.
bool parsePlistPoint(const std::string& text, float& x, float& y) {
    char tail = 0;
    return std::sscanf(text.c_str(), " { %f , %f } %c", &x, &y, &tail) == 2;
}

bool parsePlistRect(const std::string& text, float& x, float& y, float& w, float& h) {
    char tail = 0;
    return std::sscanf(text.c_str(), " { { %f , %f } , { %f , %f } } %c", &x, &y, &w, &h, &tail) == 4;
}

}  // namespace eng

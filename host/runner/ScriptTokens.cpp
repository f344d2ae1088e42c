/*
 * Splits one script line into tokens and turns single tokens into numbers. tokenize walks the line
 * with one index: blanks separate, a string goes through scanString and then decodeString, and
 * anything else is a bare word. The quoted mark set there is what lets toInteger and toCoordinate
 * refuse a number written as a string.
 */
#include "host/runner/ScriptTokens.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/io/JsonDocument.h"

namespace runner {

namespace {

// Builds the value from the highest digit down, so "0041" gives 0x41. On false, out may hold a
// partial value.
bool readHex4(const std::string& s, size_t at, uint32_t& out) {
    if (at + 4 > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        out <<= 4;
        if (c >= '0' && c <= '9')
            out |= uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            out |= uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            out |= uint32_t(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

// Moves i from a string's opening quote past its closing one. The JSON parser
// lets raw control characters and unpaired surrogates through, so they are
// refused here, with every other fault, at the first one on the line.
bool scanString(const std::string& line, size_t& i, std::string& error) {
    ++i;
    while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') return true;
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
        // taken for control characters.
        if (static_cast<unsigned char>(d) < 0x20) {
            error = "control character inside a string";
            return false;
        }
        if (d != '\\') continue;
        // A backslash at the end of the line leaves nothing to escape and is reported as an
        // unterminated string.
        if (i >= line.size()) break;
        const char e = line[i++];
        if (e != 'u') {
            if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                error = std::string("bad escape \\") + e + " in a string";
                return false;
            }
            continue;
        }
        uint32_t cp = 0;
        if (!readHex4(line, i, cp)) {
            error = "bad \\u escape in a string";
            return false;
        }
        i += 4;
        bool paired = cp < 0xD800 || cp > 0xDFFF;
        if (cp <= 0xDBFF && !paired) {  // a high surrogate: its low one must follow
            uint32_t low = 0;
            paired = i + 6 <= line.size() && line[i] == '\\' && line[i + 1] == 'u' &&
                     readHex4(line, i + 2, low) && low >= 0xDC00 && low <= 0xDFFF;
            i += 6;
        }
        if (!paired) {
            error = "unpaired surrogate in a string";
            return false;
        }
    }
    error = "unterminated string";
    return false;
}

// A string scanString accepted, decoded by the JSON parser into UTF-8.
bool decodeString(const std::string& literal, std::string& out, std::string& error) {
    Json::Value value;
    std::string why;
    if (!eng::parseJsonDocument(literal.data(), literal.data() + literal.size(), &value, &why) ||
        !value.isString()) {
        error = "bad string: " + why;
        return false;
    }
    out = value.asString();
    return true;
}

}  // namespace

bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Reached just at the start of a token, so '#' inside a word or a string is kept: a#b
            // is one token.
            break;
        } else if (c == '"') {
            const size_t start = i;
            if (!scanString(line, i, error)) return false;
            Token t;
            t.quoted = true;
            // The slice includes both quotes, as the parser needs a complete JSON value.
            if (!decodeString(line.substr(start, i - start), t.text, error)) return false;
            tokens.push_back(std::move(t));
        } else {
            Token t;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
            tokens.push_back(std::move(t));
        }
    }
    return true;
}

bool toInteger(const Token& t, long long lo, long long hi, long long& out) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    out = std::strtoll(t.text.c_str(), &end, 10);
    // The end test refuses trailing characters, such as 12x. out is written even when the result
    // is false.
    return *end == '\0' && errno == 0 && out >= lo && out <= hi;
}

bool toCoordinate(const Token& t, double& out) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite refuses. The limit is exclusive: 999999.5
    // passes, 1e6 does not.
    return *end == '\0' && std::isfinite(out) && std::fabs(out) < 1e6;
}

}  // namespace runner

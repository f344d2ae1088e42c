// One line of a runner script as tokens: bare words and JSON strings ("g\u0001",
// decoded into UTF-8); '#' outside a string ends the line. Faults in a string
// (a control character, a bad escape, an unpaired surrogate, no closing quote)
// refuse the line with a reason. Also the readers of a token as a number.
//
//     std::vector<Token> tokens;
//     if (!tokenize(line, tokens, reason)) ...   // reason: "unterminated string"
#pragma once

#include <string>
#include <vector>

namespace runner {

struct Token {
    std::string text;
    bool quoted = false;  // a JSON string, decoded into text (UTF-8)
};

// Splits a line into tokens; false with a reason at the first fault.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error);

// A bare whole number from lo to hi.
bool toInteger(const Token& t, long long lo, long long hi, long long& out);
// A bare finite number below 1e6 in size (a design point's coordinate).
bool toCoordinate(const Token& t, double& out);

}  // namespace runner

// JsonDocument: parses JSON text from outside the program (server answers,
// files in the writable directory) with jsoncpp, safely: nesting is limited
// to kMaxJsonDepth levels and every failure, an exception from the parser
// included, is a plain false with a reason. Comments are allowed.
// Not here: writing JSON, schemas.
//
//     Json::Value root;
//     std::string why;
//     if (!eng::parseJsonDocument(text.data(), text.data() + text.size(), &root, &why)) ...
#pragma once

#include <json/json.h>  // Required for: Json::Value

#include <string>

namespace eng {

// Deeper than any document the game reads, far below what the parser's recursion can take.
inline constexpr int kMaxJsonDepth = 64;

bool parseJsonDocument(const char* begin, const char* end, Json::Value* root, std::string* errors);

}  // namespace eng

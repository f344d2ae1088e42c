/*
 * Runs a fresh jsoncpp reader for each call and folds reported errors and thrown exceptions into
 * one result path, so callers need no try block.
 */
#include "engine/io/JsonDocument.h"

#include <exception>
#include <memory>

namespace eng {

bool parseJsonDocument(const char* begin, const char* end, Json::Value* root, std::string* errors) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    builder["stackLimit"] = kMaxJsonDepth;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string why;
    bool ok = false;
    try {
        ok = reader->parse(begin, end, root, &why);
    } catch (const std::exception& e) {
        // jsoncpp throws when the nesting limit is passed.
        why = e.what();
        ok = false;
    }
    // Clears whatever was parsed before the error, so callers never see half a document. `root`
    // must not be null, while `errors` may be.
    if (!ok) *root = Json::Value();
    if (errors) *errors = why;
    return ok;
}

}  // namespace eng

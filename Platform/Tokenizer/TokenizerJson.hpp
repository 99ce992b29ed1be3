// Reading the sections of tokenizer.json: typed field access with errors naming the file and
// the field, and the factories that build each pipeline stage from its section.
#pragma once

#include <simdjson.h>

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Tokenizer/Tokenizer.hpp"
#include "Platform/Tokenizer/TokenizerParts.hpp"

namespace platform::tok {

using Json = simdjson::dom::element;

// Context for messages: the file name and the section being read ("model", "normalizer", ...).
struct Where {
    const std::string& file;
    std::string section;
};

[[noreturn]] void fail(const Where& where, const std::string& what);

bool hasField(Json object, std::string_view key);               // present and not null
Json field(Json object, std::string_view key, const Where& w);  // required
std::string stringField(Json object, std::string_view key, const Where& w);
std::string stringOr(Json object, std::string_view key, const std::string& fallback,
                     const Where& w);
bool boolOr(Json object, std::string_view key, bool fallback, const Where& w);
std::int64_t intField(Json object, std::string_view key, const Where& w);
std::string typeOf(Json object, const Where& w);  // the "type" field

std::unique_ptr<Model> makeModel(Json section, const Where& w);
std::unique_ptr<Normalizer> makeNormalizer(Json section, const Where& w);
std::unique_ptr<PreTokenizer> makePreTokenizer(Json section, const Where& w);
std::unique_ptr<PostProcessor> makePostProcessor(Json section, const Where& w);

}  // namespace platform::tok

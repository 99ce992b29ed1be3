// The facts-file System: parse strictly, answer the named facts, forward the rest.

#include "Platform/System/FactsFileSystem.hpp"

#include <charconv>

namespace platform {
namespace {

// Strips blanks and tabs at both ends and a carriage return at the end only, so a file with CRLF
// line ends reads like one with LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// True only when the whole text is one number of type T: "12" passes, while "12kB", " 12", an
// empty text or a value out of T's range fails.
template <typename T>
bool whole(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool version(std::string_view text, OsVersion& out) {
    int* parts[] = {&out.major, &out.minor, &out.patch};
    int count = 0;
    while (count < 3) {
        auto dot = text.find('.');
        if (!whole(text.substr(0, dot), *parts[count++])) return false;
        if (dot == std::string_view::npos) return count >= 2;
        text.remove_prefix(dot + 1);
    }
    return false;
}

}  // namespace

std::optional<FactsFileSystem::Facts> FactsFileSystem::parse(std::string_view text,
                                                             std::string* error) {
    Facts facts;
    // Counts every line, blank and comment lines included, so the number in an error matches the
    // line in the file.
    int number = 0;
    while (!text.empty()) {
        auto newline = text.find('\n');
        auto line = trim(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        auto equals = line.find('=');
        auto key = trim(line.substr(0, equals));
        auto value =
            equals == std::string_view::npos ? std::string_view{} : trim(line.substr(equals + 1));
        // A line without "=" or with nothing after it is refused for every key, applications
        // included.
        bool ok = equals != std::string_view::npos && !value.empty();
        if (!ok) {
        } else if (key == "processor") {
            facts.processor = std::string(value);
        } else if (key == "arm64") {
            std::int64_t v = 0;
            ok = whole(value, v);
            facts.arm64 = v;
        } else if (key == "os") {
            OsVersion v;
            ok = version(value, v);
            facts.os = v;
        } else if (key == "memory") {
            std::uint64_t v = 0;
            ok = whole(value, v);
            facts.memory = v;
        } else if (key == "available") {
            std::uint64_t v = 0;
            ok = whole(value, v);
            facts.available = v;
        } else if (key == "power") {
            // The value must equal one of the two constants exactly; any other text fails the
            // whole parse.
            ok = value == kBatteryPower || value == kAcPower;
            facts.power = std::string(value);
        } else if (key.starts_with("application ") && !trim(key.substr(12)).empty()) {
            facts.applications[std::string(trim(key.substr(12)))] = std::filesystem::path(value);
        } else {
            ok = false;
        }
        // The first unreadable line ends the parse, and nothing read before it is returned.
        if (!ok) {
            if (error)
                *error = "line " + std::to_string(number) + ": cannot read \"" + std::string(line) +
                         "\"";
            return std::nullopt;
        }
    }
    return facts;
}

FactsFileSystem::FactsFileSystem(Facts facts, std::unique_ptr<System> base)
    : facts_(std::move(facts)), base_(std::move(base)) {}

// Only this one name is answered from the file; any other name, or this one when the file gives no
// processor, goes to the base System.
std::optional<std::string> FactsFileSystem::controlText(std::string_view name) const {
    if (name == "machdep.cpu.brand_string" && facts_.processor) return facts_.processor;
    return base_->controlText(name);
}

std::optional<std::int64_t> FactsFileSystem::controlInteger(std::string_view name) const {
    if (name == "hw.optional.arm64" && facts_.arm64) return facts_.arm64;
    return base_->controlInteger(name);
}

OsVersion FactsFileSystem::osVersion() const {
    return facts_.os ? *facts_.os : base_->osVersion();
}

std::uint64_t FactsFileSystem::physicalMemory() const {
    return facts_.memory ? *facts_.memory : base_->physicalMemory();
}

std::optional<std::uint64_t> FactsFileSystem::availableBytes(
    const std::filesystem::path& folder) const {
    // One available figure serves every folder; the folder is passed on only when the file gives
    // none.
    return facts_.available ? facts_.available : base_->availableBytes(folder);
}

std::optional<std::string> FactsFileSystem::powerSource() const {
    return facts_.power ? facts_.power : base_->powerSource();
}

std::optional<std::filesystem::path> FactsFileSystem::applicationFor(
    std::string_view bundleId) const {
    auto it = facts_.applications.find(bundleId);
    if (it != facts_.applications.end()) return it->second;
    return base_->applicationFor(bundleId);
}

}  // namespace platform

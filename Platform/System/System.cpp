// The process's current System: made on first use, replaceable by tests.

#include "Platform/System/System.hpp"

#include "Platform/System/FactsFileSystem.hpp"
#include "Platform/System/LinuxSystem.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

// Guards `current` so that the first call to system() and a call to setSystem() on another thread
// cannot race; the reference that system() returns is used after the lock has been released.
std::mutex currentMutex;
std::unique_ptr<System> current;

}  // namespace

System& system() {
    std::lock_guard lock(currentMutex);
    if (!current) current = makeDefaultSystem();
    return *current;
}

// Swapping hands the previous instance back to the caller, who decides when it is destroyed;
// passing null makes the next system() call build a default again.
std::unique_ptr<System> setSystem(std::unique_ptr<System> replacement) {
    std::lock_guard lock(currentMutex);
    std::swap(current, replacement);
    return replacement;
}

std::unique_ptr<System> makeDefaultSystem() {
    auto real = std::make_unique<LinuxSystem>();
    const char* file = std::getenv("SAKVEL_FACTS_FILE");
    // An unset or empty variable gives the real system alone, without touching any file.
    if (file == nullptr || *file == '\0') return real;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // The file is parsed only when reading it succeeded; a missing file skips the parse and gets
    // the error "cannot be read" on the next line.
    auto facts = in ? FactsFileSystem::parse(text.str(), &error) : std::nullopt;
    if (!in) error = "cannot be read";
    if (!facts) {
        std::fprintf(stderr, "SAKVEL_FACTS_FILE %s: %s; using this machine's facts\n", file,
                     error.c_str());
        return real;
    }
    // The real system becomes the base, so every fact the file does not name is still answered by
    // this machine.
    return std::make_unique<FactsFileSystem>(std::move(*facts), std::move(real));
}

}  // namespace platform

#pragma once
// Time limits of the tests, one per kind. Each bounds a hang: a correct program meets it
// with a wide margin on a 2-core machine loaded twice over or under a sanitizer, and a
// larger value costs only the time a hung test takes to fail, never a correct run.
// A wait for something that must NOT happen is not one of these: it stays short where
// it is written, and what it proves must not hold by merely running out.

#include <chrono>

namespace platform::testing {

// A state, a reply or an end the program reaches promptly: a window shows, a request is
// answered, a thread or a child process starts or ends, a socket receives.
inline constexpr std::chrono::milliseconds kStateLimit = std::chrono::seconds(120);
// The same for Qt's waits, which take milliseconds as an int.
inline constexpr int kStateLimitMs = static_cast<int>(kStateLimit.count());

// A piece of real work: a scan of many photos, a model compiled, a storage moved.
inline constexpr std::chrono::milliseconds kWorkLimit = std::chrono::seconds(600);

// The image workers' limit per photo where a test hands them a photo that hangs: it must
// hold a fresh worker's start and a small photo's decode, and each hanging photo costs it.
inline constexpr std::chrono::milliseconds kWorkerCutOff = std::chrono::seconds(15);

// A program's limit on a peer's silence where a test's peer stalls on purpose (a server
// that never answers): a loopback peer that works answers well within it, and each stall
// costs it.
inline constexpr std::chrono::milliseconds kStallCutOff = std::chrono::seconds(2);

}  // namespace platform::testing

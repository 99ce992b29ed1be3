#pragma once
// The image workers in tests: the worker program built for tests, which honours fault
// files (a file that makes it abort, one that makes it hang), named explicitly rather
// than looked for.

#include <chrono>
#include <optional>
#include <string>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/UprightPicture.hpp"

namespace platform::fixtures {

// The path of the test build of the worker program.
std::string testWorkerProgram();

// From now on this process decodes in fresh test workers with this limit per photo (and
// the heap as the environment makes it when `fixedHeap` is false).
void useTestWorkers(std::chrono::milliseconds limit = std::chrono::seconds(60),
                    bool fixedHeap = true);

// The picture a worker makes of `request`, made in this process the way a worker makes
// it: with the image library's vector code, which is turned off again afterwards. Only
// while no other thread of this process decodes.
std::optional<Image> pictureAsAWorkerMakesIt(const PictureRequest& request);

enum class WorkerFault { abort, hang };
// Writes a file that makes a test worker abort, or hang, when it is asked to decode it.
// (The real worker finds it unreadable.)
void writeFaultFile(const std::string& path, WorkerFault fault);

}  // namespace platform::fixtures

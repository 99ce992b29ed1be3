#pragma once
// Internal to the image layer: the strip or tile table of a TIFF-based raw file's
// sensor data, read from the file's own directories. LibRaw follows whatever table it
// finds (a table of one entry it reads as one piece covering the whole sensor) and fills
// what it cannot read with zeros, so a table that is short or points past the file's end
// would give a black picture.

#include <cstdint>
#include <string>

namespace platform::detail {

enum class SensorTables {
    complete,    // an entry for every strip or tile the size needs, each inside the file
    incomplete,  // fewer entries than the size needs, or one that lies outside the file
    unknown,     // no directory of the file holds the data at `dataOffset`
};

// The table of the image directory (IFD0, its chain and their sub-IFDs) whose sensor
// data starts at `dataOffset` (as LibRaw reports it: the first piece, or for several
// tiles the table itself), in the classic TIFF file at `path` of `fileSize` bytes.
SensorTables sensorTables(const std::string& path, std::int64_t dataOffset,
                          std::int64_t fileSize);

}  // namespace platform::detail

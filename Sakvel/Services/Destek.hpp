#pragma once
// The support folder: home + "Library/Application Support/Sakvel". It holds the
// connection file, the language file, the plug-in's marker and catalog folders, and it
// is the default storage folder. Read from the home folder at each call.

#include <QString>

namespace sakvel {

// The support folder's absolute path, without a trailing slash.
QString destekKlasoru();

}  // namespace sakvel

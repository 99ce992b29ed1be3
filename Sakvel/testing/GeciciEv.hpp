#pragma once
// The test environment of the Lightroom and system-check tests: a temporary HOME and
// settings folder for the whole run (paths are fixed on first use), a fake system,
// and helpers to build files and folders.

#include <QString>
#include <filesystem>
#include <string>

#include "Platform/System/FakeSystem.hpp"
#include "Sakvel/testing/Dosyalar.hpp"

namespace sakvel::test {

namespace fs = std::filesystem;

// The temporary home folder of this run.
const fs::path& ev();
// Empties the home folder and installs a new fake system whose executable lies in
// home/uygulama/bin; returns the fake.
platform::FakeSystem& yeniSistem();
// Sets the interface language ("en", "tr").
void dil(const QString& kod);

}  // namespace sakvel::test

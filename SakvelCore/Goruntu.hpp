#pragma once
// Image loading: a photo file becomes an upright picture of at most 1024 pixels on its
// longer side (`ac`), and a picture becomes the image encoder's square input tensor
// (`girdi`). Both may run on many threads at once.

#include <string>

#include "Platform/Image/Image.hpp"
#include "Platform/MultiArray.hpp"
#include "SakvelCore/GoruntuHatasi.hpp"

namespace sakvel::Goruntu {

// Opens the photo at `yol` and returns it upright, at most 1024 pixels on the longer
// side, never enlarged, 8-bit sRGB. A stored preview is used when its shorter side is
// more than 499 pixels; otherwise the full image is decoded with shrink-on-load. The
// decoding runs in one of the process's image workers (platform::imageWorkers()): a
// worker that dies or overruns its limit on the file makes it okunamadi.
// Throws GoruntuHatasi: diskYok (path under "/Volumes/" whose volume folder is
// missing), dosyaYok (nothing at the path), okunamadi (anything else).
platform::Image ac(const std::string& yol);

// The [1, 3, n, n] Float16 tensor of `goruntu` stretched to n x n (n = `boyut`):
// planes red, green, blue; rows from the top; each value byte / 127.5 - 1 rounded to
// half precision; transparent parts black. Throws GoruntuHatasi::okunamadi when the
// bitmap cannot be made; a failure to allocate the tensor is thrown unchanged.
platform::MultiArray girdi(const platform::Image& goruntu, int boyut);

}  // namespace sakvel::Goruntu

#pragma once
// The image benchmarks' photos: 4000 x 3000 JPEGs of quality 90, colour gradients under
// noise, each file a little different, so decoding costs what a camera's photo costs.

#include <vips/vips8>

#include <string>

namespace sakvel::olcum {

// The picture every photo is made from; the image library must be started.
inline vips::VImage ornekFotografTabani() {
    vips::VImage xy = vips::VImage::xyz(4000, 3000);
    vips::VImage x = xy[0] * (255.0 / 4000);
    vips::VImage y = xy[1] * (255.0 / 3000);
    vips::VImage gurultu = vips::VImage::gaussnoise(
        4000, 3000, vips::VImage::option()->set("mean", 0.0)->set("sigma", 18.0));
    return x.bandjoin(y).bandjoin((x + y) * 0.5) + gurultu;
}

// Writes photo number `i` to `yol`.
inline void ornekFotografYaz(const vips::VImage& taban, int i, const std::string& yol) {
    (taban + (i % 41) - 20)
        .cast(VIPS_FORMAT_UCHAR)
        .jpegsave(yol.c_str(), vips::VImage::option()->set("Q", 90));
}

}  // namespace sakvel::olcum

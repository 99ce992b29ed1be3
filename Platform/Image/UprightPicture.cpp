// The two attempts: the cheap stored thumbnail first, the full image when it is too
// small.

#include "Platform/Image/UprightPicture.hpp"

#include <algorithm>
#include <exception>

#include "Platform/Image/ImageSource.hpp"

namespace platform {

std::optional<Image> uprightPicture(const PictureRequest& request) {
    try {
        auto source = ImageSource::createWithFile(request.path);
        if (!source) return std::nullopt;

        bool stored = false;
        std::optional<Image> picture =
            source->createThumbnail({.createFromImageIfAbsent = true,
                                     .withTransform = true,
                                     .maxPixelSize = request.maxPixelSize},
                                    &stored);
        if (picture && std::min(picture->width, picture->height) > request.minStoredShorterSide)
            return picture;
        // A picture already made from the full image is what the second attempt would make.
        if (picture && !stored) return picture;

        return source->createThumbnail({.createFromImageAlways = true,
                                        .withTransform = true,
                                        .maxPixelSize = request.maxPixelSize});
    } catch (const std::exception&) {
        // No memory for the source or the picture.
        return std::nullopt;
    }
}

}  // namespace platform

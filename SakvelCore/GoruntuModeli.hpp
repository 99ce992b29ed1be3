#pragma once
// The image encoder: turns a photo or an input tensor into a unit vector with the image model
// of a model folder. The package is compiled once into a cache folder and loaded from there.
// An instance never changes after construction; vektor may be called from many threads at once
// (each call uses its thread's own scratch memory).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Model/Model.hpp"
#include "Platform/MultiArray.hpp"

namespace sakvel {

class GoruntuModeli {
public:
    // Loads the package (compiling it into `onbellek` the first time); sets ad and boyut.
    // Compile, folder, move and load failures pass through unchanged.
    GoruntuModeli(const std::filesystem::path& paket, const std::filesystem::path& onbellek);

    // Compiled name = the package's file name without extension + ".mlmodelc", inside onbellek.
    // Compiles only when nothing exists there: into a temporary place, then creates onbellek
    // and moves the compiled model into place. An existing compiled model is used unchanged.
    static std::shared_ptr<const platform::Model> yukle(const std::filesystem::path& paket,
                                                        const std::filesystem::path& onbellek);

    const std::shared_ptr<const platform::Model>& model() const noexcept { return model_; }
    // The name of the folder holding the package: the model id ("base", "so400m").
    const std::string& ad() const noexcept { return ad_; }
    // The side of the square input image; 384 when the model does not tell.
    int boyut() const noexcept { return boyut_; }

    // Goruntu::ac, then Goruntu::girdi with boyut, then vektor(tensor). Throws GoruntuHatasi
    // for the photo's problems.
    std::vector<float> vektor(const std::string& dosya) const;
    // Runs the model on a [1, 3, boyut, boyut] input tensor; result the unit vector.
    // A missing "vektor" output throws GoruntuHatasi okunamadi.
    std::vector<float> vektor(const platform::MultiArray& girdi) const;

    // The values of the array in linear order as floats, scaled to unit length; unchanged when
    // the sum of their squares is not positive.
    static std::vector<float> birimVektor(const platform::MultiArray& dizi);

    // The tail shared with the text encoder: predicts with `girdi` under `ozellik` on
    // `threads` threads and returns birimVektor of the output "vektor".
    static std::vector<float> tahmin(const platform::Model& model, const std::string& ozellik,
                                     const platform::MultiArray& girdi, int threads);

private:
    std::shared_ptr<const platform::Model> model_;
    std::string ad_;
    int boyut_ = 384;
};

}  // namespace sakvel

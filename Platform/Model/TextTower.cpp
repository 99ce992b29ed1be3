// The text tower: token and position embeddings for a fixed number of positions, the pre-norm
// encoder (no attention mask), the final layer norm, then the last position's row through the
// head projection. Only that row is needed from the last layer, so it alone is computed there.

#include <string>

#include "Platform/Model/Model.hpp"
#include "Platform/Model/Towers.hpp"

namespace platform::towers {

Text::Text(const Architecture& a, int inputLength, const Lookup& w) : arch(a), length(inputLength) {
    const int D = a.hiddenSize;
    const std::string p = "text_model.";
    token = w(p + "embeddings.token_embedding.weight");
    position = w(p + "embeddings.position_embedding.weight");
    encoder = encoderLayers(a, p, w);
    final = {w(p + "final_layer_norm.weight"), w(p + "final_layer_norm.bias")};
    head = {w(p + "head.weight"), w(p + "head.bias"), D, a.projectionSize ? a.projectionSize : D};
}

std::size_t Text::scratchFloats(int threads) const {
    return layers::bufferFloats(dims(arch, length, threads)) + 16;
}

double Text::flops() const {
    const double D = arch.hiddenSize, F = arch.intermediateSize, n = length;
    const double savedInLastLayer = (n - 1) * (2 * D * D + 4 * D * F + 4 * n * D);
    return encoderFlops(arch, length) - savedInLastLayer + 2.0 * arch.hiddenSize * head.out;
}

void Text::forward(const std::int32_t* ids, float* scratch, int threads, float* out) const {
    const int D = arch.hiddenSize, n = length;
    const layers::Dims d = dims(arch, n, threads);
    layers::Buffers b;
    layers::carve(d, scratch, b);
    for (int i = 0; i < n; ++i) {
        if (ids[i] < 0 || ids[i] >= arch.vocabSize)
            throw ModelError("input_ids: token id " + std::to_string(ids[i]) + " at position " +
                             std::to_string(i) + " is outside the vocabulary of " +
                             std::to_string(arch.vocabSize));
        const float* t = token + static_cast<std::size_t>(ids[i]) * D;
        const float* p = position + static_cast<std::size_t>(i) * D;
        float* x = b.x + static_cast<std::size_t>(i) * D;
        for (int c = 0; c < D; ++c) x[c] = t[c] + p[c];
    }
    // Only the last position is read after the encoder, so the last layer computes that row.
    const int before = static_cast<int>(encoder.size()) - 1;
    layers::encoderLayers(encoder.data(), before, d, b);
    layers::encoderLayerLastRow(encoder.back(), d, b);
    const float* last = b.x + static_cast<std::size_t>(n - 1) * D;
    layers::norm(final, last, b.h, 1, D, d.eps, 1);
    layers::linear(head, b.h, 1, out, threads, b.half);
}

}  // namespace platform::towers

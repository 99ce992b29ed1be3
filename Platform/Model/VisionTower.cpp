// The image tower: patch embedding (a strided convolution done as one product over the
// unfolded patches), learned position embedding, the pre-norm encoder, the post-norm and the
// attention-pooling head (a learned probe attends over all patches; layer norm; MLP with a
// residual), whose one row is the image's embedding. When the image size is not a multiple of
// the patch size, the convolution (stride = patch, no padding) leaves the last rows and columns
// out, as the reference does.

#include <algorithm>
#include <cstring>

#include "Platform/Float16.hpp"
#include "Platform/Model/Kernels.hpp"
#include "Platform/Model/Towers.hpp"
#include "Platform/Parallel.hpp"

namespace platform::towers {

Vision::Vision(const Architecture& a, const Lookup& w, const HalfLookup& half) : arch(a) {
    const int D = a.hiddenSize, F = a.intermediateSize;
    const std::string p = "vision_model.";
    auto h = [&half](const std::string& n) { return half ? half(n) : nullptr; };
    const int K = 3 * a.patchSize * a.patchSize;
    patch = {w(p + "embeddings.patch_embedding.weight"), w(p + "embeddings.patch_embedding.bias"),
             K, D};
    patch.Wb = h(p + "embeddings.patch_embedding.weight");
    position = w(p + "embeddings.position_embedding.weight");
    encoder = encoderLayers(a, p, w, half);
    post = {w(p + "post_layernorm.weight"), w(p + "post_layernorm.bias")};
    probe = w(p + "head.probe");
    const float* inW = w(p + "head.attention.in_proj_weight");
    const float* inB = w(p + "head.attention.in_proj_bias");
    const std::uint16_t* inWb = h(p + "head.attention.in_proj_weight");
    query = {inW, inB, D, D, 3 * D, inWb};
    keyValue = {inW ? inW + D : nullptr, inB + D, D, 2 * D, 3 * D, inWb ? inWb + D : nullptr};
    outProj = {w(p + "head.attention.out_proj.weight"), w(p + "head.attention.out_proj.bias"), D,
               D};
    headNorm = {w(p + "head.layernorm.weight"), w(p + "head.layernorm.bias")};
    fc1 = {w(p + "head.mlp.fc1.weight"), w(p + "head.mlp.fc1.bias"), D, F};
    fc2 = {w(p + "head.mlp.fc2.weight"), w(p + "head.mlp.fc2.bias"), F, D};
    outProj.Wb = h(p + "head.attention.out_proj.weight");
    fc1.Wb = h(p + "head.mlp.fc1.weight");
    fc2.Wb = h(p + "head.mlp.fc2.weight");
}

std::size_t Vision::scratchFloats(int threads) const {
    const std::size_t P = arch.patchSize, n = arch.patches();
    // The unfolded patches, in float32 and in bfloat16.
    return layers::bufferFloats(dims(arch, arch.patches(), threads)) + n * 3 * P * P +
           (n * 3 * P * P + 1) / 2 + 32;
}

double Vision::flops() const {
    const double n = arch.patches(), D = arch.hiddenSize, F = arch.intermediateSize;
    const double K = 3.0 * arch.patchSize * arch.patchSize;
    const double head = 2 * D * D + 2 * n * D * 2 * D + 4 * n * D + 2 * D * D + 4 * D * F;
    return 2 * n * K * D + encoderFlops(arch, arch.patches()) + head;
}

void Vision::forward(const void* pixels, bool half, float* scratch, int threads, float* out) const {
    const int D = arch.hiddenSize, P = arch.patchSize, S = arch.imageSize, G = S / P;
    const int n = arch.patches(), K = 3 * P * P;
    const layers::Dims d = dims(arch, n, threads);
    layers::Buffers b;
    float* patches = layers::carve(d, scratch, b);

    // Unfold the image into one row per patch, columns in the weight's (channel, y, x) order.
    parallel::forEach(threads, G, [&](int gy) {
        for (int gx = 0; gx < G; ++gx) {
            float* row = patches + static_cast<std::size_t>(gy * G + gx) * K;
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < P; ++y) {
                    const std::size_t src =
                        (static_cast<std::size_t>(c) * S + gy * P + y) * S + gx * P;
                    float* dst = row + (c * P + y) * P;
                    if (half)
                        halfValues({static_cast<const std::uint16_t*>(pixels) + src,
                                    static_cast<std::size_t>(P)},
                                   {dst, static_cast<std::size_t>(P)});
                    else
                        std::memcpy(dst, static_cast<const float*>(pixels) + src,
                                    P * sizeof(float));
                }
        }
    });
    auto* patchesHalf = reinterpret_cast<std::uint16_t*>(
        patches + (static_cast<std::size_t>(n) * K + 15) / 16 * 16);
    layers::linear(patch, patches, n, b.x, threads, patchesHalf);
    kernels::add(b.x, position, static_cast<std::size_t>(n) * D);

    layers::encoderLayers(encoder.data(), static_cast<int>(encoder.size()), d, b);
    layers::norm(post, b.x, b.x, n, D, d.eps, threads);

    // Attention pooling: the probe is the one query; keys and values come from all patches.
    float* q = b.h;
    float* kv = b.qkv;  // [n, 2D]: keys then values
    float* pooled = b.attn;
    layers::linear(query, probe, 1, q, threads, b.half);
    layers::linear(keyValue, b.x, n, kv, threads, b.half);
    layers::attention(q, D, 1, kv, 2 * D, kv + D, 2 * D, n, D, arch.heads, b.scores, pooled, D,
                      threads);
    layers::linear(outProj, pooled, 1, out, threads, b.half);  // out = the residual
    layers::norm(headNorm, out, pooled, 1, D, d.eps, 1);
    const auto D1 = static_cast<std::size_t>(D);
    const int parts =
        layers::mlp(fc1, fc2, pooled, 1, b.mid, b.partial, D1, threads, b.half, b.midHalf);
    layers::residual(out, q, b.partial, D1, parts, fc2.b, 0, 1, D, nullptr, d.eps);
}

}  // namespace platform::towers

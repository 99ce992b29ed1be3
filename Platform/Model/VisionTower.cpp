// The image tower: patch embedding (a strided convolution done as one product over the
// unfolded patches), learned position embedding, the pre-norm encoder, the post-norm and the
// attention-pooling head (a learned probe attends over all patches; layer norm; MLP with a
// residual), whose one row is the image's embedding.

#include <algorithm>
#include <cstring>

#include "Platform/Float16.hpp"
#include "Platform/Model/Kernels.hpp"
#include "Platform/Model/Towers.hpp"

namespace platform::towers {

std::vector<layers::EncoderLayer> encoderLayers(const Architecture& a, const std::string& p,
                                                const Lookup& w) {
    const int D = a.hiddenSize, F = a.intermediateSize;
    std::vector<layers::EncoderLayer> out;
    for (int l = 0; l < a.layers; ++l) {
        const std::string L = p + "encoder.layers." + std::to_string(l) + ".";
        layers::EncoderLayer e;
        e.norm1 = {w(L + "layer_norm1.weight"), w(L + "layer_norm1.bias")};
        e.qkv = {w(L + "self_attn.qkv_proj.weight"), w(L + "self_attn.qkv_proj.bias"), D, 3 * D};
        e.proj = {w(L + "self_attn.out_proj.weight"), w(L + "self_attn.out_proj.bias"), D, D};
        e.norm2 = {w(L + "layer_norm2.weight"), w(L + "layer_norm2.bias")};
        e.fc1 = {w(L + "mlp.fc1.weight"), w(L + "mlp.fc1.bias"), D, F};
        e.fc2 = {w(L + "mlp.fc2.weight"), w(L + "mlp.fc2.bias"), F, D};
        out.push_back(e);
    }
    return out;
}

double encoderFlops(const Architecture& a, int n) {
    const double D = a.hiddenSize, F = a.intermediateSize, N = n;
    const double perLayer =
        2 * N * D * 3 * D + 2 * N * N * D * 2 + 2 * N * D * D + 2 * N * D * F * 2;
    return perLayer * a.layers;
}

Vision::Vision(const Architecture& a, const Lookup& w) : arch(a) {
    const int D = a.hiddenSize, F = a.intermediateSize;
    const std::string p = "vision_model.";
    patchW = w(p + "embeddings.patch_embedding.weight");
    patchB = w(p + "embeddings.patch_embedding.bias");
    position = w(p + "embeddings.position_embedding.weight");
    encoder = encoderLayers(a, p, w);
    post = {w(p + "post_layernorm.weight"), w(p + "post_layernorm.bias")};
    probe = w(p + "head.probe");
    inProj = {w(p + "head.attention.in_proj_weight"), w(p + "head.attention.in_proj_bias"), D,
              3 * D};
    outProj = {w(p + "head.attention.out_proj.weight"), w(p + "head.attention.out_proj.bias"), D,
               D};
    headNorm = {w(p + "head.layernorm.weight"), w(p + "head.layernorm.bias")};
    fc1 = {w(p + "head.mlp.fc1.weight"), w(p + "head.mlp.fc1.bias"), D, F};
    fc2 = {w(p + "head.mlp.fc2.weight"), w(p + "head.mlp.fc2.bias"), F, D};
}

namespace {
layers::Dims dims(const Architecture& a, int threads) {
    return {
        a.patches(), a.hiddenSize, a.heads, a.intermediateSize, static_cast<float>(a.layerNormEps),
        threads};
}
}  // namespace

std::size_t Vision::scratchFloats(int threads) const {
    const std::size_t P = arch.patchSize, n = arch.patches();
    return layers::bufferFloats(dims(arch, threads)) + n * 3 * P * P + 16;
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
    const layers::Dims d = dims(arch, threads);
    layers::Buffers b;
    float* patches = layers::carve(d, scratch, b);

    // Unfold the image into one row per patch, columns in the weight's (channel, y, x) order.
    for (int gy = 0; gy < G; ++gy)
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
    kernels::linear(n, K, D, patches, K, patchW, D, patchB, b.x, D);
    kernels::add(b.x, position, static_cast<std::size_t>(n) * D);

    if (threads > 1)
        layers::encoderLayersParallel(encoder.data(), static_cast<int>(encoder.size()), d, b);
    else
        for (const auto& layer : encoder) layers::encoderLayer(layer, d, b);
    layers::norm(post, b.x, b.x, n, D, d.eps, threads);

    // Attention pooling: the probe is the one query; keys and values come from all patches.
    float* q = b.h;
    float* kv = b.qkv;  // [n, 2D]: keys then values
    float* pooled = b.attn;
    float* mid = b.mid;
    kernels::linear(1, D, D, probe, D, inProj.W, 3 * D, inProj.b, q, D);
    kernels::linear(n, D, 2 * D, b.x, D, inProj.W + D, 3 * D, inProj.b + D, kv, 2 * D);
    layers::attention(q, D, 1, kv, 2 * D, kv + D, 2 * D, n, D, arch.heads, b.scores, pooled, D,
                      threads);
    kernels::linear(1, D, D, pooled, D, outProj.W, D, outProj.b, q, D);  // q = residual
    layers::norm(headNorm, q, pooled, 1, D, d.eps, 1);
    layers::mlp(fc1, fc2, pooled, 1, mid, out, 1);
    kernels::add(out, q, static_cast<std::size_t>(D));
}

}  // namespace platform::towers

// What the image and the text tower share: their encoder layers by the checkpoint's naming,
// the encoder's arithmetic and the sizes of one run.

#include <string>

#include "Platform/Model/Towers.hpp"

namespace platform::towers {

// Builds one EncoderLayer for each of `a.layers` layers, naming every weight under
// "<p>encoder.layers.<l>.". The float32 weights always come from `w`. The bfloat16 copies (Wb) are
// looked up only for the four products qkv, out_proj, fc1 and fc2.
std::vector<layers::EncoderLayer> encoderLayers(const Architecture& a, const std::string& p,
                                                const Lookup& w, const HalfLookup& half) {
    const int D = a.hiddenSize, F = a.intermediateSize;
    // With an empty HalfLookup every Wb stays null, so those products run in float32.
    auto h = [&half](const std::string& n) { return half ? half(n) : nullptr; };
    std::vector<layers::EncoderLayer> out;
    for (int l = 0; l < a.layers; ++l) {
        const std::string L = p + "encoder.layers." + std::to_string(l) + ".";
        layers::EncoderLayer e;
        e.norm1 = {w(L + "layer_norm1.weight"), w(L + "layer_norm1.bias")};
        // One joined product of width 3·D that holds q, k and v.
        e.qkv = {w(L + "self_attn.qkv_proj.weight"), w(L + "self_attn.qkv_proj.bias"), D, 3 * D};
        e.proj = {w(L + "self_attn.out_proj.weight"), w(L + "self_attn.out_proj.bias"), D, D};
        e.norm2 = {w(L + "layer_norm2.weight"), w(L + "layer_norm2.bias")};
        e.fc1 = {w(L + "mlp.fc1.weight"), w(L + "mlp.fc1.bias"), D, F};
        e.fc2 = {w(L + "mlp.fc2.weight"), w(L + "mlp.fc2.bias"), F, D};
        e.qkv.Wb = h(L + "self_attn.qkv_proj.weight");
        e.proj.Wb = h(L + "self_attn.out_proj.weight");
        e.fc1.Wb = h(L + "mlp.fc1.weight");
        e.fc2.Wb = h(L + "mlp.fc2.weight");
        out.push_back(e);
    }
    return out;
}

double encoderFlops(const Architecture& a, int n) {
    const double D = a.hiddenSize, F = a.intermediateSize, N = n;
    // Per layer: q/k/v 2·N·D·3D, scores and weighted sum 2·N²·D each, out projection 2·N·D², and
    // the two MLP products 2·N·D·F each.
    const double perLayer =
        2 * N * D * 3 * D + 2 * N * N * D * 2 + 2 * N * D * D + 2 * N * D * F * 2;
    return perLayer * a.layers;
}

layers::Dims dims(const Architecture& a, int tokens, int threads) {
    // The layer-norm epsilon is narrowed from the architecture's double to float.
    return {tokens, a.hiddenSize, a.heads, a.intermediateSize, static_cast<float>(a.layerNormEps),
            threads};
}

}  // namespace platform::towers

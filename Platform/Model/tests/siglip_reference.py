"""Independent forward pass of a SigLIP image or text tower with torch's own modules.

Usage: siglip_reference.py <checkpoint folder> vision|text <input file> <output file>
The input file holds float32 pixels [1, 3, n, n] (vision) or int32 ids [1, 64] (text), raw
little-endian; the output file receives the pooled embedding as raw float32.
Reads config.json and model.safetensors of a Hugging Face SigLIP checkpoint; uses
nn.Conv2d, nn.LayerNorm, nn.MultiheadAttention, nn.Linear and F.gelu(approximate="tanh").
"""
import json
import struct
import sys

import torch
import torch.nn.functional as F
from torch import nn

DTYPES = {"F32": torch.float32, "F16": torch.float16, "BF16": torch.bfloat16}


def read_safetensors(path):
    with open(path, "rb") as f:
        data = f.read()
    (n,) = struct.unpack("<Q", data[:8])
    header = json.loads(data[8:8 + n])
    base = 8 + n
    out = {}
    for name, info in header.items():
        if name == "__metadata__":
            continue
        b, e = info["data_offsets"]
        t = torch.frombuffer(bytearray(data[base + b:base + e]), dtype=DTYPES[info["dtype"]])
        out[name] = t.reshape(info["shape"]).to(torch.float32)
    return out


def config(cfg, key):
    c = dict(hidden_size=768, intermediate_size=3072, num_hidden_layers=12, num_attention_heads=12,
             layer_norm_eps=1e-6, image_size=224, patch_size=16)
    c.update(cfg.get(key, {}))
    return c


def norm(w, prefix, d, eps):
    m = nn.LayerNorm(d, eps=eps)
    m.weight.data = w[prefix + ".weight"]
    m.bias.data = w[prefix + ".bias"]
    return m


def linear(w, prefix):
    weight = w[prefix + ".weight"]
    m = nn.Linear(weight.shape[1], weight.shape[0])
    m.weight.data = weight
    m.bias.data = w[prefix + ".bias"]
    return m


def mha(d, heads, in_w, in_b, out_w, out_b):
    m = nn.MultiheadAttention(d, heads, batch_first=True)
    m.in_proj_weight.data = in_w
    m.in_proj_bias.data = in_b
    m.out_proj.weight.data = out_w
    m.out_proj.bias.data = out_b
    return m


def mlp(w, prefix, x):
    return linear(w, prefix + ".fc2")(F.gelu(linear(w, prefix + ".fc1")(x), approximate="tanh"))


def encoder(w, p, c, x):
    d, eps = c["hidden_size"], c["layer_norm_eps"]
    for i in range(c["num_hidden_layers"]):
        L = f"{p}encoder.layers.{i}."
        a = L + "self_attn."
        attn = mha(d, c["num_attention_heads"],
                   torch.cat([w[a + "q_proj.weight"], w[a + "k_proj.weight"], w[a + "v_proj.weight"]]),
                   torch.cat([w[a + "q_proj.bias"], w[a + "k_proj.bias"], w[a + "v_proj.bias"]]),
                   w[a + "out_proj.weight"], w[a + "out_proj.bias"])
        h = norm(w, L + "layer_norm1", d, eps)(x)
        x = x + attn(h, h, h, need_weights=False)[0]
        x = x + mlp(w, L + "mlp", norm(w, L + "layer_norm2", d, eps)(x))
    return x


def vision(w, c, pixels):
    p = "vision_model."
    d, eps = c["hidden_size"], c["layer_norm_eps"]
    x = F.conv2d(pixels, w[p + "embeddings.patch_embedding.weight"], w[p + "embeddings.patch_embedding.bias"],
                 stride=c["patch_size"])
    x = x.flatten(2).transpose(1, 2) + w[p + "embeddings.position_embedding.weight"]
    x = encoder(w, p, c, x)
    x = norm(w, p + "post_layernorm", d, eps)(x)
    h = p + "head."
    attn = mha(d, c["num_attention_heads"], w[h + "attention.in_proj_weight"], w[h + "attention.in_proj_bias"],
               w[h + "attention.out_proj.weight"], w[h + "attention.out_proj.bias"])
    probe = w[h + "probe"].expand(x.shape[0], -1, -1)
    y = attn(probe, x, x, need_weights=False)[0]
    y = y + mlp(w, h + "mlp", norm(w, h + "layernorm", d, eps)(y))
    return y[:, 0]


def text(w, c, ids):
    p = "text_model."
    d, eps = c["hidden_size"], c["layer_norm_eps"]
    n = ids.shape[1]
    x = F.embedding(ids, w[p + "embeddings.token_embedding.weight"]) + \
        w[p + "embeddings.position_embedding.weight"][:n]
    x = encoder(w, p, c, x)
    x = norm(w, p + "final_layer_norm", d, eps)(x)
    return linear(w, p + "head")(x[:, -1, :])


def main():
    folder, tower, inp, outp = sys.argv[1:5]
    cfg = json.load(open(folder + "/config.json"))
    w = read_safetensors(folder + "/model.safetensors")
    raw = open(inp, "rb").read()
    with torch.no_grad():
        if tower == "vision":
            c = config(cfg, "vision_config")
            n = c["image_size"]
            pixels = torch.frombuffer(bytearray(raw), dtype=torch.float32).reshape(1, 3, n, n)
            y = vision(w, c, pixels)
        else:
            c = config(cfg, "text_config")
            ids = torch.frombuffer(bytearray(raw), dtype=torch.int32).reshape(1, -1).long()
            y = text(w, c, ids)
    open(outp, "wb").write(y.to(torch.float32).contiguous().numpy().tobytes())


if __name__ == "__main__":
    main()

"""PyTorch baseline for bench/ModelBench.cpp: the SigLIP image and text towers built once from
a Hugging Face checkpoint with torch's own modules, timed at the thread layouts the C++ benchmark
uses, and optionally exported to ONNX (opset 17) for the ONNX Runtime baseline.

Usage: siglip_torch.py <checkpoint> <seconds per measurement> [<onnx folder>]
Prints one JSON object per line: {"name": ..., "value": ...}.
"""
import json
import sys
import threading
import time

import torch
import torch.nn.functional as F
from torch import nn

sys.path.insert(0, sys.argv[0].rsplit("/", 2)[0] + "/Platform/Model/tests")
from siglip_reference import config, read_safetensors  # noqa: E402


def load_linear(m, w, p):
    m.weight.data = w[p + ".weight"]
    m.bias.data = w[p + ".bias"]


class Layer(nn.Module):
    def __init__(self, w, p, c):
        super().__init__()
        d, eps = c["hidden_size"], c["layer_norm_eps"]
        self.n1, self.n2 = nn.LayerNorm(d, eps=eps), nn.LayerNorm(d, eps=eps)
        load_linear(self.n1, w, p + "layer_norm1")
        load_linear(self.n2, w, p + "layer_norm2")
        a = p + "self_attn."
        self.attn = nn.MultiheadAttention(d, c["num_attention_heads"], batch_first=True)
        self.attn.in_proj_weight.data = torch.cat([w[a + x + "_proj.weight"] for x in "qkv"])
        self.attn.in_proj_bias.data = torch.cat([w[a + x + "_proj.bias"] for x in "qkv"])
        load_linear(self.attn.out_proj, w, a + "out_proj")
        self.fc1, self.fc2 = nn.Linear(d, c["intermediate_size"]), nn.Linear(c["intermediate_size"], d)
        load_linear(self.fc1, w, p + "mlp.fc1")
        load_linear(self.fc2, w, p + "mlp.fc2")

    def forward(self, x):
        h = self.n1(x)
        x = x + self.attn(h, h, h, need_weights=False)[0]
        return x + self.fc2(F.gelu(self.fc1(self.n2(x)), approximate="tanh"))


class Vision(nn.Module):
    def __init__(self, w, c):
        super().__init__()
        p = "vision_model."
        d, eps = c["hidden_size"], c["layer_norm_eps"]
        self.conv = nn.Conv2d(3, d, c["patch_size"], stride=c["patch_size"])
        load_linear(self.conv, w, p + "embeddings.patch_embedding")
        self.pos = nn.Parameter(w[p + "embeddings.position_embedding.weight"])
        self.layers = nn.ModuleList(Layer(w, f"{p}encoder.layers.{i}.", c) for i in range(c["num_hidden_layers"]))
        self.post = nn.LayerNorm(d, eps=eps)
        load_linear(self.post, w, p + "post_layernorm")
        h = p + "head."
        self.probe = nn.Parameter(w[h + "probe"])
        self.attn = nn.MultiheadAttention(d, c["num_attention_heads"], batch_first=True)
        self.attn.in_proj_weight.data = w[h + "attention.in_proj_weight"]
        self.attn.in_proj_bias.data = w[h + "attention.in_proj_bias"]
        load_linear(self.attn.out_proj, w, h + "attention.out_proj")
        self.norm = nn.LayerNorm(d, eps=eps)
        load_linear(self.norm, w, h + "layernorm")
        self.fc1, self.fc2 = nn.Linear(d, c["intermediate_size"]), nn.Linear(c["intermediate_size"], d)
        load_linear(self.fc1, w, h + "mlp.fc1")
        load_linear(self.fc2, w, h + "mlp.fc2")

    def forward(self, pixels):
        x = self.conv(pixels).flatten(2).transpose(1, 2) + self.pos
        for layer in self.layers:
            x = layer(x)
        x = self.post(x)
        y = self.attn(self.probe.expand(x.shape[0], -1, -1), x, x, need_weights=False)[0]
        y = y + self.fc2(F.gelu(self.fc1(self.norm(y)), approximate="tanh"))
        return y[:, 0]


class Text(nn.Module):
    def __init__(self, w, c):
        super().__init__()
        p = "text_model."
        d, eps = c["hidden_size"], c["layer_norm_eps"]
        self.tok = nn.Parameter(w[p + "embeddings.token_embedding.weight"])
        self.pos = nn.Parameter(w[p + "embeddings.position_embedding.weight"])
        self.layers = nn.ModuleList(Layer(w, f"{p}encoder.layers.{i}.", c) for i in range(c["num_hidden_layers"]))
        self.final = nn.LayerNorm(d, eps=eps)
        load_linear(self.final, w, p + "final_layer_norm")
        self.head = nn.Linear(d, w[p + "head.weight"].shape[0])
        load_linear(self.head, w, p + "head")

    def forward(self, ids):
        x = F.embedding(ids, self.tok) + self.pos[: ids.shape[1]]
        for layer in self.layers:
            x = layer(x)
        return self.head(self.final(x)[:, -1, :])


def cpu_rate(fn, seconds):
    """Calls per second of this thread's processor time (steady on a busy machine)."""
    fn()
    n, start, cpu = 0, time.perf_counter(), time.thread_time()
    while time.perf_counter() - start < seconds:
        fn()
        n += 1
    return n / (time.thread_time() - cpu)


def rate(fn, seconds, per_call=1):
    fn()
    n, start = 0, time.perf_counter()
    while time.perf_counter() - start < seconds:
        fn()
        n += 1
    return n * per_call / (time.perf_counter() - start)


def emit(name, value):
    print(json.dumps({"name": name, "value": value}), flush=True)


def main():
    folder, seconds = sys.argv[1], float(sys.argv[2])
    cfg = json.load(open(folder + "/config.json"))
    w = read_safetensors(folder + "/model.safetensors")
    vc, tc = config(cfg, "vision_config"), config(cfg, "text_config")
    vision, text = Vision(w, vc).eval(), Text(w, tc).eval()
    n = vc["image_size"]
    one = torch.rand(1, 3, n, n) * 2 - 1
    ids = torch.randint(4, tc.get("vocab_size", 300), (1, 64))
    with torch.inference_mode():
        torch.set_num_threads(1)
        emit("torch_image_1thread_per_s", rate(lambda: vision(one), seconds))
        emit("torch_image_1thread_per_cpu_s", cpu_rate(lambda: vision(one), seconds))

        # Six predictions at once, one intra-op thread each (torch releases the GIL inside ops).
        done = [0]
        stop = time.perf_counter() + seconds
        lock = threading.Lock()

        def worker():
            with torch.inference_mode():
                vision(one)
                while time.perf_counter() < stop:
                    vision(one)
                    with lock:
                        done[0] += 1
        start, cpu = time.perf_counter(), time.process_time()
        threads = [threading.Thread(target=worker) for _ in range(6)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        emit("torch_image_6concurrent_per_s", done[0] / (time.perf_counter() - start))
        emit("torch_image_6concurrent_per_cpu_s", done[0] / (time.process_time() - cpu))

        torch.set_num_threads(6)
        six = torch.rand(6, 3, n, n) * 2 - 1
        emit("torch_image_batch6_6threads_per_s", rate(lambda: vision(six), seconds, 6))

        torch.set_num_threads(8)
        emit("torch_text_8threads_ms", 1000.0 / rate(lambda: text(ids), seconds))

        if len(sys.argv) > 3:
            out = sys.argv[3]
            # Training mode (no dropout here) keeps attention in plain ops that ONNX can express.
            vision.train()
            text.train()
            torch.onnx.export(vision, (one,), out + "/vision.onnx", opset_version=17, training=torch.onnx.TrainingMode.PRESERVE,
                              input_names=["pixel_values"], output_names=["vektor"])
            torch.onnx.export(text, (ids,), out + "/text.onnx", opset_version=17, training=torch.onnx.TrainingMode.PRESERVE,
                              input_names=["input_ids"], output_names=["vektor"])
            emit("onnx_exported", 1)


if __name__ == "__main__":
    main()

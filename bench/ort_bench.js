// ONNX Runtime baseline for bench/ModelBench.cpp: the image tower exported by torch, run at
// one intra-op thread, at six concurrent predictions (six worker threads, each with its own
// single-threaded session), and the text tower's latency on all cores.
// Usage: node ort_bench.js <node_modules folder> <onnx folder> <seconds>
// Prints one JSON object per line: {"name": ..., "value": ...}.
'use strict';
const path = require('path');
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');

const ort = require(path.join(isMainThread ? process.argv[2] : workerData.modules, 'onnxruntime-node'));

async function session(file, threads) {
  return ort.InferenceSession.create(file, {
    intraOpNumThreads: threads, interOpNumThreads: 1, executionMode: 'sequential',
    graphOptimizationLevel: 'all',
  });
}

function pixels(n) {
  const a = new Float32Array(3 * n * n);
  for (let i = 0; i < a.length; i++) a[i] = Math.sin(0.37 * i) * 0.9;
  return new ort.Tensor('float32', a, [1, 3, n, n]);
}

async function rate(fn, seconds) {
  await fn();
  let n = 0;
  const start = process.hrtime.bigint();
  const limit = BigInt(Math.round(seconds * 1e9));
  while (process.hrtime.bigint() - start < limit) {
    await fn();
    n++;
  }
  return n / (Number(process.hrtime.bigint() - start) / 1e9);
}

function emit(name, value) { console.log(JSON.stringify({ name, value })); }

async function worker() {
  const s = await session(workerData.file, 1);
  const input = pixels(workerData.size);
  await s.run({ pixel_values: input });
  parentPort.postMessage('ready');
  await new Promise((resolve) => parentPort.once('message', resolve));
  let n = 0;
  const stop = Date.now() + workerData.seconds * 1000;
  while (Date.now() < stop) {
    await s.run({ pixel_values: input });
    n++;
  }
  parentPort.postMessage(n);
}

async function main() {
  const [modules, folder, secondsText] = process.argv.slice(2);
  const seconds = Number(secondsText);
  const file = path.join(folder, 'vision.onnx');
  const vision = await session(file, 1);
  const size = vision.inputNames.length && 0 || Number(process.env.SAKVEL_IMAGE_SIZE || 224);
  const input = pixels(size);
  emit('ort_image_1thread_per_s', await rate(() => vision.run({ pixel_values: input }), seconds));
  // Per second of processor time: steady on a busy machine (one intra-op thread).
  const cpu0 = process.cpuUsage();
  let calls = 0;
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    await vision.run({ pixel_values: input });
    calls++;
  }
  const used = process.cpuUsage(cpu0);
  emit('ort_image_1thread_per_cpu_s', calls / ((used.user + used.system) / 1e6));

  const workers = [];
  for (let i = 0; i < 6; i++)
    workers.push(new Worker(__filename, { workerData: { modules, file, size, seconds } }));
  await Promise.all(workers.map((w) => new Promise((resolve) => w.once('message', resolve))));
  const start = process.hrtime.bigint();
  const cpuStart = process.cpuUsage();
  const counts = workers.map((w) => new Promise((resolve) => w.once('message', resolve)));
  workers.forEach((w) => w.postMessage('go'));
  const total = (await Promise.all(counts)).reduce((a, b) => a + b, 0);
  emit('ort_image_6concurrent_per_s', total / (Number(process.hrtime.bigint() - start) / 1e9));
  const cpuUsed = process.cpuUsage(cpuStart);
  emit('ort_image_6concurrent_per_cpu_s', total / ((cpuUsed.user + cpuUsed.system) / 1e6));
  await Promise.all(workers.map((w) => w.terminate()));

  const text = await session(path.join(folder, 'text.onnx'), 8);
  const ids = new ort.Tensor('int64', new BigInt64Array(64).map((_, i) => BigInt(4 + (i * 7) % 250)), [1, 64]);
  emit('ort_text_8threads_ms', 1000 / (await rate(() => text.run({ input_ids: ids }), seconds)));
}

if (isMainThread) main().catch((e) => { console.error(e); process.exit(1); });
else worker().catch((e) => { console.error(e); process.exit(1); });

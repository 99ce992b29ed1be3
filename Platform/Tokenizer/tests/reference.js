// Prints the reference ids for every corpus line as JSON lines, or writes a tokenizer.json
// variant whose post-processor appends "<eos>".
//   node reference.js encode <corpus.txt> <name>=<tokenizer.json> ...
//   node reference.js eos-variant <source tokenizer.json> <target tokenizer.json>
//   node reference.js load <tokenizer.json>          (load time and memory, for the benchmark)
//   node reference.js rate <tokenizer.json> <texts.json>  (encoding rate, for the benchmark)
'use strict';
const fs = require('fs');
const path = require('path');

const [mode, ...args] = process.argv.slice(2);

if (mode === 'eos-variant') {
    const [source, target] = args;
    const json = JSON.parse(fs.readFileSync(source, 'utf8'));
    json.post_processor = {
        type: 'TemplateProcessing',
        single: [{Sequence: {id: 'A', type_id: 0}}, {SpecialToken: {id: '<eos>', type_id: 0}}],
        pair: [{Sequence: {id: 'A', type_id: 0}}, {Sequence: {id: 'B', type_id: 1}},
               {SpecialToken: {id: '<eos>', type_id: 1}}],
        special_tokens: {'<eos>': {id: '<eos>', ids: [1], tokens: ['<eos>']}},
    };
    fs.mkdirSync(path.dirname(target), {recursive: true});
    fs.writeFileSync(target + '.tmp', JSON.stringify(json));
    fs.renameSync(target + '.tmp', target);
} else if (mode === 'encode') {
    const {Tokenizer} = require('@anush008/tokenizers');
    const [corpusPath, ...specs] = args;
    const lines = fs.readFileSync(corpusPath, 'utf8').split('\n').filter((l) => l.length > 0);
    const texts = lines.map((l) => JSON.parse(l));
    (async () => {
        const out = [];
        for (const spec of specs) {
            const eq = spec.indexOf('=');
            const name = spec.slice(0, eq);
            const tokenizer = Tokenizer.fromFile(spec.slice(eq + 1));
            for (let i = 0; i < texts.length; ++i) {
                const withSpecial = await tokenizer.encode(texts[i], null, {addSpecialTokens: true});
                const without = await tokenizer.encode(texts[i], null, {addSpecialTokens: false});
                out.push(JSON.stringify({t: name, i, a: withSpecial.getIds(), b: without.getIds()}));
            }
        }
        process.stdout.write(out.join('\n') + '\n');
    })().catch((e) => {
        console.error(e);
        process.exit(1);
    });
} else if (mode === 'load') {
    // Loads one file and prints the load time (wall and CPU, in milliseconds) and the resident
    // memory it took.
    const {Tokenizer} = require('@anush008/tokenizers');
    const rss = () => {
        const status = fs.readFileSync('/proc/self/status', 'utf8');
        return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) * 1024;
    };
    const before = rss();
    const cpuBefore = process.cpuUsage();
    const start = process.hrtime.bigint();
    const tokenizer = Tokenizer.fromFile(args[0]);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    const cpu = process.cpuUsage(cpuBefore);
    process.stdout.write(JSON.stringify({ms, cpuMs: (cpu.user + cpu.system) / 1000, bytes: rss() - before,
                                         size: tokenizer.getVocabSize(true)}) + '\n');
} else if (mode === 'rate') {
    // Encodes the texts of a JSON list one call at a time, with special tokens, for about a
    // second after a warm-up, and prints the texts per second.
    const {Tokenizer} = require('@anush008/tokenizers');
    const tokenizer = Tokenizer.fromFile(args[0]);
    const texts = JSON.parse(fs.readFileSync(args[1], 'utf8'));
    (async () => {
        for (const t of texts) await tokenizer.encode(t, null, {addSpecialTokens: true});
        let done = 0;
        const start = process.hrtime.bigint();
        let seconds = 0;
        while (seconds < 1) {
            for (const t of texts) await tokenizer.encode(t, null, {addSpecialTokens: true});
            done += texts.length;
            seconds = Number(process.hrtime.bigint() - start) / 1e9;
        }
        process.stdout.write(JSON.stringify({perSecond: done / seconds}) + '\n');
    })();
} else {
    console.error('usage: reference.js encode|eos-variant|load|rate ...');
    process.exit(2);
}

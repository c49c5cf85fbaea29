// The page's first complete frame, from the navigation's start, over many loads in
// chromium-headless-shell: cold (each load in a new browsing context: no cache, no compiled
// code kept) and warm (reloads of one page: the HTTP cache and the compiled wasm kept); and
// the sizes of what the page loads, raw and gzipped.
//
//   node first_frame.mjs WEB_DIR RUNS OUT.json
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {firstFrame, launch} from '../../tests/browser/browser.mjs';
import {serve} from '../../tests/browser/server.mjs';

const [web, runs, out] = [path.resolve(process.argv[2]), Number(process.argv[3] || 20), process.argv[4]];
const server = await serve(web);
server.marker = {status: 404};
const browser = await launch();

const stats = times => {
  const sorted = [...times].sort((a, b) => a - b);
  return {min: sorted[0], median: sorted[sorted.length >> 1], max: sorted[sorted.length - 1], runs: sorted.length};
};

const cold = [];
for (let i = 0; i < runs; i++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 800, height: 700});
  await page.goto(server.url);
  cold.push(await firstFrame(page));
  await context.close();
}

const warm = [];
{
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 800, height: 700});
  await page.goto(server.url);
  await firstFrame(page);
  for (let i = 0; i < runs; i++) {
    await page.reload();
    warm.push(await firstFrame(page));
  }
  await context.close();
}
await browser.close();
await server.close();

const sizes = Object.fromEntries(['index.html', 'fennrake.js', 'fennrake.wasm'].map(name => {
  const bytes = fs.readFileSync(path.join(web, name));
  return [name, {raw: bytes.length, gzipped: zlib.gzipSync(bytes, {level: 9}).length}];
}));
const results = {first_frame_ms: {cold: stats(cold), warm: stats(warm)}, cold, warm, sizes};
const ms = s => `min ${s.min.toFixed(1)}, median ${s.median.toFixed(1)}, max ${s.max.toFixed(1)} ms`;
console.log(`first complete frame, cold (${runs} loads): ${ms(results.first_frame_ms.cold)}`);
console.log(`first complete frame, warm (${runs} loads): ${ms(results.first_frame_ms.warm)}`);
for (const [name, s] of Object.entries(sizes)) console.log(`${name}: ${s.raw} bytes, ${s.gzipped} gzipped`);
const page = sizes['fennrake.js'].gzipped + sizes['fennrake.wasm'].gzipped;
console.log(`fennrake.js and fennrake.wasm: ${page} bytes gzipped (${(page / 1000).toFixed(1)} KB)`);
if (out) fs.writeFileSync(out, JSON.stringify(results, null, 2) + '\n');

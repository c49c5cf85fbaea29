// A static file server on 127.0.0.1 for the page, whose answer for the marker file the test
// sets: 2xx with given bytes, any other status, or a dropped connection.
//
//   node server.mjs DIR [PORT]    serves DIR as it is until ended; prints its address
//   import {serve} from './server.mjs'; const server = await serve(dir); server.marker = {...}
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

export const kMarkerName = 'aprilfools.txt';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// marker: null serves the folder's own file (or 404); {status, body} answers with that status
// and body (a Buffer or string, may be empty); {drop: true} closes the connection unanswered.
// requests: the paths asked for, in order. Files carry an ETag, so a reload revalidates.
export async function serve(dir, port = 0) {
  const server = {marker: null, requests: [], url: ''};
  const http_server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    server.requests.push(name);
    if (name === '/' + kMarkerName && server.marker) {
      const marker = server.marker;
      if (marker.drop) {
        request.socket.destroy();
        return;
      }
      response.writeHead(marker.status, {'Content-Type': kTypes['.txt'], 'Cache-Control': 'no-store'});
      response.end(marker.body ?? '');
      return;
    }
    const file = path.join(dir, path.normalize(name.endsWith('/') ? name + 'index.html' : name));
    let stat;
    try {
      stat = file.startsWith(dir) ? fs.statSync(file) : null;
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      response.writeHead(404, {'Content-Type': kTypes['.txt']});
      response.end('not found\n');
      return;
    }
    const tag = `"${stat.size}-${stat.mtimeMs}"`;
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'ETag': tag,
    };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    response.writeHead(200, headers);
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve, reject) => {
    http_server.once('error', reject);
    http_server.listen(port, '127.0.0.1', resolve);
  });
  server.url = `http://127.0.0.1:${http_server.address().port}/`;
  server.close = () => new Promise(resolve => {
    http_server.closeAllConnections();
    http_server.close(resolve);
  });
  return server;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node server.mjs DIR [PORT]');
    process.exit(2);
  }
  const server = await serve(path.resolve(dir), Number(port || 0));
  console.log(server.url);
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close().then(() => process.exit(0)));
}

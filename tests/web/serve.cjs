'use strict';
// A tiny static server on 127.0.0.1 for the built page (each file with its MIME type, the
// module as application/wasm), and the test's own files under /__material/.
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.ico': 'image/x-icon',
};

function inside(root, relative) {
  const full = path.resolve(root, '.' + path.sep + relative);
  return full === root || full.startsWith(root + path.sep) ? full : null;
}

function serve(pageDir, materialDir) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (url.pathname === '/favicon.ico') {
      // The browser asks for it unbidden; the page has none.
      response.writeHead(204);
      response.end();
      return;
    }
    let relative = decodeURIComponent(url.pathname);
    let root = pageDir;
    if (relative.startsWith('/__material/')) {
      root = materialDir;
      relative = relative.slice('/__material/'.length);
    } else if (relative.endsWith('/')) {
      relative += 'index.html';
    }
    const file = inside(path.resolve(root), relative);
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      server.url = `http://127.0.0.1:${server.address().port}/`;
      resolve(server);
    });
  });
}

module.exports = { serve };

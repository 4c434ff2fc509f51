// The reference for browser mode: a minimal node HTTP server on 127.0.0.1.
// POST anything -> a small JSON reply; GET /<file> -> that file of ROOT as it is (no compression).
// Usage: node reference_server.js ROOT   (prints the port it listens on)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || '.');
const cache = new Map();
const server = http.createServer((req, res) => {
  if (req.method === 'POST') {
    req.resume();
    req.on('end', () => {
      const body = '{"result":"en"}';
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
      res.end(body);
    });
    return;
  }
  const file = path.join(root, decodeURIComponent(req.url.split('?')[0]));
  if (!file.startsWith(root + path.sep)) {
    res.writeHead(403);
    res.end();
    return;
  }
  let data = cache.get(file);
  if (!data) {
    try {
      data = fs.readFileSync(file);
    } catch {
      res.writeHead(404);
      res.end();
      return;
    }
    cache.set(file, data);
  }
  res.writeHead(200, { 'Content-Type': 'text/javascript', 'Content-Length': data.length });
  res.end(data);
});
server.keepAliveTimeout = 5000;
server.listen(0, '127.0.0.1', () => console.log(server.address().port));

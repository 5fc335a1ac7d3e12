'use strict';
// Runs the Bot API emulator on 127.0.0.1:PORT for the end-to-end tests.
//
// The emulator's own application parses only JSON and urlencoded bodies, while our client sends
// every request with parameters as multipart/form-data. A small front application parses multipart
// bodies first (text fields become req.body, file parts are kept in memory) and then hands the
// request to the emulator's application unchanged. The package's files are not touched.
//
// Usage: node server.js PORT
// Prints "ready PORT" on stdout once it listens; stops on SIGTERM/SIGINT or when stdin closes.
const express = require('express');
const multer = require('multer');
const TelegramServer = require('telegram-test-api');

const port = Number(process.argv[2]);
if (!Number.isInteger(port) || port <= 0) {
  console.error('usage: node server.js PORT');
  process.exit(2);
}

const server = new TelegramServer({ port, host: '127.0.0.1', storeTimeout: 600 });
const upload = multer({ storage: multer.memoryStorage(), limits: { fileSize: 20 * 1024 * 1024 } });
const front = express();
front.use(upload.any());
front.use((req, _res, next) => {
  // Uploaded files are reported to the emulator as their names, the way a file id would arrive.
  for (const file of req.files || []) {
    if (req.body[file.fieldname] === undefined) req.body[file.fieldname] = file.originalname;
  }
  next();
});
front.use(server.webServer);
server.webServer = front;

let stopping = false;
async function stop() {
  if (stopping) return;
  stopping = true;
  try { await server.stop(); } finally { process.exit(0); }
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.resume();

server.start().then(() => {
  process.stdout.write(`ready ${port}\n`);
}).catch((error) => {
  console.error(`cannot start the emulator: ${error.message}`);
  process.exit(1);
});

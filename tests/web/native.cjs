'use strict';
// What the native programs of the same build give on a file in a folder: the references the
// page is held to (catalog JSON, each listing's bytes, the 80x25 screen verdanix leaves in a
// real terminal).
const { execFileSync, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const ROWS = 25;
const COLUMNS = 80;

class Native {
  constructor(verdanix, disk, work) {
    this.verdanix = verdanix;
    this.disk = disk;
    this.work = work;
    this.runs = 0;
    this.screens = new Map();
  }

  scratch(what) {
    const folder = path.join(this.work, `${what}-${++this.runs}`);
    fs.mkdirSync(folder, { recursive: true });
    return folder;
  }

  // verdanix-disk ARGS... run in FILE's folder on FILE's own name (or on each of an array of
  // files in one folder, in its order): its status and streams.
  run(file, args) {
    const files = Array.isArray(file) ? file : [file];
    const result = spawnSync(this.disk, [args[0], ...files.map((f) => path.basename(f)), ...args.slice(1)], {
      cwd: path.dirname(files[0]),
      stdio: ['ignore', 'pipe', 'pipe'],
      maxBuffer: 64 * 1024 * 1024,
      timeout: 60000,
    });
    if (result.error) throw result.error;
    return { status: result.status, stdout: result.stdout, stderr: result.stderr.toString('utf8') };
  }

  catalog(file) {
    const { stdout, stderr } = this.run(file, ['catalog', '--json']);
    return { json: stdout.toString('utf8'), messages: stderr };
  }

  // The one file a command writing into a fresh folder wrote (null when it wrote none).
  writtenBy(file, command, place) {
    const out = this.scratch(command);
    const { stderr } = this.run(file, [command, '-n', place, '-o', out]);
    const files = listFiles(out);
    if (files.length > 1) throw new Error(`${command} ${place} wrote ${files.join(', ')}`);
    return { file: files[0] || null, messages: stderr };
  }

  listing(file, place) {
    const { file: written } = this.writtenBy(file, 'translate', place);
    return written ? { name: path.basename(written), bytes: fs.readFileSync(written) } : null;
  }

  // Every listing of FILE as translate writes them into a folder: relative path -> bytes.
  allListings(file) {
    const out = this.scratch('all');
    this.run(file, ['translate', '-o', out]);
    const listings = new Map();
    for (const written of listFiles(out)) {
      listings.set(path.relative(out, written), fs.readFileSync(written));
    }
    return listings;
  }

  // The program at PLACE extracted, then verdanix run on it by its own name in tmux at 80x25
  // in a UTF-8 locale: the 25 rows it leaves, each padded to 80 columns (null when extract
  // writes no program).
  screen(file, place) {
    const { file: program } = this.writtenBy(file, 'extract', place);
    if (!program) return null;
    return this.screenOf(path.basename(program), fs.readFileSync(program));
  }

  // verdanix run on a file of this name holding these bytes: the screen it leaves.
  screenOf(name, bytes) {
    const key = name + ':' + crypto.createHash('sha256').update(bytes).digest('hex');
    if (!this.screens.has(key)) this.screens.set(key, this.terminalRun(name, bytes));
    return this.screens.get(key);
  }

  terminalRun(name, bytes) {
    const folder = this.scratch('terminal');
    const run = path.join(folder, 'run');
    fs.mkdirSync(run);
    fs.writeFileSync(path.join(run, name), bytes);
    const socket = path.join(folder, 'tmux.sock');
    const status = path.join(folder, 'status');
    const quote = (text) => `'${text.replace(/'/g, `'\\''`)}'`;
    const script =
      `cd ${quote(run)} && TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ` +
      `${quote(this.verdanix)} ${quote(name)} </dev/null >/dev/null 2>&1; ` +
      `echo $? >${quote(status)}; exec sleep 600`;
    const tmux = (...args) =>
      execFileSync('tmux', ['-S', socket, '-f', '/dev/null', ...args], {
        env: { ...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', TMUX: '' },
      }).toString('utf8');
    tmux('start-server', ';', 'set-option', '-g', 'status', 'off', ';',
      'new-session', '-d', '-x', String(COLUMNS), '-y', String(ROWS), '-s', 'web', `sh -c ${quote(script)}`);
    try {
      const deadline = Date.now() + 30000;
      while (!fs.existsSync(status) || fs.readFileSync(status, 'utf8').trim() === '') {
        if (Date.now() > deadline) throw new Error(`verdanix ${name} did not end in tmux`);
        execFileSync('sleep', ['0.05']);
      }
      const captured = tmux('capture-pane', '-p', '-N', '-t', 'web').split('\n');
      return padScreen(captured);
    } finally {
      try {
        tmux('kill-server');
      } catch (ignored) {
        // the server is gone already
      }
    }
  }
}

function padScreen(rows) {
  const screen = [];
  for (let row = 0; row < ROWS; ++row) {
    const text = (rows[row] || '').replace(/\s+$/u, '');
    screen.push(text + ' '.repeat(Math.max(0, COLUMNS - Array.from(text).length)));
  }
  return screen;
}

function listFiles(folder) {
  const files = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) files.push(...listFiles(full));
    else files.push(full);
  }
  return files.sort();
}

// Each program of a catalog --json document: its place as list takes it, and its dialect.
function programsOf(json) {
  if (json.trim() === '') return [];
  const document = JSON.parse(json);
  const disks = document.disks || [document];
  const programs = [];
  for (const disk of disks) {
    for (const file of disk.files || []) {
      const integer = file.report && file.report.dialect === 'Integer BASIC';
      if (file.applesoft || integer) {
        programs.push({ place: `${disk.image}/${file.name}`, integer, problem: file.problem });
      }
    }
  }
  return programs;
}

module.exports = { Native, programsOf, padScreen, listFiles, ROWS, COLUMNS };

'use strict';
// The page in headless Chromium, held to the native programs of the same build: every
// catalog, listing and screen of disks and archives made by make_material.sh, opened through
// the file chooser and through window.verdanix; paging, the downloads, hostile files, the
// page from file://, and the figures (weight, first screen, a collection's catalog).
// Usage: node browser_test.cjs PAGE_DIR MATERIAL_DIR VERDANIX VERDANIX_DISK WORK_DIR
// The browser is driven over the DevTools protocol by the test's own client, cdp.cjs.
// Environment: VERDANIX_CHROMIUM (default /usr/bin/chromium), VERDANIX_WEB_SCREENSHOT (a PNG
// to write), VERDANIX_WEB_ONLY (run only the parts whose name holds it),
// VERDANIX_WEB_JUDGE_TIMES (fail on a time over its goal too; the weight is always judged).
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const cdp = require('./cdp.cjs');
const { Native, programsOf, listFiles, ROWS, COLUMNS } = require('./native.cjs');
const { pagesBefore } = require('./paging.cjs');
const { serve } = require('./serve.cjs');

const [pageDir, materialDir, verdanix, disk, work] = process.argv.slice(2).map((p) => path.resolve(p));
const native = new Native(verdanix, disk, path.join(work, 'native'));
const failures = [];
const figures = [];

function fail(what) {
  failures.push(what);
  console.log(`FAIL: ${what}`);
}
function expect(ok, what) {
  if (!ok) fail(what);
  return ok;
}
// Prints "ok: WHAT" when no check failed since MARK (failures.length then).
function ok(what, mark = -1) {
  if (mark < 0 || failures.length === mark) console.log(`ok: ${what}`);
}
function figure(text) {
  figures.push(text);
  console.log(`figure: ${text}`);
}
// A time against its goal: printed with whether it was met, judged only where
// VERDANIX_WEB_JUDGE_TIMES is set (the machines tests run on are shared: times move).
function timeGoal(met, what) {
  console.log(`  goal ${met ? 'met' : 'NOT met'}: ${what}`);
  if (!met && process.env.VERDANIX_WEB_JUDGE_TIMES) fail(what);
}
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}
function firstDifference(got, want) {
  for (let i = 0; i < Math.max(got.length, want.length); ++i) {
    if (got[i] !== want[i]) return `row ${i + 1}:\n  page:   ${JSON.stringify(got[i])}\n  native: ${JSON.stringify(want[i])}`;
  }
  return 'none';
}

// ---- the page in a tab ----

async function newTab(browser, watch = true) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1000, height: 760 });
  if (watch) {
    tab.on('pageerror', (error) => fail(`page error: ${error.message}`));
    tab.on('error', (error) => fail(`the tab crashed: ${error.message}`));
  }
  tab.on('console', (message) => {
    if (message.type() === 'error') console.log(`  console: ${message.text()}`);
  });
  return tab;
}

async function load(tab, url) {
  await tab.goto(url, { waitUntil: 'load' });
  await tab.waitForFunction(() => Boolean(window.verdanix && window.verdanix.ready), { timeout: 20000 });
  await within(tab.evaluate(() => window.verdanix.ready.then(() => true)), 20000, 'window.verdanix.ready');
}

async function markTimings(tab) {
  await tab.evaluate(() => {
    window.__timingsBefore = window.verdanix.timings;
    window.__timingsBeforeText = JSON.stringify(window.verdanix.timings);
  });
}

async function openedTimings(tab) {
  await tab.waitForFunction(
    () => {
      const t = window.verdanix.timings;
      return t && (t !== window.__timingsBefore || JSON.stringify(t) !== window.__timingsBeforeText) &&
        typeof t.catalog_ms === 'number';
    },
    { timeout: 30000 },
  );
  return tab.evaluate(() => ({ ...window.verdanix.timings }));
}

async function openByChooser(tab, file) {
  await markTimings(tab);
  const input = await tab.$('#open');
  // Chosen again, the same file would change nothing and fire no change event.
  await input.evaluate((element) => {
    element.value = '';
  });
  await input.uploadFile(file);
  return openedTimings(tab);
}

// window.verdanix.open with the file's bytes, fetched from the test's own server; the time the
// call took, measured in the page (open is synchronous and draws the first screen).
async function openByCall(tab, file, how = 'open') {
  await markTimings(tab);
  const name = path.basename(file);
  const took = await tab.evaluate(
    async (url, name, how) => {
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const start = performance.now();
      window.verdanix[how](name, bytes);
      return performance.now() - start;
    },
    `/__material/${path.relative(materialDir, file).split(path.sep).map(encodeURIComponent).join('/')}`,
    name,
    how,
  );
  const timings = await openedTimings(tab);
  return { took, timings };
}

const pageCatalog = (tab) => tab.evaluate(() => window.verdanix.catalog());
const pageMessages = (tab) => tab.$eval('#messages', (element) => element.textContent);
const pageScreen = (tab) => tab.evaluate(() => window.verdanix.screen());
const screenElement = (tab) => tab.$eval('#screen', (element) => element.textContent.split('\n'));
async function pageListing(tab, place) {
  const text = await tab.evaluate((place) => {
    const bytes = window.verdanix.listing(place);
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary);
  }, place);
  return Buffer.from(text, 'base64');
}

// ---- checks against the native programs ----

function checkScreenShape(rows, what) {
  return expect(Array.isArray(rows) && rows.length === ROWS &&
    rows.every((row) => Array.from(row).length === COLUMNS), `${what}: not 25 rows of 80 characters`);
}

async function checkScreens(tab, file, place, what) {
  const want = native.screen(file, place);
  const rows = await pageScreen(tab);
  const element = await screenElement(tab);
  checkScreenShape(rows, `${what}: screen()`);
  checkScreenShape(element, `${what}: #screen`);
  expect(JSON.stringify(rows) === JSON.stringify(element), `${what}: #screen and screen() differ`);
  if (want) {
    expect(JSON.stringify(rows) === JSON.stringify(want),
      `${what}: the screen differs from verdanix's in tmux, first at ${firstDifference(rows, want)}`);
  }
}

// Problems the command line tells on standard error (not its closing count) are in #messages.
function checkMessages(messages, nativeMessages, what) {
  const lines = nativeMessages.split('\n').filter((line) => line && !/^verdanix-disk: \d+ disk images?,/.test(line));
  for (const line of lines) {
    const words = line.replace(/^verdanix-disk: /, '');
    expect(messages.includes(words), `${what}: #messages lacks "${words}" (it says ${JSON.stringify(messages)})`);
  }
  if (nativeMessages.trim()) expect(messages.trim() !== '', `${what}: #messages says nothing`);
}

// FILE: one file, or the files opened together (the program's place names its file first).
async function checkOpened(tab, opened, how) {
  const files = Array.isArray(opened) ? opened : [opened];
  const name = files.map((f) => path.basename(f)).join(' ');
  const fileOf = (place) => files.find((f) => place.startsWith(path.basename(f) + '/'));
  const file = files[0];
  const reference = native.catalog(opened);
  const got = await pageCatalog(tab);
  checkMessages(await pageMessages(tab), reference.messages, `${name} by ${how}`);
  const programs = programsOf(reference.json);
  if (!expect(got === reference.json, `${name} by ${how}: catalog() differs from catalog --json:\n` +
    `  page:   ${JSON.stringify(got).slice(0, 400)}\n  native: ${JSON.stringify(reference.json).slice(0, 400)}`)) {
    console.log(`  (the ${programs.length} programs' listings and screens not compared)`);
    return programs;
  }
  // The first program of the catalog is shown at once.
  if (programs.length && native.screen(fileOf(programs[0].place), programs[0].place)) {
    await checkScreens(tab, fileOf(programs[0].place), programs[0].place, `${name} by ${how}: the screen shown on opening`);
  }
  for (const program of programs) {
    const want = native.listing(fileOf(program.place), program.place);
    const bytes = await pageListing(tab, program.place);
    expect(bytes.equals(want ? want.bytes : Buffer.alloc(0)),
      `${name} by ${how}: listing(${program.place}) differs from translate's file ` +
      `(${bytes.length} bytes, native ${want ? want.bytes.length : 'none'})`);
    await tab.evaluate((place) => window.verdanix.show(place), program.place);
    await checkScreens(tab, fileOf(program.place), program.place, `${name} by ${how}: ${program.place}`);
  }
  if (!programs.length) await checkAlone(tab, file, how, reference.json);
  // A click on a program of the catalog shows it as show() does.
  const clickable = programs.filter((program) => native.screen(fileOf(program.place), program.place));
  if (clickable.length) {
    const { place } = clickable[0];
    const element = await tab.$(placeSelector(place));
    if (expect(element, `${name} by ${how}: no element with data-place "${place}"`)) {
      const other = programs.find((program) => program.place !== place);
      if (other) await tab.evaluate((place) => window.verdanix.show(place), other.place);
      await element.click();
      await checkScreens(tab, fileOf(place), place, `${name} by ${how}: a click on ${place}`);
      const listingText = await tab.$eval('#listing', (element) => element.textContent);
      const want = native.listing(fileOf(place), place);
      expect(want && listingText.replace(/\r?\n/g, '\n').trim() ===
        want.bytes.toString('latin1').replace(/\r\n/g, '\n').trim(),
        `${name} by ${how}: #listing is not ${place}'s listing`);
    }
  }
  return programs;
}

const placeSelector = (place) => `[data-place="${place.replace(/["\\]/g, '\\$&')}"]`;

// A file read as no disk at all, where the page offers it as a program file (by its name):
// shown as verdanix shows that file.
async function checkAlone(tab, file, how, json) {
  const name = path.basename(file);
  if (json.includes(`"image": ${JSON.stringify(name)}`)) return;
  const element = await tab.$(placeSelector(name));
  if (!element) {
    console.log(`  note: ${name} by ${how}: not offered as a program file`);
    return;
  }
  await element.click();
  const want = native.screenOf(name, fs.readFileSync(file));
  const rows = await pageScreen(tab);
  checkScreenShape(rows, `${name} by ${how}, as a program file`);
  expect(JSON.stringify(rows) === JSON.stringify(want),
    `${name} by ${how}, as a program file: the screen differs from verdanix's, first at ${firstDifference(rows, want)}`);
}

// ---- the parts of the test ----

async function eachOpened(browser, server, files) {
  for (const file of files) {
    const name = path.basename(file);
    const mark = failures.length;
    const tab = await newTab(browser);
    await load(tab, server.url);
    await openByChooser(tab, file);
    const programs = await checkOpened(tab, file, '#open');
    await openByCall(tab, file);
    await checkOpened(tab, file, 'open()');
    await tab.close();
    ok(`${name}: catalog, ${programs.length} listings and screens as the native programs give them`, mark);
  }
}

// Several files at once: chosen together, dropped onto the page, opened and added by
// window.verdanix; the catalog that of catalog --json over all of them, in that order.
async function several(browser, server) {
  const mark = failures.length;
  const files = ['games.dsk', 'progs.shk', 'work.po'].map((n) => path.join(materialDir, n));
  const urls = files.map((f) => `/__material/${encodeURIComponent(path.basename(f))}`);
  const tab = await newTab(browser);
  await load(tab, server.url);
  await markTimings(tab);
  const input = await tab.$('#open');
  await input.uploadFile(...files);
  await openedTimings(tab);
  await checkOpened(tab, files, '#open with three files');

  await markTimings(tab);
  await tab.evaluate(async (urls) => {
    const transfer = new DataTransfer();
    for (const url of urls) {
      const bytes = await (await fetch(url)).arrayBuffer();
      transfer.items.add(new File([bytes], decodeURIComponent(url.split('/').pop())));
    }
    document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, urls);
  await openedTimings(tab);
  await checkOpened(tab, files, 'a drop of three files');

  await markTimings(tab);
  await tab.evaluate(async (urls) => {
    for (const [index, url] of urls.entries()) {
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      window.verdanix[index ? 'add' : 'open'](decodeURIComponent(url.split('/').pop()), bytes);
    }
  }, urls);
  await openedTimings(tab);
  await checkOpened(tab, files, 'open() and add()');
  await tab.close();
  ok('three files at once, chosen, dropped or added, catalogued and listed as the command line does', mark);
}

// A control of the page (never a program of the catalog) whose id, text, title or label
// matches PATTERN and not AVOID.
async function findButton(tab, pattern, avoid) {
  for (const button of await tab.$$('button:not([data-place]), a:not([data-place]), input[type=button]')) {
    const label = await button.evaluate((element) =>
      [element.id, element.textContent, element.title, element.getAttribute('aria-label') || ''].join(' '));
    if (pattern.test(label) && !(avoid && avoid.test(label))) return button;
  }
  return null;
}

// The paging button for a key: the one that says it pages as that key does (data-key), else
// the one whose words say so.
async function pagingButton(tab, key, pattern) {
  return (await tab.$(`[data-key="${key}"]`)) || findButton(tab, pattern);
}

// The long program page by page: each screen before the last as the paging rule makes it,
// the last as verdanix leaves it in a terminal; keys and buttons.
async function paging(browser, server) {
  const mark = failures.length;
  const file = path.join(materialDir, 'games.dsk');
  const place = 'games.dsk/LONG';
  const last = native.screen(file, place);
  const banner = native.screen(file, 'games.dsk/HELLO').slice(0, 2);
  const { screens, lastRows, firstRow } = pagesBefore(native.listing(file, place).bytes, banner, last[0].trimEnd());
  const want = [...screens, last];
  expect(screens.length >= 3, `LONG makes only ${want.length} screens`);
  expect(JSON.stringify(last.slice(firstRow - 1, firstRow - 1 + lastRows.length)) === JSON.stringify(lastRows),
    'the paging rule does not meet the last screen verdanix shows');
  const tab = await newTab(browser);
  await load(tab, server.url);
  await openByCall(tab, file);
  await tab.evaluate((place) => window.verdanix.show(place), place);
  const at = async (index, what) => {
    const rows = await pageScreen(tab);
    expect(JSON.stringify(rows) === JSON.stringify(want[index]),
      `${what}: not screen ${index + 1} of ${want.length}, first at ${firstDifference(rows, want[index])}`);
    expect(JSON.stringify(await screenElement(tab)) === JSON.stringify(rows), `${what}: #screen differs from screen()`);
  };
  await at(want.length - 1, 'the screen shown first');
  const key = (name) => tab.evaluate((name) => window.verdanix.key(name), name);
  await key('Home');
  await at(0, 'Home');
  for (let index = 1; index < want.length; ++index) {
    await key('PageDown');
    await at(index, `PageDown to screen ${index + 1}`);
  }
  await key('PageDown');
  await at(want.length - 1, 'PageDown past the last screen');
  const end = want.length - 1;
  const moves = [['PageUp', -1], ['ArrowDown', 1], ['ArrowUp', -1], ['ArrowRight', 1], ['ArrowLeft', -1],
    ['ArrowLeft', -1], [' ', 1], ['Home', -end], ['PageUp', -1], ['End', end], ['Home', -end], ['ArrowRight', 1]];
  let index = end;
  for (const [name, step] of moves) {
    index = Math.min(end, Math.max(0, index + step));
    await key(name);
    await at(index, `key ${JSON.stringify(name)}`);
  }
  // The keyboard itself, on the page.
  await tab.keyboard.press('End');
  await at(want.length - 1, 'the End key pressed');
  await tab.keyboard.press('PageUp');
  await at(want.length - 2, 'the PageUp key pressed');
  index = end - 1;
  // The buttons.
  const buttons = [
    ['PageUp', /prev|back|before|page ?up|◄|◀|←|«/i, -1],
    ['PageUp', /prev|back|before|page ?up|◄|◀|←|«/i, -1],
    ['PageDown', /next|forward|after|page ?down|►|▶|→|»/i, 1],
    ['Home', /first|home|top|⏮/i, -end],
    ['PageDown', /next|forward|after|page ?down|►|▶|→|»/i, 1],
    ['End', /last|end|bottom|⏭/i, end],
  ];
  for (const [name, pattern, step] of buttons) {
    const button = await pagingButton(tab, name, pattern);
    if (!expect(button, `no button that pages as ${name} does`)) continue;
    index = Math.min(end, Math.max(0, index + step));
    await button.click();
    await at(index, `the button for ${name}`);
  }
  await tab.close();
  ok(`the long listing pages through ${want.length} screens by keys and buttons as verdanix shows them`, mark);
}

async function downloads(browser, server) {
  const mark = failures.length;
  const file = path.join(materialDir, 'progs.shk');
  const folder = path.join(work, 'downloads');
  fs.mkdirSync(folder, { recursive: true });
  const tab = await newTab(browser);
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  await load(tab, server.url);
  await openByChooser(tab, file);
  const place = 'progs.shk/inner.po/DEMO';
  await tab.evaluate((place) => window.verdanix.show(place), place);
  const arrived = async (name) => {
    const target = path.join(folder, name);
    const deadline = Date.now() + 15000;
    while (!fs.existsSync(target)) {
      if (Date.now() > deadline) return null;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
    return fs.readFileSync(target);
  };
  const one = await findButton(tab, /download|save|\.axl/i, /zip|all/i);
  if (expect(one, 'no button to download the listing')) {
    await one.click();
    const got = await arrived('DEMO.axl');
    const want = await pageListing(tab, place);
    expect(got && got.equals(want) && want.equals(native.listing(file, place).bytes),
      'the downloaded DEMO.axl is not listing(place)');
  }
  // An Integer BASIC program's listing is NAME.ixl.
  const integer = 'progs.shk/INTPROG';
  await tab.evaluate((place) => window.verdanix.show(place), integer);
  if (one) {
    await one.click();
    const got = await arrived('INTPROG.ixl');
    expect(got && got.equals(native.listing(file, integer).bytes), 'the downloaded INTPROG.ixl is not its listing');
  }
  const all = await findButton(tab, /zip|all/i);
  if (expect(all, 'no button to download all listings')) {
    await all.click();
    const deadline = Date.now() + 15000;
    let zipName;
    while (!(zipName = fs.readdirSync(folder).find((name) => name.endsWith('.zip'))) && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    if (expect(zipName, 'no zip of all listings arrived')) {
      await new Promise((resolve) => setTimeout(resolve, 300));
      const unpacked = path.join(work, 'downloads-unzipped');
      execFileSync('unzip', ['-q', '-o', path.join(folder, zipName), '-d', unpacked]);
      const got = new Map(listFiles(unpacked).map((f) => [path.relative(unpacked, f), fs.readFileSync(f)]));
      const want = native.allListings(file);
      const same = got.size === want.size && [...want].every(([name, bytes]) => got.has(name) && got.get(name).equals(bytes));
      expect(same, `the zip of all listings holds ${[...got.keys()].join(', ')}; translate writes ${[...want.keys()].join(', ')}`);
    }
  }
  await tab.close();
  ok('the downloads hold listing(place) and every listing translate writes', mark);
}

// Hostile input: after each the page still answers, says something, and has not crashed.
async function hostile(browser, server) {
  const mark = failures.length;
  const folder = path.join(materialDir, 'hostile');
  let tab = await newTab(browser);
  await load(tab, server.url);
  for (const name of fs.readdirSync(folder).sort()) {
    const file = path.join(folder, name);
    const reference = native.catalog(file);
    for (const how of ['#open', 'open()']) {
      const start = Date.now();
      try {
        if (how === '#open') await within(openByChooser(tab, file), 30000, `${name} by ${how}`);
        else await within(openByCall(tab, file), 30000, `${name} by ${how}`);
        expect(await within(tab.evaluate('1+1'), 2000, `${name}: the page after it`) === 2, `${name}: 1+1`);
      } catch (error) {
        fail(`${name} by ${how}: ${error.message}`);
        // A fresh tab for the files after it.
        await tab.close().catch(() => {});
        tab = await newTab(browser);
        await load(tab, server.url);
        continue;
      }
      const messages = await pageMessages(tab);
      const catalog = await pageCatalog(tab);
      expect(catalog === reference.json, `${name} by ${how}: catalog() differs from catalog --json`);
      expect(messages.trim() !== '' || programsOf(reference.json).length > 0, `${name} by ${how}: #messages says nothing`);
      checkMessages(messages, reference.messages, `${name} by ${how}`);
      console.log(`  ${name} by ${how}: ${Date.now() - start} ms, ${JSON.stringify(messages.trim().slice(0, 100))}`);
    }
  }
  await tab.close();
  ok('hostile files leave the page answering, with a message', mark);
}

// Straight from the files: where the browser lets the page load there, it gives the same catalog.
async function fromFiles(browser) {
  const tab = await newTab(browser, false);
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  const file = path.join(materialDir, 'games.dsk');
  try {
    await load(tab, `file://${path.join(pageDir, 'index.html')}`);
  } catch (error) {
    console.log(`note: from file:// the page does not load here (${error.message}; ${errors.join('; ')})`);
    await tab.close();
    return;
  }
  await markTimings(tab);
  await (await tab.$('#open')).uploadFile(file);
  await openedTimings(tab);
  expect(await pageCatalog(tab) === native.catalog(file).json, 'from file://: catalog() differs');
  expect(errors.length === 0, `from file://: page errors ${errors.join('; ')}`);
  await tab.close();
  ok('from file:// the page loads and catalogs a disk');
}

function weight() {
  let scripts = 0;
  let all = 0;
  for (const file of listFiles(pageDir)) {
    const packed = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
    all += packed;
    if (/\.(wasm|m?js)$/.test(file)) scripts += packed;
    else if (/\.html?$/.test(file)) {
      // A page built as one file carries its script (and the module) inline.
      const inline = (fs.readFileSync(file, 'utf8').match(/<script\b[^>]*>[\s\S]*?<\/script>/g) || []).join('');
      scripts += zlib.gzipSync(Buffer.from(inline), { level: 9 }).length;
    }
  }
  figure(`page weight: ${(scripts / 1024).toFixed(1)} KB of .wasm and JS gzipped (${(all / 1024).toFixed(1)} KB with everything it loads)`);
  expect(scripts <= 300 * 1024, `the page weighs ${scripts} bytes gzipped, over 300 KB`);
}

async function timings(browser, server) {
  const file = path.join(materialDir, 'games.dsk');
  const tab = await newTab(browser);
  await load(tab, server.url);
  await openByChooser(tab, file); // warm
  const chosen = [];
  const called = [];
  for (let run = 0; run < 9; ++run) {
    const t = await openByChooser(tab, file);
    chosen.push(t.first_screen_ms);
    called.push((await openByCall(tab, file)).took);
  }
  const firstScreen = median(chosen);
  figure(`first screen of a 140 KB disk: ${firstScreen.toFixed(1)} ms from the file chosen (median of 9), ` +
    `open() with the first screen drawn ${median(called).toFixed(1)} ms`);
  expect(typeof firstScreen === 'number', 'no first_screen_ms in window.verdanix.timings');
  timeGoal(firstScreen <= 50, 'the first screen of a 140 KB disk at most 50 ms after the file is chosen');

  const nativeRuns = [];
  for (let run = 0; run < 5; ++run) {
    const start = process.hrtime.bigint();
    native.run(path.join(materialDir, 'collection'), ['catalog', '--json']);
    nativeRuns.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  const nativeMs = median(nativeRuns);
  for (const [name, kind] of [['collection.zip', 'deflated'], ['collection-stored.zip', 'stored']]) {
    const pageRuns = [];
    let catalog = '';
    for (let run = 0; run < 3; ++run) {
      pageRuns.push((await openByCall(tab, path.join(materialDir, name))).timings.catalog_ms);
      catalog = await pageCatalog(tab);
    }
    let disks = 0;
    try {
      disks = JSON.parse(catalog).disks.length;
    } catch (error) {
      fail(`${name}: the catalog is no JSON: ${error.message}`);
    }
    const pageMs = median(pageRuns);
    const zipRuns = [];
    for (let run = 0; run < 5; ++run) {
      const start = process.hrtime.bigint();
      native.run(path.join(materialDir, name), ['catalog', '--json']);
      zipRuns.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    if (!expect(disks === 590, `${name}: the catalog holds ${disks} disks, not 590`)) continue;
    figure(`590-disk collection zip (${kind}, ${(fs.statSync(path.join(materialDir, name)).size / 1e6).toFixed(1)} MB): ` +
      `catalogued in ${pageMs.toFixed(0)} ms in the page (median of 3), the native catalog of the same folder ` +
      `${nativeMs.toFixed(0)} ms (median of 5): ${(pageMs / nativeMs).toFixed(2)} times; ` +
      `the native catalog of the zip itself ${median(zipRuns).toFixed(0)} ms`);
    timeGoal(pageMs <= 3 * nativeMs, `${name} catalogued within 3 times the native catalog of the folder`);
  }
  await tab.close();
}

async function screenshot(browser, server, target) {
  const tab = await newTab(browser);
  await tab.setViewport({ width: 1280, height: 760 });
  await load(tab, server.url);
  await openByChooser(tab, path.join(materialDir, 'games.dsk'));
  await tab.evaluate(() => window.verdanix.show('games.dsk/DEMO'));
  await tab.screenshot({ path: target });
  await tab.close();
  ok(`screenshot written to ${target}`);
}

async function main() {
  const server = await serve(pageDir, materialDir);
  const browser = await cdp.launch({
    executablePath: process.env.VERDANIX_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
  try {
    const opened = ['games.dsk', 'work.po', 'progs.shk', 'disks.zip', 'games.dsk.gz', 'DEMO.BAS'];
    const steps = [
      ['catalogs, listings and screens', () => eachOpened(browser, server, opened.map((n) => path.join(materialDir, n)))],
      ['several files', () => several(browser, server)],
      ['paging', () => paging(browser, server)],
      ['downloads', () => downloads(browser, server)],
      ['hostile input', () => hostile(browser, server)],
      ['file://', () => fromFiles(browser)],
      ['weight', async () => weight()],
      ['timings', () => timings(browser, server)],
    ];
    if (process.env.VERDANIX_WEB_SCREENSHOT) {
      steps.push(['screenshot', () => screenshot(browser, server, path.resolve(process.env.VERDANIX_WEB_SCREENSHOT))]);
    }
    const only = process.env.VERDANIX_WEB_ONLY;
    for (const [what, step] of steps) {
      if (only && !what.includes(only)) continue;
      try {
        await step();
      } catch (error) {
        fail(`${what}: ${error.stack || error.message}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(figures.length ? `figures:\n  ${figures.join('\n  ')}` : 'figures: none measured');
  if (failures.length) {
    console.log(`${failures.length} failures`);
    process.exit(1);
  }
  console.log('ok: the page in the browser');
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error.message}`);
  process.exit(1);
});

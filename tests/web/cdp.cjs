'use strict';
// The browser test's own small DevTools-protocol client: it starts Chromium with
// --remote-debugging-pipe and speaks the protocol over the child's file descriptors 3 (to
// the browser) and 4 (from it), each message JSON ended by a NUL byte. It offers only the
// part of a puppeteer-like API that browser_test.cjs uses, so nothing has to be fetched.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// Longer than any one step of the test takes; a browser that stops answering fails it.
const COMMAND_TIMEOUT_MS = 180000;

// The flags a test browser wants: no first-run screens, no background traffic, no
// throttling of tabs the test is not looking at.
const BROWSER_FLAGS = [
  '--headless=new',
  '--hide-scrollbars',
  '--mute-audio',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-background-networking',
  '--disable-background-timer-throttling',
  '--disable-backgrounding-occluded-windows',
  '--disable-renderer-backgrounding',
  '--disable-breakpad',
  '--disable-component-extensions-with-background-pages',
  '--disable-default-apps',
  '--disable-extensions',
  '--disable-hang-monitor',
  '--disable-ipc-flooding-protection',
  '--disable-popup-blocking',
  '--disable-prompt-on-repost',
  '--disable-sync',
  '--disable-features=Translate,MediaRouter,OptimizationHints',
  '--enable-automation',
  '--force-color-profile=srgb',
  '--metrics-recording-only',
  '--password-store=basic',
  '--use-mock-keychain',
  '--remote-debugging-pipe',
];

// Keys by their DOM name: code and Windows virtual key code, as a real keyboard sends them.
const KEYS = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Escape: { code: 'Escape', keyCode: 27 },
  Tab: { code: 'Tab', keyCode: 9 },
  ' ': { code: 'Space', keyCode: 32, text: ' ' },
  PageUp: { code: 'PageUp', keyCode: 33 },
  PageDown: { code: 'PageDown', keyCode: 34 },
  End: { code: 'End', keyCode: 35 },
  Home: { code: 'Home', keyCode: 36 },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
};

class ProtocolError extends Error {}

// A small event emitter: on(name, handler), emit(name, value).
class Events {
  constructor() {
    this.handlers = new Map();
  }
  on(name, handler) {
    if (!this.handlers.has(name)) this.handlers.set(name, []);
    this.handlers.get(name).push(handler);
    return this;
  }
  off(name, handler) {
    const list = this.handlers.get(name) || [];
    const at = list.indexOf(handler);
    if (at >= 0) list.splice(at, 1);
  }
  emit(name, value) {
    for (const handler of [...(this.handlers.get(name) || [])]) handler(value);
  }
}

// One conversation over the pipe: commands numbered, answers matched by number, events
// handed to the session they name (none: the browser itself).
class Connection {
  constructor(toBrowser, fromBrowser) {
    this.toBrowser = toBrowser;
    this.nextId = 1;
    this.pending = new Map();
    this.sessions = new Map();
    this.browserEvents = new Events();
    this.closed = null;
    // The pieces of a message whose closing NUL has not come yet; a message is decoded
    // whole, so a character split between two reads stays whole.
    let pieces = [];
    fromBrowser.on('data', (chunk) => {
      let start = 0;
      let end;
      while ((end = chunk.indexOf(0, start)) >= 0) {
        pieces.push(chunk.subarray(start, end));
        const text = Buffer.concat(pieces).toString('utf8');
        pieces = [];
        start = end + 1;
        this.dispatch(JSON.parse(text));
      }
      if (start < chunk.length) pieces.push(chunk.subarray(start));
    });
    fromBrowser.on('error', () => {});
    toBrowser.on('error', () => {});
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      clearTimeout(waiting.timer);
      if (message.error) {
        waiting.reject(new ProtocolError(`${waiting.method}: ${message.error.message}`));
      } else {
        waiting.resolve(message.result);
      }
      return;
    }
    const events = message.sessionId ? this.sessions.get(message.sessionId) : this.browserEvents;
    if (events) events.emit(message.method, message.params);
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(new ProtocolError(`${method}: ${this.closed}`));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new ProtocolError(`${method}: no answer within ${COMMAND_TIMEOUT_MS} ms`));
      }, COMMAND_TIMEOUT_MS);
      this.pending.set(id, { resolve, reject, timer, method, sessionId });
      this.toBrowser.write(JSON.stringify(message) + '\0');
    });
  }

  // Every command still waiting on SESSION (all of them without one) fails with WHY.
  abandon(why, sessionId = undefined) {
    for (const [id, waiting] of this.pending) {
      if (sessionId && waiting.sessionId !== sessionId) continue;
      this.pending.delete(id);
      clearTimeout(waiting.timer);
      waiting.reject(new ProtocolError(`${waiting.method}: ${why}`));
    }
  }

  close(why) {
    this.closed = why;
    this.abandon(why);
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The source of a call of FN (a function or its text) with ARGS, as an expression.
function callExpression(fn, args) {
  const values = args.map((value) => (value === undefined ? 'undefined' : JSON.stringify(value)));
  return `(${fn.toString()})(${values.join(', ')})`;
}

function valueOf(remote) {
  if ('unserializableValue' in remote) {
    const text = remote.unserializableValue;
    return text.endsWith('n') ? BigInt(text.slice(0, -1)) : Number(text);
  }
  return remote.value;
}

function exceptionMessage(details) {
  const description = details.exception && (details.exception.description || details.exception.value);
  return String(description || details.text || 'an exception in the page');
}

// The answer of Runtime.evaluate or callFunctionOn: its value, or the page's exception thrown.
function answerOf(response) {
  const details = response.exceptionDetails;
  if (details) throw new Error(`evaluation failed: ${exceptionMessage(details)}`);
  return response.result;
}

class ElementHandle {
  constructor(page, objectId) {
    this.page = page;
    this.objectId = objectId;
  }

  async evaluate(fn, ...args) {
    const response = await this.page.send('Runtime.callFunctionOn', {
      functionDeclaration: fn.toString(),
      objectId: this.objectId,
      arguments: [{ objectId: this.objectId }, ...args.map((value) => ({ value }))],
      returnByValue: true,
      awaitPromise: true,
      userGesture: true,
    });
    return valueOf(answerOf(response));
  }

  // The files chosen in this <input type=file>, as a person would choose them.
  async uploadFile(...files) {
    await this.page.send('DOM.setFileInputFiles', {
      objectId: this.objectId,
      files: files.map((file) => path.resolve(file)),
    });
  }

  // A left click in the middle of the element, scrolled into view first.
  async click() {
    const box = await this.evaluate((element) => {
      element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const rect = element.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2, width: rect.width, height: rect.height };
    });
    if (!box || box.width <= 0 || box.height <= 0) throw new Error('the element has no box to click');
    const at = { x: box.x, y: box.y };
    await this.page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at });
    await this.page.send('Input.dispatchMouseEvent', { type: 'mousePressed', button: 'left', clickCount: 1, ...at });
    await this.page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', button: 'left', clickCount: 1, ...at });
  }
}

class Keyboard {
  constructor(page) {
    this.page = page;
  }

  async press(key) {
    const known = KEYS[key];
    if (!known) throw new Error(`keyboard.press: no key called ${JSON.stringify(key)} here`);
    const common = { key, code: known.code, windowsVirtualKeyCode: known.keyCode, nativeVirtualKeyCode: known.keyCode };
    const text = known.text ? { text: known.text, unmodifiedText: known.text } : {};
    await this.page.send('Input.dispatchKeyEvent', { type: known.text ? 'keyDown' : 'rawKeyDown', ...common, ...text });
    await this.page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }
}

// A console message as the test reads it: type() and text().
class ConsoleMessage {
  constructor(type, text) {
    this.kind = type === 'warning' ? 'warn' : type;
    this.words = text;
  }
  type() {
    return this.kind;
  }
  text() {
    return this.words;
  }
}

function remoteText(remote) {
  if ('value' in remote) return String(remote.value);
  if ('unserializableValue' in remote) return remote.unserializableValue;
  return remote.description || remote.type;
}

class Page extends Events {
  constructor(connection, targetId, sessionId) {
    super();
    this.connection = connection;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.keyboard = new Keyboard(this);
    this.events = new Events();
    connection.sessions.set(sessionId, this.events);
    this.events.on('Runtime.exceptionThrown', ({ exceptionDetails }) => {
      const description = exceptionMessage(exceptionDetails);
      const error = new Error(description.split('\n')[0]);
      error.stack = description;
      this.emit('pageerror', error);
    });
    this.events.on('Inspector.targetCrashed', () => this.emit('error', new Error('the page crashed')));
    this.events.on('Runtime.consoleAPICalled', ({ type, args }) =>
      this.emit('console', new ConsoleMessage(type, args.map(remoteText).join(' '))));
    // The browser's own words about the page (a file that did not load, say).
    this.events.on('Log.entryAdded', ({ entry }) => {
      if (entry.source !== 'worker') this.emit('console', new ConsoleMessage(entry.level, entry.text));
    });
  }

  static async open(connection) {
    const { targetId } = await connection.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await connection.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(connection, targetId, sessionId);
    const domains = ['Page', 'Runtime', 'Log', 'Inspector'];
    await Promise.all(domains.map((domain) => page.send(`${domain}.enable`)));
    await page.setViewport({ width: 800, height: 600 });
    return page;
  }

  send(method, params = {}) {
    return this.connection.send(method, params, this.sessionId);
  }

  // The next EVENT of this page, within MS.
  nextEvent(event, ms) {
    let handler;
    let timer;
    const cancel = () => {
      clearTimeout(timer);
      this.events.off(event, handler);
    };
    const promise = new Promise((resolve, reject) => {
      handler = resolve;
      timer = setTimeout(() => reject(new Error(`no ${event} within ${ms} ms`)), ms);
      this.events.on(event, handler);
    });
    return { promise: promise.finally(cancel), cancel };
  }

  async setViewport({ width, height }) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
  }

  // Loads URL and waits for its load event.
  async goto(url, { timeout = 30000 } = {}) {
    const loaded = this.nextEvent('Page.loadEventFired', timeout);
    try {
      const { errorText } = await this.send('Page.navigate', { url });
      if (errorText) throw new Error(`${errorText} at ${url}`);
    } catch (error) {
      loaded.cancel();
      throw error;
    }
    await loaded.promise;
  }

  // FN (a function with ARGS, or an expression) run in the page; its value, promises awaited.
  async evaluate(fn, ...args) {
    const expression = typeof fn === 'function' ? callExpression(fn, args) : String(fn);
    const response = await this.send('Runtime.evaluate', {
      expression,
      returnByValue: true,
      awaitPromise: true,
      userGesture: true,
    });
    return valueOf(answerOf(response));
  }

  // Until FN (run in the page) gives a true value; fails after TIMEOUT ms. Asked again while
  // the page is between documents.
  async waitForFunction(fn, { timeout = 30000, polling = 10 } = {}, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      try {
        if (await this.evaluate(fn, ...args)) return;
      } catch (error) {
        if (!(error instanceof ProtocolError) || !/context/i.test(error.message)) throw error;
      }
      if (Date.now() > deadline) throw new Error(`waitForFunction: not true within ${timeout} ms`);
      await sleep(polling);
    }
  }

  // The first element SELECTOR matches, or null.
  async $(selector) {
    const result = answerOf(await this.send('Runtime.evaluate', {
      expression: `document.querySelector(${JSON.stringify(selector)})`,
    }));
    return result.objectId && result.subtype !== 'null' ? new ElementHandle(this, result.objectId) : null;
  }

  // Every element SELECTOR matches, in document order.
  async $$(selector) {
    const list = answerOf(await this.send('Runtime.evaluate', {
      expression: `Array.from(document.querySelectorAll(${JSON.stringify(selector)}))`,
    }));
    const { result } = await this.send('Runtime.getProperties', { objectId: list.objectId, ownProperties: true });
    return result
      .filter((property) => /^\d+$/.test(property.name) && property.value && property.value.objectId)
      .sort((a, b) => Number(a.name) - Number(b.name))
      .map((property) => new ElementHandle(this, property.value.objectId));
  }

  async $eval(selector, fn, ...args) {
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${JSON.stringify(selector)}`);
    return element.evaluate(fn, ...args);
  }

  async screenshot({ path: target }) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    const bytes = Buffer.from(data, 'base64');
    if (target) fs.writeFileSync(target, bytes);
    return bytes;
  }

  // Closes the tab and waits until the browser has let go of it.
  async close() {
    if (!this.connection.sessions.has(this.sessionId)) return;
    const detached = new Promise((resolve) => {
      const handler = (params) => {
        if (params.sessionId !== this.sessionId) return;
        this.connection.browserEvents.off('Target.detachedFromTarget', handler);
        resolve();
      };
      this.connection.browserEvents.on('Target.detachedFromTarget', handler);
    });
    await this.connection.send('Target.closeTarget', { targetId: this.targetId });
    await Promise.race([detached, sleep(5000)]);
    this.connection.sessions.delete(this.sessionId);
    this.connection.abandon('the tab is closed', this.sessionId);
  }
}

class Browser {
  constructor(child, connection, profile) {
    this.child = child;
    this.connection = connection;
    this.profile = profile;
    // A browser that never started has no exit to wait for.
    this.exited = new Promise((resolve) => {
      child.once('exit', resolve);
      child.once('error', resolve);
    });
    // A tab that goes away (closed, or its browser context gone) answers nothing more.
    connection.browserEvents.on('Target.detachedFromTarget', ({ sessionId }) => {
      if (connection.sessions.has(sessionId)) connection.abandon('the tab went away', sessionId);
    });
  }

  newPage() {
    return Page.open(this.connection);
  }

  // The browser itself as a target, for commands of the Browser domain.
  target() {
    return { createCDPSession: async () => ({ send: (method, params) => this.connection.send(method, params) }) };
  }

  async close() {
    await this.connection.send('Browser.close').catch(() => {});
    const exited = await Promise.race([this.exited.then(() => true), sleep(5000).then(() => false)]);
    if (!exited) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Starts EXECUTABLEPATH headless with a profile of its own and ARGS; resolves once the
// browser answers over the pipe.
async function launch({ executablePath, args = [] }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'verdanix-chromium.'));
  const child = spawn(executablePath, [...BROWSER_FLAGS, `--user-data-dir=${profile}`, ...args, 'about:blank'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
  });
  let lastWords = '';
  child.stderr.on('data', (chunk) => {
    lastWords = (lastWords + chunk.toString('utf8')).slice(-2000);
  });
  const connection = new Connection(child.stdio[3], child.stdio[4]);
  const browser = new Browser(child, connection, profile);
  child.once('error', (error) => connection.close(`the browser did not start: ${error.message}`));
  // A test that ends early leaves no browser behind.
  const killOnExit = () => {
    child.kill('SIGKILL');
    fs.rmSync(profile, { recursive: true, force: true });
  };
  process.once('exit', killOnExit);
  child.once('exit', (code, signal) => {
    process.off('exit', killOnExit);
    connection.close(`the browser ended (${signal || `status ${code}`}); it said: ${lastWords.trim().slice(-500)}`);
  });
  try {
    await connection.send('Browser.getVersion');
  } catch (error) {
    await browser.close();
    throw error;
  }
  return browser;
}

module.exports = { launch };

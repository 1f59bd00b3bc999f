// The page: files opened through the chooser, a drop or window.verdanix, handed to the
// module (verdanix-disk's commands and verdanix's run, compiled from the same C++), and what
// it gives back shown: the catalog, the program's screens, its listing, the messages.
'use strict';

(function () {
  const kRows = 25;
  const kPagingKeys = {
    PageUp: -1, ArrowUp: -1, ArrowLeft: -1,
    PageDown: 1, ArrowDown: 1, ArrowRight: 1, ' ': 1, Spacebar: 1, Space: 1,
    Home: -Infinity, End: Infinity,
  };
  const utf8 = new TextDecoder('utf-8');
  const encoder = new TextEncoder();
  const element = (id) => document.getElementById(id);

  let module = null;
  let glyphs = null;  // the code page 437 glyph of each byte, from the module
  const state = {
    catalogText: '',
    catalogMessages: '',
    names: [],  // the set's files, by the names the module keeps them by
    place: null,
    screens: [],
    index: 0,
    listingBytes: new Uint8Array(0),
    listingName: '',
  };

  const api = {
    ready: null,
    timings: { read_ms: 0, catalog_ms: 0, first_screen_ms: 0 },
    open: (name, bytes) => openSet([{ name, bytes }], performance.now(), 0),
    add: (name, bytes) => addToSet(name, bytes),
    catalog: () => state.catalogText,
    listing: (place) => listingOf(place).bytes,
    show: (place) => show(place),
    key: (name) => page(name),
    screen: () => currentScreen(),
  };
  window.verdanix = api;

  // --- the module -------------------------------------------------------------------------

  function needModule() {
    if (!module) {
      throw new Error('verdanix: the module is not loaded yet (await verdanix.ready)');
    }
  }

  // Calls the module with byte arrays put into its memory, freed after.
  function withBytes(arrays, work) {
    const places = [];
    try {
      for (const bytes of arrays) {
        const at = module._malloc(Math.max(1, bytes.length));
        if (at === 0) {
          throw new RangeError('out of memory');
        }
        places.push(at);
        module.HEAPU8.set(bytes, at);
      }
      return work(places.map((at, i) => [at, arrays[i].length]));
    } finally {
      places.forEach((at) => module._free(at));
    }
  }

  function slot(number) {
    const at = module._vx_result(number);
    return module.HEAPU8.slice(at, at + module._vx_result_size(number));
  }

  function results() {
    return { bytes: slot(0), messages: utf8.decode(slot(1)), name: utf8.decode(slot(2)) };
  }

  // The module's work on a text argument; a failure of the module itself becomes a message.
  function work(call, text) {
    needModule();
    try {
      if (text === undefined) {
        call();
      } else {
        withBytes([encoder.encode(text)], ([[at, size]]) => call(at, size));
      }
      return results();
    } catch (error) {
      return { bytes: new Uint8Array(0), messages: 'verdanix: ' + error.message + '\n', name: '' };
    }
  }

  function listingOf(place) {
    return work((at, size) => module._vx_listing(at, size), place);
  }

  // --- opening files ------------------------------------------------------------------------

  function keep(name, bytes, adding) {
    needModule();
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    try {
      // The bytes go straight into the room the module keeps them in: one copy.
      const room = module._vx_incoming(data.length);
      if (room === 0) {
        throw new RangeError('out of memory');
      }
      module.HEAPU8.set(data, room);
      withBytes([encoder.encode(name)], ([[at, size]]) =>
        module._vx_open(at, size, adding ? 1 : 0));
      const kept = utf8.decode(slot(2));
      // As the module keeps them: a name opened again keeps its place in the set.
      state.names = adding ? state.names : [];
      if (!state.names.includes(kept)) {
        state.names.push(kept);
      }
      return utf8.decode(slot(1));
    } catch (error) {
      return 'verdanix: ' + name + ': ' + error.message + '\n';
    }
  }

  // The files become the set (the first opened, the rest added); then the catalog and the
  // first BASIC program are shown. `start` is when the user chose them.
  function openSet(files, start, readMs) {
    let messages = '';
    files.forEach((file, i) => { messages += keep(file.name, file.bytes, i > 0); });
    api.timings = { read_ms: readMs, catalog_ms: 0, first_screen_ms: 0 };
    refresh(messages, start, true);
  }

  function addToSet(name, bytes) {
    const start = performance.now();
    refresh(keep(name, bytes, true), start, state.place === null);
  }

  function refresh(openMessages, start, showFirst) {
    const catalog = work(() => module._vx_catalog());
    state.catalogText = utf8.decode(catalog.bytes);
    state.catalogMessages = openMessages + catalog.messages;
    const programs = drawCatalog(state.catalogText);
    element('download-zip').disabled = programs.length === 0;
    // A file read as no disk at all can still be a program image, as verdanix reads it;
    // it is shown when asked for, never at once (it may as well be a damaged disk).
    const alone = drawFilesAlone();
    api.timings.catalog_ms = performance.now() - start;
    if (showFirst || !(programs.includes(state.place) || alone.includes(state.place))) {
      if (programs.length > 0) {
        show(programs[0]);
      } else {
        clearProgram();
      }
    }
    api.timings.first_screen_ms = performance.now() - start;
    element('status').textContent = '';
  }

  async function openChosen(fileList, start) {
    const files = Array.from(fileList);
    if (files.length === 0) {
      return;
    }
    element('status').textContent = 'Reading…';
    try {
      const read = await Promise.all(files.map(async (file) => ({
        name: file.name, bytes: new Uint8Array(await file.arrayBuffer()),
      })));
      await api.ready;
      openSet(read, start, performance.now() - start);
    } catch (error) {
      element('status').textContent = '';
      showMessages('verdanix: ' + error.message + '\n');
    }
  }

  // --- the catalog ------------------------------------------------------------------------

  function dialectOf(file) {
    if (file.applesoft) {
      return 'Applesoft';
    }
    return file.report && file.report.dialect ? file.report.dialect : '';
  }

  function cell(row, text) {
    const td = row.insertCell();
    td.textContent = text;
    return td;
  }

  function parsedCatalog(text) {
    try {
      return text ? JSON.parse(text) : null;
    } catch (error) {
      return null;
    }
  }

  // One image alone is catalogued as its disk; several (or a collection) as a list.
  function disksOf(parsed) {
    return !parsed ? [] : parsed.disks || (parsed.image !== undefined ? [parsed] : []);
  }

  // Draws the catalog; the places of its BASIC programs, in order.
  function drawCatalog(text) {
    const catalog = element('catalog');
    catalog.replaceChildren();
    const parsed = parsedCatalog(text);
    const programs = [];
    for (const disk of disksOf(parsed)) {
      const title = document.createElement('h3');
      title.textContent = disk.image;
      const facts = document.createElement('div');
      // An archive's own files have no free space to tell, only their count.
      const space = disk.free === null ? disk.total + ' ' + disk.unit
        : disk.free + ' of ' + disk.total + ' ' + disk.unit + ' free';
      facts.textContent = [disk.container, disk.file_system, 'volume ' + disk.volume, space].join(', ');
      const table = document.createElement('table');
      for (const file of disk.files || []) {
        const row = table.insertRow();
        const dialect = dialectOf(file);
        const name = cell(row, '');
        if (dialect) {
          const place = disk.image + '/' + file.name;
          const button = document.createElement('button');
          button.type = 'button';
          button.dataset.place = place;
          button.textContent = file.name;
          button.addEventListener('click', () => show(place));
          name.appendChild(button);
          programs.push(place);
        } else {
          name.textContent = file.name;
        }
        cell(row, file.type);
        cell(row, file.length === null ? '?' : String(file.length));  // damaged: not known
        cell(row, dialect);
        if (file.problem) {
          cell(row, file.problem);
        }
      }
      catalog.append(title, facts, table);
      for (const problem of disk.problems || []) {
        const line = document.createElement('div');
        line.className = 'problem';
        line.textContent = typeof problem === 'string' ? problem : JSON.stringify(problem);
        catalog.appendChild(line);
      }
    }
    const passed = (parsed && parsed.passed_over) || [];
    if (passed.length > 0) {
      const line = document.createElement('div');
      line.textContent = 'Passed over: ' + passed.map((item) =>
        typeof item === 'string' ? item : JSON.stringify(item)).join(', ');
      catalog.appendChild(line);
    }
    return programs;
  }

  // The files of the set that no disk of the catalog came from, each offered to be read as
  // a program; their names.
  function drawFilesAlone() {
    const disks = disksOf(parsedCatalog(state.catalogText));
    const alone = state.names.filter((name) => !disks.some((disk) =>
      disk.image === name || disk.image.startsWith(name + '/')));
    if (alone.length > 0) {
      const title = document.createElement('h3');
      title.textContent = 'Read as a program file';
      const table = document.createElement('table');
      for (const name of alone) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.place = name;
        button.textContent = name;
        button.addEventListener('click', () => show(name));
        table.insertRow().insertCell().appendChild(button);
      }
      element('catalog').append(title, table);
    }
    return alone;
  }

  // --- the program: screens and listing ---------------------------------------------------

  function show(place) {
    const result = work((at, size) => module._vx_screens(at, size), place);
    const rows = result.bytes.length > 0 ? utf8.decode(result.bytes).split('\n') : [];
    state.screens = [];
    for (let i = 0; i + kRows <= rows.length; i += kRows) {
      state.screens.push(rows.slice(i, i + kRows));
    }
    state.index = Math.max(0, state.screens.length - 1);
    state.place = place;
    const listing = listingOf(place);
    state.listingBytes = listing.bytes;
    state.listingName = listing.name;
    element('listing').textContent = listingText(listing.bytes);
    element('listing-name').textContent = listing.name || 'Listing';
    element('download-listing').disabled = listing.bytes.length === 0;
    for (const button of document.querySelectorAll('#catalog button[data-place]')) {
      button.classList.toggle('chosen', button.dataset.place === place);
    }
    showMessages(state.catalogMessages + result.messages +
      (listing.messages === result.messages ? '' : listing.messages));
    drawScreen();
  }

  function clearProgram() {
    Object.assign(state, { place: null, screens: [], index: 0, listingBytes: new Uint8Array(0),
      listingName: '' });
    element('listing').textContent = '';
    element('listing-name').textContent = 'Listing';
    element('download-listing').disabled = true;
    showMessages(state.catalogMessages);
    drawScreen();
  }

  // The listing's lines joined by LF, each byte drawn as on the screen (ASCII as itself).
  function listingText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 13 && bytes[i + 1] === 10) {
        text += '\n';
        ++i;
      } else {
        text += bytes[i] >= 32 && bytes[i] < 127 ? String.fromCharCode(bytes[i]) : glyphs[bytes[i]];
      }
    }
    return text.endsWith('\n') ? text.slice(0, -1) : text;
  }

  function currentScreen() {
    const screen = state.screens[state.index];
    return screen ? screen.slice() : new Array(kRows).fill(' '.repeat(80));
  }

  function drawScreen() {
    element('screen').textContent = currentScreen().join('\n');
    element('page-number').textContent = state.screens.length > 0
      ? 'Screen ' + (state.index + 1) + ' of ' + state.screens.length : '';
  }

  function page(name) {
    const step = kPagingKeys[name];
    if (step === undefined) {
      return false;
    }
    const last = Math.max(0, state.screens.length - 1);
    state.index = Math.min(last, Math.max(0, state.index + step));
    drawScreen();
    return true;
  }

  function showMessages(text) {
    element('messages').textContent = text;
  }

  function download(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // --- the page's controls ----------------------------------------------------------------

  function wire() {
    drawScreen();
    element('open').addEventListener('change', (event) => {
      openChosen(event.target.files, performance.now());
    });
    element('download-listing').addEventListener('click', () => {
      if (state.listingBytes.length > 0) {
        download(state.listingBytes, state.listingName);
      }
    });
    element('download-zip').addEventListener('click', () => {
      const zip = work(() => module._vx_listings_zip());
      if (zip.bytes.length > 0) {
        download(zip.bytes, zip.name);
      } else {
        showMessages(zip.messages);
      }
    });
    for (const button of document.querySelectorAll('#paging button')) {
      button.addEventListener('click', () => page(button.dataset.key));
    }
    document.addEventListener('keydown', (event) => {
      const typing = event.target instanceof HTMLInputElement;
      if (!typing && !event.ctrlKey && !event.altKey && !event.metaKey && page(event.key)) {
        event.preventDefault();
      }
    });
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      openChosen(event.dataTransfer.files, performance.now());
    });
  }

  api.ready = createVerdanixModule().then((loaded) => {
    module = loaded;
    module._vx_glyphs();
    glyphs = utf8.decode(slot(0)).split('\n');
    element('status').textContent = '';
  }, (error) => {
    element('status').textContent = 'The module could not be loaded: ' + error;
    throw error;
  });
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', wire);
  } else {
    wire();
  }
}());

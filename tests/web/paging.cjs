'use strict';
// The screens verdanix shows for a listing, page by page, by its paging rule: the banner on
// rows 1 and 2 and the header on row 3 of the first screen, then the listing lines; before a
// line, a cursor past row 22 clears the screen and shows the header on row 1 again. A line
// longer than a row continues on the next one. Only the screens before the last are made
// here: the last (with DONE) is the one the real program leaves in a terminal.
const { COLUMNS, ROWS } = require('./native.cjs');

function rowsOf(line) {
  const rows = [];
  for (let at = 0; at < line.length; at += COLUMNS) rows.push(line.slice(at, at + COLUMNS));
  return rows.length ? rows : [''];
}

function blankScreen() {
  return Array.from({ length: ROWS }, () => ' '.repeat(COLUMNS));
}

function put(screen, row, text) {
  screen[row - 1] = text + ' '.repeat(COLUMNS - text.length);
}

// LISTING: the .axl bytes (ASCII); BANNER: rows 1 and 2; HEADER: the progress header's text.
// Returns the screens before the last and the listing rows the last one starts with.
function pagesBefore(listing, banner, header) {
  const lines = listing.toString('latin1').split('\r\n');
  lines.pop(); // after the last CR LF
  const screens = [];
  let screen = blankScreen();
  put(screen, 1, banner[0].trimEnd());
  put(screen, 2, banner[1].trimEnd());
  put(screen, 3, header);
  let row = 4;
  let lastRows = [];
  for (const line of lines) {
    if (row > 22) {
      screens.push(screen);
      screen = blankScreen();
      put(screen, 1, header);
      row = 2;
      lastRows = [];
    }
    for (const text of rowsOf(line)) {
      put(screen, row++, text);
      lastRows.push(text + ' '.repeat(COLUMNS - text.length));
    }
  }
  return { screens, lastRows, firstRow: screens.length ? 2 : 4 };
}

module.exports = { pagesBefore };

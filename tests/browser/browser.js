// Launches Debian's chromium headless through playwright-core: no browser of
// its own is downloaded. Used by every browser test of this folder.
'use strict';
const { chromium } = require('playwright-core');

async function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Opens a page that records every script error and console error it reports.
async function openPage(browser) {
  const page = await browser.newPage();
  page.scriptErrors = [];
  page.on('pageerror', (error) => page.scriptErrors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') page.scriptErrors.push(message.text());
  });
  return page;
}

// Runs an async test body with a browser and the server's base address, and
// sets the exit status: 0 when the body finished, 1 when it threw.
function run(body) {
  const base = process.argv[2];
  (async () => {
    const browser = await launch();
    try {
      await body(browser, base);
      console.log('ok');
    } catch (error) {
      console.error('FAIL', error && error.stack ? error.stack : error);
      process.exitCode = 1;
    } finally {
      await browser.close();
    }
  })();
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

module.exports = { launch, openPage, run, expect };

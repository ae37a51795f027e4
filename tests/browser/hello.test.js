// The demo's hello form, submitted in a real browser.
'use strict';
const { openPage, run, expect } = require('./browser');

run(async (browser, base) => {
  const page = await openPage(browser);
  await page.goto(base + '/');
  await page.fill('input[name=name]', 'Ada');
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
  const heading = await page.textContent('h1');
  expect(heading === 'Hello, Ada!', 'answer page heading was ' + JSON.stringify(heading));
});

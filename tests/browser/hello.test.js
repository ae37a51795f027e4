// The demo's hello form, submitted in a real browser.
'use strict';
const { openPage, run, expect } = require('./browser');

async function greet(page, base, name) {
  await page.goto(base + '/');
  await page.fill('input[name=name]', name);
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
}

run(async (browser, base) => {
  const page = await openPage(browser);
  await greet(page, base, 'Ada');
  const heading = await page.textContent('h1');
  expect(heading === 'Hello, Ada!', 'answer page heading was ' + JSON.stringify(heading));
  const title = await page.title();
  expect(title === 'Hello', 'answer page title was ' + JSON.stringify(title));

  // A name with markup in it is shown as text.
  const name = '<b>Bo</b> & "Cy"';
  await greet(page, base, name);
  const shown = await page.textContent('h1');
  expect(shown === 'Hello, ' + name + '!', 'answer page heading was ' + JSON.stringify(shown));
  expect((await page.$$('h1 b')).length === 0, 'the name made markup of its own');
});

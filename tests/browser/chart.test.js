// The bar chart example: the rules draw chart.gif beside the program and the
// answer page shows it, so the picture must load in a real browser.
'use strict';
const { openPage, run, expect } = require('./browser');

run(async (browser, base) => {
  const page = await openPage(browser);
  await page.goto(base + '/');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Draw the chart"]')]);
  const image = page.locator('img[alt="Visitors per month"]');
  await image.waitFor();
  const size = await image.evaluate(async (img) => {
    if (!img.complete) await new Promise((done) => { img.onload = img.onerror = done; });
    return [img.naturalWidth, img.naturalHeight];
  });
  expect(size[0] === 320 && size[1] === 200, 'chart picture is ' + JSON.stringify(size));
  const answer = await page.request.get(new URL(await image.getAttribute('src'), page.url()).href);
  expect(answer.headers()['content-type'] === 'image/gif', 'chart served as ' + answer.headers()['content-type']);
});

// The shop example end to end, as a visitor walks it: the catalogue from the
// SQLite file, two items added (the basket rides in a cookie), the basket's
// chart, and the order, which must arrive in the site's Maildir.
'use strict';
const fs = require('fs');
const path = require('path');
const { openPage, run, expect } = require('./browser');

const maildir = process.argv[3];

// The text of the cells of every row of the table that follows the heading.
async function tableAfter(page, heading) {
  return page.locator(`h2:text-is("${heading}") + table tr`).evaluateAll((rows) =>
    rows.map((row) => Array.from(row.cells, (cell) => cell.textContent.trim())));
}

async function addItem(page, name) {
  const row = page.locator('tr', { has: page.locator(`td:text-is(${JSON.stringify(name)})`) });
  await Promise.all([page.waitForNavigation(), row.locator('input[value="Add"]').click()]);
  expect((await page.textContent('body')).includes(name + ' is in your basket.'), 'no word that ' + name + ' was added');
}

// The messages delivered so far, as texts.
function deliveredMail() {
  const folder = path.join(maildir, 'new');
  if (!fs.existsSync(folder)) return [];
  return fs.readdirSync(folder).map((name) => fs.readFileSync(path.join(folder, name), 'latin1'));
}

async function waitForMail(count) {
  for (let tries = 0; tries < 100; ++tries) {
    const mail = deliveredMail();
    if (mail.length >= count) return mail;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error('no mail arrived in ' + maildir);
}

run(async (browser, base) => {
  expect(maildir, 'the Maildir of the site was not given');
  const page = await openPage(browser);
  // Every answer the browser got that was no success, but the site's missing icon.
  const failed = [];
  page.on('response', (response) => {
    if (response.status() >= 400 && new URL(response.url()).pathname !== '/favicon.ico')
      failed.push(response.status() + ' ' + response.url());
  });
  await page.goto(base + '/');
  await Promise.all([page.waitForNavigation(), page.click('text=A small shop')]);

  // The catalogue, in the order of the items' numbers, with the quote in a name shown as typed.
  const catalogue = await tableAfter(page, 'Catalogue');
  expect(JSON.stringify(catalogue) === JSON.stringify([
    ['Item', 'Price', ''], ['Tea, green', '4.50', ''], ['Coffee beans', '8.90', ''], ['Honey jar', '6.25', ''],
    ['Oat biscuits', '2.75', ''], ['Jam "Morello"', '5.40', '']]), 'catalogue ' + JSON.stringify(catalogue));
  expect((await page.textContent('body')).includes('Your basket is empty.'), 'a new visitor\'s basket is not empty');

  await addItem(page, 'Honey jar');
  await addItem(page, 'Tea, green');

  // The basket is the cookie: the browser holds it and sends it back.
  const cookies = await page.context().cookies();
  const basket = cookies.filter((cookie) => cookie.name === 'basket');
  expect(basket.length === 1 && basket[0].value === 'b31', 'basket cookie ' + JSON.stringify(basket));
  const rows = await tableAfter(page, 'Your basket');
  expect(JSON.stringify(rows) === JSON.stringify([
    ['Item', 'Quantity', 'Cost'], ['Tea, green', '1', '4.50'], ['Honey jar', '1', '6.25'], ['Total', '', '10.75']]),
  'basket ' + JSON.stringify(rows));

  // The chart of the basket loads as a GIF of the size the page gives it.
  const image = page.locator('img[alt="Your basket"]');
  const size = await image.evaluate(async (img) => {
    if (!img.complete) await new Promise((done) => { img.onload = img.onerror = done; });
    return [img.naturalWidth, img.naturalHeight];
  });
  expect(size[0] === 300 && size[1] === 160, 'basket chart is ' + JSON.stringify(size));
  const picture = await page.request.get(new URL(await image.getAttribute('src'), page.url()).href);
  expect(picture.headers()['content-type'] === 'image/gif', 'chart served as ' + picture.headers()['content-type']);
  expect((await picture.body()).subarray(0, 3).toString() === 'GIF', 'chart is no GIF');

  // The order: mailed to the shop, the basket emptied.
  const before = deliveredMail().length;
  await page.fill('input[name="customer"]', 'Ada Lovelace');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Order"]')]);
  const answer = await page.textContent('body');
  expect(answer.includes('Thank you, Ada Lovelace: your order is on its way.'), 'no thanks for the order');
  expect(answer.includes('Your basket is empty.'), 'the basket is not emptied after the order');
  const emptied = (await page.context().cookies()).filter((cookie) => cookie.name === 'basket');
  expect(emptied.length === 1 && emptied[0].value === 'b', 'basket cookie after the order ' + JSON.stringify(emptied));

  const mail = (await waitForMail(before + 1)).filter((text) => text.includes('Subject: Order from Ada Lovelace'));
  expect(mail.length === 1, 'orders mailed: ' + mail.length);
  const end = mail[0].search(/\r?\n\r?\n/);
  expect(end > 0, 'the order has no header block');
  const head = mail[0].slice(0, end);
  const body = mail[0].slice(end);
  expect(/^Delivered-To: orders@example\.org$/m.test(head), 'order mailed to ' + head);
  expect(/^To: .*<orders@example\.org>$/m.test(head), 'order addressed to ' + head);
  expect(/^1 x Honey jar at 6\.25\r?$/m.test(body) && /^1 x Tea, green at 4\.50\r?$/m.test(body),
    'the two items are not in the order: ' + body);
  expect(/^Customer: Ada Lovelace\r?$/m.test(body) && /^Total: 10\.75\r?$/m.test(body), 'order body ' + body);
  expect(failed.length === 0, 'failed answers: ' + failed.join('; '));
  const scriptErrors = page.scriptErrors.filter((e) => !e.startsWith('Failed to load resource'));
  expect(scriptErrors.length === 0, 'script errors: ' + scriptErrors.join('; '));
});

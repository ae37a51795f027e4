// The script snippets, run for real: each page is loaded in headless Chromium
// from both programs, used as a visitor would, and must report no script error.
'use strict';
const { openPage, run, expect } = require('./browser');

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function load(browser, base, program, rules, { fakeTimers = false } = {}) {
  const page = await openPage(browser);
  // With the page's timers under the test's control, a delay of the page's own
  // runs only when the test moves the clock on, however slow the machine is.
  if (fakeTimers) await page.clock.install();
  // The site has no icon; its 404 would count as an error of the page.
  await page.route('**/favicon.ico', (route) => route.fulfill({ status: 204 }));
  await page.goto(`${base}/cgi-bin/${program}?prog_name=${rules}`);
  return page;
}

function noErrors(page, what) {
  expect(page.scriptErrors.length === 0, `${what}: script errors ${JSON.stringify(page.scriptErrors)}`);
}

// Each button shows its own message in an alert.
async function popUp2(browser, base, program) {
  const page = await load(browser, base, program, 'popup2.clp');
  const messages = [];
  page.on('dialog', async (dialog) => {
    messages.push(`${dialog.type()}:${dialog.message()}`);
    await dialog.accept();
  });
  const buttons = page.locator('input[type=button]');
  expect((await buttons.count()) === 2, 'PopUp2 buttons');
  await buttons.nth(1).click();
  await buttons.nth(0).click();
  expect(JSON.stringify(messages) === JSON.stringify(['alert:Second message', 'alert:First message']),
         'PopUp2 alerts ' + JSON.stringify(messages));
  noErrors(page, 'PopUp2');
  await page.close();
}

// Moving the mouse over a target opens its help window; the short delay closes it.
async function bubbleHelp(browser, base, program) {
  const page = await load(browser, base, program, 'bubblehelp.clp', { fakeTimers: true });
  const opened = page.waitForEvent('popup');
  await page.hover('text=Second target');
  const help = await opened;
  await help.waitForLoadState();
  const heading = await help.textContent('h4');
  expect(heading === 'Second help', 'BubbleHelp window shows ' + JSON.stringify(heading));
  expect(!help.isClosed(), 'BubbleHelp window closed before its delay');
  const closed = help.waitForEvent('close', { timeout: 5000 });
  await page.clock.runFor(600);
  await closed;
  const first = page.waitForEvent('popup');
  await page.mouse.move(0, 0);
  await page.hover('text=First target');
  const firstHelp = await first;
  expect((await firstHelp.textContent('h4')) === 'First help', 'first BubbleHelp window');
  noErrors(page, 'BubbleHelp');
  await page.close();
}

// The scroller runs: the status text moves from step to step, each text the
// message after leading blanks or the message's tail after one blank.
async function marquee(browser, base, program) {
  const page = await load(browser, base, program, 'marquee.clp');
  const seen = new Set();
  for (let i = 0; i < 12; i++) {
    seen.add(await page.evaluate(() => window.status));
    await sleep(60);
  }
  noErrors(page, 'Marquee and StatusBar');
  const texts = [...seen];
  expect(texts.length > 2, 'Marquee status texts ' + JSON.stringify(texts));
  const message = 'Hello you';
  const shown = (t) => t === '' || /^ +Hello you$/.test(t) || (t[0] === ' ' && message.endsWith(t.slice(1)));
  expect(texts.every(shown), 'Marquee texts ' + JSON.stringify(texts));
  expect(await page.evaluate(() => self.defaultStatus === 'Welcome'), 'StatusBar text');
  await page.close();
}

// The buttons call the script functions with the arguments given.
async function buttons(browser, base, program) {
  const page = await load(browser, base, program, 'buttons.clp');
  await page.click('input[name=Button1]');
  expect((await page.textContent('#out')) === 'left/right', 'ButtonClick with arguments');
  await page.click('input[name=Button3]');
  expect((await page.textContent('#out')) === 'cleared', 'ButtonClick without arguments');
  noErrors(page, 'JSFunction and ButtonClick');
  await page.close();
}

run(async (browser, base) => {
  for (const program of ['kestrelon', 'kestrelon3']) {
    for (const test of [popUp2, bubbleHelp, marquee, buttons]) await test(browser, base, program);
  }
});

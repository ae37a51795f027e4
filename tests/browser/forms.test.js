// The forms examples, used in a real browser: the survey posts back to its own
// rule file and answers from the posted fields; the carried-facts form brings the
// facts of its second page back to the rules with the third request.
'use strict';
const { openPage, run, expect } = require('./browser');

async function submit(page) {
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
}

// The lines of the page as the browser renders them.
async function lines(page) {
  return (await page.innerText('body')).split('\n').map((line) => line.trim()).filter(Boolean);
}

run(async (browser, base) => {
  const page = await openPage(browser);
  // Every resource the pages ask for must be there; the browser's own favicon
  // look-up is not one of them (it reaches the console only).
  const missing = [];
  page.on('response', (response) => {
    if (response.status() >= 400) missing.push(response.status() + ' ' + response.url());
  });

  await page.goto(base + '/');
  await Promise.all([page.waitForNavigation(), page.click('text=A short survey')]);
  expect((await page.title()) === 'Kestrelon survey', 'survey form title was ' + (await page.title()));
  await page.fill('input[name=visitor]', 'Ada <b>&</b>');
  await page.check('input[name=newsletter]');
  await page.selectOption('select[name=colour]', 'green');
  await submit(page);
  const answer = await lines(page);
  console.log('survey answer: ' + JSON.stringify(answer));
  expect((await page.title()) === 'Thank you', 'survey answer title was ' + (await page.title()));
  expect(answer.includes('Thank you, Ada <b>&</b>.'), 'the answer does not greet the visitor by the posted name');
  expect(answer.includes('You will get the newsletter.'), 'the answer did not see the ticked box');
  expect(answer.includes('Your favourite colour is green.'), 'the answer did not see the chosen colour');
  expect((await page.$$('b')).length === 0, 'the posted name reached the page as markup');

  await page.goto(base + '/');
  await Promise.all([page.waitForNavigation(), page.click('text=Carried facts')]);
  await page.fill('input[name=name]', 'Grace');
  await submit(page);
  const carried = await page.$$eval('input[type=hidden]', (inputs) => inputs.map((i) => i.name + '=' + i.value));
  console.log('hidden fields of step 2: ' + carried.length + ', among them ' +
              JSON.stringify(carried.filter((f) => /^(prog_name|name|SUBMIT|REQUEST_METHOD)=/.test(f))));
  expect(carried.includes('name="Grace" QRXHF'), 'the second page does not carry the name');
  expect(!carried.some((f) => f.startsWith('prog_name=') && f !== 'prog_name=carry.clp'),
         'the dump carries a second prog_name');
  expect(await page.isChecked('input[name=colour][value=blue]'), 'the default colour is not pre-set');
  await page.check('input[name=colour][value=green]');
  await submit(page);
  const done = await lines(page);
  console.log('carried answer: ' + JSON.stringify(done));
  expect(done.includes('Grace likes green.'), 'the third page did not use the carried name');
  expect(missing.length === 0, 'missing resources: ' + missing.join(', '));
  const scriptErrors = page.scriptErrors.filter((e) => !e.startsWith('Failed to load resource'));
  expect(scriptErrors.length === 0, 'script errors: ' + scriptErrors.join('; '));
});

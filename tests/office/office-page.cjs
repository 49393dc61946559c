// Drives the office page in headless Chromium (playwright-core, the system's chromium) while
// OfficePageTest's consoles publish, and checks what the page's DOM shows. Exits 0 when every
// check held; prints the first that did not.
//   OFFICE_URL  the page, served by the broker    CHROMIUM     the browser
//   KILL_PID    the console of post "west"         PROFILE_DIR  a fresh profile folder
//   MARKUP_NAME east's module 1 name                SHOTS_DIR    where to keep screenshots, if set
"use strict";
const { chromium } = require("playwright-core");

const env = process.env;
const step = (text) => console.log("office page: " + text);
const card = (post) => `article.post[data-post="${post}"]`;

async function main() {
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  // playwright-core passes --no-sandbox itself (its chromiumSandbox is off by default).
  const browser = await chromium.launchPersistentContext(env.PROFILE_DIR, {
    executablePath: env.CHROMIUM,
    args,
    headless: true,
    viewport: { width: 1920, height: 1080 },
  });
  try {
    await run(browser);
  } catch (e) {
    // What the wall showed, for the report.
    if (page) console.log("office page: the wall: " + (await page.evaluate(() => document.body.innerText).catch((x) => String(x))));
    throw e;
  } finally {
    await browser.close();
  }
}

async function shot(page, name) {
  if (!env.SHOTS_DIR) return;
  await page.screenshot({ path: `${env.SHOTS_DIR}/${name}.png` });
  step(`kept ${name}.png`);
}

let page = null;

async function run(context) {
  page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // What the page asks of the desktop and the speakers, recorded.
  await page.addInitScript(() => {
    window.__notes = [];
    window.__tones = 0;
    window.Notification = class {
      static permission = "granted";
      constructor(title) {
        window.__notes.push(title);
      }
    };
    const create = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function () {
      window.__tones++;
      return create.call(this);
    };
  });
  await page.goto(env.OFFICE_URL);
  await page.click("#sound");
  await page.click("#notify");
  const tonesAtSwitch = await page.evaluate(() => window.__tones);

  step("both posts online");
  for (const post of ["east", "west"])
    await page.waitForSelector(`${card(post)}[data-state="ONLINE"], ${card(post)}[data-state="ALARM"]`, {
      timeout: 45000,
    });
  await page.waitForSelector(`${card("west")} .health-line:text-matches("^Link: [0-9.]+ cycles/s")`, { timeout: 20000 });
  const broker = await page.textContent("#broker");
  if (broker !== "broker reached") throw new Error(`the header says "${broker}"`);

  step("the event opens, with east's module name as text");
  const openRow = `${card("east")} table.open-events tbody tr.open`;
  await page.waitForSelector(openRow, { timeout: 45000 });
  const cells = await page.$$eval(`${openRow} td`, (tds) => tds.map((td) => td.textContent));
  const expected = "1 " + env.MARKUP_NAME;
  if (cells[0] !== expected) throw new Error(`module cell "${cells[0]}", not "${expected}"`);
  if (cells[1] !== "DC") throw new Error(`kind "${cells[1]}", not DC`);
  if (!/^\d+\.\d dB$/.test(cells[2])) throw new Error(`level "${cells[2]}"`);
  const injected = await page.evaluate(() => document.querySelectorAll("#inj, img, main i").length);
  if (injected !== 0) throw new Error("markup from a module name became elements");
  if ((await page.getAttribute(card("east"), "data-state")) !== "ALARM") throw new Error("east is not in alarm");
  const alerts = await page.getAttribute("#alert", "data-count");
  const asked = await page.evaluate(() => ({ notes: window.__notes, tones: window.__tones }));
  if (env.MORE_POSTS === "0" && (asked.notes.length !== 1 || asked.notes[0] !== "Alarm at east"))
    throw new Error(`notifications: ${JSON.stringify(asked.notes)}`);
  if (asked.tones <= tonesAtSwitch) throw new Error("no alarm sound");
  if (env.MORE_POSTS === "0" && alerts !== "1") throw new Error(`the page raised ${alerts} alarm alerts for one event`);
  if (env.MORE_POSTS !== "0") await page.waitForTimeout(2500); // the other posts' events, for the picture
  await page.setViewportSize({ width: 1366, height: 768 });
  await shot(page, "office-laptop");
  await page.setViewportSize({ width: 1920, height: 1080 });

  step("the event closes");
  const closedRow = `${card("east")} table.closed-events tbody tr.closed`;
  await page.waitForSelector(closedRow, { timeout: 45000 });
  if ((await page.$$(openRow)).length !== 0) throw new Error("the closed event is still open");
  const duration = await page.textContent(`${closedRow} td:last-child`);
  if (!/^00:00:[01]\d$/.test(duration)) throw new Error(`closed duration "${duration}"`);

  step("a page opened now learns the event from the broker's retained list");
  const late = await context.newPage();
  await late.goto(env.OFFICE_URL + "#post=east");
  await late.waitForSelector(`.lane[data-module="1"] .bar`, { timeout: 15000 });
  const lane = await late.textContent(`.lane[data-module="1"] .module`);
  if (lane !== expected) throw new Error(`timeline lane "${lane}"`);
  const listed = await late.$$eval(".all-events tbody tr", (trs) => trs.length);
  if (listed !== 1) throw new Error(`the post page lists ${listed} events, not 1`);
  if ((await late.getAttribute("#alert", "data-count")) !== "0")
    throw new Error("a retained event raised an alarm alert");
  if (env.MORE_POSTS === "0") await shot(late, "office-post");
  else {
    await late.goto(env.OFFICE_URL + "#post=north");
    await late.waitForSelector(`.lane[data-module="2"] .bar`, { timeout: 15000 });
    await shot(late, "office-post");
  }
  await late.close();

  step("west's console is killed: its last will makes it offline, and first");
  process.kill(Number(env.KILL_PID), "SIGKILL");
  await page.waitForSelector(`${card("west")}[data-state="OFFLINE"]`, { timeout: 30000 });
  const order = await page.$$eval("article.post", (a) => a.map((e) => e.dataset.post));
  if (order[0] !== "west") throw new Error(`the wall's order is ${order.join(", ")}`);
  await shot(page, "office-wall");

  if (errors.length) throw new Error("the page threw: " + errors.join("; "));
  const ignored = await page.textContent("#foot");
  if (/not understood/.test(ignored)) throw new Error(ignored);
  step("all checks held");
}

main().catch(async (e) => {
  console.log("office page: FAILED: " + (e && e.message ? e.message : e));
  process.exit(1);
});

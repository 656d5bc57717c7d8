// The phone page in headless Chromium against the real telemetry server on 127.0.0.1:
// values appear and follow the record, the view switch works and is remembered, the history
// grows and downloads as CSV, and "PC not answering" shows while the server is away.
//   node phone_page.test.mjs <phone_page_server> <folder of mobile_web_app.html> [screenshot folder]

import { spawn } from "node:child_process";
import { once } from "node:events";
import { readFile } from "node:fs/promises";
import { createInterface } from "node:readline";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";

const [serverExe, pageFolder, shotFolder = "/tmp"] = process.argv.slice(2);
const LAUNCH_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// The server under test, driven line by line.
const server = spawn(serverExe, [pageFolder], { stdio: ["pipe", "pipe", "inherit"] });
const lines = createInterface({ input: server.stdout })[Symbol.asyncIterator]();
async function command(text) {
  server.stdin.write(text + "\n");
  const reply = await lines.next();
  assert.ok(reply.value && reply.value.startsWith("ok "), `server answered ${reply.value} to ${text}`);
  return reply.value;
}
const port = Number((await lines.next()).value);
assert.ok(port > 0, "server port");
const base = `http://127.0.0.1:${port}`;

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM, headless: true,
  args: LAUNCH_FLAGS, timeout: 60000 });
let failed = false;
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
    hasTouch: true, deviceScaleFactor: 2, acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  const outside = [];
  page.on("request", (r) => { if (!r.url().startsWith(base) && !r.url().startsWith("blob:")) outside.push(r.url()); });
  const text = (sel) => page.locator(sel).first().innerText();
  const waitText = (sel, expected) => page.waitForFunction(([s, e]) => {
    const el = document.querySelector(s); return el && el.textContent.trim() === e; }, [sel, expected]);

  // Values appear, and change with the record.
  await command("update 10");
  await page.goto(base + "/");
  await waitText('[data-field="pcie_link"]', "Gen 10 @ x16");
  assert.equal(await text("#card-cpu [data-big-value]"), "10.0");
  assert.equal(await text('#card-cpu [data-field="cpu_power_w"]'), "24.0");   // 18 + 10% of 60
  assert.equal(await text('#card-cpu [data-field="cpu_temp_c"]'), "47.5");    // 44 + 10% of 35
  assert.equal(await text('#card-ram [data-field="ram_total_gb"]'), "10.00");
  assert.equal(await text('#card-vram [data-field="gpu_vram_total_mb"]'), "16,384");
  assert.equal(await text("#card-fps [data-big-value]"), "75");               // 60 + 1.5 x 10
  assert.equal(await text("#card-latency [data-big-value]"), "5.0");
  assert.equal(await text("#card-fps .est"), "estimate");
  assert.equal(await text("#card-latency .est"), "estimate");
  assert.match(await text("#updated"), /^PC time \d\d:\d\d:\d\d$/);
  assert.equal(await text("#status"), "● Live");

  await command("update 20");
  await waitText("#card-gpu [data-big-value]", "20.0");
  assert.equal(await text('#card-ram [data-field="ram_used_gb"]'), "20.00");
  assert.equal(await text("#card-commit [data-big-value]"), "20.0");
  await page.screenshot({ path: `${shotFolder}/velmora_phone_portrait.png`, fullPage: true });

  // The view switch, remembered across a reload.
  assert.ok(await page.locator("#card-cpu .gauge").isVisible());
  assert.ok(await page.locator("#card-cpu .big").isVisible());
  await page.click("#view-numbers");
  assert.equal(await page.locator("#card-cpu .gauge").isVisible(), false);
  assert.ok(await page.locator("#card-cpu .big").isVisible());
  await page.click("#view-gauges");
  assert.ok(await page.locator("#card-cpu .gauge").isVisible());
  assert.equal(await page.locator("#card-cpu .big").isVisible(), false);
  const samplesBefore = parseInt(await text("#history-count"), 10);
  await page.reload();
  await waitText('[data-field="pcie_link"]', "Gen 20 @ x16");
  assert.equal(await page.locator("#view-gauges").getAttribute("aria-pressed"), "true");
  assert.equal(await page.locator("#card-cpu .big").isVisible(), false);

  // The history survives the reload and grows.
  await page.waitForFunction((n) => parseInt(document.getElementById("history-count").textContent, 10) >= n + 2,
    samplesBefore);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#csv")]);
  assert.match(download.suggestedFilename(), /^tidewell_history_\d{8}_\d{6}\.csv$/);
  const csv = (await readFile(await download.path(), "utf8")).trim().split("\n");
  assert.equal(csv[0], "phone_time,timestamp,cpu_pct,cpu_power_w,cpu_temp_c,ram_pct,ram_used_gb,ram_total_gb," +
    "gpu_pct,gpu_power_w,gpu_temp_c,gpu_vram_used_mb,gpu_vram_total_mb,fps,input_latency_ms,commit_pct,pcie_link");
  assert.ok(csv.length >= samplesBefore + 3, `csv has ${csv.length} lines`);
  assert.match(csv[csv.length - 1], /,20,.*,Gen 20 @ x16$/);

  // The PC goes away, and comes back.
  await command("stop");
  await page.waitForSelector("body.offline");
  assert.ok(await page.locator("#offline-banner").isVisible());
  assert.match(await text("#offline-banner"), /PC not answering/);
  assert.equal(await text("#status"), "PC not answering");
  await page.screenshot({ path: `${shotFolder}/velmora_phone_offline.png` });
  await command("start");
  await command("update 30");
  await page.waitForSelector("body:not(.offline)");
  await waitText("#card-cpu [data-gauge-value]", "30.0");

  // Landscape: the cards go four to a row.
  await page.click("#view-both");
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForTimeout(300);
  const tops = await page.$$eval(".card", (cards) => cards.slice(0, 4).map((c) => c.getBoundingClientRect().top));
  assert.ok(tops.every((t) => t === tops[0]), `first four cards in one row: ${tops}`);
  await page.screenshot({ path: `${shotFolder}/velmora_phone_landscape.png`, fullPage: true });

  assert.deepEqual(outside, [], "the page asks nothing of any other address");
  console.log("phone page: all checks passed");
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.stdin.end("quit\n");
  await Promise.race([once(server, "exit"), new Promise((r) => setTimeout(r, 3000))]);
  server.kill();
}
process.exit(failed ? 1 : 0);

// Debian's chromium-headless-shell through puppeteer-core, started as the browser tests and the
// bench start it: a new empty profile (removed when the browser is closed), no background
// traffic.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

export const kBrowser = '/usr/bin/chromium-headless-shell';

export async function launch(extra = [], executablePath = kBrowser) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fennrake-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--force-color-profile=srgb',
                '--hide-scrollbars', ...extra];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({executablePath, headless: 'shell', userDataDir: profile, args});
  // The browser may still be writing it as it goes.
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
  };
  return browser;
}

// Resolves once the page has shown the program's first complete frame; its time from the
// navigation's start, in milliseconds.
export async function firstFrame(page, timeout = 15000) {
  await page.waitForFunction(() => performance.getEntriesByName('fennrake-first-frame').length > 0, {timeout});
  return page.evaluate(() => performance.getEntriesByName('fennrake-first-frame')[0].startTime);
}

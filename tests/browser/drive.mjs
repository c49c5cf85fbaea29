// Drives Debian's chromium-headless-shell through the page's cases: a control case of a plain
// button and picture first, then the window's pixels, input, accessibility tree, title and icon
// for each answer the server gives for the marker file, the error box and its answers, reloads,
// a device scale of 2 and a page opened from file:. Prints PASS/FAIL lines and a summary.
//
//   node drive.mjs --web DIR --expected PPM --shots DIR
//                  --pango "WIDTH HEIGHT INK_LEFT INK_TOP INK_WIDTH INK_HEIGHT" [--browser PATH]
//
// --pango: the caption as Pango lays it out in the button's font (pango_text.py). The window's
// measures and names: its layout, tests/window_layout.json.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {kBrowser, launch} from './browser.mjs';
import {differing, hex, pixel, readPng, readPpm, writePng} from './pictures.mjs';
import {kMarkerName, serve} from './server.mjs';

const options = {browser: kBrowser};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
const layout = JSON.parse(fs.readFileSync(new URL('../window_layout.json', import.meta.url)));
const itemOf = id => layout.items.find(item => item.id === id);
const kClient = layout.client, kPicture = itemOf('picture').scaled, kButton = itemOf('button');
const button = {
  left: kButton.bounds.x, top: kButton.bounds.y, width: kButton.bounds.width, height: kButton.bounds.height,
  right: kButton.bounds.x + kButton.bounds.width, bottom: kButton.bounds.y + kButton.bounds.height,
};
const kTitle = layout.title;
// The items as readers get them, topmost first, with their roles' names there, each as far as
// the client shows it.
const kRoles = {'image': 'image', 'push button': 'button'};
const kReaderItems = layout.items.slice().reverse().map(({role, name, bounds: b}) => ({
  role: kRoles[role], name,
  rect: {x: b.x, y: b.y, width: Math.min(b.width, kClient.width - b.x), height: Math.min(b.height, kClient.height - b.y)},
}));
const expected = readPpm(fs.readFileSync(options.expected));
const web = path.resolve(options.web);
fs.mkdirSync(options.shots, {recursive: true});

let passed = 0, failed = 0;
function check(name, problem) {
  if (problem) {
    console.log(`FAIL ${name}: ${problem}`);
    failed++;
  } else {
    console.log(`PASS ${name}`);
    passed++;
  }
}

// ---- The browser and its pages

const temporary = [];  // folders to remove at the end
// A page of its own browsing context (no cache, no storage shared with the others), with what
// it logs as errors: {text, url}, url the resource the browser reports on, if any.
async function open(browser, url, scale = 1) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('console', message => {
    if (message.type() === 'error') errors.push({text: message.text(), url: message.location()?.url || ''});
  });
  page.on('pageerror', error => errors.push({text: 'uncaught: ' + error.message, url: ''}));
  await page.setViewport({width: 800, height: 700, deviceScaleFactor: scale});
  await page.goto(url, {waitUntil: 'load'});
  await started(page);
  return {page, errors, context};
}

// Until the program shows its window, its box, or that it has ended.
async function started(page) {
  await page.waitForFunction(() => performance.getEntriesByName('fennrake-first-frame').length > 0 ||
                                   document.querySelector('dialog[open]') ||
                                   !document.getElementById('fennrake-ended').hidden,
                             {timeout: 15000});
  await settled(page);
}

// Two frames on: what input asked to be drawn has been.
function settled(page) {
  return page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
}

function otherErrors(errors) {
  return errors.filter(e => !e.url.endsWith('/' + kMarkerName));
}
function markerErrors(errors) {
  return errors.filter(e => e.url.endsWith('/' + kMarkerName));
}
function describeErrors(errors) {
  return errors.map(e => `"${e.text}"${e.url ? ' (' + e.url + ')' : ''}`).join(', ');
}

async function windowBox(page) {
  return page.$eval('.fennrake-window', element => {
    const r = element.getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  });
}

async function shot(page, name, clip = null) {
  const bytes = Buffer.from(await page.screenshot({type: 'png', clip: clip ?? await windowBox(page)}));
  fs.writeFileSync(path.join(options.shots, name + '.png'), bytes);
  return readPng(bytes);
}

async function state(page) {
  return page.evaluate(() => {
    const dialog = document.querySelector('dialog[open]');
    const ended = document.getElementById('fennrake-ended');
    return {
      title: document.title,
      windows: document.querySelectorAll('.fennrake-window').length,
      shown: document.querySelectorAll('.fennrake-window:not([hidden])').length,
      dialog: dialog && {
        role: dialog.getAttribute('role'), modal: dialog.matches(':modal'),
        title: dialog.querySelector('h1').textContent,
        text: dialog.querySelector('#fennrake-box-text').textContent,
        buttons: [...dialog.querySelectorAll('button')].map(b => b.textContent),
        focused: document.activeElement?.textContent,
      },
      ended: !ended.hidden && {text: ended.textContent, code: ended.getAttribute('data-exit-code')},
      focus: document.activeElement === document.body ? 'body' : document.activeElement?.outerHTML.slice(0, 60),
      formColour: (() => {
        const probe = document.createElement('span');
        probe.style.color = 'ButtonFace';
        document.body.append(probe);
        const rgb = getComputedStyle(probe).color.match(/\d+/g).map(Number);
        probe.remove();
        return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
      })(),
      icons: [...document.querySelectorAll('link[rel~="icon"]')].map(l => `${l.sizes} ${l.href.slice(0, 22)}`),
    };
  });
}

// ---- The accessibility tree, as Chromium gives it to assistive technology

async function accessibilityTree(page) {
  const cdp = await page.createCDPSession();
  const {nodes} = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map(n => [n.nodeId, n]));
  const children = n => (n.childIds || []).flatMap(id => {
    const c = byId.get(id);
    return !c ? [] : c.ignored ? children(c) : [c];
  });
  const bounds = async n => {
    const {model} = await cdp.send('DOM.getBoxModel', {backendNodeId: n.backendDOMNodeId});
    const [x0, y0, x1, , , y2] = model.border;
    return {x: x0, y: y0, width: x1 - x0, height: y2 - y0};
  };
  const value = (n, field) => n[field]?.value ?? '';
  const property = (n, name) => n.properties?.find(p => p.name === name)?.value.value;
  const shown = nodes.filter(n => !n.ignored);
  return {nodes: shown, children, bounds, value, property, close: () => cdp.detach()};
}

// ---- The cases

const server = await serve(web);
const browser = await launch([], options.browser);
let page, errors, context;
const sameRect = (a, b) => ['x', 'y', 'width', 'height'].every(k => Math.abs(a[k] - b[k]) < 0.01);
const rectText = r => `${r.x},${r.y} ${r.width}x${r.height}`;
let controlLooks = null;  // the real button's face and frame colours: normal and pressed

// The control case: a plain page with a real button and picture, to show that the browser, the
// screenshots, the input and the accessibility tree work here; its button's faces are the looks
// the window's button copies.
{
  const control = fs.mkdtempSync(path.join(os.tmpdir(), 'fennrake-control-'));
  temporary.push(control);
  const swatch = {width: 40, height: 30, rgba: new Uint8Array(40 * 30 * 4).fill(0)};
  for (let i = 0; i < 40 * 30; i++) swatch.rgba.set([0x33, 0x66, 0x99, 255], i * 4);
  fs.writeFileSync(path.join(control, 'swatch.png'), writePng(swatch));
  fs.writeFileSync(path.join(control, 'index.html'), `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<title>Control</title><link rel="icon" href="data:,"></head><body style="margin:40px">
<button id="b" style="width:160px;height:40px">Press me</button>
<img id="i" src="swatch.png" alt="A blue swatch" width="40" height="30" style="margin-left:20px">
<script>let clicks = 0; b.onclick = () => { clicks++; };</script></body></html>`);
  const controlServer = await serve(control);
  ({page, errors, context} = await (async () => {
    const c = await browser.createBrowserContext();
    const p = await c.newPage();
    const e = [];
    p.on('console', m => { if (m.type() === 'error') e.push({text: m.text(), url: m.location()?.url || ''}); });
    await p.setViewport({width: 800, height: 700, deviceScaleFactor: 1});
    await p.goto(controlServer.url, {waitUntil: 'load'});
    return {page: p, errors: e, context: c};
  })());
  const boxOf = id => page.$eval(id, e => { const r = e.getBoundingClientRect(); return {x: r.left, y: r.top, width: r.width, height: r.height}; });
  const b = await boxOf('#b'), img = await boxOf('#i');
  const picture = await shot(page, 'control-swatch', img);
  check('control: the screenshot shows the picture\'s pixels',
        differing(picture, swatch) === 0 ? '' : `${differing(picture, swatch)} pixels differ`);
  const faceAt = async name => {
    const s = await shot(page, 'control-button-' + name, b);
    return {face: pixel(s, s.width - 6, 6), border: pixel(s, s.width >> 1, 0)};
  };
  // The headless shell does not light a button under the pointer (it reports no hover), so
  // only the normal and the pressed looks can be held to the real button.
  const looks = {normal: await faceAt('normal')};
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
  await page.mouse.down();
  await settled(page);
  looks.pressed = await faceAt('pressed');
  await page.mouse.up();
  await page.mouse.move(5, 5);
  const clicks = await page.evaluate(() => clicks);
  check('control: a click reaches the page and the button takes the focus',
        clicks === 1 && await page.evaluate(() => document.activeElement.id) === 'b' ? '' : `${clicks} clicks`);
  const tree = await accessibilityTree(page);
  const real = tree.nodes.find(n => tree.value(n, 'role') === 'button');
  const image = tree.nodes.find(n => tree.value(n, 'role') === 'image');
  check('control: the tree has the button, focusable, and the picture by its text',
        real && tree.value(real, 'name') === 'Press me' && tree.property(real, 'focusable') === true &&
        image && tree.value(image, 'name') === 'A blue swatch' ? '' : 'not as a reader would find them');
  await tree.close();
  check('control: no console error', errors.length ? describeErrors(errors) : '');
  await context.close();
  await controlServer.close();
  controlLooks = looks;
}

// The window, as every answer that leaves the marker file readable or absent shows it.
async function checkWindow(label, scale = 1) {
  const s = await state(page);
  check(`${label}: the page's title is "${kTitle}"`, s.title === kTitle ? '' : `"${s.title}"`);
  check(`${label}: the window, and no box`, s.shown === 1 && !s.dialog && !s.ended ? '' : JSON.stringify(s));
  const box = await windowBox(page);
  check(`${label}: ${kClient.width} x ${kClient.height} CSS pixels`,
        box.width === kClient.width && box.height === kClient.height ? '' : rectText(box));
  const picture = await shot(page, label.replace(/\W+/g, '-'));
  if (scale === 1) checkPicture(label, picture, s.formColour);
  return picture;
}

// The picture region is the expected picture (the button left out); the strips beside and
// below it are the form colour.
function checkPicture(label, picture, formColour) {
  let wrong = 0, first = '';
  for (let y = 0; y < kPicture.height; y++) {
    for (let x = 0; x < kPicture.width; x++) {
      if (x >= button.left && x < button.right && y >= button.top && y < button.bottom) continue;
      if (pixel(picture, x, y) !== pixel(expected, x, y)) {
        if (!wrong++) first = `first at ${x},${y}: ${hex(pixel(picture, x, y))} for ${hex(pixel(expected, x, y))}`;
      }
    }
  }
  check(`${label}: the picture region is the expected picture`, wrong ? `${wrong} pixels differ, ${first}` : '');
  let strip = 0;
  for (let y = 0; y < kClient.height; y++) {
    for (let x = 0; x < kClient.width; x++) {
      if (x < kPicture.width && y < kPicture.height) continue;
      if (pixel(picture, x, y) !== formColour) strip++;
    }
  }
  check(`${label}: the strips beside and below it are the form colour (${hex(formColour)})`,
        strip ? `${strip} pixels are not` : '');
  // Its rounded frame may shade a corner pixel, between the form colour and the frame's.
  const frame = pixel(picture, (button.left + button.right) >> 1, button.top);
  const between = (p, a, b) => [16, 8, 0].every(shift => {
    const [c, lo, hi] = [p, a, b].map(v => (v >> shift) & 255);
    return c >= Math.min(lo, hi) && c <= Math.max(lo, hi);
  });
  const corners = [[button.left, button.top], [button.right - 1, button.top], [button.left, button.bottom - 1],
                   [button.right - 1, button.bottom - 1]].filter(([x, y]) => !between(pixel(picture, x, y), formColour, frame));
  check(`${label}: the button paints its whole rectangle (its corners show the form colour, not the picture)`,
        corners.length ? corners.map(([x, y]) => `${x},${y} ${hex(pixel(picture, x, y))}`).join(' ') : '');
}

// The caption's ink where Pango's metrics put it: the same face, so the same layout, within a
// pixel of rounding. The button centres the glyph, the spacing and the text.
function checkCaption(label, picture) {
  const [width, height, inkLeft, inkTop, inkWidth, inkHeight] = options.pango.split(' ').map(Number);
  const glyphAndSpacing = kButton.glyph.width + kButton.spacing;
  const textLeft = button.left + Math.trunc((button.width - (glyphAndSpacing + width)) / 2) + glyphAndSpacing;
  const textTop = button.top + Math.trunc((button.height - height) / 2);
  const want = {right: textLeft + inkLeft + inkWidth - 1, top: textTop + inkTop, bottom: textTop + inkTop + inkHeight - 1};
  const face = pixel(picture, button.right - 6, button.top + 6);
  const grey = rgb => (((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255)) / 3;
  const got = {right: -1, top: Infinity, bottom: -1};
  for (let y = button.top + 2; y < button.bottom - 2; y++) {
    for (let x = textLeft + 4; x < button.right - 2; x++) {  // the text's, not the glyph's
      if (grey(pixel(picture, x, y)) > grey(face) - 40) continue;
      got.right = Math.max(got.right, x);
      got.top = Math.min(got.top, y);
      got.bottom = Math.max(got.bottom, y);
    }
  }
  const off = Object.keys(want).filter(k => Math.abs(got[k] - want[k]) > 1);
  check(`${label}: the caption's ink lies where Pango's metrics of the face put it`,
        off.map(k => `${k} ${got[k]}, Pango's ${want[k]}`).join('; '));
}

// Readers find the window's region, described by its message, holding the button and then the
// picture, at their places; the canvas is hidden from them; nothing takes the focus.
async function checkReaders(label) {
  const tree = await accessibilityTree(page);
  const region = tree.nodes.find(n => tree.value(n, 'role') === 'region');
  if (!region) {
    check(`${label}: readers find the window's region`, 'no region in the tree');
    await tree.close();
    return;
  }
  check(`${label}: readers find the window's region named "${layout.name}" and described by its message`,
        tree.value(region, 'name') === layout.name && tree.value(region, 'description') === layout.message ? '' :
        `"${tree.value(region, 'name')}", described "${tree.value(region, 'description')}"`);
  const items = tree.children(region);
  const summary = items.map(n => `${tree.value(n, 'role')} "${tree.value(n, 'name')}"`).join(', ');
  check(`${label}: in it the button, then the picture, and nothing else (the canvas hidden)`,
        summary === kReaderItems.map(i => `${i.role} "${i.name}"`).join(', ') ? '' : summary);
  if (items.length === kReaderItems.length) {
    const origin = await windowBox(page);
    const at = async n => {
      const b = await tree.bounds(n);
      return {x: b.x - origin.x, y: b.y - origin.y, width: b.width, height: b.height};
    };
    const places = await Promise.all(items.map(at));
    check(`${label}: the items lie where they are drawn`,
          places.every((p, i) => sameRect(p, kReaderItems[i].rect)) ? '' :
          places.map((p, i) => `${kReaderItems[i].role} ${rectText(p)}`).join(', '));
    check(`${label}: no item can take the focus`,
          items.every(n => !tree.property(n, 'focusable')) ? '' : 'focusable');
  }
  await tree.close();
}

// Hover, press, drag off and back, release and leave: the button's looks, only within it, and
// the window as it was in the end; no focus moves.
async function checkPointer(label, initial) {
  const origin = await windowBox(page);
  const at = (x, y) => page.mouse.move(origin.x + x, origin.y + y);
  const cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  // What the canvas heard, for the message of a look that is wrong.
  let heard = '';
  await page.$eval('.fennrake-window canvas', canvas => {
    window.fennrakeHeard = [];
    for (const type of ['pointerdown', 'pointerup', 'pointermove', 'pointerleave', 'pointercancel',
                        'gotpointercapture', 'lostpointercapture'])
      canvas.addEventListener(type, e => window.fennrakeHeard.push(`${type} ${e.clientX},${e.clientY}`));
  });
  const look = async name => {
    await settled(page);
    heard = (await page.evaluate(() => window.fennrakeHeard.splice(0))).join(', ') || 'nothing';
    return shot(page, `${label}-${name}`.replace(/\W+/g, '-'));
  };
  const checkLook = (name, problem) => check(name, problem && `${problem} (the canvas heard: ${heard})`);
  await at(cx, cy);
  const hot = await look('hot');
  const inButton = picture => differing(picture, initial) - differing(picture, initial, button);
  checkLook(`${label}: the button lights up under the pointer, and only the button`,
            inButton(hot) > 0 && differing(hot, initial, button) === 0 ? '' :
            `${inButton(hot)} pixels changed in it, ${differing(hot, initial, button)} outside`);
  await page.mouse.down();
  const pressed = await look('pressed');
  checkLook(`${label}: pressed while held`,
            differing(pressed, hot) > 0 && differing(pressed, initial, button) === 0 ? '' : 'no change from hot, or outside');
  await at(kClient.width + 40, -30);
  const off = await look('dragged-off');
  checkLook(`${label}: dragged off while held, the button is up again`, differing(off, initial) === 0 ? '' :
            `${differing(off, initial)} pixels differ from the normal look`);
  await at(cx + 20, cy);
  const back = await look('dragged-back');
  checkLook(`${label}: dragged back, pressed again`, differing(back, pressed) === 0 ? '' :
            `${differing(back, pressed)} pixels differ from pressed`);
  await page.mouse.up();
  const released = await look('released');
  const lookOf = picture => ({face: pixel(picture, button.right - 6, button.top + 6),
                              border: pixel(picture, (button.left + button.right) >> 1, button.top)});
  const ours = {normal: lookOf(initial), pressed: lookOf(pressed)};
  const differ = Object.keys(ours).filter(k => ours[k].face !== controlLooks[k].face ||
                                               ours[k].border !== controlLooks[k].border);
  check(`${label}: the button looks like the browser's own, normal and pressed`,
        differ.map(k => `${k}: face ${hex(ours[k].face)} frame ${hex(ours[k].border)}, the browser's ` +
                        `${hex(controlLooks[k].face)} ${hex(controlLooks[k].border)}`).join('; '));
  checkLook(`${label}: released over it, lit again and otherwise as before`,
            differing(released, hot) === 0 ? '' : `${differing(released, hot)} pixels differ from hot`);
  await at(kClient.width + 40, 10);
  const left = await look('left');
  checkLook(`${label}: the pointer gone, the window as it was`, differing(left, initial) === 0 ? '' :
            `${differing(left, initial)} pixels differ`);
  await at(40, 40);
  await page.mouse.down();
  await page.mouse.up();
  await at(kClient.width - 4, kClient.height - 4);
  await page.mouse.down();
  await page.mouse.up();
  await at(kClient.width + 40, 10);
  const clicked = await look('picture-clicked');
  checkLook(`${label}: clicks on the picture and the strip change nothing`, differing(clicked, initial) === 0 ? '' :
            `${differing(clicked, initial)} pixels differ`);
  const pressedByReader = await page.evaluate(() => {
    const element = document.querySelector('.fennrake-items [role="button"]');
    element.click();  // what Chromium does for a reader's press
    return document.activeElement === document.body;
  });
  const afterReader = await look('reader-pressed');
  check(`${label}: a reader's press changes nothing and moves no focus`,
        pressedByReader && differing(afterReader, initial) === 0 ? '' : 'changed');
  const s = await state(page);
  check(`${label}: no click took the focus`, s.focus === 'body' ? '' : s.focus);
}

function checkErrors(label, expectedMarkerErrors) {
  const others = otherErrors(errors), marker = markerErrors(errors);
  check(`${label}: no console error${expectedMarkerErrors ? ` but the marker's ${expectedMarkerErrors}` : ''}`,
        others.length || marker.length !== (expectedMarkerErrors ? 1 : 0) ||
        (expectedMarkerErrors && !marker[0].text.includes(expectedMarkerErrors)) ? describeErrors(errors) : '');
}

// ---- No marker file (404): the whole window

server.marker = {status: 404};
({page, errors, context} = await open(browser, server.url));
const initial = await checkWindow('absent (404)');
checkCaption('absent (404)', initial);
await checkReaders('absent (404)');
await checkPointer('absent (404)', initial);
{
  const s = await state(page);
  check('absent (404): the page\'s icon is the window\'s, at 16 and 32 pixels',
        s.icons.join(' | ') === '16x16 data:image/png;base64, | 32x32 data:image/png;base64,' ? '' : s.icons.join(' | '));
}
checkErrors('absent (404)', '404');
errors.length = 0;
await page.reload({waitUntil: 'load'});
await started(page);
{
  const again = await shot(page, 'absent-reloaded');
  const s = await state(page);
  check('absent (404): a reload starts again cleanly', s.shown === 1 && !s.dialog && differing(again, initial) === 0 ?
        '' : JSON.stringify(s));
}
checkErrors('absent (404), reloaded', '404');
errors.length = 0;
await page.goto('about:blank');
await page.goBack({waitUntil: 'load'});
await started(page);
{
  const back = await shot(page, 'absent-back');
  const s = await state(page);
  check('absent (404): left and come back to, it starts again', s.shown === 1 && !s.ended &&
        differing(back, initial) === 0 ? '' : JSON.stringify(s));
}
await context.close();

// ---- The other answers for a file that is there or not

const randomBytes = Buffer.alloc(4096);
for (let i = 0, x = 12345; i < randomBytes.length; i++) randomBytes[i] = (x = (x * 1103515245 + 12345) >>> 0) >>> 24;
for (const [label, marker, logged] of [
  ['gone (410)', {status: 410}, '410'],
  ['empty (200)', {status: 200, body: ''}, ''],
  ['INI text (200)', {status: 200, body: '[Prank]\nEnabled=1\n'}, ''],
  ['random bytes (200)', {status: 200, body: randomBytes}, ''],
  ['no content (204)', {status: 204}, ''],
]) {
  server.marker = marker;
  ({page, errors, context} = await open(browser, server.url));
  const picture = await checkWindow(label);
  check(`${label}: the same pixels as with no file`, differing(picture, initial) === 0 ? '' :
        `${differing(picture, initial)} differ`);
  checkErrors(label, logged);
  await context.close();
}

// ---- A file that is there but cannot be read: the box before the window

const boxText = reason => `Cannot read the file "${kMarkerName}": ${reason}.\n\n` +
    'Press OK to ignore and risk data corruption.\nPress Cancel to kill the program.';

async function checkBox(label, reason) {
  const s = await state(page);
  const d = s.dialog;
  check(`${label}: a modal alert dialog titled "${kTitle}" with the reason, OK and Cancel`,
        d && d.role === 'alertdialog' && d.modal && d.title === kTitle && d.text === boxText(reason) &&
        d.buttons.join(',') === 'OK,Cancel' ? '' : JSON.stringify(d));
  check(`${label}: OK has the focus`, d && d.focused === 'OK' ? '' : d && d.focused);
  check(`${label}: nothing of the window is shown behind it`, s.shown === 0 ? '' : `${s.shown} shown`);
  const tree = await accessibilityTree(page);
  const alert = tree.nodes.find(n => tree.value(n, 'role') === 'alertdialog');
  const behind = tree.nodes.filter(n => kReaderItems.some(i => i.name === tree.value(n, 'name')) ||
                                        tree.value(n, 'role') === 'region');
  check(`${label}: readers find the box with its title and message, and nothing of the window`,
        alert && tree.value(alert, 'name') === kTitle && tree.value(alert, 'description') === boxText(reason).replace(/\n+/g, ' ') &&
        !behind.length ? '' :
        `box "${alert && tree.value(alert, 'name')}", "${alert && tree.value(alert, 'description')}"; ${behind.length} of the window`);
  await tree.close();
}

async function checkEnded(label) {
  const s = await state(page);
  check(`${label}: the page says the program has ended, with 0, and shows no window or box`,
        s.ended && /has ended/.test(s.ended.text) && s.ended.code === '0' && !s.windows && !s.dialog ? '' :
        JSON.stringify(s));
}

for (const [label, marker, reason, answer] of [
  ['forbidden (403), OK', {status: 403}, 'HTTP 403 Forbidden', 'OK'],
  ['server error (500), Cancel', {status: 500}, 'HTTP 500 Internal Server Error', 'Cancel'],
  ['forbidden (403), Escape', {status: 403}, 'HTTP 403 Forbidden', 'Escape'],
  ['network error, OK', {drop: true}, 'network error', 'Enter'],
]) {
  server.marker = marker;
  ({page, errors, context} = await open(browser, server.url));
  await checkBox(label, reason);
  if (label === 'forbidden (403), OK') await shot(page, 'box', {x: 0, y: 0, width: 800, height: 700});
  if (answer === 'OK' || answer === 'Cancel') {
    await page.click(`dialog[open] button:nth-of-type(${answer === 'OK' ? 1 : 2})`);
  } else {
    await page.keyboard.press(answer);
  }
  await settled(page);
  if (answer === 'OK' || answer === 'Enter') {
    await page.waitForFunction(() => performance.getEntriesByName('fennrake-first-frame').length > 0, {timeout: 5000});
    await settled(page);
    const picture = await checkWindow(label);
    check(`${label}: the window as with no file`, differing(picture, initial) === 0 ? '' : `${differing(picture, initial)} differ`);
    await checkReaders(label);
  } else {
    await checkEnded(label);
    if (answer === 'Cancel') {
      await shot(page, 'ended', {x: 0, y: 0, width: 800, height: 700});
      errors.length = 0;
      await page.reload({waitUntil: 'load'});
      await started(page);
      await checkBox(`${label}, reloaded`, reason);
    }
  }
  checkErrors(label, marker.drop ? 'ERR_EMPTY_RESPONSE' : String(marker.status));
  await context.close();
}

// ---- Failures of the page itself: an image it cannot make (no offscreen canvas). In the first
// paint, inside the program's entry, it reaches the entry's error box (OK only), and the
// program ends with 1; in a paint after the entry has returned (the window shown once the box
// is answered), the program ends there, and the page says why.

const kNoCanvas = () => {
  globalThis.OffscreenCanvas = function() { throw new Error('no offscreen canvas here'); };
};
server.marker = {status: 404};
{
  const failing = await browser.createBrowserContext();
  page = await failing.newPage();
  errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push({text: m.text(), url: m.location()?.url || ''}); });
  page.on('pageerror', e => errors.push({text: 'uncaught: ' + e.message, url: ''}));
  await page.evaluateOnNewDocument(kNoCanvas);
  await page.setViewport({width: 800, height: 700, deviceScaleFactor: 1});
  await page.goto(server.url, {waitUntil: 'load'});
  await started(page);
  let s = await state(page);
  const reason = `ws::Canvas::MakeImage: the page could not make a ${kPicture.width}x${kPicture.height} image.`;
  check('no image in the first paint: the error box with the reason and OK',
        s.dialog && s.dialog.role === 'alertdialog' && s.dialog.text === reason &&
        s.dialog.buttons.join(',') === 'OK' ? '' : JSON.stringify(s.dialog));
  await page.keyboard.press('Enter');
  await settled(page);
  s = await state(page);
  check('no image in the first paint: after OK the page says the program has ended, with 1, and shows no window',
        s.ended && /has ended/.test(s.ended.text) && s.ended.code === '1' && !s.windows && !s.dialog ? '' : JSON.stringify(s));
  checkErrors('no image in the first paint', '404');
  await failing.close();
}
server.marker = {status: 403};
({page, errors, context} = await open(browser, server.url));
{
  // The window's first paint comes when the box is answered, after the entry has returned.
  await page.evaluate(kNoCanvas);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('fennrake-ended').hidden, {timeout: 5000}).catch(() => {});
  const s = await state(page);
  const reason = `ws::Canvas::MakeImage: the page could not make a ${kPicture.width}x${kPicture.height} image`;
  check('no image in a paint after the entry: the page says the program has ended, and why, and shows no window',
        s.ended && s.ended.text.includes(`has ended. ${reason}`) && s.ended.code === '1' && !s.windows ?
        '' : JSON.stringify(s));
  checkErrors('no image in a paint after the entry', '403');
}
await context.close();

// ---- Twice as dense: the layout at twice the resolution, the picture scaled once, the caption
// drawn at the device's resolution

server.marker = {status: 404};
({page, errors, context} = await open(browser, server.url, 2));
{
  const two = await checkWindow('scale 2', 2);
  const canvas = await page.$eval('.fennrake-window canvas', c => `${c.width}x${c.height}`);
  check('scale 2: the canvas holds the window in device pixels',
        canvas === `${2 * kClient.width}x${2 * kClient.height}` ? '' : canvas);
  let worst = 0, where = '';
  for (let y = 0; y < kClient.height; y++) {
    for (let x = 0; x < kClient.width; x++) {
      if (x >= button.left && x < button.right && y >= button.top && y < button.bottom) continue;
      for (const shift of [16, 8, 0]) {
        let sum = 0;
        for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) sum += (pixel(two, 2 * x + dx, 2 * y + dy) >> shift) & 255;
        const d = Math.abs(sum / 4 - ((pixel(initial, x, y) >> shift) & 255));
        if (d > worst) [worst, where] = [d, `${x},${y}`];
      }
    }
  }
  check('scale 2: outside the button each pixel at scale 1 is the mean of its four at scale 2',
        worst <= 2 ? '' : `differs by ${worst} at ${where}`);
  let ink = 0, same = 0;
  const face = pixel(two, 2 * (button.left + 3 * button.width / 10), 2 * button.top + 8);
  const grey = rgb => (((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255)) / 3;
  for (let y = 2 * button.top + 8; y < 2 * button.bottom - 8; y++) {
    for (let x = 2 * (button.left + 3 * button.width / 10); x < 2 * button.right - 8; x++) {
      if (grey(pixel(two, x, y)) >= grey(face) - 40) continue;
      ink++;
      if (pixel(two, x, y) === pixel(initial, x >> 1, y >> 1)) same++;
    }
  }
  check('scale 2: the caption is drawn at the device\'s resolution, not the scale-1 one doubled',
        ink && same < ink * 0.8 ? '' : `${same} of ${ink} ink pixels are their scale-1 pixel`);
  // The device's scale changing under a running window (another screen, the page zoomed).
  for (const [scale, want, name] of [[1, initial, 'scale 1'], [2, two, 'scale 2']]) {
    await page.setViewport({width: 800, height: 700, deviceScaleFactor: scale});
    await page.waitForFunction((s, width) => document.querySelector('.fennrake-window canvas').width === width * s,
                               {timeout: 5000}, scale, kClient.width).catch(() => {});
    await settled(page);
    const now = await shot(page, `scale-changed-to-${scale}`);
    check(`scale 2: changed to ${scale} while it runs, the window as it is drawn at ${name} from the start`,
          differing(now, want) === 0 ? '' : `${differing(now, want)} pixels differ`);
  }
  checkErrors('scale 2', '404');
}
await context.close();

// ---- The page's size

{
  const sizes = ['fennrake.js', 'fennrake.wasm'].map(name => {
    const bytes = fs.readFileSync(path.join(web, name));
    return {name, raw: bytes.length, gzipped: zlib.gzipSync(bytes, {level: 9}).length};
  });
  const total = sizes.reduce((sum, s) => sum + s.gzipped, 0);
  console.log(`sizes: ${sizes.map(s => `${s.name} ${s.raw} bytes, ${s.gzipped} gzipped`).join('; ')}`);
  check(`fennrake.js and fennrake.wasm together are at most 150 KB gzipped (${(total / 1000).toFixed(1)} KB)`,
        total <= 150000 ? '' : `${total} bytes`);
}

// ---- From file:, where nothing can be fetched: no marker file, whatever lies beside the page.
// A browser reads the program from beside a file: page only when it lets such pages read files;
// otherwise the page says that it could not load it.

{
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'fennrake-file-page-'));
  temporary.push(copy);
  for (const name of fs.readdirSync(web)) fs.copyFileSync(path.join(web, name), path.join(copy, name));
  fs.mkdirSync(path.join(copy, kMarkerName));  // would fail a read, were it read
  ({page, errors, context} = await open(browser, 'file://' + path.join(copy, 'index.html')));
  const s = await state(page);
  check('from file:, where the browser lets the page read no file: the page says it could not load the program',
        s.ended && /could not be loaded.*serve its folder from a web server/.test(s.ended.text) && !s.windows ?
        '' : JSON.stringify(s));
  await context.close();
  await browser.close();
  const local = await launch(['--allow-file-access-from-files'], options.browser);
  ({page, errors, context} = await open(local, 'file://' + path.join(copy, 'index.html')));
  const picture = await checkWindow('from file:');
  check('from file: the same pixels as over HTTP', differing(picture, initial) === 0 ? '' : `${differing(picture, initial)} differ`);
  check('from file: no console error', errors.length ? describeErrors(errors) : '');
  await local.close();
}

await server.close();
for (const dir of temporary) fs.rmSync(dir, {recursive: true, force: true});
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

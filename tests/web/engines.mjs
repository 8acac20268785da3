// The other two browser engines, each in a real window under Xvfb with a sound server that
// plays into nothing: Firefox driven by puppeteer-core over WebDriver BiDi (no geckodriver),
// WebKitGTK's MiniBrowser driven by its WebKitWebDriver through selenium-webdriver. Each
// hands out pages that the shared Game (support.mjs) drives as it drives playwright's:
// evaluate, the console, page errors, touch or mouse, screenshots.
import { spawn } from 'node:child_process';
import { EventEmitter } from 'node:events';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { Builder } from 'selenium-webdriver';

// WebKitGTK's own browser, in the library folder of the machine's architecture.
function miniBrowser() {
  for (const dir of readdirSync('/usr/lib')) {
    const path = join('/usr/lib', dir, 'webkit2gtk-4.1', 'MiniBrowser');
    if (existsSync(path)) return path;
  }
  throw new Error('no MiniBrowser in /usr/lib/*/webkit2gtk-4.1 (Debian package libwebkit2gtk-4.1-0, which webkit2gtk-driver brings)');
}

// A started child that a test owns, in a process group of its own so that what it starts in
// turn (WebKitWebDriver's MiniBrowser) ends with it: stopped by the group's id when the test
// is done, killed outright if it does not end within a few seconds.
function child(command, args, options) {
  const p = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true, ...options });
  let said = '';
  if (p.stderr) p.stderr.on('data', (d) => { said = (said + d).slice(-2000); });
  p.on('error', (e) => { said += `\n${command}: ${e.message}`; });
  p.said = () => said;
  p.stop = () => stopGroup(p);
  return p;
}

function stopGroup(p) {
  return new Promise((stopped) => {
    const signal = (s) => { try { process.kill(-p.pid, s); return true; } catch { return false; /* the group is gone */ } };
    // A signal is delivered in its own time: stopped once none of the group is left, or after
    // 3 s (a process that has ended stays in the group until its parent reaps it).
    const done = () => {
      const until = Date.now() + 3000;
      const look = () => (!signal(0) || Date.now() > until ? stopped() : setTimeout(look, 20));
      look();
    };
    if (p.pid === undefined) { stopped(); return; }
    if (p.exitCode !== null || p.signalCode !== null) { signal('SIGKILL'); done(); return; }
    const late = setTimeout(() => signal('SIGKILL'), 5000);
    p.once('exit', () => { clearTimeout(late); signal('SIGKILL'); done(); });
    signal('SIGTERM');
  });
}

// An X display and a sound server of its own. Firefox starts Web Audio only with a sound
// device (PulseAudio's null sink), and WebKit plays through GStreamer to the same sink. What
// was started is stopped again when a step fails on the way.
export async function desktop() {
  const dir = mkdtempSync(join(tmpdir(), 'partygame-desktop-'));
  const started = [];
  const close = async () => {
    for (const p of started.reverse()) await p.stop();
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    const xvfb = child('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    started.push(xvfb);
    const display = await new Promise((resolve, reject) => {
      xvfb.once('error', reject);
      xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
      xvfb.stdio[3].once('data', (d) => resolve(':' + String(d).trim()));
    });
    const socket = join(dir, 'pulse');
    const pulse = child('pulseaudio', [
      '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--disable-shm',
      '-L', 'module-null-sink', '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    ], { env: { ...process.env, HOME: dir, PULSE_RUNTIME_PATH: dir, XDG_RUNTIME_DIR: dir } });
    started.push(pulse);
    for (let i = 0; i < 100 && !existsSync(socket); i++) await sleep(50);
    if (!existsSync(socket)) throw new Error(`PulseAudio did not start: ${pulse.said()}`);
    const env = { ...process.env, DISPLAY: display, PULSE_SERVER: `unix:${socket}`, XDG_RUNTIME_DIR: dir };
    return { env, close };
  } catch (e) {
    await close();
    throw e;
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Firefox under the desktop. Web Audio is held until a gesture, as a phone holds it (the
// desktop Firefox would let it start at once).
export async function firefox(desk, size) {
  const profile = mkdtempSync(join(tmpdir(), 'partygame-firefox-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: false, env: desk.env,
      userDataDir: profile,
      extraPrefsFirefox: { 'media.autoplay.block-webaudio': true, 'media.autoplay.default': 1 },
    });
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    name: 'firefox',
    touch: true,
    async newPage() {
      const page = await browser.newPage();
      await page.setViewport({ width: size.width, height: size.height });
      return page;
    },
    async close() {
      await browser.close();
      // Firefox may still be writing its profile as it goes.
      rmSync(profile, { recursive: true, force: true, maxRetries: 10 });
    },
  };
}

// A port on the loopback address that nothing listens on, for the WebDriver server.
function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// WebKitGTK's MiniBrowser, one window. WebKitWebDriver offers classic WebDriver, which
// cannot read the console: the page keeps its lines and uncaught errors for it, and the page
// here takes them and hands them on as console and pageerror events each time the Game looks
// (pull).
export async function webkit(desk, size) {
  const port = await freePort();
  const driverProcess = child('WebKitWebDriver', [`--port=${port}`], { env: desk.env });
  let driver;
  // The driver and its browser are ended on every way out: a driver that never answers, or
  // a window that cannot be sized, leaves nothing running.
  const close = async () => {
    if (driver) await driver.quit().catch(() => {});
    await driverProcess.stop();
  };
  try {
    for (let i = 0; ; i++) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
        }).build();
        break;
      } catch (e) {
        if (i > 40 || driverProcess.exitCode !== null) {
          throw new Error(`WebKitWebDriver did not start: ${e.message}; ${driverProcess.said()}`);
        }
        await sleep(250);
      }
    }
    const page = new WebDriverPage(driver);
    await page.setViewport(size);
    return {
      name: 'webkit',
      touch: false,
      async newPage() { return page; },
      close,
    };
  } catch (e) {
    await close();
    throw e;
  }
}

class WebDriverPage extends EventEmitter {
  constructor(driver) {
    super();
    this.driver = driver;
    // WebKitGTK's WebDriver has no touch input: the mouse is the finger.
    this.mouse = { click: (x, y) => this.click(x, y) };
    this.touchscreen = { tap: (x, y) => this.click(x, y) };
  }

  // The window is sized so that its page (the viewport) has the size asked for.
  async setViewport({ width, height }) {
    const win = this.driver.manage().window();
    await win.setRect({ width, height });
    const inner = await this.evaluate(() => [innerWidth, innerHeight]);
    const rect = await win.getRect();
    await win.setRect({ width: rect.width + width - inner[0], height: rect.height + height - inner[1] });
  }

  goto(url) { return this.driver.get(url); }

  // The one window stays for the next test: only its page is left.
  async close() { await this.goto('about:blank'); }

  evaluate(fn, arg) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments)`, arg);
  }

  async click(x, y) {
    await this.driver.actions().move({ x: Math.floor(x), y: Math.floor(y), origin: 'viewport' })
        .press().release().perform();
  }

  async screenshot() {
    return Buffer.from(await this.driver.takeScreenshot(), 'base64');
  }

  async pull() {
    const got = await this.evaluate(() => window.partyPage ? partyPage.takeLines() : { lines: [], errors: [] });
    for (const text of got.lines) this.emit('console', { type: () => 'log', text: () => text });
    for (const message of got.errors) this.emit('pageerror', { message });
  }
}

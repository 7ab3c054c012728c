"""The browser version of the game in Debian's headless Chromium, for
end-to-end tests: a real lantern-scores serving the page, Chromium started
with software WebGL and driven through its DevTools protocol (real key
events, screenshots of the page), each with a folder of its own.

Nothing sleeps for a fixed time: every wait polls for what the test needs to
see until a generous deadline, so a loaded machine makes a test slower,
never wrong. A picture that changes proves that the game ran an update (a
render only replays what the last update drew)."""

import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.request
import zlib

import websocket

# Far beyond what a step takes on a loaded machine: only a hang reaches it.
DEADLINE_S = 120.0
POLL_S = 0.05
# The loading screen's backdrop, (180, 160, 120).
LOADING_BACKDROP = (180, 160, 120)
# The title's slide-in lasts about a second; then it rests until a key.
TITLE_REST_S = 1.0
# A key's first hold; each further try holds it twice as long.
FIRST_HOLD_S = 0.1

# Key name -> (DOM key, DOM code, virtual key code, typed text).
KEYS = {
    'Up': ('ArrowUp', 'ArrowUp', 38, ''),
    'Down': ('ArrowDown', 'ArrowDown', 40, ''),
    'Left': ('ArrowLeft', 'ArrowLeft', 37, ''),
    'Right': ('ArrowRight', 'ArrowRight', 39, ''),
    'Return': ('Enter', 'Enter', 13, '\r'),
    'Escape': ('Escape', 'Escape', 27, ''),
    'space': (' ', 'Space', 32, ' '),
    'z': ('z', 'KeyZ', 90, 'z'),
    'x': ('x', 'KeyX', 88, 'x'),
}


def wait_until(condition, deadline_s=DEADLINE_S, poll_s=POLL_S):
    """Polls condition until it holds (True) or the deadline passes (False)."""
    end = time.monotonic() + deadline_s
    while True:
        if condition():
            return True
        if time.monotonic() >= end:
            return False
        time.sleep(poll_s)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Picture:
    """A screenshot as rows of (r, g, b), top row first."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def at(self, x, y):
        row = self.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]

    def count(self, x, y, w, h, test):
        n = 0
        for yy in range(max(y, 0), min(y + h, self.height)):
            for xx in range(max(x, 0), min(x + w, self.width)):
                if test(*self.at(xx, yy)):
                    n += 1
        return n

    def __eq__(self, other):
        return isinstance(other, Picture) and self.rows == other.rows


def decode_png(data):
    """The pixels of an 8-bit RGB or RGBA PNG (what Chromium writes) as a Picture."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, idat = 8, b''
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], 'big')
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height = int.from_bytes(body[0:4], 'big'), int.from_bytes(body[4:8], 'big')
            depth, colour, interlace = body[8], body[9], body[12]
            assert depth == 8 and colour in (2, 6) and interlace == 0, 'unexpected PNG format'
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        if channels == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            rows.append(bytes(rgb))
        else:
            rows.append(bytes(line))
    return Picture(width, height, rows)


class ScoreServer:
    """A real lantern-scores on a free port with its own database, serving the page."""

    def __init__(self, executable, web_root, folder):
        self.port = free_port()
        self.log_path = os.path.join(folder, 'lantern-scores.log')
        self.log_file = open(self.log_path, 'wb')
        self.process = subprocess.Popen(
            [executable, '--listen', '127.0.0.1:%d' % self.port, '--database', os.path.join(folder, 'scores.db'),
             '--web-root', web_root], stderr=self.log_file)
        if not wait_until(lambda: 'listening on' in self.log() or self.process.poll() is not None):
            raise AssertionError('the score server did not start: ' + self.log())
        if self.process.poll() is not None:
            raise AssertionError('the score server ended: ' + self.log())

    def base(self):
        return 'http://127.0.0.1:%d' % self.port

    def log(self):
        with open(self.log_path, 'r', errors='replace') as f:
            return f.read()

    def stop(self):
        self.process.terminate()
        status = self.process.wait(timeout=DEADLINE_S)
        self.log_file.close()
        return status


class Browser:
    """Headless Chromium with one page, driven through the DevTools protocol."""

    def __init__(self, folder, width=640, height=480, chromium='chromium', gesture_starts_sound=False):
        self.profile = os.path.join(folder, 'chromium')
        os.makedirs(self.profile, exist_ok=True)
        self.console = []
        self.loads = 0
        self.next_id = 0
        # Sound may start at once unless the test wants the browser's usual rule: only after a gesture.
        autoplay = 'document-user-activation-required' if gesture_starts_sound else 'no-user-gesture-required'
        self.process = subprocess.Popen(
            [chromium, '--headless', '--no-sandbox', '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
             '--autoplay-policy=' + autoplay, '--no-first-run', '--no-default-browser-check',
             '--remote-debugging-port=0', '--user-data-dir=' + self.profile,
             '--window-size=%d,%d' % (width, height), 'about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        active = os.path.join(self.profile, 'DevToolsActivePort')
        if not wait_until(lambda: os.path.exists(active) and open(active).read().count('\n') >= 1):
            raise AssertionError('Chromium opened no DevTools port')
        port = int(open(active).read().split('\n')[0])
        with urllib.request.urlopen('http://127.0.0.1:%d/json/list' % port) as answer:
            pages = [t for t in json.load(answer) if t['type'] == 'page']
        self.socket = websocket.create_connection(pages[0]['webSocketDebuggerUrl'], timeout=DEADLINE_S)
        self.call('Page.enable')
        self.call('Runtime.enable')
        self.call('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    def call(self, method, **params):
        """Sends one command and returns its result, keeping the events that arrive meanwhile."""
        self.next_id += 1
        self.socket.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get('id') == self.next_id:
                if 'error' in message:
                    raise AssertionError('%s: %s' % (method, message['error']))
                return message.get('result', {})
            self.note(message)

    def note(self, message):
        """Keeps what an event says: console lines, exceptions, finished loads."""
        method = message.get('method')
        if method == 'Page.loadEventFired':
            self.loads += 1
        elif method == 'Runtime.consoleAPICalled':
            args = message['params']['args']
            self.console.append(' '.join(str(a.get('value', a.get('description', ''))) for a in args))
        elif method == 'Runtime.exceptionThrown':
            self.console.append('exception: ' + json.dumps(message['params']['exceptionDetails'])[:500])

    def wait_for_load(self, loads):
        """Reads events until the page has finished loading `loads` times."""
        end = time.monotonic() + DEADLINE_S
        while self.loads < loads:
            self.socket.settimeout(max(end - time.monotonic(), 0.01))
            try:
                self.note(json.loads(self.socket.recv()))
            except websocket.WebSocketTimeoutException:
                raise AssertionError('the page did not load')
        self.socket.settimeout(DEADLINE_S)

    def open(self, url):
        loads = self.loads
        self.call('Page.navigate', url=url)
        self.wait_for_load(loads + 1)

    def reload(self):
        loads = self.loads
        self.call('Page.reload', ignoreCache=False)
        self.wait_for_load(loads + 1)

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        return result.get('result', {}).get('value')

    def screenshot_png(self):
        return base64.b64decode(self.call('Page.captureScreenshot', format='png')['data'])

    def grab(self):
        return decode_png(self.screenshot_png())

    def key(self, name, down):
        key, code, keycode, text = KEYS[name]
        params = dict(type='keyDown' if down else 'keyUp', key=key, code=code, windowsVirtualKeyCode=keycode,
                      nativeVirtualKeyCode=keycode)
        if down and text:
            params['text'] = text
        self.call('Input.dispatchKeyEvent', **params)

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Game:
    """The page's game as a test sees it: pictures, key presses and waits."""

    def __init__(self, browser):
        self.browser = browser

    def grab(self):
        return self.browser.grab()

    def wait_for_screen(self, condition, deadline_s=DEADLINE_S):
        return wait_until(lambda: condition(self.grab()), deadline_s)

    def wait_for_title(self, deadline_s=DEADLINE_S):
        """The title drawn and at rest (loading over, its slide-in done)."""
        state = {'resting': None, 'since': time.monotonic()}

        def at_rest():
            now = self.grab()
            corner = now.at(0, 0)
            title = corner != (0, 0, 0) and corner != LOADING_BACKDROP
            if not title or now != state['resting']:
                state['resting'], state['since'] = now, time.monotonic()
                return False
            return time.monotonic() - state['since'] >= TITLE_REST_S

        return wait_until(at_rest, deadline_s, 0.1)

    def press_until(self, key, condition, deadline_s=DEADLINE_S):
        """Holds the key, longer each try, until condition holds."""
        end = time.monotonic() + deadline_s
        hold = FIRST_HOLD_S
        while True:
            self.browser.key(key, True)
            seen = wait_until(condition, min(hold, max(end - time.monotonic(), 0)))
            self.browser.key(key, False)
            if seen or wait_until(condition, min(hold, max(end - time.monotonic(), 0))):
                return True
            if time.monotonic() >= end:
                return False
            hold *= 2

    def press_until_screen_changes(self, key, deadline_s=DEADLINE_S):
        before = self.grab()
        return self.press_until(key, lambda: self.grab() != before, deadline_s)


def shows_the_board(picture):
    """The score line's green digits at the top of the board: no menu shows them."""
    green = picture.count(picture.width // 2 - 40, 0, 80, 40, lambda r, g, b: g > r + 80 and g > b + 80)
    return green > 20


def make_folder():
    folder = tempfile.mkdtemp(prefix='ll-browser-')
    os.chmod(folder, 0o755)
    return folder


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run_page_test(scores_exe, web_root, steps, **browser_options):
    """Serves the browser build with a real lantern-scores, opens Chromium and runs
    steps(browser, game, server, folder). Returns the test's exit status: 0 passed, 1 failed
    (with a screenshot and the page's last lines), 77 skipped without a browser build."""
    if not os.path.exists(os.path.join(web_root, 'lantern-lou.wasm')):
        print('no browser build in %s: skipped' % web_root)
        return 77
    folder = make_folder()
    server = ScoreServer(scores_exe, web_root, folder)
    browser = Browser(folder, **browser_options)
    try:
        steps(browser, Game(browser), server, folder)
    except AssertionError as failure:
        shot = os.path.join(folder, 'failure.png')
        with open(shot, 'wb') as f:
            f.write(browser.screenshot_png())
        print('FAILED: %s\nthe page (%s) said:\n%s' % (failure, shot, '\n'.join(browser.console[-30:])))
        return 1
    finally:
        browser.close()
        server.stop()
    remove_folder(folder)
    print('passed')
    return 0

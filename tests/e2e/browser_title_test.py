"""The title in the browser against the title of the desktop build: the page
in headless Chromium at 640 x 480 (the desktop's first window size) and the
desktop game's window under the X display, each once the title is at rest.

The two are drawn by different rasterisers (SwiftShader behind WebGL, Mesa's
llvmpipe on the desktop) from the same draws, so a pixel may differ by the
rounding of a blend or a filtered texel, and a few pixels on the edge of a
scaled picture, where a sample falls on a texel's edge, may take the
neighbouring texel (measured: 0.08 % of the pixels beyond 4 levels of 255,
some by up to 182, and a root-mean-square difference of 0.3 % of the range).
A misplaced, missing or wrongly coloured picture changes far more: the test
holds the pictures to at most 1 % of the pixels differing by more than 4
levels and a root-mean-square difference under 1 % of the range.

usage: browser_title_test.py LANTERN_SCORES WEB_ROOT LANTERN_LOU
Exits 77 (skipped) when the browser build has not been made."""

import math
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_session as bs  # noqa: E402

WIDTH, HEIGHT = 640, 480
WINDOW_TITLE = 'Lantern Lou in the Shifting Crypt'
NEAR = 4
MAX_SHARE_BEYOND_NEAR = 0.01
MAX_RMS = 0.01


def desktop_title(game_exe, folder):
    """The desktop game's window once its title is at rest."""
    work = os.path.join(folder, 'desktop')
    os.makedirs(work)
    env = dict(os.environ, LANTERN_SCORE_SERVER='http://127.0.0.1:9')
    game = subprocess.Popen([os.path.abspath(game_exe)], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = subprocess.run(['xdotool', 'search', '--sync', '--pid', str(game.pid), '--name', '^%s$' % WINDOW_TITLE],
                                capture_output=True, text=True, timeout=bs.DEADLINE_S).stdout.split()[0]

        def grab():
            shot = subprocess.run(['import', '-window', window, '-depth', '8', 'png24:-'], capture_output=True, timeout=bs.DEADLINE_S)
            return bs.decode_png(shot.stdout) if shot.returncode == 0 and shot.stdout else None

        state = {'resting': None, 'since': time.monotonic()}

        def at_rest():
            now = grab()
            title = now is not None and now.at(0, 0) not in ((0, 0, 0), bs.LOADING_BACKDROP)
            if not title or now != state['resting']:
                state['resting'], state['since'] = now, time.monotonic()
                return False
            return time.monotonic() - state['since'] >= bs.TITLE_REST_S

        if not bs.wait_until(at_rest, poll_s=0.1):
            raise AssertionError('the desktop game showed no title')
        return state['resting']
    finally:
        game.terminate()
        game.wait()


def compare(a, b):
    """(largest channel difference, share of pixels beyond NEAR, root-mean-square difference 0..1)."""
    largest, beyond, squares = 0, 0, 0
    for y in range(a.height):
        ra, rb = a.rows[y], b.rows[y]
        for x in range(a.width):
            d = max(abs(ra[3 * x + c] - rb[3 * x + c]) for c in range(3))
            largest = max(largest, d)
            beyond += d > NEAR
            squares += sum((ra[3 * x + c] - rb[3 * x + c]) ** 2 for c in range(3))
    pixels = a.width * a.height
    return largest, beyond / pixels, math.sqrt(squares / (3 * pixels)) / 255


def main(scores_exe, web_root, game_exe):
    if not os.path.exists(os.path.join(web_root, 'lantern-lou.wasm')):
        print('no browser build in %s: skipped' % web_root)
        return 77
    folder = bs.make_folder()
    server = bs.ScoreServer(scores_exe, web_root, folder)
    browser = bs.Browser(folder, WIDTH, HEIGHT)
    try:
        browser.open(server.base() + '/play/')
        game = bs.Game(browser)
        if not game.wait_for_title():
            raise AssertionError('the page showed no title')
        page = game.grab()
        with open(os.path.join(folder, 'page_title.png'), 'wb') as f:
            f.write(browser.screenshot_png())
    finally:
        browser.close()
        server.stop()
    desktop = desktop_title(game_exe, folder)
    if (page.width, page.height) != (desktop.width, desktop.height):
        print('FAILED: the page is %dx%d, the desktop window %dx%d' % (page.width, page.height, desktop.width,
                                                                        desktop.height))
        return 1
    largest, beyond, rms = compare(page, desktop)
    print('page against desktop: largest channel difference %d, %.3f %% of pixels beyond %d, rms %.4f'
          % (largest, 100 * beyond, NEAR, rms))
    if beyond > MAX_SHARE_BEYOND_NEAR or rms > MAX_RMS:
        print('FAILED: the titles differ: see %s' % folder)
        return 1
    bs.remove_folder(folder)
    print('passed')
    return 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:4]))

"""The browser version end to end: a real lantern-scores serves the page to
Debian's headless Chromium, and real key events play it. The title appears;
a changed setting and a seeded best score survive a reload (the profile
lives in IndexedDB); a name is entered and reported; a level starts and Lou
walks; the game reported from the page reaches the server and the Online
panel shows it; a last reload keeps the name.

usage: browser_play_test.py LANTERN_SCORES WEB_ROOT
Exits 77 (skipped) when the browser build has not been made."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_session as bs  # noqa: E402

# The saved record: the table of scores starts at field 222, and each block
# of 32 scores is followed by its check value. The Normal difficulty's best
# score and its awards are scores 40 and 50, in the second block.
SCORES_FIELD = 222
SCORE_BLOCK = 32
NORMAL_BEST = 40
NORMAL_AWARDS = 50
SEEDED_BEST = '4321'
BLOCK_MODULUS = 7000003 + 3 * 523  # the block check's modulus for this game (number 523)
PROFILE_PARTS = 10535              # a complete record split at "|"
PROFILE = '/profile/.velkstate'
NAME_LINE = (336, 370)  # the rows of the title menu's "Name - ..." line at 640 x 480
PANEL_AFTER_QUIT_S = 20  # the list and its Online panel after Quit; a game that ended by itself shows the title


def score_field(k):
    return SCORES_FIELD + k + k // SCORE_BLOCK


def seed_normal_best(record):
    """The record with a Normal best score and awards, and their block's check value to match."""
    parts = record.split('|')[:-1]
    parts[score_field(NORMAL_BEST)] = SEEDED_BEST
    parts[score_field(NORMAL_AWARDS)] = '3'
    first = NORMAL_BEST - NORMAL_BEST % SCORE_BLOCK
    value = 0
    for j in range(first, first + SCORE_BLOCK):
        value = (value * 37 + int(parts[score_field(j)]) * (j + 1) + j) % BLOCK_MODULUS
    parts[score_field(first + SCORE_BLOCK - 1) + 1] = str(value)
    return '|'.join(parts) + '|'


def saved_record(browser):
    """The profile as the page's file system holds it ('' when none)."""
    return browser.evaluate(
        "(function () { try { return FS.readFile('%s', {encoding: 'utf8'}); } catch (e) { return ''; } })()" % PROFILE)


def on_name_entry(picture):
    """The name entry's deep blue background."""
    r, _, b = picture.at(2, 2)
    return r < 26 and b > 77


def text_share(picture, x, y, w, h):
    """The share of a region's pixels bright enough to be the panels' white text."""
    return picture.count(x, y, w, h, lambda r, g, b: r + g + b > 3 * 217) / float(w * h)


def lou(picture):
    """Where Lou is: the middle of his blue shirt's pixels, or None."""
    xs, ys = 0, 0
    n = 0
    for y in range(picture.height):
        row = picture.rows[y]
        for x in range(picture.width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if b > 110 and b > g + 15 and g > r + 40:
                xs, ys, n = xs + x, ys + y, n + 1
    return (xs / n, ys / n) if n >= 8 else None


def find_lou(game):
    """Lou's place once a picture shows him (he blinks while he is safe after a catch), or None."""
    spot = {}

    def shown():
        spot['at'] = lou(game.grab())
        return spot['at'] is not None

    return spot['at'] if bs.wait_until(shown) else None


def volume_marks(picture):
    """The columns of the sound effects bar that hold its white marks (the level's mark among the dots)."""
    def white(x):
        return any(sum(picture.at(x, y)) > 600 and picture.at(x, y)[2] > 180 for y in range(270, 306))
    return [x for x in range(210, 488) if white(x)]


def steady_volume(game):
    """The sound effects bar's marks once two pictures in a row agree (the menu's slide is over)."""
    state = {'last': None}

    def same():
        now = volume_marks(game.grab())
        steady = bool(now) and now == state['last']
        state['last'] = now
        return steady

    bs.wait_until(same, poll_s=0.3)
    return state['last']


def play(browser, game, server, folder):
    opened = time.monotonic()
    browser.open(server.base() + '/play/')
    bs.check(game.wait_for_title(), 'no title')
    print('time from opening the page to the title at rest: %.1f s' % (time.monotonic() - opened - bs.TITLE_REST_S))
    fresh_title = game.grab()

    # A setting: the sound effects one step quieter. Leaving the options saves the profile.
    for key in ('Down', 'Down', 'Return', 'Down', 'Down'):
        bs.check(game.press_until_screen_changes(key), 'options: ' + key)
    default_volume = steady_volume(game)
    bs.check(game.press_until('Left', lambda: volume_marks(game.grab()) != default_volume), 'the volume did not change')
    volume = steady_volume(game)
    bs.check(game.press_until('Escape', lambda: game.grab() == fresh_title or bs.wait_until(
           lambda: game.grab().at(0, 0) == fresh_title.at(0, 0), 0.5)), 'the options did not close')
    bs.check(bs.wait_until(lambda: saved_record(browser).count('|') == PROFILE_PARTS - 1), 'no profile saved')

    # The stored profile gets a best score to report, then the page is loaded again.
    record = seed_normal_best(saved_record(browser))
    browser.evaluate("FS.writeFile('%s', %r); new Promise(function (done) { FS.syncfs(false, done); })"
                     % (PROFILE, record))
    browser.reload()
    bs.check(game.wait_for_title(), 'no title after the reload')
    for key in ('Down', 'Down', 'Return', 'Down', 'Down'):
        bs.check(game.press_until_screen_changes(key), 'options again: ' + key)
    bs.check(steady_volume(game) == volume, 'the changed setting did not survive the reload')
    bs.check(game.press_until_screen_changes('Escape'), 'the options did not close again')
    bs.check(game.wait_for_title(), 'no title after the options')

    # Name entry: the default name "Name" becomes "Oame", and finishing it reports.
    bs.check(game.press_until_screen_changes('Up'), 'no Name item')
    bs.check(game.press_until('Return', lambda: on_name_entry(game.grab())), 'no name entry')
    bs.check(game.press_until_screen_changes('Up'), 'the name did not change')
    bs.check(game.press_until('Return', lambda: 'accepted player' in server.log()),
             'no report reached the server:\n' + server.log())
    bs.check(game.wait_for_screen(lambda p: not on_name_entry(p)), 'the name entry stayed')
    bs.check(game.wait_for_title(), 'no title after the name entry')
    named_title = game.grab()
    bs.check(named_title != fresh_title, 'the title does not show the new name')

    # Start Game, the difficulty list (its cursor on Normal), a level, and Lou walks.
    bs.check(game.press_until_screen_changes('Up'), 'no Start Game item')
    bs.check(game.press_until_screen_changes('Return'), 'no difficulty list')
    bs.check(game.press_until('Return', lambda: bs.shows_the_board(game.grab())), 'the level never started')
    start = find_lou(game)
    bs.check(start, 'Lou is not on the board')
    # What the page holds in a level: frames (passes of the loop) and updates per second,
    # and the processor time of a pass (updates and render) on the page's thread. Measured
    # while the level waits for its first key, so that no mummy ends the game meanwhile.
    figures = browser.evaluate(
        'new Promise(function (done) {'
        ' var f = function (i) { return _ll_pass_figure(i); };'
        ' var before = [f(0), f(1), f(2), performance.now()];'
        ' setTimeout(function () {'
        '  var s = (performance.now() - before[3]) / 1000;'
        '  done([(f(0) - before[0]) / s, (f(1) - before[1]) / s, (f(2) - before[2]) / (f(0) - before[0])]);'
        ' }, 5000); })')
    print('in a level: %.1f frames/s, %.1f updates/s, %.2f ms of processor time per frame' % tuple(figures))

    bs.check(game.press_until('Right', lambda: (lou(game.grab()) or start)[0] > start[0] + 8), 'Lou did not walk right')
    here = find_lou(game)
    bs.check(here, 'Lou is not on the board after walking right')
    bs.check(game.press_until('Down', lambda: (lou(game.grab()) or here)[1] > here[1] + 8), 'Lou did not walk down')

    # Pause, Quit: back on the list, the first game played is reported. On a slow software
    # renderer the walk can take long enough for the mummies to end the game first: then it
    # reports itself and goes back to the title, and no more keys are sent into the level.
    def reported():
        return server.log().count('accepted player') >= 2

    for key in ('Escape', 'Up', 'Up', 'z'):
        if reported():
            break
        bs.check(game.press_until_screen_changes(key) or reported(), 'pause and quit: ' + key)
    bs.check(bs.wait_until(reported), 'the game was not reported:\n' + server.log())

    # The Online panel's first line holds the name, the score beside it.
    panel = {}

    def named(picture):
        panel['picture'] = picture
        return text_share(picture, 0, 266, 40, 16) > 0.05

    named_seen = game.wait_for_screen(named, PANEL_AFTER_QUIT_S)
    if not named_seen and game.wait_for_title():
        named_seen = game.press_until('Return', lambda: named(game.grab()))
    # A game that ended by itself while the pause keys were being sent can take
    # their Up presses on the list, moving its cursor off the difficulty played:
    # the panel shows the cursor's difficulty, so step through them.
    if not named_seen:
        named_seen = game.press_until('Down', lambda: named(game.grab()))
    shot = os.path.join(folder, 'online_panel.png')
    with open(shot, 'wb') as f:
        f.write(browser.screenshot_png())
    bs.check(named_seen, 'no name in the Online panel: see ' + shot)
    picture = panel['picture']
    bs.check(text_share(picture, 38, 278, 44, 18) > 2 * text_share(picture, 38, 296, 44, 22),
             'no score beside the name: see ' + shot)

    # Back to the title and a last reload: the name is kept.
    browser.reload()
    bs.check(game.wait_for_title(), 'no title after the last reload')
    # Against the first title (its cursor on Start Game too), only the name's line differs.
    reloaded = game.grab()
    changed = [y for y in range(reloaded.height) if reloaded.rows[y] != fresh_title.rows[y]]
    bs.check(changed and all(NAME_LINE[0] <= y < NAME_LINE[1] for y in changed),
             'the reloaded title does not show the name (rows %s differ)' % changed[:5])
    errors = [line for line in browser.console if 'exception' in line or 'rror' in line]
    bs.check(not errors, 'the page reported errors:\n' + '\n'.join(errors))


def main(scores_exe, web_root):
    return bs.run_page_test(scores_exe, web_root, play)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))

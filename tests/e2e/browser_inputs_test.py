"""The browser version's other inputs and its sound, in Debian's headless
Chromium with the browser's usual rule for sound (none before the page's
first user gesture): the first key starts the sound and a menu sound plays;
the mouse selects and opens a title item; a game pad the page learns of only
after the start (as browsers show a pad once a button on it is pressed)
drives the menus.

usage: browser_inputs_test.py LANTERN_SCORES WEB_ROOT
Exits 77 (skipped) when the browser build has not been made."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_session as bs  # noqa: E402

# The title menu's "Options" line at 640 x 480: a point on it, and the rows
# and columns of its text (which moves right when the cursor comes to it).
OPTIONS_ITEM = (200, 383)
OPTIONS_LINE = (150, 370, 300, 28)
# A game pad as a browser describes one in its standard mapping: four axes, seventeen buttons.
PAD_AXES = 4
PAD_BUTTONS = 17
# The pad's button that selects a menu item (the framework's first button).
PAD_SELECT = 1

# The page's game pads are the test's own, revealed when it says so.
FAKE_PADS = 'window.testPads = []; navigator.getGamepads = function () { return window.testPads; };'
CONNECT_PAD = ('(function () { var b = [];'
               ' for (var i = 0; i < %d; i++) b.push({pressed: false, touched: false, value: 0});'
               ' window.testPads = [{id: "Test pad", index: 0, connected: true, mapping: "standard",'
               '  timestamp: 1, axes: new Array(%d).fill(0), buttons: b}];'
               ' window.dispatchEvent(new Event("gamepadconnected")); return 1; })()' % (PAD_BUTTONS, PAD_AXES))

# OpenAL's state in the page (Emscripten's OpenAL): the audio context's state,
# and how many sources have been started with a sound (playing, or stopped
# after playing).
AUDIO_STATE = 'AL.currentCtx ? AL.currentCtx.audioCtx.state : "none"'
SOUNDS_STARTED = ('AL.currentCtx ? Object.values(AL.currentCtx.sources).filter(function (s) {'
                  ' return (s.state === 0x1012 || s.state === 0x1014) && s.bufQueue.some(function (b) {'
                  '  return b.id !== 0; }); }).length : -1')


def click_until(game, x, y, condition):
    """Clicks at (x, y), holding the button longer each try, until condition holds: the
    game reads a button at its updates, so a press and release within one may pass unseen."""
    mouse = game.browser
    mouse.call('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
    hold = bs.FIRST_HOLD_S
    while hold < bs.DEADLINE_S:
        mouse.call('Input.dispatchMouseEvent', type='mousePressed', x=x, y=y, button='left', clickCount=1)
        seen = game.wait_for_screen(condition, hold)
        mouse.call('Input.dispatchMouseEvent', type='mouseReleased', x=x, y=y, button='left', clickCount=1)
        if seen or game.wait_for_screen(condition, hold):
            return True
        hold *= 2
    return False


def options_line(picture):
    x, y, w, h = OPTIONS_LINE
    return [picture.rows[row][3 * x:3 * (x + w)] for row in range(y, y + h)]


def press_pad_until_screen_changes(game, button):
    """Holds the pad's button, longer each try, until the picture changes."""
    before = game.grab()
    hold = bs.FIRST_HOLD_S
    while hold < bs.DEADLINE_S:
        game.browser.evaluate('window.testPads[0].buttons[%d] = {pressed: true, touched: true, value: 1}; 1'
                              % button)
        changed = game.wait_for_screen(lambda p: p != before, hold)
        game.browser.evaluate('window.testPads[0].buttons[%d] = {pressed: false, touched: false, value: 0}; 1'
                              % button)
        if changed or game.wait_for_screen(lambda p: p != before, hold):
            return True
        hold *= 2
    return False


def drive(browser, game, server, folder):
    browser.call('Page.addScriptToEvaluateOnNewDocument', source=FAKE_PADS)
    browser.open(server.base() + '/play/')
    bs.check(game.wait_for_title(), 'no title')
    title = game.grab()

    # Sound: silent until the first gesture, which starts it; the menu's move plays a sound.
    bs.check(browser.evaluate(AUDIO_STATE) == 'suspended',
             'the sound ran before any gesture: ' + str(browser.evaluate(AUDIO_STATE)))
    started = browser.evaluate(SOUNDS_STARTED)
    bs.check(game.press_until_screen_changes('Down'), 'the menu did not move')
    bs.check(bs.wait_until(lambda: browser.evaluate(AUDIO_STATE) == 'running'),
             'the first key did not start the sound: ' + str(browser.evaluate(AUDIO_STATE)))
    bs.check(bs.wait_until(lambda: browser.evaluate(SOUNDS_STARTED) > started), 'the menu played no sound')

    # The mouse: the first click on Options selects it (the cursor comes to its line), the
    # second opens the options. A moving mouse also shows the fullscreen button, elsewhere.
    unselected = options_line(game.grab())
    bs.check(click_until(game, *OPTIONS_ITEM, lambda p: options_line(p) != unselected and p.at(0, 0) == title.at(0, 0)),
             'the click did not select Options')
    bs.check(click_until(game, *OPTIONS_ITEM, lambda p: p.at(0, 0) != title.at(0, 0)),
             'the second click did not open the options')
    bs.check(game.press_until('Escape', lambda: game.grab().at(0, 0) == title.at(0, 0)),
             'the options did not close')
    bs.check(game.wait_for_title(), 'no title after the options')

    # A game pad revealed after the start: its select button opens the item under the cursor.
    on_title = game.grab()
    browser.evaluate(CONNECT_PAD)
    bs.check(press_pad_until_screen_changes(game, PAD_SELECT), 'the game pad did nothing')
    bs.check(game.wait_for_screen(lambda p: p.at(0, 0) != on_title.at(0, 0)), 'the pad did not open the item')


def main(scores_exe, web_root):
    return bs.run_page_test(scores_exe, web_root, drive, gesture_starts_sound=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))

/*
 * Keeps the input state the script reads: per-key down flags, per-key hit counts with a queue of
 * the hit keys, a typed-character queue, mouse, touch and accelerometer values and each pad's
 * sticks and buttons. The host's dispatched events arrive through the p_*Event methods;
 * p_BeginUpdate polls the pads before an update and p_EndUpdate clears hits and characters after
 * it, so a query during an update sees what arrived since the last one. The device lives in a
 * module global marked as a collector root; the module functions dereference it unchecked, so
 * zo_input_SetInputDevice must run before them.
 */
#include "host/input.h"

#include "host/glfw_game.h"
#include "host/host.h"

c_InputDevice* zo_input_device = nullptr;

namespace {

// Queries reject code 0 while events may still store into it.
bool ValidKey(int key) { return key >= 1 && key < KEY_CODE_COUNT; }

// Events carry codes the tables can hold; anything else is ignored rather
// than written outside them.
bool StorableKey(int key) { return key >= 0 && key < KEY_CODE_COUNT; }

// Pad 1, button 2 is KEY_JOY0 + KEY_JOY_PAD_STRIDE + 2.
int PadButtonKey(int pad, int button) { return KEY_JOY0 + KEY_JOY_PAD_STRIDE * pad + button; }

void MarkInputRoots() { gc_mark_q(zo_input_device); }

}  // namespace

// Registering the root lets a device set later survive collection.
void zoInit_host() {
  gc_assign(zo_input_device, nullptr);
  gc_add_roots(MarkInputRoots);
}

// --- c_JoyState ----------------------------------------------------------------------------------

c_JoyState* c_JoyState::m_new() {
  gc_assign(m_joyx, Array<float>(INPUT_PAD_STICKS));
  gc_assign(m_joyy, Array<float>(INPUT_PAD_STICKS));
  gc_assign(m_joyz, Array<float>(INPUT_PAD_STICKS));
  gc_assign(m_buttons, Array<bool>(INPUT_PAD_BUTTONS));
  return this;
}

void c_JoyState::mark() {
  Object::mark();
  gc_mark_q(m_joyx);
  gc_mark_q(m_joyy);
  gc_mark_q(m_joyz);
  gc_mark_q(m_buttons);
}

// --- c_InputDevice: construction -----------------------------------------------------------------

c_InputDevice* c_InputDevice::m_new() {
  gc_assign(m_joyStates, Array<c_JoyState*>(INPUT_PADS));
  // Each pad owns its state object, whose arrays PollJoystick writes in place.
  for (int pad = 0; pad < INPUT_PADS; ++pad) gc_assign(m_joyStates[pad], (new c_JoyState)->m_new());
  gc_assign(m_keyDown, Array<bool>(KEY_CODE_COUNT));
  gc_assign(m_keyHitQueue, Array<int>(INPUT_HIT_QUEUE));
  gc_assign(m_keyHit, Array<int>(KEY_CODE_COUNT));
  gc_assign(m_charQueue, Array<int>(INPUT_CHAR_QUEUE));
  gc_assign(m_touchX, Array<float>(INPUT_TOUCH_POINTS));
  gc_assign(m_touchY, Array<float>(INPUT_TOUCH_POINTS));
  return this;
}

void c_InputDevice::mark() {
  Object::mark();
  gc_mark_q(m_joyStates);
  gc_mark_q(m_keyDown);
  gc_mark_q(m_keyHitQueue);
  gc_mark_q(m_keyHit);
  gc_mark_q(m_charQueue);
  gc_mark_q(m_touchX);
  gc_mark_q(m_touchY);
}

// --- Events --------------------------------------------------------------------------------------

int c_InputDevice::p_PutKeyHit(int key) {
  // Once the queue is full a hit is dropped from the count as well, so every count that is raised
  // has a queue entry for p_EndUpdate to clear; the caller keeps key within the tables.
  if (m_keyHitPut < INPUT_HIT_QUEUE) {
    m_keyHit[key] += 1;
    m_keyHitQueue[m_keyHitPut] = key;
    m_keyHitPut += 1;
  }
  return 0;
}

int c_InputDevice::p_KeyEvent(int event, int data) {
  switch (event) {
    case c_ZoGameEvent::KeyDown:
      // A KeyDown for a key already down, such as an auto-repeat, counts no new hit.
      if (!StorableKey(data) || m_keyDown[data]) break;
      m_keyDown[data] = true;
      p_PutKeyHit(data);
      // The left button and the first touch point are one pointer.
      if (data == KEY_LMB) {
        // The mirrored key gets its own hit, taking a second queue slot.
        m_keyDown[KEY_TOUCH0] = true;
        p_PutKeyHit(KEY_TOUCH0);
      } else if (data == KEY_TOUCH0) {
        m_keyDown[KEY_LMB] = true;
        p_PutKeyHit(KEY_LMB);
      }
      break;
    case c_ZoGameEvent::KeyUp:
      // Releases count no hit and are ignored for keys not down.
      if (!StorableKey(data) || !m_keyDown[data]) break;
      m_keyDown[data] = false;
      if (data == KEY_LMB) {
        m_keyDown[KEY_TOUCH0] = false;
      } else if (data == KEY_TOUCH0) {
        m_keyDown[KEY_LMB] = false;
      }
      break;
    case c_ZoGameEvent::KeyChar:
      // Characters past the queue are dropped until p_EndUpdate empties it.
      if (m_charPut < INPUT_CHAR_QUEUE) {
        m_charQueue[m_charPut] = data;
        m_charPut += 1;
      }
      break;
    default: break;
  }
  return 0;
}

void c_InputDevice::SetTouch(int index, float x, float y) {
  if (index < 0 || index >= INPUT_TOUCH_POINTS) return;
  m_touchX[index] = x;
  m_touchY[index] = y;
}

int c_InputDevice::p_MouseEvent(int event, int data, float x, float y) {
  switch (event) {
    case c_ZoGameEvent::MouseDown:
      // Button 0 becomes key code 1, button 1 code 2.
      p_KeyEvent(c_ZoGameEvent::KeyDown, data + 1);
      m_mouseX = x;
      m_mouseY = y;
      SetTouch(0, x, y);
      break;
    case c_ZoGameEvent::MouseUp: p_KeyEvent(c_ZoGameEvent::KeyUp, data + 1); break;
    case c_ZoGameEvent::MouseMove:
      m_mouseX = x;
      m_mouseY = y;
      SetTouch(0, x, y);
      break;
    default: break;
  }
  return 0;
}

int c_InputDevice::p_TouchEvent(int event, int data, float x, float y) {
  switch (event) {
    // The touch index is added to KEY_TOUCH0; falling through stores the position too, and point 0
    // also moves the mouse.
    case c_ZoGameEvent::TouchDown: p_KeyEvent(c_ZoGameEvent::KeyDown, KEY_TOUCH0 + data); [[fallthrough]];
    case c_ZoGameEvent::TouchMove:
      SetTouch(data, x, y);
      if (data == 0) {
        m_mouseX = x;
        m_mouseY = y;
      }
      break;
    case c_ZoGameEvent::TouchUp: p_KeyEvent(c_ZoGameEvent::KeyUp, KEY_TOUCH0 + data); break;
    default: break;
  }
  return 0;
}

int c_InputDevice::p_MotionEvent(int event, int data, float x, float y, float z) {
  if (event == c_ZoGameEvent::MotionAccel) {
    m_accelX = x;
    m_accelY = y;
    m_accelZ = z;
  }
  return 0;
}

// --- The update bracket --------------------------------------------------------------------------

int c_InputDevice::p_BeginUpdate() {
  for (int pad = 0; pad < INPUT_PADS; ++pad) {
    c_JoyState* state = m_joyStates[pad];
    // Pads are polled in port order and polling stops at the first that fails, so later pads keep
    // their last values.
    if (!ZoGame::_game->PollJoystick(pad, state->m_joyx, state->m_joyy, state->m_joyz, state->m_buttons)) break;
    PollPadButtons(pad);
  }
  return 0;
}

void c_InputDevice::PollPadButtons(int pad) {
  Array<bool> buttons = m_joyStates[pad]->m_buttons;
  for (int b = 0; b < INPUT_PAD_BUTTONS; ++b) {
    const int key = PadButtonKey(pad, b);
    // A released button clears its key, a newly pressed one counts one hit, and a held one counts
    // nothing more.
    if (!buttons[b]) {
      m_keyDown[key] = false;
    } else if (!m_keyDown[key]) {
      m_keyDown[key] = true;
      p_PutKeyHit(key);
    }
  }
}

int c_InputDevice::p_EndUpdate() {
  // Only queued keys are reset, which clears every count because each increment goes through
  // p_PutKeyHit's queue.
  for (int i = 0; i < m_keyHitPut; ++i) m_keyHit[m_keyHitQueue[i]] = 0;
  m_keyHitPut = 0;
  m_charGet = 0;
  m_charPut = 0;
  return 0;
}

// --- Queries -------------------------------------------------------------------------------------

int c_InputDevice::p_KeyHit(int key) { return ValidKey(key) ? m_keyHit[key] : 0; }
bool c_InputDevice::p_KeyDown(int key) { return ValidKey(key) && m_keyDown[key]; }
float c_InputDevice::p_MouseX() { return m_mouseX; }
float c_InputDevice::p_MouseY() { return m_mouseY; }

float c_InputDevice::p_TouchX(int index) { return index >= 0 && index < INPUT_TOUCH_POINTS ? m_touchX[index] : 0; }

float c_InputDevice::p_TouchY(int index) { return index >= 0 && index < INPUT_TOUCH_POINTS ? m_touchY[index] : 0; }

// A pad or stick out of range reads as centred rather than outside the arrays.
float c_InputDevice::p_JoyX(int index, int pad) {
  if (pad < 0 || pad >= INPUT_PADS || index < 0 || index >= INPUT_PAD_STICKS) return 0;
  return m_joyStates[pad]->m_joyx[index];
}

float c_InputDevice::p_JoyY(int index, int pad) {
  if (pad < 0 || pad >= INPUT_PADS || index < 0 || index >= INPUT_PAD_STICKS) return 0;
  return m_joyStates[pad]->m_joyy[index];
}

// --- Module functions ----------------------------------------------------------------------------

int zo_input_SetInputDevice(c_InputDevice* device) {
  gc_assign(zo_input_device, device);
  return 0;
}

int zo_input_KeyHit(int key) { return zo_input_device->p_KeyHit(key); }
bool zo_input_KeyDown(int key) { return zo_input_device->p_KeyDown(key); }

bool zo_input_MouseDown(int button) {
  // The bound keeps button + 1 below KEY_CODE_COUNT.
  return button >= 0 && button <= KEY_CODE_COUNT - 2 && zo_input_device->p_KeyDown(button + 1);
}

float zo_input_MouseX() { return zo_input_device->p_MouseX(); }
float zo_input_MouseY() { return zo_input_device->p_MouseY(); }

bool zo_input_TouchDown(int index) {
  // ValidKey guards the sum, so a negative or large index reads as not down.
  const int key = KEY_TOUCH0 + index;
  return ValidKey(key) && zo_input_device->p_KeyDown(key);
}

float zo_input_TouchX(int index) { return zo_input_device->p_TouchX(index); }
float zo_input_TouchY(int index) { return zo_input_device->p_TouchY(index); }

bool zo_input_JoyDown(int button, int pad) {
  return zo_input_device->p_KeyDown(KEY_JOY0 | (pad * KEY_JOY_PAD_STRIDE) | button);
}

float zo_input_JoyX(int index, int pad) { return zo_input_device->p_JoyX(index, pad); }
float zo_input_JoyY(int index, int pad) { return zo_input_device->p_JoyY(index, pad); }

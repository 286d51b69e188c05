#!/usr/bin/env python3
"""What a screen reader finds of kx700 on the accessibility bus (AT-SPI).

Run by accessibility.sh inside the test's own D-Bus session, with the window
started and keys typed through xdotool. Checks the names and roles of the
Buttons page, that Tab moves the focus from control to control and says so
(a focus event for each), and that an arrow on a CPI bar changes the
slider's value and name and announces the new value. Exits 1 with what it
saw on the first difference."""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

SLOWDOWN = int(sys.argv[1])
READY, GO = sys.argv[2], sys.argv[3]  # files: we listen; the window is up (it holds the display)


# What the application announced: (event type, name of its object).
events = []


def on_event(event):
    try:
        name = event.source.name
    except Exception:  # asking the application failed: the event still counts
        name = ""
    events.append((event.type, name or "", event.detail1))


def pump():
    """Delivers the events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def announced(kind, name, prefix=False):
    pump()
    return any(t.startswith(kind) and (n.startswith(name) if prefix else n == name) for t, n, _ in events)


def fail(what):
    print("FAIL: " + what)
    sys.exit(1)


def wait_for(seconds, what, probe):
    """probe() until it returns something true; its last value on failure."""
    end = time.monotonic() + seconds * SLOWDOWN
    last = None
    while time.monotonic() < end:
        pump()
        try:
            last = probe()
        except Exception as e:  # the application may not be on the bus yet
            last = repr(e)
            value = None
        else:
            value = last
        if value:
            return value
        time.sleep(0.1)
    fail("%s (after %d s; last seen: %s)" % (what, seconds * SLOWDOWN, last))


def window():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        app.clearCache()
        for w in app:
            if w is not None and w.name == "KX700 Gaming Mouse":
                return w
    return None


def controls(w):
    w.clearCache()
    return [(c.name, c.getRoleName()) for c in w if c is not None]


def focused(w):
    w.clearCache()
    for c in w:
        if c is not None and c.getState().contains(pyatspi.STATE_FOCUSED):
            return c.name
    return None


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "40"] + list(names), check=True)


# Listening before the application starts: it learns at its start which
# events anyone listens to, and a registration that crosses that may be lost.
pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                      "object:property-change:accessible-value", "object:value-changed")
open(READY, "w").close()
os.environ["DISPLAY"] = wait_for(60, "the window was not started", lambda: os.path.exists(GO) and open(GO).read().strip())
w = wait_for(30, "no window named KX700 Gaming Mouse on the accessibility bus", window)
seen = wait_for(20, "the window lists no controls", lambda: controls(w) if len(controls(w)) > 20 else None)
for name, role in seen:
    print("%-14s %s" % (role, name))

expected = [
    ("Buttons", "page tab"), ("Performance", "page tab"), ("Macros", "page tab"), ("Lighting", "page tab"),
    ("Profile 1: Default", "radio button"), ("Profile 1 name", "text"), ("Import", "push button"),
    ("Button 1: Left click", "combo box"), ("Button 2: Right click", "combo box"), ("Button 7: CPI up", "combo box"),
    ("Website", "link"), ("Apply", "push button"), ("English", "radio button"), ("Close", "push button"),
]
for control in expected:
    if control not in seen:
        fail("no %s named %r among the Buttons page's controls" % (control[1], control[0]))
# The controls in reading order, then the page's titles and hints.
walked = [c for c in seen if c[1] != "label"]
if walked[0] != ("Buttons", "page tab") or walked[-1] != ("Close", "push button"):
    fail("the controls are not in reading order: first %r, last %r" % (walked[0], walked[-1]))
if ("Button assignment", "label") not in seen[len(walked):]:
    fail("the title 'Button assignment' is not among the page's texts after its controls")
profile = next(c for c in w if c is not None and c.name == "Profile 1: Default")
if not profile.getState().contains(pyatspi.STATE_CHECKED):
    fail("the current profile is not checked")

# The Tab walk: the focused control follows the keys.
walk = ["Buttons", "Performance", "Macros", "Lighting", "Profile 1: Default", "Profile 1 name", "Profile 2: Shooter"]
for name in walk:
    key("Tab")
    wait_for(20, "Tab did not move the focus to %r" % name, lambda: focused(w) == name)
    wait_for(20, "no focus event for %r" % name, lambda: announced("object:state-changed:focused", name))
print("Tab walk: " + ", ".join(walk))
key(*(["shift+Tab"] * 5))
wait_for(20, "Shift+Tab did not come back to Performance", lambda: focused(w) == "Performance")

# The Performance page: level 1's bar is a slider with its CPI.
key("Return")
wait_for(20, "the Performance page's controls are not listed",
         lambda: any(n.startswith("CPI 1: ") for n, _ in controls(w)))
# From the tab (1) past the other two tabs, level 1's switch and selector.
key(*(["Tab"] * 5))
wait_for(20, "Tab did not reach level 1's bar", lambda: (focused(w) or "").startswith("CPI 1: "))
bar = next(c for c in w if c is not None and c.name.startswith("CPI 1: "))
if bar.getRoleName() != "slider":
    fail("level 1's bar is a %s, not a slider" % bar.getRoleName())
value = bar.queryValue()
before = int(value.currentValue)
if (value.minimumValue, value.maximumValue) != (200, 4800):
    fail("level 1's bar spans %s-%s, not 200-4800" % (value.minimumValue, value.maximumValue))
if bar.name != "CPI 1: %d" % before:
    fail("the bar's name %r does not hold its value %d" % (bar.name, before))
key("Right")
after = wait_for(20, "Right did not change the slider's value",
                 lambda: int(bar.queryValue().currentValue) if int(bar.queryValue().currentValue) != before else None)
if after <= before:
    fail("Right lowered the CPI from %d to %d" % (before, after))
bar.clearCache()
if bar.name != "CPI 1: %d" % after:
    fail("the bar's name %r does not follow its value %d" % (bar.name, after))
# The event's object may still carry the name a listener's cache holds, so
# the bar is known by the start of its name.
wait_for(20, "the new value of level 1's bar was not announced (announced: %s)" % events,
         lambda: any(announced(kind, "CPI 1: ", prefix=True)
                     for kind in ("object:property-change:accessible-value", "object:value-changed")))
print("value change: CPI 1 %d -> %d" % (before, after))
print("announced: " + "; ".join("%s %s" % (t, n) for t, n, _ in events))
print("1 passed, 0 failed")

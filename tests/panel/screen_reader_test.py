"""Walks the panel's accessibility tree over AT-SPI and checks what a screen reader would say."""
import sys
import time

import pyatspi

CAPTION = "Brelin controller R1.4"
ABOUT_CAPTION = "About Brelin_Controller"
# The About box's second line on the simulated camera; the release comes from the command line.
ABOUT_LINE = "Release %s, simulated camera" % (sys.argv[1] if len(sys.argv) > 1 else "")

# Each group's children in reading order, as (role, name): the sliders that the camera's modes
# hide are left out (the simulated camera starts with automatic gain, shutter and white balance).
GROUPS = {
    "Shutter control": [
        ("label", "Shutter Selection"), ("combo box", "Shutter Selection"),
        ("label", "Minimum Shutter"), ("combo box", "Minimum Shutter"),
        ("label", "Maxium Shutter"), ("text", "Maxium Shutter (hex)")],
    "Backlight compensation (BLC)": [("combo box", "Backlight compensation (BLC)")],
    "Auto Exposure Target Point (AEX)": [
        ("label", "BLC=OFF:"), ("slider", "BLC=OFF:"), ("text", "BLC=OFF: (hex)"),
        ("label", "BLC=ON:"), ("text", "BLC=ON: (hex)")],
    "Sharpness": [
        ("label", "Level"), ("slider", "Level"), ("text", "Level (hex)"),
        ("check box", "Disable sharpness")],
    "Day/night": [
        ("label", "Mode"), ("combo box", "Day/night mode"),
        ("label", "D->N"), ("slider", "D->N"), ("text", "D->N (hex)"),
        ("label", "N->D"), ("slider", "N->D"), ("text", "N->D (hex)"),
        ("label", "D->N delay"), ("slider", "D->N delay"), ("text", "D->N delay (hex)"),
        ("label", "N->D delay"), ("slider", "N->D delay"), ("text", "N->D delay (hex)")],
    "Gain control": [
        ("check box", "AGC fixed"),
        ("label", "Fixed AGC Gain"), ("text", "Fixed AGC Gain (hex)"),
        ("label", "AGC Lower Limitation"), ("slider", "AGC Lower Limitation"),
        ("text", "AGC Lower Limitation (hex)"),
        ("label", "AGC Upper Limitation"), ("slider", "AGC Upper Limitation"),
        ("text", "AGC Upper Limitation (hex)")],
    "Blemish Correction": [
        ("push button", "Start blemish correction"), ("text", "Blemish correction result"),
        ("push button", "Clear all blemishes")],
    "I2C Control": [
        ("label", "Device addr."), ("text", "Device addr."),
        ("label", "Register"), ("text", "Register"),
        ("push button", "Register +"), ("push button", "Register -"),
        ("label", "Data"), ("text", "Data"),
        ("push button", "Data +"), ("push button", "Data -"),
        ("check box", "Read register"), ("push button", "Send")],
    "White Balance control": [
        ("label", "Mode"), ("combo box", "White balance mode"),
        ("label", "R-gain"), ("text", "R-gain (hex)"),
        ("label", "B-gain"), ("text", "B-gain (hex)"),
        ("push button", "PUSH-TO-WHITE"), ("text", "Push-to-white status"),
        ("label", "AWB Window Weight Factor"), ("text", "AWB Window Weight Factor (hex)"),
        ("label", "Window X-Pos."), ("text", "Window X-Pos. (hex)"),
        ("label", "Window Y-Pos."), ("text", "Window Y-Pos. (hex)"),
        ("label", "Window X-Size"), ("text", "Window X-Size (hex)"),
        ("label", "Window Y-Size"), ("text", "Window Y-Size (hex)")],
    "Analog output": [
        ("label", "Brightness"), ("slider", "Brightness"), ("text", "Brightness (hex)")],
    "Camera info": [
        ("label", "Type"), ("text", "Type"),
        ("label", "Software Version"), ("text", "Software Version")],
}

# The window's own level: its columns from left to right, each from top to bottom.
TOP_LEVEL = [
    ("panel", "Shutter control"), ("panel", "Backlight compensation (BLC)"),
    ("panel", "Auto Exposure Target Point (AEX)"), ("panel", "Sharpness"), ("panel", "Day/night"),
    ("panel", "Gain control"), ("panel", "Blemish Correction"), ("check box", "Mirror"),
    ("panel", "I2C Control"),
    ("panel", "White Balance control"), ("panel", "Analog output"), ("image", "Brelin camera logo"),
    ("push button", "Connect"), ("push button", "SAVE"),
    ("label", "I2C Camera Address"), ("text", "I2C Camera Address (hex)"),
    ("push button", "Search I2C Address"), ("panel", "Camera info"), ("push button", "RESET"),
    ("push button", "Exit")]

# The lists of the simulated camera at its power-on registers: name and item.
LISTS = {
    "White balance mode": "AUTO1",
    "Shutter Selection": "Auto",
    "Minimum Shutter": "1/50(1/60)",
    "Backlight compensation (BLC)": "OFF",
    "Day/night mode": "Automatic",
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def find_app_window(caption, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.name != "brelin-controller":
                continue
            for j in range(app.childCount):
                window = app.getChildAtIndex(j)
                if window is not None and window.name == caption:
                    return window
        time.sleep(0.2)
    return None


def find_window():
    # The window shows after the first read of the camera (about 2 s of protocol pauses).
    return find_app_window(CAPTION, timeout=30)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def described(nodes):
    return [(n.getRoleName(), n.name) for n in nodes]


def walk(node, visit):
    visit(node)
    if node.getRoleName() == "combo box":
        return  # its items are the list's business
    for child in children(node):
        walk(child, visit)


def field_value(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def check_about():
    # F1, as a user presses it, through the X server (XTest).
    pyatspi.Registry.generateKeyboardEvent(0xffbe, None, pyatspi.KEY_SYM)
    about = find_app_window(ABOUT_CAPTION)
    check(about is not None, "F1 opened no window named %r" % ABOUT_CAPTION)
    if about is None:
        return
    lines = [n for n in children(about) if n.getRoleName() == "label" and
             n.name.startswith("Release ")]
    check(len(lines) == 1, "the About box has %d release lines" % len(lines))
    if len(lines) != 1:
        return
    line = lines[0]
    # The line can be cut short on the screen: a reader finds it whole in the description, and
    # reaches it by Tab.
    check(line.description == ABOUT_LINE,
          "the About line's description is %r, not %r" % (line.description, ABOUT_LINE))
    check(line.getState().contains(pyatspi.STATE_FOCUSABLE), "the About line takes no focus")


def main():
    window = find_window()
    if window is None:
        print("FAIL: no window named %r on the accessibility bus" % CAPTION)
        return 1
    # dialog > scroll area > its viewport > the client the controls lie on
    client = window
    while client.childCount == 1 and client.getRoleName() in ("dialog", "filler"):
        client = client.getChildAtIndex(0)
    top = children(client)
    check(described(top) == TOP_LEVEL, "the window's level reads\n  %s\nnot\n  %s"
          % (described(top), TOP_LEVEL))
    for group in top:
        if group.getRoleName() != "panel":
            continue
        got = described(children(group))
        check(got == GROUPS.get(group.name),
              "group %r reads\n  %s\nnot\n  %s" % (group.name, got, GROUPS.get(group.name)))

    names = {}
    fields = {}
    sliders = {}
    lists = {}

    def visit(node):
        role = node.getRoleName()
        state = node.getState()
        if role == "slider":
            check(showing(node), "slider %r is in the tree but not shown" % node.name)
        if not state.contains(pyatspi.STATE_FOCUSABLE):
            return
        name = node.name
        check(name != "", "a %s without a name" % role)
        check(name == " ".join(name.split()), "%s %r is not one trimmed line" % (role, name))
        names.setdefault(name, []).append(role)
        if role == "text":
            fields[name] = node
        elif role == "slider":
            sliders[name] = node
        elif role == "combo box":
            lists[name] = node

    walk(client, visit)
    for name, roles in names.items():
        check(len(roles) == 1, "%d controls named %r (%s)" % (len(roles), name, ", ".join(roles)))

    check(sorted(lists) == sorted(LISTS), "the lists are named %s" % sorted(lists))
    for name, item in LISTS.items():
        if name not in lists:
            continue
        value = field_value(lists[name])
        check(value == item, "list %r has the value %r, not %r" % (name, value, item))
        check(name != value, "list %r is named by its item" % name)

    # A slider's value is the number its field shows in hex; where the camera holds a value
    # outside the slider's range, the field shows it and the thumb stands at the nearer end.
    check(len(sliders) >= 8, "only %d sliders found" % len(sliders))
    for name, slider in sliders.items():
        field = fields.get(name + " (hex)")
        check(field is not None, "slider %r has no field %r" % (name, name + " (hex)"))
        if field is None:
            continue
        shown = field_value(field)
        value = slider.queryValue()
        expected = min(max(int(shown, 16), value.minimumValue), value.maximumValue) if shown else None
        check(expected is not None and int(value.currentValue) == int(expected),
              "slider %r says %s where its field shows %r" % (name, value.currentValue, shown))

    # The two result fields without a label of their own are labelled by their group.
    for name, group in (("Blemish correction result", "Blemish Correction"),
                        ("Push-to-white status", "White Balance control")):
        labels = [r.getTarget(i).name for r in fields[name].getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for i in range(r.getNTargets())]
        check(group in labels, "field %r is labelled by %s, not by %r" % (name, labels, group))

    check_about()

    for message in failures:
        print("FAIL: " + message)
    if not failures:
        print("ok: %d named controls, %d lists, %d sliders, %d groups in reading order"
              % (len(names), len(lists), len(sliders), len(GROUPS)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

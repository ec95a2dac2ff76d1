#!/usr/bin/python3
"""Walks the running wizard as a screen reader does: through the AT-SPI desktop tree.

    atspi_walk.py WIZARD_PID DUMP_DIR

Finds the wizard's application by its process id, presses Weiter through the button's
accessibility action until the install question is open, reads the question from the tree
(the dialog's description and its text node) and presses Ja through its action. The tree as
the walk sees it on the information page and at the question is written to DUMP_DIR
(atspi-information.txt, atspi-question.txt) and printed. Exits 0 when Ja was pressed, 1 with
a "FAIL:" line otherwise. Every wait is bounded polling.

Run with Debian's /usr/bin/python3: pyatspi is a Debian module.
"""
import os
import sys
import time

import pyatspi

WIZARD_TITLE = "Assistent für Updatesuche"
QUESTION_TITLE = "Bestätigung"
QUESTION_LINES = ("Download war erfolgreich.", "Update jetzt installieren?")


class Failure(Exception):
    pass


def wait_for(what, probe, seconds):
    """Polls probe() until it returns something true; Failure naming `what` after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = probe()
        except Exception:  # a node that went away between two calls: look again
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure(f"{what} (waited {seconds} s)")
        time.sleep(0.1)


def fresh(acc):
    """The node with its cached children and states dropped: the walk polls without a main
    loop, so the events that would keep libatspi's cache current are never read."""
    acc.clearCache()
    return acc


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def shown_nodes(acc, depth=0):
    """(depth, node) for acc's shown descendants, depth first."""
    for child in children(acc):
        if showing(child):
            yield depth, child
            yield from shown_nodes(child, depth + 1)


def text_of(acc):
    try:
        t = acc.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, t.characterCount)


def describe(acc):
    parts = [acc.getRoleName()]
    parts.append(f'"{acc.name}"' if acc.name else "(no name)")
    if acc.description:
        parts.append(f'description="{acc.description}"')
    text = text_of(acc)
    if text and text != acc.name:
        parts.append(f'text="{text}"')
    try:
        parts.append(f"value={acc.queryValue().currentValue:g}")
    except NotImplementedError:
        pass
    state = acc.getState()
    flags = [n for s, n in ((pyatspi.STATE_FOCUSABLE, "focusable"), (pyatspi.STATE_FOCUSED, "focused"))
             if state.contains(s)]
    if not state.contains(pyatspi.STATE_SENSITIVE):
        flags.append("disabled")
    if flags:
        parts.append("[" + ", ".join(flags) + "]")
    return " ".join(parts).replace("\n", "\\n")


def dump(window, path):
    lines = [describe(window)] + ["  " * (d + 1) + describe(n) for d, n in shown_nodes(window)]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"--- {os.path.basename(path)}")
    print("\n".join(lines), flush=True)


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(fresh(desktop)):
        if app.get_process_id() == pid:
            return app
    return None


def window(app, title):
    for w in children(fresh(app)):
        if w.name == title and showing(w):
            return w
    return None


def shown_where(win, test):
    for _, n in shown_nodes(fresh(win)):
        if test(n):
            return n
    return None


def button(win, name):
    return shown_where(win, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == name)


def press(btn):
    """Presses a button through its accessibility action, as a screen reader's command does."""
    action = btn.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, n in enumerate(names):
        if n.lower() == "press":
            if not action.doAction(i):
                raise Failure(f'the "{btn.name}" button refused its press action')
            return
    raise Failure(f'the "{btn.name}" button has no press action, only {names}')


def press_next(win):
    btn = wait_for('an enabled "Weiter" button',
                   lambda: (b := button(win, "Weiter")) and b.getState().contains(pyatspi.STATE_SENSITIVE) and b,
                   10)
    press(btn)


def walk(pid, dump_dir):
    # libatspi gives an application 0.8 s to answer a call; a machine busy with a parallel
    # build can take longer, and a late answer is not the fault looked for here.
    pyatspi.setTimeout(10000, 15000)
    # First: does a Qt application show up at all? If not, the bridge is not up and nothing
    # below could mean anything.
    def listed():
        return ", ".join(f"{a.name} (pid {a.get_process_id()})" for a in children(fresh(
            pyatspi.Registry.getDesktop(0)))) or "none"
    try:
        app = wait_for("app", lambda: find_app(pid), 20)
    except Failure:
        raise Failure(f"the wizard (pid {pid}) never appeared in the AT-SPI desktop tree: Qt's "
                      f"accessibility bridge is not up (applications listed: {listed()})")
    print(f'application "{app.name}" (pid {pid}), toolkit {app.get_toolkit_name()}', flush=True)

    wiz = wait_for(f'the window "{WIZARD_TITLE}"', lambda: window(app, WIZARD_TITLE), 20)
    wait_for("the first page's instruction",
             lambda: shown_where(wiz, lambda n: n.name.startswith("Dieser Assistent sucht")), 10)
    press_next(wiz)

    info = wait_for('the information page with "Neu: Diagramme"',
                    lambda: shown_where(wiz, lambda n: "Neu: Diagramme" in (text_of(n) or "")), 20)
    offered = wait_for("the offered version",
                       lambda: shown_where(wiz, lambda n: n.name.startswith("Update-Version")
                                           and text_of(n) == "4.6.0.3"), 5)
    print(f'information: "{text_of(info)}", offered: "{text_of(offered)}"', flush=True)
    dump(fresh(wiz), os.path.join(dump_dir, "atspi-information.txt"))
    press_next(wiz)

    dlg = wait_for(f'the install question "{QUESTION_TITLE}"', lambda: window(app, QUESTION_TITLE), 30)
    if dlg.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
        raise Failure(f"the question is a {dlg.getRoleName()}, not a dialog")
    yes = wait_for('the "Ja" button', lambda: button(dlg, "Ja"), 5)
    dump(fresh(dlg), os.path.join(dump_dir, "atspi-question.txt"))

    # What a reader speaks when the dialog opens: title, then description.
    heard = dlg.description
    if not all(line in heard for line in QUESTION_LINES):
        raise Failure(f"the dialog's description is {heard!r}, expected the question {QUESTION_LINES}")
    sheet = shown_where(dlg, lambda n: n.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC)
                        and all(line in n.name for line in QUESTION_LINES))
    if sheet is None:
        raise Failure("no text node in the dialog reads the question")
    if (text_of(sheet) or sheet.name) != sheet.name:
        raise Failure(f'the text node names "{sheet.name}" but its text is "{text_of(sheet)}"')
    print(f'question heard: "{heard}"'.replace("\n", "\\n"), flush=True)
    press(yes)
    print('pressed "Ja"', flush=True)


def main():
    if len(sys.argv) != 3:
        print(f"usage: {sys.argv[0]} WIZARD_PID DUMP_DIR", file=sys.stderr)
        return 2
    try:
        walk(int(sys.argv[1]), sys.argv[2])
    except Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

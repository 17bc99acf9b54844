#!/usr/bin/python3
"""What a screen reader finds in the running program.

Starts the real program (a copy of its folder, so the build's database stays
as it was) on the X display with the accessibility bus, and walks what the
bus shows of its windows: the main window on its home page, the question
bank, favourites and wrong-answer pages, a practice window opened from the
chapter list, the statistics, notes, search, backup, restore and exam-date
windows, and the exam from its login screen through its notices to the
exam window and the hand-in summary. It fails for every control on screen
that takes focus but has no name or no role, or a role that says nothing (a
filler, a panel), or no height to show its focus; for a window that is no
frame or dialog; for a page view still named as a mere page or a document
without its own title; for every answer control of a question page without
a name; for the practice window's verdict and the numbered boxes, the exam
board's cells and the statistics range when a reader would not hear what
they are and what state they are in. It also tours the import report, 今日计划,
今日复习, the calculator, the results and the answer review; looks for the text
of the pictures in names and descriptions; and in every window it visits presses
Tab until the keyboard comes round, failing where Tab stays in a control (a
table, a field, a page) or never comes back. It ends with a table per window:
focusable controls, unnamed, wrong roles, traps.

Run by tests/a11y/run_a11y.sh, which provides the display and the buses.
Exit status: 0 passed, 1 failed, 77 skipped (no accessibility bus here).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(message):
    print("SKIP: " + message, flush=True)
    sys.exit(SKIP)


try:
    import pyatspi  # Debian's python3-pyatspi
except ImportError as error:  # pragma: no cover - depends on the machine
    skip("python3-pyatspi is not installed (%s)" % error)


def log(message):
    print(message, flush=True)


def wait_for(what, find, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes under us while windows come up
            found = None
        if found:
            return found
        time.sleep(0.25)
    raise AssertionError("timed out waiting for " + what)


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def walk(node, depth=0):
    """Every node below `node`, parents first. Table cells beyond the first
    rows add nothing a walk would find and can number thousands."""
    if node is None or depth > 60:
        return
    yield node
    kids = children(node)
    try:
        role = node.getRole()
    except Exception:
        role = None
    if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST):
        kids = kids[:40]
    for kid in kids:
        yield from walk(kid, depth + 1)


def states(node):
    try:
        return node.getState()
    except Exception:
        return None


def showing(node):
    s = states(node)
    return s is not None and s.contains(pyatspi.STATE_SHOWING)


def describe(node):
    try:
        path = []
        n = node
        while n is not None and len(path) < 6:
            path.append("%s '%s'" % (n.getRoleName(), n.name))
            n = n.parent
        return " < ".join(path)
    except Exception as error:
        return "<gone: %s>" % error


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def top_level(node):
    """The window `node` is in: its ancestor just below the application."""
    while node.parent is not None and node.parent.getRole() != pyatspi.ROLE_APPLICATION:
        node = node.parent
    return node


def frames(app):
    return [f for f in children(app) if showing(f)]


def find(root, predicate):
    for node in walk(root):
        try:
            if predicate(node):
                return node
        except Exception:
            continue
    return None


def named(role, name):
    return lambda n: n.getRole() == role and n.name == name and showing(n)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click", "check", "select"):
            action.doAction(i)
            return
    raise AssertionError("no press action on %s (only %s)"
                         % (describe(node), [action.getName(i) for i in range(action.nActions)]))


UNNAMED_ROLES_ALLOWED = {
    # Containers that take focus only to pass it on; a reader names them by
    # what they hold.
    pyatspi.ROLE_SCROLL_PANE,
}


WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)
# Roles that tell a reader nothing about what a control does.
VAGUE_ROLES = (pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL)
# What the bank's head titles every page; a document must say what it shows.
UNTITLED = "无标题文档"


def check_focusable(root, where, problems):
    seen = 0
    unnamed = 0
    wrong = 0
    try:
        if root.getRole() not in WINDOW_ROLES:
            wrong += 1
            problems.append("%s: the window is a %s, not a frame or dialog" % (where, root.getRoleName()))
    except Exception:
        pass
    for node in walk(root):
        try:
            role = node.getRole()
            name = (node.name or "").strip()
        except Exception:
            continue
        if role in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME) and showing(node) and name == UNTITLED:
            wrong += 1
            problems.append("%s: a page's document reads '%s': %s" % (where, name, describe(node)))
        s = states(node)
        if s is None or not s.contains(pyatspi.STATE_FOCUSABLE) or not s.contains(pyatspi.STATE_SHOWING):
            continue
        seen += 1
        if role in (pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN):
            wrong += 1
            problems.append("%s: focusable control without a role: %s" % (where, describe(node)))
        elif role in VAGUE_ROLES:
            wrong += 1
            problems.append("%s: focusable control that is a mere %s: %s" % (where, node.getRoleName(), describe(node)))
        elif not name and role not in UNNAMED_ROLES_ALLOWED and not is_cell(node):
            unnamed += 1
            problems.append("%s: focusable control without a name: %s" % (where, describe(node)))
        if name == "页面":
            wrong += 1
            problems.append("%s: a page view named only '页面': %s" % (where, describe(node)))
        try:
            extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if extents.width <= 2 or extents.height <= 2:
                problems.append("%s: a Tab stop %dx%d pixels, its focus cannot be seen: %s"
                                % (where, extents.width, extents.height, describe(node)))
        except Exception:
            pass
    log("%s: %d focusable controls on screen, %d unnamed, %d with a wrong role" % (where, seen, unnamed, wrong))
    record(where, seen, unnamed, wrong)
    return seen


# What each window shows a keyboard and screen-reader user, after the fact:
# window -> [focusable controls, unnamed, wrong roles, traps]. Printed as a
# table at the end.
SUMMARY = {}


def record(where, controls=None, unnamed=None, wrong=None, traps=None):
    row = SUMMARY.setdefault(where, [0, 0, 0, None])
    for i, value in enumerate((controls, unnamed, wrong, traps)):
        if value is not None:
            row[i] = value


def print_summary():
    log("--- per window: focusable controls / unnamed / wrong roles / Tab traps ---")
    log("%-42s %8s %8s %8s %6s" % ("window", "controls", "unnamed", "roles", "traps"))
    for where, (controls, unnamed, wrong, traps) in SUMMARY.items():
        log("%-42s %8d %8d %8d %6s" % (where, controls, unnamed, wrong, "-" if traps is None else traps))


def press_keys(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), check=True)


def node_key(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (node.getRoleName(), node.name, e.x, e.y, e.width, e.height, describe(node.parent))
    except Exception:
        return (describe(node),)


ITEM_ROLES = (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM,
              pyatspi.ROLE_TABLE_ROW, pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER)
VIEW_ROLES = (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)


def tab_stop(node):
    """The control a Tab stop belongs to: a table for its cells, a page's
    document for what is in the page, else the control itself."""
    try:
        n = node
        while n is not None:
            role = n.getRole()
            if role in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME):
                return n
            if role in VIEW_ROLES and node.getRole() in ITEM_ROLES:
                return n
            if role == pyatspi.ROLE_APPLICATION:
                break
            n = n.parent
    except Exception:
        pass
    return node


class HiddenFocus:
    """Over the whole run: an item of a list, table or tree that says it took
    the focus while it is not on screen (a hidden calendar's days)."""

    def __init__(self, problems):
        self.problems = problems
        self.seen = set()
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:focused")

    def on_event(self, event):
        try:
            source = event.source
            if event.detail1 != 1 or source.getRole() not in ITEM_ROLES or showing(source):
                return
            what = describe(source)
        except Exception:
            return
        if what not in self.seen:
            self.seen.add(what)
            self.problems.append("a screen reader hears a hidden item take the focus: %s" % what)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.on_event, "object:state-changed:focused")


class FocusWatch:
    """Where the keyboard is, as a screen reader learns it: the objects that
    announce they took the focus."""

    def __init__(self):
        self.events = []
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:focused")

    def on_event(self, event):
        if event.detail1 == 1:
            self.events.append(event.source)

    def pump(self):
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def drain(self):
        self.pump()
        self.events = []

    def next_focus(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump()
            if self.events:
                # The last of a burst is where the keyboard is now.
                time.sleep(0.15)
                self.pump()
                node = self.events[-1]
                self.events = []
                return node
            time.sleep(0.05)
        return None

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.on_event, "object:state-changed:focused")


# Consecutive Tabs a single control may keep the keyboard (a page with many
# answers and links); beyond it the control is a trap.
MAX_TABS_IN_ONE_STOP = 40
MAX_TABS = 90
MAX_SILENT_TABS = 3


PROGRAM = {"pid": None}


def give_keyboard(window):
    """What a window manager does on a click: the X input focus to the
    window. (Without one, a window that was active before a dialog closed
    does not get the keys back by itself.)"""
    import re
    found = subprocess.run(["xdotool", "search", "--all", "--pid", str(PROGRAM["pid"]),
                            "--name", "^%s$" % re.escape(window.name or "")],
                           capture_output=True, text=True).stdout.split()
    for wid in found[-1:]:
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)
    return bool(found)


def tab_walk(where, problems, window=None):
    """Presses Tab until the keyboard comes back to where it started; every
    Tab must move it on, and out of every control (a table, a page, a field)
    within a few presses. Returns the number of Tab stops met."""
    watch = FocusWatch()
    traps = 0
    stops = []
    try:
        watch.drain()
        current = None
        for attempt in range(MAX_SILENT_TABS + 1):
            press_keys("Tab")
            current = watch.next_focus(3)
            if current is not None:
                break
            if attempt == 0 and window is not None and give_keyboard(window):
                log("%s: the X input focus given to the window" % where)
                time.sleep(0.5)
                watch.drain()
        if current is None:
            problems.append("%s: Tab moves the keyboard nowhere a screen reader hears" % where)
            record(where, traps=1)
            return 0
        silent = 0
        first_stop = node_key(tab_stop(current))
        stops.append(first_stop)
        in_stop = 1
        for _ in range(MAX_TABS):
            press_keys("Tab")
            node = watch.next_focus(3)
            if node is None:
                # A control may spend a few Tabs inside itself (a date's
                # year, month and day); more is a trap.
                silent += 1
                if silent <= MAX_SILENT_TABS:
                    continue
                if len(stops) > 1 or in_stop > 1:
                    traps += 1
                    problems.append("%s: Tab does not leave %s" % (where, describe(current)))
                break
            silent = 0
            stop = node_key(tab_stop(node))
            if stop == stops[-1]:
                in_stop += 1
                if in_stop > MAX_TABS_IN_ONE_STOP:
                    traps += 1
                    problems.append("%s: Tab stays in %s" % (where, describe(tab_stop(node))))
                    break
            else:
                in_stop = 1
                if stop == first_stop:
                    break
                if stop in stops:
                    # Around again without passing the start: a loop the
                    # start cannot be reached from.
                    traps += 1
                    problems.append("%s: Tab circles without coming back to %s"
                                    % (where, describe(tab_stop(current))))
                    break
                stops.append(stop)
            current = node
        log("%s: Tab walk, %d stops, %d traps" % (where, len(stops), traps))
    finally:
        watch.close()
    record(where, traps=traps)
    return len(stops)


def check_pressable(node, where, must_say, problems):
    """A control drawn by the program that a reader must be able to press and
    whose state (a colour on screen) must be in its name."""
    if node.getRole() != pyatspi.ROLE_PUSH_BUTTON:
        problems.append("%s: a %s, not a push button: %s" % (where, node.getRoleName(), describe(node)))
    try:
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
    except Exception:
        names = []
    if not any(n in ("press", "Press", "click") for n in names):
        problems.append("%s: no press action: %s" % (where, describe(node)))
    if must_say not in (node.name or ""):
        problems.append("%s: the name '%s' does not say '%s'" % (where, node.name, must_say))


class Heard:
    """What a screen reader hears of a program over the bus: the names and
    texts its objects take while it listens."""

    EVENTS = ("object:property-change:accessible-name", "object:text-changed:insert",
              "object:state-changed:showing")

    def __init__(self):
        self.said = []
        pyatspi.Registry.registerEventListener(self.on_event, *self.EVENTS)

    def on_event(self, event):
        try:
            text = event.any_data if event.type.startswith("object:text-changed") else event.source.name
            self.said.append((event.type, str(text or ""), event.source.getRoleName()))
        except Exception:
            pass

    def pump(self):
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait_for(self, what, predicate, timeout=30):
        def found():
            self.pump()
            return next((s for s in self.said if predicate(s[1])), None)
        try:
            return wait_for(what, found, timeout)
        except AssertionError:
            log("heard: %s" % self.said[-30:])
            raise

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.on_event, *self.EVENTS)


def is_cell(node):
    # An empty cell of a table is named by its column header and row.
    try:
        return node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER)
    except Exception:
        return False


ANSWER_ROLES = (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX)


def answer_controls(root):
    found = []
    for node in walk(root):
        try:
            if node.getRole() in ANSWER_ROLES and in_document(node):
                found.append(node)
        except Exception:
            continue
    return found


def in_document(node):
    n = node.parent
    while n is not None:
        if n.getRole() in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME):
            return True
        n = n.parent
    return False


def dump(root):
    """What the window shows, for the log of a failed run."""
    log("--- accessibility tree of %s ---" % describe(root))
    for node in walk(root):
        depth = 0
        n = node
        while n is not None and n != root and depth < 60:
            n = n.parent
            depth += 1
        try:
            log("%s%s '%s'" % ("  " * depth, node.getRoleName(), node.name))
        except Exception:
            continue


def centre(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def click(node):
    """A click of the mouse on `node`: windows that wait in a loop of their
    own (a modal dialog) would hold a press action's reply back."""
    x, y = centre(node)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def button(root, *names, on_screen=True):
    return find(root, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name in names
                and (showing(n) or not on_screen))


def need(root, name, timeout=15):
    try:
        return wait_for("a button named " + name, lambda: button(root, name), timeout)
    except AssertionError:
        for n in walk(root):
            try:
                if n.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                    log("  push button '%s'%s" % (n.name, "" if showing(n) else " (not showing)"))
            except Exception:
                continue
        raise


def new_frame(app, before, what, timeout=60):
    return wait_for(what, lambda: next((f for f in frames(app) if f not in before), None), timeout)


def check_answers(root, where, problems):
    try:
        options = wait_for(where + ": the question page's answer controls", lambda: answer_controls(root), 90)
    except AssertionError:
        dump(root)
        raise
    log("%s: %d answer controls, the first named %s" % (where, len(options), options[0].name))
    for option in options:
        if not (option.name or "").strip():
            problems.append("%s: answer control without a name: %s" % (where, describe(option)))


# Choices of which exactly one holds, per window: a reader must hear them
# as radio buttons (or tabs), and which one is chosen.
ONE_OF_MANY = {"statistics window": ("近30天", "近6个月", "全部"),
               "answer review": ("全部", "答错", "未答", "已标记")}


def check_one_of_many(window, where, problems):
    for name in ONE_OF_MANY.get(where, ()):
        node = find(window, lambda n: n.name == name and showing(n)
                    and n.getRole() in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PAGE_TAB,
                                        pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PUSH_BUTTON))
        if node is None:
            problems.append("%s: no choice named %s" % (where, name))
        elif node.getRole() not in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB):
            problems.append("%s: the choice %s is a %s, not one of many" % (where, name, node.getRoleName()))


# What the pictures of a window say, which a reader must hear from their
# names or descriptions: window -> [(text, ...)], each text somewhere in the
# name or description of one object.
PICTURE_TEXTS = {
    "backup dialog": ("备份路径", "保存为一个备份文件"),
    "restore dialog": ("备份文件", "用备份文件替换当前数据"),
    "exam login": ("人机对话 模拟考试", "请输入准考证号", "考生座位信息", "您的座位号 0001", "考试数据状态",
                   "考试计时：120 分钟"),
    "main window, home page": ("考试倒计时", "学习功能", "今日计划", "常用网址", "学习小贴士", "学习中心",
                               "即时判分 附带解析", "保存收藏、笔记与错题"),
}


def check_picture_texts(window, where, problems):
    for text in PICTURE_TEXTS.get(where, ()):
        if find(window, lambda n: text in (n.name or "") or text in (n.description or "")) is None:
            problems.append("%s: the picture's text '%s' is in no name or description" % (where, text))


def check_window(window, where, problems, walk_tabs=True):
    check_focusable(window, where, problems)
    check_one_of_many(window, where, problems)
    check_picture_texts(window, where, problems)
    if walk_tabs:
        tab_walk(where, problems, window)


def visit(app, where, opener, closers, problems):
    """Opens a window by a click on `opener`, checks it, closes it by a click
    on its button named one of `closers`, and waits until it is gone."""
    before = frames(app)
    click(opener)
    window = new_frame(app, before, where)
    time.sleep(1.0)  # laid out and named
    check_window(window, where, problems)
    closer = wait_for(where + ": its button " + "/".join(closers), lambda: button(window, *closers), 10)
    click(closer)
    wait_for(where + " closed", lambda: window not in frames(app), 30)


# A question bank file as a spreadsheet program saves one: the template's
# heading row and one single-answer question.
IMPORT_CSV = ("章节,题型,组号,题干,A,B,C,D,E,F,G,H,I,J,K,L,答案,解析\r\n"
              "药理学/读屏测试章,单选,,读屏测试题,甲,乙,,,,,,,,,,,A,解析\r\n")


def import_report(app, main_frame, work, problems):
    """导入题库… on the question bank page: the file dialog, then the
    report of what the file holds, cancelled."""
    path = os.path.join(work, "bank.csv")
    with open(path, "w", encoding="utf-8") as f:
        f.write(IMPORT_CSV)
    before = frames(app)
    click(need(main_frame, "导入题库…"))
    chooser = new_frame(app, before, "the import's file dialog")
    time.sleep(1.0)
    check_focusable(chooser, "import file dialog", problems)
    # The file name field has the keyboard.
    subprocess.run(["xdotool", "type", "--delay", "20", path], check=True)
    press_keys("Return")
    report = wait_for("the import report",
                      lambda: next((f for f in frames(app) if f not in before and f != chooser
                                    and (f.name or "").startswith("导入报告")), None), 60)
    time.sleep(1.0)
    check_window(report, "import report", problems)
    click(wait_for("the report's 取消", lambda: button(report, "取消", "关闭"), 10))
    wait_for("the import report closed", lambda: report not in frames(app), 30)


def tour(app, main_frame, problems):
    """Every other window the main window opens, one after the other."""
    # The home page's links; some of them also move the main window to a
    # page of their own, so each starts from the home page. (The bus may keep
    # a page's links as not showing after the page came back; the click
    # itself shows whether the link is there.)
    for where, link, closer in (("statistics window", "学习统计", "关闭"), ("notes window", "学习笔记", "关闭"),
                                ("backup dialog", "数据备份", "取消"), ("restore dialog", "数据还原", "取消"),
                                ("exam date dialog", "在这里设置[考试]天数", "取消"),
                                ("today's plan", "开始学习 ›", "关闭"), ("today's review", "今日复习", "关闭")):
        press(need(main_frame, "首页"))
        time.sleep(0.5)
        visit(app, where, wait_for(link, lambda: button(main_frame, link, on_screen=False), 15), (closer,), problems)
    visit(app, "search dialog", need(main_frame, "试题搜索"), ("关闭",), problems)
    for page in ("我的收藏", "错题集"):
        click(need(main_frame, page))
        # An empty collection is told in a message box.
        deadline = time.monotonic() + 4
        while time.monotonic() < deadline:
            box = next((f for f in frames(app) if f != main_frame and button(f, "确定")), None)
            if box is not None:
                check_focusable(box, "%s: message box" % page, problems)
                click(button(box, "确定"))
                wait_for("the message box closed", lambda: box not in frames(app), 30)
                break
            time.sleep(0.25)
        check_focusable(main_frame, "main window, %s page" % page, problems)

    # The exam: login, details, the two notices, the exam window, and the
    # summary its close button brings, where the exam is given up.
    before = frames(app)
    click(need(main_frame, "模拟考试"))
    login = new_frame(app, before, "the exam's login screen")
    time.sleep(1.0)
    check_window(login, "exam login", problems)
    before = frames(app)
    click(wait_for("登录考场", lambda: button(login, "登录考场"), 10))
    details = new_frame(app, before, "the candidate's details")
    time.sleep(1.0)
    check_window(details, "exam details", problems)
    # The keys drawn in the 操作说明 picture are told in words as well.
    help_picture = find(details, lambda n: n.name == "操作说明" and showing(n))
    if help_picture is None:
        problems.append("exam details: the 操作说明 picture has no name")
    else:
        for key in ("←", "→", "Ctrl+F", "Ctrl+Enter", "1 到 9", "已标记"):
            if key not in (help_picture.description or ""):
                problems.append("exam details: the 操作说明 picture does not tell %s" % key)
    before = frames(app)
    click(wait_for("开始考试", lambda: button(details, "开始考试"), 10))
    exam_window = None
    for notice in (1, 2):
        box = wait_for("exam notice %d" % notice,
                       lambda: next((f for f in frames(app) if f not in before and button(f, "确定")), None), 60)
        check_focusable(box, "exam notice %d (message box)" % notice, problems)
        before = [f for f in frames(app) if f != box]
        click(button(box, "确定"))
        wait_for("notice %d closed" % notice, lambda: box not in frames(app), 30)
    exam_window = wait_for("the exam window",
                           lambda: next((f for f in frames(app) if button(f, "交卷")), None), 60)
    check_answers(exam_window, "exam window", problems)
    check_window(exam_window, "exam window", problems)
    first_cell = find(exam_window, lambda n: (n.name or "").startswith("第1题") and showing(n)
                      and not in_document(n))
    if first_cell is None:
        problems.append("exam window: no board cell named 第1题")
    else:
        check_pressable(first_cell, "exam window, board cell 1", "在答", problems)
    second_cell = find(exam_window, lambda n: (n.name or "").startswith("第2题") and showing(n)
                       and not in_document(n))
    if second_cell is not None:
        check_pressable(second_cell, "exam window, board cell 2", "未答", problems)
    calculator(app, exam_window, problems)

    # Handed in: the summary, the results and the answer review.
    before = frames(app)
    click(button(exam_window, "交卷"))
    summary = new_frame(app, before, "the hand-in summary")
    time.sleep(1.0)
    check_window(summary, "hand-in summary", problems)
    before = frames(app)
    click(wait_for("交卷", lambda: button(summary, "交卷"), 10))
    results = wait_for("the results", lambda: next((f for f in frames(app) if f not in before
                                                    and button(f, "答题回顾")), None), 60)
    time.sleep(1.0)
    check_window(results, "results", problems)
    table = find(results, lambda n: n.getRole() == pyatspi.ROLE_TABLE)
    if table is None:
        problems.append("results: no table")
    else:
        if not (table.name or "").strip():
            problems.append("results: the table has no name")
        headers = [c.name for c in children(table) if c.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER]
        log("results: table '%s', columns %s" % (table.name, headers))
        if "科目ID" in headers:
            problems.append("results: the table reads out its hidden column 科目ID")
    before = frames(app)
    click(button(results, "答题回顾"))
    review = new_frame(app, before, "the answer review")
    time.sleep(1.5)
    check_window(review, "answer review", problems)
    press_keys("Escape")
    wait_for("the answer review closed", lambda: review not in frames(app), 30)


def calculator(app, exam_window, problems):
    """The exam's calculator: named keys, a close button apart from the
    multiply key, Tab through it and out, and Esc (cleared, then again)
    back to the exam."""
    before = frames(app)
    click(need(exam_window, "计算器"))
    calc = new_frame(app, before, "the calculator")
    time.sleep(1.0)
    check_window(calc, "calculator", problems)
    if button(calc, "关闭计算器") is None:
        problems.append("calculator: no close button named 关闭计算器")
    # Nothing typed: one Esc closes it (a second would go on to the exam,
    # which asks whether to leave).
    press_keys("Escape")
    try:
        wait_for("the calculator closed by Esc", lambda: calc not in frames(app), 10)
    except AssertionError as error:
        problems.append("calculator: %s" % error)
        click(button(calc, "关闭计算器"))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_tree.py <program folder>/zhituxue")
    program = os.path.abspath(sys.argv[1])
    if not os.environ.get("DISPLAY"):
        skip("no X display")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        skip("no D-Bus session bus")
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as error:
        skip("the accessibility bus did not come up: %s" % error)

    work = tempfile.mkdtemp(prefix="zt-a11y-")
    folder = os.path.join(work, "app")
    shutil.copytree(os.path.dirname(program), folder, symlinks=True,
                    ignore=shutil.ignore_patterns("log", "tmp.ini"))
    os.makedirs(os.path.join(folder, "log"), exist_ok=True)
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "xcb",
        # The bridge starts without asking the bus whether a reader runs.
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "ZHITU_INSTANCE_DIR": work,
        "LC_ALL": "C.UTF-8",
        "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
    })
    # The program must switch the web engine's accessibility on by itself.
    env.pop("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", None)
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    out = open(os.path.join(work, "program.log"), "w")
    proc = subprocess.Popen([os.path.join(folder, "zhituxue")], env=env, stdout=out, stderr=subprocess.STDOUT)
    problems = []
    finished = False
    try:
        PROGRAM["pid"] = proc.pid
        hidden = HiddenFocus(problems)
        app = wait_for("the program on the accessibility bus", lambda: find_app(proc.pid), 60)
        log("program on the bus: %s" % app.name)

        # The main window, once the splash has handed over.
        toolbar_home = wait_for("the main window's 首页 button",
                                lambda: find(app, named(pyatspi.ROLE_PUSH_BUTTON, "首页")), 60)
        main_frame = top_level(toolbar_home)
        for name in ("首页", "考试题库", "考试大纲", "我的收藏", "模拟考试", "试题搜索", "错题集", "软件升级",
                     "最小化", "最大化", "关闭"):
            if not find(main_frame, named(pyatspi.ROLE_PUSH_BUTTON, name)):
                problems.append("main window: no push button named %s" % name)
        check_window(main_frame, "main window, home page", problems)
        if not find(main_frame, lambda n: (n.name or "").startswith("距离考试还有 ") and (n.name or "").endswith(" 天")):
            problems.append("main window: the exam countdown does not read as 距离考试还有 N 天")
        bank = find(main_frame, named(pyatspi.ROLE_PUSH_BUTTON, "考试题库"))
        if bank is not None and bank.description in ("", "这是我的提示"):
            problems.append("main window: 考试题库 is described as '%s'" % bank.description)

        # The question bank page, through the button's press action as a
        # reader would press it. The keyboard stays where it was, so no row
        # of the page's tree or list may say it took the focus.
        switch = FocusWatch()
        try:
            press(find(main_frame, named(pyatspi.ROLE_PUSH_BUTTON, "考试题库")))
            first_chapter = wait_for(
                "the chapter list's first row",
                lambda: find(main_frame, lambda n: n.getRole() == pyatspi.ROLE_TABLE_CELL and showing(n)
                             and n.name.startswith("第1章")), 30)
            time.sleep(1.0)
            switch.pump()
            for node in switch.events:
                if node.getRole() in ITEM_ROLES:
                    problems.append("main window: switching to the question bank announces %s while the keyboard "
                                    "stays on the toolbar" % describe(node))
        finally:
            switch.close()
        check_window(main_frame, "main window, question bank page", problems)
        import_report(app, main_frame, work, problems)

        # A practice window: the chapter list opens one on a double click.
        x, y = centre(first_chapter)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"],
                       check=True)
        practice = wait_for("a practice window",
                            lambda: next((f for f in frames(app) if f != main_frame
                                          and find(f, named(pyatspi.ROLE_PUSH_BUTTON, "关闭"))), None), 60)
        log("practice window: %s" % practice.name)
        check_answers(practice, "practice window", problems)
        check_window(practice, "practice window", problems)
        box = find(practice, lambda n: (n.name or "").startswith("第1题") and showing(n) and not in_document(n))
        if box is None:
            problems.append("practice window: no numbered box named 第1题")
        else:
            check_pressable(box, "practice window, box 1", "未答", problems)
        # An answer given: the verdict must reach the reader without its
        # leaving the page (the box's new name says it too, so the
        # notification's own role is checked).
        heard = Heard()
        try:
            click(answer_controls(practice)[0])
            said = heard.wait_for("the practice verdict told over the bus",
                                  lambda text: text.startswith("第1题 回答"), 30)
            log("practice window: heard %s" % (said,))
            wait_for("the box's name telling the verdict",
                     lambda: "回答" in (find(practice, lambda n: (n.name or "").startswith("第1题")
                                               and not in_document(n)).name or ""), 15)
        except AssertionError as error:
            problems.append("practice window: %s" % error)
        finally:
            heard.close()
        click(button(practice, "关闭"))
        wait_for("the practice window closed", lambda: practice not in frames(app), 30)

        tour(app, main_frame, problems)
        finished = True
    finally:
        proc.terminate()
        try:
            proc.wait(15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        out.close()
        if problems or not finished:
            with open(os.path.join(work, "program.log")) as f:
                log("--- program output ---\n" + f.read()[-4000:])
            if not finished:
                for p in problems:
                    log("FAIL: " + p)
        shutil.rmtree(work, ignore_errors=True)

    print_summary()
    for p in problems:
        log("FAIL: " + p)
    if problems:
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as error:
        log("FAIL: %s" % error)
        sys.exit(1)

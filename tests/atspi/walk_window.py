"""The settings window as a screen reader meets it, over AT-SPI: every
control the keyboard reaches tells its label, its value and its state; the
window is a window; the grid's rows are read in words; the definitions list
and a definition's form read as they show."""
import subprocess
import sys
import time

import pyatspi

FAILURES = []


def fail(what):
    FAILURES.append(what)
    print('FAIL:', what, file=sys.stderr)


def wait_for(find, what, timeout=30.0):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.25)
    print('FAIL: never appeared:', what, file=sys.stderr)
    sys.exit(1)


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from descendants(child)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def value_of(node):
    """What a screen reader reads as the control's value: its text, or an
    editable list's text part."""
    shown = text_of(node)
    if shown is None and node.getRoleName() == 'combo box':
        for child in descendants(node):
            if child.getRoleName() == 'text':
                return text_of(child)
    return shown


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == 'ConfigVelmic':
            return app
    return None


def window_named(app, name):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == name:
            return w
    return None


def press(root, role, name):
    for node in descendants(root):
        if node.getRoleName() == role and node.name == name:
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == 'Press':
                    action.doAction(i)
                    return
    fail('no %s "%s" to press' % (role, name))


# One row per control the keyboard reaches: role, name (the label), value
# (None: the control has none), states it must have, states it must not.
GENERAL_TAB = [
    ('combo box', 'ฐานข้อมูลเงินเดือน', '', {'editable', 'enabled'}, {'read only'}),
    ('push button', 'แก้ไขรายการฐานข้อมูลเงินเดือน', None, {'enabled'}, set()),
    ('combo box', 'ตำแหน่งเก็บเอกสาร', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'Port', '8080', {'editable', 'enabled'}, {'read only'}),
    ('combo box', 'ฐานข้อมูลที่', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'ชื่อที่ใช้แสดง (ไทย)', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'จำนวนฐานข้อมูล', '2', {'editable', 'enabled'}, {'read only'}),
    ('text', 'ชื่อที่ใช้แสดง (อังกฤษ)', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'ชื่อย่อ', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'ตำแหน่งเก็บรูปภาพพนักงาน', '', {'editable', 'enabled'}, {'read only'}),
    ('push button', 'เลือกตำแหน่งเก็บรูปภาพพนักงาน', None, {'enabled'}, set()),
    ('text', 'ลิงค์เข้าเว็บลา', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิดเกิน … ครั้ง', '5', {'editable', 'enabled'}, {'read only'}),
    # The tab strip is named after the tab in front.
    ('page tab list', 'ทั่วไป', None, {'enabled'}, set()),
    ('page tab', 'ทั่วไป', None, {'enabled'}, set()),
    ('page tab', 'อักษรนำหน้าชื่อเอกสาร', None, {'enabled'}, set()),
]

DEFINITIONS_LIST = [
    ('list', 'รายชื่อฐานข้อมูล', None, {'enabled'}, set()),
    ('list item', 'VLMCWEB', None, {'enabled'}, set()),
    ('push button', 'เพิ่ม', None, {'enabled'}, set()),
    ('push button', 'ดู', None, {'enabled'}, set()),
    ('push button', 'ลบ', None, set(), {'enabled'}),
    ('push button', 'ทดสอบ', None, {'enabled'}, set()),
    ('push button', 'ปิด', None, {'enabled'}, set()),
]

# The tool's own database, shown and never changed: every field read-only,
# with its value.
VLMCWEB_FORM = [
    ('text', 'ชื่อ', 'VLMCWEB', {'read only'}, {'editable'}),
    ('combo box', 'ชนิดฐานข้อมูล', 'Firebird', set(), {'enabled', 'editable'}),
    ('text', 'เซิร์ฟเวอร์', '', {'read only'}, {'editable'}),
    ('text', 'ฐานข้อมูล', '{program}/data/VLMCWEB.fdb', {'read only'}, {'editable'}),
    ('push button', 'เลือกไฟล์ฐานข้อมูล', None, set(), {'enabled'}),
    ('text', 'ชื่อผู้ใช้งาน', 'sysdba', {'read only'}, {'editable'}),
    ('text', 'รหัสลับ', '', {'read only'}, {'editable'}),
    ('check box', 'แสดงรหัสลับ', None, {'enabled'}, {'checked'}),
    ('push button', 'ทดสอบการเชื่อมต่อ', None, {'enabled'}, set()),
    ('push button', 'ปิด', None, {'enabled'}, set()),
]


# A new definition: every field empty and editable, SQL Server by default.
ADD_FORM = [
    ('text', 'ชื่อ', '', {'editable', 'enabled'}, {'read only'}),
    ('combo box', 'ชนิดฐานข้อมูล', 'SQL Server', {'enabled'}, set()),
    ('text', 'เซิร์ฟเวอร์', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'ฐานข้อมูล', '', {'editable', 'enabled'}, {'read only'}),
    ('text', 'ชื่อผู้ใช้งาน', '', {'editable', 'enabled'}, {'read only'}),
    ('password text', 'รหัสลับ', '', {'editable', 'enabled'}, {'read only'}),
    ('check box', 'แสดงรหัสลับ', None, {'enabled'}, {'checked'}),
    ('check box', 'เข้าระบบด้วยบัญชีผู้ใช้ของระบบปฏิบัติการ', None, {'enabled'}, {'checked'}),
    ('push button', 'ทดสอบการเชื่อมต่อ', None, {'enabled'}, set()),
    ('push button', 'บันทึก', None, {'enabled'}, set()),
    ('push button', 'ยกเลิก', None, {'enabled'}, set()),
]


def shown(node, root):
    """Shown, and so is everything it lies in (a hidden tab's grid may still
    call its current cell showing)."""
    while node is not None:
        if 'showing' not in states(node):
            return False
        if node == root:
            return True
        node = node.parent
    return True


def check_controls(where, root, table, program):
    """Every control the keyboard can reach in root (focusable and shown, the
    text part of a list standing for the list) is in the table and reads as
    it says; every row of the table is there."""
    seen = []
    for node in descendants(root):
        if 'focusable' not in states(node) or not shown(node, root):
            continue
        if node.getRoleName() == 'text' and node.parent.getRoleName() == 'combo box':
            continue
        if node.getRoleName() == 'list item' and node.parent.parent.getRoleName() == 'combo box':
            continue
        if node.getRoleName() == 'list' and node.parent.getRoleName() == 'combo box':
            continue
        seen.append(node)
    rows = list(table)
    for node in seen:
        key = (node.getRoleName(), node.name)
        match = [r for r in rows if (r[0], r[1]) == key]
        if not match:
            fail('%s: %s "%s" is not in the table (a control the keyboard reaches must tell its '
                 'label, value and state)' % (where, key[0], key[1]))
            continue
        role, name, value, has, lacks = match[0]
        rows.remove(match[0])
        if not name:
            fail('%s: a %s has no name' % (where, role))
        got = value_of(node)
        want = None if value is None else value.replace('{program}', program)
        if want is not None and got != want:
            fail('%s: %s "%s" reads %r, not %r' % (where, role, name, got, want))
        st = states(node)
        for s in has - st:
            fail('%s: %s "%s" is not %s' % (where, role, name, s))
        for s in lacks & st:
            fail('%s: %s "%s" is %s' % (where, role, name, s))
        # A control does what it says, and nothing more.
        try:
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            names = []
        if role in ('text',) and 'Toggle' in names:
            fail('%s: %s "%s" offers Toggle' % (where, role, name))
    for role, name, *_ in rows:
        fail('%s: no %s "%s"' % (where, role, name))


# Keys as the X server of the test knows them (its default keymap).
CONTROL, SHIFT, TAB, PAGE_UP, PAGE_DOWN = 37, 50, 23, 112, 117


def keys(*codes):
    """Presses the keys in order and lets them go in reverse, as a hand
    would: keys(CONTROL, TAB) is Ctrl+Tab."""
    for code in codes:
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESS)
    for code in reversed(codes):
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_RELEASE)
    time.sleep(0.3)


def focus(node):
    """Gives node the keyboard and waits until the keyboard is somewhere in
    it (a grid passes it on to its current cell)."""
    node.queryComponent().grabFocus()
    end = time.time() + 10
    while time.time() < end:
        if 'focused' in states(node) or any('focused' in states(n) for n in descendants(node)):
            return
        time.sleep(0.05)
    fail('%s "%s" never took the keyboard' % (node.getRoleName(), node.name))


def tab_in_front(window):
    strip = next(n for n in descendants(window) if n.getRoleName() == 'page tab list')
    return strip.name


def check_tab_keys(window):
    """Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown and Ctrl+PgUp switch the tabs
    from a field and from inside the grid."""
    # The X server of the test has no window manager to give the window the
    # keyboard.
    subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', window.name, 'windowfocus', '--sync'],
                   check=True)
    port = next(n for n in descendants(window) if n.getRoleName() == 'text' and n.name == 'Port')
    focus(port)
    for combo, expected in [((CONTROL, TAB), 'อักษรนำหน้าชื่อเอกสาร'),      # from the grid now
                            ((CONTROL, TAB), 'ทั่วไป'),
                            ((CONTROL, PAGE_DOWN), 'อักษรนำหน้าชื่อเอกสาร'),
                            ((CONTROL, SHIFT, TAB), 'ทั่วไป'),
                            ((CONTROL, PAGE_DOWN), 'อักษรนำหน้าชื่อเอกสาร'),
                            ((CONTROL, PAGE_UP), 'ทั่วไป')]:
        keys(*combo)
        # A loaded machine may take its time to deliver the keys.
        end = time.time() + 10
        now = tab_in_front(window)
        while now != expected and time.time() < end:
            time.sleep(0.1)
            now = tab_in_front(window)
        if now != expected:
            fail('keys %r left the tab %r in front, not %r' % (combo, now, expected))
            return
        if expected == 'อักษรนำหน้าชื่อเอกสาร':
            grid = next(n for n in descendants(window) if n.getRoleName() == 'table')
            focus(grid)


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def check_cells(grid):
    """Each cell reads its text; the program's own rows are read-only; a
    cell offers no action it does not have; a new row is editable and read
    as new."""
    cells = [n for n in descendants(grid) if n.getRoleName() == 'table cell']
    if len(cells) != 20:
        fail('the grid has %d cells, not 20' % len(cells))
    for cell in cells:
        shown = text_of(cell)
        if shown is None or shown != cell.name or not shown:
            fail('a cell named %r reads %r' % (cell.name, shown))
        st = states(cell)
        if 'read only' not in st or 'editable' in st:
            fail('the standard cell %r is not read-only: %s' % (cell.name, sorted(st)))
        if actions_of(cell):
            fail('the cell %r offers %r' % (cell.name, actions_of(cell)))
    press(grid.parent, 'push button', 'เพิ่ม')
    wait_for(lambda: next((n for n in descendants(grid) if n.name == 'แถวใหม่'), None), 'the new row', timeout=10)
    headers = [n.name for n in descendants(grid) if n.getRoleName() == 'table row header']
    if headers[-1:] != ['แถวใหม่']:
        fail('a new row reads %r' % headers[-1:])
    new_cells = [n for n in descendants(grid) if n.getRoleName() == 'table cell'][20:]
    if len(new_cells) != 4 or any('editable' not in states(c) or 'read only' in states(c) for c in new_cells):
        fail("a new row's cells are not editable: %r" % [sorted(states(c)) for c in new_cells])


def main():
    import os
    program = os.environ['VELMIC_ATSPI_PROGRAM']
    app = wait_for(application, 'the program on the accessibility bus')
    window = wait_for(lambda: window_named(app, 'ตั้งค่าโปรแกรม'), 'the settings window')
    if window.getRoleName() != 'frame':
        fail('the window is a %s, not a frame' % window.getRoleName())
    wait_for(lambda: next((n for n in descendants(window) if n.name == 'Port'), None), 'the general tab')
    check_controls('general tab', window, GENERAL_TAB, program)

    # The document types: the grid's rows in words.
    press(window, 'page tab', 'อักษรนำหน้าชื่อเอกสาร')
    grid = wait_for(lambda: next((n for n in descendants(window)
                                  if n.getRoleName() == 'table' and 'showing' in states(n)), None), 'the grid')
    if grid.name != 'อักษรนำหน้าชื่อเอกสาร':
        fail('the grid is named %r' % grid.name)
    headers = [n.name for n in descendants(grid) if n.getRoleName() == 'table row header']
    if headers != ['แถว %d' % i for i in range(1, 6)]:
        fail('the grid\'s rows read %r' % headers)
    columns = [n.name for n in descendants(grid) if n.getRoleName() == 'table column header']
    if columns != ['ลำดับ', 'หัวข้อเอกสารภาษาไทย', 'หัวข้อเอกสารอังกฤษ', 'อักษรนำหน้าเอกสาร']:
        fail('the grid\'s columns read %r' % columns)
    check_cells(grid)
    press(window, 'page tab', 'ทั่วไป')
    check_tab_keys(window)

    # The definitions list, and the tool's own definition in its form.
    press(window, 'push button', 'แก้ไขรายการฐานข้อมูลเงินเดือน')
    listing = wait_for(lambda: window_named(app, 'ฐานข้อมูลเงินเดือน'), 'the definitions list')
    wait_for(lambda: next((n for n in descendants(listing) if n.name == 'VLMCWEB'), None), 'VLMCWEB in the list')
    check_controls('definitions list', listing, DEFINITIONS_LIST, program)
    vlmcweb = next(n for n in descendants(listing) if n.name == 'VLMCWEB')
    if 'ดูได้อย่างเดียว' not in vlmcweb.description:
        fail('VLMCWEB is not said to be view-only: %r' % vlmcweb.description)
    press(listing, 'push button', 'ดู')
    form = wait_for(lambda: window_named(app, 'VLMCWEB (อ่านอย่างเดียว)'), "VLMCWEB's form")
    wait_for(lambda: next((n for n in descendants(form) if n.name == 'ชื่อ' and n.getRoleName() == 'text'), None),
             "the form's fields")
    check_controls("VLMCWEB's form", form, VLMCWEB_FORM, program)
    name = next(n for n in descendants(form) if n.name == 'ชื่อ' and n.getRoleName() == 'text')
    if '[...]' == name.description:
        fail('the name field is described as "[...]"')
    press(form, 'push button', 'ปิด')
    press(listing, 'push button', 'เพิ่ม')
    adding = wait_for(lambda: window_named(app, 'เพิ่มฐานข้อมูลเงินเดือน'), 'the form of a new definition')
    wait_for(lambda: next((n for n in descendants(adding) if n.name == 'ชื่อ' and n.getRoleName() == 'text'), None),
             "the new definition's fields")
    check_controls('a new definition', adding, ADD_FORM, program)

    if FAILURES:
        print('%d failures' % len(FAILURES), file=sys.stderr)
        sys.exit(1)
    print('ok: every control tells its label, value and state')


main()

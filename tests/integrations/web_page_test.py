#!/usr/bin/python3
"""The web view's page in a real headless Chromium, driven over WebDriver,
against a real `orvane --headless` and a loopback peer for its buttons.

The Debian python3 runs it: python3-selenium is installed for that one.

Checks what a person at the browser sees: a value sent over TCP shows within
200 ms, a value past its limit takes the limit colour, a stale line greys, a
button pressed with the operate token reaches the peer and with the view token
is refused with nothing sent, a caption that looks like markup shows as written
and runs nothing, a value entering alarm marks its line and shows the banner,
the operate token acknowledges it from the line and the banner (the panel then
has it acknowledged) while the view token cannot, and a panel that goes away
shows "Connection lost" until the page is back on its own.

    web_page_test.py ORVANE [SCREENSHOT_DIR]

With SCREENSHOT_DIR (or ORVANE_WEB_SCREENSHOTS) it also writes web-desktop.png
and web-phone.png there. Chromium, its driver and python3-selenium come from
scripts/deps.sh; without them the test fails.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from xml.sax.saxutils import quoteattr

VIEW_TOKEN = "view-token-for-the-page-0123"
OPERATE_TOKEN = "operate-token-for-the-page-0123"
MARKUP_CAPTION = "<img src=x onerror=alert(1)>"
# Every wait is bounded.
WAIT_S = 15


# The run's folder: its panel logs are shown on a failure and kept.
WORK = None


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    if WORK:
        for name in sorted(os.listdir(WORK)):
            if name.endswith(".log"):
                with open(os.path.join(WORK, name), "rb") as log:
                    tail = log.read()[-3000:].decode("utf-8", "replace")
                print("--- %s\n%s" % (name, tail), file=sys.stderr)
        print("The logs and files stay in " + WORK, file=sys.stderr)
    sys.exit(1)


try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError as e:
    fail("python3-selenium is not installed (scripts/deps.sh lists it): %s" % e)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    fail("chromium and chromium-driver are not installed (scripts/deps.sh lists them)")


def free_ports(count):
    """Free loopback ports, each held until all are chosen."""
    held = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        held.append(s)
    ports = [s.getsockname()[1] for s in held]
    for s in held:
        s.close()
    return ports


def wait_for(what, timeout=WAIT_S, step=0.01):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = what()
        if result:
            return result
        time.sleep(step)
    return None


class Peer:
    """The panel's peer: takes its connections and keeps every line it sends."""

    def __init__(self, port):
        self.lines = []
        self.lock = threading.Lock()
        self.server = socket.create_server(("127.0.0.1", port))
        self.server.settimeout(0.2)
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            try:
                conn, _ = self.server.accept()
            except OSError:
                continue
            threading.Thread(target=self.read, args=(conn,), daemon=True).start()

    def read(self, conn):
        conn.settimeout(0.2)
        buffer = b""
        while self.running:
            try:
                data = conn.recv(4096)
            except socket.timeout:
                continue
            except OSError:
                break
            if not data:
                break
            buffer += data
            *done, buffer = buffer.split(b"\n")
            with self.lock:
                self.lines += [d.rstrip(b"\r").decode("utf-8", "replace") for d in done]
        conn.close()

    def received(self):
        with self.lock:
            return list(self.lines)

    def close(self):
        self.running = False
        self.server.close()


def panel_file(path, panel_port, peer_port, web_port):
    def item(n, key, value):
        return ('      <ARX name="Item%d">\r\n        <NTP_TXT name="Key" value=%s/>\r\n'
                '        <NTP_TXT name="Value" value=%s/>\r\n      </ARX>\r\n' % (n, quoteattr(key), quoteattr(value)))

    def grid(name, items):
        return '  <ARX name="%s">\r\n    <ARX name="Tabulon2X">\r\n%s    </ARX>\r\n  </ARX>\r\n' % (name, "".join(items))

    def txt(name, value):
        return '    <NTP_TXT name="%s" value=%s/>\r\n' % (name, quoteattr(value))

    text = ('<?xml version="1.0" encoding="iso-8859-1" standalone="yes"?>\r\n<ARX name="Orvane">\r\n'
            '  <NTP_TXT name="Title" value="Test stand 3"/>\r\n'
            '  <NTP_INT name="NoOfLines" value="3"/>\r\n  <NTP_INT name="NoOfButtons" value="2"/>\r\n'
            '  <NTP_BOOL name="ConfirmClose" value="false"/>\r\n  <NTP_BOOL name="AutoSave" value="false"/>\r\n'
            '  <ARX name="NexoCmdProtocol5">\r\n    <NTP_INT name="Mode" value="0"/>\r\n'
            + txt("ListenPort", str(panel_port)) + txt("PortParametres", "127.0.0.1:%d" % peer_port) + '  </ARX>\r\n'
            + grid("CaptionsTabulon", [item(1, "Speed", "km/h"), item(2, "Torque", "Nm"), item(3, MARKUP_CAPTION, "%")])
            + grid("FormatStringsTabulon", [item(1, "Speed", "%6.1f"), item(2, "Torque", "%7.2f")])
            + grid("ButtonsTabulon", [item(1, "Start", "Start;Stand=3"), item(2, "Stop", "Stop;Stand=3")])
            + '  <ARX name="LineLimits">\r\n    <ARX name="Line1">\r\n'
            '      <NTP_TXT name="HighAlarm" value="90"/>\r\n      <NTP_INT name="TrendSeconds" value="60"/>\r\n'
            '    </ARX>\r\n    <ARX name="Line2">\r\n      <NTP_INT name="StaleSeconds" value="1"/>\r\n'
            '    </ARX>\r\n  </ARX>\r\n'
            '  <ARX name="WebView">\r\n    <NTP_BOOL name="Enabled" value="true"/>\r\n'
            + txt("Address", "127.0.0.1")
            + '    <NTP_INT name="Port" value="%d"/>\r\n' % web_port
            + txt("ViewToken", VIEW_TOKEN) + txt("OperateToken", OPERATE_TOKEN) + '  </ARX>\r\n</ARX>\r\n')
    with open(path, "w", encoding="iso-8859-1", newline="") as f:
        f.write(text)


class Panel:
    def __init__(self, orvane, file, work, panel_port, web_port):
        self.args = [orvane, "--headless", file]
        self.work, self.panel_port, self.web_port = work, panel_port, web_port
        self.process = None
        self.link = None
        self.runs = 0

    def start(self):
        self.runs += 1
        log = open(os.path.join(self.work, "orvane-%d.log" % self.runs), "wb")
        self.process = subprocess.Popen(self.args, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        if not wait_for(lambda: self.listening(self.web_port) and self.listening(self.panel_port), step=0.1):
            fail("the panel does not listen on %d and %d" % (self.panel_port, self.web_port))
        self.link = socket.create_connection(("127.0.0.1", self.panel_port), timeout=5)

    def stop(self):
        if self.link:
            self.link.close()
            self.link = None
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        self.process = None

    @staticmethod
    def listening(port):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False

    def send(self, packet):
        self.link.sendall(packet.encode("utf-8") + b"\r\n")

    def ask(self, packet):
        """Sends packet and returns the panel's next answer line."""
        self.send(packet)
        data = b""
        while not data.endswith(b"\n"):
            chunk = self.link.recv(4096)
            if not chunk:
                break
            data += chunk
        return data.decode("utf-8", "replace").strip()

    def line(self, caption):
        request = urllib.request.Request("http://127.0.0.1:%d/api/v1/lines/%s" % (self.web_port, caption),
                                         headers={"Authorization": "Bearer " + VIEW_TOKEN})
        with urllib.request.urlopen(request, timeout=5) as reply:
            return json.load(reply)


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-extensions", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1024,768", "--lang=en-US"):
        options.add_argument(argument)
    service = Service(executable_path=DRIVER, log_path=os.devnull)
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(WAIT_S)
    driver.set_script_timeout(WAIT_S)
    return driver


def js(driver, script, *args):
    return driver.execute_script(script, *args)


def row_state(driver, line):
    return js(driver, """
        const row = document.querySelector('#lines .line[data-line="' + arguments[0] + '"]');
        if (!row) return null;
        const value = row.querySelector('.value');
        const ack = row.querySelector('.ack');
        return { caption: row.querySelector('.caption').textContent, text: value.textContent,
                 color: getComputedStyle(value).color, stale: row.classList.contains('stale'),
                 limit: row.dataset.limit, alarm: row.dataset.alarm,
                 waiting: row.classList.contains('alarm-waiting'),
                 ack: !!ack && !ack.hidden && ack.offsetParent !== null };""", line)


def banner(driver):
    return js(driver, """
        const b = document.getElementById('alarm-banner'), all = document.getElementById('ack-all');
        return { shown: !b.hidden, text: document.getElementById('alarm-text').textContent,
                 all: !all.hidden && all.offsetParent !== null };""")


def number_text(driver, line):
    """The line's text with a point for the decimal separator: the panel shows its locale's."""
    return row_state(driver, line)["text"].strip().replace(",", ".")


def rgb(hex_color):
    return "rgb(%d, %d, %d)" % tuple(int(hex_color[i:i + 2], 16) for i in (1, 3, 5))


def login(driver, token):
    if not wait_for(lambda: driver.find_element(By.ID, "login").is_displayed()):
        fail("the page shows no login")
    field = driver.find_element(By.ID, "token")
    field.clear()
    field.send_keys(token)
    driver.find_element(By.ID, "login-button").click()
    if not wait_for(lambda: driver.find_element(By.ID, "panel").is_displayed() and row_state(driver, 1)):
        fail("the panel does not show after logging in")


def no_alert(driver):
    try:
        text = driver.switch_to.alert.text
        fail("an alert fired: %r" % text)
    except NoAlertPresentException:
        pass


def main():
    if len(sys.argv) < 2:
        fail("usage: web_page_test.py ORVANE [SCREENSHOT_DIR]")
    orvane = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("ORVANE_WEB_SCREENSHOTS", "")
    global WORK
    work = WORK = tempfile.mkdtemp(prefix="orvane-web-page.")
    panel_port, peer_port, web_port = free_ports(3)
    peer = Peer(peer_port)
    file = os.path.join(work, "stand3.arx")
    panel_file(file, panel_port, peer_port, web_port)
    panel = Panel(orvane, file, work, panel_port, web_port)
    driver = None
    try:
        panel.start()
        driver = browser()
        base = "http://127.0.0.1:%d/" % web_port
        driver.get(base)
        login(driver, OPERATE_TOKEN)

        # The caption that looks like markup is text, and nothing ran.
        state = row_state(driver, 3)
        if state["caption"] != MARKUP_CAPTION:
            fail("the third caption shows %r" % state["caption"])
        if js(driver, "return document.querySelectorAll('img').length") != 0:
            fail("a caption became an element")
        if js(driver, "return document.getElementById('title').textContent") != "Test stand 3":
            fail("the title is not shown")

        # A SetValue over TCP shows within 200 ms (the frame clock and the stream's frame included).
        for value, shown in (("12.5", "12.5"), ("42", "42.0")):
            start = time.monotonic()
            panel.send("SetValue;Speed=" + value)
            if not wait_for(lambda: number_text(driver, 1) == shown, timeout=2, step=0.002):
                fail("Speed shows %r, not %r" % (row_state(driver, 1)["text"], shown))
            took = (time.monotonic() - start) * 1000
            if took > 200:
                fail("SetValue took %.0f ms to show on the page" % took)
            print("SetValue;Speed=%s shown after %.0f ms" % (value, took))
        normal = row_state(driver, 1)
        if normal["limit"] != "Normal":
            fail("Speed at 42 is %s" % normal["limit"])

        # Past its high alarm the value takes the alarm colour the panel gives it.
        panel.send("SetValue;Speed=95")
        if not wait_for(lambda: row_state(driver, 1)["limit"] == "HighAlarm", timeout=2):
            fail("Speed at 95 is %s" % row_state(driver, 1)["limit"])
        color = panel.line("Speed")["limitColor"]
        if not color or row_state(driver, 1)["color"] != rgb(color):
            fail("Speed in alarm is %s, not %s" % (row_state(driver, 1)["color"], color))
        if color and rgb(color) == normal["color"]:
            fail("the alarm colour is the normal one")

        # The alarm it raised: the line is marked as waiting, the banner names it,
        # and the operate token has the buttons to acknowledge.
        if not wait_for(lambda: row_state(driver, 1)["alarm"] == "ActiveUnacknowledged", timeout=2):
            fail("Speed at 95 shows the alarm state %r" % row_state(driver, 1)["alarm"])
        if not row_state(driver, 1)["waiting"] or not row_state(driver, 1)["ack"]:
            fail("the waiting alarm is not marked, or has no Acknowledge button: %r" % row_state(driver, 1))
        if row_state(driver, 2)["ack"]:
            fail("a line in no alarm has an Acknowledge button")
        shown = banner(driver)
        if not (shown["shown"] and shown["all"]
                and shown["text"].startswith("1 alarm, 1 unacknowledged | Speed: alarm unacknowledged, 95")):
            fail("the banner shows %r" % shown)
        driver.find_element(By.CSS_SELECTOR, '#lines .line[data-line="1"] .ack').click()
        if not wait_for(lambda: row_state(driver, 1)["alarm"] == "ActiveAcknowledged", timeout=5):
            fail("acknowledged from the page, Speed shows %r" % row_state(driver, 1)["alarm"])
        if row_state(driver, 1)["waiting"] or row_state(driver, 1)["ack"] or banner(driver)["all"]:
            fail("an acknowledged alarm still waits on the page: %r" % row_state(driver, 1))
        # The panel has it so: AckAlarm over TCP finds it acknowledged, by the web.
        answer = panel.ask("AckAlarm;Value=Speed")
        if answer != "AckAlarmResponse;Speed=AlreadyAcknowledged;":
            fail("after the page acknowledged, AckAlarm answers %r" % answer)
        by = panel.line("Speed")["alarm"]["acknowledgedBy"]
        if by != "web operate 127.0.0.1":
            fail("the acknowledgement is recorded by %r" % by)
        # A new alarm, acknowledged with the banner's "Acknowledge all".
        panel.send("SetValue;Speed=42")
        panel.send("SetValue;Speed=96")
        if not wait_for(lambda: row_state(driver, 1)["alarm"] == "ActiveUnacknowledged" and banner(driver)["all"],
                        timeout=2):
            fail("the second alarm shows %r, the banner %r" % (row_state(driver, 1), banner(driver)))
        driver.find_element(By.ID, "ack-all").click()
        if not wait_for(lambda: row_state(driver, 1)["alarm"] == "ActiveAcknowledged", timeout=5):
            fail("after Acknowledge all, Speed shows %r" % row_state(driver, 1)["alarm"])
        if panel.line("Speed")["alarm"]["state"] != "ActiveAcknowledged":
            fail("the panel does not have the alarm acknowledged")

        # Torque goes stale a second after its value: grey.
        panel.send("SetValue;Torque=3.5")
        if not wait_for(lambda: number_text(driver, 2) == "3.50", timeout=2):
            fail("Torque shows %r" % row_state(driver, 2)["text"])
        if row_state(driver, 2)["stale"]:
            fail("Torque is stale at once")
        if not wait_for(lambda: row_state(driver, 2)["stale"], timeout=5):
            fail("Torque does not go stale")
        if row_state(driver, 2)["color"] != "rgb(128, 128, 128)":
            fail("stale Torque is %s, not grey" % row_state(driver, 2)["color"])

        # The large-text mode scales the lines, and stays on across a reload.
        size = lambda: float(js(driver, "return parseFloat(getComputedStyle("
                                "document.querySelector('#lines .value')).fontSize)"))
        normal_size = size()
        driver.find_element(By.ID, "large-text").click()
        if not size() > 1.4 * normal_size:
            fail("large text is %s px against %s px" % (size(), normal_size))
        driver.refresh()
        if not wait_for(lambda: row_state(driver, 1)) or not size() > 1.4 * normal_size:
            fail("large text did not stay on across a reload")
        driver.find_element(By.ID, "large-text").click()

        # The operate token presses: the command reaches the peer once.
        button = driver.find_element(By.CSS_SELECTOR, '#buttons button[data-button="1"]')
        if not button.is_enabled():
            fail("the operate token's button is disabled")
        button.click()
        if not wait_for(lambda: "Start;Stand=3" in peer.received(), timeout=5):
            fail("the press did not reach the peer: %r" % peer.received())
        if not wait_for(lambda: driver.find_element(By.ID, "press-result").text != "", timeout=5):
            fail("the page tells nothing of the press")

        if shots:
            panel.send("SetTagColor;Speed=Green")
            for value in ("48", "55", "61", "58", "70", "76", "83", "95"):
                panel.send("SetValue;Speed=" + value)
                time.sleep(0.03)
            os.makedirs(shots, exist_ok=True)
            # The pictures show the blinking marks in their lit half.
            js(driver, "document.documentElement.classList.add('no-blink')")
            for name, width, height in (("web-desktop.png", 1024, 600), ("web-phone.png", 390, 760)):
                driver.set_window_size(width, height)
                time.sleep(0.3)
                driver.save_screenshot(os.path.join(shots, name))
                print("wrote " + os.path.join(shots, name))
            driver.set_window_size(1024, 768)
            js(driver, "document.documentElement.classList.remove('no-blink')")

        # The view token: the buttons cannot be pressed, and the request itself is refused.
        driver.find_element(By.ID, "logout").click()
        login(driver, VIEW_TOKEN)
        sent = len(peer.received())
        button = driver.find_element(By.CSS_SELECTOR, '#buttons button[data-button="1"]')
        if button.is_enabled():
            fail("the view token's button is enabled")
        status = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('api/v1/buttons/1/press', { method: 'POST' }).then((r) => done(r.status), (e) => done(String(e)));""")
        if status != 403:
            fail("a press with the view token answered %r" % status)
        time.sleep(1)
        if len(peer.received()) != sent:
            fail("the refused press sent %r" % peer.received()[sent:])

        # The view token sees a waiting alarm but cannot acknowledge it, from the page or by a request.
        panel.send("SetValue;Speed=42")
        panel.send("SetValue;Speed=97")
        if not wait_for(lambda: row_state(driver, 1)["alarm"] == "ActiveUnacknowledged" and banner(driver)["shown"],
                        timeout=2):
            fail("with the view token the alarm shows %r" % row_state(driver, 1))
        if row_state(driver, 1)["ack"] or banner(driver)["all"]:
            fail("the view token is offered to acknowledge")
        status = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('api/v1/alarms/Speed/ack', { method: 'POST' }).then((r) => done(r.status), (e) => done(String(e)));""")
        if status != 403:
            fail("an acknowledgement with the view token answered %r" % status)
        if panel.line("Speed")["alarm"]["state"] != "ActiveUnacknowledged":
            fail("the refused acknowledgement changed the alarm")

        # The panel goes: the page says so; it comes back: the page reconnects alone and shows values again.
        panel.stop()
        lost = lambda: driver.find_element(By.ID, "connection").is_displayed() and \
            "Connection lost" in driver.find_element(By.ID, "connection").text
        if not wait_for(lost, timeout=5):
            fail("the page does not say the connection is lost")
        panel.start()
        if not wait_for(lambda: not driver.find_element(By.ID, "connection").is_displayed(), timeout=WAIT_S):
            fail("the page does not reconnect")
        panel.send("SetValue;Speed=7")
        if not wait_for(lambda: number_text(driver, 1) == "7.0", timeout=2):
            fail("after reconnecting Speed shows %r" % row_state(driver, 1)["text"])

        no_alert(driver)
        # The refusals above show as failed loads; a script error is a fault of the page.
        errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE" and e.get("source") != "network"]
        if errors:
            fail("the page's script failed: %r" % errors)
    finally:
        if driver:
            driver.quit()
        panel.stop()
        peer.close()
    shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()

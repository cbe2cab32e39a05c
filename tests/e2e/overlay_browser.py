#!/usr/bin/env python3
"""Headless Chromium for the overlay test, over its DevTools pipe.

Reads commands on standard input, one a line, and answers each with one
line on standard output:
  open URL   load the page in a new tab               -> "ok" or "error ..."
  read       the timers the page shows now, as JSON   -> {"alarm": ..., "rows": [...]}
  shot FILE  a PNG of the page (to look at by hand)    -> "ok"
  quit       close the browser                        -> "ok"
The browser is started with a new empty profile and nothing of its own on
the network; every wait has a deadline, so the test cannot hang here.
"""
import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

READ = """(() => {
  const rows = [...document.querySelectorAll('#timers .timer')].map(r => ({
    label: r.querySelector('.label').textContent,
    time: r.querySelector('.time').textContent,
    cls: r.className,
    alarm: r.dataset.alarm || '',
    markup: r.querySelectorAll('.label *, .time *').length,
  }));
  return JSON.stringify({alarm: document.body.dataset.alarm || '', rows: rows,
                         bodyText: document.body.innerText});
})()"""


class Browser:
    def __init__(self, binary, profile):
        # The browser takes commands on descriptor 3 and answers on 4; the
        # pipes are moved above them first so that the moves cannot clash.
        def high(fd):
            moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
            os.close(fd)
            return moved
        to_browser_r, self.to_browser = (high(fd) for fd in os.pipe())
        self.from_browser, from_browser_w = (high(fd) for fd in os.pipe())
        args = [binary, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-dev-shm-usage', '--user-data-dir=' + profile, '--remote-debugging-pipe']
        if os.geteuid() == 0:
            args.append('--no-sandbox')
        args.append('about:blank')

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.proc = subprocess.Popen(args, preexec_fn=descriptors, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b''
        self.next_id = 0
        self.session = None

    def call(self, method, params=None, session=True, timeout=20.0):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session and self.session:
            message['sessionId'] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        end = time.monotonic() + timeout
        while True:
            while b'\0' in self.buffer:
                raw, self.buffer = self.buffer.split(b'\0', 1)
                reply = json.loads(raw)
                if reply.get('id') == self.next_id:
                    if 'error' in reply:
                        raise RuntimeError(method + ': ' + json.dumps(reply['error']))
                    return reply.get('result', {})
            left = end - time.monotonic()
            if left <= 0:
                raise RuntimeError(method + ': no answer from the browser')
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise RuntimeError(method + ': the browser has gone')
                self.buffer += chunk

    def open(self, url):
        target = self.call('Target.createTarget', {'url': 'about:blank'}, session=False)['targetId']
        self.session = self.call('Target.attachToTarget', {'targetId': target, 'flatten': True},
                                 session=False)['sessionId']
        self.call('Page.enable')
        self.call('Page.navigate', {'url': url})
        end = time.monotonic() + 20
        while time.monotonic() < end:
            state = self.evaluate('document.readyState')
            if state == 'complete' and self.evaluate('!!document.getElementById("timers")'):
                return
            time.sleep(0.05)
        raise RuntimeError('the page did not load')

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True})
        if 'exceptionDetails' in result:
            raise RuntimeError(json.dumps(result['exceptionDetails']))
        return result['result'].get('value')

    def close(self):
        try:
            self.call('Browser.close', session=False, timeout=5)
        except (RuntimeError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def main():
    binary = os.environ.get('TPX_CHROMIUM') or shutil.which('chromium') or shutil.which('chromium-browser')
    if not binary:
        print('error no chromium on PATH', flush=True)
        return 77
    profile = tempfile.mkdtemp(prefix='tpx-chromium-')
    browser = Browser(binary, profile)
    try:
        for line in sys.stdin:
            command, _, argument = line.strip().partition(' ')
            try:
                if command == 'open':
                    browser.open(argument)
                    print('ok', flush=True)
                elif command == 'read':
                    print(browser.evaluate(READ), flush=True)
                elif command == 'shot':
                    data = browser.call('Page.captureScreenshot', {'format': 'png'})['data']
                    with open(argument, 'wb') as f:
                        f.write(base64.b64decode(data))
                    print('ok', flush=True)
                elif command == 'quit':
                    break
                else:
                    print('error unknown command ' + command, flush=True)
            except (RuntimeError, OSError, ValueError) as e:
                print('error ' + str(e).replace('\n', ' '), flush=True)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
        print('ok', flush=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())

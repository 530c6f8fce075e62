#!/usr/bin/python3
"""The fake video chat page for the chat window tests and the call check
(127.0.0.1 only, Python standard library only).

Serves this folder (and the folders named on the command line, for
qwebchannel.js) on two ports of 127.0.0.1: the page's own origin and a
second origin for the frame that must not get the camera. Every request is
logged; the page reports each call the program makes and each outcome of its
camera requests with GET /_record?w=<text>. GET /_log answers the log as
JSON: [{"port": p, "path": path, "word": text or null}, ...].

Prints "port <page> other <other>" once both listen.
"""

import json
import os
import signal
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDERS = [HERE] + sys.argv[1:]
LOCK = threading.Lock()
LOG = []
TYPES = {".html": "text/html; charset=utf-8", ".js": "application/javascript"}


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        word = query.get("w", [None])[0] if url.path == "/_record" else None
        if url.path != "/_log":
            with LOCK:
                LOG.append({"port": self.server.server_address[1], "path": url.path, "word": word})
        if url.path == "/_log":
            with LOCK:
                body = json.dumps(LOG).encode()
            return self.answer(200, body, "application/json")
        if url.path == "/_record":
            return self.answer(204, b"", "text/plain")
        name = os.path.basename(url.path)
        for folder in FOLDERS:
            path = os.path.join(folder, name)
            if name and os.path.isfile(path):
                with open(path, "rb") as f:
                    body = f.read()
                if name == "ChatDisplay.html":
                    body = body.replace(b"OTHER_PORT", str(OTHER.server_address[1]).encode())
                return self.answer(200, body, TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        return self.answer(404, b"not here", "text/plain")

    def answer(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)


def main():
    global OTHER
    signal.signal(signal.SIGTERM, lambda *args: sys.exit(0))
    page = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    OTHER = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    page.daemon_threads = OTHER.daemon_threads = True
    threading.Thread(target=OTHER.serve_forever, daemon=True).start()
    print("port %d other %d" % (page.server_address[1], OTHER.server_address[1]), flush=True)
    page.serve_forever()


OTHER = None

if __name__ == "__main__":
    sys.exit(main())

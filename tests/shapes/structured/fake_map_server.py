#!/usr/bin/python3
"""A loopback stand-in for a map tile server, a Qt Location osm provider
repository and a Nominatim geocoder, for the map tests and the user check.

    fake_map_server.py TILE.png LOG [PORT]

Listens on 127.0.0.1 (port 0: any free one), prints the port on its first
line, and answers:
  .../street, .../satellite, ... (the provider repository): a provider whose
      tiles come from this server;
  /tiles/<z>/<x>/<y>.png: TILE.png for every tile;
  ...search?...q=<text>...: one place for an address containing
      "Known Street 1" (47.0707, 15.4395), no place otherwise.
Every request path is appended to LOG, one a line. The server ends when its
standard input closes, so it never outlives the test that started it.
"""

import json
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PROVIDERS = ("street", "satellite", "cycle", "transit", "night-transit", "terrain", "hiking")
KNOWN = {"lat": "47.0707", "lon": "15.4395", "display_name": "Known Street 1, Graz",
         "boundingbox": ["47.0700", "47.0714", "15.4388", "15.4402"], "class": "place",
         "type": "house", "importance": 0.5,
         "address": {"road": "Known Street", "house_number": "1", "city": "Graz",
                     "country": "Austria", "country_code": "at"}}


def main():
    tile = open(sys.argv[1], "rb").read()
    log_path = sys.argv[2]
    port = int(sys.argv[3]) if len(sys.argv) > 3 else 0

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, body, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            with open(log_path, "a") as log:
                log.write(self.path + "\n")
            url = urllib.parse.urlsplit(self.path)
            name = url.path.rstrip("/").rsplit("/", 1)[-1]
            if url.path.startswith("/tiles/"):
                self.answer(tile, "image/png")
            elif name in PROVIDERS:
                provider = {"UrlTemplate": "http://127.0.0.1:%d/tiles/%%z/%%x/%%y.png" % self.server.server_port,
                            "ImageFormat": "png", "QImageFormat": "Indexed8", "ID": "kelpa-test-" + name,
                            "MaximumZoomLevel": 19, "MapCopyRight": "test tiles",
                            "DataCopyRight": "test data"}
                self.answer(json.dumps(provider).encode(), "application/json")
            elif name == "search":
                query = urllib.parse.parse_qs(url.query).get("q", [""])[0]
                places = [KNOWN] if "Known Street 1" in query else []
                self.answer(json.dumps(places).encode(), "application/json")
            else:
                self.send_error(404)

    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(server.server_port, flush=True)

    def end_with_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=end_with_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()

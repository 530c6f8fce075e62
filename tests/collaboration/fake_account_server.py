#!/usr/bin/python3
"""A fake account service for the account tests and the accounts showcase
(127.0.0.1 only, Python standard library only).

Serves the account client's REST table below its root:
  POST   /accounts/login/                 form email, password -> 200 user with "token"
  POST   /accounts/signup/                form email, password, first_name, last_name -> 201 {}
  POST   /accounts/profile/               multipart, part "profile_image" -> 201 {}
  GET    /accounts/profile/image/<id>     the avatar file -> 200 (404 without one)
  GET    /contacts/                       -> 200 {"contacts": [user, ...]}
  DELETE /contacts/<id>/                  -> 200 the removed contact
  POST   /contacts/requests/              form email -> 201 {}
  GET    /contacts/requests/              -> 200 {"senders": [user + "request_id", ...]}
  POST   /contacts/requests/accept/<rid>/ -> 201 the new contact (+ "request_id")
  POST   /contacts/requests/reject/<rid>/ -> 200 {"request_id": rid}
Every route but log-in and sign-up wants "Authorization: Token <token>" of a
logged-in user (401 {"detail": ...} otherwise). Failures answer {"detail": ...}
or, for a log-in with missing fields, {"email": [...]} / {"password": [...]}.
A user is {"id", "email", "first_name", "last_name"}. Avatars are kept as
files in a temporary folder.

Control (JSON in, JSON out, no authorisation):
  POST /_control {"reset": true}
                 {"users": [{"id", "email", "password", "first_name", "last_name",
                             "active" (default true), "avatar_file": path}]}
                 {"contacts": [[id, id], ...]}           (both ways)
                 {"requests": [{"id": rid, "from": id, "to": id}]}
                 {"script": {"route": "POST /accounts/login/", "status": n,
                             "body": JSON value | "text": str | "base64": str
                             | "filler": bytes count | "png_size": [w, h] (a PNG
                             header declaring that size), "content_type": str,
                             "content_length": n (declared, whatever is sent),
                             "delay_ms": n (before the answer), "hold": name (the
                             answer waits for {"release": name}), "count": n (default 1)}}
                 {"release": name}
  GET  /_log     every request seen: method, path, content_type, authorization,
                 body (text, as received), form (decoded pairs), parts
                 (multipart: name, filename, content_type or null, body_base64)
  GET  /_state   users (without passwords), contacts, requests, avatars

Prints "port <n>" on stdout once it listens.
"""

import base64
import email.parser
import email.policy
import http.server
import json
import os
import re
import secrets
import signal
import socketserver
import struct
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

LOCK = threading.Lock()
AVATARS = tempfile.mkdtemp(prefix="fake-account-avatars-")


def fresh_state():
    return {
        "users": {},      # id -> user dict (with password, active)
        "tokens": {},     # token -> id
        "contacts": set(),  # frozenset({a, b})
        "requests": {},   # rid -> {"from", "to"}
        "next_request": 1,
        "next_user": 1000,
        "scripts": [],
        "log": [],
    }


STATE = fresh_state()
HOLDS = {}  # name -> threading.Event; answers wait on them


def hold_event(name):
    with LOCK:
        return HOLDS.setdefault(name, threading.Event())


def public_user(user):
    return {k: user[k] for k in ("id", "email", "first_name", "last_name")}


def avatar_path(user_id):
    return os.path.join(AVATARS, "%d.img" % user_id)


def contacts_of(user_id):
    out = []
    for pair in STATE["contacts"]:
        if user_id in pair:
            other = [x for x in pair if x != user_id]
            if other and other[0] in STATE["users"]:
                out.append(other[0])
    return sorted(out)


def parse_multipart(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.default).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    parts = []
    if not message.is_multipart():
        return parts
    for part in message.iter_parts():
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "disposition": str(part.get("Content-Disposition")),
            "content_type": part.get("Content-Type") and str(part.get("Content-Type")),
            "body_base64": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
        })
    return parts


def png_declaring(width, height):
    """The start of a PNG whose header declares width x height pixels."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"\x00" + b"\x80" * 3 * 16)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    # ---- plumbing

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def answer(self, status, body=None, content_type="application/json", raw=None, declared=None):
        data = raw if raw is not None else json.dumps(body if body is not None else {}).encode("utf-8")
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(declared if declared is not None else len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
        if declared is not None:
            self.close_connection = True

    def scripted(self, route):
        with LOCK:
            for script in STATE["scripts"]:
                if script["route"] == route and script.get("count", 1) > 0:
                    script["count"] = script.get("count", 1) - 1
                    return dict(script)
        return None

    def play(self, script):
        if script.get("hold"):
            hold_event(script["hold"]).wait(60)
        if script.get("delay_ms"):
            time.sleep(script["delay_ms"] / 1000.0)
        content_type = script.get("content_type", "application/json")
        if "text" in script:
            raw = script["text"].encode("utf-8")
        elif "base64" in script:
            raw = base64.b64decode(script["base64"])
        elif "filler" in script:
            raw = b"x" * int(script["filler"])
        elif "png_size" in script:
            raw = png_declaring(*script["png_size"])
        else:
            raw = json.dumps(script.get("body", {})).encode("utf-8")
        self.answer(script.get("status", 200), raw=raw, content_type=content_type,
                    declared=script.get("content_length"))

    def user_of_request(self):
        header = self.headers.get("Authorization") or ""
        if not header:
            return None, (401, {"detail": "Authentication credentials were not provided."})
        if not header.startswith("Token "):
            return None, (401, {"detail": "Invalid token header."})
        with LOCK:
            user_id = STATE["tokens"].get(header[len("Token "):])
            user = STATE["users"].get(user_id)
        if not user:
            return None, (401, {"detail": "Invalid token."})
        return user, None

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        body = self.read_body()
        content_type = self.headers.get("Content-Type")
        if path == "/_control" and method == "POST":
            return self.control(json.loads(body or b"{}"))
        if path == "/_log":
            with LOCK:
                return self.answer(200, STATE["log"])
        if path == "/_state":
            with LOCK:
                return self.answer(200, {
                    "users": [public_user(u) for u in STATE["users"].values()],
                    "contacts": sorted(sorted(p) for p in STATE["contacts"]),
                    "requests": [dict(r, id=k) for k, r in STATE["requests"].items()],
                    "avatars": sorted(u for u in STATE["users"] if os.path.exists(avatar_path(u))),
                })
        entry = {
            "method": method,
            "path": path,
            "content_type": content_type,
            "authorization": self.headers.get("Authorization"),
            "body": body.decode("latin-1"),
            "form": None,
            "parts": None,
        }
        form = {}
        if content_type and content_type.startswith("application/x-www-form-urlencoded"):
            pairs = urllib.parse.parse_qsl(body.decode("ascii", "replace"), keep_blank_values=True)
            entry["form"] = pairs
            form = dict(pairs)
        parts = []
        if content_type and content_type.startswith("multipart/form-data"):
            parts = parse_multipart(content_type, body)
            entry["parts"] = parts
        with LOCK:
            STATE["log"].append(entry)
        script = self.scripted("%s %s" % (method, path))
        if script:
            return self.play(script)
        return self.route(method, path, form, parts)

    # ---- the service

    def route(self, method, path, form, parts):
        if method == "POST" and path == "/accounts/login/":
            return self.login(form)
        if method == "POST" and path == "/accounts/signup/":
            return self.signup(form)
        user, failure = self.user_of_request()
        if failure:
            return self.answer(*failure)
        if method == "POST" and path == "/accounts/profile/":
            for part in parts:
                if part["name"] == "profile_image":
                    with open(avatar_path(user["id"]), "wb") as f:
                        f.write(base64.b64decode(part["body_base64"]))
                    return self.answer(201, {})
            return self.answer(400, {"profile_image": ["No file was submitted."]})
        m = re.fullmatch(r"/accounts/profile/image/(\d+)", path)
        if method == "GET" and m:
            target = avatar_path(int(m.group(1)))
            if not os.path.exists(target):
                return self.answer(404, {"detail": "Not found."})
            with open(target, "rb") as f:
                return self.answer(200, raw=f.read(), content_type="image/png")
        if method == "GET" and path == "/contacts/":
            with LOCK:
                listed = [public_user(STATE["users"][c]) for c in contacts_of(user["id"])]
            return self.answer(200, {"contacts": listed})
        m = re.fullmatch(r"/contacts/(\d+)/", path)
        if method == "DELETE" and m:
            other = int(m.group(1))
            with LOCK:
                pair = frozenset({user["id"], other})
                if pair not in STATE["contacts"]:
                    return self.answer(404, {"detail": "Not found."})
                STATE["contacts"].discard(pair)
                return self.answer(200, public_user(STATE["users"][other]))
        if path == "/contacts/requests/" and method == "POST":
            with LOCK:
                target = next((u for u in STATE["users"].values() if u["email"] == form.get("email")), None)
                if not target:
                    return self.answer(404, {"detail": "User not registered."})
                rid = STATE["next_request"]
                STATE["next_request"] += 1
                STATE["requests"][rid] = {"from": user["id"], "to": target["id"]}
            return self.answer(201, {})
        if path == "/contacts/requests/" and method == "GET":
            with LOCK:
                senders = [dict(public_user(STATE["users"][r["from"]]), request_id=rid)
                           for rid, r in sorted(STATE["requests"].items())
                           if r["to"] == user["id"] and r["from"] in STATE["users"]]
            return self.answer(200, {"senders": senders})
        m = re.fullmatch(r"/contacts/requests/(accept|reject)/(\d+)/", path)
        if method == "POST" and m:
            rid = int(m.group(2))
            with LOCK:
                request = STATE["requests"].get(rid)
                if not request or request["to"] != user["id"]:
                    return self.answer(404, {"detail": "Not found."})
                del STATE["requests"][rid]
                if m.group(1) == "reject":
                    return self.answer(200, {"request_id": rid})
                STATE["contacts"].add(frozenset({request["from"], request["to"]}))
                sender = STATE["users"][request["from"]]
            return self.answer(201, dict(public_user(sender), request_id=rid))
        return self.answer(404, {"detail": "Not found."})

    def login(self, form):
        missing = {k: ["This field is required."] for k in ("email", "password") if not form.get(k)}
        if missing:
            return self.answer(400, missing)
        with LOCK:
            user = next((u for u in STATE["users"].values()
                         if u["email"] == form["email"] and u["password"] == form["password"]), None)
            if not user:
                return self.answer(400, {"detail": "Unable to login with provided credentials."})
            if not user.get("active", True):
                return self.answer(403, {"detail": "User account not active."})
            token = secrets.token_hex(20)
            STATE["tokens"][token] = user["id"]
        return self.answer(200, dict(public_user(user), token=token))

    def signup(self, form):
        missing = {k: ["This field is required."] for k in ("email", "password") if not form.get(k)}
        if missing:
            return self.answer(400, missing)
        with LOCK:
            if any(u["email"] == form["email"] for u in STATE["users"].values()):
                return self.answer(400, {"detail": "User with this Email address already exists."})
            user_id = STATE["next_user"]
            STATE["next_user"] += 1
            STATE["users"][user_id] = {
                "id": user_id, "email": form["email"], "password": form["password"],
                "first_name": form.get("first_name", ""), "last_name": form.get("last_name", ""),
                "active": False,
            }
        return self.answer(201, {})

    # ---- control

    def control(self, command):
        global STATE
        if "release" in command:
            hold_event(command["release"]).set()
        with LOCK:
            if command.get("reset"):
                for event in HOLDS.values():
                    event.set()
                HOLDS.clear()
                STATE = fresh_state()
                for name in os.listdir(AVATARS):
                    os.remove(os.path.join(AVATARS, name))
            for user in command.get("users", []):
                user = dict(user)
                user.setdefault("first_name", "")
                user.setdefault("last_name", "")
                user.setdefault("active", True)
                avatar = user.pop("avatar_file", None)
                STATE["users"][user["id"]] = user
                if avatar:
                    with open(avatar, "rb") as src, open(avatar_path(user["id"]), "wb") as dst:
                        dst.write(src.read())
            for a, b in command.get("contacts", []):
                STATE["contacts"].add(frozenset({a, b}))
            for request in command.get("requests", []):
                STATE["requests"][request["id"]] = {"from": request["from"], "to": request["to"]}
                STATE["next_request"] = max(STATE["next_request"], request["id"] + 1)
            if "script" in command:
                STATE["scripts"].append(dict(command["script"]))
        self.answer(200, {"ok": True})

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_DELETE(self):
        self.handle_any("DELETE")

    def do_PUT(self):
        self.handle_any("PUT")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    # Stopped with SIGTERM: the avatar folder is removed on the way out.
    signal.signal(signal.SIGTERM, lambda *args: sys.exit(0))
    server = Server(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        for name in os.listdir(AVATARS):
            os.remove(os.path.join(AVATARS, name))
        os.rmdir(AVATARS)


if __name__ == "__main__":
    sys.exit(main())

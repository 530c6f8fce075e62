#!/usr/bin/python3
"""A fake Google account and Drive for the cloud drive tests (127.0.0.1 only).

Speaks Google's shapes: the consent page answers 302 to redirect_uri with a
code and the state (or error=access_denied); the token endpoint checks the
client, redirect_uri, PKCE (S256) and the grant type and answers a revoked
refresh token with 400 invalid_grant; Drive v3 files (pages with
nextPageToken, sizes as strings), files/{id}, alt=media, resumable uploads
(POST v3 / PUT v2 answering with Location) and the content PUT.

And Microsoft's: /common/oauth2/v2.0/authorize and /token (PKCE, the scope
must hold offline_access, every refresh rotates the refresh token and a used
one answers 400 invalid_grant), Graph below /v1.0/me/drive/: root/children and
items/{id}/children (pages with @odata.nextLink, $filter=folder ne null),
items/{id} (thumbnails), items/{id}/content (302 to the content server on a
second loopback port), createUploadSession by path (conflictBehavior "fail"
answers 409 on a taken name) and the upload URL on the content server, which
checks every Content-Range and answers 202 until the last chunk, then 201
(new) or 200 (replaced) with the item; the custom thumbnail PUT.
Graph files: {"id", "name", "parents", "folder": true, "mimeType",
"content", "thumbnails": [...] (verbatim; default one set with "medium"),
"no_thumbnails": true, "thumb": base64 PNG served at /ms-thumb/<id>,
"lastModifiedDateTime"}.
Control also: {"fail_chunk": n} (the n-th chunk of the next upload gets
503), {"thumb_status": n} (the thumbnail answers n), {"upload_url": url}
(every session names it), {"download_redirect": url} (every /content
redirects there, verbatim, so it may be relative; "" sends no Location);
GET /moved/<id> on the API host serves the file's content.

Control (JSON in, JSON out, no authorisation):
  POST /_control  {"reset": true} | {"client_id": .., "client_secret": ..}
                  {"deny": true}  {"page_size": n}
                  {"fail_next": {"kind": "api"|"token", "status": 401|503, "count": n}}
                  {"no_location": true} {"latency_ms": n}
                  {"files": [{"id", "name", "mimeType", "parents", "content", "size"}]}
                  {"revoke_refresh": true} {"expire_access": true}
                  {"token_answer": {...}}   (the next token answer, verbatim)
                  {"hold_tokens": true|false} (token requests wait, unanswered and
                  unlogged, until false or a reset; a test orders answers this way)
  GET  /_log      every request seen: method, path, decoded query, form, JSON body,
                  Authorization present, PKCE verdict

Prints "port <n>" on stdout once it listens.
"""

import base64
import hashlib
import http.server
import json
import os
import re
import secrets
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()
# Open unless {"hold_tokens": true}: token requests wait here, outside the lock.
TOKEN_GATE = threading.Event()
TOKEN_GATE.set()
TOKEN_PATHS = ("/o/oauth2/token", "/common/oauth2/v2.0/token")


def fresh_state():
    return {
        "client_id": "test-client.apps.example",
        "client_secret": "",
        "deny": False,
        "page_size": 1000,
        "fail_next": [],
        "no_location": False,
        "latency_ms": 0,
        "files": {},
        "order": [],
        "codes": {},
        "access": set(),
        "refresh": set(),
        "revoked": set(),
        "sessions": {},
        "token_answer": None,
        "log": [],
        "counter": 0,
        "fail_chunk": 0,
        "thumb_status": 200,
        "uploads": {},
        "upload_url": None,
        "download_redirect": None,
    }


STATE = fresh_state()


def next_id(prefix):
    STATE["counter"] += 1
    return "%s%d" % (prefix, STATE["counter"])


def add_file(entry):
    fid = entry.get("id") or next_id("file")
    content = entry.get("content", "")
    record = {
        "id": fid,
        "name": entry.get("name", ""),
        "mimeType": entry.get("mimeType", "application/octet-stream"),
        "parents": entry.get("parents", ["root"]),
        "content": content.encode("latin-1") if isinstance(content, str) else content,
        "size": entry.get("size"),
        "modifiedTime": entry.get("modifiedTime", "2026-01-01T00:00:00.000Z"),
        "metadata": entry.get("metadata"),
        "no_length": entry.get("no_length", False),
        "folder": entry.get("folder", False),
        "thumbnails": entry.get("thumbnails"),
        "no_thumbnails": entry.get("no_thumbnails", False),
        "thumb": entry.get("thumb"),
        "lastModifiedDateTime": entry.get("lastModifiedDateTime", "2026-01-01T00:00:00Z"),
    }
    if fid not in STATE["files"]:
        STATE["order"].append(fid)
    STATE["files"][fid] = record
    return record


def resource(record, port):
    out = {"id": record["id"], "name": record["name"], "mimeType": record["mimeType"],
           "modifiedTime": record["modifiedTime"], "parents": record["parents"],
           "thumbnailLink": "http://127.0.0.1:%d/thumbnail/%s" % (port, record["id"])}
    if record.get("no_thumbnails"):
        del out["thumbnailLink"]
    size = record["size"] if record["size"] is not None else str(len(record["content"]))
    if record["mimeType"] != "application/vnd.google-apps.folder":
        out["size"] = size
    return out


def parent_of_query(q):
    """The folder id of "'<id>' in parents", with \\' and \\\\ unescaped."""
    if not q.startswith("'"):
        return None
    i, out = 1, []
    while i < len(q):
        c = q[i]
        if c == "\\" and i + 1 < len(q):
            out.append(q[i + 1])
            i += 2
            continue
        if c == "'":
            return "".join(out)
        out.append(c)
        i += 1
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    # ---- helpers
    def send_json(self, status, obj, headers=None):
        body = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=UTF-8")
        self.send_header("Content-Length", str(len(body)))
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def send_bytes(self, status, data, ctype="application/octet-stream", headers=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def take_fault(self, kind):
        for fault in STATE["fail_next"]:
            if fault["kind"] == kind and fault["count"] > 0:
                fault["count"] -= 1
                return fault["status"]
        return None

    def bearer(self):
        auth = self.headers.get("Authorization", "")
        return auth[len("Bearer "):] if auth.startswith("Bearer ") else None

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        raw = self.body()
        entry = {"method": method, "path": url.path, "query": query,
                 "authorization": bool(self.headers.get("Authorization"))}
        if STATE["latency_ms"] and not url.path.startswith("/_"):
            time.sleep(STATE["latency_ms"] / 1000.0)
        if url.path in TOKEN_PATHS:
            TOKEN_GATE.wait(60)
        with LOCK:
            if url.path == "/_control":
                return self.control(json.loads(raw or b"{}"))
            if url.path == "/_log":
                return self.send_json(200, STATE["log"])
            ctype = self.headers.get("Content-Type", "")
            if ctype.startswith("application/x-www-form-urlencoded"):
                entry["form"] = dict(urllib.parse.parse_qsl(raw.decode(), keep_blank_values=True))
            elif ctype.startswith("application/json"):
                entry["json"] = json.loads(raw or b"{}")
            STATE["log"].append(entry)
            if url.path == "/o/oauth2/auth":
                return self.authorize(query)
            if url.path == "/o/oauth2/token":
                return self.token(entry)
            if url.path == "/common/oauth2/v2.0/authorize":
                return self.authorize(query)
            if url.path == "/common/oauth2/v2.0/token":
                return self.token(entry, microsoft=True)
            if method == "GET" and url.path.startswith("/moved/"):
                # A download address of the API host itself, with its own signature.
                record = STATE["files"].get(urllib.parse.unquote(url.path[len("/moved/"):]))
                if not record:
                    return self.send_json(404, {"error": {"code": "itemNotFound"}})
                return self.send_bytes(200, record["content"])
            if url.path.startswith("/ms-thumb/"):
                # Thumbnail addresses carry their own signature, no bearer.
                return self.ms_thumb(url.path)
            fault = self.take_fault("api")
            if fault == 401 or (self.bearer() not in STATE["access"]):
                return self.send_json(401, {"error": {"code": 401, "message": "Invalid Credentials"}},
                                      {"WWW-Authenticate": 'Bearer realm="https://accounts.google.com/"'})
            if fault:
                return self.send_json(fault, {"error": {"code": fault, "message": "fault"}})
            if url.path.startswith("/v1.0/me/drive"):
                return self.graph(method, url, query, raw, entry)
            return self.drive(method, url.path, query, raw, entry)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    # ---- control
    def control(self, cmd):
        global STATE
        if cmd.get("reset"):
            STATE = fresh_state()
            TOKEN_GATE.set()
        if "hold_tokens" in cmd:
            (TOKEN_GATE.clear if cmd["hold_tokens"] else TOKEN_GATE.set)()
        for key in ("client_id", "client_secret", "deny", "page_size", "no_location", "latency_ms",
                    "token_answer", "fail_chunk", "thumb_status", "upload_url", "download_redirect"):
            if key in cmd:
                STATE[key] = cmd[key]
        if "fail_next" in cmd:
            STATE["fail_next"].append(dict(cmd["fail_next"]))
        for f in cmd.get("files", []):
            add_file(f)
        if cmd.get("revoke_refresh"):
            STATE["revoked"] |= STATE["refresh"]
        if cmd.get("expire_access"):
            STATE["access"].clear()
        if "grant_refresh" in cmd:
            STATE["refresh"].add(cmd["grant_refresh"])
        if "grant_access" in cmd:
            STATE["access"].add(cmd["grant_access"])
        return self.send_json(200, {"ok": True})

    # ---- OAuth 2
    def authorize(self, q):
        redirect = q.get("redirect_uri", "")
        sep = "&" if "?" in redirect else "?"
        if STATE["deny"]:
            target = redirect + sep + urllib.parse.urlencode({"error": "access_denied", "state": q.get("state", "")})
        else:
            code = secrets.token_urlsafe(12)
            STATE["codes"][code] = {"client_id": q.get("client_id"), "redirect_uri": redirect,
                                    "challenge": q.get("code_challenge"),
                                    "method": q.get("code_challenge_method")}
            target = redirect + sep + urllib.parse.urlencode({"code": code, "state": q.get("state", ""),
                                                              "scope": q.get("scope", "")})
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def issue(self, refresh=None):
        access = "ya29." + secrets.token_urlsafe(24)
        STATE["access"].add(access)
        answer = {"access_token": access, "expires_in": 3599, "token_type": "Bearer",
                  "scope": "https://www.googleapis.com/auth/drive"}
        if refresh is None:
            refresh = "1//" + secrets.token_urlsafe(24)
            STATE["refresh"].add(refresh)
            answer["refresh_token"] = refresh
        return answer

    def token(self, entry, microsoft=False):
        form = entry.get("form", {})
        if microsoft and "offline_access" not in form.get("scope", "").split():
            entry["verdict"] = "no scope"
            return self.send_json(400, {"error": "invalid_request", "error_description": "scope"})
        fault = self.take_fault("token")
        if fault:
            return self.send_json(fault, {"error": "backend_error"})
        if form.get("client_id") != STATE["client_id"] or \
                (STATE["client_secret"] and form.get("client_secret") != STATE["client_secret"]):
            entry["verdict"] = "bad client"
            return self.send_json(401, {"error": "invalid_client"})
        grant = form.get("grant_type")
        if grant == "authorization_code":
            code = STATE["codes"].pop(form.get("code", ""), None)
            if not code:
                entry["verdict"] = "bad code"
                return self.send_json(400, {"error": "invalid_grant"})
            if code["redirect_uri"] != form.get("redirect_uri"):
                entry["verdict"] = "bad redirect_uri"
                return self.send_json(400, {"error": "redirect_uri_mismatch"})
            verifier = form.get("code_verifier", "")
            expected = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
            if code["method"] != "S256" or not verifier or expected != code["challenge"]:
                entry["verdict"] = "bad pkce"
                return self.send_json(400, {"error": "invalid_grant", "error_description": "code_verifier"})
            entry["verdict"] = "pkce ok"
            answer = STATE["token_answer"] or self.issue()
            STATE["token_answer"] = None
            return self.send_json(200, answer)
        if grant == "refresh_token":
            refresh = form.get("refresh_token", "")
            if "redirect_uri" in form:
                entry["verdict"] = "redirect_uri in refresh"
            if refresh in STATE["revoked"] or refresh not in STATE["refresh"]:
                entry["verdict"] = "revoked"
                return self.send_json(400, {"error": "invalid_grant", "error_description": "Token has been expired or revoked."})
            entry.setdefault("verdict", "refresh ok")
            if microsoft:
                # Every refresh hands out a new refresh token; the used one is spent.
                STATE["refresh"].discard(refresh)
                answer = STATE["token_answer"] or self.issue()
                STATE["token_answer"] = None
                return self.send_json(200, answer)
            answer = STATE["token_answer"] or self.issue(refresh)
            STATE["token_answer"] = None
            return self.send_json(200, answer)
        entry["verdict"] = "bad grant type"
        return self.send_json(400, {"error": "unsupported_grant_type"})

    # ---- Drive
    def drive(self, method, path, q, raw, entry):
        files = STATE["files"]
        if method == "GET" and path == "/drive/v3/files":
            expr = q.get("q", "")
            if expr.startswith("mimeType = 'application/vnd.google-apps.folder'"):
                items = [files[i] for i in STATE["order"]
                         if files[i]["mimeType"] == "application/vnd.google-apps.folder"]
            else:
                parent = parent_of_query(expr)
                items = [files[i] for i in STATE["order"] if parent in files[i]["parents"]]
            size = min(int(q.get("pageSize", "100")), STATE["page_size"])
            start = int(q.get("pageToken", "0") or 0)
            page = items[start:start + size]
            answer = {"files": [resource(r, self.server.server_address[1]) for r in page]}
            if start + size < len(items):
                answer["nextPageToken"] = str(start + size)
            return self.send_json(200, answer)
        if method == "GET" and path.startswith("/drive/v3/files/"):
            fid = urllib.parse.unquote(path[len("/drive/v3/files/"):])
            record = files.get(fid)
            if not record:
                return self.send_json(404, {"error": {"code": 404, "message": "File not found: " + fid}})
            if q.get("alt") == "media":
                if record["no_length"]:
                    # No announced length: the body ends with the connection.
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Connection", "close")
                    self.end_headers()
                    # In two parts, so the client reports progress before the end
                    # of the body (Qt reports at most every 100 ms).
                    half = len(record["content"]) // 2
                    for part in (record["content"][:half], record["content"][half:]):
                        self.wfile.write(part)
                        self.wfile.flush()
                        time.sleep(0.3)
                    self.close_connection = True
                    return None
                return self.send_bytes(200, record["content"])
            return self.send_json(200, resource(record, self.server.server_address[1]))
        if method == "GET" and path.startswith("/thumbnail/"):
            # The picture of contentHints (new file) or thumbnail (replaced one).
            record = files.get(urllib.parse.unquote(path[len("/thumbnail/"):]))
            meta = (record or {}).get("metadata") or {}
            picture = meta.get("thumbnail") or meta.get("contentHints", {}).get("thumbnail")
            if not picture:
                return self.send_json(404, {"error": {"code": 404, "message": "No thumbnail"}})
            return self.send_bytes(200, base64.urlsafe_b64decode(picture["image"]), "image/png")
        if method == "POST" and path == "/upload/drive/v3/files":
            return self.start_session(None, entry.get("json", {}))
        if method == "PUT" and path.startswith("/upload/drive/v2/files/"):
            fid = urllib.parse.unquote(path[len("/upload/drive/v2/files/"):])
            if fid not in files:
                return self.send_json(404, {"error": {"code": 404, "message": "File not found"}})
            return self.start_session(fid, entry.get("json", {}))
        if method == "PUT" and path.startswith("/upload/session/"):
            session = STATE["sessions"].pop(path[len("/upload/session/"):], None)
            if not session:
                return self.send_json(404, {"error": {"code": 404, "message": "No session"}})
            meta = session["metadata"]
            if session["id"]:
                record = files[session["id"]]
                record["content"] = raw
                record["size"] = None
                record["metadata"] = meta
            else:
                record = add_file({"name": meta.get("name", ""), "mimeType": meta.get("mimeType", ""),
                                   "parents": meta.get("parents", ["root"]), "content": raw, "metadata": meta})
            return self.send_json(200, resource(record, self.server.server_address[1]))
        return self.send_json(404, {"error": {"code": 404, "message": "Not found"}})

    # ---- Microsoft Graph
    def graph_item(self, record):
        port = self.server.server_address[1]
        out = {"id": record["id"], "name": record["name"],
               "lastModifiedDateTime": record["lastModifiedDateTime"],
               "size": record["size"] if record["size"] is not None else len(record["content"])}
        if record["folder"]:
            out["folder"] = {"childCount": 0}
        else:
            out["file"] = {"mimeType": record["mimeType"]}
        if record["thumbnails"] is not None:
            out["thumbnails"] = record["thumbnails"]
        elif not record["no_thumbnails"] and not record["folder"]:
            out["thumbnails"] = [{"id": "0", "medium": {
                "url": "http://127.0.0.1:%d/ms-thumb/%s?sig=secret-signature" % (port, record["id"])}}]
        return out

    def ms_thumb(self, path):
        record = STATE["files"].get(urllib.parse.unquote(path[len("/ms-thumb/"):]))
        if STATE["thumb_status"] != 200:
            return self.send_json(STATE["thumb_status"], {"error": {"code": "fault"}})
        if not record or not record.get("thumb"):
            return self.send_json(404, {"error": {"code": "itemNotFound"}})
        return self.send_bytes(200, base64.b64decode(record["thumb"]), "image/png")

    def graph(self, method, url, q, raw, entry):
        files = STATE["files"]
        port = self.server.server_address[1]
        raw_path = url.path
        m = re.match(r"^/v1\.0/me/drive/(?:root|items/([^/:]+))/children$", raw_path)
        if method == "GET" and m:
            parent = urllib.parse.unquote(m.group(1)) if m.group(1) else "root"
            items = [files[i] for i in STATE["order"] if parent in files[i]["parents"]]
            if q.get("$filter") == "folder ne null":
                items = [r for r in items if r["folder"]]
            size = min(int(q.get("$top", "200")), STATE["page_size"])
            start = int(q.get("$skiptoken", "0") or 0)
            page = items[start:start + size]
            answer = {"value": [self.graph_item(r) for r in page]}
            if start + size < len(items):
                nq = dict(q)
                nq["$skiptoken"] = str(start + size)
                answer["@odata.nextLink"] = "http://127.0.0.1:%d%s?%s" % (port, raw_path, urllib.parse.urlencode(nq))
            return self.send_json(200, answer)
        m = re.match(r"^/v1\.0/me/drive/items/([^/:]+)/content$", raw_path)
        if method == "GET" and m:
            fid = urllib.parse.unquote(m.group(1))
            if fid not in files:
                return self.send_json(404, {"error": {"code": "itemNotFound"}})
            self.send_response(302)
            if STATE["download_redirect"] is None:
                self.send_header("Location",
                                 "http://127.0.0.1:%d/download/%s?sig=abc" % (CONTENT_PORT[0], m.group(1)))
            elif STATE["download_redirect"] != "":
                self.send_header("Location", STATE["download_redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        m = re.match(r"^/v1\.0/me/drive/items/([^/:]+)/thumbnails/0/source/content$", raw_path)
        if method == "PUT" and m:
            record = files.get(urllib.parse.unquote(m.group(1)))
            if not record:
                return self.send_json(404, {"error": {"code": "itemNotFound"}})
            record["thumb"] = base64.b64encode(raw).decode()
            return self.send_json(200, {})
        m = re.match(r"^/v1\.0/me/drive/items/([^/:]+)$", raw_path)
        if method == "GET" and m:
            record = files.get(urllib.parse.unquote(m.group(1)))
            if not record:
                return self.send_json(404, {"error": {"code": "itemNotFound"}})
            return self.send_json(200, self.graph_item(record))
        m = re.match(r"^/v1\.0/me/drive/(?:root|items/([^/:]+)):/([^/:]+):/createUploadSession$", raw_path)
        if method == "POST" and m:
            parent = urllib.parse.unquote(m.group(1)) if m.group(1) else "root"
            name = urllib.parse.unquote(m.group(2))
            entry["upload_name"] = name
            entry["upload_parent"] = parent
            behaviour = entry.get("json", {}).get("item", {}).get("@microsoft.graph.conflictBehavior", "")
            existing = [i for i in STATE["order"] if files[i]["name"] == name and parent in files[i]["parents"]]
            if existing and behaviour == "fail":
                return self.send_json(409, {"error": {"code": "nameAlreadyExists",
                                                      "message": "The specified item name already exists."}})
            sid = next_id("u")
            STATE["uploads"][sid] = {"name": name, "parent": parent, "received": bytearray(), "total": None,
                                     "chunks": 0, "fail_chunk": STATE["fail_chunk"]}
            STATE["fail_chunk"] = 0
            return self.send_json(200, {"uploadUrl": STATE["upload_url"] or
                                        "http://127.0.0.1:%d/upload/%s" % (CONTENT_PORT[0], sid),
                                        "expirationDateTime": "2030-01-01T00:00:00Z"})
        return self.send_json(404, {"error": {"code": "itemNotFound", "message": "Not found"}})

    def start_session(self, fid, metadata):
        sid = next_id("s")
        STATE["sessions"][sid] = {"id": fid, "metadata": metadata}
        headers = {} if STATE["no_location"] else {
            "Location": "http://127.0.0.1:%d/upload/session/%s" % (self.server.server_address[1], sid)}
        return self.send_bytes(200, b"", "text/plain", headers)


CONTENT_PORT = [0]


class ContentHandler(Handler):
    """The download and upload host: no bearer expected, none accepted."""

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        raw = self.body()
        entry = {"method": method, "path": url.path, "server": "content",
                 "authorization": bool(self.headers.get("Authorization")),
                 "content_range": self.headers.get("Content-Range", ""),
                 "content_type": self.headers.get("Content-Type", ""), "length": len(raw)}
        if STATE["latency_ms"]:
            time.sleep(STATE["latency_ms"] / 1000.0)
        with LOCK:
            STATE["log"].append(entry)
            if method == "GET" and url.path.startswith("/download/"):
                record = STATE["files"].get(urllib.parse.unquote(url.path[len("/download/"):]))
                if not record:
                    return self.send_json(404, {"error": {"code": "itemNotFound"}})
                return self.send_bytes(200, record["content"])
            if method == "PUT" and url.path.startswith("/upload/"):
                return self.chunk(url.path[len("/upload/"):], raw, entry)
            return self.send_json(404, {"error": {"code": "itemNotFound"}})

    def chunk(self, sid, raw, entry):
        session = STATE["uploads"].get(sid)
        if not session:
            return self.send_json(404, {"error": {"code": "itemNotFound", "message": "no session"}})
        session["chunks"] += 1
        if session["fail_chunk"] == session["chunks"]:
            return self.send_json(503, {"error": {"code": "serviceNotAvailable"}})
        m = re.match(r"^bytes (\d+)-(\d+)/(\d+)$", entry["content_range"])
        if not m:
            entry["verdict"] = "bad range"
            return self.send_json(400, {"error": {"code": "invalidRange"}})
        first, last, total = int(m.group(1)), int(m.group(2)), int(m.group(3))
        if session["total"] is None:
            session["total"] = total
        if total != session["total"] or first != len(session["received"]) or last - first + 1 != len(raw):
            entry["verdict"] = "bad range"
            return self.send_json(416, {"error": {"code": "invalidRange"}})
        session["received"] += raw
        if len(session["received"]) < total:
            return self.send_json(202, {"nextExpectedRanges": ["%d-" % (last + 1)]})
        del STATE["uploads"][sid]
        files = STATE["files"]
        existing = [i for i in STATE["order"]
                    if files[i]["name"] == session["name"] and session["parent"] in files[i]["parents"]]
        if existing:
            record = files[existing[0]]
            record["content"] = bytes(session["received"])
            record["size"] = None
            record["mimeType"] = entry["content_type"]
            status = 200
        else:
            record = add_file({"name": session["name"], "parents": [session["parent"]],
                               "content": bytes(session["received"]), "mimeType": entry["content_type"]})
            status = 201
        return self.send_json(status, self.graph_item(record))


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    content = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ContentHandler)
    CONTENT_PORT[0] = content.server_address[1]
    threading.Thread(target=content.serve_forever, daemon=True).start()
    print("port %d" % server.server_address[1], flush=True)

    # The test holds our stdin open: when it ends (also by a crash), so do we.
    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A fake call relay for the account tests and the accounts showcase
(127.0.0.1 only, Python standard library only).

Speaks the client's line protocol on plain TCP: lines of Latin-1 text ending
at LF (a trailing CR is dropped), words and decimal ids separated by blanks.
On a new connection it asks "id"; the answer "id <n>" identifies the board
(trusted as claimed, as the real relay does) and is followed by "started".
"contacts <ids...>" gives the board's contacts: the board is told which of them
are connected ("online <ids>") and each of those is told the board is
("online <n>"); when a board goes, its contacts hear "offline <n>". Call words
are relayed by their meaning:
  call_request X  -> caller: "call_requested X", X: "call_from <caller>"
                     (X not connected: caller gets "call_declined X")
  call_cancel X   -> X: "call_canceled <caller>"
  call_accept X   -> X (the caller): "call_accepted <callee>"
  call_decline X  -> X: "call_declined <callee>"
  call_ready X    -> X: "call_ready <sender>"

Control: a second port speaks JSON lines (one command, one answer line):
  {"cmd": "log"}                       every event: ["connect", conn, client port],
                                       ["line", conn, text], ["close", conn]
  {"cmd": "clients"}                   {"<conn>": claimed id or null, ...}
  {"cmd": "owners"}                    {"<conn>": the process holding its client end}
  {"cmd": "greet", "value": false}     new connections are neither asked "id"
                                       nor told "started" (the test speaks for
                                       the relay)
  {"cmd": "send", "conn": c, "data": text}   raw bytes (Latin-1) to connection c,
                                       in one write; "id": n instead of "conn"
                                       picks the connection that claimed n
  {"cmd": "drop", "conn": c} / {"cmd": "drop", "id": n}   closes it
  {"cmd": "reset"}                     closes every board and forgets the log

Prints "port <relay> control <control>" on stdout once both listen.
"""

import json
import os
import signal
import socket
import socketserver
import sys
import threading

LOCK = threading.Lock()
STATE = {"next": 1, "conns": {}, "log": [], "greet": True}


class Board:
    def __init__(self, conn_id, sock):
        self.conn_id = conn_id
        self.sock = sock
        self.claimed = None
        self.contacts = []
        self.greet = True
        self.peer = 0
        self.write_lock = threading.Lock()

    def send(self, data):
        with self.write_lock:
            try:
                self.sock.sendall(data)
            except OSError:
                pass

    def say(self, line):
        self.send((line + "\n").encode("latin-1"))


def board_of(user_id):
    for board in STATE["conns"].values():
        if board.claimed == user_id:
            return board
    return None


def handle_line(board, text):
    parts = text.split()
    if not parts:
        return
    word, args = parts[0], parts[1:]
    ids = [int(a) for a in args if a.isdigit()]
    notes = []  # (board, line) to send outside the lock
    with LOCK:
        if word == "id" and ids:
            board.claimed = ids[0]
            if board.greet:
                notes.append((board, "started"))
        elif word == "contacts":
            board.contacts = ids
            online = [c for c in ids if board_of(c)]
            if online:
                notes.append((board, "online " + " ".join(map(str, online))))
            for c in online:
                notes.append((board_of(c), "online %d" % board.claimed))
        elif word.startswith("call_") and ids and board.claimed is not None:
            other = board_of(ids[0])
            me = board.claimed
            if word == "call_request":
                if other:
                    notes.append((board, "call_requested %d" % ids[0]))
                    notes.append((other, "call_from %d" % me))
                else:
                    notes.append((board, "call_declined %d" % ids[0]))
            elif other:
                answer = {"call_cancel": "call_canceled", "call_accept": "call_accepted",
                          "call_decline": "call_declined", "call_ready": "call_ready"}.get(word)
                if answer:
                    notes.append((other, "%s %d" % (answer, me)))
    for target, line in notes:
        target.say(line)


class BoardHandler(socketserver.BaseRequestHandler):
    def handle(self):
        with LOCK:
            conn_id = STATE["next"]
            STATE["next"] += 1
            board = Board(conn_id, self.request)
            board.greet = STATE["greet"]
            board.peer = self.client_address[1]
            STATE["conns"][conn_id] = board
            STATE["log"].append(["connect", conn_id, board.peer])
            greet = board.greet
        if greet:
            board.say("id")
        buffer = b""
        try:
            while True:
                data = self.request.recv(65536)
                if not data:
                    break
                buffer += data
                while b"\n" in buffer:
                    raw, buffer = buffer.split(b"\n", 1)
                    text = raw.decode("latin-1").strip()
                    with LOCK:
                        STATE["log"].append(["line", conn_id, text])
                    handle_line(board, text)
        except OSError:
            pass
        finally:
            with LOCK:
                STATE["conns"].pop(conn_id, None)
                STATE["log"].append(["close", conn_id])
                notes = []
                if board.claimed is not None and not board_of(board.claimed):
                    for other in STATE["conns"].values():
                        if board.claimed in other.contacts or other.claimed in board.contacts:
                            notes.append(other)
            for other in notes:
                other.say("offline %d" % board.claimed)


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        for raw in self.rfile:
            try:
                command = json.loads(raw)
            except ValueError:
                continue
            answer = self.run(command)
            self.wfile.write((json.dumps(answer) + "\n").encode("utf-8"))
            self.wfile.flush()

    def pick(self, command):
        if "conn" in command:
            return STATE["conns"].get(command["conn"])
        return board_of(command.get("id"))

    def run(self, command):
        cmd = command.get("cmd")
        if cmd == "owners":
            with LOCK:
                ports = {str(k): b.peer for k, b in STATE["conns"].items()}
            # /proc is read outside the lock: the boards go on meanwhile.
            return {k: owner_of(port) for k, port in ports.items()}
        with LOCK:
            if cmd == "log":
                return STATE["log"]
            if cmd == "clients":
                return {str(k): b.claimed for k, b in STATE["conns"].items()}
            if cmd == "greet":
                STATE["greet"] = bool(command.get("value"))
                return {"ok": True}
            if cmd == "reset":
                boards = list(STATE["conns"].values())
                STATE["log"] = []
                STATE["greet"] = True
            else:
                boards = None
                board = self.pick(command)
        if cmd == "reset":
            for b in boards:
                close(b)
            return {"ok": True}
        if board is None:
            return {"ok": False}
        if cmd == "send":
            board.send(command.get("data", "").encode("latin-1"))
            return {"ok": True}
        if cmd == "drop":
            close(board)
            return {"ok": True}
        return {"ok": False}


def owner_of(port):
    """The process holding the client end of a connection from 127.0.0.1:port."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for row in f:
                    cols = row.split()
                    if int(cols[1].rsplit(":", 1)[1], 16) == port:
                        inodes.add(cols[9])
        except OSError:
            pass
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            for fd in os.listdir("/proc/%s/fd" % pid):
                link = os.readlink("/proc/%s/fd/%s" % (pid, fd))
                if link.startswith("socket:[") and link[8:-1] in inodes and int(pid) != os.getpid():
                    with open("/proc/%s/cmdline" % pid, "rb") as c:
                        cmd = c.read().replace(b"\0", b" ").decode("utf-8", "replace")
                    return "pid %s %s" % (pid, cmd[:200])
        except OSError:
            continue
    return "no process holds port %d" % port


def close(board):
    try:
        board.sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    signal.signal(signal.SIGTERM, lambda *args: sys.exit(0))
    relay = Server(("127.0.0.1", 0), BoardHandler)
    control = Server(("127.0.0.1", 0), ControlHandler)
    threading.Thread(target=control.serve_forever, daemon=True).start()
    print("port %d control %d" % (relay.server_address[1], control.server_address[1]), flush=True)
    relay.serve_forever()


if __name__ == "__main__":
    sys.exit(main())

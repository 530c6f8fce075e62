#!/usr/bin/python3
"""A local SMTP server for the task e-mail tests (aiosmtpd from Debian).

    /usr/bin/python3 smtp_peer.py --mode plain|smtps|starttls|silent --out DIR
        [--cert CERT --key KEY] [--user NAME --password SECRET]
        [--refuse ADDRESS] [--auth-required] [--auth-on-plain]

Listens on 127.0.0.1 on a free port and prints "PORT <n>" once it accepts
connections. Every message goes to DIR/<n>.eml (the bytes received) with
DIR/<n>.json beside it ({"from", "to", "login"}); every AUTH attempt adds a
line "<mechanism> <login>" to DIR/auth.log. AUTH is offered only after TLS
(unless --auth-on-plain), takes LOGIN only, and accepts only --user with
--password. A recipient equal to --refuse is refused with 550. "silent"
accepts connections and never answers (each adds a line to
DIR/connections.log). Runs until stdin closes or it is
killed.
"""

import argparse
import json
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", required=True, choices=["plain", "smtps", "starttls", "silent"])
    p.add_argument("--out", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--refuse", default="")
    p.add_argument("--auth-required", action="store_true")
    p.add_argument("--auth-on-plain", action="store_true")
    return p.parse_args()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.refuse and address == self.args.refuse:
            return "550 5.1.1 recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            n = self.count
        base = os.path.join(self.args.out, "%03d" % n)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        login = session.auth_data if session.authenticated else None
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "login": login}, f)
        return "250 Message accepted"


def make_authenticator(args):
    def authenticate(server, session, envelope, mechanism, auth_data):
        login = ""
        ok = False
        if isinstance(auth_data, LoginPassword):
            login = auth_data.login.decode(errors="replace")
            ok = login == args.user and auth_data.password.decode(errors="replace") == args.password
        with open(os.path.join(args.out, "auth.log"), "a") as f:
            f.write("%s %s\n" % (mechanism, login))
        return AuthResult(success=ok, handled=False, auth_data=login if ok else None)
    return authenticate


def silent(port, out):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    held = []

    def accept():
        while True:
            connection, _ = listener.accept()
            held.append(connection)
            with open(os.path.join(out, "connections.log"), "a") as f:
                f.write("connection\n")

    threading.Thread(target=accept, daemon=True).start()


def main():
    args = parse()
    os.makedirs(args.out, exist_ok=True)
    port = free_port()
    if args.mode == "silent":
        silent(port, args.out)
    else:
        context = None
        if args.mode in ("smtps", "starttls"):
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(args.cert, args.key)
        kwargs = dict(
            hostname="127.0.0.1",
            port=port,
            authenticator=make_authenticator(args),
            auth_required=args.auth_required,
            # An SMTPS connection is encrypted from its first byte, which
            # aiosmtpd does not see: let it offer AUTH there too.
            auth_require_tls=not args.auth_on_plain and args.mode != "smtps",
            auth_exclude_mechanism=["PLAIN"],
        )
        if args.mode == "smtps":
            kwargs["ssl_context"] = context
        elif args.mode == "starttls":
            kwargs["tls_context"] = context
            kwargs["require_starttls"] = True
        controller = Controller(Handler(args), **kwargs)
        # Controller's own readiness probe does not speak TLS; start it by hand.
        if args.mode == "smtps":
            start_smtps(controller)
        else:
            controller.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()


def start_smtps(controller):
    controller.ready_timeout = 5
    try:
        controller.start()
    except Exception:
        # The probe of aiosmtpd 1.4 connects without TLS and may fail while the
        # server itself runs; the server thread keeps serving.
        if controller._thread is None or not controller._thread.is_alive():
            raise


if __name__ == "__main__":
    main()

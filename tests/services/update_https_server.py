#!/usr/bin/env python3
"""Loopback HTTPS servers for the update service tests.

Serves every manifest case the tests need on 127.0.0.1 only, writes the ports it bound to
ports.json in the work folder, and exits by itself after --lifetime seconds or as soon as the
process that started it is gone.
"""
import argparse
import http.server
import json
import os
import socket
import socketserver
import ssl
import threading
import time

LIMIT = 524288
NEWER_PAGE = "https://zorvanthic.example/download/1.2.0"


def entry(channel, version, page="", download=""):
    return {"channel": channel, "version": version, "downloadPage": page, "download": download}


def manifest(entries, product="ZorvVesk", schema=1):
    return {"schemaVersion": schema, "products": {product: entries}}


MANIFESTS = {
    "newer": manifest([entry("stable", "1.2.0", NEWER_PAGE)]),
    "schema2": manifest([entry("stable", "1.2.0", NEWER_PAGE)], schema=2),
    "noproduct": {"schemaVersion": 1, "products": {}},
    "misnamed": manifest([entry("stable", "1.2.0", NEWER_PAGE)], product="zorvVesk"),
    "noqualifying": manifest([
        entry("beta", "1.5.0", NEWER_PAGE),
        entry("Stable", "1.4.0", NEWER_PAGE),
        entry("stable", "2.0.0", NEWER_PAGE),
        entry("stable", "1.1.0", NEWER_PAGE),
        entry("stable", "1.0.9", NEWER_PAGE),
        entry("stable", "1.3", NEWER_PAGE),
        entry("stable", "1.3.0", "http://zorvanthic.example/plain"),
    ]),
    "several": manifest([
        entry("stable", "1.2.0", "https://zorvanthic.example/1.2.0"),
        entry("stable", "1.3.1", "https://zorvanthic.example/1.3.1-first"),
        entry("beta", "1.9.0", "https://zorvanthic.example/1.9.0"),
        entry("stable", "1.3.0", "https://zorvanthic.example/1.3.0"),
        entry("stable", "1.3.1", "https://zorvanthic.example/1.3.1-second"),
        entry("stable", "2.1.0", "https://zorvanthic.example/2.1.0"),
    ]),
    "dangerous": manifest([
        entry("stable", "1.4.0", "https://zorvanthic.example/$(touch /tmp/zorv-update-pwned)",
              "https://zorvanthic.example/`touch /tmp/zorv-update-pwned`"),
        entry("stable", "1.3.0", "https://zorvanthic.example/\"; touch /tmp/zorv-update-pwned; \"",
              "https://zorvanthic.example/x\\y"),
    ]),
    "dangerous-fallback": manifest([
        entry("stable", "1.2.0", "https://zorvanthic.example/$(touch /tmp/zorv-update-pwned)",
              "HTTPS://zorvanthic.example/safe"),
    ]),
}
TEXTS = {"notjson": b"<html><body>Not the manifest</body></html>"}
SEQUENCE = ["newer", "notjson", "noqualifying"]


def body_of(name):
    if name in TEXTS:
        return TEXTS[name]
    return json.dumps(MANIFESTS[name]).encode()


def padded(name, size):
    data = body_of(name)
    return data[:-1] + b" " * (size - len(data)) + data[-1:]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    sequence_lock = threading.Lock()
    sequence_counts = {}

    def log_message(self, *args):
        pass

    def send_body(self, data, declare=True, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        if declare:
            self.send_header("Content-Length", str(len(data)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(data)
            self.wfile.flush()
            if not declare and isinstance(self.connection, ssl.SSLSocket):
                # A body that ends with the connection must end with a TLS close_notify, or
                # the client cannot tell it from a cut-off one.
                self.connection.settimeout(2)
                self.connection.unwrap()
        except (OSError, ValueError):
            pass

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def trickle(self, seconds):
        """Headers, the start of a manifest, then a few bytes at a time: fast enough that no
        transfer watchdog of the client's network layer gives up, slow enough never to end."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        end = time.monotonic() + seconds
        try:
            self.wfile.write(b'{"schemaVersion": 1, "products": {"ZorvVesk": [')
            self.wfile.flush()
            while time.monotonic() < end:
                self.wfile.write(b" " * 64)
                self.wfile.flush()
                time.sleep(0.2)
        except OSError:
            pass

    def do_GET(self):
        parts = [p for p in self.path.split("?")[0].split("/") if p]
        server = self.server
        if server.role == "maker":
            if self.path == "/news/audio/zupdates.json":
                open(os.path.join(server.workdir, "maker-hit"), "w").close()
                self.trickle(40)
            else:
                self.send_body(b"{}", status=404)
            return
        if server.role == "plain":
            self.send_body(body_of("newer"))
            return
        if len(parts) == 2 and parts[0] == "manifest":
            self.send_body(body_of(parts[1]))
        elif len(parts) == 2 and parts[0] == "nolength":
            self.send_body(body_of(parts[1]), declare=False)
        elif parts == ["empty"]:
            self.send_body(b"")
        elif parts == ["declared-too-large"]:
            self.send_body(padded("newer", LIMIT + 1))
        elif parts == ["exact-limit"]:
            self.send_body(padded("newer", LIMIT))
        elif parts == ["exact-limit-nolength"]:
            self.send_body(padded("newer", LIMIT), declare=False)
        elif parts == ["over-limit-nolength"]:
            self.send_body(padded("newer", LIMIT + 1), declare=False)
        elif len(parts) == 3 and parts[0] == "redirect":
            left = int(parts[1])
            if left <= 0:
                self.send_body(body_of(parts[2]))
            elif left % 2:
                self.redirect("https://127.0.0.1:%d/redirect/%d/%s" % (server.server_address[1], left - 1, parts[2]))
            else:
                self.redirect("/redirect/%d/%s" % (left - 1, parts[2]))
        elif parts == ["relative-redirect"]:
            self.redirect("manifest/newer")
        elif parts == ["to-http"]:
            self.redirect("http://127.0.0.1:%d/manifest/newer" % server.plain_port)
        elif len(parts) == 2 and parts[0] == "slow":
            time.sleep(1.5)
            self.send_body(body_of(parts[1]))
        elif len(parts) == 2 and parts[0] == "sequence":
            with Handler.sequence_lock:
                count = Handler.sequence_counts.get(parts[1], 0)
                Handler.sequence_counts[parts[1]] = count + 1
            self.send_body(body_of(SEQUENCE[min(count, len(SEQUENCE) - 1)]))
        elif parts == ["trickle"]:
            self.trickle(40)
        else:
            self.send_body(b"{}", status=404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, role, context, workdir, plain_port=0):
        self.role = role
        self.context = context
        self.workdir = workdir
        self.plain_port = plain_port
        super().__init__(("127.0.0.1", port), Handler)

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a client that stalls or
        # refuses the certificate holds up nobody else.
        request.settimeout(45)
        if self.context is not None:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError):
                return
        super().finish_request(request, client_address)


def tls_context(workdir, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(workdir, name + ".pem"), os.path.join(workdir, name + ".key"))
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--lifetime", type=float, default=240)
    parser.add_argument("--maker-port", type=int, default=0)
    args = parser.parse_args()

    plain = Server(0, "plain", None, args.dir)
    servers = {
        "plain": plain,
        "main": Server(0, "main", tls_context(args.dir, "server"), args.dir, plain.server_address[1]),
        "untrusted": Server(0, "main", tls_context(args.dir, "untrusted"), args.dir, plain.server_address[1]),
        "wronghost": Server(0, "main", tls_context(args.dir, "wronghost"), args.dir, plain.server_address[1]),
    }
    if args.maker_port:
        servers["maker"] = Server(args.maker_port, "maker", tls_context(args.dir, "maker"), args.dir)

    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    ports = {name: s.server_address[1] for name, s in servers.items()}
    ports["closed"] = closed.getsockname()[1]
    closed.close()

    for s in servers.values():
        threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    temporary = os.path.join(args.dir, "ports.json.part")
    with open(temporary, "w") as f:
        json.dump(ports, f)
    os.replace(temporary, os.path.join(args.dir, "ports.json"))

    parent = os.getppid()
    end = time.monotonic() + args.lifetime
    while time.monotonic() < end and os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


if __name__ == "__main__":
    main()

"""A bus client of the same user that calls the document hand-over and never
reads what comes back: it speaks the bus protocol on a socket of its own,
sends its calls, says "sent" and then only holds its connection.

    hostile_client.py flood COUNT   COUNT calls, each with a missing file
    hostile_client.py huge MEGABYTES one call with a path that long
    ... PATH INTERFACE MEMBER        the same calls to another member
"""
import os
import socket
import struct
import sys


class Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self, n):
        while len(self.data) % n:
            self.data.append(0)

    def byte(self, b):
        self.data.append(b)

    def u32(self, v):
        self.pad(4)
        self.data += struct.pack("<I", v)

    def string(self, s):
        raw = s.encode("utf-8")
        self.u32(len(raw))
        self.data += raw + b"\0"

    def signature(self, s):
        self.data.append(len(s))
        self.data += s.encode("ascii") + b"\0"


def header(serial, destination, path, interface, member, body_length, body_signature=None):
    head = Writer()
    head.data += b"l\x01\x00\x01"
    head.u32(body_length)
    head.u32(serial)
    fields = [(1, "o", path), (3, "s", member), (2, "s", interface), (6, "s", destination)]
    if body_signature is not None:
        fields.append((8, "g", body_signature))
    head.u32(0)  # the array's length, set below
    length_at = len(head.data) - 4
    head.pad(8)
    start = len(head.data)
    for code, sig, value in fields:
        head.pad(8)
        head.byte(code)
        head.signature(sig)
        if sig == "g":
            head.signature(value)
        else:
            head.string(value)
    head.data[length_at:length_at + 4] = struct.pack("<I", len(head.data) - start)
    head.pad(8)
    return bytes(head.data)


def method_call(serial, destination, path, interface, member, text=None):
    body = Writer()
    if text is not None:
        body.string(text)
    return header(serial, destination, path, interface, member, len(body.data),
                  "s" if text is not None else None) + bytes(body.data)


def send_huge_call(sock, serial, destination, path, interface, member, length):
    """One call whose string argument is "/" and then "x" up to length bytes,
    sent in pieces: a message of hundreds of megabytes is never copied whole,
    so building it takes no time worth telling on a busy machine."""
    sock.sendall(header(serial, destination, path, interface, member, 4 + length + 1, "s"))
    sock.sendall(struct.pack("<I", length) + b"/")
    sock.sendall(b"x" * (length - 1))
    sock.sendall(b"\0")


def connect():
    address = os.environ["DBUS_SESSION_BUS_ADDRESS"].split(";")[0]
    kind, _, rest = address.partition(":")
    params = dict(p.split("=", 1) for p in rest.split(",") if "=" in p)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if "path" in params:
        sock.connect(params["path"])
    else:
        sock.connect("\0" + params["abstract"])
    uid = str(os.getuid()).encode().hex()
    sock.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
    line = b""
    while not line.endswith(b"\r\n"):
        line += sock.recv(1)
    if not line.startswith(b"OK"):
        raise SystemExit("not authenticated: %r" % line)
    sock.sendall(b"BEGIN\r\n")
    return sock


def main():
    mode, amount = sys.argv[1], int(sys.argv[2])
    sock = connect()
    sock.sendall(method_call(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"))
    name = "org.tarvelin.Tarvelin"
    path, itf, member = (sys.argv[3:6] if len(sys.argv) >= 6
                         else ("/Application", "org.tarvelin.Tarvelin.Application", "OpenDocument"))
    if mode == "flood":
        batch = bytearray()
        for i in range(amount):
            batch += method_call(i + 2, name, path, itf, member, "/nonexistent/flood-%d.tvl" % i)
            if len(batch) > 1 << 20:
                sock.sendall(batch)
                batch = bytearray()
        sock.sendall(batch)
    else:
        send_huge_call(sock, 2, name, path, itf, member, 1 + amount * 1024 * 1024)
    print("sent", flush=True)
    sys.stdin.read()  # held until the test closes the pipe or ends the process


main()

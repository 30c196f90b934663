#!/usr/bin/python3
"""A small update file server for the demo and the tests: serves one folder read-only over FTP
on 127.0.0.1, to one account and to anonymous users. Prints "port <n>" when it listens.

--break NAME=BYTES  the first download of NAME stops after BYTES bytes with "426"
                     (a transfer broken midway); later downloads of NAME are whole.
--size NAME=BYTES   SIZE of NAME answers BYTES whatever the file holds; "none" refuses SIZE
                     (a server that does not announce the size, or announces a wrong one).
--drip BYTES        every download is sent at about BYTES bytes a second (a server that keeps
                     a transfer alive without ever finishing it).
--retr-says NAME=N  the reply that opens the download of NAME says "(N bytes)" (a server whose
                     word on the size disagrees with the file).
--refuse CMD        CMD is answered "502" (a server without EPSV makes the client use PASV).
--stall STAGE       the server falls silent at STAGE and prints "stalled STAGE" once the client
                     has got there: "connect" (the connection is never accepted), "greeting",
                     a command (USER, PASS, PWD, CWD, TYPE, SIZE, EPSV, PASV, RETR, QUIT: never
                     answered), "transfer" (the download stops after its first bytes, the data
                     connection kept open) or "226" (the download is whole, its end never
                     confirmed).
"""
import argparse
import os
import socket
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, FileProducer, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class BrokenProducer(FileProducer):
    """Hands out `limit` bytes, then fails the transfer."""

    def __init__(self, file, type, limit):
        super().__init__(file, type)
        self.limit = limit

    def more(self):
        if self.limit <= 0:
            raise IOError(5, "transfer broken")
        chunk = self.file.read(min(self.limit, self.buffer_size))
        self.limit -= len(chunk)
        return chunk


def announce_stall(stage):
    print("stalled %s" % stage, flush=True)


def stall_at_connect():
    """A listener whose queue is full: the next client's connection is never completed. Says so
    once the kernel shows a connection to it waiting for its answer (SYN_SENT, Linux)."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    filler = socket.create_connection(("127.0.0.1", port))
    print("port %d" % port, flush=True)
    remote = ":%04X" % port
    while True:
        with open("/proc/net/tcp") as table:
            waiting = any(line.split()[2].endswith(remote) and line.split()[3] == "02"
                          for line in list(table)[1:])
        if waiting:
            announce_stall("connect")
            break
        time.sleep(0.05)
    while filler.fileno() >= 0:  # held open: it keeps the queue full
        time.sleep(3600)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="vantorel")
    parser.add_argument("--password-env", default="")
    parser.add_argument("--break", dest="breaks", action="append", default=[])
    parser.add_argument("--size", dest="sizes", action="append", default=[])
    parser.add_argument("--drip", type=int, default=0)
    parser.add_argument("--retr-says", dest="retr_says", action="append", default=[])
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--stall", default="")
    args = parser.parse_args()
    stall = args.stall
    if stall == "connect":
        stall_at_connect()
        return

    breaks = {}
    for item in args.breaks:
        name, _, count = item.partition("=")
        breaks[name] = int(count)

    sizes = {}
    for item in args.sizes:
        name, _, told = item.partition("=")
        sizes[name] = told

    retr_says = {}
    for item in args.retr_says:
        name, _, told = item.partition("=")
        retr_says[name] = told

    class Handler(FTPHandler):
        retr_told = None  # the size the opening reply of the download in hand states

        def handle(self):
            if stall == "greeting":
                self.on_connect()
                announce_stall(stall)
                return
            super().handle()

        def pre_process_command(self, line, cmd, arg):
            if cmd == stall:
                announce_stall(stall)
                return
            if cmd in args.refuse:
                self.respond("502 %s not implemented." % cmd)
                return
            super().pre_process_command(line, cmd, arg)

        def respond(self, resp, **kwargs):
            if stall == "226" and resp.startswith("226"):
                announce_stall(stall)
                return
            if self.retr_told is not None and resp[:3] in ("150", "125"):
                resp = "%s Opening BINARY mode data connection (%s bytes)." % (resp[:3], self.retr_told)
                self.retr_told = None
            super().respond(resp, **kwargs)

        def ftp_SIZE(self, path):
            told = sizes.get(os.path.basename(path))
            if told is None:
                return super().ftp_SIZE(path)
            if told == "none":
                self.respond("502 SIZE not implemented.")
            else:
                self.respond("213 %s" % told)

        def ftp_RETR(self, file):
            name = os.path.basename(file)
            self.retr_told = retr_says.get(name)
            if name not in breaks:
                return super().ftp_RETR(file)
            limit = breaks.pop(name)
            fd = self.run_as_current_user(self.fs.open, file, "rb")
            self.push_dtp_data(BrokenProducer(fd, self._current_type, limit), isproducer=True,
                               file=fd, cmd="RETR")
            return file

    authorizer = DummyAuthorizer()
    root = os.path.abspath(args.root)
    password = os.environ.get(args.password_env, "") if args.password_env else ""
    if password:
        authorizer.add_user(args.user, password, root, perm="elr")
    authorizer.add_anonymous(root, perm="elr")
    Handler.authorizer = authorizer
    # sendfile() would bypass the producer that breaks a transfer.
    Handler.use_sendfile = False
    if stall == "transfer":
        class Stalling(DTPHandler):
            """Sends the first 100 bytes, then never writes again."""
            def send(self, data):
                if self.tot_bytes_sent > 0:
                    self.del_channel()
                    announce_stall(stall)
                    return 0
                return super().send(data[:100])
        Handler.dtp_handler = Stalling
    if args.drip > 0:
        class Dripping(ThrottledDTPHandler):
            write_limit = args.drip
        Handler.dtp_handler = Dripping

    server = FTPServer(("127.0.0.1", args.port), Handler)
    print("port %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL, stream=sys.stderr)
    main()

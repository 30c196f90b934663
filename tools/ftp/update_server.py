#!/usr/bin/python3
"""A small update file server for the demo and the tests: serves one folder read-only over FTP
on 127.0.0.1, to one account and to anonymous users. Prints "port <n>" when it listens.

--break NAME=BYTES  the first download of NAME stops after BYTES bytes with "426"
                     (a transfer broken midway); later downloads of NAME are whole.
--size NAME=BYTES   SIZE of NAME answers BYTES whatever the file holds; "none" refuses SIZE
                     (a server that does not announce the size, or announces a wrong one).
--drip BYTES        every download is sent at about BYTES bytes a second (a server that keeps
                     a transfer alive without ever finishing it).
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, FileProducer, ThrottledDTPHandler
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="vantorel")
    parser.add_argument("--password-env", default="")
    parser.add_argument("--break", dest="breaks", action="append", default=[])
    parser.add_argument("--size", dest="sizes", action="append", default=[])
    parser.add_argument("--drip", type=int, default=0)
    args = parser.parse_args()

    breaks = {}
    for item in args.breaks:
        name, _, count = item.partition("=")
        breaks[name] = int(count)

    sizes = {}
    for item in args.sizes:
        name, _, told = item.partition("=")
        sizes[name] = told

    class Handler(FTPHandler):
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

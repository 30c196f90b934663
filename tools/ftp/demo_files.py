#!/usr/bin/python3
"""Writes the demo's update files into a folder: two Intel HEX firmware images for the
controller's flash (outside its protected sector) and a stand-in installer."""
import os
import sys


def record(rtype, address, data):
    body = bytes([len(data), address >> 8, address & 0xFF, rtype]) + data
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper() + "\r\n"


def image(seed):
    lines = [record(4, 0, bytes([0x08, 0x00]))]
    for r in range(256):  # 4 KB from 0x08000000
        lines.append(record(0, r * 16, bytes((seed + r + i) & 0xFF for i in range(16))))
    lines.append(record(1, 0, b""))
    return "".join(lines)


def main():
    root = sys.argv[1]
    os.makedirs(os.path.join(root, "firmware"), exist_ok=True)
    os.makedirs(os.path.join(root, "installer"), exist_ok=True)
    for name, seed in (("VT_7121.hex", 21), ("VT_7120.hex", 20)):
        with open(os.path.join(root, "firmware", name), "w", newline="") as f:
            f.write(image(seed))
    with open(os.path.join(root, "installer", "Vantorel-7.58-setup.exe"), "wb") as f:
        f.write(b"Vantorel demo installer 7.58\n" * 2000)


if __name__ == "__main__":
    main()

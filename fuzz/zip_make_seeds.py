#!/usr/bin/env python3
"""Writes the seed archives of the zip_extract fuzz target into fuzz/seeds/zip_extract/ (run once;
the archives are committed). Each stays far below a few KiB."""
import os
import stat
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "zip_extract")
DATE = (2021, 1, 15, 10, 20, 30)


def add(zf, name, data, method=zipfile.ZIP_DEFLATED, link=False):
    info = zipfile.ZipInfo(name, DATE)
    info.compress_type = method
    if link:
        info.create_system = 3
        info.external_attr = (stat.S_IFLNK | 0o777) << 16
    zf.writestr(info, data)


def archive(name, members):
    with zipfile.ZipFile(os.path.join(OUT, name), "w") as zf:
        for m in members:
            add(zf, *m)


os.makedirs(OUT, exist_ok=True)
archive("basic.zip", [("sub/dir/a.txt", b"alpha " * 40), ("b.txt", b"beta", zipfile.ZIP_STORED),
                      ("empty/", b""), ("win\\style\\c.txt", b"gamma" * 10)])
archive("escape.zip", [("../evil", b"e"), ("a/../../evil", b"e"), ("/vx_zip_fuzz_abs/evil", b"e"),
                       ("..\\evil", b"e"), ("C:\\evil", b"e"), ("ln/through_link.txt", b"e"),
                       ("ok.txt", b"ok")])
archive("link.zip", [("lnk", b"../out", zipfile.ZIP_STORED, True), ("lnk/x.txt", b"x"),
                     ("ln", b"/", zipfile.ZIP_STORED, True), ("ok.txt", b"ok")])
archive("names.zip", [("d" * 200 + "/" + "f" * 99, b"long"), ("\u00e4rger.txt", b"utf8"),
                      ("dir:colon/x", b"x")])
with open(os.path.join(OUT, "empty.zip"), "wb") as f:
    f.write(b"PK\x05\x06" + bytes(18))

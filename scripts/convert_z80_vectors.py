#!/usr/bin/env python3
"""Converts the public Z80 single-step test vectors (one JSON file per opcode,
gzip'd or not) into the compact form of testdata/z80 (see its FORMAT.md).

    python3 scripts/convert_z80_vectors.py SOURCE_DIR testdata/z80

Every written file is read back and compared with its JSON before the next one
is converted; any test that the compact form cannot hold stops the run with an
"error: " line.
"""

import gzip
import json
import os
import sys

MAGIC = b"Z80V"
VERSION = 1

# Register fields in file order, with their width in bytes.
FIELDS = [
    ("pc", 2), ("sp", 2), ("a", 1), ("b", 1), ("c", 1), ("d", 1), ("e", 1), ("f", 1), ("h", 1), ("l", 1),
    ("i", 1), ("r", 1), ("wz", 2), ("ix", 2), ("iy", 2), ("af_", 2), ("bc_", 2), ("de_", 2), ("hl_", 2),
    ("im", 1), ("iff1", 1), ("iff2", 1),
]
# Latches of the reference model that the test does not read.
IGNORED = {"ei", "p", "q"}
STATE_KEYS = {name for name, _ in FIELDS} | IGNORED | {"ram"}


class ConvertError(Exception):
    pass


def planes(values, width):
    """Byte planes: the low bytes of all values, then the high bytes."""
    out = bytearray()
    for plane in range(width):
        out += bytes((v >> (8 * plane)) & 0xFF for v in values)
    return out


def check_range(what, value, limit):
    if not isinstance(value, int) or not 0 <= value < limit:
        raise ConvertError(f"{what} = {value!r} is outside 0..{limit - 1}")


def check_test(index, test, prefix):
    name = test.get("name")
    if name != f"{prefix} {index:04X}":
        raise ConvertError(f"test {index} is named {name!r}, not {prefix} {index:04X}")
    unknown = set(test) - {"name", "initial", "final", "ports", "tstates"}
    if unknown:
        raise ConvertError(f"{name}: unknown keys {sorted(unknown)}")
    for side in ("initial", "final"):
        state = test[side]
        if set(state) != STATE_KEYS:
            raise ConvertError(f"{name}: {side} has keys {sorted(state)}")
        for field, width in FIELDS:
            check_range(f"{name} {side} {field}", state[field], 1 << (8 * width))
        check_range(f"{name} {side} ram count", len(state["ram"]), 256)
        for cell in state["ram"]:
            if len(cell) != 2:
                raise ConvertError(f"{name}: {side} ram cell {cell!r}")
            check_range(f"{name} {side} ram address", cell[0], 1 << 16)
            check_range(f"{name} {side} ram byte", cell[1], 1 << 8)
    check_range(f"{name} tstates", test["tstates"], 256)
    ports = test.get("ports", [])
    check_range(f"{name} port count", len(ports), 256)
    for port in ports:
        if len(port) != 3 or port[2] not in ("r", "w"):
            raise ConvertError(f"{name}: port access {port!r}")
        check_range(f"{name} port address", port[0], 1 << 16)
        check_range(f"{name} port byte", port[1], 1 << 8)


def encode(tests, prefix):
    if not tests or len(tests) >= 1 << 16:
        raise ConvertError(f"{len(tests)} tests (1..65535 fit)")
    for index, test in enumerate(tests):
        check_test(index, test, prefix)
    prefix_bytes = prefix.encode("ascii")
    out = bytearray(MAGIC) + bytes([VERSION, len(prefix_bytes)]) + prefix_bytes
    out += len(tests).to_bytes(2, "little")
    for field, width in FIELDS:
        out += planes([t["initial"][field] for t in tests], width)
    for field, width in FIELDS:
        mask = (1 << (8 * width)) - 1
        out += planes([(t["final"][field] - t["initial"][field]) & mask for t in tests], width)
    out += bytes(t["tstates"] for t in tests)
    for side in ("initial", "final"):
        out += bytes(len(t[side]["ram"]) for t in tests)
        addresses, values = [], []
        for t in tests:
            pc = t["initial"]["pc"]
            before = dict(t["initial"]["ram"])
            for address, value in t[side]["ram"]:
                addresses.append((address - pc) & 0xFFFF)
                values.append((value - before.get(address, 0)) & 0xFF if side == "final" else value)
        out += planes(addresses, 2) + bytes(values)
    ports = [t.get("ports", []) for t in tests]
    out += bytes(len(p) for p in ports)
    flat = [access for p in ports for access in p]
    out += planes([a[0] for a in flat], 2) + bytes(a[1] for a in flat) + bytes(a[2] == "w" for a in flat)
    return bytes(out)


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ConvertError("read back: file ends early")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def planes(self, n, width):
        values = [0] * n
        for plane in range(width):
            for k, byte in enumerate(self.take(n)):
                values[k] |= byte << (8 * plane)
        return values


def decode(data):
    """The tests of a compact file, as JSON without the ignored latches."""
    r = Reader(data)
    if r.take(4) != MAGIC or r.take(1)[0] != VERSION:
        raise ConvertError("read back: bad header")
    prefix = r.take(r.take(1)[0]).decode("ascii")
    n = int.from_bytes(r.take(2), "little")
    tests = [{"name": f"{prefix} {k:04X}", "initial": {}, "final": {}} for k in range(n)]
    for field, width in FIELDS:
        for t, v in zip(tests, r.planes(n, width)):
            t["initial"][field] = v
    for field, width in FIELDS:
        mask = (1 << (8 * width)) - 1
        for t, v in zip(tests, r.planes(n, width)):
            t["final"][field] = (t["initial"][field] + v) & mask
    for t, v in zip(tests, r.take(n)):
        t["tstates"] = v
    for side in ("initial", "final"):
        counts = r.take(n)
        total = sum(counts)
        addresses, values = r.planes(total, 2), r.take(total)
        k = 0
        for t, count in zip(tests, counts):
            pc = t["initial"]["pc"]
            before = dict(t["initial"]["ram"]) if side == "final" else {}
            cells = []
            for _ in range(count):
                address = (addresses[k] + pc) & 0xFFFF
                value = (values[k] + before.get(address, 0)) & 0xFF if side == "final" else values[k]
                cells.append([address, value])
                k += 1
            t[side]["ram"] = cells
    counts = r.take(n)
    total = sum(counts)
    addresses, values, writes = r.planes(total, 2), r.take(total), r.take(total)
    k = 0
    for t, count in zip(tests, counts):
        t["ports"] = [[addresses[k + j], values[k + j], "w" if writes[k + j] else "r"] for j in range(count)]
        k += count
    if r.pos != len(data):
        raise ConvertError("read back: bytes left over")
    return tests


def comparable(test):
    """A JSON test as the compact form holds it."""
    out = {"name": test["name"], "tstates": test["tstates"], "ports": test.get("ports", [])}
    for side in ("initial", "final"):
        out[side] = {k: v for k, v in test[side].items() if k not in IGNORED}
    return out


def convert_file(source, destination):
    opener = gzip.open if source.endswith(".gz") else open
    with opener(source, "rt", encoding="utf-8") as f:
        tests = json.load(f)
    if not isinstance(tests, list) or not tests:
        raise ConvertError("not a non-empty array of tests")
    prefix = str(tests[0].get("name", "")).rsplit(" ", 1)[0]
    data = encode(tests, prefix)
    if decode(data) != [comparable(t) for t in tests]:
        raise ConvertError("read back: differs from the JSON")
    packed = gzip.compress(data, compresslevel=9, mtime=0)
    if gzip.decompress(packed) != data:
        raise ConvertError("read back: gzip round trip differs")
    with open(destination, "wb") as f:
        f.write(packed)
    return len(tests)


def main(argv):
    if len(argv) != 3:
        print("usage: convert_z80_vectors.py SOURCE_DIR DEST_DIR", file=sys.stderr)
        return 2
    source_dir, dest_dir = argv[1], argv[2]
    if not os.path.isdir(source_dir):
        print(f"error: {source_dir} is not a folder", file=sys.stderr)
        return 1
    names = sorted(n for n in os.listdir(source_dir) if n.endswith((".json", ".json.gz")))
    if not names:
        print(f"error: no .json or .json.gz files in {source_dir}", file=sys.stderr)
        return 1
    os.makedirs(dest_dir, exist_ok=True)
    total = 0
    for name in names:
        base = name[: -len(".json.gz")] if name.endswith(".gz") else name[: -len(".json")]
        # The public set names files with spaces ("dd cb __ 06.json").
        out_name = base.replace(" ", "_") + ".bin.gz"
        try:
            total += convert_file(os.path.join(source_dir, name), os.path.join(dest_dir, out_name))
        except (ConvertError, ValueError, KeyError, TypeError, OSError) as e:
            print(f"error: {name}: {e}", file=sys.stderr)
            return 1
    print(f"{len(names)} files, {total} tests converted into {dest_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

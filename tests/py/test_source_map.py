"""The README's map of the source against the tree and the build's ladder:
every room of src/ is in the map, every room of the map is in the tree, and
what the map says a room may include is what cmake/IncludeLadder.cmake lets it."""
import os
import re
import sys
import unittest
from pathlib import Path

ROOT = Path(os.environ.get("TIBERLUND_SOURCE_DIR", Path(__file__).resolve().parents[2]))


def ladder():
    text = (ROOT / "cmake" / "IncludeLadder.cmake").read_text(encoding="utf-8")
    block = text[text.index("set(TIBERLUND_LADDER"):]
    block = block[:block.index(")")]
    rooms = {}
    for room, allowed in re.findall(r'"([^":]+):([^"]*)"', block):
        rooms[room] = set(allowed.split())
    return rooms


def readme_map():
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    rows = {}
    for room, cell in re.findall(r"^\| `src/([a-z/]+)` \| [^|]* \| ([^|]*) \|$", text, re.M):
        rows[room] = cell.strip()
    return rows


def rooms_in_tree():
    out = set()
    for d, _, files in os.walk(ROOT / "src"):
        if any(f.endswith((".cpp", ".h")) for f in files):
            out.add(Path(d).relative_to(ROOT / "src").as_posix())
    return out


class SourceMap(unittest.TestCase):
    def test_the_map_names_every_room_of_the_tree_and_no_other(self):
        self.assertEqual(set(readme_map()), rooms_in_tree())

    def test_every_room_of_the_tree_is_on_the_ladder(self):
        self.assertEqual(rooms_in_tree(), set(ladder()) - {"app/main.cpp"})

    def test_what_a_room_may_include_is_what_the_ladder_lets_it(self):
        rungs = ladder()
        platform = {r for r in rungs if r.startswith("platform/")}
        for room, cell in readme_map().items():
            with self.subTest(room=room):
                said = cell.split(" (")[0]
                words = set() if said == "–" else {w.strip() for w in said.split(",")}
                if "every platform room" in words:
                    words.discard("every platform room")
                    words |= platform - {room}
                self.assertEqual(words, rungs[room])


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)

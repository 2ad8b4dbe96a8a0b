#!/usr/bin/env bash
# Peak memory of --import and --check against the bound of 4 bytes per byte of list plus input,
# above the program's own start (the peak of `zorva --version`), measured by /usr/bin/time.
# The inputs are made here, the same each time: random words of 5 to 12 letters (4 MB and
# 60 MB), 60 MB of 5-letter words (a third of them repeats), and 60 MB of blank lines.
# Usage: import_memory.sh BUILD_DIR   (a Release build)
set -euo pipefail
zorva=$(readlink -f "$1")/src/zorva
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
folder = sys.argv[1]
def write(name, size, line):
    rnd = random.Random(name)
    with open(f"{folder}/{name}", "w") as out:
        written = 0
        while written < size:
            chunk = "".join(line(rnd) for _ in range(100000))
            out.write(chunk)
            written += len(chunk)
letters = "abcdefghijklmnopqrstuvwxyz"
varied = lambda rnd: "".join(rnd.choice(letters) for _ in range(rnd.randint(5, 12))) + "\n"
write("varied-4MB.txt", 4_000_000, varied)
write("varied-60MB.txt", 60_000_000, varied)
write("five-60MB.txt", 60_000_000, lambda rnd: "".join(rnd.choice(letters) for _ in range(5)) + "\n")
write("blank-60MB.txt", 60_000_000, lambda rnd: "\n")
PY
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
start=$(peak "$zorva" --version)
echo "start (zorva --version): $start KB"
report() { # label, bytes, peak KB
  awk -v l="$1" -v b="$2" -v p="$3" -v s="$start" \
    'BEGIN { printf "%-34s %6.1f MB  peak %8d KB  %.2f bytes per byte above start\n", l, b / 1e6, p, (p - s) * 1024 / b }'
}
for input in varied-4MB varied-60MB five-60MB blank-60MB; do
  list=$work/dico-$input.txt
  bytes=$(stat -c %s "$work/$input.txt")
  report "--import $input into a new list" "$bytes" \
    "$(peak "$zorva" --dico "$list" --import "$work/$input.txt" 2>/dev/null)"
  # A list of a few bytes (from the blank lines) says nothing per byte.
  if (($(stat -c %s "$list") > 1000000)); then
    report "--check of that list" "$(stat -c %s "$list")" "$(peak "$zorva" --dico "$list" --check)"
  fi
done

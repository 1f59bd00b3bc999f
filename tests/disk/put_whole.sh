#!/usr/bin/env bash
# put never damages the image, and never loses an update.
#
# killed: put killed with SIGKILL at any moment (before, while and after it
# writes the new image, and while that takes the image's name) leaves the image
# byte for byte the old one or the new one, never anything between. A SIGKILL
# cannot be caught, so the hidden .verdanix-*.tmp file the run was writing may
# stay behind; it must never be the image's name, and the next put must still
# work.
#
# races: several runs of put on one image at once, each with a program of its
# own, all started with no delay between them: each run either put its program
# on the disk or was refused (the image locked by another run, or changed by
# one meanwhile) with a status that says so. A run that says it succeeded while
# its program is missing from the disk is a lost update.
# Usage: put_whole.sh killed|races VERDANIX_DISK MAKE_TEST_IMAGES
set -euo pipefail
check=$1 disk=$2 make_images=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-put.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/images"
"$make_images" "$work/images"

case $check in
killed)
  printf '10 PRINT "KILLED"\n20 GOTO 10\n' >"$work/killed.txt"
python3 - "$disk" "$work" <<'KILLS'
import os, random, shutil, signal, subprocess, sys, time

disk, work = sys.argv[1:]
program = os.path.join(work, "killed.txt")
kills = 45

def fail(why):
    sys.exit(f"FAIL: {why}")

def put(image):
    return subprocess.run([disk, "put", image, program], capture_output=True)

def bytes_of(path):
    with open(path, "rb") as f:
        return f.read()

# The old and the new bytes of each image, and how long an un-killed put takes.
images = {}
for name in ("pro800.po", "dos.2mg"):
    old = bytes_of(os.path.join(work, "images", name))
    copy = os.path.join(work, "new-" + name)
    shutil.copy(os.path.join(work, "images", name), copy)
    started = time.monotonic()
    done = put(copy)
    took = time.monotonic() - started
    if done.returncode != 0:
        fail(f"{name}: put on a copy: {done.stderr.decode()}")
    new = bytes_of(copy)
    if new == old:
        fail(f"{name}: put changed nothing")
    images[name] = (old, new, took)

def is_new(held, name):
    """Whether the bytes are what a put makes of the image: a ProDOS put dates its file to
    the minute, so where the minute has turned since the reference was made, it is made
    again (bytes half written never equal a whole put)."""
    old, new, took = images[name]
    if held == new:
        return True
    copy = os.path.join(work, "again-" + name)
    shutil.copy(os.path.join(work, "images", name), copy)
    put(copy)
    images[name] = (old, bytes_of(copy), took)
    os.remove(copy)
    return held == images[name][1]

random.seed(os.environ.get("VERDANIX_KILL_SEED"))
seen = {"old": 0, "new": 0, "temporary left": 0}
for kill in range(kills):
    name = list(images)[kill % len(images)]
    old, new, took = images[name]
    folder = os.path.join(work, f"kill{kill}")
    os.mkdir(folder)
    image = os.path.join(folder, name)
    shutil.copy(os.path.join(work, "images", name), image)
    # A third killed at once, a third at any moment of a run, and a third near its end,
    # where the image is written and renamed.
    delay = (0, random.uniform(0, took * 1.2), random.uniform(took * 0.6, took * 1.1))[kill % 3]
    run = subprocess.Popen([disk, "put", image, program],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if delay:
        time.sleep(delay)
    run.send_signal(signal.SIGKILL)
    status = run.wait()
    what = f"kill {kill} ({name}, after {delay * 1000:.1f} ms, status {status})"
    held = bytes_of(image)
    if held != old and not is_new(held, name):
        fail(f"{what}: the image is neither the old one nor the new one")
    seen["old" if held == old else "new"] += 1
    others = sorted(set(os.listdir(folder)) - {name})
    if any(not (n.startswith(".verdanix-") and n.endswith(".tmp")) for n in others):
        fail(f"{what}: files left beside the image: {others}")
    if others and status != -signal.SIGKILL:
        fail(f"{what}: a run that ended by itself left {others}")
    seen["temporary left"] += len(others) > 0
    # The next put still works: onto the old image it writes the new one, onto the new
    # one it refuses the name now taken; a temporary file left stays what it was.
    again = put(image)
    expected = 0 if held == old else 1
    if again.returncode != expected:
        fail(f"{what}: the next put: status {again.returncode}, expected {expected}: "
             f"{again.stderr.decode()}")
    if not is_new(bytes_of(image), name):
        fail(f"{what}: after the next put the image is not the new one")
    if sorted(set(os.listdir(folder)) - {name}) != others:
        fail(f"{what}: the next put changed the files beside the image")
    shutil.rmtree(folder)
print(f"ok: {kills} kills of put: the image old {seen['old']} times, new {seen['new']} times; "
      f"a temporary file left {seen['temporary left']} times")
KILLS
  ;;
races)
python3 - "$disk" "$work" <<'RACES'
import os, shutil, subprocess, sys

disk, work = sys.argv[1:]
runs, rounds = 4, 30
refusals = ("write protected or locked", "another run changed it meanwhile")

def fail(why):
    sys.exit(f"FAIL: {why}")

for run in range(runs):
    with open(os.path.join(work, f"run{run}.txt"), "w") as f:
        f.write(f'10 PRINT "RUN {run}"\n')
applied = refused = 0
for round in range(rounds):
    name = ("dos.dsk", "dos.2mg", "pro.po")[round % 3]
    folder = os.path.join(work, f"round{round}")
    os.mkdir(folder)
    image = os.path.join(folder, name)
    shutil.copy(os.path.join(work, "images", name), image)
    started = [subprocess.Popen([disk, "put", image, os.path.join(work, f"run{run}.txt"),
                                 "--as", f"RUN{run}"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
               for run in range(runs)]
    ended = [(run.wait(), run.stderr.read().decode()) for run in started]
    catalog = subprocess.run([disk, "catalog", image], capture_output=True, text=True)
    if catalog.returncode != 0 or catalog.stderr:
        fail(f"round {round} ({name}): the image no longer reads: {catalog.stderr}")
    for run, (status, err) in enumerate(ended):
        what = f"round {round} ({name}), run {run}"
        there = any(line.endswith(f" RUN{run}") for line in catalog.stdout.splitlines())
        if status == 0:
            applied += 1
            if not there:
                fail(f"{what}: said it put RUN{run}, which is not on the disk (a lost update)")
            listing = subprocess.run([disk, "list", image, f"RUN{run}", "--lf"],
                                     capture_output=True, text=True).stdout
            if listing != f' 10  PRINT "RUN {run}"\n':
                fail(f"{what}: RUN{run} lists as {listing!r}")
        else:
            refused += 1
            if status != 2 or not any(why in err for why in refusals) or there:
                fail(f"{what}: status {status}, on the disk: {there}: {err}")
    if all(status != 0 for status, _ in ended):
        fail(f"round {round} ({name}): every run was refused")
    if os.listdir(folder) != [name]:
        fail(f"round {round} ({name}): files left beside the image: {os.listdir(folder)}")
print(f"ok: {rounds} rounds of {runs} puts at once: {applied} applied, {refused} refused, "
      "none lost")
RACES
  ;;
*)
  echo "put_whole.sh: unknown check $check" >&2
  exit 2
  ;;
esac

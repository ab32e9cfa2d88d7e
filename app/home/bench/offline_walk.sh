#!/usr/bin/env bash
# A user's walk through the app with no host reachable, driven through try-app: home, photo picker (a sample
# photo), cut-out, editor, save, back home; again and again for MINUTES. Then the log is summed up: each
# message (its text without time stamp, and without the count of repeats a held-back failure adds) with how
# often it was written and the shortest time between two of its lines; those repeated within a minute are
# listed apart.
#
#   app/home/bench/offline_walk.sh [BUILD_DIR] [MINUTES] [PROGRAM]
#
# BUILD_DIR defaults to build, MINUTES to 10, PROGRAM to BUILD_DIR/app/Corvane. TRY_DIR (default
# $TMPDIR/offline-walk) holds the home, app.log, screenshots of the first round and summary.txt.
# The program and its display are started here as `try-app start` does, but on a free display of
# their own (try-app's is fixed, and the machine is shared); every later step is a try-app command.
# Needs try-app (TRY_APP, else on PATH) and what it needs.
set -euo pipefail
build=${1:-build}
minutes=${2:-10}
program=${3:-$build/app/Corvane}
# try-app is not part of the project: named by TRY_APP, else found on PATH.
try=${TRY_APP:-$(command -v try-app || true)}
[ -n "$try" ] && [ -x "$try" ] || { echo "offline_walk: try-app not found: put it on PATH or name it in TRY_APP" >&2; exit 2; }
export TRY_DIR=${TRY_DIR:-${TMPDIR:-/tmp}/offline-walk}
dir=$TRY_DIR
rm -rf "$dir" && mkdir -p "$dir"

display=
for n in $(seq 120 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "offline_walk: no free display" >&2; exit 1; }
echo "$display" > "$dir/display"
Xvfb "$display" -screen 0 1280x1000x24 >"$dir/xvfb.log" 2>&1 & echo $! > "$dir/xvfb.pid"
sleep 1
photos=$dir/photos
mkdir -p "$photos"
for f in $(dpkg -L python3-skimage 2>/dev/null | grep -E '/data/(astronaut|chelsea|coffee)\.png$') \
         $(dpkg -L python-matplotlib-data 2>/dev/null | grep -E '/grace_hopper\.jpg$'); do cp -n "$f" "$photos/"; done
DISPLAY=$display CORVANE_HOME="$dir/home" CORVANE_PHOTOS="$photos" "$program" >"$dir/app.log" 2>&1 &
echo $! > "$dir/app.pid"
cleanup() { "$try" stop >/dev/null 2>&1 || true; }
trap cleanup EXIT

t() { "$try" "$@" >/dev/null; }
settle() { "$try" wait "${1:-20}" >/dev/null || true; }
# Each screen of the first rounds, to see that the taps found their way.
snap() { [ "$round" -le "${SNAP_ROUNDS:-1}" ] && "$try" snap "$1-$round" >/dev/null || true; }
# Which screen is up, from a few pixels of a fresh screenshot (window points, 390 x 844).
look() { "$try" snap look >/dev/null 2>&1 || true; }
pixel() { convert "$dir/look.png" -crop "1x1+$1+$2" -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null || echo "0 0 0"; }
is_home() { read -r r g b < <(pixel 60 80); [ "$b" -gt 200 ] && [ "$r" -lt 150 ]; }        # the Create banner
is_picker() { read -r r g b < <(pixel 52 100); [ "$r" -ge 225 ] && [ "$r" -le 240 ] && [ "$r" -eq "$b" ]; }
is_editor() { read -r r g b < <(pixel 341 22); [ "$r" -gt 230 ] && [ "$g" -lt 110 ]; }    # SAVE, not dimmed
is_dimmed() { read -r r g b < <(pixel 195 830); [ "$r" -gt 120 ] && [ "$r" -lt 200 ]; } # under a prompt
# Waits up to $1 seconds for the test $2 to hold.
until_() { local end=$(( $(date +%s) + $1 )); shift
    while [ "$(date +%s)" -lt "$end" ]; do look; "$@" && return 0; sleep 1; done; return 1; }

sleep 4
settle
# The first launch's guide: its button, until the home screen is there.
for _ in 1 2 3 4 5 6; do look; is_home && break; t tap 195 765; sleep 2; done
start=$(date +%s)
round=0
# The picker's first photos, one per round (the first cell is the camera).
photos_at=("147 100" "243 100" "338 100" "52 196")
while [ $(( $(date +%s) - start )) -lt $(( minutes * 60 )) ]; do
    round=$((round + 1))
    until_ 30 is_home || echo "round $round: not on the home screen" >&2
    snap home
    t tap 195 110                                 # Create
    until_ 20 is_picker || echo "round $round: no picker" >&2
    settle 10; snap picker
    t tap ${photos_at[$(( (round - 1) % 4 ))]}    # a photo
    sleep 3; settle 90; snap cutout
    for _ in 1 2 3 4; do                          # done (a first tap may only close a help bubble)
        look; is_editor && break
        t tap 195 400; sleep 1; t tap 362 22; sleep 3; settle 20
    done
    snap editor
    t tap 341 22                                  # save
    sleep 2; look
    if is_dimmed; then                            # the first save offers the export sizes instead
        snap sizes; t tap 238 118; sleep 1.5; t tap 341 22
    fi
    until_ 90 eval '! is_editor' || echo "round $round: still in the editor" >&2
    settle 30; snap saved
    # The rating prompt comes a moment after the save page: "Not really", then "No, thanks".
    sleep 3
    for _ in 1 2 3; do
        look; is_dimmed || break
        t tap 128 449; sleep 2; look; is_dimmed && t tap 128 459; sleep 2
    done
    t tap 362 24                                  # home
    until_ 20 is_home || echo "round $round: did not get home" >&2
    # A while on the home screen, as a user looks around.
    sleep 15
done
echo "rounds: $round" > "$dir/summary.txt"
"$try" stop >/dev/null 2>&1 || true
trap - EXIT

# The summary: lines are "<date> <time> [LEVEL] <file>:<line> <function>: <message>".
python3 - "$dir/app.log" >>"$dir/summary.txt" <<'PY'
import re, sys, datetime, collections
pattern = re.compile(r'^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (\[\w+\] .*)$')
held = re.compile(r' \(\d+ more since its last line\)$')
times = collections.defaultdict(list)
for line in open(sys.argv[1], errors='replace'):
    m = pattern.match(line.rstrip('\n'))
    if not m:
        continue
    when = datetime.datetime.strptime(m.group(1), '%Y-%m-%d %H:%M:%S.%f').timestamp()
    times[held.sub('', m.group(2))].append(when)
rows = []
for message, at in times.items():
    gaps = [b - a for a, b in zip(at, at[1:])]
    rows.append((len(at), min(gaps) if gaps else None, message))
rows.sort(key=lambda r: -r[0])
def show(r):
    gap = '-' if r[1] is None else '%.1f s' % r[1]
    return '%5d  %9s  %s' % (r[0], gap, r[2][:200])
total = sum(r[0] for r in rows)
print('lines: %d, messages: %d' % (total, len(rows)))
for level in ('ERROR', 'INFO', 'DEBUG'):
    within = [r for r in rows if r[2].startswith('[%s]' % level) and r[1] is not None and r[1] < 60]
    print('%s messages repeated within a minute: %d' % (level, len(within)))
    for r in within:
        print(show(r))
print('all messages (count, shortest gap, message):')
for r in rows:
    print(show(r))
PY
cat "$dir/summary.txt"

#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program headless from there, with the
# source and build trees hidden (a tmpfs over each, in a user and mount namespace of its own), as a copy
# installed on a user's machine runs. Its first screen must be the build tree's, byte for byte, and nothing
# it maps may lie under either tree.
#   install_check.sh <cmake> <source dir> <build dir>
set -euo pipefail
cmake=$1
source_dir=$(realpath "$2")
build_dir=$(realpath "$3")

under_trees() { # whether path $1 lies in the source or the build tree
    case "$1/" in "$source_dir"/* | "$build_dir"/*) return 0 ;; esac
    return 1
}
fail() { echo "install check: $*" >&2; exit 1; }

if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "install check: skipped: this kernel gives no user and mount namespaces to hide the trees"
    exit 77
fi

# Scratch space outside both trees (the test's own TMPDIR may lie in the build tree).
scratch_parent=${TMPDIR:-/tmp}
under_trees "$(realpath -m "$scratch_parent")" && scratch_parent=/tmp
work=$(mktemp -d "$scratch_parent/corvane-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}

# The desktop entry, its program and its icon.
entry=$prefix/share/applications/corvane.desktop
[ -f "$entry" ] || fail "no desktop entry at share/applications/corvane.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
grep -qx "Exec=$prefix/bin/corvane" "$entry" || fail "the entry's Exec is not the installed program: $(grep '^Exec=' "$entry")"
[ -x "$prefix/bin/corvane" ] || fail "bin/corvane is not an installed program"
[ -f "$prefix/share/icons/hicolor/scalable/apps/corvane.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/corvane.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

# No installed program or library looks for libraries in either tree.
elves=()
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] && elves+=("$file")
done < <(find "$prefix" -type f -print0)
for file in "${elves[@]}"; do
    while read -r path; do
        IFS=: read -ra entries <<<"$path"
        for each in "${entries[@]}"; do
            under_trees "$each" && fail "$file searches $each for its libraries"
        done
    done < <(readelf -d "$file" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')
done

# The build tree's first screen, then the installed copy's with the trees hidden. Each run has a home and
# a photo folder of its own, both empty, outside the trees.
run_env=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 CORVANE_PHOTOS="$work/photos" XDG_RUNTIME_DIR="$work/runtime")
for sanitizer_options in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    [ -n "${!sanitizer_options:-}" ] && run_env+=("$sanitizer_options=${!sanitizer_options}")
done
mkdir -p "$work/photos" "$work/runtime" "$work/build-home" "$work/installed-home"
chmod 700 "$work/runtime"
(cd / && "${run_env[@]}" HOME="$work/build-home" CORVANE_HOME="$work/build-home/corvane" \
    "$build_dir/app/Corvane" --headless --screenshot "$work/build.png") >"$work/build-run.log" 2>&1 || {
    cat "$work/build-run.log" >&2
    fail "the build tree's program did not take its screenshot"
}

hide=""
# The build tree first: it may lie inside the source tree, which then covers it.
for tree in "$build_dir" "$source_dir"; do
    hide+="mount -t tmpfs -o size=1m corvane-hidden '$tree' && "
done
# With the trees hidden, the loader resolves every installed program's and library's libraries (the worker's
# too, which the first screen need not start), then lists every library the program loads (LD_DEBUG=libs),
# dlopen'd ones too.
unshare --user --map-root-user --mount bash -c "${hide} cd / && for elf in \"\$@\"; do echo \"== \$elf\"; /lib64/ld-linux-x86-64.so.2 --list \"\$elf\" || echo 'not found: the loader failed'; done" \
    resolve "${elves[@]}" >"$work/resolved" 2>&1
if grep -q "not found" "$work/resolved"; then
    cat "$work/resolved" >&2
    fail "with the trees hidden, an installed file's libraries do not all resolve"
fi
unshare --user --map-root-user --mount bash -c "${hide} cd / && exec \"\$@\"" hide \
    "${run_env[@]}" HOME="$work/installed-home" CORVANE_HOME="$work/installed-home/corvane" \
    LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loaded" \
    "$prefix/bin/corvane" --headless --screenshot "$work/installed.png" >"$work/installed-run.log" 2>&1 || {
    cat "$work/installed-run.log" >&2
    fail "the installed program did not take its screenshot with the trees hidden"
}

loaded=$(cat "$work"/loaded.* 2>/dev/null | sed -n 's/.*calling init: \(.*\)$/\1/p' | sort -u)
[ -n "$loaded" ] || fail "the loader listed no library"
grep -q "^$prefix/" <<<"$loaded" || fail "no library came from the prefix: $loaded"
while IFS= read -r library; do
    under_trees "$library" && fail "the installed program loaded $library"
done <<<"$loaded"
grep -q "corvane-worker" "$work/resolved" || fail "the worker is not installed"
# Each kind's module that the build made sits beside the installed worker, which loads it from there.
for module in "$build_dir"/platform/sandbox/corvane-worker-*.so; do
    [ -e "$module" ] || continue
    [ -f "$prefix/lib/corvane/$(basename "$module")" ] || fail "the worker's module $(basename "$module") is not installed"
done
while read -r _ resolved _; do
    under_trees "$resolved" && fail "an installed file resolves a library from $resolved"
done < <(grep '=>' "$work/resolved" | awk '{ print $1, $3 }')

cmp -s "$work/build.png" "$work/installed.png" || fail "the installed program's first screen differs from the build tree's"
echo "install check: installed under a temporary prefix; its first screen matches the build tree's with both trees hidden"

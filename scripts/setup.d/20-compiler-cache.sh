#!/usr/bin/env bash
# The compiler cache holds the plain, ASan+UBSan and ThreadSanitizer trees at once (about 9 GB together
# with their debug line tables), so that a fresh clone's three passes compile from it. ccache's default
# 5 GB would evict one tree while the next builds.
set -euo pipefail
command -v ccache >/dev/null 2>&1 || exit 0
wanted_gib=20
current="$(ccache --get-config max_size)"
# max_size reads like "5.0G" (or a plain number of bytes, 0 meaning unlimited).
current_gib="$(awk -v size="$current" 'BEGIN {
    unit = substr(size, length(size)); value = size + 0
    if (unit == "T") value *= 1024; else if (unit == "M") value /= 1024; else if (unit == "K") value /= 1048576
    else if (unit ~ /[0-9]/) value /= 1073741824
    print (value == 0 && size + 0 == 0) ? 1e9 : value }')"
if awk -v have="$current_gib" -v want="$wanted_gib" 'BEGIN { exit !(have < want) }'; then
    ccache --max-size "${wanted_gib}G" >/dev/null
    echo "setup: compiler cache size set to ${wanted_gib} GiB"
fi

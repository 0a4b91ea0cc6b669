#!/bin/sh
# Checks that the shared library exports exactly the functions that the
# public headers declare: every Tavrin_* function and the public platform
# functions, and nothing else.
set -eu
library="$1"
include_dir="$2"
exported=$(mktemp)
declared=$(mktemp)
trap 'rm -f "$exported" "$declared"' EXIT

nm -D --defined-only "$library" | awk '$2 ~ /^[TtWw]$/ {print $3}' | sort -u >"$exported"
# Declarations read "TAVRIN_API <type> <name>(" and may wrap after the type.
grep -hv "^#define" "$include_dir"/*.h | tr '\n' ' ' | grep -o 'TAVRIN_API[^;(]*(' |
    sed 's/($//; s/.*[ *]//' | sort -u >"$declared"

status=0
if ! diff -u "$declared" "$exported" >/dev/null; then
    echo "declared but not exported:"
    comm -23 "$declared" "$exported"
    echo "exported but not declared:"
    comm -13 "$declared" "$exported"
    status=1
fi
echo "$(wc -l <"$exported") functions exported, $(grep -c '^Tavrin_' "$exported") of them Tavrin_*"
exit $status

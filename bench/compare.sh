#!/usr/bin/env bash
# Compares Nibbler's speed with standard tools on the same data and prints one
# line per comparison:
#
#   search exact: nibbler N MB/s, grep -F N MB/s, ratio R
#
# The build folder is $NIBBLER_BUILD (default: build/ of the checkout); it is
# configured and nibbler_bench built there if needed. Each side runs
# $NIBBLER_COMPARE_RUNS times (default 3) and its best run counts. Data files go
# to $TMPDIR (default /tmp) and are kept for the next run.
#
# To add a comparison, write a function compare_<name> that measures both sides
# and calls report, and add its name to COMPARISONS at the end.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${NIBBLER_BUILD:-$ROOT/build}
RUNS=${NIBBLER_COMPARE_RUNS:-3}
DATA_DIR=${TMPDIR:-/tmp}
BENCH=$BUILD/bench/nibbler_bench

log() { echo "compare.sh: $*" >&2; }

ensure_build() {
    if [[ ! -f $BUILD/build.ninja ]]; then
        log "configuring $BUILD"
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    fi
    cmake --build "$BUILD" --target nibbler_bench >&2
}

# Best throughput in MB/s (10^6 bytes per second) of a nibbler_bench benchmark
# over $RUNS repetitions.
bench_mb_s() {
    local name=$1 json best
    json=$("$BENCH" --benchmark_filter="^${name}(/|$)" --benchmark_repetitions="$RUNS" \
        --benchmark_format=json 2>/dev/null)
    # The repetitions and their aggregates; the best repetition is the largest.
    best=$(grep -o '"bytes_per_second": [-0-9.e+]*' <<<"$json" |
        awk '{ v = $2 + 0; if (v > best) best = v } END { printf "%.0f", best / 1e6 }')
    if [[ $best == 0 ]]; then
        log "$name gave no throughput:"
        echo "$json" >&2
    fi
    echo "$best"
}

# Best throughput in MB/s of a command reading a file of the given size, over
# $RUNS runs. The command's exit status is ignored (grep -c gives 1 for no match).
command_mb_s() {
    local bytes=$1
    shift
    local best_ns=0 start end elapsed
    for ((run = 0; run < RUNS; ++run)); do
        start=$(date +%s%N)
        "$@" >/dev/null || true
        end=$(date +%s%N)
        elapsed=$((end - start))
        if ((best_ns == 0 || elapsed < best_ns)); then
            best_ns=$elapsed
        fi
    done
    awk -v b="$bytes" -v ns="$best_ns" 'BEGIN { printf "%.0f", b / (ns / 1e9) / 1e6 }'
}

# report LABEL OURS OTHER_NAME OTHER: one result line.
report() {
    local label=$1 ours=$2 other_name=$3 other=$4
    local ratio
    ratio=$(awk -v a="$ours" -v b="$other" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    echo "$label: nibbler $ours MB/s, $other_name $other MB/s, ratio $ratio"
}

file_size() { stat -L -c %s "$1" 2>/dev/null || echo 0; }

# ---- search ----------------------------------------------------------------
# 1 GiB of random letters, blanks and line ends without "q" or "Q": the search
# texts below begin with that letter, so nothing is found and the whole file is
# scanned. nibbler_bench makes the same kind of file itself when run alone.
SEARCH_DATA=$DATA_DIR/nibbler-bench-search-1g.txt
SEARCH_BYTES=$((1 << 30))

make_search_data() {
    if [[ $(file_size "$SEARCH_DATA") -ne $SEARCH_BYTES ]]; then
        log "making $SEARCH_DATA"
        local chunk
        chunk=$(mktemp "$DATA_DIR/nibbler-chunk.XXXXXX")
        # The last head ends the pipe early: the others' SIGPIPE is expected.
        { head -c 8000000 /dev/urandom | LC_ALL=C tr -dc 'a-pr-zA-PR-Z ' | fold -w 79 |
            head -c 1048576 >"$chunk"; } || true
        if [[ $(file_size "$chunk") -ne 1048576 ]]; then
            rm -f "$chunk"
            log "cannot make the data file"
            exit 1
        fi
        for ((i = 0; i < 1024; ++i)); do cat "$chunk"; done >"$SEARCH_DATA.tmp"
        rm -f "$chunk"
        mv "$SEARCH_DATA.tmp" "$SEARCH_DATA"
    fi
    export NIBBLER_SEARCH_BENCH_FILE=$SEARCH_DATA
    cat "$SEARCH_DATA" >/dev/null # into the page cache
}

# grep runs in the C locale, which folds the same letters as Nibbler (A-Z) and
# is grep's fastest mode.
compare_search_exact() {
    local ours other
    ours=$(bench_mb_s BM_SearchExact)
    other=$(command_mb_s "$SEARCH_BYTES" env LC_ALL=C grep -c -F quixotic "$SEARCH_DATA")
    report "search exact" "$ours" "grep -F" "$other"
}

compare_search_ignore_case() {
    local ours other
    ours=$(bench_mb_s BM_SearchIgnoreCase)
    other=$(command_mb_s "$SEARCH_BYTES" env LC_ALL=C grep -c -i -F QuiXotic "$SEARCH_DATA")
    report "search ignore-case" "$ours" "grep -i -F" "$other"
}

# ---- main ------------------------------------------------------------------
SETUPS=(ensure_build make_search_data)
COMPARISONS=(compare_search_exact compare_search_ignore_case)

for step in "${SETUPS[@]}"; do "$step"; done
for comparison in "${COMPARISONS[@]}"; do "$comparison"; done

# ---- print -----------------------------------------------------------------
# The print job (through the renderer, 16 bytes a line, to a sink that discards
# its text) against xxd and hexdump -C on the same 64 MiB: random lines, half
# of them repeats (runs of 64 equal lines). nibbler_bench makes the file itself
# ($TMPDIR/nibbler-bench-print-64m.bin) and is pointed at it here.
PRINT_DATA=$DATA_DIR/nibbler-bench-print-64m.bin
PRINT_BYTES=$((64 << 20))
PRINT_OURS=""

make_print_data() {
    if [[ $(file_size "$PRINT_DATA") -ne $PRINT_BYTES ]]; then
        log "making $PRINT_DATA"
        TMPDIR=$DATA_DIR "$BENCH" --benchmark_filter='^BM_PrintRange' --benchmark_min_time=0 \
            >/dev/null 2>&1 || true
    fi
    [[ $(file_size "$PRINT_DATA") -eq $PRINT_BYTES ]] || {
        log "no $PRINT_DATA"
        return 1
    }
    export NIBBLER_BENCH_PRINT_FILE=$PRINT_DATA
    cat "$PRINT_DATA" >/dev/null # into the page cache
    PRINT_OURS=$(bench_mb_s BM_PrintRange)
}

compare_print_xxd() {
    report "print" "$PRINT_OURS" "xxd" "$(command_mb_s "$PRINT_BYTES" xxd "$PRINT_DATA")"
}

compare_print_hexdump() {
    report "print" "$PRINT_OURS" "hexdump -C" \
        "$(command_mb_s "$PRINT_BYTES" hexdump -C "$PRINT_DATA")"
}

make_print_data
compare_print_xxd
compare_print_hexdump

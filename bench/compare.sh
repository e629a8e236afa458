#!/usr/bin/env bash
# Compares Nibbler's search, print and file map with standard tools on the
# same data and prints one line per case:
#
#   search <case>: nibbler N MB/s; grep N MB/s, vs grep R; rg N MB/s, vs rg R; rg default N MB/s, vs rg default R
#   count <case>: nibbler N MB/s; rg N MB/s, vs rg R; rg default N MB/s, vs rg default R
#   findall <case>: nibbler N MB/s; rg -b -o N MB/s, vs rg -b -o R
#   masked <case>: nibbler N MB/s; rg N MB/s, vs rg R
#   print <case>: nibbler N MB/s; xxd N MB/s, vs xxd R; hexdump -C N MB/s, vs hexdump R
#   map <case>: nibbler N MB/s; binwalk -E N MB/s, vs binwalk R
#
# and, for the sparse files, the time of Nibbler's job alone:
#
#   search 1 TiB sparse file, text not there: N s
#
# MB/s are 10^6 bytes of the input file per second, over a side's median
# time; R is Nibbler's speed against the other tool's: the other's time
# divided by Nibbler's in each pair of runs, and the median of those ratios.
# "rg" is rg -j1 --no-mmap (one thread, reading as grep and Nibbler read);
# "rg default" is rg as a user runs it, with its threads and mmap.
#
# How it measures, so that both sides are timed alike:
# - Every side is a whole process, timed from start to exit: Nibbler through
#   build/bench/nibbler_search_cli and nibbler_print_cli, which run the real
#   search engine and print job over the file.
# - The sides of a case run in turn, A B C A B C ..., $NIBBLER_COMPARE_PAIRS
#   times (default 7); each side's median time counts for its speed, and the
#   ratios are taken within each round, so that a change in the machine's
#   load between rounds touches both sides of a ratio alike.
# - Each data file is read once before its case is timed, so it is in the page
#   cache for every side.
# - Every search scans the whole file: each search text is absent from its data
#   (the shared libraries may hold DE AD BE EF: then every side counts all its
#   occurrences). Nibbler searches from the first byte and repeats Find next
#   until no hit is left (nibbler_search_cli --find, on every core past each
#   search's first MiB); grep and rg count with -c, writing to a file (grep
#   stops at the first hit when its output is /dev/null). The count cases
#   have many hits: every side counts all occurrences (Nibbler as Search >
#   Count does, on every core; rg with --count-matches); their texts cannot
#   overlap themselves, so rg's count of matches that do not overlap is the
#   count of all of them, and the script fails when the counts differ.
# - Find all (findall lines): Nibbler's list of the hits' offsets as Search >
#   Find all makes it (nibbler_search_cli --all: the first 1,000,000 offsets
#   kept in file order, the rest counted), against rg -b -o (every match's
#   offset, as a user lists them) piped to wc -l, for the texts of the count
#   cases; the script fails when rg's lines are not Nibbler's count.
# - Masks (masked lines): Nibbler's count of a hex text with free digits in
#   the shared libraries against rg --count-matches (as a user runs it) with
#   the byte regex that says the same ((?s-u)[\x40-\x4F]\x89\xE5 for 4? 89
#   E5). A masked text may overlap itself (E8 and four free bytes), which rg
#   does not count: both counts are logged. All search the file
#   as bytes: LC_ALL=C, and -a, without which grep takes NUL bytes for line ends
#   and rg stops at a NUL byte after a hit. rg cannot take bytes that are no
#   UTF-8 as a fixed string, so for the byte texts it gets the same bytes as
#   \xHH escapes with --no-unicode, a pattern of literals only.
# - The map: Nibbler's exact file map on every core (every byte read and
#   classed, as the strip beside the scroll bar gets it) through
#   build/bench/nibbler_map_cli, against Debian's binwalk -E -N (its entropy
#   of the file's blocks, without the plot), both writing to /dev/null.
# - The print in process: the print job to a sink that discards its text,
#   against xxd and hexdump -C writing to /dev/null. End to end: the print
#   dialog in a QApplication with the real printer sink writing a PDF file,
#   against xxd writing its text; both write into the data folder, and the file
#   is deleted after each run, outside the timing. The dialog runs on the Qt
#   platform QT_QPA_PLATFORM names, offscreen when it is not set (set it to
#   xcb, with DISPLAY, to print on an X server).
#
# Holes: the print job over a 10 GiB sparse file that holds 8 KiB of data
# (4 KiB at its start, 4 KiB in its middle), as a whole process; the job time
# in seconds, the median of the runs:
#
#   print whole file, 10 GiB sparse file with 8 KiB of data: N s
#
# and, with the map's cases, the map sampled at once (the exact pass stopped
# then) of the 1 TiB sparse file of the search:
#
#   map 1 TiB sparse file, sampled: N s
#
# NIBBLER_COMPARE_ONLY=print (or search, count, findall, masked, map) runs only
# those cases.
#
# Sizes (MiB, environment): NIBBLER_COMPARE_MIB (default 1024) for the search
# files and the count cases, and a sixteenth of it for the 64 MiB cases;
# NIBBLER_COMPARE_PRINT_MIB (default 64) for the print in process and
# NIBBLER_COMPARE_E2E_MIB (default 256) end to end, NIBBLER_COMPARE_MAP_MIB
# (default 256) for the map (binwalk -E reads about 25 MB/s). The print in process is smaller than the search's so that
# the script ends within about ten minutes: hexdump -C prints about 7 MB/s, and
# all of them stream, so their speed does not depend on the size. The labels
# name the sizes used.
#
# The build folder is $NIBBLER_BUILD (default: build/ of the checkout); the two
# commands are built there if needed. Data files go to $TMPDIR/nibbler-compare
# (default /tmp) and are kept for the next run. Needs grep, rg (Debian package
# ripgrep), xxd and hexdump (bsdextrautils), and binwalk for the map.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${NIBBLER_BUILD:-$ROOT/build}
PAIRS=${NIBBLER_COMPARE_PAIRS:-7}
BIG_MIB=${NIBBLER_COMPARE_MIB:-1024}
SMALL_MIB=$(((BIG_MIB + 15) / 16))
PRINT_MIB=${NIBBLER_COMPARE_PRINT_MIB:-64}
E2E_MIB=${NIBBLER_COMPARE_E2E_MIB:-256}
MAP_MIB=${NIBBLER_COMPARE_MAP_MIB:-256}
ONLY=${NIBBLER_COMPARE_ONLY:-}
((PRINT_MIB <= BIG_MIB)) || PRINT_MIB=$BIG_MIB
((E2E_MIB <= BIG_MIB)) || E2E_MIB=$BIG_MIB
((MAP_MIB <= BIG_MIB)) || MAP_MIB=$BIG_MIB
DATA_DIR=${TMPDIR:-/tmp}/nibbler-compare
SEARCH_CLI=$BUILD/bench/nibbler_search_cli
PRINT_CLI=$BUILD/bench/nibbler_print_cli
MAP_CLI=$BUILD/bench/nibbler_map_cli
ERRORS=$DATA_DIR/errors.log
export LC_ALL=C

log() { echo "compare.sh: $*" >&2; }
die() {
    log "$*"
    exit 1
}

ensure_tools() {
    local tool
    local -a tools=(grep rg xxd hexdump)
    [[ -n $ONLY && $ONLY != map ]] || tools+=(binwalk)
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null || die "$tool is missing (./dev test installs it)"
    done
}

ensure_build() {
    if [[ ! -f $BUILD/build.ninja ]]; then
        log "configuring $BUILD"
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    fi
    cmake --build "$BUILD" --target nibbler_search_cli nibbler_print_cli nibbler_map_cli >&2
}

# ---- data ------------------------------------------------------------------
file_size() { stat -L -c %s "$1" 2>/dev/null || echo 0; }
mib_label() { (($1 % 1024 == 0)) && echo "$(($1 / 1024)) GiB" || echo "$1 MiB"; }

# make_file PATH MIB PRODUCER...: PATH holds the first MIB MiB of what the
# producer writes, made only when PATH does not have that size yet.
make_file() {
    local path=$1 bytes=$(($2 << 20))
    shift 2
    [[ $(file_size "$path") -eq $bytes ]] && return 0
    log "making $path"
    # head ends the pipe early: the producer's SIGPIPE is expected.
    { "$@" | head -c "$bytes" >"$path.tmp"; } || true
    [[ $(file_size "$path.tmp") -eq $bytes ]] || die "cannot make $path"
    mv "$path.tmp" "$path"
}

# repeat_file FILE: FILE's bytes over and over.
repeat_file() {
    local chunk
    chunk=$(mktemp "$DATA_DIR/chunk.XXXXXX")
    # A chunk of at least 1 MiB, so that the loop below runs few commands.
    while (($(file_size "$chunk") < (1 << 20))); do cat "$1" >>"$chunk"; done
    while cat "$chunk"; do :; done
    rm -f "$chunk"
}

shared_libraries() {
    find "/usr/lib/$(uname -m)-linux-gnu" -maxdepth 1 -type f -name '*.so*' -print0 |
        sort -z | xargs -0 cat
}

repeat_shared_libraries() {
    local all=$DATA_DIR/libraries.tmp
    shared_libraries >"$all"
    repeat_file "$all"
    rm -f "$all"
}

fill_byte() { tr '\0' "$1" </dev/zero; }

# 64 KiB of random letters: a text that a file of random bytes does not hold.
long_text() { tr -dc 'A-Za-z' </dev/urandom; }

RANDOM_DATA=$DATA_DIR/random-${BIG_MIB}m.bin
ENGLISH_DATA=$DATA_DIR/english-${BIG_MIB}m.txt
LIBRARY_DATA=$DATA_DIR/libraries-${BIG_MIB}m.bin
FF_DATA=$DATA_DIR/ff-${SMALL_MIB}m.bin
Z_DATA=$DATA_DIR/z-${SMALL_MIB}m.txt
PRINT_DATA=$DATA_DIR/random-${PRINT_MIB}m.bin
E2E_DATA=$DATA_DIR/random-${E2E_MIB}m.bin
MAP_RANDOM_DATA=$DATA_DIR/random-${MAP_MIB}m.bin
MAP_ENGLISH_DATA=$DATA_DIR/english-${MAP_MIB}m.txt
MAP_LIBRARY_DATA=$DATA_DIR/libraries-${MAP_MIB}m.bin
SPARSE_DATA=$DATA_DIR/sparse-10g-8k.bin
LONG_TEXT=$DATA_DIR/text-64k.txt
DEADBEEF=$DATA_DIR/deadbeef.bin
FF300=$DATA_DIR/ff300-00.bin
SPARSE_SEARCH_DATA=$DATA_DIR/sparse-1t.bin

# The data of the cases that run: the search's and the count's when they run,
# the print's when it runs, and the sparse files of the hole cases, which
# always run.
make_data() {
    mkdir -p "$DATA_DIR"
    if [[ -z $ONLY || $ONLY == search || $ONLY == count || $ONLY == findall || $ONLY == masked ]]; then
        make_file "$ENGLISH_DATA" "$BIG_MIB" repeat_file /usr/share/common-licenses/GPL-3
        make_file "$LIBRARY_DATA" "$BIG_MIB" repeat_shared_libraries
    fi
    if [[ -z $ONLY || $ONLY == search ]]; then
        make_file "$RANDOM_DATA" "$BIG_MIB" cat /dev/urandom
        make_file "$FF_DATA" "$SMALL_MIB" fill_byte '\377'
        make_file "$Z_DATA" "$SMALL_MIB" fill_byte z
        if [[ $(file_size "$LONG_TEXT") -ne 65536 ]]; then
            { long_text | head -c 65536 >"$LONG_TEXT"; } || true
        fi
        printf '\xde\xad\xbe\xef' >"$DEADBEEF"
        { head -c 300 /dev/zero | tr '\0' '\377' && printf '\0'; } >"$FF300"
    fi
    if [[ -z $ONLY || $ONLY == print ]]; then
        # Random bytes of their own (RANDOM_DATA itself when the sizes agree).
        make_file "$PRINT_DATA" "$PRINT_MIB" cat /dev/urandom
        make_file "$E2E_DATA" "$E2E_MIB" cat /dev/urandom
    fi
    if [[ -z $ONLY || $ONLY == map ]]; then
        # The files of the search where the sizes agree.
        make_file "$MAP_RANDOM_DATA" "$MAP_MIB" cat /dev/urandom
        make_file "$MAP_ENGLISH_DATA" "$MAP_MIB" repeat_file /usr/share/common-licenses/GPL-3
        make_file "$MAP_LIBRARY_DATA" "$MAP_MIB" repeat_shared_libraries
    fi
    # 4 KiB at the start and 4 KiB in the middle.
    make_sparse "$SPARSE_DATA" $((10 << 30)) 4096 0 $((5 << 30))
    # 2 KiB at the start, past 4 GiB, in the middle and at the end.
    make_sparse "$SPARSE_SEARCH_DATA" $((1 << 40)) 2048 0 $(((4 << 30) + 12345)) $((1 << 39)) \
        $(((1 << 40) - 2048))
}

# make_sparse PATH BYTES CHUNK AT...: a file of BYTES that is holes but for
# CHUNK random bytes at each offset AT.
make_sparse() {
    local path=$1 bytes=$2 chunk=$3 at
    shift 3
    [[ $(file_size "$path") -eq $bytes ]] && return 0
    log "making $path"
    rm -f "$path"
    truncate -s "$bytes" "$path"
    for at in "$@"; do
        head -c "$chunk" /dev/urandom |
            dd of="$path" bs=1 seek="$at" conv=notrunc status=none
    done
    [[ $(file_size "$path") -eq $bytes ]] || die "cannot make $path"
}

# The bytes of a file as \xHH escapes, for rg.
hex_escapes() { od -An -v -tx1 "$1" | tr -d ' \n' | sed 's/../\\x&/g'; }
# The same as hexadecimal digits, for Nibbler's hex search.
hex_digits() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# ---- timing ----------------------------------------------------------------
# elapsed OUT CMD...: runs the command with its output to OUT and prints the
# seconds it took. Exit status 1 is "no match" for grep and rg; more fails.
elapsed() {
    local out=$1
    shift
    local start=$EPOCHREALTIME rc=0
    "$@" >"$out" 2>>"$ERRORS" || rc=$?
    local end=$EPOCHREALTIME
    if ((rc > 1)); then
        log "failed ($rc): $*"
        tail -n 5 "$ERRORS" >&2
        exit 1
    fi
    awk -v a="${start/,/.}" -v b="${end/,/.}" 'BEGIN { printf "%.6f", b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
mb_s() { awk -v b="$1" -v s="$2" 'BEGIN { v = b / s / 1e6; printf (v >= 10 ? "%.0f" : "%.2f"), v }'; }

# run_case [--clean PATH] FILE SIDE...: each SIDE names an array holding a
# command (and, at index 0, where its output goes: a file name or /dev/null).
# Runs the sides in turn PAIRS times and sets SPEEDS to each side's MB/s over
# FILE's size (its median time), RATIOS to Nibbler's (the first side's) speed
# against each side's (the median over the rounds of that side's time divided
# by Nibbler's in the same round; RATIOS[0] is unused), and OUTPUTS to what
# each printed on its first run. PATH, a file a side writes, is deleted after
# each run, outside the timing.
run_case() {
    local clean=
    if [[ $1 == --clean ]]; then
        clean=$2
        shift 2
    fi
    local data=$1
    shift
    local bytes side i pair
    bytes=$(file_size "$data")
    cat "$data" >/dev/null # into the page cache
    # times[i * PAIRS + pair]: side i's seconds in that round.
    local -a times=()
    OUTPUTS=()
    for ((pair = 0; pair < PAIRS; ++pair)); do
        i=0
        for side in "$@"; do
            local -n command=$side
            local out=${command[0]}
            [[ $out == /dev/null ]] || out=$DATA_DIR/$out
            times[i * PAIRS + pair]=$(elapsed "$out" "${command[@]:1}")
            if ((pair == 0)) && [[ $out != /dev/null ]]; then
                OUTPUTS[i]=$(head -c 100 "$out" | tr -d '\n')
            fi
            [[ $out == /dev/null ]] || rm -f "$out"
            [[ -z $clean ]] || rm -f "$clean"
            unset -n command
            i=$((i + 1))
        done
    done
    SPEEDS=()
    RATIOS=()
    local -a ratios
    for ((i = 0; i < $#; ++i)); do
        SPEEDS[i]=$(mb_s "$bytes" "$(median "${times[@]:i * PAIRS:PAIRS}")")
        ratios=()
        for ((pair = 0; pair < PAIRS; ++pair)); do
            ratios+=("$(awk -v a="${times[pair]}" -v b="${times[i * PAIRS + pair]}" \
                'BEGIN { printf "%.6f", (a > 0 ? b / a : 0) }')")
        done
        RATIOS[i]=$(median "${ratios[@]}" | awk '{ printf "%.2f", $1 }')
    done
}

# The two ways rg runs: on one thread reading as grep does, and as a user
# runs it (threads and mmap where rg finds them worth it).
RG_ONE=(rg -j1 --no-mmap -a -c)
RG_DEFAULT=(rg -a -c)

# search_case LABEL FILE: compares the commands in NIBBLER, GREP and RG.
# shellcheck disable=SC2034 # the sides' arrays are passed to run_case by name
search_case() {
    local label=$1 data=$2
    local -a nib=(count.nibbler "$SEARCH_CLI" --find "${NIBBLER[@]}" "$data")
    local -a grp=(count.grep grep -a -c "${GREP[@]}" "$data")
    local -a rgp=(count.rg "${RG_ONE[@]}" "${RG[@]}" "$data")
    local -a rgd=(count.rgd "${RG_DEFAULT[@]}" "${RG[@]}" "$data")
    run_case "$data" nib grp rgp rgd
    # rg -c prints nothing when nothing is found.
    log "$label: occurrences: nibbler ${OUTPUTS[0]}, lines: grep ${OUTPUTS[1]}," \
        "rg ${OUTPUTS[2]:-0}, rg default ${OUTPUTS[3]:-0}"
    echo "search $label: nibbler ${SPEEDS[0]} MB/s;" \
        "grep ${SPEEDS[1]} MB/s, vs grep ${RATIOS[1]};" \
        "rg ${SPEEDS[2]} MB/s, vs rg ${RATIOS[2]};" \
        "rg default ${SPEEDS[3]} MB/s, vs rg default ${RATIOS[3]}"
}

search_cases() {
    local big small
    big=$(mib_label "$BIG_MIB")
    small=$(mib_label "$SMALL_MIB")
    NIBBLER=(-e Nibbler) GREP=(-F -e Nibbler) RG=(-F -e Nibbler)
    search_case "exact, $big random bytes, \"Nibbler\"" "$RANDOM_DATA"
    NIBBLER=(-i -e Nibbler) GREP=(-i -F -e Nibbler) RG=(-i -F -e Nibbler)
    search_case "ignore-case, $big random bytes, \"Nibbler\"" "$RANDOM_DATA"
    NIBBLER=(-e "the quick") GREP=(-F -e "the quick") RG=(-F -e "the quick")
    search_case "exact, $big English text, \"the quick\"" "$ENGLISH_DATA"
    NIBBLER=(-i -e "the quick") GREP=(-i -F -e "the quick") RG=(-i -F -e "the quick")
    search_case "ignore-case, $big English text, \"the quick\"" "$ENGLISH_DATA"
    NIBBLER=(-x -e "$(hex_digits "$DEADBEEF")") GREP=(-F -f "$DEADBEEF")
    RG=(--no-unicode -e "$(hex_escapes "$DEADBEEF")")
    search_case "exact, $big shared libraries, DE AD BE EF" "$LIBRARY_DATA"
    NIBBLER=(-x -e "$(hex_digits "$FF300")") GREP=(-F -f "$FF300")
    RG=(--no-unicode -e "$(hex_escapes "$FF300")")
    search_case "exact, $small of FF, FF x300 00" "$FF_DATA"
    local ze
    ze="$(printf 'z%.0s' {1..300})e"
    NIBBLER=(-i -e "$ze") GREP=(-i -F -e "$ze") RG=(-i -F -e "$ze")
    search_case "ignore-case, $small of \"z\", \"z\" x300 \"e\"" "$Z_DATA"
    NIBBLER=(-f "$LONG_TEXT") GREP=(-F -f "$LONG_TEXT") RG=(-F -f "$LONG_TEXT")
    search_case "exact, $big random bytes, a 64 KiB text not in the file" "$RANDOM_DATA"
}

# ---- count -----------------------------------------------------------------
COUNTS_DIFFER=0

# count_case LABEL FILE: counts the occurrences of the text in NIBBLER and RG
# (whose matches cannot overlap) on every side and compares the counts.
# shellcheck disable=SC2034 # the sides' arrays are passed to run_case by name
count_case() {
    local label=$1 data=$2
    local -a nib=(count.nibbler "$SEARCH_CLI" "${NIBBLER[@]}" "$data")
    local -a rgp=(count.rg "${RG_ONE[@]}" --count-matches "${RG[@]}" "$data")
    local -a rgd=(count.rgd "${RG_DEFAULT[@]}" --count-matches "${RG[@]}" "$data")
    run_case "$data" nib rgp rgd
    # rg -c prints nothing when nothing is found.
    local counts="nibbler ${OUTPUTS[0]}, rg ${OUTPUTS[1]:-0}, rg default ${OUTPUTS[2]:-0}"
    log "$label: occurrences: $counts"
    local other
    for other in "${OUTPUTS[1]:-0}" "${OUTPUTS[2]:-0}"; do
        [[ $other == "${OUTPUTS[0]}" ]] && continue
        log "$label: the counts differ: $counts"
        COUNTS_DIFFER=1
        break
    done
    echo "count $label: nibbler ${SPEEDS[0]} MB/s;" \
        "rg ${SPEEDS[1]} MB/s, vs rg ${RATIOS[1]};" \
        "rg default ${SPEEDS[2]} MB/s, vs rg default ${RATIOS[2]}"
}

# the_count_cases RUN: RUN LABEL FILE for each count case, NIBBLER and RG set:
# the cases that count_case counts and findall_case lists.
the_count_cases() {
    local run=$1 big
    big=$(mib_label "$BIG_MIB")
    NIBBLER=(-x -e 4889E5) RG=(--no-unicode -e '\x48\x89\xE5')
    "$run" "exact, $big shared libraries, 48 89 E5" "$LIBRARY_DATA"
    NIBBLER=(-x -e 0F1F440000) RG=(--no-unicode -e '\x0F\x1F\x44\x00\x00')
    "$run" "exact, $big shared libraries, 0F 1F 44 00 00" "$LIBRARY_DATA"
    NIBBLER=(-x -e 00) RG=(--no-unicode -e '\x00')
    "$run" "exact, $big shared libraries, 00" "$LIBRARY_DATA"
    NIBBLER=(-i -e the) RG=(-i -F -e the)
    "$run" "ignore-case, $big English text, \"the\"" "$ENGLISH_DATA"
    NIBBLER=(-e Permission) RG=(-F -e Permission)
    "$run" "exact, $big English text, \"Permission\"" "$ENGLISH_DATA"
}

count_cases() { the_count_cases count_case; }

# ---- find all --------------------------------------------------------------
# findall_case LABEL FILE: Nibbler's list of the hits of NIBBLER against rg -b
# -o's of RG, counted by wc -l.
# shellcheck disable=SC2034 # the sides' arrays are passed to run_case by name
findall_case() {
    local label=$1 data=$2
    local -a nib=(count.nibbler "$SEARCH_CLI" --all "${NIBBLER[@]}" "$data")
    # shellcheck disable=SC2016 # the pipe's words are the inner shell's
    local -a rgo=(count.rgo bash -c 'rg -a -b -o "$@" | wc -l' rg-offsets "${RG[@]}" "$data")
    run_case "$data" nib rgo
    log "$label: hits: nibbler listed ${OUTPUTS[0]}, rg -b -o ${OUTPUTS[1]} lines"
    if [[ ${OUTPUTS[0]##* of } != "${OUTPUTS[1]// /}" ]]; then
        log "$label: the counts differ"
        COUNTS_DIFFER=1
    fi
    echo "findall $label: nibbler ${SPEEDS[0]} MB/s;" \
        "rg -b -o ${SPEEDS[1]} MB/s, vs rg -b -o ${RATIOS[1]}"
}

findall_cases() { the_count_cases findall_case; }

# ---- masked ----------------------------------------------------------------
# masked_case LABEL FILE: Nibbler's count of the hex text in NIBBLER against
# rg --count-matches of the regex in RG.
# shellcheck disable=SC2034 # the sides' arrays are passed to run_case by name
masked_case() {
    local label=$1 data=$2
    local -a nib=(count.nibbler "$SEARCH_CLI" "${NIBBLER[@]}" "$data")
    local -a rgd=(count.rgd "${RG_DEFAULT[@]}" --count-matches "${RG[@]}" "$data")
    run_case "$data" nib rgd
    log "$label: occurrences: nibbler ${OUTPUTS[0]}, rg ${OUTPUTS[1]:-0} (not overlapping)"
    echo "masked $label: nibbler ${SPEEDS[0]} MB/s; rg ${SPEEDS[1]} MB/s, vs rg ${RATIOS[1]}"
}

masked_cases() {
    local big
    big=$(mib_label "$BIG_MIB")
    NIBBLER=(-x -e "4? 89 E5") RG=(-e '(?s-u)[\x40-\x4F]\x89\xE5')
    masked_case "$big shared libraries, 4? 89 E5" "$LIBRARY_DATA"
    NIBBLER=(-x -e "0F 1F ?? 00 00") RG=(-e '(?s-u)\x0F\x1F.\x00\x00')
    masked_case "$big shared libraries, 0F 1F ?? 00 00" "$LIBRARY_DATA"
    NIBBLER=(-x -e "E8 ?? ?? ?? ??") RG=(-e '(?s-u)\xE8....')
    masked_case "$big shared libraries, E8 ?? ?? ?? ??" "$LIBRARY_DATA"
}

# ---- print -----------------------------------------------------------------
# shellcheck disable=SC2034 # the sides' arrays are passed to run_case by name
print_cases() {
    local data=$PRINT_DATA
    [[ $PRINT_MIB -eq $BIG_MIB ]] && data=$RANDOM_DATA
    local -a nib=(/dev/null "$PRINT_CLI" --discard "$data")
    local -a xxd=(/dev/null xxd "$data")
    local -a hex=(/dev/null hexdump -C "$data")
    run_case "$data" nib xxd hex
    echo "print $(mib_label "$PRINT_MIB") random bytes: nibbler ${SPEEDS[0]} MB/s;" \
        "xxd ${SPEEDS[1]} MB/s, vs xxd ${RATIOS[1]};" \
        "hexdump -C ${SPEEDS[2]} MB/s, vs hexdump ${RATIOS[2]}"

    data=$E2E_DATA
    [[ $E2E_MIB -eq $BIG_MIB ]] && data=$RANDOM_DATA
    local -a pdf=(count.print "$PRINT_CLI" --pdf "$DATA_DIR/out.pdf" "$data")
    local -a text=(out.xxd xxd "$data")
    run_case --clean "$DATA_DIR/out.pdf" "$data" pdf text
    echo "print end to end in the real program, $(mib_label "$E2E_MIB") random bytes:" \
        "nibbler ${SPEEDS[0]} MB/s; xxd ${SPEEDS[1]} MB/s, vs xxd ${RATIOS[1]}"
}

# ---- map -------------------------------------------------------------------
# shellcheck disable=SC2034 # the sides' arrays are passed to run_case by name
map_case() {
    local label=$1 data=$2
    local -a nib=(/dev/null "$MAP_CLI" "$data")
    local -a bwk=(/dev/null binwalk -E -N "$data")
    run_case "$data" nib bwk
    echo "map $label: nibbler ${SPEEDS[0]} MB/s;" \
        "binwalk -E ${SPEEDS[1]} MB/s, vs binwalk ${RATIOS[1]}"
}

# shellcheck disable=SC2034 # the sides' arrays are passed by name
map_cases() {
    local size
    size=$(mib_label "$MAP_MIB")
    map_case "$size random bytes" "$MAP_RANDOM_DATA"
    map_case "$size shared libraries" "$MAP_LIBRARY_DATA"
    map_case "$size English text" "$MAP_ENGLISH_DATA"
    local -a sampled=(/dev/null "$MAP_CLI" --sampled "$SPARSE_SEARCH_DATA")
    seconds_case "map 1 TiB sparse file, sampled" sampled
}

# ---- holes -----------------------------------------------------------------
# seconds_case LABEL SIDE: the median seconds of SIDE's command (its output
# to ${SIDE[0]}), over PAIRS runs.
seconds_case() {
    local label=$1 side=$2 pair
    local -n command=$side
    local -a times=()
    for ((pair = 0; pair < PAIRS; ++pair)); do
        times+=("$(elapsed "${command[0]}" "${command[@]:1}")")
    done
    unset -n command
    echo "$label: $(median "${times[@]}" | awk '{ printf "%.3f", $1 }') s"
}

# shellcheck disable=SC2034 # the sides' arrays are passed by name
hole_cases() {
    local -a nib=(/dev/null "$PRINT_CLI" --discard "$SPARSE_DATA")
    seconds_case "print whole file, 10 GiB sparse file with 8 KiB of data" nib
    local -a search=(/dev/null "$SEARCH_CLI" -i -e Nibbler "$SPARSE_SEARCH_DATA")
    seconds_case "search 1 TiB sparse file, text not there" search
}

# ---- main ------------------------------------------------------------------
ensure_tools
ensure_build
make_data
: >"$ERRORS"
[[ -n $ONLY && $ONLY != search ]] || search_cases
[[ -n $ONLY && $ONLY != count ]] || count_cases
[[ -n $ONLY && $ONLY != findall ]] || findall_cases
[[ -n $ONLY && $ONLY != masked ]] || masked_cases
[[ -n $ONLY && $ONLY != print ]] || print_cases
[[ -n $ONLY && $ONLY != map ]] || map_cases
hole_cases
((COUNTS_DIFFER == 0)) || die "the sides' counts differ (see above)"

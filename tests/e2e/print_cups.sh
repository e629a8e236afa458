#!/usr/bin/env bash
# End to end: the print job on a real CUPS printer. Starts its own cupsd,
# checks that printing without a printer reports "No default printer is
# installed", adds a queue that writes a PDF file (FileDevice), makes it the
# default, prints a fixture through it from the print job, waits until the
# queue is empty and compares the PDF's text with the expected pages (header,
# information block, dump lines, a summary, 48 body lines on page 1, 56 on
# page 2). Then a cancelled job must leave the queue and the PDF untouched.
# A scheduler that stops answering for a while (SIGSTOP) only delays the job;
# a queue that refuses jobs (cupsreject) is reported with the scheduler's
# text; a job cancelled after the queue has begun to take it is withdrawn
# (cancelled, nothing printed); a queue deleted during the job is reported.
# Everything it changed is put back at the end and its cupsd is stopped.
#
#   bash tests/e2e/print_cups.sh BUILD_DIR
#
# Exit 77 (skip) without the CUPS programs, except under CI=true or
# NIBBLER_E2E_REQUIRED=1 (./dev test), where a missing piece is a failure;
# without root it skips, except under CI=true.
set -uo pipefail

BUILD_DIR=${1:?usage: print_cups.sh BUILD_DIR}
BUILD_DIR=$(cd -- "$BUILD_DIR" && pwd -P)
HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# For e2e_poll: the print needs no X server of its own.
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
TST="$BUILD_DIR/tests/tst_print_cups"
QUEUE=NibblerPDF
PPD_FILE=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
PPD_MODEL=lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd
FILES_CONF=/etc/cups/cups-files.conf
LPOPTIONS=/etc/cups/lpoptions

skip() {
    if [[ "${CI:-}" == true || "${NIBBLER_E2E_REQUIRED:-0}" == 1 ]]; then
        echo "FAIL: $*" >&2
        exit 1
    fi
    echo "SKIP: $*" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A developer's ./dev test as a normal user skips this one: starting a
# scheduler and adding a queue need root, which CI has.
if [[ $(id -u) != 0 ]]; then
    [[ "${CI:-}" == true ]] && fail "cupsd and lpadmin need root"
    echo "SKIP: cupsd and lpadmin need root (CI runs this as root)" >&2
    exit 77
fi
for tool in cupsd lpadmin lpstat lpoptions cupsreject cupsaccept pdftotext; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[[ -r "$PPD_FILE" ]] || skip "no $PPD_FILE (cups-filters)"
[[ -x "$TST" ]] || fail "$TST is not built"
if lpstat -r 2>/dev/null | grep -q "is running"; then
    skip "a CUPS scheduler is already running; this test starts and stops its own"
fi

WORK=$(mktemp -d /tmp/nibbler-print-cups.XXXXXX)
chmod 0777 "$WORK"
OUT="$WORK/out.pdf"
CUPSD_PID=""
FILES_CONF_SAVED=""
LPOPTIONS_SAVED=""
[[ -e "$FILES_CONF" ]] && FILES_CONF_SAVED="$WORK/cups-files.conf.saved" &&
    cp -p "$FILES_CONF" "$FILES_CONF_SAVED"
[[ -e "$LPOPTIONS" ]] && LPOPTIONS_SAVED="$WORK/lpoptions.saved" &&
    cp -p "$LPOPTIONS" "$LPOPTIONS_SAVED"
# The scheduler writes these when the queue comes and goes: files that were not
# there before are removed again.
NEW_STATE_FILES=()
for f in /etc/cups/printers.conf /etc/cups/printers.conf.O /etc/cups/subscriptions.conf \
    /etc/cups/subscriptions.conf.O; do
    [[ -e "$f" ]] || NEW_STATE_FILES+=("$f")
done

cleanup() {
    if [[ -n "$CUPSD_PID" ]]; then
        lpadmin -x "$QUEUE" >/dev/null 2>&1
        kill "$CUPSD_PID" 2>/dev/null
        wait "$CUPSD_PID" 2>/dev/null
        rm -f "${NEW_STATE_FILES[@]}"
    fi
    if [[ -n "$FILES_CONF_SAVED" ]]; then cp -p "$FILES_CONF_SAVED" "$FILES_CONF"; fi
    if [[ -n "$LPOPTIONS_SAVED" ]]; then
        cp -p "$LPOPTIONS_SAVED" "$LPOPTIONS"
    else
        rm -f "$LPOPTIONS"
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

run_step() { # STEP: one step of the QtTest program against the queue
    NIBBLER_PRINT_CUPS_PDF="$OUT" NIBBLER_PRINT_CUPS_STEP="$1" NIBBLER_PRINT_CUPS_QUEUE="$QUEUE" \
        NIBBLER_PRINT_CUPS_PID="$CUPSD_PID" QT_QPA_PLATFORM=offscreen "$TST" "$1" || fail "step $1"
}

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }
queue_empty() { [[ -z "$(lpstat -o 2>/dev/null)" ]]; }

grep -qi '^FileDevice[[:space:]]\+Yes' "$FILES_CONF" 2>/dev/null ||
    echo "FileDevice Yes" >>"$FILES_CONF"

cupsd -f &
CUPSD_PID=$!
e2e_poll 30 0.1 scheduler_running || fail "cupsd did not start"
echo "cupsd $CUPSD_PID is running"

# No printer at all: the job reports it and prints nothing.
if ! lpstat -d 2>/dev/null | grep -q "system default destination:"; then
    run_step noPrinter
fi

lpadmin -p "$QUEUE" -v "file://$OUT" -E -m "$PPD_MODEL" || fail "lpadmin"
lpoptions -d "$QUEUE" >/dev/null || fail "lpoptions -d"

run_step print
e2e_poll 120 0.1 queue_empty || fail "the queue did not empty: $(lpstat -o)"
e2e_poll 30 0.1 test -s "$OUT" || fail "no PDF from the queue"
cp "$OUT" "$BUILD_DIR/e2e-print_cups.pdf" # kept for a look after a failure
run_step check
echo "the printed PDF holds the expected pages"

# A cancelled job sends nothing: the queue stays empty, the PDF unchanged.
before=$(sha256sum "$OUT")
completed_before=$(lpstat -W completed -o 2>/dev/null | wc -l)
run_step cancel
queue_empty || fail "a cancelled job reached the queue: $(lpstat -o)"
[[ "$(lpstat -W completed -o 2>/dev/null | wc -l)" == "$completed_before" ]] ||
    fail "a cancelled job was printed"
[[ "$(sha256sum "$OUT")" == "$before" ]] || fail "a cancelled job changed the output"

# A scheduler slow to answer: the job waits for it, letting the window's
# events through, and the document arrives whole.
rm -f "$OUT"
run_step slowScheduler
e2e_poll 120 0.1 queue_empty || fail "the queue did not empty: $(lpstat -o)"
e2e_poll 30 0.1 test -s "$OUT" || fail "no PDF from the queue after a slow answer"
run_step check
echo "a slow scheduler delayed the job and the PDF holds the expected pages"

# A queue that refuses jobs: reported, nothing printed.
before=$(sha256sum "$OUT")
cupsreject "$QUEUE" || fail "cupsreject"
run_step refused
cupsaccept "$QUEUE" || fail "cupsaccept"
queue_empty || fail "a refused job stayed in the queue: $(lpstat -o)"
[[ "$(sha256sum "$OUT")" == "$before" ]] || fail "a refused job changed the output"

# A job cancelled while the queue takes it is withdrawn: nothing printed.
run_step cancelHandedOver
queue_empty || fail "a withdrawn job stayed in the queue: $(lpstat -o)"
[[ "$(sha256sum "$OUT")" == "$before" ]] || fail "a withdrawn job changed the output"

# Last, as it deletes the queue: a queue that disappears during the job.
run_step queueVanishes
echo "PASS: print_cups"

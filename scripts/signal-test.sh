#!/bin/sh
# Sends each request to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT) to the editor ROUNDS times
# (500 unless given), each at a random moment of a frame, and counts how each start
# ended: every one must end by its own signal. Run by hand, as scripts/load-test.sh is;
# ./test.sh runs the same window test with 25 of each. For a sanitizer build, export the
# sanitizer settings ./test.sh exports first.
# Usage: scripts/signal-test.sh BUILD-FOLDER [ROUNDS]
set -eu
build=${1:?usage: signal-test.sh BUILD-FOLDER [ROUNDS]}
SIGNAL_ROUNDS=${2:-500} "$build/tests/window_tests" --gtest_filter='ProgramSignals.*'

#!/bin/sh
# How the editor ends, many times over, in a build's window tests: each request to end
# (SIGINT, SIGTERM, SIGHUP, SIGQUIT) SIGNALS times (500 unless given), each at a random
# moment of a frame, every one to end by its own signal; then the editor started and
# ended STARTS times (2000 unless given) on a missing image and normally, each to end with
# its status; then its X server ended under it in each of four ways (killed, shut down,
# reset, stopped then killed) SERVER_ENDS times each (500 unless given), at a random moment
# of its start (but a reset) or of its frames, each to end with status 1. Run by hand, as
# scripts/load-test.sh is; ./test.sh runs the same tests with 25, 10 and 12. For a
# sanitizer build, export the sanitizer settings ./test.sh exports first.
# Usage: scripts/end-test.sh BUILD-FOLDER [SIGNALS [STARTS [SERVER_ENDS]]]
set -eu
build=${1:?usage: end-test.sh BUILD-FOLDER [SIGNALS [STARTS [SERVER_ENDS]]]}
SIGNAL_ROUNDS=${2:-500} START_END_ROUNDS=${3:-2000} SERVER_END_ROUNDS=${4:-500} \
   "$build/tests/window_tests" \
   --gtest_filter='ProgramSignals.*:ProgramStartAndEnd.*:*/ProgramServerGone.*'

#!/bin/sh
# Run by CTest after the tests (CTEST_CUSTOM_POST_TEST): prints why each GoogleTest test of this
# run skipped, which CTest itself does not show. The reasons are in the test log that CTest is
# still writing, Testing/Temporary/LastTest.log.tmp (renamed LastTest.log when it ends); each
# follows a line "<file>:<line>: Skipped" in its test's output and ends at GoogleTest's line
# "[  SKIPPED ] <test>" (or a blank line, or the end of the output).
#
# sh skips.sh <build folder>/Testing/Temporary
log="$1/LastTest.log.tmp"
[ -r "$log" ] || exit 0
awk '
/^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2) }
/^<end of output>$/ || /^$/ || /^\[  SKIPPED \]/ { reason = 0 }
reason { if (!shown++) print "Why tests skipped:"; print "  " name ": " $0 }
/: Skipped$/ { reason = 1 }
' "$log"

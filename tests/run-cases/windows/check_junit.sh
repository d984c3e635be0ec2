#!/bin/sh
# Reads the JUnit file that blapi_run_cases_tests' failing case left with an XML parser: it is
# well-formed, whatever bytes the program printed, and names the failed cases with their messages
# and output. Usage: check_junit.sh XMLLINT REPORT
set -eu
xmllint=$1
report=$2
failed=0
value() { "$xmllint" --xpath "$1" "$report"; }
expect() {
  if [ "$2" != "$3" ]; then
    printf '%s: %s is [%s], expected [%s]\n' "$report" "$1" "$2" "$3"
    failed=1
  fi
}
"$xmllint" --noout "$report"
expect "the cases" "$(value 'count(/testsuites/testsuite/testcase)')" 3
expect "the failures" "$(value 'string(/testsuites/testsuite/@failures)')" 2
expect "the failed cases" "$(value 'string(//testcase[failure][1]/@name)') $(value 'string(//testcase[failure][2]/@name)')" "fails prints every byte"
expect "the passed case" "$(value 'string(//testcase[not(failure)]/@name)')" passes
expect "its message" "$(value 'string(//testcase[@name="fails"]/failure/@message)')" "expected exit 0, got 1"
case "$(value 'string(//testcase[@name="fails"]/failure)')" in
  *"the client says goodbye with 1"*"window-created pid="*) ;;
  *) echo "the failure of [fails] lacks the program's output or the log"; failed=1 ;;
esac
case "$(value 'string(//testcase[@name="prints every byte"]/system-out)')" in
  *'\x01\x02'*'0123456789'*'all bytes'*) ;;
  *) echo "the output of [prints every byte] is not all there"; failed=1 ;;
esac
[ "$failed" -eq 0 ] && echo "$report: as expected"
exit "$failed"

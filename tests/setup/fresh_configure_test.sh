#!/usr/bin/env bash
# The build configured as on a fresh machine without the GoogleTest package:
# with GoogleTest's sources the tests are configured and GoogleTest is built
# from them (and only for the tests: the programs' target needs none of it);
# with neither, the programs configure alone, and asking for the tests says
# what to install.
#
#   fresh_configure_test.sh SOURCE_DIR
set -uo pipefail
src="${1:?source directory}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cache() { grep -E "^$2=" "$work/$1/CMakeCache.txt" | cut -d= -f2; }

if [[ -f /usr/src/googletest/CMakeLists.txt ]]; then
  if out="$(cmake -S "$src" -B "$work/sources" "${gen[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1)"; then
    [[ "$(cache sources VKO_TESTS:BOOL)" == ON ]] || fail "with the sources the tests are not configured"
    grep -q 'googletest' "$work/sources/CMakeCache.txt" || fail "GoogleTest is not taken from its sources"
    # The programs' target builds no part of GoogleTest; a test binary does.
    if [[ ${#gen[@]} -gt 0 ]]; then
      programs="$(ninja -C "$work/sources" -t commands programs)"
      tests="$(ninja -C "$work/sources" -t commands vko_platform_tests)"
      [[ "$programs" == *gtest-all* ]] && fail "the programs' target builds GoogleTest"
      [[ "$tests" == *gtest-all* ]] || fail "a test binary does not build GoogleTest from its sources"
    fi
  else
    fail "configuring with GoogleTest's sources failed: $out"
  fi
else
  echo "skipped: no GoogleTest sources in /usr/src/googletest"
fi

if out="$(cmake -S "$src" -B "$work/none" "${gen[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
            -DGTEST_SOURCE_DIR="$work/no-such-dir" 2>&1)"; then
  [[ "$(cache none VKO_TESTS:BOOL)" == OFF ]] || fail "without GoogleTest the tests are still configured"
else
  fail "without GoogleTest the programs do not configure: $out"
fi
if out="$(cmake -S "$src" -B "$work/asked" "${gen[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
            -DGTEST_SOURCE_DIR="$work/no-such-dir" -DVKO_TESTS=ON 2>&1)"; then
  fail "the tests were configured without GoogleTest"
elif ! grep -q 'the tests need GoogleTest: install libgtest-dev' <<<"$out"; then
  fail "asking for the tests without GoogleTest does not say what to install: $out"
fi

[[ $failed -eq 0 ]] && echo "fresh configure: as expected"
exit $failed

#!/usr/bin/env bash
# The layer check on a small tree of its own: a clean tree passes, and each
# kind of offence (an include against the layers, a POSIX header, the
# environment, std::filesystem above platform/) is refused with a line
# naming the file. Exits 1 at the first case that goes otherwise.
#
#   check_layers_test.sh CHECK_LAYERS_SH
set -uo pipefail
check="${1:-$(dirname "$0")/check_layers.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# A fresh copy of the clean tree in $work/tree.
clean_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{platform,values,engine/repair,frame,jobs/export,modules/a,tests}
  cd "$work/tree"
  cat > layers.txt <<'LAYERS'
# The fixture's layers.
platform      :                                    | tests
values        :                                    | tests
engine        : platform values                    | engine/repair tests
engine/repair : platform values engine             | tests
frame         : platform values                    | tests
jobs          : platform values engine engine/repair | tests
modules/*     : platform values engine engine/repair frame jobs | tests
tests         : platform values engine engine/repair frame jobs modules/* | tests
LAYERS
  printf '#include <filesystem>\n#include <unistd.h>\nint P() { return std::filesystem::exists("/") ? getpid() : 0; }\n' > platform/host.cpp
  printf '#pragma once\nint P();\n' > platform/host.h
  printf '#pragma once\n' > values/text.h
  printf '#include "platform/host.h"\n#include "values/text.h"\n' > engine/records.cpp
  printf '#pragma once\n' > engine/records.h
  printf '#include "engine/records.h"\n' > engine/repair/check.cpp
  printf '#pragma once\n' > frame/prompt.h
  printf '#include "engine/records.h"\n#include "platform/host.h"\n' > jobs/export/plan.cpp
  printf '#include "frame/prompt.h"\n#include "jobs/export/plan.h"\n' > modules/a/dialogue.cpp
  printf '#pragma once\n' > jobs/export/plan.h
  printf '#include <filesystem>\n#include <unistd.h>\n#include "frame/prompt.h"\n' > tests/e2e_test.cpp
  printf '#include <filesystem>\n#include <unistd.h>\n#include "jobs/export/plan.h"\n' > jobs/export/plan_test.cpp
  cd - >/dev/null
}

# expect STATUS PATTERN WHAT: runs the check on the tree, which must exit
# with STATUS and print a line matching PATTERN.
expect() {
  local status="$1" pattern="$2" what="$3" out rc
  out="$(bash "$check" "$work/tree" 2>&1)"
  rc=$?
  if [[ $rc -ne $status ]] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $what: exit $rc (want $status), output:"
    echo "$out"
    failed=1
  else
    echo "ok: $what"
  fi
}

clean_tree
expect 0 'every include follows layers.txt' "a clean tree passes (tests may use what code may not)"

clean_tree
printf '#include "frame/prompt.h"\n' >> "$work/tree/jobs/export/plan.cpp"
expect 1 '^jobs/export/plan.cpp: includes "frame/prompt.h" \(jobs may not include frame\)' \
  "a job including frame/ is refused"

clean_tree
printf '#include "modules/a/dialogue.h"\n' > "$work/tree/engine/upward.cpp"
expect 1 '^engine/upward.cpp: includes "modules/a/dialogue.h"' "the engine including a module is refused"

clean_tree
printf '#include <sys/stat.h>\n' >> "$work/tree/jobs/export/plan.cpp"
expect 1 '^jobs/export/plan.cpp:3: #include <sys/stat.h> \(only platform/' "a POSIX header above platform/ is refused"

clean_tree
printf 'const char* home = getenv("HOME");\n' >> "$work/tree/frame/prompt.h"
expect 1 '^frame/prompt.h:2: .*getenv' "reading the environment above platform/ is refused"

clean_tree
printf '#include <filesystem>\n' >> "$work/tree/modules/a/dialogue.cpp"
expect 1 '^modules/a/dialogue.cpp:3: #include <filesystem> \(host paths go through platform' \
  "<filesystem> above platform/ is refused"

clean_tree
printf 'bool There(const char* p) { return std::filesystem::exists(p); }\n' >> "$work/tree/jobs/export/plan.cpp"
expect 1 '^jobs/export/plan.cpp:3: .*std::filesystem::exists' "std::filesystem above platform/ is refused"

exit $failed

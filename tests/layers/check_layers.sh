#!/usr/bin/env bash
# Checks every #include "..." of the tree against layers.txt: a file may
# include its own directory and the directories its line allows, and a test
# file also what its line allows after "|". Above platform/ no code but
# tests and benchmarks reads or changes the environment or includes a POSIX
# header, and none but these and the fuzz drivers uses std::filesystem
# (platform/host_path.h has the host-path operations): that is the
# platform's job. Prints each offence and exits 1 when there is one.
#
#   check_layers.sh SOURCE_DIR
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

declare -A code tests
while IFS= read -r line; do
  line="${line%%#*}"
  [[ "$line" =~ ^[[:space:]]*$ ]] && continue
  dir="$(echo "${line%%:*}" | xargs)"
  rest="${line#*:}"
  code[$dir]="$(echo "${rest%%|*}" | xargs)"
  tests[$dir]="$(echo "${rest#*|}" | xargs)"
done < layers.txt

# The directory a path belongs to: the longest line that holds it, with
# "modules/*" standing for the module's own directory.
home() {
  local path="$1" best="" d
  for d in "${!code[@]}"; do
    if [[ "$d" == "modules/*" ]]; then
      if [[ "$path" =~ ^modules/([^/]+)/ ]]; then
        local m="modules/${BASH_REMATCH[1]}"
        (( ${#m} > ${#best} )) && best="$m"
      fi
    elif [[ "$path" == "$d/"* ]] && (( ${#d} > ${#best} )); then
      best="$d"
    fi
  done
  echo "$best"
}

rule_of() { [[ "$1" == modules/* ]] && echo "modules/*" || echo "$1"; }

allowed() {  # allowed FROM_HOME TARGET_HOME IS_TEST
  local from="$1" to="$2" is_test="$3" entry
  [[ "$from" == "$to" ]] && return 0
  local list="${code[$(rule_of "$from")]}"
  [[ "$is_test" == 1 ]] && list="$list ${tests[$(rule_of "$from")]}"
  for entry in $list; do
    if [[ "$entry" == "modules/*" ]]; then
      [[ "$to" == modules/* ]] && return 0
    elif [[ "$entry" == "$to" ]]; then
      return 0
    fi
  done
  return 1
}

declare -A homes
bad=0
while IFS= read -r file; do
  from="$(home "$file")"
  [[ -z "$from" ]] && continue
  is_test=0
  case "$file" in
    *_test.cpp|*_test_support.h|*fixture*.h|*test_*.h|*/testdata/*|*/killed/*) is_test=1 ;;
  esac
  if [[ "$is_test" == 0 && "$from" != platform && "$from" != tests && "$from" != bench ]]; then
    while IFS= read -r hit; do
      echo "$file:${hit%%:*}: ${hit#*:} (only platform/ talks to the system)"
      bad=1
    done < <(grep -nE '\b(getenv|setenv|unsetenv|putenv)[[:space:]]*\(|^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|termios\.h|dirent\.h|pwd\.h|signal\.h|sys/[a-z_]+\.h)>' "$file" | sed 's/[[:space:]]\+/ /g' || true)
  fi
  # The fuzz drivers are harnesses like the tests: they may make their
  # seed directories and walk their corpora themselves.
  if [[ "$is_test" == 0 && "$from" != platform && "$from" != tests && "$from" != bench && "$from" != fuzz ]]; then
    while IFS= read -r hit; do
      echo "$file:${hit%%:*}: ${hit#*:} (host paths go through platform/host_path.h)"
      bad=1
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<filesystem>|std::filesystem\b' "$file" | sed 's/[[:space:]]\+/ /g' || true)
  fi
  while IFS= read -r inc; do
    target="${inc#*\"}"; target="${target%\"*}"
    [[ "$target" != */* ]] && continue
    if [[ -z "${homes[$target]+x}" ]]; then homes[$target]="$(home "$target")"; fi
    to="${homes[$target]}"
    [[ -z "$to" ]] && continue
    if ! allowed "$from" "$to" "$is_test"; then
      echo "$file: includes \"$target\" ($from may not include $to)"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null ||
         find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##')

if [[ $bad -ne 0 ]]; then
  echo "the code above goes against the layers of layers.txt"
  exit 1
fi
echo "layers: every include follows layers.txt"

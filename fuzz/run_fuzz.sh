#!/bin/sh
# Runs fuzz targets of a fuzz build (make fuzz), each for SECONDS, starting
# from its seed corpus and regression inputs. New inputs go to
# BUILD/fuzz/scratch/<name>/ and faults to BUILD/fuzz/artifacts/<name>/,
# never into the source tree. A crash, a sanitizer report, a run over 5 s
# on one input or an allocation over 512 MB stops the target; the script
# runs the remaining ones and fails at the end.
#
#   sh fuzz/run_fuzz.sh BUILD SECONDS [NAME...]   (default: every target)
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- definition key_index records read_only check recover messages session key_script extract structure_swap link_spec lookup_table mask \
  copy_spec copy_input number_text table_args

# fuzz_one NAME DIR...: the first directory receives the new inputs.
fuzz_one() {
  name=$1
  shift
  "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/$name/" "$@"
}

failed=""
for name in "$@"; do
  scratch=$build/fuzz/scratch/$name
  mkdir -p "$scratch" "$build/fuzz/artifacts/$name"
  echo "== fuzzing $name for $seconds s"
  if [ -d "$here/regressions/$name" ]; then
    fuzz_one "$name" "$scratch" "$here/corpus/$name" "$here/regressions/$name" || failed="$failed $name"
  else
    fuzz_one "$name" "$scratch" "$here/corpus/$name" || failed="$failed $name"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs in $build/fuzz/artifacts/)"
  exit 1
fi

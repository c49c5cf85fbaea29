#!/usr/bin/env bash
# A name in form1.frm that TForm1 lacks fails the build at the description's line: copies of
# the description with one line changed go through formc and the C++ compiler against
# ui/form1.h, and the compiler's error names form1.frm, that line and the name. The unchanged
# copy must build the same way, so that a failure is the change's and not the set-up's.
#
#   bindings_fail_the_build.sh FORMC CXX SOURCE_DIR
set -uo pipefail

[[ $# == 3 ]] || { echo "usage: $0 FORMC CXX SOURCE_DIR" >&2; exit 2; }
formc=$1 cxx=$2 source_dir=$3
description=$source_dir/ui/form1.frm
export LC_ALL=C  # the compiler's messages with plain quotes

# The line as it is | as the case has it | the name the class lacks.
cases=(
  "  OnCreate = FormCreate|  OnCreate = FormCreat|FormCreat"
  "  object Image7: TImage|  object Image8: TImage|Image8"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# build DIR: formc, then the compiler, on DIR/form1.frm (with the art linked beside it); the
# compiler's messages in DIR/cxx.log. Fails when either fails.
build() {
  ln -s "$source_dir/ui/art" "$1/art"
  "$formc" "$1/form1.frm" --header ui/form1.h --cpp "$1/form1.frm.cpp" >"$1/cxx.log" 2>&1 &&
    "$cxx" -std=c++17 -fsyntax-only -I"$source_dir" "$1/form1.frm.cpp" >"$1/cxx.log" 2>&1
}

mkdir "$work/unchanged"
cp "$description" "$work/unchanged/"
if build "$work/unchanged"; then
  echo "PASS the unchanged description builds"
else
  echo "FAIL the unchanged description does not build:"
  cat "$work/unchanged/cxx.log"
  failed=1
fi

for entry in "${cases[@]}"; do
  IFS='|' read -r line changed name <<<"$entry"
  at=$(grep -nxF -- "$line" "$description" | cut -d: -f1)
  if [[ $(wc -w <<<"$at") != 1 ]]; then
    echo "FAIL $name: ui/form1.frm has '${line# *}' at line(s) '$at', not once; update the case"
    failed=1
    continue
  fi
  dir=$work/$name
  mkdir "$dir"
  awk -v at="$at" -v changed="$changed" 'NR == at { $0 = changed } { print }' "$description" \
    >"$dir/form1.frm"
  error=
  build "$dir" || error=$(grep -m1 -E "form1\.frm:$at:[0-9]+: error: .*\b$name\b" "$dir/cxx.log")
  if [[ -n $error ]]; then
    echo "PASS '${changed#"${changed%%[! ]*}"}' fails the build: ${error#"$dir/"}"
  else
    echo "FAIL '${changed#"${changed%%[! ]*}"}' at form1.frm:$at: no error there naming $name:"
    cat "$dir/cxx.log"
    failed=1
  fi
done
exit $failed

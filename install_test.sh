#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: every program and its man page is
# there, each program runs from there (its --version, the same version as on
# its man page's .TH line, and the bundled sample
# board and definition files worked as a sysop would), the format documents
# are there, and `man -l` renders every page without a warning (skipped, with
# a message, where man is not installed).
# Usage: install_test.sh SOURCE_DIR BUILD_DIR PROGRAM...
set -euo pipefail
source_dir=$1
build=$2
shift 2
[ $# -gt 0 ] || { echo "FAIL: no programs named" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ambrel-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
has() { local p; for p in "${programs[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }
programs=("$@")

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log" >&2; fail "cmake --install"; }

# Only the prefix on PATH, from a directory of nothing.
run() { (cd "$scratch/$1" && shift && env -i PATH="$prefix/bin:/usr/bin:/bin" TERM=dumb "$@" </dev/null); }
mkdir "$scratch/empty"
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not installed"
  [ -f "$prefix/share/man/man1/$p.1" ] || fail "share/man/man1/$p.1 is not installed"
  version=$(run empty "$p" --version) || fail "$p --version ended with $?"
  # "NAME VERSION", one version for every program, and the same on the .TH
  # line of the installed man page.
  [[ $version =~ ^$p\ ([0-9]+(\.[0-9]+)*)$ ]] || fail "$p --version is not \"$p VERSION\": $version"
  [ -z "${tools_version:-}" ] || [ "${BASH_REMATCH[1]}" = "$tools_version" ] ||
    fail "$p --version shows ${BASH_REMATCH[1]}, another program $tools_version"
  tools_version=${BASH_REMATCH[1]}
  th=$(head -n 1 "$prefix/share/man/man1/$p.1")
  [[ $th == ".TH "* && $th == *" $tools_version\" "* && $th != *@* ]] ||
    fail "$p.1's .TH line does not give the version $tools_version: $th"
done
for doc in kelmorn_dat.md string_data_file.md status_dat.md; do
  [ -f "$prefix/share/doc/ambrel_tools/$doc" ] || fail "share/doc/ambrel_tools/$doc is not installed"
done

if has kelmorn; then
  cp -r "$source_dir/examples/board" "$scratch/board"
  if has nodeupdate; then
    # The nightly job's first step: the sample board's list is current.
    updated=$(run board nodeupdate) || fail "the installed nodeupdate ended with $? on the sample board"
    [ "$updated" = "NODELIST.045 is current" ] || fail "the installed nodeupdate says: $updated"
  fi
  if has statusdat; then
    shown=$(run board statusdat) || fail "the installed statusdat ended with $? on the sample board"
    [ "$shown" = "$(cd "$scratch/board" && pwd -P)/Status.Dat: nodelist directory \"nodelist\"" ] || fail "the installed statusdat says: $shown"
  fi
  run board kelmorn PARSELST.CFG >/dev/null 2>&1 || fail "the installed kelmorn ended with $? on the sample board"
  [ -s "$scratch/board/KELMORN.DAT" ] || fail "the installed kelmorn wrote no KELMORN.DAT"
  if has nodeupdate; then
    current=$(run board nodeupdate --check) || fail "the installed nodeupdate --check ended with $? on the sample board"
    [[ $current == *"is current"* ]] || fail "the installed nodeupdate --check says: $current"
  fi
  if has nodelookup; then
    run board nodelookup --verify >/dev/null || fail "the installed nodelookup --verify ended with $? on the sample board"
    found=$(run board nodelookup 2:280/0) || fail "the installed nodelookup 2:280/0 ended with $?"
    [[ $found == "2:280/0 "* ]] || fail "the installed nodelookup does not find 2:280/0"
  fi
fi
if has strcomp && has strdump; then
  cp -r "$source_dir/examples/strcomp" "$scratch/strings"
  run strings strcomp >/dev/null || fail "the installed strcomp ended with $? on the sample definitions"
  for dat in MSTRMSG.DAT MSTRCLR.DAT TSTRMSG.DAT RSTRCLR.DAT; do
    run strings strdump --check "$dat" || fail "the installed strdump --check $dat ended with $?"
    listing=$(run strings strdump "$dat") || fail "the installed strdump $dat ended with $?"
    [[ $listing == "$dat: group "* ]] || fail "the installed strdump lists no $dat"
  done
fi

if ! command -v man >/dev/null; then
  echo "SKIP: man is not installed (Debian: man-db), the pages are not rendered"
  exit 77
fi
for p in "${programs[@]}"; do
  page=$prefix/share/man/man1/$p.1
  MAN_DISABLE_SECCOMP=1 MANWIDTH=80 man --warnings -l "$page" >"$scratch/page.txt" 2>"$scratch/warnings.txt" ||
    fail "man -l $p.1 ended with $?: $(cat "$scratch/warnings.txt")"
  [ ! -s "$scratch/warnings.txt" ] || fail "man -l $p.1 warns: $(cat "$scratch/warnings.txt")"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    grep -q "^$section" "$scratch/page.txt" || fail "$p.1 has no $section section"
  done
  grep -Eq "^ *$p +- " "$scratch/page.txt" || fail "$p.1's NAME line does not name $p"
done
echo "installed and ran from the prefix: ${programs[*]}"

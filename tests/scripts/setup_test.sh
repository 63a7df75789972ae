#!/usr/bin/env bash
# scripts/setup.sh with missing packages, run against stand-ins for id, dpkg-query, apt-get and sudo
# on a PATH of their own: as root it installs, as a user through sudo, and as a user without sudo it
# installs nothing, names the command to run as root and fails. apt-get is never made quiet, so its
# progress shows.
set -uo pipefail
setup=$(cd "$(dirname "$0")/../.." && pwd)/scripts/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "setup test: $*" >&2; failures=$((failures + 1)); }

# Stand-ins. Every package but libicu-dev is installed; apt-get and sudo record their calls.
make_bin() {
  local bin=$1 uid=$2 with_sudo=$3
  mkdir -p "$bin"
  for tool in grep cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!%s\n[ "$1" = -u ] && echo %s\n' "$BASH" "$uid" >"$bin/id"
  printf '#!%s\nfor last; do :; done\n[ "$last" = libicu-dev ] && exit 1\nprintf "install ok installed"\n' "$BASH" \
    >"$bin/dpkg-query"
  printf '#!%s\necho "apt-get $*" >>"%s/calls"\n' "$BASH" "$bin" >"$bin/apt-get"
  if [ "$with_sudo" = yes ]; then
    printf '#!%s\necho "sudo $1" >>"%s/calls"\n"$@"\n' "$BASH" "$bin" >"$bin/sudo"
  fi
  chmod +x "$bin"/*
}

run() {
  local name=$1 uid=$2 with_sudo=$3
  local bin=$work/$name
  make_bin "$bin" "$uid" "$with_sudo"
  PATH=$bin "$BASH" "$setup" >"$bin/out" 2>"$bin/err"
  echo $? >"$bin/status"
}

run root 0 no
[ "$(cat "$work/root/status")" = 0 ] || fail "as root: exit status $(cat "$work/root/status")"
grep -qx 'apt-get install -y --no-install-recommends libicu-dev' "$work/root/calls" 2>/dev/null ||
  fail "as root: libicu-dev was not installed"
grep -q '^sudo' "$work/root/calls" 2>/dev/null && fail "as root: sudo was called"
grep -qx 'apt-get update' "$work/root/calls" 2>/dev/null || fail "as root: the package lists were not updated"
grep -qE '^apt-get .*(^| )(-q+|--quiet)( |=|$)' "$work/root/calls" 2>/dev/null &&
  fail "as root: apt-get was made quiet"

run user-with-sudo 1000 yes
[ "$(cat "$work/user-with-sudo/status")" = 0 ] || fail "with sudo: exit status $(cat "$work/user-with-sudo/status")"
grep -qx 'sudo apt-get' "$work/user-with-sudo/calls" 2>/dev/null || fail "with sudo: apt-get did not run through sudo"
grep -qx 'apt-get install -y --no-install-recommends libicu-dev' "$work/user-with-sudo/calls" 2>/dev/null ||
  fail "with sudo: libicu-dev was not installed"

run user-without-sudo 1000 no
[ "$(cat "$work/user-without-sudo/status")" != 0 ] || fail "without sudo: the script succeeded"
[ -e "$work/user-without-sudo/calls" ] && fail "without sudo: apt-get ran: $(cat "$work/user-without-sudo/calls")"
grep -qF 'apt-get update && apt-get install -y --no-install-recommends libicu-dev' "$work/user-without-sudo/err" ||
  fail "without sudo: the command to run as root is not named: $(cat "$work/user-without-sudo/err")"
grep -q 'not found' "$work/user-without-sudo/err" && fail "without sudo: $(cat "$work/user-without-sudo/err")"

[ "$failures" -eq 0 ] || exit 1
echo "setup test: installs as root and through sudo with apt's progress shown, and without sudo names the command to run as root"

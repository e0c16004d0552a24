#!/bin/sh
# olix-port on a serial line of the device table: socat's pseudo-terminal pair stands for the cable.
# The module port (7) must come up at 230400 bits/s with odd parity, the boot settings at 115200
# without parity, as stty on the line shows, and bytes must pass both ways. A pseudo-terminal keeps
# no byte size and no parity enable of its own (it always reads back cs8 -parenb), so the parity is
# seen in its odd/even flag.
set -eu
tool="$1"
root=$(mktemp -d)
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$root"' EXIT
export OLIX_ROOT="$root"
fail() { echo "FAIL: $*" >&2; [ -f "$root/out" ] && cat "$root/out" >&2; exit 1; }
waitfor() { # waitfor CONDITION...: up to 20 s
  n=0; while ! "$@"; do n=$((n + 1)); [ $n -lt 400 ] || fail "timed out waiting for: $*"; sleep 0.05; done
}

socat pty,raw,echo=0,link="$root/line" pty,raw,echo=0,link="$root/far" &
pids="$!"
waitfor test -e "$root/line"
waitfor test -e "$root/far"
echo "IUA2: serial $root/line" > "$root/devices.txt"
exec 3<>"$root/far"

check() { # check [--boot] SPEED PARITYFLAG
  boot=""; [ "$1" = "--boot" ] && { boot="--boot"; shift; }
  # The job's shell truncates the output only once it runs: the last check's "open" must not be
  # taken for this one's.
  rm -f "$root/out"
  "$tool" 7 $boot --write 'ping\r\n' --read 5 --timeout 20000 > "$root/out" &
  tpid=$!; pids="$pids $tpid"
  waitfor grep -qs '^open$' "$root/out"
  settings=$(stty -F "$root/line" -a)
  echo "$settings" | grep -q "speed $1 baud" || fail "expected speed $1 in: $settings"
  echo "$settings" | grep -qw -- "$2" || fail "expected $2 in: $settings"
  echo "$settings" | grep -qw -- "-crtscts" || fail "expected no hardware flow control in: $settings"
  got=$(dd bs=1 count=6 <&3 2>/dev/null | od -An -c | tr -s ' ')
  [ "$got" = " p i n g \r \n" ] || fail "the far end read '$got'"
  printf 'hello' >&3
  wait "$tpid" || fail "olix-port failed"
  tail -c 5 "$root/out" | grep -qx hello || fail "olix-port did not read hello"
}

check 230400 parodd
grep -q 'e230K' "$root/out" || fail "the table line is missing"
check --boot 115200 -parodd
echo ok

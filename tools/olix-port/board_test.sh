#!/bin/sh
# olix-port on a board channel: port 0 is the channel "COM3" (both directions), whose client end is
# the pseudo-terminal linked as vqm/COM3 under the data root.
set -eu
tool="$1"
root=$(mktemp -d)
tpid=""
trap '[ -n "$tpid" ] && kill "$tpid" 2>/dev/null; rm -rf "$root"' EXIT
export OLIX_ROOT="$root"
fail() { echo "FAIL: $*" >&2; [ -f "$root/out" ] && cat "$root/out" >&2; exit 1; }
waitfor() {
  n=0; while ! "$@"; do n=$((n + 1)); [ $n -lt 400 ] || fail "timed out waiting for: $*"; sleep 0.05; done
}

"$tool" 0 --write 'to client' --read 9 --timeout 20000 > "$root/out" &
tpid=$!
waitfor grep -q '^open$' "$root/out"
exec 3<>"$root/vqm/COM3"
got=$(dd bs=1 count=9 <&3 2>/dev/null)
[ "$got" = "to client" ] || fail "the client read '$got'"
printf 'to device' >&3
wait "$tpid" || fail "olix-port failed"
tpid=""
tail -c 9 "$root/out" | grep -qx 'to device' || fail "olix-port did not read what the client wrote"
"$tool" --help | grep -q 'usage: olix-port' || fail "no usage"
code=0; "$tool" 9 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "port 9 was accepted"
echo ok

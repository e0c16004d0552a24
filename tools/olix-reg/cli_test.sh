#!/bin/sh
# olix-reg end to end on a fresh data root: set, get, list and delete each type.
set -eu
reg="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export OLIX_ROOT="$root"
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { [ "$1" = "$2" ] || fail "expected '$2', got '$1'"; }

"$reg" set 'HKLM\SYSTEM\RECEIVER' ColdBoot dword 0x2A
"$reg" --root "$root" set 'HKLM\SYSTEM\RECEIVER' Svc sz '/opt/olix/lib/libOLIXSvc.so'
"$reg" set 'HKLM\SYSTEM\RECEIVER' List multi_sz one 'two words'
"$reg" set 'HKLM\SYSTEM\RECEIVER\Cal' LKP binary '01 02 ff'
expect "$("$reg" get 'HKLM\system\receiver' coldboot)" "0x0000002A"
expect "$("$reg" get 'HKEY_LOCAL_MACHINE\SYSTEM\RECEIVER' Svc)" "/opt/olix/lib/libOLIXSvc.so"
expect "$("$reg" get 'HKLM\SYSTEM\RECEIVER' List)" "one
two words"
expect "$("$reg" get 'HKLM\SYSTEM\RECEIVER\Cal' LKP)" "01 02 ff"
expect "$("$reg" list 'HKLM\SYSTEM\RECEIVER')" 'Cal\
ColdBoot = dword:0x0000002A
Svc = sz:/opt/olix/lib/libOLIXSvc.so
List = multi_sz:one,two words'
"$reg" delete 'HKLM\SYSTEM\RECEIVER' Svc
if "$reg" get 'HKLM\SYSTEM\RECEIVER' Svc 2>/dev/null; then fail "deleted value still there"; fi
"$reg" delete 'HKLM\SYSTEM'
if "$reg" list 'HKLM\SYSTEM\RECEIVER\Cal' 2>/dev/null; then fail "deleted key still there"; fi
code=0; "$reg" set 'HKLM\A' V dword 4294967296 2>/dev/null || code=$?
expect "$code" 2
code=0; "$reg" get 'HKXX\A' V 2>/dev/null || code=$?
expect "$code" 1
"$reg" --help | grep -q 'usage: olix-reg'
echo "olix-reg: all checks passed"

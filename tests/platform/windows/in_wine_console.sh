#!/usr/bin/env bash
# in_wine_console.sh WINE OUT PROGRAM ARG...: runs the Windows PROGRAM under Wine in the
# terminal this script is started in, with the program's standard input and output
# redirected by cmd.exe (from NUL, into the file OUT), so it reaches the screen and the
# keyboard only through the console; its standard error stays the console, where anything
# written shows on the screen. Wine makes its console on the terminal that its own
# standard input and output are: they are put back on it here.
set -euo pipefail
wine=$1 out=$2 program=$3
shift 3
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# The redirections come first: cmd.exe leaves blanks where it takes them out, and after
# the arguments those would be part of the raw command line. (Wine's cmd.exe does not
# take "2>" there.)
line="<NUL >$(windows_path "$out") $(windows_path "$(realpath "$program")")"
for arg in "$@"; do line+=" $arg"; done
exec </dev/tty >/dev/tty
exec "$wine" cmd.exe /c "$line"

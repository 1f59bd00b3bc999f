#!/usr/bin/env bash
# The program logic stays portable: only src/platform/ may include system,
# POSIX or Windows headers. (The build's include views keep the logic from
# reaching a platform's own headers under src/platform/posix or /windows.)
# Usage: no_system_headers.sh SOURCE_DIR
set -euo pipefail
cd "$1/src"
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|termios|dirent|signal|poll|pthread|dlfcn|pwd|grp|glob|fnmatch|sched|spawn|syslog|netdb|sys/[^>]*|arpa/[^>]*|netinet/[^>]*|linux/[^>]*|asm/[^>]*|windows|winbase|wincon|winnt|winsock2|io|direct|conio|process|shlwapi|shellapi)\.h>'
if grep -rnE "$pattern" common basic translate files console disk frontends; then
  echo "FAIL: system headers outside src/platform/" >&2
  exit 1
fi
echo "ok: no system headers in the program logic"

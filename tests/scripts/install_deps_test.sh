#!/usr/bin/env bash
# The dependency installer against a stand-in package database: a package
# counts as present only in the architecture the build needs (the native
# one, or i386 for --i386; packages of every architecture count for both),
# and exactly the missing ones are handed to apt-get.
set -uo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query -W -f=FORMAT NAME[:ARCH] over $work/state ("name arch" lines):
# a name the state does not list is installed in both architectures, a
# listed one only in the architectures listed for it.
cat > "$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
format=; name=
for a in "$@"; do case $a in -f=*) format=${a#-f=} ;; -*) ;; *) name=$a ;; esac; done
asked=; case $name in *:*) asked=${name##*:}; name=${name%%:*} ;; esac
instances=$(awk -v n="$name" '$1 == n { print $2 }' "$FAKE_DPKG_STATE")
grep -q "^$name " "$FAKE_DPKG_STATE" || instances="amd64 i386"
found=1
for arch in $instances; do
  [ -n "$asked" ] && [ "$asked" != "$arch" ] && continue
  line=${format//'${Architecture}'/$arch}
  printf '%b' "${line//'${Status}'/install ok installed}"
  found=0
done
exit $found
EOF
cat > "$work/bin/dpkg" <<'EOF'
#!/usr/bin/env bash
case $1 in --print-architecture) echo amd64 ;; --print-foreign-architectures) echo i386 ;; esac
EOF
cat > "$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
# apt-get install -y -qq --no-install-recommends PACKAGE...
if [ "$1" = install ]; then shift 4; echo "$*" >> "$FAKE_APT_LOG"; fi
exit 0
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/"*

failures=0
# installer argument | installed instances ("name arch", comma-separated) | what apt-get must install
cases=(
  '|libyuv-dev i386|libyuv-dev'
  '|libyuv-dev amd64,libyuv-dev i386,googletest all|'
  '--i386|libyuv-dev amd64,googletest all|libyuv-dev:i386'
  '--i386|libyuv-dev amd64,libyuv-dev i386|'
)
for row in "${cases[@]}"; do
  IFS='|' read -r argument state expected <<< "$row"
  tr ',' '\n' <<< "$state" > "$work/state"
  : > "$work/apt.log"
  # The installer's own log goes into the work folder too.
  if ! output=$(PATH="$work/bin:$PATH" FAKE_DPKG_STATE="$work/state" FAKE_APT_LOG="$work/apt.log" TMPDIR="$work" \
                bash "$source_root/scripts/install-deps" $argument 2>&1); then
    echo "FAIL: install-deps $argument with '$state' failed: $output"
    failures=$((failures + 1))
    continue
  fi
  installed=$(tr -d '\n' < "$work/apt.log")
  if [ "$installed" != "$expected" ]; then
    echo "FAIL: install-deps $argument with '$state' installed '$installed', expected '$expected'"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))

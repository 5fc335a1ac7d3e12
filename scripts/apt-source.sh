# shellcheck shell=bash
# Debian packages for the Windows scripts, which source this file: the missing ones installed, and
# source packages fetched through the mirror this machine already uses. No host is written here:
# the deb-src line is made from the machine's own first `deb` entry of the Debian archive (the one
# for this release's suite, not -updates or -security).

# Prints "URI SUITE [SIGNED-BY]" of that entry, from /etc/apt/sources.list, sources.list.d/*.list
# and the deb822 sources.list.d/*.sources files, in apt's own order.
apt_debian_entry() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "apt-source: no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
  local files=() f
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  local entry
  entry=$(for f in "${files[@]}"; do
    case "$f" in
      *.sources)
        # deb822: one stanza per blank-line-separated block; an entry may list several URIs and suites.
        awk -v want="$codename" '
          function flush() {
            if (types ~ /(^| )deb( |$)/ && enabled != "no")
              for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
                if (suites[j] == want) print uris[i], suites[j], signed
            types = ""; enabled = ""; signed = ""; nu = 0; ns = 0
          }
          /^[ \t]*#/ { next }
          /^[ \t]*$/ { flush(); next }
          /^[ \t]/ { next }
          {
            key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
            if (key == "types") types = $0
            else if (key == "enabled") enabled = tolower($0)
            else if (key == "signed-by") signed = ($0 ~ /^\//) ? $0 : ""
            else if (key == "uris") nu = split($0, uris, " ")
            else if (key == "suites") ns = split($0, suites, " ")
          }
          END { flush() }' "$f" ;;
      *)
        # One-line format: deb [options] URI SUITE COMPONENTS...
        awk -v want="$codename" '
          $1 != "deb" { next }
          {
            signed = ""; n = 2
            if ($2 ~ /^\[/) {
              while (n <= NF) {
                if ($n ~ /^\[?signed-by=/) { s = $n; sub(/^\[?signed-by=/, "", s); sub(/\]$/, "", s); signed = s }
                if ($n ~ /\]$/) { n++; break }
                n++
              }
            }
            if ($(n + 1) == want) print $n, $(n + 1), signed
          }' "$f" ;;
    esac
  done | head -1)
  [ -n "$entry" ] || { echo "apt-source: no deb entry for suite $codename in the apt configuration" >&2; return 1; }
  echo "$entry"
}

# apt_source_get DIR PACKAGE [VERSION] [--download-only]: fetches PACKAGE's source (the given Debian
# version when it is there, else the archive's) into DIR, with apt lists of its own kept in DIR so
# the machine's apt state is left alone.
apt_source_get() {
  local dir=$1 package=$2 version=${3:-} mode=${4:-}
  local uri suite signed
  read -r uri suite signed < <(apt_debian_entry) || return 1
  mkdir -p "$dir/lists/partial"
  echo "deb-src ${signed:+[signed-by=$signed] }$uri $suite main" > "$dir/sources.list"
  local apt_opts=(-o "Dir::Etc::SourceList=$dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                  -o "Dir::State::Lists=$dir/lists" -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" -qq update
  local extra=()
  [ "$mode" = --download-only ] && extra=(--download-only)
  (cd "$dir" && { { [ -n "$version" ] && apt-get "${apt_opts[@]}" -qq source "${extra[@]}" "$package=$version"; } ||
                  apt-get "${apt_opts[@]}" -qq source "${extra[@]}" "$package"; } >/dev/null)
}

# Installs the packages of the arguments that are not installed yet (as root, or through sudo),
# saying which on standard error.
apt_install_missing() {
  local missing=() p sudo_cmd=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

#!/usr/bin/env bash
# Recreates the tables of the live database that are missing, from schema.sql beside this
# script. Every statement there is CREATE TABLE IF NOT EXISTS: tables that exist, and their
# rows, are left as they are. The server starts it, detached, after the table maintenance
# window has dropped damaged tables; an operator may also run it by hand.
#
# It connects as the server does, with config.ini's [DATABASE] section in this folder (HOST,
# PORT, NAME, USER, PASSWORD; without a NAME: LocalHost, 3306, kovoms, root and no password).
# The login reaches the database client through an option file that only this user can read
# and that is removed at the end, never through the command line. The outcome is appended to
# the daily log Log/Log<yyyymmdd>.Txt. Takes no arguments; exits non-zero on failure.
set -uo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
config="$here/config.ini"
schema="$here/schema.sql"

log() {
  mkdir -p "$here/Log" 2>/dev/null
  printf '[%s       ] TableRestore: %s\r\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" \
    >> "$here/Log/Log$(date +%Y%m%d).Txt" 2>/dev/null
}

fail() {
  log "$1"
  echo "TableRestore: $1" >&2
  exit 1
}

# The value of KEY in the first [DATABASE] section of config.ini, read as the server reads
# it: section and key names in any letter case, blanks around names and values ignored, the
# first entry of a key wins, lines starting with ';' are comments.
ini_value() {
  [ -f "$config" ] || return 0
  awk -v key="$1" '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    {
      sub(/\r$/, "")
      line = trim($0)
      if (line == "" || substr(line, 1, 1) == ";") next
      if (substr(line, 1, 1) == "[") {
        close_at = index(line, "]")
        if (close_at > 0) {
          name = tolower(trim(substr(line, 2, close_at - 2)))
          inside = (!seen && name == "database")
          if (inside) seen = 1
        }
        next
      }
      if (!inside) next
      eq = index(line, "=")
      if (eq == 0) next
      name = trim(substr(line, 1, eq - 1))
      if (name != "" && tolower(name) == tolower(key)) { print trim(substr(line, eq + 1)); exit }
    }' "$config"
}

# A value for the option file, quoted so that '#', blanks and quotes stay part of it, with
# its backslashes doubled; fails for a value holding both kinds of quote.
option_value() {
  local value=${1//\\/\\\\}
  if [[ $value != *'"'* ]]; then
    printf '"%s"' "$value"
  elif [[ $value != *"'"* ]]; then
    printf "'%s'" "$value"
  else
    return 1
  fi
}

name=$(ini_value NAME)
if [ -n "$name" ]; then
  host=$(ini_value HOST); host=${host:-LocalHost}
  port=$(ini_value PORT); port=${port:-3306}
  user=$(ini_value USER); user=${user:-root}
  password=$(ini_value PASSWORD)
else
  host=LocalHost port=3306 name=kovoms user=root password=
fi
# As the server connects: always over TCP, "localhost" meaning this machine.
shopt -s nocasematch
if [ -z "$host" ] || [[ $host == localhost ]]; then host=127.0.0.1; fi
shopt -u nocasematch
[[ $port =~ ^[0-9]{1,5}$ ]] || fail "invalid port in config.ini"
[ -f "$schema" ] || fail "schema.sql is missing beside the script"

umask 077
private=$(mktemp -d) || fail "cannot create a private folder"
trap 'rm -rf "$private"' EXIT
options="$private/client.cnf"
{
  echo "[client]"
  echo "host=$(option_value "$host")" &&
  echo "port=$port" &&
  echo "user=$(option_value "$user")" &&
  echo "password=$(option_value "$password")" &&
  echo "protocol=TCP"
} > "$options" || fail "the login in config.ini cannot be passed on (a value holds both quotes)"

if ! output=$(mariadb --defaults-file="$options" --default-character-set=latin1 \
                --database="$name" < "$schema" 2>&1); then
  fail "tables of $name not recreated: ${output//[$'\r\n']/ }"
fi
log "missing tables of $name recreated"
